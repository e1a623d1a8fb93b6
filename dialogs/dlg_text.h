// The Qt face of the text dialog: the string, the face and the fixed
// height.
#pragma once

class CDlgText;
class QWidget;

// False on Cancel.
bool RunTextFace(QWidget* parent, CDlgText& model);
