/*
 * Runs a text editor whose formatting buttons work on the model's text instead of on the box. A
 * press carries the selection and the fields to the model, lets the model act, then loads the
 * result back and puts the cursor where the model asks. A double-clicked stack entry is likewise
 * taken by the model and then shown. Positions are converted in both directions, because the box
 * and the model count line breaks differently.
 */
#include "dialogs/dlg_mtxt_lead.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_mtxt_lead.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// The length is passed along because a string_view need not end in a null character.
QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The box shows lines broken by LF, the model counts CR LF: positions
// differ by the line breaks before them.
int32_t modelPosition(const QString& shown, int position)
{
    // With "ab", a break and "cd", position 4 in the box lies before "d". One LF stands before it,
    // so the model position is 5.
    return position + int32_t(shown.left(position).count(QLatin1Char('\n')));
}

int shownPosition(std::u16string_view model, int32_t position)
{
    // Counts the characters before `position` that are not CR, the reverse of modelPosition: 5 in
    // "ab" CR LF "cd" gives 4. A position between CR and LF falls at the end of the line, and one
    // past the end stops at the text's length.
    int shown = 0;
    for (int32_t i = 0; i < position && size_t(i) < model.size(); ++i)
        if (model[size_t(i)] != u'\r')
            ++shown;
    return shown;
}

void fillStack(QListWidget& list, const CDlgMTxtLead& model)
{
    list.clear();
    for (const std::u16string& entry : model.stack)
        list.addItem(toQString(entry));
}

} // namespace

bool RunMTxtLeadFace(QWidget* parent, CDlgMTxtLead& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("文字編集"));
    auto* grid = new QGridLayout(&dialog);
    auto* textCaption = new QLabel(QStringLiteral("文字(&X)："), &dialog);
    grid->addWidget(textCaption, 0, 0, 1, 6);
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("edit"));
    textCaption->setBuddy(edit);
    grid->addWidget(edit, 1, 0, 1, 6);

    // The selection is read before the exchange and the press, while the cursor still belongs to
    // the text being saved. Without a selection both ends are the cursor position. If the save is
    // refused, the press is dropped and the box keeps what was typed.
    const auto takeAndPress = [&dialog, &model, edit](const std::string& name) {
        const QTextCursor cursor = edit->textCursor();
        const QString shown = edit->toPlainText();
        model.selStart = modelPosition(shown, cursor.selectionStart());
        model.selEnd = modelPosition(shown, cursor.selectionEnd());
        QtFieldExchange take(ExchangeMode::Save, dialog);
        if (!model.UpdateData(take))
            return;
        (void)model.OnButton(name);
        QtFieldExchange show(ExchangeMode::Load, dialog);
        (void)model.UpdateData(show);
        // A negative caret means the model asks for no position. The cursor is fetched anew
        // because the load above may have replaced the text it stood in.
        if (model.caret >= 0) {
            QTextCursor placed = edit->textCursor();
            placed.setPosition(shownPosition(model.edit, model.caret));
            edit->setTextCursor(placed);
            edit->ensureCursorVisible();
        }
        edit->setFocus();
    };
    int at = 0;
    for (const TextInsertButton& b : kTextInsertButtons) {
        auto* button = new QPushButton(toQString(b.caption), &dialog);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setVisible(b.shown);
        button->setEnabled(b.shown);
        // `at` counts the shown buttons alone, so a hidden one leaves no gap in the rows of six.
        // It still exists under its name.
        if (b.shown) {
            grid->addWidget(button, 2 + at / 6, at % 6);
            ++at;
        }
        // The name is copied into the handler, which therefore doesn't depend on the loop
        // variable.
        QObject::connect(button, &QPushButton::clicked, &dialog,
                         [takeAndPress, name = std::string(b.name)] { takeAndPress(name); });
    }
    // Rounds the number of button rows up: 14 shown buttons fill rows 2 to 4, (14 + 5) / 6 is 3,
    // and the caption goes to row 6.
    const int below = 3 + (at + 5) / 6;
    auto* stackCaption = new QLabel(QStringLiteral("スタック(&Y)："), &dialog);
    grid->addWidget(stackCaption, below, 0, 1, 6);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("stackList"));
    stackCaption->setBuddy(list);
    fillStack(*list, model);
    grid->addWidget(list, below + 1, 0, 1, 6);
    auto* clear = new QPushButton(QStringLiteral("スタックをクリア"), &dialog);
    clear->setObjectName(QStringLiteral("clearStack"));
    grid->addWidget(clear, below + 2, 0, 1, 2);
    auto* buttons = OkCancelButtons(dialog, QStringLiteral("ＯＫ"), QStringLiteral("キャンセル"));
    grid->addWidget(buttons, below + 2, 2, 1, 4);

    QObject::connect(clear, &QPushButton::clicked, &dialog, [&model, list, edit] {
        (void)model.OnButton("clearStack");
        fillStack(*list, model);
        edit->setFocus();
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog,
                     [&dialog, &model, list, edit](QListWidgetItem* item) {
                         // The row serves as the index into the model's stack. That holds because
                         // fillStack adds the entries in stack order and the list is not sorted.
                         model.chosen = list->row(item);
                         (void)model.OnButton("takeEntry");
                         QtFieldExchange show(ExchangeMode::Load, dialog);
                         (void)model.UpdateData(show);
                         edit->setFocus();
                     });
    return RunFaceModal(dialog, *buttons, model);
}
