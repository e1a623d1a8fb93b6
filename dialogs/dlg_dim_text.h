// The Qt faces of the two dimension value editors: the value editor
// (template 389) and the value text dialog of the dimension selection
// (template 1056). Both are a value line with insert buttons that work at
// its caret, a tolerance composer and the history list.
#pragma once

class CDlgDimText;
class CDlgEdDimTxt;
class QWidget;

// False on Cancel.
bool RunEdDimTxtFace(QWidget* parent, CDlgEdDimTxt& model);
bool RunDimTextFace(QWidget* parent, CDlgDimText& model);
