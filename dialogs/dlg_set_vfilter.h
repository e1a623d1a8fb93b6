// The Qt face of the vector element filter dialog ("ベクタ要素 フィルタ").
//
//   RunSetVFilterFace   the face; false on Cancel, true once the model
//                       has taken OK
//
// Enter presses OK or Cancel only while that button has the focus;
// elsewhere it stays with the focused control.
#pragma once

class CDlgSetVFilter;
class QWidget;

bool RunSetVFilterFace(QWidget* parent, CDlgSetVFilter& model);
