// Texts in the document's 1-bit renderings (what raster saves write): with
// the screen fonts' glyph painter installed a text leaves black pixels
// inside its own box and nowhere else; without one it leaves none.
#include "entities/draw/font_table.h"
#include "entities/text.h"
#include "platform/qt_font.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

namespace {

// What a one-page raster save renders: every visible layer, fills and entities.
constexpr int32_t kAsSaved = RENDER_RASTER | RENDER_FILLS | RENDER_ENTITIES;

// The black pixels of a bottom-up 1-bit rendering, as (x, y) from the top.
std::vector<DcPoint> blackPixels(const RenderedDib& dib)
{
    const int32_t w = dib.header.width, h = dib.header.height;
    const size_t stride = size_t((w + 31) / 32) * 4;
    const uint8_t black = dib.palette[1].red == 0 ? 1 : 0;
    std::vector<DcPoint> out;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t byte = dib.bits[size_t(h - 1 - y) * stride + size_t(x / 8)];
            if (((byte >> (7 - x % 8)) & 1) == black)
                out.push_back({x, y});
        }
    return out;
}

} // namespace

class RenderGlyphs : public DocObjectTest {
protected:
    // Texts name entry 0 of the font table: the Japanese gothic face.
    void SetUp() override
    {
        (void)TestApplication();
        DocObjectTest::SetUp();
        savedFonts_ = GlobalFontTable;
        FontTableEntry e;
        e.weight = 400;
        const std::u16string_view face = u"ＭＳ ゴシック";
        std::copy(face.begin(), face.end(), e.faceName);
        GlobalFontTable.entries = {e};
    }
    void TearDown() override
    {
        (void)installGlyphPainter(nullptr);
        GlobalFontTable = savedFonts_;
        DocObjectTest::TearDown();
    }

private:
    FontTable savedFonts_;
};

TEST_F(RenderGlyphs, TextsLeavePixelsInTheirBoxOnlyWithAPainter)
{
    CFsDoc doc;
    build(doc, 400, 200); // 50.8 × 25.4 mm at 200 dpi
    auto text = std::make_unique<CKRVText>();
    text->text = u"TM図";
    text->height = 5;
    text->insert = {10, 15};
    ASSERT_NE(doc.Root().AppendEntity(std::move(text), 1), 0);
    // The cell: from the insertion point along the baseline, no character
    // wider than the height, and the height above the baseline.
    const double x0 = 10, x1 = 10 + 3 * 5, y0 = 15 - 5, y1 = 15;
    const double ppm = doc.pixelsPerMmX, slack = 0.5; // mm

    std::optional<RenderedDib> bare = doc.RenderToDib(kAsSaved, 0, 1);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(blackPixels(*bare).empty());

    const QtGlyphPainter painter;
    (void)installGlyphPainter(&painter);
    std::optional<RenderedDib> drawn = doc.RenderToDib(kAsSaved, 0, 1);
    ASSERT_TRUE(drawn);
    const std::vector<DcPoint> black = blackPixels(*drawn);
    EXPECT_GT(black.size(), 100u) << "three glyphs 5 mm high";
    for (const DcPoint& p : black) {
        EXPECT_GE(p.x, (x0 - slack) * ppm);
        EXPECT_LE(p.x, (x1 + slack) * ppm);
        EXPECT_GE(p.y, (y0 - slack) * ppm);
        EXPECT_LE(p.y, (y1 + slack) * ppm);
    }
}
