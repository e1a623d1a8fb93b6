// The user-interface services on Qt, offscreen: the buttons of a message
// box and the answers they give, the wait cursor's nesting, timers from the
// event loop, the clipboard and the status text.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMessageBox>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/qt_ui.h"
#include "tests/support/qt_application.h"

namespace {

// Presses `button` of the message box once it shows.
void pressWhenShown(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (button == QMessageBox::Escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(button)->click();
    });
}

} // namespace

TEST(QtUi, MessageBoxAnswers)
{
    TestApplication();
    QtUi ui;
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageButtons::Ok, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, QMessageBox::Cancel, MessageAnswer::Cancel},
        {MessageButtons::YesNo, QMessageBox::No, MessageAnswer::No},
        {MessageButtons::YesNoCancel, QMessageBox::Yes, MessageAnswer::Yes},
        {MessageButtons::YesNoCancel, QMessageBox::Escape, MessageAnswer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.press));
        pressWhenShown(c.press);
        EXPECT_EQ(ui.messageBox(u"保存しますか?", u"", c.buttons, MessageIcon::Question), c.answer);
    }
}

TEST(QtUi, WaitCursorNests)
{
    TestApplication();
    QtUi ui;
    ui.beginWaitCursor();
    ui.beginWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.endWaitCursor();
    EXPECT_EQ(ui.waitCursorDepth(), 1);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    ui.endWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ui.endWaitCursor(); // one end too many is ignored
    EXPECT_EQ(ui.waitCursorDepth(), 0);
}

// A timer repeats until killed; setting its id again replaces the
// callback; a callback may kill its own timer.
TEST(QtUi, TimersRunFromTheEventLoop)
{
    TestApplication();
    QtUi ui;
    std::vector<unsigned> fired;
    ui.setTimer(7, std::chrono::milliseconds(1), [&](unsigned id) { fired.push_back(id); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() >= 2; }, 2000));
    int replaced = 0;
    ui.setTimer(7, std::chrono::milliseconds(10), [&](unsigned id) {
        ++replaced;
        ui.killTimer(id);
    });
    const size_t before = fired.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return replaced > 0; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(fired.size(), before);
    EXPECT_FALSE(ui.timerActive(7));
    ui.killTimer(99); // never set: ignored
}

TEST(QtUi, ClipboardAndStatusText)
{
    TestApplication();
    QtUi ui;
    ASSERT_TRUE(ui.setClipboardText(u"長さ = 12.5"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("長さ = 12.5"));

    ClipboardImage picture;
    picture.width = 2;
    picture.height = 2;
    picture.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    ASSERT_TRUE(ui.setClipboardImage(picture));
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(0, 1), 0xFF0000FFu);
    EXPECT_FALSE(ui.setClipboardImage(ClipboardImage{}));

    std::u16string shown;
    ui.statusSink = [&shown](std::u16string_view text) { shown = text; };
    ui.setStatusText(u"レディ");
    EXPECT_EQ(shown, u"レディ");
    EXPECT_EQ(ui.statusText(), u"レディ");
}

// The double-click time is the desktop's, read when asked.
TEST(QtUi, DoubleClickTimeFollowsTheDesktop)
{
    TestApplication();
    QtUi ui;
    QStyleHints* hints = QGuiApplication::styleHints();
    const int kept = hints->mouseDoubleClickInterval();
    for (const int ms : {250, 900}) {
        hints->setMouseDoubleClickInterval(ms);
        EXPECT_EQ(ui.doubleClickTime(), std::chrono::milliseconds{ms});
    }
    hints->setMouseDoubleClickInterval(kept);
}
