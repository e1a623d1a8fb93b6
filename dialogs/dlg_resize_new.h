// The Qt face of the size and resolution dialog.
#pragma once

class CDlgResizeNew;
class QWidget;

// The model's values and rules through Qt widgets; false on Cancel.
bool RunResizeNewFace(QWidget* parent, CDlgResizeNew& model);
