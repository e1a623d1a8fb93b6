// The Qt face of the new-file dialog ("新規作成"): paper, orientation,
// custom size, resolution and measuring scale.
#pragma once

class CDlgNewFile;
class QWidget;

// False on Cancel.
bool RunNewFileFace(QWidget* parent, CDlgNewFile& model);
