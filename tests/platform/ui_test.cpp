#include "platform/ui.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

using namespace std::chrono_literals;
using Answer = MessageAnswer;

// Each test works on a fresh headless instance installed for its duration.
class Ui : public ::testing::Test {
protected:
    HeadlessUi headless;
    UiServices* previous = nullptr;
    void SetUp() override { previous = installUiServices(&headless); }
    void TearDown() override { installUiServices(previous == &headlessUi() ? nullptr : previous); }
};

TEST_F(Ui, MessageBoxesAnswerAsScriptedAndAreRecorded)
{
    headless.queueAnswer(Answer::No);
    headless.queueAnswer(Answer::Cancel);
    EXPECT_EQ(ui().messageBox(u"保存しますか?", u"", MessageButtons::YesNo, MessageIcon::Question),
              Answer::No);
    EXPECT_EQ(ui().messageBox(u"b", u"cap", MessageButtons::YesNoCancel, MessageIcon::Warning),
              Answer::Cancel);
    // Nothing queued: the first button.
    EXPECT_EQ(ui().messageBox(u"c", u"", MessageButtons::YesNoCancel, MessageIcon::None),
              Answer::Yes);
    EXPECT_EQ(ui().messageBox(u"d", u"", MessageButtons::OkCancel, MessageIcon::Error), Answer::Ok);
    EXPECT_EQ(ui().messageBox(u"e", u"", MessageButtons::Ok, MessageIcon::Information), Answer::Ok);

    const auto& m = headless.messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].text, u"保存しますか?");
    EXPECT_EQ(m[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(m[0].icon, MessageIcon::Question);
    EXPECT_EQ(m[1].caption, u"cap");
    EXPECT_EQ(m[1].answer, Answer::Cancel);
    EXPECT_EQ(m[3].icon, MessageIcon::Error);
    EXPECT_EQ(headless.queuedAnswers(), 0u);
}

TEST_F(Ui, AnswerTheBoxDoesNotOfferIsAScriptError)
{
    const std::pair<MessageButtons, Answer> misfits[] = {
        {MessageButtons::Ok, Answer::Yes},       {MessageButtons::Ok, Answer::Cancel},
        {MessageButtons::OkCancel, Answer::No},  {MessageButtons::YesNo, Answer::Ok},
        {MessageButtons::YesNo, Answer::Cancel}, {MessageButtons::YesNoCancel, Answer::Ok},
    };
    for (auto [buttons, answer] : misfits) {
        headless.queueAnswer(answer);
        EXPECT_THROW(ui().messageBox(u"x", u"", buttons, MessageIcon::None), std::logic_error);
    }
}

TEST_F(Ui, StatusTextAndWaitCursor)
{
    EXPECT_EQ(headless.statusText(), u"");
    ui().setStatusText(u"１点目を指定してください。");
    ui().setStatusText(u"レディ");
    EXPECT_EQ(headless.statusHistory(),
              (std::vector<std::u16string>{u"１点目を指定してください。", u"レディ"}));
    EXPECT_EQ(headless.statusText(), u"レディ");

    {
        WaitCursor outer;
        EXPECT_EQ(headless.waitCursorDepth(), 1);
        {
            WaitCursor inner;
            EXPECT_EQ(headless.waitCursorDepth(), 2);
        }
        EXPECT_EQ(headless.waitCursorDepth(), 1);
    }
    EXPECT_EQ(headless.waitCursorDepth(), 0);
    ui().endWaitCursor(); // an unbalanced end does not go below normal
    ui().beginWaitCursor();
    EXPECT_EQ(headless.waitCursorDepth(), 1);
}

TEST_F(Ui, TimersFireInDueOrderOnTheHandDrivenClock)
{
    std::vector<std::pair<unsigned, long>> fired;
    auto record = [&](unsigned id) {
        fired.emplace_back(id, static_cast<long>(headless.now().count()));
    };
    ui().setTimer(1, 100ms, record);
    ui().setTimer(2, 30ms, record);
    ui().setTimer(3, 50ms, record);
    headless.advance(99ms);
    headless.advance(1ms);
    headless.advance(50ms);
    // Worked out by hand. At equal times the timer set first fires first:
    // 1 before 3 at 100, 2 before 3 at 150.
    const std::vector<std::pair<unsigned, long>> expected = {
        {2, 30}, {3, 50}, {2, 60}, {2, 90}, {1, 100}, {3, 100}, {2, 120}, {2, 150}, {3, 150},
    };
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(headless.now(), 150ms);
}

TEST_F(Ui, TimersCanBeKilledResetAndChangedFromCallbacks)
{
    std::vector<std::pair<unsigned, long>> fired;
    auto at = [&](unsigned id) {
        fired.emplace_back(id, static_cast<long>(headless.now().count()));
    };
    int ticks = 0;
    ui().setTimer(9998, 20ms, [&](unsigned id) {
        at(id);
        if (++ticks == 3)
            ui().killTimer(id); // a timer may end itself
    });
    ui().setTimer(7, 0ms, [&](unsigned id) { // below the minimum: every 10 ms
        at(id);
        ui().setTimer(8, 45ms, at); // set from a callback: due 45 ms later
        ui().killTimer(id);
    });
    headless.advance(100ms);
    const std::vector<std::pair<unsigned, long>> expected = {
        {7, 10}, {9998, 20}, {9998, 40}, {8, 55}, {9998, 60}, {8, 100},
    };
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(headless.timerActive(9998));
    EXPECT_FALSE(headless.timerActive(7));
    EXPECT_TRUE(headless.timerActive(8));

    // Setting an id again restarts it from now with the new period.
    fired.clear();
    ui().setTimer(8, 30ms, at);
    headless.advance(60ms);
    EXPECT_EQ(fired, (std::vector<std::pair<unsigned, long>>{{8, 130}, {8, 160}}));
    ui().killTimer(8);
    ui().killTimer(12345); // not set: ignored
    headless.advance(1000ms);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(Ui, ClipboardHoldsTheLastWrite)
{
    EXPECT_FALSE(headless.clipboardText());
    EXPECT_TRUE(ui().setClipboardText(u"面積 = 12.5"));
    EXPECT_EQ(headless.clipboardText(), u"面積 = 12.5");

    ClipboardImage image{2, 1, {0xFF000000u, 0xFFFFFFFFu}};
    EXPECT_TRUE(ui().setClipboardImage(image));
    EXPECT_FALSE(headless.clipboardText());
    ASSERT_TRUE(headless.clipboardImage());
    EXPECT_EQ(headless.clipboardImage()->pixels, image.pixels);

    const ClipboardImage bad[] = {{0, 1, {}}, {2, 2, {1, 2, 3}}, {-1, -1, {1}}, {65536, 65536, {}}};
    for (const ClipboardImage& b : bad)
        EXPECT_FALSE(ui().setClipboardImage(b));
    EXPECT_EQ(headless.clipboardImage()->width, 2); // a refused image changes nothing
}

TEST_F(Ui, InstallingAndResetting)
{
    HeadlessUi other;
    EXPECT_EQ(installUiServices(&other), &headless);
    ui().setStatusText(u"to other");
    EXPECT_EQ(other.statusText(), u"to other");
    EXPECT_EQ(headless.statusText(), u"");
    EXPECT_EQ(installUiServices(nullptr), &other);
    EXPECT_EQ(&ui(), &headlessUi()); // null restores the default

    headless.setStatusText(u"x");
    headless.queueAnswer(Answer::Ok);
    headless.setTimer(1, 10ms, nullptr);
    headless.advance(25ms);
    headless.reset();
    EXPECT_TRUE(headless.statusHistory().empty());
    EXPECT_EQ(headless.queuedAnswers(), 0u);
    EXPECT_FALSE(headless.timerActive(1));
    EXPECT_EQ(headless.now(), 0ms);
}

// A watch passes every call on to the services it stands in for, notes
// only message boxes, and puts those services back when it goes.
TEST_F(Ui, MessageWatchNotesMessagesAndPassesThemOn)
{
    {
        MessageWatch watch;
        EXPECT_EQ(&ui(), &watch);
        ui().setStatusText(u"busy");
        ui().beginWaitCursor();
        EXPECT_FALSE(watch.shown());
        headless.queueAnswer(Answer::No);
        EXPECT_EQ(ui().messageBox(u"続けますか", u"", MessageButtons::YesNo, MessageIcon::Question),
                  Answer::No);
        EXPECT_TRUE(watch.shown());
        ui().endWaitCursor();
    }
    EXPECT_EQ(&ui(), &headless);
    ASSERT_EQ(headless.messages().size(), 1u);
    EXPECT_EQ(headless.messages()[0].text, u"続けますか");
    EXPECT_EQ(headless.statusText(), u"busy");
    EXPECT_EQ(headless.waitCursorDepth(), 0);

    // Over the default services the default comes back as it was installed.
    EXPECT_EQ(installUiServices(nullptr), &headless);
    {
        MessageWatch watch;
        EXPECT_NE(&ui(), &headlessUi());
    }
    EXPECT_EQ(&ui(), &headlessUi());
    EXPECT_EQ(installUiServices(&headless), &headlessUi());
}

} // namespace
