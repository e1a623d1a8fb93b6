// Touching characters: the configuration and reference files, profiles
// worked out by hand, and splits that keep every pixel.
#include "raster/picture/rast_error.h"
#include "recognition/touch_split.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A reference block in the file layout.
std::string block(const std::string& name, const std::vector<std::string>& rows)
{
    std::string out = "-----\n'" + name + "'\n: 3\n";
    for (const std::string& r : rows)
        out += "|" + r + "\n";
    return out + "\n";
}

std::unique_ptr<TouchGrid> gridOf(const std::vector<std::string>& rows)
{
    auto g = std::make_unique<TouchGrid>();
    std::fill(&g->cells[0][0], &g->cells[0][0] + sizeof g->cells, uint8_t{0});
    g->rows = static_cast<int32_t>(rows.size());
    g->columns = static_cast<int32_t>(rows[0].size());
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            g->cells[y][x] = rows[y][x] == '*';
    return g;
}

TextComponent componentOf(const std::vector<std::string>& rows, int x0, int y0)
{
    TextComponent c;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '*')
                c.points.push_back({double(x0 + int(x)), double(y0 + int(y))});
    return c;
}

const std::vector<std::string> kBar = {"***", "***", "***", "***", "***", "***", "***", "***"};
const std::vector<std::string> kRing = {"*******", "*.....*", "*.....*", "*.....*",
                                        "*.....*", "*.....*", "*.....*", "*******"};

// Two rings side by side, sharing no column: 14 columns.
std::vector<std::string> RingBesideRing()
{
    std::vector<std::string> joined;
    for (size_t y = 0; y < kRing.size(); ++y)
        joined.push_back(kRing[y] + kRing[y]);
    return joined;
}

class Touch : public ::testing::Test {
protected:
    void SetUp() override { TouchReleaseAll(); }
    void TearDown() override { TouchReleaseAll(); }
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        writeFuzzSeed("touch_reference", name, text);
        return (folder_ / name).string();
    }
    // The reference of a bar and a ring as the recognizer's shapes.
    int32_t InitBarAndRing()
    {
        return TextTouchInit(nullptr,
                             write("ref.txt", block("bar", kBar) + block("ring", kRing)).c_str());
    }
    ScratchFolder folder_;
};

} // namespace

TEST_F(Touch, ConfigurationNeedsBothNumbers)
{
    TouchCosts costs;
    EXPECT_FALSE(TouchParseConfig("0.7\n", costs));
    EXPECT_FALSE(TouchParseConfig("0.7\nabc\n", costs));
    EXPECT_DOUBLE_EQ(costs.switchCost, 0.4);
    EXPECT_DOUBLE_EQ(costs.stretchWeight, 1.4);
    EXPECT_TRUE(TouchParseConfig("0.7\r\n2.5\nignored\n", costs));
    EXPECT_DOUBLE_EQ(costs.switchCost, 0.7);
    EXPECT_DOUBLE_EQ(costs.stretchWeight, 2.5);
}

TEST_F(Touch, ProfileOfAFullSquare)
{
    // 4 by 4 black: n = round(4 / 4 · 16 + 2) = 18 steps of 4 / 18; every
    // column runs from row 0 to row 3 of depth 4: upper 1, lower 0, density
    // 4 / (1 · 4), the middle row round(1.5) = 2 is black, level edges.
    auto g = gridOf({"****", "****", "****", "****"});
    TouchProfile p;
    TouchMakeProfile(*g, p);
    EXPECT_EQ(p.steps, 18);
    EXPECT_DOUBLE_EQ(p.stepWidth, 4.0 / 18);
    for (int i = 0; i < p.steps; ++i) {
        EXPECT_DOUBLE_EQ(p.step[i].upper, 1) << i;
        EXPECT_DOUBLE_EQ(p.step[i].lower, 0) << i;
        EXPECT_DOUBLE_EQ(p.step[i].density, 1) << i;
        EXPECT_DOUBLE_EQ(p.step[i].midGap, 0) << i;
        EXPECT_DOUBLE_EQ(p.step[i].lowerSlope, 0.5) << i;
        EXPECT_DOUBLE_EQ(p.step[i].upperSlope, 0.5) << i;
    }
}

TEST_F(Touch, ProfileOfARingAndAStep)
{
    // A 2-column grid of 8 rows: n = round(2 / 8 · 16 + 2) = 6 steps of
    // 1/3, columns round(i / 3) = 0 0 1 1 1 2 -> the last is held at 1.
    // Column 0 is a ring's side: rows 0 and 7; column 1 rows 4..7.
    auto g = gridOf({"*.", "..", "..", "..", ".*", ".*", ".*", "**"});
    TouchProfile p;
    TouchMakeProfile(*g, p);
    ASSERT_EQ(p.steps, 6);
    // Column 0: upper row 0, lower row 7, depth 8: upper 1, lower 0,
    // density 2 / 8; middle round(3.5) = 4, nearest black row 7 (3 away):
    // mid-gap 2 · 3 / 7.
    EXPECT_DOUBLE_EQ(p.step[0].upper, 1);
    EXPECT_DOUBLE_EQ(p.step[0].lower, 0);
    EXPECT_DOUBLE_EQ(p.step[0].density, 0.25);
    EXPECT_DOUBLE_EQ(p.step[0].midGap, 6.0 / 7);
    // Column 1: rows 4..7: upper 1 - 4 / 8, lower 0, density 4 / 4;
    // middle round(5.5) = 6 is black.
    for (int i = 2; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(p.step[i].upper, 0.5) << i;
        EXPECT_DOUBLE_EQ(p.step[i].density, 1) << i;
        EXPECT_DOUBLE_EQ(p.step[i].midGap, 0) << i;
    }
    // The upper edge drops from row 0 to row 4 between steps 1 and 2, more
    // than 8 / 4 rows: steps 1 and 2 (next minus previous is 4) are class 1,
    // the level steps around them 0.5.
    EXPECT_DOUBLE_EQ(p.step[0].upperSlope, 0.5);
    EXPECT_DOUBLE_EQ(p.step[1].upperSlope, 1);
    EXPECT_DOUBLE_EQ(p.step[2].upperSlope, 1);
    EXPECT_DOUBLE_EQ(p.step[3].upperSlope, 0.5);
    EXPECT_DOUBLE_EQ(p.step[5].upperSlope, 0.5);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(p.step[i].lowerSlope, 0.5) << i;
}

TEST_F(Touch, ReferenceFileBlocks)
{
    const std::string text = "junk before\n" + block("bar", {"  ***", "  ***", "  ***"}) +
                             block("way too long a name", {"*", ".*"}) +
                             block("blank", {"...", "   "}) + "-\n'cut'\n: 1\nnot a row\n|**\n";
    const std::vector<TouchProfile> refs = TouchParseReferences(text);
    ASSERT_EQ(refs.size(), 3u); // the blank block holds no pixel
    EXPECT_EQ(refs[0].name, "bar");
    EXPECT_EQ(refs[1].name, "way too long a ");
    EXPECT_EQ(refs[2].name, "cut");
    // The bar moves to column 0: 3 by 3 gives 18 steps like any square.
    EXPECT_EQ(refs[0].steps, 18);
    // 2 columns by 2 rows.
    EXPECT_EQ(refs[1].steps, 18);
    // 2 columns by 1 row: round(2 · 16 + 2).
    EXPECT_EQ(refs[2].steps, 34);
    writeFuzzSeed("touch_reference", "blocks", text);
}

TEST_F(Touch, ReferenceFilesAreBounded)
{
    std::string many;
    for (int i = 0; i < 80; ++i)
        many += block("b" + std::to_string(i), {"**", "**"});
    EXPECT_EQ(TouchParseReferences(many).size(), 50u);
    // 120 rows and 400 columns: the grid keeps 70 rows and 200 columns.
    std::vector<std::string> rows(120, std::string(400, '*'));
    const std::vector<TouchProfile> big = TouchParseReferences(block("big", rows));
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].steps, static_cast<int>(std::lround(199.0 / 70 * 16 + 2)));
}

TEST_F(Touch, InitReportsWhatItLoaded)
{
    const std::string good = write("ref.txt", block("bar", kBar) + block("ring", kRing));
    const std::string cfg = write("touch.cfg", "0.9\n1.1\n");
    struct Step {
        const char* cfg;
        std::string ref;
        int32_t result, count;
    } steps[] = {
        {nullptr, good, TOUCH_INIT_OK, 2},
        {nullptr, write("none.txt", "no blocks\n"), TOUCH_INIT_NOTHING, 2},
        {nullptr, (folder_ / "missing.txt").string(), TOUCH_INIT_NOTHING, 2},
        {cfg.c_str(), "", TOUCH_INIT_NOTHING, 0}, // unloads, and still 1
        {nullptr, good, TOUCH_INIT_OK, 2},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(TextTouchInit(s.cfg, s.ref.c_str()), s.result) << s.ref;
        EXPECT_EQ(TouchReferenceCount(), s.count) << s.ref;
    }
    EXPECT_EQ(TextTouchInit(nullptr, nullptr), TOUCH_INIT_NOTHING);
    EXPECT_DOUBLE_EQ(TouchCurrentCosts().switchCost, 0.9);
    EXPECT_DOUBLE_EQ(TouchCurrentCosts().stretchWeight, 1.1);
}

TEST_F(Touch, TouchingRingsAreCutBetweenThem)
{
    ASSERT_EQ(InitBarAndRing(), TOUCH_INIT_OK);
    const std::vector<std::string> joined = RingBesideRing();
    const std::vector<int32_t> cuts = TouchFindCuts(*gridOf(joined));
    ASSERT_EQ(cuts.size(), 3u);
    EXPECT_EQ(cuts.front(), 0);
    EXPECT_NEAR(cuts[1], 6, 1);

    TextComponentList list = {componentOf({"*", "*"}, 0, 0), componentOf(joined, 100, 40)};
    const size_t pixels = list[1].points.size();
    ASSERT_EQ(TextSplitTouching(list, 100, 0), 1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].points.size(), 2u); // too small to split
    EXPECT_EQ(list[1].points.size() + list[2].points.size(), pixels);
    // Each piece is centred on its own box.
    EXPECT_NEAR(list[1].centreX, 103, 1);
    EXPECT_NEAR(list[2].centreX, 110, 1);
    EXPECT_EQ(list[1].centreY, 43);
}

TEST_F(Touch, ComponentsOutsideTheLimitsStayWhole)
{
    ASSERT_EQ(InitBarAndRing(), TOUCH_INIT_OK);
    const std::vector<std::string> joined = RingBesideRing();
    std::vector<std::string> wide(3, std::string(201, '*')), tall(71, "**");
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int32_t min, max;
    } cases[] = {
        {"extent 4", {"*****", "*****"}, 0, 100},
        {"200 apart", wide, 0, 1000},
        {"70 apart", tall, 0, 1000},
        {"above max", joined, 0, 12},
        {"below min", joined, 14, 100},
    };
    for (const Case& c : cases) {
        TextComponentList list = {componentOf(c.rows, 5, 5)};
        ASSERT_EQ(TextSplitTouching(list, c.max, c.min), 1) << c.what;
        EXPECT_EQ(list.size(), 1u) << c.what;
    }
    // Without references nothing is split.
    TouchReleaseAll();
    TextComponentList list = {componentOf(joined, 0, 0)};
    ASSERT_EQ(TextSplitTouching(list, 100, 0), 1);
    EXPECT_EQ(list.size(), 1u);
}
