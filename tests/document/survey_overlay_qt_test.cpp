// The survey overlay in pixels: the document drawn into a Qt raster
// surface, one device pixel a millimetre, the sheet's top-left at (20, 20).
// Colour entry 2, which the overlay draws in, is a colour nothing else
// uses, so its pixels are the overlay's.
#include <cmath>
#include <numbers>
#include <set>

#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "platform/qt_raster_dc.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr int32_t kW = 420, kH = 297; // the sheet, mm
constexpr DcPoint kSheet{20, 20};     // its top-left on the surface
const Color kMark = rgb(40, 0, 90);   // dark, and only the overlay's

} // namespace

class SurveyOverlay : public DocObjectTest {
protected:
    std::unique_ptr<CFsDoc> owned;

    void SetUp() override
    {
        (void)TestApplication(); // the labels' glyphs need the font database
        DocObjectTest::SetUp();
        owned = std::make_unique<CFsDoc>();
        CFsDoc& doc = *owned;
        ASSERT_TRUE(doc.AllocLayerTable());
        ASSERT_EQ(doc.Layer(0).CreateBlankImage(kW, kH, 25.4, 25.4), 1);
        ASSERT_TRUE(doc.CreateMissingLayers());
        doc.resolutionX = doc.resolutionY = 25.4;
        doc.pixelsPerMmX = doc.pixelsPerMmY = 1;
        Options().PenColorTable[2] = kMark;
    }
    void TearDown() override
    {
        owned.reset();
        DocObjectTest::TearDown();
    }

    // The document drawn as the view draws it on the screen.
    std::unique_ptr<QtRasterDC> draw()
    {
        auto dc = std::make_unique<QtRasterDC>(kW + 40, kH + 40);
        CKDrawContext ctx;
        ctx.dc = dc.get();
        ctx.page = {kSheet.x, kSheet.y, kSheet.x + kW, kSheet.y + kH};
        ctx.scaleX = ctx.scaleY = 1;
        owned->Draw(ctx);
        return dc;
    }
};

// The origin mark's arrow tips, worked out from the figure: the x arrow
// ends 86 units along the frame's x axis, the y arrow 86 units down the
// sheet unflipped and up it flipped; a quarter turn takes both round.
TEST_F(SurveyOverlay, OriginMarkPointsAlongTheFrameAxes)
{
    const struct {
        int32_t flip;
        double rotation;
        DcPoint xTip, yTip; // from the frame origin
    } cases[] = {
        {0, 0, {86, 0}, {0, 86}},
        {1, 0, {86, 0}, {0, -86}},
        {0, std::numbers::pi / 2, {0, 86}, {-86, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << c.flip << " rotation " << c.rotation);
        owned->survey.offsetX = 200;
        owned->survey.offsetY = 150;
        owned->survey.flip = c.flip;
        owned->survey.rotation = c.rotation;
        const auto dc = draw();
        const DcPoint o{kSheet.x + 200, kSheet.y + 150};
        const auto marked = [&](DcPoint d) { return dc->pixel(o.x + d.x, o.y + d.y) == kMark; };
        EXPECT_TRUE(marked(c.xTip));
        EXPECT_TRUE(marked(c.yTip));
        EXPECT_FALSE(marked({-c.xTip.x, -c.xTip.y}));
        EXPECT_FALSE(marked({-c.yTip.x, -c.yTip.y}));
        // The shaft of the y arrow, 10 units beside its axis.
        const int32_t down = c.rotation == 0 ? (c.flip ? -1 : 1) : 0;
        if (down != 0) {
            EXPECT_TRUE(marked({-10, 40 * down}));
        }
    }
}

// A 100 m grid at 1:1000 with the frame origin off the sheet: lines along
// x = 0, 100, … 400 mm and y = 0, 100, 200 mm across the whole sheet, and
// a number just right of and below each of the eight crossings inside.
TEST_F(SurveyOverlay, GridLinesAndLabelsWhereTheHandComputationPutsThem)
{
    CFsDoc& doc = *owned;
    doc.survey.offsetX = -1000; // the mark is off the surface
    doc.survey.offsetY = -1000;
    doc.survey.gridX = doc.survey.gridY = 100;
    doc.scaleNumerator = 1;
    doc.scaleDenominator = 1000;
    doc.BuildSurveyGrid();
    ASSERT_EQ(doc.surveyLabels.size(), 8u);
    const auto dc = draw();

    // Full columns and rows of the overlay's colour.
    std::set<int32_t> columns, rows;
    for (int32_t x = 0; x < kW + 40; ++x) {
        int32_t n = 0;
        for (int32_t y = 0; y < kH + 40; ++y)
            n += dc->pixel(x, y) == kMark ? 1 : 0;
        if (n >= kH)
            columns.insert(x);
    }
    for (int32_t y = 0; y < kH + 40; ++y) {
        int32_t n = 0;
        for (int32_t x = 0; x < kW + 40; ++x)
            n += dc->pixel(x, y) == kMark ? 1 : 0;
        if (n >= kW)
            rows.insert(y);
    }
    EXPECT_EQ(columns, (std::set<int32_t>{20, 120, 220, 320, 420}));
    EXPECT_EQ(rows, (std::set<int32_t>{20, 120, 220}));
    // Each line stops at the sheet's edge.
    EXPECT_EQ(dc->pixel(120, kSheet.y + kH - 1), kMark);
    EXPECT_NE(dc->pixel(120, kSheet.y + kH + 1), kMark);

    // Glyph pixels in the 24 × 16 box two pixels right of and below a
    // crossing; none beside the corner crossing, which is not labelled.
    const auto inkBelowRight = [&](int32_t x, int32_t y) {
        int32_t n = 0;
        for (int32_t dy = 2; dy < 18; ++dy)
            for (int32_t dx = 2; dx < 26; ++dx)
                n += dc->pixel(x + dx, y + dy) == kMark ? 1 : 0;
        return n;
    };
    for (int32_t j = 1; j <= 2; ++j)
        for (int32_t i = 1; i <= 4; ++i)
            EXPECT_GT(inkBelowRight(kSheet.x + 100 * i, kSheet.y + 100 * j), 4) << i << ", " << j;
    EXPECT_EQ(inkBelowRight(kSheet.x, kSheet.y), 0);
    EXPECT_EQ(inkBelowRight(kSheet.x + 100, kSheet.y), 0);
}
