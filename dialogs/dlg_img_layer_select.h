// The Qt face of the image turn's layer choice: a list of the layers with
// a check box each.
#pragma once

class CDlgImgLayerSelect;
class QWidget;

// False on Cancel; on OK the model holds the command's flags.
bool RunImgLayerSelectFace(QWidget* parent, CDlgImgLayerSelect& model);
