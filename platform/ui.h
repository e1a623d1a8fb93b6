// User-interface services for code that has no window of its own.
//
//   UiServices          the interface: message boxes, status-bar text, the
//                       wait cursor, timers and writing the clipboard
//   ui                  the installed services (a headless one by default)
//   installUiServices   installs another implementation (the application's)
//   WaitCursor          shows the wait cursor for the life of a scope
//   MessageWatch        notes whether a message box was shown for the life
//                       of a scope
//   HeadlessUi          the default implementation: answers scripted by
//                       tests, records of all that was shown, a clock that
//                       moves only when told
//
// Timers are periodic and identified by a process-wide id; setting an id
// that is already set restarts it with the new period and callback, and
// periods below 10 ms run at 10 ms (the platform's minimum). The program
// only writes the clipboard; text is UTF-16, pictures are ClipboardImage.
// Everything runs on the user-interface thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// A picture for the clipboard: 32-bit pixels 0xAARRGGBB, row after row
// from the top, width * height of them.
struct ClipboardImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool valid() const;
};

using TimerCallback = std::function<void(unsigned id)>;

inline constexpr std::chrono::milliseconds kTimerMinimum{10};

class UiServices {
public:
    virtual ~UiServices() = default;

    // Shows a message and returns the button chosen. An empty caption
    // means the application's title.
    virtual MessageAnswer messageBox(std::u16string_view text, std::u16string_view caption,
                                     MessageButtons buttons, MessageIcon icon) = 0;
    virtual void setStatusText(std::u16string_view text) = 0;

    // Nesting: the cursor returns to normal after the last end.
    virtual void beginWaitCursor() = 0;
    virtual void endWaitCursor() = 0;

    virtual void setTimer(unsigned id, std::chrono::milliseconds period,
                          TimerCallback callback) = 0;
    virtual void killTimer(unsigned id) = 0; // an id not set is ignored

    // Each replaces whatever the clipboard held; false when it could not be
    // written (or the image is not valid).
    [[nodiscard]] virtual bool setClipboardText(std::u16string_view text) = 0;
    [[nodiscard]] virtual bool setClipboardImage(const ClipboardImage& image) = 0;

    // The desktop's longest gap between the clicks of a double click.
    virtual std::chrono::milliseconds doubleClickTime() const { return kDoubleClickDefault; }
    static constexpr std::chrono::milliseconds kDoubleClickDefault{500};
};

UiServices& ui();
// Installs `services` (not owned; null restores the headless default) and
// returns the previous one.
UiServices* installUiServices(UiServices* services);

class WaitCursor {
public:
    WaitCursor() { ui().beginWaitCursor(); }
    ~WaitCursor() { ui().endWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Stands in for the installed services for the life of a scope, passing
// every call on, and notes whether a message box was shown meanwhile: a
// caller whose callee may already have said why something failed adds a
// message of its own only when nothing was said.
class MessageWatch : public UiServices {
public:
    MessageWatch();
    ~MessageWatch() override;
    MessageWatch(const MessageWatch&) = delete;
    MessageWatch& operator=(const MessageWatch&) = delete;

    bool shown() const { return shown_; }

    MessageAnswer messageBox(std::u16string_view text, std::u16string_view caption,
                             MessageButtons buttons, MessageIcon icon) override;
    void setStatusText(std::u16string_view text) override { inner_.setStatusText(text); }
    void beginWaitCursor() override { inner_.beginWaitCursor(); }
    void endWaitCursor() override { inner_.endWaitCursor(); }
    void setTimer(unsigned id, std::chrono::milliseconds period, TimerCallback callback) override
    {
        inner_.setTimer(id, period, std::move(callback));
    }
    void killTimer(unsigned id) override { inner_.killTimer(id); }
    [[nodiscard]] bool setClipboardText(std::u16string_view text) override
    {
        return inner_.setClipboardText(text);
    }
    [[nodiscard]] bool setClipboardImage(const ClipboardImage& image) override
    {
        return inner_.setClipboardImage(image);
    }
    std::chrono::milliseconds doubleClickTime() const override { return inner_.doubleClickTime(); }

private:
    UiServices& inner_;
    UiServices* previous_;
    bool shown_ = false;
};

class HeadlessUi : public UiServices {
public:
    struct Message {
        std::u16string text;
        std::u16string caption;
        MessageButtons buttons;
        MessageIcon icon;
        MessageAnswer answer;
    };

    // The next message boxes answer these in order; with none queued a box
    // answers with its first button (OK or Yes). Queuing an answer that
    // the box does not offer throws std::logic_error when the box is shown:
    // the test's script does not fit the code.
    void queueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    size_t queuedAnswers() const { return answers_.size(); }
    const std::vector<Message>& messages() const { return messages_; }

    const std::vector<std::u16string>& statusHistory() const { return status_; }
    std::u16string statusText() const { return status_.empty() ? u"" : status_.back(); }

    int waitCursorDepth() const { return waitDepth_; }

    // The clock starts at 0 and moves only here: runs every timer that
    // falls due within `step`, earliest first (equal times: the timer set
    // first), with the clock standing at its due time during the callback.
    void advance(std::chrono::milliseconds step);
    std::chrono::milliseconds now() const { return now_; }
    bool timerActive(unsigned id) const { return timers_.count(id) != 0; }

    const std::optional<std::u16string>& clipboardText() const { return clipboardText_; }
    const std::optional<ClipboardImage>& clipboardImage() const { return clipboardImage_; }

    // Forgets all records, answers, timers and clipboard contents and sets
    // the clock back to 0.
    void reset();

    MessageAnswer messageBox(std::u16string_view text, std::u16string_view caption,
                             MessageButtons buttons, MessageIcon icon) override;
    void setStatusText(std::u16string_view text) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    void setTimer(unsigned id, std::chrono::milliseconds period, TimerCallback callback) override;
    void killTimer(unsigned id) override;
    [[nodiscard]] bool setClipboardText(std::u16string_view text) override;
    [[nodiscard]] bool setClipboardImage(const ClipboardImage& image) override;

private:
    struct Timer {
        std::chrono::milliseconds period;
        std::chrono::milliseconds due;
        uint64_t order; // when it was set, to break ties
        TimerCallback callback;
    };

    std::deque<MessageAnswer> answers_;
    std::vector<Message> messages_;
    std::vector<std::u16string> status_;
    int waitDepth_ = 0;
    std::chrono::milliseconds now_{0};
    uint64_t timerOrder_ = 0;
    std::map<unsigned, Timer> timers_;
    std::optional<std::u16string> clipboardText_;
    std::optional<ClipboardImage> clipboardImage_;
};

// The instance that ui() answers with until another is installed.
HeadlessUi& headlessUi();
