// DXF TEXT and MTEXT conversion on the operation bench's view (2 pixels a
// millimetre, the headless font model: a character half its em height
// wide, a full-width one as wide as high). Widths and placements against
// that model worked out by hand; faces against the style rules and the
// font-name map.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/fs_doc.h"
#include "entities/draw/font_table.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/dxfin/dxf_text_convert.h"
#include "operations/dxfin/font_name_list.h"
#include "platform/profile.h"
#include "platform/recording_dc.h"
#include "tests/operations/dxfin/fake_dxf_tables.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utf16_bytes.h"

namespace {

constexpr double kEps = 1e-9;

class DxfTextConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFonts_ = GlobalFontTable;
        setSettingsFolder(settings_.path());
        ASSERT_TRUE(LoadFontNameList());
    }
    void TearDown() override
    {
        setSettingsFolder({});
        GlobalFontTable = savedFonts_;
    }

    std::u16string FaceOf(const CKRVText& text) const
    {
        return std::u16string(GlobalFontTable.entries.at(size_t(text.fontIndex)).faceName);
    }
    const FontTableEntry& EntryOf(const CKRVText& text) const
    {
        return GlobalFontTable.entries.at(size_t(text.fontIndex));
    }

    OperationBench bench_;
    ScratchFolder settings_;
    FakeDxfTables tables_;

private:
    FontTable savedFonts_;
};

tagDXFTEXT Text(std::u16string text, double height)
{
    tagDXFTEXT record;
    record.text = std::move(text);
    record.height = height;
    record.widthFactor = 1;
    return record;
}

// The model's width of n half-width characters at a text height of h mm:
// the font is trunc(2h + 0.5) pixels high, each character half that.
double ModelWidth(int n, double h)
{
    const int pixels = int(2 * h + 0.5);
    return n * (pixels / 2) / 2.0;
}

TEST_F(DxfTextConvert, TextHeightWidthAndDirection)
{
    struct Case {
        const char* name;
        tagDXFTEXT record;
        double mapRotation, scale;
        int adjust;
        std::u16string text;
        double height, width;
        tagDVT2D dir;
    };
    tagDXFTEXT turned = Text(u"abc", 5);
    turned.rotation = 30;
    tagDXFTEXT narrow = Text(u"abc", 5);
    narrow.widthFactor = 0.8;
    const Case cases[] = {
        {"plain", Text(u"abc", 5), 0, 1, 0, u"abc", 5, ModelWidth(3, 5), {1, 0}},
        {"scaled", Text(u"abc", 5), 0, 2, 0, u"abc", 10, ModelWidth(3, 10), {1, 0}},
        // "%%d" is a degree sign in every program that shows the file.
        {"percent codes decoded",
         Text(u"%%d%%c%%p%%%", 5),
         0,
         1,
         0,
         u"°φ±\uFF05",
         5,
         ModelWidth(3, 5) + 5,
         {1, 0}},
        {"full width", Text(u"\u3042\u3044", 5), 0, 1, 0, u"\u3042\u3044", 5, 10, {1, 0}},
        {"turned twice", turned, 60, 1, 0, u"abc", 5, ModelWidth(3, 5), {0, -1}},
        {"width factor ignored", narrow, 0, 1, 0, u"abc", 5, ModelWidth(3, 5), {1, 0}},
        {"width adjustment", narrow, 0, 1, 1, u"abc", 5.2, ModelWidth(3, 5.2), {1, 0}},
        // Taller than 10000 mm: the font stops there, the text does not.
        {"20000 mm", Text(u"abc", 20000), 0, 1, 0, u"abc", 20000, 30000, {1, 0}},
        {"1e12 mm", Text(u"abc", 1e12), 0, 1, 0, u"abc", 1e12, 1.5e12, {1, 0}},
        // Below a pixel: the proportions of the model at its own size.
        {"0.1 mm", Text(u"abc", 0.1), 0, 1, 0, u"abc", 0.1, 0.15, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfConversion conversion = MakeConversion(tables_);
        conversion.map = {c.mapRotation, c.scale, {0, 0}};
        conversion.textWidthAdjust = c.adjust;
        DxfTextMeasure measure(&bench_.View());
        ASSERT_DOUBLE_EQ(measure.PixelsPerMm(), 2);
        auto text = ConvertDxfText(c.record, conversion, measure);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, c.text);
        EXPECT_NEAR(text->height, c.height, kEps * c.height);
        EXPECT_NEAR(text->textWidth, c.width, kEps * c.width);
        EXPECT_NEAR(text->dir.x, c.dir.x, kEps);
        EXPECT_NEAR(text->dir.y, c.dir.y, kEps);
        EXPECT_EQ(text->layer, 5);
        EXPECT_EQ(text->pen, 105);
        EXPECT_EQ(FaceOf(*text), u"ＭＳ ゴシック");
    }
}

TEST_F(DxfTextConvert, FontHeightStopsAtTenMetres)
{
    EXPECT_EQ(DxfFontHeightPixels(5, 2), 10);
    EXPECT_EQ(DxfFontHeightPixels(5.2, 2), 10);
    EXPECT_EQ(DxfFontHeightPixels(5.3, 2), 11);
    EXPECT_EQ(DxfFontHeightPixels(20000, 2), DxfFontHeightPixels(10000, 2));
    EXPECT_EQ(DxfFontHeightPixels(10000, 2), 20000);
    EXPECT_EQ(DxfFontHeightPixels(0.2, 2), 0);
    EXPECT_EQ(DxfFontHeightPixels(-5, 2), 0);
    EXPECT_EQ(DxfFontHeightPixels(10000, 1e9), 2147483647);
}

TEST_F(DxfTextConvert, InsertionPointByTheSheetMap)
{
    DxfConversion conversion = MakeConversion(tables_);
    conversion.map = {90, 2, {1, 1}};
    DxfTextMeasure measure(&bench_.View());
    tagDXFTEXT record = Text(u"x", 5);
    record.insertion = {11, 1, 0};
    auto text = ConvertDxfText(record, conversion, measure);
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->insert.x, 0, kEps);
    EXPECT_NEAR(text->insert.y, -20, kEps);
}

TEST_F(DxfTextConvert, FacesFromTextStyles)
{
    auto style = [](std::u16string name, std::u16string file, std::u16string face) {
        tagDXFSTYLE s;
        s.name = std::move(name);
        s.fontFile = std::move(file);
        s.trueTypeFace = std::move(face);
        return s;
    };
    tables_.styles = {
        style(u"SHAPES", u"romans.shx", u""),
        style(u"TTF", u"Arial.TTF", u""),
        style(u"TTC", u"msmincho.ttc", u""),
        style(u"MAPPED", u"whatever.shx", u"MSMINCHO.TTF"),
        style(u"UNMAPPED", u"arial.ttf", u"Arial"),
        style(u"EMPTY", u"", u""),
    };
    const struct {
        std::u16string style;
        std::u16string face;
    } cases[] = {
        {u"SHAPES", u"ＭＳ ゴシック"},   {u"TTF", u"Arial"},
        {u"TTC", u"msmincho"},           {u"MAPPED", u"ＭＳ 明朝"},
        {u"UNMAPPED", u"ＭＳ ゴシック"}, {u"EMPTY", u"ＭＳ ゴシック"},
        {u"MISSING", u"ＭＳ ゴシック"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DxfStyleFace(tables_, c.style), c.face);
        DxfConversion conversion = MakeConversion(tables_);
        DxfTextMeasure measure(&bench_.View());
        tagDXFTEXT record = Text(u"x", 5);
        record.styleName = c.style;
        auto text = ConvertDxfText(record, conversion, measure);
        ASSERT_TRUE(text);
        EXPECT_EQ(FaceOf(*text), c.face);
        EXPECT_EQ(EntryOf(*text).weight, 400);
        EXPECT_EQ(EntryOf(*text).charSet, 1);
    }
}

TEST_F(DxfTextConvert, MtextFontCodeThroughTheMap)
{
    std::ofstream(settings_ / "FontName.Lst", std::ios::binary)
        << Utf16Bytes(u"msgothic.ttc,ＭＳ ゴシック,128\r\n");
    ASSERT_TRUE(LoadFontNameList());
    DxfConversion conversion = MakeConversion(tables_);
    DxfTextMeasure measure(&bench_.View());
    const struct {
        std::u16string contents;
        std::u16string text, face;
        int32_t weight;
        uint8_t italic;
    } cases[] = {
        {u"{\\Fmsgothic|b1|i0;abc}", u"abc", u"ＭＳ ゴシック", 700, 0},
        {u"{\\fCourier|b0|i1;abc}", u"abc", u"Courier", 400, 1},
        {u"%%d", u"\u00B0", u"ＭＳ ゴシック", 400, 0},
    };
    for (const auto& c : cases) {
        tagDXFMTEXT record;
        record.contents = c.contents;
        record.height = 5;
        auto text = ConvertDxfMtext(record, conversion, measure);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, c.text);
        EXPECT_EQ(FaceOf(*text), c.face);
        EXPECT_EQ(EntryOf(*text).weight, c.weight);
        EXPECT_EQ(EntryOf(*text).italic, c.italic);
    }
}

// "ab" at 5 mm: 5 mm wide, one line 5 mm high; two lines make a block
// of 2 × 5 × 1.3 mm. The insertion point moves from the attachment point
// to the bottom left of the block, in sheet axes.
TEST_F(DxfTextConvert, MtextAttachmentPoints)
{
    const struct {
        int attachment;
        std::u16string contents;
        double dx, dy;
    } cases[] = {
        {1, u"ab", 0, 5},       {2, u"ab", -2.5, 5},        {3, u"ab", -5, 5},
        {4, u"ab", 0, 2.5},     {5, u"ab", -2.5, 2.5},      {6, u"ab", -5, 2.5},
        {7, u"ab", 0, 0},       {8, u"ab", -2.5, 0},        {9, u"ab", -5, 0},
        {1, u"ab\\Pcd", 0, 13}, {5, u"ab\\Pcd", -2.5, 6.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attachment);
        DxfConversion conversion = MakeConversion(tables_);
        conversion.map = {0, 1, {0, 0}};
        DxfTextMeasure measure(&bench_.View());
        tagDXFMTEXT record;
        record.contents = c.contents;
        record.height = 5;
        record.insertion = {10, 20, 0};
        record.attachment = c.attachment;
        auto text = ConvertDxfMtext(record, conversion, measure);
        ASSERT_TRUE(text);
        EXPECT_NEAR(text->textWidth, 5, kEps);
        EXPECT_NEAR(text->insert.x, 10 + c.dx, kEps);
        EXPECT_NEAR(text->insert.y, -20 + c.dy, kEps);
    }
}

// A column width (group 41) wraps each paragraph into lines at it: at
// 2.5 mm a character is 1 mm wide, so a 20 mm column holds 20 of them; a
// word wider than the column stands alone. The width follows the scale as
// the height does. Without one a paragraph stays one line.
TEST_F(DxfTextConvert, MtextWrapsAtItsColumnWidth)
{
    const std::u16string contents =
        u"alpha beta gamma delta epsilon zeta eta theta\\Pabcdefghijklmnopqrstuvwxyz x";
    const struct {
        double scale, height, column;
        std::u16string expected;
    } cases[] = {
        {1, 2.5, 20,
         u"alpha beta gamma\r\ndelta epsilon zeta\r\neta theta\r\n"
         u"abcdefghijklmnopqrstuvwxyz\r\nx"},
        {2, 1.25, 10,
         u"alpha beta gamma\r\ndelta epsilon zeta\r\neta theta\r\n"
         u"abcdefghijklmnopqrstuvwxyz\r\nx"},
        {1, 2.5, 0,
         u"alpha beta gamma delta epsilon zeta eta theta\r\nabcdefghijklmnopqrstuvwxyz x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", column " << c.column);
        DxfConversion conversion = MakeConversion(tables_);
        conversion.map = {0, c.scale, {0, 0}};
        DxfTextMeasure measure(&bench_.View());
        tagDXFMTEXT record;
        record.contents = contents;
        record.height = c.height;
        record.columnWidth = c.column;
        auto text = ConvertDxfMtext(record, conversion, measure);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, c.expected);
    }
}

// The model's metrics, counting the characters measured.
class CountingMetrics : public FontMetricsProvider {
public:
    TextMetrics metrics(const LogFont& font) const override
    {
        return modelFontMetrics().metrics(font);
    }
    std::vector<int32_t> charWidths(const LogFont& font, std::u16string_view text) const override
    {
        measured += text.size();
        return modelFontMetrics().charWidths(font, text);
    }
    int32_t textWidth(const LogFont& font, std::u16string_view text) const override
    {
        measured += text.size();
        return modelFontMetrics().textWidth(font, text);
    }
    mutable size_t measured = 0;
};

// A headless window whose client contexts measure with CountingMetrics.
class CountingWindow : public RecordingViewWindow {
public:
    std::unique_ptr<DeviceContext> ClientDC() const override
    {
        return std::make_unique<RecordingDC>(ScreenCaps(), metrics);
    }
    CountingMetrics metrics;
};

// Words of 1 to 7 letters wrapped at 20 mm (2.5 mm high: a character is
// 1 mm) against greedy filling worked out on character counts, and at a
// column wider than the text. A text of twice the words costs about twice
// the measuring, however many words a line holds: measuring the growing
// line at each word made a single long line cost its square.
TEST_F(DxfTextConvert, MtextWrappingMeasuresInProportionToTheText)
{
    CountingWindow window;
    window.client = OperationBench::kClient;
    CFsView view(bench_.Document(), window);
    view.OnInitialUpdate();
    for (const double column : {20.0, 1e9}) {
        size_t measured[2] = {};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(testing::Message() << "column " << column << ", round " << k);
            const int words = 3000 << k;
            std::u16string contents, expected, line;
            for (int i = 0; i < words; ++i) {
                const std::u16string word(size_t(i % 7 + 1), char16_t(u'a' + i % 26));
                contents += (i ? u" " : u"") + word;
                if (line.empty()) {
                    line = word;
                } else if (double(line.size() + 1 + word.size()) <= column) {
                    line += u" " + word;
                } else {
                    expected += line + u"\r\n";
                    line = word;
                }
            }
            expected += line;
            DxfConversion conversion = MakeConversion(tables_);
            DxfTextMeasure measure(&view);
            ASSERT_DOUBLE_EQ(measure.PixelsPerMm(), 2);
            tagDXFMTEXT record;
            record.contents = contents;
            record.height = 2.5;
            record.columnWidth = column;
            window.metrics.measured = 0;
            auto text = ConvertDxfMtext(record, conversion, measure);
            measured[k] = window.metrics.measured;
            ASSERT_TRUE(text);
            EXPECT_TRUE(text->text == expected);
        }
        EXPECT_LT(double(measured[1]), 2.5 * double(measured[0])) << "column " << column;
    }
}

// A TEXT hangs on its alignment point (group 11) as groups 72 and 73 say:
// "ab" at 5 mm is 5 mm wide, so a centred text starts 2.5 mm before the
// point, a top-aligned one 5 mm below it. Turned, the same offsets run
// along the text's own axes. "Aligned" and "fit" run from the insertion
// point towards the alignment point.
TEST_F(DxfTextConvert, TextPlacedByItsAlignment)
{
    const struct {
        const char* name;
        int h, v;
        double rotation;
        tagDVT2D insert, dir; // on the sheet
    } cases[] = {
        {"left baseline", 0, 0, 0, {10, -20}, {1, 0}},
        {"centre", 1, 0, 0, {47.5, -40}, {1, 0}},
        {"right", 2, 0, 0, {45, -40}, {1, 0}},
        {"middle", 4, 0, 0, {47.5, -37.5}, {1, 0}},
        {"top left", 0, 3, 0, {50, -35}, {1, 0}},
        {"middle centre", 1, 2, 0, {47.5, -37.5}, {1, 0}},
        {"bottom right", 2, 1, 0, {45, -40}, {1, 0}},
        {"top right, turned 90", 2, 3, 90, {55, -35}, {0, -1}},
        {"aligned", 3, 0, 0, {10, -20}, {2 / std::sqrt(5.0), -1 / std::sqrt(5.0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DxfConversion conversion = MakeConversion(tables_);
        conversion.map = {0, 1, {0, 0}};
        DxfTextMeasure measure(&bench_.View());
        tagDXFTEXT record = Text(u"ab", 5);
        record.insertion = {10, 20, 0};
        record.alignmentPoint = {50, 40, 0};
        record.horizontalAlignment = c.h;
        record.verticalAlignment = c.v;
        record.rotation = c.rotation;
        auto text = ConvertDxfText(record, conversion, measure);
        ASSERT_TRUE(text);
        EXPECT_NEAR(text->textWidth, 5, kEps);
        EXPECT_NEAR(text->insert.x, c.insert.x, kEps);
        EXPECT_NEAR(text->insert.y, c.insert.y, kEps);
        EXPECT_NEAR(text->dir.x, c.dir.x, kEps);
        EXPECT_NEAR(text->dir.y, c.dir.y, kEps);
    }
}

TEST_F(DxfTextConvert, MtextDirectionAndLayers)
{
    tables_.AddLayer(u"0");
    tables_.AddLayer(u"OFF", -1);
    DxfConversion conversion = MakeConversion(tables_);
    conversion.map = {90, 1, {0, 0}};
    conversion.target.layerAssignment = 0;
    DxfTextMeasure measure(&bench_.View());
    tagDXFMTEXT record;
    record.contents = u"x";
    record.height = 5;
    record.layer = u"0";
    record.rotation = 90;
    auto text = ConvertDxfMtext(record, conversion, measure);
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->dir.x, -1, kEps);
    EXPECT_NEAR(text->dir.y, 0, kEps);
    EXPECT_EQ(text->layer, 0);
    EXPECT_EQ(text->pen, 100);
    // A direction vector stands for the rotation.
    record.rotation = 0;
    record.directionX = 0;
    record.directionY = -2;
    text = ConvertDxfMtext(record, conversion, measure);
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->dir.x, 1, kEps);
    EXPECT_NEAR(text->dir.y, 0, kEps);
    record.layer = u"OFF";
    EXPECT_FALSE(ConvertDxfMtext(record, conversion, measure));
}

// The document's side of a conversion: its layers' pens by index, its
// active layer, and the line type new entities take.
TEST_F(DxfTextConvert, LayerTargetOfADocument)
{
    CFsDoc& doc = bench_.Document();
    ASSERT_TRUE(doc.AllocLayerTable());
    doc.Layer(0).colorIndex = 4;
    doc.Layer(254).colorIndex = 280;
    doc.activeLayer = 7;
    Options().MparamDrawSettings.lineType = 2;
    const DxfLayerTarget target = DxfLayerTargetOf(doc);
    Options().MparamDrawSettings.lineType = 0;
    EXPECT_EQ(target.activeLayer, 7);
    EXPECT_EQ(target.chosenLayer, 8);
    ASSERT_EQ(target.layerPens.size(), 255u);
    EXPECT_EQ(target.layerPens[0], 4);
    EXPECT_EQ(target.layerPens[254], 280);
    EXPECT_EQ(target.defaultLineType, 2);
    EXPECT_EQ(target.layerAssignment, 1);
    EXPECT_EQ(target.skipHidden, 1);
}

TEST_F(DxfTextConvert, NoViewNoWidth)
{
    DxfConversion conversion = MakeConversion(tables_);
    DxfTextMeasure measure(nullptr);
    auto text = ConvertDxfText(Text(u"abc", 5), conversion, measure);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textWidth, 0);
    EXPECT_EQ(text->height, 5);
}

} // namespace
