// The Qt face of the page layout dialog ("ページレイアウト"): paper,
// orientation and margins, with the save button.
#pragma once

class CDlgPageNew;
class QWidget;

// kIdOk, kIdCancel or 3019 (save).
int RunPageNewFace(QWidget* parent, CDlgPageNew& model);
