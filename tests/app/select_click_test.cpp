// A left click on a line in the real view widget of the main frame,
// offscreen, with the program's operations: the line ends up selected and
// the status bar's first pane shows what the selection asks for next; a
// window selection chosen from the menu bar selects the raster inside it.
#include <array>
#include <utility>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "operations/program/program_factory.h"
#include "platform/bytestream.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class SelectClickTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        (void)installOperationFactory(MakeProgramOperationManager);
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        qtUi.parentWindow = mainFrame.get();
        qtUi.statusSink = [this](std::u16string_view text) { mainFrame->SetMessageText(text); };
        previousUi = installUiServices(&qtUi);
    }
    void TearDown() override
    {
        (void)installUiServices(previousUi);
        releaseFrame();
        (void)installOperationFactory(nullptr);
        MainFrameFixture::TearDown();
    }

    // A 100 × 50 mm drawing in vector mode holding one line from (20, 20)
    // to (80, 20), in a window of the main frame with the selection
    // started, as New and Open leave a drawing.
    DocumentWindow* openLineDrawing()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        auto line = std::make_unique<CKRVLine>();
        line->start = {20, 20};
        line->end = {80, 20};
        EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
        doc->Operations().StartOperation(CMD_SELECT);
        return mainFrame->AddDocumentWindow(std::move(doc));
    }

    QtUi qtUi;
    UiServices* previousUi = nullptr;
};

TEST_F(SelectClickTest, ClickOnALineSelectsIt)
{
    DocumentWindow* window = openLineDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    DcPoint at{};
    window->ViewWidget().View().DrawingToDevice({50, 20}, at);
    QWidget* viewport = window->ViewWidget().viewport();
    ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
    QTest::qWait(0);

    EXPECT_EQ(document.RootGroup()->At(0)->IsSelected(), 1);
    EXPECT_EQ(document.selection.total, 1);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"ゾーン1点目を指定してください。"));
}

// Over a grip of the selected line the view shows the grip cursor the
// selection asks for, and away from it the arrow again. The operation
// hit-tests the grips after it has chosen the cursor, so the cursor
// follows on the next move.
TEST_F(SelectClickTest, HoveringAGripShowsTheGripCursor)
{
    DocumentWindow* window = openLineDrawing();
    ASSERT_NE(window, nullptr);
    QTest::qWait(0);
    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    const auto device = [&](tagDVT2D p) {
        DcPoint at{};
        view.DrawingToDevice(p, at);
        return QPoint(at.x, at.y);
    };
    QTest::mouseClick(viewport, Qt::LeftButton, {}, device({35, 20}));
    QTest::qWait(0);
    ASSERT_EQ(window->Document().selection.total, 1);

    const QPoint grip = device({80, 20}); // the end point's grip
    ASSERT_TRUE(viewport->rect().contains(grip));
    for (const QPoint at : {grip, grip + QPoint(1, 0)})
        QTest::mouseMove(viewport, at);
    EXPECT_EQ(viewport->cursor().shape(), Qt::SizeAllCursor);
    const QPoint away = device({35, 30});
    for (const QPoint at : {away, away + QPoint(1, 0)})
        QTest::mouseMove(viewport, at);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
}

// The line's record as the document file stores it; whether it is
// selected does not count (an undone step leaves nothing selected).
std::vector<uint8_t> recordOf(CKRsVt& e)
{
    const uint32_t status = e.GetStatus();
    e.AndStatus(~kStatusSelected);
    MemoryStream s;
    EXPECT_EQ(e.Write(s, stamp::kCurrent), 1);
    e.SetStatus(status);
    return s.data();
}

// From a drawing file opened as the program opens it: a click selects the
// line, a drag of 30 pixels moves it by as much of the sheet, and one undo
// gives it back as it was stored.
TEST_F(SelectClickTest, ADrawingOpenedFromItsFileIsPickedAndDragged)
{
    const std::filesystem::path file = dir / "drawing.rvk";
    {
        CFsDoc doc;
        build(doc, 787, 394); // 100 × 50 mm
        doc.vectorMode = 1;
        auto line = std::make_unique<CKRVLine>();
        line->start = {20, 20};
        line->end = {80, 20};
        ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(line), 1), 0);
        ASSERT_EQ(doc.WriteDocumentFile(file), 1);
    }
    mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path& path) {
        return doc.OnOpenDocument(path);
    };
    CFsDoc* opened = app->OpenDocumentFile(file);
    ASSERT_NE(opened, nullptr);
    CFsDoc& document = *opened;
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    // A drawing opens in raster selection; the user switches to vectors.
    ASSERT_EQ(document.vectorMode, 0);
    ASSERT_TRUE(mainFrame->OnCommand(ID_SELECT_RSMODE));
    ASSERT_EQ(document.vectorMode, 1);
    DocumentWindow* window = mainFrame->ActiveDocumentWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(&window->Document(), &document);
    QTest::qWait(0);
    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    const QString pane = QString::fromUtf16(u"ゾーン1点目を指定してください。");
    const auto status = [&] { return mainFrame->StatusBar().Pane(0)->text(); };

    // On the line, clear of its grips at its ends and middle.
    DcPoint at{};
    view.DrawingToDevice({35, 20}, at);
    const QPoint press(at.x, at.y);
    ASSERT_TRUE(viewport->rect().contains(press));
    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    EXPECT_EQ(status(), QString::fromUtf16(u"ゾーン2点目を指定してください。"));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, press);
    QTest::qWait(0);
    EXPECT_EQ(document.RootGroup()->At(0)->IsSelected(), 1);
    EXPECT_EQ(document.selection.total, 1);
    EXPECT_EQ(status(), pane);
    const std::vector<uint8_t> stored = recordOf(*document.RootGroup()->At(0));
    const int32_t records = document.UndoManager().CurrentIndex();

    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    for (int dx : {10, 20, 30})
        QTest::mouseMove(viewport, press + QPoint(dx, 0));
    EXPECT_EQ(status(), QString::fromUtf16(u"点を指定してください。"));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(30, 0));
    QTest::qWait(0);

    tagDVT2D from{}, to{};
    view.DeviceToDrawing({press.x(), press.y()}, from);
    view.DeviceToDrawing({press.x() + 30, press.y()}, to);
    const double dx = to.x - from.x;
    EXPECT_GT(dx, 1.0); // 30 pixels of the sheet
    const auto* line = dynamic_cast<const CKRVLine*>(document.RootGroup()->At(0));
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->start.x, 20 + dx, 1e-9);
    EXPECT_NEAR(line->end.x, 80 + dx, 1e-9);
    EXPECT_NEAR(line->start.y, 20, 1e-9);
    EXPECT_NEAR(line->end.y, 20, 1e-9);
    EXPECT_EQ(document.UndoManager().CurrentIndex(), records + 1);
    EXPECT_EQ(status(), pane);

    ASSERT_TRUE(mainFrame->OnCommand(ID_EDIT_UNDO));
    EXPECT_EQ(document.UndoManager().CurrentIndex(), records);
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    EXPECT_EQ(recordOf(*document.RootGroup()->At(0)), stored);
}

// The menu item of `command` in the frame's menu bar and the menu it
// stands in; null when there is none.
std::pair<QAction*, QMenu*> menuItem(QMenu& menu, uint32_t command)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (auto found = menuItem(*sub, command); found.first)
                return found;
        } else if (CommandOf(*action) == command) {
            return {action, &menu};
        }
    }
    return {nullptr, nullptr};
}

// In raster mode the window selection, chosen from the real menu bar,
// takes two clicks in the view and selects the image pixels inside the
// window: a naive model cuts the block of the picture drawn in the test
// at the pixels of the two clicked corners.
TEST_F(SelectClickTest, AWindowChosenFromTheMenuSelectsThePixelsInside)
{
    auto owned = std::make_unique<CFsDoc>();
    build(*owned, 787, 394); // 100 × 50 mm at 200 dpi
    BitModel picture(394, 787);
    fillRect(picture, 100, 100, 299, 149);
    loadModel(owned->Layer(0), picture, "block.tif");
    owned->Layer(0).blank = 0;
    owned->activeLayer = 0;
    owned->vectorMode = 0;
    owned->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(owned));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* action = nullptr;
    for (QAction* top : mainFrame->MenuBar().actions())
        if (QMenu* menu = top->menu())
            if (auto [found, in] = menuItem(*menu, ID_SELECT_RECT); found) {
                emit in->aboutToShow(); // the item's state refreshed as the menu opens
                action = found;
            }
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_SELECT_RECT});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"ゾーン1点目を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    // Corners across the middle of the block, in client pixels, and where
    // they fall in the image.
    std::array<QPoint, 2> corners{};
    std::array<tagDVT2D, 2> pixels{};
    const tagDVT2D sheet[2] = {{20, 10}, {30, 30}};
    for (size_t i = 0; i < 2; ++i) {
        DcPoint at{};
        view.DrawingToDevice(sheet[i], at);
        corners[i] = QPoint(at.x, at.y);
        ASSERT_TRUE(viewport->rect().contains(corners[i]));
        tagDVT2D mm{};
        view.DeviceToDrawing(at, mm);
        pixels[i] = {mm.x * document.pixelsPerMmX, mm.y * document.pixelsPerMmY};
    }
    QTest::mouseClick(viewport, Qt::LeftButton, {}, corners[0]);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"ゾーン2点目を指定してください。"));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, corners[1]);
    QTest::qWait(0);

    const auto x0 = uint32_t(pixels[0].x), y0 = uint32_t(pixels[0].y);
    const auto x1 = uint32_t(pixels[1].x), y1 = uint32_t(pixels[1].y);
    ASSERT_GT(x0, 100u);
    ASSERT_LT(x1, 299u);
    const BitModel expected = windowOf(picture, x0, y0, x1, y1);
    document.Layer(0).Preamble();
    EXPECT_TRUE(selection() == expected);
    EXPECT_TRUE(current() == andNotModels(picture, expected));
    EXPECT_EQ(document.Layer(0).hasSelection, 1);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"ゾーン1点目を指定してください。"));
}

} // namespace
