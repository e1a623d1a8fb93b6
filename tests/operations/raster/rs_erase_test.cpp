// The freehand eraser on the operation bench over an all-black picture:
// what it takes out is compared with a plain bit array in which the
// eraser's squares and swept polygons are set by hand (an even-odd
// crossing test), the release that comes too soon takes nothing, and an
// eraser run leaves one undo step or none.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "operations/raster/op_rs_erase.h"
#include "resources/command_ids.h"
#include "tests/operations/saved_bytes.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

using std::chrono::milliseconds;

// The bench shows 2 client pixels a millimetre with the sheet's top at
// client y 50; at 10 dots a millimetre a client pixel is 5 dots.
constexpr uint32_t kColumns = 2000, kRows = 1000;
struct Dot {
    int32_t x, y;
};
Dot dotOf(int32_t cx, int32_t cy)
{
    return {5 * cx, 5 * (cy - 50)};
}

// Even-odd crossing test of the point against the closed polygon.
bool inside(const std::vector<gPoint>& poly, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const gPoint a = poly[i], b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

class RsEraseTest : public ImgLayerTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        Options().PointMode.on = 0;
        ImgLayerTest::SetUp();
        bench = std::make_unique<OperationBench>();
        CFsDoc& doc = Doc();
        doc.pixelsPerMmX = doc.pixelsPerMmY = 10;
        doc.resolutionX = doc.resolutionY = 254;
        doc.vectorMode = 0;
        ASSERT_TRUE(doc.AllocLayerTable());
        doc.layerCount = 1;
        doc.Layer(0).visible = 1;
        black = BitModel(kRows, kColumns);
        std::fill(black.px.begin(), black.px.end(), uint8_t{1});
        writeTiff(path("black.tif"), black, 254, 254);
        ASSERT_EQ(doc.Layer(0).LoadImageFile(u16("black.tif"), -1), 1);
        doc.Layer(0).blank = 0;
        doc.MakeEngineLayerCurrent(0);
        ASSERT_EQ(bench->View().UpdateScrollSizes(), 1);
    }
    void TearDown() override
    {
        bench.reset();
        ImgLayerTest::TearDown();
        ResetOptionValues();
    }

    CFsDoc& Doc() { return bench->Document(); }
    CKUndoMgr& Undo() { return Doc().UndoManager(); }
    void Start(int32_t size)
    {
        Doc().eraser.mainSize = size;
        ASSERT_EQ(bench->Install(MakeRsErase(ID_EDIT_RS_ERASE), ID_EDIT_RS_ERASE), 1);
    }
    // Another operation takes the eraser's place, which ends its run.
    void Finish()
    {
        ASSERT_EQ(bench->Install(std::make_unique<VCKOperate>(), ID_SELECT_RSMODE), 1);
    }
    BitModel Picture()
    {
        BitModel m = whole(Doc().Layer(0));
        Doc().MakeEngineLayerCurrent(0);
        return m;
    }
    void Row(BenchInput input, int32_t cx, int32_t cy, uint32_t keys)
    {
        const BenchRow row{.input = input, .at = Px(cx, cy), .keys = keys};
        bench->Run({&row, 1});
    }
    // A stroke through the client points: pressed at the first, held past
    // half the double-click time, one sample at each further point, then
    // released at the last.
    void Stroke(const std::vector<DcPoint>& points, milliseconds hold = milliseconds(300))
    {
        Row(BenchInput::LeftDown, points[0].x, points[0].y, MK_LEFT);
        bench->Ui().advance(hold);
        for (size_t i = 1; i < points.size(); ++i) {
            Row(BenchInput::Move, points[i].x, points[i].y, MK_LEFT);
            bench->Ui().advance(milliseconds(100));
        }
        Row(BenchInput::LeftUp, points.back().x, points.back().y, 0);
    }

    // The model: h and k of an eraser size.
    static void halves(int32_t s, int32_t& h, int32_t& k)
    {
        h = (s - 1) / 2;
        k = s - 1 - h;
    }
    static void clearSquare(BitModel& m, Dot c, int32_t s)
    {
        int32_t h = 0, k = 0;
        halves(s, h, k);
        for (int32_t y = c.y - h; y <= c.y + k; ++y)
            for (int32_t x = c.x - h; x <= c.x + k; ++x)
                if (x >= 0 && y >= 0 && x < int32_t(kColumns) && y < int32_t(kRows))
                    m.at(uint32_t(x), uint32_t(y)) = 0;
    }
    // The hexagon the square sweeps from a to b: the square's corners at
    // both ends, less the two that lie inside the band.
    static std::vector<gPoint> swept(Dot a, Dot b, int32_t s)
    {
        int32_t h = 0, k = 0;
        halves(s, h, k);
        const Dot u = b.y <= a.y ? b : a, l = b.y <= a.y ? a : b;
        const double uL = u.x - h, uR = u.x + k, uT = u.y - k, uB = u.y + h;
        const double lL = l.x - h, lR = l.x + k, lT = l.y - k, lB = l.y + h;
        if (u.x < l.x) // the upper square to the left: the band runs "\"
            return {{lL, lB}, {lR, lB}, {lR, lT}, {uR, uT}, {uL, uT}, {uL, uB}};
        return {{lL, lB}, {lR, lB}, {uR, uB}, {uR, uT}, {uL, uT}, {lL, lT}};
    }
    static void clearPolygon(BitModel& m, const std::vector<gPoint>& poly)
    {
        for (uint32_t y = 0; y < kRows; ++y)
            for (uint32_t x = 0; x < kColumns; ++x)
                if (inside(poly, x + 0.5, y + 0.5))
                    m.at(x, y) = 0;
    }

    ScratchFolder scratch;
    BitModel black;
    std::unique_ptr<OperationBench> bench;
};

size_t differing(const BitModel& a, const BitModel& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.px.size() && i < b.px.size(); ++i)
        n += a.px[i] != b.px[i];
    return n;
}

// White pixels of `a` with no white pixel of `b` among their neighbours
// or at their place.
size_t strays(const BitModel& a, const BitModel& b)
{
    size_t n = 0;
    for (uint32_t y = 0; y < a.rows; ++y)
        for (uint32_t x = 0; x < a.columns; ++x) {
            if (a.at(x, y))
                continue;
            bool near = false;
            for (int32_t v = -1; v <= 1 && !near; ++v)
                for (int32_t u = -1; u <= 1 && !near; ++u) {
                    const int32_t px = int32_t(x) + u, py = int32_t(y) + v;
                    near = px >= 0 && py >= 0 && px < int32_t(b.columns) && py < int32_t(b.rows) &&
                           !b.at(uint32_t(px), uint32_t(py));
                }
            n += !near;
        }
    return n;
}

// The white pixels of `m` whose eight neighbours are white too, as white.
BitModel interior(const BitModel& m)
{
    BitModel r(m.rows, m.columns);
    std::fill(r.px.begin(), r.px.end(), uint8_t{1});
    for (uint32_t y = 1; y + 1 < m.rows; ++y)
        for (uint32_t x = 1; x + 1 < m.columns; ++x) {
            bool all = true;
            for (uint32_t v = y - 1; v <= y + 1 && all; ++v)
                for (uint32_t u = x - 1; u <= x + 1 && all; ++u)
                    all = !m.at(u, v);
            if (all)
                r.at(x, y) = 0;
        }
    return r;
}

} // namespace

// A press held still erases the square of the eraser size around it, for
// odd and even sizes and at the image's edge.
TEST_F(RsEraseTest, HeldPressErasesTheSquare)
{
    struct Case {
        int32_t size;
        int32_t cx, cy;
    };
    for (const Case& c : {Case{1, 40, 90}, Case{4, 40, 90}, Case{5, 100, 120}, Case{9, 0, 50}}) {
        SCOPED_TRACE(c.size);
        TearDown();
        SetUp();
        Start(c.size);
        Stroke({{c.cx, c.cy}});
        BitModel expected = black;
        clearSquare(expected, dotOf(c.cx, c.cy), c.size);
        const BitModel now = Picture();
        EXPECT_EQ(differing(now, expected), 0u);
        EXPECT_EQ(Doc().Layer(0).hasSelection, 0);
    }
}

// Between samples the eraser sweeps its square along the line: each pair
// of samples takes out the hexagon the square covers on its way.
TEST_F(RsEraseTest, DragErasesTheSweptBand)
{
    struct Case {
        const char* name;
        int32_t size;
        std::vector<DcPoint> points;
    };
    for (const Case& c : {Case{"down right", 4, {{20, 80}, {60, 100}}},
                          Case{"down left, then level", 5, {{120, 70}, {80, 110}, {140, 110}}},
                          Case{"up right", 4, {{30, 150}, {90, 90}}},
                          Case{"size 2, steep", 2, {{50, 60}, {55, 140}}}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Start(c.size);
        Stroke(c.points);
        BitModel expected = black;
        for (size_t i = 1; i < c.points.size(); ++i)
            clearPolygon(expected, swept(dotOf(c.points[i - 1].x, c.points[i - 1].y),
                                         dotOf(c.points[i].x, c.points[i].y), c.size));
        const BitModel now = Picture();
        EXPECT_GT(differing(now, black), 0u);
        // The model's pixel centres and the fill's edge rule may part along
        // the outline, by one pixel at most: every pixel erased lies next
        // to one the model erases, and every pixel the model erases with
        // all its neighbours is erased.
        EXPECT_EQ(strays(now, expected), 0u);
        EXPECT_EQ(strays(interior(expected), now), 0u);
    }
}

// A release within half the double-click time is a click, not a stroke:
// nothing is erased and the run leaves no undo step.
TEST_F(RsEraseTest, QuickReleaseErasesNothing)
{
    const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch / "a.rvk");
    Start(6);
    // Sampled once at 100 ms, released at 220 ms: the drawn line goes too.
    const size_t invalidated = bench->Window().invalidations.size();
    Stroke({{40, 90}, {60, 90}}, milliseconds(120));
    EXPECT_GT(bench->Window().invalidations.size(), invalidated);
    Stroke({{80, 90}}, milliseconds(50));
    EXPECT_EQ(differing(Picture(), black), 0u);
    Finish();
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_TRUE(SavedDocumentBytes(Doc(), scratch / "a.rvk") == before);
}

// Each stroke is its own record while the eraser runs; the run becomes
// exactly one record, which undoes and redoes to the saved bytes and the
// pictures before and after.
TEST_F(RsEraseTest, RunOfStrokesIsOneUndoStep)
{
    const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch / "a.rvk");
    Start(4);
    Stroke({{40, 90}});
    Stroke({{60, 90}, {90, 120}});
    Stroke({{150, 70}, {120, 100}});
    // Three closed stroke records and the one opened for the next stroke.
    EXPECT_EQ(Undo().RecordCount(), 4);
    auto* op = dynamic_cast<VCKOpRsErase*>(bench->Manager().MainOperation());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->strokeCount, 3);
    EXPECT_EQ(op->historySize, 4);
    const BitModel erased = Picture();
    Finish();
    ASSERT_EQ(Undo().RecordCount(), 1);
    EXPECT_EQ(Undo().Current()->GetType(), 10);
    EXPECT_EQ(Picture(), erased);
    ExpectUndoRedoBytes(Doc(), scratch / "b.rvk", before);
    ASSERT_EQ(Undo().Undo(), 1);
    EXPECT_EQ(Picture(), black);
    ASSERT_EQ(Undo().Redo(), 1);
    EXPECT_EQ(Picture(), erased);
}

// A stroke over white changes nothing: its record goes, and so does the
// run's.
TEST_F(RsEraseTest, StrokeThatTakesNothingCountsNoStroke)
{
    Start(4);
    Stroke({{40, 90}});
    const BitModel once = Picture();
    Stroke({{40, 90}}); // the same square again: nothing left to take
    EXPECT_EQ(Picture(), once);
    auto* op = dynamic_cast<VCKOpRsErase*>(bench->Manager().MainOperation());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->strokeCount, 1);
    Finish();
    EXPECT_EQ(Undo().RecordCount(), 1);
}

// Two snapshot files differ by size or bytes; one that cannot be read
// is no proof that nothing changed.
TEST(RasterFilesDiffer, SizesBytesAndUnreadableFiles)
{
    ScratchFolder dir;
    const auto write = [&dir](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    const std::string big(3000, 'x');
    std::string bigLate = big;
    bigLate[2500] = 'y'; // in the third block
    const auto a = write("a", big), same = write("same", big), late = write("late", bigLate),
               shorter = write("short", big.substr(1)), empty = write("empty", "");
    struct Case {
        std::filesystem::path x, y;
        int differ;
    };
    for (const Case& c : {Case{a, same, 0}, Case{a, late, 1}, Case{a, shorter, 1},
                          Case{empty, write("empty2", ""), 0}, Case{a, dir / "missing", 1},
                          Case{dir / "missing", dir / "missing", 1}, Case{a, dir.path(), 1}}) {
        SCOPED_TRACE(c.x.filename().string() + " / " + c.y.filename().string());
        EXPECT_EQ(RasterFilesDiffer(c.x, c.y), c.differ);
    }
}
