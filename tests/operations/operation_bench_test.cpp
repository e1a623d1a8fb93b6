// The operation bench drives a test operation that records what reaches
// it through the view and the operation manager: clicks, drags, double
// clicks, the right button, keys and typed input. Points are checked
// against the bench's layout worked out by hand (2 client pixels a
// millimetre, the sheet's top-left at client 0, 50).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/operation_bench.h"

namespace {

struct Received {
    std::string what;
    DcPoint point{};
    tagDVT2D raw{};
    int32_t step = 0; // when it arrived
    uint32_t flags = 0;
    double pickTolerance = 0;
    uint32_t command = 0;
    std::u16string text{};
};

// Records every handler it reaches; each point is one step.
class RecordingOperation : public VCKOperate {
public:
    RecordingOperation(std::vector<Received>& log, const std::u16string& commandLine)
        : log_(log), commandLine_(commandLine)
    {}
    // A right click at step 0 is not taken.
    bool declinesRightClick = false;
    // The status prompt, followed by the step.
    std::u16string prompt = u"step ";

    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D) override
    {
        log_.push_back({"point", point, raw, step_, flags, pickTolerance_});
        ++step_;
        return 1;
    }
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D) override
    {
        log_.push_back({"drag", point, raw, step_, flags});
        return 1;
    }
    int OnHover(uint32_t flags, DcPoint point, CFsView*) override
    {
        log_.push_back({"hover", point, {}, step_, flags});
        return 1;
    }
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override
    {
        log_.push_back({"up", point, {}, step_, flags});
        return VCKOperate::OnLButtonUp(flags, point, view);
    }
    int OnLButtonDblClk(uint32_t flags, DcPoint point, CFsView* view) override
    {
        log_.push_back({"double", point, {}, step_, flags});
        return VCKOperate::OnLButtonDblClk(flags, point, view);
    }
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override
    {
        if (declinesRightClick && step_ == 0)
            return 0;
        return VCKOperate::OnRButtonDown(flags, point, view);
    }
    int StepBack(uint32_t flags, DcPoint point) override
    {
        log_.push_back({"back", point, {}, step_, flags, pickTolerance_});
        return VCKOperate::StepBack(flags, point);
    }
    int OnKeyIn() override
    {
        log_.push_back({"typed", {}, {}, step_, 0, 0, 0, commandLine_});
        return 1;
    }
    int OnCtrlArrowKey(uint32_t command) override
    {
        log_.push_back({"key", {}, {}, step_, 0, 0, command});
        return 1;
    }
    std::u16string GetStatusPrompt() const override
    {
        return prompt + std::u16string(1, char16_t(u'0' + step_));
    }

private:
    std::vector<Received>& log_;
    const std::u16string& commandLine_;
};

constexpr uint32_t kMain = 33521;
constexpr uint32_t kTransient = 33854;

void expectLog(const std::vector<Received>& log, const std::vector<Received>& expected)
{
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i << " " << expected[i].what);
        EXPECT_EQ(log[i].what, expected[i].what);
        EXPECT_EQ(log[i].point, expected[i].point);
        EXPECT_DOUBLE_EQ(log[i].raw.x, expected[i].raw.x);
        EXPECT_DOUBLE_EQ(log[i].raw.y, expected[i].raw.y);
        EXPECT_EQ(log[i].step, expected[i].step);
        EXPECT_EQ(log[i].flags, expected[i].flags);
        EXPECT_DOUBLE_EQ(log[i].pickTolerance, expected[i].pickTolerance);
        EXPECT_EQ(log[i].command, expected[i].command);
        EXPECT_EQ(log[i].text, expected[i].text);
    }
}

} // namespace

TEST(OperationBench, ClickDragRightClickKeysAndTypedInputReachTheOperation)
{
    OperationBench bench;
    std::vector<Received> log;
    auto op = std::make_unique<RecordingOperation>(log, bench.commandLine);
    ASSERT_EQ(bench.Install(std::move(op), kMain), 1);
    ASSERT_EQ(bench.Document().Operations().CurrentOperation(), kMain);

    const BenchRow rows[] = {
        {.input = BenchInput::Move, .at = Px(10, 60)},
        {.input = BenchInput::LeftDown, .at = Px(100, 150)},
        {.input = BenchInput::LeftUp, .at = Px(100, 150)},
        {.input = BenchInput::Drag, .at = Mm(10, 10), .to = Mm(30, 20), .keys = MK_SHIFT},
        {.input = BenchInput::RightDown, .at = Px(0, 50)},
        {.input = BenchInput::RightUp, .at = Px(0, 50)},
        {.input = BenchInput::Typed, .text = u"10,20"},
        {.input = BenchInput::Key, .command = CMD_CTRL_LEFT},
        {.input = BenchInput::DoubleClick, .at = Mm(100, 50)},
    };
    bench.Run(rows);

    // Pick tolerance: 8 pixels at 2 pixels a millimetre.
    const uint32_t dragKeys = MK_SHIFT | MK_LEFT;
    expectLog(log, {
                       {"hover", {10, 60}, {}, 0, 0},
                       {"point", {100, 150}, {50, 50}, 0, MK_LEFT, 4},
                       {"up", {100, 150}, {}, 1, 0},
                       {"point", {20, 70}, {10, 10}, 1, dragKeys, 4},
                       {"drag", {30, 75}, {15, 12.5}, 2, dragKeys},
                       {"drag", {40, 80}, {20, 15}, 2, dragKeys},
                       {"drag", {50, 85}, {25, 17.5}, 2, dragKeys},
                       {"drag", {60, 90}, {30, 20}, 2, dragKeys},
                       {"up", {60, 90}, {}, 2, MK_SHIFT},
                       {"back", {0, 50}, {}, 2, MK_RIGHT, 4},
                       {"typed", {}, {}, 1, 0, 0, 0, u"10,20"},
                       {"key", {}, {}, 1, 0, 0, CMD_CTRL_LEFT},
                       {"point", {200, 150}, {100, 50}, 1, MK_LEFT, 4},
                       {"up", {200, 150}, {}, 2, 0},
                       {"double", {200, 150}, {}, 2, MK_LEFT},
                       // Left alone by the operation, the double click is
                       // the second press it stands for.
                       {"point", {200, 150}, {100, 50}, 2, MK_LEFT, 4},
                       {"up", {200, 150}, {}, 3, 0},
                   });
    // Every handler that may change the step shows the prompts again.
    EXPECT_EQ(bench.Ui().statusText(), u"step 3");
    EXPECT_EQ(bench.Document().Operations().CurrentOperationStep(), 3);
}

// The right button steps back one step and is taken even at step 0, where
// nothing is left to step back from; the operation stays.
TEST(OperationBench, RightClickStepsBackAndIsAlwaysTaken)
{
    OperationBench bench;
    std::vector<Received> log;
    ASSERT_EQ(bench.Install(std::make_unique<RecordingOperation>(log, bench.commandLine), kMain),
              1);
    const BenchRow rows[] = {
        {.input = BenchInput::LeftDown, .at = Mm(1, 1)},
        {.input = BenchInput::RightDown, .at = Mm(1, 1)},
        {.input = BenchInput::RightDown, .at = Mm(1, 1)},
    };
    bench.Run(rows);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].what, "back");
    EXPECT_EQ(log[1].step, 1);
    EXPECT_EQ(log[2].what, "back");
    EXPECT_EQ(log[2].step, 0);
    EXPECT_EQ(bench.Document().Operations().CurrentOperationStep(), 0);
    EXPECT_TRUE(bench.Document().Operations().ToOperation(
        bench.View(),
        {DocumentOperations::ViewInput::RightDown, MK_RIGHT, 2, 52, bench.View().PickTolerance()}));
    EXPECT_EQ(bench.Document().Operations().CurrentOperation(), kMain);
}

// A left press where snapping found nothing reaches no operation; its
// release still does.
TEST(OperationBench, ALeftPressNeedsASnapResult)
{
    OperationBench bench;
    std::vector<Received> log;
    ASSERT_EQ(bench.Install(std::make_unique<RecordingOperation>(log, bench.commandLine), kMain),
              1);
    bench.Manager().lastSnapResult = 0;
    const BenchRow press[] = {
        {.input = BenchInput::LeftDown, .at = Px(40, 60)},
        {.input = BenchInput::LeftUp, .at = Px(40, 60)},
    };
    bench.Run(press);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].what, "up");
    bench.Manager().lastSnapResult = 1;
    bench.Run(press);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].what, "point");
}

// The transient operation comes first; a right click it declines at its
// step 0 ends it, and the main operation takes the input again with its
// prompts back.
TEST(OperationBench, TheTransientOperationComesFirstAndEndsOnARightClick)
{
    OperationBench bench;
    std::vector<Received> mainLog, transientLog;
    auto main = std::make_unique<RecordingOperation>(mainLog, bench.commandLine);
    main->prompt = u"main ";
    ASSERT_EQ(bench.Install(std::move(main), kMain), 1);
    auto transient = std::make_unique<RecordingOperation>(transientLog, bench.commandLine);
    transient->declinesRightClick = true;
    transient->prompt = u"zoom ";
    ASSERT_EQ(bench.Install(std::move(transient), kTransient, true), 1);
    EXPECT_EQ(bench.Document().Operations().CurrentOperation(), kTransient);

    const BenchRow rows[] = {
        {.input = BenchInput::LeftDown, .at = Mm(5, 5)},
        {.input = BenchInput::RightDown, .at = Mm(5, 5)}, // back to step 0
        {.input = BenchInput::RightDown, .at = Mm(5, 5)}, // declined: ends it
    };
    bench.Run(rows);
    EXPECT_TRUE(mainLog.empty());
    ASSERT_EQ(transientLog.size(), 2u);
    EXPECT_EQ(transientLog[0].what, "point");
    EXPECT_EQ(transientLog[1].what, "back");
    EXPECT_EQ(bench.Document().Operations().CurrentOperation(), kMain);
    EXPECT_EQ(bench.Manager().TransientOperation(), nullptr);
    EXPECT_EQ(bench.Ui().statusText(), u"main 0");

    const BenchRow click[] = {{.input = BenchInput::LeftDown, .at = Mm(6, 7)}};
    bench.Run(click);
    ASSERT_EQ(mainLog.size(), 1u);
    EXPECT_EQ(mainLog[0].what, "point");
    EXPECT_DOUBLE_EQ(mainLog[0].raw.x, 6);
    EXPECT_DOUBLE_EQ(mainLog[0].raw.y, 7);
}
