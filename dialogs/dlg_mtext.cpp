/*
 * Builds the text input and replace dialog, runs it modally and returns the code it ended with.
 * The text box tells the model of changes as they happen, the size when its editing is finished,
 * and the buttons reach the model under their object names. Cancel alone sits in the button box;
 * the others are plain buttons placed by hand in the right-hand column.
 */
#include "dialogs/dlg_mtext.h"

#include <QApplication>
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
#include "dialogs/model/dlg_mtext.h"
#include "dialogs/qt_field_exchange.h"
#include "dialogs/text_face_support.h"

int RunMTextFace(QWidget* parent, CDlgMText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("文字入力と置換"));
    auto* grid = new QGridLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("text"));
    grid->addWidget(text, 0, 0, 4, 3);
    const FixedSizeRow sized = AddFixedSizeRow(dialog, *grid, 4, "size");
    QCheckBox* fixed = sized.fixed;
    JxLineEdit* size = sized.size;

    auto* input = new QPushButton(QStringLiteral("入力(&I)"), &dialog);
    input->setObjectName(QStringLiteral("input"));
    // Makes this the button for Return. Inside the text box the key starts a new line instead, as
    // QPlainTextEdit takes it for itself.
    input->setDefault(true);
    auto* replace = new QPushButton(QStringLiteral("置換(&R)"), &dialog);
    replace->setObjectName(QStringLiteral("replace"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル(&C)"));
    auto* font = new QPushButton(QStringLiteral("フォント(&F)..."), &dialog);
    font->setObjectName(QStringLiteral("font"));
    auto* edit = new QPushButton(QStringLiteral("文字編集(&E)..."), &dialog);
    edit->setObjectName(QStringLiteral("edit"));
    grid->addWidget(input, 0, 3);
    grid->addWidget(replace, 1, 3);
    grid->addWidget(buttons, 2, 3);
    grid->addWidget(font, 3, 3);
    grid->addWidget(edit, 4, 3);

    JxDialogRules rules(dialog, model);
    // The object name doubles as the name of the model's button, so changing one of the names
    // above also changes what the model is asked to do.
    for (QPushButton* button : {input, replace, font, edit})
        ConnectFaceButton(dialog, *button, model, button->objectName().toStdString());
    ConnectFaceButton(dialog, *fixed, model, "fixedSize");
    QObject::connect(fixed, &QCheckBox::clicked, &dialog, [&rules] { rules.ApplyEnableRules(); });
    // Unlike textEdited on a line edit, textChanged also fires when code sets the text, so the
    // model can hear of a load as well as of typing.
    QObject::connect(text, &QPlainTextEdit::textChanged, &dialog,
                     [&dialog, &model] { NotifyFaceField(dialog, model, "text"); });
    // Leaving the size for Cancel or for the dialog itself shows nothing.
    QObject::connect(size, &QLineEdit::editingFinished, &dialog, [&dialog, &model, buttons] {
        // When the field is being left, the focus has already moved, so this is the widget that
        // receives it. On Return the focus is still in the size field, neither test matches and
        // the model is told.
        QWidget* focus = QApplication::focusWidget();
        if (focus == buttons->button(QDialogButtonBox::Cancel) || focus == &dialog)
            return;
        NotifyFaceField(dialog, model, "size");
    });
    // Opens where the last input dialog was closed, and leaves its own
    // place there.
    return RunPlacedFaceModalCode(dialog, parent, *buttons, model);
}
