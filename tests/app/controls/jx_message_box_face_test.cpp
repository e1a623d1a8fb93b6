// The notice pop-up's Qt face, offscreen: it opens beside its anchor
// without taking the focus, stays on top as a tool-tip window, and closes
// on a click or when its timer runs out.
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_message_box.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design. Weak:
// another suite of this program may say the same.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class NoticeFaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        edit = new QLineEdit;
        anchor = new QPushButton(QStringLiteral("anchor"));
        layout->addWidget(edit);
        layout->addWidget(anchor);
        window.setCentralWidget(central);
        window.setGeometry(100, 100, 300, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
    }

    QApplication& application = TestApplication(); // before any widget
    QMainWindow window;
    QLineEdit* edit = nullptr;
    QPushButton* anchor = nullptr;
};

TEST_F(NoticeFaceTest, OpensBesideTheAnchorAndLeavesTheFocus)
{
    QPointer<CjxMessageBox> box = ShowNotice(u"ペン幅入力エラー", anchor);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Text(), u"ペン幅入力エラー");
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box->windowType(), Qt::ToolTip);
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);

    // The anchor is in the upper half of the screen: the notice opens
    // below it, left edges together.
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    ASSERT_LT(a.bottom(), QGuiApplication::primaryScreen()->geometry().height() / 2);
    EXPECT_EQ(box->geometry().topLeft(), QPoint(a.left(), a.bottom() + 1));
    // One line is lower than the icon: 32 plus the margins and borders.
    EXPECT_EQ(box->height(), 32 + 10 + 2);
    EXPECT_GE(box->width(), 40 + 10 + 2 + QFontMetrics(box->font()).horizontalAdvance(u'ペ'));

    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_VERIFY(box.isNull());
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(NoticeFaceTest, ClosesWhenItsTimeIsUp)
{
    QPointer<CjxMessageBox> box = ShowNotice(u"first\nsecond line", nullptr);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->LifeTimer().isActive());
    EXPECT_TRUE(box->LifeTimer().isSingleShot());
    EXPECT_EQ(box->LifeTimer().interval(), 3000);
    // Without an anchor: centred on the main window.
    EXPECT_LE((box->geometry().center() - window.frameGeometry().center()).manhattanLength(), 2);
    // A second notice has a timer of its own.
    QPointer<CjxMessageBox> other = ShowNotice(u"other", anchor);
    ASSERT_TRUE(other);
    box->LifeTimer().start(1); // time runs out now
    QTRY_VERIFY(box.isNull());
    EXPECT_FALSE(other.isNull());
    EXPECT_TRUE(other->isVisible());
    QTest::mouseDClick(other, Qt::LeftButton);
    QTRY_VERIFY(other.isNull());
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

} // namespace
