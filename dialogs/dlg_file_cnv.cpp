/*
 * Builds three modal Qt dialogs over models that hold their state: one converts old document
 * files, one asks about overwriting, one sets default folders. The conversion dialog runs its own
 * cycle: a widget event saves the fields into the model, the model handles a named action, and a
 * refresh shows the model again, down to which widgets are enabled. The two small dialogs leave
 * their buttons and result to ConnectFaceButton and RunFaceModalCode. Object names tie widgets to
 * model fields, so a name changed here must change in the model as well.
 */
#include "dialogs/dlg_file_cnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_file_cnv.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// The length is passed along because a string view need not end in a zero; without it fromUtf16
// would read on until it met one.
QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    return NamedButton(parent, QString::fromLatin1(name), text);
}

// The object name is more than a label: RunFileCnvFace passes it to FieldEnabled and finds the
// field to focus by it.
QLineEdit* folderEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(320);
    return edit;
}

// The file types of the list, as the model numbers them.
constexpr const char16_t* kTypeNames[] = {
    u"すべてのﾌｧｲﾙ(*.*)",          u"TessmarlineV10 ﾌｧｲﾙ (*.rvj)", u"TessmarlineV9 ﾌｧｲﾙ (*.rvi)",
    u"TessmarlineV8 ﾌｧｲﾙ (*.rvh)", u"TessmarlineV7 ﾌｧｲﾙ (*.rvg)",  u"TessmarlineV6 ﾌｧｲﾙ (*.rvf)",
    u"TessmarlineV5 ﾌｧｲﾙ (*.zuz)", u"TessmarlineV4 ﾌｧｲﾙ (*.rvx)"};

} // namespace

// Returns false however the dialog is closed; the work is done while it is open, through
// model.OnButton. The lambdas refer to locals of this function, which holds because exec() blocks
// until the dialog has ended.
bool RunFileCnvFace(QWidget* parent, CDlgFileCnv& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("旧ファイル変換"));
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(QStringLiteral("変換元フォルダ:"), &dialog), 0, 0);
    QLineEdit* source = folderEdit(&dialog, "sourceFolder");
    grid->addWidget(source, 0, 1);
    QPushButton* browseSource = button(&dialog, "browseSource", QStringLiteral("■"));
    grid->addWidget(browseSource, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("ファイル種類:"), &dialog), 1, 0);
    auto* type = new QComboBox(&dialog);
    type->setObjectName(QStringLiteral("type"));
    // The combo index is model.type itself, so the order of kTypeNames is fixed by the model: type
    // 0 is all files, type 3 the *.rvh entry.
    for (const char16_t* name : kTypeNames)
        type->addItem(QString::fromUtf16(name));
    grid->addWidget(type, 1, 1, 1, 2);
    auto* same = new QCheckBox(QStringLiteral("同じフォルダで変換"), &dialog);
    same->setObjectName(QStringLiteral("sameFolder"));
    grid->addWidget(same, 2, 1);
    auto* tree = new QCheckBox(QStringLiteral("指定フォルダ以下を変換"), &dialog);
    tree->setObjectName(QStringLiteral("subfolders"));
    grid->addWidget(tree, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("変換元ファイル:"), &dialog), 4, 0, Qt::AlignTop);
    auto* files = new QListWidget(&dialog);
    files->setObjectName(QStringLiteral("files_list"));
    files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    files->setSortingEnabled(false); // the model's order is sorted already
    grid->addWidget(files, 4, 1);
    QPushButton* selectAll = button(&dialog, "selectAll", QStringLiteral("全て選択"));
    grid->addWidget(selectAll, 4, 2, Qt::AlignTop);
    auto* target = new QGroupBox(QStringLiteral("変換先"), &dialog);
    auto* targetGrid = new QGridLayout(target);
    auto* destinationLabel = new QLabel(QStringLiteral("変換先フォルダ:"), target);
    destinationLabel->setObjectName(QStringLiteral("destination_label"));
    targetGrid->addWidget(destinationLabel, 0, 0);
    targetGrid->addWidget(folderEdit(target, "destination"), 0, 1);
    QPushButton* browseDestination = button(target, "browseDestination", QStringLiteral("■"));
    targetGrid->addWidget(browseDestination, 0, 2);
    grid->addWidget(target, 5, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* convert = button(&dialog, "convert", QStringLiteral("変換"));
    QPushButton* params = button(&dialog, "params", QStringLiteral("パラメータ設定"));
    // Buttons with the action role raise neither accepted nor rejected, so pressing them leaves
    // the dialog open.
    buttons->addButton(convert, QDialogButtonBox::ActionRole);
    buttons->addButton(params, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("終了"), QDialogButtonBox::RejectRole);
    grid->addWidget(buttons, 6, 0, 1, 3);

    // Shows the whole model. It runs once before exec() and again in each act, so an action only
    // has to change the model for the change to appear.
    const auto refresh = [&] {
        QtFieldExchange load(ExchangeMode::Load, dialog);
        (void)model.UpdateData(load);
        // clear() and setSelected() would raise itemSelectionChanged, whose handler would write
        // the half-filled list back into model.selected.
        const QSignalBlocker quiet(files);
        files->clear();
        for (size_t n = 0; n < model.listed.size(); ++n) {
            files->addItem(toQString(model.listed[n]));
            // Row n stands for listed[n] and selected[n], so selected must be at least as long as
            // listed. The item must be in the list before it can be selected.
            files->item(int(n))->setSelected(model.selected[n]);
            if (model.subfolders)
                files->item(int(n))->setForeground(Qt::gray);
        }
        files->setSelectionMode(model.subfolders ? QAbstractItemView::NoSelection
                                                 : QAbstractItemView::ExtendedSelection);
        // Setting the index from code does not raise activated, just as setting a check box does
        // not raise clicked, so a refresh never starts another act.
        type->setCurrentIndex(model.type);
        // The field name is the object name up to its first underscore: files_list asks for files,
        // and destination_label asks for destination, so that label follows its edit. Names
        // starting with qt_ are Qt's own inner widgets; unnamed widgets keep their state.
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
                w->setEnabled(
                    model.FieldEnabled(name.section(QLatin1Char('_'), 0, 0).toStdString()));
        }
    };
    // Copies the selection at once, by row number, so it survives the clear() in the next refresh.
    // Both lengths bound the loop.
    QObject::connect(files, &QListWidget::itemSelectionChanged, &dialog, [&] {
        for (int n = 0; n < files->count() && size_t(n) < model.selected.size(); ++n)
            model.selected[size_t(n)] = files->item(n)->isSelected();
    });
    // The order matters: the fields are saved first so that OnButton sees what was typed, and the
    // focus moves last because a field that refresh has yet to enable cannot take it.
    const auto act = [&](const char* name) {
        QtFieldExchange take(ExchangeMode::Save, dialog);
        (void)model.UpdateData(take);
        (void)model.OnButton(name);
        refresh();
        if (!model.focusField.empty())
            if (QWidget* field = dialog.findChild<QWidget*>(QString::fromStdString(
                    model.focusField == "file.0" ? "files_list" : model.focusField)))
                field->setFocus();
    };
    // A C++17 lambda cannot capture a structured binding directly, hence name = name. The copied
    // pointer refers to a literal and outlives the loop.
    for (auto [b, name] :
         {std::pair{browseSource, "browseSource"},
          std::pair{browseDestination, "browseDestination"}, std::pair{selectAll, "selectAll"},
          std::pair{convert, "convert"}, std::pair{params, "params"}})
        QObject::connect(b, &QPushButton::clicked, &dialog, [&act, name = name] { act(name); });
    // No button is called list; it is the action sent when the type or a check box changes.
    QObject::connect(type, &QComboBox::activated, &dialog, [&](int index) {
        model.type = index;
        act("list");
    });
    for (QCheckBox* box : {same, tree})
        QObject::connect(box, &QCheckBox::clicked, &dialog, [&act] { act("list"); });
    // Enter in a folder field chooses the folder, as its "■" does.
    QObject::connect(source, &QLineEdit::returnPressed, &dialog, [&] { act("browseSource"); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    refresh();
    (void)dialog.exec();
    // No button accepts this dialog, so the result of exec() tells nothing and the model hears of
    // the end as a cancel.
    model.OnCancel();
    return false;
}

// Both answers have the action role, so they reach the model through ConnectFaceButton and not
// through the button box's accepted or rejected signal. The returned code comes from
// RunFaceModalCode.
int RunFileCnvMsgFace(QWidget* parent, CDlgFileCnvMsg& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("旧ファイル変換 上書き確認"));
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(new QLabel(toQString(model.text), &dialog));
    auto* forAll = new QCheckBox(QStringLiteral("以降も同様に扱う"), &dialog);
    forAll->setObjectName(QStringLiteral("forAll"));
    column->addWidget(forAll);
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* yes = buttons->addButton(QStringLiteral("はい"), QDialogButtonBox::ActionRole);
    auto* no = buttons->addButton(QStringLiteral("いいえ"), QDialogButtonBox::ActionRole);
    column->addWidget(buttons);
    ConnectFaceButton(dialog, *yes, model, "yes");
    ConnectFaceButton(dialog, *no, model, "no");
    return RunFaceModalCode(dialog, *buttons, model);
}

// Saving goes through the model's "save" action; only the cancel button has a role that raises a
// signal of the button box.
int RunFileCnvPrmFace(QWidget* parent, CDlgFileCnvPrm& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("旧ファイル変換 パラメータ設定"));
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(QStringLiteral("変換元フォルダ:"), &dialog), 0, 0);
    grid->addWidget(folderEdit(&dialog, "sourceFolder"), 0, 1);
    QPushButton* browseSource = button(&dialog, "browseSource", QStringLiteral("■"));
    grid->addWidget(browseSource, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("変換先フォルダ:"), &dialog), 1, 0);
    grid->addWidget(folderEdit(&dialog, "destination"), 1, 1);
    QPushButton* browseDestination = button(&dialog, "browseDestination", QStringLiteral("■"));
    grid->addWidget(browseDestination, 1, 2);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* save = button(&dialog, "save", QStringLiteral("パラメータ保存"));
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    grid->addWidget(buttons, 2, 0, 1, 3);
    ConnectFaceButton(dialog, *browseSource, model, "browseSource");
    ConnectFaceButton(dialog, *browseDestination, model, "browseDestination");
    ConnectFaceButton(dialog, *save, model, "save");
    return RunFaceModalCode(dialog, *buttons, model);
}
