// A window's client area copied as a bitmap: a widget that paints a known
// pattern pixel by pixel, placed inside a parent with its own background,
// is captured and every pixel compared with the pattern worked out here.
#include <vector>

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "platform/qt_window_bitmap.h"
#include "tests/support/qt_application.h"

namespace {

constexpr int kWidth = 37, kHeight = 23;

// Each pixel's colour from its position alone.
Color patternAt(int x, int y)
{
    return rgb(uint8_t(x * 6), uint8_t(y * 11), uint8_t((x ^ y) * 3));
}

class PatternWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color c = patternAt(x, y);
                painter.fillRect(x, y, 1, 1, QColor(redOf(c), greenOf(c), blueOf(c)));
            }
    }
};

TEST(CaptureWindowBitmap, CopiesTheClientAreaPixelForPixel)
{
    TestApplication();
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::red);
    parent.setPalette(palette);
    parent.resize(80, 60);
    auto* window = new PatternWidget(&parent);
    window->setGeometry(5, 7, kWidth, kHeight);
    parent.show();

    const std::unique_ptr<DeviceContext> bitmap = CaptureWindowBitmap(window);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->deviceBounds(), (DcRect{0, 0, kWidth, kHeight}));
    std::vector<Color> pixels(size_t(kWidth) * kHeight);
    ASSERT_TRUE(bitmap->readPixels({0, 0, kWidth, kHeight}, pixels));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixels[size_t(y * kWidth + x)] != patternAt(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(wrong, 0);
}

TEST(CaptureWindowBitmap, NoWindowNoBitmap)
{
    TestApplication();
    EXPECT_EQ(CaptureWindowBitmap(nullptr), nullptr);
}

} // namespace
