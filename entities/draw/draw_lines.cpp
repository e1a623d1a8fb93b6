// Draw of the line-like kinds: line, arc, circle, arrow, polyline, ellipse,
// elliptic arc, and the construction line.
//
// Each follows the shared skeleton (skip in the raster band pass, colour,
// ghost mix mode or pen width, geometry, colour restore). Lines are clipped
// to the clip box so off-screen dashes cost nothing; curves go through the
// line-type renderers.
#include "entities/draw/draw_lines.h"

#include <cmath>

#include "entities/draw/draw_context.h"
#include "entities/draw/line_types.h"
#include "environment/option_values.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

tagDVT2D GhostOrSelf(const CKDrawContext& ctx, tagDVT2D p)
{
    return ctx.GhostDrawState.active ? GhostTransform(ctx, p) : p;
}

double GhostScale(const CKDrawContext& ctx)
{
    return ctx.GhostDrawState.scale >= 1e-12 ? ctx.GhostDrawState.scale : 1.0;
}

void SegmentWithLineType(const CKDrawContext& ctx, int32_t lineType, DcPoint p1, DcPoint p2)
{
    if (lineType == 0) {
        ctx.dc->moveTo(p1.x, p1.y);
        ctx.dc->lineTo(p2.x, p2.y);
    } else {
        DrawDashedSegment(ctx, lineType, p1, p2);
    }
}

namespace {

// Counter-clockwise on the screen from a to b about c: device doubles, the
// walk from b through increasing angles to a, in [0, 2π).
double screenSweep(tagDVT2D c, tagDVT2D a, tagDVT2D b)
{
    const double t = std::atan2(a.y - c.y, a.x - c.x) - std::atan2(b.y - c.y, b.x - c.x);
    return t < 0 ? t + 2 * kPi : t;
}

} // namespace

void ArcWithLineType(const CKDrawContext& ctx, int32_t lineType, const DcRect& square,
                     tagDVT2D centre, tagDVT2D from, tagDVT2D to)
{
    const DcPoint p1 = ctx.ToDevice(from), p2 = ctx.ToDevice(to);
    const double sweep =
        screenSweep(ctx.ToDeviceDouble(centre), ctx.ToDeviceDouble(from), ctx.ToDeviceDouble(to));
    if (!(p1 == p2)) {
        // What the square's curve sweeps between the rounded ends.
        const int64_t r = (int64_t{square.right} - square.left) / 2;
        const tagDVT2D c{double(square.left + r), double(square.top + r)};
        const double drawn =
            SweepAngle(c, {double(p2.x), double(p2.y)}, {double(p1.x), double(p1.y)});
        if (std::fabs(drawn - sweep) <= kPi) {
            DrawCurveWithLineType(ctx, lineType, square, p1, p2);
            return;
        }
    }
    if (sweep > kPi)
        DrawCurveWithLineType(ctx, lineType, square, p1, p1);
    else if (!(p1 == p2))
        SegmentWithLineType(ctx, lineType, p2, p1);
}

void EllipticArcWithLineType(const CKDrawContext& ctx, int32_t lineType, tagDVT2D centre,
                             tagDVT2D from, tagDVT2D to, double a, double b, double phi)
{
    const DcPoint p1 = ctx.ToDevice(from), p2 = ctx.ToDevice(to), c = ctx.ToDevice(centre);
    const tagDVT2D q1{double(p1.x), double(p1.y)}, q2{double(p2.x), double(p2.y)},
        qc{double(c.x), double(c.y)};
    const double sweep = EllipticArcSweep(ctx.ToDeviceDouble(centre), ctx.ToDeviceDouble(from),
                                          ctx.ToDeviceDouble(to), a, b, phi);
    if (std::fabs(EllipticArcSweep(qc, q1, q2, a, b, phi) - sweep) <= kPi)
        DrawEllipticArcWithLineType(ctx, lineType, qc, q1, q2, a, b, phi);
    else if (sweep > kPi)
        DrawEllipticArcWithLineType(ctx, lineType, qc, q1, q1, a, b, phi);
    else if (!(p1 == p2))
        SegmentWithLineType(ctx, lineType, p2, p1);
}
