// The Qt face of the angle dialog.
#pragma once

class CDlgInputAng;
class QWidget;

// One field "angle" in degrees under the model's caption; false on Cancel.
bool RunInputAngFace(QWidget* parent, CDlgInputAng& model);
