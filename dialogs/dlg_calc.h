// The Qt faces of the measuring results: each value in a read-only field
// beside its unit, "OK" and "クリップボード" (the Cancel of the dialog, so
// Esc and the close box copy as well).
#pragma once

class CDlgCalcArea;
class CDlgCalcAngle;
class CDlgCalcLength;
class QWidget;

// True when closed with OK; the clipboard button has copied otherwise.
bool RunCalcLengthFace(QWidget* parent, CDlgCalcLength& model);
bool RunCalcAngleFace(QWidget* parent, CDlgCalcAngle& model);
bool RunCalcAreaFace(QWidget* parent, CDlgCalcArea& model);
