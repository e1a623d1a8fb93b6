// The Qt face of the DXF append's re-settings ("DXF/DWG追加パラメータ再設定").
#pragma once

class CDlgResettingDXF;
class QWidget;

// kIdOk, kIdCancel or CDlgResettingDXF::kOpenFileEnding.
int RunResettingDxfFace(QWidget* parent, CDlgResettingDXF& model);
