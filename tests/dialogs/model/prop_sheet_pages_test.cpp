// The object panel's text and pen-sketch pages through the scripted host,
// over a site at half scale whose view shows 4 device units a millimetre
// and measures with the arithmetic font model (a character is half its
// height wide). What each kind shows, what OK writes and measures, what it
// refuses, and the fields left empty where the selection differs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/prop_page_text.h"
#include "dialogs/model/prop_sheet.h"
#include "dialogs/model/text_settings.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_radial.h"
#include "entities/draw/font_table.h"
#include "entities/pen_sketch.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "platform/recording_dc.h"
#include "platform/ui.h"
#include "tests/dialogs/model/prop_sheet_bench.h"

namespace {

constexpr double kUnitsPerMm = 4;

std::unique_ptr<CKRVText> Text(std::u16string string, double height)
{
    auto text = std::make_unique<CKRVText>();
    text->text = std::move(string);
    text->height = height;
    text->textWidth = 1;
    return text;
}

std::unique_ptr<CKRVPenSketch> Sketch(int32_t kind, float width)
{
    auto sketch = std::make_unique<CKRVPenSketch>();
    sketch->penKind = kind;
    sketch->penWidth = width;
    return sketch;
}

class PropPagesTest : public PropSheetBench {
protected:
    FontTable savedFonts = GlobalFontTable;

    void SetUp() override
    {
        PropSheetBench::SetUp();
        ResetTextSettings();
        site.unitsPerMm = kUnitsPerMm;
        // Texts name entry 0, face "A".
        FontTableEntry entry;
        entry.weight = 400;
        entry.faceName[0] = u'A';
        GlobalFontTable.entries = {entry};
    }
    void TearDown() override
    {
        GlobalFontTable = savedFonts;
        PropSheetBench::TearDown();
    }
    // Whether the last message since `before` was the range message.
    bool RangeSaid(size_t before) const
    {
        return messages.messages().size() > before &&
               messages.messages().back().text.find(u"数値の入力範囲は") != std::u16string::npos;
    }
};

} // namespace

// Dimensions of any kinds together share the dimension page; texts and pen
// sketches have theirs.
TEST_F(PropPagesTest, DimensionsTextsAndSketchesHaveTheirPages)
{
    struct Case {
        const char* name;
        std::vector<int> kinds; // 11 linear, 13 radius, 5 text, 15 sketch
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"a linear and a radius dimension", {11, 13}, {"dim", "attr"}},
        {"a radius dimension", {13}, {"dim", "attr"}},
        {"two texts", {5, 5}, {"text", "attr"}},
        {"a pen sketch", {15}, {"pensk", "attr"}},
        {"a text and a sketch", {5, 15}, {"attr"}},
        {"a dimension and a text", {11, 5}, {"attr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        for (int kind : c.kinds) {
            switch (kind) {
            case 11: Add(std::make_unique<CKRVDiml>()); break;
            case 13: Add(std::make_unique<CKRVDimr>()); break;
            case 5: Add(Text(u"A", 3)); break;
            case 15: Add(Sketch(0, 1)); break;
            }
        }
        auto sheet = Sheet();
        sheet->BuildPages();
        EXPECT_EQ(Prefixes(*sheet), c.pages);
    }
}

// A two-line text shows as two lines and its height in millimetres; the
// font is the text's at its height on the view (4 × 3 device units).
TEST_F(PropPagesTest, ATextShowsItsLinesAndHeight)
{
    Add(Text(u"AB\uE084CD", 3));
    EXPECT_EQ(Run({{}, kIdCancel}), kIdCancel);
    EXPECT_EQ(Shown("text.string"), u"AB\r\nCD");
    EXPECT_EQ(Shown("text.size"), u"3");
    const auto& shown = host.Shown<CDlgPropMain>(DialogKind::PropSheet);
    const auto* page = dynamic_cast<const CDlgPropText*>(shown.Page("text"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::abs(page->font.height), 12);
    EXPECT_EQ(page->font.face(), u"A");
}

// Changing a word keeps the break as the entity's mark; the width is
// measured again: 3 characters of 12 / 2 device units over 4 a millimetre.
TEST_F(PropPagesTest, AChangedStringKeepsItsBreakAndIsMeasured)
{
    CKRVText& text = Add(Text(u"AB\uE084CD", 3));
    EXPECT_EQ(Run({{{"text.string", std::u16string(u"AB\r\nCDE")}}}), kIdOk);
    EXPECT_EQ(text.text, u"AB\uE084CDE");
    EXPECT_EQ(text.height, 3.0);
    EXPECT_DOUBLE_EQ(text.textWidth, 4.5);
    EXPECT_EQ(site.ends, std::vector<bool>{true});
}

// Three texts differing in string and height show both fields empty; a
// size typed goes to all three, each measured for its own string (device
// height 20, characters 10 wide, widths over 4).
TEST_F(PropPagesTest, ASizeGoesToEveryTextMeasuredForItsOwnString)
{
    CKRVText& a = Add(Text(u"A", 2));
    CKRVText& b = Add(Text(u"ABCD", 3));
    CKRVText& c = Add(Text(u"AB\uE084ABC", 3));
    EXPECT_EQ(Run({{{"text.size", 5.0}}}), kIdOk);
    EXPECT_EQ(Shown("text.string"), u"");
    EXPECT_EQ(Shown("text.size"), u"");
    struct Expected {
        const CKRVText& text;
        std::u16string string;
        double width;
    };
    for (const Expected& e :
         {Expected{a, u"A", 2.5}, Expected{b, u"ABCD", 10}, Expected{c, u"AB\uE084ABC", 7.5}}) {
        EXPECT_EQ(e.text.text, e.string);
        EXPECT_EQ(e.text.height, 5.0);
        EXPECT_DOUBLE_EQ(e.text.textWidth, e.width);
    }
}

// Heights outside 0 … 10000, or no number, are refused with the range
// message and the text keeps its height; 0 is accepted.
TEST_F(PropPagesTest, AnOutOfRangeSizeIsRefused)
{
    struct Case {
        const char16_t* typed;
        bool accepted;
        double height;
    };
    const Case cases[] = {
        {u"-1", false, 3}, {u"abc", false, 3},      {u"10001", false, 3},
        {u"0", true, 0},   {u"10000", true, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        Restart();
        const size_t said = messages.messages().size();
        CKRVText& text = Add(Text(u"A", 3));
        (void)Run({{{"text.size", std::u16string(c.typed)}}});
        EXPECT_EQ(text.height, c.height);
        EXPECT_EQ(RangeSaid(said), !c.accepted);
        if (c.accepted)
            EXPECT_EQ(site.begun, 1);
    }
}

// The font dialog cancelled leaves its box off and OK writes nothing; a
// face chosen with OK becomes a new entry of the font table. The dialog
// shows no size while it is open; the fixed size switch is kept.
TEST_F(PropPagesTest, TheFontComesOnlyFromTheFontDialogsOk)
{
    CKRVText& text = Add(Text(u"AB", 3));
    host.Queue(DialogKind::Font, {{{"face", std::u16string(u"B")}}, kIdCancel});
    EXPECT_EQ(Run({{}, kIdOk, {"text.font"}}), kIdOk);
    EXPECT_EQ(host.ShownCount(DialogKind::Font), 1u);
    EXPECT_EQ(site.begun, 0);
    EXPECT_EQ(text.fontIndex, 0);

    Restart();
    CKRVText& again = Add(Text(u"AB", 3));
    host.Queue(DialogKind::Font, {{{"face", std::u16string(u"B")}}, kIdOk});
    EXPECT_EQ(Run({{}, kIdOk, {"text.font"}}), kIdOk);
    EXPECT_FALSE(host.Shown<CDlgFont>(DialogKind::Font).SizeShown());
    EXPECT_FALSE(textSettings().fixedSize);
    ASSERT_EQ(GlobalFontTable.entries.size(), 2u);
    EXPECT_EQ(again.fontIndex, 1);
    EXPECT_EQ(again.text, u"AB");
    EXPECT_EQ(again.height, 3.0);
}

// A sketch shows its kind and width.
TEST_F(PropPagesTest, ASketchShowsItsKindAndWidth)
{
    Add(Sketch(1, 0.5f));
    EXPECT_EQ(Run({{}, kIdCancel}), kIdCancel);
    EXPECT_EQ(ShownChoice("pensk.kind"), 1.0);
    EXPECT_EQ(Shown("pensk.width"), u"0.5");
}

// Widths within 0.01 … 10 are taken; others refused with the range
// message, the sketch keeping its width.
TEST_F(PropPagesTest, APenWidthOutOfRangeIsRefused)
{
    struct Case {
        const char16_t* typed;
        bool accepted;
        float width;
    };
    const Case cases[] = {
        {u"0.005", false, 1.0f}, {u"10.5", false, 1.0f}, {u"x", false, 1.0f},
        {u"0.01", true, 0.01f},  {u"10", true, 10.0f},   {u"2+0.5", true, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        Restart();
        const size_t said = messages.messages().size();
        CKRVPenSketch& sketch = Add(Sketch(0, 1.0f));
        (void)Run({{{"pensk.width", std::u16string(c.typed)}}});
        EXPECT_EQ(sketch.penWidth, c.width);
        EXPECT_EQ(RangeSaid(said), !c.accepted);
    }
}

// Sketches of different kinds and widths show no kind and no width; a
// kind chosen goes to all, each keeping its own width.
TEST_F(PropPagesTest, AKindChosenForSeveralSketchesKeepsTheirWidths)
{
    CKRVPenSketch& a = Add(Sketch(0, 0.5f));
    CKRVPenSketch& b = Add(Sketch(1, 3.0f));
    EXPECT_EQ(Run({{{"pensk.kind", 2.0}}}), kIdOk);
    EXPECT_EQ(ShownChoice("pensk.kind"), -1.0);
    EXPECT_EQ(Shown("pensk.width"), u"");
    EXPECT_EQ(a.penKind, 2);
    EXPECT_EQ(b.penKind, 2);
    EXPECT_EQ(a.penWidth, 0.5f);
    EXPECT_EQ(b.penWidth, 3.0f);
    EXPECT_EQ(site.ends, std::vector<bool>{true});
}

// OK with nothing changed on these pages writes nothing and opens no
// record.
TEST_F(PropPagesTest, OkWithoutAChangeOpensNoRecord)
{
    for (int kind : {5, 15}) {
        Restart();
        if (kind == 5)
            Add(Text(u"A", 3));
        else
            Add(Sketch(1, 2));
        EXPECT_EQ(Run({{}}), kIdOk);
        EXPECT_EQ(site.begun, 0) << kind;
    }
}
