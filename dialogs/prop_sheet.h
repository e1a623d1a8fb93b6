// The Qt face of the object panel ("オブジェクトパネル"): one tab a page, OK
// and Cancel.
#pragma once

class CDlgPropMain;
class QWidget;

// False on Cancel; OK ends the sheet once every applying field passed.
bool RunPropSheetFace(QWidget* parent, CDlgPropMain& model);
