// The Qt face of the dimension style dialog ("寸法スタイル"): undecided
// rows show an empty edit or a combo without a selection; rows that do not
// apply are disabled.
#pragma once

class CDlgDimStyle;
class QWidget;

bool RunDimStyleFace(QWidget* parent, CDlgDimStyle& model);
