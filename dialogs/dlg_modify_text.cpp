/*
 * Builds the text editing dialog on the stack, runs it modally over the caller's model and reports
 * how it ended. Widgets are tied to the model by name, so a renamed field has to change on both
 * sides. The handlers keep references to the model, the dialog and the rules object, and all three
 * must live until the modal run returns.
 */
#include "dialogs/dlg_modify_text.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/face_position.h"
#include "dialogs/model/dlg_modify_text.h"
#include "dialogs/qt_field_exchange.h"
#include "dialogs/text_face_support.h"

bool RunModifyTextFace(QWidget* parent, CDlgModifyText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("文字編集"));
    auto* grid = new QGridLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("text"));
    // A disabled box can't take the keyboard focus, which is why the accept handler below checks
    // the same flag before sending the focus here.
    text->setEnabled(model.textEnabled);
    grid->addWidget(text, 0, 0, 1, 4);
    const FixedSizeRow sized = AddFixedSizeRow(dialog, *grid, 1, "size");
    QCheckBox* fixed = sized.fixed;
    JxLineEdit* size = sized.size;
    auto* font = new QPushButton(QStringLiteral("フォント(&F)..."), &dialog);
    font->setObjectName(QStringLiteral("font"));
    grid->addWidget(font, 1, 3);
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    grid->addWidget(buttons, 2, 0, 1, 4);

    JxDialogRules rules(dialog, model);
    ConnectFaceButton(dialog, *fixed, model, "fixedSize");
    ConnectFaceButton(dialog, *font, model, "font");
    // Connected after the model's own "fixedSize" button: Qt runs the slots of a signal in
    // connection order, so the rules see what the click left in the model.
    QObject::connect(fixed, &QCheckBox::clicked, &dialog, [&rules] { rules.ApplyEnableRules(); });
    // textEdited comes from typing and not from setText, so filling the box from code sends no
    // notice.
    QObject::connect(size, &QLineEdit::textEdited, &dialog,
                     [&dialog, &model] { NotifyFaceField(dialog, model, "size"); });
    // An emptied single text: the focus goes back to it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&model, text] {
        if (model.textEnabled && text->toPlainText().isEmpty())
            text->setFocus();
    });
    // Opens where the last input dialog was closed, and leaves its own
    // place there.
    return RunPlacedFaceModal(dialog, parent, *buttons, model);
}
