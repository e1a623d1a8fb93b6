/*
 * Asks what to do with one recognised string: its text, its size and font, and whether to accept,
 * cancel or stop. Buttons act on the model through ConnectFaceButton, and RunFaceModalCode turns
 * the ending into the returned code. The size edit is the one field whose enabling is worked out
 * again while the dialog is open.
 */
#include "dialogs/dlg_get_string.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_get_string.h"
#include "dialogs/qt_field_exchange.h"

int RunGetStringFace(QWidget* parent, CDlgGetString& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("認識文字列"));
    auto* grid = new QGridLayout(&dialog);
    auto* text = new JxLineEdit(QStringLiteral("text"), &dialog);
    auto* textLabel = new QLabel(QStringLiteral("文字列(&T):"), &dialog);
    textLabel->setBuddy(text);
    grid->addWidget(textLabel, 0, 0);
    grid->addWidget(text, 0, 1, 1, 3);
    auto* counter = new QLabel(QString::fromStdU16String(model.counter), &dialog);
    counter->setObjectName(QStringLiteral("counter"));
    grid->addWidget(counter, 0, 4);
    const FixedSizeRow sized = AddFixedSizeRow(dialog, *grid, 1, "size");
    QCheckBox* fixed = sized.fixed;
    JxLineEdit* size = sized.size;
    auto* font = NamedButton(&dialog, QStringLiteral("font"), QStringLiteral("フォント(&F)..."));
    grid->addWidget(font, 1, 3);
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    // The action role keeps this button apart from accept and cancel, so its code has to come from
    // the model's "stop" action.
    QPushButton* stop =
        buttons->addButton(QStringLiteral("中止(&S)"), QDialogButtonBox::ActionRole);
    stop->setObjectName(QStringLiteral("stop"));
    grid->addWidget(buttons, 2, 0, 1, 5);

    const auto applyRules = [&model, size] { size->setEnabled(model.FieldEnabled("size")); };
    ConnectFaceButton(dialog, *fixed, model, "fixedSize");
    ConnectFaceButton(dialog, *font, model, "font");
    ConnectFaceButton(dialog, *stop, model, "stop");
    // Qt calls slots in the order of connection, so this stays below ConnectFaceButton for the
    // same box: the rule must see the model after the click.
    QObject::connect(fixed, &QCheckBox::clicked, &dialog, applyRules);
    // An empty text: the focus goes back to it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [text] {
        if (text->text().isEmpty())
            text->setFocus();
    });
    // clicked is not raised when the dialog opens, so the first state is set here.
    applyRules();
    text->setFocus();
    return RunFaceModalCode(dialog, *buttons, model);
}
