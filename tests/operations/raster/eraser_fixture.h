// The raster eraser on the operation bench over a picture of one layer
// (all black unless a test asks for another), with the plain bit array
// the tests compare with.
#pragma once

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

using std::chrono::milliseconds;

// The bench shows 2 client pixels a millimetre with the sheet's top at
// client y 50; at 10 dots a millimetre a client pixel is 5 dots.
constexpr uint32_t kColumns = 2000, kRows = 1000;
struct ImageDot {
    int32_t x, y;
};
inline ImageDot dotOf(int32_t cx, int32_t cy)
{
    return {5 * cx, 5 * (cy - 50)};
}

// Even-odd crossing test of the point against the closed polygon.
inline bool inside(const std::vector<gPoint>& poly, double x, double y)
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
        initial = Initial();
        writeTiff(path("black.tif"), initial, 254, 254);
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
    static void clearSquare(BitModel& m, ImageDot c, int32_t s)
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
    static std::vector<gPoint> swept(ImageDot a, ImageDot b, int32_t s)
    {
        int32_t h = 0, k = 0;
        halves(s, h, k);
        const ImageDot u = b.y <= a.y ? b : a, l = b.y <= a.y ? a : b;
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

    // The layer's picture at the start.
    virtual BitModel Initial() { return black; }

    ScratchFolder scratch;
    BitModel black;
    BitModel initial;
    std::unique_ptr<OperationBench> bench;
};

inline size_t differing(const BitModel& a, const BitModel& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.px.size() && i < b.px.size(); ++i)
        n += a.px[i] != b.px[i];
    return n;
}

// White pixels of `a` with no white pixel of `b` among their neighbours
// or at their place.
inline size_t strays(const BitModel& a, const BitModel& b)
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
inline BitModel interior(const BitModel& m)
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
