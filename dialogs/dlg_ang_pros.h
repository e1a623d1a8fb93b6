// The Qt face of the corner processing's dialog ("角処理"): rounding or
// chamfer, and the radius or depth in the display unit.
#pragma once

class CDlgAngPros;
class QWidget;

// False on Cancel; on OK the model holds the mode and the length in mm.
bool RunAngProsFace(QWidget* parent, CDlgAngPros& model);
