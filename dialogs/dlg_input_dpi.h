// The Qt face of the resolution dialog for converting PDF pages ("解像度"):
// an editable list of resolutions.
#pragma once

class CDlgInputDPI;
class QWidget;

// False on Cancel.
bool RunInputDpiFace(QWidget* parent, CDlgInputDPI& model);
