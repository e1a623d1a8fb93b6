#include "environment/dialog_helpers.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/text.h"
#include "support/scratch_folder.h"

TEST(DialogPosition, StoredPositionsAreKeptOnTheDesktop)
{
    const ScreenRect desktop{0, 0, 1920, 1080};
    struct Case {
        ScreenPoint stored;
        int32_t width, height;
        ScreenPoint placed;
    };
    const Case cases[] = {
        {{0, 0}, 400, 300, {0, 0}},           {{-50, 3000}, 400, 300, {0, 780}},
        {{200, 100}, 400, 300, {200, 100}},   {{1700, -5}, 400, 300, {1520, 0}},
        {{1520, 780}, 400, 300, {1520, 780}}, // touching both edges
        {{10, 10}, 2400, 300, {-480, 10}},    // wider than the desktop
    };
    for (const Case& c : cases) {
        const ScreenPoint p = PlaceDialog(c.stored, desktop, c.width, c.height);
        EXPECT_EQ(p, c.placed) << c.stored.x << "," << c.stored.y;
    }
}

TEST(DialogPosition, TheLastClosedDialogGivesTheNextOnesPosition)
{
    ScratchFolder dir;
    const CkProfileTmOption profile(dir / "TessmarlineLT.INI");
    const ScreenRect desktop{0, 0, 1920, 1080};
    EXPECT_EQ(RestoreDialogPosition(profile, desktop, 400, 300), (ScreenPoint{0, 0}));
    ASSERT_TRUE(SaveDialogPosition(profile, {200, 100}));
    EXPECT_EQ(RestoreDialogPosition(profile, desktop, 300, 200), (ScreenPoint{200, 100}));
    ASSERT_TRUE(SaveDialogPosition(profile, {-50, 3000}));
    EXPECT_EQ(RestoreDialogPosition(profile, desktop, 400, 300), (ScreenPoint{0, 780}));
}

TEST(PlainExchange, IntegerFieldsStoreOnlyValuesInRange)
{
    struct Case {
        std::u16string typed;
        bool accepted;
        int32_t stored; // the variable afterwards, 5 before
        std::u16string shown;
    };
    const Case cases[] = {
        {u"2*3", true, 6, u"6"},
        {u"7.9", true, 7, u"7.9"},
        {u" 10", true, 10, u"10"},
        {u"letters", false, 5, u"letters"}, // never -1
        {u"", false, 5, u""},
        {u"-1", false, 5, u"-1"},
        {u"51", false, 5, u"51"},
        {u"1 30", true, 1, u"1.5"}, // degrees and minutes are a value too
    };
    for (const Case& c : cases) {
        int32_t v = 5;
        const ExchangeResult r = ExchangeIntPlain(ExchangeDirection::Save, c.typed, v, 1, 50);
        SCOPED_TRACE(toUtf8(c.typed));
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(v, c.stored);
        EXPECT_EQ(r.shown, c.shown);
        EXPECT_EQ(r.message, c.accepted ? u"" : u"数値の入力範囲は 1 から 50 まで。");
    }
    int32_t v = 42;
    const ExchangeResult loaded = ExchangeIntPlain(ExchangeDirection::Load, u"ignored", v, 1, 50);
    EXPECT_TRUE(loaded.accepted);
    EXPECT_EQ(loaded.shown, u"42");
}

TEST(PlainExchange, RealFieldsRoundThroughTheTrimmedForm)
{
    double v = 0.1234567;
    ExchangeResult r = ExchangeDoublePlain(ExchangeDirection::Load, u"", v, 0, 10, 1);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.shown, u"0.123457");
    EXPECT_EQ(v, 0.123457);

    r = ExchangeDoublePlain(ExchangeDirection::Save, u"abc", v, 0, 10, 2.5);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(r.shown, u"2.5");

    r = ExchangeDoublePlain(ExchangeDirection::Save, u"4*3", v, 0, 10.5, 2.5);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.message, u"数値の入力範囲は 0 から 10.5 まで。");

    const std::pair<double, std::u16string> trimmed[] = {
        {2.5, u"2.5"}, {3.0, u"3"}, {0.0000001, u"0"}, {-12.25, u"-12.25"}, {100, u"100"}};
    for (const auto& [value, text] : trimmed)
        EXPECT_EQ(FormatTrimmed(value), text) << value;
}
