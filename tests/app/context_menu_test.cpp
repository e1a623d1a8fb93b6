// The right button on the real view widget of the main frame, offscreen,
// with the program's operation manager: the context menu opens only when
// the operation declines the click, headed by the last command; an
// operation that takes the click (the base steps back) opens none.
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <vector>

#include "app/context_menus.h"
#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "operations/op_cmd_manager.h"
#include "operations/operate.h"
#include "operations/program/program_factory.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

namespace {

class RightClickOperation : public VCKOperate {
public:
    explicit RightClickOperation(bool declines, int& clicks) : declines_(declines), clicks_(clicks)
    {}
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override
    {
        ++clicks_;
        if (declines_)
            return 0;
        return VCKOperate::OnRButtonDown(flags, point, view);
    }

private:
    bool declines_;
    int& clicks_;
};

} // namespace

class ContextMenuTest : public DocObjectTest {
protected:
    std::unique_ptr<CMainFrame> mainFrame;

    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        (void)installOperationFactory(MakeOperationManager);
        viewApp() = ViewApp{};
        mainFrame = std::make_unique<CMainFrame>();
        mainFrame->resize(800, 600);
        mainFrame->show();
        mainFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainFrame.get()));
    }
    void TearDown() override
    {
        closePopup();
        mainFrame.reset();
        (void)installOperationFactory(nullptr);
        viewApp() = ViewApp{};
        DocObjectTest::TearDown();
    }
    static void closePopup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QTest::qWait(0);
    }
};

TEST_F(ContextMenuTest, OpensOnlyWhenTheOperationDeclinesTheClick)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    auto& manager = dynamic_cast<COpCmdManager&>(document.Operations());
    QWidget* viewport = window->ViewWidget().viewport();
    frame.lastCommand = ID_MODIFY_AREA;

    struct Case {
        bool declines;
        int32_t vectorMode;
        std::u16string_view title; // empty: no menu
    };
    const Case cases[] = {
        {false, 1, u""},
        {true, 1, u"ベクタ編集"},
        {true, 0, u"ラスタ編集"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declines);
        int clicks = 0;
        ASSERT_EQ(
            manager.InstallOperation(std::make_unique<RightClickOperation>(c.declines, clicks),
                                     ID_SELECT_OBJECT, 0, 0),
            1);
        document.vectorMode = c.vectorMode;
        QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(120, 90));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(120, 90));
        QTest::qWait(0);
        EXPECT_EQ(clicks, 1);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (c.title.empty()) {
            EXPECT_EQ(popup, nullptr);
            continue;
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->title(), QString::fromUtf16(c.title.data(), qsizetype(c.title.size())));
        // The last command heads the menu by its short name, then a separator.
        const QList<QAction*> actions = popup->actions();
        ASSERT_GE(actions.size(), 2);
        EXPECT_EQ(actions[0]->data().toUInt(), uint32_t(ID_MODIFY_AREA));
        EXPECT_EQ(actions[0]->text(), QString::fromUtf16(u"ベクタ化－図形"));
        EXPECT_TRUE(actions[1]->isSeparator());
        // Its items follow the update rules: crossing selection needs an
        // entity, undo a step.
        for (QAction* action : popup->findChildren<QAction*>()) {
            const uint32_t command = action->data().toUInt();
            if (command == ID_SELECT_CROSS || command == ID_EDIT_UNDO) {
                EXPECT_FALSE(action->isEnabled()) << command;
            }
        }
        // It opens where the click was.
        EXPECT_LT((popup->pos() - viewport->mapToGlobal(QPoint(120, 90))).manhattanLength(), 2);
        // A chosen command, besides the repeat, goes to the frame's routing.
        QAction* chosen = nullptr;
        for (QAction* action : popup->findChildren<QAction*>()) {
            const uint32_t command = action->data().toUInt();
            if (!chosen && command != 0 && command != ID_MODIFY_AREA && action->isEnabled())
                chosen = action;
        }
        ASSERT_NE(chosen, nullptr);
        const size_t posted = frame.posted.size();
        chosen->trigger();
        ASSERT_EQ(frame.posted.size(), posted + 1);
        EXPECT_EQ(frame.posted.back(), chosen->data().toUInt());
        closePopup();
    }
}

// Each of the four menus starts with undo and redo and holds the commands
// its selection mode offers.
TEST(ContextMenus, FourMenusByModeAndSelection)
{
    struct Case {
        int32_t menu;
        uint32_t has, hasNot;
    };
    const Case cases[] = {
        {103, ID_SELECT_RECT, ID_EDIT_CUT},
        {104, ID_MODIFY_POINT_MOVE, ID_SELECT_RECT},
        {105, ID_EDIT_TRACKER, ID_EDIT_PROPERTY},
        {106, ID_EDIT_PROPERTY, ID_SELECT_RECT},
    };
    const auto contains = [](auto&& self, std::span<const MenuItem> items, uint32_t id) -> bool {
        for (const MenuItem& item : items)
            if (item.command == id || (!item.items.empty() && self(self, item.items, id)))
                return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        const auto items = ContextMenuItems(c.menu);
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items[0].command, uint32_t(ID_EDIT_UNDO));
        EXPECT_EQ(items[1].command, uint32_t(ID_EDIT_REDO));
        EXPECT_TRUE(contains(contains, items, c.has));
        EXPECT_FALSE(contains(contains, items, c.hasNot));
    }
    EXPECT_TRUE(ContextMenuItems(107).empty());
}

// The manager's update rules and handlers are what the main frame's menus
// and keys reach; an operation whose class has no maker is never offered.
TEST_F(ContextMenuTest, TheManagersRulesAndHandlersReachTheMainFrame)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    document.vectorMode = 1;
    auto& manager = dynamic_cast<COpCmdManager&>(document.Operations());
    document.selection.indices.assign(1, 0);
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_EDIT_MOVE_2P));
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_INPUT_LINE));

    // The same ids with makers: the rules decide.
    std::vector<FactoryRow> table(FactoryTable().begin(), FactoryTable().end());
    for (FactoryRow& row : table)
        row.make = [](uint32_t) -> std::unique_ptr<VCKOperate> { return nullptr; };
    manager.UseFactoryTable(table);
    document.selection = CKSelection{};
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_EDIT_MOVE_2P));
    EXPECT_TRUE(mainFrame->IsCommandEnabled(ID_INPUT_LINE));
    document.selection.indices.assign(1, 0);
    EXPECT_TRUE(mainFrame->IsCommandEnabled(ID_EDIT_MOVE_2P));
    manager.UseFactoryTable(ProgramFactoryTable());
    document.selection = CKSelection{};
    // Raster selection by the command, through the frame's routing.
    EXPECT_TRUE(mainFrame->OnCommand(ID_SELECT_RSMODE));
    EXPECT_EQ(document.vectorMode, 0);
}

// A built menu shows no blank item: commands the table does not name yet
// are left out, and a submenu left with none is not shown.
TEST(ContextMenus, BuiltMenusHoldNoBlankItems)
{
    TestApplication();
    const auto blanks = [](auto&& self, const QMenu& menu) -> int {
        int count = 0;
        for (const QAction* a : menu.actions()) {
            if (a->isSeparator())
                continue;
            if (a->text().isEmpty())
                ++count;
            if (a->menu()) {
                EXPECT_FALSE(a->menu()->actions().isEmpty()) << a->text().toStdString();
                count += self(self, *a->menu());
            }
        }
        return count;
    };
    for (const int32_t menu : {103, 104, 105, 106}) {
        SCOPED_TRACE(menu);
        QMenu popup;
        ASSERT_TRUE(BuildContextMenu(popup, menu, 0, u"", [](uint32_t) {}));
        EXPECT_EQ(blanks(blanks, popup), 0);
        // Undo heads every menu; the table names it.
        ASSERT_FALSE(popup.actions().isEmpty());
        EXPECT_EQ(CommandOf(*popup.actions().front()), uint32_t(ID_EDIT_UNDO));
    }
}

// Every context menu offers the raster selection command and the filter,
// the way from vector to raster selection.
TEST(ContextMenus, OfferTheRasterSelectionCommand)
{
    TestApplication();
    const auto commands = [](auto&& self, const QMenu& menu, std::vector<uint32_t>& out) -> void {
        for (const QAction* a : menu.actions()) {
            if (a->menu())
                self(self, *a->menu(), out);
            else if (!a->isSeparator())
                out.push_back(CommandOf(*a));
        }
    };
    for (const int32_t menu : {103, 104, 105, 106}) {
        SCOPED_TRACE(menu);
        QMenu popup;
        ASSERT_TRUE(BuildContextMenu(popup, menu, 0, u"", [](uint32_t) {}));
        std::vector<uint32_t> offered;
        commands(commands, popup, offered);
        EXPECT_NE(std::find(offered.begin(), offered.end(), uint32_t(ID_SELECT_RSMODE)),
                  offered.end());
        EXPECT_NE(std::find(offered.begin(), offered.end(), uint32_t(ID_SELECT_SPECKLE)),
                  offered.end());
    }
}
