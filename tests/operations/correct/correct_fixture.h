// The operation bench over a raster document for the corrections: layer 0
// holds a 1000 × 500 picture at 5 pixels a millimetre over the 200 ×
// 100 mm sheet (the bench shows 2 client pixels a millimetre), snapping
// is off, and pictures are drawn by a naive model of thick segments.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

// Draws expected pictures from thick segments, compares pictures with a tolerance, and drives one
// operation over a raster document of three visible layers. After SetUp has built the bench, a
// test puts pictures into layers with Load, feeds typed or clicked rows through Run, and reads the
// outcome back with Picture or Save. Segments are in pixels while the input rows are in
// millimetres, with kPpm linking the two.
struct Segment {
    double x0, y0, x1, y1; // pixels
};

// Every pixel whose centre lies within `half` of a segment.
inline BitModel drawSegments(uint32_t rows, uint32_t columns, const std::vector<Segment>& segments,
                             double half = 1.5)
{
    BitModel m(rows, columns);
    for (const Segment& s : segments) {
        const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
        // The box is the segment's extent widened by the half width plus a spare pixel: x from 100
        // to 300 with half 1.5 gives 97 to 303. It only limits the scan; the distance test below
        // decides each pixel.
        const int32_t x0 = int32_t(std::floor(std::fmin(s.x0, s.x1) - half - 1));
        const int32_t x1 = int32_t(std::ceil(std::fmax(s.x0, s.x1) + half + 1));
        const int32_t y0 = int32_t(std::floor(std::fmin(s.y0, s.y1) - half - 1));
        const int32_t y1 = int32_t(std::ceil(std::fmax(s.y0, s.y1) + half + 1));
        for (int32_t y = std::max(y0, 0); y <= y1 && y < int32_t(rows); ++y)
            for (int32_t x = std::max(x0, 0); x <= x1 && x < int32_t(columns); ++x) {
                double t = len2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0;
                // Clamping to the segment's ends gives round caps. A segment of no length keeps t
                // at 0 and draws a dot.
                t = std::fmin(std::fmax(t, 0.0), 1.0);
                const double ex = s.x0 + t * dx - x, ey = s.y0 + t * dy - y;
                if (ex * ex + ey * ey <= half * half)
                    m.at(uint32_t(x), uint32_t(y)) = 1;
            }
    }
    return m;
}

// The closed outline through the corners.
inline std::vector<Segment> outline(const std::vector<gPoint>& corners)
{
    std::vector<Segment> s;
    for (size_t i = 0; i < corners.size(); ++i) {
        // The modulo joins the last corner back to the first.
        const gPoint a = corners[i], b = corners[(i + 1) % corners.size()];
        s.push_back({a.x, a.y, b.x, b.y});
    }
    return s;
}

// Black pixels of `a` with no black pixel of `b` within `reach` pixels
// each way.
inline size_t strays(const BitModel& a, const BitModel& b, int32_t reach = 1)
{
    // The count works one way only: missing strokes in `a` go unnoticed, so tests call it a second
    // time with the pictures swapped.
    size_t n = 0;
    for (uint32_t y = 0; y < a.rows; ++y)
        for (uint32_t x = 0; x < a.columns; ++x) {
            if (!a.at(x, y))
                continue;
            bool near = false;
            for (int32_t v = -reach; v <= reach && !near; ++v)
                for (int32_t u = -reach; u <= reach && !near; ++u) {
                    // Signed arithmetic lets column 0 with u = -1 give -1, which the bounds test
                    // rejects before `b` is read.
                    const int32_t px = int32_t(x) + u, py = int32_t(y) + v;
                    near = px >= 0 && py >= 0 && px < int32_t(b.columns) && py < int32_t(b.rows) &&
                           b.at(uint32_t(px), uint32_t(py));
                }
            if (!near)
                ++n;
        }
    return n;
}

class CorrectTest : public ImgLayerTest {
protected:
    static constexpr double kPpm = 5;
    // Matches kPpm: 5 pixels a millimetre × 25.4 = 127 dots an inch.
    static constexpr double kDpi = 127;
    static constexpr uint32_t kColumns = 1000, kRows = 500;

    // Some tests call TearDown and SetUp again in mid-test for a fresh document, so the pair must
    // stay repeatable.
    void SetUp() override
    {
        ResetOptionValues();
        Options().PointMode.on = 0;
        ImgLayerTest::SetUp();
        bench = std::make_unique<OperationBench>();
        CFsDoc& doc = Doc();
        doc.pixelsPerMmX = doc.pixelsPerMmY = kPpm;
        doc.resolutionX = doc.resolutionY = kDpi;
        doc.vectorMode = 0;
        ASSERT_TRUE(doc.AllocLayerTable());
        doc.layerCount = 3;
        for (int32_t i = 0; i < 3; ++i)
            doc.Layer(i).visible = 1;
    }
    void TearDown() override
    {
        // The bench goes before the base fixture it was built on, the reverse of SetUp.
        bench.reset();
        ImgLayerTest::TearDown();
        ResetOptionValues();
    }

    // Layer `i` gets the picture as its image.
    void Load(int32_t i, const BitModel& m)
    {
        const std::string name = "layer" + std::to_string(i) + ".tif";
        writeTiff(path(name), m, kDpi, kDpi);
        ASSERT_EQ(Doc().Layer(i).LoadImageFile(u16(name), -1), 1);
        Doc().Layer(i).blank = 0;
        // Whichever layer was loaded, the engine ends on the document's active one.
        Doc().MakeEngineLayerCurrent(Doc().activeLayer);
        ASSERT_EQ(bench->View().UpdateScrollSizes(), 1);
    }
    BitModel Picture(int32_t i) { return whole(Doc().Layer(i)); }

    CFsDoc& Doc() { return bench->Document(); }
    CKUndoMgr& Undo() { return Doc().UndoManager(); }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    // A typed point: x right, y up from the sheet's foot, in mm.
    static BenchRow Typed(double x, double yUp)
    {
        // to_string keeps six decimals, so a typed point is rounded to a millionth of a
        // millimetre.
        return {.input = BenchInput::Typed,
                .text = u16Of(std::to_string(x) + "," + std::to_string(yUp))};
    }
    // Widens char by char, which is right for ASCII text such as these numbers only.
    static std::u16string u16Of(const std::string& s) { return {s.begin(), s.end()}; }
    // Unlike Typed, y runs down from the sheet's top: (20, 20) is pixel (100, 100).
    static std::vector<BenchRow> Click(double x, double y, uint32_t keys = 0)
    {
        return {{.input = BenchInput::Move, .at = Mm(x, y), .keys = keys},
                {.input = BenchInput::LeftDown, .at = Mm(x, y), .keys = keys | MK_LEFT},
                {.input = BenchInput::LeftUp, .at = Mm(x, y), .keys = keys}};
    }
    static std::vector<BenchRow> RightClick()
    {
        return {{.input = BenchInput::RightDown, .at = Mm(100, 50)},
                {.input = BenchInput::RightUp, .at = Mm(100, 50)}};
    }
    std::vector<std::u16string> MessageTexts()
    {
        std::vector<std::u16string> texts;
        for (const auto& m : bench->Ui().messages())
            texts.push_back(m.text);
        return texts;
    }
    // The document as its file holds it, and every layer's picture.
    struct Saved {
        std::string file;
        std::vector<BitModel> pictures;
        bool operator==(const Saved&) const = default;
    };
    // Saving ends a layer's selection, so a test that needs one selects again afterwards.
    Saved Save()
    {
        Saved s;
        const auto file = scratch / "state.rvk";
        EXPECT_EQ(Doc().WriteDocumentFile(file), 1);
        s.file = fileBytes(file);
        // A layer without an engine image adds an empty model, which keeps the index equal to the
        // layer number.
        for (int32_t i = 0; i < Doc().layerCount; ++i)
            s.pictures.push_back(Doc().Layer(i).engineLayer >= 0 ? Picture(i) : BitModel());
        Doc().MakeEngineLayerCurrent(Doc().activeLayer);
        return s;
    }

    ScratchFolder scratch;
    std::unique_ptr<OperationBench> bench;
};
