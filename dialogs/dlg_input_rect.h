// The Qt faces of the rectangle dialog ("矩形") and the cloud dialog
// ("雲マーク－パラメータ").
#pragma once

class CDlgInputPitch;
class CDlgInputRectWH;
class QWidget;

// False on Cancel; on OK the model holds the values typed.
bool RunInputRectWHFace(QWidget* parent, CDlgInputRectWH& model);
bool RunInputPitchFace(QWidget* parent, CDlgInputPitch& model);
