/*
 * Builds and serves the mark at the end of a dimension line. CreateSubTerm turns the tip,
 * direction and size into the points or radius of the chosen kind, and the methods then branch on
 * kind to read just the fields that kind fills. Size is therefore spent at creation and not kept.
 */
#include "entities/trace/sub_term.h"

#include <cmath>

#include "entities/draw/draw_context.h"
#include "geometry/angles.h"
#include "geometry/boxes.h"
#include "geometry/point_search.h"
#include "geometry/vectors.h"

int CKMxSubTerm::GetBoundingBox(DBox& box) const
{
    const_cast<CKMxSubTerm*>(this)->GetExtent(&box);
    return 1;
}

void CKMxSubTerm::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (!box)
        return;
    if (kind == 1)
        CalcPointsBox(3, points, *box);
    else if (kind == 2)
        CalcPointsBox(2, points, *box);
    else
        *box = {points[0].x - radius, points[0].y - radius, points[0].x + radius,
                points[0].y + radius};
}

void CKMxSubTerm::Rotate(tagDVT2D b, double c, double s)
{
    // Only the points the kind uses are turned; for a circle or dot that is the centre.
    RotatePoints(kind == 1 ? 3 : kind == 2 ? 2 : 1, points, b, c, s);
}

std::unique_ptr<CKMxSubTerm> CreateSubTerm(int32_t kind, tagDVT2D tip, tagDVT2D toward, double size)
{
    const double d = std::hypot(tip.x - toward.x, tip.y - toward.y);
    // The length is a divisor in the next step, so a direction this short gives no terminator.
    if (d < 1e-6)
        return nullptr;
    const tagDVT2D u = (1.0 / d) * (tip - toward);
    auto t = std::make_unique<CKMxSubTerm>();
    t->kind = kind;
    if (kind == 1) {
        const double c = Cos10Deg, s = Sin10Deg;
        t->points[0] = tip;
        // The wings run back from the tip, 10° to either side of the line. With tip (0,0), toward
        // (-10,0) and size 3, u is (1,0) and the wings end near (-2.95, -0.52) and (-2.95, 0.52).
        t->points[1] = tip - size * tagDVT2D{u.x * c - u.y * s, u.x * s + u.y * c};
        t->points[2] = tip - size * tagDVT2D{u.x * c + u.y * s, -u.x * s + u.y * c};
    } else if (kind == 2) {
        // The tick ignores the sense of the direction.
        const tagDVT2D w = u.x < 0 ? tagDVT2D{-u.x, -u.y} : u;
        const double k = Sin45Deg;
        const tagDVT2D v{w.x * k + w.y * k, -w.x * k + w.y * k}; // w turned by −45°
        // Size is half the stroke: for u = (1,0) and size 2 the ends lie at about (1.41, -1.41)
        // and (-1.41, 1.41) from the tip, 4 apart.
        t->points[0] = tip + size * v;
        t->points[1] = tip - size * v;
    } else {
        t->points[0] = tip;
        // A size of 3 gives a radius of 0.5.
        t->radius = size / 6;
    }
    return t;
}

int CKMxSubTerm::CountSegmentCrossings(const MxSegment& segment, int) const
{
    tagDVT2D x;
    auto crosses = [&](tagDVT2D a, tagDVT2D b) {
        return IntersectLinesRec(x, segment, {a.x, a.y, b.x, b.y}, 1) != 0;
    };
    if (kind == 1)
        return crosses(points[0], points[1]) || crosses(points[0], points[2]) ? 1 : 0;
    if (kind == 2)
        return crosses(points[0], points[1]) ? 1 : 0;
    // Circles and dots report no crossing; an arrow reports 1 even when both wings are crossed.
    return 0;
}

int CKMxSubTerm::DistanceTo(tagDVT2D p, double tolerance, double& dist2) const
{
    if (kind == 3 || kind == 4) {
        const double dx = p.x - points[0].x, dy = p.y - points[0].y;
        if (dx * dx + dy * dy < (tolerance + radius) * (tolerance + radius)) {
            // A hit on the disc gives the squared tolerance, not the true distance, so its middle
            // and rim rank alike in picking.
            dist2 = tolerance * tolerance;
            return 1;
        }
        return 0;
    }
    if (kind != 1 && kind != 2)
        return 0;
    bool measured = false;
    double best = 0;
    auto measure = [&](tagDVT2D a, tagDVT2D b) {
        double d2;
        // The shorter distance of the strokes measured wins; a stroke that cannot be measured is
        // passed over.
        if (PointSegmentDistance2(p, a, b, d2) && (!measured || d2 < best)) {
            best = d2;
            measured = true;
        }
    };
    if (kind == 1) {
        measure(points[0], points[1]);
        measure(points[0], points[2]);
    } else {
        measure(points[0], points[1]);
    }
    if (!measured)
        return 0;
    dist2 = best;
    return best <= tolerance * tolerance ? 1 : 0;
}

int CKMxSubTerm::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    switch (kind) {
    case 1:
        ctx.DrawLine(points[0], points[1]);
        ctx.DrawLine(points[0], points[2]);
        break;
    case 2: ctx.DrawLine(points[0], points[1]); break;
    case 3: ctx.DrawCircleCtx(points[0], radius); break;
    case 4: {
        const Brush previous = ctx.dc->selectBrush(Brush::solid(ctx.PenState.color));
        const tagDVT2D c = ctx.ToDeviceDouble(points[0]);
        const double r = radius * ctx.scaleX;
        // The corners are worked out in doubles and rounded once, after the radius is added.
        // scaleX serves both axes, so the dot stays round.
        ctx.dc->ellipse(RoundHalfAway(c.x - r), RoundHalfAway(c.y - r), RoundHalfAway(c.x + r),
                        RoundHalfAway(c.y + r));
        ctx.dc->selectBrush(previous);
        break;
    }
    default: break;
    }
    return 1;
}
