// Dimension text measurement with the arithmetic font model, against
// extents worked by hand, and the text box and fonts built from them.
//
// The model: a font of em height E is E high and E / 2 wide per
// half-width character (E for a full-width one), or its own width when it
// sets one. Measuring makes the full height h 20 units, so with h = 4 mm
// (s = 0.2 mm per unit) a plain half-width character is 10 units = 2 mm,
// a character at half size 5 units = 1 mm, and an italic one adds
// 20 / 3 = 6 units, a bold one 1 unit.
#include "entities/dimensions/dim_text_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dim_fixture.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/face_names.h"
#include "platform/recording_dc.h"
#include "platform/text.h"

namespace {

class DimMeasure : public DimTest {
protected:
    void SetUp() override
    {
        DimTest::SetUp();
        setScreenDevice(DeviceCaps{}, modelFontMetrics());
        savedNames_ = FontNameList;
    }
    void TearDown() override
    {
        FontNameList = savedNames_;
        DimTest::TearDown();
    }

private:
    FaceNameList savedNames_;
};

CMxFont Font4(uint8_t flags = 0)
{
    CMxFont f;
    f.m_dHeight = 4;
    f.m_dWidth = 4;
    f.m_dYInc = 1;
    f.m_bFontFlags = flags;
    return f;
}

constexpr uint32_t kHalfRatios = 50 | (50 << 8); // decimal part and stack at 50 %
constexpr uint32_t kDefaultRatios = 100 | (50 << 8);
constexpr uint8_t kBold = 0x01, kItalic = 0x02;
const double kOverMark = 4.0 * 37 / 236 * 0.5;

} // namespace

TEST_F(DimMeasure, ExtentsOfMarkedTexts)
{
    struct Case {
        const char* what;
        std::u16string text;
        uint8_t flags;
        uint32_t ratios;
        int decimal;
        int arcOver;
        DimTextExtent e; // total height, width, extra above, over mark, under gap
        double cells;
    };
    const Case cases[] = {
        {"empty", u"", 0, kDefaultRatios, 1, 1, {0, 0, 0, 0, 0}, 0},
        {"plain", u"12.5", 0, kDefaultRatios, 0, 1, {4, 8, 0, 0, 0}, 4},
        // "." and "5" at half size: 2 + 2 + 1 + 1
        {"decimal part", u"12.5", 0, kHalfRatios, 1, 1, {4, 6, 0, 0, 0}, 4},
        {"decimal switch off", u"12.5", 0, kHalfRatios, 0, 1, {4, 8, 0, 0, 0}, 4},
        // a non-digit after the decimals returns to the base font
        {"after the decimals", u"1.5mm", 0, kHalfRatios, 1, 1, {4, 8, 0, 0, 0}, 5},
        {"reduced run", u"\uE087ab\uE088c", 0, kHalfRatios, 1, 1, {4, 4, 0, 0, 0}, 5},
        // two lines: 2h + gap high, as wide as the longer
        {"two lines", u"ab\r\ncde", 0, kDefaultRatios, 1, 1, {9, 6, 0, 0, 0}, 3},
        {"line break mark", u"abcd\uE084e", 0, kDefaultRatios, 1, 1, {9, 8, 0, 0, 0}, 4},
        // stacked pair: extra = (2h + gap) 0.5 - h = 0.5; "10" then 4 small
        {"stack",
         u"10\uE082+0.1\uE085-0.2\uE086",
         0,
         kDefaultRatios,
         1,
         1,
         {4.5, 8, 0.5, 0, 0},
         13},
        {"longer lower part",
         u"10\uE082+0.1\uE085-0.25\uE086",
         0,
         kDefaultRatios,
         1,
         1,
         {4.5, 9, 0.5, 0, 0},
         14},
        {"stack then text",
         u"10\uE082+0.1\uE085-0.2\uE086mm",
         0,
         kDefaultRatios,
         1,
         1,
         {4.5, 12, 0.5, 0, 0},
         15},
        // superscript: (h - 2) 0.5 + 2 - h < 0 adds nothing
        {"superscript", u"2\uE0903\uE086", 0, kDefaultRatios, 1, 1, {4, 3, 0, 0, 0}, 4},
        // italic: 16 units a cell, c = 3.2, width c + 4c / 1.3
        {"italic", u"abcde", kItalic, kDefaultRatios, 1, 1, {4, 3.2 + 4 * 3.2 / 1.3, 0, 0, 0}, 5},
        // italic from a double-width character: (26 + 16 + 16) units over
        // 4 cells, c = 2.9, width 2c + 2c / 1.3
        {"italic wide first",
         u"\u570Bab",
         kItalic,
         kDefaultRatios,
         1,
         1,
         {4, 5.8 + 5.8 / 1.3, 0, 0, 0},
         4},
        {"bold", u"ab", kBold, kDefaultRatios, 1, 1, {4, 4.4, 0, 0, 0}, 2},
        {"overline", u"\uE089ab\uE08C", 0, kDefaultRatios, 1, 1, {4.5, 4, 0.5, kOverMark, 0}, 4},
        {"box", u"\uE08Fab\uE08C", 0, kDefaultRatios, 1, 1, {4.5, 4, 0.5, kOverMark, 0}, 4},
        // a mark on a later line needs room but adds no height above
        {"overline on line 2",
         u"ab\n\uE089cd\uE08C",
         0,
         kDefaultRatios,
         1,
         1,
         {9, 4, 0, kOverMark, 0},
         4},
        {"underline", u"\uE08Aab\uE08C", 0, kDefaultRatios, 1, 1, {4, 4, 0, 0, 0.5}, 4},
        {"arc over the text",
         u"\uE08E12\uE08C",
         0,
         kDefaultRatios,
         1,
         1,
         {4.5, 4, 0.5, kOverMark, 0},
         4},
        // the arc-length mark as a cell of its own: one "國", 4 mm
        {"arc mark cell", u"\uE08E12", 0, kDefaultRatios, 1, 0, {4, 8, 0, 0, 0}, 3},
        // line breaks only: no cells, no width, three lines high
        {"breaks only", u"\r\n\n", 0, kDefaultRatios, 1, 1, {14, 0, 0, 0, 0}, 0},
        {"breaks only italic", u"\r\n\n", kItalic, kDefaultRatios, 1, 1, {14, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        DimTextExtent e;
        const double cells =
            MeasureDimText(0, c.text, Font4(c.flags), u"F", c.ratios, e, c.decimal, 0, c.arcOver);
        EXPECT_DOUBLE_EQ(cells, c.cells) << c.what;
        EXPECT_NEAR(e.totalHeight, c.e.totalHeight, 1e-9) << c.what;
        EXPECT_NEAR(e.width, c.e.width, 1e-9) << c.what;
        EXPECT_NEAR(e.extraAbove, c.e.extraAbove, 1e-9) << c.what;
        EXPECT_NEAR(e.overMarkHeight, c.e.overMarkHeight, 1e-9) << c.what;
        EXPECT_NEAR(e.underMarkGap, c.e.underMarkGap, 1e-9) << c.what;
    }
}

TEST_F(DimMeasure, HeightsThatCannotBeMeasuredGiveNothing)
{
    for (double h : {0.0, -4.0, std::nan("")}) {
        CMxFont f = Font4();
        f.m_dHeight = h;
        DimTextExtent e;
        e.width = 99;
        EXPECT_EQ(MeasureDimText(0, u"ab", f, u"F", kDefaultRatios, e, 1, 1, 1), 0.0) << h;
        EXPECT_EQ(e.width, 0.0);
        EXPECT_EQ(e.totalHeight, 0.0);
    }
}

TEST_F(DimMeasure, WidthOptionAndSpacing)
{
    CMxFont f = Font4();
    f.m_dWidth = 2; // 10 units, made 5 wide: 1 mm a character
    DimTextExtent e;
    MeasureDimText(0, u"ab", f, u"F", kDefaultRatios, e, 1, 1, 1);
    EXPECT_DOUBLE_EQ(e.width, 2.0);
    MeasureDimText(0, u"ab", f, u"F", kDefaultRatios, e, 1, 0, 1);
    EXPECT_DOUBLE_EQ(e.width, 4.0);
    // the character spacing between the two, as the renderer sets it
    f.m_dXInc = 1;
    MeasureDimText(0, u"ab", f, u"F", kDefaultRatios, e, 1, 0, 1);
    EXPECT_DOUBLE_EQ(e.width, 5.0);
    f.m_dXInc = 0;

    // through the option values: width option and unit word bit 31
    Options().CharWidthOption = 1;
    MeasureDimTextExtent(0, u"ab", f, e);
    EXPECT_DOUBLE_EQ(e.width, 2.0);
    Options().DimSettingsFlags |= 0x80000000u;
    MeasureDimTextExtent(0, u"\uE08Eab", f, e);
    EXPECT_DOUBLE_EQ(e.width, 4.0); // a 2 mm mark cell and two 1 mm characters
    EXPECT_DOUBLE_EQ(e.overMarkHeight, 0.0);
}

TEST_F(DimMeasure, CharacterSpacingAsTheRendererSetsIt)
{
    // 2 mm characters, spacing 1.5 mm between glyphs of full size and rD
    // times that between reduced decimals; none after the decimal point,
    // after U+E080 or after a line's last glyph.
    constexpr uint32_t kRatios = 50 | (50 << 8);
    const double rD = 0.5;
    struct Case {
        std::u16string text;
        double added; // spacings, in units of the full spacing
    } const cases[] = {
        {u"a", 0},           {u"ab", 1},  {u"abc", 2},       {u"a\uE080bc", 2},
        {u"ab\uE084abc", 2}, {u"1.5", 1}, {u"1.25", 1 + rD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " characters");
        CMxFont f = Font4();
        DimTextExtent plain, spaced;
        MeasureDimText(0, c.text, f, u"F", kRatios, plain, 1, 0, 1);
        f.m_dXInc = 1.5;
        MeasureDimText(0, c.text, f, u"F", kRatios, spaced, 1, 0, 1);
        EXPECT_NEAR(spaced.width - plain.width, 1.5 * c.added, 1e-12);
        EXPECT_DOUBLE_EQ(spaced.totalHeight, plain.totalHeight);
    }
}

TEST_F(DimMeasure, MeasuringLeavesTheScreenFontAndTemplateFace)
{
    DimTextExtent e;
    MeasureDimText(0, u"a\uE0822\uE085\uE0833\uE086", Font4(), u"Face", kDefaultRatios, e, 1, 1, 1);
    EXPECT_EQ(MeasureFontTemplate().face(), u"Face");
    EXPECT_EQ(MeasureFontTemplate().height, -20); // the base font is selected last
}

TEST_F(DimMeasure, TextBoxCorners)
{
    struct Case {
        int anchor;
        tagDVT2D dir;
        DimTextExtent e;
        double slant;
        int slantOn;
        tagDVT2D corners[4];
    };
    const DimTextExtent plain{4, 6, 0, 0, 0};
    const DimTextExtent marked{4, 6, 0, 0.5, 0.5};
    const Case cases[] = {
        // the point at the start of the foot, the under gap below it
        {1, {1, 0}, marked, 0, 0, {{10, 20.5}, {16, 20.5}, {16, 15.5}, {10, 15.5}}},
        {5, {1, 0}, plain, 0, 0, {{7, 22}, {13, 22}, {13, 18}, {7, 18}}},
        {3, {1, 0}, plain, 0, 0, {{10, 24}, {16, 24}, {16, 20}, {10, 20}}},
        // right head anchor on a text running along +y; the foot lies on -x
        {9, {0, 1}, plain, 0, 0, {{6, 14}, {6, 20}, {10, 20}, {10, 14}}},
        // slant shifts of the box start for height 4 and tangent 2 or -2
        {4, {1, 0}, plain, 2, 1, {{8, 20}, {14, 20}, {14, 16}, {8, 16}}},
        {7, {1, 0}, plain, 2, 1, {{6, 20}, {12, 20}, {12, 16}, {6, 16}}},
        {1, {1, 0}, plain, 2, 1, {{10, 20}, {16, 20}, {16, 16}, {10, 16}}},
        {1, {1, 0}, plain, -2, 1, {{8, 20}, {14, 20}, {14, 16}, {8, 16}}},
    };
    for (const Case& c : cases) {
        tagDVT2D got[4];
        ComputeDimTextBox(got, {10, 20}, 4, c.dir, c.e, c.anchor, c.slant, c.slantOn);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i].x, c.corners[i].x, 1e-12)
                << "anchor " << c.anchor << " corner " << i;
            EXPECT_NEAR(got[i].y, c.corners[i].y, 1e-12)
                << "anchor " << c.anchor << " corner " << i;
        }
    }
}

TEST_F(DimMeasure, MeasuredBoxOfAText)
{
    CMxFont f = Font4();
    f.m_nAnchor = 1;
    f.m_vTextRot = {0, 1};
    DBox box;
    tagDVT2D corners[4];
    const DBox r = MeasureDimTextBox({1, 2}, 0, u"ab", f, box, corners, 1);
    // 4 along +y, 4 high towards +x
    EXPECT_DOUBLE_EQ(r.minX, 1.0);
    EXPECT_DOUBLE_EQ(r.maxX, 5.0);
    EXPECT_DOUBLE_EQ(r.minY, 2.0);
    EXPECT_DOUBLE_EQ(r.maxY, 6.0);
    EXPECT_DOUBLE_EQ(box.maxY, 6.0);
    EXPECT_DOUBLE_EQ(corners[1].y, 6.0);
}

TEST_F(DimMeasure, FaceOfAFontIndex)
{
    const std::u16string fallback = u"\uFF2D\uFF33 \u660E\u671D";
    FontNameList.names = {u"A", u"B", u"C"};
    FontNameList.flags = {1, 1, 1};
    EXPECT_EQ(DimFontFace(0), u"A");
    EXPECT_EQ(DimFontFace(2), u"C");
    EXPECT_EQ(DimFontFace(4), u"B"); // beyond the list: entry 1
    EXPECT_EQ(DimFontFace(3), fallback);
    EXPECT_EQ(DimFontFace(-1), fallback);
    FontNameList.names = {u"A"};
    FontNameList.flags = {1};
    EXPECT_EQ(DimFontFace(5), fallback);
    FontNameList.names.clear();
    FontNameList.flags.clear();
    EXPECT_EQ(DimFontFace(0), fallback);
}

TEST_F(DimMeasure, DrawingFonts)
{
    FontNameList.names = {u"A", u"B", u"C"};
    FontNameList.flags = {1, 1, 1};
    RecordingDC dc;
    CKDrawContext ctx;
    ctx.dc = &dc;
    ctx.scaleX = ctx.scaleY = 10;

    CMxFont f;
    f.m_dHeight = 2.5;
    f.m_dWidth = 3;
    f.m_vTextDir = {0, 1};
    f.m_bFontFlags = kBold | kItalic;
    f.m_bUnderline = 1;
    f.m_nFontIndex = 1;

    struct Case {
        tagDVT2D dir;
        uint8_t widthOption;
        int32_t width, escapement;
    };
    const Case cases[] = {
        {{0, 1}, 1, 15, 900}, {{0, -1}, 0, 0, 2700}, {{1, 0}, 1, 15, 0}, {{-1, 0}, 1, 15, 1800}};
    for (const Case& c : cases) {
        Options().CharWidthOption = c.widthOption;
        f.m_vTextDir = c.dir;
        const LogFont before = dc.font();
        const std::optional<LogFont> previous = CreateDimTextFont(ctx, f);
        ASSERT_TRUE(previous.has_value());
        EXPECT_EQ(*previous, before);
        const LogFont& made = dc.font();
        EXPECT_EQ(made.height, -25);
        EXPECT_EQ(made.width, c.width);
        EXPECT_EQ(made.escapement, c.escapement);
        EXPECT_EQ(made.orientation, 0);
        EXPECT_EQ(made.weight, 700);
        EXPECT_EQ(made.italic, 1);
        EXPECT_EQ(made.underline, 1);
        EXPECT_EQ(made.charSet, 1);
        EXPECT_EQ(made.outPrecision, 7);
        EXPECT_EQ(made.face(), u"B");
    }

    // 4000 mm at 10 units per mm is past what a font can be
    const LogFont before = dc.font();
    f.m_dHeight = 4000;
    EXPECT_FALSE(CreateDimTextFont(ctx, f).has_value());
    EXPECT_EQ(dc.font(), before);
    f.m_dHeight = 0.01; // rounds to 0: one unit
    f.m_nFontIndex = 7;
    ASSERT_TRUE(CreateDimTextFont(ctx, f).has_value());
    EXPECT_EQ(dc.font().height, -1);
    EXPECT_EQ(dc.font().face(), u"B");
}

TEST_F(DimMeasure, TextStackedByLines)
{
    struct Case {
        int kind; // 0 linear, 1 angular, 2 radius
        int style;
        std::u16string text;
        uint32_t textFlags;
        uint32_t unitBits; // bits 4, 5 and 6 of the unit word
        int stacked;
    };
    const Case cases[] = {
        {0, 0, u"a\r\nb", 0x2, 0, 1},     {0, 0, u"a\uE084b", 0x2, 0, 1},
        {0, 0, u"a\nb", 0x2, 0, 0}, // a lone LF is no break here
        {0, 0, u"a\r\nb", 0, 0, 0},       {0, 0, u"ab", 0x2, 0, 0},
        {0, 0, u"a\r\nb", 0x2, 0x10, 0},  {0, 0, u"a\r\nb", 0x2, 0x40, 1},
        {0, 3, u"a\r\nb", 0x2, 0x40, 0},  {0, 3, u"a\r\nb", 0x2, 0x30, 1},
        {1, 8, u"a\r\nb", 0x2, 0x20, 0},  {1, 8, u"a\r\nb", 0x2, 0x40, 1},
        {2, 10, u"a\r\nb", 0x2, 0x30, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CKRVDim> d;
        if (c.kind == 0)
            d = MakeLinear(10, 0, c.style);
        else if (c.kind == 1)
            d = MakeAngular(30, 0, c.style);
        else
            d = MakeRadial(5, c.style, 0);
        d->m_strText = c.text;
        d->m_dwTextFlags = c.textFlags;
        Options().DimSettingsFlags = (Options().DimSettingsFlags & ~0x70u) | c.unitBits;
        EXPECT_EQ(d->IsTextStackedByLines(), c.stacked) << toUtf8(c.text) << " style " << c.style;
    }
}
