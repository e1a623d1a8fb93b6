// The Qt faces of the radius ("円－半径") and interval ("間隔入力")
// dialogs: one length field with the display unit beside it.
#pragma once

class CDlgInputInterval;
class CDlgInputRad;
class QWidget;

// False on Cancel; OK ends them only with a length within the limits.
bool RunInputRadFace(QWidget* parent, CDlgInputRad& model);
// False on "終了(&X)".
bool RunInputIntervalFace(QWidget* parent, CDlgInputInterval& model);
