// The full menu bar of the real main frame, offscreen, with the program's
// operation manager: every command of the keyboard map's command table
// stands on it but the ones only keys send, which have built-in keys;
// every item is disabled or reaches a handler, with and without a
// drawing; a few items' texts and check marks against a hand-written
// table; the toolbar toggles follow a stand-in toolbar; each option
// command opens its dialog.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "app/frame/command_bar.h"
#include "app/main_menu.h"
#include "app/prn_preview_dialog.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "environment/option_values.h"
#include "operations/program/program_factory.h"
#include "platform/ui.h"
#include "resources/command_table.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// The commands only keys send: nothing to choose from a menu.
const std::set<uint32_t> kKeyOnly = {ID_SELECT_ESCAPE, ID_ENTERKEY_DOWN, ID_SCROLL_UP,
                                     ID_SCROLL_DOWN,   ID_SCROLL_LEFT,   ID_SCROLL_RIGHT};

// An item and the menu titles above it, "&" left in.
struct Item {
    QAction* action;
    QMenu* menu; // the menu it stands in
    std::vector<QString> path;
};

void collect(QMenu& menu, std::vector<QString> path, std::map<uint32_t, Item>& items,
             std::vector<uint32_t>& twice)
{
    path.push_back(menu.title());
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            collect(*sub, path, items, twice);
            continue;
        }
        const uint32_t command = CommandOf(*action);
        if (command == 0)
            continue;
        if (!items.emplace(command, Item{action, &menu, path}).second)
            twice.push_back(command);
    }
}

QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

class FullMenuTest : public MainFrameFixture {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    SettingsPaths paths;
    int32_t savedUnit = 0;
    int32_t savedPointAuto = 0;
    uint16_t savedPointMode = 2;
    bool savedActualSize = false;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        previousUi = installUiServices(&messages);
        savedUnit = Options().DisplayUnit;
        savedPointAuto = Options().PointMode.on;
        savedPointMode = docApp().pointMode;
        savedActualSize = viewApp().actualSize;
        (void)installOperationFactory(MakeProgramOperationManager); // as the program does
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        setSettingsFolder(paths.settingsFolder);
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
        // Dialogs of the application that would wait for a user.
        docApp().firstNewDone = true;
        app->runOpenDialog = [](OpenFileRequest&) { return false; };
        app->runPrintSetupDialog = [](QPrinter&) {};
        app->runPrintDialog = [](QPrinter&) { return false; };
        app->runPrintPreview = [](QPrintPreviewDialog&) {};
        app->runActualSizePreview = [](PrnPreviewDialog&) {};
        app->openUrl = [](const QUrl&) { return true; };
    }
    void TearDown() override
    {
        releaseFrame();
        (void)installOperationFactory(nullptr);
        installUiServices(previousUi);
        Options().DisplayUnit = savedUnit;
        Options().PointMode.on = savedPointAuto;
        docApp().pointMode = savedPointMode;
        viewApp().actualSize = savedActualSize;
        docApp().firstNewDone = false;
        MainFrameFixture::TearDown();
    }

    std::map<uint32_t, Item> menuItems()
    {
        std::map<uint32_t, Item> items;
        std::vector<uint32_t> twice;
        for (QAction* top : mainFrame->MenuBar().actions())
            if (QMenu* menu = top->menu())
                collect(*menu, {}, items, twice);
        EXPECT_TRUE(twice.empty()) << twice.front();
        return items;
    }

    // The menu refreshed as it opens, then its item's state.
    static void open(const Item& item) { emit item.menu->aboutToShow(); }

    // A drawing of 6 × 4 mm at 254 dpi with one blank layer image.
    std::unique_ptr<CFsDoc> blankDocument()
    {
        auto doc = std::make_unique<CFsDoc>();
        doc->resolutionX = doc->resolutionY = 254;
        doc->pixelsPerMmX = doc->pixelsPerMmY = 10;
        doc->paperIndex = kPaperUser;
        doc->orientation = 1;
        doc->userWidth = 6;
        doc->userHeight = 4;
        doc->UpdateSheetSize();
        EXPECT_TRUE(doc->AllocLayerTable());
        EXPECT_EQ(doc->Layer(0).CreateBlankImage(60, 40, 254, 254), 1);
        EXPECT_TRUE(doc->CreateMissingLayers());
        doc->activeLayer = 0;
        doc->MakeEngineLayerCurrent(0);
        doc->screenFactor = 0.1;
        return doc;
    }
};

// The keyboard map's 240 commands, the frame's unit and point-mode items,
// the work folder and the filter size: each once on the bar, with a text,
// but for the commands only keys send, which are on no menu and each have
// a built-in key.
TEST_F(FullMenuTest, EveryCommandIsOnTheMenusButTheKeyOnlyOnes)
{
    const std::map<uint32_t, Item> items = menuItems();
    std::set<uint32_t> withKeys;
    for (const Shortcut& s : DefaultShortcuts())
        withKeys.insert(s.command);

    size_t keyMapRows = 0;
    std::vector<uint32_t> expected = {CMD_UNIT_MM,
                                      CMD_UNIT_CM,
                                      CMD_UNIT_M,
                                      CMD_UNIT_INCH,
                                      CMD_UNIT_PIXEL,
                                      CMD_SET_POINT_FREE,
                                      CMD_SET_POINT_EXISTING,
                                      CMD_SET_POINT_INTERSECTION,
                                      CMD_SET_POINT_ON_ELEMENT,
                                      CMD_WORK_FOLDER,
                                      CMD_OPEN_FILTER};
    for (const CommandRow& row : CommandTable()) {
        if (!row.keyMap)
            continue;
        ++keyMapRows;
        if (kKeyOnly.contains(row.id)) {
            EXPECT_FALSE(items.contains(row.id)) << row.id;
            EXPECT_TRUE(withKeys.contains(row.id)) << row.id;
        } else {
            expected.push_back(row.id);
        }
    }
    EXPECT_EQ(keyMapRows, 240u);
    for (const uint32_t command : expected) {
        SCOPED_TRACE(command);
        const auto item = items.find(command);
        ASSERT_NE(item, items.end()) << "not on the menus";
        EXPECT_FALSE(item->second.action->text().isEmpty());
    }
}

// Every item, with no drawing and with one open: enabled only when somebody
// takes its command. Dialogs that open are cancelled at once; the commands
// that end the window or the program are left out (the menu test runs them).
TEST_F(FullMenuTest, EveryItemReachesAHandlerOrIsDisabled)
{
    QTimer cancelDialogs;
    QObject::connect(&cancelDialogs, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    cancelDialogs.start(20);
    const std::set<uint32_t> ending = {ID_FILE_CLOSE, ID_FILE_CLOSEALL, ID_APP_EXIT, ID_FILE_NEW,
                                       ID_FILE_OPEN};

    for (const bool withDocument : {false, true}) {
        SCOPED_TRACE(withDocument ? "a drawing open" : "no drawing");
        if (withDocument)
            mainFrame->AddDocumentWindow(blankDocument());
        const std::map<uint32_t, Item> items = menuItems();
        size_t enabled = 0, disabled = 0;
        for (const auto& [command, item] : items) {
            if (ending.contains(command))
                continue;
            ASSERT_EQ(mainFrame->ActiveDocumentWindow() != nullptr, withDocument);
            open(item);
            if (!item.action->isEnabled()) {
                ++disabled;
                continue;
            }
            ++enabled;
            EXPECT_TRUE(mainFrame->OnCommand(command)) << command << " reached nobody";
        }
        // Both kinds are there: a rule that enabled all or none would pass
        // the loop above as well.
        EXPECT_GT(enabled, 20u);
        EXPECT_GT(disabled, 20u);
    }
}

// A few items where they stand, with their texts, and the check marks of
// the frame's own settings as they change.
TEST_F(FullMenuTest, TextsAndCheckMarksFollowTheSettings)
{
    const std::map<uint32_t, Item> items = menuItems();
    struct Case {
        uint32_t command;
        std::vector<std::u16string_view> path;
        std::u16string_view text;
    };
    const Case cases[] = {
        {ID_OPTION_COLOR, {u"オプション(&O)"}, u"色の設定(&I)..."},
        {ID_OPTION_PARAMETER, {u"オプション(&O)"}, u"デフォルト値の設定(&D)..."},
        {CMD_UNIT_MM, {u"オプション(&O)", u"表示単位(&U)"}, u"mm"},
        {CMD_UNIT_PIXEL, {u"オプション(&O)", u"表示単位(&U)"}, u"pixel"},
        {CMD_SET_POINT_EXISTING, {u"オプション(&O)", u"ポイントモード(&P)"}, u"既存点"},
        {ID_OPTION_PMODEONOFF, {u"オプション(&O)", u"ポイントモード(&P)"}, u"オン(&O)"},
        {ID_OPTION_PRINTMODE, {u"オプション(&O)"}, u"実寸印刷(&O)"},
        {ID_VIEW_STATUS_BAR, {u"表示(&V)", u"ツールバー(&T)"}, u"ステータスバー(&B)"},
        {ID_VIEW_MOVEBAR, {u"表示(&V)", u"ツールバー(&T)"}, u"回転コピーツールバー(&R)"},
        {ID_INPUT_CIRCLE_3P, {u"描画(&D)", u"円入力(&C)"}, u"３点円(&U）"},
        {ID_INPUT_DIMNV, {u"描画(&D)", u"寸法形状線(&D)", u"通常寸法(&N)"}, u"垂直(&V)"},
        {ID_EDIT_MOVE_RATE, {u"変形(&M)", u"移動(&M)"}, u"倍率拡縮移動(&R)"},
        {ID_CALC_AREA, {u"計測(&C)"}, u"面積(&R)"},
        {ID_MODIFY_AREA, {u"ラスタ(&R)", u"ベクタ化(&V)"}, u"図形(&F)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto item = items.find(c.command);
        ASSERT_NE(item, items.end());
        ASSERT_EQ(item->second.path.size(), c.path.size());
        for (size_t i = 0; i < c.path.size(); ++i)
            EXPECT_EQ(item->second.path[i], q(c.path[i]));
        EXPECT_EQ(item->second.action->text().section(u'\t', 0, 0), q(c.text));
    }

    // The unit: one mark, on the current one; a change redraws the drawing
    // once, choosing the same unit again does not.
    HeadlessDocumentFrame recorder;
    mainFrame->AddDocumentWindow(blankDocument());
    DocumentFrame* previous = installDocumentFrame(&recorder);
    const uint32_t units[] = {CMD_UNIT_MM, CMD_UNIT_CM, CMD_UNIT_M, CMD_UNIT_INCH, CMD_UNIT_PIXEL};
    auto checkedUnits = [&] {
        open(items.at(CMD_UNIT_MM));
        std::vector<uint32_t> checked;
        for (const uint32_t u : units)
            if (items.at(u).action->isChecked())
                checked.push_back(u);
        return checked;
    };
    Options().DisplayUnit = 3;
    EXPECT_EQ(checkedUnits(), std::vector<uint32_t>{CMD_UNIT_INCH});
    items.at(CMD_UNIT_CM).action->trigger();
    EXPECT_EQ(Options().DisplayUnit, 1);
    EXPECT_EQ(checkedUnits(), std::vector<uint32_t>{CMD_UNIT_CM});
    ASSERT_EQ(recorder.viewUpdates.size(), 1u);
    EXPECT_EQ(recorder.viewUpdates[0].hint, 0);
    items.at(CMD_UNIT_CM).action->trigger();
    EXPECT_EQ(recorder.viewUpdates.size(), 1u);
    (void)installDocumentFrame(previous);

    // The point mode: the item of 1 << (id - 33040) is marked.
    docApp().pointMode = 4;
    open(items.at(CMD_SET_POINT_FREE));
    EXPECT_TRUE(items.at(CMD_SET_POINT_INTERSECTION).action->isChecked());
    EXPECT_FALSE(items.at(CMD_SET_POINT_EXISTING).action->isChecked());
    items.at(CMD_SET_POINT_ON_ELEMENT).action->trigger();
    EXPECT_EQ(docApp().pointMode, 8);
    items.at(CMD_SET_POINT_FREE).action->trigger();
    EXPECT_EQ(docApp().pointMode, 1);

    // The automatic point mode and real-size printing toggle, are marked
    // while on and become the last command.
    struct Toggle {
        uint32_t command;
        std::function<bool()> on;
    };
    const Toggle toggles[] = {
        {ID_OPTION_PMODEONOFF, [] { return Options().PointMode.on != 0; }},
        {ID_OPTION_PRINTMODE, [] { return viewApp().actualSize; }},
    };
    Options().PointMode.on = 0;
    viewApp().actualSize = false;
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.command);
        const Item& item = items.at(t.command);
        for (const bool expected : {true, false}) {
            mainFrame->lastCommand = 0;
            item.action->trigger();
            EXPECT_EQ(t.on(), expected);
            EXPECT_EQ(mainFrame->lastCommand, t.command);
            open(item);
            EXPECT_EQ(item.action->isChecked(), expected);
        }
    }
}

// Each toolbar's toggle hides and shows the frame's toolbar of its id and
// its mark follows; the command bar's and the status bar's follow their
// bars.
TEST_F(FullMenuTest, BarTogglesFollowTheirBars)
{
    const std::map<uint32_t, Item> items = menuItems();
    const std::pair<uint32_t, uint32_t> toggles[] = {
        {ID_VIEW_TOOLBAR, 140},      {ID_VIEW_SHOWBAR, 141},   {ID_VIEW_IMGED_BAR, 142},
        {ID_VIEW_LINE_OPT_BAR, 143}, {ID_VIEW_LAYER_BAR, 144}, {ID_VIEW_SELECTBAR, 145},
        {ID_VIEW_CALC_BAR, 146},     {ID_VIEW_CONV_BAR, 147},  {ID_VIEW_MODIFYBAR, 148},
        {ID_VIEW_MOVEBAR, 149},      {ID_VIEW_DRAWBAR, 150},
    };
    for (const auto& [command, id] : toggles) {
        SCOPED_TRACE(command);
        QWidget* toolbar = CkExMDIFrameWnd::GetFramePane(*mainFrame, id);
        ASSERT_NE(toolbar, nullptr);
        const Item& item = items.at(command);
        for (const bool shown : {true, false, true}) {
            open(item);
            EXPECT_TRUE(item.action->isEnabled());
            EXPECT_EQ(item.action->isChecked(), shown);
            EXPECT_EQ(toolbar->isHidden(), !shown);
            item.action->trigger();
            EXPECT_EQ(toolbar->isHidden(), shown);
        }
    }

    for (const uint32_t command : {ID_VIEW_CMDBAR, ID_VIEW_STATUS_BAR}) {
        SCOPED_TRACE(command);
        QWidget* bar = command == ID_VIEW_CMDBAR ? static_cast<QWidget*>(mainFrame->CommandBar())
                                                 : &mainFrame->StatusBar();
        const Item& item = items.at(command);
        for (const bool shown : {true, false}) {
            open(item);
            EXPECT_TRUE(item.action->isEnabled());
            EXPECT_EQ(item.action->isChecked(), shown);
            item.action->trigger();
            EXPECT_EQ(bar->isHidden(), shown);
        }
    }
}

// Every option command opens its dialog; all but the filter size become
// the last command.
TEST_F(FullMenuTest, OptionCommandsOpenTheirDialogs)
{
    const std::map<uint32_t, Item> items = menuItems();
    const struct {
        uint32_t command;
        DialogKind kind;
        bool records;
    } cases[] = {
        {ID_OPTION_PMODESET, DialogKind::SetPMode, true},
        {ID_OPTION_PARAMETER, DialogKind::OpDefNew, true},
        {ID_OPTION_LTYPE, DialogKind::OptLT, true},
        {ID_OPTION_CONVERT, DialogKind::OpConvNew, true},
        {ID_OPTION_CONVTEXT, DialogKind::OpConvText, true},
        {ID_OPTION_FIXEDTEXT, DialogKind::OpFixedText, true},
        {CMD_OPEN_FILTER, DialogKind::FltSet, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Item& item = items.at(c.command);
        open(item);
        ASSERT_TRUE(item.action->isEnabled());
        messages.reset();
        mainFrame->lastCommand = 1;
        const size_t shown = dialogs.ShownCount(c.kind);
        item.action->trigger();
        EXPECT_EQ(dialogs.ShownCount(c.kind), shown + 1);
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(mainFrame->lastCommand, c.records ? c.command : 1u);
    }
}
