// The Qt face of the layer dialog of the layer commands: the layer box
// with each layer's colour and name.
#pragma once

class CDlgSetLayer;
class QWidget;

// False on Cancel; on OK the model holds the layer chosen.
bool RunSetLayerFace(QWidget* parent, CDlgSetLayer& model);
