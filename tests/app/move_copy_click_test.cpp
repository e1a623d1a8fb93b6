// "基点移動" chosen in the real main frame, offscreen, with the program's
// operations: a click selects the line, the command starts the move, a
// click at the base and one at the target move the line by their
// difference, and Undo puts it back.
#include <QTest>

#include "app/fs_view_widget.h"
#include "document/doc_operations.h"
#include "entities/line.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// Checks a move by base point from selection to undo, with mouse events on the viewport and
// commands sent straight to the frame. SetUp installs the operation factory, builds the frame and
// puts Qt user-interface services in place with that frame as parent; TearDown takes these apart
// again. The test works out the expected shift from the same pixels it clicks, then compares the
// line's ends with it.
class MoveCopyClickTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        (void)installOperationFactory(MakeProgramOperationManager);
        // Stops SetUp if the frame could not be made, since the next line uses mainFrame.
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        qtUi.parentWindow = mainFrame.get();
        previousUi = installUiServices(&qtUi);
    }
    // The earlier services go back before the frame is released, because qtUi holds a plain
    // pointer to that frame.
    void TearDown() override
    {
        (void)installUiServices(previousUi);
        releaseFrame();
        (void)installOperationFactory(nullptr);
        MainFrameFixture::TearDown();
    }

    QtUi qtUi;
    UiServices* previousUi = nullptr;
};

TEST_F(MoveCopyClickTest, TheBaseMoveCommandMovesTheSelectionAndUndoPutsItBack)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto made = std::make_unique<CKRVLine>();
    made->start = {20, 20};
    made->end = {80, 20};
    CKRVLine* line = made.get();
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(made), 1), 0);
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    const auto device = [&](tagDVT2D p) {
        DcPoint at{};
        view.DrawingToDevice(p, at);
        return QPoint(at.x, at.y);
    };
    EXPECT_FALSE(mainFrame->IsCommandEnabled(ID_EDIT_MOVE_NEW)) << "nothing selected";
    QTest::mouseClick(viewport, Qt::LeftButton, {}, device({50, 20}));
    QTest::qWait(0);
    ASSERT_EQ(document.selection.total, 1);

    ASSERT_TRUE(mainFrame->IsCommandEnabled(ID_EDIT_MOVE_NEW));
    ASSERT_TRUE(mainFrame->OnCommand(ID_EDIT_MOVE_NEW));
    ASSERT_EQ(document.Operations().CurrentOperation(), ID_EDIT_MOVE_NEW);
    // The clicks land on whole device pixels: the move is what they are
    // worth on the sheet.
    const QPoint base = device({50, 20}), target = device({60, 30});
    // Converting the rounded pixels back gives the real shift, which may differ slightly from the
    // nominal (10, 10) mm.
    tagDVT2D baseMm{}, targetMm{};
    view.DeviceToDrawing({base.x(), base.y()}, baseMm);
    view.DeviceToDrawing({target.x(), target.y()}, targetMm);
    for (const QPoint at : {base, target}) {
        // The pointer moves to the spot before the button is pressed, as with a real mouse.
        QTest::mouseMove(viewport, at);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::qWait(0);
    }
    const tagDVT2D d = targetMm - baseMm;
    // Guards the checks below against a shift near zero, which an unmoved line would pass. The
    // nominal 10 mm leaves ample room for pixel rounding.
    ASSERT_GT(d.x, 5);
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    // Fetched again from the group, here and after the undo, so the test does not rely on the same
    // object staying in place.
    line = static_cast<CKRVLine*>(document.RootGroup()->At(0));
    EXPECT_NEAR(line->start.x, 20 + d.x, 1e-9);
    EXPECT_NEAR(line->start.y, 20 + d.y, 1e-9);
    EXPECT_NEAR(line->end.x, 80 + d.x, 1e-9);
    EXPECT_NEAR(line->end.y, 20 + d.y, 1e-9);

    ASSERT_TRUE(mainFrame->OnCommand(ID_EDIT_UNDO));
    QTest::qWait(0);
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    line = static_cast<CKRVLine*>(document.RootGroup()->At(0));
    // Compared exactly, unlike the moved ends: undo has to bring back the original numbers,
    // without even a rounding remainder.
    EXPECT_EQ(line->start.x, 20);
    EXPECT_EQ(line->start.y, 20);
    EXPECT_EQ(line->end.x, 80);
    EXPECT_EQ(line->end.y, 20);
}

} // namespace
