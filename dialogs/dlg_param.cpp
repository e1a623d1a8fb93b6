/*
 * Shows one measured value for editing, with buttons for execute and finish and three more that
 * hand control back to the caller. The edit is named "value" for the field exchange, and the side
 * buttons are bound to the model by their names. The result is the code RunFaceModalCode returns.
 */
#include "dialogs/dlg_param.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_param.h"
#include "dialogs/qt_field_exchange.h"

int RunParamFace(QWidget* parent, CDlgParam& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("測定変更"));
    auto* grid = new QGridLayout(&dialog);
    auto* value = new JxLineEdit(QStringLiteral("value"), &dialog);
    auto* label = new QLabel(QStringLiteral("測定値変更(&D):"), &dialog);
    label->setBuddy(value);
    grid->addWidget(label, 0, 0);
    grid->addWidget(value, 0, 1);

    auto* side = new QVBoxLayout;
    // One name serves as both the button's object name and the key ConnectFaceButton gives the
    // model, so the two cannot drift apart.
    const auto own = [&](const QString& text, const char* name) {
        auto* button = NamedButton(&dialog, QString::fromLatin1(name), text);
        ConnectFaceButton(dialog, *button, model, name);
        side->addWidget(button);
    };
    own(QStringLiteral("影響点指定"), "influencePoints");
    own(QStringLiteral("影響点解除"), "releaseInfluence");
    own(QStringLiteral("要素選択"), "selectElements");
    side->addStretch();
    grid->addLayout(side, 0, 2, 2, 1);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* execute = buttons->addButton(QStringLiteral("実行"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("終了"), QDialogButtonBox::RejectRole);
    // Read once as the dialog is built; nothing here refreshes it while the dialog is open.
    execute->setEnabled(model.executeEnabled != 0);
    grid->addWidget(buttons, 1, 0, 1, 2);
    // Declared after the dialog, so it lives through the modal loop and is destroyed before the
    // dialog it refers to.
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    value->setFocus();
    return RunFaceModalCode(dialog, *buttons, model);
}
