/*
 * Checks the rounded square root, the running sums kept in a V_regres block, and the line and
 * circle fits made from such a block, against independent calculations. Points enter a block
 * through blockOf; readBlock joins its split words again so that expectSums can compare them with
 * directSums. Fit results are compared with hand-worked cases or with lineModel and circleModel,
 * which work from the points in long double. Adding 2 to a fit's flags turns its centre and radius
 * from whole pixels into 1/1024 pixel. The generators have fixed seeds, so a failing set of points
 * can be produced again.
 */
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Wide = unsigned __int128;

// Signed and wider than the 16 bits a block takes, so differences and shifts can be formed without
// wrapping. Points meant for a block must still lie in 0..65535, as blockOf narrows them: -1 would
// go in as 65535.
struct Pt {
    int32_t x, y;
};

V_regres blockOf(const std::vector<Pt>& points)
{
    V_regres b;
    // The adds accumulate on whatever the block holds, so it must be cleared first.
    V_Clear_regres(&b);
    for (const Pt& p : points)
        V_Add_point_regres(&b, static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y));
    return b;
}

// The sums read back from the block's words, to compare with sums taken
// directly over the points.
struct WideSums {
    // The order matters: readBlock fills these by position and expectSums walks them by index from
    // n. A new sum has to be added in all three places.
    Wide n, x, y, xx, yy, xy, xxx, yyy, xxy, xyy, xxxx, yyyy, xxyy;
};

// Low word first: {5, 1} is 2^32 + 5.
Wide w2(const uint32_t w[2])
{
    return (Wide(w[1]) << 32) | w[0];
}

WideSums readBlock(const V_regres& b)
{
    // The count goes through uint32_t so that it is not sign-extended into 128 bits. Second-order
    // sums are a high and a low word, third-order ones a pair of words, and fourth-order ones a
    // pair with a further part above bit 64.
    return {Wide(static_cast<uint32_t>(b.count)),
            b.sumX,
            b.sumY,
            (Wide(b.sumXXHigh) << 32) | b.sumXXLow,
            (Wide(b.sumYYHigh) << 32) | b.sumYYLow,
            (Wide(b.sumXYHigh) << 32) | b.sumXYLow,
            w2(b.sumXXX),
            w2(b.sumYYY),
            w2(b.sumXXY),
            w2(b.sumXYY),
            (Wide(b.sumXXXXHigh) << 64) | w2(b.sumXXXX),
            (Wide(b.sumYYYYHigh) << 64) | w2(b.sumYYYY),
            (Wide(b.sumXXYYHigh) << 64) | w2(b.sumXXYY)};
}

// A weight w counts a point as if it had been added w times.
WideSums directSums(const std::vector<Pt>& points, uint32_t weight = 1)
{
    WideSums s{};
    for (const Pt& p : points) {
        // Widened before multiplying: 65535⁴ already fills 64 bits, and the weight and the summing
        // come on top.
        const Wide x = uint32_t(p.x), y = uint32_t(p.y), w = weight;
        s.n += w;
        s.x += w * x;
        s.y += w * y;
        s.xx += w * x * x;
        s.yy += w * y * y;
        s.xy += w * x * y;
        s.xxx += w * x * x * x;
        s.yyy += w * y * y * y;
        s.xxy += w * x * x * y;
        s.xyy += w * x * y * y;
        s.xxxx += w * x * x * x * x;
        s.yyyy += w * y * y * y * y;
        s.xxyy += w * x * x * y * y;
    }
    return s;
}

void expectSums(const WideSums& a, const WideSums& b)
{
    const Wide* pa = &a.n;
    const Wide* pb = &b.n;
    // Thirteen is the number of members in WideSums, taken as lying one after another; sum 3 is
    // xx. Streams cannot print a 128-bit integer, so the message shows doubles, and two sums that
    // differ in their low digits may look alike there.
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(pa[i] == pb[i])
            << "sum " << i << ": " << double(pa[i]) << " vs " << double(pb[i]);
}

// Residual code from a mean squared distance, computed the plain way.
int32_t residualCode(long double meanSquare)
{
    const long double rms = std::sqrt(meanSquare);
    // Two scales share one code. Below 128 pixels it counts 1/256 pixel, so an rms of 0.5 gives
    // 128; from 128 on it is 65536 minus whole pixels, so 150 gives 65386.
    if (rms < 128)
        return int32_t(std::llround(rms * 256));
    return 65536 - int32_t(std::llround(rms));
}

// Principal axis straight from the points: the centroid, the angle of the
// larger eigenvector of the covariance, the mean squared perpendicular
// distance.
struct LineModel {
    long double mx, my, angle, meanSquare;
};

LineModel lineModel(const std::vector<Pt>& points)
{
    long double mx = 0, my = 0;
    for (const Pt& p : points) {
        mx += p.x;
        my += p.y;
    }
    // Needs at least one point, otherwise this divides by zero.
    mx /= points.size();
    my /= points.size();
    long double a = 0, b = 0, c = 0;
    for (const Pt& p : points) {
        a += (p.x - mx) * (p.x - mx);
        b += (p.x - mx) * (p.y - my);
        c += (p.y - my) * (p.y - my);
    }
    // Half the two-argument arctangent picks the axis of larger spread, also for a vertical line:
    // there a = b = 0 and c > 0, so atan2 gives π and the angle is π/2.
    const long double angle = 0.5L * std::atan2(2 * b, a - c);
    long double perp = 0;
    for (const Pt& p : points) {
        // The offset from the centroid projected on the line's normal (-sin, cos), which is the
        // signed perpendicular distance.
        const long double dist = -(p.x - mx) * std::sin(angle) + (p.y - my) * std::cos(angle);
        perp += dist * dist;
    }
    return {mx, my, angle, perp / points.size()};
}

// Kasa's circle solved as the least-squares plane z + Dx + Ey + F = 0
// (z = x² + y²) through Gaussian elimination on the normal equations.
struct CircleModel {
    // r2 is the squared radius; meanSquare is in squared pixels, ready for residualCode.
    long double cx, cy, r2, meanSquare;
};

CircleModel circleModel(const std::vector<Pt>& points)
{
    long double m[3][4] = {};
    for (const Pt& p : points) {
        const long double row[3] = {(long double)p.x, (long double)p.y, 1};
        const long double z = (long double)p.x * p.x + (long double)p.y * p.y;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i][j] += row[i] * row[j];
            // Subtracted because the plane equation, solved for its unknowns, reads Dx + Ey + F =
            // -z.
            m[i][3] -= row[i] * z;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            // No row exchange is needed: for points that are not all on one line the matrix is
            // positive definite and its pivots stay above zero. Collinear points would bring a
            // zero pivot, so such sets must not be passed in.
            const long double f = m[k][i] / m[i][i];
            for (int j = i; j < 4; ++j)
                m[k][j] -= f * m[i][j];
        }
    long double sol[3];
    // Back substitution runs from F up to D, as each row needs the unknowns after it.
    for (int i = 2; i >= 0; --i) {
        long double v = m[i][3];
        for (int j = i + 1; j < 3; ++j)
            v -= m[i][j] * sol[j];
        sol[i] = v / m[i][i];
    }
    // Completing the square gives the centre (-D/2, -E/2) and r² = cx² + cy² - F. Centre (50, 50)
    // with radius 10 has D = E = -100 and F = 4900, and 5000 - 4900 = 100.
    const long double cx = -sol[0] / 2, cy = -sol[1] / 2;
    const long double r2 = cx * cx + cy * cy - sol[2];
    long double c = 0;
    for (const Pt& p : points) {
        const long double d2 = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
        // d² - r² = (d - r)(d + r), close to 2r(d - r) near the circle. Dividing the squared sum
        // by 4r² below therefore turns it into squared distances from the circle.
        c += (d2 - r2) * (d2 - r2);
    }
    return {cx, cy, r2, c / (4 * r2 * points.size())};
}

TEST(VrFit, RoundSqrtTable)
{
    struct Case {
        uint32_t a, root;
    };
    // The step from k to k + 1 lies between k² + k and k² + k + 1, hence the pairs 2 and 3, 6 and
    // 7, 12 and 13, 42 and 43. The largest input rounds to 65536, which no longer fits in 16 bits.
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {2, 1},
                          {3, 2},
                          {4, 2},
                          {5, 2},
                          {6, 2},
                          {7, 3},
                          {12, 3},
                          {13, 4},
                          {42, 6},
                          {43, 7},
                          {1073676289, 32767},
                          {4294967295u, 65536}};
    for (const Case& c : cases)
        EXPECT_EQ(vrRoundSqrt(c.a), c.root) << c.a;
}

TEST(VrFit, RoundSqrtMatchesExactHalves)
{
    // k is the nearest integer, halves up, exactly when
    // (2k − 1)² ≤ 4a < (2k + 1)².
    std::mt19937 rng(7);
    std::vector<uint32_t> values;
    for (uint32_t a = 0; a < 5000; ++a)
        values.push_back(a);
    for (int i = 0; i < 20000; ++i)
        values.push_back(rng());
    for (uint32_t k = 60000; k < 65536; k += 97) { // around the halves k² ± k
        // Does not overflow: even k = 65535 would give 65535 × 65536, just below 2^32.
        values.push_back(k * k + k);
        values.push_back(k * k + k - 1);
    }
    for (uint32_t a : values) {
        const uint64_t k = vrRoundSqrt(a);
        const uint64_t four = 4ull * a;
        // Whole numbers keep the test exact: for a = 42 and k = 6 it is 121 ≤ 168 < 169. k = 0 is
        // handled apart because 2k - 1 would wrap round in unsigned arithmetic, and there a = 0 is
        // the one right input.
        ASSERT_TRUE(k == 0 ? a == 0 : (2 * k - 1) * (2 * k - 1) <= four) << a << " -> " << k;
        ASSERT_LT(four, (2 * k + 1) * (2 * k + 1)) << a << " -> " << k;
    }
}

TEST(VrFit, SumsMatchDirectSumsAndMergeExactly)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> coord(0, 32767);
    std::vector<Pt> first, second;
    for (int i = 0; i < 3000; ++i)
        first.push_back({coord(rng), coord(rng)});
    for (int i = 0; i < 1700; ++i)
        second.push_back({coord(rng), coord(rng)});
    const V_regres a = blockOf(first), b = blockOf(second);
    expectSums(readBlock(a), directSums(first));

    std::vector<Pt> both = first;
    both.insert(both.end(), second.begin(), second.end());
    V_regres sum, back;
    V_Add_regres(&a, &b, &sum);
    expectSums(readBlock(sum), directSums(both));
    // Taking b away must restore the sums of the first set exactly, so borrows have to pass
    // between the split words just as carries do in the addition.
    V_Subtract_regres(&sum, &b, &back);
    expectSums(readBlock(back), directSums(first));
}

// Points added a batch at a time give the direct sums, also on top of a
// block that already holds some.
TEST(VrFit, BatchedPointsMatchDirectSums)
{
    std::mt19937 rng(12);
    // The full 16-bit range: one fourth power can come close to 2^64, so these sums soon spill
    // into the part above bit 64.
    std::uniform_int_distribution<int32_t> coord(0, 65535);
    std::vector<Pt> start, more;
    for (int i = 0; i < 900; ++i)
        start.push_back({coord(rng), coord(rng)});
    for (int i = 0; i < 2500; ++i)
        more.push_back({coord(rng), coord(rng)});
    V_regres block = blockOf(start);
    std::vector<uint16_t> xy;
    for (const Pt& p : more) {
        xy.push_back(uint16_t(p.x));
        xy.push_back(uint16_t(p.y));
    }
    // The count is in points while the array holds two values a point, so the next batch starts at
    // value 2000. The empty batch between must change nothing, and 1000 + 1500 covers all 2500
    // points.
    V_Add_points_regres(&block, xy.data(), 1000);
    V_Add_points_regres(&block, xy.data() + 2000, 0);
    V_Add_points_regres(&block, xy.data() + 2000, 1500);
    std::vector<Pt> all = start;
    all.insert(all.end(), more.begin(), more.end());
    expectSums(readBlock(block), directSums(all));
}

TEST(VrFit, WeightedPointAtTheTopOfTheRangeKeepsEveryBit)
{
    // 65535 × 32767⁴ needs 76 bits; each term and product must be formed
    // wide enough before it is split into words.
    struct Case {
        int32_t x, y;
        uint32_t weight;
    };
    const Case cases[] = {{32767, 32767, 65535}, {32767, 1, 65535}, {0, 32767, 40000}, {5, 7, 1}};
    for (const Case& c : cases) {
        V_regres set, added;
        // Setting replaces what the block held, so this one needs no clearing, unlike the block
        // below that is built up by adding.
        V_Set_point_regres(uint16_t(c.x), uint16_t(c.y), c.weight, &set);
        expectSums(readBlock(set), directSums({{c.x, c.y}}, c.weight));
        V_Clear_regres(&added);
        // One weighted point must equal the same point added weight times, which also runs the
        // carries of repeated single adds up to the same large totals.
        for (uint32_t i = 0; i < c.weight; ++i)
            V_Add_point_regres(&added, uint16_t(c.x), uint16_t(c.y));
        expectSums(readBlock(added), readBlock(set));
    }
}

TEST(VrFit, LineFitCases)
{
    struct Case {
        std::vector<Pt> points;
        int flags;
        int32_t residual, cx, cy;
        int16_t dx, dy;
    };
    // Directions are unit vectors times 32767, so a diagonal has 32767 / √2, about 23170, in both
    // parts. Centroids round to nearest: x = 3, 4, 9 averages 5.33 and gives 5, while y = 1, 2, 3,
    // 9 averages 3.75 and gives 4. The second case repeats the first with flag 2 added, so 10
    // becomes 10240.
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {20, 0}}, 1, 0, 10, 0, 32767, 0},
        {{{0, 0}, {10, 0}, {20, 0}}, 3, 0, 10240, 0, 32767, 0},
        {{{0, 0}, {10, 0}, {20, 0}}, 0, 0, 10, 0, 32767, 0},
        {{{4, 1}, {4, 2}, {4, 3}, {4, 9}}, 1, 0, 4, 4, 0, 32767},
        {{{3, 3}, {4, 4}, {9, 9}}, 1, 0, 5, 5, 23170, 23170},
        {{{9, 1}, {1, 9}}, 1, 0, 5, 5, 23170, -23170},
        // Perpendicular distance 150 pixels for every point: 65536 − 150.
        {{{0, 0}, {1000, 0}, {0, 300}, {1000, 300}}, 1, 65536 - 150, 500, 150, 32767, 0},
        // Distance 1/2 pixel: 128 in 1/256 pixel; centroid 1.5 rounds up.
        {{{0, 0}, {0, 1}, {3, 0}, {3, 1}}, 1, 128, 2, 1, 32767, 0},
    };
    for (const Case& c : cases) {
        const V_regres b = blockOf(c.points);
        V_fit_result r{};
        EXPECT_EQ(V_Line_fit_regres(&b, c.flags, &r), c.residual) << c.points.size();
        EXPECT_EQ(r.centreX, c.cx);
        EXPECT_EQ(r.centreY, c.cy);
        EXPECT_EQ(r.dirX, c.dx);
        EXPECT_EQ(r.dirY, c.dy);
    }
}

TEST(VrFit, LineFitFailures)
{
    // One point, one point three times, and no points: none of them has a direction to fit.
    const std::vector<std::vector<Pt>> sets = {{{7, 9}}, {{7, 9}, {7, 9}, {7, 9}}, {}};
    for (const auto& points : sets) {
        const V_regres b = blockOf(points);
        // Filled with nonzero values, in the order centreX, centreY, dirX, dirY, radius, so that
        // clearing can be told from leaving alone.
        V_fit_result r{11, 12, 13, 14, 15};
        EXPECT_EQ(V_Line_fit_regres(&b, 1, &r), VR_FIT_FAILED);
        EXPECT_EQ(r.centreX, 0);
        EXPECT_EQ(r.centreY, 0);
        EXPECT_EQ(r.dirX, 0);
        EXPECT_EQ(r.dirY, 0);
    }
    // Too many points: the result is left alone.
    V_regres many;
    // One more than 65535, a count that the line fit still accepts in the centroid test further
    // down.
    V_Set_point_regres(3, 4, 65536, &many);
    V_fit_result r{11, 12, 13, 14, 15};
    EXPECT_EQ(V_Line_fit_regres(&many, 1, &r), VR_FIT_FAILED);
    EXPECT_EQ(r.centreX, 11);
    EXPECT_EQ(r.dirY, 14);
}

TEST(VrFit, NoisyLinesAgreeWithTheDirectModel)
{
    std::mt19937 rng(1234);
    std::normal_distribution<double> noise(0.0, 1.5);
    const double angles[] = {0.0, 0.3, 0.785398, 1.2, 1.5707963, 2.0, 2.9, -0.6};
    for (double angle : angles) {
        std::vector<Pt> points;
        for (int i = 0; i < 400; ++i) {
            const double t = i - 200.0;
            // t runs from -200 to 199 around (1000, 900), so coordinates stay positive and fit the
            // block's 16 bits.
            points.push_back({int32_t(std::lround(1000 + t * std::cos(angle) + noise(rng))),
                              int32_t(std::lround(900 + t * std::sin(angle) + noise(rng)))});
        }
        const LineModel m = lineModel(points);
        const V_regres b = blockOf(points);
        V_fit_result r{};
        const int32_t code = V_Line_fit_regres(&b, 3, &r);
        EXPECT_NEAR(code, residualCode(m.meanSquare), 1) << angle;
        // Half a unit is what rounding to the nearest 1/1024 pixel may cost; the small rest covers
        // the arithmetic of the model.
        EXPECT_NEAR(r.centreX, m.mx * 1024, 0.5001) << angle;
        EXPECT_NEAR(r.centreY, m.my * 1024, 0.5001) << angle;
        // Same axis up to sign; the norm of the scaled vector is 32767 ± 1.
        const double cross =
            r.dirX * std::sin(double(m.angle)) - r.dirY * std::cos(double(m.angle));
        // cross is 32767 times the sine of the angle between the two axes, so 3 allows about
        // 0.0001 radian, roughly what rounding the direction to integers costs.
        EXPECT_NEAR(cross, 0.0, 3.0) << angle;
        EXPECT_NEAR(std::hypot(r.dirX, r.dirY), 32767.0, 1.5) << angle;
        // First form (spread along x at least as large) points to growing x.
        if (std::fabs(std::cos(double(m.angle))) > 0.75) {
            EXPECT_GT(r.dirX, 0) << angle;
        }
        // The second form, with the larger spread along y, points to growing y. Near the diagonal,
        // as at 0.785398 where sine and cosine are both about 0.71, neither check applies, because
        // noise decides there which spread is larger.
        if (std::fabs(std::sin(double(m.angle))) > 0.75) {
            EXPECT_GT(r.dirY, 0) << angle;
        }
    }
}

TEST(VrFit, FineCentroidOfManyPointsAtTheTopOfTheRange)
{
    // 1024 Σx is about 2^41 here: the centroid needs 64-bit arithmetic.
    std::vector<Pt> points;
    for (int i = 0; i < 65535; ++i)
        points.push_back({32767 - (i % 3), 32000 + (i % 700)});
    const V_regres b = blockOf(points);
    const WideSums s = directSums(points);
    V_fit_result r{};
    ASSERT_NE(V_Line_fit_regres(&b, 2, &r), VR_FIT_FAILED);
    // Adding half the count before the integer division rounds to nearest, halves up; the
    // whole-pixel centroid further down is expected to round the same way.
    EXPECT_EQ(r.centreX, int32_t((1024 * s.x + s.n / 2) / s.n));
    EXPECT_EQ(r.centreY, int32_t((1024 * s.y + s.n / 2) / s.n));
    V_fit_result whole{};
    ASSERT_NE(V_Line_fit_regres(&b, 0, &whole), VR_FIT_FAILED);
    EXPECT_EQ(whole.centreX, int32_t((s.x + s.n / 2) / s.n));
}

TEST(VrFit, CircleFitExactAndFailures)
{
    V_fit_result r{};
    // Four points exactly 10 from (50, 50), so the residual is 0. In fine units the centre becomes
    // 50 × 1024 = 51200 and the radius 10240.
    const V_regres square = blockOf({{60, 50}, {50, 60}, {40, 50}, {50, 40}});
    EXPECT_EQ(V_Circle_fit_regres(&square, 1, &r), 0);
    EXPECT_EQ(r.centreX, 50);
    EXPECT_EQ(r.centreY, 50);
    EXPECT_EQ(r.radius, 10);
    EXPECT_EQ(V_Circle_fit_regres(&square, 3, &r), 0);
    EXPECT_EQ(r.centreX, 51200);
    EXPECT_EQ(r.centreY, 51200);
    EXPECT_EQ(r.radius, 10240);

    // Collinear, coincident, single and no points: D = 0, result cleared.
    const std::vector<std::vector<Pt>> degenerate = {
        {{1, 1}, {5, 5}, {9, 9}}, {{3, 0}, {3, 8}}, {{4, 4}, {4, 4}, {4, 4}}, {{4, 4}}, {}};
    for (const auto& points : degenerate) {
        const V_regres b = blockOf(points);
        // Nonzero beforehand, so zeros afterwards prove that the fit cleared the fields.
        V_fit_result cleared{9, 9, 9, 9, 9};
        EXPECT_EQ(V_Circle_fit_regres(&b, 1, &cleared), VR_FIT_FAILED) << points.size();
        EXPECT_EQ(cleared.centreX, 0);
        EXPECT_EQ(cleared.centreY, 0);
        EXPECT_EQ(cleared.radius, 0);
    }

    // Ten points over a very flat arc of radius 1000 (n² / r² = 0.0001):
    // too flat, result kept.
    std::vector<Pt> flat;
    for (int i = 0; i < 10; ++i) {
        const double a = 1.3 + i * 0.06;
        flat.push_back({int32_t(std::lround(5000 + 1000 * std::cos(a))),
                        int32_t(std::lround(5000 + 1000 * std::sin(a)))});
    }
    const V_regres flatBlock = blockOf(flat);
    // In contrast to the degenerate sets, this failure must leave the earlier values in place, so
    // a caller cannot rely on zeros after VR_FIT_FAILED.
    V_fit_result kept{9, 8, 7, 6, 5};
    EXPECT_EQ(V_Circle_fit_regres(&flatBlock, 1, &kept), VR_FIT_FAILED);
    EXPECT_EQ(kept.centreX, 9);
    EXPECT_EQ(kept.radius, 5);

    // Radius 40000 with enough points to pass the flatness test: cleared.
    std::vector<Pt> huge;
    // An arc about the centre (-30000, 16000), with x between about 6660 and 10000. Its 2000
    // points give n² / r² = 0.0025, against 0.0001 for the flat arc above, so it is the size of
    // the circle that makes this fit fail.
    for (int y = 0; y < 32000; y += 16)
        huge.push_back({int32_t(std::lround(
                            std::sqrt(40000.0 * 40000 - (y - 16000.0) * (y - 16000.0)) - 30000)),
                        y});
    const V_regres hugeBlock = blockOf(huge);
    V_fit_result big{9, 8, 7, 6, 5};
    EXPECT_EQ(V_Circle_fit_regres(&hugeBlock, 1, &big), VR_FIT_FAILED);
    EXPECT_EQ(big.centreX, 0);
    EXPECT_EQ(big.radius, 0);

    V_regres many;
    V_Set_point_regres(3, 4, 65536, &many);
    // A block with too many points is refused without touching the result, as in the line fit.
    V_fit_result untouched{1, 2, 3, 4, 5};
    EXPECT_EQ(V_Circle_fit_regres(&many, 1, &untouched), VR_FIT_FAILED);
    EXPECT_EQ(untouched.radius, 5);
}

TEST(VrFit, NoisyCirclesAgreeWithTheDirectModel)
{
    std::mt19937 rng(99);
    struct Case {
        // Angles are in radians: from is where the arc starts and span how far it runs, 6.2832
        // being a full turn. sigma is the radial noise in pixels.
        double cx, cy, r, sigma, from, span;
        int count;
    };
    const Case cases[] = {
        {200, 300, 50, 0.7, 0, 6.2832, 300}, {1000, 800, 400, 1.2, 0.5, 2.0, 500},
        {3000, 3100, 20, 0.4, 1.0, 4.0, 80}, {5000, 5000, 3000, 2.0, 2.0, 1.5, 4000},
        {64, 64, 60, 40.0, 0, 6.2832, 200},
    };
    for (const Case& c : cases) {
        std::normal_distribution<double> noise(0.0, c.sigma);
        std::vector<Pt> points;
        for (int i = 0; i < c.count; ++i) {
            const double a = c.from + c.span * i / c.count;
            const double rr = c.r + noise(rng);
            // Clamped at 0 because a negative coordinate would wrap when narrowed to 16 bits; the
            // last case, with noise of 40 on a radius of 60 about (64, 64), can go below. Model
            // and block both get the clamped points, so they stay comparable.
            points.push_back({int32_t(std::max(0L, std::lround(c.cx + rr * std::cos(a)))),
                              int32_t(std::max(0L, std::lround(c.cy + rr * std::sin(a))))});
        }
        const CircleModel m = circleModel(points);
        const V_regres b = blockOf(points);
        V_fit_result whole{}, fine{};
        const int32_t code = V_Circle_fit_regres(&b, 1, &whole);
        ASSERT_NE(code, VR_FIT_FAILED) << c.r;
        EXPECT_NEAR(code, residualCode(m.meanSquare), 1) << c.r;
        EXPECT_NEAR(whole.centreX, m.cx, 0.5001) << c.r;
        EXPECT_NEAR(whole.centreY, m.cy, 0.5001) << c.r;
        EXPECT_NEAR(whole.radius, std::sqrt(m.r2), 0.5001) << c.r;
        // The flag changes the units of centre and radius but not the residual, so the code must
        // be identical.
        EXPECT_EQ(V_Circle_fit_regres(&b, 3, &fine), code);
        EXPECT_NEAR(fine.centreX, m.cx * 1024, 1.0) << c.r;
        EXPECT_NEAR(fine.centreY, m.cy * 1024, 1.0) << c.r;
        EXPECT_NEAR(fine.radius, std::sqrt(m.r2) * 1024, 1.0) << c.r;
        // Against the truth, loosely: the fit sees the circle it was made from.
        EXPECT_NEAR(whole.radius, c.r, 2 + c.sigma) << c.r;
    }
}

} // namespace

namespace {

// A ring of radius 20 with its points 0.8 pixel in and out, once near the
// origin and once shifted by (29900, 30900): the fit must see the same
// circle, shifted, with the same residual, which the direct model gives for
// the points near the origin. Raw fourth powers of the far points hold 19
// digits, more than a double keeps.
TEST(VrFit, SmallCircleFarFromTheOriginKeepsItsResidual)
{
    std::vector<Pt> near, far;
    for (int i = 0; i < 72; ++i) {
        const double a = i * 3.141592653589793 / 36;
        // The radius cycles through 19.2, 20 and 20.8.
        const double rr = 20 + ((i % 3) - 1) * 0.8;
        const Pt p{int32_t(std::lround(100.3 + rr * std::cos(a))),
                   int32_t(std::lround(100.6 + rr * std::sin(a)))};
        near.push_back(p);
        // Shifted after rounding, so both rings have exactly the same integer shape; rounding the
        // far ring by itself could move single points.
        far.push_back({p.x + 29900, p.y + 30900});
    }
    const CircleModel m = circleModel(near);
    // Makes sure that the ring has a real residual, since two codes near zero would agree without
    // proving anything.
    ASSERT_GT(m.meanSquare, 0.05);
    const V_regres nearBlock = blockOf(near), farBlock = blockOf(far);
    V_fit_result nearFit{}, farFit{};
    const int32_t nearCode = V_Circle_fit_regres(&nearBlock, 3, &nearFit);
    const int32_t farCode = V_Circle_fit_regres(&farBlock, 3, &farFit);
    EXPECT_NEAR(nearCode, residualCode(m.meanSquare), 1);
    // Equality without a tolerance: moving the points may change neither the residual nor the
    // radius, and the centre must move by exactly the shift times 1024.
    EXPECT_EQ(farCode, nearCode);
    EXPECT_EQ(farFit.centreX, nearFit.centreX + 29900 * 1024);
    EXPECT_EQ(farFit.centreY, nearFit.centreY + 30900 * 1024);
    EXPECT_EQ(farFit.radius, nearFit.radius);
    EXPECT_NEAR(farFit.radius, std::sqrt(m.r2) * 1024, 1.0);
}

} // namespace
