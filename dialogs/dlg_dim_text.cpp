/*
 * Builds and runs two modal editors for a dimension's value text. Both get the value line, insert
 * buttons and history from one template, then add their own tolerance fields below it. A button
 * press goes through the model: the selection and fields are saved into it, the model handles the
 * button by name, and the fields and caret are loaded back. The selection dialog also refreshes
 * its tolerance button and the value line's colour after a press.
 */
#include "dialogs/dlg_dim_text.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_dim_text.h"
#include "dialogs/model/dlg_ed_dim_txt.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString toQString(std::u16string_view text)
{
    // The length is passed along, so the view needs no terminating zero.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

void fillHistory(QListWidget& list, const std::vector<std::u16string>& history)
{
    // Cleared first, so the same call serves the first fill and the one after the history is
    // cleared. Row i holds history[i], and the pick handler relies on this when it hands the model
    // a row number.
    list.clear();
    for (const std::u16string& entry : history)
        list.addItem(toQString(entry));
}

// Enter in the history list takes the current entry like a double click
// and goes no further (the dialog's default button stays untouched).
class EnterTakesEntry : public QObject {
public:
    // The list is the filter's parent and deletes it, so nobody else has to keep or free the
    // object made with new.
    EnterTakesEntry(QListWidget& list, std::function<void(QListWidgetItem*)> take)
        : QObject(&list), list_(list), take_(std::move(take))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Return is the main key and Key_Enter the one on the keypad; both must be tested.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (QListWidgetItem* item = list_.currentItem())
                    take_(item);
                // The key is swallowed even when no entry is current, so Enter in an empty list
                // does not press OK.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListWidget& list_;
    std::function<void(QListWidgetItem*)> take_;
};

// The parts both editors share: the value line, the insert buttons, the
// history with its clear button, wired to the model's buttons.
struct ValueEditorFace {
    QLineEdit* value = nullptr;
    QListWidget* history = nullptr;
    QPushButton* tolerance = nullptr;
    // The first grid row below the shared parts, where the caller goes on with its own rows.
    int nextRow = 0;
};

// A template because the two models are separate classes and their button arrays may differ in
// length. Model must offer selStart, selEnd, caret, chosen, history, UpdateData and OnButton.
template <class Model, size_t N>
ValueEditorFace buildValueEditor(QDialog& dialog, QGridLayout& grid, Model& model,
                                 const std::array<ValueInsertButton, N>& buttons,
                                 const QString& valueLabel, const QString& historyLabel,
                                 const std::function<void()>& afterPress)
{
    ValueEditorFace face;
    face.value = new QLineEdit(&dialog);
    auto* valueCaption = new QLabel(valueLabel, &dialog);
    valueCaption->setBuddy(face.value);
    grid.addWidget(valueCaption, 0, 0);
    face.value->setObjectName(QStringLiteral("value"));
    grid.addWidget(face.value, 0, 1, 1, 7);
    QLineEdit* value = face.value;
    // The buttons keep copies of this lambda after the function has returned. The value pointer
    // and afterPress are therefore captured by copy, while dialog and model belong to the caller
    // and last through the modal run.
    const auto press = [&dialog, &model, value, afterPress](const std::string& name) {
        // The cursor may stand at either end of a selection, so its start is asked for separately.
        // With "cd" selected in "abcdef" the model gets 2 and 4; with no selection both ends are
        // the cursor position.
        const int start =
            value->hasSelectedText() ? value->selectionStart() : value->cursorPosition();
        model.selStart = start;
        model.selEnd = start + int(value->selectedText().size());
        // The typed text must be in the model before OnButton works on it at the selection. If the
        // fields are refused, the button does nothing.
        QtFieldExchange take(ExchangeMode::Save, dialog);
        if (!model.UpdateData(take))
            return;
        (void)model.OnButton(name);
        QtFieldExchange show(ExchangeMode::Load, dialog);
        (void)model.UpdateData(show);
        // Set after Load, since replacing the line's text moves the cursor. A negative caret means
        // the model asks for no position.
        if (model.caret >= 0)
            value->setCursorPosition(model.caret);
        value->setFocus();
        if (afterPress)
            afterPress();
    };
    int at = 0;
    for (const ValueInsertButton& b : buttons) {
        auto* button = new QPushButton(toQString(b.caption), &dialog);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setVisible(b.shown);
        // A button that is not shown is still created under its name, but it is disabled and takes
        // no grid cell, so the shown ones close up without gaps.
        button->setEnabled(b.shown);
        // Push buttons in a QDialog are auto-default otherwise, and Enter could then press an
        // insert button instead of OK.
        button->setAutoDefault(false);
        if (b.shown) {
            // Eight buttons to a row, starting at row 1: the tenth shown button (at = 9) goes to
            // row 2, column 1.
            grid.addWidget(button, 1 + at / 8, at % 8);
            ++at;
        }
        QObject::connect(button, &QPushButton::clicked, &dialog,
                         [press, name = std::string(b.name)] { press(name); });
    }
    // The division rounds up to full button rows. Ten shown buttons fill rows 1 and 2, and (10 +
    // 7) / 8 = 2 puts the history caption in row 4.
    int row = 2 + (at + 7) / 8;
    face.history = new QListWidget(&dialog);
    auto* historyCaption = new QLabel(historyLabel, &dialog);
    historyCaption->setBuddy(face.history);
    grid.addWidget(historyCaption, row, 0, 1, 8);
    face.history->setObjectName(QStringLiteral("historyList"));
    fillHistory(*face.history, model.history);
    grid.addWidget(face.history, row + 1, 0, 1, 8);
    auto* clear =
        NamedButton(&dialog, QStringLiteral("clearHistory"), QStringLiteral("スタックをクリア"));
    grid.addWidget(clear, row + 2, 0, 1, 2);
    face.tolerance =
        NamedButton(&dialog, QStringLiteral("tolerance"), QStringLiteral("公差文字入力(&K)"));
    grid.addWidget(face.tolerance, row + 2, 6, 1, 2);
    QListWidget* list = face.history;
    // Clearing skips the field exchange: the text in the value line stays as typed and just the
    // list is filled again.
    QObject::connect(clear, &QPushButton::clicked, &dialog, [&model, list, value] {
        (void)model.OnButton("clearHistory");
        fillHistory(*list, model.history);
        value->setFocus();
    });
    // A double click or Enter takes the entry.
    const std::function<void(QListWidgetItem*)> take = [&dialog, &model, list,
                                                        value](QListWidgetItem* item) {
        // The row must be set before OnButton, which is told the button's name and nothing about
        // the entry.
        model.chosen = list->row(item);
        (void)model.OnButton("pickHistory");
        QtFieldExchange show(ExchangeMode::Load, dialog);
        (void)model.UpdateData(show);
        value->setFocus();
    };
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, take);
    list->installEventFilter(new EnterTakesEntry(*list, take));
    // The tolerance button takes the same path as the insert buttons, so it too works with the
    // current selection and ends with afterPress.
    QObject::connect(face.tolerance, &QPushButton::clicked, &dialog,
                     [press] { press("tolerance"); });
    // Caption, list and the clear and tolerance buttons took three rows; with row = 4 the caller
    // continues at 7.
    face.nextRow = row + 3;
    return face;
}

QDialogButtonBox* okCancel(QDialog& dialog)
{
    auto* buttons = OkCancelButtons(dialog, QStringLiteral("ＯＫ"), QStringLiteral("キャンセル"));
    return buttons;
}

QLineEdit* lineField(QDialog& dialog, const char* name)
{
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Builds one exclusive choice in a single grid row: the caption over columns 0 and 1, the buttons
// from column 2 on. The ids follow the order of items from 0, so reordering the items changes what
// an id stands for.
QButtonGroup* radioGroup(QDialog& dialog, QGridLayout& grid, const char* name, int row,
                         const QString& label, std::initializer_list<QString> items)
{
    auto* group = new QButtonGroup(&dialog);
    group->setObjectName(QString::fromLatin1(name));
    auto* caption = new QLabel(label, &dialog);
    grid.addWidget(caption, row, 0, 1, 2);
    int id = 0;
    for (const QString& item : items) {
        auto* radio = new QRadioButton(item, &dialog);
        // The id becomes part of the object name, for example "zeroDisplay_1" for the second
        // choice.
        radio->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(id));
        if (id == 0)
            caption->setBuddy(radio); // the key leads to the first choice
        group->addButton(radio, id);
        grid.addWidget(radio, row, 2 + id);
        ++id;
    }
    return group;
}

} // namespace

bool RunEdDimTxtFace(QWidget* parent, CDlgEdDimTxt& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("寸法値編集"));
    auto* grid = new QGridLayout(&dialog);
    // The empty last argument is a null std::function, so presses in this dialog have no follow-up
    // step.
    const ValueEditorFace face =
        buildValueEditor(dialog, *grid, model, kEdDimTxtButtons, QStringLiteral("寸法値(&V)："),
                         QStringLiteral("スタック(&E)："), {});
    auto* group = new QGroupBox(QStringLiteral("公差文字"), &dialog);
    auto* tol = new QGridLayout(group);
    const std::pair<const char*, const char*> fields[] = {
        {"tolValue", "寸法数値(&C)："}, {"tolUpper", "上限(&J)："}, {"tolLower", "下限(&G)："}};
    int column = 0;
    for (const auto& [name, label] : fields) {
        // The labels in the table are narrow strings and hold Japanese text, so they are read as
        // UTF-8, while the names are plain Latin-1.
        auto* caption = new QLabel(QString::fromUtf8(label), group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        caption->setBuddy(edit);
        // Each field takes two columns, caption then edit: 0 and 1, 2 and 3, 4 and 5.
        tol->addWidget(caption, 0, column++);
        tol->addWidget(edit, 0, column++);
    }
    grid->addWidget(group, face.nextRow, 0, 1, 8);
    QDialogButtonBox* buttons = okCancel(dialog);
    grid->addWidget(buttons, face.nextRow + 1, 0, 1, 8);
    return RunFaceModal(dialog, *buttons, model);
}

bool RunDimTextFace(QWidget* parent, CDlgDimText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("寸法値編集"));
    auto* grid = new QGridLayout(&dialog);
    QPushButton* tolerance = nullptr;
    QLineEdit* valueLine = nullptr;
    // Both pointers are captured by reference because the widgets do not exist yet. The copies of
    // refresh held by the buttons see them once they are set below; until then the null checks
    // make it do nothing.
    const auto refresh = [&model, &tolerance, &valueLine] {
        if (tolerance)
            tolerance->setEnabled(model.ToleranceEnabled());
        // The several-values look: grey until the text is changed.
        if (valueLine)
            valueLine->setStyleSheet(model.ValueSeveral()
                                         ? QStringLiteral("QLineEdit { background: #c0c0c0; }")
                                         : QString());
    };
    const ValueEditorFace face =
        buildValueEditor(dialog, *grid, model, kDimTextButtons, QStringLiteral("寸法値(&F)："),
                         QStringLiteral("スタック(&Q)："), refresh);
    tolerance = face.tolerance;
    valueLine = face.value;
    int row = face.nextRow;

    // The tolerance fields with their use marks.
    const auto mark = [&dialog, &model, refresh](const char* name) {
        auto* box = new QCheckBox(&dialog);
        box->setObjectName(QString::fromLatin1(name));
        // clicked comes from the user's click and not from setChecked, so the Load pass can set
        // the marks without starting this handler again. Saving and loading at once shows what the
        // model makes of the new mark.
        QObject::connect(box, &QCheckBox::clicked, &dialog, [&dialog, &model, refresh] {
            QtFieldExchange take(ExchangeMode::Save, dialog);
            (void)model.UpdateData(take);
            QtFieldExchange show(ExchangeMode::Load, dialog);
            (void)model.UpdateData(show);
            refresh();
        });
        return box;
    };
    grid->addWidget(mark("useNumber"), row, 0);
    // A numeric edit: expressions are typed here too.
    auto* number = new JxLineEdit(QStringLiteral("number"), &dialog);
    auto* numberCaption = new QLabel(QStringLiteral("寸法数値(&C)："), &dialog);
    numberCaption->setBuddy(number);
    grid->addWidget(numberCaption, row, 1);
    grid->addWidget(number, row, 2, 1, 2);
    ++row;
    // Read once while the dialog is built. Plain dimensions get one row with two text limits;
    // angles get two rows, each with a sign, degrees, minutes and seconds.
    const bool angles = model.angleMode != 0;
    if (!angles) {
        grid->addWidget(mark("useUpper"), row, 0);
        // A limit covers three columns, label plus a field two wide: the upper one 1 to 3, the
        // lower one 5 to 7, with their marks in columns 0 and 4.
        const auto limit = [&](const QString& caption, const char* name, int column) {
            QWidget* field = lineField(dialog, name);
            auto* label = new QLabel(caption, &dialog);
            label->setBuddy(field);
            grid->addWidget(label, row, column);
            grid->addWidget(field, row, column + 1, 1, 2);
        };
        limit(QStringLiteral("上限(&J)："), "upper", 1);
        grid->addWidget(mark("useLower"), row, 4);
        limit(QStringLiteral("下限(&G)："), "lower", 5);
        ++row;
    } else {
        for (const char* group : {"upper", "lower"}) {
            // The names are put together from this prefix: "upper" gives upperSign, upperDeg,
            // upperMin and upperSec.
            const std::string g = group;
            grid->addWidget(mark((g == "upper" ? "useUpperAngle" : "useLowerAngle")), row, 0);
            (void)radioGroup(dialog, *grid, (g + "Sign").c_str(), row, QString(),
                             {QStringLiteral(" "), QStringLiteral("+"), QStringLiteral("-")});
            auto* deg = new QSpinBox(&dialog);
            deg->setObjectName(QString::fromStdString(g + "Deg"));
            // A spin box clips its value to its range, which is 0 to 99 by default. The wide range
            // lets negative and larger degrees be shown; minutes and seconds are widened for the
            // same reason.
            deg->setRange(-360000, 360000);
            auto* min = new QSpinBox(&dialog);
            min->setObjectName(QString::fromStdString(g + "Min"));
            min->setRange(-60000, 60000);
            auto* sec = new QDoubleSpinBox(&dialog);
            sec->setObjectName(QString::fromStdString(g + "Sec"));
            sec->setRange(-1e6, 1e6);
            // The three sign buttons stand in columns 2 to 4, so the number fields start at 5.
            grid->addWidget(deg, row, 5);
            grid->addWidget(min, row, 6);
            grid->addWidget(sec, row, 7);
            ++row;
        }
    }
    auto* decimals = new QSpinBox(&dialog);
    auto* decimalsCaption = new QLabel(QStringLiteral("小数部桁数(&J)："), &dialog);
    decimalsCaption->setBuddy(decimals);
    grid->addWidget(decimalsCaption, row, 0, 1, 2);
    decimals->setObjectName(QStringLiteral("decimals"));
    decimals->setRange(0, 99);
    decimals->setEnabled(model.decimals.applies);
    grid->addWidget(decimals, row, 2);
    ++row;
    // row++ passes the current row and leaves row at the next free one.
    QButtonGroup* zero =
        radioGroup(dialog, *grid, "zeroDisplay", row++, QStringLiteral("小数部ｾﾞﾛ表示(&0)："),
                   {QStringLiteral("非表示"), QStringLiteral("表示")});
    QButtonGroup* grouping = radioGroup(
        dialog, *grid, "grouping", row++, QStringLiteral("桁表示記号(&>)："),
        {QStringLiteral("非表示"), QStringLiteral("カンマ"), QStringLiteral("スペース")});
    // A QButtonGroup is no widget and cannot be disabled itself, so its buttons are disabled one
    // by one.
    for (QAbstractButton* b : zero->buttons())
        b->setEnabled(model.zeroDisplay.applies);
    for (QAbstractButton* b : grouping->buttons())
        b->setEnabled(model.grouping.applies);
    QDialogButtonBox* buttons = okCancel(dialog);
    grid->addWidget(buttons, row, 0, 1, 8);
    // Sets the first look before the dialog opens; it has to come after tolerance and valueLine
    // are assigned.
    refresh();
    return RunFaceModal(dialog, *buttons, model);
}
