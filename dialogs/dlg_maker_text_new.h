// The Qt faces of the balloon and marker text dialog and of the
// shape-line settings dialog.
#pragma once

class CDlgMakerTextNew;
class CDlgOpDimn;
class QWidget;

// False on Cancel.
bool RunMakerTextNewFace(QWidget* parent, CDlgMakerTextNew& model);
// kIdOk, kIdCancel or CDlgOpDimn::kSave.
int RunOpDimnFace(QWidget* parent, CDlgOpDimn& model);
