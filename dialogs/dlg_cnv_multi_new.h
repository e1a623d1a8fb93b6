// The Qt faces of the conversion dialogs: continuous output ("連続ファイル
// 出力") and its line-width table ("レイヤ設定").
#pragma once

class CDlgCnvLayer;
class CDlgCnvMultiNew;
class QWidget;

// Ends only through Cancel: false.
bool RunCnvMultiNewFace(QWidget* parent, CDlgCnvMultiNew& model);
// False on Cancel.
bool RunCnvLayerFace(QWidget* parent, CDlgCnvLayer& model);
