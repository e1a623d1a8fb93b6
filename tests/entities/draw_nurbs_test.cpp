// Spline drawing on the recording context: the thinned sample polyline,
// the dash walker for dashed types and for two-point tessellations, every
// sample when printing, and no drag-preview transform.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "support/draw_fixture.h"

namespace {

std::unique_ptr<CKRVNurbs> Through(std::vector<tagDVT2D> v, bool closed = false)
{
    CKRVPolyLine p;
    p.vertices = std::move(v);
    p.open = closed ? 0 : 1;
    return std::unique_ptr<CKRVNurbs>(CreateNurbsFromCurve(p));
}

} // namespace

TEST_F(DrawTest, SplinesDrawTheirThinnedSamples)
{
    auto c = Through({{100, 100}, {300, 400}, {500, 100}, {700, 400}});
    c->Draw(ctx);
    const auto polys = Records(DcRecord::Kind::Polyline);
    ASSERT_EQ(polys.size(), 1u);
    const auto& pts = polys[0].points;
    EXPECT_EQ(pts.front(), (DcPoint{100, 100}));
    EXPECT_EQ(pts.back(), (DcPoint{700, 400}));
    // Every fit point is a span boundary, kept at any thinning.
    int fits = 0;
    for (const auto& p : pts)
        fits += (p == DcPoint{300, 400}) + (p == DcPoint{500, 100});
    EXPECT_EQ(fits, 2);
    const size_t onScreen = pts.size();
    EXPECT_LE(onScreen, c->table.entries.size());

    // Zoomed out the table thins further; printing keeps every sample.
    dc.clear();
    ctx.scaleX = ctx.scaleY = 0.01;
    c->Draw(ctx);
    ASSERT_EQ(Records(DcRecord::Kind::Polyline).size(), 1u);
    EXPECT_LT(Records(DcRecord::Kind::Polyline)[0].points.size(), onScreen);
    dc.clear();
    dc.setPrinting(true);
    c->Draw(ctx);
    ASSERT_EQ(Records(DcRecord::Kind::Polyline).size(), 1u);
    EXPECT_EQ(Records(DcRecord::Kind::Polyline)[0].points.size(), c->table.entries.size());
}

TEST_F(DrawTest, SplinesOfTwoSamplesAndDashedSplinesUseTheDashWalker)
{
    auto straight = Through({{10, 10}, {200, 10}});
    straight->Draw(ctx);
    EXPECT_TRUE(Records(DcRecord::Kind::Polyline).empty());
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().front()[0], 10);
    EXPECT_EQ(Lines().back()[2], 200);

    dc.clear();
    auto c = Through({{100, 100}, {300, 400}, {500, 100}});
    c->lineType = 1;
    c->Draw(ctx);
    EXPECT_TRUE(Records(DcRecord::Kind::Polyline).empty());
    EXPECT_GT(Lines().size(), 10u); // dashes and gaps along the curve
}

TEST_F(DrawTest, SplinesIgnoreTheDragPreview)
{
    auto c = Through({{100, 100}, {300, 400}, {500, 100}});
    c->Draw(ctx);
    const auto plain = Records(DcRecord::Kind::Polyline);
    dc.clear();
    ctx.GhostDrawState.active = 1;
    ctx.GhostDrawState.target = {50, 50};
    c->Draw(ctx);
    const auto ghost = Records(DcRecord::Kind::Polyline);
    ASSERT_EQ(ghost.size(), 1u);
    EXPECT_EQ(ghost[0].points, plain[0].points);

    dc.clear();
    ctx.GhostDrawState = {};
    CKRVNurbs empty;
    empty.Draw(ctx);
    EXPECT_TRUE(Records(DcRecord::Kind::Polyline).empty());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DrawTest, OnePointSplinesDrawNothing)
{
    // An open curve built from one point has no span; printing asks for
    // every sample and still finds none.
    for (bool printing : {false, true}) {
        dc.setPrinting(printing);
        auto c = Through({{100, 100}});
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Draw(ctx), 1);
        EXPECT_TRUE(dc.records().empty());
    }
}
