// Noise analysis: noisy areas against a naive model (the 8-connected areas
// of cells with at least 15 tiny objects that hold a cell of 30), and the
// speckles of a noisy cell from hand-made objects whose measures are worked
// out by hand.
#include "cleantool/sc_noise.h"

#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A context holding only a grid of the given tiny counts.
struct CountGrid {
    scPageLayout layout{};
    std::vector<scGridCell> cells;

    CountGrid(int32_t across, int32_t down, const std::vector<int16_t>& tiny)
        : cells(size_t(across) * size_t(down))
    {
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i].tiny = tiny[i];
        layout.grid = scObjectGrid{60, 60, across, down, across * down, cells.data()};
    }
    std::vector<int> noisy() const
    {
        std::vector<int> out;
        for (const scGridCell& c : cells)
            out.push_back(c.noisy);
        return out;
    }
};

// Naive: label the 8-connected areas of cells with at least 15; an area is
// noisy when one of its cells has at least 30.
std::vector<int> naiveNoisy(int32_t across, int32_t down, const std::vector<int16_t>& tiny)
{
    std::vector<int> area(tiny.size(), -1), noisy(tiny.size(), 0);
    int next = 0;
    for (size_t s = 0; s < tiny.size(); ++s) {
        if (tiny[s] < 15 || area[s] >= 0)
            continue;
        std::vector<size_t> todo{s}, members;
        area[s] = next;
        bool seeded = false;
        while (!todo.empty()) {
            const size_t c = todo.back();
            todo.pop_back();
            members.push_back(c);
            seeded = seeded || tiny[c] >= 30;
            const int32_t cx = int32_t(c) % across, cy = int32_t(c) / across;
            for (int32_t y = cy - 1; y <= cy + 1; ++y)
                for (int32_t x = cx - 1; x <= cx + 1; ++x) {
                    if (x < 0 || y < 0 || x >= across || y >= down)
                        continue;
                    const size_t n = size_t(y) * size_t(across) + size_t(x);
                    if (tiny[n] >= 15 && area[n] < 0) {
                        area[n] = next;
                        todo.push_back(n);
                    }
                }
        }
        for (const size_t m : members)
            noisy[m] = seeded ? 1 : 0;
        ++next;
    }
    return noisy;
}

int count(const std::vector<int>& v)
{
    int n = 0;
    for (const int x : v)
        n += x;
    return n;
}

} // namespace

class ScNoiseTest : public ToolboxTest {};

TEST_F(ScNoiseTest, NoisyAreasGrowFromCrowdedCells)
{
    struct Case {
        const char* name;
        int32_t across, down;
        std::vector<int16_t> tiny;
        int flagged;
    };
    const Case cases[] = {
        {"29 alone", 3, 3, {0, 0, 0, 0, 29, 0, 0, 0, 0}, 0},
        {"30 alone", 3, 3, {0, 0, 0, 0, 30, 0, 0, 0, 0}, 1},
        {"15 diagonal to 30", 3, 3, {30, 0, 0, 0, 15, 0, 0, 0, 0}, 2},
        {"15s without a seed", 3, 3, {15, 29, 15, 0, 0, 0, 0, 0, 0}, 0},
        {"14 does not grow", 3, 3, {30, 14, 15, 0, 0, 0, 0, 0, 0}, 1},
        {"a chain of 15s", 4, 2, {30, 15, 15, 15, 0, 0, 0, 15}, 5},
    };
    for (const Case& c : cases) {
        CountGrid g(c.across, c.down, c.tiny);
        EXPECT_EQ(flagNoisyGrids(&g.layout), c.flagged) << c.name;
        EXPECT_EQ(g.noisy(), naiveNoisy(c.across, c.down, c.tiny)) << c.name;
    }
    std::mt19937 rng(4);
    const int16_t values[] = {0, 0, 5, 14, 15, 20, 29, 30, 45};
    for (int round = 0; round < 50; ++round) {
        const int32_t across = 3 + int32_t(rng() % 20), down = 2 + int32_t(rng() % 15);
        std::vector<int16_t> tiny(size_t(across * down));
        for (int16_t& t : tiny)
            t = values[rng() % 9];
        CountGrid g(across, down, tiny);
        const std::vector<int> expected = naiveNoisy(across, down, tiny);
        EXPECT_EQ(flagNoisyGrids(&g.layout), count(expected)) << round;
        EXPECT_EQ(g.noisy(), expected) << round;
    }
}

// Without its work stack the pass flags nothing and says so.
TEST_F(ScNoiseTest, NoStackFlagsNothing)
{
    CountGrid g(3, 3, {30, 30, 30, 30, 30, 30, 30, 30, 30});
    heapFailNthAllocation(1);
    const int32_t flagged = flagNoisyGrids(&g.layout);
    heapFailNthAllocation(0);
    EXPECT_EQ(flagged, 0);
    EXPECT_EQ(count(g.noisy()), 0);
}

namespace {

// Objects in the top-left cell: 32 tiny 1 x 2 specks (mass 2, perimeter 6,
// ratio 33) in four rows, then the test objects below them.
struct Shape {
    const char* name;
    int32_t x, y;
    std::vector<std::string> rows;
};

const std::vector<Shape> kShapes = {
    // Both diagonals of a 5 x 5 square: mass 9, 9 runs, every pixel open
    // above and below: perimeter 36, ratio 25.
    {"ragged 5 x 5", 2, 18, {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    // A zigzag 3 wide and 14 high: mass 14, perimeter 56, ratio 25, but
    // 14 / 3 = 4: a broken stroke, kept.
    {"ragged 3 x 14",
     10,
     18,
     {"#..", ".#.", "..#", ".#.", "#..", ".#.", "..#", ".#.", "#..", ".#.", "..#", ".#.", "#..",
      ".#."}},
    // Solid 3 x 3: mass 9, perimeter 12, ratio 75.
    {"solid 3 x 3", 16, 18, {"###", "###", "###"}},
    // A 3 x 3 without a corner: mass 8, perimeter 12, ratio 66.
    {"notched 3 x 3", 22, 18, {"###", "###", "##."}},
};

PictureHandle noisyPage(double dpi)
{
    PictureHandle p(AllocTPicture(200, 240));
    (void)rastSetImageDPI(p.get(), dpi, dpi);
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t k = 0; k < 8; ++k) {
            EXPECT_EQ(FillSpanTPicture(p.get(), 1 + 4 * r, 1 + 5 * k, 1 + 5 * k, 1), 1);
            EXPECT_EQ(FillSpanTPicture(p.get(), 2 + 4 * r, 1 + 5 * k, 1 + 5 * k, 1), 1);
        }
    for (const Shape& s : kShapes)
        for (size_t y = 0; y < s.rows.size(); ++y)
            for (size_t x = 0; x < s.rows[y].size(); ++x)
                if (s.rows[y][x] == '#')
                    EXPECT_EQ(FillSpanTPicture(p.get(), uint32_t(s.y) + uint32_t(y),
                                               uint32_t(s.x) + uint32_t(x),
                                               uint32_t(s.x) + uint32_t(x), 1),
                              1);
    return p;
}

const scObject* objectAt(const scPageLayout* l, int32_t x, int32_t y)
{
    for (int32_t i = 0; i < l->objectCount; ++i)
        if (l->objectArray[i]->xmin == x && l->objectArray[i]->ymin == y)
            return l->objectArray[i];
    return nullptr;
}

} // namespace

// Below 300 dpi the light ratio limit is 50, from 300 dpi 75.
TEST_F(ScNoiseTest, SpecklesOfANoisyCell)
{
    struct Case {
        double dpi;
        std::vector<bool> marked; // per shape
    };
    const Case cases[] = {
        {200, {true, false, false, false}},
        {300, {true, false, false, true}},
    };
    for (const Case& c : cases) {
        PictureHandle page = noisyPage(c.dpi);
        scPageLayout* layout = scOpenPageLayout(page.get(), 0);
        ASSERT_NE(layout, nullptr);
        ASSERT_EQ(scBinObjects(layout->levels, 0, 0, layout->dpi, &layout->grid), 1);
        scCountTinyObjects(layout);
        EXPECT_EQ(layout->grid.cells[0].tiny, 32 + 2) << c.dpi; // the specks and the 3 x 3s
        scMarkSpeckles(layout, 1);
        EXPECT_EQ(layout->grid.cells[0].noisy, 1) << c.dpi;
        const scObject* speck = objectAt(layout, 1, 1);
        ASSERT_NE(speck, nullptr);
        EXPECT_EQ(speck->mpRatio, 33);
        EXPECT_EQ(speck->type, SC_TYPE_SPECKLE) << c.dpi;
        for (size_t i = 0; i < kShapes.size(); ++i) {
            const scObject* o = objectAt(layout, kShapes[i].x, kShapes[i].y);
            ASSERT_NE(o, nullptr) << kShapes[i].name;
            EXPECT_EQ(o->type == SC_TYPE_SPECKLE, c.marked[i]) << kShapes[i].name << " " << c.dpi;
        }
        EXPECT_EQ(scClosePageLayout(layout), 1);
    }
}

// Where single pixels dominate, everything under 6 pixels goes and nothing
// heavier; a page without a noisy cell keeps every type.
TEST_F(ScNoiseTest, SinglePixelsDominateAndQuietPages)
{
    PictureHandle p(AllocTPicture(200, 240));
    (void)rastSetImageDPI(p.get(), 200, 200);
    for (uint32_t r = 0; r < 5; ++r)
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_EQ(FillSpanTPicture(p.get(), 1 + 3 * r, 1 + 4 * k, 1 + 4 * k, 1), 1);
    for (uint32_t y = 20; y < 22; ++y)
        EXPECT_EQ(FillSpanTPicture(p.get(), y, 2, 3, 1), 1); // 2 x 2, mass 4
    for (uint32_t y = 20; y < 23; ++y)
        EXPECT_EQ(FillSpanTPicture(p.get(), y, 10, 12, 1), 1); // 3 x 3, mass 9
    scPageLayout* layout = scOpenPageLayout(p.get(), 0);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(scBinObjects(layout->levels, 0, 0, layout->dpi, &layout->grid), 1);
    scCountTinyObjects(layout);
    scMarkSpeckles(layout, 1);
    ASSERT_NE(objectAt(layout, 1, 1), nullptr);
    EXPECT_EQ(objectAt(layout, 1, 1)->type, SC_TYPE_SPECKLE);
    EXPECT_EQ(objectAt(layout, 2, 20)->type, SC_TYPE_SPECKLE);
    EXPECT_EQ(objectAt(layout, 10, 20)->type, 0);
    EXPECT_EQ(scClosePageLayout(layout), 1);

    PictureHandle quiet(AllocTPicture(200, 240));
    (void)rastSetImageDPI(quiet.get(), 200, 200);
    for (uint32_t k = 0; k < 20; ++k)
        EXPECT_EQ(FillSpanTPicture(quiet.get(), 5, 1 + 4 * k, 1 + 4 * k, 1), 1);
    layout = scOpenPageLayout(quiet.get(), 0);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(scBinObjects(layout->levels, 0, 0, layout->dpi, &layout->grid), 1);
    scCountTinyObjects(layout);
    scMarkSpeckles(layout, 1);
    for (int32_t i = 0; i < layout->objectCount; ++i)
        EXPECT_EQ(layout->objectArray[i]->type, 0);
    EXPECT_EQ(scClosePageLayout(layout), 1);
}
