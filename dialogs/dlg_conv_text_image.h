// The Qt faces of the recognised-text image dialog and its character edit
// dialog.
#pragma once

class CDlgConvTextImage;
class CDlgEditText;
class QWidget;

// False on Cancel.
bool RunConvTextImageFace(QWidget* parent, CDlgConvTextImage& model);
bool RunEditTextFace(QWidget* parent, CDlgEditText& model);
