// The runs the display keeps between redraws: after every kind of change to
// the pictures (commands of each family, a writer past the commands that
// says so), a redraw shows what a redraw with nothing kept shows, run for
// run, at one pixel per canvas pixel and reduced.
#include "tests/raster/edit/redit_edit_support.h"

#include "cleantool/sc_deskew.h"
#include "raster/draw/edge_extraction.h"
#include "raster/draw/fat_line.h"
#include "raster/draw/rectangle_fill.h"
#include "raster/draw/thin_line.h"
#include "raster/picture/mirror.h"
#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"
#include "raster/picture/tpicture_undo.h"
#include "raster/picture/translate.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The width is not a multiple of 32, so the last word of a row is only partly used. Both sizes
// divide by 4, so the reduced view is exactly 20 x 14 canvas pixels.
constexpr uint32_t W = 80, H = 56;

// The defaulted comparison lets whole vectors be compared, so two redraws count as equal only if
// they give the same runs in the same order.
struct ShownRun {
    int32_t first, last, row;
    bool operator==(const ShownRun&) const = default;
};
// Global because the display callback is a plain function that gets only the run itself. A redraw
// adds to the list, so it has to be emptied before each one that is to be looked at.
std::vector<ShownRun> gRuns;
void recordRun(int32_t first, int32_t last, int32_t row)
{
    gRuns.push_back({first, last, row});
}

// Models take the height first and the width second, the reverse of start().
BitModel scene()
{
    return threeBars(H, W);
}

class ReditDisplayRuns : public ReditEditTest {
protected:
    void SetUp() override
    {
        ReditEditTest::SetUp();
        start(W, H);
        paint(scene());
        reditLayerVisible visible{1, 0};
        ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible), REDIT_OK);
        reditFunction f{};
        // From here on the redraw hands its runs to recordRun, which is how the tests see what
        // would be shown.
        f.address = recordRun;
        ASSERT_EQ(RasterEdit(REDIT_FUNCTION, &f), REDIT_OK);
    }
    // The whole image on a canvas of its size, or reduced by 4.
    static std::vector<ShownRun> show(bool reduced)
    {
        // The canvas is given rows first, then columns: 56 x 80 at full size, 56 / 4 = 14 by 80 /
        // 4 = 20 when reduced.
        const int32_t k = reduced ? 4 : 1;
        reditLayerZoom zoom{{0, 0, W, H}, int32_t(H) / k, int32_t(W) / k, 0, 0, 0};
        EXPECT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &zoom), REDIT_OK);
        // Emptied after the zoom command and right before the redraw, so the result holds the runs
        // of the redraw alone.
        gRuns.clear();
        EXPECT_EQ(RasterEdit(REDIT_REDRAW, nullptr), REDIT_OK);
        return gRuns;
    }
    // The reference for the comparisons: with the kept runs dropped, the redraw has to make every
    // run from the pictures. It also replaces what was kept, so a redraw that is to use older runs
    // must come before it.
    static std::vector<ShownRun> showAfresh(bool reduced)
    {
        reditForgetDisplayRuns();
        return show(reduced);
    }
};

// The handles stand at namespace scope so that the lambdas below can use them without a capture.
// They are not const because a command takes its handle as a pointer it may write through.
reditWindow firstBlock{{8, 8, 20, 20}};
reditLine across{{3, 24, 70, 24}, {}, 0};
reditWindow secondBlock{{38, 28, 47, 42}};
// The two points differ by 9.4 and 5.7, so the move is not a whole number of pixels either way.
reditMove moveBy{{3.7, 2.2}, {13.1, 7.9}, 0};

// Each change is made while runs of the image before it are kept. The redraw after it is then held
// against one made with nothing kept, so a run left over from the old image shows up as a
// difference.
TEST_F(ReditDisplayRuns, RedrawsAfterEveryChangeShowWhatAFreshRedrawShows)
{
    const std::string saved = path("saved.tif");
    ASSERT_EQ(save(saved), REDIT_OK);
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    // The order matters, as each change works on the image the one before it left. Undo takes back
    // the rasterized line, and load brings back the scene saved at the start after the invert. An
    // entry moved or added must still find something to change.
    const std::vector<Change> changes = {
        {"painted past the commands",
         [] {
             BitModel m(H, W);
             fillRect(m, 25, 45, 35, 52);
             paint(m);
         }},
        {"a rasterized line",
         [] {
             // Colour 1 merges the shapes into the image at the end of the bracket, colour 0 takes
             // them out. The image gets the line only with REDIT_END_RASTERIZE, so all three
             // commands form one change.
             int32_t black = 1;
             ASSERT_EQ(run(REDIT_BEGIN_RASTERIZE, &black), REDIT_OK);
             ASSERT_EQ(run(REDIT_LINE, &across), REDIT_OK);
             ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
         }},
        {"undo", [] { ASSERT_EQ(run(REDIT_UNDO), REDIT_OK); }},
        {"erase",
         [] {
             openPicking();
             ASSERT_EQ(run(REDIT_WINDOW, &firstBlock), REDIT_OK);
             ASSERT_EQ(run(REDIT_ERASE), REDIT_OK);
         }},
        {"move",
         [] {
             openPicking();
             ASSERT_EQ(run(REDIT_WINDOW, &secondBlock), REDIT_OK);
             ASSERT_EQ(run(REDIT_MOVE, &moveBy), REDIT_OK);
         }},
        {"cut and paste",
         [] {
             // The cut goes to the paste buffer and the paste takes it from there, under the same
             // name. Both belong to one change, so no redraw comes between them.
             pickWindow(58, 3, 64, 52, 1);
             reditCut cut{};
             std::strcpy(cut.fn, REDIT_PASTE_BUFFER_NAME);
             cut.window = {58, 3, 64, 52};
             ASSERT_EQ(run(REDIT_CUT, &cut), REDIT_OK);
             reditPaste paste{};
             std::strcpy(paste.fn, REDIT_PASTE_BUFFER_NAME);
             paste.insert = {5, 52};
             ASSERT_EQ(run(REDIT_PASTE, &paste), REDIT_OK);
         }},
        {"invert", [] { ASSERT_EQ(run(REDIT_INVERT), REDIT_OK); }},
        {"load", [saved] { ASSERT_EQ(load(saved), REDIT_OK); }},
        {"flip",
         [] {
             reditFlip flip{1};
             ASSERT_EQ(run(REDIT_FLIP, &flip), REDIT_OK);
         }},
        {"a wide white stroke",
         [] {
             int32_t white = 0;
             reditLine stroke{{2, 3, 77, 50}, {}, 5};
             ASSERT_EQ(run(REDIT_BEGIN_RASTERIZE, &white), REDIT_OK);
             ASSERT_EQ(run(REDIT_LINE, &stroke), REDIT_OK);
             ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
         }},
        {"a filled polygon and a circle",
         [] {
             int32_t black = 1;
             // The triangle needs four points because the outline is closed by repeating the first
             // vertex. The box in front of the count, 30, 2 to 50, 20, has to enclose them.
             gPoint corners[] = {{30, 2}, {50, 10}, {36, 20}, {30, 2}};
             reditPolygon polygon{{{30, 2, 50, 20}, 4, 1, corners}};
             reditCircle circle{{20, 44, 6}, {}, 2};
             ASSERT_EQ(run(REDIT_BEGIN_RASTERIZE, &black), REDIT_OK);
             ASSERT_EQ(run(REDIT_POLYGON, &polygon), REDIT_OK);
             ASSERT_EQ(run(REDIT_CIRCLE, &circle), REDIT_OK);
             ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
         }},
        {"a row put back",
         [] {
             // A row is handed over in whole words: (80 + 31) / 32 = 3 words, that is 96 bits for
             // 80 pixels, so the buffer is longer than the row is wide.
             std::vector<uint32_t> words((W + 31) / 32, 0x0FF00FF0u);
             reditSline row{33, words.data()};
             ASSERT_EQ(run(REDIT_PUT_SLINE, &row), REDIT_OK);
         }},
        {"turned",
         [] {
             reditTurn turn{180};
             ASSERT_EQ(run(REDIT_TURN, &turn), REDIT_OK);
         }},
        {"picked and cleared",
         [] {
             openPicking();
             // The window reaches far past the image on the right and below, so in effect it takes
             // rows 40 to 55.
             reditWindow lowerHalf{{0, 40, 200, 200}};
             ASSERT_EQ(run(REDIT_WINDOW, &lowerHalf), REDIT_OK);
             ASSERT_EQ(run(REDIT_CLEAR), REDIT_OK);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // Indexed by the reduced flag: 0 is the full-size view, 1 the reduced one.
        std::vector<ShownRun> before[2];
        for (const bool reduced : {false, true}) {
            before[reduced] = show(reduced);
            // The second redraw may use what the first one kept, so this checks the kept runs by
            // themselves before a change comes into play.
            ASSERT_EQ(show(reduced), before[reduced]) << "shown twice, nothing changed";
        }
        const BitModel image = current();
        c.make();
        // An ASSERT inside the lambda leaves only the lambda. Without this check the test would go
        // on with a change that was half made.
        ASSERT_FALSE(HasFatalFailure());
        // A change without effect would let the comparison below pass without testing anything.
        ASSERT_NE(current(), image) << "the change changes the image";
        for (const bool reduced : {false, true}) {
            // Taken into a variable first, because showAfresh drops the kept runs and the order in
            // which the arguments of EXPECT_EQ are evaluated is not fixed.
            const std::vector<ShownRun> after = show(reduced);
            EXPECT_EQ(after, showAfresh(reduced)) << "reduced " << reduced;
            // Asked only at full size, where each image pixel has its own canvas pixel. Reduced by
            // 4, many pixels share one, and a changed image need not give other runs.
            if (!reduced)
                EXPECT_NE(after, before[reduced]);
        }
    }
}

// A page of 12 x 10 tiles and its edits of a few tiles: after each, a
// redraw reads again only the rows over the changed tile rows and shows
// what a redraw with nothing kept shows.
constexpr uint32_t PW = 384, PH = 320;

class ReditDisplayEdits : public ReditEditTest {
protected:
    void SetUp() override
    {
        ReditEditTest::SetUp();
        start(PW, PH);
        BitModel m(PH, PW);
        // Bars three rows thick start at 4, 27, 50 and so on up to 303. The step of 23 is less
        // than the 32 rows of a tile, so no tile row is without one.
        for (uint32_t y = 4; y < PH; y += 23)
            fillRect(m, 3, y, PW - 4, y + 2); // hatching across every tile row
        // The upright lines run the full height, so every image row has black runs and a row shown
        // wrongly or left out is noticed.
        for (uint32_t x = 7; x < PW; x += 41)
            fillRect(m, x, 0, x + 1, PH - 1);
        paint(m);
        reditLayerVisible visible{1, 0};
        ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible), REDIT_OK);
        reditFunction f{};
        f.address = recordRun;
        ASSERT_EQ(RasterEdit(REDIT_FUNCTION, &f), REDIT_OK);
    }
    // Source rows y0 .. y0 + rows of the whole width, reduced by 3 (or at
    // one pixel per canvas pixel), on a canvas placed at (2, 5).
    static std::vector<ShownRun> show(double y0, double rows, bool reduced)
    {
        // The divisions drop the remainder: 320 rows reduced by 3 give 106 canvas rows, slightly
        // more than 3 source rows each, while 384 columns give exactly 128.
        const int32_t k = reduced ? 3 : 1;
        reditLayerZoom zoom{{0, y0, PW, y0 + rows}, int32_t(rows) / k, int32_t(PW) / k, 2, 5, 0};
        EXPECT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &zoom), REDIT_OK);
        gRuns.clear();
        EXPECT_EQ(RasterEdit(REDIT_REDRAW, nullptr), REDIT_OK);
        return gRuns;
    }
    static std::vector<ShownRun> showAfresh(double y0, double rows, bool reduced)
    {
        reditForgetDisplayRuns();
        return show(y0, rows, reduced);
    }
    // Draws one line in a rasterize bracket of its own, merged for colour 1 and removed for colour
    // 0. A failed ASSERT returns only from here, so callers have to check HasFatalFailure.
    static void stroke(int32_t colour, const reditLine& line)
    {
        // A copy, because the command takes a handle it may write to: drawing with a pending scale
        // stores the transformed values back.
        reditLine h = line;
        ASSERT_EQ(run(REDIT_BEGIN_RASTERIZE, &colour), REDIT_OK);
        ASSERT_EQ(run(REDIT_LINE, &h), REDIT_OK);
        ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
    }
};

// Checks the cost as well as the result: the count of rows made must stay near the number of
// changed rows, and the runs must still equal those of a fresh redraw.
TEST_F(ReditDisplayEdits, SmallEditsReadOnlyTheirRowsAndShowWhatAFreshRedrawShows)
{
    struct Edit {
        const char* name;
        std::function<void()> make;
        // Image row divided by 32, both ends included and the stroke width counted in. The stroke
        // from y 26 to 37 crosses the border between rows 31 and 32, so it gives 0 and 1.
        uint32_t firstTileRow, lastTileRow; // the rows it changes
    };
    // Undo must stay right after the white stroke: it takes that stroke back and so touches the
    // same tile row, 6.
    const std::vector<Edit> edits = {
        {"a stroke inside one tile",
         [] {
             stroke(1, {{70, 70, 80, 75}, {}, 1});
         },
         2, 2},
        {"a wide stroke across a tile border",
         [] {
             stroke(1, {{100, 26, 140, 37}, {}, 3});
         },
         0, 1},
        {"a stroke across many tiles",
         [] {
             // Rows 5 to 300 reach from tile row 0 to 300 / 32 = 9, so the limit on rows made
             // covers the whole page here, and the comparison of the runs is what counts.
             stroke(1, {{5, 5, 378, 300}, {}, 2});
         },
         0, 9},
        {"a white stroke",
         [] {
             // Even at width 4 the stroke around rows 200 to 210 stays within tile row 6, which is
             // rows 192 to 223.
             stroke(0, {{0, 200, 383, 210}, {}, 4});
         },
         6, 6},
        {"undo", [] { ASSERT_EQ(run(REDIT_UNDO), REDIT_OK); }, 6, 6},
        {"a window erased",
         [] {
             openPicking();
             reditWindow window{{150, 130, 170, 140}};
             ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
             ASSERT_EQ(run(REDIT_ERASE), REDIT_OK);
         },
         4, 4},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // Both views are drawn before the edit so that both have kept runs to start from.
        // Otherwise the counts below would include every row.
        for (const bool reduced : {false, true})
            (void)show(0, PH, reduced);
        const BitModel image = current();
        e.make();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(current(), image) << "the edit changes the image";
        std::vector<ShownRun> after[2];
        for (const bool reduced : {false, true}) {
            // The counter runs on over all redraws, so only the difference across one redraw tells
            // what that one made.
            const uint64_t before = reditDisplayRowsMade();
            after[reduced] = show(0, PH, reduced);
            const uint64_t made = reditDisplayRowsMade() - before;
            // Rows over unchanged tile rows come from the kept runs; a row
            // reduced from source rows across a tile border may be made
            // for the tile row beside it.
            const uint32_t k = reduced ? 3 : 1;
            // For one changed tile row this gives 32, so at most 34 rows made at full size and 32
            // / 3 + 2 = 12 reduced. For two it gives 64, so 66 and 23.
            const uint32_t rowsChanged = (e.lastTileRow - e.firstTileRow + 1) * 32;
            EXPECT_LE(made, rowsChanged / k + 2) << "reduced " << reduced;
            // The image did change, so a redraw that made no row at all would have missed the
            // edit.
            EXPECT_GT(made, 0u);
        }
        // A loop of its own, after both counts are taken: showAfresh drops the kept runs, and a
        // counted redraw after it would have to make all its rows again.
        for (const bool reduced : {false, true})
            EXPECT_EQ(after[reduced], showAfresh(0, PH, reduced)) << "reduced " << reduced;
    }
}

// Each position is reached from a frame of the one before it, drawn afresh by the comparison, so
// the count covers exactly one scroll step.
TEST_F(ReditDisplayEdits, ScrollsReadOnlyTheRowsThatComeIntoView)
{
    const double rows = 150;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "whole");
        const uint32_t k = reduced ? 3 : 1;
        // Starts each scale without runs from the pass before. The unmeasured redraw at 40 then
        // gives the first scroll something to keep.
        reditForgetDisplayRuns();
        (void)show(40, rows, reduced);
        // Down and up by whole canvas rows, by a part of one, past the
        // window, and after an edit in view.
        for (const double y0 : {49.0, 40.0, 47.0, 120.0, 160.0, 100.0}) {
            SCOPED_TRACE(y0);
            const uint64_t before = reditDisplayRowsMade();
            const std::vector<ShownRun> shown = show(y0, rows, reduced);
            const uint64_t made = reditDisplayRowsMade() - before;
            EXPECT_EQ(shown, showAfresh(y0, rows, reduced));
            // From 40 to 49 nine rows enter at the bottom, and back to 40 nine enter at the top.
            // The limit is 9 + 1 = 10 rows at full size and 9 / 3 + 1 = 4 reduced.
            if (y0 == 49.0 || y0 == 40.0)
                EXPECT_LE(made, 9 / k + 1) << "only the rows that came into view";
            // The stroke at rows 200 and 201 lies in this view, rows 160 to 309, and also in the
            // next one, which starts at 100. The scroll that follows therefore has to combine kept
            // rows with edited ones.
            if (y0 == 160.0) {
                stroke(1, {{10, 200, 300, 201}, {}, 1});
                ASSERT_FALSE(HasFatalFailure());
            }
        }
    }
}

// Scrolls at a reduction whose row groups do not fall on those of the
// frame before, one after another without anything dropped, then an edit
// and the same scrolls again: every frame shows what a redraw with nothing
// kept shows.
TEST_F(ReditDisplayEdits, ScrollsAtAnyReductionShowWhatAFreshRedrawShows)
{
    // 150 source rows on 45 canvas rows (3.33 each); 384 columns on 115
    // (3.34 each, the source rows reduced byte by byte) or on 45 (8.53
    // each, a word's bytes placed at once).
    for (const int32_t columns : {115, 45}) {
        SCOPED_TRACE(testing::Message() << columns << " columns");
        // Draws one frame of 150 source rows from y0 on. The result is a copy, as the deduced
        // return type is a value, so emptying gRuns for the next frame leaves it alone.
        const auto at = [columns](double y0) {
            // With 150 / 45 = 3.33 source rows to a canvas row, a scroll from 120 to 127 moves the
            // view by 2.1 canvas rows, so the groups of source rows do not line up with those
            // kept.
            reditLayerZoom zoom{{0, y0, PW, y0 + 150}, 45, columns, 2, 5, 0};
            EXPECT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &zoom), REDIT_OK);
            gRuns.clear();
            EXPECT_EQ(RasterEdit(REDIT_REDRAW, nullptr), REDIT_OK);
            return gRuns;
        };
        // Scrolled one after another with nothing dropped; then an edit over
        // rows the frames before reduced, and more scrolls. The frames are
        // compared afterwards with frames drawn with nothing kept.
        const std::vector<double> before = {120, 127, 133, 140, 133, 147, 40, 47, 61, 160, 127};
        // The first position is the last one before the edit, so that frame differs from the kept
        // one by the edit alone. The stroke drawn below crosses every one of these views.
        const std::vector<double> after = {127, 134, 120, 47, 150};
        reditForgetDisplayRuns();
        std::vector<std::vector<ShownRun>> shown;
        for (const double y0 : before)
            shown.push_back(at(y0));
        // Compared only once all frames are collected, since dropping the kept runs in between
        // would break the chain of scrolls under test.
        for (size_t i = 0; i < before.size(); ++i) {
            reditForgetDisplayRuns();
            EXPECT_EQ(shown[i], at(before[i])) << "before the edit, at " << before[i];
        }
        // The comparison left only freshly drawn runs behind. Going through the same scrolls again
        // builds up what a long series of scrolls keeps, and the edit then has to invalidate it.
        reditForgetDisplayRuns();
        for (const double y0 : before)
            (void)at(y0);
        const BitModel image = current();
        // The second pass needs a stroke of its own: the image still holds the first one, and
        // drawing that again would change nothing.
        stroke(1, columns == 115 ? reditLine{{10, 150, 370, 171}, {}, 2}
                                 : reditLine{{12, 176, 360, 138}, {}, 3});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(current(), image);
        shown.clear();
        for (const double y0 : after)
            shown.push_back(at(y0));
        for (size_t i = 0; i < after.size(); ++i) {
            reditForgetDisplayRuns();
            EXPECT_EQ(shown[i], at(after[i])) << "after the edit, at " << after[i];
        }
    }
}

// Every writer of pixels marks what it changes: the image written past the
// commands (and without reditNotePicturesChanged) shows, redrawn, what a
// redraw with nothing kept shows, for each writer in turn.
TEST_F(ReditDisplayEdits, EveryWriterMarksTheRowsItChanges)
{
    // Asks the state at each use, so no writer works with a picture pointer kept from an earlier
    // one.
    const auto image = [] { return reditState().curImage; };
    // A page-sized model with one black rectangle. The corners are included, so 383 and 319 are
    // the last column and row.
    const auto model = [](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        BitModel m(PH, PW);
        fillRect(m, x0, y0, x1, y1);
        return m;
    };
    // prepare runs before the redraws that fill the kept runs, write after them, so only what
    // write changes is under test. Entries without a preparation get the empty default.
    struct Writer {
        const char* name;
        std::function<void()> write;
        std::function<void()> prepare = [] {};
    };
    // Unlike the list of commands above, the entries do not build on each other, as the scene is
    // made anew for each. What a writer turns on, such as undo, it has to turn off again.
    const std::vector<Writer> writers = {
        {"span", [&] { ASSERT_TRUE(FillSpanTPicture(image(), 100, 20, 300, 1)); }},
        {"sline",
         [&] {
             // The runs are pairs of start and end, and a pair of -1 closes the list.
             const int32_t runs[] = {10, 40, 60, 70, -1, -1};
             ASSERT_TRUE(WriteSlineTPicture(image(), 140, runs, 1));
         }},
        {"sline down a column",
         [&] {
             // Here the pair counts rows: 150 to 190 crosses the tile border at 160, so marks are
             // needed in tile rows 4 and 5.
             const int32_t runs[] = {150, 190, -1, -1};
             ASSERT_TRUE(WriteSlineColumnTPicture(image(), 200, runs, 1));
         }},
        {"row words",
         [&] {
             const uint32_t words[] = {0xFFFF0000u, 0x00FF00FFu};
             ASSERT_TRUE(PutRowWordsTPicture(image(), 230, 3, words, 2));
         }},
        {"pixel",
         [&] {
             // The cursor must name a pixel that is white in the scene, or setting it would change
             // nothing and the check after the write would fail.
             const PixelCursor at{5, 8, 7, 1u << 20};
             ASSERT_TRUE(SetPixelAtCursor(image(), &at, 1));
         }},
        {"thin line", [&] { ASSERT_TRUE(DrawThinLineTPicture(image(), 3, 250, 90, 270, 1)); }},
        {"fat line", [&] { ASSERT_TRUE(DrawFatLineTPicture(image(), 300, 40, 360, 90, 5, 1)); }},
        {"rectangle", [&] { ASSERT_TRUE(FillRectangleTPicture(image(), 20, 60, 200, 170, 0)); }},
        {"translate", [&] { ASSERT_TRUE(TranslateTPicture(image(), 7, 3)); }},
        {"mirror", [&] { ASSERT_TRUE(MirrorVerticalTPicture(image())); }},
        {"turn", [&] { ASSERT_TRUE(Rotate180TPicture(image())); }},
        {"invert", [&] { ASSERT_TRUE(NotTPicture(image())); }},
        {"or",
         [&] {
             // The last argument 0 leaves the source its pixels, while the handing-over OR further
             // down passes 1 and empties it.
             PictureHandle p(pictureFromModel(model(40, 290, 90, 300)));
             ASSERT_TRUE(TPictureOrTPicture(image(), p.get(), 0));
         }},
        {"and not",
         [&] {
             PictureHandle p(pictureFromModel(model(0, 0, 383, 20)));
             ASSERT_TRUE(TPictureAndNotTPicture(image(), p.get(), 0));
         }},
        {"and",
         [&] {
             // Rows from 281 on are cleared: the bar at 280 to 282 keeps its first row, the one at
             // 303 to 305 goes, and the block loses its lower end.
             PictureHandle p(pictureFromModel(model(0, 0, 383, 280)));
             ASSERT_TRUE(TPictureAndTPicture(image(), p.get(), 0));
         }},
        {"xor",
         [&] {
             PictureHandle p(pictureFromModel(model(100, 100, 110, 110)));
             ASSERT_TRUE(TPictureXorTPicture(image(), p.get(), 0));
         }},
        {"and of two into it",
         [&] {
             // The first model is black all over, so the AND of the two is just the rectangle of
             // the second.
             PictureHandle a(pictureFromModel(model(0, 0, 383, 319)));
             PictureHandle b(pictureFromModel(model(50, 200, 80, 260)));
             ASSERT_TRUE(TPictureEqualsTPictureAndTPicture(image(), a.get(), b.get()));
         }},
        {"handed over into the selection",
         [&] {
             // The image is the source of a handing-over OR: it is emptied.
             ASSERT_TRUE(TPictureOrTPicture(reditState().selImage, image(), 1));
         }},
        {"undo toggled",
         [&] {
             // The OR before the redraws is recorded; the toggle takes it away.
             (void)UndoToggleTPicture(image());
             // Undo was enabled in the preparation. The record is dropped and undo disabled again
             // so that the next writers run without it.
             UndoResetTPicture(image());
             ASSERT_TRUE(UndoDisableTPicture(image()));
         },
         [&] {
             // Enabled before the OR, since the toggle can take back only what was recorded.
             ASSERT_TRUE(UndoEnableTPicture(image()));
             PictureHandle p(pictureFromModel(model(10, 10, 60, 60)));
             ASSERT_TRUE(TPictureOrTPicture(image(), p.get(), 0));
         }},
        {"undo difference",
         [&] {
             // The change is made and recorded in the selection, and its difference then goes into
             // the image. The image is thus written from another picture's undo record and has to
             // be marked all the same.
             TPicture* sel = reditState().selImage;
             ASSERT_TRUE(UndoEnableTPicture(sel));
             PictureHandle p(pictureFromModel(model(200, 100, 260, 180)));
             ASSERT_TRUE(TPictureOrTPicture(sel, p.get(), 0));
             ASSERT_TRUE(UndoDiffTPicture(sel, image()));
             UndoResetTPicture(sel);
             ASSERT_TRUE(UndoDisableTPicture(sel));
         }},
        {"edges",
         [&] {
             // The image gets the outlines of the selection's pixels.
             TPicture* sel = reditState().selImage;
             PictureHandle p(pictureFromModel(model(120, 200, 180, 240)));
             ASSERT_TRUE(TPictureOrTPicture(sel, p.get(), 0));
             PictureHandle held(AllocSameTPicture(image()));
             ASSERT_TRUE(ExtractEdgeTPicture(held.get(), sel, image()));
         },
         // Blank before: the outlines are all it changes.
         [&] { ClearTPicture(image()); }},
        {"content replaced",
         [&] {
             PictureHandle p(pictureFromModel(model(30, 100, 60, 120)));
             ASSERT_TRUE(scReplaceContent(image(), p.get()));
         },
         [&] { ClearTPicture(image()); }},
        {"cleared", [&] { ClearTPicture(image()); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        // A fresh scene each time: some writers empty the image.
        reditNotePicturesChanged();
        // Some writers leave pixels in the selection, for example the handed-over image or the
        // source of the edges. They must not reach the next writer.
        ClearTPicture(reditState().selImage);
        BitModel m(PH, PW);
        for (uint32_t y = 4; y < PH; y += 23)
            fillRect(m, 3, y, PW - 4, y + 2);
        // The block lies left of the middle and low on the page, so mirroring and turning move it
        // and really change the image.
        fillRect(m, 150, 150, 170, 300);
        ClearTPicture(image());
        PictureHandle scene(pictureFromModel(m));
        ASSERT_TRUE(TPictureOrTPicture(image(), scene.get(), 0));
        w.prepare();
        ASSERT_FALSE(HasFatalFailure());
        std::vector<ShownRun> before[2];
        for (const bool reduced : {false, true})
            before[reduced] = show(0, PH, reduced);
        const BitModel was = current();
        // Nothing announces this write, so the redraws below can learn of the changed rows only
        // from the marks the writer itself sets.
        w.write();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(current(), was) << "the writer changes the image";
        std::vector<ShownRun> after[2];
        for (const bool reduced : {false, true})
            after[reduced] = show(0, PH, reduced);
        // Again only after both views are drawn, because the first fresh redraw drops the runs the
        // other view is to be tested with.
        for (const bool reduced : {false, true})
            EXPECT_EQ(after[reduced], showAfresh(0, PH, reduced)) << "reduced " << reduced;
    }
}

} // namespace
