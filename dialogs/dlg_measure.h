// The Qt faces of the scale and coordinate-management dialogs.
//
//   RunMeasure2PFace    "尺度の設定" after two points: the measured length
//                       shown, the real length typed
//   RunSetMeasureFace   "尺度の設定": the scale as numerator / denominator,
//                       and "測定"
//   RunSetMeasure2Face  "座標管理": scale, hidden unit box, origin offsets,
//                       the pointing buttons and "原点初期化"
#pragma once

class CDlgMeasure2P;
class CDlgSetMeasure;
class CDlgSetMeasure2;
class QWidget;

// False on Cancel.
bool RunMeasure2PFace(QWidget* parent, CDlgMeasure2P& model);
// False on Cancel and after "測定" (the model's measure flag says which).
bool RunSetMeasureFace(QWidget* parent, CDlgSetMeasure& model);
// kIdOk, kIdCancel, or the code of "測定", "ピック" or "３点指示".
int RunSetMeasure2Face(QWidget* parent, CDlgSetMeasure2& model);
