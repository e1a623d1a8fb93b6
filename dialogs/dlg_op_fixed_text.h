// The Qt faces of the fixed text size dialog ("文字サイズ固定設定") and
// the filter size dialog ("フィルタサイズの設定").
#pragma once

class CDlgFltSet;
class CDlgOpFixedText;
class QWidget;

bool RunOpFixedTextFace(QWidget* parent, CDlgOpFixedText& model);
// kIdOk, kIdCancel or CDlgFltSet::kSave.
int RunFltSetFace(QWidget* parent, CDlgFltSet& model);
