/*
 * Runs the dialog in which recognised text is corrected before it is placed. Changes to the text
 * and to the fixed height box go to the model first, and one shared step then refreshes the
 * enabled state of the fields and of the place button. Text notices are held back until the modal
 * run's event loop is turning.
 */
#include "dialogs/dlg_ocr_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_position.h"
#include "dialogs/model/dlg_ocr_text.h"
#include "dialogs/qt_field_exchange.h"
#include "dialogs/text_face_support.h"

bool RunOcrTextFace(QWidget* parent, CDlgOcrText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(
        QString::fromUtf16(CDlgOcrText::kCaption.data(), qsizetype(CDlgOcrText::kCaption.size())));
    auto* grid = new QGridLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("text"));
    QFont textFont(QStringLiteral("メイリオ"));
    textFont.setPointSizeF(dialog.font().pointSizeF());
    text->setFont(textFont);
    grid->addWidget(text, 0, 0, 1, 4);
    auto* deleteArea = new QCheckBox(QStringLiteral("文字列配置に選択領域を削除(&D)"), &dialog);
    deleteArea->setObjectName(QStringLiteral("deleteArea"));
    grid->addWidget(deleteArea, 1, 0, 1, 4);
    auto* fixed = new QCheckBox(QStringLiteral("文字高さ固定："), &dialog);
    fixed->setObjectName(QStringLiteral("fixedHeight"));
    grid->addWidget(fixed, 2, 0);
    auto* height = new JxLineEdit(QStringLiteral("height"), &dialog);
    grid->addWidget(height, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("mm"), &dialog), 2, 2);

    auto* buttons = new QDialogButtonBox(&dialog);
    // The roles decide the result: this button accepts the dialog and the other rejects it. Both
    // pointers are kept, one to enable the button and one to recognise it when the height loses
    // the focus.
    QPushButton* place =
        buttons->addButton(QStringLiteral("文字列配置(&A)"), QDialogButtonBox::AcceptRole);
    place->setObjectName(QStringLiteral("place"));
    QPushButton* end = buttons->addButton(QStringLiteral("終了(&E)"), QDialogButtonBox::RejectRole);
    grid->addWidget(buttons, 3, 0, 1, 4);

    JxDialogRules rules(dialog, model);
    // The notices start once the values are shown: loading the text would
    // otherwise take the boxes back before they were loaded.
    bool shown = false;
    // Handlers take copies of this step, but the copies share one rules object and one model,
    // which must outlive the modal run.
    const auto follow = [&model, &rules, place] {
        rules.ApplyEnableRules();
        place->setEnabled(model.FieldEnabled("place"));
    };
    QObject::connect(text, &QPlainTextEdit::textChanged, &dialog,
                     [&dialog, &model, &shown, follow] {
                         if (!shown)
                             return;
                         NotifyFaceField(dialog, model, "text");
                         follow();
                     });
    QObject::connect(fixed, &QCheckBox::clicked, &dialog, [&dialog, &model, follow] {
        NotifyFaceField(dialog, model, "fixedHeight");
        follow();
    });
    // Leaving the height for Cancel or for the dialog itself checks nothing.
    QObject::connect(height, &QLineEdit::editingFinished, &dialog, [&dialog, &model, end] {
        // Names the widget gaining the focus, since the focus moves before editingFinished is
        // sent. Return leaves it in the height field, so the value is then passed on.
        QWidget* focus = QApplication::focusWidget();
        if (focus == end || focus == &dialog)
            return;
        NotifyFaceField(dialog, model, "height");
    });
    // A queued call waits for an event loop, so it runs after the modal run has been entered; a
    // direct call would set the flag too early. It also brings the place button to its first
    // correct state. With the dialog as its context, the call is dropped if the dialog is gone.
    QMetaObject::invokeMethod(
        &dialog,
        [&shown, follow] {
            shown = true;
            follow();
        },
        Qt::QueuedConnection);
    return RunPlacedFaceModal(dialog, parent, *buttons, model);
}
