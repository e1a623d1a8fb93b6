// The menus and accelerators of the main frame as the program builds them,
// against the command table they are made from. The headers of the menus,
// of the document's save commands and of the single output name the same
// commands and are included together here.
#include <map>
#include <set>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/main/exchange_commands.h"
#include "app/main_menu.h"
#include "app/qt_accelerators.h"
#include "app/qt_menu_model.h"
#include "document/doc_save.h"
#include "environment/keyboard_map.h"
#include "exchange/single_output.h"
#include "resources/command_table.h"
#include "tests/app/main_frame_fixture.h"

namespace {

static_assert(ID_FILE_SAVE == 57603 && ID_FILE_SAVE_AS == 57604 && ID_CONVERT_SINGLE == 33306);

class CommandTableMenus : public MainFrameFixture {
protected:
    // The frame with its menus, the exchange commands and the built-in keys
    // in them, as the program's entry makes it without a keyboard map.
    void createFrame()
    {
        SettingsPaths paths;
        paths.settingsFolder = dir / "profile";
        paths.optionIni = dir / "profile" / "TessmarlineLT.INI";
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::createFrame(paths));
        AddExchangeCommands(*mainFrame);
        CkProfileIdInfo commands;
        (void)commands.Load();
        CkProfileMenuKey map;
        map.Commands = &commands;
        map.Path = paths.settingsFolder / "MixKey.ini"; // none
        map.Load();
        CjxKeyManager keys;
        const auto table = keys.BuildAccelTable(map);
        ASSERT_TRUE(table);
        accelerators = InstallAccelerators(*mainFrame, *table, [](uint16_t) {});
        QtMenuModel menu(mainFrame->MenuBar());
        keys.ApplyToMenu(menu);
    }
    std::vector<QAction*> accelerators;
};

void collect(const QList<QAction*>& actions, std::vector<QAction*>& out)
{
    for (QAction* a : actions) {
        if (a->menu())
            collect(a->menu()->actions(), out);
        else if (CommandOf(*a) != 0)
            out.push_back(a);
    }
}

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QKeySequence sequenceOf(const Shortcut& s)
{
    return KeySequenceOf({static_cast<uint8_t>(kAccelVirtualKey | kAccelNoInvert | s.modifiers),
                          static_cast<uint16_t>(s.key), static_cast<uint16_t>(s.command)});
}

} // namespace

TEST_F(CommandTableMenus, MenuItemsShowTheTableTexts)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());
    std::vector<QAction*> items;
    collect(mainFrame->MenuBar().actions(), items);
    ASSERT_GE(items.size(), 50u);

    // The keys a command's item may show: the names of its default shortcuts.
    std::map<uint32_t, std::set<std::u16string>> keyNames;
    for (const Shortcut& s : DefaultShortcuts())
        keyNames[s.command].insert(CjxKeyManager::KeyName(
            {static_cast<uint8_t>(kAccelVirtualKey | s.modifiers), uint16_t(s.key), 0}));

    std::set<uint32_t> seen;
    for (const QAction* a : items) {
        const uint32_t command = CommandOf(*a);
        SCOPED_TRACE(command);
        EXPECT_TRUE(seen.insert(command).second) << "twice on the menus";
        const CommandRow* row = FindCommand(command);
        ASSERT_NE(row, nullptr);
        ASSERT_FALSE(row->menuText.empty());
        const QString text = a->text();
        const qsizetype tab = text.indexOf(u'\t');
        EXPECT_EQ(text.left(tab), toQString(row->menuText));
        if (tab >= 0) {
            EXPECT_TRUE(keyNames[command].contains(text.mid(tab + 1).toStdU16String()))
                << text.toStdString();
        }
        EXPECT_EQ(a->statusTip(), toQString(row->prompt));
        if (!row->tip.empty()) {
            EXPECT_EQ(a->toolTip(), toQString(row->tip));
        }
    }
    EXPECT_TRUE(seen.contains(ID_CONVERT_SINGLE));
    EXPECT_TRUE(seen.contains(ID_FILE_SAVE_AS));
}

TEST_F(CommandTableMenus, AcceleratorsAreTheTableDefaults)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());
    const auto defaults = DefaultShortcuts();
    ASSERT_EQ(accelerators.size(), defaults.size());
    for (size_t i = 0; i < defaults.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(accelerators[i]->data().toUInt(), uint32_t(defaults[i].command));
        EXPECT_EQ(accelerators[i]->shortcut(), sequenceOf(defaults[i]));
        EXPECT_NE(FindCommand(defaults[i].command), nullptr);
    }
    EXPECT_EQ(accelerators[27]->shortcut().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+S"));
    EXPECT_EQ(accelerators[27]->data().toUInt(), uint32_t(ID_FILE_SAVE));
}
