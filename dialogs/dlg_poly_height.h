// The Qt face of the heights dialog ("高さ付け"): the height or base
// height and increment in metres, and the index contours' interval.
#pragma once

class CDlgPolyHeight;
class QWidget;

// False on Cancel.
bool RunPolyHeightFace(QWidget* parent, CDlgPolyHeight& model);
