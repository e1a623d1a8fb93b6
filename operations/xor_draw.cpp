#include "operations/xor_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "environment/option_values.h"
#include "platform/math_constants.h"

namespace {

constexpr double kTwoPi = 2 * kPi;
constexpr double kEllipseStep = 0.08726646259971647; // 5°

// Selects the pen and mix mode for one figure and puts the previous ones
// back when it goes.
class GhostPen {
public:
    GhostPen(DeviceContext& dc, Rop2 rop, const Pen& pen)
        : dc_(dc), pen_(dc.selectPen(pen)), rop_(dc.setRop2(rop))
    {}
    ~GhostPen()
    {
        (void)dc_.setRop2(rop_);
        (void)dc_.selectPen(pen_);
    }
    GhostPen(const GhostPen&) = delete;
    GhostPen& operator=(const GhostPen&) = delete;

private:
    DeviceContext& dc_;
    Pen pen_;
    Rop2 rop_;
};

tagDVT2D rotated(tagDVT2D v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The parametric angle of p on the ellipse about `centre`.
double parametricAngle(tagDVT2D p, tagDVT2D centre, double rx, double ry, double rotation)
{
    const tagDVT2D v = rotated({p.x - centre.x, p.y - centre.y}, -rotation);
    return std::atan2(rx * v.y, ry * v.x);
}

} // namespace

Pen RubberBandPen()
{
    return {PenStyle::Dot, 0, Options().PenColorTable[kEntryRubberBand]};
}

Pen GripPen()
{
    return Pen::solid(Options().PenColorTable[kEntryRubberBand], 0);
}

void DrawLineRop(DeviceContext& dc, DcPoint a, DcPoint b, Rop2 rop, const Pen& pen)
{
    const GhostPen ghost(dc, rop, pen);
    (void)dc.moveTo(a.x, a.y);
    (void)dc.lineTo(b.x, b.y);
}

void DrawRectRop(DeviceContext& dc, DcPoint a, DcPoint b, Rop2 rop, const Pen& pen)
{
    const DcPoint outline[5] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
    DrawPolylineRop(dc, outline, rop, pen);
}

void DrawPolylineRop(DeviceContext& dc, std::span<const DcPoint> points, Rop2 rop, const Pen& pen)
{
    if (points.size() < 2)
        return;
    const GhostPen ghost(dc, rop, pen);
    (void)dc.polyline(points);
}

void DrawEllipseArcRop(DeviceContext& dc, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double rx,
                       double ry, double rotation, Rop2 rop, const Pen& pen)
{
    double a0 = parametricAngle(start, centre, rx, ry, rotation);
    double a1 = parametricAngle(end, centre, rx, ry, rotation);
    if (a0 >= kTwoPi)
        a0 -= kTwoPi;
    if (a1 > kTwoPi)
        a1 -= kTwoPi;
    if (a1 <= a0)
        a1 += kTwoPi;
    const auto vertex = [&](double a) {
        const tagDVT2D v = rotated({rx * std::cos(a), ry * std::sin(a)}, rotation);
        return DcPoint{static_cast<int32_t>(centre.x + v.x), static_cast<int32_t>(centre.y + v.y)};
    };
    std::vector<DcPoint> points{vertex(a0)};
    for (double a = a0; a < a1;) {
        a = std::min(a + kEllipseStep, a1);
        points.push_back(vertex(a));
    }
    // One polyline, so that a vertex shared by two chords is drawn once.
    DrawPolylineRop(dc, points, rop, pen);
}

void DrawXorDimensionShape(DeviceContext& dc, int32_t type, int32_t stage, const DcPoint p[4],
                           const Pen& pen)
{
    // How many of p1 … p3 the ghost runs through after p0.
    int32_t reach = 0;
    switch (type) {
    case 0:
    case 5:
    case 6: reach = stage == 2 ? 3 : 1; break;
    case 3: reach = stage == 2 ? 2 : 1; break;
    case 11:
    case 12:
    case 13: reach = stage == 2 ? 3 : stage == 3 ? 2 : 1; break;
    case 1:
    case 2:
    case 4:
    case 10: reach = 1; break;
    default: return;
    }
    DrawPolylineRop(dc, std::span<const DcPoint>(p, static_cast<size_t>(reach) + 1),
                    Rop2::NotXorPen, pen);
}
