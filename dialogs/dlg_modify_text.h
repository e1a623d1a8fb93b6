// The Qt face of the text edit dialog of the view's edit-text command.
#pragma once

class CDlgModifyText;
class QWidget;

// False on Cancel.
bool RunModifyTextFace(QWidget* parent, CDlgModifyText& model);
