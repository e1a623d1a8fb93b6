// The marker figure against the strokes listed by hand.
#include "document/view_helpers.h"

#include <gtest/gtest.h>

#include "platform/recording_dc.h"

// Draws the figure once into a recording context and compares the recorded strokes, in order, with
// a list of point indices; the pen and mix set beforehand differ from the figure's, so a missed
// change or restore shows.
TEST(ViewHelpers, MarkerFigureDrawsItsSixStrokesAndRestoresPenAndMix)
{
    std::array<DcPoint, 21> p;
    // All points differ, index 7 being (7, 107), so a stroke using a wrong index fails.
    for (int32_t i = 0; i < 21; ++i)
        p[size_t(i)] = {i, 100 + i};
    RecordingDC dc(DeviceCaps::forPixels(200, 200));
    (void)dc.selectPen(Pen::solid(rgb(1, 2, 3), 1));
    (void)dc.setRop2(Rop2::XorPen);
    DrawMarkerFigure(dc, p, Pen::solid(rgb(0, 0, 255), 2));

    using Kind = DcRecord::Kind;
    const auto at = [&](std::initializer_list<int> idx) {
        std::vector<DcPoint> v;
        for (int i : idx)
            v.push_back(p[size_t(i)]);
        return v;
    };
    const std::vector<std::pair<Kind, std::vector<DcPoint>>> expected = {
        {Kind::Polyline, at({0, 1, 2, 3, 4, 5, 6})},
        {Kind::Line, at({7, 8})},
        {Kind::Line, at({9, 10})},
        {Kind::Polyline, at({0, 11, 12, 13, 14, 15, 16})},
        {Kind::Polyline, at({17, 18, 19})},
        {Kind::Line, at({18, 20})},
    };
    // Fatal on a mismatch, because the loop indexes the records by the expected count.
    ASSERT_EQ(dc.records().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DcRecord& r = dc.records()[i];
        EXPECT_EQ(r.kind, expected[i].first) << i;
        EXPECT_EQ(r.points, expected[i].second) << i;
        EXPECT_EQ(r.pen.color, rgb(0, 0, 255)) << i;
        // The strokes must replace the XorPen set above.
        EXPECT_EQ(r.rop2, Rop2::CopyPen) << i;
    }
    EXPECT_EQ(dc.pen().color, rgb(1, 2, 3));
    EXPECT_EQ(dc.rop2(), Rop2::XorPen);
}
