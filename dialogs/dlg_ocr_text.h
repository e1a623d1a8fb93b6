// The Qt face of the character recognition dialog: true when the text is
// to be placed ("文字列配置(&A)").
#pragma once

class CDlgOcrText;
class QWidget;

bool RunOcrTextFace(QWidget* parent, CDlgOcrText& model);
