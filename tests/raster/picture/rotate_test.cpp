#include "raster/picture/rotate.h"

#include "platform/math_constants.h"
#include "raster/picture/tpicture_undo.h"

#include "bit_model.h"
#include "picture_handle.h"
#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

uint64_t blackCount(const BitModel& m)
{
    return uint64_t(std::count(m.px.begin(), m.px.end(), uint8_t(1)));
}

struct Rotate : ToolboxTest {};

// Whole turns come off exactly: hand-computed angles in [0, 2 pi).
TEST(RotationAngle, WholeTurnsComeOff)
{
    const struct {
        double angle, want;
    } cases[] = {{0.0, 0.0},
                 {1.0, 1.0},
                 {-kPi / 2, 1.5 * kPi},
                 {2 * kPi, 0.0},
                 {-2 * kPi, 0.0},
                 {7.0, 7.0 - 2 * kPi},
                 {-7.0, 4 * kPi - 7.0},
                 {1e6, 1e6 - 159154 * 2 * kPi}};
    for (const auto& c : cases) {
        const double got = NormalizedRotationAngle(c.angle);
        EXPECT_NEAR(got, c.want, 1e-9) << c.angle;
        EXPECT_GE(got, 0.0);
        EXPECT_LT(got, 2 * kPi);
    }
}

TEST_F(Rotate, ShearsMoveRowsByRoundedMultiples)
{
    std::mt19937 rng(12);
    const BitModel m = randomModel(37, 90, rng);
    for (bool down : {true, false})
        for (double f : {0.5, 0.13, 1.0, 0.0}) {
            PictureHandle p(pictureFromModel(m));
            PictureHandle q(down ? ShearDownTPicture(p.get(), f, 1)
                                 : ShearUpTPicture(p.get(), f, 1));
            ASSERT_NE(q.get(), nullptr);
            const uint32_t extra = uint32_t(36 * f + 0.5);
            ASSERT_EQ(q->columns, 90 + extra + 32);
            ASSERT_EQ(q->rows, 37u);
            BitModel want(37, q->columns);
            for (uint32_t y = 0; y < 37; ++y) {
                const auto s = uint32_t(double(down ? y : 36 - y) * f + 0.5);
                for (uint32_t x = 0; x < 90; ++x)
                    want.at(x + s, y) = m.at(x, y);
            }
            EXPECT_EQ(modelFromPicture(q.get()), want) << down << " " << f;
            EXPECT_EQ(modelFromPicture(p.get()), m); // the source is only read
        }
    // Rows 0..4 by 0, 1, 1, 2, 2 for a factor of one half.
    BitModel col(5, 8);
    for (uint32_t y = 0; y < 5; ++y)
        col.at(0, y) = 1;
    PictureHandle p(pictureFromModel(col));
    replacedBy(p, ShearDownTPicture(p.get(), 0.5, 0));
    const uint32_t at[] = {0, 1, 1, 2, 2};
    for (uint32_t y = 0; y < 5; ++y)
        EXPECT_TRUE(entryPixel(p.get(), at[y], y));
}

// Every source pixel lands on exactly the pixel RotatePointTPicture names,
// and nothing else turns black: the mapping is one to one.
TEST_F(Rotate, PointMappingMatchesPictureForEveryOctant)
{
    std::mt19937 rng(31);
    const double angles[] = {0.0, 0.3,         kPi / 4, 0.9,     kPi / 2,
                             2.0, 3 * kPi / 4, 2.6,     kPi,     3.5,
                             4.2, 3 * kPi / 2, 5.0,     5.6,     7 * kPi / 4 + 0.01,
                             6.1, -kPi / 4,    -1.3,    2 * kPi, 0.001};
    for (double a : angles) {
        const BitModel m = randomModel(45 + rng() % 60, 30 + rng() % 90, rng);
        PictureHandle p(pictureFromModel(m));
        TPicture* r = RotateTPicture(p.get(), a, 1);
        ASSERT_NE(r, nullptr) << a;
        const PictureHandle turned(r != p.get() ? r : nullptr); // no turn at all gives p itself
        const BitModel got = modelFromPicture(r);
        for (uint32_t y = 0; y < m.rows; ++y)
            for (uint32_t x = 0; x < m.columns; ++x) {
                if (!m.at(x, y))
                    continue;
                int32_t px = int32_t(x), py = int32_t(y);
                RotatePointTPicture(p.get(), &px, &py, a);
                ASSERT_TRUE(px >= 0 && py >= 0 && uint32_t(px) < r->columns &&
                            uint32_t(py) < r->rows)
                    << a;
                ASSERT_TRUE(got.at(uint32_t(px), uint32_t(py)))
                    << "angle " << a << " pixel " << x << "," << y;
            }
        EXPECT_EQ(blackCount(got), blackCount(m)) << a;
        EXPECT_EQ(blackOutsidePixels(r), 0u);
        EXPECT_EQ(modelFromPicture(p.get()), m);
    }
}

// The mapping is a rotation, clockwise on the screen for a positive angle,
// within the error of three rounded shears; and -t undoes t up to a
// translation.
TEST_F(Rotate, TurnsByTheAngleAndBackWithinShearError)
{
    PictureHandle p(AllocTPicture(300, 400));
    for (double a : {0.1, 0.5, 1.3, 2.9, 4.0, 5.9}) {
        PictureHandle r(RotateTPicture(p.get(), a, 1)); // only its size is needed below
        ASSERT_NE(r.get(), nullptr);
        const int32_t pts[][2] = {{0, 0}, {399, 0}, {0, 299}, {399, 299}, {200, 150}, {17, 250}};
        int32_t ax = 0, ay = 0;
        RotatePointTPicture(p.get(), &ax, &ay, a);
        for (const auto& pt : pts) {
            int32_t x = pt[0], y = pt[1];
            RotatePointTPicture(p.get(), &x, &y, a);
            const double ex = pt[0] * std::cos(a) - pt[1] * std::sin(a);
            const double ey = pt[0] * std::sin(a) + pt[1] * std::cos(a);
            EXPECT_NEAR(x - ax, ex, 3.0) << a;
            EXPECT_NEAR(y - ay, ey, 3.0) << a;
            int32_t bx = x, by = y, b0x = ax, b0y = ay;
            RotatePointTPicture(r.get(), &bx, &by, -a);
            RotatePointTPicture(r.get(), &b0x, &b0y, -a);
            EXPECT_NEAR(bx - b0x, pt[0], 5.0) << a;
            EXPECT_NEAR(by - b0y, pt[1], 5.0) << a;
        }
    }
}

// A picture turned by t and back by -t holds every pixel, each within the
// error of the shears of where a pure translation would put it.
TEST_F(Rotate, PictureTurnedThereAndBack)
{
    std::mt19937 rng(77);
    BitModel m(120, 160);
    for (int i = 0; i < 300; ++i)
        m.at(20 + rng() % 120, 20 + rng() % 80) = 1;
    for (double a : {0.05, 0.6, 2.4, 4.0}) {
        PictureHandle p(pictureFromModel(m));
        TPicture* r = RotateTPicture(p.get(), a, 1);
        ASSERT_NE(r, nullptr);
        const PictureHandle turned(r != p.get() ? r : nullptr);
        TPicture* back = RotateTPicture(r, -a, 1);
        ASSERT_NE(back, nullptr);
        const PictureHandle turnedBack(back != r ? back : nullptr);
        const BitModel got = modelFromPicture(back);
        EXPECT_EQ(blackCount(got), blackCount(m)) << a;
        auto place = [&](int32_t x, int32_t y) {
            RotatePointTPicture(p.get(), &x, &y, a);
            RotatePointTPicture(r, &x, &y, -a);
            return std::pair{x, y};
        };
        const auto [ox, oy] = place(80, 60); // the translation, taken at the middle
        for (uint32_t y = 0; y < m.rows; ++y)
            for (uint32_t x = 0; x < m.columns; ++x) {
                if (!m.at(x, y))
                    continue;
                const auto [tx, ty] = place(int32_t(x), int32_t(y));
                ASSERT_TRUE(got.at(uint32_t(tx), uint32_t(ty))) << a;
                EXPECT_LE(std::abs(tx - ox - (int32_t(x) - 80)), 4) << a;
                EXPECT_LE(std::abs(ty - oy - (int32_t(y) - 60)), 4) << a;
            }
    }
}

TEST_F(Rotate, SourceOwnershipAndSmallAngles)
{
    std::mt19937 rng(4);
    const BitModel m = randomModel(100, 100, rng);
    PictureHandle p(pictureFromModel(m));
    const TPicture* source = p.get();
    EXPECT_EQ(replacedBy(p, RotateTPicture(p.get(), 0.0, 0)), source);
    EXPECT_EQ(RotateTPicture(p.get(), 2 * kPi, 1), p.get());
    source = p.get();
    EXPECT_EQ(replacedBy(p, RotateTPicture(p.get(), 0.001, 0)), source);
    TPicture* r = RotateTPicture(p.get(), kPi, 1);
    ASSERT_NE(r, p.get());
    PictureHandle turned(r);
    EXPECT_EQ(modelFromPicture(p.get()), m);

    const BitModel n = randomModel(40, 70, rng);
    p.reset(pictureFromModel(n));
    source = p.get();
    // A quarter turn and no shear: p itself.
    ASSERT_EQ(replacedBy(p, RotateTPicture(p.get(), kPi / 2, 0)), source);
    EXPECT_EQ(p->columns, 64u);
    EXPECT_EQ(p->rows, 70u);

    p.reset(pictureFromModel(n));
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
    rastClearLastError();
    EXPECT_EQ(replacedBy(p, RotateTPicture(p.get(), 1.0, 0)), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
    turned.reset(RotateTPicture(p.get(), 1.0, 1)); // only read: allowed
    ASSERT_NE(turned.get(), nullptr);
}

// An angle that moves no pixel gives the source itself back, for both keep
// values; with keep = 1 any other gives a new picture the caller owns and
// leaves the source as it was. Whether a pixel moves is worked out by hand: the
// largest shift of the three shears, (rows - 1) tan(t / 2) or
// (columns - 1) sin(t), reaches half a pixel.
TEST_F(Rotate, NoPixelMovedGivesTheSourceForEitherKeep)
{
    const struct {
        uint32_t rows, columns;
        double angle;
        bool same;
    } cases[] = {
        {100, 100, 0.0, true},
        {100, 100, 2 * kPi, true},
        {100, 100, 0.001, true},           // 99 x 0.001 = 0.099
        {100, 100, 2 * kPi - 0.001, true}, // the other way round
        {100, 100, 0.05, false},           // 99 x 0.05 = 4.95
        {1000, 10, 0.002, false},          // 999 x tan(0.001) = 0.999
        {10, 1000, 0.0008, false},         // 999 x sin(0.0008) = 0.799
        {10, 1000, 0.0004, true},          // 999 x sin(0.0004) = 0.3996
        {10, 1000, kPi, false},            // a half turn always moves
    };
    std::mt19937 rng(6);
    for (const auto& c : cases)
        for (int keep : {1, 0}) {
            SCOPED_TRACE(::testing::Message()
                         << c.rows << " x " << c.columns << " by " << c.angle << " keep " << keep);
            const BitModel m = randomModel(c.rows, c.columns, rng);
            PictureHandle p(pictureFromModel(m));
            const TPicture* source = p.get();
            TPicture* r = RotateTPicture(p.get(), c.angle, keep);
            ASSERT_NE(r, nullptr);
            // Not kept, a quarter or half turn is made in the source itself.
            if (c.same || keep) {
                EXPECT_EQ(r == source, c.same);
            }
            if (c.same) {
                EXPECT_EQ(modelFromPicture(r), m);
            }
            if (keep) {
                const PictureHandle owned(r != source ? r : nullptr);
                EXPECT_EQ(modelFromPicture(p.get()), m);
            } else {
                replacedBy(p, r);
            }
        }
}

// Whatever allocation fails, a failed rotation leaves the source as it was,
// for keep = 0 too (the quarter turn is turned back), and frees everything
// it made (the sanitizer checks leaks).
TEST_F(Rotate, FailureLeavesSourceIntact)
{
    std::mt19937 rng(8);
    const BitModel m = randomModel(150, 90, rng);
    for (double a : {0.4, 2.0, 3.5, 5.0})
        for (int keep : {0, 1}) {
            int failures = 0;
            for (long n = 1; n < 60; ++n) {
                PictureHandle p(pictureFromModel(m));
                rastClearLastError();
                heapFailNthAllocation(n);
                TPicture* r = RotateTPicture(p.get(), a, keep);
                heapFailNthAllocation(0);
                // Kept, the source stays p's and r is new; not kept, r is the picture now.
                const PictureHandle turned(keep ? r : nullptr);
                if (!keep)
                    replacedBy(p, r);
                if (r)
                    continue;
                ++failures;
                EXPECT_NE(rastGetLastError(), 0);
                EXPECT_EQ(modelFromPicture(p.get()), m) << a << " keep " << keep << " n " << n;
            }
            EXPECT_GT(failures, 0);
        }
}

// The shears done naively on bit arrays, the middle one of a rotation
// through two transposes as the method defines it.
BitModel shearModel(const BitModel& m, double f, bool down)
{
    BitModel out(m.rows, m.columns + uint32_t(double(m.rows - 1) * f + 0.5) + 32);
    for (uint32_t y = 0; y < m.rows; ++y) {
        const auto s = uint32_t(double(down ? y : m.rows - 1 - y) * f + 0.5);
        for (uint32_t x = 0; x < m.columns; ++x)
            out.at(x + s, y) = m.at(x, y);
    }
    return out;
}

BitModel transposeModel(const BitModel& m)
{
    BitModel out(m.columns, m.rows);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            out.at(y, x) = m.at(x, y);
    return out;
}

BitModel rotateSmallModel(const BitModel& m, double t, bool clockwise)
{
    const double T = std::tan(t / 2), S = std::sin(t);
    if (double(m.rows - 1) * T + 0.5 < 1 && double(m.columns - 1) * S + 0.5 < 1)
        return m;
    const bool outer = !clockwise;
    const BitModel a = shearModel(m, T, outer);
    const BitModel b = transposeModel(shearModel(transposeModel(a), S, !outer));
    return shearModel(b, T, outer);
}

// Tile entries that a uniform entry could stand for: a made picture keeps
// none.
int uniformTiles(const TPicture* p)
{
    int n = 0;
    for (uint32_t r = 0; r < p->tileRows; ++r)
        for (uint32_t c = 0; c < p->tileColumns; ++c) {
            const uint64_t e = p->rowTable[r][c];
            if (!TileEntryTile(e))
                continue;
            const uint32_t* t = TileEntryPointer(e);
            bool white = true, black = true;
            for (int k = 0; k < 32; ++k) {
                white = white && t[k] == 0;
                black = black && t[k] == 0xFFFFFFFFu;
            }
            n += white || (black && !TPictureEntryIsEdge(p, r, c));
        }
    return n;
}

// Pictures of odd and whole-tile sizes: empty, all black, black blocks on
// whole tiles with speckle between them, and random shapes.
BitModel contentModel(uint32_t rows, uint32_t columns, int kind, std::mt19937& rng)
{
    BitModel m(rows, columns);
    if (kind == 1)
        std::fill(m.px.begin(), m.px.end(), uint8_t(1));
    if (kind == 2)
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                m.at(x, y) = ((x / 32 + y / 32) % 3 == 0) || rng() % 23 == 0;
    if (kind == 3)
        m = randomModel(rows, columns, rng);
    return m;
}

TEST_F(Rotate, ShearsMatchNaiveModelForAllContents)
{
    std::mt19937 rng(5);
    const uint32_t sizes[][2] = {{1, 1}, {1, 75}, {80, 1}, {33, 31}, {64, 96}, {97, 45}};
    for (const auto& size : sizes)
        for (int kind = 0; kind < 4; ++kind) {
            const BitModel m = contentModel(size[0], size[1], kind, rng);
            for (bool down : {true, false})
                for (double f : {0.0, 0.011, 0.4142, 1.0}) {
                    PictureHandle p(pictureFromModel(m));
                    ASSERT_NE(replacedBy(p, down ? ShearDownTPicture(p.get(), f, 0)
                                                 : ShearUpTPicture(p.get(), f, 0)),
                              nullptr);
                    EXPECT_EQ(modelFromPicture(p.get()), shearModel(m, f, down))
                        << size[0] << "x" << size[1] << " kind " << kind << " f " << f << " "
                        << down;
                    EXPECT_EQ(blackOutsidePixels(p.get()), 0u);
                    EXPECT_EQ(uniformTiles(p.get()), 0);
                }
        }
}

// Small rotations against the naive three shears, up to the largest angle
// they take and down to angles where only some shears move pixels.
TEST_F(Rotate, SmallRotationsMatchNaiveShears)
{
    std::mt19937 rng(9);
    const uint32_t sizes[][2] = {{1, 70}, {70, 1}, {31, 33}, {96, 64}, {45, 130}, {161, 37}};
    const double angles[] = {0.0001, 0.012, 0.023, 0.3, kPi / 4 - 1e-9, kPi / 4};
    for (const auto& size : sizes)
        for (int kind = 0; kind < 4; ++kind) {
            const BitModel m = contentModel(size[0], size[1], kind, rng);
            for (double a : angles)
                for (bool cw : {true, false}) {
                    const PictureHandle p(pictureFromModel(m));
                    TPicture* r = cw ? RotateSmallCwTPicture(p.get(), a, 1)
                                     : RotateSmallCcwTPicture(p.get(), a, 1);
                    ASSERT_NE(r, nullptr);
                    const PictureHandle turned(
                        r != p.get() ? r : nullptr); // no turn at all gives p itself
                    const BitModel want = rotateSmallModel(m, a, cw);
                    EXPECT_EQ(modelFromPicture(r), want) << size[0] << "x" << size[1] << " kind "
                                                         << kind << " angle " << a << " cw " << cw;
                    EXPECT_EQ(blackOutsidePixels(r), 0u);
                    EXPECT_EQ(modelFromPicture(p.get()), m);
                    if (turned) {
                        EXPECT_EQ(uniformTiles(r), 0);
                    }
                }
        }
}

// A shear or small rotation that runs out of memory at any allocation
// returns null, keeps and leaves its source as it was whatever keep says,
// and frees what it made (the sanitizer checks leaks).
TEST_F(Rotate, FailingShearsLeaveTheSourceAsItWas)
{
    std::mt19937 rng(14);
    const BitModel m = contentModel(150, 170, 2, rng);
    auto runs = [](int op, TPicture* p, int32_t keep) -> TPicture* {
        switch (op) {
        case 0: return ShearDownTPicture(p, 0.3, keep);
        case 1: return ShearUpTPicture(p, 1.0, keep);
        case 2: return RotateSmallCwTPicture(p, kPi / 4, keep);
        default: return RotateSmallCcwTPicture(p, 0.05, keep);
        }
    };
    for (int op = 0; op < 4; ++op)
        for (int keep : {0, 1}) {
            int failures = 0;
            for (long n = 1;; ++n) {
                ASSERT_LT(n, 1000) << "never succeeds";
                PictureHandle p(pictureFromModel(m));
                rastClearLastError();
                heapFailNthAllocation(n);
                TPicture* r = runs(op, p.get(), keep);
                heapFailNthAllocation(0);
                // Kept, the source stays p's and r is new; not kept, r is the picture now.
                const PictureHandle made(keep && r != p.get() ? r : nullptr);
                if (!keep)
                    replacedBy(p, r);
                if (r)
                    break;
                ++failures;
                EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY) << op << " n " << n;
                EXPECT_EQ(modelFromPicture(p.get()), m) << op << " keep " << keep << " n " << n;
            }
            EXPECT_GT(failures, 2) << op;
        }
}

} // namespace
