// The Qt face of the dimension element environment ("寸法要素の環境設定"):
// the decimal digits' size, the two writing-style combos and the preview
// of the style chosen last.
#pragma once

class CDlgOpDefDim;
class QWidget;

// kIdOk, kIdCancel or CDlgOpDefDim::kSaveCode.
int RunOpDefDimFace(QWidget* parent, CDlgOpDefDim& model);
