/*
 * Routes user-interface calls to whichever services are installed, falling back to a headless
 * instance that records them and runs timers on a simulated clock. The pointer `installed` is the
 * state shared by lookup, installation and MessageWatch, with null standing for the headless
 * default. A watch puts itself in that pointer and restores the old value on destruction, so
 * nested watches must end in reverse order.
 */
#include "platform/ui.h"

#include <algorithm>
#include <stdexcept>

namespace {

UiServices* installed = nullptr;

bool offers(MessageButtons buttons, MessageAnswer answer)
{
    switch (buttons) {
    case MessageButtons::Ok: return answer == MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        return answer == MessageAnswer::Ok || answer == MessageAnswer::Cancel;
    case MessageButtons::YesNo: return answer == MessageAnswer::Yes || answer == MessageAnswer::No;
    case MessageButtons::YesNoCancel: return answer != MessageAnswer::Ok;
    }
    return false;
}

} // namespace

bool ClipboardImage::valid() const
{
    // Both sides must be positive before the casts, and the 64-bit product cannot overflow: 65536
    // by 65536 would not fit an int.
    return width > 0 && height > 0 &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) == pixels.size();
}

HeadlessUi& headlessUi()
{
    static HeadlessUi instance;
    return instance;
}

UiServices& ui()
{
    return installed ? *installed : headlessUi();
}

UiServices* installUiServices(UiServices* services)
{
    // Taken through ui(), so the caller gets the headless instance rather than null when nothing
    // was installed.
    UiServices* previous = &ui();
    installed = services;
    return previous;
}

// The services in place before stay the ones called; the headless default
// is put back as null, as it was installed.
MessageWatch::MessageWatch() : inner_(ui()), previous_(installed)
{
    installed = this;
}

MessageWatch::~MessageWatch()
{
    installed = previous_;
}

MessageAnswer MessageWatch::messageBox(std::u16string_view text, std::u16string_view caption,
                                       MessageButtons buttons, MessageIcon icon)
{
    shown_ = true;
    return inner_.messageBox(text, caption, buttons, icon);
}

MessageAnswer HeadlessUi::messageBox(std::u16string_view text, std::u16string_view caption,
                                     MessageButtons buttons, MessageIcon icon)
{
    MessageAnswer answer = buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel
                               ? MessageAnswer::Ok
                               : MessageAnswer::Yes;
    // A scripted answer is used up before it is checked, so a mismatch throws with the answer gone
    // and no message recorded.
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
        if (!offers(buttons, answer))
            throw std::logic_error("scripted message-box answer is not one of the box's buttons");
    }
    messages_.push_back({std::u16string(text), std::u16string(caption), buttons, icon, answer});
    return answer;
}

void HeadlessUi::setStatusText(std::u16string_view text)
{
    status_.emplace_back(text);
}

void HeadlessUi::beginWaitCursor()
{
    ++waitDepth_;
}

void HeadlessUi::endWaitCursor()
{
    if (waitDepth_ > 0)
        --waitDepth_;
}

void HeadlessUi::setTimer(unsigned id, std::chrono::milliseconds period, TimerCallback callback)
{
    period = std::max(period, kTimerMinimum);
    // Setting an id again also takes a new order number, so a restarted timer loses ties to timers
    // set before the restart.
    timers_[id] = Timer{period, now_ + period, timerOrder_++, std::move(callback)};
}

void HeadlessUi::killTimer(unsigned id)
{
    timers_.erase(id);
}

void HeadlessUi::advance(std::chrono::milliseconds step)
{
    // A negative step counts as zero: the clock never runs back, but timers already due still
    // fire.
    const auto until = now_ + std::max(step, std::chrono::milliseconds(0));
    while (true) {
        // Timers are few; a scan per firing keeps callbacks free to set and
        // kill timers, their own included.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            const Timer& t = it->second;
            if (t.due <= until && (next == timers_.end() || t.due < next->second.due ||
                                   (t.due == next->second.due && t.order < next->second.order)))
                next = it;
        }
        if (next == timers_.end())
            break;
        unsigned id = next->first;
        Timer& t = next->second;
        now_ = t.due;
        // Moved on before the callback runs, so that a callback resetting its own timer has the
        // last word. With a 10 ms period set at 0, advance(25) fires at 10 and 20 and leaves 30
        // due.
        t.due += t.period;
        TimerCallback callback = t.callback; // the callback may kill its timer
        if (callback)
            callback(id);
    }
    now_ = until;
}

bool HeadlessUi::setClipboardText(std::u16string_view text)
{
    clipboardImage_.reset();
    clipboardText_ = std::u16string(text);
    return true;
}

bool HeadlessUi::setClipboardImage(const ClipboardImage& image)
{
    // Checked first, so a rejected image leaves the clipboard as it was.
    if (!image.valid())
        return false;
    clipboardText_.reset();
    clipboardImage_ = image;
    return true;
}

void HeadlessUi::reset()
{
    *this = HeadlessUi();
}
