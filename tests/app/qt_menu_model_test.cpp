/*
 * Runs the built-in shortcuts through QtMenuModel into live QAction texts, then checks how the
 * model counts and addresses menu items.
 */
#include "app/qt_menu_model.h"

#include <gtest/gtest.h>

#include "support/qt_application.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* AddCommand(QMenu& menu, const QString& text, uint32_t command)
{
    QAction* a = menu.addAction(text);
    // The command id travels as the action's data, since the visible text doesn't contain it.
    a->setData(command);
    return a;
}

} // namespace

// The built-in shortcuts written into a real menu bar, twice over.
TEST(QtMenuModel, ShortcutsAppearOnceInTheMenus)
{
    TestApplication();
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("ファイル(&F)"));
    QAction* save = AddCommand(*file, QStringLiteral("上書き保存(&S)"), 57603);
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("最近のファイル"));
    // Starts with a different key after the tab, so the text must be replaced, not extended; being
    // in a submenu, it also needs the walk to descend.
    QAction* open = AddCommand(*recent, QStringLiteral("開く(&O)...\tCtrl+Insert"), 57601);
    QMenu* edit = bar.addMenu(QStringLiteral("編集(&E)"));
    QAction* copy = AddCommand(*edit, QStringLiteral("コピー(&C)"), 57634);
    QAction* plain = AddCommand(*edit, QStringLiteral("プロパティ(&P)"), 33390);

    CkProfileIdInfo commands;
    ASSERT_EQ(commands.Load(), 1);
    CkProfileMenuKey map;
    // The map holds only a pointer, so commands must outlive its use.
    map.Commands = &commands;
    CjxKeyManager keys;
    ASSERT_TRUE(keys.BuildAccelTable(map));
    // The second round meets texts that already end in a key; blind appending would give
    // "\tCtrl+S\tCtrl+S".
    for (int round = 0; round < 2; ++round) {
        QtMenuModel model(bar);
        keys.ApplyToMenu(model);
        EXPECT_EQ(save->text(), QStringLiteral("上書き保存(&S)\tCtrl+S"));
        EXPECT_EQ(open->text(), QStringLiteral("開く(&O)...\tCtrl+O"));
        EXPECT_EQ(copy->text(), QStringLiteral("コピー(&C)\tCtrl+C"));
        EXPECT_EQ(plain->text(), QStringLiteral("プロパティ(&P)"));
    }
    QtMenuModel model(bar);
    EXPECT_EQ(model.ItemCount(), 2);
    ASSERT_NE(model.SubMenu(0), nullptr);
    EXPECT_EQ(model.SubMenu(0)->ItemCount(), 3); // the separator counts
    // Positions in the file menu are save 0, separator 1, submenu 2; a separator reports command
    // 0.
    EXPECT_EQ(model.SubMenu(0)->CommandAt(1), 0u);
    EXPECT_EQ(model.SubMenu(0)->SubMenu(0), nullptr);
}
