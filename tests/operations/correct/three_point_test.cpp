// The three-point correction: the rectangle of three points against
// hand-computed values, the picture of a parallelogram warped onto it
// against a naive drawing of that rectangle, its undo step and its
// failures.
#include "tests/operations/correct/correct_fixture.h"

#include "operations/correct/op_m_3point.h"
#include "platform/math_constants.h"

namespace {

constexpr double kDeg = kPi / 180;

class ThreePoint : public CorrectTest {
protected:
    void SetUp() override
    {
        CorrectTest::SetUp();
        ASSERT_EQ(bench->Install(MakeM3Point(33757), 33757), 1);
    }
    VCKOperate& Op() { return *bench->Manager().MainOperation(); }
    void ClickAt(double x, double y) { Run(Click(x, y)); }
};

} // namespace

// Turns to the nearest axis: a first side at 30 degrees turns back by 30
// and lies along +x, one at 60 turns on by 30 and lies along +y. The
// side is 20 mm at 5 pixels a millimetre (99 whole pixels from the
// truncated differences 86 and 50), the second side 10 mm down or right.
TEST(ThreePointRectangle, NearestAxisAndHeight)
{
    struct Case {
        double degrees;
        tagDVT2D p2offset;
        double turn;
        gPoint t1, t2, t3, low, high;
    };
    const double c30 = std::cos(30 * kDeg), s30 = std::sin(30 * kDeg);
    const double h = 50 * c30; // 43.30…: the parallelogram's height in pixels
    for (const Case& k : {
             Case{30,
                  {0, 10},
                  -30 * kDeg,
                  {149, 50},
                  {149, 50 + h},
                  {50, 50 + h},
                  {46, 46},
                  {153, 50 + 100 * s30 + 50 + 4}},
             Case{60,
                  {10, 0},
                  30 * kDeg,
                  {50, 149},
                  {50 + h, 149},
                  {50 + h, 50},
                  {46, 46},
                  {50 + 100 * s30 + 50 + 4, 153}},
         }) {
        SCOPED_TRACE(k.degrees);
        const tagDVT2D p0{10, 10};
        const tagDVT2D p1{10 + 20 * std::cos(k.degrees * kDeg),
                          10 + 20 * std::sin(k.degrees * kDeg)};
        const tagDVT2D p2{p1.x + k.p2offset.x, p1.y + k.p2offset.y};
        const ThreePointFrame f = ThreePointRectangle(p0, p1, p2, 5, 5);
        EXPECT_NEAR(f.turn, k.turn, 1e-12);
        EXPECT_EQ(f.side, 99);
        const gPoint expected[4] = {{50, 50}, k.t1, k.t2, k.t3};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(f.target[i].x, expected[i].x, 1e-9) << i;
            EXPECT_NEAR(f.target[i].y, expected[i].y, 1e-9) << i;
        }
        EXPECT_NEAR(f.source[3].x, 50 + k.p2offset.x * 5, 1e-9);
        EXPECT_NEAR(f.source[3].y, 50 + k.p2offset.y * 5, 1e-9);
        EXPECT_NEAR(f.low.x, k.low.x, 1e-9);
        EXPECT_NEAR(f.low.y, k.low.y, 1e-9);
        EXPECT_NEAR(f.high.x, k.high.x, 1e-9);
        EXPECT_NEAR(f.high.y, k.high.y, 1e-9);
    }
}

// A parallelogram drawn on the layer becomes the rectangle: first side
// 250 × 50 pixels (254 whole), second side (50, 150); the rectangle's
// height is the cross product over the side, 7000 / √2600. A box away
// from the window stays.
TEST_F(ThreePoint, ParallelogramBecomesTheRectangle)
{
    const std::vector<gPoint> parallelogram = {{100, 100}, {350, 150}, {400, 300}, {150, 250}};
    const std::vector<Segment> aside = outline({{700, 300}, {800, 300}, {800, 400}, {700, 400}});
    std::vector<Segment> before = outline(parallelogram);
    before.insert(before.end(), aside.begin(), aside.end());
    Load(0, drawSegments(kRows, kColumns, before));
    const Saved start = Save();

    ClickAt(20, 20);
    EXPECT_EQ(Op().GetStep(), 1);
    ClickAt(70, 30);
    EXPECT_EQ(Op().GetStep(), 2);
    ClickAt(80, 60);
    EXPECT_EQ(Op().GetStep(), 0);

    // The per-pixel model: every black pixel inside the window goes through
    // the one affine map that takes the sides (250, 50) and (50, 150) to
    // (254, 0) and (0, height), about (100, 100).
    const double height = 7000 / std::sqrt(2600.0);
    const double det = 250.0 * 150 - 50.0 * 50;
    const double m00 = (254 * 150 - 0 * 50) / det, m01 = (0 * 250 - 254 * 50) / det;
    const double m10 = (0 * 150 - height * 50) / det, m11 = (height * 250 - 0 * 50) / det;
    const BitModel drawn = drawSegments(kRows, kColumns, before);
    BitModel expected(kRows, kColumns);
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t x = 0; x < kColumns; ++x) {
            if (!drawn.at(x, y))
                continue;
            if (x > 600) {
                expected.at(x, y) = 1;
                continue;
            }
            const double u = double(x) - 100, v = double(y) - 100;
            expected.at(uint32_t(std::lround(100 + m00 * u + m01 * v)),
                        uint32_t(std::lround(100 + m10 * u + m11 * v))) = 1;
        }
    const BitModel result = Picture(0);
    // The warp fills the holes of its forward mapping from white
    // neighbours, which can widen a slanted stroke by one pixel more.
    EXPECT_EQ(strays(result, expected, 2), 0u);
    EXPECT_EQ(strays(expected, result), 0u);
    EXPECT_GT(blackCount(result), blackCount(expected) * 9 / 10);
    EXPECT_EQ(Doc().Layer(0).hasSelection, 0);

    // One step; its record keeps the picture before only, so undo gives it
    // back and redo has nothing to put.
    ASSERT_EQ(Undo().RecordCount(), 1);
    EXPECT_EQ(Undo().Current()->GetType(), 14);
    ASSERT_EQ(Undo().Undo(), 1);
    EXPECT_EQ(Picture(0), start.pictures[0]);
    EXPECT_EQ(Undo().Redo(), 0);
    EXPECT_EQ(Picture(0), start.pictures[0]);
}

// Coinciding points do not advance; the right click steps back, and at
// the start it lets the operation end.
TEST_F(ThreePoint, CoincidingPointsAndRightClicks)
{
    Load(0, drawSegments(kRows, kColumns, outline({{100, 100}, {300, 100}, {300, 200}})));
    ClickAt(20, 20);
    ClickAt(20, 20);
    EXPECT_EQ(Op().GetStep(), 1);
    ClickAt(60, 20);
    EXPECT_EQ(Op().GetStep(), 2);
    ClickAt(60, 20);
    ClickAt(20, 20);
    EXPECT_EQ(Op().GetStep(), 2);
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Op().OnRButtonDown(0, {}, &bench->View()), 1);
    EXPECT_EQ(Op().GetStep(), 1);
    EXPECT_EQ(Op().OnRButtonDown(0, {}, &bench->View()), 1);
    EXPECT_EQ(Op().GetStep(), 0);
    EXPECT_EQ(Op().OnRButtonDown(0, {}, &bench->View()), 0);
}

// The first point above the picture: the warp refuses it, the user is
// told, the picture stays and no step is left.
TEST_F(ThreePoint, RefusedWarpKeepsTheDocument)
{
    Load(0, drawSegments(kRows, kColumns, outline({{100, 100}, {300, 100}, {300, 200}})));
    const Saved start = Save();
    ClickAt(20, -10);
    ClickAt(60, -5);
    ClickAt(70, 30);
    EXPECT_EQ(Op().GetStep(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"ラスタデータを変形できませんでした。"});
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Save(), start);
    EXPECT_EQ(Doc().Layer(0).hasSelection, 0);
}
