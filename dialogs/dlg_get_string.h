// The Qt face of the per-string recognition dialog.
#pragma once

class CDlgGetString;
class QWidget;

// kIdOk, kIdCancel or CDlgGetString::kIdStop.
int RunGetStringFace(QWidget* parent, CDlgGetString& model);
