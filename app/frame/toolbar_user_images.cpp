/*
 * Draws a fixed set of button pictures with QPainter, each a simple shape in one fill colour with
 * a darker outline. An index stands for a shape and a colour together: draw splits it, and
 * shapePath builds the outline for one pixel size. ToolbarUserImage puts five sizes into one icon,
 * so that Qt can pick a close match.
 */
#include "app/frame/toolbar_user_images.h"

#include <array>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

enum class Shape { Circle, Square, Diamond, Triangle, Star, Cross };
constexpr std::array kShapes = {Shape::Circle,   Shape::Square, Shape::Diamond,
                                Shape::Triangle, Shape::Star,   Shape::Cross};
constexpr std::array<QRgb, 4> kColours = {0xFFC0392B, 0xFF2471A3, 0xFF1E8449, 0xFFB9770E};

QPainterPath shapePath(Shape shape, qreal s)
{
    QPainterPath path;
    const qreal m = s * 0.15;
    const QRectF r(m, m, s - 2 * m, s - 2 * m);
    switch (shape) {
    case Shape::Circle: path.addEllipse(r); break;
    case Shape::Square: path.addRect(r); break;
    case Shape::Diamond:
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.center().x(), r.bottom());
        path.lineTo(r.left(), r.center().y());
        path.closeSubpath();
        break;
    case Shape::Triangle:
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        break;
    case Shape::Star: {
        // Five points, every second corner of a decagon pulled in.
        for (int i = 0; i < 10; ++i) {
            // Corner 0 points straight up, since y grows downwards, and each step turns by 36
            // degrees.
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const qreal radius = (i % 2 ? 0.4 : 1.0) * r.width() / 2;
            const QPointF p = r.center() + QPointF(radius * std::cos(a), radius * std::sin(a));
            i == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        path.closeSubpath();
        break;
    }
    case Shape::Cross: {
        const qreal t = r.width() / 3;
        path.addRect(QRectF(r.left() + t, r.top(), t, r.height()));
        path.addRect(QRectF(r.left(), r.top() + t, r.width(), t));
        // The two bars overlap in the middle; the default odd-even rule would leave that square
        // unfilled.
        path.setFillRule(Qt::WindingFill);
        break;
    }
    }
    return path;
}

// The index must lie in 0 to ToolbarUserImageCount() - 1, which ToolbarUserImage checks before
// calling. The shape changes fastest: index 9 gives colour 9 / 6 = 1 and shape 9 % 6 = 3, a
// triangle in the second colour.
QPixmap draw(int32_t index, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(kColours[size_t(index) / kShapes.size()]);
    painter.setPen(QPen(colour.darker(150), std::max(1.0, size / 16.0)));
    painter.setBrush(colour);
    painter.drawPath(shapePath(kShapes[size_t(index) % kShapes.size()], size));
    return pixmap;
}

} // namespace

int32_t ToolbarUserImageCount()
{
    return int32_t(kShapes.size() * kColours.size());
}

QIcon ToolbarUserImage(int32_t index)
{
    if (index < 0 || index >= ToolbarUserImageCount())
        return {};
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(draw(index, size));
    return icon;
}
