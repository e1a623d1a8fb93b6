// Tolerance and fit texts against ISO limit deviations worked by hand, and
// the tolerance block replaced, written and removed in a dimension text.
#include <gtest/gtest.h>

#include <string>

#include "dim_fixture.h"
#include "platform/text.h"

namespace {

std::string Utf8(const std::u16string& s)
{
    return toUtf8(s);
}

constexpr uint32_t Hole(int cls)
{
    return static_cast<uint32_t>(cls) << 7;
}
constexpr uint32_t Shaft(int cls)
{
    return static_cast<uint32_t>(cls) << 16;
}

// Class indexes of table A (holes: H7 15, JS7 20, X7 33; shafts: g6 11)
// and table B (H7 11).
constexpr int kAH7 = 15, kAJS7 = 20, kAX7 = 33, kAg6 = 11, kBH7 = 11;
constexpr uint32_t kTableB = 0x20, kShaftRow = 0x40, kMicro = 0x2000, kFit = 0x8000;
constexpr uint32_t kInUse = 0x10, kNameBefore = 0x4000;

// U+E082 upper U+E085 U+E083 lower U+E086
std::u16string Stack(const std::u16string& upper, const std::u16string& lower)
{
    return u"\uE082" + upper + u"\uE085\uE083" + lower + u"\uE086";
}

} // namespace

using DimTolerance = DimTest;

TEST_F(DimTolerance, SizeRangesOfTheDimension)
{
    struct Case {
        double length;
        uint32_t flags;
        int range;
    };
    const Case cases[] = {
        {25, 0, 6},   // 24-30
        {30, 0, 6},   // a step belongs to the range below it
        {30.5, 0, 7}, // 30-40
        {0, 0, 0},           {500, 0, 24},        {600, 0, -1}, // beyond table A
        {600, kTableB, 26},                                     // 560-630 of table B
        {3150, kTableB, 40}, {3200, kTableB, -1},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(c.length, 1);
        d->m_dwTextFlags = c.flags;
        EXPECT_EQ(d->FindSizeRange(), c.range) << c.length << " flags " << c.flags;
    }
}

TEST_F(DimTolerance, SizeCountsTheScaleAndRoundsToTheDecimals)
{
    auto d = MakeLinear(50, 0);
    SetScale(*d, "2/1"); // drawn twice as large: the part is 25 mm
    EXPECT_DOUBLE_EQ(d->GetFitSizeValue(), 25.0);
    auto e = MakeLinear(29.96, 1);
    EXPECT_DOUBLE_EQ(e->GetFitSizeValue(), 30.0);
    EXPECT_EQ(e->FindSizeRange(), 6);
}

TEST_F(DimTolerance, ToleranceTexts)
{
    struct Case {
        double length;
        uint32_t flags;
        std::u16string text;
    };
    const Case cases[] = {
        // H7 at 24-30 mm: +21, 0 micrometres
        {25, Hole(kAH7), Stack(u"\uFF0B0.021", u"\u30000")},
        {25, Hole(kAH7) | kMicro, Stack(u"\uFF0B21", u"\u30000")},
        // 30 mm is still 24-30; 30-40 would be +25
        {30, Hole(kAH7), Stack(u"\uFF0B0.021", u"\u30000")},
        {31, Hole(kAH7), Stack(u"\uFF0B0.025", u"\u30000")},
        // JS7 at 18-24: ±10.5
        {20, Hole(kAJS7), u"\u00B10.0105"},
        {20, Hole(kAJS7) | kMicro, u"\u00B110.5"},
        // g6 at 24-30: -7, -20
        {25, Shaft(kAg6) | kShaftRow, Stack(u"\uFF0D0.007", u"\uFF0D0.02")},
        // the hole class is ignored when the shaft row is asked for
        {25, Hole(kAH7) | Shaft(kAg6) | kShaftRow | kMicro, Stack(u"\uFF0D7", u"\uFF0D20")},
        // 600 mm: no range in table A; H7 at 560-630 of table B is +70, 0
        {600, Hole(kAH7), u""},
        {600, Hole(kBH7) | kTableB, Stack(u"\uFF0B0.07", u"\u30000")},
        // X7 of table A stops at 30 mm
        {50, Hole(kAX7), u""},
        // unnamed slot and a fit designation give no deviations
        {25, Hole(34), u""},
        {25, Hole(kAH7) | kFit, u""},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(c.length, 0);
        d->m_dwTextFlags = c.flags;
        EXPECT_EQ(Utf8(d->ToleranceText()), Utf8(c.text))
            << c.length << " flags " << std::hex << c.flags;
    }
}

TEST_F(DimTolerance, FitDesignationTexts)
{
    struct Case {
        uint32_t flags;
        std::u16string text;
    };
    const Case cases[] = {
        {kFit | Hole(kAH7) | Shaft(kAg6), Stack(u"H7", u"g6")},
        {kFit | Hole(kBH7) | Shaft(14) | kTableB, Stack(u"H7", u"g6")},
        // shaft deviations without the fit flag take the first name from
        // the shaft index in the hole row
        {kShaftRow | Hole(kAH7) | Shaft(kAg6), Stack(u"F8", u"g6")},
        {kFit | Hole(40) | Shaft(40), Stack(u"", u"")},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(25, 0);
        d->m_dwTextFlags = c.flags;
        EXPECT_EQ(Utf8(d->FitDesignationText()), Utf8(c.text)) << std::hex << c.flags;
    }
}

TEST_F(DimTolerance, BlockAfterTheValueReplacedOrRemoved)
{
    const std::u16string h7 = Stack(u"\uFF0B0.021", u"\u30000");
    const std::u16string old = Stack(u"\uFF0B0.1", u"\uFF0D0.2");
    struct Case {
        double length;
        uint32_t flags;
        std::u16string text;
        int remove;
        std::u16string result;
    };
    const Case cases[] = {
        {25, Hole(kAH7), u"25" + old + u" mm", 1, u"25 mm"},
        {25, Hole(kAH7), u"25" + old + u" mm", 0, u"25" + h7 + u" mm"},
        // a class name after the value goes with the old block
        {25, Hole(kAH7), u"25H7" + old + u" mm", 0, u"25" + h7 + u" mm"},
        {25, Hole(kAH7), u"25mm" + old, 0, u"25mm" + h7},
        // no block: after the placeholder, else at the end
        {25, Hole(kAH7), u"\uE08B mm", 0, u"\uE08B" + h7 + u" mm"},
        {25, Hole(kAH7), u"25", 0, u"25" + h7},
        {25, Hole(kAH7), u"", 0, u"25" + h7},
        // X7 at 50 mm has no deviations: the block goes
        {50, Hole(kAX7), u"50" + old, 0, u"50"},
        {25, kFit | Hole(kAH7) | Shaft(kAg6), u"25" + old, 0, u"25" + Stack(u"H7", u"g6")},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(c.length, 0);
        d->m_dwTextFlags = c.flags;
        EXPECT_EQ(Utf8(d->ComposeValueWithAffixes(c.text, c.remove)), Utf8(c.result))
            << Utf8(c.text);
    }
}

TEST_F(DimTolerance, TypedTolerancesRecognisedAndReplaced)
{
    const std::u16string h7 = Stack(u"\uFF0B0.021", u"\u30000");
    struct Case {
        double length;
        uint32_t flags;
        std::u16string text;
        int remove;
        std::u16string result;
    };
    const Case cases[] = {
        // the class in use is found before the block and removed with it
        {25, kInUse | Hole(kAH7), u"25H7" + h7 + u" mm", 1, u"25 mm"},
        // without the in-use flag the typed deviations name the class
        {25, Hole(kAH7), u"25H7" + h7 + u" mm", 1, u"25 mm"},
        // a block without a class name is left for the block removal
        {25, kInUse | Hole(kAH7), u"25" + h7 + u" mm", 1, u"25" + h7 + u" mm"},
        // a symmetric tolerance replaced by the class's pair
        {20, Hole(kAH7), u"20\u00B10.0105 mm", 0,
         u"20" + Stack(u"\uFF0B0.021", u"\u30000") + u" mm"},
        // the name written before the block when asked for
        {25, kNameBefore | Hole(kAH7), u"25 mm", 0, u"25H7" + h7 + u" mm"},
        {25, kNameBefore | kInUse | Hole(kAH7), u"25H7" + h7 + u" mm", 0, u"25H7" + h7 + u" mm"},
        // a typed g6 replaced by the class in use (H7)
        {25, Hole(kAH7), u"25g6" + Stack(u"-0.007", u"-0.020"), 0, u"25" + h7},
        // a class name without a block is the old name: written once
        {25, kNameBefore | kInUse | Hole(kAH7), u"25H7", 0, u"25H7" + h7},
        {25, kNameBefore | kInUse | Hole(kAH7), u"25H7 mm", 0, u"25H7" + h7 + u" mm"},
        {25, kInUse | Hole(kAH7), u"25H7", 0, u"25" + h7},
        {25, kInUse | Hole(kAH7), u"25H7 mm", 1, u"25 mm"},
    };
    for (const Case& c : cases) {
        auto d = MakeLinear(c.length, 0);
        d->m_dwTextFlags = c.flags;
        EXPECT_EQ(Utf8(d->ComposeText(&doc, c.text, c.remove)), Utf8(c.result)) << Utf8(c.text);
    }
}
