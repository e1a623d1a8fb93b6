// The Qt face of the measured-parameter dialog ("測定変更"): the value,
// "実行" and "終了", and the buttons that go on pointing at the drawing.
#pragma once

class CDlgParam;
class QWidget;

// kIdOk ("実行"), kIdCancel ("終了"), or the code of "影響点指定",
// "影響点解除" or "要素選択".
int RunParamFace(QWidget* parent, CDlgParam& model);
