// The owner-drawn pickers drawn offscreen into a raster context and read
// back as pixels. The palette is made up so every colour names its index;
// the expected colour of each probed pixel is worked out by hand from the
// layout (cell sizes, grid lines, gaps, swatches, frames).
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/colour_controls.h"
#include "dialogs/model/layer_combo.h"
#include "environment/option_values.h"
#include "platform/qt_raster_dc.h"
#include "support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// Index i shows (i mod 256, i / 256, 50).
Color MadeUp(int32_t i)
{
    return rgb(uint8_t(i & 0xFF), uint8_t(i >> 8), 50);
}

Color Inverse(Color c)
{
    return ~c & 0x00FFFFFF;
}

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);

struct Probe {
    int32_t x, y;
    Color expected;
};

class PickerPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)TestApplication(); // text needs the font database
        ResetOptionValues();
        for (size_t i = 0; i < Options().PenColorTable.size(); ++i)
            Options().PenColorTable[i] = MadeUp(int32_t(i));
        SharedRecentColours() = RecentColours{};
    }
    void TearDown() override { ResetOptionValues(); }

    static void ExpectProbes(const QtRasterDC& dc, const std::vector<Probe>& probes)
    {
        for (const Probe& p : probes)
            EXPECT_EQ(dc.pixel(p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
    }
};

} // namespace

TEST_F(PickerPixels, PaletteGridCellsGridLinesGapsAndMarker)
{
    CBtnColorPal grid(CBtnColorPal::kGrid);
    const DcSize size = grid.Layout({508, 122}); // cells 20 × 11
    ASSERT_EQ(size, (DcSize{508, 122}));
    grid.Mark(39); // column 0, row 0 (shade 8)
    QtRasterDC dc(size.cx, size.cy, rgb(1, 2, 3));
    grid.Draw(dc, size);
    const Color face = SysColour::kButtonFace;
    ExpectProbes(dc, {
                         {5, 5, MadeUp(39)},          // inside the marker
                         {19, 5, face},               // right grid line of the cell
                         {5, 10, face},               // bottom grid line
                         {2, 2, Inverse(MadeUp(39))}, // marker ring, 2 in
                         {16, 7, Inverse(MadeUp(39))},
                         {1, 1, MadeUp(39)},  // between cell edge and marker
                         {17, 5, MadeUp(39)}, // right of the marker ring
                         {25, 5, MadeUp(49)}, // column 1, row 0
                         {5, 12, MadeUp(37)}, // row 1: shade 6
                         {5, 50, MadeUp(31)}, // row 4: shade 0
                         {5, 60, face},       // the 12-pixel gap
                         {5, 70, MadeUp(32)}, // row 5: shade 1, 12 lower
                         {465, 115, MadeUp(31 + 230 + 9)},
                         {483, 40, face}, // between grid and user column
                         {490, 20, face}, // above the user column's cells
                         {490, 36, MadeUp(271)},
                         {490, 115, MadeUp(30)},
                     });
}

TEST_F(PickerPixels, MiddleGreyCellGetsAWhiteMarker)
{
    Options().PenColorTable[16] = rgb(128, 127, 128);
    CBtnColorPal row(CBtnColorPal::kFixedRow);
    row.Layout({160, 18}); // cells 20 × 18
    row.Mark(7);           // cell 7: colour 16
    QtRasterDC dc(160, 18);
    row.Draw(dc, {160, 18});
    // Cell 7 spans x 140 … 159; marker ring from (142, 2) to (156, 14).
    ExpectProbes(dc, {{142, 2, kWhite},
                      {150, 14, kWhite},
                      {150, 8, rgb(128, 127, 128)},
                      {159, 8, SysColour::kButtonFace},
                      {10, 8, MadeUp(0)},
                      {30, 8, MadeUp(2)}});
}

TEST_F(PickerPixels, ColourBoxFixedRecentAndChooseItems)
{
    CkColorComboBox box;
    box.FillColours(0, 0, false);
    const DcRect item{0, 0, 60, 18};
    {
        // Fixed item 1 (red, 2): a black-outlined box 3 in and 4 down.
        QtRasterDC dc(60, 18, rgb(9, 9, 9));
        box.DrawItem(dc, {1, item});
        ExpectProbes(dc, {{1, 1, kWhite},
                          {3, 4, kBlack},
                          {56, 13, kBlack},
                          {57, 13, kWhite},
                          {30, 9, MadeUp(2)},
                          {4, 5, MadeUp(2)}});
    }
    {
        // A recent colour with its own RGB: a 14-pixel swatch at (2, 2).
        SharedRecentColours().entries[0] = {200, kExplicitRgb | int32_t(rgb(10, 20, 30))};
        QtRasterDC dc(60, 18);
        box.DrawItem(dc, {16, item});
        ExpectProbes(dc, {{2, 2, kBlack}, {15, 15, kBlack}, {8, 8, rgb(10, 20, 30)}});
    }
    {
        // "色選択...": light cyan swatch, squares of (14 - 4) / 2 = 5 from (4, 4).
        QtRasterDC dc(60, 18);
        box.DrawItem(dc, {23, item});
        ExpectProbes(dc, {{3, 12, rgb(128, 255, 255)},
                          {4, 4, rgb(179, 0, 0)},
                          {8, 8, rgb(179, 0, 0)},
                          {9, 4, rgb(0, 179, 0)},
                          {13, 8, rgb(0, 179, 0)},
                          {9, 9, rgb(0, 0, 179)},
                          {13, 13, rgb(0, 0, 179)},
                          {4, 9, rgb(128, 255, 255)}});
    }
    {
        // The focus frame: every other pixel of the ring.
        QtRasterDC dc(60, 18);
        box.DrawItem(dc, {0, item, ComboDrawItem::Action::Entire, true, true});
        ExpectProbes(dc, {{0, 0, kBlack},
                          {1, 0, kWhite},
                          {2, 0, kBlack},
                          {59, 1, kBlack},
                          {0, 17, kWhite},
                          {1, 1, kWhite}});
    }
}

TEST_F(PickerPixels, LayerItemSquareAndFrames)
{
    const std::vector<LayerEntry> layers = {{u"L0", 5}, {u"L1", 100}};
    CLayerComboBox box("layer");
    box.FillLayers(&layers);
    QtRasterDC dc(100, 20, rgb(9, 9, 9));
    box.DrawItem(dc, {1, {0, 0, 100, 20}, ComboDrawItem::Action::Entire, true, true});
    // Content 2 in: black 16-pixel square at (2, 2), the colour 1 in.
    ExpectProbes(dc, {{0, 0, kFrameBlue},
                      {99, 19, kFrameBlue},
                      {1, 1, rgb(9, 9, 9)},
                      {2, 2, kBlack},
                      {17, 17, kBlack},
                      {3, 3, MadeUp(100)},
                      {16, 16, MadeUp(100)},
                      {10, 10, MadeUp(100)}});
    // Neither selected nor focused: the rings take the window colour.
    QtRasterDC plain(100, 20, rgb(9, 9, 9));
    box.DrawItem(plain, {0, {0, 0, 100, 20}});
    ExpectProbes(plain, {{0, 0, kWhite}, {50, 19, kWhite}, {10, 10, MadeUp(5)}});
}

TEST_F(PickerPixels, LineTypeItemsDrawTheirPenStyleAcrossTheMiddle)
{
    CLTypeComboBox box;
    box.FillLineTypes(5, 0);
    // Rect 60 × 12: content (2, 2)-(58, 10), line at y 6 from x 10 to 50.
    std::vector<int> blacks;
    for (int32_t type = 0; type < 5; ++type) {
        QtRasterDC dc(60, 12);
        box.DrawItem(dc, {type, {0, 0, 60, 12}});
        int count = 0;
        for (int32_t x = 0; x < 60; ++x)
            for (int32_t y = 2; y < 10; ++y)
                if (dc.pixel(x, y) == kBlack) {
                    EXPECT_EQ(y, 6) << type;
                    EXPECT_TRUE(x >= 10 && x < 50) << type << " x " << x;
                    ++count;
                }
        EXPECT_EQ(dc.pixel(10, 6), kBlack) << type;
        blacks.push_back(count);
    }
    EXPECT_EQ(blacks[0], 40); // solid
    for (int32_t type = 1; type < 5; ++type) {
        EXPECT_GT(blacks[size_t(type)], 0) << type;
        EXPECT_LT(blacks[size_t(type)], 40) << type;
    }
}
