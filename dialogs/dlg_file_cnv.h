// The Qt faces of the old-document conversion dialogs: the conversion
// ("旧ファイル変換"), its overwrite question and its default folders.
#pragma once

class CDlgFileCnv;
class CDlgFileCnvMsg;
class CDlgFileCnvPrm;
class QWidget;

// Ends only through "終了": false.
bool RunFileCnvFace(QWidget* parent, CDlgFileCnv& model);
// CDlgFileCnvMsg::kYes or kNo; kIdCancel when closed otherwise.
int RunFileCnvMsgFace(QWidget* parent, CDlgFileCnvMsg& model);
// kIdOk after "パラメータ保存".
int RunFileCnvPrmFace(QWidget* parent, CDlgFileCnvPrm& model);
