// The contour-mode entry: the map parameter set and its conversion to
// pixels against hand-computed values, width classes, the polyline report
// on hand-made records, statuses, progress, the consistency checker after
// every pass of whole conversions, and a failure at each allocation.

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_driver.h"
#include "platform/heap.h"
#include "r2v_fixture.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_map_entry.h"
#include "raster/picture/rast_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Result {
    int32_t kind;
    std::vector<double> data;
};
std::vector<Result> gResults;
std::vector<int32_t> gPercents;

void collect(int32_t kind, const void* data)
{
    if (kind == R2V_KIND_LINE) {
        const auto* v = static_cast<const int32_t*>(data);
        gResults.push_back({kind, std::vector<double>(v, v + 5)});
        return;
    }
    const auto* v = static_cast<const double*>(data);
    gResults.push_back({kind, std::vector<double>(v, v + 2 + 2 * size_t(v[1]))});
}

void percent(int32_t p)
{
    gPercents.push_back(p);
}

const double kWidthsMm[8] = {0.1, 0.1, 0.3, 0.3, 0.5, 0.5, 1.0, 1.0};

struct R2vMapEntryTest : R2vPictureTest {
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

    static int convert(TPicture* p, double smoothing = 2, char units = 'M')
    {
        return rastMapR2v(p, 2.0, kWidthsMm, smoothing, 1, 1, 1, 0, units, collect);
    }

    // A stroke of the given thickness through the points of `at`(t),
    // t in [0, 1], as discs of radius r at every sample.
    template <class F>
    static void stroke(TPicture* p, F&& at, double r, int samples = 2000)
    {
        for (int i = 0; i <= samples; ++i) {
            const auto [cx, cy] = at(double(i) / samples);
            const auto x0 = int32_t(std::floor(cx - r)), x1 = int32_t(std::ceil(cx + r));
            const auto y0 = int32_t(std::floor(cy - r)), y1 = int32_t(std::ceil(cy + r));
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                    if (std::hypot(x - cx, y - cy) <= r)
                        fillRect(p, x, y, x, y);
        }
    }
};

// A ring of radius 60 pixels and a straight stroke, 5 pixels wide, with
// edges made ragged by a fixed pattern (a pixel of the edge in four
// flipped): at any smoothing the results lie on the exact centre lines
// within the thinning and the pixel's wobble, the stroke is one line or
// a polyline of a few segments, and the ring's segments are not the
// edge's one-pixel steps (at a smoothing of 1 the ring came in 44
// segments, 18 of them under 5 pixels).
TEST_F(R2vMapEntryTest, RaggedEdgesAreNoVertices)
{
    constexpr double cx = 100, cy = 100, radius = 60;
    for (const double smoothing : {1.0, 2.0, 5.0}) {
        SCOPED_TRACE(smoothing);
        gResults.clear();
        TPicture* p = picture(200, 420);
        stroke(
            p,
            [&](double t) {
                return std::pair{cx + radius * std::cos(2 * std::numbers::pi * t),
                                 cy + radius * std::sin(2 * std::numbers::pi * t)};
            },
            2.5, 4000);
        fillRect(p, 200, 98, 399, 102);
        // The pattern: of the pixels whose 4-neighbours differ from them,
        // those at (x + 2y) % 4 == 0 turn over.
        std::vector<std::vector<bool>> ink(200, std::vector<bool>(420));
        std::vector<int32_t> runs(425);
        for (int32_t y = 0; y < 200; ++y) {
            ReadSlineTPicture(p, uint32_t(y), runs.data(), 0, 419, nullptr);
            for (const int32_t* r = runs.data(); r[0] >= 0; r += 2)
                for (int32_t x = r[0]; x < r[1]; ++x)
                    ink[size_t(y)][size_t(x)] = true;
        }
        for (int32_t y = 1; y + 1 < 200; ++y)
            for (int32_t x = 1; x + 1 < 420; ++x) {
                const bool b = ink[size_t(y)][size_t(x)];
                const bool edge =
                    ink[size_t(y)][size_t(x - 1)] != b || ink[size_t(y)][size_t(x + 1)] != b ||
                    ink[size_t(y - 1)][size_t(x)] != b || ink[size_t(y + 1)][size_t(x)] != b;
                if (edge && (x + 2 * y) % 4 == 0)
                    ASSERT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x), uint32_t(x), b ? 0 : 1),
                              1);
            }
        ASSERT_EQ(convert(p, smoothing), VR_STATUS_DONE);
        // Distance of a point from the exact centre lines.
        const auto off = [&](double x, double y) {
            const double ring = std::fabs(std::hypot(x - cx, y - cy) - radius);
            const double line = x >= 199 && x <= 400 ? std::fabs(y - 100) : 1e9;
            return std::min(ring, line);
        };
        int ringSegments = 0, shortRing = 0, lineSegments = 0;
        for (const Result& r : gResults) {
            std::vector<std::pair<double, double>> points;
            if (r.kind == R2V_KIND_LINE)
                points = {{r.data[0] / 1024, r.data[1] / 1024},
                          {r.data[2] / 1024, r.data[3] / 1024}};
            else
                for (size_t i = 0; i < size_t(r.data[1]); ++i)
                    points.emplace_back(r.data[2 + 2 * i], r.data[3 + 2 * i]);
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                const auto [ax, ay] = points[i];
                const auto [bx, by] = points[i + 1];
                // The segment's ends and middle: within the thinning (at
                // least 2.5 pixels, half the smoothing) and a pixel more.
                const double allowed = std::max(2.5, smoothing / 2) + 1.5;
                EXPECT_LE(off(ax, ay), allowed) << ax << " " << ay;
                EXPECT_LE(off((ax + bx) / 2, (ay + by) / 2), allowed) << ax << " " << ay;
                const bool onRing = std::min(ax, bx) < 170;
                ringSegments += onRing;
                lineSegments += !onRing;
                shortRing += onRing && std::hypot(bx - ax, by - ay) < 5;
            }
        }
        // A thinning of t pixels cuts a circle of radius R into chords of
        // about sqrt(8 R t): 34 pixels at t = 2.5, 11 of them round.
        EXPECT_GE(ringSegments, 6);
        EXPECT_LE(ringSegments, 24);
        EXPECT_LE(shortRing, 2);
        EXPECT_GE(lineSegments, 1);
        EXPECT_LE(lineSegments, 3);
    }
}

// Every record an observed pass leaves, through the checker.
std::vector<std::string> gPasses;
std::vector<std::string> gInconsistencies;

void checkAfterPass(const char* pass, VrDatabaseHandle* handle)
{
    gPasses.push_back(pass);
    if (!handle || !handle->objects)
        return;
    if (const std::string output = vrInconsistencyOf(handle); !output.empty())
        gInconsistencies.push_back(std::string(pass) + ":\n" + output);
}

TEST_F(R2vMapEntryTest, LengthsToPixels)
{
    struct Case {
        double value;
        char letter;
        double resolution;
        int32_t pixels;
    };
    const Case cases[] = {
        {1.0, 'I', 300, 300},   {0.5, 'I', 301, 151}, // 150.5 rounds away from zero
        {-0.5, 'I', 301, -151}, {25.4, 'M', 400, 400}, {0.1, 'M', 400, 2}, // 1.57
        {0.3, 'M', 400, 5},     {1.0, 'M', 400, 16},                       // 4.72, 15.75
        {7.4, 'P', 999, 7},     {7.5, 'P', 1, 8},      {-7.5, 'P', 1, -8},
    };
    // Through a run's first read: every case converted with its own
    // resolution and letter.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << c.letter << c.resolution);
        TPicture* p = picture(10, 10);
        (void)rastSetImageDPI(p, c.resolution, c.resolution);
        const double widths[8] = {c.value, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(rastMapR2v(p, c.value, widths, 2, 0, 0, 0, 0, c.letter, collect),
                  VR_STATUS_NOTHING);
        EXPECT_EQ(get_mapparam(7, 1), c.pixels);
        EXPECT_EQ(mapparam_to_pixels(c.value, c.letter), c.pixels);
    }
}

TEST_F(R2vMapEntryTest, WidthClassesSortedAndDistinct)
{
    struct Case {
        std::vector<int32_t> widths; // 8, and the ninth slot's old value
        std::vector<int32_t> sorted; // the whole 9 slots afterwards
    };
    const Case cases[] = {
        {{2, 2, 5, 5, 8, 8, 16, 16, 77}, {2, 5, 8, 16, -1, 8, 16, 16, 77}},
        {{9, 3, 7, 1, 8, 2, 6, 4, 77}, {1, 2, 3, 4, 6, 7, 8, 9, -1}},
        {{4, 4, 4, 4, 4, 4, 4, 4, 77}, {4, -1, 4, 4, 4, 4, 4, 4, 77}},
        {{5, 0, -3, 5, 0, 2, 0, 0, 77}, {2, 5, -1, 5, 0, 2, 0, 0, 77}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> w = c.widths;
        rastMapSortWidths(w.data());
        EXPECT_EQ(w, c.sorted);
    }
}

// The worked example: 0.1 .. 1.0 mm at 400 dpi give the classes 2, 5, 8,
// 16; a width of 0 or below becomes 2; a second run at another resolution
// or letter converts anew.
TEST_F(R2vMapEntryTest, RunsConvertWithTheirOwnResolutionAndUnits)
{
    struct Case {
        double dpi;
        char letter;
        std::vector<double> widths;
        std::vector<int32_t> classes;
        double maxLine;       // in the letter's units
        int32_t maxLineWidth; // in pixels
    };
    const Case cases[] = {
        {400, 'M', {0.1, 0.1, 0.3, 0.3, 0.5, 0.5, 1.0, 1.0}, {2, 5, 8, 16, -1}, 2.0, 31},
        {200, 'M', {0.1, 0.1, 0.3, 0.3, 0.5, 0.5, 1.0, 1.0}, {2, 4, 8, -1}, 2.0, 16},
        {200, 'P', {0, -4, 3, 3, 9, 1, 2, 9}, {2, 3, 9, -1}, 40, 40},
        {300, 'I', {0.01, 0.02, 0.02, 0.1, 0.1, 0.1, 0.1, 0.1}, {3, 6, 30, -1}, 0.15, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        TPicture* p = picture(60, 200);
        (void)rastSetImageDPI(p, c.dpi, c.dpi);
        fillRect(p, 10, 20, 189, 24);
        gResults.clear();
        ASSERT_EQ(rastMapR2v(p, c.maxLine, c.widths.data(), 2, 1, 1, 1, 0, c.letter, collect),
                  VR_STATUS_DONE)
            << logText();
        EXPECT_EQ(get_mapparam(7, 1), c.maxLineWidth);
        const int32_t* classes = get_mapparam_widths(0, 1);
        EXPECT_EQ(std::vector<int32_t>(classes, classes + c.classes.size()), c.classes);
        EXPECT_EQ(gResults.size(), 1u);
    }
}

TEST_F(R2vMapEntryTest, IllegalUnitsAndIdsEndTheRunWithStatus24)
{
    TPicture* p = picture(60, 200);
    fillRect(p, 10, 20, 189, 24);
    EXPECT_EQ(convert(p, 2, 'X'), VR_STATUS_FATAL);
    EXPECT_NE(logText().find("get_param - invalid Units"), std::string::npos);
    EXPECT_TRUE(gResults.empty());
    EXPECT_EQ(V_Get_current_database(), nullptr);
    // Outside a run the severe warnings reach the throwing hook too. (The
    // failed run left the set unconverted with its letter.)
    set_mapparam_units('M');
    struct Case {
        void (*call)();
        const char* message;
    };
    const Case cases[] = {
        {[] { set_mapparam_val(8, 1); }, "set_mapparam_val() - illegal param id"},
        {[] { set_mapparam_val(-1, 1); }, "set_mapparam_val() - illegal param id"},
        {[] { set_mapparam_bol(1, 1); }, "set_mapparam_bol() - illegal param id"},
        {[] { set_mapparam_bol(6, 1); }, "set_mapparam_bol() - illegal param id"},
        {[] { (void)get_mapparam(8, 300); }, "get_mapparam() - illegal param id"},
        {[] { (void)get_mapparam_widths(1, 300); }, "get_mapparam - invalid param id"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(c.call(), VrFatalError) << c.message;
        EXPECT_NE(logText().find(c.message), std::string::npos) << c.message;
    }
    // And a legal run after them works.
    gResults.clear();
    EXPECT_EQ(convert(p), VR_STATUS_DONE) << logText();
    EXPECT_EQ(gResults.size(), 1u);
}

TEST_F(R2vMapEntryTest, StatusesAndProgress)
{
    vrSetProgressFunc(percent);
    TPicture* white = picture(50, 50);
    EXPECT_EQ(convert(white), VR_STATUS_NOTHING);
    EXPECT_TRUE(gResults.empty());
    EXPECT_TRUE(gPercents.empty());

    TPicture* specks = picture(50, 50);
    fillRect(specks, 3, 3, 6, 6); // 4 x 4: extents below 4
    fillRect(specks, 20, 20, 20, 20);
    EXPECT_EQ(convert(specks), VR_STATUS_DONE);
    EXPECT_TRUE(gResults.empty());
    EXPECT_TRUE(gPercents.empty());

    TPicture* bars = picture(100, 200);
    for (int32_t k = 0; k < 6; ++k)
        fillRect(bars, 10, 10 + 15 * k, 189, 13 + 15 * k);
    EXPECT_EQ(convert(bars), VR_STATUS_DONE);
    EXPECT_EQ(gResults.size(), 6u);
    const std::vector<int32_t> tail{91, 93, 94, 95, 97, 98, 99, 100};
    ASSERT_GE(gPercents.size(), tail.size() + 1);
    EXPECT_EQ(std::vector<int32_t>(gPercents.end() - 8, gPercents.end()), tail);
    const std::vector<int32_t> frames(gPercents.begin(), gPercents.end() - 8);
    EXPECT_EQ(frames.back(), 90);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(frames[i] >= 0 && frames[i] <= 90) << frames[i];
        if (i)
            EXPECT_NE(frames[i], frames[i - 1]);
    }
}

// The polyline report on a hand-made polyline: a line, a curve of 10 chain
// points traversed backward, and a connector give 1 + 1 + 9 + 1 = 12 points;
// the first is the polyline's start in whole pixels, line and connector
// ends keep their fractions, the curve's entries come last to first.
TEST_F(R2vMapEntryTest, PolylineReportPointsInTraversalOrder)
{
    V_record* j[4];
    for (V_record*& junction : j)
        junction = record(V_NODE, true);
    auto link = [&](int type, V_record* a, V_record* b, int32_t sx, int32_t sy, int32_t ex,
                    int32_t ey) {
        V_record* r = record(type, true);
        r->width = 30;
        r->ext.startJunction = a;
        r->ext.endJunction = b;
        r->ext.startX = sx;
        r->ext.startY = sy;
        r->ext.endX = ex;
        r->ext.endY = ey;
        return r;
    };
    // 1/1024 pixel coordinates: (10.5, 20.25) -> (30.75, 20.5).
    V_record* line = link(V_LINE, j[0], j[1], 10752, 20736, 31488, 20992);
    // The curve runs from j[2] to j[1]: the polyline takes it backward.
    V_record* curve = record(V_CURVE, true);
    curve->width = 30;
    curve->curve.startJunction = j[2];
    curve->curve.endJunction = j[1];
    curve->curve.pointCount = 10;
    auto* block = static_cast<V_pointblock*>(OGMMHeapCalloc(1, sizeof(V_pointblock)));
    std::vector<std::pair<int32_t, int32_t>> chain;
    for (int32_t i = 0; i < 10; ++i) {
        chain.push_back({50 - 2 * i, 40 - i});
        block->entries[i] = int32_t(uint32_t(50 - 2 * i) | uint32_t(40 - i) << 16);
    }
    curve->curve.pointChain = block;
    curve->curve.extended = {50 * 1024, 40 * 1024, 32 * 1024, 31 * 1024};
    V_record* connector =
        link(V_CONNECTOR, j[2], j[3], 50 * 1024, 40 * 1024, 60 * 1024 + 100, 45 * 1024 + 700);
    V_record* polyline = record(V_POLYLINE, true);
    polyline->width = 25;
    polyline->group.startJunction = j[0];
    polyline->group.endJunction = j[3];
    polyline->group.extended = {10752, 20736, 60 * 1024 + 100, 45 * 1024 + 700};
    V_record* members[3] = {line, curve, connector};
    V_listlink* links[3];
    for (int i = 0; i < 3; ++i) {
        links[i] = V_Create_listlink();
        links[i]->member = members[i];
    }
    for (int i = 0; i < 3; ++i) {
        links[i]->next = links[(i + 1) % 3];
        links[i]->prev = links[(i + 2) % 3];
    }
    line->ext.listLink = links[0];
    connector->ext.listLink = links[2];
    polyline->group.ring = links[0];
    polyline->group.memberCount = 3;

    rastMapReportPolyline(polyline, collect);
    ASSERT_EQ(gResults.size(), 1u);
    const Result& r = gResults[0];
    EXPECT_EQ(r.kind, R2V_KIND_POLYLINE);
    EXPECT_EQ(r.data[0], 25 * 1024 / 5);
    ASSERT_EQ(r.data[1], 12);
    std::vector<std::pair<double, double>> expected{{10, 20}, {30.75, 20.5}};
    for (int32_t i = 8; i >= 0; --i)
        expected.push_back({chain[size_t(i)].first, chain[size_t(i)].second});
    expected.push_back({60 + 100 / 1024.0, 45 + 700 / 1024.0});
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(r.data[2 + 2 * i], expected[i].first) << i;
        EXPECT_DOUBLE_EQ(r.data[3 + 2 * i], expected[i].second) << i;
    }
    EXPECT_EQ(line->typeWord & 1, 1);
    EXPECT_EQ(curve->typeWord & 1, 0); // the connector is gone: it was reported
    // The ring and the connector are released; the others stay.
    EXPECT_EQ(polyline->group.ring, nullptr);
    EXPECT_EQ(line->ext.listLink, nullptr);
    EXPECT_TRUE(recordsOf(V_CONNECTOR).empty());
    EXPECT_EQ(recordsOf(V_LINE).size(), 1u);
    EXPECT_EQ(recordsOf(V_CURVE).size(), 1u);
}

// Running out of memory for the report's array is out of memory (27), not
// a logic error.
TEST_F(R2vMapEntryTest, PolylineArrayOutOfMemoryIsStatus27)
{
    V_record* a = record(V_NODE, true);
    V_record* b = record(V_NODE, true);
    V_record* line = record(V_LINE, true);
    line->width = 30;
    line->ext.startJunction = a;
    line->ext.endJunction = b;
    V_record* polyline = record(V_POLYLINE, true);
    polyline->width = 30;
    polyline->group.startJunction = a;
    polyline->group.endJunction = b;
    V_listlink* l = V_Create_listlink();
    l->member = line;
    l->next = l->prev = l;
    polyline->group.ring = l;
    polyline->group.memberCount = 1;
    const int status = vrRunTrapped(
        [&] {
            heapFailNthAllocation(1);
            rastMapReportPolyline(polyline, collect);
            return VR_STATUS_DONE;
        },
        [] {});
    heapFailNthAllocation(0);
    EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
    EXPECT_TRUE(gResults.empty());
    EXPECT_NE(logText().find("Not enough memory"), std::string::npos);
}

struct ObservedPicture {
    const char* name;
    void (*draw)(TPicture*);
};

const ObservedPicture kObservedPictures[] = {
    {"ellipse",
     [](TPicture* p) {
         R2vMapEntryTest::stroke(
             p,
             [](double t) {
                 return std::pair{120 + 90 * std::cos(2 * std::numbers::pi * t),
                                  100 + 55 * std::sin(2 * std::numbers::pi * t)};
             },
             2.5, 4000);
     }},
    {"waves and a crossing",
     [](TPicture* p) {
         for (int k = 0; k < 3; ++k)
             R2vMapEntryTest::stroke(
                 p,
                 [k](double t) {
                     return std::pair{20 + 200 * t,
                                      40 + 50 * k + 12 * std::sin(4 * std::numbers::pi * t + k)};
                 },
                 2);
         R2vMapEntryTest::fillRect(p, 118, 10, 122, 190);
     }},
    {"blob with tails",
     [](TPicture* p) {
         R2vMapEntryTest::stroke(
             p,
             [](double) {
                 return std::pair{100.0, 100.0};
             },
             20, 1);
         R2vMapEntryTest::fillRect(p, 118, 98, 219, 103);
         R2vMapEntryTest::fillRect(p, 98, 118, 103, 179);
     }},
};

// The checker after every pass of whole conversions: each picture, with
// smoothing 1, 2 and 5.
TEST_F(R2vMapEntryTest, DatabaseIsConsistentAfterEveryPass)
{
    const std::vector<std::string> passes = {
        "driver",   "small loops", "desegmentation", "polylines", "spatial desegmentation",
        "junctions"};
    r2vSetPassObserver(checkAfterPass);
    for (double smoothing : {1.0, 2.0, 5.0})
        for (const ObservedPicture& drawn : kObservedPictures) {
            SCOPED_TRACE(::testing::Message() << drawn.name << ", smoothing " << smoothing);
            gPasses.clear();
            gInconsistencies.clear();
            gResults.clear();
            TPicture* p = picture(200, 240);
            drawn.draw(p);
            EXPECT_EQ(convert(p, smoothing), VR_STATUS_DONE) << logText();
            EXPECT_EQ(gPasses, passes);
            EXPECT_FALSE(gResults.empty());
            for (const std::string& i : gInconsistencies)
                ADD_FAILURE() << "after " << i;
        }
    r2vSetPassObserver(nullptr);
}

// A failure at each allocation in turn of a small conversion: every one
// ends in 27 with nothing left behind, until the conversion runs through
// and gives what it gave without failures.
TEST_F(R2vMapEntryTest, FailureAtEveryAllocation)
{
    TPicture* p = picture(120, 200);
    fillRect(p, 5, 5, 74, 8);
    fillRect(p, 71, 9, 74, 50);
    stroke(
        p,
        [](double t) {
            return std::pair{140 + 25 * std::cos(2 * std::numbers::pi * t),
                             50 + 18 * std::sin(2 * std::numbers::pi * t)};
        },
        2, 1000);
    stroke(
        p,
        [](double t) {
            return std::pair{10 + 170 * t, 95 + 8 * std::sin(6 * t)};
        },
        2, 1000);
    ASSERT_EQ(convert(p), VR_STATUS_DONE);
    const std::vector<Result> expected = gResults;
    ASSERT_TRUE(std::any_of(expected.begin(), expected.end(),
                            [](const Result& r) { return r.kind == R2V_KIND_POLYLINE; }));
    int failures = 0;
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 20000);
        gResults.clear();
        heapFailNthAllocation(n);
        const int status = convert(p);
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            ASSERT_EQ(gResults.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(gResults[i].data, expected[i].data);
            break;
        }
        ++failures;
        EXPECT_EQ(status, VR_STATUS_NO_MEMORY) << n;
        EXPECT_EQ(V_Get_current_database(), nullptr);
    }
    EXPECT_GT(failures, 0);
}

} // namespace
