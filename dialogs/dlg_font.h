// The Qt face of the font dialog of the text dialogs: the screen's font
// families, the style checks and, unless the text size is fixed, the size.
#pragma once

class CDlgFont;
class QWidget;

// False on Cancel.
bool RunFontFace(QWidget* parent, CDlgFont& model);
