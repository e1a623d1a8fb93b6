/*
 * Builds a modal dialog over a key map editor and runs it until the user closes it. The list rows
 * carry command numbers; the buttons read the chosen row, change the editor directly, and then the
 * key column is filled again from the editor. Changes therefore reach the editor before OK is
 * pressed and are not taken back here on Cancel: the return value is what tells the caller which
 * way the dialog ended.
 */
#include "app/key_map_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <span>
#include <string>

#include "app/main_menu.h"
#include "dialogs/model/key_map_editor.h"
#include "resources/command_table.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Each command of the menus named by its path there, "編集 › リドゥ", as
// the user finds it.
void addMenuPaths(std::span<const MenuItem> items, const std::u16string& above,
                  std::map<uint32_t, std::u16string>& paths)
{
    for (const MenuItem& item : items) {
        // A submenu only lengthens the path of the entries below it and gets no path of its own.
        if (!item.items.empty()) {
            addMenuPaths(item.items, above + PlainMenuText(item.text) + u" › ", paths);
            continue;
        }
        // Entries with command 0, without a table row or with an empty menu text are left out. A
        // command found in several places keeps the first path met, because try_emplace does not
        // overwrite.
        const CommandRow* row = item.command ? FindCommand(item.command) : nullptr;
        if (row && !row->menuText.empty())
            paths.try_emplace(item.command, above + PlainMenuText(row->menuText));
    }
}

const std::map<uint32_t, std::u16string>& menuPaths()
{
    // The menu tree is walked once, on first use; later calls share the finished map.
    static const std::map<uint32_t, std::u16string> paths = [] {
        std::map<uint32_t, std::u16string> all;
        for (const TopMenu& top : kMainMenu)
            addMenuPaths(top.items, PlainMenuText(top.text) + u" › ", all);
        return all;
    }();
    return paths;
}

QString commandName(const CKeyMapEditor& editor, uint32_t command)
{
    const auto& paths = menuPaths();
    const auto found = paths.find(command);
    // A command that stands in no menu falls back to the editor's own text for it.
    return toQString(found != paths.end() ? found->second : editor.CommandText(command));
}

QString keysText(const CKeyMapEditor& editor, uint32_t command)
{
    // A command without keys gives an empty text, which leaves its key cell blank.
    QStringList names;
    for (const std::u16string& name : editor.KeysOf(command))
        names << toQString(name);
    return names.join(QStringLiteral(", "));
}

} // namespace

bool RunKeyMapEditorFace(QWidget* parent, CKeyMapEditor& editor)
{
    // The dialog lives on the stack and owns the widgets made below, so they go with it when the
    // function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("アクセラレータキーの設定"));
    auto* layout = new QVBoxLayout(&dialog);

    auto* list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("commands"));
    list->setHeaderLabels({QStringLiteral("コマンド"), QStringLiteral("キー")});
    list->setRootIsDecorated(false);
    for (uint32_t command : editor.Commands()) {
        auto* item =
            new QTreeWidgetItem(list, {commandName(editor, command), keysText(editor, command)});
        // The command number travels with the row. The buttons and refresh read it back from here,
        // so the displayed names may change or repeat without harm.
        item->setData(0, Qt::UserRole, command);
    }
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(list);

    auto* keyRow = new QHBoxLayout;
    auto* key = new QComboBox(&dialog);
    key->setObjectName(QStringLiteral("key"));
    // The key code is stored as the item's data, so assigning does not depend on the displayed
    // name or on the position in the box.
    for (uint16_t code : kKeyMapChoices)
        key->addItem(toQString(CjxKeyManager::KeyName({0, code, 0}, false)), code);
    auto* shift = new QCheckBox(QStringLiteral("Shift"), &dialog);
    shift->setObjectName(QStringLiteral("shift"));
    auto* ctrl = new QCheckBox(QStringLiteral("Ctrl"), &dialog);
    ctrl->setObjectName(QStringLiteral("ctrl"));
    auto* alt = new QCheckBox(QStringLiteral("Alt"), &dialog);
    alt->setObjectName(QStringLiteral("alt"));
    auto* assign = new QPushButton(QStringLiteral("割り当て(&A)"), &dialog);
    assign->setObjectName(QStringLiteral("assign"));
    auto* clear = new QPushButton(QStringLiteral("解除(&R)"), &dialog);
    clear->setObjectName(QStringLiteral("clear"));
    for (QWidget* w : std::initializer_list<QWidget*>{key, shift, ctrl, alt, assign, clear})
        keyRow->addWidget(w);
    layout->addLayout(keyRow);

    auto* message = new QLabel(&dialog);
    message->setObjectName(QStringLiteral("message"));
    layout->addWidget(message);
    layout->addWidget(new QLabel(toQString(kKeyMapTakesEffect), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);

    // Reads the keys of every row again, so the list shows what the editor holds even where a
    // change touched more than the chosen row.
    auto refresh = [&editor, list] {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            item->setText(1, keysText(editor, item->data(0, Qt::UserRole).toUInt()));
        }
    };
    // Capturing the local variables by reference works because exec() below does not return before
    // the dialog is closed, and the connection ends with the dialog.
    QObject::connect(assign, &QPushButton::clicked, &dialog, [&] {
        const QTreeWidgetItem* item = list->currentItem();
        if (!item)
            return;
        const uint32_t command = item->data(0, Qt::UserRole).toUInt();
        const auto code = static_cast<uint16_t>(key->currentData().toUInt());
        // The check boxes combine as bits: Shift with Ctrl gives kAccelShift | kAccelControl, and
        // no box leaves 0, the bare key.
        uint8_t modifiers = 0;
        if (shift->isChecked())
            modifiers |= kAccelShift;
        if (ctrl->isChecked())
            modifiers |= kAccelControl;
        if (alt->isChecked())
            modifiers |= kAccelAlt;
        // Asked before Assign so that a refusal can name the other command. The branch below
        // dereferences holder without a test, so it relies on Taken being answered only when
        // HolderOf finds a command for the same key and modifiers.
        const std::optional<uint16_t> holder = editor.HolderOf(code, modifiers);
        if (editor.Assign(command, code, modifiers) == CKeyMapEditor::Assignment::Taken) {
            message->setText(QStringLiteral("このキーは「%1」に割り当てられています。")
                                 .arg(commandName(editor, *holder)));
            return;
        }
        // Clears an earlier refusal, which would otherwise remain beside a successful assignment.
        message->clear();
        refresh();
    });
    QObject::connect(clear, &QPushButton::clicked, &dialog, [&] {
        if (const QTreeWidgetItem* item = list->currentItem()) {
            editor.ClearKeys(item->data(0, Qt::UserRole).toUInt());
            message->clear();
            refresh();
        }
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(560, 480);
    // Escape and the window's close button count as rejection, so they return false like Cancel.
    return dialog.exec() == QDialog::Accepted;
}
