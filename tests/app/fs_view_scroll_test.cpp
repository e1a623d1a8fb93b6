// The view's scroll bars, offscreen, driven by real mouse events on the
// bars: clicks step the view, a dragged vertical thumb brings the
// document's views up to date as it travels and once more at its release,
// a dragged horizontal thumb (which moves the view each time) does not.
// The view's edge scrolling moves the bar and the mouse cursor.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "app/fs_view_widget.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

class FsViewScrollTest : public DocObjectTest {
protected:
    std::unique_ptr<CFsDoc> owned;
    std::unique_ptr<FsViewWidget> widget;

    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        viewApp() = ViewApp{};
        owned = std::make_unique<CFsDoc>();
        build(*owned, 1575, 787); // 200 × 100 mm
        docApp().active = owned.get();
        widget = std::make_unique<FsViewWidget>(*owned);
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        widget->resize(500, 400);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        widget->View().OnInitialUpdate();
        widget->View().zoom = 4;
        ASSERT_EQ(widget->View().UpdateScrollSizes(), 1);
        frame.viewUpdates.clear();
    }
    void TearDown() override
    {
        widget.reset();
        owned.reset();
        viewApp() = ViewApp{};
        DocObjectTest::TearDown();
    }

    static QRect handleOf(QScrollBar& bar)
    {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.subControls = QStyle::SC_None;
        option.activeSubControls = QStyle::SC_None;
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.singleStep = bar.singleStep();
        option.pageStep = bar.pageStep();
        option.upsideDown = bar.invertedAppearance();
        if (bar.orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                           QStyle::SC_ScrollBarSlider, &bar);
    }
    static void send(QScrollBar& bar, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, at, bar.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&bar, &e);
    }
    // Presses the thumb's centre, moves it by `step` pixels `moves` times
    // and lets go; the bar's value after every move.
    static std::vector<int> drag(QScrollBar& bar, QPoint step, int moves)
    {
        QPoint at = handleOf(bar).center();
        send(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
        std::vector<int> values;
        for (int i = 0; i < moves; ++i) {
            at += step;
            send(bar, QEvent::MouseMove, at, Qt::LeftButton);
            values.push_back(bar.value());
        }
        send(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
        return values;
    }
};

TEST_F(FsViewScrollTest, ClicksOnTheBarStepTheView)
{
    QScrollBar& v = *widget->verticalScrollBar();
    const int before = v.value();
    ASSERT_GT(v.maximum(), before + widget->PageSize().cy);
    // Below the thumb: one page down.
    const QRect handle = handleOf(v);
    const QPoint below(handle.center().x(), handle.bottom() + 4);
    send(v, QEvent::MouseButtonPress, below, Qt::LeftButton);
    send(v, QEvent::MouseButtonRelease, below, Qt::NoButton);
    EXPECT_EQ(v.value(), before + widget->PageSize().cy);
    EXPECT_EQ(widget->ScrollPosition().y, v.value());
    EXPECT_FALSE(viewApp().trackY.active);
    EXPECT_TRUE(frame.viewUpdates.empty()) << "no thumb was dragged";
}

TEST_F(FsViewScrollTest, ADraggedThumbRefreshesTheViewsAsItTravels)
{
    QScrollBar& v = *widget->verticalScrollBar();
    const int start = v.value();
    const std::vector<int> values = drag(v, {0, 12}, 3);
    // Every move carries the view more than 10 units on.
    int previous = start;
    for (const int value : values) {
        ASSERT_GT(value - previous, 10);
        previous = value;
    }
    EXPECT_EQ(widget->ScrollPosition().y, values.back());
    // One update per move, one at the release.
    EXPECT_EQ(frame.viewUpdates.size(), values.size() + 1);
    EXPECT_FALSE(viewApp().trackY.active);

    // Across, each move scrolls the view and so starts the tracking anew.
    frame.viewUpdates.clear();
    QScrollBar& h = *widget->horizontalScrollBar();
    const std::vector<int> across = drag(h, {-15, 0}, 3);
    ASSERT_LT(across.back(), across.front());
    EXPECT_EQ(widget->ScrollPosition().x, across.back());
    EXPECT_TRUE(frame.viewUpdates.empty());
    EXPECT_FALSE(viewApp().trackX.active);
}

TEST_F(FsViewScrollTest, EdgeScrollingMovesTheBarAndTheCursor)
{
    QScrollBar& v = *widget->verticalScrollBar();
    const int before = v.value();
    ASSERT_GE(v.maximum() - before, 32);
    const DcSize client = widget->ClientSize();
    DcPoint p{client.cx / 2, client.cy - 3};
    EXPECT_EQ(widget->View().AutoScrollAtEdge(p), 1);
    EXPECT_EQ(v.value(), before + 32);
    EXPECT_EQ(p, (DcPoint{client.cx / 2, client.cy - 35}));
    EXPECT_EQ(QCursor::pos(), widget->viewport()->mapToGlobal(QPoint(p.x, p.y)));
}
