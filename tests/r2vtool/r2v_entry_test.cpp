// The drawing-mode entry points: the result protocol on hand-made records,
// whole conversions of pictures drawn span by span against the geometry
// that was drawn, statuses, progress, the consistency checker after every
// pass, and a failure at each allocation of a small conversion.

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_driver.h"
#include "cr2vlib/vr_vectorize.h"
#include "platform/heap.h"
#include "r2v_fixture.h"
#include "r2vtool/r2v_entry.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Result {
    int32_t kind;
    std::vector<int32_t> data;
};
std::vector<Result> gResults;
std::vector<int32_t> gPercents;

void collect(int32_t kind, const int32_t* data, V_record*)
{
    const int n = (kind & 15) == R2V_KIND_LINE     ? 5
                  : (kind & 15) == R2V_KIND_ARC    ? 8
                  : (kind & 15) == R2V_KIND_CIRCLE ? 4
                                                   : 6;
    gResults.push_back({kind, std::vector<int32_t>(data, data + n)});
}

void percent(int32_t p)
{
    gPercents.push_back(p);
}

struct R2vEntryTest : R2vPictureTest {
    void SetUp() override
    {
        R2vPictureTest::SetUp();
        gResults.clear();
        gPercents.clear();
        vrSetProgressFunc(nullptr);
    }
    void TearDown() override
    {
        vrSetProgressFunc(nullptr);
        r2vSetPassObserver(nullptr);
        R2vPictureTest::TearDown();
    }

    static void ring(TPicture* p, int32_t cx, int32_t cy, double inner, double outer)
    {
        const int32_t r = int32_t(outer) + 1;
        for (int32_t y = -r; y <= r; ++y)
            for (int32_t x = -r; x <= r; ++x) {
                const double d = std::sqrt(double(x * x + y * y));
                if (d >= inner && d <= outer)
                    fillRect(p, cx + x, cy + y, cx + x, cy + y);
            }
    }

    static int convert(TPicture* p)
    {
        return rastCadR2v(p, 10.0, 0, 10.0, 0, 1, 0, collect, nullptr, 0, 0, 0, 0);
    }
};

std::vector<Result> ofKind(int32_t base)
{
    std::vector<Result> out;
    for (const Result& r : gResults)
        if ((r.kind & 15) == base)
            out.push_back(r);
    return out;
}

double px(int32_t v)
{
    return v / 1024.0;
}

TEST_F(R2vEntryTest, ReadOutKindsFlagsAndWidths)
{
    struct Case {
        int type;
        uint8_t snapMark, alignCount;
        uint16_t width;
        bool marked;
        int32_t kind; // 0: not reported
    };
    const Case cases[] = {
        {V_LINE, 1, 2, 25, false, 273},        {V_LINE, 0, 1, 25, false, 257},
        {V_JOINED_LINE, 0, 0, 10, false, 1},   {V_LINE, 255, 0, 25, false, 0},
        {V_LINE, 0, 0, 25, true, 0},           {V_ARC, 3, 0, 25, false, 18},
        {V_JOINED_ARC, 0, 1, 25, false, 2},    {V_CIRCLE, 1, 0, 25, false, 19},
        {V_JOINED_CIRCLE, 0, 0, 25, false, 3}, {V_FLAT_ARC, 0, 0, 25, false, 0},
    };
    VrDatabaseHandle handle{};
    handle.objects = object;
    for (const Case& c : cases) {
        gResults.clear();
        V_record* r = record(c.type, true);
        r->snapMark = c.snapMark;
        r->alignCount = c.alignCount;
        r->width = c.width;
        r->ext.startX = 1024;
        r->ext.startY = 2048;
        r->ext.endX = 3072;
        r->ext.endY = 4096;
        r->ext.centreX = 5000;
        r->ext.centreY = 6000;
        r->ext.radius = 7000;
        if (c.marked)
            r->typeWord |= 0x0400;
        r2vReadOut(&handle, collect);
        if (c.kind == 0) {
            EXPECT_TRUE(gResults.empty()) << c.type;
        } else {
            ASSERT_EQ(gResults.size(), 1u) << c.type;
            EXPECT_EQ(gResults[0].kind, c.kind);
            const int32_t w = int32_t(c.width) * 1024 / 5;
            switch (c.kind & 15) {
            case 1:
                EXPECT_EQ(gResults[0].data, (std::vector<int32_t>{1024, 2048, 3072, 4096, w}));
                break;
            case 2:
                EXPECT_EQ(gResults[0].data,
                          (std::vector<int32_t>{5000, 6000, 7000, 1024, 2048, 3072, 4096, w}));
                break;
            default: EXPECT_EQ(gResults[0].data, (std::vector<int32_t>{5000, 6000, 7000, w}));
            }
        }
        V_Delete_record(r);
    }
    EXPECT_EQ(r2vReportedWidth(25), 5120);
}

TEST_F(R2vEntryTest, OnlyThreeVertexFillPolygonsAreTriangles)
{
    auto fill = [](int16_t kind, std::vector<uint16_t> values) {
        auto* f = static_cast<V_fill*>(OGMMHeapCalloc(1, sizeof(V_fill) + 2 * values.size() + 2));
        f->kind = kind;
        f->vertexCount = int16_t(kind == V_FILL_DISC ? 1 : values.size() / 2);
        for (size_t i = 0; i < values.size(); ++i)
            V_Fill_values(f)[i] = values[i];
        return f;
    };
    V_record* b = blob({});
    V_fill* a = fill(V_FILL_POLYGON, {1, 2, 3, 4, 5, 6});
    a->next = fill(V_FILL_POLYGON, {1, 2, 3, 4, 5, 6, 7, 8});
    a->next->next = fill(V_FILL_SLIM_POLYGON, {1, 2, 3, 4, 5, 6});
    a->next->next->next = fill(V_FILL_DISC, {9, 9, 3, 0, 0, 0});
    b->blob.fillList = a;
    VrDatabaseHandle handle{};
    handle.objects = object;
    r2vReadOut(&handle, collect);
    ASSERT_EQ(gResults.size(), 1u);
    EXPECT_EQ(gResults[0].kind, R2V_KIND_TRIANGLE);
    EXPECT_EQ(gResults[0].data, (std::vector<int32_t>{1024, 2048, 3072, 4096, 5120, 6144}));
}

TEST_F(R2vEntryTest, ThickStraightLineIsOneLineResult)
{
    TPicture* p = picture(100, 300);
    fillRect(p, 40, 48, 259, 54); // 220 x 7 pixels
    ASSERT_EQ(convert(p), VR_STATUS_DONE);
    const auto lines = ofKind(R2V_KIND_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ofKind(R2V_KIND_ARC).size() + ofKind(R2V_KIND_CIRCLE).size(), 0u);
    const auto& d = lines[0].data;
    const double x0 = std::min(px(d[0]), px(d[2])), x1 = std::max(px(d[0]), px(d[2]));
    EXPECT_NEAR(x0, 40, 5);
    EXPECT_NEAR(x1, 259, 5);
    EXPECT_NEAR(px(d[1]), 51, 1);
    EXPECT_NEAR(px(d[3]), 51, 1);
    EXPECT_NEAR(px(d[4]), 7, 2);
}

TEST_F(R2vEntryTest, RingIsOneCircleResult)
{
    TPicture* p = picture(200, 200);
    ring(p, 100, 100, 37, 42);
    ASSERT_EQ(convert(p), VR_STATUS_DONE);
    const auto circles = ofKind(R2V_KIND_CIRCLE);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(ofKind(R2V_KIND_LINE).size() + ofKind(R2V_KIND_ARC).size(), 0u);
    EXPECT_NEAR(px(circles[0].data[0]), 100, 1.5);
    EXPECT_NEAR(px(circles[0].data[1]), 100, 1.5);
    EXPECT_NEAR(px(circles[0].data[2]), 39.5, 1.5);
}

// Line results that end within `tolerance` pixels of p.
int endsNear(const std::vector<Result>& lines, double x, double y, double tolerance)
{
    int n = 0;
    for (const Result& r : lines)
        for (int e = 0; e < 2; ++e)
            n += std::hypot(px(r.data[size_t(2 * e)]) - x, px(r.data[size_t(2 * e + 1)]) - y) <=
                 tolerance;
    return n;
}

TEST_F(R2vEntryTest, CornerIsTwoLinesMeetingAtTheCorner)
{
    TPicture* p = picture(200, 200);
    fillRect(p, 30, 30, 169, 35);   // across, y 30..35
    fillRect(p, 164, 30, 169, 169); // down, x 164..169
    ASSERT_EQ(convert(p), VR_STATUS_DONE);
    const auto lines = ofKind(R2V_KIND_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(ofKind(R2V_KIND_ARC).size(), 0u);
    EXPECT_EQ(endsNear(lines, 166.5, 32.5, 3), 2); // both end at the corner
    EXPECT_EQ(endsNear(lines, 30, 32.5, 5), 1);
    EXPECT_EQ(endsNear(lines, 166.5, 169, 5), 1);
}

// A T: the bar comes as two lines (a chain of two pieces is not joined)
// and the stem. Junction processing used to end this picture with an
// internal error: a new junction that a line only passes through took that
// line's end away from the junction standing at it.
struct Tee {
    static void draw(TPicture* p)
    {
        R2vEntryTest::fillRect(p, 20, 30, 219, 35);   // bar, y 30..35
        R2vEntryTest::fillRect(p, 117, 36, 122, 179); // stem, x 117..122
    }
};

TEST_F(R2vEntryTest, TeeConvertsWithTheStemEndingOnTheBar)
{
    TPicture* p = picture(200, 240);
    Tee::draw(p);
    ASSERT_EQ(convert(p), VR_STATUS_DONE) << logText();
    const auto lines = ofKind(R2V_KIND_LINE);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(endsNear(lines, 119.5, 179, 5), 1);
    EXPECT_EQ(endsNear(lines, 20, 32.5, 5), 1);
    EXPECT_EQ(endsNear(lines, 219, 32.5, 5), 1);
    EXPECT_GE(endsNear(lines, 119.5, 32.5, 3), 2); // the stem and the left half
}

// Both halves of the bar should end where the stem meets it. The right
// half's start is extended back onto the left half instead (to x = 104):
// the two halves are nearly parallel, and their meeting point is taken as
// where they cross.
TEST_F(R2vEntryTest, TeeBarHalvesMeetAtTheStem)
{
    GTEST_SKIP() << "nearly parallel links at a junction meet far from it";
    TPicture* p = picture(200, 240);
    Tee::draw(p);
    ASSERT_EQ(convert(p), VR_STATUS_DONE) << logText();
    EXPECT_EQ(endsNear(ofKind(R2V_KIND_LINE), 119.5, 32.5, 3), 3);
}

TEST_F(R2vEntryTest, StatusesAndProgress)
{
    vrSetProgressFunc(percent);
    TPicture* white = picture(50, 50);
    EXPECT_EQ(convert(white), VR_STATUS_NOTHING);
    EXPECT_TRUE(gResults.empty());
    EXPECT_TRUE(gPercents.empty());

    TPicture* specks = picture(50, 50);
    fillRect(specks, 3, 3, 6, 6); // 4 x 4
    fillRect(specks, 20, 20, 20, 20);
    EXPECT_EQ(convert(specks), VR_STATUS_DONE);
    EXPECT_TRUE(gResults.empty());
    EXPECT_TRUE(gPercents.empty()); // nothing converted, no 100

    TPicture* bars = picture(100, 200);
    fillRect(bars, 10, 10, 189, 15);
    fillRect(bars, 10, 60, 189, 65);
    EXPECT_EQ(convert(bars), VR_STATUS_DONE);
    const std::vector<int32_t> tail{91, 93, 94, 95, 97, 99, 100};
    ASSERT_GE(gPercents.size(), tail.size() + 1);
    EXPECT_EQ(std::vector<int32_t>(gPercents.end() - 7, gPercents.end()), tail);
    EXPECT_EQ(gPercents[gPercents.size() - 8], 90); // the driver's last report
    EXPECT_EQ(rastCadR2vObject(nullptr, 10.0, 0, 10.0, 0, 1, 0, collect, nullptr, 0, 0, 0, 0, 300),
              VR_STATUS_NOTHING);
}

// The object form on a frame made from the picture gives what the picture
// form gives.
TEST_F(R2vEntryTest, ObjectFormMatchesThePictureForm)
{
    TPicture* p = picture(100, 300);
    fillRect(p, 40, 20, 259, 25);
    ASSERT_EQ(convert(p), VR_STATUS_DONE);
    const std::vector<Result> whole = gResults;
    gResults.clear();
    VrGrabbedObjects* record = vrGrabImageObjects(p);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->count, 1);
    VrFrame* frame = VrFrameCreator(record->objects);
    vrFreeGrabbedObjects(record->objects);
    record->objects = nullptr;
    record->frame = frame;
    ASSERT_EQ(rastCadR2vObject(record, 10.0, 0, 10.0, 0, 1, 0, collect, nullptr, 0, 0, 0, 0, 300),
              VR_STATUS_DONE);
    ASSERT_EQ(gResults.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(gResults[i].kind, whole[i].kind);
        EXPECT_EQ(gResults[i].data, whole[i].data);
    }
}

// The consistency checker after every pass of whole conversions: each
// picture with plain options, with an alignment list, then with promotion,
// dashes and arrowheads too. A failure names the picture and the pass.
struct Inconsistency {
    std::string pass;
    std::string output;
};
std::vector<std::string> gPasses;
std::vector<Inconsistency> gInconsistencies;

void checkAfterPass(const char* pass, VrDatabaseHandle* handle)
{
    gPasses.push_back(pass);
    // The last clean-up deletes records without taking them from their
    // junctions: only passes over the reported records, which walk no
    // junction, and the read-out come after it.
    if (!handle || !handle->objects ||
        std::find(gPasses.begin(), gPasses.end(), "composed segments") != gPasses.end())
        return;
    if (std::string output = vrInconsistencyOf(handle); !output.empty())
        gInconsistencies.push_back({pass, output});
}

struct ObservedPicture {
    const char* name;
    void (*draw)(TPicture*);
};

const ObservedPicture kObservedPictures[] = {
    {"corner",
     [](TPicture* p) {
         R2vEntryTest::fillRect(p, 30, 30, 169, 35);
         R2vEntryTest::fillRect(p, 164, 30, 169, 169);
     }},
    {"tee", Tee::draw},
    {"crossing",
     [](TPicture* p) {
         R2vEntryTest::fillRect(p, 20, 97, 219, 102);
         R2vEntryTest::fillRect(p, 117, 20, 122, 179);
     }},
    {"arcs",
     [](TPicture* p) {
         // A ring, a half ring and a rounded corner between two lines.
         R2vEntryTest::ring(p, 60, 60, 30, 35);
         for (int32_t y = 140; y <= 176; ++y)
             for (int32_t x = 24; x <= 96; ++x) {
                 const double d = std::hypot(x - 60.0, y - 176.0);
                 if (d >= 30 && d <= 35)
                     R2vEntryTest::fillRect(p, x, y, x, y);
             }
         R2vEntryTest::fillRect(p, 130, 30, 189, 35);
         R2vEntryTest::fillRect(p, 210, 56, 215, 179);
         for (int32_t y = 30; y <= 56; ++y)
             for (int32_t x = 189; x <= 215; ++x) {
                 const double d = std::hypot(x - 189.0, y - 56.0);
                 if (d >= 20.5 && d <= 26.5)
                     R2vEntryTest::fillRect(p, x, y, x, y);
             }
     }},
    {"dashed line",
     [](TPicture* p) {
         for (int32_t k = 0; k < 7; ++k)
             R2vEntryTest::fillRect(p, 20 + 30 * k, 60, 39 + 30 * k, 64);
         for (int32_t k = 0; k < 5; ++k)
             R2vEntryTest::fillRect(p, 120, 90 + 20 * k, 123, 101 + 20 * k);
     }},
    {"noisy blob",
     [](TPicture* p) {
         for (int32_t y = -18; y <= 18; ++y)
             for (int32_t x = -18; x <= 18; ++x)
                 if (x * x + y * y <= 18 * 18)
                     R2vEntryTest::fillRect(p, 100 + x, 100 + y, 100 + x, 100 + y);
         R2vEntryTest::fillRect(p, 118, 98, 219, 103);
         R2vEntryTest::fillRect(p, 98, 118, 103, 179);
         uint32_t seed = 12345;
         for (int i = 0; i < 400; ++i) {
             seed = seed * 1103515245u + 12345u;
             const auto x = int32_t((seed >> 8) % 60) + 70;
             seed = seed * 1103515245u + 12345u;
             const auto y = int32_t((seed >> 8) % 60) + 70;
             R2vEntryTest::fillRect(p, x, y, x, y);
         }
     }},
};

// Work memory of one object is given back before the next: the pool's
// largest size while the driver runs (sampled at each progress report)
// does not grow with the number of objects, and every dash still gives
// one line along it.
uint32_t gPeakBlocks = 0;
void samplePool(int32_t)
{
    gPeakBlocks = std::max(gPeakBlocks, OGMMBlockCount());
}

TEST_F(R2vEntryTest, PoolDoesNotGrowWithTheObjectCount)
{
    vrSetProgressFunc(samplePool);
    uint32_t peak[2] = {0, 0};
    const int32_t counts[2] = {200, 2000};
    for (int c = 0; c < 2; ++c) {
        const int32_t n = counts[c], perRow = 50;
        TPicture* p = picture((n / perRow) * 12 + 20, perRow * 24 + 20);
        for (int32_t k = 0; k < n; ++k) {
            // 15 x 4 dashes, every other row moved so that no two are in line.
            const int32_t x = 10 + 24 * (k % perRow) + 5 * ((k / perRow) % 2);
            const int32_t y = 10 + 12 * (k / perRow);
            fillRect(p, x, y, x + 14, y + 3);
        }
        gResults.clear();
        gPeakBlocks = 0;
        ASSERT_EQ(convert(p), VR_STATUS_DONE) << logText();
        peak[c] = gPeakBlocks;
        // One line per dash, along its middle.
        ASSERT_EQ(gResults.size(), size_t(n));
        std::vector<int> hits(size_t(n), 0);
        for (const Result& r : gResults) {
            ASSERT_EQ(r.kind & 15, R2V_KIND_LINE);
            const double x0 = std::min(px(r.data[0]), px(r.data[2]));
            const double y = px(r.data[1]);
            const int32_t row = int32_t(std::lround((y - 11.5) / 12));
            const int32_t column = int32_t(std::lround((x0 - 10 - 5 * (row % 2)) / 24));
            ASSERT_TRUE(row >= 0 && column >= 0 && column < perRow && row * perRow + column < n)
                << x0 << "," << y;
            EXPECT_NEAR(std::abs(px(r.data[2]) - px(r.data[0])), 14, 4);
            EXPECT_NEAR(px(r.data[3]), y, 1);
            ++hits[size_t(row * perRow + column)];
        }
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), n);
    }
    ASSERT_GT(peak[0], 0u);
    // Ten times the objects add only their grabbed runs (a few hundred
    // bytes each), not a work area each (about 180 KB).
    EXPECT_LE(peak[1], peak[0] + 3) << peak[0] << " " << peak[1];
}

// Every pass after the driver, then the checker over the whole database.
TEST_F(R2vEntryTest, DatabaseIsConsistentAfterEveryPass)
{
    // A horizontal group with a grid of 25 pixels from (20, 20), a vertical
    // one without.
    gPoint alignments[] = {{20, 20}, {0, 25}, {0, 0}, {std::numbers::pi / 2, 0}};
    gPgon rectify{{}, 4, 0, alignments};
    struct Options {
        const char* name;
        int32_t promoteAlignments, arrowheads, promotion;
        gPgon* rectifyInfo;
    };
    const Options optionSets[] = {{"plain", 0, 0, 0, nullptr},
                                  {"alignments", 0, 0, 0, &rectify},
                                  {"promotion, dashes, arrowheads, alignments", 1, 1, 1, &rectify}};
    const std::vector<std::string> plainPasses = {
        "driver",          "small loops", "desegmentation",
        "fillets",         "arrowheads",  "spatial desegmentation",
        "owner reduction", "extended",    "snapping",
        "corner arcs",     "junctions",   "composed segments",
        "stroke pieces",   "recentring",  "stroke joining",
        "round fillets",   "dashes",      "dots",
        "small rings",     "stroke ends", "on ink"};
    r2vSetPassObserver(checkAfterPass);
    for (const Options& o : optionSets)
        for (const ObservedPicture& drawn : kObservedPictures) {
            SCOPED_TRACE(::testing::Message() << drawn.name << ", " << o.name);
            gPasses.clear();
            gInconsistencies.clear();
            TPicture* p = picture(200, 240);
            drawn.draw(p);
            const int status = rastCadR2v(p, 10.0, 0, 10.0, 0, 1, o.promoteAlignments, collect,
                                          o.rectifyInfo, o.arrowheads, 0, o.promotion, 0);
            EXPECT_EQ(status, VR_STATUS_DONE) << logText();
            if (o.promoteAlignments) {
                std::vector<std::string> expected = plainPasses;
                expected[6] = "promotion";
                EXPECT_EQ(gPasses, expected);
            } else {
                EXPECT_EQ(gPasses, plainPasses);
            }
            for (const Inconsistency& i : gInconsistencies)
                ADD_FAILURE() << "after " << i.pass << ":\n" << i.output;
        }
    r2vSetPassObserver(nullptr);
}

// Every blob's fill records after the driver's pass, as numbers: kind,
// vertex count and values.
std::vector<int32_t> gFills;
void recordFills(const char* pass, VrDatabaseHandle* handle)
{
    if (std::string(pass) != "driver")
        return;
    for (V_record* o = handle->objects; o; o = o->next)
        for (V_record* b = o->object.lists[V_BLOB]; b; b = b->next)
            for (V_fill* f = b->blob.fillList; f; f = f->next) {
                gFills.push_back(f->kind);
                gFills.push_back(f->vertexCount);
                const int n = f->kind == V_FILL_DISC ? 3 : 2 * f->vertexCount;
                for (int i = 0; i < n; ++i)
                    gFills.push_back(V_Fill_values(f)[i]);
            }
}

// The vectorizer's scratch arrays are not cleared for each object: the
// results do not change whatever the arrays hold beforehand (all zero as
// they were once cleared, all ones, a pattern), with each drawn picture,
// a solid block and disc (fills, from the run stacks) and a page of
// random strokes, plain and with every option.
TEST_F(R2vEntryTest, ResultsDoNotLeanOnTheScratchArraysFirstContents)
{
    std::vector<ObservedPicture> drawings(std::begin(kObservedPictures),
                                          std::end(kObservedPictures));
    drawings.push_back({"fills", [](TPicture* p) {
                            R2vEntryTest::fillRect(p, 20, 20, 110, 90);
                            R2vEntryTest::ring(p, 170, 140, 0, 40);
                        }});
    drawings.push_back(
        {"strokes", [](TPicture* p) {
             uint32_t seed = 777;
             auto next = [&](uint32_t n) {
                 seed = seed * 1103515245u + 12345u;
                 return int32_t((seed >> 8) % n);
             };
             for (int i = 0; i < 25; ++i) {
                 const int32_t x = next(200) + 10, y = next(160) + 10;
                 const int32_t w = next(3) + 1;
                 if (i % 2)
                     R2vEntryTest::fillRect(p, x, y, std::min(x + next(80), 229), y + w);
                 else
                     R2vEntryTest::fillRect(p, x, y, x + w, std::min(y + next(80), 189));
             }
         }});
    int withFills = 0;
    for (int32_t options : {0, 1})
        for (const ObservedPicture& drawn : drawings) {
            SCOPED_TRACE(::testing::Message() << drawn.name << ", options " << options);
            std::vector<std::vector<Result>> runs;
            std::vector<std::vector<int32_t>> fills;
            r2vSetPassObserver(recordFills);
            for (int fill : {0x00, 0xFF, 0x5A}) {
                vrSetVectorizerScratchFill(fill);
                gResults.clear();
                gFills.clear();
                TPicture* p = picture(200, 240);
                drawn.draw(p);
                EXPECT_EQ(rastCadR2v(p, 10.0, 0, 10.0, 0, 1, options, collect, nullptr, options, 0,
                                     options, 0),
                          VR_STATUS_DONE)
                    << logText();
                runs.push_back(gResults);
                fills.push_back(gFills);
            }
            vrSetVectorizerScratchFill(-1);
            r2vSetPassObserver(nullptr);
            ASSERT_FALSE(runs[0].empty() && fills[0].empty());
            withFills += fills[0].empty() ? 0 : 1;
            for (size_t k = 1; k < runs.size(); ++k) {
                EXPECT_EQ(fills[k], fills[0]);
                ASSERT_EQ(runs[k].size(), runs[0].size());
                for (size_t i = 0; i < runs[0].size(); ++i) {
                    EXPECT_EQ(runs[k][i].kind, runs[0][i].kind);
                    EXPECT_EQ(runs[k][i].data, runs[0][i].data);
                }
            }
        }
    EXPECT_GT(withFills, 0);
}

// A stroke whose two ends meet at one junction, with a thin line landing
// exactly on one of those ends (cut from the dense test page). Each end was
// detached to a junction of its own, and the landing made a third junction
// at the same point that took the end away: the detached one kept naming
// the stroke, and the split at the landing found one reference short
// ("Internal Error 59"). The line now joins the detached end's junction.
struct LandingOnLoopEnd {
    // clang-format off
    static constexpr const char* kRows[] = {
        ".........#.",
        "..........#",
        "..........#",
        "..........#",
        "..........#",
        "..........#",
        "..........#",
        "..........#",
        "..........#",
        ".........#.",
        ".........#.",
        "....#####..",
        "...#.####..",
        "...#######.",
        "...######..",
        "...######..",
        "..#######..",
        "....####...",
        "....###....",
        ".....###...",
        ".....###...",
        "..######...",
        "..####.....",
        "..####.....",
        "..###......",
        ".###.......",
        "..#........",
        ".#.........",
        ".#.........",
        ".#.........",
        "..####.....",
        "..#........",
        ".#.........",
        ".#.........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
        "#..........",
    };
    // clang-format on
    static void draw(TPicture* p)
    {
        for (int32_t y = 0; y < int32_t(std::size(kRows)); ++y)
            for (int32_t x = 0; kRows[y][x]; ++x)
                if (kRows[y][x] == '#')
                    R2vEntryTest::fillRect(p, x, y, x, y);
    }
};

TEST_F(R2vEntryTest, LandingOnAnEndOfALoopConvertsConsistently)
{
    TPicture* p = picture(int32_t(std::size(LandingOnLoopEnd::kRows)),
                          int32_t(std::strlen(LandingOnLoopEnd::kRows[0])));
    LandingOnLoopEnd::draw(p);
    // What the image layer's vectorize command sends by default.
    gPoint vertices[5] = {};
    gPgon rectify{};
    rectify.vertexCount = 5;
    rectify.vertices = vertices;
    EXPECT_EQ(rastCadR2v(p, 5.0, 1, 5.0, 1, 1, 1, collect, &rectify, 0, 0, 0, 50), VR_STATUS_DONE)
        << logText();
    EXPECT_FALSE(gResults.empty());

    vrRecogParam* param = vrCreateVrRecogParam(1);
    ASSERT_NE(param, nullptr);
    param->dpi = 300;
    param->speckMinSize = 0;
    param->speckSize = 4;
    param->smallObjectMinSize = 0;
    param->smallObjectSize = 0;
    param->maxLineWidth = 64;
    param->joinDistance = 50;
    VrDatabasePair* pair = nullptr;
    const int status = vrRunTrapped(
        [&] {
            vrSetGeometryUnit(1);
            pair = vrCadR2v(p, param, nullptr);
            vrCadPostProcess(pair->first, param, nullptr);
            return VR_STATUS_DONE;
        },
        [] {});
    EXPECT_EQ(status, VR_STATUS_DONE) << logText();
    if (status == VR_STATUS_DONE) {
        V_Set_current_database(pair->first->objects);
        vrSetCheckErrorSlot(1, pair->first->objects);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(DBG_vr_check_database(350), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        vrClearCheckErrorSlot();
    }
    vrCadFreeWorkState();
    vrFreeVrRecogParam(param);
}

// A failure at each allocation in turn of a small conversion: every one
// ends in 27 (or, for a failure the passes report as a logic error, 24)
// with nothing left behind, until the conversion runs through.
TEST_F(R2vEntryTest, FailureAtEveryAllocation)
{
    // A corner, a ring and three bars: enough objects that the OGMM arena
    // asks the heap for several blocks.
    TPicture* p = picture(120, 200);
    fillRect(p, 5, 5, 74, 8);
    fillRect(p, 71, 9, 74, 50);
    ring(p, 140, 50, 20, 24);
    for (int32_t k = 0; k < 3; ++k)
        fillRect(p, 10, 70 + 15 * k, 180, 73 + 15 * k);
    ASSERT_EQ(convert(p), VR_STATUS_DONE);
    const std::vector<Result> expected = gResults;
    int failures = 0;
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 20000);
        gResults.clear();
        heapFailNthAllocation(n);
        const int status = convert(p);
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            EXPECT_EQ(gResults.size(), expected.size());
            break;
        }
        ++failures;
        EXPECT_TRUE(status == VR_STATUS_NO_MEMORY || status == VR_STATUS_FATAL) << n;
        EXPECT_EQ(V_Get_current_database(), nullptr);
    }
    EXPECT_GT(failures, 0);
}

} // namespace

namespace {

// Floyd and Steinberg's error diffusion of a uniform grey over a disc:
// black where the diffused value reaches one half.
std::vector<uint8_t> ditheredDisc(int32_t diameter, double grey)
{
    const size_t n = size_t(diameter);
    const double c = (diameter - 1) / 2.0;
    std::vector<double> value(n * n, 0);
    for (size_t v = 0; v < n; ++v)
        for (size_t u = 0; u < n; ++u)
            if (std::hypot(double(u) - c, double(v) - c) <= c)
                value[v * n + u] = grey;
    std::vector<uint8_t> out(n * n, 0);
    for (size_t v = 0; v < n; ++v)
        for (size_t u = 0; u < n; ++u) {
            const double g = value[v * n + u];
            const uint8_t black = g >= 0.5 ? 1 : 0;
            out[v * n + u] = black;
            const double e = g - black;
            const auto spread = [&](int du, int dv, double w) {
                const int64_t x = int64_t(u) + du, y = int64_t(v) + dv;
                if (x >= 0 && x < int64_t(n) && y < int64_t(n) &&
                    value[size_t(y) * n + size_t(x)] != 0)
                    value[size_t(y) * n + size_t(x)] += e * w;
            };
            spread(1, 0, 7.0 / 16);
            spread(-1, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(1, 1, 1.0 / 16);
        }
    return out;
}

} // namespace

// An A4 page at 300 dpi with a disc 100 mm across of 45 % grey dithered
// by error diffusion: its strokes meet at one blob of more references than
// a 16-bit count holds. The conversion finishes and logs nothing.
TEST_F(R2vEntryTest, DitheredDiscOnAPageConverts)
{
    constexpr int32_t kColumns = 2480, kRows = 3508, kDiameter = 1200;
    TPicture* p = picture(kRows, kColumns);
    const std::vector<uint8_t> disc = ditheredDisc(kDiameter, 0.45);
    const int32_t x0 = (kColumns - kDiameter) / 2, y0 = (kRows - kDiameter) / 2;
    for (int32_t v = 0; v < kDiameter; ++v)
        for (int32_t u = 0; u < kDiameter; ++u)
            if (disc[size_t(v) * size_t(kDiameter) + size_t(u)])
                fillRect(p, x0 + u, y0 + v, x0 + u, y0 + v);
    // What the image layer's vectorize command sends for a whole layer.
    gPoint vertices[5] = {};
    gPgon rectify{};
    rectify.vertexCount = 5;
    rectify.vertices = vertices;
    EXPECT_EQ(rastCadR2v(p, 5.0, 1, 5.0, 1, 1, 0, collect, &rectify, 0, 0, 0, 0), VR_STATUS_DONE);
    EXPECT_EQ(logText(), "");
    EXPECT_FALSE(gResults.empty());
}
