// Text runs, placement and measuring with the arithmetic font model: an em
// of E device units is E/2 wide per character and E high.
#include <gtest/gtest.h>

#include "entities/draw/draw_text.h"
#include "entities/draw/font_table.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "support/draw_fixture.h"

namespace {

struct Placed {
    DcPoint at;
    int32_t fontHeight;
    std::u16string text;
    friend bool operator==(const Placed&, const Placed&) = default;
};

std::ostream& operator<<(std::ostream& os, const Placed& p)
{
    return os << "(" << p.at.x << "," << p.at.y << " h" << p.fontHeight << " n" << p.text.size()
              << ")";
}

LogFont Font(int32_t height)
{
    LogFont f;
    f.height = -height;
    return f;
}

} // namespace

class TextDrawTest : public DrawTest {
protected:
    // Texts name entry 0 of the font table.
    TextDrawTest() : savedFonts_(GlobalFontTable)
    {
        FontTableEntry e;
        e.weight = 400;
        e.faceName[0] = u'A';
        GlobalFontTable.entries = {e};
    }
    ~TextDrawTest() override { GlobalFontTable = savedFonts_; }

    std::vector<Placed> Texts() const
    {
        std::vector<Placed> out;
        for (const auto& r : Records(DcRecord::Kind::Text))
            out.push_back({r.points[0], r.font.height, r.text});
        return out;
    }

private:
    FontTable savedFonts_;
};

TEST_F(TextDrawTest, RunsSplitAtControlsAndLineFeeds)
{
    std::vector<std::u16string> runs;
    EXPECT_EQ(SplitTextRuns(u"", runs), 0);
    EXPECT_EQ(SplitTextRuns(u"AB\uE0822\uE086C", runs), 1);
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"\u0101AB", u"\u03012", u"\u0101C"}));
    EXPECT_EQ(SplitTextRuns(u"A\r\nB", runs), 2);
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"\u0101A", u"\u0109B"}));
    // A line feed clears the script and line flags for the next line.
    EXPECT_EQ(SplitTextRuns(u"\uE089\uE082A\nB", runs), 2);
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"\u1301A", u"\u0109B"}));
    EXPECT_EQ(SplitTextRuns(u"\uE084X", runs), 2);
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"\u0109", u"\u0101X"}));
    // U+E08D is an ordinary character; U+E08B is consumed.
    EXPECT_EQ(SplitTextRuns(u"\uE08D\uE08B", runs), 1);
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"\u0101\uE08D"}));
}

TEST_F(TextDrawTest, SuperscriptIsHalfSizeAndRaisedByHalfTheHeight)
{
    DrawTextFitted(dc, u"AB\uE0822\uE086C", {100, 200}, {1, 0}, Font(20), 20);
    // AB is 2 × 10 wide; the half-size 2 is 5 wide.
    EXPECT_EQ(Texts(),
              (std::vector<Placed>{
                  {{100, 200}, -20, u"AB"}, {{120, 190}, -10, u"2"}, {{125, 200}, -20, u"C"}}));
    for (const auto& r : Records(DcRecord::Kind::Text)) {
        EXPECT_EQ(r.textAlign, TextAlign::Bottom | TextAlign::Left);
        EXPECT_EQ(r.bkMode, BkMode::Transparent);
    }
    // The context's own settings come back.
    EXPECT_EQ(dc.textAlign(), TextAlign::Left | TextAlign::Top);
    EXPECT_EQ(dc.bkMode(), BkMode::Opaque);
    EXPECT_EQ(dc.font(), LogFont::system());
}

TEST_F(TextDrawTest, LinesStackUpwardsFromTheAnchor)
{
    DrawTextFitted(dc, u"A\r\nB", {100, 200}, {1, 0}, Font(20), 20);
    EXPECT_EQ(Texts(), (std::vector<Placed>{{{100, 180}, -20, u"A"}, {{100, 200}, -20, u"B"}}));
    dc.clear();
    DrawTextFitted(dc, u"\uE084X", {100, 200}, {1, 0}, Font(20), 20);
    EXPECT_EQ(Texts(), (std::vector<Placed>{{{100, 200}, -20, u"X"}}));
    // Turned a quarter counter-clockwise on the screen: lines step left.
    dc.clear();
    DrawTextFitted(dc, u"A\nBC\uE087D", {100, 200}, {0, -1}, Font(20), 20);
    EXPECT_EQ(Texts(),
              (std::vector<Placed>{
                  {{80, 200}, -20, u"A"}, {{100, 200}, -20, u"BC"}, {{95, 180}, -10, u"D"}}));
}

TEST_F(TextDrawTest, StackedRunsShareTheirStartAndLinesFollowTheTextColour)
{
    dc.setTextColor(rgb(9, 8, 7));
    DrawTextFitted(dc, u"X\uE082 2\uE085\uE0833\uE086\uE08AU", {0, 100}, {1, 0}, Font(20), 20);
    const auto t = Texts();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1], (Placed{{10, 90}, -10, u" 2"}));
    EXPECT_EQ(t[2], (Placed{{10, 100}, -10, u"3"}));
    // The stacked pair ends where its second run ends: 10 + 5.
    EXPECT_EQ(t[3], (Placed{{15, 100}, -20, u"U"}));
    const auto lines = Records(DcRecord::Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points, (std::vector<DcPoint>{{15, 100}, {25, 100}}));
    EXPECT_EQ(lines[0].pen, Pen::solid(rgb(9, 8, 7), 1));
}

TEST_F(TextDrawTest, MeasuringCountsLineBreaks)
{
    CKRVText t;
    DcSize one, two, three;
    t.text = u"ABC";
    EXPECT_EQ(t.MeasureText(dc, 20, one), 1);
    t.text = u"ABCD\r\nA";
    EXPECT_EQ(t.MeasureText(dc, 20, two), 2);
    t.text = u"A\nB\nC";
    EXPECT_EQ(t.MeasureText(dc, 20, three), 3);
    EXPECT_EQ(one, (DcSize{30, 20}));
    EXPECT_EQ(two, (DcSize{40, 20}));
    EXPECT_EQ(three.cy, 40);
    t.text = u"";
    EXPECT_EQ(t.MeasureText(dc, 20, one), 0);
}

TEST_F(TextDrawTest, TextEntitiesDrawInTheirPenColour)
{
    Options().PenColorTable[3] = rgb(200, 0, 0);
    CKRVText t;
    t.pen = 3;
    t.insert = {10, 50};
    t.height = 0.2; // below one device unit: still a font of height −1
    t.text = u"Hi";
    t.Draw(ctx);
    auto recs = Records(DcRecord::Kind::Text);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].font.height, -1);
    EXPECT_EQ(recs[0].font.face(), u"A");
    EXPECT_EQ(recs[0].textColor, rgb(200, 0, 0));
    EXPECT_EQ(recs[0].points[0], (DcPoint{10, 50}));
    EXPECT_EQ(dc.textColor(), DefaultPenColor());

    // Ghosts show the box.
    dc.clear();
    ctx.GhostDrawState.active = 1;
    t.height = 10;
    t.textWidth = 20;
    t.Draw(ctx);
    EXPECT_TRUE(Records(DcRecord::Kind::Text).empty());
    const auto box = Records(DcRecord::Kind::Polyline);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].points.size(), 5u);
    EXPECT_EQ(box[0].rop2, Rop2::NotXorPen);
    EXPECT_EQ(dc.rop2(), Rop2::CopyPen);
}

// A text whose font index has no entry (a file's font table that lacks it)
// takes the current text font's face, but is turned and sized as every
// text is, on the view and on a printer alike: the current font's own
// escapement and height belong to the text last typed.
TEST_F(TextDrawTest, LostFontIndexIsTurnedAndSizedAsTheText)
{
    const double printer = 600 / 25.4;
    const struct {
        const char* name;
        double unitsPerMm;
        bool printing;
        tagDVT2D dir;
        int32_t escapement, height; // by hand: the direction's angle, 5 mm in device units
    } cases[] = {
        {"view", 2, false, {1, 0}, 0, 10},
        {"printer", printer, true, {1, 0}, 0, 118},
        {"view, turned", 2, false, {0, -1}, 900, 10},
        {"printer, turned", printer, true, {0, -1}, 900, 118},
    };
    struct Kept {
        const LogFont font = CurrentTextFont;
        ~Kept() { CurrentTextFont = font; }
    } kept;
    CurrentTextFont.escapement = 450; // as typed last: turned 45°, 3 units high
    CurrentTextFont.height = -3;
    for (const auto& c : cases) {
        for (const int32_t index : {0, -1, 1, 1000}) {
            SCOPED_TRACE(testing::Message() << c.name << ", font " << index);
            dc.clear();
            dc.setPrinting(c.printing);
            ctx.scaleX = ctx.scaleY = c.unitsPerMm;
            CKRVText t;
            t.fontIndex = index;
            t.insert = {10, 20};
            t.dir = c.dir;
            t.height = 5;
            t.text = u"AB";
            t.Draw(ctx);
            const auto texts = Records(DcRecord::Kind::Text);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].font.escapement, c.escapement);
            EXPECT_EQ(texts[0].font.height, -c.height);
            EXPECT_EQ(texts[0].font.face(), index == 0 ? u"A" : CurrentTextFont.face());
        }
    }
}

TEST(TextGeometry, PointInTriangleCountsTheEdges)
{
    const tagDVT2D a{0, 0}, b{10, 0}, c{0, 10};
    EXPECT_EQ(IsPointInTriangle(a, b, c, {0, 0}), 1);
    EXPECT_EQ(IsPointInTriangle(a, b, c, {5, 0}), 1);
    EXPECT_EQ(IsPointInTriangle(a, b, c, {5, 5}), 1);
    EXPECT_EQ(IsPointInTriangle(a, b, c, {2, 2}), 1);
    EXPECT_EQ(IsPointInTriangle(a, b, c, {5.01, 5}), 0);
    EXPECT_EQ(IsPointInTriangle(a, b, c, {-0.01, 3}), 0);
    EXPECT_EQ(IsPointInTriangle(a, c, b, {2, 2}), 1);
}
