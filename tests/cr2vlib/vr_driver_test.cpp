// The drawing-mode driver: object grabbing against a naive flood-fill
// labelling of a bit grid, the object search's thresholds, frame rows, and
// whole pictures taken through every stage.

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_driver.h"
#include "frame_model.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Gives each test its own recognition parameters on top of the base fixture. They are created
// after the base set-up and released before the base tear-down.
struct VrDriverTest : VrTest {
    vrRecogParam* param = nullptr;
    void SetUp() override
    {
        VrTest::SetUp();
        param = vrCreateVrRecogParam(1);
        ASSERT_NE(param, nullptr);
        // With speckSize 4 a 4 x 4 block is dropped and a 5 x 4 block goes on. smallObjectSize 0
        // sets no object apart, so a test that wants small objects raises it itself.
        param->speckMinSize = 0;
        param->speckSize = 4;
        param->smallObjectMinSize = 0;
        param->smallObjectSize = 0;
        param->maxLineWidth = 64;
    }
    void TearDown() override
    {
        // This also runs after tests that never started the driver and after tests that freed the
        // work state themselves, so a repeated call has to be harmless.
        vrCadFreeWorkState();
        vrFreeVrRecogParam(param);
        VrTest::TearDown();
    }
};

// Rows of a grid as slines.
struct GridRows {
    const Grid* grid;
    int32_t row = 0;
    std::vector<int32_t> sline;
};

// Row source for the grabber: each call gives the next row as pairs of first column and column
// after the last, closed by two -1 entries, and nullptr once the rows are used up. The row "##..#"
// becomes 0, 2, 4, 5, -1, -1, and a white row is the two -1 alone. The pointer leads into the
// sline vector, so it holds only until the next call.
const int32_t* gridRow(void* context)
{
    auto* g = static_cast<GridRows*>(context);
    if (g->row >= g->grid->rows)
        return nullptr;
    g->sline.clear();
    for (int32_t x = 0; x < g->grid->columns;) {
        if (!g->grid->at(x, g->row)) {
            ++x;
            continue;
        }
        int32_t e = x;
        while (e < g->grid->columns && g->grid->at(e, g->row))
            ++e;
        g->sline.push_back(x);
        g->sline.push_back(e);
        x = e;
    }
    g->sline.push_back(-1);
    g->sline.push_back(-1);
    ++g->row;
    return g->sline.data();
}

// The row state lives on this stack frame, so the grabber must have read all it needs before it
// returns. The box is given by its last column and row, not by its size. The caller frees the
// record; a white picture gives nullptr.
VrGrabbedObjects* grab(const Grid& grid)
{
    GridRows rows{&grid, 0, {}};
    return VrObjectGrabber(gridRow, &rows, 0, 0, grid.columns - 1, grid.rows - 1, 300);
}

// The independent model: 8-connected flood fill; pixel counts and boxes.
struct ModelObject {
    int32_t pixels, xmin, xmax, ymin, ymax;
    // Sorting by top, left and pixel count puts the objects of both sides into a comparable order;
    // equality below still compares all five fields.
    bool operator<(const ModelObject& o) const
    {
        return std::tie(ymin, xmin, pixels) < std::tie(o.ymin, o.xmin, o.pixels);
    }
    bool operator==(const ModelObject&) const = default;
};

std::vector<ModelObject> floodObjects(const Grid& g)
{
    Grid seen(g.rows, g.columns);
    std::vector<ModelObject> out;
    for (int32_t y = 0; y < g.rows; ++y)
        for (int32_t x = 0; x < g.columns; ++x) {
            if (!g.at(x, y) || seen.at(x, y))
                continue;
            ModelObject o{0, x, x, y, y};
            std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
            // A pixel is marked when it is pushed, not when it is popped. Otherwise several
            // neighbours could push it before its turn came, and it would be counted more than
            // once.
            seen.at(x, y) = 1;
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                ++o.pixels;
                o.xmin = std::min(o.xmin, px);
                o.xmax = std::max(o.xmax, px);
                o.ymin = std::min(o.ymin, py);
                o.ymax = std::max(o.ymax, py);
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t nx = px + dx, ny = py + dy;
                        // nx and ny can step one outside the grid, where g reads as white. Testing
                        // g first keeps seen from being accessed there. The centre of the 3 x 3
                        // square is already marked, so it needs no exception.
                        if (g.at(nx, ny) && !seen.at(nx, ny)) {
                            seen.at(nx, ny) = 1;
                            stack.push_back({nx, ny});
                        }
                    }
            }
            out.push_back(o);
        }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<ModelObject> grabbedObjects(const VrGrabbedObjects* record)
{
    std::vector<ModelObject> out;
    // A null record gives an empty list, which is also what the flood fill returns for a white
    // picture, so callers can compare the two without a special case.
    for (const VrGrabbedObject* o = record ? record->objects : nullptr; o; o = o->next)
        out.push_back({o->pixelCount, o->xmin, o->xmax, o->ymin, o->ymax});
    std::sort(out.begin(), out.end());
    return out;
}

// The grid a grabbed object's strands cover.
Grid objectPixels(const VrGrabbedObject* o, int32_t rows, int32_t columns)
{
    Grid g(rows, columns);
    for (const VrStrand* s = o->first; s; s = s->next) {
        // A strand holds one run a row, so the number of filled entries passed so far gives the
        // row: the entry with k = 2 lies in firstRow + 2. A zero length is an unused slot and must
        // not advance k, which keeps counting from one block to the next.
        int32_t k = 0;
        for (const VrRunBlock* b = s->first; b; b = b->next)
            for (int32_t i = 0; i < VR_RUN_BLOCK_ENTRIES; ++i)
                if (b->length[i]) {
                    for (int32_t x = b->start[i]; x < b->start[i] + b->length[i]; ++x)
                        g.at(x, s->firstRow + k) = 1;
                    ++k;
                }
    }
    return g;
}

TEST_F(VrDriverTest, GrabberAgreesWithFloodFillOnRandomPictures)
{
    std::mt19937 rng(20261213);
    for (int round = 0; round < 20; ++round) {
        const Grid grid = randomBlobs(60, 90, rng, 12);
        VrGrabbedObjects* record = grab(grid);
        const auto model = floodObjects(grid);
        ASSERT_EQ(grabbedObjects(record), model) << gridText(grid);
        // No record means no object; the comparison above has already shown that the model found
        // none either.
        if (!record)
            continue;
        EXPECT_EQ(record->count, int32_t(model.size()));
        Grid all(grid.rows, grid.columns);
        for (const VrGrabbedObject* o = record->objects; o; o = o->next) {
            const Grid mine = objectPixels(o, grid.rows, grid.columns);
            for (size_t i = 0; i < all.v.size(); ++i) {
                EXPECT_FALSE(all.v[i] && mine.v[i]); // no pixel in two objects
                all.v[i] |= mine.v[i];
            }
        }
        // Together with the check for shared pixels this shows that the objects split the picture
        // completely: no black pixel is lost, doubled or invented.
        EXPECT_EQ(all, grid);
        vrFreeGrabbedRecord(record);
    }
}

TEST_F(VrDriverTest, GrabberShapes)
{
    // The second shape looks like two objects for three rows, until the bottom row touches both
    // arms; what was gathered for each must then be merged into one.
    struct Case {
        std::vector<std::string> rows;
        int32_t objects;
    };
    const Case cases[] = {
        {{"#########.", ".........#"}, 1},             // touching only diagonally
        {{"#...#", "#...#", "#...#", "#####"}, 1},     // arms meet at the bottom
        {{"#####", ".....", "#####"}, 2},              // an empty row separates
        {{"#.#.#", ".#.#.", "#.#.#"}, 1},              // a chain of diagonals
        {{"##..##", "##..##", "..##..", "##..##"}, 1}, // four corners through one
    };
    for (const Case& c : cases) {
        const Grid grid = gridFromStrings(c.rows);
        VrGrabbedObjects* record = grab(grid);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->count, c.objects) << gridText(grid);
        // The count alone would not show that the right parts were joined, so pixel counts and
        // boxes are compared as well.
        EXPECT_EQ(grabbedObjects(record), floodObjects(grid)) << gridText(grid);
        vrFreeGrabbedRecord(record);
    }
    const Grid white = gridFromStrings({".....", "....."});
    EXPECT_EQ(grab(white), nullptr);
}

// The run starts at column -3, left of the box that begins at 0. The row is static because its
// address outlives the call, and the source never reports an end, so the grabber has to stop on
// the bad row.
const int32_t* illegalRow(void*)
{
    static const int32_t row[] = {-3, 4, -1, -1};
    return row;
}

TEST_F(VrDriverTest, IllegalRowEndsTheConversionWithCodeTwo)
{
    const int status =
        trapped([] { (void)VrObjectGrabber(illegalRow, nullptr, 0, 0, 10, 10, 300); });
    EXPECT_EQ(status, VR_STATUS_FATAL);
    EXPECT_EQ(vrLastFatalCode(), VR_CODE_ILLEGAL_RASTER);
    EXPECT_NE(logText().find("VrObjectGrabber - Indecipherable or illegal raster file"),
              std::string::npos);
}

TEST_F(VrDriverTest, SearchDropsSpecksAndSetsSmallObjectsApart)
{
    // Three lone pixels, a 4 x 4 block, a 5 x 4 block.
    Grid grid(12, 40);
    grid.at(0, 0) = grid.at(5, 0) = grid.at(10, 0) = 1;
    for (int32_t y = 3; y < 7; ++y) {
        for (int32_t x = 0; x < 4; ++x)
            grid.at(x, y) = 1;
        for (int32_t x = 20; x < 25; ++x)
            grid.at(x, y) = 1;
    }
    // The last three fields tell the small record's own count from the lengths of its two lists,
    // converted and raw. They can differ: in mode 3 the count is 1 while both lists are empty.
    struct Case {
        int16_t smallSize, smallMode;
        int32_t normal, small, smallConverted, smallRaw;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0}, // only the 5 x 4 block goes on
        {6, 0, 0, 0, 0, 0}, // small objects dropped
        {6, 1, 0, 1, 0, 1}, // kept unconverted
        {6, 2, 0, 1, 1, 0}, // converted alone
        {6, 3, 0, 1, 0, 0}, // counted, dropped from both lists
    };
    for (const Case& c : cases) {
        // At size 6 the 5 x 4 block becomes a small object, so nothing normal is left. The 4 x 4
        // block stays a speck in every case and is never counted as small.
        param->smallObjectSize = c.smallSize;
        param->smallObjectMode = c.smallMode;
        param->smallObjectMinSize = 0;
        VrGrabbedObjects* record = grab(grid);
        ASSERT_EQ(record->count, 5);
        // The search takes the grabbed record over: afterwards the two records in the result are
        // freed, then the result itself, but not the record passed in. Each case therefore grabs
        // the picture afresh.
        VrSearchResult* search = vrObjectSearch(record, param);
        EXPECT_EQ(search->normal->count, c.normal);
        EXPECT_EQ(int32_t(grabbedObjects(search->normal).size()), c.normal);
        EXPECT_EQ(search->small->count, c.small);
        EXPECT_EQ(int32_t(grabbedObjects(search->small).size()), c.smallConverted);
        int32_t raw = 0;
        for (VrGrabbedObject* o = search->small->rawObjects; o; o = o->next)
            ++raw;
        EXPECT_EQ(raw, c.smallRaw);
        if (c.normal) {
            EXPECT_EQ(search->normal->objects->xmin, 20);
        }
        vrFreeGrabbedRecord(search->normal);
        vrFreeGrabbedRecord(search->small);
        (void)OGMMPoolFree(search);
    }
}

TEST_F(VrDriverTest, FrameRowsUseContinuationBlocksOfNine)
{
    // The row record holds 7 slices itself. 16 is 7 + 9 and fills one continuation block exactly,
    // (16 - 7 + 8) / 9 = 1, while 17 needs a second one for a single slice.
    for (int32_t slices : {7, 16, 17}) {
        VrRaster* raster = VrRasterCreate(1, 100);
        ASSERT_NE(raster, nullptr);
        // Runs of two pixels every three columns leave a white column between them, so they stay
        // separate slices. The last of 17 starts at column 48, well inside the 100 columns.
        for (int32_t k = 0; k < slices; ++k)
            ASSERT_EQ(VrRasterAddRun(raster, uint16_t(3 * k), 0, 2), 1);
        VrFrameRow* row = CreateFrameRecd(raster, 0);
        EXPECT_EQ(row->sliceCount, slices);
        int32_t blocks = 0;
        for (VrSliceBlock* b = row->more; b; b = b->next)
            ++blocks;
        EXPECT_EQ(blocks, slices <= 7 ? 0 : (slices - 7 + 8) / 9);
        std::vector<int32_t> firsts;
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            firsts.push_back(s.first);
            EXPECT_EQ(s.length, 2);
        });
        ASSERT_EQ(int32_t(firsts.size()), slices);
        EXPECT_EQ(firsts.back(), 3 * (slices - 1));
        VrRasterFree(raster);
    }
}

// Each frame row's slices against the maximal runs of a grid's row, for
// rows ymin .. ymax.
using RowRuns = std::vector<std::vector<std::pair<int32_t, int32_t>>>; // first, length

RowRuns frameRuns(VrFrame* frame)
{
    RowRuns out;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next) {
        out.emplace_back();
        vrForEachSlice(row, [&](VrBlackSlice& s) { out.back().push_back({s.first, s.length}); });
        EXPECT_EQ(int32_t(out.back().size()), row->sliceCount);
    }
    return out;
}

// A run starts at a black pixel whose left neighbour is white. Columns -1 and g.columns read as
// white, so runs that touch either edge are started and ended without a test of their own.
RowRuns gridRuns(const Grid& g, int32_t ymin, int32_t ymax)
{
    RowRuns out;
    for (int32_t y = ymin; y <= ymax; ++y) {
        out.emplace_back();
        for (int32_t x = 0; x < g.columns; ++x)
            if (g.at(x, y) && !g.at(x - 1, y)) {
                int32_t e = x;
                while (g.at(e, y))
                    ++e;
                out.back().push_back({x, e - x});
            }
    }
    return out;
}

// A comb: a bar with teeth one column apart, so its rows hold many slices
// and continuation blocks.
Grid comb(int32_t rows, int32_t teeth)
{
    // The two extra columns hold one more tooth, so each row below the two-row bar has teeth + 1
    // slices: comb(40, 30) is 92 columns wide with 31 slices a row, 7 in the row record and 24 in
    // three continuation blocks.
    Grid g(rows, 3 * teeth + 2);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < g.columns; ++x)
            g.at(x, y) = y < 2 || x % 3 != 2 ? 1 : 0;
    return g;
}

TEST_F(VrDriverTest, FramesHoldTheObjectsRunsRowByRow)
{
    std::mt19937 rng(20261214);
    std::vector<Grid> grids;
    for (int round = 0; round < 20; ++round)
        grids.push_back(randomBlobs(60, 90, rng, 12));
    grids.push_back(comb(40, 30));
    for (const Grid& grid : grids) {
        VrGrabbedObjects* record = grab(grid);
        ASSERT_NE(record, nullptr);
        for (const VrGrabbedObject* o = record->objects; o; o = o->next) {
            VrFrame* frame = VrFrameCreator(o);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->xmin, o->xmin);
            EXPECT_EQ(frame->xmax, o->xmax);
            EXPECT_EQ(frame->ymin, o->ymin);
            EXPECT_EQ(frame->ymax, o->ymax);
            EXPECT_EQ(frame->pixelCount, o->pixelCount);
            // The frame is compared with the object's own pixels, not with the whole grid, because
            // part of another object may lie inside the same box.
            const Grid mine = objectPixels(o, grid.rows, grid.columns);
            EXPECT_EQ(frameRuns(frame), gridRuns(mine, o->ymin, o->ymax)) << gridText(mine);
            vrFreeFrame(frame);
        }
        vrFreeGrabbedRecord(record);
    }
}

// An object put together by hand: strands out of row order, runs of two
// strands that overlap or touch in a row (joined, as a raster joins them),
// a row of 20 slices, and faulty strands that end the conversion with a
// logic error.
struct HandObject {
    VrGrabbedObject* object;
    // The pool memory starts zeroed, so the strand list is empty and pixelCount stays 0. The box
    // is taken as given and is not checked against the strands added later, which lets a test
    // build contradictory objects.
    HandObject(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
    {
        object = static_cast<VrGrabbedObject*>(OGMMPoolCalloc(1, sizeof(VrGrabbedObject)));
        object->xmin = xmin;
        object->ymin = ymin;
        object->xmax = xmax;
        object->ymax = ymax;
    }
    // A strand of (start, length) runs, one a row from firstRow.
    void strand(int32_t firstRow, const std::vector<std::pair<int32_t, int32_t>>& runs)
    {
        auto* s = static_cast<VrStrand*>(OGMMPoolCalloc(1, sizeof(VrStrand)));
        s->firstRow = firstRow;
        s->lastRow = firstRow + int32_t(runs.size()) - 1;
        for (size_t i = 0; i < runs.size(); ++i) {
            // A new block is begun whenever the previous one is full, and current is left on the
            // last block, where the next run goes. The strand is then appended to the object's
            // list in call order, whatever its rows are.
            const size_t place = i % VR_RUN_BLOCK_ENTRIES;
            if (place == 0) {
                auto* b = static_cast<VrRunBlock*>(OGMMPoolCalloc(1, sizeof(VrRunBlock)));
                b->prev = s->current;
                if (s->current)
                    s->current->next = b;
                else
                    s->first = b;
                s->current = b;
            }
            s->current->start[place] = runs[i].first;
            s->current->length[place] = runs[i].second;
        }
        s->prev = object->last;
        if (object->last)
            object->last->next = s;
        else
            object->first = s;
        object->last = s;
    }
};

TEST_F(VrDriverTest, FrameJoinsTouchingRunsOfStrandsInAnyOrder)
{
    HandObject h(0, 10, 99, 13);
    h.strand(11, {{20, 5}, {30, 4}, {40, 2}}); // rows 11 .. 13
    // Row 11 joins 5 to 19 with 20 to 24, which only touch, into {5, 20}. In row 12 the run 30 to
    // 33 lies inside 10 to 34 and vanishes into {10, 25}. This strand starts above the first one
    // although it is added after it.
    h.strand(10, {{0, 10}, {5, 15}, {10, 25}, {50, 3}});
    std::vector<std::pair<int32_t, int32_t>> many;
    for (int32_t k = 0; k < 20; ++k)
        many.push_back({60 + 2 * k, 1});
    h.strand(13, {many.begin(), many.begin() + 1}); // single run at 60
    // Each run gets a strand of its own, so row 13 is put together from 22 strands. One white
    // column between neighbours keeps them from joining.
    for (int32_t k = 1; k < 20; ++k)
        h.strand(13, {many[size_t(k)]});
    VrFrame* frame = VrFrameCreator(h.object);
    ASSERT_NE(frame, nullptr);
    std::vector<std::pair<int32_t, int32_t>> last{{40, 2}, {50, 3}};
    last.insert(last.end(), many.begin(), many.end());
    const RowRuns expected{{{0, 10}}, {{5, 20}}, {{10, 25}}, last};
    EXPECT_EQ(frameRuns(frame), expected);
    vrFreeFrame(frame);
}

TEST_F(VrDriverTest, FaultyStrandsAreALogicError)
{
    const struct {
        int32_t firstRow;
        std::vector<std::pair<int32_t, int32_t>> runs;
    } table[] = {
        {0, {{0, 5}, {98, 5}}},        // past the object's last column
        {0, {{0, 5}, {0, 5}, {0, 5}}}, // past its last row
        {-1, {{0, 5}, {0, 5}}},        // above its first row
        {0, {{0, 5}}},                 // row 1 without a run
    };
    for (const auto& c : table) {
        HandObject h(0, 0, 99, 1);
        h.strand(c.firstRow, c.runs);
        // The extra strand gives both rows a run, so the faulty strand is the only thing wrong
        // with the object. The last case goes without it, since there the empty row 1 is the fault
        // being tested.
        if (c.firstRow != 0 || c.runs.size() != 1)
            h.strand(0, {{10, 1}, {10, 1}});
        const int status = trapped([&] { (void)VrFrameCreator(h.object); });
        EXPECT_EQ(status, VR_STATUS_FATAL);
        EXPECT_EQ(vrLastFatalCode(), VR_CODE_LOGIC);
    }
}

// The pool holds the frame and nothing else of its making: no raster of
// runs is left behind until the object is done.
TEST_F(VrDriverTest, FrameCreatorLeavesOnlyTheFrameInThePool)
{
    const Grid grid = comb(2000, 60);
    VrGrabbedObjects* record = grab(grid);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->count, 1);
    // Counted after the grab, so the blocks the grabbed record already takes up do not enter the
    // difference.
    const uint32_t before = OGMMBlockCount();
    VrFrame* frame = VrFrameCreator(record->objects);
    ASSERT_NE(frame, nullptr);
    // A row of 60 slices is the row record (144 bytes with its first 7)
    // and 6 continuation blocks of 160 bytes.
    const uint64_t rows = uint64_t(grid.rows) * (144 + 6 * 160);
    EXPECT_LE(OGMMBlockCount() - before, rows / (OGMM_BLOCK_SIZE - 16) + 2);
    vrFreeFrame(frame);
    vrFreeGrabbedRecord(record);
}

TEST_F(VrDriverTest, EmptyRowOfAFrameIsALogicError)
{
    // The raster has no runs at all, so row 1 is empty. It is created outside trapped() so that it
    // can still be freed once the call has been cut short.
    VrRaster* raster = VrRasterCreate(3, 10);
    ASSERT_NE(raster, nullptr);
    const int status = trapped([&] { (void)CreateFrameRecd(raster, 1); });
    EXPECT_EQ(status, VR_STATUS_FATAL);
    EXPECT_EQ(vrLastFatalCode(), VR_CODE_LOGIC);
    VrRasterFree(raster);
}

// A picture drawn span by span.
TPicture* picture(int32_t rows, int32_t columns)
{
    TPicture* p = rastAllocImage(rows, columns);
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_NE(p, nullptr);
    (void)rastSetImageDPI(p, 300, 300);
    return p;
}

// Both corners are included, so (20, 10) to (179, 14) covers 160 x 5 pixels.
void fillRect(TPicture* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    for (int32_t y = y0; y <= y1; ++y)
        ASSERT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x0), uint32_t(x1), 1), 1);
}

int countType(VrDatabaseHandle* handle, int type)
{
    int n = 0;
    for (V_record* o = handle->objects; o; o = o->next)
        for (V_record* r = o->object.lists[type]; r; r = r->next)
            ++n;
    return n;
}

TEST_F(VrDriverTest, PictureOfTwoBarsGivesTwoObjectsWithOneLineEach)
{
    TPicture* p = picture(80, 200);
    fillRect(p, 20, 10, 179, 14); // 160 x 5
    fillRect(p, 20, 50, 179, 54);
    fillRect(p, 100, 70, 101, 71); // a speck: dropped
    VrDatabasePair* pair = nullptr;
    // The progress callback captures nothing and can reach these only because they are static;
    // they are reset below since static values outlive a run of the test.
    static double lastDone, lastTotal;
    lastDone = lastTotal = 0;
    const int status = trapped([&] {
        pair = vrCadR2v(p, param, [](double done, double total) {
            lastDone = done;
            lastTotal = total;
        });
    });
    ASSERT_EQ(status, VR_STATUS_DONE);
    ASSERT_NE(pair, nullptr);
    // Progress is measured in pixels. The total holds the two bars, 1600, and leaves out the four
    // pixels of the speck.
    EXPECT_EQ(lastDone, 2 * 160 * 5);
    EXPECT_EQ(lastTotal, 2 * 160 * 5);
    int objects = 0;
    for (V_record* o = pair->first->objects; o; o = o->next)
        ++objects;
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(pair->first->mode, 1);
    EXPECT_EQ(pair->first->drawing, 1);
    EXPECT_EQ(countType(pair->first, V_LINE), 2);
    EXPECT_EQ(pair->second->objects, nullptr);
    // The last object converted is first in the chain: the lower bar.
    V_record* first = pair->first->objects;
    V_record* line = first->object.lists[V_LINE];
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR((line->link.startY + line->link.endY) / 2.0, 52, 1);
    // The bar's outer columns are 159 apart. The range of 149 to 161 leaves room for a vector that
    // stops a little short of the tips.
    EXPECT_NEAR(std::abs(line->link.endX - line->link.startX), 155, 6);
    vrCadFreeWorkState();
    (void)rastFreeImage(p);
}

TEST_F(VrDriverTest, SpecksOnlyGiveEmptyHandlesAndWhiteGivesNone)
{
    TPicture* p = picture(40, 40);
    fillRect(p, 2, 2, 2, 2);
    fillRect(p, 10, 10, 13, 13); // 4 x 4
    fillRect(p, 30, 2, 30, 2);
    VrDatabasePair* pair = nullptr;
    ASSERT_EQ(trapped([&] { pair = vrCadR2v(p, param, nullptr); }), VR_STATUS_DONE);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->first->objects, nullptr);
    EXPECT_EQ(pair->second->objects, nullptr);
    vrCadFreeWorkState();
    TPicture* white = picture(40, 40);
    // pair still points to the first result here, so the nullptr below must come from this second
    // call. Specks alone give a pair with empty handles, a white picture gives no pair.
    ASSERT_EQ(trapped([&] { pair = vrCadR2v(white, param, nullptr); }), VR_STATUS_DONE);
    EXPECT_EQ(pair, nullptr);
    (void)rastFreeImage(p);
    (void)rastFreeImage(white);
}

// Kept at file scope because the callback that fills it captures nothing.
std::vector<int32_t> gPercents;

// A corner, a T and a ring on one picture, through the driver and every
// pass after it; the checker then finds the database consistent.
TEST_F(VrDriverTest, PassesAfterTheDriverRunInOrderAndLeaveAConsistentDatabase)
{
    TPicture* p = picture(200, 300);
    fillRect(p, 20, 20, 119, 24); // corner
    fillRect(p, 115, 20, 119, 119);
    fillRect(p, 150, 20, 279, 24); // T
    fillRect(p, 213, 25, 217, 130);
    // Pixels with a squared distance of 676 to 900 from the centre form a ring with radii 26 and
    // 30, drawn one pixel at a time.
    for (int32_t y = -40; y <= 40; ++y) // ring around (80, 160)
        for (int32_t x = -40; x <= 40; ++x) {
            const int32_t d = x * x + y * y;
            if (d <= 30 * 30 && d >= 26 * 26)
                fillRect(p, 80 + x, 160 + y, 80 + x, 160 + y);
        }
    param->findArrowheads = 1;
    gPercents.clear();
    VrDatabasePair* pair = nullptr;
    // Both calls share one trapped() block, so a fatal error in the conversion also skips the
    // passes that need its result.
    ASSERT_EQ(trapped([&] {
                  pair = vrCadR2v(p, param, nullptr);
                  vrCadPostProcess(pair->first, param,
                                   [](int32_t percent) { gPercents.push_back(percent); });
              }),
              VR_STATUS_DONE);
    EXPECT_EQ(gPercents, (std::vector<int32_t>{91, 93, 94, 95, 97}));
    EXPECT_EQ(pair->first->postProcessing[0], 1);
    EXPECT_EQ(pair->first->postProcessing[1], 1);
    EXPECT_TRUE(pair->first->desegVectorsDone);
    // The checker is given no database, so the current database and object have to be set before
    // it runs.
    V_Set_current_database(pair->first->objects);
    V_Set_current_object(pair->first->objects);
    // Two legs of the corner plus the bar and stem of the T make four lines at least; more are
    // allowed, as is either line type. The ring may likewise end up as a circle or as arcs.
    EXPECT_GE(countType(pair->first, V_LINE) + countType(pair->first, V_JOINED_LINE), 4);
    EXPECT_GE(countType(pair->first, V_CIRCLE) + countType(pair->first, V_ARC) +
                  countType(pair->first, V_JOINED_ARC) + countType(pair->first, V_JOINED_CIRCLE),
              1);
    vrSetCheckErrorSlot(1, pair->first->objects);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(DBG_vr_check_database(350), 1);
    // A consistent database must leave standard output empty.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    vrClearCheckErrorSlot();
    vrCadFreeWorkState();
    (void)rastFreeImage(p);
}

TEST_F(VrDriverTest, SmallLoopRemovalRestoresTheCurrentDatabase)
{
    V_record* other = V_Create_object();
    ASSERT_NE(other, nullptr);
    // The current object is one that does not belong to the handle, so a removal that left one of
    // the handle's objects current would be noticed.
    V_Set_current_object(other);
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    V_record* object = V_Create_record(V_OBJECT);
    vrAddObjectToHandle(object, handle);
    vrRemoveSmallLoops(handle);
    EXPECT_EQ(V_Get_current_database(), other);
    EXPECT_EQ(V_Get_current_object(), other);
}

} // namespace
