// The object grabber against a naive 8-connected labelling of a bit array,
// the shape measures of hand-made objects, picking, and the failure paths.

#include "cleantool/sc_object.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The first string sets the width, so the list must not be empty and no later string may be
// shorter than the first. A '#' is black and other characters are white.
BitModel modelFromStrings(const std::vector<std::string>& lines)
{
    BitModel m(uint32_t(lines.size()), uint32_t(lines[0].size()));
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            m.at(x, y) = lines[y][x] == '#';
    return m;
}

// What the grabber must report of an object, computed from its pixels.
struct Expected {
    // The perimeter counts the open sides of the pixels, above and below, plus two ends per
    // horizontal run. pctShort is the percentage of runs under 3 pixels, rounded down.
    int32_t xmin, ymin, xmax, ymax, mass, perimeter, pctShort;
    // std::tie holds references, so a key is valid only while its object lives. The members
    // compare top to bottom first, then left to right.
    auto key() const { return std::tie(ymin, xmin, xmax, ymax, mass, perimeter, pctShort); }
    bool operator<(const Expected& o) const { return key() < o.key(); }
    bool operator==(const Expected& o) const { return key() == o.key(); }
};

struct Labelled {
    // An object's index here is the label its pixels carry in the other vector.
    std::vector<Expected> objects;
    std::vector<int32_t> label; // per pixel, -1 white
};

// Scans in row order and flood-fills from each black pixel that has no label yet, measuring the
// object while its pixels are popped.
Labelled naiveLabels(const BitModel& m)
{
    Labelled out;
    out.label.assign(m.px.size(), -1);
    // Signed 64-bit coordinates let callers ask for x - 1 at column 0 or y - 1 at row 0. Positions
    // outside the picture read as white, so edges of the picture count as open.
    auto black = [&](int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < m.columns && y < m.rows && m.at(uint32_t(x), uint32_t(y));
    };
    for (uint32_t y0 = 0; y0 < m.rows; ++y0)
        for (uint32_t x0 = 0; x0 < m.columns; ++x0) {
            if (!m.at(x0, y0) || out.label[size_t(y0) * m.columns + x0] >= 0)
                continue;
            const int32_t id = int32_t(out.objects.size());
            Expected e{int32_t(x0), int32_t(y0), int32_t(x0), int32_t(y0), 0, 0, 0};
            int32_t runs = 0, shortRuns = 0;
            std::vector<std::pair<int32_t, int32_t>> todo{{int32_t(x0), int32_t(y0)}};
            // A pixel gets its label when it is pushed, not when it is popped. Otherwise several
            // neighbours could push it and its mass would count more than once.
            out.label[size_t(y0) * m.columns + x0] = id;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                e.xmin = std::min(e.xmin, x);
                e.xmax = std::max(e.xmax, x);
                e.ymin = std::min(e.ymin, y);
                e.ymax = std::max(e.ymax, y);
                ++e.mass;
                // Adds 0, 1 or 2: one for a white pixel above and one for a white pixel below.
                // Left and right sides are added per run after the fill.
                e.perimeter += !black(x, y - 1) + !black(x, y + 1);
                // Only the leftmost pixel of a run passes, so the run is measured once in whatever
                // order the fill reaches its pixels.
                if (!black(x - 1, y)) { // a run starts here
                    int32_t end = x;
                    while (black(end, y))
                        ++end;
                    ++runs;
                    // end is one past the run, so end - x is its length, and runs of 1 or 2 pixels
                    // are short.
                    shortRuns += end - x < 3;
                }
                // Diagonals are included, which makes the areas 8-connected. The centre pixel is
                // visited too, but it already has a label and is not pushed again.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (black(x + dx, y + dy)) {
                            int32_t& l = out.label[size_t(y + dy) * m.columns + size_t(x + dx)];
                            if (l < 0) {
                                l = id;
                                todo.emplace_back(x + dx, y + dy);
                            }
                        }
            }
            // Two pixels touching at a corner have 4 open sides above and below and 2 runs, giving
            // 4 + 2 * 2 = 8.
            e.perimeter += 2 * runs;
            // runs is at least 1, because the leftmost pixel of an object has white to its left.
            e.pctShort = shortRuns * 100 / runs;
            out.objects.push_back(e);
        }
    return out;
}

struct ScObjectTest : ToolboxTest {};

TEST_F(ScObjectTest, MatchesNaiveLabellingOnRandomPictures)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 25; ++round) {
        // Sizes go from 40 x 70 to 112 x 190 (rows x columns). The width grows by 5, so its
        // remainder modulo 8 takes every value over the rounds.
        BitModel m(40 + uint32_t(round) * 3, 70 + uint32_t(round) * 5);
        for (auto& p : m.px)
            p = rng() % 100 < uint32_t(20 + round * 2) ? 1 : 0; // 20 % .. 68 % black
        PictureHandle picture(pictureFromModel(m));
        const Labelled naive = naiveLabels(m);
        // The window's corners are inclusive, hence the last column and row rather than the
        // counts.
        scObjectSet* set = scObjectGrabber(picture.get(), 0, 0, int32_t(m.columns) - 1,
                                           int32_t(m.rows) - 1, 300.0);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->count, int32_t(naive.objects.size()));
        std::vector<Expected> got;
        for (scObject* o = set->objects; o; o = o->next) {
            got.push_back(
                Expected{o->xmin, o->ymin, o->xmax, o->ymax, o->mass, o->perimeter, o->pctShort});
            EXPECT_EQ(o->width, o->xmax - o->xmin + 1);
            EXPECT_EQ(o->height, o->ymax - o->ymin + 1);
            // A run has at most 190 pixels and adds at least 2 to the perimeter, so the ratio
            // stays at or below 9500 and the 16-bit limit plays no part here.
            EXPECT_EQ(o->mpRatio, o->mass * 100 / o->perimeter);
            EXPECT_GE(o->numcols, 1);
            // The seed is a black pixel of the object's topmost row.
            ASSERT_TRUE(m.at(uint32_t(o->seedx), uint32_t(o->ymin)));
            // Ties the seed to its own component, which the sorted comparison below cannot do
            // because Expected holds no seed. The label is not -1, as the pixel was just found
            // black.
            const int32_t id = naive.label[size_t(o->ymin) * m.columns + size_t(o->seedx)];
            EXPECT_EQ(naive.objects[size_t(id)].xmin, o->xmin);
            EXPECT_EQ(naive.objects[size_t(id)].mass, o->mass);
        }
        std::vector<Expected> want = naive.objects;
        // The grabber need not list objects in the order of the naive scan, so both lists are
        // sorted by the same key before they are compared.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "round " << round;
        scFreeObjectSet(set);
    }
}

TEST_F(ScObjectTest, HandMadeObjects)
{
    // The U has 7 runs, 6 of them single pixels: pctShort is 600 / 7 = 85. Its perimeter is 14 run
    // ends, 2 stroke tops, 4 open tops inside the U and 6 bottoms, 26 in all, and its ratio is
    // 1200 / 26 = 46.
    const struct {
        std::vector<std::string> picture;
        int32_t width, height, mass, perimeter, mpRatio, numcols, pctShort, seedx;
    } table[] = {
        {{"....", ".#..", "..#.", "...."}, 2, 2, 2, 8, 25, 1, 100, 1},
        {{"...", ".#.", "..."}, 1, 1, 1, 4, 25, 1, 100, 1},
        {{std::string(12, '.'), ".##########.", ".##########.", ".##########.", ".##########.",
          ".##########.", ".##########.", ".##########.", ".##########.", ".##########.",
          ".##########.", std::string(12, '.')},
         10,
         10,
         100,
         40,
         250,
         1,
         0,
         1},
        // A U: the left stroke starts the record and keeps its seed.
        {{"#....#", "#....#", "#....#", "######"}, 6, 4, 12, 2 * 7 + 2 + 4 + 6, 46, 2, 85, 0},
        // Touching the last row: its bottom edge counts.
        {{"....", ".##.", ".##."}, 2, 2, 4, 8, 50, 1, 100, 1},
    };
    for (const auto& c : table) {
        const BitModel m = modelFromStrings(c.picture);
        PictureHandle picture(pictureFromModel(m));
        scObjectSet* set = scGrabPicture(picture.get());
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->count, 1) << c.picture[1];
        const scObject* o = set->objects;
        EXPECT_EQ(std::make_tuple(o->width, o->height, o->mass, o->perimeter, int(o->mpRatio),
                                  int(o->numcols), int(o->pctShort), o->seedx),
                  std::make_tuple(c.width, c.height, c.mass, c.perimeter, c.mpRatio, c.numcols,
                                  c.pctShort, c.seedx))
            << c.picture[1];
        EXPECT_EQ(o->type, 0);
        scFreeObjectSet(set);
    }
}

// The 16-bit measures saturate instead of wrapping: a solid 1400 x 1400
// square has 100 * mass / perimeter = 35000, a comb of 33000 teeth as many
// columns.
TEST_F(ScObjectTest, SixteenBitMeasuresSaturate)
{
    BitModel square(1400, 1400);
    std::fill(square.px.begin(), square.px.end(), 1);
    PictureHandle solid(pictureFromModel(square));
    scObjectSet* set = scGrabPicture(solid.get());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 1);
    // Mass and perimeter are wider than 16 bits and must come out exact, 1960000 and 5600,
    // although the ratio made from them is capped.
    EXPECT_EQ(set->objects->mass, 1400 * 1400);
    EXPECT_EQ(set->objects->perimeter, 4 * 1400);
    EXPECT_EQ(set->objects->mpRatio, 32767);
    scFreeObjectSet(set);

    BitModel comb(3, 66000);
    // Black on even columns only gives 66000 / 2 = 33000 teeth, each with a white column beside
    // it, so they do not touch even diagonally.
    for (uint32_t x = 0; x < 66000; ++x)
        comb.at(x, 1) = comb.at(x, 2) = x % 2 == 0;
    // The solid top row joins the teeth into one object. Without it the grab would find 33000
    // separate ones.
    for (uint32_t x = 0; x < 66000; ++x)
        comb.at(x, 0) = 1;
    PictureHandle teeth(pictureFromModel(comb));
    set = scGrabPicture(teeth.get());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 1);
    EXPECT_EQ(set->objects->numcols, 32767);
    scFreeObjectSet(set);
}

// A picture without resolution grabs as any other: nothing divides by it.
TEST_F(ScObjectTest, ZeroResolutionAndEmptyPictures)
{
    // The white middle row keeps the lower pair from touching the two corner pixels, which makes
    // three objects.
    const BitModel m = modelFromStrings({"#..#", "....", ".##."});
    PictureHandle picture(pictureFromModel(m));
    ASSERT_EQ(rastSetImageDPI(picture.get(), 0.0, 0.0), 1);
    scObjectSet* set = scGrabPicture(picture.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 3);
    EXPECT_EQ(set->resolution, 0.0);
    scFreeObjectSet(set);

    // An all-white picture gives a set with no objects, not null, so a caller can tell it from a
    // failed grab.
    PictureHandle white(AllocTPicture(50, 50));
    set = scGrabPicture(white.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 0);
    EXPECT_EQ(set->objects, nullptr);
    scFreeObjectSet(set);
}

// Every allocation of a grab fails in turn: the grab gives null and hands
// back everything it took from the toolbox heap.
TEST_F(ScObjectTest, EveryAllocationFailureGivesNullWithoutLeak)
{
    BitModel m(200, 300);
    std::mt19937 rng(5);
    for (auto& p : m.px)
        p = rng() % 3 == 0;
    PictureHandle picture(pictureFromModel(m));
    // Taken after the picture is built, so blocks the picture may own belong to the baseline.
    const size_t before = heapBlockCount(ToolboxHeapHandle());
    bool completed = false;
    int failures = 0;
    // Each round fails a later allocation, until n exceeds the number a grab makes and the grab
    // succeeds. The bound of 400 ends the loop if that never happens.
    for (long n = 1; n < 400 && !completed; ++n) {
        heapFailNthAllocation(n);
        scObjectSet* set = scObjectGrabber(picture.get(), 0, 0, 299, 199, 300.0);
        // Switched off before the result is examined, so a pending failure cannot strike the
        // checks or the next round's set-up.
        heapFailNthAllocation(0);
        if (set) {
            completed = true;
            EXPECT_EQ(set->count, int32_t(naiveLabels(m).objects.size()));
            scFreeObjectSet(set);
        } else {
            ++failures;
        }
        // Holds on both paths: a failed grab has released its partial work, and a successful one
        // has just had its set freed.
        EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), before) << n;
    }
    EXPECT_TRUE(completed);
    // Guards against a test that passes without having reached the later allocations.
    EXPECT_GT(failures, 3);
}

struct Collected {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> runs;
    // The default lies far above the rows used here, so a collector refuses nothing unless a test
    // lowers it.
    int32_t rowLimit = 1 << 30;
};

// The picker hands the context back untyped. Returning 0 refuses the run and stops the pick, 1
// lets it go on.
int collect(void* context, int32_t x, int32_t row, int32_t length)
{
    auto* c = static_cast<Collected*>(context);
    if (row < 0 || row >= c->rowLimit)
        return 0;
    // Stored row first, unlike the parameter order; readers must unpack it the same way.
    c->runs.emplace_back(row, x, length);
    return 1;
}

// Picking the object at a seed moves exactly that component of the naive
// labelling into the target and hands its runs to the collector.
TEST_F(ScObjectTest, PickMovesOneComponent)
{
    std::mt19937 rng(11);
    BitModel m(60, 90);
    for (auto& p : m.px)
        p = rng() % 100 < 45;
    const Labelled naive = naiveLabels(m);
    PictureHandle source(pictureFromModel(m));
    PictureHandle target(AllocTPicture(60, 90));
    // The biggest component, seeded at its first pixel.
    size_t id = 0;
    // The strict comparison keeps the first of equally heavy components.
    for (size_t i = 0; i < naive.objects.size(); ++i)
        if (naive.objects[i].mass > naive.objects[id].mass)
            id = i;
    const Expected& e = naive.objects[id];
    int32_t seed[2] = {0, e.ymin};
    // Walks along the object's top row to its first pixel there. The loop ends because ymin is a
    // row in which the object has a pixel.
    while (naive.label[size_t(e.ymin) * 90 + size_t(seed[0])] != int32_t(id))
        ++seed[0];
    const scWindow window{0, 0, 89, 59};
    // The list points at the seed array instead of copying it, so the array must outlive the pick.
    const scSeedList seeds{1, seed};
    Collected runs;
    const scRunCollector collector{collect, &runs};
    ASSERT_EQ(PickAndMoveObject(source.get(), target.get(), &window, &seeds, &collector, 0, 0), 1);
    const BitModel after = modelFromPicture(source.get()), moved = modelFromPicture(target.get());
    int64_t collectedPixels = 0;
    for (auto [row, x, length] : runs.runs)
        collectedPixels += length;
    // Compared with the mass, this shows runs that were dropped or reported twice.
    EXPECT_EQ(collectedPixels, e.mass);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 90; ++x) {
            const bool in = naive.label[size_t(y) * 90 + x] == int32_t(id);
            ASSERT_EQ(moved.at(x, y), in ? 1 : 0) << x << "," << y;
            ASSERT_EQ(after.at(x, y), in ? 0 : m.at(x, y)) << x << "," << y;
        }

    // Restore copies instead of moving; a seed outside the window or on
    // white picks nothing and succeeds.
    PictureHandle again(pictureFromModel(m));
    Collected copy;
    const scRunCollector copier{collect, &copy};
    // The last argument 1 asks for the copy. No target is given, yet the runs still reach the
    // collector.
    ASSERT_EQ(PickAndMoveObject(again.get(), nullptr, &window, &seeds, &copier, 0, 1), 1);
    EXPECT_EQ(modelFromPicture(again.get()), m);
    EXPECT_EQ(copy.runs.size(), runs.runs.size());
    const scWindow elsewhere{0, 0, 5, 5};
    const int32_t far[2] = {80, 50};
    const scSeedList outside{1, far};
    // The seed (80, 50) lies outside the 6 x 6 window. The call also shows that both target and
    // collector may be null.
    ASSERT_EQ(PickAndMoveObject(again.get(), nullptr, &elsewhere, &outside, nullptr, 0, 0), 1);
    EXPECT_EQ(modelFromPicture(again.get()), m);
    scPickReset();
}

// A collector that cannot take a run (rows beyond its 16-bit raster) stops
// the walk with 0, and the moved part goes back into the source.
TEST_F(ScObjectTest, PickRefusedByCollectorRestoresSource)
{
    const BitModel m = modelFromStrings({"......", ".####.", ".#..#.", ".####.", "......"});
    PictureHandle source(pictureFromModel(m));
    PictureHandle target(AllocTPicture(5, 6));
    Collected runs;
    // The seed's row 1 is accepted, but the ring reaches down to row 3, so it cannot be collected
    // whole.
    runs.rowLimit = 2; // rows 2 and on are refused
    const scRunCollector collector{collect, &runs};
    const scWindow window{0, 0, 5, 4};
    const int32_t seed[2] = {2, 1};
    const scSeedList seeds{1, seed};
    EXPECT_EQ(PickAndMoveObject(source.get(), target.get(), &window, &seeds, &collector, 0, 0), 0);
    EXPECT_EQ(modelFromPicture(source.get()), m);
    scPickReset();
}

// Every allocation of a pick into a target fails in turn (the item pool, the
// row buffer, the pending spans, the target's tiles): a failed pick leaves
// the source as it was, a pick that runs through moves the whole object,
// and the picker hands back what it took from the toolbox heap.
TEST_F(ScObjectTest, EveryAllocationFailureOfAPickRestoresTheSource)
{
    std::mt19937 rng(3);
    BitModel m(120, 150);
    for (auto& p : m.px)
        p = rng() % 100 < 55;
    const Labelled naive = naiveLabels(m);
    size_t id = 0;
    for (size_t i = 0; i < naive.objects.size(); ++i)
        if (naive.objects[i].mass > naive.objects[id].mass)
            id = i;
    int32_t seed[2] = {0, naive.objects[id].ymin};
    while (naive.label[size_t(seed[1]) * 150 + size_t(seed[0])] != int32_t(id))
        ++seed[0];
    // The source as it must look after a full pick: the chosen component white and the other
    // pixels untouched.
    BitModel picked = m;
    for (size_t i = 0; i < m.px.size(); ++i)
        if (naive.label[i] == int32_t(id))
            picked.px[i] = 0;
    const scWindow window{0, 0, 149, 119};
    const scSeedList seeds{1, seed};
    const size_t before = heapBlockCount(ToolboxHeapHandle());
    bool completed = false;
    int failures = 0;
    for (long n = 1; n < 300 && !completed; ++n) {
        // Fresh pictures each round, since a pick alters them. They are made before the failure is
        // armed, so their own allocations do not use up the count n.
        PictureHandle source(pictureFromModel(m));
        PictureHandle target(AllocTPicture(120, 150));
        heapFailNthAllocation(n);
        const int result =
            PickAndMoveObject(source.get(), target.get(), &window, &seeds, nullptr, 0, 0);
        heapFailNthAllocation(0);
        if (result) {
            completed = true;
            EXPECT_EQ(modelFromPicture(source.get()), picked);
        } else {
            ++failures;
            EXPECT_EQ(modelFromPicture(source.get()), m) << n;
        }
        scPickReset();
        // Counted after the reset, so blocks the picker keeps until then are not taken for a leak.
        // Both pictures are still alive, so they must not add blocks to this heap either.
        EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), before) << n;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 2);
}

TEST_F(ScObjectTest, EraseAndTranspose)
{
    const BitModel m = modelFromStrings({"##....", "#...##", "....##"});
    PictureHandle picture(pictureFromModel(m));
    scObjectSet* set = scGrabPicture(picture.get());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 2);
    // Relies on the list order: the object starting in row 0 comes first and the 2 x 2 square
    // second.
    scObject* second = set->objects->next;
    EXPECT_EQ(scEraseObject(picture.get(), nullptr, second), 1);
    EXPECT_EQ(modelFromPicture(picture.get()), modelFromStrings({"##....", "#.....", "......"}));
    // Swaps x and y of the box: (4, 1) to (5, 2) becomes (1, 4) to (2, 5). The object still
    // belongs to the set after its pixels are erased, so the set is freed last.
    scTransposeObject(second);
    EXPECT_EQ(std::make_tuple(second->xmin, second->ymin, second->xmax, second->ymax, second->width,
                              second->height, int(second->transposed)),
              std::make_tuple(1, 4, 2, 5, 2, 2, 1));
    scFreeObjectSet(set);
    scPickReset();
}

} // namespace
