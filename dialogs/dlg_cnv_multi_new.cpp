/*
 * Builds two modal dialogs over models the caller owns: one converts a list of files, the other
 * edits a table of line widths and colours. In the first, a button press or list choice brings the
 * fields into the model where needed, lets the model act, and then refreshes the widgets from it.
 * Object names tie widgets to model fields, both for the exchange and for enabling, so they must
 * match the model's keys. In the second, a colour goes to the model as soon as it is chosen, while
 * the width boxes are left to RunFaceModal.
 */
#include "dialogs/dlg_cnv_multi_new.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_cnv_layer.h"
#include "dialogs/model/dlg_cnv_multi_new.h"
#include "dialogs/qt_field_exchange.h"
#include "platform/ui.h"

namespace {

// The length is passed along, so the view need not end in a null character.
QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// A length or count field: the model checks the range, so the box takes
// anything a user may type.
QDoubleSpinBox* lengthBox(QWidget* parent, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The box rounds what it holds to these decimals: 0.1234567 becomes 0.123457.
    box->setDecimals(6);
    box->setRange(-1e9, 1e9);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

QSpinBox* countBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // QSpinBox starts with a range of 0 to 99 and would clamp other values before the model could
    // check them.
    box->setRange(INT32_MIN, INT32_MAX);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

// `value` is read once, for the first index, and is not bound to the box. A later choice reaches
// the model only through a connection made by the caller, as for unit and split.
QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<const char16_t*> items,
                 int32_t& value)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const char16_t* item : items)
        box->addItem(QString::fromUtf16(item));
    box->setCurrentIndex(value);
    return box;
}

QCheckBox* check(QWidget* parent, const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const char* text)
{
    return NamedButton(parent, QString::fromLatin1(name), QString::fromUtf8(text));
}

// A caption whose mnemonic moves to `field`.
QLabel* caption(QWidget* parent, const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

// Asks the model about each named widget at any depth and enables or disables it to match. Widgets
// without a name are left alone, and so are those named "qt_...", which Qt creates inside its own
// controls.
void followEnabling(QDialog& dialog, const CjxDialog& model)
{
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // The key is the part of the name before the first underscore, so "smooth" and
        // "smooth_label" both ask for "smooth" and the caption greys out with its box.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            w->setEnabled(model.FieldEnabled(name.section(QLatin1Char('_'), 0, 0).toStdString()));
    }
}

// The first seven palette colours of the width table.
const QColor kWidthColours[7] = {Qt::black,          QColor(255, 0, 0),   QColor(255, 255, 0),
                                 QColor(0, 255, 0),  QColor(0, 255, 255), QColor(0, 0, 255),
                                 QColor(255, 0, 255)};

// The item index is the colour number, 0 to 6 in the order of kWidthColours. The items have no
// text, so the swatch is what the user sees.
QComboBox* colourList(QWidget* parent, const std::string& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromStdString(name));
    for (int i = 0; i < 7; ++i) {
        QPixmap swatch(40, 12);
        swatch.fill(kWidthColours[i]);
        box->addItem(QIcon(swatch), QString());
    }
    box->setIconSize(QSize(40, 12));
    return box;
}

} // namespace

// The conversion is started from inside the dialog, by a button that leaves it open, so there is
// no accepting button and the result is false however the dialog ends.
bool RunCnvMultiNewFace(QWidget* parent, CDlgCnvMultiNew& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("連続ファイル出力"));
    auto* outer = new QGridLayout(&dialog);

    // Inputs.
    auto* inputBox = new QGroupBox(QStringLiteral("入力ファイル(&N):"), &dialog);
    auto* inputGrid = new QGridLayout(inputBox);
    auto* inputs = new QListWidget(inputBox);
    // The suffix is cut off when enabling is decided, so the model is asked about "inputs".
    inputs->setObjectName(QStringLiteral("inputs_list"));
    inputs->setMinimumWidth(420);
    inputGrid->addWidget(inputs, 0, 0, 1, 4);
    QPushButton* add = button(inputBox, "add", "登録(&S)...");
    QPushButton* remove = button(inputBox, "remove", "解除(&A)");
    auto* count = new QLineEdit(inputBox);
    // This field has no object name, so followEnabling passes over it; refresh writes its text.
    count->setReadOnly(true);
    count->setMaximumWidth(60);
    inputGrid->addWidget(add, 1, 0);
    inputGrid->addWidget(remove, 1, 1);
    inputGrid->addWidget(new QLabel(QStringLiteral("ファイル数："), inputBox), 1, 2);
    inputGrid->addWidget(count, 1, 3);
    outer->addWidget(inputBox, 0, 0);

    // Output folder and the outputs written.
    auto* outputBox = new QGroupBox(QStringLiteral("出力先(&D):"), &dialog);
    auto* outputGrid = new QGridLayout(outputBox);
    auto* folder = new QLineEdit(outputBox);
    folder->setObjectName(QStringLiteral("outputFolder"));
    outputGrid->addWidget(folder, 0, 0);
    QPushButton* browse = button(outputBox, "browse", "参照(&R)...");
    outputGrid->addWidget(browse, 0, 1);
    auto* written = new QListWidget(outputBox);
    written->setObjectName(QStringLiteral("written_list"));
    // The list is a plain report of the model's written files, with nothing to select.
    written->setSelectionMode(QAbstractItemView::NoSelection);
    written->setMaximumHeight(110);
    outputGrid->addWidget(written, 1, 0, 1, 2);
    outer->addWidget(outputBox, 1, 0);

    // Settings.
    auto* settingsBox = new QGroupBox(&dialog);
    auto* grid = new QGridLayout(settingsBox);
    auto* paramName = new QLabel(settingsBox);
    grid->addWidget(new QLabel(QStringLiteral("変換設定ファイル"), settingsBox), 0, 0);
    grid->addWidget(paramName, 0, 1, 1, 2);
    QPushButton* load = button(settingsBox, "load", "読込み(&Y)...");
    QPushButton* save = button(settingsBox, "save", "保存(&H)...");
    grid->addWidget(load, 1, 1);
    grid->addWidget(save, 1, 2);
    // The type names come from a table in the model, and combo() takes a braced list, so this box
    // is filled by hand. Its row number is the index into kOfferedTypes and the value of
    // model.outType.
    std::vector<const char16_t*> typeNames;
    for (const auto& t : CDlgCnvMultiNew::kOfferedTypes)
        typeNames.push_back(t.name);
    auto* outType = new QComboBox(settingsBox);
    outType->setObjectName(QStringLiteral("outType"));
    for (const char16_t* name : typeNames)
        outType->addItem(QString::fromUtf16(name));
    outType->setCurrentIndex(model.outType);
    grid->addWidget(caption(settingsBox, QStringLiteral("出力ファイル形式(&O):"), outType), 2, 0);
    grid->addWidget(outType, 2, 1, 1, 2);
    QComboBox* unit = combo(settingsBox, "unit", {u"ミリ", u"インチ"}, model.unit);
    grid->addWidget(caption(settingsBox, QStringLiteral("単位系(&U):"), unit), 3, 0);
    grid->addWidget(unit, 3, 1, 1, 2);
    QComboBox* split = combo(settingsBox, "split",
                             {u"単一ﾚｲﾔ", u"ﾚｲﾔ名分割", u"要素分割", u"線幅分割"}, model.split);
    grid->addWidget(split, 4, 0, 1, 2);
    QPushButton* widths = button(settingsBox, "widths", "設定(&P)...");
    grid->addWidget(widths, 4, 2);
    grid->addWidget(check(settingsBox, "enableLayer", "レイヤ名を有効にする(&L)"), 5, 0, 1, 3);
    grid->addWidget(check(settingsBox, "outBlock", "BLOCK図形として出力する(&B)"), 6, 0, 1, 3);
    grid->addWidget(check(settingsBox, "dimAnalyze", "寸法要素として出力する(&G)"), 7, 0, 1, 3);

    auto* modeBox = new QGroupBox(QStringLiteral("変換モード(&M):"), settingsBox);
    auto* modeGrid = new QGridLayout(modeBox);
    // The ids given to the two buttons, 0 for CAD and 1 for MAP, are the values stored in
    // model.mode, so they must not be renumbered.
    auto* modes = new QButtonGroup(&dialog);
    modes->setObjectName(QStringLiteral("mode"));
    auto* cad = new QRadioButton(QStringLiteral("CAD"), modeBox);
    auto* map = new QRadioButton(QStringLiteral("MAP"), modeBox);
    modes->addButton(cad, 0);
    modes->addButton(map, 1);
    modeGrid->addWidget(cad, 0, 0);
    modeGrid->addWidget(map, 0, 1);
    QSpinBox* smooth = countBox(modeBox, "smooth");
    auto* smoothLabel = caption(modeBox, QStringLiteral("精度(&X):"), smooth);
    // Named after its field so that followEnabling treats the caption and the box alike.
    smoothLabel->setObjectName(QStringLiteral("smooth_label"));
    modeGrid->addWidget(smoothLabel, 1, 0);
    modeGrid->addWidget(smooth, 1, 1);
    QDoubleSpinBox* maxWidth = lengthBox(modeBox, "maxWidth");
    auto* maxLabel = caption(modeBox, QStringLiteral("線幅最大値(&Z):"), maxWidth);
    maxLabel->setObjectName(QStringLiteral("maxWidth_label"));
    modeGrid->addWidget(maxLabel, 2, 0);
    modeGrid->addWidget(maxWidth, 2, 1);
    auto* maxUnit = new QLabel(modeBox);
    modeGrid->addWidget(maxUnit, 2, 2);
    grid->addWidget(modeBox, 8, 0, 1, 3);

    QCheckBox* polyCut = check(settingsBox, "polyCut", "ポリライン頂点数制限(&C)");
    grid->addWidget(polyCut, 9, 0, 1, 2);
    grid->addWidget(countBox(settingsBox, "polyCutNum"), 9, 2);
    QCheckBox* filter = check(settingsBox, "filter", "フィルタ(&F)");
    grid->addWidget(filter, 10, 0);
    auto* filterRow = new QWidget(settingsBox);
    auto* filterLayout = new QHBoxLayout(filterRow);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    auto* filterUnitW = new QLabel(filterRow);
    auto* filterUnitH = new QLabel(filterRow);
    QDoubleSpinBox* filterWidth = lengthBox(filterRow, "filterWidth");
    QDoubleSpinBox* filterHeight = lengthBox(filterRow, "filterHeight");
    filterLayout->addWidget(caption(filterRow, QStringLiteral("横(&W):"), filterWidth));
    filterLayout->addWidget(filterWidth);
    filterLayout->addWidget(filterUnitW);
    filterLayout->addWidget(caption(filterRow, QStringLiteral("縦(&V):"), filterHeight));
    filterLayout->addWidget(filterHeight);
    filterLayout->addWidget(filterUnitH);
    grid->addWidget(filterRow, 11, 0, 1, 3);
    outer->addWidget(settingsBox, 0, 1, 2, 1);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* convert = button(&dialog, "convert", "変換(&B)");
    // A button in the action role does not close the dialog; its click is handled by press()
    // below.
    buttons->addButton(convert, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    outer->addWidget(buttons, 2, 0, 1, 2);

    // Everything the exchange does not carry, from the model.
    const auto refresh = [&] {
        // The loading exchange comes first and followEnabling last, so a widget is enabled or
        // disabled by the state the model has after the action. This runs once before the dialog
        // opens and again after each handled button, list choice or mode change.
        QtFieldExchange load(ExchangeMode::Load, dialog);
        (void)model.UpdateData(load);
        {
            // With a row current, clear() would report row -1, the handler connected below would
            // store that in selectedInput, and setCurrentRow would then select nothing.
            const QSignalBlocker quiet(inputs); // the model keeps its selection
            inputs->clear();
            for (const std::u16string& path : model.inputs)
                inputs->addItem(toQString(path));
            inputs->setCurrentRow(model.selectedInput);
        }
        written->clear();
        for (const std::u16string& path : model.written)
            written->addItem(toQString(path));
        count->setText(toQString(model.InputCount()));
        paramName->setText(toQString(model.ParamFileName()));
        // The three lengths share one unit, so a change of unit has to reach each of these labels.
        for (QLabel* label : {maxUnit, filterUnitW, filterUnitH})
            label->setText(QString::fromUtf16(model.UnitName()));
        unit->setCurrentIndex(model.unit);
        split->setCurrentIndex(model.split);
        outType->setCurrentIndex(model.outType);
        followEnabling(dialog, model);
    };
    QObject::connect(inputs, &QListWidget::currentRowChanged, &dialog,
                     [&model](int row) { model.selectedInput = row; });
    // Handles a click in a fixed order: take the fields if the model wants them for this button,
    // let the model act, then refresh. The inner lambda copies `name` because press() has returned
    // long before the click, while the other captures are locals that live until the dialog ends.
    const auto press = [&](QAbstractButton* b, const char* name) {
        QObject::connect(b, &QAbstractButton::clicked, &dialog, [&, name] {
            if (model.ButtonTakesFields(name)) {
                QtFieldExchange take(ExchangeMode::Save, dialog);
                if (!model.UpdateData(take)) {
                    // A refusal without a text shows no message, but the focus still moves and the
                    // action is still dropped.
                    if (!model.refusal.empty())
                        (void)ui().messageBox(model.refusal, u"", MessageButtons::Ok,
                                              MessageIcon::Warning);
                    if (QWidget* field =
                            dialog.findChild<QWidget*>(QString::fromStdString(model.focusField)))
                        field->setFocus();
                    // Returning without refresh leaves the refused entries on screen for the user
                    // to correct; a refresh would load the model's values over them.
                    return;
                }
            }
            (void)model.OnButton(name);
            refresh();
        });
    };
    press(add, "add");
    press(remove, "remove");
    press(browse, "browse");
    press(load, "load");
    press(save, "save");
    press(widths, "widths");
    press(convert, "convert");
    // The lists and checks change what is enabled (and the unit the
    // lengths), taking the other fields as they stand.
    const auto follow = [&](const char* name) {
        // Unlike press(), this ignores a refused exchange, so a half-filled field does not stop
        // the user from changing a list or the mode. The action and the refresh follow in either
        // case.
        QtFieldExchange take(ExchangeMode::Save, dialog);
        (void)model.UpdateData(take);
        (void)model.OnButton(name);
        refresh();
    };
    // activated comes from a choice by the user and not from setCurrentIndex, so the refresh at
    // the end of follow() cannot start this handler again. The same holds for the two lists below.
    QObject::connect(unit, &QComboBox::activated, &dialog, [&](int index) {
        model.unit = index;
        follow("unit");
    });
    QObject::connect(split, &QComboBox::activated, &dialog, [&](int index) {
        model.split = index;
        follow("split");
    });
    QObject::connect(outType, &QComboBox::activated, &dialog, [&](int index) {
        model.outType = index;
        follow("outType");
    });
    // idClicked, too, is not sent when code checks a button, so loading the mode does not come
    // back here.
    QObject::connect(modes, &QButtonGroup::idClicked, &dialog, [&](int id) {
        model.mode = id;
        follow("mode");
    });
    // These two change nothing but which fields are enabled, so no exchange or refresh is run and
    // the other entries stay as typed. `box` is copied because the loop variable is gone by the
    // time of a click.
    for (QCheckBox* box : {polyCut, filter})
        QObject::connect(box, &QCheckBox::clicked, &dialog, [&, box](bool on) {
            (box == polyCut ? model.polyCut : model.filter) = on;
            followEnabling(dialog, model);
        });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Fills the widgets before the dialog is first shown; up to here most of them are empty.
    refresh();
    (void)dialog.exec();
    // The result of exec() is not looked at, so this runs for each way of closing, the window's
    // close button included.
    model.OnCancel();
    return false;
}

// Lays the widths out in blocks of eight rows, each entry taking four grid columns: caption,
// width, unit and colour. Returns what RunFaceModal reports.
bool RunCnvLayerFace(QWidget* parent, CDlgCnvLayer& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("レイヤ設定"));
    auto* column = new QVBoxLayout(&dialog);
    auto* table = new QGroupBox(QStringLiteral("線幅テーブル"), &dialog);
    auto* grid = new QGridLayout(table);
    // One shortcut key for each width, in order: the tenth has A and the sixteenth I. The string
    // must be at least as long as model.widths, or keys[n] would read past its end.
    const char* keys = "123456789ABCDEFI";
    for (size_t n = 0; n < model.widths.size(); ++n) {
        // For n = 10, the eleventh width, this gives row 2 and column 4, the third line of the
        // second block.
        const int row = int(n % 8), col = int(n / 8) * 4;
        auto* label =
            new QLabel(QStringLiteral("線幅%1(&%2):").arg(n + 1).arg(QLatin1Char(keys[n])), table);
        // The pointer has to last only for this call, since lengthBox copies the name into a
        // QString.
        QDoubleSpinBox* width = lengthBox(table, CDlgCnvLayer::WidthField(n).c_str());
        label->setBuddy(width);
        grid->addWidget(label, row, col);
        grid->addWidget(width, row, col + 1);
        grid->addWidget(new QLabel(QString::fromUtf16(model.UnitName()), table), row, col + 2);
        QComboBox* colour = colourList(table, CDlgCnvLayer::ColourField(n));
        // Set before the signal is connected, so showing the stored colour does not write it back.
        colour->setCurrentIndex(model.colours[n]);
        // Stores the colour at once, without waiting for the accepting button. `n` is copied
        // because each combo needs its own row number.
        QObject::connect(colour, &QComboBox::currentIndexChanged, &dialog,
                         [&model, n](int index) { model.colours[n] = index; });
        grid->addWidget(colour, row, col + 3);
    }
    // Both boxes are hidden and placed in no layout, but as named children of the table they can
    // still be found by name, as followEnabling does.
    auto* arc = check(table, "sepArc", "円・円弧");
    auto* arrow = check(table, "sepArrow", "矢印記号");
    arc->hide();
    arrow->hide();
    column->addWidget(table);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    column->addWidget(buttons);
    // A refused table puts the focus on the width at fault.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, &model] {
        // A zero timer runs from the event loop, not in the middle of the accepted signal, where
        // handlers connected later have not had their turn. With the dialog as context, the call
        // is dropped if the dialog is gone by then.
        QTimer::singleShot(0, &dialog, [&dialog, &model] {
            if (model.focusField.empty())
                return;
            if (auto* field = dialog.findChild<QWidget*>(QString::fromStdString(model.focusField)))
                field->setFocus();
        });
    });
    // Enabling is decided once here; the colour handlers do not ask for it again.
    followEnabling(dialog, model);
    return RunFaceModal(dialog, *buttons, model);
}
