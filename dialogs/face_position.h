// Where the faces open. A face that keeps the shared dialog position opens
// where the last such dialog was closed; before any was, and for every
// other face, it opens centred on the window it belongs to. Either way it
// is moved whole onto a screen's work area, title bar included.
#pragma once

class CjxDialog;
class QDialog;
class QDialogButtonBox;
class QWidget;

// Sizes the dialog and moves it to the stored position.
void RestoreFacePosition(QDialog& dialog, QWidget* parent);
// Sizes the dialog and centres it on `parent`'s window.
void CentreFace(QDialog& dialog, QWidget* parent);
// Stores the dialog's top-left corner.
void SaveFacePosition(const QDialog& dialog);
// RunFaceModal and RunFaceModalCode (qt_field_exchange.h) between the two.
bool RunPlacedFaceModal(QDialog& dialog, QWidget* parent, QDialogButtonBox& buttons,
                        CjxDialog& model);
int RunPlacedFaceModalCode(QDialog& dialog, QWidget* parent, QDialogButtonBox& buttons,
                           CjxDialog& model);
