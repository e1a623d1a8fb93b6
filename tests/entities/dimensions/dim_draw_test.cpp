// Drawing dimensions into the recording context: the exact glyph calls,
// fonts and pens, the frame that stands for a small text, and the over-
// and underlines, boxes and arcs of marked texts, at device points worked
// by hand from the text frame (a 4 mm character is 2 mm wide in the
// arithmetic font model).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dim_fixture.h"
#include "entities/dimensions/dim_text_measure.h"
#include "entities/dimensions/dim_text_place.h"
#include "entities/draw/draw_context.h"
#include "platform/recording_dc.h"
#include "platform/text.h"
#include "support/fake_document.h"

namespace {

FakeDocument activeDocument;

// A linear dimension whose text point is P12 (the kind's own layout is
// not needed to draw).
class PlacedLinear : public CKRVDiml {
public:
    tagDVT2D* GetTextPoint() override { return &m_ptText; }
};

struct Glyph {
    DcPoint at;
    int32_t height;
    std::u16string text;
    friend bool operator==(const Glyph&, const Glyph&) = default;
};
std::ostream& operator<<(std::ostream& os, const Glyph& g)
{
    return os << "(" << g.at.x << "," << g.at.y << " h" << g.height << " n" << g.text.size() << ")";
}

using Segment = std::array<int32_t, 4>;

class DimDraw : public DimTest {
protected:
    DimDraw() : dc(DeviceCaps::forPixels(1000, 1000))
    {
        view.clientRect = {0, 0, 1000, 1000};
        view.visibleSheet = {0, 0, 1000, 1000};
        ctx.view = &view;
        ctx.dc = &dc;
        ctx.page = {0, 0, 1000, 1000};
        ctx.vectorMode = 1;
        ctx.scaleX = ctx.scaleY = 2;
    }
    void SetUp() override
    {
        DimTest::SetUp();
        setScreenDevice(DeviceCaps{}, modelFontMetrics());
        ResetPenState(ctx, 0);
        activeDocument.root = &doc;
        activeDocument.sheetHeight = 1000.0;
        SetActiveFakeDocument(&activeDocument);
    }
    void TearDown() override
    {
        SetActiveFakeDocument(nullptr);
        DimTest::TearDown();
    }

    std::vector<Glyph> Glyphs() const
    {
        std::vector<Glyph> out;
        for (const auto& r : dc.records())
            if (r.kind == DcRecord::Kind::Text)
                out.push_back({r.points[0], r.font.height, r.text});
        return out;
    }
    std::vector<Segment> Lines() const
    {
        std::vector<Segment> out;
        for (const auto& r : dc.records())
            if (r.kind == DcRecord::Kind::Line)
                out.push_back({r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y});
        return out;
    }

    // Text 4 mm high, 1 mm spacing and line spacing, reading along +x.
    static CMxFont Font()
    {
        CMxFont f;
        f.m_dHeight = f.m_dWidth = 4;
        f.m_dXInc = f.m_dYInc = 1;
        f.m_nAnchor = 1;
        return f;
    }

    std::unique_ptr<PlacedLinear> Linear()
    {
        auto d = std::make_unique<PlacedLinear>();
        d->m_ptDef2 = d->m_ptFoot2 = {20, 0};
        d->m_ptText = {10, 20};
        static_cast<CMxFont&>(*d) = Font();
        d->m_strText = u"20";
        return d;
    }

    RecordingDC dc;
    DrawView view;
    CKDrawContext ctx;
};

} // namespace

TEST_F(DimDraw, GlyphsOneByOneWithTheDimensionPen)
{
    auto d = Linear();
    d->m_nLineWidth = 4; // 1 mm: 2 device units at 2 units per mm
    d->m_pSubEnts = std::make_unique<CMxSubEntList>();
    d->m_pSubEnts->AddLine(0, {0, 10}, {20, 10}, 0x1000000);
    EXPECT_EQ(d->Draw(ctx), 1);

    // "2" at the text point, "0" a character (2) and the spacing (1) on.
    EXPECT_EQ(Glyphs(), (std::vector<Glyph>{{{20, 40}, -8, u"2"}, {{26, 40}, -8, u"0"}}));
    const auto lines = dc.records();
    const auto line = std::find_if(lines.begin(), lines.end(), [](const DcRecord& r) {
        return r.kind == DcRecord::Kind::Line;
    });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(line->points, (std::vector<DcPoint>{{0, 20}, {40, 20}}));
    EXPECT_EQ(line->pen.width, 2);
    EXPECT_EQ(line->pen.style, PenStyle::Solid);
}

TEST_F(DimDraw, PenWidthOfTheLineWidthClass)
{
    struct Case {
        int widthClass;
        double scale;
        int32_t width;
    };
    // 0.15 mm × 3 + 0.5 truncates to 0; 0.15 × 6.67 + 0.5 to 1, drawn as 0.
    const Case cases[] = {{0, 3, 0}, {0, 6.67, 0}, {4, 2, 2}, {15, 1, 8}};
    for (const Case& c : cases) {
        dc.clear();
        ResetPenState(ctx, 0);
        ctx.scaleX = ctx.scaleY = c.scale;
        auto d = Linear();
        d->m_strText.clear();
        d->m_nLineWidth = c.widthClass;
        d->m_pSubEnts = std::make_unique<CMxSubEntList>();
        d->m_pSubEnts->AddLine(0, {0, 10}, {20, 10}, 0x1000000);
        d->Draw(ctx);
        const auto& records = dc.records();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().pen.width, c.width) << c.widthClass << " at " << c.scale;
    }
}

TEST_F(DimDraw, NothingInTheBandPassOfARasterPrinter)
{
    auto d = Linear();
    ctx.rasterBand = 1;
    EXPECT_EQ(d->Draw(ctx), 1);
    EXPECT_TRUE(dc.records().empty());
    ctx.vectorPass = 1;
    d->Draw(ctx);
    EXPECT_EQ(Glyphs().size(), 2u);
}

TEST_F(DimDraw, PreviewDrawsTheMovedFrameOnly)
{
    auto d = Linear();
    d->m_rcExtent = {0, 0, 20, 10};
    ctx.scaleX = ctx.scaleY = 1;
    ctx.GhostDrawState.active = 1;
    ctx.GhostDrawState.base = {0, 0};
    ctx.GhostDrawState.target = {100, 200};
    ctx.GhostDrawState.scale = 1e-13; // below 1e-12: not scaled
    ctx.GhostDrawState.rop2 = static_cast<int32_t>(Rop2::NotXorPen);
    EXPECT_EQ(d->Draw(ctx), 1);
    ASSERT_EQ(dc.records().size(), 1u);
    const DcRecord& r = dc.records()[0];
    EXPECT_EQ(r.kind, DcRecord::Kind::Polyline);
    EXPECT_EQ(r.points,
              (std::vector<DcPoint>{{100, 200}, {120, 200}, {120, 210}, {100, 210}, {100, 200}}));
    EXPECT_EQ(r.rop2, Rop2::NotXorPen);
    EXPECT_EQ(dc.rop2(), Rop2::CopyPen);
}

TEST_F(DimDraw, NoDocumentNoText)
{
    auto d = Linear();
    SetActiveFakeDocument(nullptr);
    EXPECT_EQ(d->DrawText(ctx), 0);
    EXPECT_EQ(d->DrawSubElements(ctx), 0);
    EXPECT_EQ(d->Draw(ctx), 1);
    EXPECT_TRUE(dc.records().empty());
}

TEST_F(DimDraw, SmallTextsAreDrawnAsTheirFrame)
{
    struct Case {
        const char* what;
        double height;
        uint32_t modeBits;
        int32_t drawFlags;
        bool printing;
        bool frame;
    };
    const Case cases[] = {
        {"5.9 units", 2.95, 0x01000000, 0, false, true},
        {"6 units", 3, 0x01000000, 0, false, false},
        {"frames only", 10, 0x04000000, 0, false, true},
        {"glyphs always", 1, 0x02000000, 0, false, false},
        {"printing", 1, 0x04000000, 0, true, false},
        {"ghost drawing", 10, 0x01000000, 1, false, true},
        {"ghost with bit 2", 10, 0x01000000, 5, false, false},
    };
    for (const Case& c : cases) {
        dc.clear();
        dc.setPrinting(c.printing);
        Options().DimSettingsFlags = (Options().DimSettingsFlags & ~0x07000000u) | c.modeBits;
        auto d = Linear();
        d->drawFlags = c.drawFlags;
        CMxFont f = Font();
        f.m_dHeight = c.height;
        f.m_dXInc = 0;
        DrawDimTextRun(*d, ctx, {10, 20}, u"ab", f);
        if (c.frame) {
            EXPECT_TRUE(Glyphs().empty()) << c.what;
            // The box of "ab": 2 cells of half the height, one height high.
            const int32_t w = static_cast<int32_t>(std::lround(c.height * 2));
            const int32_t top = static_cast<int32_t>(std::lround(40 - c.height * 2));
            EXPECT_EQ(Lines(), (std::vector<Segment>{{20, 40, 20 + w, 40},
                                                     {20 + w, 40, 20 + w, top},
                                                     {20 + w, top, 20, top},
                                                     {20, top, 20, 40}}))
                << c.what;
        } else {
            EXPECT_EQ(Glyphs().size(), 2u) << c.what;
            EXPECT_TRUE(Lines().empty()) << c.what;
        }
    }
    dc.setPrinting(false);
}

TEST_F(DimDraw, TextOutsideTheClipBoxDrawsNothing)
{
    auto d = Linear();
    DrawDimTextRun(*d, ctx, {600, 20}, u"ab", Font());
    EXPECT_TRUE(dc.records().empty());
    // Just inside: the box starts at 499 device units.
    DrawDimTextRun(*d, ctx, {499.5, 20}, u"ab", Font());
    EXPECT_EQ(Glyphs().size(), 2u);
}

TEST_F(DimDraw, OverAndUnderlinesAndBoxes)
{
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<Segment> lines;
    };
    // Text point (100, 100) at 2 units per mm, so the glyphs stand at
    // device (200, 200) and (206, 200); a line ends a spacing short of
    // the cursor, at u = 5, device 210.
    const Case cases[] = {
        // overline: h + yInc / 2 = 4.5 above the foot
        {"overline", u"\uE089ab\uE08C", {{200, 191, 210, 191}}},
        // underline: yInc / 2 below it
        {"underline", u"\uE08Aab\uE08C", {{200, 201, 210, 201}}},
        // an overline never ended runs on to the end of the run
        {"overline to the end", u"\uE089ab", {{200, 191, 210, 191}}},
        // the overline ends at the underline mark, the underline runs on
        {"over then under", u"\uE089a\uE08Ab\uE08C", {{200, 191, 204, 191}, {206, 201, 210, 201}}},
        // box from 0.1 below the foot to h + rS yInc = 4.5 above
        {"box",
         u"\uE08Fab\uE08C",
         {{200, 200, 210, 200}, {210, 200, 210, 191}, {210, 191, 200, 191}, {200, 191, 200, 200}}},
    };
    for (const Case& c : cases) {
        dc.clear();
        auto d = Linear();
        DrawDimTextRun(*d, ctx, {100, 100}, c.text, Font());
        EXPECT_EQ(Glyphs(), (std::vector<Glyph>{{{200, 200}, -8, u"a"}, {{206, 200}, -8, u"b"}}))
            << c.what;
        EXPECT_EQ(Lines(), c.lines) << c.what;
    }
}

TEST_F(DimDraw, BoxEndsAtALineBreakAndOverlineGoesOn)
{
    // Two lines 4 high, 1 apart: the first line's foot 5 above the
    // second's. The box closes at the break; the overline is drawn over
    // each line.
    auto d = Linear();
    DrawDimTextRun(*d, ctx, {100, 100}, u"\uE08F\uE089a\nb", Font());
    EXPECT_EQ(Glyphs(), (std::vector<Glyph>{{{200, 190}, -8, u"a"}, {{200, 200}, -8, u"b"}}));
    EXPECT_EQ(Lines(), (std::vector<Segment>{{200, 181, 204, 181},
                                             {200, 190, 204, 190},
                                             {204, 190, 204, 181},
                                             {204, 181, 200, 181},
                                             {200, 181, 200, 190},
                                             {200, 191, 204, 191}}));
}

TEST_F(DimDraw, ArcOverTheText)
{
    // The chord 4.1 above the foot from u = 0 to 5, the apex 0.4 above
    // its middle: device chord ends (200, 192) and (210, 192), apex y 191.
    auto d = Linear();
    DrawDimTextRun(*d, ctx, {100, 100}, u"\uE08E12\uE08C", Font());
    std::vector<DcPoint> points;
    for (const auto& r : dc.records())
        if (r.kind == DcRecord::Kind::Polyline || r.kind == DcRecord::Kind::Line)
            points.insert(points.end(), r.points.begin(), r.points.end());
    ASSERT_GE(points.size(), 3u);
    const auto [left, right] = std::minmax_element(points.begin(), points.end(),
                                                   [](DcPoint a, DcPoint b) { return a.x < b.x; });
    EXPECT_EQ(*left, (DcPoint{200, 192}));
    EXPECT_EQ(*right, (DcPoint{210, 192}));
    const auto top = std::min_element(points.begin(), points.end(),
                                      [](DcPoint a, DcPoint b) { return a.y < b.y; });
    EXPECT_EQ(top->y, 191);
    for (const DcPoint& p : points)
        EXPECT_LE(p.y, 192);
}

TEST_F(DimDraw, StackedLineOfTwoThousandCharactersRendersWhole)
{
    auto d = Linear();
    d->m_dwTextFlags |= 0x2;
    d->m_strText = u"20\r\n" + std::u16string(2000, u'A');
    d->Draw(ctx);
    std::vector<Glyph> as;
    for (const Glyph& g : Glyphs())
        if (g.text == u"A")
            as.push_back(g);
    ASSERT_EQ(as.size(), 2000u);
    // The second line is the widest (no alignment shift) and stands one
    // line and its spacing (5 mm) off the first.
    for (size_t i = 0; i < as.size(); ++i)
        ASSERT_EQ(as[i].at, (DcPoint{static_cast<int32_t>(20 + 6 * i), 30})) << i;
}

TEST_F(DimDraw, LinesAlignedOneByOne)
{
    // Anchor 7 ends the text at its point: "abcd" spans u = -8 … 0; with
    // per-line alignment the shorter "ab" ends there too.
    struct Case {
        uint8_t flags;
        int32_t secondLineStart;
    };
    const Case cases[] = {{0x00, 184}, {0x08, 192}};
    for (const Case& c : cases) {
        dc.clear();
        auto d = Linear();
        CMxFont f = Font();
        f.m_dXInc = 0;
        f.m_nAnchor = 7;
        f.m_bFontFlags = c.flags;
        DrawDimTextRun(*d, ctx, {100, 100}, u"abcd\nab", f);
        EXPECT_EQ(Glyphs(), (std::vector<Glyph>{{{184, 190}, -8, u"a"},
                                                {{188, 190}, -8, u"b"},
                                                {{192, 190}, -8, u"c"},
                                                {{196, 190}, -8, u"d"},
                                                {{c.secondLineStart, 200}, -8, u"a"},
                                                {{c.secondLineStart + 4, 200}, -8, u"b"}}));
    }
}

TEST_F(DimDraw, ArcLengthMarkInACellOfItsOwn)
{
    // Unit word bit 31: the mark takes a cell as wide as the text is high
    // (4 mm) after "ab" (cursor at u = 6): half an ellipse of semi-axes
    // 1.6 about (8, 2), the half towards the head; "c" follows the cell
    // and the spacing at u = 11.
    Options().DimSettingsFlags |= 0x80000000u;
    auto d = Linear();
    DrawDimTextRun(*d, ctx, {100, 100}, u"ab\uE08Ec", Font());
    EXPECT_EQ(Glyphs(),
              (std::vector<Glyph>{
                  {{200, 200}, -8, u"a"}, {{206, 200}, -8, u"b"}, {{222, 200}, -8, u"c"}}));
    std::vector<DcPoint> points;
    for (const auto& r : dc.records())
        if (r.kind == DcRecord::Kind::Polyline)
            points.insert(points.end(), r.points.begin(), r.points.end());
    ASSERT_GE(points.size(), 3u);
    // From the cell's right end to its left end.
    EXPECT_EQ(points.front(), (DcPoint{219, 196}));
    EXPECT_EQ(points.back(), (DcPoint{213, 196}));
    const auto top = std::min_element(points.begin(), points.end(),
                                      [](DcPoint a, DcPoint b) { return a.y < b.y; });
    EXPECT_EQ(top->y, 193);

    // Bit 31 clear: the mark draws nothing by itself.
    dc.clear();
    Options().DimSettingsFlags &= ~0x80000000u;
    DrawDimTextRun(*d, ctx, {100, 100}, u"ab\uE08E", Font());
    EXPECT_EQ(Glyphs().size(), 2u);
    EXPECT_EQ(dc.records().size(), 2u);
}

TEST_F(DimDraw, ItalicOverlineLeansWithTheText)
{
    // Italic: a glyph advances (2 + 4/3) / 1.3 mm; the overline's ends
    // move along by the line height over tan 82.5°, 4 / 7.5958 mm.
    auto d = Linear();
    CMxFont f = Font();
    f.m_bFontFlags = 0x02;
    DrawDimTextRun(*d, ctx, {100, 100}, u"\uE089ab\uE08C", f);
    const double advance = (2.0 + 4.0 / 3.0) / 1.3;
    const double shift = 4.0 / std::tan(82.5 * M_PI / 180.0);
    const auto device = [](double u) { return static_cast<int32_t>(std::lround(2 * (100 + u))); };
    EXPECT_EQ(Glyphs(),
              (std::vector<Glyph>{{{200, 200}, -8, u"a"}, {{device(advance + 1), 200}, -8, u"b"}}));
    EXPECT_EQ(Lines(),
              (std::vector<Segment>{{device(shift), 191, device(2 * advance + 1 + shift), 191}}));
}

TEST_F(DimDraw, DecimalDigitsAtTheDecimalRatio)
{
    // Decimal-part ratio 50 %: the "." is 0.5 × 0.5 × 4 = 1 mm high and
    // advances twice its measured 0.25 mm with no spacing; "3" and "4" are
    // 2 mm high, 1 mm wide with 0.5 mm spacing; "x" is back at 4 mm.
    Options().RatioWord = 50 | (50 << 8);
    auto d = Linear();
    DrawDimTextRun(*d, ctx, {100, 100}, u"12.34x", Font());
    EXPECT_EQ(Glyphs(), (std::vector<Glyph>{{{200, 200}, -8, u"1"},
                                            {{206, 200}, -8, u"2"},
                                            {{212, 200}, -2, u"."},
                                            {{213, 200}, -4, u"3"},
                                            {{216, 200}, -4, u"4"},
                                            {{219, 200}, -8, u"x"}}));
}

TEST_F(DimDraw, XorDrawingShowsTheFrameAndPutsOneDisplayModeBack)
{
    struct Case {
        uint32_t before, after;
    };
    const Case cases[] = {{0, 0x01000000},
                          {0x01000000, 0x01000000},
                          {0x02000000, 0x02000000},
                          {0x04000000, 0x04000000},
                          {0x06000000, 0x04000000}};
    const Pen band = Pen::solid(rgb(255, 0, 0));
    for (const Case& c : cases) {
        dc.clear();
        Options().DimSettingsFlags = (Options().DimSettingsFlags & ~0x07000000u) | c.before;
        auto d = Linear();
        d->drawFlags = 0x2;
        d->m_rcExtent = {0, 0, 20, 10};
        d->m_ptTextBox[0] = {10, 20};
        d->m_ptTextBox[1] = {14, 20};
        d->m_ptTextBox[2] = {14, 16};
        d->m_ptTextBox[3] = {10, 16};
        d->DrawXor(ctx, band);
        EXPECT_EQ(Options().DimSettingsFlags & 0x07000000u, c.after) << c.before;
        // The frame of "20" at (10, 20): two 2 mm characters 1 mm apart,
        // 4 high, at 2 units per mm.
        EXPECT_EQ(Lines(),
                  (std::vector<Segment>{
                      {20, 40, 30, 40}, {30, 40, 30, 32}, {30, 32, 20, 32}, {20, 32, 20, 40}}))
            << c.before;
        for (const auto& r : dc.records()) {
            EXPECT_EQ(r.rop2, Rop2::NotXorPen);
            EXPECT_EQ(r.pen, band);
        }
        EXPECT_EQ(dc.rop2(), Rop2::CopyPen);
        EXPECT_EQ(d->drawFlags, 0x2);
        EXPECT_EQ(d->externalPen, 0);
        EXPECT_EQ(d->m_rcExtent, (DBox{0, 0, 20, 20}));
    }
}

TEST_F(DimDraw, FeedbackDrawingKeepsTheCallersPen)
{
    auto d = Linear();
    d->m_nLineWidth = 4;
    d->m_pSubEnts = std::make_unique<CMxSubEntList>();
    d->m_pSubEnts->AddLine(0, {0, 10}, {20, 10}, 0x1000000);
    ctx.drawPass = 3;
    const Pen band = Pen::solid(rgb(0, 0, 255));
    // DrawWithPen asks for the extent first, which rebuilds the pieces from
    // the dimension's points: what matters here is the pen they get.
    d->DrawWithPen(ctx, Rop2::NotXorPen, band, &doc);
    const std::vector<Segment> lines = Lines();
    ASSERT_FALSE(lines.empty());
    for (const auto& r : dc.records()) {
        if (r.kind == DcRecord::Kind::Line) {
            EXPECT_EQ(r.pen, band);
            EXPECT_EQ(r.rop2, Rop2::NotXorPen);
        }
    }
}

TEST_F(DimDraw, UnderlineOfAnUpperPartGoesWithTheTextsUnderline)
{
    // The underline runs from "1" (u = 0) past the half-size upper "2"
    // (u = 3, 1 wide) to u = 4, lifted by the part's 4 × 37/236 × 0.5; the
    // upper part's own underline is not drawn while it is in progress.
    auto d = Linear();
    DrawDimTextRun(*d, ctx, {100, 100}, u"\uE08A1\uE0822\uE08C", Font());
    EXPECT_EQ(Glyphs(), (std::vector<Glyph>{{{200, 200}, -8, u"1"}, {{206, 196}, -4, u"2"}}));
    EXPECT_EQ(Lines(), (std::vector<Segment>{{200, 200, 208, 200}}));
}
