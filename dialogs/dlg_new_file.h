// The Qt face of the new-file dialog: the resolution.
#pragma once

class CDlgNewFile;
class QWidget;

// False on Cancel.
bool RunNewFileFace(QWidget* parent, CDlgNewFile& model);
