// The Qt face of the default values dialog ("デフォルト値の設定"): its
// fields, the folder button "...", "保存(&S)", "了解(&O)" and
// "キャンセル(&C)".
#pragma once

class CDlgOpDefNew;
class QWidget;

// kIdOk, kIdCancel or 3019 for "保存(&S)".
int RunOpDefNewFace(QWidget* parent, CDlgOpDefNew& model);
