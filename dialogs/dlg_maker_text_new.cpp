/*
 * Builds the marker text dialog and the shape-line settings dialog, sharing small helpers that
 * create named widgets. In the first, a mode, type or affix switch saves the widgets into the
 * model, loads them back, and then enables or greys each named widget by asking the model about
 * its field. The second is built from tables of fields and buttons, attaches the rules and the
 * field exchange, and returns the modal run's code instead of a bool.
 */
#include "dialogs/dlg_maker_text_new.h"

#include <string>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/model/dlg_op_dimn.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Every named field follows the model's enabling rules.
void applyEnabling(QDialog& dialog, const CjxDialog& model)
{
    // findChildren searches the whole widget tree, so nested widgets are covered too; unnamed
    // captions are skipped and keep their state.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty())
            continue;
        // Radio buttons are named after their group plus a number, so "labelType_1" asks the model
        // about "labelType". A field name must therefore hold no underscore of its own, or it
        // would be cut short here.
        const std::string field = name.section(QLatin1Char('_'), 0, 0).toStdString();
        w->setEnabled(model.FieldEnabled(field));
    }
}

QSpinBox* wholeField(QDialog& dialog, const char* name, int max)
{
    auto* box = new QSpinBox(&dialog);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, max);
    return box;
}

QLineEdit* textField(QDialog& dialog, const char* name)
{
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The field goes into the grid at (row, column); its caption, returned,
// takes the focus there by its mnemonic.
QLabel* buddyLabel(const QString& text, QWidget* field, QGridLayout* grid, int row, int column,
                   int span = 1)
{
    // The field is placed here, but the label is returned unplaced and the caller puts it in the
    // column to the left. Adding a field to a grid can change its parent, so the parent is read
    // afterwards.
    grid->addWidget(field, row, column, 1, span);
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    return label;
}

QButtonGroup* radios(QDialog& dialog, const char* name, std::initializer_list<QString> items,
                     std::vector<QRadioButton*>& made)
{
    // Ids count up from 0 in item order and also end the object names, so the second item of
    // "mode" is "mode_1" with id 1. Buttons are appended to made without clearing it, so positions
    // there match the ids only if the caller passes an empty vector.
    auto* group = new QButtonGroup(&dialog);
    group->setObjectName(QString::fromLatin1(name));
    int id = 0;
    for (const QString& item : items) {
        auto* radio = new QRadioButton(item, &dialog);
        radio->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(id));
        group->addButton(radio, id++);
        made.push_back(radio);
    }
    return group;
}

QDialogButtonBox* okCancel(QDialog& dialog, const QString& ok, const QString& cancel)
{
    auto* buttons = OkCancelButtons(dialog, ok, cancel);
    return buttons;
}

} // namespace

bool RunMakerTextNewFace(QWidget* parent, CDlgMakerTextNew& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(toQString(model.caption));
    auto* grid = new QGridLayout(&dialog);
    std::vector<QRadioButton*> modeRadios, typeRadios;
    QButtonGroup* mode = radios(
        dialog, "mode", {QStringLiteral("通常(&I)："), QStringLiteral("連続(&U)：")}, modeRadios);
    grid->addWidget(modeRadios[0], 0, 0);
    grid->addWidget(
        buddyLabel(QStringLiteral("入力文字(&T):"), textField(dialog, "fixedText"), grid, 0, 2, 3),
        0, 1);
    grid->addWidget(modeRadios[1], 1, 0);
    QButtonGroup* type = radios(
        dialog, "labelType", {QStringLiteral("数字(&N)"), QStringLiteral("文字(&R)")}, typeRadios);
    grid->addWidget(new QLabel(QStringLiteral("タイプ"), &dialog), 1, 1);
    grid->addWidget(typeRadios[0], 1, 2);
    grid->addWidget(typeRadios[1], 1, 3);
    // Each entry gives caption, object name, grid row and upper limit. The captions are narrow
    // strings decoded with fromUtf8 below, so they must be compiled as UTF-8.
    const std::tuple<const char*, const char*, int, int> numbers[] = {
        {"初期値(&D)：", "numberStart", 2, CDlgMakerTextNew::kMaxCount},
        {"ゼロ付桁数(&Z)：", "zeroDigits", 3, 999},
        {"増分(&B)：", "numberIncrement", 4, CDlgMakerTextNew::kMaxCount},
    };
    grid->addWidget(new QLabel(QStringLiteral("数値"), &dialog), 2, 0);
    for (const auto& [label, name, row, max] : numbers) {
        grid->addWidget(
            buddyLabel(QString::fromUtf8(label), wholeField(dialog, name, max), grid, row, 2), row,
            1);
    }
    grid->addWidget(new QLabel(QStringLiteral("文字"), &dialog), 2, 3);
    grid->addWidget(
        buddyLabel(QStringLiteral("初期値(&D)："), textField(dialog, "letterStart"), grid, 2, 5), 2,
        4);
    grid->addWidget(buddyLabel(QStringLiteral("増分(&B)："),
                               wholeField(dialog, "letterIncrement", CDlgMakerTextNew::kMaxCount),
                               grid, 3, 5),
                    3, 4);
    auto* affixes = new QCheckBox(QStringLiteral("文字付(&M)："), &dialog);
    affixes->setObjectName(QStringLiteral("affixes"));
    grid->addWidget(affixes, 5, 0);
    grid->addWidget(
        buddyLabel(QStringLiteral("接頭語(&S)："), textField(dialog, "prefix"), grid, 5, 2), 5, 1);
    grid->addWidget(
        buddyLabel(QStringLiteral("接尾語(&E)："), textField(dialog, "suffix"), grid, 5, 4), 5, 3);
    auto* fixed = new QCheckBox(QStringLiteral("文字サイズ固定(&X):"), &dialog);
    fixed->setObjectName(QStringLiteral("fixedSize"));
    grid->addWidget(fixed, 6, 0, 1, 2);
    auto* size = new JxLineEdit(QStringLiteral("size"), &dialog);
    grid->addWidget(size, 6, 2);
    grid->addWidget(new QLabel(QStringLiteral("mm"), &dialog), 6, 3);
    auto* font = new QPushButton(QStringLiteral("フォント(&F)..."), &dialog);
    // Push buttons in a dialog are auto-default unless told otherwise, which could let Enter press
    // this one.
    font->setAutoDefault(false);
    grid->addWidget(font, 7, 0, 1, 2);
    QDialogButtonBox* buttons =
        okCancel(dialog, QStringLiteral("ＯＫ"), QStringLiteral("キャンセル"));
    grid->addWidget(buttons, 7, 3, 1, 3);

    // A switch takes the values; values it refuses put the switch back.
    const auto take = [&dialog, &model] {
        // The load runs whether or not the save succeeded, so the widgets end up showing what the
        // model holds. The enabling comes last because it depends on the model's state after both.
        QtFieldExchange save(ExchangeMode::Save, dialog);
        (void)model.UpdateData(save);
        QtFieldExchange show(ExchangeMode::Load, dialog);
        (void)model.UpdateData(show);
        applyEnabling(dialog, model);
    };
    // idClicked and clicked come from a click and not from setChecked, so a load that sets a radio
    // button or the check box cannot start take again.
    QObject::connect(mode, &QButtonGroup::idClicked, &dialog, take);
    QObject::connect(type, &QButtonGroup::idClicked, &dialog, take);
    QObject::connect(affixes, &QCheckBox::clicked, &dialog, take);
    ConnectFaceButton(dialog, *fixed, model, "fixedSize");
    // This switch does not go through take: ConnectFaceButton is connected first, and then the
    // enabling is worked out again.
    QObject::connect(fixed, &QCheckBox::clicked, &dialog,
                     [&dialog, &model] { applyEnabling(dialog, model); });
    ConnectFaceButton(dialog, *font, model, "font");
    applyEnabling(dialog, model);
    // Turns the button box on after the enabling pass, whatever that pass did to it.
    buttons->setEnabled(true);
    return RunFaceModal(dialog, *buttons, model);
}

int RunOpDimnFace(QWidget* parent, CDlgOpDimn& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("形状線設定"));
    auto* outer = new QGridLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral("形状線"), &dialog);
    auto* grid = new QGridLayout(group);
    // The radio buttons are made as children of the dialog and move to the group box when they are
    // added to its grid below. The returned button group can be dropped because the dialog owns
    // it.
    std::vector<QRadioButton*> made;
    (void)radios(dialog, "termStyle",
                 {QStringLiteral("矢"), QStringLiteral("スラッシュ"), QStringLiteral("丸")}, made);
    auto* termLabel = new QLabel(QStringLiteral("端末記号(&T):"), group);
    termLabel->setBuddy(made.front());
    grid->addWidget(termLabel, 0, 0);
    // Column 0 holds the caption, so the three radio buttons go to columns 1, 2 and 3.
    for (size_t i = 0; i < made.size(); ++i)
        grid->addWidget(made[i], 0, int(1 + i));
    const std::tuple<const char*, const char*, const char*> fields[] = {
        {"端末記号長(&L):", "termLength", "mm"}, {"寸法距離(&V):", "distance", "mm"},
        {"はみ出し長(&Y):", "overshoot", "mm"},  {"マーカー(&M):", "markSize", "mm"},
        {"矢印の角度(&A):", "arrowAngle", ""},   {"スラッシュ角度(&S):", "slashAngle", ""},
    };
    // Row 0 is taken by the radio buttons, so the six fields fill rows 1 to 6.
    int row = 1;
    for (const auto& [label, name, unit] : fields) {
        auto* box = new JxLineEdit(QString::fromLatin1(name), group);
        auto* caption = new QLabel(QString::fromUtf8(label), group);
        caption->setBuddy(box);
        grid->addWidget(caption, row, 0);
        grid->addWidget(box, row, 1, 1, 2);
        grid->addWidget(new QLabel(QString::fromUtf8(unit), group), row, 3);
        ++row;
    }
    outer->addWidget(group, 0, 0, 1, 4);
    const std::pair<const char*, const char*> own[] = {{"font", "フォント(&F)..."},
                                                       {"import", "読込み(&R)..."},
                                                       {"export", "書出し(&W)..."},
                                                       {"save", "保存(&S)"}};
    int column = 0;
    for (const auto& [name, caption] : own) {
        auto* button = NamedButton(&dialog, QString::fromLatin1(name), QString::fromUtf8(caption));
        // Wrapping the name in std::string compares the characters, where a plain comparison would
        // compare pointers. The hidden button still gets its column, 3, and its connection.
        button->setVisible(std::string(name) != "save"); // the settings are saved by export
        outer->addWidget(button, 1, column++);
        ConnectFaceButton(dialog, *button, model, name);
    }
    QDialogButtonBox* buttons =
        okCancel(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    outer->addWidget(buttons, 2, 0, 1, 4);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModalCode(dialog, *buttons, model);
}
