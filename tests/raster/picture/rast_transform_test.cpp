#include "raster/picture/rast_transform.h"

#include "platform/math_constants.h"
#include "raster/picture/tpicture_undo.h"

#include "bit_model.h"
#include "picture_handle.h"
#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct RastTransform : ToolboxTest {};

struct RowCounter {
    int rows = 0;
    int32_t buffer[64] = {};
    static int32_t* next(void* c)
    {
        auto* self = static_cast<RowCounter*>(c);
        ++self->rows;
        return self->buffer;
    }
};

uint64_t blackCount(const BitModel& m)
{
    uint64_t n = 0;
    for (uint8_t v : m.px)
        n += v;
    return n;
}

// The model of a pixel map about the image: (x, y) -> f(x, y), dropping
// what leaves the image.
template <class F>
BitModel mapped(const BitModel& m, F f)
{
    BitModel t(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            if (!m.at(x, y))
                continue;
            const auto [tx, ty] = f(int64_t(x), int64_t(y));
            if (tx >= 0 && ty >= 0 && tx < m.columns && ty < m.rows)
                t.at(uint32_t(tx), uint32_t(ty)) = 1;
        }
    return t;
}

// Mirrors about a line through a centre given to half a pixel, against a
// naive bit-array mirror that maps column x to 2c - x (row y to 2c - y):
// images of odd and even sides, content in the first and last columns, the
// centre of the image and of a selection of odd and even size. A second
// mirror gives the picture back.
TEST_F(RastTransform, MirrorDataAboutHalfPixelCentres)
{
    std::mt19937 rng(41);
    struct Case {
        uint32_t rows, columns;
        double centre; // x of a vertical axis, y of a horizontal one
    };
    const Case cases[] = {
        {40, 64, 31.5},                       // the centre line of an even width
        {40, 63, 31},                         // of an odd width
        {33, 70, 34.5},       {33, 70, 20},   // selections 10 .. 59 and 10 .. 30
        {45, 50, 24.5},       {45, 50, 12.5}, // and 0 .. 25: the first column included
        {31, 97, 48},         {31, 97, 47.5},
        {40, 64, 31.4999999}, // a half pixel blurred on the way through millimetres
        {40, 64, 32.0000001},
    };
    for (const Case& c : cases)
        for (const bool vertical : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << c.rows << " x " << c.columns << " about " << c.centre
                         << (vertical ? " vertical" : " horizontal"));
            const uint32_t rows = vertical ? c.rows : c.columns;
            const uint32_t columns = vertical ? c.columns : c.rows;
            BitModel m = randomModel(rows, columns, rng);
            for (uint32_t y = 0; y < rows; ++y) // both edges of the mirrored side black
                if (vertical)
                    m.at(0, y) = m.at(columns - 1, y) = 1;
            for (uint32_t x = 0; x < columns; ++x)
                if (!vertical)
                    m.at(x, 0) = m.at(x, rows - 1) = 1;
            const int64_t twice = std::llround(2 * c.centre);
            const BitModel want = mapped(m, [&](int64_t x, int64_t y) {
                return vertical ? std::pair{twice - x, y} : std::pair{x, twice - y};
            });
            const gPoint centre = vertical ? gPoint{c.centre, 7.3} : gPoint{5.6, c.centre};
            const double axis = vertical ? kPi / 2 : 0;
            PictureHandle p(pictureFromModel(m));
            PictureHandle once(rastMirrorImageData(p.get(), &centre, axis, 1));
            ASSERT_NE(once.get(), nullptr);
            EXPECT_EQ(modelFromPicture(once.get()), want);
            PictureHandle twiceMirrored(rastMirrorImageData(once.get(), &centre, axis, 1));
            ASSERT_NE(twiceMirrored.get(), nullptr);
            EXPECT_EQ(modelFromPicture(twiceMirrored.get()),
                      mapped(want, [&](int64_t x, int64_t y) {
                          return vertical ? std::pair{twice - x, y} : std::pair{x, twice - y};
                      }));
            if (twice == int64_t(vertical ? columns : rows) - 1) { // nothing falls off
                EXPECT_EQ(modelFromPicture(twiceMirrored.get()), m) << "about the centre line";
            }
        }
}

// A half turn or a mirror about the centre of a selection's bounds leaves
// the bounds where they were, whatever the parity of its sides; a quarter
// turn of a selection with sides of one parity keeps its centre.
TEST_F(RastTransform, TurnAndMirrorAboutASelectionsCentreKeepItInPlace)
{
    struct Case {
        uint32_t x0, y0, x1, y1; // the selection's pixel bounds
    };
    const Case cases[] = {
        {10, 12, 29, 31}, {10, 12, 30, 32}, {11, 5, 40, 22}, {3, 3, 3, 3}, {20, 8, 21, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " .. " << c.x1 << "," << c.y1);
        BitModel m(64, 64);
        for (uint32_t y = c.y0; y <= c.y1; ++y)
            for (uint32_t x = c.x0; x <= c.x1; ++x)
                m.at(x, y) =
                    (x * 7 + y * 3) % 5 != 0 || x == c.x0 || x == c.x1 || y == c.y0 || y == c.y1;
        const gPoint centre{(c.x0 + c.x1) / 2.0, (c.y0 + c.y1) / 2.0};
        const int64_t sx = c.x0 + c.x1, sy = c.y0 + c.y1;
        PictureHandle p(pictureFromModel(m));
        PictureHandle half(rastRotateImageData(p.get(), &centre, kPi, 1));
        ASSERT_NE(half.get(), nullptr);
        EXPECT_EQ(modelFromPicture(half.get()), mapped(m, [&](int64_t x, int64_t y) {
                      return std::pair{sx - x, sy - y};
                  }));
        for (const double axis : {0.0, kPi / 2}) {
            PictureHandle mirrored(rastMirrorImageData(p.get(), &centre, axis, 1));
            ASSERT_NE(mirrored.get(), nullptr);
            EXPECT_EQ(modelFromPicture(mirrored.get()), mapped(m, [&](int64_t x, int64_t y) {
                          return axis == 0 ? std::pair{x, sy - y} : std::pair{sx - x, y};
                      }));
        }
        if ((sx - sy) % 2 == 0) {
            // (x, y) to (cx + (y - cy), cy - (x - cx)), in doubled units.
            PictureHandle quarter(rastRotateImageData(p.get(), &centre, kPi / 2, 1));
            ASSERT_NE(quarter.get(), nullptr);
            EXPECT_EQ(modelFromPicture(quarter.get()), mapped(m, [&](int64_t x, int64_t y) {
                          return std::pair{(sx + 2 * y - sy) / 2, (sy - 2 * x + sx) / 2};
                      }));
        }
    }
}

TEST_F(RastTransform, ArgumentChecks)
{
    PictureHandle p(AllocTPicture(40, 40));
    gPoint centre{5, 5};
    gExtents window{0, 0, 40, 40}, outside{0, 0, 41, 40};
    auto check = [](const char* what, bool failed, int32_t code) {
        EXPECT_TRUE(failed) << what;
        EXPECT_EQ(rastGetLastError(), code) << what;
        rastClearLastError();
    };
    check("translate", !rastTranslateImageData(nullptr, 1, 1, 0), RAST_IMAGE_MISSING);
    check("translate plain", !rastTranslateImage(p.get()), RAST_NOT_AVAILABLE);
    check("scale window", !rastScaleImageWindow(p.get(), 10, 10, nullptr), RAST_ARGUMENT_MISSING);
    check("scale data", !rastScaleImageData(p.get(), nullptr, 1, 1, 1), RAST_ARGUMENT_MISSING);
    check("scale", !rastScaleImage(p.get(), 1, 0.5 / 40, 1), RAST_VALUE_OUT_OF_RANGE);
    check("rotate data", !rastRotateImageData(nullptr, &centre, 1, 1), RAST_IMAGE_MISSING);
    check("rotate data centre", !rastRotateImageData(p.get(), nullptr, 1, 1),
          RAST_ARGUMENT_MISSING);
    check("mirror", !rastMirrorImage(p.get(), &centre, 1), RAST_NOT_AVAILABLE);
    check("mirror axis", !rastMirrorImage(p.get(), nullptr, 1), RAST_ARGUMENT_MISSING);
    check("diagonal", !rastDiagonalMirrorImage(p.get(), nullptr, 1), RAST_ARGUMENT_MISSING);
    check("shear", !rastShearImage(nullptr, 1, 1, 1), RAST_IMAGE_MISSING);
    check("bitmap", !rastDisplayImageAsBitmap(p.get(), nullptr, nullptr, nullptr, &centre),
          RAST_NOT_AVAILABLE);
    check("lines window",
          !rastDisplayImageAsLineDraw(
              p.get(), [](int32_t, int32_t, int32_t) {}, 0, 0, 40, 40, &outside),
          RAST_VALUE_OUT_OF_RANGE);
    int32_t sline[64];
    auto sink = [](void*) -> int32_t* { return nullptr; };
    check("display no buffer",
          !rastDisplayImage(p.get(), nullptr, nullptr, nullptr, nullptr, sink, nullptr, nullptr, 0,
                            0, 40, 40, &window),
          RAST_ARGUMENT_MISSING);
    check("display no sink",
          !rastDisplayImage(p.get(), nullptr, nullptr, nullptr, sline, nullptr, nullptr, nullptr, 0,
                            0, 40, 40, &window),
          RAST_ARGUMENT_MISSING);
    // The display bound is the width itself.
    RowCounter counter;
    EXPECT_EQ(rastDisplayImage(p.get(), &counter, nullptr, nullptr, counter.buffer,
                               RowCounter::next, nullptr, nullptr, 0, 0, 40, 40, &window),
              1);
    EXPECT_EQ(counter.rows, 40);
}

TEST_F(RastTransform, TranslateDataInPlaceAndAsCopy)
{
    std::mt19937 rng(2);
    const BitModel m = randomModel(70, 90, rng);
    PictureHandle p(pictureFromModel(m));
    TPicture* moved = rastTranslateImageData(p.get(), 37.9, -5.2, 1);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(moved, p.get());
    PictureHandle q(moved);
    EXPECT_EQ(modelFromPicture(q.get()), mapped(m, [](int64_t x, int64_t y) {
                  return std::pair{x + 37, y - 5};
              }));
    EXPECT_EQ(modelFromPicture(p.get()), m);

    moved = rastTranslateImageData(p.get(), 91, 0, 1); // beyond the width: a new white image
    ASSERT_NE(moved, p.get());
    q.reset(moved);
    EXPECT_EQ(modelFromPicture(q.get()), BitModel(70, 90));
    EXPECT_EQ(modelFromPicture(p.get()), m);
    const TPicture* given = p.get();
    EXPECT_EQ(replacedBy(p, rastTranslateImageData(p.get(), 91, 0, 0)), given);
    EXPECT_EQ(modelFromPicture(p.get()), BitModel(70, 90));

    // Under undo the translation is refused and the image stays the caller's.
    p.reset(pictureFromModel(m));
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
    EXPECT_EQ(replacedBy(p, rastTranslateImageData(p.get(), 3, 3, 0)), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
    EXPECT_EQ(modelFromPicture(p.get()), m);
}

// A turn by a quarter about a centre is exact: (x, y) goes to
// (cx + (y - cy), cy - (x - cx)) for a positive (anticlockwise) quarter.
TEST_F(RastTransform, RotateAndMirrorDataAboutCentre)
{
    std::mt19937 rng(5);
    const BitModel m = randomModel(80, 100, rng);
    // A centre less than a quarter pixel off a whole one is read as it.
    const int64_t cx = 47, cy = 33;
    const gPoint centre{47.2, 33.2};
    struct Case {
        bool mirror;
        double angle;
        std::pair<int64_t, int64_t> (*f)(int64_t, int64_t);
    } cases[] = {
        {false, kPi / 2,
         [](int64_t x, int64_t y) {
             return std::pair{cx + (y - cy), cy - (x - cx)};
         }},
        {false, -kPi / 2,
         [](int64_t x, int64_t y) {
             return std::pair{cx - (y - cy), cy + (x - cx)};
         }},
        {false, kPi,
         [](int64_t x, int64_t y) {
             return std::pair{2 * cx - x, 2 * cy - y};
         }},
        {true, 0,
         [](int64_t x, int64_t y) {
             return std::pair{x, 2 * cy - y};
         }},
        {true, kPi / 2,
         [](int64_t x, int64_t y) {
             return std::pair{2 * cx - x, y};
         }},
    };
    for (const Case& c : cases)
        for (int copy : {1, 0}) {
            PictureHandle p(pictureFromModel(m));
            TPicture* q = c.mirror ? rastMirrorImageData(p.get(), &centre, c.angle, copy)
                                   : rastRotateImageData(p.get(), &centre, c.angle, copy);
            // A copy is q's own; handed over, q is the image now.
            const PictureHandle made(copy ? q : nullptr);
            if (!copy)
                replacedBy(p, q);
            ASSERT_NE(q, nullptr);
            ASSERT_EQ(q->rows, 80u);
            ASSERT_EQ(q->columns, 100u);
            EXPECT_EQ(modelFromPicture(q), mapped(m, c.f)) << c.mirror << " " << c.angle;
            if (copy) {
                EXPECT_EQ(modelFromPicture(p.get()), m);
            }
        }
    // Any angle: the centre stays put and every pixel lands within the
    // error of the shears of its exact place.
    BitModel dot(80, 100);
    dot.at(uint32_t(cx), uint32_t(cy)) = 1;
    dot.at(60, 40) = 1;
    PictureHandle p(pictureFromModel(dot));
    PictureHandle q(rastRotateImageData(p.get(), &centre, 0.4, 1));
    ASSERT_NE(q.get(), nullptr);
    const BitModel got = modelFromPicture(q.get());
    EXPECT_TRUE(got.at(uint32_t(cx), uint32_t(cy)));
    const double ex = cx + (60 - cx) * std::cos(0.4) + (40 - cy) * std::sin(0.4);
    const double ey = cy - (60 - cx) * std::sin(0.4) + (40 - cy) * std::cos(0.4);
    bool near = false;
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            if (got.at(x, y) && !(x == cx && y == cy))
                near = std::hypot(x - ex, y - ey) < 3;
    EXPECT_TRUE(near);
    EXPECT_EQ(blackCount(got), 2u);
}

// Failures at any step leave the caller's image as it was, whatever the
// copy flag; a protected image is refused with 19.
TEST_F(RastTransform, FailuresKeepTheImage)
{
    std::mt19937 rng(9);
    const BitModel m = randomModel(120, 100, rng);
    static const gPoint centre{50, 60};
    using Op = TPicture* (*)(TPicture*, int32_t);
    const Op ops[] = {
        [](TPicture* p, int32_t c) { return rastRotateImageData(p, &centre, 0.7, c); },
        [](TPicture* p, int32_t c) { return rastMirrorImageData(p, &centre, 0.3, c); },
        [](TPicture* p, int32_t c) { return rastRotateImage(p, 2.2, nullptr, c); },
        [](TPicture* p, int32_t c) { return rastShearImage(p, 0.2, -0.3, c); },
        [](TPicture* p, int32_t c) { return rastShearImage(p, 0, 0.3, c); },
        [](TPicture* p, int32_t c) { return rastScaleImageData(p, &centre, 0.6, 1.7, c); },
        [](TPicture* p, int32_t c) { return rastTranslateImageData(p, 13, 9, c); },
        [](TPicture* p, int32_t c) { return rastDiagonalMirrorImage(p, &centre, c); },
    };
    for (size_t k = 0; k < std::size(ops); ++k)
        for (int copy : {0, 1}) {
            int failures = 0;
            for (long n = 1; n < 40; ++n) {
                PictureHandle p(pictureFromModel(m));
                rastClearLastError();
                heapFailNthAllocation(n);
                TPicture* q = ops[k](p.get(), copy);
                heapFailNthAllocation(0);
                // Copied, q is new unless nothing had to change; handed over, q is the image now.
                const PictureHandle made(copy && q != p.get() ? q : nullptr);
                if (!copy)
                    replacedBy(p, q);
                if (q)
                    continue;
                ++failures;
                EXPECT_NE(rastGetLastError(), 0) << k;
                EXPECT_EQ(modelFromPicture(p.get()), m)
                    << "op " << k << " copy " << copy << " n " << n;
            }
            if (copy) { // in place, a square transpose or a few shifted tiles may need no memory
                EXPECT_GT(failures, 0) << k;
            }
        }
    PictureHandle p(pictureFromModel(m));
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
    EXPECT_EQ(replacedBy(p, rastRotateImageData(p.get(), &centre, 0.5, 0)), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_COMPOUND_FAILED);
    EXPECT_EQ(replacedBy(p, rastMirrorImageData(p.get(), &centre, 0.5, 0)), nullptr);
    // Refused, not reported as done.
    EXPECT_EQ(replacedBy(p, rastDiagonalMirrorImage(p.get(), &centre, 0)), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
    EXPECT_EQ(modelFromPicture(p.get()), m);
}

TEST_F(RastTransform, RotateWholeImage)
{
    std::mt19937 rng(13);
    const BitModel m = randomModel(70, 45, rng);
    PictureHandle p(pictureFromModel(m));
    gPoint out{9, 9};
    TPicture* turned = rastRotateImage(p.get(), 0, &out, 1);
    ASSERT_NE(turned, nullptr);
    ASSERT_NE(turned, p.get());
    PictureHandle q(turned);
    EXPECT_EQ(modelFromPicture(q.get()), m);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);

    q.reset(rastRotateImage(p.get(), kPi / 2, &out, 1)); // anticlockwise on the screen
    ASSERT_NE(q.get(), nullptr);
    ASSERT_EQ(q->rows, 45u);
    ASSERT_EQ(q->columns, 70u);
    BitModel want(45, 70);
    for (uint32_t y = 0; y < 70; ++y)
        for (uint32_t x = 0; x < 45; ++x)
            want.at(y, 44 - x) = m.at(x, y);
    EXPECT_EQ(modelFromPicture(q.get()), want);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 44);

    // 1.3 degrees: every pixel is kept, in a picture just large enough.
    BitModel framed(200, 300);
    for (uint32_t y = 10; y < 190; ++y)
        for (uint32_t x = 10; x < 290; ++x)
            framed.at(x, y) = (x * 7 + y * 3) % 5 == 0;
    PictureHandle f(pictureFromModel(framed));
    ASSERT_NE(replacedBy(f, rastRotateImage(f.get(), 1.3 * kPi / 180, nullptr, 0)), nullptr);
    EXPECT_EQ(blackCount(modelFromPicture(f.get())), blackCount(framed));
    EXPECT_NEAR(f->columns, 300 * std::cos(0.0227) + 200 * std::sin(0.0227), 3);
}

TEST_F(RastTransform, ShearAndMirrors)
{
    std::mt19937 rng(17);
    const BitModel m = randomModel(40, 60, rng);
    PictureHandle p(pictureFromModel(m));
    EXPECT_EQ(rastShearImage(p.get(), 0.001, 0.001, 1), p.get()); // no row moves by a pixel
    PictureHandle q(rastShearImage(p.get(), 0.25, 0, 1));
    ASSERT_NE(q.get(), nullptr);
    BitModel want(40, q->columns);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 60; ++x)
            want.at(x + uint32_t((39 - y) * 0.25 + 0.5), y) = m.at(x, y);
    EXPECT_EQ(modelFromPicture(q.get()), want);

    q.reset(rastHorizontalMirrorImage(p.get(), nullptr, 1));
    ASSERT_NE(q.get(), nullptr);
    EXPECT_EQ(q->rows, 64u);
    EXPECT_TRUE(entryPixel(q.get(), 0, 63) == bool(m.at(0, 0)));
    const TPicture* given = p.get();
    ASSERT_EQ(replacedBy(p, rastVerticalMirrorImage(p.get(), nullptr, 0)), given);
    EXPECT_EQ(p->columns, 64u);
}

// Scaling about a centre keeps every black pixel near its scaled place.
TEST_F(RastTransform, ScaleDataAndWindow)
{
    BitModel m(100, 120);
    std::mt19937 rng(3);
    for (int i = 0; i < 40; ++i)
        m.at(rng() % 120, rng() % 100) = 1;
    const gPoint centre{30, 20};
    for (double f : {0.5, 0.3, 2.0}) {
        PictureHandle p(pictureFromModel(m));
        PictureHandle q(rastScaleImageData(p.get(), &centre, f, f, 1));
        ASSERT_NE(q.get(), nullptr);
        ASSERT_EQ(q->rows, 100u);
        const BitModel got = modelFromPicture(q.get());
        for (uint32_t y = 0; y < 100; ++y)
            for (uint32_t x = 0; x < 120; ++x) {
                if (!m.at(x, y))
                    continue;
                const double tx = 30 + (x - 30) * f, ty = 20 + (y - 20) * f;
                if (tx < 1 || ty < 1 || tx > 118 || ty > 98)
                    continue;
                bool found = false;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        found |= got.at(uint32_t(tx + dx), uint32_t(ty + dy)) != 0;
                EXPECT_TRUE(found) << f << " " << x << "," << y;
            }
    }
    PictureHandle p(pictureFromModel(m));
    const gExtents window{0, 0, 120, 100};
    PictureHandle q(rastScaleImageWindow(p.get(), 30, 25, &window));
    ASSERT_NE(q.get(), nullptr);
    ASSERT_EQ(q->columns, 30u);
    ASSERT_EQ(q->rows, 25u);
    const BitModel got = modelFromPicture(q.get());
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 120; ++x)
            if (m.at(x, y)) {
                EXPECT_TRUE(got.at(x / 4, std::min(y / 4, 24u)) ||
                            got.at(x / 4, y / 4 ? y / 4 - 1 : 0));
            }
    q.reset(rastScaleImage(p.get(), 0.5, 0.5, 1));
    ASSERT_NE(q.get(), nullptr);
    EXPECT_EQ(q->rows, 51u);
}

} // namespace
