// The main frame's menus and keys against what the document can do: every
// command on the real menu bar is enabled exactly when a hand-made table
// says and then reaches a handler; Escape leaves a selection and Insert
// cycles the point mode from the keys; a key whose command nobody takes
// does nothing; the image turn and the resize run through their dialogs'
// models and undo gives the drawing back.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "app/prn_preview_dialog.h"
#include "app/qt_accelerators.h"
#include "app/qt_document_frame.h"
#include "document/doc_open.h"
#include "entities/line.h"
#include "environment/keyboard_map.h"
#include "platform/ui.h"
#include "tests/app/main_frame_fixture.h"

namespace {

constexpr uint32_t kWidth = 60; // the sheet of 6 × 4 mm at 10 pixels per mm
constexpr uint32_t kHeight = 40;
constexpr double kDpi = 254;

// Every command on a menu item, submenus included, with its action.
void collectMenuCommands(QMenu& menu, std::map<uint32_t, QAction*>& found)
{
    // The frame refreshes the items as the menu opens.
    emit menu.aboutToShow();
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            collectMenuCommands(*sub, found);
            if (CommandOf(*action) == 0)
                continue;
        }
        if (const uint32_t command = CommandOf(*action); command != 0)
            found[command] = action;
    }
}

// A 180-degree turn of the model, by hand.
BitModel turnedHalf(const BitModel& m)
{
    BitModel t(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            t.at(m.columns - 1 - x, m.rows - 1 - y) = m.at(x, y);
    return t;
}

} // namespace

class MenuCommandsTest : public MainFrameFixture {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    SettingsPaths paths;
    DocumentApp savedApp;
    int painted = 0;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        previousUi = installUiServices(&messages);
        setSettingsFolder(dir / "settings");
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        savedApp = docApp();
        docApp().clipboardKind = 0;
        docApp().pointMode = 2;
    }
    void TearDown() override
    {
        releaseFrame();
        installUiServices(previousUi);
        setSettingsFolder({});
        docApp().clipboardKind = savedApp.clipboardKind;
        docApp().pointMode = savedApp.pointMode;
        docApp().firstNewDone = savedApp.firstNewDone;
        DocObjectTest::TearDown();
    }

    void create()
    {
        createFrame(paths);
        docApp().firstNewDone = true; // New asks for its page, as the user's does
        // Dialogs of the application that would wait for a user.
        app->runOpenDialog = [](OpenFileRequest&) { return false; };
        app->runPrintSetupDialog = [](QPrinter&) {};
        app->runPrintDialog = [](QPrinter&) { return false; };
        app->runPrintPreview = [](QPrintPreviewDialog&) {};
        app->runActualSizePreview = [](PrnPreviewDialog&) {};
        app->openUrl = [](const QUrl&) { return true; };
    }

    // ORs the model into the layer's image; nothing stays selected.
    void paint(CFsDoc& doc, int32_t layer, const BitModel& m)
    {
        const std::string name = "paint" + std::to_string(painted++) + ".tif";
        writeTiff(path(name), m, kDpi, kDpi);
        ASSERT_EQ(doc.Layer(layer).PasteFileFloating(u16(name)), 1);
        ASSERT_EQ(doc.Layer(layer).CancelSelection(), 1);
        doc.Layer(layer).blank = 0;
    }

    // A drawing of 6 × 4 mm at 254 dpi (60 × 40 pixels): an L of pixels
    // on layer 0 that tells every turn apart, a dot on layer 1.
    std::unique_ptr<CFsDoc> smallDocument(BitModel& layer0, BitModel& layer1)
    {
        auto doc = std::make_unique<CFsDoc>();
        doc->resolutionX = doc->resolutionY = kDpi;
        doc->pixelsPerMmX = doc->pixelsPerMmY = kDpi / 25.4;
        doc->paperIndex = kPaperUser;
        doc->orientation = 1;
        doc->userWidth = kWidth / 10;
        doc->userHeight = kHeight / 10;
        doc->UpdateSheetSize();
        EXPECT_TRUE(doc->AllocLayerTable());
        EXPECT_EQ(doc->Layer(0).CreateBlankImage(kWidth, kHeight, kDpi, kDpi), 1);
        EXPECT_TRUE(doc->CreateMissingLayers());
        layer0 = BitModel(kHeight, kWidth);
        for (uint32_t x = 4; x < 20; ++x)
            layer0.at(x, 3) = 1;
        for (uint32_t y = 3; y < 12; ++y)
            layer0.at(4, y) = 1;
        layer1 = BitModel(kHeight, kWidth);
        layer1.at(50, 30) = 1;
        paint(*doc, 0, layer0);
        paint(*doc, 1, layer1);
        doc->activeLayer = 0;
        doc->MakeEngineLayerCurrent(0);
        doc->screenFactor = 0.1;
        return doc;
    }

    std::unique_ptr<CFsDoc> smallDocument()
    {
        BitModel a, b;
        return smallDocument(a, b);
    }

    void addLine(CFsDoc& doc, double y)
    {
        auto l = std::make_unique<CKRVLine>();
        l->start = {1, y};
        l->end = {5, y};
        EXPECT_NE(doc.Root().AppendEntity(std::move(l), 1), 0);
    }

    BitModel pixels(CFsDoc& doc, int32_t layer)
    {
        BitModel m = whole(doc.Layer(layer));
        doc.MakeEngineLayerCurrent(doc.activeLayer);
        return m;
    }

    void installBuiltInKeys()
    {
        (void)InstallAccelerators(
            *mainFrame, CjxKeyManager::BuiltInShortcuts(),
            [this](uint16_t command) { (void)mainFrame->OnKeyCommand(command); });
    }
    FsViewWidget& activeView()
    {
        mainFrame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(mainFrame.get()));
        return mainFrame->ActiveDocumentWindow()->ViewWidget();
    }
};

// The hand-made table of every command the menus hold: whether its rule
// enables it with a raster drawing whose whole image is selected, and with
// the same drawing in vector mode with its two lines selected. No drawing
// has been saved, nothing is on the clipboard, nothing is undone yet, no
// backup or recent file exists and the raster batch editor is not there.
struct MenuCase {
    uint32_t command;
    bool raster;
    bool vector;
};

constexpr MenuCase kMenuCases[] = {
    // File
    {ID_FILE_NEW, true, true},
    {ID_FILE_OPEN, true, true},
    {ID_FILE_CLOSE, true, true},
    {ID_FILE_CLOSEALL, true, true},
    {ID_FILE_SAVE, false, false}, // no file yet
    {ID_FILE_SAVE_AS, true, true},
    {ID_CONVERT_SINGLE, true, true},
    {ID_SAVE_TMP, true, true},
    {ID_LOAD_TMP, false, false},
    {ID_FILE_PRINT_SETUP, true, true},
    {ID_RASTBATCH_EDIT, false, false},
    {CMD_FILE_MRU_FILE1, false, false},
    {ID_APP_EXIT, true, true},
    // Edit
    {ID_EDIT_UNDO, false, false},
    {ID_EDIT_REDO, false, false},
    {ID_EDIT_CUT, true, true},
    {ID_EDIT_COPY, true, true},
    {ID_EDIT_PASTE, false, false},
    {ID_EDIT_DELETE, true, true},
    {ID_EDIT_ROTATE_90L, true, true},
    {ID_EDIT_ROTATE_90R, true, true},
    {ID_EDIT_REVER_UL, true, true},
    {ID_EDIT_REVER_LR, true, true},
    {ID_EDIT_REVER_UL_ENT, true, true},
    {ID_EDIT_REVER_LR_ENT, true, true},
    {ID_SELECT_ALL, true, true},
    {ID_SELECT_CLEAR, true, true},
    {CMD_SELECT_VIEWER_AREA, true, false},
    {CMD_SELECT_ADD_MODE, false, true},    // the whole image lifted: no black pixels left
    {CMD_SELECT_REMOVE_MODE, true, false}, // the raster selection
    {CMD_SELECT_CUT_MODE, true, true},
    {CMD_POINT_MODE_FIRST, true, true},
    {CMD_POINT_MODE_FIRST + 1, true, true},
    {CMD_POINT_MODE_FIRST + 2, true, true},
    {CMD_POINT_MODE_LAST, true, true},
    // View
    {ID_ZOOM_ALL, true, true},
    {ID_ZOOM_IN, true, true},
    {ID_ZOOM_OUT, true, true},
    {ID_VIEW_REDRAW, true, true},
    {ID_VIEW_GUIDE, false, false}, // no guide lines
    {ID_VIEW_STATUS_BAR, true, true},
    {CMD_VIEW_FULL_SCREEN, true, true},
    // Raster
    {ID_MODIFY_AREA, true, false},
    {ID_EDIT_V2R, false, true},
    {ID_EDIT_EDGE, true, false},
    {ID_MODIFY_INVERT, true, true},
    {ID_MODIFY_RESIZE, true, true},
    {ID_RASTER_R90, true, true},
    {ID_RASTER_R180, true, true},
    {ID_RASTER_R270, true, true},
    // Window
    {ID_WINDOW_CASCADE, true, true},
    {ID_WINDOW_TILE_HORZ, true, true},
    {ID_WINDOW_ARRANGE, true, true},
    // Help
    {ID_WEB_UPDATE, true, true},
    {ID_WEB_BRELLOW, true, true},
    {ID_APP_ABOUT, true, true},
};

// Walks the real menu bar: the table's commands are all on it (the rest of
// the bar is full_menu_test's), each enabled as the table says in both
// modes, and each enabled one is taken by a handler (the frame, the view,
// the document or the application) without a word that it is not
// available. The commands that end the window or the program run last.
TEST_F(MenuCommandsTest, EveryMenuCommandIsDispatchedOrDisabled)
{
    // Dialogs the commands open are cancelled as soon as they show.
    QTimer cancelDialogs;
    QObject::connect(&cancelDialogs, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    cancelDialogs.start(20);

    for (const bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector mode" : "raster mode");
        // Each mode starts afresh: its own settings folder (no backup yet)
        // and an empty clipboard.
        releaseFrame();
        paths.settingsFolder = dir / (vector ? "settings-vector" : "settings-raster");
        paths.optionIni = paths.settingsFolder / "TessmarlineLT.INI";
        setSettingsFolder(paths.settingsFolder);
        docApp().clipboardKind = 0;
        create();
        // The program's entry adds the single vector output from a folder
        // above this one; a stand-in takes its place.
        int singleOutputs = 0;
        mainFrame->AddCommand(
            ID_CONVERT_SINGLE, [&singleOutputs] { ++singleOutputs; }, nullptr);
        auto owned = smallDocument();
        CFsDoc& doc = *owned;
        mainFrame->AddDocumentWindow(std::move(owned));
        if (vector) {
            doc.vectorMode = 1;
            addLine(doc, 1);
            addLine(doc, 2);
        }
        ASSERT_TRUE(mainFrame->OnCommand(ID_SELECT_ALL));
        ASSERT_EQ(vector ? doc.selection.total : doc.Layer(0).hasSelection, vector ? 2 : 1);

        std::map<uint32_t, QAction*> onMenus;
        for (QAction* top : mainFrame->MenuBar().actions())
            if (QMenu* menu = top->menu())
                collectMenuCommands(*menu, onMenus);
        std::set<uint32_t> expected, found;
        for (const MenuCase& c : kMenuCases)
            expected.insert(c.command);
        for (const auto& [command, action] : onMenus)
            found.insert(command);
        EXPECT_TRUE(std::ranges::includes(found, expected));

        std::vector<uint32_t> enabled;
        for (const MenuCase& c : kMenuCases) {
            const auto item = onMenus.find(c.command);
            if (item == onMenus.end())
                continue;
            const bool want = vector ? c.vector : c.raster;
            EXPECT_EQ(item->second->isEnabled(), want) << c.command;
            // Each command runs once, in the first mode that enables it.
            if (want && !(vector && c.raster))
                enabled.push_back(c.command);
        }
        std::stable_partition(enabled.begin(), enabled.end(), [](uint32_t c) {
            return c != ID_FILE_CLOSE && c != ID_FILE_CLOSEALL && c != ID_APP_EXIT;
        });
        for (const uint32_t command : enabled) {
            messages.setStatusText(u"");
            EXPECT_TRUE(mainFrame->OnCommand(command)) << command << " reached nobody";
            EXPECT_EQ(messages.statusText().find(u"この版では"), std::u16string::npos) << command;
        }
        if (!vector) {
            EXPECT_EQ(singleOutputs, 1);
            EXPECT_FALSE(mainFrame->isVisible()) << "the program was ended";
        }
    }
}

// Ctrl+A selects the whole image and Escape, the built-in key of leaving a
// selection, takes it away again, in raster and in vector mode; the pixels
// stay as they were. Insert doubles the point mode, from 8 back to 2.
TEST_F(MenuCommandsTest, EscapeLeavesASelectAllAndInsertCyclesThePointMode)
{
    create();
    installBuiltInKeys();
    BitModel layer0, layer1;
    auto owned = smallDocument(layer0, layer1);
    CFsDoc& doc = *owned;
    addLine(doc, 1);
    mainFrame->AddDocumentWindow(std::move(owned));
    FsViewWidget& view = activeView();

    DBox box{};
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(doc.Layer(0).hasSelection, 1);
    EXPECT_EQ(doc.GetSelectionExtents(box), 1);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(doc.Layer(0).hasSelection, 0);
    EXPECT_EQ(doc.GetSelectionExtents(box), 0);
    EXPECT_EQ(pixels(doc, 0), layer0);

    doc.vectorMode = 1;
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(doc.selection.total, 1);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(doc.selection.total, 0);
    EXPECT_EQ(doc.Root().At(0)->IsSelected(), 0);

    for (const uint16_t mode : {4, 8, 2, 4}) {
        QTest::keyClick(&view, Qt::Key_Insert);
        EXPECT_EQ(docApp().pointMode, mode);
    }
}

// Ctrl+P prints the active drawing: the key brings the print dialog (here
// cancelled, so nothing prints). A command the frame is given in its place
// takes the key under that command's own rule.
TEST_F(MenuCommandsTest, CtrlPPrints)
{
    create();
    installBuiltInKeys();
    mainFrame->AddDocumentWindow(smallDocument());
    FsViewWidget& view = activeView();
    int dialogs = 0;
    app->runPrintDialog = [&dialogs](QPrinter&) {
        ++dialogs;
        return false;
    };
    EXPECT_TRUE(mainFrame->IsCommandEnabled(ID_FILE_PRINT));
    mainFrame->lastCommand = 0;
    QTest::keyClick(&view, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_FILE_PRINT});

    int printed = 0;
    bool canPrint = false;
    mainFrame->AddCommand(
        ID_FILE_PRINT, [&printed] { ++printed; }, [&canPrint] { return canPrint; });
    QTest::keyClick(&view, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 0) << "disabled by its rule";
    canPrint = true;
    QTest::keyClick(&view, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(dialogs, 1);
}

// The image turn by 180 degrees from the Raster menu: the layer choice's
// model, answered by script, takes layer 0 alone. Layer 0 turns as the
// hand-turned model says, layer 1 keeps its dot; undo gives both back.
// Cancelling the choice changes nothing and records nothing.
TEST_F(MenuCommandsTest, TurnRunsThroughItsLayerChoiceUnderUndo)
{
    create();
    BitModel layer0, layer1;
    auto owned = smallDocument(layer0, layer1);
    CFsDoc& doc = *owned;
    mainFrame->AddDocumentWindow(std::move(owned));

    const size_t layers = size_t(doc.layerCount);
    // No layer left, and No to choosing again: cancelled.
    dialogs.Queue(DialogKind::LayerChoice, LayerChoiceAnswer({}, layers));
    messages.queueAnswer(MessageAnswer::No);

    ASSERT_TRUE(mainFrame->IsCommandEnabled(ID_RASTER_R180));
    EXPECT_TRUE(mainFrame->OnCommand(ID_RASTER_R180));
    EXPECT_EQ(pixels(doc, 0), layer0);
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_EDIT_UNDO)) << "nothing recorded";

    std::array<int32_t, 255> first{};
    first[0] = 1;
    dialogs.Queue(DialogKind::LayerChoice, LayerChoiceAnswer(first, layers));
    EXPECT_TRUE(mainFrame->OnCommand(ID_RASTER_R180));
    ASSERT_EQ(dialogs.ShownCount(DialogKind::LayerChoice), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& shown = dialogs.Shown<CDlgImgLayerSelect>(DialogKind::LayerChoice, i);
        EXPECT_EQ(shown.Names().size(), layers);
        EXPECT_TRUE(shown.IsTarget(0) && shown.IsTarget(1)) << "every layer a target at first";
    }
    EXPECT_EQ(pixels(doc, 0), turnedHalf(layer0));
    EXPECT_EQ(pixels(doc, 1), layer1);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_RASTER_R180});

    ASSERT_TRUE(mainFrame->IsCommandEnabled(ID_EDIT_UNDO));
    EXPECT_TRUE(mainFrame->OnCommand(ID_EDIT_UNDO));
    EXPECT_EQ(pixels(doc, 0), layer0);
    EXPECT_EQ(pixels(doc, 1), layer1);
}

// Resize-all from the Raster menu with the resolution doubled in the size
// dialog's model: every pixel becomes a 2 × 2 block, the sheet keeps its
// millimetres; undo gives the pixels and the resolution back.
TEST_F(MenuCommandsTest, ResizeRunsThroughItsDialogUnderUndo)
{
    create();
    BitModel layer0, layer1;
    auto owned = smallDocument(layer0, layer1);
    CFsDoc& doc = *owned;
    mainFrame->AddDocumentWindow(std::move(owned));

    dialogs.Queue(DialogKind::Resize, {{{"resolution", 2 * kDpi}}, kIdOk});
    ASSERT_TRUE(mainFrame->IsCommandEnabled(ID_MODIFY_RESIZE));
    EXPECT_TRUE(mainFrame->OnCommand(ID_MODIFY_RESIZE));
    ASSERT_EQ(dialogs.ShownCount(DialogKind::Resize), 1u);
    const auto& shown = dialogs.Shown<CDlgResizeNew>(DialogKind::Resize);
    EXPECT_EQ(std::make_pair(shown.customWidthMm, shown.customHeightMm), std::make_pair(6.0, 4.0));

    const auto doubled = [](const BitModel& m) {
        BitModel d(2 * m.rows, 2 * m.columns);
        for (uint32_t y = 0; y < m.rows; ++y)
            for (uint32_t x = 0; x < m.columns; ++x)
                if (m.at(x, y))
                    d.at(2 * x, 2 * y) = d.at(2 * x + 1, 2 * y) = d.at(2 * x, 2 * y + 1) =
                        d.at(2 * x + 1, 2 * y + 1) = 1;
        return d;
    };
    EXPECT_EQ(pixels(doc, 0), doubled(layer0));
    EXPECT_EQ(pixels(doc, 1), doubled(layer1));
    EXPECT_EQ(doc.resolutionX, 2 * kDpi);
    EXPECT_EQ(doc.sheetWidth, 6);
    EXPECT_EQ(doc.sheetHeight, 4);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_MODIFY_RESIZE});

    EXPECT_TRUE(mainFrame->OnCommand(ID_EDIT_UNDO));
    EXPECT_EQ(pixels(doc, 0), layer0);
    EXPECT_EQ(pixels(doc, 1), layer1);
    EXPECT_EQ(doc.resolutionX, kDpi);
}
