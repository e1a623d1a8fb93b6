// The Qt face of the text input and replace dialog: it ends with the
// model's input or replace code, or Cancel.
#pragma once

class CDlgMText;
class QWidget;

int RunMTextFace(QWidget* parent, CDlgMText& model);
