// The Qt face of the array copy's dialog ("配列コピー"): two counts and two
// spacings, each an edit field, the spacings with the display unit beside.
#pragma once

class CDlgCopyArray;
class QWidget;

// False on Cancel; on OK the model holds the counts and the spacings in mm.
bool RunCopyArrayFace(QWidget* parent, CDlgCopyArray& model);
