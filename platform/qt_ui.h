// The user-interface services on Qt: message boxes, the wait cursor,
// timers and the clipboard of the running QApplication.
//
// Status text has no window of its own here: it goes to `statusSink`,
// which the main frame points at its status bar's message pane; without a
// sink the text is kept only as statusText(). Work that shows the wait
// cursor keeps the event loop waiting, so the sink must paint at once.
//
// Timers are QTimers owned by this object, one per id; the callback runs
// on the user-interface thread from the event loop.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui.h"

class QTimer;
class QWidget;

class QtUi : public UiServices {
public:
    QtUi();
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    // Message boxes are modal to this window when set.
    QWidget* parentWindow = nullptr;
    // Caption of boxes given an empty one.
    std::u16string applicationTitle = u"Tessmarline";
    std::function<void(std::u16string_view)> statusSink;

    const std::u16string& statusText() const { return status_; }
    int waitCursorDepth() const { return waitDepth_; }
    bool timerActive(unsigned id) const;

    MessageAnswer messageBox(std::u16string_view text, std::u16string_view caption,
                             MessageButtons buttons, MessageIcon icon) override;
    void setStatusText(std::u16string_view text) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    void setTimer(unsigned id, std::chrono::milliseconds period, TimerCallback callback) override;
    void killTimer(unsigned id) override;
    [[nodiscard]] bool setClipboardText(std::u16string_view text) override;
    [[nodiscard]] bool setClipboardImage(const ClipboardImage& image) override;
    std::chrono::milliseconds doubleClickTime() const override;

private:
    std::u16string status_;
    int waitDepth_ = 0;
    std::map<unsigned, std::unique_ptr<QTimer>> timers_;
};
