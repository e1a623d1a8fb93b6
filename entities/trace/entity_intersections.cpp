#include "entities/trace/entity_intersections.h"

#include <cmath>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/nurbs_intersections.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "geometry/circle_intersections.h"
#include "geometry/conic_intersections.h"
#include "geometry/corners.h"
#include "geometry/ellipse_arcs.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

enum class Form { None, Line, Arc, Earc };

// (from, to): the arc runs from `from` to `to` through increasing angle.
template <class ArcLike>
void FromTo(const ArcLike& k, tagDVT2D& from, tagDVT2D& to)
{
    from = k.direction == 1 ? k.start : k.end;
    to = k.direction == 1 ? k.end : k.start;
}

// The arc test of the pair routines: within the sweep from `from` to `to`
// up to 1e-6 rad, or (withEnds) on either end within 1e-5 mm.
bool OnArc(tagDVT2D c, tagDVT2D from, tagDVT2D to, tagDVT2D p, bool withEnds)
{
    if (withEnds && (SameWithin(p, from, 1e-5) || SameWithin(p, to, 1e-5)))
        return true;
    return InPolarRange(c, from, to, p, 1e-6);
}

bool OnSegment(tagDVT2D s, tagDVT2D e, tagDVT2D p)
{
    return Dot(s - p, e - p) <= 1e-6;
}

// The canonical forms of the dispatcher, built on the stack.
struct Operand {
    Form form = Form::None;
    CKRVLine line;
    CKRVArc arc;
    CKRVEarc earc;
    const CKRVLine* l = nullptr;
    const CKRVArc* k = nullptr;
    const CKRVEarc* e = nullptr;

    explicit Operand(const CKRsVt& x)
    {
        switch (x.GetType()) {
        case kTypeLine:
            form = Form::Line;
            l = static_cast<const CKRVLine*>(&x);
            break;
        case kTypeCline: {
            auto& c = static_cast<const CKRVCline&>(x);
            line.start = c.first;
            line.end = c.second;
            form = Form::Line;
            l = &line;
            break;
        }
        case kTypeArc:
            form = Form::Arc;
            k = static_cast<const CKRVArc*>(&x);
            break;
        case kTypeCircle: {
            auto& c = static_cast<const CKRVCircle&>(x);
            arc.centre = c.centre;
            arc.radius = c.radius;
            arc.start = arc.end = {c.centre.x + c.radius, c.centre.y};
            arc.direction = 1;
            form = Form::Arc;
            k = &arc;
            break;
        }
        case kTypeEarc:
            form = Form::Earc;
            e = static_cast<const CKRVEarc*>(&x);
            break;
        case kTypeOval: {
            auto& o = static_cast<const CKRVOval&>(x);
            earc.centre = o.centre;
            earc.a = o.a;
            earc.b = o.b;
            earc.rot = o.rot;
            earc.start =
                earc.end = {o.centre.x + o.a * std::cos(o.rot), o.centre.y + o.a * std::sin(o.rot)};
            earc.direction = 0;
            form = Form::Earc;
            e = &earc;
            break;
        }
        default: break;
        }
    }
};

int Append(MxPoints& out, const tagDVT2D* p, int n)
{
    out.insert(out.end(), p, p + n);
    return n > 0 ? 1 : 0;
}

} // namespace

int IntersectLineLine(const CKRVLine& a, const CKRVLine& b, MxPoints& out, int bounded)
{
    tagDVT2D x;
    if (!IntersectLines(a.start, a.end, b.start, b.end, x))
        return 0;
    if (bounded && !(OnSegment(a.start, a.end, x) && OnSegment(b.start, b.end, x)))
        return 0;
    out.push_back(x);
    return 1;
}

int IntersectLineArc(const CKRVLine& l, const CKRVArc& k, MxPoints& out, int bounded)
{
    tagDVT2D from, to;
    FromTo(k, from, to);
    tagDVT2D x[2];
    if (!IntersectLineCircle(l.start, l.end, k.centre, k.radius, x[0], x[1]))
        return 0;
    // Exact coordinates for axis-parallel lines.
    if (std::fabs(l.end.y - l.start.y) < 1e-6)
        x[0].y = x[1].y = l.start.y;
    if (std::fabs(l.end.x - l.start.x) < 1e-6)
        x[0].x = x[1].x = l.start.x;
    tagDVT2D kept[2];
    int n = 0;
    for (const tagDVT2D& p : x) {
        const bool onLine = !bounded || SameWithin(p, l.start, 1e-5) ||
                            SameWithin(p, l.end, 1e-5) || OnSegment(l.start, l.end, p);
        if (onLine && (!bounded || OnArc(k.centre, from, to, p, true)))
            kept[n++] = p;
    }
    return Append(out, kept, n);
}

int IntersectArcArc(const CKRVArc& a, const CKRVArc& b, MxPoints& out, int bounded)
{
    tagDVT2D fa, ta, fb, tb;
    FromTo(a, fa, ta);
    FromTo(b, fb, tb);
    tagDVT2D x[2];
    const int n = IntersectCircles(a.centre, a.radius, b.centre, b.radius, x);
    if (n == 0) {
        // One circle: arcs meet only where one ends and the other begins.
        if (PointDistance(a.centre, b.centre) >= 1e-6 || std::fabs(a.radius - b.radius) >= 1e-6)
            return 0;
        const bool d1 = PointDistance(fa, tb) < 1e-6, d2 = PointDistance(ta, fb) < 1e-6;
        if (d1)
            out.push_back(fa);
        if (d2)
            out.push_back(ta);
        return d1 || d2 ? 1 : 0;
    }
    tagDVT2D kept[2];
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (!bounded ||
            (OnArc(a.centre, fa, ta, x[i], false) && OnArc(b.centre, fb, tb, x[i], false)))
            kept[m++] = x[i];
    return Append(out, kept, m);
}

int IntersectLineEllipticArc(const CKRVLine& l, const CKRVEarc& e, MxPoints& out, int bounded)
{
    if (SameWithin(l.start, l.end, 1e-5))
        return 0;
    const tagDVT2D d = l.end - l.start;
    tagDVT2D x[2];
    const int n = IntersectLineDirEllipse(l.start, (1.0 / std::sqrt(Dot(d, d))) * d, e.Shape(), x);
    tagDVT2D from, to;
    FromTo(e, from, to);
    tagDVT2D kept[2];
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (!bounded || (OnSegment(l.start, l.end, x[i]) && OnArc(e.centre, from, to, x[i], false)))
            kept[m++] = x[i];
    return Append(out, kept, m);
}

int IntersectArcEllipticArc(const CKRVArc& k, const CKRVEarc& e, MxPoints& out, int bounded)
{
    MxEllipse shape = e.Shape();
    shape.rot = NormalizeHalfTurnAngle(shape.rot);
    tagDVT2D x[4];
    const int n = IntersectCircleEllipse(k.centre, k.radius, shape, x);
    tagDVT2D fe, te, fk, tk;
    FromTo(e, fe, te);
    FromTo(k, fk, tk);
    tagDVT2D kept[4];
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (!bounded ||
            (InPolarRange(e.centre, fe, te, x[i]) && InPolarRange(k.centre, fk, tk, x[i])))
            kept[m++] = x[i];
    return Append(out, kept, m);
}

int IntersectEllipticArcs(const CKRVEarc& a, const CKRVEarc& b, MxPoints& out, int bounded)
{
    MxEllipse sa = a.Shape(), sb = b.Shape();
    sa.rot = NormalizeHalfTurnAngle(sa.rot);
    sb.rot = NormalizeHalfTurnAngle(sb.rot);
    tagDVT2D x[4];
    const int n = IntersectEllipses(sa, sb, x);
    tagDVT2D fa, ta, fb, tb;
    FromTo(a, fa, ta);
    FromTo(b, fb, tb);
    tagDVT2D kept[4];
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (!bounded ||
            (InPolarRange(a.centre, fa, ta, x[i]) && InPolarRange(b.centre, fb, tb, x[i])))
            kept[m++] = x[i];
    return Append(out, kept, m);
}

int IntersectCurveEntities(const CKRsVt& a, const CKRsVt& b, MxPoints& out, int bounded)
{
    const Operand x(a), y(b);
    switch (x.form) {
    case Form::Line:
        switch (y.form) {
        case Form::Line: return IntersectLineLine(*x.l, *y.l, out, bounded);
        case Form::Arc: return IntersectLineArc(*x.l, *y.k, out, bounded);
        case Form::Earc: return IntersectLineEllipticArc(*x.l, *y.e, out, bounded);
        default: return 0;
        }
    case Form::Arc:
        switch (y.form) {
        case Form::Line: return IntersectLineArc(*y.l, *x.k, out, bounded);
        case Form::Arc: return IntersectArcArc(*x.k, *y.k, out, bounded);
        case Form::Earc: return IntersectArcEllipticArc(*x.k, *y.e, out, bounded);
        default: return 0;
        }
    case Form::Earc:
        switch (y.form) {
        case Form::Line: return IntersectLineEllipticArc(*y.l, *x.e, out, bounded);
        case Form::Arc: return IntersectArcEllipticArc(*y.k, *x.e, out, bounded);
        case Form::Earc: return IntersectEllipticArcs(*x.e, *y.e, out, bounded);
        default: return 0;
        }
    default: return 0;
    }
}

int IntersectEntities(const CKRsVt& a, const CKRsVt& b, MxPoints& out, int bounded)
{
    const size_t before = out.size();
    IntersectCurveEntities(a, b, out, bounded);
    return static_cast<int>(out.size() - before);
}

int IntersectEntityPolyline(const CKRsVt& a, const CKRVPolyLine& b, MxPoints& out, int bounded)
{
    const Operand x(a);
    if (x.form == Form::None || a.GetType() == kTypeCline)
        return 0;
    const size_t before = out.size();
    const int n = b.VertexCount();
    const int segments = b.open ? n - 1 : n;
    CKRVLine seg;
    for (int i = 0; i < segments; ++i) {
        seg.start = b.vertices[static_cast<size_t>(i)];
        seg.end = b.vertices[static_cast<size_t>((i + 1) % n)];
        if (x.form == Form::Line)
            IntersectLineLine(*x.l, seg, out, bounded);
        else if (x.form == Form::Arc)
            IntersectLineArc(seg, *x.k, out, bounded);
        else
            IntersectLineEllipticArc(seg, *x.e, out, bounded);
    }
    return static_cast<int>(out.size() - before);
}

int GetEntityIntersections(const CKRsVt& a, const CKRsVt& b, CKTVt2Ds& out, int bounded)
{
    out.SetSize(0);
    if (a.GetType() == kTypeNurbs)
        return IntersectNurbsCurve(static_cast<const CKRVNurbs&>(a), b, out, bounded);
    if (b.GetType() == kTypeNurbs)
        return IntersectNurbsCurve(static_cast<const CKRVNurbs&>(b), a, out, bounded);
    MxPoints points;
    if (b.GetType() == kTypePolyLine)
        IntersectEntityPolyline(a, static_cast<const CKRVPolyLine&>(b), points, bounded);
    else
        IntersectEntities(a, b, points, bounded);
    if (!points.empty()) {
        out.SetSize(static_cast<int64_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            out[static_cast<int64_t>(i)] = points[i];
    }
    return static_cast<int>(out.GetSize());
}
