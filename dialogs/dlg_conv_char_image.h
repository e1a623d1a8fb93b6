// The Qt face of the per-character recognition dialog.
#pragma once

class CDlgConvCharImage;
class QWidget;

// kIdOk, kIdCancel or CDlgConvCharImage::kIdIgnore.
int RunConvCharImageFace(QWidget* parent, CDlgConvCharImage& model);
