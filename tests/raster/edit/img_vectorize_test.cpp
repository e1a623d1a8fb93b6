// The image layer's conversion commands and the result receiver: results
// made by hand against millimetres computed by hand, and whole
// conversions of drawn pictures against the geometry that was drawn.
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/vector_document.h"
#include "raster/edit/img_vectorize.h"
#include "tests/raster/edit/img_layer_support.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The active document as the entities see it: its active layer and colour.
class FakeDocument : public VectorDocumentServices {
public:
    mutable CKRsVtGrp root;
    CKSelection selection;
    int32_t active = 3;
    double Resolution() const override { return 400; }
    void GetMeasureScale(int32_t& n, int32_t& d) const override { n = d = 1; }
    void SetMeasureScale(int32_t, int32_t) override {}
    void SetSurveyOffset(int32_t, int32_t) override {}
    void SetMeasureOrigin(double, double, double, int32_t) override {}
    CKRsVtGrp* RootGroup() const override { return &root; }
    CKSelection& Selection() override { return selection; }
    int32_t ActiveLayer() const override { return active; }
    int32_t LayerColor(int32_t layer) const override { return 40 + layer; }
};

FakeDocument* gDocument = nullptr;

class ImgVectorizeTest : public ImgLayerTest {
protected:
    FakeDocument document;
    CKRsVtGrp group;

    void SetUp() override
    {
        ImgLayerTest::SetUp();
        ResetOptionValues();
        Options().WorkFolder = dir;
        gDocument = &document;
        SetActiveDocumentLookup([]() -> DocumentServices* { return gDocument; });
    }
    void TearDown() override
    {
        SetActiveDocumentLookup(nullptr);
        gDocument = nullptr;
        vectorizeReceiver() = VectorizeReceiver{};
        ResetOptionValues();
        ImgLayerTest::TearDown();
    }

    // The receiver as a conversion at `dpi` leaves it.
    void receiveAt(double dpi)
    {
        vectorizeReceiver().target = &group;
        vectorizeReceiver().scale = {dpi / 25.4 * 1024, dpi / 25.4 * 1024};
    }
    void loadAt(CKImgLayer& layer, const BitModel& m, double dpi)
    {
        writeTiff(path("drawn.tif"), m, dpi, dpi);
        ASSERT_EQ(layer.LoadImageFile(u16("drawn.tif"), -1), 1);
    }
    template <class T>
    std::vector<const T*> entitiesOf(int32_t type) const
    {
        std::vector<const T*> out;
        for (int32_t i = 0; i < group.Count(); ++i)
            if (group.At(i)->GetType() == type)
                out.push_back(static_cast<const T*>(group.At(i)));
        return out;
    }
};

void disc(BitModel& m, double cx, double cy, double inner, double outer)
{
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d >= inner && d <= outer)
                m.at(x, y) = 1;
        }
}

double distance(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// Lines: 1/1024 pixel to mm, as arcs and circles, half a pixel added (a
// result names a pixel's centre, the sheet's origin is the picture's
// corner); the width class of the table in force; straightening of long nearly-axial lines
// with strict angle comparisons; the active layer and its colour.
TEST_F(ImgVectorizeTest, LineResultsInMillimetres)
{
    const double ppm = 400 / 25.4; // pixels per mm
    const double u = ppm * 1024;   // units per mm
    struct Case {
        const char* name;
        int32_t straighten;
        double x1, y1, x2, y2, widthMm; // mm sent
        double ex1, ey1, ex2, ey2;      // expected mm
        int32_t widthClass;
    };
    const double c3 = 20 * std::cos(3 * std::numbers::pi / 180),
                 s3 = 20 * std::sin(3 * std::numbers::pi / 180);
    // Just beyond the 5 degrees of the option: kept as it is.
    const double c5 = 20 * std::cos(5.01 * std::numbers::pi / 180),
                 s5 = 20 * std::sin(5.01 * std::numbers::pi / 180);
    const double c88 = 20 * std::cos(88 * std::numbers::pi / 180),
                 s88 = 20 * std::sin(88 * std::numbers::pi / 180);
    const Case cases[] = {
        // Short (6.35 mm): never straightened.
        {"short", 1, 0, 0, 6.35, 0.0635, 1, 0, 0, 6.35, 0.0635, 4},
        {"3 degrees", 1, 5, 5, 5 + c3, 5 + s3, 0.2, 5, 5 + s3 / 2, 5 + c3, 5 + s3 / 2, 0},
        {"3 degrees off", 0, 5, 5, 5 + c3, 5 + s3, 0.2, 5, 5, 5 + c3, 5 + s3, 0},
        {"5.01 degrees", 1, 5, 5, 5 + c5, 5 + s5, 7.6, 5, 5, 5 + c5, 5 + s5, 15},
        {"88 degrees", 1, 5, 5, 5 + c88, 5 + s88, 1, 5 + c88 / 2, 5, 5 + c88 / 2, 5 + s88, 4},
        {"183 degrees", 1, 30, 5, 30 - c3, 5 - s3, 1, 30, 5 - s3 / 2, 30 - c3, 5 - s3 / 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group.Clear();
        Options().Convert.straighten = c.straighten;
        receiveAt(400);
        const int32_t data[5] = {int32_t(std::lround(c.x1 * u)), int32_t(std::lround(c.y1 * u)),
                                 int32_t(std::lround(c.x2 * u)), int32_t(std::lround(c.y2 * u)),
                                 int32_t(std::lround(c.widthMm * u))};
        vectorizeReceiver().nothingReceived = 1;
        EXPECT_EQ(ReceiveVectorizerResult(1, data), 1);
        EXPECT_EQ(vectorizeReceiver().nothingReceived, 0);
        ASSERT_EQ(group.Count(), 1);
        const auto* line = static_cast<const CKRVLine*>(group.At(0));
        ASSERT_EQ(line->GetType(), kTypeLine);
        const double eps = 1.0 / u; // one unit of the result
        const double half = 0.5 / ppm;
        EXPECT_NEAR(line->start.x, c.ex1 + half, eps);
        EXPECT_NEAR(line->start.y, c.ey1 + half, eps);
        EXPECT_NEAR(line->end.x, c.ex2 + half, eps);
        EXPECT_NEAR(line->end.y, c.ey2 + half, eps);
        EXPECT_NEAR(line->width, c.widthMm, eps);
        EXPECT_EQ(line->widthClass, c.widthClass);
        EXPECT_EQ(line->lineType, 0);
        EXPECT_EQ(line->layer, 3);
        EXPECT_EQ(line->pen, 43);
    }
}

// The spelled-out case: (0, 0)–(102400, 1024) at 400 dpi, each end half a
// pixel (0.03175 mm) right of and below the pixel's corner.
TEST_F(ImgVectorizeTest, LineOfKnownUnits)
{
    receiveAt(400);
    const int32_t data[5] = {0, 0, 102400, 1024, 0};
    ASSERT_EQ(ReceiveVectorizerResult(1, data), 1);
    const auto* line = static_cast<const CKRVLine*>(group.At(0));
    EXPECT_NEAR(vectorizeReceiver().scale.x, 16125.98, 0.01);
    EXPECT_NEAR(line->start.x, 0.03175, 1e-9);
    EXPECT_NEAR(line->start.y, 0.03175, 1e-9);
    EXPECT_NEAR(line->end.x, 6.38175, 1e-9);
    EXPECT_NEAR(line->end.y, 0.09525, 1e-9);
}

// Arcs, circles and polylines in mm as lines are, half a pixel (0.05 mm)
// added to every point but not to radii; triangles make no entity
// but count as received; flagged kinds make none; without an active
// document nothing is made.
TEST_F(ImgVectorizeTest, OtherKinds)
{
    receiveAt(254); // 10 pixels per mm
    const double u = 10240;
    const int32_t arc[8] = {int32_t(20 * u), int32_t(30 * u), int32_t(5 * u),  int32_t(25 * u),
                            int32_t(30 * u), int32_t(20 * u), int32_t(25 * u), int32_t(0.5 * u)};
    ASSERT_EQ(ReceiveVectorizerResult(2, arc), 1);
    const auto* a = static_cast<const CKRVArc*>(group.At(0));
    EXPECT_EQ(a->GetType(), kTypeArc);
    EXPECT_NEAR(a->centre.x, 20.05, 1e-9);
    EXPECT_NEAR(a->centre.y, 30.05, 1e-9);
    EXPECT_NEAR(a->radius, 5, 1e-9);
    EXPECT_NEAR(a->start.x, 25.05, 1e-9);
    EXPECT_NEAR(a->end.y, 25.05, 1e-9);
    EXPECT_EQ(a->widthClass, 2);

    const int32_t circle[4] = {int32_t(7 * u), int32_t(8 * u), int32_t(2 * u), int32_t(2 * u)};
    ASSERT_EQ(ReceiveVectorizerResult(3, circle), 1);
    const auto* c = static_cast<const CKRVCircle*>(group.At(1));
    EXPECT_EQ(c->GetType(), kTypeCircle);
    EXPECT_NEAR(c->centre.x, 7.05, 1e-9);
    EXPECT_NEAR(c->centre.y, 8.05, 1e-9);
    EXPECT_NEAR(c->radius, 2, 1e-9);
    EXPECT_EQ(c->widthClass, 6);

    std::vector<double> poly{0.3 * u, 40000};
    for (int i = 0; i < 40000; ++i) {
        poly.push_back(i);
        poly.push_back(2 * i);
    }
    ASSERT_EQ(ReceiveVectorizerResult(5, poly.data()), 1);
    const auto* p = static_cast<const CKRVPolyLine*>(group.At(2));
    ASSERT_EQ(p->VertexCount(), 32000);
    EXPECT_NEAR(p->vertices[31999].x, 3199.95, 1e-9);
    EXPECT_NEAR(p->vertices[31999].y, 6399.85, 1e-9);
    EXPECT_EQ(p->open, 1);

    const int32_t triangle[6] = {0, 0, 1024, 0, 0, 1024};
    vectorizeReceiver().nothingReceived = 1;
    EXPECT_EQ(ReceiveVectorizerResult(4, triangle), 1);
    EXPECT_EQ(vectorizeReceiver().nothingReceived, 0);
    const int32_t dashed[5] = {0, 0, 10240, 0, 1024};
    EXPECT_EQ(ReceiveVectorizerResult(17, dashed), 0);
    EXPECT_EQ(group.Count(), 3);

    SetActiveDocumentLookup(nullptr);
    EXPECT_EQ(ReceiveVectorizerResult(1, dashed), 0);
    EXPECT_EQ(group.Count(), 3);
}

// The contour width table: the pen widths, or with type 3 the sixteen
// layer widths (odd numbers first) in mm.
TEST_F(ImgVectorizeTest, ContourWidthTable)
{
    double widths[16];
    ContourWidthTable(nullptr, widths);
    const double pens[16] = {0.15, 0.3, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(widths[i], pens[i]) << i;
    VectorizeFileSettings s;
    s.type = 3;
    s.resolution = 254;
    for (int i = 0; i < 16; ++i)
        s.layerWidths[i] = 10.0 * (i + 1) + 0.0000004; // layer width n = n mm
    ContourWidthTable(&s, widths);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(widths[i], 2 * i + 1.0) << i;
        EXPECT_EQ(widths[8 + i], 2 * i + 2.0) << i;
    }
}

// Drawn pictures through VectorizeSelection: a horizontal bar of known
// pixel ends gives one line in mm at the place drawn, a ring one circle;
// the scale follows the layer's resolution.
TEST_F(ImgVectorizeTest, DrawnPicturesAtTheirResolution)
{
    Options().Convert.deleteRaster = 0;
    for (const double dpi : {200.0, 400.0}) {
        SCOPED_TRACE(dpi);
        const double ppm = dpi / 25.4;
        BitModel m(400, 600);
        fillRect(m, 60, 98, 360, 102); // centre line y = 100, x 60 … 360
        disc(m, 450, 250, 76, 80);     // centre (450, 250), radius 78
        CKImgLayer layer;
        loadAt(layer, m, dpi);
        ASSERT_EQ(layer.SelectWholeImage(0, 1), 1);
        group.Clear();
        ASSERT_EQ(layer.VectorizeSelection(&group, 1), 1);
        EXPECT_NEAR(vectorizeReceiver().scale.x, ppm * 1024, 1e-6);

        const auto lines = entitiesOf<CKRVLine>(kTypeLine);
        const auto circles = entitiesOf<CKRVCircle>(kTypeCircle);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(group.Count(), 2);
        const double tol = 0.25 + 1 / ppm; // the ends of a stroke are within a pixel of the bar's
        const tagDVT2D a{60 / ppm, 100 / ppm}, b{360 / ppm, 100 / ppm};
        const CKRVLine& l = *lines[0];
        const bool forward = distance(l.start, a) < distance(l.start, b);
        EXPECT_LT(distance(forward ? l.start : l.end, a), tol);
        EXPECT_LT(distance(forward ? l.end : l.start, b), tol);
        EXPECT_NEAR(l.width, 5 / ppm, 1.5 / ppm);
        const CKRVCircle& c = *circles[0];
        EXPECT_LT(distance(c.centre, {450 / ppm, 250 / ppm}), 0.25);
        EXPECT_NEAR(c.radius, 78 / ppm, 0.01 * 78 / ppm);
        EXPECT_EQ(c.layer, 3);
        // Nothing erased: the raster is as drawn.
        EXPECT_EQ(whole(layer), m);
    }
}

// A bar whose end runs into a ring: the line lies on the bar's centre line
// (the middle of pixel row 100, 100.5 pixels below the picture's edge) and
// ends on the ring's (radius 78 about the middle of pixel (450, 100)), at
// either resolution, as the circle lies on its stroke.
TEST_F(ImgVectorizeTest, LinesLieOnTheirStrokesAndEndOnTheCirclesTheyMeet)
{
    Options().Convert.deleteRaster = 0;
    for (const double dpi : {200.0, 400.0}) {
        SCOPED_TRACE(dpi);
        const double ppm = dpi / 25.4;
        BitModel m(400, 600);
        fillRect(m, 60, 98, 374, 102);
        disc(m, 450, 100, 76, 80);
        CKImgLayer layer;
        loadAt(layer, m, dpi);
        ASSERT_EQ(layer.SelectWholeImage(0, 1), 1);
        group.Clear();
        ASSERT_EQ(layer.VectorizeSelection(&group, 1), 1);
        const auto lines = entitiesOf<CKRVLine>(kTypeLine);
        const auto circles = entitiesOf<CKRVCircle>(kTypeCircle);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(group.Count(), 2);
        const double pixel = 1 / ppm;
        const CKRVCircle& c = *circles[0];
        EXPECT_LT(distance(c.centre, {450.5 * pixel, 100.5 * pixel}), 0.25 * pixel);
        EXPECT_NEAR(c.radius, 78 * pixel, 0.5 * pixel);
        const CKRVLine& l = *lines[0];
        const bool forward = l.start.x < l.end.x;
        const tagDVT2D far = forward ? l.start : l.end, meeting = forward ? l.end : l.start;
        EXPECT_NEAR(far.y, 100.5 * pixel, 0.1 * pixel);
        EXPECT_NEAR(meeting.y, 100.5 * pixel, 0.1 * pixel);
        EXPECT_NEAR(far.x, 60.5 * pixel, 2.5 * pixel); // the skeleton's end, inside the bar's
        EXPECT_NEAR(distance(meeting, c.centre), c.radius, 0.5 * pixel);
    }
}

// Erasing the converted raster; an empty selection converts to nothing
// and answers 0 although the command itself succeeds.
TEST_F(ImgVectorizeTest, EraseAndEmptySelection)
{
    BitModel m(200, 300);
    fillRect(m, 20, 50, 220, 53);
    fillRect(m, 20, 150, 220, 153);
    CKImgLayer layer;
    loadAt(layer, m, 300);

    EXPECT_EQ(layer.VectorizeSelection(&group, 1), 0) << "nothing selected";
    EXPECT_EQ(group.Count(), 0);
    EXPECT_EQ(whole(layer), m);

    const gPoint p0{10, 40}, p1{230, 60};
    ASSERT_EQ(layer.SelectWindow(&p0, &p1, 0), 1);
    Options().Convert.deleteRaster = 1;
    ASSERT_EQ(layer.VectorizeSelection(&group, 1), 1);
    EXPECT_EQ(group.Count(), 1);
    EXPECT_EQ(whole(layer), windowOf(m, 0, 100, 299, 199)) << "the converted bar is erased";
}

// The interpreter's command with and without erasing, and the results
// reach the caller's callback in 1/1024 pixel.
TEST_F(ImgVectorizeTest, ConvertCommandOfTheInterpreter)
{
    static std::vector<std::vector<int32_t>> results;
    results.clear();
    BitModel m(100, 200);
    fillRect(m, 10, 40, 150, 43);
    for (const int32_t erase : {0, 1}) {
        SCOPED_TRACE(erase);
        results.clear();
        CKImgLayer layer;
        loadAt(layer, m, 200);
        ASSERT_EQ(layer.SelectWholeImage(0, 1), 1);
        layer.Preamble();
        gPoint rectify[5] = {};
        reditConvert h{};
        h.orthoTolerance = h.gridTolerance = 5;
        h.composedSegments = 1;
        h.erase = erase;
        h.function = [](int32_t kind, const int32_t* v) {
            if (kind == 1)
                results.push_back({v[0], v[1], v[2], v[3]});
        };
        h.rectifyInfo = {{}, 5, 0, rectify};
        ASSERT_EQ(RasterEdit(REDIT_CONVERT, &h), REDIT_OK);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NEAR(std::min(results[0][0], results[0][2]) / 1024.0, 10, 2);
        EXPECT_NEAR(std::max(results[0][0], results[0][2]) / 1024.0, 150, 2);
        EXPECT_NEAR(results[0][1] / 1024.0, 41.5, 1);
        EXPECT_EQ(whole(layer), erase ? BitModel(100, 200) : m);
    }
}

// Edge mode 2: the outline of the selection is converted; without erasing
// the raster stays as it was, with erasing the selection is gone and the
// interpreter's undo brings it back.
TEST_F(ImgVectorizeTest, EdgeModeConvertsTheOutline)
{
    static int lines;
    BitModel m(200, 300);
    fillRect(m, 50, 40, 249, 139);
    for (const int32_t erase : {0, 1}) {
        SCOPED_TRACE(erase);
        lines = 0;
        CKImgLayer layer;
        loadAt(layer, m, 200);
        ASSERT_EQ(layer.SelectWholeImage(0, 1), 1);
        layer.Preamble();
        gPoint rectify[1] = {};
        reditConvert h{};
        h.orthoTolerance = h.gridTolerance = 5;
        h.composedSegments = 1;
        h.promoteAlignments = 1;
        h.erase = erase;
        h.function = [](int32_t kind, const int32_t*) { lines += kind == 1; };
        h.rectifyInfo = {{}, 0, 0, rectify};
        reditEdge edge{2, &h};
        ASSERT_EQ(RasterEdit(REDIT_EDGE, &edge), REDIT_OK);
        EXPECT_GE(lines, 4) << "the four sides of the block";
        EXPECT_EQ(reditState().picking, 0);
        if (!erase) {
            EXPECT_EQ(whole(layer), m);
            continue;
        }
        EXPECT_EQ(whole(layer), BitModel(200, 300));
        ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), REDIT_OK);
        EXPECT_EQ(whole(layer), m);
    }
}

// VectorizeEdges as the "Edge" option says: 0 (and values above 1) leave
// the outline in the image; 1 converts the outline into lines.
TEST_F(ImgVectorizeTest, EdgesFollowTheEdgeOption)
{
    BitModel m(200, 300);
    fillRect(m, 50, 40, 249, 139);
    BitModel outline(200, 300);
    for (uint32_t y = 40; y <= 139; ++y)
        for (uint32_t x = 50; x <= 249; ++x)
            outline.at(x, y) = x == 50 || x == 249 || y == 40 || y == 139;
    const struct {
        int32_t edge;
        bool converts;
    } cases[] = {{0, false}, {2, false}, {1, true}};
    Options().Convert.deleteRaster = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        Options().General.edge = c.edge;
        group.Clear();
        CKImgLayer layer;
        loadAt(layer, m, 200);
        ASSERT_EQ(layer.SelectWholeImage(0, 1), 1);
        ASSERT_EQ(layer.VectorizeEdges(&group), 1);
        if (c.converts) {
            EXPECT_GE(static_cast<int>(entitiesOf<CKRVLine>(kTypeLine).size()), 4);
            EXPECT_EQ(whole(layer), m);
        } else {
            EXPECT_EQ(group.Count(), 0);
            EXPECT_EQ(whole(layer), outline);
        }
    }
}

// VectorizeLayer converts the whole image of its layer, whichever layer
// is current, and always erases what it converted; the options or the
// conversion settings choose the drawing mode alike.
TEST_F(ImgVectorizeTest, LayerConvertsItsWholeImage)
{
    BitModel m(200, 300);
    fillRect(m, 20, 50, 220, 53);
    Options().Convert.deleteRaster = 0;
    const VectorizeFileSettings settings;
    for (const VectorizeFileSettings* s :
         {&settings, static_cast<const VectorizeFileSettings*>(nullptr)}) {
        SCOPED_TRACE(s ? "settings" : "options");
        group.Clear();
        CKImgLayer drawn, other;
        loadAt(drawn, m, 300);
        loadAt(other, BitModel(100, 100), 200);
        other.Preamble();
        ASSERT_EQ(drawn.VectorizeLayer(&group, 0, s), 1);
        ASSERT_EQ(group.Count(), 1);
        EXPECT_EQ(group.At(0)->GetType(), kTypeLine);
        EXPECT_NEAR(vectorizeReceiver().scale.x, 300 / 25.4 * 1024, 1e-6);
        EXPECT_EQ(blackCount(whole(drawn)), 0u);
    }
}

// Contour mode (CnvMode 1) on a ring, a wave and a bar at 400 dpi: the ring
// and the wave become polylines whose vertices lie on their centre lines
// (within 0.25 mm), the ring's closed on itself, the bar a line along it.
// Smoothing 0 or below, from the options or a parameter file, converts as 1
// does rather than never ending.
TEST_F(ImgVectorizeTest, ContourModeMakesPolylinesOnTheStrokes)
{
    const double ppm = 400 / 25.4;
    BitModel m(300, 400);
    disc(m, 100, 100, 40, 44); // centre line radius 42
    const auto wave = [](double x) {
        return 200 + 25 * std::sin((x - 200) / 180 * 2 * std::numbers::pi);
    };
    for (double x = 200; x <= 380; x += 0.25)
        disc(m, x, wave(x), 0, 2);
    fillRect(m, 20, 260, 180, 263); // centre line y = 261.5
    // Distance in mm from the nearest centre line drawn.
    const auto off = [&](tagDVT2D p) {
        const double x = p.x * ppm, y = p.y * ppm;
        double d = std::abs(std::hypot(x - 100, y - 100) - 42);
        for (double t = 200; t <= 380; t += 0.25)
            d = std::min(d, std::hypot(x - t, y - wave(t)));
        d = std::min(d, std::hypot(x - std::clamp(x, 20.0, 180.0), y - 261.5));
        return d / ppm;
    };
    Options().Convert.mode = 1;
    Options().Convert.deleteRaster = 0;
    for (const int32_t smoothing : {5, 1, 0, -3}) {
        SCOPED_TRACE(smoothing);
        Options().Convert.smooth = smoothing;
        group.Clear();
        CKImgLayer layer;
        loadAt(layer, m, 400);
        ASSERT_EQ(layer.SelectWholeImage(0, 1), 1);
        ASSERT_EQ(layer.VectorizeSelection(&group, 1), 1);
        const auto polylines = entitiesOf<CKRVPolyLine>(kTypePolyLine);
        ASSERT_EQ(polylines.size(), 2u);
        int closed = 0;
        for (const CKRVPolyLine* p : polylines) {
            for (const tagDVT2D& v : p->vertices)
                EXPECT_LT(off(v), 0.25) << v.x * ppm << ", " << v.y * ppm;
            closed += distance(p->vertices.front(), p->vertices.back()) < 0.25;
        }
        EXPECT_EQ(closed, 1);
        const auto lines = entitiesOf<CKRVLine>(kTypeLine);
        ASSERT_EQ(lines.size(), 1u);
        const double x0 = std::min(lines[0]->start.x, lines[0]->end.x) * ppm;
        const double x1 = std::max(lines[0]->start.x, lines[0]->end.x) * ppm;
        EXPECT_NEAR(x0, 20, 0.25 * ppm);
        EXPECT_NEAR(x1, 180, 0.25 * ppm);
        EXPECT_LT(off(lines[0]->start), 0.25);
        EXPECT_LT(off(lines[0]->end), 0.25);
        EXPECT_EQ(whole(layer), m);
    }
}

// Edge conversion in contour mode converts the outline of the block (the
// interpreter's mode 3); a conversion parameter file in contour mode
// converts the whole layer, a smoothing of 0 included.
TEST_F(ImgVectorizeTest, ContourModeEdgesAndLayer)
{
    BitModel m(200, 300);
    fillRect(m, 50, 40, 249, 139);
    Options().Convert.mode = 1;
    Options().Convert.deleteRaster = 1;
    Options().General.edge = 1;
    CKImgLayer layer;
    loadAt(layer, m, 200);
    ASSERT_EQ(layer.SelectWholeImage(0, 1), 1);
    ASSERT_EQ(layer.VectorizeEdges(&group), 1);
    ASSERT_GE(group.Count(), 1);
    const double ppm = 200 / 25.4;
    // Every vertex on the outline (the block's border pixels).
    const auto onOutline = [&](tagDVT2D p) {
        const double x = p.x * ppm, y = p.y * ppm;
        const double dx = std::min(std::abs(x - 50), std::abs(x - 249));
        const double dy = std::min(std::abs(y - 40), std::abs(y - 139));
        const bool inside = x > 48 && x < 251 && y > 38 && y < 141;
        return inside && std::min(dx, dy) < 1.5;
    };
    for (int32_t i = 0; i < group.Count(); ++i) {
        const CKRsVt* e = group.At(i);
        if (e->GetType() == kTypeLine) {
            const auto* l = static_cast<const CKRVLine*>(e);
            EXPECT_TRUE(onOutline(l->start) && onOutline(l->end));
        } else {
            ASSERT_EQ(e->GetType(), kTypePolyLine);
            for (const tagDVT2D& v : static_cast<const CKRVPolyLine*>(e)->vertices)
                EXPECT_TRUE(onOutline(v)) << v.x * ppm << ", " << v.y * ppm;
        }
    }
    EXPECT_EQ(blackCount(whole(layer)), 0u) << "converted and erased";

    group.Clear();
    BitModel bar(200, 300);
    fillRect(bar, 20, 50, 220, 53);
    VectorizeFileSettings settings;
    settings.mode = 1;
    settings.smooth = 0;
    settings.maxLineWidth = 40;
    CKImgLayer drawn;
    loadAt(drawn, bar, 300);
    ASSERT_EQ(drawn.VectorizeLayer(&group, 0, &settings), 1);
    ASSERT_EQ(group.Count(), 1);
    EXPECT_EQ(group.At(0)->GetType(), kTypeLine);
    EXPECT_EQ(blackCount(whole(drawn)), 0u);
}
