#include "platform/qt_ui.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMessageBox>
#include <QStyleHints>
#include <QTimer>

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QMessageBox::StandardButtons buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Closing the box with Escape or the title bar gives its cancel button, or
// its only button.
MessageAnswer answerOf(int button, MessageButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: break;
    }
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo: return MessageAnswer::No;
    default: return MessageAnswer::Cancel;
    }
}

} // namespace

QtUi::QtUi() = default;

QtUi::~QtUi()
{
    while (waitDepth_ > 0)
        endWaitCursor();
}

bool QtUi::timerActive(unsigned id) const
{
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

MessageAnswer QtUi::messageBox(std::u16string_view text, std::u16string_view caption,
                               MessageButtons buttons, MessageIcon icon)
{
    QMessageBox box(iconOf(icon), toQString(caption.empty() ? applicationTitle : caption),
                    toQString(text), buttonsOf(buttons), parentWindow);
    return answerOf(box.exec(), buttons);
}

void QtUi::setStatusText(std::u16string_view text)
{
    status_ = std::u16string(text);
    if (statusSink)
        statusSink(text);
}

void QtUi::beginWaitCursor()
{
    if (waitDepth_++ != 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUi::endWaitCursor()
{
    if (waitDepth_ == 0)
        return;
    if (--waitDepth_ != 0)
        return;
    QApplication::restoreOverrideCursor();
}

void QtUi::setTimer(unsigned id, std::chrono::milliseconds period, TimerCallback callback)
{
    std::unique_ptr<QTimer>& timer = timers_[id];
    if (!timer)
        timer = std::make_unique<QTimer>();
    timer->stop();
    QObject::disconnect(timer.get(), &QTimer::timeout, nullptr, nullptr);
    QObject::connect(timer.get(), &QTimer::timeout, [id, callback = std::move(callback)] {
        // A copy: the callback may kill or reset its own timer.
        const TimerCallback run = callback;
        if (run)
            run(id);
    });
    timer->start(int(std::max(period, kTimerMinimum).count()));
}

void QtUi::killTimer(unsigned id)
{
    const auto it = timers_.find(id);
    if (it != timers_.end())
        it->second->stop();
}

bool QtUi::setClipboardText(std::u16string_view text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(toQString(text));
    return true;
}

std::chrono::milliseconds QtUi::doubleClickTime() const
{
    return std::chrono::milliseconds{QGuiApplication::styleHints()->mouseDoubleClickInterval()};
}

bool QtUi::setClipboardImage(const ClipboardImage& image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !image.valid())
        return false;
    QImage picture(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.data() + size_t(y) * size_t(image.width), image.width,
                    reinterpret_cast<uint32_t*>(picture.scanLine(y)));
    clipboard->setImage(picture);
    return true;
}
