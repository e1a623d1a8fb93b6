// The Qt face of the multi-point correction's pair dialog ("ワーピング"):
// the list of pairs, the magnification, the edits of the selected pair,
// "原点移動", "反映", "削除", OK and Cancel.
#pragma once

class CDlgWarping;
class QWidget;

// False on Cancel; "原点移動" ends it as OK.
bool RunWarpingFace(QWidget* parent, CDlgWarping& model);
