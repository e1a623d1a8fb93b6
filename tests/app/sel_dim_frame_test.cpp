// Dimension editing through the real main frame, offscreen, with the
// program's operations: a click on a radius dimension selects it and the
// document switches to dimension selection by itself; the dimension line
// pressed, dragged off and clicked at a point turns about the centre. A
// linear dimension's measured point is dragged by its grip.
#include <QTest>

#include <cmath>

#include "app/fs_view_widget.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dim_kinds.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class SelDimFrameTest : public ProgramFrameFixture {
protected:
    // A 100 × 50 mm vector drawing holding `dim` alone, selecting objects.
    CFsDoc& Open(std::unique_ptr<CKRsVt> dim)
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(dim), 1), 0);
        doc->RootGroup()->At(0)->GetExtent(nullptr, doc->RootGroup());
        doc->Operations().StartOperation(ID_SELECT_OBJECT);
        window_ = mainFrame->AddDocumentWindow(std::move(doc));
        EXPECT_NE(window_, nullptr);
        QTest::qWait(0);
        return window_->Document();
    }
    CFsView& View() { return window_->ViewWidget().View(); }
    QWidget* Viewport() { return window_->ViewWidget().viewport(); }
    QPoint Device(tagDVT2D p)
    {
        DcPoint d{};
        View().DrawingToDevice(p, d);
        return QPoint(d.x, d.y);
    }

private:
    DocumentWindow* window_ = nullptr;
};

TEST_F(SelDimFrameTest, ClickedRadiusDimensionTurnsWhereItsLineIsDragged)
{
    auto dim = std::make_unique<CKRVDimr>();
    dim->m_nDimStyle = 10;
    dim->m_nTerm1 = 1;
    dim->m_dTermSize = 3;
    dim->m_dHeight = 3;
    dim->m_ptCentre = {50, 25};
    dim->m_ptOnCircle = {65, 25};
    dim->m_ptAnchor = dim->m_ptText = {59, 25};
    dim->m_ptArcExtStart = dim->m_ptOnCircle;
    dim->m_vLeaderDir = {1, 0};
    CFsDoc& document = Open(std::move(dim));
    CFsView& view = View();
    QWidget* viewport = Viewport();
    const auto device = [this](tagDVT2D p) { return Device(p); };
    // A click on the line between the centre and its end selects it.
    const QPoint onLine = device({54, 25});
    QTest::mouseMove(viewport, onLine);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, onLine);
    QTest::qWait(0);
    ASSERT_EQ(document.selection.indices, std::vector<uint32_t>{0});
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{CMD_SELECT_DIMENSIONS});

    // Pressed on the line, dragged off it to straight above the centre,
    // let go, and clicked there.
    const QPoint target = device({50, 8});
    QTest::mousePress(viewport, Qt::LeftButton, {}, onLine);
    QTest::mouseMove(viewport, device({52, 15}));
    QTest::mouseMove(viewport, target);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, target);
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 1);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, target);
    QTest::qWait(0);

    // The line points at the clicked point: the circle point 15 from the
    // centre, the line's end 9 from it.
    tagDVT2D q{};
    view.DeviceToDrawing({target.x(), target.y()}, q);
    const double l = std::hypot(q.x - 50, q.y - 25);
    const tagDVT2D u{(q.x - 50) / l, (q.y - 25) / l};
    const auto& after = static_cast<const CKRVDimr&>(*document.RootGroup()->At(0));
    EXPECT_NEAR(after.m_ptOnCircle.x, 50 + 15 * u.x, 1e-9);
    EXPECT_NEAR(after.m_ptOnCircle.y, 25 + 15 * u.y, 1e-9);
    EXPECT_NEAR(after.m_ptAnchor.x, 50 + 9 * u.x, 1e-9);
    EXPECT_NEAR(after.m_ptAnchor.y, 25 + 9 * u.y, 1e-9);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
}

// A clicked linear dimension shows its grips; its second measured point
// dragged by the grip measures to where the mouse let go, one undo step.
TEST_F(SelDimFrameTest, LinearDimensionMeasuresToWhereItsGripIsDragged)
{
    auto dim = std::make_unique<CKRVDiml>();
    dim->m_nDimStyle = 2;
    dim->m_nDecimals = 1;
    dim->m_dHeight = 3;
    dim->m_nAnchor = 1;
    dim->m_ptDef1 = dim->m_ptFoot1 = {20, 15};
    dim->m_ptDef2 = dim->m_ptFoot2 = {60, 15};
    dim->m_ptLine1 = {20, 30};
    dim->m_ptLine2 = {60, 30};
    dim->m_dSpan = 15;
    dim->m_ptOrigin = {40, 31}; // the text side, below the line
    CFsDoc& document = Open(std::move(dim));
    auto& placed = static_cast<CKRVDiml&>(*document.RootGroup()->At(0));
    ASSERT_EQ(placed.SetDefiningPoints(document.RootGroup(), nullptr, 1), 1);
    ASSERT_NEAR(placed.m_ptLine1.y, 30, 1e-9);
    placed.GetExtent(nullptr, document.RootGroup());
    CFsView& view = View();
    QWidget* viewport = Viewport();
    const auto device = [this](tagDVT2D p) { return Device(p); };
    const QPoint onLine = device({28, 30});
    QTest::mouseMove(viewport, onLine);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, onLine);
    QTest::qWait(0);
    ASSERT_EQ(document.selection.indices, std::vector<uint32_t>{0});
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{CMD_SELECT_DIMENSIONS});

    const QPoint grip = device({60, 15});
    const QPoint target = device({75, 15});
    QTest::mouseMove(viewport, grip);
    QTest::mousePress(viewport, Qt::LeftButton, {}, grip);
    QTest::mouseMove(viewport, device({68, 15}));
    QTest::mouseMove(viewport, target);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, target);
    QTest::qWait(0);

    tagDVT2D q{};
    view.DeviceToDrawing({target.x(), target.y()}, q);
    const auto& after = static_cast<const CKRVDiml&>(*document.RootGroup()->At(0));
    EXPECT_NEAR(after.m_ptDef1.x, 20, 1e-9);
    EXPECT_NEAR(after.m_ptDef1.y, 15, 1e-9);
    EXPECT_NEAR(after.m_ptDef2.x, q.x, 1e-9);
    EXPECT_NEAR(after.m_ptDef2.y, q.y, 1e-9);
    EXPECT_NEAR(after.GetMeasuredValue(0), q.x - 20, 1e-9);
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
}

} // namespace
