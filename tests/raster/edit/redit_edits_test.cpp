// Edits: the image after each edit against a hand-computed model, undo and
// redo of the last edit, the whole-image commands, and the failure paths,
// which keep the image as it was before the command.
#include "tests/raster/edit/redit_edit_support.h"

#include <cmath>
#include <functional>

namespace {

// Runs edits on one small page and compares the resulting image pixel by pixel with a model made
// by plain loops. A test begins from restart(), which resets the shared interpreter state and
// paints the page; selection edits then need pickFirstBlock() before the command runs. Case tables
// pair a command with a function that builds its expected picture, and editCases() serves the
// success, the no-pick and the failure tests alike. Picked pixels leave the image for the
// selection until the edit ends, so a check made in between has to look at both. The failure tests
// repeat an edit with the first, second, third allocation failing and so on, until it goes
// through.
constexpr uint32_t W = 80, H = 56;

// The models take rows before columns, while start() takes columns first, hence (H, W) here and
// (W, H) in restart().
BitModel scene()
{
    return threeBars(H, W);
}

class ReditEdits : public ReditEditTest {
protected:
    void SetUp() override
    {
        ReditEditTest::SetUp();
        restart();
    }
    // Static and apart from SetUp so that loops can begin each case, or each failing allocation,
    // from the same page. The reset comes first because the previous round may have left picking
    // open, an undo state or a released interpreter.
    static void restart()
    {
        reditResetState();
        start(W, H);
        paint(scene());
    }
    // Picks the window (8, 8)-(20, 20): the first block.
    static void pickFirstBlock()
    {
        openPicking();
        // The window is wider than the block, which covers columns 10 to 19 and rows 10 to 17. The
        // other bars start at columns 40 and 60, so the pick takes the block and nothing else.
        reditWindow w{{8, 8, 20, 20}};
        ASSERT_EQ(run(REDIT_WINDOW, &w), REDIT_OK);
    }
};

// The search starts at the block's top left pixel. No other bar touches the block, so the result
// is its 10 by 8 = 80 pixels.
BitModel firstBlock()
{
    return objectAt(scene(), 10, 10);
}

// One selection edit and the picture it should leave. The expected function may be empty, as for
// the rotate, scale and mirror cases of the failure test; check it before calling, since calling
// an empty std::function throws.
struct EditCase {
    const char* name;
    std::function<int()> edit;
    std::function<BitModel()> expected;
};

// Each point is cut to whole pixels before the subtraction: 13 - 3 = 10 and 7 - 2 = 5. Cutting the
// difference (9.4, 5.7) instead would give (9, 5), so this case tells the two orders apart.
reditMove moveBy{{3.7, 2.2}, {13.1, 7.9}, 0}; // integer parts: (10, 5)
// The copy lands on columns 40 to 49 and rows 30 to 37, partly over the second bar, so the edit
// has to add pixels rather than overwrite what is there.
reditMove moveKeep{{0, 0}, {30, 20}, 1};
// Both points have the whole part (0, 0), so the block must stay put; rounding them would move it
// by one pixel each way.
reditMove moveFraction{{0.2, 0.2}, {0.9, 0.9}, 0};
reditCopy copyBy{{0, 0}, {25, 30}};
// A single row and column is the block itself, so the steps of 20 must have no effect.
reditRectArray array1x1{1, 1, 20, 20};
reditRectArray array3x2{3, 2, 22, 15};
// The half turn about (30, 14) takes the reference point (15, 14) to (45, 14). The expected copy
// is therefore the block moved by 30 columns and no rows.
reditPolarArray polarHalf{2, {30, 14}, {15, 14}, M_PI, 0}; // the copy lands at x = 45

std::vector<EditCase> editCases()
{
    // The lambdas below outlive this function, so they hold these models by value. The command
    // structures are at file scope for the same reason: the edits keep using their addresses.
    const BitModel s = scene(), a = firstBlock(), rest = andNotModels(scene(), firstBlock());
    return {
        {"erase", [] { return run(REDIT_ERASE); }, [rest] { return rest; }},
        {"move", [] { return run(REDIT_MOVE, &moveBy); },
         [rest, a] { return orModels(rest, shifted(a, 10, 5)); }},
        {"move keeping the source", [] { return run(REDIT_MOVE, &moveKeep); },
         [s, a] { return orModels(s, shifted(a, 30, 20)); }},
        {"move by fractions", [] { return run(REDIT_MOVE, &moveFraction); }, [s] { return s; }},
        {"copy", [] { return run(REDIT_COPY, &copyBy); },
         [s, a] { return orModels(s, shifted(a, 25, 30)); }},
        {"array 1 x 1", [] { return run(REDIT_RECT_ARRAY, &array1x1); }, [s] { return s; }},
        {"array 3 x 2", [] { return run(REDIT_RECT_ARRAY, &array3x2); },
         [s, a] {
             BitModel m = s;
             // Three columns 22 apart and two rows 15 apart, with c = r = 0 being the block
             // itself. The copies start at columns 10, 32 and 54 and rows 10 and 25; some overlap
             // the other bars, which is why the items are joined by OR.
             for (int32_t c = 0; c < 3; ++c)
                 for (int32_t r = 0; r < 2; ++r)
                     m = orModels(m, shifted(a, 22 * c, 15 * r));
             return m;
         }},
        {"polar array", [] { return run(REDIT_POLAR_ARRAY, &polarHalf); },
         [s, a] { return orModels(s, shifted(a, 30, 0)); }},
    };
}

TEST_F(ReditEdits, SelectionEditsMatchTheModelAndUndoRedo)
{
    for (const EditCase& c : editCases()) {
        SCOPED_TRACE(c.name);
        restart();
        pickFirstBlock();
        ASSERT_EQ(c.edit(), REDIT_OK);
        const BitModel after = c.expected();
        EXPECT_EQ(current(), after);
        EXPECT_EQ(reditState().picking, 0);
        ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
        EXPECT_EQ(current(), scene()) << "undo";
        // Undo exchanges the image with the saved one, so a second call brings the edit back.
        ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
        EXPECT_EQ(current(), after) << "redo";
    }
}

// After an edit the moved pixels can be selected again as they are: the
// previous selection, which a following erase removes.
TEST_F(ReditEdits, PreviousSelectsTheLastEditedPixelsAgain)
{
    pickFirstBlock();
    ASSERT_EQ(run(REDIT_MOVE, &moveBy), REDIT_OK);
    const BitModel moved = shifted(firstBlock(), 10, 5);
    const BitModel after = orModels(andNotModels(scene(), firstBlock()), moved);
    ASSERT_EQ(current(), after);
    openPicking();
    ASSERT_EQ(run(REDIT_PREVIOUS), REDIT_OK);
    EXPECT_EQ(selection(), moved);
    // The picked pixels are out of the image while picking is open. That is why the erase below
    // leaves this picture unchanged, and only the undo shows that the pixels were really taken.
    EXPECT_EQ(current(), andNotModels(after, moved));
    EXPECT_EQ(reditState().lastPick, REDIT_PREVIOUS);
    ASSERT_EQ(run(REDIT_ERASE), REDIT_OK);
    EXPECT_EQ(current(), andNotModels(after, moved));
    ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
    EXPECT_EQ(current(), after);
}

// With no pick made the selection edits do nothing and answer 0.
TEST_F(ReditEdits, SelectionEditsWithoutAPickDoNothing)
{
    for (const EditCase& c : editCases()) {
        SCOPED_TRACE(c.name);
        restart();
        openPicking();
        // Also true of the copying edits: without a pick there is nothing to repeat, yet the
        // command still succeeds and closes picking.
        ASSERT_EQ(c.edit(), REDIT_OK);
        EXPECT_EQ(current(), scene());
        EXPECT_EQ(reditState().picking, 0);
    }
}

// The whole image selected and moved: the image is replaced by the moved
// picture.
TEST_F(ReditEdits, MovingTheWholeImage)
{
    openPicking();
    ASSERT_EQ(run(REDIT_ALL), REDIT_OK);
    // No pixel is lost by this shift: the leftmost column goes from 10 to 5 and the lowest row
    // from 50 to 53, inside the 56 rows.
    reditMove by{{0, 0}, {-5, 3}, 0};
    ASSERT_EQ(run(REDIT_MOVE, &by), REDIT_OK);
    EXPECT_EQ(current(), shifted(scene(), -5, 3));
    EXPECT_TRUE(reditState().wholeImage);
    ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
    EXPECT_EQ(current(), scene());
}

// Rotating by a half turn about the block's centre puts it onto itself;
// a quarter turn of a square block about its centre too.
TEST_F(ReditEdits, RotationsOntoThemselves)
{
    for (double angle : {M_PI, M_PI / 2}) {
        SCOPED_TRACE(angle);
        restart();
        BitModel square(H, W);
        fillRect(square, 10, 10, 17, 17);
        // restart() has painted the three bars, which would otherwise be counted with the square.
        rastClearImage(reditState().curImage);
        paint(square);
        openPicking();
        reditWindow w{{8, 8, 20, 20}};
        ASSERT_EQ(run(REDIT_WINDOW, &w), REDIT_OK);
        reditRotate r{angle, {14, 14}, 0};
        ASSERT_EQ(run(REDIT_ROTATE, &r), REDIT_OK);
        EXPECT_EQ(blackCount(current()), 64u);
        const BitModel got = current();
        // Together with the total of 64 = 8 x 8, this shows that no black pixel lies outside
        // columns and rows 9 to 19. The box is a little larger than the square, so the exact
        // position is not checked.
        size_t inside = 0;
        for (uint32_t y = 9; y <= 19; ++y)
            for (uint32_t x = 9; x <= 19; ++x)
                inside += got.at(x, y);
        EXPECT_EQ(inside, 64u);
    }
}

// Like EditCase, for commands that act on the image with nothing picked.
struct WholeCase {
    const char* name;
    std::function<int()> edit;
    std::function<BitModel()> expected;
};

// The corners are given bottom right first; the model uses them sorted, as (5, 8)-(50, 45). The
// block and the second bar stay, the third bar at column 60 goes, and the image keeps its size.
reditCrop cropWindow{{50, 45, 5, 8}};
reditFlip flipLeftRight{1}, flipTopBottom{2};

TEST_F(ReditEdits, WholeImageEditsMatchTheModel)
{
    const std::vector<WholeCase> cases = {
        {"crop", [] { return run(REDIT_CROP, &cropWindow); },
         [] { return windowOf(scene(), 5, 8, 50, 45); }},
        {"flip left-right", [] { return run(REDIT_FLIP, &flipLeftRight); },
         [] {
             BitModel m(H, W);
             const BitModel s = scene();
             // Column x goes to 79 - x, so the block's columns 10 to 19 become 60 to 69.
             for (uint32_t y = 0; y < H; ++y)
                 for (uint32_t x = 0; x < W; ++x)
                     m.at(W - 1 - x, y) = s.at(x, y);
             return m;
         }},
        {"flip top-bottom", [] { return run(REDIT_FLIP, &flipTopBottom); },
         [] {
             BitModel m(H, W);
             const BitModel s = scene();
             // Row y goes to 55 - y, so the block's rows 10 to 17 become 38 to 45.
             for (uint32_t y = 0; y < H; ++y)
                 for (uint32_t x = 0; x < W; ++x)
                     m.at(x, H - 1 - y) = s.at(x, y);
             return m;
         }},
        {"invert", [] { return run(REDIT_INVERT); },
         [] {
             BitModel m = scene();
             for (uint8_t& p : m.px)
                 p = !p;
             return m;
         }},
    };
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_EQ(c.edit(), REDIT_OK);
        EXPECT_EQ(current(), c.expected());
    }
    // Crop and invert are undoable.
    for (int i : {0, 3}) {
        // The indexes are positions in the table above, 0 for crop and 3 for invert, so they must
        // follow any change of its order.
        restart();
        ASSERT_EQ(cases[size_t(i)].edit(), REDIT_OK);
        ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
        EXPECT_EQ(current(), scene()) << cases[size_t(i)].name;
    }
}

// Resize cuts or grows at the right and bottom and shifts by the origin;
// centre grows the image so that the point is in the middle.
TEST_F(ReditEdits, ResizeAndCentreMatchTheModel)
{
    // For centring, each side of the new image is twice the longer distance from the point to an
    // edge. Point (20, 10) has 60 columns to its right and 46 rows below, giving 120 by 92, and
    // the drawing moves by 60 - 20 = 40 and 46 - 10 = 36. Point (70, 50) is further from the left
    // and top, so the image grows to 140 by 100 without a shift.
    struct Case {
        const char* name;
        int code;
        reditResize resize;
        reditPoint centre;
        uint32_t columns, rows;
        int32_t dx, dy;
    } cases[] = {
        {"smaller", REDIT_RESIZE, {50, 30, {0, 0}}, {}, 50, 30, 0, 0},
        {"larger and shifted", REDIT_RESIZE, {100, 70, {7, 4}}, {}, 100, 70, 7, 4},
        {"centre at the centre", REDIT_CENTER, {}, {{40, 28}, 0}, 80, 56, 0, 0},
        {"centre top left", REDIT_CENTER, {}, {{20, 10}, 0}, 120, 92, 40, 36},
        {"centre bottom right", REDIT_CENTER, {}, {{70, 50}, 0}, 140, 100, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The cast gives both branches the common type void*, which the two unrelated structure
        // pointers lack.
        void* handle = c.code == REDIT_RESIZE ? static_cast<void*>(&c.resize) : &c.centre;
        ASSERT_EQ(run(c.code, handle), REDIT_OK);
        const reditStatus s = status();
        ASSERT_EQ(s.width, c.columns);
        ASSERT_EQ(s.height, c.rows);
        BitModel expected(c.rows, c.columns);
        const BitModel old = scene();
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // Only the upper limits are tested below, so the shifts in the table must stay
                // zero or positive; x is unsigned, and a negative sum would wrap before it is
                // widened.
                const int64_t nx = x + c.dx, ny = y + c.dy;
                if (old.at(x, y) && nx < c.columns && ny < c.rows)
                    expected.at(uint32_t(nx), uint32_t(ny)) = 1;
            }
        EXPECT_EQ(current(), expected);
        EXPECT_EQ(selection().columns, c.columns) << "work images follow the size";
    }
    restart();
    // A width of zero is refused before anything is changed.
    reditResize bad{0, 10, {0, 0}};
    EXPECT_EQ(run(REDIT_RESIZE, &bad), REDIT_E_BAD_SIZE);
    EXPECT_EQ(current(), scene());
}

// A turn by 0 does nothing, the undo state included.
TEST_F(ReditEdits, TurnByZeroKeepsTheUndoState)
{
    pickFirstBlock();
    ASSERT_EQ(run(REDIT_ERASE), REDIT_OK);
    reditTurn zero{0};
    ASSERT_EQ(run(REDIT_TURN, &zero), REDIT_OK);
    // This undo must still find the erase; had the turn by 0 saved a state of its own, the block
    // would not come back.
    ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
    EXPECT_EQ(current(), scene());
    reditTurn quarter{M_PI / 2};
    ASSERT_EQ(run(REDIT_TURN, &quarter), REDIT_OK);
    // A quarter turn exchanges the sides, so the page becomes 56 columns by 80 rows with the same
    // number of black pixels.
    EXPECT_EQ(status().width, H);
    EXPECT_EQ(status().height, W);
    EXPECT_EQ(blackCount(current()), blackCount(scene()));
}

// The outline replaces the selection; what was inside the outline is
// gone, the image elsewhere unchanged, and undo brings the block back.
TEST_F(ReditEdits, EdgeReplacesTheSelectionByItsOutline)
{
    pickFirstBlock();
    reditEdge edge{1, nullptr};
    ASSERT_EQ(run(REDIT_EDGE, &edge), REDIT_OK);
    const BitModel got = current();
    const BitModel rest = andNotModels(scene(), firstBlock());
    EXPECT_EQ(andNotModels(got, firstBlock()), rest) << "nothing outside the block";
    // Taking the other bars away leaves the outline alone, which must have some pixels but fewer
    // than the 80 of the full block.
    EXPECT_GT(blackCount(andNotModels(got, rest)), 0u);
    EXPECT_LT(blackCount(andNotModels(got, rest)), blackCount(firstBlock()));
    EXPECT_EQ(got.at(14, 13), 0) << "the inside is gone";
    ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
    EXPECT_EQ(current(), scene());
    // Mode 3 converts the outline in contour mode: its results reach the
    // callback and, erased, the block is gone.
    restart();
    pickFirstBlock();
    // Static so that the callback can count without capturing; a lambda with captures would not
    // convert to a plain function pointer. It outlives the test, hence the separate reset to zero.
    static int results;
    results = 0;
    double widths[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    reditContour contour{};
    contour.lineWidthMax = 5;
    contour.lineWidths = widths;
    contour.smoothing = 2;
    contour.function = [](int32_t, const int32_t*) { ++results; };
    contour.erase = 1;
    contour.units = 'M';
    reditEdge convert{3, &contour};
    EXPECT_EQ(run(REDIT_EDGE, &convert), REDIT_OK);
    EXPECT_GT(results, 0);
    EXPECT_EQ(current(), andNotModels(scene(), firstBlock()));
    EXPECT_EQ(reditState().picking, 0);
    // A mode that names no conversion puts the selection back.
    restart();
    pickFirstBlock();
    reditEdge unknown{4, nullptr};
    EXPECT_EQ(run(REDIT_EDGE, &unknown), REDIT_E_UNAVAILABLE);
    EXPECT_EQ(current(), scene()) << "the selection went back";
    EXPECT_EQ(reditState().picking, 0);
}

// Every failure of an edit, at any allocation, answers a failure status
// (never the "released" 1 of EDGE) and leaves the image as it was, the
// selection included.
TEST_F(ReditEdits, FailedEditsLeaveTheImageAsItWas)
{
    std::vector<EditCase> cases = editCases();
    // These edits have no exact model here, so their cases leave the expected picture empty and
    // success is judged by the status alone. The lambdas refer to these locals, which have to live
    // until the loop is done.
    reditRotate rotate{0.3, {15, 14}, 0};
    reditScale scale{2, 1.5, {15, 14}, 0};
    reditMirror mirror{0.5, {15, 14}, 1};
    reditEdge edge{1, nullptr};
    cases.push_back({"rotate", [&] { return run(REDIT_ROTATE, &rotate); }, {}});
    cases.push_back({"scale", [&] { return run(REDIT_SCALE, &scale); }, {}});
    cases.push_back({"mirror", [&] { return run(REDIT_MIRROR, &mirror); }, {}});
    cases.push_back({"edge", [&] { return run(REDIT_EDGE, &edge); }, {}});
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool succeeded = false, failed = false;
        // Each round fails a later allocation, and the first success ends the search. The limit
        // only stops an edit that never succeeds, which the check after the loop then reports.
        for (long n = 1; n < 600 && !succeeded; ++n) {
            restart();
            pickFirstBlock();
            // Set after the pick, so that the count starts with the edit's own allocations.
            heapFailNthAllocation(n);
            const int status = c.edit();
            // Switched off at once: when the edit makes fewer than n allocations, the rest of the
            // count must not carry over into the checks or the next restart.
            heapFailNthAllocation(0);
            if (status == REDIT_OK) {
                succeeded = true;
                if (c.expected) {
                    EXPECT_EQ(current(), c.expected()) << n;
                }
                continue;
            }
            failed = true;
            EXPECT_TRUE(status == REDIT_E_MEMORY || status == REDIT_E_WORKER) << status;
            // After a failure the picked pixels may still be in the selection, so image and
            // selection are joined before comparing with the page.
            EXPECT_EQ(orModels(current(), selection()), scene()) << n;
            EXPECT_EQ(andNotModels(current(), scene()), BitModel(H, W)) << n;
        }
        EXPECT_TRUE(succeeded);
        // At least one round must have failed, or the loop would have shown nothing about
        // failures.
        EXPECT_TRUE(failed);
    }
}

TEST_F(ReditEdits, FailedWholeImageEditsLeaveTheImageAsItWas)
{
    const std::vector<std::function<int()>> edits = {
        [] { return run(REDIT_CROP, &cropWindow); },
        [] { return run(REDIT_FLIP, &flipLeftRight); },
        [] { return run(REDIT_INVERT); },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        bool succeeded = false, failed = false;
        for (long n = 1; n < 400 && !succeeded; ++n) {
            restart();
            heapFailNthAllocation(n);
            const int status = edits[i]();
            heapFailNthAllocation(0);
            if (status == REDIT_OK) {
                succeeded = true;
                continue;
            }
            failed = true;
            // Nothing is picked here, so the image alone must equal the page, and releasing the
            // interpreter is not an accepted outcome.
            EXPECT_NE(status, REDIT_RELEASED) << i;
            EXPECT_EQ(current(), scene()) << i << " " << n;
        }
        EXPECT_TRUE(succeeded) << i;
        EXPECT_TRUE(failed) << i;
    }
}

// Size changes that fail keep the drawing where it was (the image may
// have grown already) or, when even the work images cannot be made again,
// release the interpreter; they never answer success for nothing.
TEST_F(ReditEdits, FailedSizeChangesKeepTheDrawingOrRelease)
{
    // Each of these calls for an image larger than the page in at least one direction, so a
    // failure can come after the growth but before the drawing is moved.
    reditResize grow{100, 70, {7, 4}};
    reditPoint centre{{20, 10}, 0};
    reditTurn turn{M_PI / 2};
    const std::vector<std::pair<int, void*>> edits = {
        {REDIT_RESIZE, &grow}, {REDIT_CENTER, &centre}, {REDIT_TURN, &turn}};
    for (const auto& [code, handle] : edits) {
        SCOPED_TRACE(code);
        bool succeeded = false, failed = false;
        for (long n = 1; n < 400 && !succeeded; ++n) {
            restart();
            heapFailNthAllocation(n);
            const int status = run(code, handle);
            heapFailNthAllocation(0);
            if (status == REDIT_OK) {
                succeeded = true;
                continue;
            }
            failed = true;
            // Once released, only the flag is checked, not the picture; the restart of the next
            // round makes the interpreter usable again.
            if (status == REDIT_RELEASED || status == REDIT_E_SHIFT_MEMORY) {
                EXPECT_TRUE(reditState().released) << n;
                continue;
            }
            EXPECT_EQ(status, REDIT_E_MEMORY) << n;
            const BitModel got = current();
            // The loop below reads the old page area from the result, so the image must be at
            // least that large.
            ASSERT_GE(got.columns, W);
            ASSERT_GE(got.rows, H);
            BitModel topLeft(H, W);
            for (uint32_t y = 0; y < H; ++y)
                for (uint32_t x = 0; x < W; ++x)
                    topLeft.at(x, y) = got.at(x, y);
            EXPECT_EQ(topLeft, scene()) << n;
            // The old area matches already; an equal total shows that the part that was added
            // holds no black pixels.
            EXPECT_EQ(blackCount(got), blackCount(scene())) << n;
            EXPECT_EQ(selection().columns, got.columns) << "work images follow the size";
        }
        EXPECT_TRUE(succeeded);
        EXPECT_TRUE(failed);
    }
}

} // namespace
