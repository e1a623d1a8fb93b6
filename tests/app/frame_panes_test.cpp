// The frame base offscreen: docking and toggling panes, the panes list of
// popup menus, the windows dialog, the mini frame, tabbed panes lending
// caption buttons, and F1 and Shift+F1 help recorded through the frame's
// help sink (no viewer starts).
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include "app/frame/ck_ex_frame_wnd.h"
#include "app/frame/ck_ex_panes.h"
#include "app/frame/ck_ex_windows_dlg.h"
#include "app/frame/ck_mini_frame_wnd.h"
#include "platform/ui.h"
#include "tests/support/qt_application.h"

namespace {

QString q(std::u16string_view text)
{
    // The view need not end with a null character, so its length is passed along.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QStringList texts(const QMenu& menu)
{
    QStringList list;
    for (const QAction* a : menu.actions())
        list << a->text();
    return list;
}

// A pane with buttons of its own: it records their presses and names them.
class OwnButtonsPane : public CkExDockablePane {
public:
    using CkExDockablePane::CkExDockablePane;

    std::vector<uint32_t> pressed;
    std::map<uint32_t, std::u16string> tips;
    bool tabbedDocument = false;

    // The base is not called, so a press has no effect beyond the record, whatever its code.
    void OnPressButtons(uint32_t hitCode) override { pressed.push_back(hitCode); }
    std::optional<std::u16string> OnNeedCaptionText(uint32_t hitCode) const override
    {
        // Codes without an entry fall through to the base class, which answers for the standard
        // buttons.
        if (auto it = tips.find(hitCode); it != tips.end())
            return it->second;
        return CkExDockablePane::OnNeedCaptionText(hitCode);
    }
    bool CanBeTabbedDocument() const override { return tabbedDocument; }
};

// One call of the frame's help sink. The comparison and the stream operator let gtest compare
// whole lists of requests and print them when they differ.
struct HelpRequest {
    uintptr_t data;
    uint32_t command;
    bool operator==(const HelpRequest&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HelpRequest& r)
{
    return out << std::hex << "{0x" << r.data << ", " << std::dec << r.command << "}";
}

// Gives each test a fresh frame whose help requests land in a list instead of opening a viewer.
// Tests that need focus, exposed windows or key presses must call showFrame() first.
class FramePanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        // Drops the messages recorded by earlier tests; the help file test counts on finding
        // exactly one.
        headlessUi().reset();
        frame = std::make_unique<CkExMDIFrameWnd>();
        frame->resize(800, 600);
        frame->helpSink = [this](uintptr_t data, uint32_t command) {
            requests.push_back({data, command});
        };
    }
    void TearDown() override
    {
        // Popups can be stacked and Qt reports one at a time, so the loop runs until none is left.
        // They are closed while the frame that may own them still exists.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        frame.reset();
    }

    void showFrame()
    {
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        // Being exposed is not enough: keyboard focus needs an active window, and the F1 tests
        // check which widget has it.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    // A pane docked on the right with a text field inside.
    OwnButtonsPane* addPane(uint32_t id, const QString& title)
    {
        // The frame is the parent and so the owner. The alignment has to be set before docking,
        // because DockFramePane chooses the side from it.
        auto* pane = new OwnButtonsPane(id, title, frame.get());
        pane->alignment = Qt::RightDockWidgetArea;
        pane->setWidget(new QLineEdit(pane));
        CkExMDIFrameWnd::DockFramePane(frame.get(), pane);
        return pane;
    }

    std::unique_ptr<CkExMDIFrameWnd> frame;
    std::vector<HelpRequest> requests;
};

// --- Docking ------------------------------------------------------------------

TEST_F(FramePanesTest, DockingPlacesPanesOnTheirSideAndTogglesThem)
{
    QWidget notAFrame;
    EXPECT_TRUE(CkExMDIFrameWnd::EnableFrameDocking(frame.get()));
    EXPECT_FALSE(CkExMDIFrameWnd::EnableFrameDocking(&notAFrame));
    EXPECT_FALSE(CkExMDIFrameWnd::EnableFrameDocking(nullptr));
    EXPECT_TRUE(frame->dockOptions() & QMainWindow::AllowTabbedDocks);

    // One docking request: the side a pane asks for, the sides it may use and the side it must end
    // up on.
    struct Case {
        Qt::DockWidgetArea alignment; // NoDockWidgetArea: a plain dock widget
        Qt::DockWidgetAreas allowed;
        Qt::DockWidgetArea docked;
    };
    // A side that is allowed is taken as asked. Otherwise, and for plain dock widgets, an allowed
    // one is searched for: the rows show left taken when all are allowed, and top or right taken
    // before bottom.
    const Case cases[] = {
        {Qt::RightDockWidgetArea, Qt::AllDockWidgetAreas, Qt::RightDockWidgetArea},
        {Qt::BottomDockWidgetArea, Qt::AllDockWidgetAreas, Qt::BottomDockWidgetArea},
        // Its own side not allowed: the first allowed one.
        {Qt::LeftDockWidgetArea, Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea,
         Qt::TopDockWidgetArea},
        {Qt::NoDockWidgetArea, Qt::AllDockWidgetAreas, Qt::LeftDockWidgetArea},
        {Qt::NoDockWidgetArea, Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea,
         Qt::RightDockWidgetArea},
    };
    showFrame();
    uint32_t id = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        QDockWidget* dock;
        if (c.alignment == Qt::NoDockWidgetArea) {
            dock = new QDockWidget(QStringLiteral("plain"), frame.get());
            // A plain dock widget has no pane id of its own; this property is what GetFramePane
            // finds it by.
            dock->setProperty("paneId", id);
        } else {
            auto* pane = new CkExDockablePane(id, QStringLiteral("pane"), frame.get());
            pane->alignment = c.alignment;
            dock = pane;
        }
        dock->setAllowedAreas(c.allowed);
        CkExMDIFrameWnd::DockFramePane(&notAFrame, dock); // nothing
        // A window that is no frame must leave the dock widget where it was, so it is still
        // undocked when the real frame gets it.
        EXPECT_EQ(frame->dockWidgetArea(dock), Qt::NoDockWidgetArea);
        CkExMDIFrameWnd::DockFramePane(frame.get(), dock);
        EXPECT_EQ(frame->dockWidgetArea(dock), c.docked);
        EXPECT_TRUE(dock->isVisible());

        EXPECT_EQ(CkExMDIFrameWnd::GetFramePane(*frame, id), dock);
        CkExMDIFrameWnd::ToggleFramePane(*frame, id);
        EXPECT_FALSE(dock->isVisible());
        CkExMDIFrameWnd::ToggleFramePane(*frame, id);
        EXPECT_TRUE(dock->isVisible());
        // Earlier panes stay in the frame, so each one needs an id of its own for the lookup and
        // the toggles to hit the right one.
        ++id;
    }
    auto* bar = new QToolBar(QStringLiteral("標準"), frame.get());
    CkExMDIFrameWnd::DockFramePane(frame.get(), bar);
    // A toolbar goes through the same function as the panes and lands at the top.
    EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(CkExMDIFrameWnd::GetFramePane(*frame, 999), nullptr);
}

// --- The panes list ---------------------------------------------------------------

TEST_F(FramePanesTest, PopupGetsThePanesListOnlyWithoutEmbeddedMenuBar)
{
    struct Case {
        int32_t menuBarFlag;
        bool toolbarsOnly;
        QStringList expected; // empty: the menu stays as it was
    };
    const QStringList untouched{QStringLiteral("ツールバー"), QStringLiteral("その他")};
    // With the flag at 1 the menu keeps its entries. At 0 the list replaces them all, the second
    // entry included, in the order in which panes and toolbars were added; the last row leaves the
    // dock panes out.
    const Case cases[] = {
        {1, false, untouched},
        {0, false, {QStringLiteral("レイヤ"), QStringLiteral("標準"), QStringLiteral("属性")}},
        {0, true, {QStringLiteral("標準")}},
    };
    (void)addPane(200, QStringLiteral("レイヤ"));
    auto* bar = new QToolBar(QStringLiteral("標準"), frame.get());
    frame->addToolBar(bar);
    (void)addPane(201, QStringLiteral("属性"));
    showFrame();

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menuBarFlag << c.toolbarsOnly);
        // The flags are changed while the frame is already shown: they are read when a menu is
        // about to open, not when it is built.
        frame->menuBarFlag = c.menuBarFlag;
        frame->viewMenuShowsToolbarsOnly = c.toolbarsOnly;
        // A menu of the embedded menu bar is watched without being asked
        // for; a popup elsewhere is handed in.
        QMenu* viewMenu = frame->MenuBar().addMenu(QStringLiteral("表示"));
        auto* context = new QMenu(frame.get());
        frame->WatchPopupMenu(*context);
        for (QMenu* menu : {viewMenu, context}) {
            // The menu is recognised by this entry's command number and not by its text.
            menu->addAction(untouched[0])->setData(ID_VIEW_TOOLBAR);
            menu->addAction(untouched[1])->setData(33457u);
            // The signal alone triggers the filling, so no menu has to be opened on the screen.
            emit menu->aboutToShow();
            EXPECT_EQ(texts(*menu), c.expected);
        }
        // A popup without the placeholder is left alone.
        QMenu other(frame.get());
        frame->WatchPopupMenu(other);
        other.addAction(QStringLiteral("A"))->setData(1u);
        emit other.aboutToShow();
        EXPECT_EQ(texts(other), QStringList{QStringLiteral("A")});
        delete context;
        // Removes the view menu of this round, so the next one starts with a new menu that has its
        // placeholder again.
        frame->MenuBar().clear();
    }
}

TEST_F(FramePanesTest, PanesListIsFreshEachTimeAndFollowsVisibility)
{
    frame->menuBarFlag = 0;
    OwnButtonsPane* layers = addPane(200, QStringLiteral("レイヤ"));
    showFrame();
    QMenu menu(frame.get());
    frame->WatchPopupMenu(menu);
    menu.addAction(QStringLiteral("ツールバー"))->setData(ID_VIEW_TOOLBAR);
    emit menu.aboutToShow();
    // The frame remembers which menu it filled. It has to, because the placeholder was replaced by
    // the list and cannot mark the menu a second time.
    EXPECT_EQ(frame->PanesMenu(), &menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_TRUE(menu.actions()[0]->isChecked());

    // Once listed, the menu keeps getting the list, which follows the panes.
    CkExMDIFrameWnd::ToggleFramePane(*frame, 200);
    (void)addPane(202, QStringLiteral("検索"));
    emit menu.aboutToShow();
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("レイヤ"), QStringLiteral("検索")}));
    // A hidden pane stays in the list without its check mark, otherwise it could not be brought
    // back from here.
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    // Choosing an entry shows the pane again.
    menu.actions()[0]->trigger();
    EXPECT_TRUE(layers->isVisible());
}

// --- The windows dialog -----------------------------------------------------------

// A document window whose document refuses to go.
class KeptChild : public CkExMDIChildWnd {
protected:
    // Ignoring the event keeps the window open, as a document with unsaved changes might when the
    // user cancels.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST_F(FramePanesTest, WindowsDialogActivatesAndClosesWindows)
{
    showFrame();
    // QPointer turns null when its window is deleted, which is how the test later tells closed
    // windows from kept ones.
    std::vector<QPointer<QMdiSubWindow>> windows;
    const QStringList titles{QStringLiteral("図面1"), QStringLiteral("図面2"),
                             QStringLiteral("図面3"), QStringLiteral("図面4")};
    for (int i = 0; i < titles.size(); ++i) {
        CkExMDIChildWnd* child = i == 3 ? new KeptChild : new CkExMDIChildWnd;
        child->setWidget(new QLabel(titles[i]));
        // "[*]" is Qt's place for the modified mark in a window title. The dialog must list the
        // title without it, so the list is compared with the bare titles.
        child->setWindowTitle(titles[i] + QStringLiteral("[*]"));
        frame->MdiArea().addSubWindow(child);
        child->show();
        windows.emplace_back(child);
    }
    frame->MdiArea().setActiveSubWindow(windows[2]);

    // The command returns with the dialog still open, so the test can work with it directly.
    ASSERT_TRUE(frame->OnFrameCommand(CMD_WINDOW_MANAGER));
    auto* dialog = frame->findChild<CkExWindowsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QStringList listed;
    for (int row = 0; row < dialog->List().count(); ++row)
        listed << dialog->List().item(row)->text();
    EXPECT_EQ(listed, titles);
    EXPECT_EQ(dialog->List().currentRow(), 2); // the active window

    dialog->List().setCurrentRow(0);
    dialog->OnActivate();
    // Activating does two things: the window of the current row comes to the front and the dialog
    // closes.
    EXPECT_EQ(frame->MdiArea().activeSubWindow(), windows[0]);
    EXPECT_FALSE(dialog->isVisible());
    QApplication::processEvents();

    auto* again = static_cast<CkExWindowsDialog*>(frame->OnWindowManager());
    // The dialog may open with a row already selected; clearing makes the selection exactly rows
    // 0, 2 and 3.
    again->List().clearSelection();
    for (int row : {0, 2, 3})
        again->List().item(row)->setSelected(true);
    again->OnCloseWindows();
    // Windows deleted with deleteLater() go only when such events are delivered, and
    // processEvents() does not do that, so they are sent explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // closed ones go
    EXPECT_TRUE(windows[0].isNull());
    EXPECT_TRUE(windows[2].isNull());
    EXPECT_FALSE(windows[3].isNull()); // refused
    listed.clear();
    for (int row = 0; row < again->List().count(); ++row)
        listed << again->List().item(row)->text();
    // The list is filled again after closing. The second window was not selected and the fourth
    // refused, so these two remain while the dialog is open.
    EXPECT_EQ(listed, (QStringList{titles[1], titles[3]}));
}

// --- The mini frame -----------------------------------------------------------------

TEST_F(FramePanesTest, MiniFrameFloatsAboveItsOwner)
{
    showFrame();
    // Flags passed by the caller are added to those the mini frame sets itself; it must remain a
    // tool window in both rounds.
    for (const Qt::WindowFlags extra :
         {Qt::WindowFlags{}, Qt::WindowFlags{Qt::FramelessWindowHint}}) {
        QPointer<CKMiniFrameWnd> mini = new CKMiniFrameWnd(frame.get(), extra);
        mini->resize(120, 60);
        mini->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mini.data()));
        EXPECT_TRUE(mini->isWindow());
        EXPECT_EQ(mini->windowType(), Qt::Tool);
        EXPECT_EQ(mini->windowFlags() & extra, extra);
        // The platform keeps it above the frame's window.
        ASSERT_NE(mini->windowHandle(), nullptr);
        // This link is set on the native window, which exists only after show(), hence the check
        // for null before it.
        EXPECT_EQ(mini->windowHandle()->transientParent(), frame->windowHandle());
        mini->hide();
    }
    QPointer<CKMiniFrameWnd> owned = new CKMiniFrameWnd(frame.get());
    // Resetting here is harmless for TearDown, which then resets an empty pointer.
    frame.reset();
    EXPECT_TRUE(owned.isNull()); // it goes with its owner
}

// --- Tabbed panes -------------------------------------------------------------------

TEST_F(FramePanesTest, TabbedPaneBorrowsTheActiveTabsButtons)
{
    OwnButtonsPane* a = addPane(300, QStringLiteral("A"));
    a->AddCaptionButton({100, u"▲"});
    a->AddCaptionButton({101, u"▼", true, false});
    // Tips are set on A, B and not on D, so that the tooltip cases below include a lent button
    // without a text.
    a->tips = {{100, u"上へ"}, {101, u"下へ"}};
    OwnButtonsPane* b = addPane(301, QStringLiteral("B"));
    b->AddCaptionButton({102, u"＋"});
    b->tips = {{102, u"追加"}};
    OwnButtonsPane* c = addPane(302, QStringLiteral("C"));
    OwnButtonsPane* d = addPane(303, QStringLiteral("D"));
    // Its first button is never lent, whatever it is; a standard one never.
    d->SetCaptionButtons({{105, u"1"}, {kHitClose, u"×"}, {106, u"2"}, {25, u"≡"}});
    showFrame();

    // A stands alone, so attaching B to it creates the group, which takes A's place in the frame.
    // The calls below join that group through a tab or through the group itself.
    CkExTabbedPane* group = b->AttachToTabWnd(*a);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(c->AttachToTabWnd(*a), group); // a tab: joins its group
    EXPECT_EQ(d->AttachToTabWnd(*group), group);
    // A pane cannot be attached to itself; the result is null and the group keeps its tabs.
    EXPECT_EQ(a->AttachToTabWnd(*a), nullptr);
    ASSERT_EQ(group->TabCount(), 4);
    EXPECT_EQ(frame->dockWidgetArea(group), Qt::RightDockWidgetArea); // where A stood
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(group->TabPane(i), (std::vector<CkExDockablePane*>{a, b, c, d})[size_t(i)]);
        EXPECT_EQ(group->Tabs().tabText(i), group->TabPane(i)->windowTitle());
    }
    EXPECT_EQ(group->ActivePane(), d); // the last one attached

    // For one active tab, the buttons the group's caption must hold, in order from the right.
    struct Case {
        int tab;
        std::vector<CaptionButton> caption;
    };
    const CaptionButton close{kHitClose, u"×"}, pin{kHitPin, u"□"};
    // The group's own two come first, then what the active tab lends. For tab 3, D has 105, close,
    // 106 and 25: the first is skipped, close and 25 are standard, so only 106 is left. The last
    // row returns to tab 0, so buttons borrowed in between must be gone.
    const Case cases[] = {
        {0, {close, pin, {100, u"▲"}, {101, u"▼", true, false}}},
        {1, {close, pin, {102, u"＋"}}},
        {2, {close, pin}},
        {3, {close, pin, {106, u"2"}}},
        {0, {close, pin, {100, u"▲"}, {101, u"▼", true, false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tab);
        group->SetActiveTab(k.tab);
        QApplication::processEvents(); // the caption lays out its new buttons
        EXPECT_EQ(group->CaptionButtons(), k.caption);
        EXPECT_EQ(group->windowTitle(), group->TabPane(k.tab)->windowTitle());
        // The caption shows exactly those buttons, the first rightmost.
        std::vector<uint32_t> shown;
        QList<QToolButton*> buttons = group->titleBarWidget()->findChildren<QToolButton*>();
        // findChildren gives no order by position, so the buttons are sorted by falling x to line
        // up with a list that starts at the right.
        std::sort(buttons.begin(), buttons.end(),
                  [](const QToolButton* l, const QToolButton* r) { return l->x() > r->x(); });
        for (const QToolButton* button : buttons)
            shown.push_back(button->property("hitCode").toUInt());
        std::vector<uint32_t> expected;
        for (const CaptionButton& button : k.caption)
            expected.push_back(button.hitCode);
        EXPECT_EQ(shown, expected);
    }

    // A: its lent button reaches it; a standard code reaches no pane.
    group->SetActiveTab(0);
    for (QToolButton* button : group->titleBarWidget()->findChildren<QToolButton*>())
        if (button->property("hitCode").toUInt() == 100)
            QTest::mouseClick(button, Qt::LeftButton);
    // Called directly, without a click. Close and 24 must not be passed on to A, while 101 must,
    // so A ends with 100 from the click and 101 from here.
    group->OnPressButtons(kHitClose);
    group->OnPressButtons(24);
    group->OnPressButtons(101);
    EXPECT_EQ(a->pressed, (std::vector<uint32_t>{100, 101}));
    EXPECT_TRUE(b->pressed.empty());
    EXPECT_TRUE(group->isVisible()); // the standard code closed nothing

    // Tooltips: the standard ones first, then the active tab's own.
    struct Tip {
        int tab;
        uint32_t hitCode;
        std::optional<std::u16string> text;
    };
    // A's tab knows 100 but not 102, which is B's, and for B's tab it is the other way round.
    // Close has its text even on C, which lends nothing, and 106 has none because D was given no
    // tips.
    const Tip tips[] = {{0, 100, u"上へ"},      {0, 102, std::nullopt},    {1, 102, u"追加"},
                        {1, 100, std::nullopt}, {2, kHitClose, u"閉じる"}, {3, 106, std::nullopt}};
    for (const Tip& t : tips) {
        group->SetActiveTab(t.tab);
        EXPECT_EQ(group->OnNeedCaptionText(t.hitCode), t.text) << t.tab << " " << t.hitCode;
    }

    // The caption's buttons show those texts when the mouse rests on them.
    const Tip hovered[] = {{0, 100, u"上へ"}, {1, 102, u"追加"}, {2, kHitClose, u"閉じる"}};
    // Each of these has a text, so dereferencing it below is valid.
    for (const auto& [tab, hitCode, text] : hovered) {
        group->SetActiveTab(tab);
        // The caption has to be laid out for the new tab before its buttons are searched for and
        // measured.
        QApplication::processEvents();
        QToolButton* button = nullptr;
        for (QToolButton* candidate : group->titleBarWidget()->findChildren<QToolButton*>())
            if (candidate->property("hitCode").toUInt() == hitCode)
                button = candidate;
        ASSERT_NE(button, nullptr) << hitCode;
        const QPoint centre = button->rect().center();
        // The help event is sent directly, which spares waiting for the hover delay.
        // QToolTip::text() then gives the text that is on show.
        QHelpEvent help(QEvent::ToolTip, centre, button->mapToGlobal(centre));
        QApplication::sendEvent(button, &help);
        EXPECT_EQ(QToolTip::text(), q(*text)) << hitCode;
    }

    // A tab is found and toggled by its id like any pane.
    EXPECT_EQ(CkExMDIFrameWnd::GetFramePane(*frame, 301), b);
    CkExMDIFrameWnd::ToggleFramePane(*frame, 301);
    // Toggling a tabbed pane hides its tab only; the second toggle brings it back.
    EXPECT_FALSE(group->IsTabShown(*b));
    CkExMDIFrameWnd::ToggleFramePane(*frame, 301);
    EXPECT_TRUE(group->IsTabShown(*b));
}

TEST_F(FramePanesTest, PaneMenuOffersTabbedDocumentOnlyWhenThePaneCanBeOne)
{
    for (const bool can : {false, true}) {
        // Both rounds use the same id, so the pane is deleted at the end of each round to keep two
        // panes with one id out of the frame.
        OwnButtonsPane* pane = addPane(400, QStringLiteral("P"));
        pane->tabbedDocument = can;
        QMenu menu;
        pane->BuildPaneMenu(menu);
        // Taken after building and before the adjustment. The entry is there at first for every
        // pane and OnBeforeShowPaneMenu takes it out, so a pane that cannot be a document ends
        // with one entry fewer.
        const qsizetype before = menu.actions().size();
        EXPECT_TRUE(pane->OnBeforeShowPaneMenu(menu));
        int tabbed = 0;
        for (const QAction* action : menu.actions())
            tabbed += action->data().toInt() == kPaneMenuTabbedDocument;
        EXPECT_EQ(tabbed, can ? 1 : 0) << can;
        EXPECT_EQ(menu.actions().size(), before - (can ? 0 : 1));
        delete pane;
    }
}

// --- Help ---------------------------------------------------------------------------

TEST_F(FramePanesTest, HelpContextsOfWhatLiesUnderAPoint)
{
    OwnButtonsPane* pane = addPane(310, QStringLiteral("P"));
    auto* bar = new QToolBar(QStringLiteral("標準"), frame.get());
    QAction* select = bar->addAction(QStringLiteral("選択"));
    // The command number in the action's data is the source of the help context; the action below
    // has none and so no help.
    select->setData(33457u);
    QAction* plain = bar->addAction(QStringLiteral("データなし"));
    frame->addToolBar(bar);
    auto* inMdi = new QLabel(QStringLiteral("x"));
    frame->MdiArea().addSubWindow(inMdi);
    showFrame();

    QWidget* paneCaptionButton = pane->titleBarWidget()->findChild<QToolButton*>();
    ASSERT_NE(paneCaptionButton, nullptr);
    // Pane contexts are 0x20000 plus the pane id and command contexts 0x10000 plus the command:
    // pane 310 gives 131382 and command 33457 gives 98993. A button in the pane's caption counts
    // as the pane.
    const struct {
        QWidget* widget;
        uint32_t context;
    } cases[] = {
        {pane->widget(), 0x20000 + 310},
        {paneCaptionButton, 0x20000 + 310},
        {bar->widgetForAction(select), 0x10000 + 33457},
        {bar->widgetForAction(plain), kNoHelpContext},
        {inMdi, kNoHelpContext},
    };
    for (const auto& c : cases) {
        // The point is in screen coordinates, so the widget's centre is mapped before the call.
        const QPoint centre = c.widget->mapToGlobal(c.widget->rect().center());
        EXPECT_EQ(CkExMDIFrameWnd::HelpHitTest(c.widget, centre), c.context)
            << c.widget->metaObject()->className();
    }
}

TEST_F(FramePanesTest, F1OverAPopupMenuAsksHelpForItsItemOnce)
{
    QMenu* menu = frame->MenuBar().addMenu(QStringLiteral("ヘルプ(&H)"));
    QAction* about = menu->addAction(QStringLiteral("バージョン情報"));
    about->setData(57664u);
    menu->addSeparator();
    QAction* update = menu->addAction(QStringLiteral("製品アップデート"));
    update->setData(34004u);
    showFrame();

    // Where the mouse cursor rests when F1 is pressed: on the first entry or well outside the
    // menu.
    enum class Cursor { OnAbout, Away };
    struct Case {
        Cursor cursor;
        QAction* highlighted;
        HelpRequest expected;
    };
    // An entry is found under the cursor or, with the cursor elsewhere, by the menu's highlight.
    // With neither, the request carries no context and asks for the contents instead.
    const Case cases[] = {
        {Cursor::OnAbout, about, {0x10000 + 57664, kHtmlHelpContext}},
        {Cursor::Away, update, {0x10000 + 34004, kHtmlHelpContext}},
        // Nothing with help there: the help contents.
        {Cursor::Away, nullptr, {0, kHtmlHelpDisplayTopic}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        requests.clear();
        menu->popup(frame->mapToGlobal(QPoint(20, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        if (c.cursor == Cursor::OnAbout)
            QCursor::setPos(menu->mapToGlobal(menu->actionGeometry(about).center()));
        else
            QCursor::setPos(frame->mapToGlobal(QPoint(700, 500)));
        QApplication::processEvents();
        // Set after the cursor's events have been handled, so that they cannot change the
        // highlight again before the key arrives.
        menu->setActiveAction(c.highlighted);
        QTest::keyClick(menu, Qt::Key_F1);
        QApplication::processEvents();
        // One request: the help notice after the key shows no second one.
        EXPECT_EQ(requests, std::vector<HelpRequest>{c.expected});
        // The flag must not stay set after the key has been dealt with, or it would carry over to
        // the next F1.
        EXPECT_FALSE(CkExMDIFrameWnd::HelpInfoFlag());
        EXPECT_FALSE(frame->OnHelpInfo());
        menu->hide();
    }
}

TEST_F(FramePanesTest, F1WithoutAPopupHelpsWithTheFocusedPane)
{
    OwnButtonsPane* pane = addPane(320, QStringLiteral("P"));
    auto* outside = new QLineEdit;
    frame->MdiArea().addSubWindow(outside);
    showFrame();
    // What has the focus, the context of an open message box if there is one, and the requests
    // that F1 must lead to.
    struct Case {
        QWidget* focus;
        uint32_t promptContext;
        std::vector<HelpRequest> expected;
    };
    // With 0 as the prompt's context the focus decides: a field inside a pane gives the pane's
    // help, one in the document area the contents. A prompt's context wins even over a focused
    // pane, and the last row sends nothing at all.
    const Case cases[] = {
        {pane->widget(), 0, {{0x20000 + 320, kHtmlHelpContext}}},
        {outside, 0, {{0, kHtmlHelpDisplayTopic}}},
        // An open message box's context comes first; -1 means none at all.
        {pane->widget(), 0x30000 + 7, {{0x30000 + 7, kHtmlHelpContext}}},
        {outside, kNoHelpContext, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        requests.clear();
        c.focus->setFocus();
        QApplication::processEvents();
        // A precondition: if the focus did not move, the case would test the wrong widget.
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        // The value stays on the frame until it is changed, so every case sets its own.
        frame->promptContext = c.promptContext;
        ASSERT_TRUE(frame->OnFrameCommand(ID_HELP));
        EXPECT_EQ(requests, c.expected);
    }
}

TEST_F(FramePanesTest, ShiftF1HelpsWithTheNextClick)
{
    auto* status = new CkExStatusBar(frame.get());
    frame->setStatusBar(status);
    (void)status->SetDefaultIndicators();
    // Help mode writes its own prompt into this pane and must put this text back when it ends,
    // however it ends.
    status->SetPaneText(0, u"前の表示");
    OwnButtonsPane* pane = addPane(330, QStringLiteral("P"));
    auto* bar = new QToolBar(QStringLiteral("標準"), frame.get());
    QAction* select = bar->addAction(QStringLiteral("選択"));
    select->setData(33457u);
    int selected = 0;
    QObject::connect(select, &QAction::triggered, [&selected] { ++selected; });
    frame->addToolBar(bar);
    auto* inMdi = new QLabel(QStringLiteral("図面"));
    frame->MdiArea().addSubWindow(inMdi);
    // Accelerators, Escape among them.
    std::vector<uint32_t> ran;
    for (const auto& [keys, command] :
         {std::pair{Qt::Key_Escape, 33482u}, std::pair{Qt::Key_Delete, 33351u}}) {
        auto* accel = new QAction(frame.get());
        accel->setShortcut(QKeySequence(keys));
        accel->setData(command);
        // The command is copied into the handler because the loop's variable is gone by the time a
        // key could trigger it.
        QObject::connect(accel, &QAction::triggered, [&ran, c = command] { ran.push_back(c); });
        frame->addAction(accel);
    }
    showFrame();

    // One input in help mode, a click or a key, with the requests it causes and whether the mode
    // goes on afterwards.
    struct Case {
        QWidget* clicked; // null: `key` pressed
        Qt::Key key;
        std::vector<HelpRequest> expected;
        bool stillInHelpMode;
    };
    // A click or key that finds help ends the mode with one request. Escape ends it with none,
    // although it is also an accelerator here, and the click without help keeps the mode on.
    const Case cases[] = {
        {pane->widget(), {}, {{0x20000 + 330, kHtmlHelpContext}}, false},
        {bar->widgetForAction(select), {}, {{0x10000 + 33457, kHtmlHelpContext}}, false},
        // Nothing with help there: the user picks again.
        {inMdi, {}, {}, true},
        {nullptr, Qt::Key_Escape, {}, false},
        // A command's keys ask for its help.
        {nullptr, Qt::Key_Delete, {{0x10000 + 33351, kHtmlHelpContext}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        requests.clear();
        ASSERT_TRUE(frame->OnFrameCommand(ID_CONTEXT_HELP));
        ASSERT_TRUE(frame->InHelpMode());
        // The prompt must have replaced the text, otherwise the check for its return at the end of
        // the round would prove nothing.
        EXPECT_NE(status->Pane(0)->text(), q(u"前の表示"));
        if (c.clicked)
            QTest::mouseClick(c.clicked, Qt::LeftButton, {}, c.clicked->rect().center());
        else
            QTest::keyClick(frame.get(), c.key);
        EXPECT_EQ(requests, c.expected);
        EXPECT_EQ(frame->InHelpMode(), c.stillInHelpMode);
        // Only the case without help gets here still in the mode; Escape ends it so that the next
        // round starts from the normal state.
        if (frame->InHelpMode())
            QTest::keyClick(frame.get(), Qt::Key_Escape);
        EXPECT_FALSE(frame->InHelpMode());
        EXPECT_EQ(status->Pane(0)->text(), q(u"前の表示"));
    }
    EXPECT_EQ(selected, 0); // the clicked button asked for help instead
    // Neither accelerator ran its command, although both keys were pressed: help mode takes keys
    // before the shortcuts do.
    EXPECT_TRUE(ran.empty());
    // Out of help mode a click acts again.
    requests.clear();
    QTest::mouseClick(bar->widgetForAction(select), Qt::LeftButton);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(requests.empty());
}

TEST_F(FramePanesTest, ShiftF1OpensMenusAndHelpsWithTheirItems)
{
    QMenu* menu = frame->MenuBar().addMenu(QStringLiteral("編集(&E)"));
    QAction* undo = menu->addAction(QStringLiteral("アンドゥ"));
    undo->setData(57643u);
    int undone = 0;
    QObject::connect(undo, &QAction::triggered, [&undone] { ++undone; });
    showFrame();

    ASSERT_TRUE(frame->OnFrameCommand(ID_CONTEXT_HELP));
    const QRect title = frame->MenuBar().actionGeometry(menu->menuAction());
    // The title is an entry that opens a menu and not a command, so the click must do its usual
    // work, or the items could not be reached.
    QTest::mouseClick(&frame->MenuBar(), Qt::LeftButton, {}, title.center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(frame->InHelpMode()); // the menu opened, the mode goes on
    EXPECT_TRUE(requests.empty());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(undo).center());
    EXPECT_EQ(requests, (std::vector<HelpRequest>{{0x10000 + 57643, kHtmlHelpContext}}));
    EXPECT_FALSE(frame->InHelpMode());
    // The item's click is used up by help, so the menu has to be closed although the command did
    // not run.
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(undone, 0);
}

TEST_F(FramePanesTest, HelpWithoutTheHelpFileSaysSo)
{
    // Without a sink the frame looks for the real help file, which is the path this test needs.
    frame->helpSink = nullptr;
    // Fatal on purpose: with the file present, the call below would try to open it and not report
    // a failure.
    ASSERT_FALSE(std::filesystem::exists(CkExMDIFrameWnd::HelpFilePath()));
    // Help/TessmarlineLT.chm in the folder above the program's.
    const std::filesystem::path program(QCoreApplication::applicationFilePath().toStdString());
    EXPECT_EQ(CkExMDIFrameWnd::HelpFilePath(),
              program.parent_path().parent_path() / "Help" / "TessmarlineLT.chm");
    // An ordinary context request; it only has to get as far as the missing file.
    frame->WinHelp(0x10000 + 57664, kHelpCommandContext);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, u"ヘルプの起動に失敗しました。");
}

TEST(HelpCommands, WinHelpCommandsBecomeHtmlHelpCommands)
{
    // The first three numbers change, while 2 and 15 come through as they are. The conversion must
    // be applied once only: 3 becomes 1, and 1 converted again would become 15.
    const std::pair<uint32_t, uint32_t> table[] = {{1, 15}, {3, 1}, {11, 0}, {2, 2}, {15, 15}};
    for (const auto& [winHelp, htmlHelp] : table)
        EXPECT_EQ(HtmlHelpCommandOf(winHelp), htmlHelp) << winHelp;
}

} // namespace
