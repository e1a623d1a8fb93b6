// The Qt face of the point mode dialog ("ポイントモードの設定"): the six
// recognised point kinds, the search area combo and the angle increment.
#pragma once

class CDlgSetPMode;
class QWidget;

bool RunSetPModeFace(QWidget* parent, CDlgSetPMode& model);
