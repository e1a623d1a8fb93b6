// Straightening: a box drawn at a known angle comes back level within a
// pixel, every layer with a picture turns under one undo step, and a
// turn that fails leaves the document as it was.
#include "tests/operations/correct/correct_fixture.h"

#include <filesystem>

#include "operations/correct/op_m_rast_dir.h"
#include "platform/heap.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"

namespace {

constexpr double kDeg = kPi / 180;

// A box outline with its top-left corner at c, turned by `angle` about c
// (y down, so a positive angle turns clockwise on screen).
std::vector<Segment> box(gPoint c, double angle)
{
    const double co = std::cos(angle), si = std::sin(angle);
    std::vector<gPoint> corners;
    for (gPoint p : {gPoint{0, 0}, gPoint{400, 0}, gPoint{400, 250}, gPoint{0, 250}})
        corners.push_back({c.x + p.x * co - p.y * si, c.y + p.x * si + p.y * co});
    return outline(corners);
}

class RastDir : public CorrectTest {
protected:
    void Start(uint32_t command) { ASSERT_EQ(bench->Install(MakeMRastDir(command), command), 1); }
    // The two points in pixels, typed in mm with y up.
    void Straighten(gPoint p, gPoint q)
    {
        Run({Typed(p.x / kPpm, kRows / kPpm - p.y / kPpm),
             Typed(q.x / kPpm, kRows / kPpm - q.y / kPpm)});
    }
};

} // namespace

TEST_F(RastDir, TurnedBoxComesBackWithinAPixel)
{
    const gPoint c{300, 120};
    struct Case {
        const char* name;
        uint32_t command;
        double angle;
        bool reversed; // the second point before the first along the line
    };
    for (const Case& k : {Case{"level", ID_MODIFY_HORLINE, 3 * kDeg, false},
                          Case{"level, right to left", ID_MODIFY_HORLINE, -4 * kDeg, true},
                          Case{"upright", ID_MODIFY_VERTLINE, 3 * kDeg, false},
                          Case{"upright, bottom to top", ID_MODIFY_VERTLINE, -2 * kDeg, true}}) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        Load(0, drawSegments(kRows, kColumns, box(c, k.angle)));
        Start(k.command);
        // Along the box's top edge (level) or left edge (upright), from its
        // corner, which stays where it is.
        const double along = k.command == ID_MODIFY_HORLINE ? 0 : kPi / 2;
        const double reach = k.reversed ? -200 : 200;
        const gPoint q{c.x + reach * std::cos(k.angle + along),
                       c.y + reach * std::sin(k.angle + along)};
        Straighten(c, q);
        const BitModel level = drawSegments(kRows, kColumns, box(c, 0));
        const BitModel result = Picture(0);
        EXPECT_GT(blackCount(result), blackCount(level) * 9 / 10);
        EXPECT_EQ(strays(result, level), 0u);
        EXPECT_EQ(strays(level, result), 0u);
        EXPECT_EQ(bench->Manager().MainOperation()->GetStep(), 0);
        ASSERT_EQ(Undo().RecordCount(), 1);
        EXPECT_EQ(Undo().Current()->GetType(), 3);
    }
}

TEST_F(RastDir, AngleOfEitherDirectionAndOfTheOtherAxis)
{
    struct Case {
        gPoint p, q;
        bool vertical;
        double angle;
    };
    const double a = std::atan2(1, 10);
    for (const Case& k : {Case{{0, 0}, {10, 1}, false, a}, Case{{10, 1}, {0, 0}, false, a},
                          Case{{0, 0}, {10, -1}, false, -a}, Case{{0, 0}, {1, 10}, true, -a},
                          Case{{1, 10}, {0, 0}, true, -a},
                          // Nearly level, straightened upright: about a right angle.
                          Case{{0, 0}, {10, 1}, true, -(kPi / 2 - a)}}) {
        EXPECT_NEAR(VCKOpMRastDir::StraighteningAngle(k.p, k.q, k.vertical), k.angle, 1e-12);
    }
}

// Every layer with a picture turns, the blank one stays, and the one undo
// step gives back both states byte for byte.
TEST_F(RastDir, AllLayersTurnUnderOneUndoStep)
{
    const gPoint c{300, 120};
    Load(0, drawSegments(kRows, kColumns, box(c, 3 * kDeg)));
    Load(1, drawSegments(kRows, kColumns, {{100, 400, 900, 400 + 800 * std::tan(3 * kDeg)}}));
    ASSERT_EQ(Doc().Layer(2).CreateBlankImage(kColumns, kRows, kDpi, kDpi), 1);
    Doc().MakeEngineLayerCurrent(0);
    const Saved before = Save();
    Start(ID_MODIFY_HORLINE);
    Straighten(c, {c.x + 200 * std::cos(3 * kDeg), c.y + 200 * std::sin(3 * kDeg)});
    const Saved after = Save();
    EXPECT_NE(after.pictures[1], before.pictures[1]);
    EXPECT_EQ(after.pictures[2], BitModel(kRows, kColumns)) << "the blank layer stays";
    EXPECT_EQ(currentRasterLayerNumber, Doc().Layer(0).engineLayer) << "the active layer again";
    ASSERT_EQ(Undo().RecordCount(), 1);
    ASSERT_EQ(Undo().Undo(), 1);
    EXPECT_EQ(Save(), before);
    ASSERT_EQ(Undo().Redo(), 1);
    EXPECT_EQ(Save(), after);
}

// A level or upright line has nothing to straighten: the second point is
// asked for again; the right click goes back a step, then ends.
TEST_F(RastDir, AxisParallelLineAndStepBack)
{
    Load(0, drawSegments(kRows, kColumns, box({300, 120}, 3 * kDeg)));
    const Saved before = Save();
    Start(ID_MODIFY_HORLINE);
    VCKOperate& op = *bench->Manager().MainOperation();
    Run({Typed(20, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"２点目を指定");
    for (const auto& second : {Typed(60, 50), Typed(20, 80)}) {
        Run({second});
        EXPECT_EQ(op.GetStep(), 1);
    }
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Save(), before);
    EXPECT_EQ(op.StepBack(0, {}), 1);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetKeyInPrompt(), u"１点目を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"１点目を指定してください。");
    EXPECT_EQ(op.StepBack(0, {}), 0);
}

// The turn cannot write its work file: the user is told, the document is
// as it was and no undo step is left.
TEST_F(RastDir, FailedTurnKeepsTheDocument)
{
    Load(0, drawSegments(kRows, kColumns, box({300, 120}, 3 * kDeg)));
    const Saved before = Save();
    std::filesystem::create_directories(CutWorkFilePath()); // no file can take its place
    Start(ID_MODIFY_HORLINE);
    Straighten({300, 120}, {500, 130});
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"ラスタデータを回転できませんでした。"});
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Save(), before);
    EXPECT_EQ(bench->Manager().MainOperation()->GetStep(), 0);
}

// Each raster allocation of the straightening in turn fails. A turn or
// an undo record that fails leaves every layer as it was, no step behind,
// and the user told; otherwise the straightening is one step.
TEST_F(RastDir, AllocationFailureLeavesNoStepBehind)
{
    const gPoint c{300, 120};
    const gPoint q{c.x + 200 * std::cos(3 * kDeg), c.y + 200 * std::sin(3 * kDeg)};
    const auto prepare = [&] {
        Load(0, drawSegments(kRows, kColumns, box(c, 3 * kDeg)));
        Load(1, drawSegments(kRows, kColumns, {{100, 400, 900, 442}}));
        Doc().MakeEngineLayerCurrent(0);
        Start(ID_MODIFY_HORLINE);
    };
    prepare();
    const Saved before = Save();
    Straighten(c, q);
    const Saved turned = Save();
    bool failed = false, succeeded = false;
    for (long n = 1; n < 400 && !(failed && succeeded && n > 200); n += 3) {
        SCOPED_TRACE(n);
        TearDown();
        SetUp();
        prepare();
        Run({Typed(c.x / kPpm, kRows / kPpm - c.y / kPpm)});
        heapFailNthAllocation(n);
        Run({Typed(q.x / kPpm, kRows / kPpm - q.y / kPpm)});
        heapFailNthAllocation(0);
        reditState().released = false;
        const Saved now = Save();
        if (!MessageTexts().empty()) {
            failed = true;
            EXPECT_EQ(now.pictures, before.pictures);
            EXPECT_EQ(Undo().RecordCount(), 0);
            continue;
        }
        EXPECT_EQ(Undo().RecordCount(), 1);
        succeeded = succeeded || now.pictures == turned.pictures;
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(succeeded);
}
