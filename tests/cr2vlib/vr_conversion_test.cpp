// Whole drawing-mode conversions of small pictures: the driver and every
// pass after it, then the database checker, with the options the conversion
// commands use. Each picture is also a seed of the vectorize fuzz target.

#include "cr2vlib/vr_driver.h"
#include "cr2vlib/vr_junction.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/vr_consistency.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A 1-bit picture as rows of 0 / 1.
struct Bitmap {
    int32_t rows = 0, columns = 0;
    std::vector<uint8_t> bits;
    Bitmap(int32_t r, int32_t c) : rows(r), columns(c), bits(size_t(r) * size_t(c), 0) {}
    uint8_t& at(int32_t x, int32_t y) { return bits[size_t(y) * size_t(columns) + size_t(x)]; }
    void set(int32_t x, int32_t y)
    {
        if (x >= 0 && y >= 0 && x < columns && y < rows)
            at(x, y) = 1;
    }
};

// Rows separated by '/', each a sequence of (white gap, black length)
// pairs; a value below 63 is one character of kDigits, a larger one '_'
// and two characters.
constexpr std::string_view kDigits =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";

Bitmap bitmapFromRuns(std::string_view runs, int32_t rows, int32_t columns)
{
    Bitmap b(rows, columns);
    size_t at = 0;
    const auto digit = [&] { return int32_t(kDigits.find(runs[at++])); };
    const auto value = [&] {
        const int32_t v = digit();
        if (v < 63)
            return v;
        const int32_t high = digit();
        return high * 64 + digit();
    };
    int32_t y = 0, x = 0;
    while (at < runs.size()) {
        if (runs[at] == '/') {
            ++at;
            ++y;
            x = 0;
            continue;
        }
        x += value();
        for (int32_t end = x + value(); x < end; ++x)
            b.set(x, y);
    }
    EXPECT_EQ(y + 1, rows);
    return b;
}

// 140 x 80 pixels of a 400 dpi scan: three hatch strokes about 7 pixels
// wide with ragged edges, and specks.
constexpr std::string_view kRaggedHatch =
    "02/05/0521/0a/121611/51161211/6a13/712b11/cc/d11d/ja/l831/n9/pa/r118/w512/x9/w11a/y11812"
    "/C811/F82141/H1161111/K11522/M7/Na/Qa/S7/V9/U11721/Z7/Z711/-127/_127/0111_11611/0111_129"
    "/0511Q19118/0611_11711/0a_108f1/012921-7/322911Y7/521a11Y8/b11aW116/b21911X7/f126Y911/ia"
    "11U9/j911V9/maW11421/p721V8/oa12V5/taU116/w8V7/v11911T6/x11711j1y11711/C8T115/D8S1111411"
    "/F117T6/H9S711/L7S7/J118R116/L911Q115/P9Q7/S6S611/U9P7/T11631N7/X8N126/Y9O115/Z71111N6/_"
    "10115P7/_127N215/_13721M7/_149N7/_188M7/_18721L6/_18811L7/_1c711J8/_1e7M7/_1f621J6/_1h7N"
    "3/_1i7L4/W1n118J3";

// The same hatch with a fuzzer's changes: stray dashes and bytes moved.
// The first made the dashed-arc pass combine pieces; in the second a line
// search projects a point beyond the picture's edge.
constexpr std::string_view kMutatedHatch =
    "02/05/0521/0a/121611/51161211k132/6a13/712b11/cc/d11d/jay1/l831/n9/pa/r118/w512/x9/w11a/"
    "y11812/C811/F82141/H1161111/K11522/M7/Na/Qa/S622/V9/U11721/l7/Z711/-127/_127/0111_11611/"
    "0111_129/0511N1219118/0611_11711/0a_108f1/012921-7/322911Y7/521a11Y8/b11aW116/b21911X7/f"
    "126Y911/ia11U9/j911V9/maW11421/p721V8/oa12V5/taU116/w8V7/v11911T6/x11711j1y11711/C8T115/"
    "D8S1111411/F117T6/H9S711/L7S7/J118R116/L911Q115/P9Q7/S6S611/U9P7/kd89-511/v19118d3N126/Y"
    "9O115/Z71111N6/_10115P7/_127N224/_13721M7/_149N7/_188M7/_18721L6/_18811L7/_1c711J8/_1e7M"
    "7/_1f621J6/_1h7N3/_1i7L4/W1n118J3";

constexpr std::string_view kProjectedHatch =
    "02/05/0521/0a/121611/51161211/6a13/712b11/cc/d11d/ja/l831/n9/pa/r118/w512/x9/w11a/y11812"
    "/C811/F82141/H1161111/K11522/M7/Na/Qa/S7/V9/U11721/Z7/Z711/-127/_127/0111_11611/0111_129"
    "/0511Q19118/0611_11711/0a_108f1/012921-7/322911Y7/521a11Y8/b11aW116/b21911X7/f126Y911/ia"
    "11U9/j911V9/maW11421/p721V8/oa12V5/taU116/w8V7/v11911T6/x11711j1y11711/C8T115/D8S1111411"
    "/F117T6/H9S711/L7S7/J118R116/L911Q115/P9Q7/S6S611/U9P7/T11631N7/X8N126/Y9O115/Z71111N6/_"
    "10115P7/_127N21212/_13721M7/_149N7/_188M7/_18721L6/_18811L7/_1c711J8/_1e7M7/_1f621J6/_1h"
    "7N3/_1i7L4/W1n118J3";

// The input of the vectorize fuzz target: the options byte (bit 0: join
// distance 50, bits 2-3: the resolution, 1 for 300 dpi, 2 for 400), the
// width less one, the rows packed 8 pixels a byte from the high bit.
std::string fuzzInput(const Bitmap& b, int16_t dpi, int16_t joinDistance)
{
    const uint8_t resolution = dpi == 300 ? 1 : dpi == 400 ? 2 : 3;
    std::string out;
    out += char((resolution << 2) | (joinDistance ? 1 : 0));
    out += char(b.columns - 1);
    std::string packed((b.bits.size() + 7) / 8, '\0');
    for (size_t i = 0; i < b.bits.size(); ++i)
        if (b.bits[i])
            packed[i / 8] = char(packed[i / 8] | (0x80 >> (i % 8)));
    return out + packed;
}

struct VrConversionTest : VrTest {
    vrRecogParam* param = nullptr;
    TPicture* image = nullptr;
    VrDatabasePair* pair = nullptr;

    void SetUp() override
    {
        VrTest::SetUp();
        param = vrCreateVrRecogParam(1);
        ASSERT_NE(param, nullptr);
    }
    void TearDown() override
    {
        release();
        vrFreeVrRecogParam(param);
        VrTest::TearDown();
    }
    void release()
    {
        vrCadFreeWorkState();
        pair = nullptr;
        if (image)
            (void)rastFreeImage(image);
        image = nullptr;
    }

    // Converts the bitmap with the parameters the conversion commands set,
    // every pass after the driver included; the database is then checked.
    void convert(const Bitmap& b, int16_t dpi, int16_t joinDistance, const std::string& seed)
    {
        release();
        writeFuzzSeed("vectorize", seed, fuzzInput(b, dpi, joinDistance));
        param->dpi = dpi;
        param->speckMinSize = 0;
        param->speckSize = 4;
        param->findArrowheads = 0;
        param->smallObjectMinSize = 0;
        param->smallObjectSize = 0;
        param->maxLineWidth = 64;
        param->joinDistance = joinDistance;
        image = rastAllocImage(b.rows, b.columns);
        ASSERT_NE(image, nullptr);
        (void)rastSetImageDPI(image, dpi, dpi);
        for (int32_t y = 0; y < b.rows; ++y)
            for (int32_t x = 0; x < b.columns; ++x)
                if (b.bits[size_t(y) * size_t(b.columns) + size_t(x)]) {
                    ASSERT_EQ(FillSpanTPicture(image, uint32_t(y), uint32_t(x), uint32_t(x), 1), 1);
                }
        ASSERT_EQ(trapped([&] {
                      pair = vrCadR2v(image, param, nullptr);
                      if (pair && pair->first->objects)
                          vrCadPostProcess(pair->first, param, nullptr);
                  }),
                  VR_STATUS_DONE);
        ASSERT_NE(pair, nullptr);
        ASSERT_NE(pair->first->objects, nullptr);
        V_Set_current_database(pair->first->objects);
        V_Set_current_object(pair->first->objects);
        expectConsistentDatabase(pair->first->objects);
    }
};

// A piece of a joined line that an arc join then took over lost its mark
// with the dropped joined line; the reset of the joins kept it and freed a
// junction it still named.
TEST_F(VrConversionTest, RaggedHatchWithSpecksConvertsWithBothOptionSets)
{
    const Bitmap hatch = bitmapFromRuns(kRaggedHatch, 80, 140);
    for (const int16_t joinDistance : {0, 50}) {
        SCOPED_TRACE(joinDistance);
        convert(hatch, 400, joinDistance, "ragged-hatch-" + std::to_string(joinDistance));
    }
}

// Inputs the fuzz target found. The dashed-arc pass combines touching
// pieces of its chains like the other spatial passes, and the records it
// combined away must go with theirs.
TEST_F(VrConversionTest, MutatedHatchesConvertConsistently)
{
    convert(bitmapFromRuns(kMutatedHatch, 80, 140), 400, 50, "mutated-hatch-dashes");
    convert(bitmapFromRuns(kProjectedHatch, 80, 140), 400, 0, "mutated-hatch-projection");
}

// Dithered and halftone areas: thousands of specks and loops meeting at
// blobs of many references. Each picture converts to a consistent database
// whose every record (type, marks, place, width, weight, references) sums
// to the digest taken when its conversion was first checked by hand, and
// taken again when pinholes smaller than their strokes became ink and when
// a small loop's blob came to merge into a blob of many references rather
// than that blob into it (the same records, other survivors and reference
// order).
struct Halftone {
    const char* name;
    int32_t size;
    int kind; // 0: ordered dither of a disc, 1: clustered dots of a page
    uint64_t digest;
};

Bitmap halftoneBitmap(const Halftone& h)
{
    Bitmap b(h.size, h.size);
    static constexpr int kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double c = (h.size - 1) / 2.0;
    for (int32_t y = 0; y < h.size; ++y)
        for (int32_t x = 0; x < h.size; ++x) {
            const double r = std::hypot(x - c, y - c) / c;
            if (h.kind == 0) {
                // Darker towards the rim.
                if (r <= 1 && kBayer[y % 4][x % 4] < int(4 + 10 * r))
                    b.set(x, y);
            } else {
                // Dots on a 6-pixel grid growing from the centre out.
                const double dx = x % 6 - 2.5, dy = y % 6 - 2.5;
                if (std::hypot(dx, dy) <= 0.8 + 3.0 * std::min(r, 1.0))
                    b.set(x, y);
            }
        }
    return b;
}

uint64_t databaseDigest(V_record* objects)
{
    std::vector<const V_record*> junctions;
    vrForEachRecord(V_MASK_JUNCTIONS, [&](V_record* j) { junctions.push_back(j); });
    const auto id = [&](const V_record* j) -> uint64_t {
        const auto at = std::find(junctions.begin(), junctions.end(), j);
        return at == junctions.end() ? 0 : uint64_t(at - junctions.begin()) + 1;
    };
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (V_record* object = objects; object; object = object->next) {
        V_Set_current_object(object);
        vrForEachRecord(0x7FFF, [&](V_record* r) {
            if (V_Get_iteration_object() != object)
                return;
            mix(r->typeWord & ~V_WORK_FLAGS);
            mix(r->width);
            mix(r->weight);
            const int type = V_Get_type(r);
            if (type == V_BLOB || type == V_NODE) {
                mix(uint64_t(uint32_t(r->blob.centreX)));
                mix(uint64_t(uint32_t(r->blob.centreY)));
                mix(uint64_t(V_Topo_ref_count(r)));
            } else if (V_Type_in_mask(r, V_MASK_BLOB_LINKS) && type != V_CROSSOVER) {
                int32_t sx, sy, ex, ey;
                V_Get_ends(r, &sx, &sy, &ex, &ey);
                for (const int32_t v : {sx, sy, ex, ey})
                    mix(uint64_t(uint32_t(v)));
                mix(id(V_Start_junction(r)));
                mix(id(V_End_junction(r)));
            }
        });
    }
    V_Set_current_object(objects);
    return h;
}

TEST_F(VrConversionTest, DitheredAndHalftoneAreasGiveTheSameDatabase)
{
    const Halftone cases[] = {
        {"dithered-disc", 241, 0, 11988313996465644343ull},
        {"halftone-dots", 240, 1, 12886878855159532157ull},
    };
    for (const Halftone& h : cases) {
        SCOPED_TRACE(h.name);
        convert(halftoneBitmap(h), 400, 0, h.name);
        EXPECT_EQ(databaseDigest(pair->first->objects), h.digest);
    }
}

// A grey ramp dithered by error diffusion: its pieces of no length make
// many pairs of junctions one, and each merge renames the junction that
// goes in every record naming it. The index of those records finds at each
// merge the records a walk of the whole database finds, and the junction
// passes leave the database the walk leaves.
TEST_F(VrConversionTest, MergedJunctionsAreRenamedWhereAWalkOfTheDatabaseFindsThem)
{
    Bitmap ramp(320, 400);
    std::vector<double> error(size_t(ramp.rows + 1) * size_t(ramp.columns + 2), 0.0);
    const auto e = [&](int32_t x, int32_t y) -> double& {
        return error[size_t(y) * size_t(ramp.columns + 2) + size_t(x + 1)];
    };
    for (int32_t y = 0; y < ramp.rows; ++y)
        for (int32_t x = 0; x < ramp.columns; ++x) {
            const double grey = 0.15 + 0.7 * x / (ramp.columns - 1) + e(x, y);
            const double ink = grey >= 0.5 ? 1.0 : 0.0;
            if (ink > 0)
                ramp.set(x, y);
            const double rest = grey - ink;
            e(x + 1, y) += rest * 7 / 16;
            e(x - 1, y + 1) += rest * 3 / 16;
            e(x, y + 1) += rest * 5 / 16;
            e(x + 1, y + 1) += rest * 1 / 16;
        }
    uint64_t digests[2] = {0, 0};
    for (const VrHolderSearch search : {VrHolderSearch::Checked, VrHolderSearch::Walked}) {
        const bool checked = search == VrHolderSearch::Checked;
        SCOPED_TRACE(checked ? "checked" : "walked");
        convert(ramp, 400, 0, "dithered-ramp");
        vrSetJunctionHolderSearch(search);
        const int status = trapped([] {
            keep_heaviest_owner();
            convert_to_extended();
            process_junctions();
        });
        const VrHolderCheck check = vrJunctionHolderCheck();
        vrSetJunctionHolderSearch(VrHolderSearch::Indexed);
        ASSERT_EQ(status, VR_STATUS_DONE);
        if (checked) {
            EXPECT_GE(check.merges, 10);
            EXPECT_EQ(check.mismatches, 0);
        }
        expectConsistentDatabase(pair->first->objects);
        digests[checked ? 0 : 1] = databaseDigest(pair->first->objects);
    }
    EXPECT_EQ(digests[0], digests[1]);
}

// A small ring at a junction of lines, as a schematic draws a junction:
// the lines cut it into arcs, or into pieces too short to bend that come
// out as lines, and the pieces join again into the circle drawn, while
// the lines stay lines on the axes through the ring's centre.
TEST_F(VrConversionTest, SmallRingCutByLinesIsOneCircle)
{
    struct Case {
        int lines;    // 2: across; 3: and one downwards; 4: a cross
        bool through; // the lines run on through the ring's inside
        double radius;
    };
    const Case cases[] = {
        {2, false, 6}, {2, false, 8},  {2, false, 12}, {2, true, 9},  {3, false, 6},
        {3, false, 9}, {3, false, 12}, {3, true, 9},   {4, false, 6}, {4, false, 8},
        {4, false, 9}, {4, false, 12}, {4, true, 8},   {4, true, 9},  {4, true, 12},
    };
    const int32_t cx = 57, cy = 63; // off the picture's middle
    for (const int16_t dpi : {300, 400})
        for (const Case c : cases) {
            SCOPED_TRACE(testing::Message() << c.lines << " lines" << (c.through ? " through" : "")
                                            << ", radius " << c.radius << ", " << dpi << " dpi");
            Bitmap b(120, 120);
            for (int32_t y = 0; y < 120; ++y)
                for (int32_t x = 0; x < 120; ++x) {
                    const double d = std::hypot(x - cx, y - cy);
                    const bool ring = d >= c.radius - 1.25 && d <= c.radius + 1.25;
                    const bool drawn =
                        (c.through || d > c.radius) && x > 5 && x < 115 && y > 5 && y < 115;
                    const bool across = std::abs(y - cy) <= 1;
                    const bool vertical = std::abs(x - cx) <= 1 &&
                                          ((c.lines >= 3 && y > cy) || (c.lines >= 4 && y < cy));
                    if (ring || (drawn && (across || vertical)))
                        b.set(x, y);
                }
            convert(b, dpi, 0,
                    "junction-ring-" + std::to_string(c.lines) + (c.through ? "-through-" : "-") +
                        std::to_string(int(c.radius)) + "-" + std::to_string(dpi));
            std::vector<const V_record*> circles;
            V_Iterate_begin((1u << V_CIRCLE) | (1u << V_JOINED_CIRCLE), 1);
            while (const V_record* r = V_Iterate_next())
                circles.push_back(r);
            V_Iterate_end();
            ASSERT_EQ(circles.size(), 1u);
            EXPECT_NEAR(circles[0]->link.centreX, cx, 1);
            EXPECT_NEAR(circles[0]->link.centreY, cy, 1);
            EXPECT_NEAR(circles[0]->link.radius, c.radius, 1);
            // No chord of the ring is left: every line lies on an axis.
            V_Iterate_begin((1u << V_LINE) | (1u << V_JOINED_LINE), 1);
            while (const V_record* r = V_Iterate_next()) {
                const VrPoint s = vrStartOf(r), e = vrEndOf(r);
                const bool onAxis = (std::abs(s.y - cy) <= 1 && std::abs(e.y - cy) <= 1) ||
                                    (std::abs(s.x - cx) <= 1 && std::abs(e.x - cx) <= 1);
                EXPECT_TRUE(onAxis)
                    << "(" << s.x << ", " << s.y << ") - (" << e.x << ", " << e.y << ")";
            }
            V_Iterate_end();
        }
}

// A small square at a cross of lines has straight sides: no circle.
TEST_F(VrConversionTest, SmallSquareAtCrossIsNoCircle)
{
    for (const int32_t half : {5, 7, 9}) {
        SCOPED_TRACE(half);
        Bitmap b(120, 120);
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 120; ++x) {
                const int32_t dx = std::abs(x - 57), dy = std::abs(y - 63);
                const bool square = std::max(dx, dy) >= half - 1 && std::max(dx, dy) <= half + 1;
                const bool cross = std::max(dx, dy) > half && (dx <= 1 || dy <= 1) && x > 5 &&
                                   x < 115 && y > 5 && y < 115;
                if (square || cross)
                    b.set(x, y);
            }
        convert(b, 400, 0, "junction-square-" + std::to_string(half));
        int32_t circles = 0;
        V_Iterate_begin((1u << V_CIRCLE) | (1u << V_JOINED_CIRCLE), 1);
        while (V_Iterate_next())
            ++circles;
        V_Iterate_end();
        EXPECT_EQ(circles, 0);
    }
}

} // namespace
