// The main frame offscreen: its menus and status panes, a menu command
// reaching the active document, a document window's view at several zooms,
// files opened as the command line and a later start open them, the close
// question before a modified document goes, and the training file and the
// face-name list the frame sets up when created.
//
// Most documents are built in memory; the frame opens files and asks the
// save question through hooks that each test sets.
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <optional>

#include <stdexcept>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/frame/ck_ex_toolbar.h"
#include "app/fs_view_widget.h"
#include "app/fsc_app.h"
#include "app/icons/command_icons.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/qt_accelerators.h"
#include "app/qt_document_frame.h"
#include "app/single_instance.h"
#include "app/startup_ui.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/face_names.h"
#include "entities/line.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/color_table.h"
#include "environment/keyboard_map.h"
#include "environment/recognizer_training.h"
#include "platform/font.h"
#include "platform/heap.h"
#include "platform/profile.h"
#include "platform/qt_ui.h"
#include "raster/io/app_writers/dib.h"
#include "raster/io/app_writers/tiff_page_writer.h"
#include "tests/app/main_frame_fixture.h"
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

// A scan of 787 × 394 pixels at 200 dpi (100 × 50 mm) with two black
// blocks, written by the program's own TIFF writer: a large one 250 … 449
// across, 150 … 299 down, and a small one 480 … 539 across, 60 … 89 down
// that tells left from right and top from bottom.
struct ScanBlock {
    int left, top, right, bottom;
};
constexpr ScanBlock kScanBlocks[] = {{250, 150, 449, 299}, {480, 60, 539, 89}};

bool writeScan(const std::filesystem::path& path)
{
    constexpr int kWidth = 787, kHeight = 394;
    std::vector<uint8_t> head(sizeof(BitmapInfoHeader) + 2 * sizeof(RgbQuad), 0);
    auto* header = reinterpret_cast<BitmapInfoHeader*>(head.data());
    header->size = 40;
    header->width = kWidth;
    header->height = kHeight;
    header->planes = 1;
    header->bitCount = 1;
    const uint32_t stride = dibStride(header);
    header->sizeImage = stride * kHeight;
    auto* palette = reinterpret_cast<RgbQuad*>(header + 1);
    palette[0] = RgbQuad{255, 255, 255, 0}; // 0 white, 1 black
    std::vector<uint8_t> pixels(header->sizeImage, 0);
    for (const ScanBlock& b : kScanBlocks)
        for (int y = b.top; y <= b.bottom; ++y) {
            uint8_t* row = pixels.data() + size_t(kHeight - 1 - y) * stride; // bottom-up
            for (int x = b.left; x <= b.right; ++x)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    return WriteTiffFile(path, header, pixels.data(), 200, 200, 0) == 1;
}

} // namespace

class MainFrameTest : public MainFrameFixture {
protected:
    SettingsPaths paths;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        setSettingsFolder(dir / "settings");
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
    }
    void TearDown() override
    {
        releaseFrame();
        setSettingsFolder({});
        DocObjectTest::TearDown();
    }

    void create() { createFrame(paths); }

    // A drawing in vector mode with two level lines, from (10, 10) to
    // (90, 10) and from (10, 30) to (90, 30).
    std::unique_ptr<CFsDoc> twoLineDocument()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        for (double y : {10.0, 30.0}) {
            auto l = std::make_unique<CKRVLine>();
            l->start = {10, y};
            l->end = {90, y};
            EXPECT_NE(doc->Root().AppendEntity(std::move(l), 1), 0);
        }
        return doc;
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

    // The window's view without frame or scroll bars, its client area
    // 400 × 300, freshly updated.
    static void showIn400By300(DocumentWindow& window)
    {
        FsViewWidget& widget = window.ViewWidget();
        widget.setFrameShape(QFrame::NoFrame);
        widget.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget.setFixedSize(400, 300);
        window.adjustSize();
        QApplication::processEvents();
        ASSERT_EQ(widget.ClientSize(), (DcSize{400, 300}));
        widget.View().OnInitialUpdate();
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
                                 QStringLiteral("表示(&V)"), QStringLiteral("描画(&D)"),
                                 QStringLiteral("変形(&M)"), QStringLiteral("ラスタ(&R)"),
                                 QStringLiteral("選択(&S)"), QStringLiteral("計測(&C)"),
                                 QStringLiteral("レイヤ(&L)"), QStringLiteral("オプション(&O)"),
                                 QStringLiteral("ウィンドウ(&W)"), QStringLiteral("ヘルプ(&H)")}));
    // The edit and view commands under the names the user knows them by;
    // the zoom reset that new documents send has no entry of its own.
    const struct {
        int menu;
        uint32_t command;
        const char16_t* text;
    } items[] = {{1, ID_EDIT_UNDO, u"アンドゥ(&U)"},
                 {1, ID_EDIT_REDO, u"リドゥ(&Y)"},
                 {1, ID_EDIT_DELETE, u"削除(&X)"},
                 {2, ID_ZOOM_ALL, u"全表示(&A)"}};
    for (const auto& item : items) {
        const QAction* action = actionOf(item.menu, item.command);
        ASSERT_NE(action, nullptr) << item.command;
        EXPECT_EQ(action->text(), q(item.text));
    }
    EXPECT_EQ(actionOf(2, CMD_ZOOM_RESET), nullptr);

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
// The window as the user sees it, grabbed: the menu bar and the eleven
// toolbars of the default layout are on it, and the buttons show their
// icons (ink where a button is; the same icon drawn alone as the model).
TEST_F(MainFrameTest, TheGrabbedWindowShowsTheMenusToolbarsAndIcons)
{
    create();
    mainFrame->resize(1400, 900);
    QTest::qWait(50);
    const QImage shot = mainFrame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto inkIn = [&shot](QRect r) {
        const QRgb ground = shot.pixel(r.topLeft());
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += qGray(shot.pixel(x, y)) + 48 < qGray(ground);
        return ink;
    };
    const QRect menus = mainFrame->MenuBar().geometry();
    EXPECT_GT(inkIn(menus.adjusted(2, 2, -2, -2)), 200) << "menu titles";
    for (uint32_t id = 140; id <= 150; ++id) {
        SCOPED_TRACE(id);
        auto* bar = dynamic_cast<CkExMFCToolBar*>(CkExMDIFrameWnd::GetFramePane(*mainFrame, id));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(mainFrame->rect().contains(bar->geometry()));
    }
    // A plain button and a group button, each against its icon drawn alone.
    for (const auto& [id, command] : {std::pair<uint32_t, uint32_t>{141, ID_ZOOM_ALL},
                                      std::pair<uint32_t, uint32_t>{150, ID_INPUT_LINETO}}) {
        SCOPED_TRACE(command);
        auto* bar = dynamic_cast<CkExMFCToolBar*>(CkExMDIFrameWnd::GetFramePane(*mainFrame, id));
        ASSERT_NE(bar, nullptr);
        QWidget* button = bar->ControlWidget(command);
        if (!button)
            button = bar->widgetForAction(bar->CommandAction(command));
        ASSERT_NE(button, nullptr);
        auto* tool = qobject_cast<QToolButton*>(button);
        ASSERT_NE(tool, nullptr);
        EXPECT_FALSE(tool->icon().isNull());
        EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonIconOnly);
        const QRect place(button->mapTo(mainFrame.get(), QPoint(0, 0)), button->size());
        QImage alone = CommandIcon(command).pixmap(bar->iconSize()).toImage();
        int iconInk = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                iconInk += qAlpha(alone.pixel(x, y)) > 128;
        ASSERT_GT(iconInk, 10);
        EXPECT_GT(inkIn(place), iconInk / 3);
    }
}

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

// One turn of the event loop up to its wait for input, where the frame
// brings its indicators up to date.
void runUntilIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// The texts of the selection-mode, conversion-mode, unit and scale panes,
// all enabled.
std::array<QString, 4> indicatorTexts(CkExStatusBar& bar)
{
    std::array<QString, 4> texts;
    const uint32_t ids[] = {59144, 59145, 59146, 59143};
    for (size_t i = 0; i < texts.size(); ++i) {
        const QLabel* pane = bar.Pane(bar.CommandToIndex(ids[i]));
        if (!pane)
            continue;
        EXPECT_TRUE(pane->isEnabled()) << ids[i];
        texts[i] = pane->text();
    }
    return texts;
}

std::array<QString, 4> texts(std::u16string_view select, std::u16string_view convert,
                             std::u16string_view unit, std::u16string_view scale)
{
    return {q(select), q(convert), q(unit), q(scale)};
}

// The options the indicators read, put back after the test.
struct IndicatorOptions {
    int32_t convertMode = Options().Convert.mode;
    int32_t unit = Options().DisplayUnit;
    ~IndicatorOptions()
    {
        Options().Convert.mode = convertMode;
        Options().DisplayUnit = unit;
    }
};

TEST_F(MainFrameTest, IndicatorsFollowTheDrawingAndTheOptions)
{
    const IndicatorOptions kept;
    create();
    struct Case {
        bool document;
        int32_t vectorMode, numerator, denominator, convertMode, unit;
        const char16_t *select, *convert, *unitText, *scale;
    };
    const Case cases[] = {
        {false, 0, 0, 0, 0, 0, u"選択モード ラスタ", u"変換モード CAD", u"単位 mm", u"尺度 1/1"},
        {false, 0, 0, 0, 1, 3, u"選択モード ラスタ", u"変換モード MAP", u"単位 inch", u"尺度 1/1"},
        {true, 0, 1, 100, 1, 1, u"選択モード ラスタ", u"変換モード MAP", u"単位 cm", u"尺度 1/100"},
        {true, 1, 3, 2, 0, 2, u"選択モード ベクタ", u"変換モード CAD", u"単位 m", u"尺度 3/2"},
        {true, 1, 1, 50, 2, 4, u"選択モード ベクタ", u"変換モード CAD", u"単位 pixel",
         u"尺度 1/50"},
        {true, 0, 25, 1, 1, 5, u"選択モード ラスタ", u"変換モード MAP", u"単位 mm", u"尺度 25/1"},
        {true, 1, 1, 1, 0, -1, u"選択モード ベクタ", u"変換モード CAD", u"単位 mm", u"尺度 1/1"},
    };
    CFsDoc* doc = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.vectorMode << " " << c.numerator << "/" << c.denominator << " CnvMode "
                     << c.convertMode << " Unit " << c.unit);
        if (c.document && !doc) {
            auto owned = std::make_unique<CFsDoc>();
            build(*owned, 787, 394);
            doc = &mainFrame->AddDocumentWindow(std::move(owned))->Document();
        }
        if (doc) {
            doc->vectorMode = c.vectorMode;
            doc->scaleNumerator = c.numerator;
            doc->scaleDenominator = c.denominator;
        }
        Options().Convert.mode = c.convertMode;
        Options().DisplayUnit = c.unit;
        runUntilIdle();
        EXPECT_EQ(indicatorTexts(mainFrame->StatusBar()),
                  texts(c.select, c.convert, c.unitText, c.scale));
    }
}

// The panes show the drawing of the window that is active, and the texts
// of no drawing once the last window has closed.
TEST_F(MainFrameTest, IndicatorsFollowTheActiveWindow)
{
    const IndicatorOptions kept;
    Options().Convert.mode = 0;
    Options().DisplayUnit = 0;
    create();
    auto vector = std::make_unique<CFsDoc>();
    build(*vector, 787, 394);
    vector->vectorMode = 1;
    vector->scaleNumerator = 1;
    vector->scaleDenominator = 200;
    auto raster = std::make_unique<CFsDoc>();
    build(*raster, 787, 394);
    raster->vectorMode = 0;
    raster->scaleNumerator = 2;
    raster->scaleDenominator = 1;
    DocumentWindow* first = mainFrame->AddDocumentWindow(std::move(vector));
    DocumentWindow* second = mainFrame->AddDocumentWindow(std::move(raster));
    const auto ofFirst = texts(u"選択モード ベクタ", u"変換モード CAD", u"単位 mm", u"尺度 1/200");
    const auto ofSecond = texts(u"選択モード ラスタ", u"変換モード CAD", u"単位 mm", u"尺度 2/1");

    runUntilIdle();
    EXPECT_EQ(indicatorTexts(mainFrame->StatusBar()), ofSecond);
    mainFrame->MdiArea().setActiveSubWindow(first);
    runUntilIdle();
    EXPECT_EQ(indicatorTexts(mainFrame->StatusBar()), ofFirst);
    mainFrame->MdiArea().setActiveSubWindow(second);
    runUntilIdle();
    EXPECT_EQ(indicatorTexts(mainFrame->StatusBar()), ofSecond);

    first->close();
    second->close();
    runUntilIdle();
    EXPECT_EQ(indicatorTexts(mainFrame->StatusBar()),
              texts(u"選択モード ラスタ", u"変換モード CAD", u"単位 mm", u"尺度 1/1"));
}

// Delete, then undo and redo chosen from the Edit menu with the keyboard:
// the line comes back where it was and goes again.
TEST_F(MainFrameTest, UndoAndRedoFromTheEditMenu)
{
    create();
    auto owned = twoLineDocument();
    owned->screenFactor = 0.1;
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
    EXPECT_FALSE(actionOf(kEdit, ID_EDIT_UNDO)->isEnabled());

    chooseFromMenu(kEdit, Qt::Key_X);
    EXPECT_EQ(lineYs(), (std::vector<double>{10}));
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_EDIT_DELETE});

    chooseFromMenu(kEdit, Qt::Key_U);
    EXPECT_EQ(lineYs(), (std::vector<double>{10, 30}));
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_EDIT_UNDO});

    chooseFromMenu(kEdit, Qt::Key_Y);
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
    ASSERT_NO_FATAL_FAILURE(showIn400By300(*window));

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
    // The file's name, a blank and its folder.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("plan.rvk ") + q(dir.u16string()) + u'/');
    EXPECT_EQ(window->Document().PathName(), dir / "plan.rvk");
    EXPECT_EQ(mainFrame->recentFiles, std::vector<std::filesystem::path>{dir / "plan.rvk"});
    EXPECT_EQ(docApp().active, &window->Document());
    EXPECT_EQ(qtFrame->OpenDocuments(), std::vector<CFsDoc*>{&window->Document()});

    const double zoom = window->ViewWidget().View().zoom;
    qtFrame->PostCommand(ID_ZOOM_IN);
    EXPECT_EQ(window->ViewWidget().View().zoom, zoom) << "not before the event loop";
    QApplication::processEvents();
    EXPECT_GT(window->ViewWidget().View().zoom, zoom);
}

// A file already open is not opened again, by any spelling of its path:
// its window comes to the front. Before any open the active drawing's
// selection ends.
TEST_F(MainFrameTest, OpeningAnOpenFileActivatesItsWindow)
{
    create();
    for (const char* name : {"plan.rvk", "other.rvk"})
        std::ofstream(dir / name) << "x"; // the hook reads nothing
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "plan.rvk", dir / "linked.rvk");
    int opens = 0;
    mainFrame->openDocument = [&](CFsDoc& doc, const std::filesystem::path&) {
        ++opens;
        build(doc, 787, 394);
        doc.vectorMode = 1;
        auto l = std::make_unique<CKRVLine>();
        l->start = {10, 10};
        l->end = {90, 10};
        return doc.Root().AppendEntity(std::move(l), 1) != 0 ? 1 : 0;
    };
    DocumentWindow* plan = mainFrame->OpenDocumentWindow(dir / "plan.rvk");
    ASSERT_NE(plan, nullptr);
    DocumentWindow* other = mainFrame->OpenDocumentWindow(dir / "other.rvk");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(mainFrame->ActiveDocumentWindow(), other);
    ASSERT_EQ(other->Document().SelectEntity(0), 1);
    ASSERT_EQ(other->Document().selection.total, 1);

    const struct {
        std::filesystem::path path;
        DocumentWindow* window;
    } cases[] = {
        {dir / "plan.rvk", plan},
        {dir / "sub" / ".." / "other.rvk", other},
        {dir / "linked.rvk", plan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(mainFrame->OpenDocumentWindow(c.path), c.window);
        EXPECT_EQ(mainFrame->ActiveDocumentWindow(), c.window);
        EXPECT_EQ(docApp().active, &c.window->Document());
    }
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(mainFrame->DocumentWindows().size(), 2u);
    EXPECT_EQ(other->Document().selection.total, 0) << "escaped before the open";
}

// A scan and a drawing opened from files through the frame's open, as the
// command line opens them: the TIFF the program's writer made from a known
// pattern, then the .rvk the document's own save made of it with a line
// added. The grabbed view shows the pattern where the sheet's scale puts
// it at three zooms. The viewport is 400 × 300 for the 100 × 50 mm sheet:
// 4 units per mm at zoom 1 (the sheet 50 units down), 5.6 at 1.4 (scroll
// 80 across, the sheet 10 down), 7.84 at 1.96 (783 × 391 units: 1.4 × 1.4
// falls just short of 1.96 and the sizes are cut; scroll 191 and 45).
TEST_F(MainFrameTest, OpensAScanAndItsDrawingFromFilesAndShowsTheirPixels)
{
    create();
    mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path& path) {
        return doc.OnOpenDocument(path);
    };
    ASSERT_TRUE(writeScan(dir / "scan.tif"));

    struct Zoom {
        double zoom;
        double unitsPerMm;
        DcPoint scroll;
        double sheetTop;
    };
    const Zoom zooms[] = {{1, 4, {0, 0}, 50}, {1.4, 5.6, {80, 0}, 10}, {1.96, 7.84, {191, 45}, 0}};
    // The line the drawing adds: y = 40 mm, x = 10 … 90 mm.
    constexpr double kLineY = 40, kLineX = 30;

    for (const char* name : {"scan.tif", "plan.rvk"}) {
        SCOPED_TRACE(name);
        const bool drawing = std::string(name) == "plan.rvk";
        DocumentWindow* window = mainFrame->OpenDocumentWindow(dir / name);
        ASSERT_NE(window, nullptr);
        CFsDoc& doc = window->Document();
        EXPECT_EQ(doc.PathName(), dir / name);
        EXPECT_EQ(doc.Root().Count(), drawing ? 1 : 0);
        FsViewWidget& widget = window->ViewWidget();
        ASSERT_NO_FATAL_FAILURE(showIn400By300(*window));

        const Color background = Options().PenColorTable[kEntryBackground];
        const Color ink = Options().PenColorTable[doc.Layer(0).colorIndex];
        ASSERT_NE(background, ink);
        for (const Zoom& z : zooms) {
            SCOPED_TRACE(testing::Message() << "zoom " << z.zoom);
            if (z.zoom != 1)
                chooseFromMenu(2, Qt::Key_I);
            ASSERT_NEAR(widget.View().zoom, z.zoom, 1e-9);
            ASSERT_EQ(widget.ScrollPosition(), z.scroll);
            const QImage image = widget.viewport()->grab().toImage();
            ASSERT_EQ(image.size(), QSize(400, 300));
            const auto colorAt = [&](double x, double y) {
                EXPECT_TRUE(image.valid(int(x), int(y))) << x << ", " << y;
                const QRgb p = image.pixel(int(x), int(y));
                return rgb(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
            };
            const auto at = [&](double imageX, double imageY) {
                return colorAt((imageX + 0.5) / kPixelsPerMm * z.unitsPerMm - z.scroll.x,
                               (imageY + 0.5) / kPixelsPerMm * z.unitsPerMm + z.sheetTop -
                                   z.scroll.y);
            };
            for (const ScanBlock& b : kScanBlocks) {
                SCOPED_TRACE(b.left);
                const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
                EXPECT_EQ(at(cx, cy), ink);
                EXPECT_EQ(at(b.left + 3, b.top + 3), ink);
                EXPECT_EQ(at(b.right - 3, b.bottom - 3), ink);
                EXPECT_EQ(at(b.left - 5, cy), background);
                EXPECT_EQ(at(b.right + 5, cy), background);
                EXPECT_EQ(at(cx, b.top - 5), background);
                EXPECT_EQ(at(cx, b.bottom + 5), background);
            }
            // The line lies on the device row nearest to its place.
            const double lineX = kLineX * z.unitsPerMm - z.scroll.x;
            const double lineY = std::round(kLineY * z.unitsPerMm + z.sheetTop - z.scroll.y);
            EXPECT_EQ(colorAt(lineX, lineY) != background, drawing);
            EXPECT_EQ(colorAt(lineX, lineY + 3), background);
            EXPECT_EQ(colorAt(lineX, lineY - 3), background);
        }
        if (!drawing) {
            // The drawing: the scan with a line, saved by the document.
            auto l = std::make_unique<CKRVLine>();
            l->start = {10, kLineY};
            l->end = {90, kLineY};
            ASSERT_NE(doc.Root().AppendEntity(std::move(l), 1), 0);
            ASSERT_EQ(doc.OnSaveDocument(dir / "plan.rvk"), 1);
            EXPECT_TRUE(window->close());
            // The closed window goes, and with it the document's hold on
            // its files, once the event loop deletes it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(mainFrame->DocumentWindows().empty());
        }
    }
    EXPECT_TRUE(headlessUi().messages().empty());
}

// A later start hands its files to the running program: the frame, serving
// the socket, opens them in windows of its own; a file it already shows
// comes to the front instead.
TEST_F(MainFrameTest, FilesOfALaterStartOpenInTheRunningFrame)
{
    create();
    std::vector<std::filesystem::path> opened;
    mainFrame->openDocument = [&](CFsDoc& doc, const std::filesystem::path& path) {
        opened.push_back(path);
        build(doc, 787, 394);
        return 1;
    };
    for (const char* name : {"plan.rvk", "other.rvk"})
        std::ofstream(dir / name) << "x"; // the hook reads nothing
    const QString socket = q((dir / "instance.socket").u16string());
    SingleInstance running(socket);
    ServeFrame(running, *mainFrame);
    ASSERT_TRUE(running.Claim());
    const auto handOver = [&](const QStringList& files) {
        SingleInstance later(socket);
        auto answer =
            std::async(std::launch::async, [&] { return later.HandToRunningInstance(files); });
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QApplication::processEvents();
        QApplication::processEvents();
        return answer.get();
    };

    EXPECT_TRUE(handOver({q((dir / "plan.rvk").u16string()), q((dir / "other.rvk").u16string())}));
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{dir / "plan.rvk", dir / "other.rvk"}));
    ASSERT_EQ(mainFrame->DocumentWindows().size(), 2u);
    DocumentWindow* plan = mainFrame->DocumentWindows()[0];
    EXPECT_EQ(plan->Document().PathName(), dir / "plan.rvk");
    EXPECT_EQ(mainFrame->ActiveDocumentWindow()->Document().PathName(), dir / "other.rvk");

    EXPECT_TRUE(handOver({q((dir / "plan.rvk").u16string())}));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(mainFrame->ActiveDocumentWindow(), plan);
    EXPECT_TRUE(mainFrame->isVisible());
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
    EXPECT_TRUE(mainFrame->OnCommand(ID_FILE_CLOSE));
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

// Closing a document from the File menu gives the tile blocks its pictures
// freed back, rather than keeping them for pictures to come; the document
// still open keeps its picture whole.
TEST_F(MainFrameTest, ClosingADocumentGivesBackItsFreedTileBlocks)
{
    create();
    DocumentWindow* kept = mainFrame->AddDocumentWindow(blockDocument());
    const BitModel picture = whole(kept->Document().Layer(0));
    DocumentWindow* closing = mainFrame->AddDocumentWindow(blockDocument());
    ASSERT_EQ(mainFrame->ActiveDocumentWindow(), closing);

    constexpr int kFile = 0;
    chooseFromMenu(kFile, Qt::Key_C);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(mainFrame->DocumentWindows(), std::vector<DocumentWindow*>{kept});
    EXPECT_EQ(heapReusedBlockCount(), 0u);
    EXPECT_EQ(whole(kept->Document().Layer(0)), picture);
    EXPECT_TRUE(headlessUi().messages().empty());
}

// The view's commands on the menus take the active view's rules: none
// without a window, the guide display only over construction lines,
// checked while they show.
TEST_F(MainFrameTest, ViewCommandsFollowTheActiveViewsRules)
{
    create();
    constexpr int kEdit = 1;
    constexpr int kView = 2;
    for (uint32_t command : {CMD_SELECT_VIEWER_AREA, CMD_EDIT_VECTOR_TEXT, ID_VIEW_GUIDE})
        EXPECT_FALSE(mainFrame->IsCommandEnabled(command)) << command << " without a window";

    DocumentWindow* window = mainFrame->AddDocumentWindow(blockDocument());
    CKRsVtGrp& root = window->Document().Root();
    EXPECT_TRUE(mainFrame->IsCommandEnabled(CMD_SELECT_VIEWER_AREA)) << "raster on the layer";
    EXPECT_FALSE(mainFrame->IsCommandEnabled(CMD_EDIT_VECTOR_TEXT)) << "no text selected";
    chooseFromMenu(kView, Qt::Key_G);
    EXPECT_EQ(root.constructionShown, 1) << "no guide lines: the item is disabled";
    EXPECT_FALSE(actionOf(kView, ID_VIEW_GUIDE)->isEnabled());

    root.constructionCount = 1;
    chooseFromMenu(kView, Qt::Key_G);
    EXPECT_EQ(root.constructionShown, 0);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_VIEW_GUIDE});
    EXPECT_FALSE(actionOf(kView, ID_VIEW_GUIDE)->isChecked());
    chooseFromMenu(kView, Qt::Key_G);
    EXPECT_EQ(root.constructionShown, 1);
    EXPECT_TRUE(actionOf(kView, ID_VIEW_GUIDE)->isChecked());
    EXPECT_NE(actionOf(kEdit, CMD_SELECT_VIEWER_AREA), nullptr);
}

// The placement read from the settings at creation and written back when
// the frame closes; auto-backup runs only with a period.
// The work-state backup from the File menu's commands: saved while a
// drawing has content, restored into a new window once it is closed.
TEST_F(MainFrameTest, BackupCommandsSaveAndRestoreDrawings)
{
    create();
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_SAVE_TMP)) << "nothing open";
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_LOAD_TMP)) << "nothing saved";
    DocumentWindow* window = mainFrame->AddDocumentWindow(blockDocument());
    window->Document().SetTitle(u"block");
    ASSERT_TRUE(mainFrame->IsCommandEnabled(ID_SAVE_TMP));
    ASSERT_TRUE(mainFrame->OnCommand(ID_SAVE_TMP));
    EXPECT_TRUE(std::filesystem::exists(dir / "settings" / "Backup.dat"));
    EXPECT_TRUE(mainFrame->IsCommandEnabled(ID_LOAD_TMP));

    ASSERT_TRUE(window->close());
    QApplication::processEvents();
    ASSERT_TRUE(mainFrame->DocumentWindows().empty());
    ASSERT_TRUE(mainFrame->OnCommand(ID_LOAD_TMP));
    ASSERT_EQ(mainFrame->DocumentWindows().size(), 1u);
    CFsDoc& restored = mainFrame->DocumentWindows().front()->Document();
    EXPECT_EQ(restored.Title(), u"block");
    EXPECT_EQ(mainFrame->DocumentWindows().front()->windowTitle(), QStringLiteral("block"));
    EXPECT_EQ(restored.Layer(0).blank, 0);
    EXPECT_TRUE(headlessUi().messages().empty());
}

// The first start, with no placement stored: the window takes nine tenths
// of the screen's room each way, centred on it.
TEST_F(MainFrameTest, FirstStartUsesTheScreen)
{
    mainFrame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(mainFrame->Create(paths));
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    const QRect window = mainFrame->geometry();
    EXPECT_TRUE(room.contains(window)) << "within the screen";
    EXPECT_GE(window.width(), room.width() * 9 / 10 - 1);
    EXPECT_GE(window.height(), room.height() * 9 / 10 - 1);
    EXPECT_LE(std::abs(window.center().x() - room.center().x()), 1);
    EXPECT_LE(std::abs(window.center().y() - room.center().y()), 1);
}

// Qt's own dialogs and buttons beside the program speak Japanese: the
// translations Qt installs are loaded at start-up. (A suite of its own: the
// translator stays for the rest of the process.)
TEST(JapaneseQtTexts, StandardButtonsOfQtsDialogs)
{
    TestApplication();
    ASSERT_TRUE(UseJapaneseQtTexts()) << "qt6-translations-l10n installs qtbase_ja.qm";
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("開く"));
}

// The ウィンドウ menu lists the open drawings with the active one checked
// and brings the one chosen forward; Ctrl+Tab and Ctrl+F6 go on to the
// next drawing, with Shift back again.
TEST_F(MainFrameTest, WindowMenuListsTheDrawingsAndKeysGoRoundThem)
{
    create();
    DocumentWindow* first = mainFrame->AddDocumentWindow(blockDocument());
    DocumentWindow* second = mainFrame->AddDocumentWindow(blockDocument());
    QApplication::processEvents();
    ASSERT_EQ(mainFrame->ActiveDocumentWindow(), second);
    QMenu* windowMenu = nullptr;
    for (QMenu* menu : mainFrame->MenuBar().findChildren<QMenu*>())
        for (const QAction* action : menu->actions())
            if (action->data().toUInt() == ID_WINDOW_NEW)
                windowMenu = menu;
    ASSERT_NE(windowMenu, nullptr);
    auto listed = [&] {
        emit windowMenu->aboutToShow();
        std::vector<QAction*> entries;
        for (QAction* action : windowMenu->actions())
            if (action->property("windowList").toBool() && !action->isSeparator())
                entries.push_back(action);
        return entries;
    };
    std::vector<QAction*> entries = listed();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 ") + first->windowTitle());
    EXPECT_EQ(entries[1]->text(), QStringLiteral("&2 ") + second->windowTitle());
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked());
    entries[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(mainFrame->ActiveDocumentWindow(), first);
    EXPECT_EQ(listed().size(), 2u) << "listed anew, not twice";

    QTest::keyClick(mainFrame.get(), Qt::Key_Tab, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(mainFrame->ActiveDocumentWindow(), second) << "Ctrl+Tab";
    QTest::keyClick(mainFrame.get(), Qt::Key_F6, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(mainFrame->ActiveDocumentWindow(), first) << "Ctrl+F6";
    QTest::keyClick(mainFrame.get(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(mainFrame->ActiveDocumentWindow(), second) << "Ctrl+Shift+F6";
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

namespace {

// A recognizer whose open answers as scripted, with file id 5.
struct ScriptedRecognizer : RecognizerCommands {
    RecognizerAnswer openAnswer = RecognizerAnswer::Done;
    RecognizerAnswer saveAnswer = RecognizerAnswer::Done;
    std::vector<int32_t> trained;

    RecognizerAnswer Init(std::span<const int16_t>) override { return RecognizerAnswer::Done; }
    RecognizerAnswer Open(int32_t, const std::string&, int32_t& fileId, int32_t& reason) override
    {
        fileId = 5;
        reason = 0;
        return openAnswer;
    }
    RecognizerAnswer Train(int32_t fileId, int32_t) override
    {
        trained.push_back(fileId);
        return RecognizerAnswer::Done;
    }
    RecognizerAnswer Save(int32_t, const std::string&) override { return saveAnswer; }
    RecognizerAnswer Close(int32_t) override { return RecognizerAnswer::Done; }
};

struct FixedFamilies : FontFamilySource {
    std::vector<FontFamily> list;
    std::vector<FontFamily> families() const override { return list; }
};

} // namespace

// The training file at creation: the raster command interface opens it
// and switches training on; a recognizer that refuses the file gets the
// message once and the frame still comes up.
TEST_F(MainFrameTest, TrainingFileAtCreation)
{
    std::filesystem::create_directories(paths.settingsFolder);
    std::ofstream(paths.settingsFolder / "default.icr", std::ios::binary) << "";
    struct Case {
        const char* name;
        std::optional<RecognizerAnswer> open; // none: the raster command interface
        size_t messages;
        size_t files;
        int32_t training;
    };
    const Case cases[] = {
        {"raster commands", std::nullopt, 0, 1, 1},
        {"refused", RecognizerAnswer::Failed, 1, 0, 1},
        {"opened", RecognizerAnswer::Done, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrainingFiles() = {};
        headlessUi().reset();
        ScriptedRecognizer scripted;
        mainFrame = std::make_unique<CMainFrame>();
        if (c.open) {
            scripted.openAnswer = *c.open;
            mainFrame->recognizer = &scripted;
        }
        ASSERT_TRUE(mainFrame->Create(paths));
        ASSERT_EQ(headlessUi().messages().size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(headlessUi().messages()[0].text, u"ICRファイルを読み込むことができません");
            EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Warning);
        }
        EXPECT_EQ(TrainingFiles().files.size(), c.files);
        EXPECT_EQ(TrainingFiles().training, c.training);
        EXPECT_EQ(scripted.trained, std::vector<int32_t>(c.open ? c.files : 0, 5));
        mainFrame.reset();
    }
    TrainingFiles() = {};
}

// What was taught and cannot be saved at the close is told while the
// window is still up, naming the file; a save that succeeds says nothing.
TEST_F(MainFrameTest, TrainingThatCannotBeSavedAtTheCloseIsTold)
{
    std::filesystem::create_directories(paths.settingsFolder);
    std::ofstream(paths.settingsFolder / "default.icr", std::ios::binary) << "";
    for (const RecognizerAnswer save : {RecognizerAnswer::Done, RecognizerAnswer::Failed}) {
        TrainingFiles() = {};
        headlessUi().reset();
        ScriptedRecognizer scripted;
        scripted.saveAnswer = save;
        mainFrame = std::make_unique<CMainFrame>();
        mainFrame->recognizer = &scripted;
        ASSERT_TRUE(mainFrame->Create(paths));
        mainFrame->show();
        ASSERT_TRUE(headlessUi().messages().empty());
        bool shownWhileUp = false;
        {
            // Notes whether the window still shows when the message comes.
            struct Watch : MessageWatch {
                const QWidget* window = nullptr;
                bool* up = nullptr;
                MessageAnswer messageBox(std::u16string_view text, std::u16string_view caption,
                                         MessageButtons buttons, MessageIcon icon) override
                {
                    *up = window->isVisible();
                    return MessageWatch::messageBox(text, caption, buttons, icon);
                }
            } watch;
            watch.window = mainFrame.get();
            watch.up = &shownWhileUp;
            ASSERT_TRUE(mainFrame->close());
        }
        if (save == RecognizerAnswer::Done) {
            EXPECT_TRUE(headlessUi().messages().empty());
        } else {
            ASSERT_EQ(headlessUi().messages().size(), 1u);
            EXPECT_EQ(headlessUi().messages()[0].text,
                      u"ICRファイルを保存することができません\n" +
                          (paths.settingsFolder / "default.icr").u16string());
            EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Warning);
            EXPECT_TRUE(shownWhileUp);
        }
        mainFrame.reset();
    }
    TrainingFiles() = {};
}

// The face-name list holds the scalable families of the screen, each with
// flag 1, and nothing from before.
TEST_F(MainFrameTest, FaceNameListTakesTheScalableFamilies)
{
    FixedFamilies screen;
    screen.list = {{u"Outline One", true}, {u"Fixed Bitmap", false}, {u"ＭＳ ゴシック", true}};
    const FontFamilySource* previous = installScreenFontFamilies(&screen);
    FontNameList.names = {u"left over"};
    FontNameList.flags = {0};
    for (int round = 0; round < 2; ++round) { // a second frame does not add them again
        mainFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(mainFrame->Create(paths));
        EXPECT_EQ(FontNameList.names,
                  (std::vector<std::u16string>{u"Outline One", u"ＭＳ ゴシック"}));
        EXPECT_EQ(FontNameList.flags, (std::vector<uint8_t>{1, 1}));
        EXPECT_EQ(mainFrame->systemFontCount, 2);
    }
    (void)installScreenFontFamilies(previous);
    FontNameList = {};
}

// The half-degree sine table the curve drawing reads, against hand values
// and the library's sine.
TEST(HalfDegreeSines, AgainstTheLibrarySine)
{
    ASSERT_EQ(HalfDegreeSineTable.size(), 181u);
    EXPECT_EQ(HalfDegreeSineTable[0], 0.0);
    EXPECT_NEAR(HalfDegreeSineTable[60], 0.5, 1e-15);
    EXPECT_NEAR(HalfDegreeSineTable[90], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(HalfDegreeSineTable[120], std::sqrt(3.0) / 2, 1e-15);
    EXPECT_EQ(HalfDegreeSineTable[180], 1.0);
    for (int i = 0; i < 180; ++i)
        EXPECT_NEAR(HalfDegreeSineTable[size_t(i)], std::sin(i * M_PI / 360.0), 1e-15) << i;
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

// The title follows the document: a new drawing is numbered, an edit adds
// the modified mark, Save As names the file and its folder, and the next
// edit marks that name. The typed name gets the chosen filter's extension.
TEST_F(MainFrameTest, TitleFollowsNameAndModifiedState)
{
    create();
    auto owned = twoLineDocument();
    CFsDoc& doc = *owned;
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(owned));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessmarline1"));

    ASSERT_EQ(doc.SelectEntity(1), 1);
    ASSERT_TRUE(mainFrame->OnCommand(ID_EDIT_DELETE));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessmarline1 [更新]"));

    const QString folder = q(dir.u16string());
    dialogs.saveDialogAnswer = std::make_pair(dir / "plan", 3); // TessmarlineV11 (*.rvk)
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_SAVE_AS));
    EXPECT_TRUE(std::filesystem::exists(dir / "plan.rvk"));
    EXPECT_FALSE(std::filesystem::exists(dir / "plan.tif"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("plan.rvk ") + folder + u'/');

    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_TRUE(mainFrame->OnCommand(ID_EDIT_DELETE));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("plan.rvk [更新] ") + folder + u'/');

    // A second new drawing takes the next number.
    auto second = std::make_unique<CFsDoc>();
    build(*second, 100, 100);
    EXPECT_EQ(mainFrame->AddDocumentWindow(std::move(second))->windowTitle(),
              QStringLiteral("Tessmarline2"));
}

// Ctrl+W, the built-in key of fit, fits the view; the document window
// keeps no key of its own that would make it ambiguous.
TEST_F(MainFrameTest, CtrlWFitsTheView)
{
    create();
    (void)InstallAccelerators(*mainFrame, CjxKeyManager::BuiltInShortcuts(),
                              [this](uint16_t command) { (void)mainFrame->OnCommand(command); });
    DocumentWindow* window = mainFrame->AddDocumentWindow(blockDocument());
    ASSERT_NO_FATAL_FAILURE(showIn400By300(*window));
    mainFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainFrame.get()));
    ASSERT_TRUE(mainFrame->OnCommand(ID_ZOOM_IN));
    ASSERT_DOUBLE_EQ(window->ViewWidget().View().zoom, 1.4);
    mainFrame->lastCommand = 0;

    QTest::keyClick(&window->ViewWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_ZOOM_ALL});
    EXPECT_DOUBLE_EQ(window->ViewWidget().View().zoom, 1);
    EXPECT_EQ(mainFrame->DocumentWindows().size(), 1u) << "the window stays open";
}

// A closed window lets go of its file at once, before Qt deletes it: the
// same file opens again without the in-use question.
TEST_F(MainFrameTest, ClosedWindowReleasesItsFileAtOnce)
{
    create();
    mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path& path) {
        return doc.OnOpenDocument(path);
    };
    ASSERT_TRUE(writeScan(dir / "scan.tif"));
    DocumentWindow* first = mainFrame->OpenDocumentWindow(dir / "scan.tif");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->close());

    DocumentWindow* again = mainFrame->OpenDocumentWindow(dir / "scan.tif");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_TRUE(headlessUi().messages().empty()) << "asked whether the file is in use";
    EXPECT_EQ(again->Document().readOnly, 0);
}

// Files handed over by a later start bring the frame forward without
// changing its state, except that a minimised frame comes back.
TEST_F(MainFrameTest, HandedFilesKeepTheFrameMaximised)
{
    create();
    SingleInstance instance(q((dir / "unused.socket").u16string()));
    ServeFrame(instance, *mainFrame);
    ASSERT_TRUE(instance.onArguments);

    mainFrame->showMaximized();
    instance.onArguments({});
    EXPECT_TRUE(mainFrame->isMaximized());

    mainFrame->setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
    instance.onArguments({});
    EXPECT_FALSE(mainFrame->isMinimized());
    EXPECT_TRUE(mainFrame->isMaximized()) << "back as it was before";

    mainFrame->showNormal();
    instance.onArguments({});
    EXPECT_FALSE(mainFrame->isMaximized());
    EXPECT_FALSE(mainFrame->isMinimized());
}

// The recent files outlive the frame: the next start reads the eight
// newest back from the application profile, under the keys "File1" to
// "File8" of "Recent File List".
TEST_F(MainFrameTest, RecentFilesSurviveARestart)
{
    create();
    EXPECT_TRUE(mainFrame->recentFiles.empty());
    std::vector<std::filesystem::path> added;
    for (int i = 1; i <= 9; ++i)
        added.push_back(dir / ("d" + std::to_string(i) + ".rvk"));
    for (const auto& path : added)
        mainFrame->AddToRecentFiles(path);
    mainFrame->RemoveFromRecentFiles(dir / "d5.rvk");
    releaseFrame();

    // Newest first, d1 pushed out by the ninth, d5 removed.
    const std::vector<std::filesystem::path> expected = {
        dir / "d9.rvk", dir / "d8.rvk", dir / "d7.rvk", dir / "d6.rvk",
        dir / "d4.rvk", dir / "d3.rvk", dir / "d2.rvk"};
    const ProfileStore profile(dir / "settings" / kApplicationProfileName);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(profile.getString(u"Recent File List",
                                    u"File" + QString::number(i + 1).toStdU16String()),
                  i < expected.size() ? expected[i].u16string() : u"")
            << i;

    create(); // the next start
    EXPECT_EQ(mainFrame->recentFiles, expected);
}

// Opening shows the wait cursor while the file is read and takes it back
// afterwards, also when the open fails or throws. Texts the work shows
// reach the status bar at once, without waiting for the event loop.
TEST_F(MainFrameTest, OpeningShowsTheWaitCursorAndItsTexts)
{
    create();
    QtUi qtUi;
    qtUi.statusSink = [this](std::u16string_view text) { mainFrame->SetMessageText(text); };
    UiServices* previous = installUiServices(&qtUi);
    ui().setStatusText(u"レディ");

    struct Seen {
        int depth;
        bool waitCursor;
        QString pane;
    };
    std::vector<Seen> seen;
    QLabel* pane = mainFrame->StatusBar().Pane(0);
    const auto look = [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        seen.push_back(
            {qtUi.waitCursorDepth(), cursor && cursor->shape() == Qt::WaitCursor, pane->text()});
    };
    mainFrame->openDocument = [&](CFsDoc&, const std::filesystem::path& path) -> int {
        look();
        ui().setStatusText(u"読み込み中 50%");
        look();
        if (path.filename() == "throws.tif")
            throw std::runtime_error("reader gave up");
        return 0;
    };
    EXPECT_EQ(mainFrame->OpenDocumentWindow(dir / "fails.tif"), nullptr);
    EXPECT_THROW((void)mainFrame->OpenDocumentWindow(dir / "throws.tif"), std::runtime_error);
    (void)installUiServices(previous);

    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); i += 2) {
        EXPECT_EQ(seen[i].depth, 1);
        EXPECT_TRUE(seen[i].waitCursor);
        EXPECT_EQ(seen[i].pane,
                  i == 0 ? QStringLiteral("レディ") : QStringLiteral("読み込み中 50%"));
        EXPECT_EQ(seen[i + 1].pane, QStringLiteral("読み込み中 50%"));
    }
    EXPECT_EQ(qtUi.waitCursorDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
