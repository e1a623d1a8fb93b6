/*
 * Builds the default values dialog from named widgets over a CDlgOpDefNew and runs it modally. The
 * names tie both sides together: FieldEnabled, OnButton and focusField all go by them. Edits and
 * checks reach the model through UpdateData, while a list writes its row into a model member as
 * soon as it changes. Enabling is worked out once all widgets exist and again after a click on
 * either of the checks that govern other fields.
 */
#include "dialogs/dlg_op_def.h"

#include <initializer_list>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_op_def.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// The part of a name before the first underscore is the field asked about, so
// "autoSaveInterval_label" follows "autoSaveInterval". The search covers all descendants, which
// reaches edits nested in a row's container. Widgets without a name, such as the captions from
// addRow, keep their state.
void followEnabling(QDialog& dialog, const CjxDialog& model)
{
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.isEmpty())
            w->setEnabled(model.FieldEnabled(name.section(QLatin1Char('_'), 0, 0).toStdString()));
    }
}

// A captioned field in `grid` at `row`, with a note after it.
void addRow(QGridLayout* grid, int row, const char* caption, QWidget* field, const char* note = "")
{
    // The grid must already be installed on a widget, since the labels take their parent from it.
    // The buddy turns the & in a caption into a shortcut to the field.
    auto* label = new QLabel(QString::fromUtf8(caption), grid->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (*note)
        grid->addWidget(new QLabel(QString::fromUtf8(note), grid->parentWidget()), row, 2);
}

JxLineEdit* edit(QWidget* parent, const char* name)
{
    return new JxLineEdit(QString::fromLatin1(name), parent);
}

// A list whose row is the model's `value` from the start; the exchange
// leaves lists alone.
QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<const char16_t*> items,
                 int32_t& value)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const char16_t* item : items)
        box->addItem(QString::fromUtf16(item));
    // The row is set before the signal is connected, so the items given here and the first
    // selection do not write to the model. `value` is held by reference and must outlive the box.
    box->setCurrentIndex(value);
    QObject::connect(box, &QComboBox::currentIndexChanged, box,
                     [&value](int index) { value = index; });
    return box;
}

QCheckBox* check(QWidget* parent, const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// The lists have changed the model by the time the dialog ends, even by "キャンセル(&C)", so the
// returned code tells whether the choices were confirmed.
int RunOpDefNewFace(QWidget* parent, CDlgOpDefNew& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("デフォルト値の設定"));
    auto* outer = new QGridLayout(&dialog);

    auto* paper = new QGroupBox(&dialog);
    auto* grid = new QGridLayout(paper);
    addRow(grid, 0, "解像度(&DPI)：", edit(paper, "dpi"));
    addRow(grid, 1, "単位(&U)：",
           combo(paper, "unit", {u"mm", u"cm", u"m", u"inch", u"pixel"}, model.unit));
    // addRow takes one widget for the field column, so the edit and its button share a container
    // without margins.
    auto* folderRow = new QWidget(paper);
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    JxLineEdit* folder = edit(folderRow, "workDirectory");
    folderLayout->addWidget(folder);
    auto* browse = new QPushButton(QStringLiteral("..."), folderRow);
    browse->setAutoDefault(false);
    folderLayout->addWidget(browse);
    ConnectFaceButton(dialog, *browse, model, "browse");
    addRow(grid, 2, "作業ディレクトリ(&W)：", folderRow);
    auto* speckle = new QWidget(paper);
    auto* speckleLayout = new QHBoxLayout(speckle);
    speckleLayout->setContentsMargins(0, 0, 0, 0);
    speckleLayout->addWidget(new QLabel(QStringLiteral("横＝"), speckle));
    speckleLayout->addWidget(edit(speckle, "speckleX"));
    speckleLayout->addWidget(new QLabel(QStringLiteral("縦＝"), speckle));
    speckleLayout->addWidget(edit(speckle, "speckleY"));
    addRow(grid, 3, "フィルタサイズ(mm)：", speckle);
    auto* chars = new QWidget(paper);
    auto* charLayout = new QHBoxLayout(chars);
    charLayout->setContentsMargins(0, 0, 0, 0);
    charLayout->addWidget(new QLabel(QStringLiteral("最小＝"), chars));
    charLayout->addWidget(edit(chars, "selTextMin"));
    charLayout->addWidget(new QLabel(QStringLiteral("最大＝"), chars));
    charLayout->addWidget(edit(chars, "selTextMax"));
    addRow(grid, 4, "文字選択精度(mm)：", chars);
    grid->addWidget(check(paper, "edge", "エッジ編集時にベクタ化も行う(&V)"), 5, 0, 1, 3);
    grid->addWidget(check(paper, "plot", "標準印刷処理を行う(&P)"), 6, 0, 1, 3);
    addRow(grid, 7, "マウスホィール表示動作(&M)：",
           combo(paper, "wheel", {u"拡大・縮小", u"上下移動"}, model.wheel));
    addRow(grid, 8, "画面表示拡大率(&R)：", edit(paper, "panZoom"), "（1～5）");
    // The two display lists apply their choice as it is made.
    const int32_t iconAtOpen = model.iconSize, styleAtOpen = model.style;
    QComboBox* icons = combo(paper, "iconSize", {u"小", u"大", u"特大"}, model.iconSize);
    addRow(grid, 9, "ツールバーアイコンサイズ(&B)：", icons);
    // The names are added only after combo has connected the signal. The first item added to an
    // empty box selects row 0, which sets model.style to 0.
    QComboBox* styles = combo(paper, "style", {}, model.style);
    for (const DisplayStyle& s : DisplayStyles())
        styles->addItem(QString::fromUtf16(s.name));
    // Puts back the row saved before the box was made: opened with style 2, the model goes to 0
    // during filling and returns to 2 here.
    styles->setCurrentIndex(styleAtOpen);
    icons->setCurrentIndex(iconAtOpen);
    addRow(grid, 10, "表示スタイル(&H)：", styles);
    outer->addWidget(paper, 0, 0);

    auto* side = new QGroupBox(&dialog);
    auto* sideGrid = new QGridLayout(side);
    QCheckBox* autoSave = check(side, "autoSave", "自動保管を行う(&A)");
    sideGrid->addWidget(autoSave, 0, 0, 1, 3);
    QComboBox* interval = combo(side, "autoSaveInterval",
                                {u"５分", u"１０分", u"１５分", u"３０分", u"４５分", u"６０分"},
                                model.autoSaveInterval);
    // This label has a name, unlike those of addRow, so followEnabling greys it together with its
    // list.
    auto* intervalLabel = new QLabel(QStringLiteral("保管間隔(&T)："), side);
    intervalLabel->setObjectName(QStringLiteral("autoSaveInterval_label"));
    intervalLabel->setBuddy(interval);
    sideGrid->addWidget(intervalLabel, 1, 0);
    sideGrid->addWidget(interval, 1, 1);
    sideGrid->addWidget(
        check(side, "keepFilterMarks", "ベクタ要素フィルタのチェックを保持する(&L)"), 2, 0, 1, 3);
    QCheckBox* drag = check(side, "dynamicDrag", "ダイナミックドラッグ設定(&K)");
    sideGrid->addWidget(drag, 3, 0, 1, 3);
    addRow(sideGrid, 4, "判定距離(&Y)：", edit(side, "dragStartDistance"), "（1～50）");
    addRow(sideGrid, 5, "リアルドラッグ表示要素数(&E)：", edit(side, "dragEntityMax"),
           "（0～1000）");
    addRow(sideGrid, 6, "移動ポイントを表示する最大要素数(&F)：", edit(side, "dragPointEntityMax"),
           "（1～100）");
    auto* measured = new QGroupBox(QStringLiteral("測定変更"), side);
    auto* measuredGrid = new QGridLayout(measured);
    addRow(measuredGrid, 0, "文字表示サイズ(&Q)：",
           combo(measured, "charSize", {u"小", u"中", u"大"}, model.charSize));
    sideGrid->addWidget(measured, 7, 0, 1, 3);
    outer->addWidget(side, 0, 1);

    // The checks swap what they enable.
    QObject::connect(icons, &QComboBox::activated, &dialog, [&model](int index) {
        // activated comes from the user's choice and not from setCurrentIndex, so opening the
        // dialog applies nothing. The row is stored first because OnButton is given only the name.
        model.iconSize = index;
        (void)model.OnButton("iconSize");
    });
    QObject::connect(styles, &QComboBox::activated, &dialog, [&model](int index) {
        model.style = index;
        (void)model.OnButton("style");
    });
    for (QCheckBox* box : {autoSave, drag})
        QObject::connect(box, &QCheckBox::clicked, &dialog, [&dialog, &model, box] {
            // The fields are taken before OnButton so that the model knows the check's new state.
            // Both results are dropped, so the enabling is refreshed whatever they are.
            QtFieldExchange take(ExchangeMode::Save, dialog);
            (void)model.UpdateData(take);
            (void)model.OnButton(box->objectName().toStdString());
            followEnabling(dialog, model);
        });

    auto* buttons = new QDialogButtonBox(&dialog);
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), &dialog);
    save->setAutoDefault(false);
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    ConnectFaceButton(dialog, *save, model, "save");
    // A refused end puts the focus on the field the model names.
    QObject::connect(buttons, &QDialogButtonBox::clicked, &dialog, [&dialog, &model] {
        // The zero timer waits for the event loop, so a handler of the same click connected later
        // can still set focusField first. With the dialog as context, the call is dropped once the
        // dialog is gone.
        QTimer::singleShot(0, &dialog, [&dialog, &model] {
            if (model.focusField.empty())
                return;
            if (auto* field =
                    dialog.findChild<JxLineEdit*>(QString::fromStdString(model.focusField))) {
                field->setFocus();
                field->selectAll();
            }
        });
    });
    outer->addWidget(buttons, 1, 0, 1, 2);
    // Comes after all widgets are made because followEnabling finds only those that exist.
    followEnabling(dialog, model);
    return RunFaceModalCode(dialog, *buttons, model);
}
