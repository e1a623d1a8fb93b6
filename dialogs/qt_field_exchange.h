// The field exchange of the Qt faces: a model's fields are the face's
// widgets of the same object name.
//
//   QtFieldExchange  DataExchange over the widgets of one dialog: spin
//                    boxes hold numbers, checkable buttons checks, button
//                    groups the id checked, line and text edits texts, a
//                    font box its face name; a JxLineEdit or JxTextEdit
//                    is also the field's CjxEdit for the DDX_ helpers
//   RunFaceModal     runs a face: loads its model, and on OK saves the
//                    fields back and asks the model; a refused save or OK
//                    keeps it open; Cancel tells the model (OnCancel)
//   RunFaceModalCode the same, ending with the code of a dialog's own
//                    button too
//   ConnectFaceButton  one of the dialog's own buttons to its model
//                    (CjxDialog::OnButton)
//   FaceFieldExchange  exchanges over a face's fields, for the Enter rule
//                    of a CDlgBase (JxDialogRules::SetFieldExchange)
//
// A multi-line edit shows lines broken by LF; the model keeps them broken
// by CR LF.
#pragma once

#include "dialogs/model/dlg_base.h"
#include "dialogs/model/jx_dialog.h"

#include <string>

class QAbstractButton;
class QDialog;
class QDialogButtonBox;

class QtFieldExchange : public DataExchange {
public:
    QtFieldExchange(ExchangeMode mode, QDialog& dialog) : DataExchange(mode), dialog_(dialog) {}

    CjxEdit* Edit(std::string_view field) override;

protected:
    std::optional<FieldValue> Read(std::string_view field) override;
    bool Modified(std::string_view field) override;
    void Write(std::string_view field, const FieldValue& value) override;

private:
    QDialog& dialog_;
};

// True on OK. `buttons` answer OK (accepted) and Cancel (rejected).
bool RunFaceModal(QDialog& dialog, QDialogButtonBox& buttons, CjxDialog& model);
// kIdOk, kIdCancel or the code a button of the dialog's own ended it with
// (never QDialog's 0 or 1).
int RunFaceModalCode(QDialog& dialog, QDialogButtonBox& buttons, CjxDialog& model);
void ConnectFaceButton(QDialog& dialog, QAbstractButton& button, CjxDialog& model,
                       std::string name);
// The maker keeps a reference to `dialog`: it lives no longer than the face.
FieldExchangeMaker FaceFieldExchange(QDialog& dialog);
