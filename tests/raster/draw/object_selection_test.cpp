/*
 * Checks the two calls that select connected pixels of one colour: they recolour them in a source
 * picture and set them in a destination. Each test runs the call on pictures and, for most inputs,
 * a slow model of the same operation on a BitModel, then compares both pictures, the reported box,
 * the point count and the result. The models change their arguments in place, so the pictures have
 * to be built from them before the model runs. Hand-drawn cases pin the rules without the model,
 * and the last tests cover failing allocations and pictures that record undo.
 */
#include "raster/draw/object_selection.h"

#include "platform/heap.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/toolbox_fixture.h"
#include "raster/picture/tpicture_undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Adds nothing to ToolboxTest; it only gives these tests a suite name of their own.
class ObjectSelection : public ToolboxTest {};

// All four edges are inclusive, so a window is x1 - x0 + 1 columns wide and one with x0 == x1
// still holds a column.
struct Window {
    int32_t x0, y0, x1, y1;
};

// Mirrors the four bounds of a SeedPointList so that they can be compared and printed as one
// value. The edges are inclusive here too.
struct Box {
    int32_t xmin, ymin, xmax, ymax;
    bool operator==(const Box&) const = default;
};

// Lets a failed comparison print the box as coordinates. It has to stay in the same namespace as
// Box, because the test library finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "(" << b.xmin << "," << b.ymin << ")-(" << b.xmax << "," << b.ymax << ")";
}

// Turns rows of text into a model, '#' for black and any other character for white. The width
// comes from the first row, so the art needs at least one row and all its rows need that same
// length.
BitModel fromArt(const std::vector<std::string>& art)
{
    BitModel m(uint32_t(art.size()), uint32_t(art[0].size()));
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            m.at(x, y) = art[y][x] == '#';
    return m;
}

// Searches for the value 1 itself, so it relies on the model holding black as exactly 1.
bool anyBlack(const BitModel& m)
{
    return std::find(m.px.begin(), m.px.end(), 1) != m.px.end();
}

// Naive 8-connected flood fill within the window from one seed: every
// pixel of the mode's colour reached is recoloured in the source (black
// mode: white; white mode: black) and set in the destination; the box
// grows over it.
void floodModel(BitModel& source, BitModel& destination, Window w, bool black, SeedPoint seed,
                Box& box)
{
    // Tested before hasColour wherever both are used, so a pixel is read only at coordinates
    // inside the window. The window itself is not clipped here: the caller has to pass one that
    // lies within the picture.
    auto inWindow = [&](int32_t x, int32_t y) {
        return x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1;
    };
    auto hasColour = [&](int32_t x, int32_t y) {
        return bool(source.at(uint32_t(x), uint32_t(y))) == black;
    };
    // A seed outside the window or on the other colour adds nothing and leaves the box alone. This
    // also covers a second seed on an object already taken, since the first flood has recoloured
    // the pixel under it.
    if (!inWindow(seed.x, seed.y) || !hasColour(seed.x, seed.y))
        return;
    std::vector<SeedPoint> stack = {seed};
    // Recolouring doubles as the visited mark. It happens when a pixel is pushed, not when it is
    // popped, so a pixel with several neighbours on the stack is still pushed once and the loop
    // ends.
    source.at(uint32_t(seed.x), uint32_t(seed.y)) = !black;
    while (!stack.empty()) {
        const SeedPoint p = stack.back();
        stack.pop_back();
        destination.at(uint32_t(p.x), uint32_t(p.y)) = 1;
        box = {std::min(box.xmin, p.x), std::min(box.ymin, p.y), std::max(box.xmax, p.x),
               std::max(box.ymax, p.y)};
        // The offset 0,0 is tried as well, but the centre pixel has already been recoloured and so
        // fails hasColour.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t x = p.x + dx, y = p.y + dy;
                if (inWindow(x, y) && hasColour(x, y)) {
                    source.at(uint32_t(x), uint32_t(y)) = !black;
                    stack.push_back({x, y});
                }
            }
    }
}

// Starting value that any pixel of the window shrinks or grows into a real box: the minima start
// at the far edges and the maxima at the near ones. When no pixel is reached it comes back
// unchanged, so the window (0,0)-(4,3) gives (5,3)-(0,0). Only xmin lies one past its edge; the
// comparisons are exact, so this asymmetry counts.
Box emptyBox(Window w)
{
    return {w.x1 + 1, w.y1, w.x0, w.y0};
}

// The line rule (closed form) for the polyline's pixels.
void modelLine(BitModel& m, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    // Rows are walked downwards, so the ends are swapped to make dy zero or more. The rounding
    // below then gives the same pixels for a sloping segment whichever end comes first.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The horizontal direction is kept apart in s, so the divisions work on values that are zero
    // or more, where integer division rounds down.
    const int64_t dy = y1 - y0, s = x1 < x0 ? -1 : 1, a = std::abs(x1 - x0);
    // Points may lie outside the picture; those pixels are dropped one by one, and the rest of the
    // segment keeps the places it would have had uncut.
    auto set = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < int64_t(m.columns) && y < int64_t(m.rows))
            m.at(uint32_t(x), uint32_t(y)) = 1;
    };
    for (int64_t k = 0; k <= dy; ++k) {
        // Steep or diagonal: one pixel in each row, its offset k * a / dy rounded to nearest. With
        // dy = 4 and a = 2 the offsets for rows 0 to 4 are 0, 1, 1, 2, 2. The test on dy keeps a
        // single point, where both differences are zero, out of the division.
        if (dy > 0 && a <= dy) {
            set(x0 + s * ((k * a + dy / 2) / dy), y0 + k);
            continue;
        }
        // Flat: the a + 1 columns are shared out over the dy + 1 rows, each run starting where the
        // one above stopped. With dy = 1 and a = 4 the bounds are 0, 3 and 5, so the first row
        // gets offsets 0 to 2 and the second 3 and 4. A single point has h = n = 1 and sets one
        // pixel.
        const int64_t h = dy + 1, n = a + 1;
        for (int64_t j = (k * n + h / 2) / h; j < ((k + 1) * n + h / 2) / h; ++j)
            set(x0 + s * j, y0 + k);
    }
}

// The outcome expected of a polyline selection: both pictures after the call, the box, and the
// return value.
struct Selection {
    BitModel source, destination;
    Box box;
    int result;
};

// The polyline selection worked out on models: the polyline cut to the
// window joins what it crosses, one flood from its first pixel takes it
// all, and its own added pixels are taken out again.
Selection polylineModel(BitModel source, const std::vector<SeedPoint>& points, Window w, bool black,
                        Box box)
{
    // Drawn on a model of its own, so that the line's pixels can be told from the source's. A list
    // of one point has no segment and leaves this model white.
    BitModel line(source.rows, source.columns);
    for (size_t k = 1; k < points.size(); ++k)
        modelLine(line, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
    // Unlike the seed fill's windows, a polyline's window may reach beyond the picture. A window
    // that misses the picture altogether becomes empty here and the search below finds no seed.
    w = {std::max(w.x0, 0), std::max(w.y0, 0), std::min(w.x1, int32_t(source.columns) - 1),
         std::min(w.y1, int32_t(source.rows) - 1)};
    // Starts white whatever the real destination held, so the call is expected to discard earlier
    // content. The seed fill adds to it instead.
    BitModel destination(source.rows, source.columns);
    SeedPoint seed{-1, -1};
    for (int32_t y = w.y0; y <= w.y1 && seed.x < 0; ++y)
        for (int32_t x = w.x0; x <= w.x1 && seed.x < 0; ++x)
            if (line.at(uint32_t(x), uint32_t(y)))
                seed = {x, y};
    // No polyline pixel inside the window: the source and the caller's box come back as they were,
    // with the result 0.
    if (seed.x < 0)
        return {source, destination, box, 0};
    // Gives the polyline the mode's colour inside the window, so that separate objects it crosses
    // become one connected piece. The pixels changed for this are recorded, since they have to be
    // undone later; those that had the colour already belong to an object and are selected with
    // it.
    BitModel added(source.rows, source.columns); // the polyline's pixels of the other colour
    for (int32_t y = w.y0; y <= w.y1; ++y)
        for (int32_t x = w.x0; x <= w.x1; ++x) {
            uint8_t& s = source.at(uint32_t(x), uint32_t(y));
            if (line.at(uint32_t(x), uint32_t(y)) && bool(s) != black) {
                added.at(uint32_t(x), uint32_t(y)) = 1;
                s = black;
            }
        }
    box = emptyBox(w);
    floodModel(source, destination, w, black, seed, box);
    // Puts the added pixels back to their first colour, whether the flood reached them or not, and
    // keeps them out of the selection. The box is not recomputed, so it still covers the added
    // pixels that the flood passed through.
    for (size_t i = 0; i < added.px.size(); ++i)
        if (added.px[i]) {
            source.px[i] = !black;
            destination.px[i] = 0;
        }
    // A polyline that meets none of the mode's colour ends here with the result 0, but with the
    // box of the flood and not the caller's, unlike the early return above.
    return {source, destination, box, anyBlack(destination) ? 1 : 0};
}

// Tile entries holding a tile with no black pixel.
uint32_t whiteTiles(const TPicture* p)
{
    uint32_t n = 0;
    for (uint32_t r = 0; r < p->tileRows; ++r)
        for (uint32_t c = 0; c < p->tileColumns; ++c)
            n += TileEntryTile(p->rowTable[r][c]) &&
                 TileIsWhite(TileEntryPointer(p->rowTable[r][c]));
    return n;
}

// The fill from `seeds` in `mode` within `w` gives the pictures and the box
// the naive flood fill of the same seeds gives; in black mode no source
// tile is left white (the source starts packed).
void expectFillMatchesModel(BitModel source, BitModel destination, Window w, int32_t mode,
                            std::vector<SeedPoint> seeds, const std::string& where)
{
    // Built before the models are changed: further down, source and destination turn from the
    // input into the expected outcome.
    PictureHandle src(pictureFromModel(source)), dst(pictureFromModel(destination));
    SeedPointList list{0, 0, 0, 0, int32_t(seeds.size()), seeds.data()};
    // Expects 1 even if no seed lies on the mode's colour, in which case the box is the untouched
    // starting one. A failed ASSERT leaves only this helper, so the calling loop goes on with its
    // next round.
    ASSERT_EQ(SelectObjectTPicture(src.get(), dst.get(), w.x0, w.y0, w.x1, w.y1, mode, &list), 1)
        << where;
    // One box is carried through the floods of all the seeds, so it ends as the union of what they
    // reached.
    Box box = emptyBox(w);
    for (const SeedPoint& s : seeds)
        floodModel(source, destination, w, mode == 1, s, box);
    EXPECT_EQ(modelFromPicture(src.get()), source) << where;
    EXPECT_EQ(modelFromPicture(dst.get()), destination) << where;
    EXPECT_EQ((Box{list.xmin, list.ymin, list.xmax, list.ymax}), box) << where;
    EXPECT_EQ(list.count, int32_t(seeds.size())) << where;
    // Black mode takes pixels out of the source and can empty a tile completely; such a tile must
    // not stay behind as a stored white one.
    if (mode == 1)
        EXPECT_EQ(whiteTiles(src.get()), 0u) << where;
}

} // namespace

TEST_F(ObjectSelection, SeedFillMatchesANaiveFloodFill)
{
    // The fixed seed gives the same sequence on each run, so the round number in a failure message
    // is enough to find the case again. An extra draw anywhere in the loop changes all the later
    // cases.
    std::mt19937 rng(29);
    for (int round = 0; round < 120; ++round) {
        const uint32_t rows = 1 + rng() % 110, columns = 1 + rng() % 110;
        BitModel source = randomModel(rows, columns, rng);
        if (round % 2) // speckle: many small 8-connected pieces and holes
            for (uint8_t& p : source.px)
                p = rng() % 100 < 45;
        // Every third round starts from a destination with content, which shows that the fill adds
        // its pixels and leaves the others alone.
        BitModel destination =
            round % 3 ? BitModel(rows, columns) : randomModel(rows, columns, rng);
        // The corners are drawn independently, each inside the picture, and then sorted, because
        // both the model and the call take x0 and y0 as the lower edges. One-pixel windows can
        // occur.
        Window w{int32_t(rng() % columns), int32_t(rng() % rows), int32_t(rng() % columns),
                 int32_t(rng() % rows)};
        if (w.x0 > w.x1)
            std::swap(w.x0, w.x1);
        if (w.y0 > w.y1)
            std::swap(w.y0, w.y1);
        if (round % 4 == 0)
            w = {0, 0, int32_t(columns) - 1, int32_t(rows) - 1};
        // The seeds are not filtered: some fall outside the window, on the wrong colour or on an
        // object already taken, and must then have no effect.
        std::vector<SeedPoint> seeds;
        for (int k = 0, n = 1 + int(rng() % 5); k < n; ++k)
            seeds.push_back({int32_t(rng() % columns), int32_t(rng() % rows)});
        const int32_t mode = int32_t(rng() % 2);

        expectFillMatchesModel(source, destination, w, mode, seeds,
                               "round " + std::to_string(round) + " mode " + std::to_string(mode));
    }
}

// Pages of many tiles: long runs across tile and word edges, a maze of
// thin diagonal strokes (joined only through corners) and dense speckle,
// each filled from a few seeds in both modes, windowed and whole.
TEST_F(ObjectSelection, LargePagesMatchTheNaiveFloodFill)
{
    std::mt19937 rng(41);
    struct Page {
        uint32_t rows, columns;
        int kind; // 0 random shapes, 1 diagonal maze, 2 speckle
    };
    for (const Page pg : {Page{150, 700, 0}, Page{300, 260, 1}, Page{97, 1000, 2}})
        for (int32_t mode : {1, 0}) {
            // Drawn for every kind of page, although the maze and the speckle overwrite each pixel
            // of it.
            BitModel source = randomModel(pg.rows, pg.columns, rng);
            if (pg.kind == 1)
                for (uint32_t y = 0; y < pg.rows; ++y)
                    for (uint32_t x = 0; x < pg.columns; ++x)
                        source.at(x, y) = (x + y) % 7 == 0 || (x + 3 * y) % 11 == 0;
            if (pg.kind == 2)
                for (uint8_t& p : source.px)
                    p = rng() % 100 < 55;
            BitModel destination(pg.rows, pg.columns);
            // Black mode runs over the whole page, white mode over a window inset on all four
            // sides. For the page of 300 rows and 260 columns that is columns 33 to 220 and rows 5
            // to 297.
            const Window w = mode == 1
                                 ? Window{0, 0, int32_t(pg.columns) - 1, int32_t(pg.rows) - 1}
                                 : Window{33, 5, int32_t(pg.columns) - 40, int32_t(pg.rows) - 3};
            std::vector<SeedPoint> seeds;
            for (int k = 0; k < 6; ++k)
                seeds.push_back({int32_t(rng() % pg.columns), int32_t(rng() % pg.rows)});
            expectFillMatchesModel(source, destination, w, mode, seeds,
                                   "page " + std::to_string(pg.kind) + " mode " +
                                       std::to_string(mode));
        }
}

// Tile-sized figures laid over a page at offsets that cross tile edges:
// spirals and combs whose parts join only after many turns inside one
// tile, solid blocks (uniform tiles) and diagonal hatching, cut by windows
// that start and end inside tiles, into destinations with earlier
// content; seeds on both colours, several on one object.
TEST_F(ObjectSelection, TileFiguresMatchTheNaiveFloodFill)
{
    std::mt19937 rng(53);
    auto spiral = [](BitModel& m, uint32_t ox, uint32_t oy, uint32_t size) {
        // A one-pixel wall winding inwards, its turns two pixels apart.
        int32_t x0 = 0, y0 = 0, x1 = int32_t(size) - 1, y1 = int32_t(size) - 1;
        // Figures may run over the right and bottom edges of the page; what lies beyond is
        // dropped.
        auto set = [&](int32_t x, int32_t y) {
            if (ox + uint32_t(x) < m.columns && oy + uint32_t(y) < m.rows)
                m.at(ox + uint32_t(x), oy + uint32_t(y)) = 1;
        };
        // Each pass draws one turn: top, right, bottom, then left upwards, stopping at y0 + 2 so
        // that the wall does not close on its own start. With size 8 the first left wall ends at
        // (0,2), the joining pixel is (1,2) and the next turn starts at (2,2). The wall and the
        // white passage beside it each stay connected from the outside to the centre.
        while (x0 <= x1 && y0 <= y1) {
            for (int32_t x = x0; x <= x1; ++x)
                set(x, y0);
            for (int32_t y = y0; y <= y1; ++y)
                set(x1, y);
            for (int32_t x = x1; x >= x0 && y1 > y0 + 1; --x)
                set(x, y1);
            for (int32_t y = y1; y >= y0 + 2 && x1 > x0 + 1; --y)
                set(x0, y);
            if (x1 > x0 + 2 && y1 > y0 + 2)
                set(x0 + 1, y0 + 2); // on into the next turn
            x0 += 2;
            y0 += 2;
            x1 -= 2;
            y1 -= 2;
        }
    };
    // Teeth stand on every third column and meet only in the spine. With the spine below, a scan
    // from the top sees separate objects until the figure's last row joins them.
    auto comb = [](BitModel& m, uint32_t ox, uint32_t oy, uint32_t size, bool spineBelow) {
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) {
                const bool spine = spineBelow ? y == size - 1 : y == 0;
                if ((spine || x % 3 == 0) && ox + x < m.columns && oy + y < m.rows)
                    m.at(ox + x, oy + y) = 1;
            }
    };
    for (int round = 0; round < 24; ++round) {
        const uint32_t rows = 64 + rng() % 160, columns = 64 + rng() % 200;
        BitModel source(rows, columns);
        // Later figures are laid over earlier ones. The spirals, combs and blocks only add black,
        // while the hatching also writes white and so cuts into what it covers.
        for (int n = 0; n < 14; ++n) {
            const uint32_t ox = rng() % columns, oy = rng() % rows, size = 8 + rng() % 40;
            switch (rng() % 5) {
            case 0: spiral(source, ox, oy, size); break;
            case 1: comb(source, ox, oy, size, true); break;
            case 2: comb(source, ox, oy, size, false); break;
            case 3: // solid, so that whole tiles are black
                for (uint32_t y = oy; y < std::min(rows, oy + 2 * size); ++y)
                    for (uint32_t x = ox; x < std::min(columns, ox + 2 * size); ++x)
                        source.at(x, y) = 1;
                break;
            default: // hatching joined only through corners
                for (uint32_t y = oy; y < std::min(rows, oy + size); ++y)
                    for (uint32_t x = ox; x < std::min(columns, ox + size); ++x)
                        source.at(x, y) = (x + y) % 4 == 0;
            }
        }
        // The mode alternates by round and the inset window comes in two rounds out of four, so
        // four successive rounds pair both modes with both windows. Destinations with content come
        // every third round, which brings up every combination within twelve.
        const int32_t mode = round % 2;
        BitModel destination =
            round % 3 ? BitModel(rows, columns) : randomModel(rows, columns, rng);
        Window w{0, 0, int32_t(columns) - 1, int32_t(rows) - 1};
        if (round % 4 >= 2)
            w = {int32_t(1 + rng() % 40), int32_t(1 + rng() % 40),
                 int32_t(columns) - 2 - int32_t(rng() % 40),
                 int32_t(rows) - 2 - int32_t(rng() % 20)};
        std::vector<SeedPoint> seeds;
        // Seeds that miss the colour are drawn again until eight fit. There is no other way out of
        // the loop, so the window needs at least one pixel of the mode's colour.
        while (seeds.size() < 8) { // on the mode's colour, inside the window
            const SeedPoint s{w.x0 + int32_t(rng() % uint32_t(w.x1 - w.x0 + 1)),
                              w.y0 + int32_t(rng() % uint32_t(w.y1 - w.y0 + 1))};
            if (bool(source.at(uint32_t(s.x), uint32_t(s.y))) == (mode == 1))
                seeds.push_back(s);
        }
        // Repeats a seed exactly. Its object is gone by then, so it must change nothing, yet it
        // still counts in list.count.
        seeds.push_back(seeds[0]);

        expectFillMatchesModel(source, destination, w, mode, seeds,
                               "round " + std::to_string(round) + " mode " + std::to_string(mode));
    }
}

// The expected pictures are written out by hand and the flood model is not used, so a rule misread
// in both the model and the call would show up here.
TEST_F(ObjectSelection, HandDrawnCases)
{
    struct Case {
        const char* name;
        std::vector<std::string> source;
        Window window;
        int32_t mode;
        std::vector<SeedPoint> seeds;
        std::vector<std::string> sourceAfter, destination;
        Box box;
    };
    // The two ring cases differ in one corner. With (5,1) black, the white inside is closed off
    // and six pixels move. With (5,1) white, it touches the inner pixel (4,2) corner to corner, so
    // the fill escapes and takes all the white of the picture.
    const std::vector<Case> cases = {
        {"seed on white without a black neighbour",
         {".....", "...#.", ".....", "#...."},
         {0, 0, 4, 3},
         1,
         {{1, 1}},
         {".....", "...#.", ".....", "#...."},
         {".....", ".....", ".....", "....."},
         {5, 3, 0, 0}},
        {"pixels touching at a corner are one object",
         {".....", ".#...", "..#..", "....."},
         {0, 0, 4, 3},
         1,
         {{1, 1}},
         {".....", ".....", ".....", "....."},
         {".....", ".#...", "..#..", "....."},
         {1, 1, 2, 2}},
        {"only the part inside the window moves",
         {"#######", "...#...", "......."},
         {2, 0, 4, 2},
         1,
         {{3, 0}},
         {"##...##", ".......", "......."},
         {"..###..", "...#...", "......."},
         {2, 0, 4, 1}},
        {"two seeds on one object move it once",
         {"#######", "#.....#"},
         {0, 0, 6, 1},
         1,
         {{0, 0}, {6, 1}},
         {".......", "......."},
         {"#######", "#.....#"},
         {0, 0, 6, 1}},
        {"white inside a ring without diagonal gaps",
         {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."},
         {0, 0, 6, 5},
         0,
         {{3, 2}},
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
         {".......", ".......", "..###..", "..###..", ".......", "......."},
         {2, 2, 4, 3}},
        {"a diagonal gap lets the white fill out",
         {".......", ".####..", ".#...#.", ".#...#.", ".#####.", "......."},
         {0, 0, 6, 5},
         0,
         {{3, 2}},
         {"#######", "#######", "#######", "#######", "#######", "#######"},
         {"#######", "#....##", "#.###.#", "#.###.#", "#.....#", "#######"},
         {0, 0, 6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitModel source = fromArt(c.source);
        PictureHandle src(pictureFromModel(source)),
            dst(AllocTPicture(source.rows, source.columns));
        // The cases are const, so the list is given a copy of the seeds.
        std::vector<SeedPoint> seeds = c.seeds;
        SeedPointList list{0, 0, 0, 0, int32_t(seeds.size()), seeds.data()};
        ASSERT_EQ(SelectObjectTPicture(src.get(), dst.get(), c.window.x0, c.window.y0, c.window.x1,
                                       c.window.y1, c.mode, &list),
                  1);
        EXPECT_EQ(modelFromPicture(src.get()), fromArt(c.sourceAfter));
        EXPECT_EQ(modelFromPicture(dst.get()), fromArt(c.destination));
        EXPECT_EQ((Box{list.xmin, list.ymin, list.xmax, list.ymax}), c.box);
    }
}

TEST_F(ObjectSelection, PolylineSelectionMatchesTheModel)
{
    std::mt19937 rng(31);
    for (int round = 0; round < 120; ++round) {
        const uint32_t rows = 1 + rng() % 100, columns = 1 + rng() % 100;
        BitModel source = randomModel(rows, columns, rng);
        if (round % 2)
            for (uint8_t& p : source.px)
                p = rng() % 100 < 40;
        // Points may lie up to 20 pixels outside the picture, so segments enter, leave or miss it.
        // One point alone makes no segment and selects nothing, but in the rounds that repeat the
        // first point it becomes a segment of one pixel.
        std::vector<SeedPoint> points;
        for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k)
            points.push_back(
                {int32_t(rng() % (columns + 40)) - 20, int32_t(rng() % (rows + 40)) - 20});
        if (round % 5 == 0)
            points.push_back(points[0]); // a closed figure
        Window w{int32_t(rng() % (columns + 20)) - 10, int32_t(rng() % (rows + 20)) - 10,
                 int32_t(rng() % (columns + 20)) - 10, int32_t(rng() % (rows + 20)) - 10};
        if (w.x0 > w.x1)
            std::swap(w.x0, w.x1);
        if (w.y0 > w.y1)
            std::swap(w.y0, w.y1);
        const int32_t mode = int32_t(rng() % 2);
        // A box that the model's flood cannot produce, as its window is cut to the picture.
        // Finding it afterwards shows that the call left the box alone because no polyline pixel
        // lay in the window.
        const Box before{-7, -7, -7, -7};

        PictureHandle src(pictureFromModel(source)),
            dst(pictureFromModel(randomModel(rows, columns, rng)));
        // The call gets its own copy, so that the last check compares the points with coordinates
        // it had no access to.
        std::vector<SeedPoint> given = points;
        SeedPointList list{before.xmin, before.ymin,           before.xmax,
                           before.ymax, int32_t(given.size()), given.data()};
        const int result = SelectObjectPolyLinesTPicture(src.get(), dst.get(), w.x0, w.y0, w.x1,
                                                         w.y1, mode, &list);

        const Selection expected = polylineModel(source, points, w, mode == 1, before);
        const std::string where =
            "round " + std::to_string(round) + " mode " + std::to_string(mode);
        ASSERT_EQ(result, expected.result) << where;
        ASSERT_EQ(modelFromPicture(src.get()), expected.source) << where;
        ASSERT_EQ(modelFromPicture(dst.get()), expected.destination) << where;
        ASSERT_EQ((Box{list.xmin, list.ymin, list.xmax, list.ymax}), expected.box) << where;
        ASSERT_EQ(list.count, int32_t(points.size())) << where;
        for (size_t k = 0; k < points.size(); ++k)
            ASSERT_TRUE(given[k].x == points[k].x && given[k].y == points[k].y) << where;
    }
}

TEST_F(ObjectSelection, PolylineCases)
{
    // A horizontal segment across three separate objects takes all three,
    // without the segment's own pixels between them.
    BitModel source =
        fromArt({"..........", ".#...#..#.", ".#..##..#.", ".#......#.", ".........."});
    PictureHandle src(pictureFromModel(source)), dst(AllocTPicture(5, 10));
    // The segment fills the white columns 0, 2, 3, 6, 7 and 9 of row 2, which links the objects at
    // columns 1, 4 to 5 and 8. Those six pixels are white again in both pictures afterwards.
    std::vector<SeedPoint> points = {{0, 2}, {9, 2}};
    SeedPointList list{0, 0, 0, 0, 2, points.data()};
    ASSERT_EQ(SelectObjectPolyLinesTPicture(src.get(), dst.get(), 0, 0, 9, 4, 1, &list), 1);
    EXPECT_EQ(modelFromPicture(dst.get()), source);
    EXPECT_EQ(modelFromPicture(src.get()), BitModel(5, 10));
    // The box is the fill's, which ran over the segment's pixels too.
    EXPECT_EQ((Box{list.xmin, list.ymin, list.xmax, list.ymax}), (Box{0, 1, 9, 3}));

    // A polyline wholly outside the window selects nothing and leaves the
    // destination white.
    PictureHandle src2(pictureFromModel(source)), dst2(pictureFromModel(source));
    // The segment runs along row 0 and the window starts at row 1. The second destination begins
    // as a copy of the source, so finding it white proves that it was cleared.
    std::vector<SeedPoint> outside = {{0, 0}, {9, 0}};
    SeedPointList list2{0, 0, 0, 0, 2, outside.data()};
    EXPECT_EQ(SelectObjectPolyLinesTPicture(src2.get(), dst2.get(), 0, 1, 9, 4, 1, &list2), 0);
    EXPECT_EQ(modelFromPicture(dst2.get()), BitModel(5, 10));
    EXPECT_EQ(modelFromPicture(src2.get()), source);
}

TEST_F(ObjectSelection, FailureGivesTheSourceBack)
{
    // The n-th allocation fails, for every n until the call gets through:
    // the source is as it was and the destination white.
    std::mt19937 rng(37);
    BitModel noisy = randomModel(90, 120, rng);
    for (uint8_t& p : noisy.px)
        p = p || rng() % 100 < 30;
    for (int32_t mode : {1, 0})
        for (bool polyline : {false, true}) {
            // With the points on the mode's colour both calls have something to select. Otherwise
            // a polyline call that got all its memory could still return 0 and would be taken for
            // a failed allocation.
            BitModel source = noisy; // the seeds on the mode's colour
            for (SeedPoint s : {SeedPoint{5, 5}, SeedPoint{100, 80}, SeedPoint{60, 3}})
                source.at(uint32_t(s.x), uint32_t(s.y)) = mode == 1;
            SCOPED_TRACE(testing::Message()
                         << "mode " << mode << (polyline ? " polyline" : " seeds"));
            int result = 0, failures = 0;
            // The limit only stops a call that never succeeds; result is then still 0 and the
            // check after the loop reports it.
            for (long n = 1; n < 400 && result == 0; ++n) {
                // Fresh pictures for each n, so that every attempt makes the same allocations and
                // n advances through them one at a time.
                PictureHandle src(pictureFromModel(source)), dst(AllocTPicture(90, 120));
                std::vector<SeedPoint> points = {{5, 5}, {100, 80}, {60, 3}};
                SeedPointList list{0, 0, 0, 0, 3, points.data()};
                // Armed after the pictures and the points exist, so the count covers the call's
                // own allocations, and disarmed right after it, because the comparisons below
                // allocate too.
                heapFailNthAllocation(n);
                result = polyline ? SelectObjectPolyLinesTPicture(src.get(), dst.get(), 0, 0, 119,
                                                                  89, mode, &list)
                                  : SelectObjectTPicture(src.get(), dst.get(), 0, 0, 119, 89, mode,
                                                         &list);
                heapFailNthAllocation(0);
                if (result == 0) {
                    ++failures;
                    ASSERT_EQ(modelFromPicture(src.get()), source) << "allocation " << n;
                    ASSERT_EQ(modelFromPicture(dst.get()), BitModel(90, 120)) << "allocation " << n;
                    ASSERT_EQ(list.count, 3);
                    ASSERT_TRUE(points[0].x == 5 && points[0].y == 5);
                }
            }
            EXPECT_EQ(result, 1);
            // The seed fill allocates at least three times: its stack and
            // seed rows, the destination's tiles, the source's; the
            // polyline also its own picture and its fills.
            EXPECT_GT(failures, polyline ? 3 : 2);
        }
}

TEST_F(ObjectSelection, RefusedWhileEitherPictureRecordsUndo)
{
    // One picture records in each pass, so a check of only the source or only the destination
    // would be caught.
    for (bool sourceRecords : {true, false}) {
        PictureHandle src(AllocTPicture(32, 32)), dst(AllocTPicture(32, 32));
        TPicture* recording = sourceRecords ? src.get() : dst.get();
        ASSERT_EQ(UndoProtectTPicture(recording), 1);
        ASSERT_EQ(UndoEnableTPicture(recording), 1);
        std::vector<SeedPoint> points = {{1, 1}, {20, 20}};
        SeedPointList list{0, 0, 0, 0, 2, points.data()};
        rastClearLastError();
        // Mode 0 on white pictures: a fill that went ahead would turn the source black, so the
        // white pictures at the end show that nothing was touched.
        EXPECT_EQ(SelectObjectTPicture(src.get(), dst.get(), 0, 0, 31, 31, 0, &list), 0);
        EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
        // Cleared again so that the error left by the first call cannot satisfy the check on the
        // second.
        rastClearLastError();
        EXPECT_EQ(SelectObjectPolyLinesTPicture(src.get(), dst.get(), 0, 0, 31, 31, 0, &list), 0);
        EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
        ASSERT_EQ(UndoDisableTPicture(recording), 1);
        EXPECT_EQ(modelFromPicture(src.get()), BitModel(32, 32));
        EXPECT_EQ(modelFromPicture(dst.get()), BitModel(32, 32));
    }
}
