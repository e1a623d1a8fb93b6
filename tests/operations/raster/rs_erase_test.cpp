// The freehand eraser on the operation bench over an all-black picture:
// what it takes out is compared with a plain bit array in which the
// eraser's squares and swept polygons are set by hand (an even-odd
// crossing test), the release that comes too soon takes nothing, and an
// eraser run leaves one undo step or none.
#include "tests/operations/raster/eraser_fixture.h"

// A press held still erases the square of the eraser size around it, for
// odd and even sizes and at the image's edge.
TEST_F(RsEraseTest, HeldPressErasesTheSquare)
{
    struct Case {
        int32_t size;
        int32_t cx, cy;
    };
    for (const Case& c : {Case{1, 40, 90}, Case{4, 40, 90}, Case{5, 100, 120}, Case{9, 0, 50}}) {
        SCOPED_TRACE(c.size);
        TearDown();
        SetUp();
        Start(c.size);
        Stroke({{c.cx, c.cy}});
        BitModel expected = black;
        clearSquare(expected, dotOf(c.cx, c.cy), c.size);
        const BitModel now = Picture();
        EXPECT_EQ(differing(now, expected), 0u);
        EXPECT_EQ(Doc().Layer(0).hasSelection, 0);
    }
}

// Between samples the eraser sweeps its square along the line: each pair
// of samples takes out the hexagon the square covers on its way.
TEST_F(RsEraseTest, DragErasesTheSweptBand)
{
    struct Case {
        const char* name;
        int32_t size;
        std::vector<DcPoint> points;
    };
    for (const Case& c : {Case{"down right", 4, {{20, 80}, {60, 100}}},
                          Case{"down left, then level", 5, {{120, 70}, {80, 110}, {140, 110}}},
                          Case{"up right", 4, {{30, 150}, {90, 90}}},
                          Case{"size 2, steep", 2, {{50, 60}, {55, 140}}}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Start(c.size);
        Stroke(c.points);
        BitModel expected = black;
        for (size_t i = 1; i < c.points.size(); ++i)
            clearPolygon(expected, swept(dotOf(c.points[i - 1].x, c.points[i - 1].y),
                                         dotOf(c.points[i].x, c.points[i].y), c.size));
        const BitModel now = Picture();
        EXPECT_GT(differing(now, black), 0u);
        // The model's pixel centres and the fill's edge rule may part along
        // the outline, by one pixel at most: every pixel erased lies next
        // to one the model erases, and every pixel the model erases with
        // all its neighbours is erased.
        EXPECT_EQ(strays(now, expected), 0u);
        EXPECT_EQ(strays(interior(expected), now), 0u);
    }
}

// A release within half the double-click time is a click, not a stroke:
// nothing is erased and the run leaves no undo step.
TEST_F(RsEraseTest, QuickReleaseErasesNothing)
{
    const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch / "a.rvk");
    Start(6);
    // Sampled once at 100 ms, released at 220 ms: the drawn line goes too.
    const size_t invalidated = bench->Window().invalidations.size();
    Stroke({{40, 90}, {60, 90}}, milliseconds(120));
    EXPECT_GT(bench->Window().invalidations.size(), invalidated);
    Stroke({{80, 90}}, milliseconds(50));
    EXPECT_EQ(differing(Picture(), black), 0u);
    Finish();
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_TRUE(SavedDocumentBytes(Doc(), scratch / "a.rvk") == before);
}

// Each stroke is its own record while the eraser runs; the run becomes
// exactly one record, which undoes and redoes to the saved bytes and the
// pictures before and after.
TEST_F(RsEraseTest, RunOfStrokesIsOneUndoStep)
{
    const std::vector<uint8_t> before = SavedDocumentBytes(Doc(), scratch / "a.rvk");
    Start(4);
    Stroke({{40, 90}});
    Stroke({{60, 90}, {90, 120}});
    Stroke({{150, 70}, {120, 100}});
    // Three closed stroke records and the one opened for the next stroke.
    EXPECT_EQ(Undo().RecordCount(), 4);
    auto* op = dynamic_cast<VCKOpRsErase*>(bench->Manager().MainOperation());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->strokeCount, 3);
    EXPECT_EQ(op->historySize, 4);
    const BitModel erased = Picture();
    Finish();
    ASSERT_EQ(Undo().RecordCount(), 1);
    EXPECT_EQ(Undo().Current()->GetType(), 10);
    EXPECT_EQ(Picture(), erased);
    ExpectUndoRedoBytes(Doc(), scratch / "b.rvk", before);
    ASSERT_EQ(Undo().Undo(), 1);
    EXPECT_EQ(Picture(), black);
    ASSERT_EQ(Undo().Redo(), 1);
    EXPECT_EQ(Picture(), erased);
}

// A stroke over white changes nothing: its record goes, and so does the
// run's.
TEST_F(RsEraseTest, StrokeThatTakesNothingCountsNoStroke)
{
    Start(4);
    Stroke({{40, 90}});
    const BitModel once = Picture();
    Stroke({{40, 90}}); // the same square again: nothing left to take
    EXPECT_EQ(Picture(), once);
    auto* op = dynamic_cast<VCKOpRsErase*>(bench->Manager().MainOperation());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->strokeCount, 1);
    Finish();
    EXPECT_EQ(Undo().RecordCount(), 1);
}

// A run without a stroke records nothing and keeps the redo steps: an
// erased square undone, the eraser started and left, and Redo brings the
// square back.
TEST_F(RsEraseTest, RunWithoutStrokeKeepsTheRedoStep)
{
    Start(4);
    Stroke({{40, 90}});
    Finish();
    const BitModel erased = Picture();
    ASSERT_EQ(Undo().RecordCount(), 1);
    ASSERT_EQ(Undo().Undo(), 1);
    ASSERT_EQ(Picture(), black);

    Start(4);
    EXPECT_EQ(Undo().RecordCount(), 1);
    Finish();
    ASSERT_EQ(Undo().RecordCount(), 1);
    EXPECT_EQ(Undo().CurrentIndex(), -1);
    ASSERT_EQ(Undo().Redo(), 1);
    EXPECT_EQ(Picture(), erased);
}

// A run whose only stroke passes over white picks nothing: it records
// nothing, leaves the drawing unmodified and keeps the redo step.
TEST_F(RsEraseTest, StrokeOverWhiteKeepsTheRedoStep)
{
    Start(4);
    Stroke({{40, 90}});
    Finish();
    Start(4);
    Stroke({{100, 120}});
    Finish();
    const BitModel both = Picture();
    ASSERT_EQ(Undo().RecordCount(), 2);
    ASSERT_EQ(Undo().Undo(), 1);
    Doc().SetModifiedFlag(0);

    Start(4);
    Stroke({{40, 90}}); // erased by the first run, still white
    Finish();
    EXPECT_EQ(Undo().RecordCount(), 2);
    EXPECT_EQ(Doc().IsModified(), 0);
    ASSERT_EQ(Undo().Redo(), 1);
    EXPECT_EQ(Picture(), both);
}

// Two snapshot files differ by size or bytes; one that cannot be read
// is no proof that nothing changed.
TEST(RasterFilesDiffer, SizesBytesAndUnreadableFiles)
{
    ScratchFolder dir;
    const auto write = [&dir](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    const std::string big(3000, 'x');
    std::string bigLate = big;
    bigLate[2500] = 'y'; // in the third block
    const auto a = write("a", big), same = write("same", big), late = write("late", bigLate),
               shorter = write("short", big.substr(1)), empty = write("empty", "");
    struct Case {
        std::filesystem::path x, y;
        int differ;
    };
    for (const Case& c : {Case{a, same, 0}, Case{a, late, 1}, Case{a, shorter, 1},
                          Case{empty, write("empty2", ""), 0}, Case{a, dir / "missing", 1},
                          Case{dir / "missing", dir / "missing", 1}, Case{a, dir.path(), 1}}) {
        SCOPED_TRACE(c.x.filename().string() + " / " + c.y.filename().string());
        EXPECT_EQ(RasterFilesDiffer(c.x, c.y), c.differ);
    }
}
