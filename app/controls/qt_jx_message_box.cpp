/*
 * Puts up a small frameless notice that neither takes the focus nor blocks its caller, and that
 * closes on a left click or when its timer runs out. ShowNotice picks the parent window, turns the
 * anchor widget into a screen rectangle and hands both to the box. Show then measures the text,
 * sizes and places the window and paints it at once. Measuring and painting share one font and the
 * same border, so the text fits the size worked out for it.
 */
#include "app/controls/qt_jx_message_box.h"

#include <vector>

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include "dialogs/model/jx_message_box.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The border the notice draws around itself, each side.
constexpr int32_t kBorder = 1;

// A visible main window wins even when the anchor sits in another window; the anchor's window and
// then the active one are fallbacks, so the result can be null.
QWidget* mainWindowOf(QWidget* anchor)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    if (anchor)
        return anchor->window();
    return QApplication::activeWindow();
}

} // namespace

CjxMessageBox::CjxMessageBox(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowDoesNotAcceptFocus),
      mainWindow_(mainWindow)
{
    // Closing deletes the box, so a pointer from ShowNotice dangles after a click or the timeout;
    // hold it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    life_.setSingleShot(true);
    life_.setInterval(kNoticeLifeMs);
    QObject::connect(&life_, &QTimer::timeout, this, [this] { close(); });
    // The life counts from construction, not from Show.
    life_.start();
}

QFont CjxMessageBox::noticeFont() const
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

bool CjxMessageBox::Show(std::u16string_view text, const DcRect& anchor)
{
    text_ = std::u16string(text);
    icon_ = style()->standardIcon(QStyle::SP_MessageBoxWarning);

    const QFontMetrics metrics(noticeFont());
    std::vector<DcSize> lines;
    for (std::u16string_view line : NoticeLines(text_))
        lines.push_back({int32_t(metrics.horizontalAdvance(toQString(line))), metrics.height()});
    const DcSize size = NoticeSize(lines, !icon_.isNull(), kBorder, kBorder);
    resize(size.cx, size.cy);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->geometry() : QRect(0, 0, size.cx, size.cy);
    // QRect::right() is the last pixel inside, so 1 is added for an exclusive edge: a screen 1920
    // wide at 0 gives 1919 and passes 1920.
    const std::optional<DcPoint> at = NoticePosition(
        anchor, size, {desk.left(), desk.top(), desk.right() + 1, desk.bottom() + 1});
    if (at) {
        move(at->x, at->y);
    } else {
        const QRect over = mainWindow_ ? mainWindow_->frameGeometry() : desk;
        move(over.center() - QPoint(size.cx / 2, size.cy / 2));
    }
    show();
    // Paints now, without waiting for the event loop, which a busy caller may not reach soon.
    repaint();
    return true;
}

void CjxMessageBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The low byte is red and the third is blue: 0x0000FFFF would be yellow.
    painter.fillRect(rect(), QColor(kNoticeColor & 0xFF, (kNoticeColor >> 8) & 0xFF,
                                    (kNoticeColor >> 16) & 0xFF));
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel outline reaches one pixel past the rectangle's size, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QRect inside = rect().adjusted(kBorder + kNoticeMargin, kBorder + kNoticeMargin,
                                   -(kBorder + kNoticeMargin), -(kBorder + kNoticeMargin));
    if (!icon_.isNull()) {
        icon_.paint(&painter, QRect(inside.topLeft(), QSize(32, 32)));
        inside.setLeft(inside.left() + kNoticeIconWidth);
    }
    if (!text_.empty()) {
        painter.setFont(noticeFont());
        painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, toQString(text_));
    }
}

void CjxMessageBox::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        close();
}

void CjxMessageBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    QWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        close();
}

CjxMessageBox* ShowNotice(std::u16string_view text, QWidget* anchor)
{
    const QPointer<QWidget> focus = QApplication::focusWidget();
    auto* box = new CjxMessageBox(mainWindowOf(anchor));
    DcRect place;
    if (anchor) {
        const QRect r(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        place = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    if (!box->Show(text, place)) {
        delete box;
        box = nullptr;
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    return box;
}
