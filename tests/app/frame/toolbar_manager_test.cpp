// The main frame's toolbars through the real CMainFrame, offscreen: the
// default layout against a hand-written table of rows, the buttons and
// their commands, the combos, the stored state across a restart, the
// fixed position and Escape in a toolbar's edit box.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_combo.h"
#include "app/frame/command_bar.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "app/frame/toolbar_popup.h"
#include "dialogs/model/toolbar_buttons.h"
#include "platform/profile.h"
#include "tests/app/frame/toolbar_frame_fixture.h"

// Fontconfig keeps its configuration until process exit by design; the
// font lookups of the bars reach it.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its C name. Each line of the returned text is one
    // suppression, matched against the frames of a leak's stack, so leaks that do not pass through
    // the library are still reported.
    return "leak:libfontconfig.so\n";
}

namespace {

// The length is passed because a string view need not end in a zero. fromUtf16 copies the
// characters, so the result does not depend on the view's lifetime.
QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The pixmap is filled and has a real size, so the icon is not null; a null icon would make a
// button show its text instead. QPixmap needs the running GUI application, so call this from a
// test or a hook, not from a static initializer.
QIcon smallIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    return QIcon(pixmap);
}

class ToolbarManagerTest : public ToolbarFrameFixture {
protected:
    // Closing writes the settings, as the user's close does.
    void closeFrame()
    {
        // The close comes before the release because the close event needs the living frame. Tests
        // that read the profile afterwards rely on the save it triggers.
        mainFrame->close();
        releaseFrame();
    }
    // Do not carry toolbar pointers or references across this call; bar() and manager() start from
    // mainFrame each time, so ask them again. A fatal failure in here returns only from this
    // method, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE too.
    void restart()
    {
        closeFrame();
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
        QTest::qWait(0);
    }
};

// The toolbars of each row (column) from its start, as they show.
std::vector<std::vector<uint32_t>> rowsOf(CMainFrame& frame, Qt::ToolBarArea area)
{
    // The nested maps do the sorting. Bars at (left 0, top 0), (200, 0) and (0, 30) in the top
    // area come out as two rows, the first with two ids. Bars share a row only if their tops are
    // exactly equal, and two at the same point would leave just the later one.
    std::map<int, std::map<int, uint32_t>> rows; // line position → along → id
    for (QToolBar* tb : frame.findChildren<QToolBar*>()) {
        // isHidden() tells whether the bar itself was hidden, whatever the state of the frame
        // around it. A hidden bar keeps its last geometry and would otherwise be counted in a row
        // it no longer occupies.
        if (tb->isHidden() || frame.toolBarArea(tb) != area)
            continue;
        const QRect g = tb->geometry();
        const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        // The object name must be the id in decimal; toUInt() gives 0 for anything else, so a
        // foreign toolbar would appear as id 0 in the rows.
        rows[horizontal ? g.top() : g.left()][horizontal ? g.left() : g.top()] =
            tb->objectName().toUInt();
    }
    std::vector<std::vector<uint32_t>> out;
    for (const auto& [line, along] : rows) {
        out.emplace_back();
        for (const auto& [at, id] : along)
            out.back().push_back(id);
    }
    return out;
}

} // namespace

TEST_F(ToolbarManagerTest, DefaultLayoutRowsTitlesAndButtons)
{
    // Set before the frame is made, so that the buttons have icons from the start. Buttons without
    // one show their text, which would change the widths that the rows are measured from.
    SetToolbarIconSource([](uint32_t) { return smallIcon(); });
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    // rowsOf() reads geometry, which is valid only after the layout has run; hence the resize and
    // one pass of the event loop first.
    mainFrame->resize(1600, 900);
    QTest::qWait(0);

    // Three rows at the top (the command bar on its own), one column left:
    // a toolbar docked after another shares its row, whatever its side.
    using Rows = std::vector<std::vector<uint32_t>>;
    EXPECT_EQ(rowsOf(*mainFrame, Qt::TopToolBarArea),
              (Rows{{140, 141, 142}, {143, 144, 145}, {308}}));
    // Here the outer list holds columns and the inner one runs from top to bottom. The order is by
    // position and not by id, so 146 and 147 stand below 150.
    EXPECT_EQ(rowsOf(*mainFrame, Qt::LeftToolBarArea), (Rows{{148, 149, 150, 146, 147}}));

    const std::map<uint32_t, std::u16string> titles = {
        {140, u"編集ツールバー"}, {141, u"表示ツールバー"},       {142, u"イメージ編集ツールバー"},
        {143, u"線種ツールバー"}, {144, u"レイヤツールバー"},     {145, u"選択ツールバー"},
        {148, u"変形ツールバー"}, {149, u"回転コピーツールバー"}, {150, u"描画ツールバー"},
        {146, u"計測ツールバー"}, {147, u"変換ツールバー"},
    };
    for (const auto& [id, title] : titles)
        EXPECT_EQ(bar(id).windowTitle(), q(title)) << id;
    EXPECT_EQ(manager().Toolbars().size(), 12u); // and the command bar

    // Toolbar 141: eight plain buttons carrying their commands, in order.
    const std::vector<uint32_t> view = {33851, 33852, 33853, 33854, 33847, 33838, 33800, 33805};
    const QList<QAction*> viewActions = bar(141).actions();
    // Fatal, because the loop below indexes the actions by the size of the expected list.
    ASSERT_EQ(viewActions.size(), qsizetype(view.size()));
    for (size_t i = 0; i < view.size(); ++i)
        EXPECT_EQ(viewActions[qsizetype(i)]->data().toUInt(), view[i]);

    // Toolbar 140: the separators where the table has them; the two
    // trailing buttons are the program's own fly-out group buttons.
    const QList<QAction*> edit = bar(140).actions();
    ASSERT_EQ(edit.size(), 28);
    std::vector<int> separators;
    for (int i = 0; i < edit.size(); ++i)
        if (edit[i]->isSeparator())
            separators.push_back(i);
    // Seven separators among 28 actions leave 21 buttons. Positions 4 and 5 are neighbours: a
    // doubled separator in the table stays doubled.
    EXPECT_EQ(separators, (std::vector<int>{4, 5, 8, 14, 17, 20, 25}));
    // A dynamic_cast of null gives null, so this one check covers both a missing control and one
    // of another type.
    for (const uint32_t command : {34030u, 33766u})
        EXPECT_NE(dynamic_cast<CToolBarPopupGroupButton*>(bar(140).ControlWidget(command)), nullptr)
            << command;

    // Toolbars 143 and 144: the combos with their widths, then a button.
    struct Combo {
        // index is the place of the combo in the bar's action list. {143, 33803, 140, 1} reads: in
        // bar 143 the second action hosts the box of command 33803, 140 pixels wide.
        uint32_t bar, command;
        int width, index;
    };
    for (const Combo& c :
         {Combo{143, 33801, 100, 0}, Combo{143, 33803, 140, 1}, Combo{144, 33804, 100, 0}}) {
        QtComboBox* box = bar(c.bar).Combo(c.command);
        ASSERT_NE(box, nullptr) << c.command;
        EXPECT_EQ(box->width(), c.width) << c.command;
        EXPECT_EQ(bar(c.bar).widgetForAction(bar(c.bar).actions()[c.index]), box);
    }
    EXPECT_EQ(bar(143).actions()[2]->data().toUInt(), 33742u);
    EXPECT_EQ(bar(143).actions()[3]->data().toUInt(), 33808u);
    // Line type: owner-drawn; the layer box starts empty and disabled.
    EXPECT_EQ(manager().Combo(33803)->Model().Style().ownerDraw, OwnerDraw::Fixed);
    // No document has been handed over yet; RefreshLayerList() fills and enables this box once it
    // gets one.
    EXPECT_EQ(manager().Combo(33804)->count(), 0);
    EXPECT_FALSE(manager().Combo(33804)->isEnabled());

    // Small buttons: 23 × 22 with 16 × 16 images at 100 %.
    QWidget* zoom = bar(141).widgetForAction(viewActions[0]);
    ASSERT_NE(zoom, nullptr);
    // Lower bounds only, since the style or the row may stretch a button. The exact minimum size
    // for each kind is compared in the last test.
    EXPECT_GE(zoom->width(), 23);
    EXPECT_GE(zoom->height(), 22);
    EXPECT_EQ(bar(141).iconSize(), QSize(16, 16));
}

TEST_F(ToolbarManagerTest, GetToolBarAndFindManager)
{
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    CkExMFCToolBar* select = manager().GetToolBar(145);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->windowTitle(), q(u"選択ツールバー"));
    // An id without a toolbar gives null. bar() would report that as a failure, so absent ids are
    // asked of the manager directly.
    EXPECT_EQ(manager().GetToolBar(151), nullptr);
    EXPECT_EQ(manager().GetToolBar(0), nullptr);
    // A toolbar is a pane of the frame by its id.
    EXPECT_EQ(CkExMDIFrameWnd::GetFramePane(*mainFrame, 145), select);
    CkExMDIFrameWnd::ToggleFramePane(*mainFrame, 145);
    EXPECT_TRUE(select->isHidden());
    EXPECT_EQ(CkExToolBarManager::FindManager(select), &manager());
    // Null is a valid argument: with no toolbar to look for, the frame's manager is still the
    // answer.
    EXPECT_EQ(CkExToolBarManager::FindManager(nullptr), &manager());
    // Every toolbar of the frame is listed, the command bar too.
    EXPECT_EQ(CkExToolBarManager::FindManager(mainFrame->CommandBar()), &manager());
    EXPECT_EQ(manager().GetToolBar(308), mainFrame->CommandBar());
    EXPECT_EQ(select->Manager(), &manager());
    // Group 173 belongs to the fly-out button of command 34030, and that command is also the first
    // of its four entries. An unknown group gives an empty list.
    EXPECT_EQ(manager().GroupDescriptors(173).size(), 4u);
    EXPECT_EQ(manager().GroupDescriptors(173)[0].command, 34030u);
    EXPECT_TRUE(manager().GroupDescriptors(174).empty());
}

TEST_F(ToolbarManagerTest, StateSurvivesARestartOfTheSameLayoutVersionOnly)
{
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    bar(149).hide();
    // For a toolbar the window already has, addToolBar() only moves it. The hide and the move
    // change two different parts of the state, and both must come back.
    mainFrame->addToolBar(Qt::BottomToolBarArea, &bar(141));
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_TRUE(bar(149).isHidden());
    EXPECT_EQ(mainFrame->toolBarArea(&bar(141)), Qt::BottomToolBarArea);
    // The fallback of 0 is no valid stamp here, so a missing entry fails as well as a wrong one.
    EXPECT_EQ(applicationProfile().getInt(u"LastState", u"Version", 0), 20130610);

    // A state saved by another layout is ignored: the default layout shows,
    // and closing saves it stamped with this version.
    closeFrame();
    // Written while no frame exists: a close after this point would stamp the current version over
    // it before the next start could read the old one.
    ASSERT_TRUE(applicationProfile().writeInt(u"LastState", u"Version", 20100401));
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    EXPECT_FALSE(bar(149).isHidden());
    EXPECT_EQ(mainFrame->toolBarArea(&bar(141)), Qt::TopToolBarArea);
    // The second restart shows that the close replaced the rejected state. Had the old stamp
    // stayed, the version check below would fail.
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(applicationProfile().getInt(u"LastState", u"Version", 0), 20130610);
    EXPECT_FALSE(bar(149).isHidden());
    EXPECT_EQ(mainFrame->toolBarArea(&bar(141)), Qt::TopToolBarArea);
}

namespace {

// Syncs from the n-th on fail, as if the program had been killed there:
// every write that would have come later never reaches the file.
int syncCalls = 0;
// With 2 here, the first sync returns 0 and the second and all later ones return -1. The call
// counter runs on by itself, so it must be zeroed before each save.
int killedAtSync = 0;
int syncUntilKilled(int)
{
    return ++syncCalls >= killedAtSync ? -1 : 0;
}

} // namespace

// Closing saves the arrangement, the docking state and the fixed-position
// flag; a kill anywhere in that save leaves the file with the old three or
// the new three, never the section of one gone.
TEST_F(ToolbarManagerTest, AKillDuringTheSaveLeavesTheOldArrangementOrTheNew)
{
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    const ProfileStore profile = applicationProfile();
    (void)manager().DropButton(140, 0, 141, 0, false);
    // This save is the baseline. Both parts are loaded back from the profile, so later comparisons
    // set loaded values against loaded values.
    ASSERT_TRUE(manager().SaveBarState(profile));
    const std::optional<ToolbarButtonLayout> oldButtons = LoadToolbarButtons(profile);
    const std::optional<std::vector<uint8_t>> oldState = LoadToolbarState(profile);
    ASSERT_TRUE(oldButtons && oldState);
    const std::filesystem::path file = profile.path();
    std::string oldFile;
    {
        std::ifstream in(file, std::ios::binary);
        // Binary here and when writing back, so that each round starts from exactly the same
        // bytes.
        oldFile.assign(std::istreambuf_iterator<char>(in), {});
    }

    (void)manager().DropButton(141, 0, 142, 0, false);
    // Each saved part must differ from the baseline: the buttons by the drop, the docking state by
    // this hide, the flag by going from 0 to 1. A part left equal could not show a mixture of old
    // and new.
    bar(149).hide();
    SetToolbarFixPos(1);
    const std::vector<ToolbarContents> newButtons = manager().CaptureLayout().toolbars;
    // Taken once before the loop. Nothing may move a toolbar from here on, or the stored bytes
    // would no longer equal these.
    const QByteArray newBytes = mainFrame->saveState();
    const std::vector<uint8_t> newState(newBytes.begin(), newBytes.end());
    // Guards against a drop that changed nothing, which would make the old and the new arrangement
    // the same.
    ASSERT_NE(newButtons, oldButtons->toolbars);

    // Moves the kill one sync later each round and ends with the first save that gets through, so
    // each sync of a save is tried as the point of failure.
    for (killedAtSync = 1;; ++killedAtSync) {
        // The temporary stream is closed at the end of this statement, so the old file is complete
        // on disk before the save begins.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << oldFile;
        syncCalls = 0;
        setProfileSyncFunction(syncUntilKilled);
        const bool saved = manager().SaveBarState(profile);
        // Taken off right after the save, before an assertion can leave the test with the failing
        // function still in place for the closing save.
        setProfileSyncFunction(nullptr);
        const std::optional<ToolbarButtonLayout> buttons = LoadToolbarButtons(profile);
        const std::optional<std::vector<uint8_t>> state = LoadToolbarState(profile);
        ASSERT_TRUE(buttons && state) << "killed at sync " << killedAtSync;
        // The fallback of -1 equals neither flag value, so a lost flag makes both isOld and isNew
        // false.
        const bool isOld = buttons->toolbars == oldButtons->toolbars && *state == *oldState &&
                           profile.getInt(u"MFCToolBarParameters", u"FixPos", -1) == 0;
        const bool isNew = buttons->toolbars == newButtons && *state == newState &&
                           profile.getInt(u"MFCToolBarParameters", u"FixPos", -1) == 1;
        EXPECT_TRUE(isOld || isNew) << "killed at sync " << killedAtSync;
        if (saved)
            break;
    }
    // A save with two syncs fails at 1 and 2 and gets through at 3. Saving the three parts in
    // separate writes would need more syncs and push the number past the limit.
    EXPECT_LE(killedAtSync, 3); // the file and its folder: one write
}

TEST_F(ToolbarManagerTest, ButtonClickRunsItsCommandAndADisabledOneIsDisabled)
{
    SetToolbarIconSource([](uint32_t) { return smallIcon(); });
    std::vector<uint32_t> ran;
    bool zoomInEnabled = false;
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    mainFrame->resize(1600, 900);
    mainFrame->AddCommand(
        ID_ZOOM_ALL, [&ran] { ran.push_back(ID_ZOOM_ALL); }, [] { return true; });
    mainFrame->AddCommand(
        ID_ZOOM_IN, [&ran] { ran.push_back(ID_ZOOM_IN); },
        [&zoomInEnabled] { return zoomInEnabled; });
    // Applies the rules at once instead of waiting for the idle update, so the enabled states
    // below are already settled.
    manager().UpdateCommandStates();
    QTest::qWait(0);

    QAction* zoomAll = bar(141).CommandAction(ID_ZOOM_ALL);
    QAction* zoomIn = bar(141).CommandAction(ID_ZOOM_IN);
    ASSERT_NE(zoomAll, nullptr);
    ASSERT_NE(zoomIn, nullptr);
    QWidget* allButton = bar(141).widgetForAction(zoomAll);
    QWidget* inButton = bar(141).widgetForAction(zoomIn);
    ASSERT_TRUE(allButton && allButton->isVisible());
    ASSERT_TRUE(inButton && inButton->isVisible());
    EXPECT_TRUE(allButton->isEnabled());
    EXPECT_FALSE(inButton->isEnabled());

    QTest::mouseClick(allButton, Qt::LeftButton);
    // Qt delivers no click to a disabled widget, so ran keeps its single entry.
    QTest::mouseClick(inButton, Qt::LeftButton);
    EXPECT_EQ(ran, (std::vector<uint32_t>{ID_ZOOM_ALL}));

    // The idle update follows the rule.
    zoomInEnabled = true;
    // Nothing here calls UpdateCommandStates(); the macro runs the event loop until the idle
    // update has picked up the changed flag, or fails on its timeout.
    QTRY_VERIFY(inButton->isEnabled());
    QTest::mouseClick(inButton, Qt::LeftButton);
    EXPECT_EQ(ran, (std::vector<uint32_t>{ID_ZOOM_ALL, ID_ZOOM_IN}));

    // A fly-out group button follows the same rule for the command it
    // shows: the continuous line, whose operation is taken here.
    auto* lines = dynamic_cast<CToolBarPopupGroupButton*>(bar(150).ControlWidget(ID_INPUT_LINETO));
    ASSERT_NE(lines, nullptr);
    // The operation records a run, so a click that got past the rule would show as a third entry
    // in ran. The wait after the click gives a queued command time to arrive.
    mainFrame->AddCommand(
        ID_INPUT_LINETO, [&ran] { ran.push_back(ID_INPUT_LINETO); }, [] { return false; });
    manager().UpdateCommandStates();
    EXPECT_FALSE(lines->CommandEnabled());
    QTest::mouseClick(lines, Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(ToolbarManagerTest, ComboChoiceSendsItsCommandAndShowsTheCurrentSetting)
{
    // Set before the frame is made, since the combos take their first selection from these
    // options.
    Options().MparamDrawSettings.widthClass = 5;
    Options().MparamDrawSettings.lineType = 2;
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    EXPECT_EQ(manager().ComboSelection(33801), 5);
    // The setting counts from 0 and the label from 1: class 5 shows as W06.
    EXPECT_EQ(manager().Combo(33801)->currentText(), QStringLiteral("W06"));
    EXPECT_EQ(manager().ComboSelection(33803), 2);
    // -1 has two meanings: the layer box exists but has no entry to select, while 140 is the id of
    // a toolbar and not the command of a combo.
    EXPECT_EQ(manager().ComboSelection(33804), -1);
    EXPECT_EQ(manager().ComboSelection(140), -1);

    std::vector<uint32_t> ran;
    // Both combos are recorded, so a command sent by the wrong box would show up in ran too.
    for (uint32_t command : {33801u, 33803u})
        mainFrame->AddCommand(
            command, [&ran, command] { ran.push_back(command); }, nullptr);
    QtComboBox* width = manager().Combo(33801);
    width->setFocus();
    // One key press moves the selection from 5 to 6 and must send the command exactly once.
    QTest::keyClick(width, Qt::Key_Down);
    EXPECT_EQ(ran, (std::vector<uint32_t>{33801}));
    EXPECT_EQ(manager().ComboSelection(33801), 6);
    // The program's own selection sends nothing.
    Options().MparamDrawSettings.widthClass = 1;
    manager().SelectCurrentLineWidth();
    EXPECT_EQ(manager().ComboSelection(33801), 1);
    EXPECT_EQ(ran.size(), 1u);

    // The layer box lists the document's layers.
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 200, 100);
    manager().RefreshLayerList(doc.get());
    EXPECT_EQ(manager().Combo(33804)->count(), doc->layerCount);
    EXPECT_TRUE(manager().Combo(33804)->isEnabled());
    EXPECT_EQ(manager().ComboSelection(33804), 0);
    // Clears the box while the document still lives. doc is destroyed at the end of the test,
    // before TearDown() releases the frame.
    manager().RefreshLayerList(nullptr);
    EXPECT_EQ(manager().Combo(33804)->count(), 0);
}

TEST_F(ToolbarManagerTest, FixedPositionKeepsEveryToolbarInPlace)
{
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    // The default table does not hold the command bar, which is why that one is checked
    // separately.
    for (const DefaultToolbar& table : DefaultToolbars())
        EXPECT_TRUE(bar(table.id).isMovable()) << table.id;
    EXPECT_FALSE(mainFrame->CommandBar()->isMovable()); // never
    SetToolbarFixPos(1);
    ASSERT_NO_FATAL_FAILURE(restart()); // stores "FixPos" 1
    EXPECT_EQ(applicationProfile().getInt(u"MFCToolBarParameters", u"FixPos", 0), 1);
    closeFrame();
    // The order matters: after the close, so that 0 is not what gets stored, and before the new
    // frame, so that the 1 found below can only have come from the profile.
    SetToolbarFixPos(0);
    ASSERT_NO_FATAL_FAILURE(createFrame(paths)); // reads it back
    EXPECT_EQ(ToolbarFixPos(), 1);
    for (CkExMFCToolBar* tb : manager().Toolbars())
        EXPECT_FALSE(tb->isMovable()) << tb->Id();
    // Leaving the mode frees the toolbars, but not the command bar.
    SetToolbarFixPos(0);
    // The toolbars already exist and no new frame is made here, so the changed flag has to be
    // brought to them by this call.
    manager().ApplyFixedPosition();
    for (const DefaultToolbar& table : DefaultToolbars())
        EXPECT_TRUE(bar(table.id).isMovable()) << table.id;
    EXPECT_FALSE(mainFrame->CommandBar()->isMovable());
}

TEST_F(ToolbarManagerTest, EscapeInAToolbarEditBoxReachesTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    // The second value picks the kind of control, as the casts below show: 0x2 an edit box, 0x1 a
    // combo, 0x3 a label.
    static constexpr ToolbarDescriptor kEdits[] = {{40002, 0x2}, {40001, 0x1}, {251, 0x3}};
    auto* tb = new CkExMFCToolBar(QStringLiteral("入力"), mainFrame.get());
    tb->SetId(160);
    EXPECT_EQ(tb->Manager(), &manager()); // listed as it was made
    ASSERT_TRUE(tb->LoadButtons(kEdits));
    mainFrame->addToolBar(Qt::TopToolBarArea, tb);
    int escapes = 0;
    auto* accel = new QAction(mainFrame.get());
    accel->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(accel, &QAction::triggered, [&escapes] { ++escapes; });
    // A shortcut works only once its action belongs to a widget; with the frame as that widget it
    // is live throughout the window.
    mainFrame->addAction(accel);
    QTest::qWait(0);

    auto* edit = qobject_cast<QLineEdit*>(tb->ControlWidget(40002));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->width(), 46);
    auto* combo = qobject_cast<QComboBox*>(tb->ControlWidget(40001));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEditable()); // a drop-down
    auto* label = qobject_cast<QLabel*>(tb->ControlWidget(251));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(q(u"コマンドライン")));

    // Window shortcuts and keyboard focus need the active window, so this comes before setFocus().
    mainFrame->activateWindow();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    // An editable combo takes its keys in an inner line edit. lineEdit() is null for any other
    // combo, hence the fatal check above.
    combo->lineEdit()->setFocus();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 2);
}

TEST_F(ToolbarManagerTest, ResetRestoresTheDescriptorList)
{
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    CkExMFCToolBar& view = bar(141);
    const QList<QAction*> before = view.actions();
    // Removing one action and adding another leaves the count at 8, so the count alone could not
    // show a restore. The commands at places 2 and 7, the two spots disturbed, are compared as
    // well.
    view.removeAction(before[2]);
    view.addAction(QStringLiteral("追加"));
    ASSERT_TRUE(view.CanBeRestored());
    ASSERT_TRUE(view.RestoreOriginalState());
    const QList<QAction*> after = view.actions();
    ASSERT_EQ(after.size(), 8);
    EXPECT_EQ(after[2]->data().toUInt(), 33853u);
    EXPECT_EQ(after[7]->data().toUInt(), 33805u);
    // A toolbar never filled has nothing to restore.
    CkExMFCToolBar empty(QStringLiteral("空"), nullptr);
    EXPECT_FALSE(empty.CanBeRestored());
    EXPECT_FALSE(empty.RestoreOriginalState());
    // An empty table is refused, so it cannot turn the toolbar into one that has something to
    // restore.
    EXPECT_FALSE(empty.LoadButtons({}));
}

TEST_F(ToolbarManagerTest, GroupButtonsAndIconsComeFromTheirHooks)
{
    std::vector<std::pair<uint32_t, uint32_t>> made;
    // Set before the frame is made, because the factory is asked while the toolbars are being
    // filled. Each request is recorded before the answer, so a refused group is listed too.
    SetGroupButtonFactory([&made](QToolBar& owner, uint32_t command, uint32_t group) -> QWidget* {
        made.emplace_back(command, group);
        if (group == 166)
            return nullptr; // this one cannot be made: a separator
        // The owner becomes the Qt parent and deletes the button with itself.
        return new QToolButton(&owner);
    });
    SetToolbarIconSource(
        [](uint32_t command) { return command == ID_ZOOM_ALL ? smallIcon() : QIcon(); });
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));

    const QList<QAction*> draw = bar(150).actions();
    // Eight actions: the seven groups from 33522 to 33664 and the plain 33610. The refused group
    // keeps its place as a separator, so the positions of the others do not shift.
    ASSERT_EQ(draw.size(), 8);
    EXPECT_NE(bar(150).ControlWidget(33522), nullptr);
    EXPECT_EQ(bar(150).widgetForAction(draw[0]), bar(150).ControlWidget(33522));
    EXPECT_EQ(draw[4]->data().toUInt(), 33610u); // a plain button between them
    EXPECT_TRUE(draw[7]->isSeparator());         // group 166 was not made
    EXPECT_EQ(bar(150).ControlWidget(33664), nullptr);
    // Compared in the order of the requests, toolbar by toolbar; the first two pairs are the
    // trailing buttons of toolbar 140.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {34030, 173}, {33766, 171}, {33744, 170}, {33376, 167}, {57634, 168},
        {33369, 169}, {33522, 161}, {33541, 163}, {33561, 162}, {33580, 164},
        {33590, 165}, {33620, 172}, {33664, 166}};
    EXPECT_EQ(made, expected);

    QAction* zoomAll = bar(141).CommandAction(ID_ZOOM_ALL);
    QAction* zoomIn = bar(141).CommandAction(ID_ZOOM_IN);
    EXPECT_FALSE(zoomAll->icon().isNull());
    EXPECT_TRUE(zoomIn->icon().isNull());
    EXPECT_FALSE(zoomIn->text().isEmpty()); // shown instead of an icon
}

TEST_F(ToolbarManagerTest, ContextMenuListsTheToolbarsAndResets)
{
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    CkExMFCToolBar& view = bar(141);
    view.removeAction(view.actions()[0]);
    // The event carries the same point twice, in the toolbar's own coordinates and on the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), view.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&view, &event);
    QMenu* menu = nullptr;
    // The condition is evaluated again until a menu is up, and the assignment in it leaves menu
    // set for the code below.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QStringList texts;
    QAction* reset = nullptr;
    for (QAction* a : menu->actions()) {
        texts << a->text();
        if (a->text() == q(u"リセット"))
            reset = a;
    }
    EXPECT_TRUE(texts.contains(q(u"選択ツールバー")));
    EXPECT_TRUE(texts.contains(q(u"描画ツールバー")));
    ASSERT_NE(reset, nullptr);
    // Triggers the action without a mouse. The menu is then closed by hand, as trigger() does not
    // dismiss it.
    reset->trigger();
    menu->close();
    EXPECT_EQ(view.actions().size(), 8);
    EXPECT_EQ(view.actions()[0]->data().toUInt(), uint32_t(ID_ZOOM_ALL));
}

TEST_F(ToolbarManagerTest, ControlButtonsNoticeTheOwnerAndIconSizesFollowTheKind)
{
    ASSERT_NO_FATAL_FAILURE(createFrame(paths));
    std::vector<std::pair<uint32_t, uint32_t>> notices;
    // Set before LoadButtons(), as the notices come while the buttons are being made.
    manager().controlNotice = [&notices](CkExMFCToolBar& tb, uint32_t command) {
        notices.emplace_back(tb.Id(), command);
    };
    static constexpr ToolbarDescriptor kControls[] = {{57600, 0}, {40001, 0x1}, {40002, 0x2},
                                                      {0, 0},     {252, 0x3},   {40003, 0x4}};
    auto* tb = new CkExMFCToolBar(QStringLiteral("部品"), mainFrame.get());
    // The id must be set before the loading, since each notice reports it through tb.Id().
    tb->SetId(159);
    ASSERT_TRUE(tb->LoadButtons(kControls));
    // Only the four entries with a control kind are announced, in table order; 57600 and the {0,
    // 0} entry pass silently.
    EXPECT_EQ(notices, (std::vector<std::pair<uint32_t, uint32_t>>{
                           {159, 40001}, {159, 40002}, {159, 252}, {159, 40003}}));
    // The hosted control's slot takes the owner's control.
    QWidget* slot = tb->ControlWidget(40003);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->objectName(), QStringLiteral("40003"));
    ASSERT_NE(slot->layout(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(tb->ControlWidget(252))->text(), QStringLiteral("D>"));

    struct Kind {
        int32_t kind;
        QSize image, button;
    };
    // Kind 0 comes last, so the small sizes are checked as a real change back from 48 × 48. The
    // margin around the image is not constant (34 − 24 = 10, 69 − 48 = 21), so each button size is
    // listed in full.
    for (const Kind& k :
         {Kind{1, {24, 24}, {34, 34}}, Kind{2, {48, 48}, {69, 69}}, Kind{0, {16, 16}, {23, 22}}}) {
        manager().RefreshImages(k.kind);
        EXPECT_EQ(bar(141).iconSize(), k.image) << k.kind;
        QWidget* zoom = bar(141).widgetForAction(bar(141).CommandAction(ID_ZOOM_ALL));
        EXPECT_EQ(zoom->minimumSize(), k.button) << k.kind;
    }
}
