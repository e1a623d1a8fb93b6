// The Qt face of the image layer settings dialog ("レイヤ設定"): the
// active layer's number, the name list and the pages of eight thumbnails,
// the show, hide and invert buttons.
#pragma once

class CDlgImgLayer;
class QWidget;

// True on OK; Cancel tells the model.
bool RunImgLayerFace(QWidget* parent, CDlgImgLayer& model);
