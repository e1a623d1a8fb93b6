// The shared dialog position for the faces that keep theirs: a face opens
// where the last such dialog was closed, moved back onto its screen's
// work area, and leaves its own position there when it closes.
#pragma once

class CjxDialog;
class QDialog;
class QDialogButtonBox;
class QWidget;

// Sizes the dialog and moves it to the stored position.
void RestoreFacePosition(QDialog& dialog, QWidget* parent);
// Stores the dialog's top-left corner.
void SaveFacePosition(const QDialog& dialog);
// RunFaceModal (qt_field_exchange.h) between the two.
bool RunPlacedFaceModal(QDialog& dialog, QWidget* parent, QDialogButtonBox& buttons,
                        CjxDialog& model);
