// Centre location and connection on hand-made strokes, the centre table
// against its worked examples and pattern count, and the failure paths.

#include "cr2vlib/vr_centre.h"
#include "cr2vlib/vr_dist.h"
#include "cr2vlib/vr_raster_status.h"
#include "frame_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

bool centre(const uint16_t* table, int pattern)
{
    return (table[pattern / 8] >> (7 - pattern % 8)) & 1;
}

struct VrCentreTest : OgmmTest {};

TEST_F(VrCentreTest, TableFollowsTheWorkedExamples)
{
    uint16_t table[VR_CENTER_TABLE_WORDS];
    ASSERT_EQ(vrInitCenterTable(table), table);
    int count = 0;
    for (int f = 0; f < 6561; ++f)
        count += centre(table, f);
    EXPECT_EQ(count, 5398);
    // weights E 1, NE 3, N 9, NW 27, W 81, SW 243, S 729, SE 2187
    const struct {
        int pattern;
        bool isCentre;
    } table2[] = {
        {0, true},                         // strict peak
        {3280, true},                      // inside a plateau
        {82, true},                        // ridge along a row
        {246, true},                       // ridge along a diagonal
        {6560, false},                     // pit
        {160, false},                      // slope
        {81 + 243 + 729 + 2187 + 1, true}, // upper row of a 2-thick ridge
        {121, false},                      // its lower row
        {729 + 2187 + 1 + 3 + 9, true},    // left column of a 2-thick upright ridge
        {9 + 27 + 81 + 243 + 729, false},  // its right column
        {2 * 1 + 2 * 3 + 2 * 9, false},    // three larger in one run of three
        {1 + 2 * 3 + 2 * 9 + 27, false},   // run of four, one block
        {2 * 1 + 3 + 9 + 2 * 27, true},    // run of four, two blocks
        {1 + 2 * 3 + 9 + 2 * 27, true},    // run of four 1212, two blocks
    };
    for (const auto& c : table2)
        EXPECT_EQ(centre(table, c.pattern), c.isCentre) << c.pattern;
}

// Marks after centre location (or after connection) of a black shape whose
// values come from the distance transform: '#' marked, 'o' black unmarked.
std::string stage(const std::vector<std::string>& picture, bool connect)
{
    const Grid g = gridFromStrings(picture);
    VrFrame* frame = frameFromGrid(g);
    (void)VrDistTransform(frame);
    (void)VrCenterLocate(frame);
    if (connect)
        (void)vrConnect(frame);
    std::string out;
    int y = 0;
    Grid marks(g.rows, g.columns);
    for (VrFrameRow* row = frame->firstRow; row; row = row->next, ++y)
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            for (int i = 0; i < s.length; ++i) {
                const bool m = s.values && (connect ? s.values[i] != 0 : s.values[i] < 0);
                marks.at(s.first + i, y) = m ? 2 : 1;
                if (connect && s.values) {
                    EXPECT_GE(s.values[i], 0); // marks cleared
                }
            }
        });
    for (int yy = 0; yy < g.rows; ++yy) {
        for (int x = 0; x < g.columns; ++x)
            out += ".o#"[marks.at(x, yy)];
        out += '\n';
    }
    vrFreeFrame(frame);
    return out;
}

std::string lines(const std::vector<std::string>& l)
{
    std::string s;
    for (const auto& line : l)
        s += line + '\n';
    return s;
}

TEST_F(VrCentreTest, HandMadeStrokes)
{
    const struct {
        std::vector<std::string> picture, located, connected;
    } table[] = {
        {{".......", ".#####.", "......."},
         {".......", ".#####.", "......."},
         {".......", ".#####.", "......."}},
        {{"...", ".#.", "..."}, {"...", ".#.", "..."}, {"...", ".o.", "..."}},
        {{"........", ".######.", ".######.", "........"},
         {"........", ".######.", ".#oooo#.", "........"},
         {"........", ".######.", ".#oooo#.", "........"}},
        {{"........", ".######.", ".######.", ".######.", "........"},
         {"........", ".#oooo#.", ".o####o.", ".#oooo#.", "........"},
         {"........", ".#oooo#.", ".o####o.", ".#oooo#.", "........"}},
        {{"#####", "#####", "#####", "#####", "#####"},
         {"#ooo#", "o#o#o", "oo#oo", "o#o#o", "#ooo#"},
         {"#ooo#", "o#o#o", "oo#oo", "o#o#o", "#ooo#"}},
    };
    for (const auto& c : table) {
        EXPECT_EQ(stage(c.picture, false), lines(c.located)) << lines(c.picture);
        EXPECT_EQ(stage(c.picture, true), lines(c.connected)) << lines(c.picture);
    }
}

// A lone dot loses its mark going down and with it its value list; a
// two-pixel dash keeps both.
TEST_F(VrCentreTest, ConnectionDropsSlicesWithoutMarks)
{
    const Grid g = gridFromStrings({"....", ".#..", "....", "..##"});
    VrFrame* frame = frameFromGrid(g);
    (void)VrDistTransform(frame);
    (void)VrCenterLocate(frame);
    (void)vrConnect(frame);
    EXPECT_EQ(frame->firstRow->next->slices[0].values, nullptr); // the lone dot
    ASSERT_NE(frame->lastRow->slices[0].values, nullptr);
    vrFreeFrame(frame);
}

// On random blobs the connected centre set climbs: every kept pixel below
// the highest value around it has a kept neighbour holding that value, and
// every kept value is the pixel's distance.
TEST_F(VrCentreTest, ConnectedCentresClimbOnRandomBlobs)
{
    std::mt19937 rng(404);
    for (int round = 0; round < 20; ++round) {
        const Grid g = randomBlobs(30, round % 2 ? 80 : 45, rng, 3 + round % 5);
        VrFrame* frame = frameFromGrid(g);
        (void)VrDistTransform(frame);
        const Grid distance = frameValues(frame, g.rows, g.columns);
        (void)vrConnect(VrCenterLocate(frame));
        const Grid kept = frameValues(frame, g.rows, g.columns);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.columns; ++x) {
                if (!kept.at(x, y))
                    continue;
                ASSERT_EQ(kept.at(x, y), distance.at(x, y));
                int highest = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy)
                            highest = std::max(highest, distance.at(x + dx, y + dy));
                if (distance.at(x, y) >= highest)
                    continue;
                bool climbs = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        climbs = climbs || ((dx || dy) && kept.at(x + dx, y + dy) == highest);
                EXPECT_TRUE(climbs) << x << "," << y << "\n" << gridText(g);
            }
        vrFreeFrame(frame);
    }
}

// Both stages on a plain grid of distances (0 white, also outside): each
// pixel's eight neighbours read by position, marks kept in a grid of their
// own, the two connection walks in their order. Returns the marks after
// centre location, or the kept distances after connection.
Grid modelCentres(const Grid& distance, bool connect)
{
    uint16_t table[VR_CENTER_TABLE_WORDS];
    (void)vrInitCenterTable(table);
    const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}; // E NE N NW W SW S SE
    const int dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    const int E = 0, N = 2, W = 4, S = 6;
    const int weights[8] = {1, 3, 9, 27, 81, 243, 729, 2187};
    Grid marks(distance.rows, distance.columns);
    const auto d = [&](int x, int y, int k) { return distance.at(x + dx[k], y + dy[k]); };
    for (int y = 0; y < distance.rows; ++y)
        for (int x = 0; x < distance.columns; ++x) {
            const int v = distance.at(x, y);
            if (!v)
                continue;
            int pattern = 0;
            for (int k = 0; k < 8; ++k)
                pattern += (d(x, y, k) < v ? 0 : d(x, y, k) == v ? 1 : 2) * weights[k];
            marks.at(x, y) = centre(table, pattern);
        }
    if (!connect)
        return marks;
    const Grid& seen = marks; // reads outside the grid give 0
    const auto marked = [&](int x, int y, int k) { return seen.at(x + dx[k], y + dy[k]) != 0; };
    const auto setMark = [&](int x, int y, int k) { marks.at(x + dx[k], y + dy[k]) = 1; };
    const auto highest = [&](int x, int y) {
        int h = 0;
        for (int k = 0; k < 8; ++k)
            h = std::max(h, d(x, y, k));
        return h;
    };
    // Down: rows top to bottom, left to right; W, then S and E, then the
    // lower diagonals.
    for (int y = 0; y < distance.rows; ++y)
        for (int x = 0; x < distance.columns; ++x) {
            if (!marks.at(x, y))
                continue;
            int around = 0;
            for (int k = 0; k < 8; ++k)
                around += marked(x, y, k);
            const int v = distance.at(x, y), h = highest(x, y);
            if (around == 0 && v == 10) {
                marks.at(x, y) = 0;
                continue;
            }
            if (v >= h)
                continue;
            if (d(x, y, W) == h && !marked(x, y, W)) {
                setMark(x, y, W);
                x -= 2; // W next, then this pixel again
                continue;
            }
            const bool south = d(x, y, S) == h;
            if (south)
                setMark(x, y, S);
            if (d(x, y, E) == h)
                setMark(x, y, E);
            else if (!(marked(x, y, W) && d(x, y, W) == h) && !south)
                for (int k : {5, 7})
                    if (d(x, y, k) == h && !marked(x, y, k))
                        setMark(x, y, k);
        }
    // Up: the mirror image.
    for (int y = distance.rows - 1; y >= 0; --y)
        for (int x = distance.columns - 1; x >= 0; --x) {
            if (!marks.at(x, y))
                continue;
            const int v = distance.at(x, y), h = highest(x, y);
            if (v >= h)
                continue;
            if (d(x, y, E) == h && !marked(x, y, E)) {
                setMark(x, y, E);
                x += 2;
                continue;
            }
            const bool north = d(x, y, N) == h;
            if (north)
                setMark(x, y, N);
            if (d(x, y, W) == h)
                setMark(x, y, W);
            else if (!(marked(x, y, E) && d(x, y, E) == h) && !north)
                for (int k : {1, 3})
                    if (d(x, y, k) == h && !marked(x, y, k))
                        setMark(x, y, k);
        }
    Grid kept(distance.rows, distance.columns);
    for (size_t i = 0; i < kept.v.size(); ++i)
        kept.v[i] = marks.v[i] ? distance.v[i] : 0;
    return kept;
}

// Both stages against the plain model on one picture.
void expectModelStages(const Grid& g)
{
    VrFrame* frame = frameFromGrid(g);
    (void)VrDistTransform(frame);
    const Grid distance = frameValues(frame, g.rows, g.columns);
    (void)VrCenterLocate(frame);
    Grid located = frameValues(frame, g.rows, g.columns);
    for (int32_t& v : located.v)
        v = v < 0 ? 1 : 0; // the mark is the sign bit
    EXPECT_EQ(gridText(located), gridText(modelCentres(distance, false))) << gridText(g);
    (void)vrConnect(frame);
    EXPECT_EQ(frameValues(frame, g.rows, g.columns), modelCentres(distance, true)) << gridText(g);
    vrFreeFrame(frame);
}

// On random blobs, narrow and wider than a few lanes of pixels, both
// stages mark what the plain model marks.
TEST_F(VrCentreTest, StagesMatchAPlainModelOnRandomBlobs)
{
    std::mt19937 rng(1985);
    for (int round = 0; round < 40; ++round)
        expectModelStages(randomBlobs(20 + round % 13, 5 + (round * 37) % 150, rng, 2 + round % 7));
}

TEST_F(VrCentreTest, AllocationFailuresAreReported)
{
    Grid g(3, 6000);
    for (int x = 0; x < 6000; ++x)
        g.at(x, 1) = 1;
    const char* expected[] = {"VrCenterLocate - Insufficient memory",
                              "vrCenterLocate - Insufficient memory",
                              "vrConnect - Insufficient memory"};
    for (int which = 0; which < 3; ++which) {
        OGMMDestroyHeap();
        ASSERT_EQ(QOV_initOGMMPool(), 1);
        VrFrame* frame = frameFromGrid(g);
        (void)VrDistTransform(frame);
        if (which == 2)
            (void)VrCenterLocate(frame);
        // Start a fresh block and use it up but for a rest that holds the
        // table (1642 bytes) only when the dense rows are to fail (36 KB
        // for either stage on this frame).
        const uint32_t blocks = OGMMBlockCount();
        while (OGMMBlockCount() == blocks)
            (void)OGMMPoolAlloc(16);                                            // filler
        (void)OGMMPoolAlloc(OGMM_BLOCK_SIZE - 32 - (which == 1 ? 4096 : 1024)); // filler
        vrStageClear();
        heapFailEveryAllocationFrom(1);
        try {
            if (which < 2)
                (void)VrCenterLocate(frame);
            else
                (void)vrConnect(frame);
            ADD_FAILURE() << which;
        } catch (const VrStageFailure& f) {
            EXPECT_EQ(f.code, VR_STAGE_NO_MEMORY);
            EXPECT_STREQ(vrStageLastMessage(), expected[which]);
        }
        heapFailNthAllocation(0);
        vrFreeFrame(frame);
    }
}

} // namespace
