// Raster corrections through the real main frame, offscreen, with the
// program's operations: "水平補正" from the ラスタ menu, two clicks along a
// line that falls 3 degrees, and the line lies level under one undo step;
// "３点補正" turns a sheared square upright.
#include <QAction>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class CorrectFrameTest : public ProgramFrameFixture {};

// The rows that hold black pixels.
std::pair<uint32_t, uint32_t> blackRows(const BitModel& m)
{
    uint32_t top = m.rows, bottom = 0;
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

TEST_F(CorrectFrameTest, LevelStraighteningFromTheMenu)
{
    constexpr double kPpm = 200 / 25.4;
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->pixelsPerMmX = doc->pixelsPerMmY = kPpm;
    // Two pixels thick, from (100, 100) falling 3 degrees to the right.
    const double slope = std::tan(3 * kPi / 180);
    BitModel line(394, 787);
    for (uint32_t x = 100; x < 600; ++x)
        for (uint32_t t = 0; t < 2; ++t)
            line.at(x, uint32_t(100 + (x - 100) * slope) + t) = 1;
    writeTiff(path("line.tif"), line, 200, 200);
    ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("line.tif")), 1);
    ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
    doc->Layer(0).blank = 0;
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);
    ASSERT_EQ(blackRows(whole(document.Layer(0))).second, 127u);
    document.MakeEngineLayerCurrent(0);

    QAction* item = ShownMenuItem(ID_MODIFY_HORLINE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"水平補正(&H)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_MODIFY_HORLINE});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"１点目を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    for (double x : {110.0, 560.0}) {
        DcPoint at{};
        view.DrawingToDevice({x / kPpm, (100 + (x - 100) * slope + 1) / kPpm}, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    // The line fell 26 rows; level, it keeps its two rows but for the
    // click's rounding.
    const auto [top, bottom] = blackRows(whole(document.Layer(0)));
    EXPECT_LE(bottom - top, 4u);
    ASSERT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(document.UndoManager().Current()->GetType(), 3);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_MODIFY_HORLINE});
}

// "３点補正" from the ラスタ menu: three clicks span a sheared square, and
// a dot at the third corner moves to the corner of the upright rectangle,
// under one undo step.
TEST_F(CorrectFrameTest, ThreePointCorrectionFromTheMenu)
{
    constexpr double kPpm = 200 / 25.4;
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->pixelsPerMmX = doc->pixelsPerMmY = kPpm;
    // A 5 × 5 dot at (65, 40) mm, the third point.
    BitModel dot(394, 787);
    const auto px = [](double mm) { return uint32_t(mm * kPpm); };
    for (uint32_t y = px(40) - 2; y <= px(40) + 2; ++y)
        for (uint32_t x = px(65) - 2; x <= px(65) + 2; ++x)
            dot.at(x, y) = 1;
    writeTiff(path("dot.tif"), dot, 200, 200);
    ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("dot.tif")), 1);
    ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
    doc->Layer(0).blank = 0;
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);
    document.MakeEngineLayerCurrent(0);

    QAction* item = ShownMenuItem(CMD_MODIFY_3POINT);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"３点補正(&3)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{CMD_MODIFY_3POINT});

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    for (const tagDVT2D p : {tagDVT2D{20, 20}, tagDVT2D{60, 20}, tagDVT2D{65, 40}}) {
        DcPoint at{};
        view.DrawingToDevice(p, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    const BitModel now = whole(document.Layer(0));
    document.MakeEngineLayerCurrent(0);
    // Black pixels near a point (within the clicks' rounding).
    const auto blackNear = [&now, &px](double x, double y) {
        int n = 0;
        for (uint32_t v = px(y) - 4; v <= px(y) + 4; ++v)
            for (uint32_t u = px(x) - 4; u <= px(x) + 4; ++u)
                n += now.at(u, v);
        return n;
    };
    EXPECT_GT(blackNear(60, 40), 0) << "the rectangle's corner";
    EXPECT_EQ(blackNear(65, 40), 0) << "where the dot was";
    ASSERT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(document.UndoManager().Current()->GetType(), 14);
}

} // namespace
