// The Qt faces of the conversion settings ("変換設定") and the character
// conversion settings ("文字変換設定"): their fields, "了解(&O)",
// "キャンセル(&C)" and "保存(&S)".
#pragma once

class CDlgOpConvNew;
class CDlgOpConvText;
class QWidget;

// kIdOk, kIdCancel or 3019 for "保存(&S)".
int RunOpConvNewFace(QWidget* parent, CDlgOpConvNew& model);
int RunOpConvTextFace(QWidget* parent, CDlgOpConvText& model);
