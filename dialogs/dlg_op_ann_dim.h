// The Qt face of the dimension line settings ("寸法線設定"): the
// distances, the number format, the terminators and the text font, with
// "保存(&S)", "了解(&O)" and "キャンセル(&C)".
#pragma once

class CDlgOpAnnDim;
class QWidget;

// kIdOk, kIdCancel or CDlgOpAnnDim::kSaveCode.
int RunOpAnnDimFace(QWidget* parent, CDlgOpAnnDim& model);
