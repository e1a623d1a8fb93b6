// The run-length raster against a plain bit array, the painting primitives
// against hand-computed pixel sets, and its failure paths.

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_raster.h"
#include "cr2vlib/vr_raster_status.h"
#include "frame_model.h"
#include "raster/picture/sline.h"
#include "raster/picture/tpicture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::pair<int, int>>; // (first, last) per run

Runs rowRuns(const VrRaster* r, int row)
{
    Runs runs;
    for (const VrRun* run = r->rowTable[row]; run; run = run->next)
        runs.emplace_back(run->first, run->last);
    return runs;
}

// Back links: each run's prev is the run before it, the first run's is the
// last run of the row.
bool backLinksHold(const VrRaster* r, int row)
{
    const VrRun* head = r->rowTable[row];
    const VrRun* last = nullptr;
    for (const VrRun* run = head; run; run = run->next) {
        if (run != head && run->prev != last)
            return false;
        last = run;
    }
    return !head || head->prev == last;
}

Runs modelRuns(const Grid& g, int row)
{
    Runs runs;
    for (int x = 0; x < g.columns;) {
        if (!g.at(x, row)) {
            ++x;
            continue;
        }
        int e = x;
        while (e + 1 < g.columns && g.at(e + 1, row))
            ++e;
        runs.emplace_back(x, e);
        x = e + 1;
    }
    return runs;
}

std::set<std::pair<int, int>> blackSet(const VrRaster* r)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < r->rowCount; ++y)
        for (const VrRun* run = r->rowTable[y]; run; run = run->next)
            for (int x = run->first; x <= run->last; ++x)
                s.emplace(x, y);
    return s;
}

struct VrRasterTest : OgmmTest {};

// Random adds and removes, some of them out of bounds, against a bit array:
// after every step each row must be exactly the model's maximal runs (so
// the runs are sorted, disjoint and never touch).
TEST_F(VrRasterTest, AddAndRemoveMatchBitArray)
{
    std::mt19937 rng(1234);
    VrRaster* r = VrRasterCreate(6, 50);
    Grid model(6, 50);
    for (int step = 0; step < 3000; ++step) {
        const int row = int(rng() % 7);    // row 6 is refused
        const int x = int(rng() % 56) - 3; // negatives wrap and are refused
        const int length = int(rng() % 9);
        const bool add = rng() % 3 != 0;
        const bool fits = row < 6 && length > 0 && x >= 0 && x + length - 1 < 50;
        const int result = add ? VrRasterAddRun(r, uint16_t(x), uint16_t(row), uint16_t(length))
                               : VrRasterRemoveRun(r, uint16_t(x), uint16_t(row), uint16_t(length));
        ASSERT_EQ(result, fits ? 1 : 0) << "step " << step;
        if (fits)
            for (int i = 0; i < length; ++i)
                model.at(x + i, row) = add ? 1 : 0;
        for (int y = 0; y < 6; ++y) {
            ASSERT_EQ(rowRuns(r, y), modelRuns(model, y)) << "step " << step << " row " << y;
            ASSERT_TRUE(backLinksHold(r, y)) << "step " << step << " row " << y;
        }
    }
    // The iteration hands out every run in row order.
    Runs seen, expected;
    for (int y = 0; y < 6; ++y)
        for (auto [a, b] : modelRuns(model, y))
            expected.emplace_back(y * 100 + a, b - a + 1);
    uint16_t x, row, length;
    VrRasterRewind(r);
    while (VrRasterNextRun(r, &x, &row, &length))
        seen.emplace_back(row * 100 + x, length);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(VrRasterNextRun(r, &x, &row, &length), 0); // stays at the end
    VrRasterFree(r);
}

TEST_F(VrRasterTest, MergeSplitAndRefusals)
{
    struct Case {
        bool add;
        int x, length;
    };
    const struct {
        std::vector<Case> ops;
        Runs runs;
    } table[] = {
        {{{true, 5, 3}, {true, 8, 2}}, {{5, 9}}},
        {{{true, 5, 3}, {true, 9, 2}}, {{5, 7}, {9, 10}}},
        {{{true, 5, 5}, {false, 6, 2}}, {{5, 5}, {8, 9}}},
        {{{true, 1, 2}, {true, 6, 2}, {true, 11, 2}, {true, 3, 8}}, {{1, 12}}},
        {{{true, 1, 2}, {true, 6, 2}, {false, 0, 20}}, {}},
        {{{true, 20, 4}, {true, 19, 1}}, {{19, 23}}}, // last column 23 of 24
        {{{true, 20, 5}}, {}},                        // reaches the column count
        {{{true, 3, 0}}, {}},
        {{{true, 24, 1}}, {}},
    };
    for (const auto& c : table) {
        VrRaster* r = VrRasterCreate(2, 24);
        for (const Case& op : c.ops)
            (void)(op.add ? VrRasterAddRun(r, uint16_t(op.x), 1, uint16_t(op.length))
                          : VrRasterRemoveRun(r, uint16_t(op.x), 1, uint16_t(op.length)));
        EXPECT_EQ(rowRuns(r, 1), c.runs);
        EXPECT_TRUE(rowRuns(r, 0).empty());
        EXPECT_EQ(VrRasterAddRun(r, 0, 2, 1), 0); // row beyond the last
        VrRasterFree(r);
    }
}

// Sizes beyond the 16-bit coordinates are refused, not wrapped.
TEST_F(VrRasterTest, RefusesRastersBeyondSixteenBits)
{
    const std::pair<int, int> sizes[] = {{65536, 10}, {10, 65536}, {-1, 10}, {70000, 70000}};
    for (auto [rows, columns] : sizes) {
        vrStageClear();
        try {
            (void)VrRasterCreate(rows, columns);
            ADD_FAILURE() << rows << " x " << columns << " accepted";
        } catch (const VrStageFailure& f) {
            EXPECT_EQ(f.code, VR_STAGE_ILLEGAL_RASTER);
            EXPECT_EQ(vrStageLastCode(), VR_STAGE_ILLEGAL_RASTER);
        }
    }
    VrRaster* r = VrRasterCreate(65535, 65535);
    EXPECT_EQ(VrRasterAddRun(r, 65530, 65534, 5), 1);
    EXPECT_EQ(VrRasterAddRun(r, 65530, 65534, 6), 0);
    VrRasterFree(r);
}

TEST_F(VrRasterTest, DiscsAndLinesPaintTheExpectedPixels)
{
    using P = std::set<std::pair<int, int>>;
    const struct {
        const char* what;
        void (*paint)(VrRaster*);
        P pixels;
    } table[] = {
        {"disc 1", [](VrRaster* r) { (void)VrRasterDisc(1, r, 10, 10, 1); }, {{10, 10}}},
        {"disc 2", [](VrRaster* r) { (void)VrRasterDisc(1, r, 10, 10, 2); }, {{9, 10}, {10, 10}}},
        {"disc 3", [](VrRaster* r) { (void)VrRasterDisc(1, r, 10, 10, 3); }, {{9, 10}, {10, 10}}},
        {"line 1",
         [](VrRaster* r) { (void)VrRasterLine(1, r, 0, 0, 4, 2, 1); },
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"dot", [](VrRaster* r) { (void)VrRasterLine(1, r, 3, 3, 3, 3, 0); }, {{3, 3}}},
    };
    for (const auto& c : table) {
        VrRaster* r = VrRasterCreate(30, 30);
        c.paint(r);
        EXPECT_EQ(blackSet(r), c.pixels) << c.what;
        VrRasterFree(r);
    }
    // Diameters 4 and 5: rows of 2, 4, 4, 4, 2 over columns cx - 2 .. cx + 1.
    for (int d : {4, 5}) {
        VrRaster* r = VrRasterCreate(30, 30);
        (void)VrRasterDisc(1, r, 10, 10, uint16_t(d));
        EXPECT_EQ(rowRuns(r, 8), (Runs{{9, 10}})) << d;
        for (int y = 9; y <= 11; ++y)
            EXPECT_EQ(rowRuns(r, y), (Runs{{8, 11}})) << d;
        EXPECT_EQ(rowRuns(r, 12), (Runs{{9, 10}})) << d;
        EXPECT_EQ(blackSet(r).size(), 16u);
        VrRasterFree(r);
    }
    // A horizontal line of width 4: rows 8 .. 12 from 10 to 20 plus the end
    // discs (rows of 2, 4, 4, 4, 2 pixels from cx - 2 or cx - 1).
    VrRaster* r = VrRasterCreate(30, 30);
    (void)VrRasterLine(1, r, 10, 10, 20, 10, 4);
    for (int y = 8; y <= 12; ++y)
        EXPECT_EQ(rowRuns(r, y), (y == 8 || y == 12 ? Runs{{9, 20}} : Runs{{8, 21}})) << y;
    // White painting takes the same pixels out again.
    (void)VrRasterLine(0, r, 10, 10, 20, 10, 4);
    EXPECT_TRUE(blackSet(r).empty());
    VrRasterFree(r);
}

// A large disc against the symmetry of its construction (every row is 2h
// pixels from cx - h, rows mirror about cy) and the true circle.
TEST_F(VrRasterTest, LargeDiscIsSymmetricAndRound)
{
    for (int d = 6; d <= 40; d += 7) {
        VrRaster* r = VrRasterCreate(100, 100);
        (void)VrRasterDisc(1, r, 50, 50, uint16_t(d));
        const double radius = d / 2;
        for (int y = 1; y < 100; ++y) { // rows 1 .. 99 mirror about 50
            const Runs runs = rowRuns(r, y);
            ASSERT_LE(runs.size(), 1u);
            EXPECT_EQ(runs, rowRuns(r, 100 - y)) << "d " << d << " row " << y;
            if (runs.empty())
                continue;
            EXPECT_EQ(50 - runs[0].first, runs[0].second + 1 - 50);
            const double h = runs[0].second + 1 - 50;
            const double dy = y - 50;
            EXPECT_NEAR(std::sqrt(h * h + dy * dy), radius, 1.5) << "d " << d << " row " << y;
        }
        VrRasterFree(r);
    }
}

TEST_F(VrRasterTest, ArcWithCoincidentPointsIsAFullCircle)
{
    VrRaster* r = VrRasterCreate(60, 60);
    (void)VrRasterArc(1, r, 30, 30, 40, 30, 40, 30, 1);
    const auto pixels = blackSet(r);
    ASSERT_FALSE(pixels.empty());
    // Every pixel lies near the circle, and every octant holds some.
    std::set<int> octants;
    for (auto [x, y] : pixels) {
        const double dx = x - 30, dy = y - 30;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 10.0, 1.5) << x << "," << y;
        octants.insert(int(std::floor((std::atan2(dy, dx) + M_PI) / (M_PI / 4))) % 8);
    }
    EXPECT_EQ(octants.size(), 8u);
    VrRasterFree(r);
}

// The edge table is fixed: a list beyond 256 vertices is refused and paints
// nothing; 256 vertices still paint.
TEST_F(VrRasterTest, PolygonEdgeTableIsBounded)
{
    std::vector<uint16_t> ring;
    for (int i = 0; i < 257; ++i) {
        const double a = 2 * M_PI * i / 257;
        ring.push_back(uint16_t(100 + std::lround(80 * std::cos(a))));
        ring.push_back(uint16_t(100 + std::lround(80 * std::sin(a))));
    }
    VrRaster* r = VrRasterCreate(200, 200);
    EXPECT_EQ(VrRasterPolygon(1, r, ring.data(), 257), 0);
    EXPECT_TRUE(blackSet(r).empty());
    EXPECT_EQ(VrRasterPolygon(1, r, ring.data(), 256), 1);
    EXPECT_FALSE(blackSet(r).empty());
    VrRasterFree(r);

    // A right triangle by hand: row c spans 2 .. 2 + (c - 1).
    const uint16_t triangle[] = {2, 1, 2, 5, 6, 5};
    r = VrRasterCreate(10, 10);
    EXPECT_EQ(VrRasterPolygon(1, r, triangle, 3), 1);
    for (int y = 1; y <= 5; ++y)
        EXPECT_EQ(rowRuns(r, y), (Runs{{2, 2 + y - 1}})) << y;
    VrRasterFree(r);
}

TEST_F(VrRasterTest, WritesItsRunsIntoAPicture)
{
    std::mt19937 rng(7);
    const Grid g = randomBlobs(40, 70, rng, 12);
    VrRaster* r = VrRasterCreate(40, 70);
    for (int y = 0; y < g.rows; ++y)
        for (auto [a, b] : modelRuns(g, y))
            (void)VrRasterAddRun(r, uint16_t(a), uint16_t(y), uint16_t(b - a + 1));
    TPicture* picture = AllocTPicture(50, 80);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(VrRasterToTPicture(picture, r, 5), 1);
    int32_t sline[100];
    for (int y = 0; y < 50; ++y) {
        ReadSlineTPicture(picture, uint32_t(y), sline, 0, 79, nullptr);
        Runs runs;
        for (int k = 0; sline[k] >= 0; k += 2)
            runs.emplace_back(sline[k], sline[k + 1] - 1);
        EXPECT_EQ(runs, y >= 5 && y < 45 ? modelRuns(g, y - 5) : Runs{}) << y;
    }
    // An empty raster changes nothing and succeeds.
    VrRaster* empty = VrRasterCreate(10, 10);
    EXPECT_EQ(VrRasterToTPicture(nullptr, empty, 0), 1);
    VrRasterFree(empty);
    FreeTPicture(picture);
    VrRasterFree(r);
}

TEST_F(VrRasterTest, WindowsShiftByTheirOrigins)
{
    VrWindow* a = vrWindowCreate(100, 119, 0, 110); // row origin 10
    VrWindow* b = vrWindowCreate(200, 209, 0, 205); // row origin 5
    const uint16_t square[] = {10, 200, 13, 200, 13, 203, 10, 203};
    EXPECT_EQ(vrWindowPolygon(square, 4, b), 1);
    EXPECT_EQ(vrWindowPixelCount(b), 16);
    EXPECT_EQ(rowRuns(b->raster, 0), (Runs{{10, 13}}));
    vrWindowAdd(a, b); // rows + 5
    EXPECT_EQ(vrWindowPixelCount(a), 16);
    for (int y = 5; y <= 8; ++y)
        EXPECT_EQ(rowRuns(a->raster, y), (Runs{{10, 13}})) << y;
    vrWindowSubtract(a, b);
    EXPECT_EQ(vrWindowPixelCount(a), 0);
    vrWindowAddTo(b, a); // unshifted
    EXPECT_EQ(rowRuns(a->raster, 0), (Runs{{10, 13}}));
    vrWindowFree(a);
    vrWindowFree(b);

    int32_t first, last;
    vrPointsRowRange(nullptr, 0, &first, &last);
    EXPECT_EQ(first, 65535);
    EXPECT_EQ(last, 0);
    const uint16_t points[] = {1, 40, 2, 7, 3, 19};
    vrPointsRowRange(points, 3, &first, &last);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 40);
}

TEST_F(VrRasterTest, ArcBoxesByQuadrant)
{
    // Centre (100, 100), radius 10; the arc runs towards decreasing angle.
    const struct {
        int x1, y1, x2, y2;
        int box[4];
    } table[] = {
        {110, 100, 110, 100, {90, 90, 110, 110}}, // equal points: full circle
        {95, 92, 92, 105, {90, 92, 95, 105}},     // 0 -> 1 passes x min
        {95, 92, 105, 92, {90, 92, 110, 110}},    // 0 -> 2 passes x min, y max, x max
        {105, 92, 95, 92, {95, 90, 105, 92}},     // 2 -> 0 passes y min
        {95, 92, 93, 94, {93, 92, 95, 94}},       // same quadrant, short way
        {95, 92, 97, 91, {90, 90, 110, 110}},     // same quadrant, long way
        {105, 105, 108, 101, {105, 101, 108, 105}},
    };
    for (const auto& c : table) {
        int32_t b[4];
        vrArcBox(c.x1, c.y1, c.x2, c.y2, 100, 100, &b[0], &b[1], &b[2], &b[3], 10);
        EXPECT_EQ(std::vector<int>(b, b + 4), std::vector<int>(c.box, c.box + 4))
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
    int32_t b[4];
    vrArcBox(5, 5, 5, 5, 5, 65530, &b[0], &b[1], &b[2], &b[3], 10);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{0, 65520, 15, 65535}));
}

// Every allocation of creating and filling a raster fails in turn: the
// failure is reported as out of memory, and the pool gives everything back
// when it is destroyed (the leak checker watches the rest).
TEST_F(VrRasterTest, EveryAllocationFailureIsReported)
{
    bool completed = false;
    for (long n = 1; n < 200 && !completed; ++n) {
        OGMMDestroyHeap();
        ASSERT_EQ(QOV_initOGMMPool(), 1);
        vrStageClear();
        heapFailEveryAllocationFrom(n);
        try {
            VrRaster* r = VrRasterCreate(3000, 2000);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 2000; x += 2)
                    (void)VrRasterAddRun(r, uint16_t(x), uint16_t(y), 1);
            (void)VrRasterRemoveRun(r, 0, 0, 1);
            VrRasterFree(r);
            completed = true;
        } catch (const VrStageFailure& f) {
            EXPECT_EQ(f.code, VR_STAGE_NO_MEMORY);
            EXPECT_STREQ(vrStageLastMessage(), "VrRaster - Insufficient memory");
        }
        heapFailNthAllocation(0);
    }
    EXPECT_TRUE(completed);
}

// A record on the stack, compact layout, for the window operations.
struct TestRecord {
    V_record r{};
    std::vector<uint64_t> storage; // fill records: header and 16-bit values

    TestRecord(const TestRecord&) = delete; // fill records point into storage
    TestRecord(TestRecord&&) = default;
    TestRecord(int type, uint16_t width)
    {
        r.typeWord = static_cast<uint16_t>(type << 12);
        r.width = width;
    }
    void link(uint16_t sx, uint16_t sy, uint16_t ex, uint16_t ey, int32_t cx = 0, int32_t cy = 0,
              int32_t radius = 0)
    {
        r.link.startX = sx;
        r.link.startY = sy;
        r.link.endX = ex;
        r.link.endY = ey;
        r.link.centreX = cx;
        r.link.centreY = cy;
        r.link.radius = radius;
    }
    // Fill records in list order: each is its kind, vertex count and values.
    void fills(const std::vector<std::pair<int16_t, std::vector<uint16_t>>>& list)
    {
        size_t words = 0;
        for (const auto& f : list)
            words += (sizeof(V_fill) + 2 * f.second.size() + 2 + 7) / 8;
        storage.assign(words, 0);
        auto* at = reinterpret_cast<unsigned char*>(storage.data());
        V_fill* previous = nullptr;
        for (const auto& f : list) {
            auto* fill = reinterpret_cast<V_fill*>(at);
            fill->kind = f.first;
            fill->vertexCount =
                static_cast<int16_t>(V_Fill_is_disc(fill) ? 1 : f.second.size() / 2);
            uint16_t* v = V_Fill_values(fill);
            for (size_t i = 0; i < f.second.size(); ++i)
                v[i] = f.second[i];
            v[f.second.size()] = 0xFFFF;
            if (previous)
                previous->next = fill;
            else
                r.blob.fillList = fill;
            previous = fill;
            at += 8 * ((sizeof(V_fill) + 2 * f.second.size() + 2 + 7) / 8);
        }
    }
};

// Each record drawn into a window of image rows 100 .. 299 against the
// same primitive painted at image coordinates into a raster of the whole
// image, its rows 100 .. 299 compared.
TEST_F(VrRasterTest, DrawRecordPaintsItsPrimitiveInWindowRows)
{
    using Paint = void (*)(VrRaster*);
    struct Case {
        const char* what;
        TestRecord record;
        Paint model;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* what, TestRecord rec, Paint model) {
        cases.push_back({what, std::move(rec), model});
    };
    for (int type : {V_LINE, V_FLAT_ARC, V_JOINED_LINE, V_JOINED_STRAIGHT_RUN}) {
        TestRecord line(type, 23); // 4 pixels
        line.link(10, 120, 60, 150);
        add("straight", std::move(line),
            [](VrRaster* r) { (void)VrRasterLine(1, r, 10, 120, 60, 150, 4); });
    }
    for (int type : {V_ARC, V_JOINED_ARC}) {
        TestRecord arc(type, 14); // 2 pixels
        arc.link(150, 200, 100, 250, 100, 200, 50);
        // From the end point back to the start point.
        add("arc", std::move(arc),
            [](VrRaster* r) { (void)VrRasterArc(1, r, 100, 200, 150, 200, 100, 250, 2); });
    }
    for (int type : {V_CIRCLE, V_JOINED_CIRCLE}) {
        TestRecord circle(type, 9); // 1 pixel
        circle.link(130, 180, 130, 180, 100, 180, 30);
        add("circle", std::move(circle),
            [](VrRaster* r) { (void)VrRasterArc(1, r, 100, 180, 130, 180, 130, 180, 1); });
    }
    TestRecord node(V_NODE, 35); // 7 pixels
    node.r.node.centreX = 40;
    node.r.node.centreY = 140;
    add("node", std::move(node), [](VrRaster* r) { (void)VrRasterDisc(1, r, 40, 140, 7); });
    TestRecord blob(V_BLOB, 50);
    blob.r.blob.centreX = 70;
    blob.r.blob.centreY = 200;
    add("blob", std::move(blob), [](VrRaster* r) { (void)VrRasterDisc(1, r, 70, 200, 10); });
    // Fill records instead of the width; the rectangle reaches above the
    // window and is cut at its top row.
    TestRecord filled(V_BLOB, 50);
    filled.r.blob.centreX = 70;
    filled.r.blob.centreY = 200;
    filled.fills({{V_FILL_POLYGON, {10, 50, 30, 50, 30, 120, 10, 120}},
                  {V_FILL_SLIM_DISC, {80, 220, 6, 0, 0, 0}},
                  {V_FILL_SLIM_POLYGON, {100, 230, 140, 260, 90, 280}},
                  {V_FILL_DISC, {150, 150, 3, 0, 0, 0}}});
    add("filled blob", std::move(filled), [](VrRaster* r) {
        const uint16_t rect[] = {10, 50, 30, 50, 30, 120, 10, 120};
        const uint16_t tri[] = {100, 230, 140, 260, 90, 280};
        (void)VrRasterPolygon(1, r, rect, 4);
        (void)VrRasterDisc(1, r, 80, 220, 12);
        (void)VrRasterPolygon(1, r, tri, 3);
        (void)VrRasterDisc(1, r, 150, 150, 6);
    });
    for (int type : {V_CURVE, V_POLYLINE, V_LINESTYLE, V_CROSSOVER, V_CONNECTOR, V_OBJECT}) {
        TestRecord none(type, 23);
        none.link(10, 120, 60, 150);
        add("nothing", std::move(none), [](VrRaster*) {});
    }

    for (const Case& c : cases) {
        VrWindow* w = vrWindowCreate(100, 299, 0, 150);
        ASSERT_EQ(vrWindowDrawRecord(&c.record.r, w), 1) << c.what;
        VrRaster* image = VrRasterCreate(300, 400);
        c.model(image);
        std::set<std::pair<int, int>> expected;
        for (const auto& [x, y] : blackSet(image))
            if (y >= 100)
                expected.emplace(x, y - 100);
        EXPECT_EQ(blackSet(w->raster), expected) << c.what << " type " << V_Get_type(&c.record.r);
        if (std::string(c.what) != "nothing") {
            EXPECT_FALSE(expected.empty()) << c.what;
        }
        VrRasterFree(image);
        vrWindowFree(w);
    }
    EXPECT_EQ(vrWindowDrawRecord(nullptr, nullptr), 0);
}

TEST_F(VrRasterTest, RecordRowRanges)
{
    struct Case {
        const char* what;
        TestRecord record;
        int32_t first, last;
    };
    std::vector<Case> cases;
    {
        TestRecord line(V_LINE, 23); // widened by 4
        line.link(10, 120, 60, 80);
        cases.push_back({"line", std::move(line), 76, 124});
        TestRecord connector(V_CONNECTOR, 23);
        connector.link(10, 120, 60, 80);
        cases.push_back({"connector", std::move(connector), 0, 4});
        TestRecord node(V_NODE, 100);
        node.r.node.centreY = 10;
        cases.push_back({"node near the top", std::move(node), 0, 30});
        TestRecord blob(V_BLOB, 50);
        blob.r.blob.centreY = 65530;
        cases.push_back({"blob near the bottom", std::move(blob), 65520, 65535});
        TestRecord circle(V_JOINED_CIRCLE, 10);
        circle.link(350, 300, 350, 300, 300, 300, 50);
        cases.push_back({"circle", std::move(circle), 248, 352});
        // Centre (100, 100), radius 50; from (150, 100) towards decreasing
        // angle to (100, 150) is the long way round: the whole circle.
        TestRecord longArc(V_ARC, 5);
        longArc.link(150, 100, 100, 150, 100, 100, 50);
        cases.push_back({"long arc", std::move(longArc), 49, 151});
        TestRecord shortArc(V_JOINED_ARC, 5);
        shortArc.link(100, 150, 150, 100, 100, 100, 50);
        cases.push_back({"short arc", std::move(shortArc), 99, 151});
        TestRecord curve(V_CURVE, 25);
        cases.push_back({"curve", std::move(curve), 0, 5});
        // Over the fill records, not widened.
        TestRecord filled(V_BLOB, 250);
        filled.r.blob.centreY = 500;
        filled.fills(
            {{V_FILL_POLYGON, {5, 40, 9, 90, 7, 70}}, {V_FILL_DISC, {20, 120, 15, 0, 0, 0}}});
        cases.push_back({"filled blob", std::move(filled), 40, 135});
        TestRecord clamped(V_BLOB, 250);
        clamped.fills({{V_FILL_SLIM_DISC, {20, 10, 15, 0, 0, 0}},
                       {V_FILL_SLIM_POLYGON, {1, 65535, 2, 60000, 3, 3}}});
        cases.push_back({"filled blob clamped", std::move(clamped), 0, 65535});
    }
    for (const Case& c : cases) {
        int32_t first = -7, last = -7;
        vrRecordRowRange(&c.record.r, &first, &last);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
    }
}

} // namespace
