// The main frame's own input, through a real frame offscreen: double
// clicks on the indicator panes, the unit menu on the unit pane, the side
// buttons through the keyboard map's records, Shift reaching the active
// view from wherever the focus is, and wheel turns outside the view.
#include <algorithm>
#include <functional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "app/main_frame_dialogs.h"
#include "app/main_frame_input.h"
#include "dialogs/model/dlg_op_color.h"
#include "environment/keyboard_map.h"
#include "environment/startup_settings.h"
#include "platform/ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

namespace {

constexpr uint8_t kPlain = kAccelVirtualKey | kAccelNoInvert;

void runUntilIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// A wheel turn as the window system delivers it: passed up the parents
// until one takes it.
void turnWheel(QWidget& over, int delta)
{
    const QPoint at = over.rect().center();
    QWheelEvent e(QPointF(at), QPointF(over.mapToGlobal(at)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    (void)QApplication::instance()->notify(&over, &e);
}

} // namespace

class FrameInputTest : public MainFrameFixture {
protected:
    SettingsPaths paths;
    std::vector<uint32_t> ran; // the commands the test's handlers took

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        std::filesystem::create_directories(paths.settingsFolder);
        createFrame(paths);
        runUntilIdle();
    }
    QLabel& pane(int index)
    {
        QLabel* label = mainFrame->StatusBar().Pane(index);
        EXPECT_NE(label, nullptr);
        return *label;
    }
    // A handler that notes `command`.
    void record(uint32_t command)
    {
        mainFrame->AddCommand(
            command, [this, command] { ran.push_back(command); }, nullptr);
    }
    DocumentWindow& openDocument(int32_t vectorMode = 0)
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = vectorMode;
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        runUntilIdle();
        return *window;
    }
};

// Without a document the scale pane shows 1/1; each double click on the
// conversion pane switches its text at the next update, whatever value
// the option held.
TEST_F(FrameInputTest, ConversionPaneDoubleClickSwitchesCadAndMap)
{
    EXPECT_EQ(pane(4).text(), QStringLiteral("尺度 1/1"));
    struct Case {
        int32_t mode;
        const char16_t* before;
        const char16_t* after;
    };
    const Case cases[] = {
        {0, u"変換モード CAD", u"変換モード MAP"},
        {1, u"変換モード MAP", u"変換モード CAD"},
        {2, u"変換モード CAD", u"変換モード MAP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Options().Convert.mode = c.mode;
        runUntilIdle();
        EXPECT_EQ(pane(2).text(), q(c.before));
        QTest::mouseDClick(&pane(2), Qt::LeftButton);
        runUntilIdle();
        EXPECT_EQ(pane(2).text(), q(c.after));
        QTest::mouseDClick(&pane(2), Qt::LeftButton);
        runUntilIdle();
        EXPECT_EQ(pane(2).text(), q(c.before));
    }
}

// The selection pane asks for the other selection mode of the active
// drawing (raster without one); the scale pane for the scale settings.
TEST_F(FrameInputTest, PaneDoubleClicksPostTheirCommands)
{
    for (uint32_t command : {kSelectSwitchInRaster, kSelectSwitchInVector, kScaleSettings})
        record(command);
    QTest::mouseDClick(&pane(1), Qt::LeftButton);
    runUntilIdle();
    EXPECT_EQ(ran, (std::vector<uint32_t>{kSelectSwitchInRaster}));
    ran.clear();
    (void)openDocument(1);
    QTest::mouseDClick(&pane(1), Qt::LeftButton);
    QTest::mouseDClick(&pane(4), Qt::LeftButton);
    EXPECT_TRUE(ran.empty()) << "posted, not sent";
    runUntilIdle();
    EXPECT_EQ(ran, (std::vector<uint32_t>{kSelectSwitchInVector, kScaleSettings}));
}

// A press on the unit pane pops up the five units at the pane's left
// edge; choosing one sends its command. Other panes open nothing.
TEST_F(FrameInputTest, UnitPanePressOpensTheUnitMenu)
{
    record(kUnitCommandFirst + 3);
    QTest::mousePress(&pane(2), Qt::LeftButton);
    QTest::mouseRelease(&pane(2), Qt::LeftButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::mousePress(&pane(3), Qt::LeftButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"mm", "cm", "m", "inch", "pixel"}));
    EXPECT_EQ(menu->geometry().left(), pane(3).mapToGlobal(QPoint(0, 0)).x());
    menu->actions()[3]->trigger();
    menu->close();
    runUntilIdle();
    EXPECT_EQ(ran, (std::vector<uint32_t>{kUnitCommandFirst + 3}));
}

// The side buttons run the command of the keyboard map's record with the
// same key and modifiers; without one the press goes on as usual.
TEST_F(FrameInputTest, SideButtonsRunTheirKeyMapCommands)
{
    constexpr uint16_t kBack = 33501, kShiftBack = 33502, kForward = 33503;
    mainFrame->accelerators = {
        {kPlain, kSideButton1, kBack},
        {kPlain | kAccelShift, kSideButton1, kShiftBack},
        {kPlain | kAccelControl, kSideButton2, kForward},
        {kPlain, 'A', 33504},
    };
    for (uint32_t command : {kBack, kShiftBack, kForward})
        record(command);
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers held;
        std::vector<uint32_t> ran;
    };
    const Case cases[] = {
        {Qt::BackButton, Qt::NoModifier, {kBack}},
        {Qt::BackButton, Qt::ShiftModifier, {kShiftBack}},
        {Qt::BackButton, Qt::ControlModifier, {}},
        {Qt::ForwardButton, Qt::ControlModifier, {kForward}},
        {Qt::ForwardButton, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.held);
        ran.clear();
        QTest::mousePress(&pane(0), c.button, c.held);
        QTest::mouseRelease(&pane(0), c.button, c.held);
        EXPECT_EQ(ran, c.ran);
    }
}

TEST(SideButtonCommand, FlagsMustMatchExactly)
{
    const std::vector<AccelRecord> table = {
        {kAccelNoInvert, kSideButton1, 1},     // no virtual-key flag
        {kPlain | kAccelAlt, kSideButton1, 2}, // Alt
        {kPlain, kSideButton2, 0},             // no command
        {kPlain, kSideButton2, 3},             // shadowed by the one before
        {kPlain | kAccelShift | kAccelControl | kAccelAlt, kSideButton2, 4},
    };
    EXPECT_EQ(SideButtonCommand(table, kSideButton1, false, false, false), std::nullopt);
    EXPECT_EQ(SideButtonCommand(table, kSideButton1, false, false, true), 2);
    EXPECT_EQ(SideButtonCommand(table, kSideButton2, false, false, false), std::nullopt);
    EXPECT_EQ(SideButtonCommand(table, kSideButton2, true, true, true), 4);
}

// Shift reaches the active view's operation once, whether the view or
// another widget has the focus.
TEST_F(FrameInputTest, ShiftReachesTheActiveViewOnce)
{
    DocumentWindow& window = openDocument();
    HeadlessDocumentOperations& ops = operations(window.Document());
    ops.operation = 33458; // something that hears Shift
    auto* edit = new QLineEdit(&mainFrame->StatusBar());
    mainFrame->StatusBar().addWidget(edit);
    edit->show();
    mainFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainFrame.get()));
    for (QWidget* focus :
         {static_cast<QWidget*>(edit), static_cast<QWidget*>(&window.ViewWidget())}) {
        SCOPED_TRACE(focus->metaObject()->className());
        ops.shiftKeys.clear();
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyPress(focus, Qt::Key_Shift);
        QTest::keyRelease(focus, Qt::Key_Shift);
        ASSERT_EQ(ops.shiftKeys.size(), 2u);
        EXPECT_EQ(ops.shiftKeys[0].down, 1);
        EXPECT_EQ(ops.shiftKeys[1].down, 0);
    }
}

// A turn over the status bar zooms the active view (in forward, out
// backward) or scrolls it when the "Wheel" option says so; while the view
// blocks the wheel, turns over the bar or over the view itself do nothing.
TEST_F(FrameInputTest, WheelOutsideTheViewReachesIt)
{
    DocumentWindow& window = openDocument();
    FsViewWidget& widget = window.ViewWidget();
    CFsView& view = widget.View();
    Options().General.wheelScrolls = 0;
    const double start = view.zoom;
    turnWheel(pane(0), 120);
    EXPECT_DOUBLE_EQ(view.zoom, start * 1.4);
    EXPECT_EQ(view.wheelPoint.x, pane(0).mapToGlobal(pane(0).rect().center()).x());
    turnWheel(pane(0), -120);
    EXPECT_DOUBLE_EQ(view.zoom, start);

    turnWheel(pane(0), 120);
    turnWheel(pane(0), 120);
    const double zoomed = view.zoom;
    Options().General.wheelScrolls = 1;
    widget.ScrollTo({0, 0});
    const DcPoint before = widget.ScrollPosition();
    turnWheel(pane(0), -120);
    EXPECT_EQ(view.zoom, zoomed);
    EXPECT_GT(widget.ScrollPosition().y, before.y);

    Options().General.wheelScrolls = 0;
    view.wheelBlocked = 1;
    for (QWidget* over : {static_cast<QWidget*>(&pane(0)), widget.viewport()}) {
        turnWheel(*over, 120);
        EXPECT_EQ(view.zoom, zoomed);
    }
    view.wheelBlocked = 0;
    turnWheel(*widget.viewport(), 120);
    EXPECT_DOUBLE_EQ(view.zoom, zoomed * 1.4);
}

// The colour command: a new background is announced, kept by the running
// program as the colour table was built, and read by the next start.
TEST_F(FrameInputTest, ColourCommandKeepsANewBackgroundForTheNextStart)
{
    ASSERT_EQ(Options().DrawColors.printColorMode, 0);
    dialogs.Queue(DialogKind::OpColor, {{{"background", 1.0}, {"guide", 3.0}}, kIdOk});
    ASSERT_TRUE(mainFrame->OnCommand(kOptionColour));
    EXPECT_EQ(mainFrame->lastCommand, kOptionColour);
    EXPECT_EQ(Options().DrawColors.printColorMode, 0);
    EXPECT_EQ(Options().DrawColors.constructionColorIndex, 6);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    OptionValues next;
    LoadFrameSettings(paths, next);
    EXPECT_EQ(next.DrawColors.printColorMode, 1);
    EXPECT_EQ(next.DrawColors.constructionColorIndex, 12) << "OK writes no other colour";
}

// The work folder: chosen from the current one, kept with a separator and
// written at once; Cancel keeps it.
TEST_F(FrameInputTest, WorkFolderCommandTakesTheChosenFolder)
{
    Options().General.workDirectory = u"/before/";
    QStringList starts;
    std::optional<QString> answer = QStringLiteral("/chosen/folder");
    const FolderChooser kept = WorkFolderChooser();
    WorkFolderChooser() = [&](QWidget*, const QString& start) {
        starts << start;
        return answer;
    };
    ASSERT_TRUE(mainFrame->OnCommand(kOptionWorkFolder));
    EXPECT_EQ(mainFrame->lastCommand, kOptionWorkFolder);
    EXPECT_EQ(Options().General.workDirectory, u"/chosen/folder/");
    answer.reset();
    ASSERT_TRUE(mainFrame->OnCommand(kOptionWorkFolder));
    WorkFolderChooser() = kept;
    EXPECT_EQ(starts, (QStringList{"/before/", "/chosen/folder/"}));
    EXPECT_EQ(Options().General.workDirectory, u"/chosen/folder/");
    OptionValues next;
    LoadFrameSettings(paths, next);
    EXPECT_EQ(next.General.workDirectory, u"/chosen/folder/");
}

// The keyboard-map editor: Ctrl+Shift+K given to a command and OK write
// the map, which its reader reads back with the right flags; Cancel
// writes nothing.
TEST_F(FrameInputTest, KeyMapEditorWritesTheMapOnOkOnly)
{
    const std::filesystem::path mapFile = paths.settingsFolder / kKeyboardMapName;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        QString shown;
        onDialog([&](QDialog& dialog) {
            auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("commands"));
            ASSERT_NE(list, nullptr);
            QList<QTreeWidgetItem*> items;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                if (item->data(0, Qt::UserRole).toUInt() == ID_ZOOM_IN)
                    items << item;
                // Named as the menus name them, never by the internal id.
                EXPECT_FALSE(item->text(0).startsWith(QStringLiteral("ID_")))
                    << item->text(0).toStdString();
                if (item->data(0, Qt::UserRole).toUInt() == ID_EDIT_REDO)
                    EXPECT_EQ(item->text(0), QString::fromUtf16(u"編集 › リドゥ"));
            }
            ASSERT_EQ(items.size(), 1);
            list->setCurrentItem(items[0]);
            auto* key = dialog.findChild<QComboBox*>(QStringLiteral("key"));
            key->setCurrentIndex(key->findData(uint16_t('K')));
            dialog.findChild<QCheckBox*>(QStringLiteral("shift"))->setChecked(true);
            dialog.findChild<QCheckBox*>(QStringLiteral("ctrl"))->setChecked(true);
            dialog.findChild<QPushButton*>(QStringLiteral("assign"))->click();
            shown = items[0]->text(1);
            auto* box = dialog.findChild<QDialogButtonBox*>();
            box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        ASSERT_TRUE(mainFrame->OnCommand(kOptionKeyMap));
        EXPECT_EQ(mainFrame->lastCommand, kOptionKeyMap);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Shift+Ctrl+K"))) << shown.toStdString();
        ASSERT_EQ(std::filesystem::exists(mapFile), ok);
    }
    CkProfileIdInfo commands;
    (void)commands.Load();
    CkProfileMenuKey map;
    map.Commands = &commands;
    map.Path = mapFile;
    map.Load();
    const AccelRecord expected{kPlain | kAccelShift | kAccelControl, 'K', uint16_t(ID_ZOOM_IN)};
    EXPECT_EQ(std::ranges::count(map.FileRecords(), expected), 1);
}

// The frame's own chooser is a directory dialog opening in the folder it
// is given, answering with the folder picked.
TEST_F(FrameInputTest, WorkFolderChooserPicksADirectory)
{
    const std::filesystem::path start = dir / "start", target = dir / "start" / "target";
    std::filesystem::create_directories(target);
    const QString startText = QString::fromStdString(start.string());
    const QString targetText = QString::fromStdString(target.string());
    for (const bool ok : {true, false}) {
        onDialog([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->fileMode(), QFileDialog::Directory);
            EXPECT_EQ(files->directory().absolutePath(), startText);
            files->selectFile(targetText);
            if (ok)
                dialog.accept(); // the file dialog's own check of the choice
            else
                dialog.reject();
        });
        const std::optional<QString> chosen = WorkFolderChooser()(mainFrame.get(), startText);
        if (ok) {
            ASSERT_TRUE(chosen.has_value());
            EXPECT_EQ(QDir(*chosen).absolutePath(), targetText);
        } else {
            EXPECT_FALSE(chosen.has_value());
        }
    }
}
