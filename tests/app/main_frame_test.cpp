// The main frame offscreen: its menus and status panes, a menu command
// reaching the active document, a document window's view at two zooms,
// and the close question before a modified document goes.
//
// The documents are built in memory; the frame opens files and asks the
// save question through hooks that each test sets.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/fsc_app.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/qt_document_frame.h"
#include "app/startup_ui.h"
#include "entities/line.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/color_table.h"
#include "platform/profile.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design; the
// font lookups of the menus and panes reach it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr double kPixelsPerMm = 200 / 25.4;

QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

class MainFrameTest : public DocObjectTest {
protected:
    std::unique_ptr<CMainFrame> mainFrame;
    std::unique_ptr<QtDocumentFrame> qtFrame;
    std::unique_ptr<CFscApp> app;
    SettingsPaths paths;

    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        setSettingsFolder(dir / "settings");
        BuildColorTable(Background::White);
        viewApp() = ViewApp{};
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
    }
    void TearDown() override
    {
        if (mainFrame) {
            mainFrame->saveModified = nullptr;
            mainFrame->application = nullptr;
        }
        app.reset();
        mainFrame.reset();
        qtFrame.reset();
        viewApp() = ViewApp{};
        setSettingsFolder({});
        DocObjectTest::TearDown();
    }

    void create()
    {
        mainFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(mainFrame->Create(paths));
        app = std::make_unique<CFscApp>(*mainFrame);
        mainFrame->application = app.get();
        qtFrame = std::make_unique<QtDocumentFrame>(*mainFrame, nullptr);
        (void)installDocumentFrame(qtFrame.get()); // the fixture puts its own back
        mainFrame->resize(800, 600);
        mainFrame->show();
    }

    // A document of 100 × 50 mm at 200 dpi with a black block of image
    // pixels 250 … 449 across, 150 … 299 down on layer 0.
    std::unique_ptr<CFsDoc> blockDocument()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        BitModel m(394, 787);
        fillRect(m, 250, 150, 449, 299);
        loadModel(doc->Layer(0), m, "block.tif");
        doc->Layer(0).colorIndex = 2;
        doc->activeLayer = 0;
        return doc;
    }

    QMenu* topMenu(int index) const
    {
        const QList<QAction*> tops = mainFrame->MenuBar().actions();
        return index < tops.size() ? tops[index]->menu() : nullptr;
    }
    // Opens the menu as the user does and presses the item's mnemonic.
    void chooseFromMenu(int menuIndex, Qt::Key mnemonic)
    {
        QMenu* menu = topMenu(menuIndex);
        ASSERT_NE(menu, nullptr);
        menu->popup(mainFrame->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, mnemonic);
        QApplication::processEvents();
        menu->hide();
    }
    QAction* actionOf(int menuIndex, uint32_t command) const
    {
        for (QAction* a : topMenu(menuIndex)->actions())
            if (CommandOf(*a) == command)
                return a;
        return nullptr;
    }
};

TEST_F(MainFrameTest, MenusTitleAndFivePanes)
{
    create();
    EXPECT_EQ(mainFrame->windowTitle(), QStringLiteral("Tessmarline LT Ver11 Rev1"));
    EXPECT_EQ(mainFrame->menuBar(), &mainFrame->MenuBar());
    EXPECT_EQ(mainFrame->MenuBar().frozen, 1);

    QStringList tops;
    for (QAction* a : mainFrame->MenuBar().actions())
        tops << a->text();
    EXPECT_EQ(tops, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"),
                                 QStringLiteral("表示(&V)"), QStringLiteral("ウィンドウ(&W)"),
                                 QStringLiteral("ヘルプ(&H)")}));

    struct Pane {
        uint32_t id;
        const char16_t* text;
        const char16_t* tip;
    };
    const Pane expected[] = {{0, u"", u""},
                             {59144, u"選択モード ベクタ", u"選択モード"},
                             {59145, u"変換モード CAD", u"変換モード"},
                             {59146, u"単位 mm ", u"単位"},
                             {59143, u"尺度 1/1      ", u"尺度"}};
    CkExStatusBar& bar = mainFrame->StatusBar();
    ASSERT_EQ(bar.PaneCount(), 5);
    const QFontMetrics metrics(bar.font());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        QLabel* pane = bar.Pane(i);
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(bar.CommandToIndex(expected[i].id), i);
        EXPECT_EQ(pane->text(), q(expected[i].text));
        EXPECT_EQ(pane->toolTip(), q(expected[i].tip));
        if (i > 0) {
            EXPECT_GE(pane->width(), metrics.horizontalAdvance(q(expected[i].text)));
        }
    }
    EXPECT_GE(bar.Pane(0)->width(), QGuiApplication::primaryScreen()->geometry().width() / 4);
    // The trailing blanks of the scale reserve room for longer scales.
    EXPECT_GT(bar.Pane(4)->minimumWidth(), metrics.horizontalAdvance(QStringLiteral("尺度 1/1")));

    // A text that cannot be found: the panes still stand, the answer is no.
    const auto withoutUnit = [](uint32_t id) -> std::optional<std::u16string> {
        return id == 59146 ? std::nullopt : IndicatorText(id);
    };
    EXPECT_FALSE(bar.SetDefaultIndicators(withoutUnit));
    EXPECT_EQ(bar.PaneCount(), 5);
    EXPECT_EQ(bar.Pane(3)->text(), QString());
    EXPECT_EQ(bar.Pane(4)->text(), q(u"尺度 1/1      "));
}

// The status texts and the menus draw with a face that holds Japanese.
TEST_F(MainFrameTest, JapaneseFontHoldsTheTexts)
{
    const QString family = JapaneseFontFamily();
    ASSERT_FALSE(family.isEmpty()) << "no Japanese font installed";
    const QFontMetrics metrics{QFont(family)};
    for (char16_t c : std::u16string_view(u"選択モード変換尺度単位ファイル編集"))
        EXPECT_TRUE(metrics.inFontUcs4(c)) << int(c);
}

TEST_F(MainFrameTest, LookNumbersAndPanes)
{
    create();
    struct Case {
        int32_t look, stored;
    };
    for (const Case c : {Case{7, 7}, Case{11, 11}, Case{12, 0}, Case{-1, 0}, Case{2, 2}}) {
        mainFrame->SetAppLook(c.look, 1);
        EXPECT_EQ(mainFrame->LookNumber(), c.stored) << c.look;
    }
    // The bar toggle finds the status bar by its id.
    mainFrame->StatusBar().setProperty("paneId", 59393u);
    EXPECT_EQ(CkExMDIFrameWnd::GetFramePane(*mainFrame, 59393), &mainFrame->StatusBar());
    CkExMDIFrameWnd::ToggleFramePane(*mainFrame, 59393);
    EXPECT_TRUE(mainFrame->StatusBar().isHidden());
    CkExMDIFrameWnd::ToggleFramePane(*mainFrame, 59393);
    EXPECT_FALSE(mainFrame->StatusBar().isHidden());
    CkExMDIFrameWnd::ToggleFramePane(*mainFrame, 1); // no such pane: nothing
}

// Delete, then undo and redo chosen from the Edit menu with the keyboard:
// the line comes back where it was and goes again.
TEST_F(MainFrameTest, UndoAndRedoFromTheEditMenu)
{
    create();
    auto owned = std::make_unique<CFsDoc>();
    build(*owned, 787, 394);
    owned->vectorMode = 1;
    owned->screenFactor = 0.1;
    for (double y : {10.0, 30.0}) {
        auto l = std::make_unique<CKRVLine>();
        l->start = {10, y};
        l->end = {90, y};
        ASSERT_NE(owned->Root().AppendEntity(std::move(l), 1), 0);
    }
    CFsDoc& doc = *owned;
    mainFrame->AddDocumentWindow(std::move(owned));
    ASSERT_EQ(docApp().active, &doc);
    ASSERT_EQ(doc.SelectEntity(1), 1);

    constexpr int kEdit = 1;
    const auto lineYs = [&doc] {
        std::vector<double> ys;
        for (int32_t i = 0; i < doc.Root().Count(); ++i)
            ys.push_back(static_cast<const CKRVLine*>(doc.Root().At(i))->start.y);
        return ys;
    };
    chooseFromMenu(kEdit, Qt::Key_U);
    EXPECT_EQ(lineYs(), (std::vector<double>{10, 30})) << "nothing to undo yet";
    EXPECT_FALSE(actionOf(kEdit, CMD_EDIT_UNDO)->isEnabled());

    chooseFromMenu(kEdit, Qt::Key_D);
    EXPECT_EQ(lineYs(), (std::vector<double>{10}));
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{CMD_EDIT_DELETE});

    chooseFromMenu(kEdit, Qt::Key_U);
    EXPECT_EQ(lineYs(), (std::vector<double>{10, 30}));
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{CMD_EDIT_UNDO});

    chooseFromMenu(kEdit, Qt::Key_R);
    EXPECT_EQ(lineYs(), (std::vector<double>{10}));
}

// The view of a document window at zoom 1 and after the View menu's zoom
// in (factor 1.4): the block's pixels where the sheet's scale puts them.
// The viewport is 400 × 300 for a 100 × 50 mm sheet: 4 units per mm at
// zoom 1, the sheet centred 50 units down; at 1.4, 560 × 280 units, the
// scroll centred at 80 across and the sheet 10 units down.
TEST_F(MainFrameTest, DocumentViewAtTwoZooms)
{
    create();
    DocumentWindow* window = mainFrame->AddDocumentWindow(blockDocument());
    FsViewWidget& widget = window->ViewWidget();
    widget.setFrameShape(QFrame::NoFrame);
    widget.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget.setFixedSize(400, 300);
    window->adjustSize();
    QApplication::processEvents();
    ASSERT_EQ(widget.ClientSize(), (DcSize{400, 300}));
    widget.View().OnInitialUpdate();

    const Color background = Options().PenColorTable[kEntryBackground];
    const Color raster = Options().PenColorTable[2];
    ASSERT_NE(background, raster);

    struct Case {
        bool zoomIn;
        double zoom;
        double unitsPerMm;
        DcPoint scroll;
        double sheetTop;
    };
    for (const Case c : {Case{false, 1, 4, {0, 0}, 50}, Case{true, 1.4, 5.6, {80, 0}, 10}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        if (c.zoomIn)
            chooseFromMenu(2, Qt::Key_I);
        ASSERT_DOUBLE_EQ(widget.View().zoom, c.zoom);
        ASSERT_EQ(widget.ScrollPosition(), c.scroll);
        const QImage image = widget.viewport()->grab().toImage();
        ASSERT_EQ(image.size(), QSize(400, 300));
        const auto at = [&](double imageX, double imageY) {
            const double x = (imageX + 0.5) / kPixelsPerMm * c.unitsPerMm - c.scroll.x;
            const double y = (imageY + 0.5) / kPixelsPerMm * c.unitsPerMm + c.sheetTop - c.scroll.y;
            const QRgb p = image.pixel(int(x), int(y));
            return rgb(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
        };
        EXPECT_EQ(at(350, 225), raster);
        EXPECT_EQ(at(253, 153), raster);
        EXPECT_EQ(at(446, 296), raster);
        EXPECT_EQ(at(245, 225), background);
        EXPECT_EQ(at(454, 225), background);
        EXPECT_EQ(at(350, 145), background);
        EXPECT_EQ(at(350, 304), background);
    }
}

// Opening goes through the document's open; a file it refuses leaves no
// window. A posted command runs once the event loop gets to it.
TEST_F(MainFrameTest, OpenIntoWindowsAndPostedCommands)
{
    create();
    std::vector<std::filesystem::path> opened;
    mainFrame->openDocument = [&](CFsDoc& doc, const std::filesystem::path& path) {
        opened.push_back(path);
        if (path.filename() == "bad.rvk")
            return 0;
        build(doc, 787, 394);
        return 1;
    };
    EXPECT_EQ(mainFrame->OpenDocumentWindow(dir / "bad.rvk"), nullptr);
    EXPECT_TRUE(mainFrame->DocumentWindows().empty());
    EXPECT_TRUE(mainFrame->recentFiles.empty());

    DocumentWindow* window = mainFrame->OpenDocumentWindow(dir / "plan.rvk");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{dir / "bad.rvk", dir / "plan.rvk"}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("plan.rvk"));
    EXPECT_EQ(window->Document().PathName(), dir / "plan.rvk");
    EXPECT_EQ(mainFrame->recentFiles, std::vector<std::filesystem::path>{dir / "plan.rvk"});
    EXPECT_EQ(docApp().active, &window->Document());
    EXPECT_EQ(qtFrame->OpenDocuments(), std::vector<CFsDoc*>{&window->Document()});

    const double zoom = window->ViewWidget().View().zoom;
    qtFrame->PostCommand(CMD_ZOOM_IN);
    EXPECT_EQ(window->ViewWidget().View().zoom, zoom) << "not before the event loop";
    QApplication::processEvents();
    EXPECT_GT(window->ViewWidget().View().zoom, zoom);
}

// The close question: Cancel keeps the window and the frame; the frame
// can be closed later. The question is the document's own.
TEST_F(MainFrameTest, ClosingAModifiedDocumentAsksAndCancelKeepsIt)
{
    create();
    std::vector<CFsDoc*> asked;
    mainFrame->saveModified = [&asked](CFsDoc& doc) {
        asked.push_back(&doc);
        return doc.SaveModified();
    };
    DocumentWindow* window = mainFrame->AddDocumentWindow(blockDocument());
    CFsDoc& doc = window->Document();
    doc.SetModifiedFlag(1);

    headlessUi().queueAnswer(MessageAnswer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked, std::vector<CFsDoc*>{&doc});
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_NE(headlessUi().messages()[0].text.find(u"修正後のデータを保存していません。"),
              std::u16string::npos);
    ASSERT_EQ(mainFrame->DocumentWindows(), std::vector<DocumentWindow*>{window});
    EXPECT_EQ(qtFrame->OpenDocuments(), std::vector<CFsDoc*>{&doc});

    // The File menu's Close and the frame's own close ask the same way.
    headlessUi().queueAnswer(MessageAnswer::Cancel);
    EXPECT_TRUE(mainFrame->OnCommand(CMD_CLOSE));
    EXPECT_EQ(mainFrame->DocumentWindows().size(), 1u);
    headlessUi().queueAnswer(MessageAnswer::Cancel);
    EXPECT_FALSE(mainFrame->close());
    EXPECT_TRUE(mainFrame->isVisible());
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(mainFrame->DocumentWindows().size(), 1u);

    headlessUi().queueAnswer(MessageAnswer::No);
    EXPECT_TRUE(mainFrame->close());
    EXPECT_EQ(asked.size(), 4u) << "the frame asks once for each document";
    EXPECT_EQ(headlessUi().queuedAnswers(), 0u);
}

// The placement read from the settings at creation and written back when
// the frame closes; auto-backup runs only with a period.
// The work-state backup from the File menu's commands: saved while a
// drawing has content, restored into a new window once it is closed.
TEST_F(MainFrameTest, BackupCommandsSaveAndRestoreDrawings)
{
    create();
    EXPECT_FALSE(mainFrame->IsCommandEnabled(CMD_SAVE_TMP)) << "nothing open";
    EXPECT_FALSE(mainFrame->IsCommandEnabled(CMD_LOAD_TMP)) << "nothing saved";
    DocumentWindow* window = mainFrame->AddDocumentWindow(blockDocument());
    window->Document().SetTitle(u"block");
    ASSERT_TRUE(mainFrame->IsCommandEnabled(CMD_SAVE_TMP));
    ASSERT_TRUE(mainFrame->OnCommand(CMD_SAVE_TMP));
    EXPECT_TRUE(std::filesystem::exists(dir / "settings" / "Backup.dat"));
    EXPECT_TRUE(mainFrame->IsCommandEnabled(CMD_LOAD_TMP));

    ASSERT_TRUE(window->close());
    QApplication::processEvents();
    ASSERT_TRUE(mainFrame->DocumentWindows().empty());
    ASSERT_TRUE(mainFrame->OnCommand(CMD_LOAD_TMP));
    ASSERT_EQ(mainFrame->DocumentWindows().size(), 1u);
    CFsDoc& restored = mainFrame->DocumentWindows().front()->Document();
    EXPECT_EQ(restored.Title(), u"block");
    EXPECT_EQ(restored.Layer(0).blank, 0);
    EXPECT_TRUE(headlessUi().messages().empty());
}

TEST_F(MainFrameTest, PlacementAndAutoBackup)
{
    WindowPlacement stored;
    stored.showCommand = 1;
    stored.left = 30;
    stored.top = 40;
    stored.right = 670;
    stored.bottom = 520;
    std::filesystem::create_directories(paths.settingsFolder);
    ASSERT_TRUE(CkProfileTmOption(paths.optionIni).WriteWindowPos(stored));

    struct Case {
        int32_t autoSave, minutes, interval;
        bool running;
    };
    for (const Case c : {Case{1, 2, 120000, true}, Case{1, 0, 0, false}, Case{0, 5, 0, false}}) {
        Options().General.autoSave = c.autoSave;
        Options().General.autoSaveMinutes = c.minutes;
        mainFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(mainFrame->Create(paths));
        EXPECT_EQ(mainFrame->autoBackupInterval, c.interval);
        EXPECT_EQ(mainFrame->AutoBackupRunning(), c.running);
        EXPECT_EQ(mainFrame->geometry(), QRect(30, 40, 640, 480));
    }
    mainFrame->show();
    mainFrame->setGeometry(60, 70, 1000, 600);
    QApplication::processEvents();
    ASSERT_TRUE(mainFrame->close());
    WindowPlacement written;
    ASSERT_EQ(CkProfileTmOption(paths.optionIni).ReadWindowPos(written), 1);
    EXPECT_EQ(written.left, 60);
    EXPECT_EQ(written.top, 70);
    EXPECT_EQ(written.right, 1060);
    EXPECT_EQ(written.bottom, 670);
    EXPECT_EQ(written.showCommand, 1u);
}

TEST(QtFileFilters, FromTheDocumentsFilterList)
{
    struct Case {
        const char16_t* list;
        QStringList filters;
    };
    const Case cases[] = {
        {u"", {}},
        {u"TIFF (*.tif)|*.tif||", {QStringLiteral("TIFF (*.tif)")}},
        {u"Tessmarline ファイル|*.rvk|TIFF|*.tif;*.tiff|すべて|*.*||",
         {QStringLiteral("Tessmarline ファイル (*.rvk)"), QStringLiteral("TIFF (*.tif *.tiff)"),
          QStringLiteral("すべて (*.*)")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFileFilters(c.list), c.filters) << QString::fromUtf16(c.list).toStdString();
}
