/*
 * Finds the points of a curve where a normal or a tangent line from a given point meets it.
 * Straight and conic entities are unpacked into an Element, and Foot solves one foot point by
 * kind; the near and far functions are thin calls of it. The tangent functions repeat a foot
 * search for at most 20 rounds until the point stops moving. In the conic search FootChoice
 * settles near or far once, so that later rounds do not jump to the opposite side.
 */
#include "entities/trace/foot_points.h"

#include <cmath>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/conic_frame.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "geometry/angles.h"
#include "geometry/ellipse_feet.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/nurbs_samples.h"
#include "geometry/vectors.h"

namespace {

tagDVT2D Turn90(tagDVT2D v)
{
    return {-v.y, v.x};
}

enum class Kind { None, Straight, Circle, Ellipse, Nurbs };

// The kind says which other fields are filled; with None no field may be used. The nurbs pointer
// refers to the entity itself, which has to outlive the Element.
struct Element {
    Kind kind = Kind::None;
    tagDVT2D s, e;   // straight: two points of the line
    MxEllipse shape; // circle (a = b) or ellipse
    tagDVT2D start;  // the ellipse's arc start, the foot seen from its centre
    const CKRVNurbs* nurbs = nullptr;

    explicit Element(const CKRsVt& x)
    {
        switch (x.GetType()) {
        case kTypeLine: {
            auto& l = static_cast<const CKRVLine&>(x);
            kind = Kind::Straight, s = l.start, e = l.end;
            return;
        }
        case kTypeCline: {
            auto& l = static_cast<const CKRVCline&>(x);
            kind = Kind::Straight, s = l.first, e = l.second;
            return;
        }
        case kTypeNurbs: kind = Kind::Nurbs, nurbs = static_cast<const CKRVNurbs*>(&x); return;
        default: break;
        }
        tagDVT2D end;
        double a, b, rot;
        start = {};
        if (!GetConicFrame(x, shape.c, start, end, a, b, rot))
            return;
        shape.a = a, shape.b = b, shape.rot = rot;
        // A whole ellipse has no arc start, so the end of its a axis stands in: centre (0, 0), a =
        // 4 and rot = 0 give (4, 0).
        if (x.GetType() == kTypeOval)
            start = shape.c + a * tagDVT2D{std::cos(rot), std::sin(rot)};
        kind = x.GetType() == kTypeArc || x.GetType() == kTypeCircle ? Kind::Circle : Kind::Ellipse;
    }
};

// Straight elements and splines ignore far. When a spline search fails, or the kind is None, foot
// and dist keep what the caller put there, so callers set both beforehand.
double Foot(const CKRsVt& x, tagDVT2D a, tagDVT2D b, tagDVT2D& foot, double& dist, int far)
{
    const Element el(x);
    switch (el.kind) {
    case Kind::Straight: dist = DistanceToLine(el.s, el.e, a, foot); return 0;
    case Kind::Circle: {
        const tagDVT2D c = el.shape.c;
        const double r = el.shape.a;
        tagDVT2D from = a, v = c - a;
        double g = VectorLength(v);
        if (g < 1e-200) {
            // A at the centre: the hint decides.
            from = b, v = c - b, g = VectorLength(v);
            // A hint at the centre gives no direction either, so the point at angle 0 is taken; a
            // hint already on the circle is its own foot.
            if (std::fabs(g - r) < 1e-200 || g < 1e-200) {
                foot = g < 1e-200 ? tagDVT2D{c.x + r, c.y} : b;
                dist = r;
                return r;
            }
            foot = from + ((far ? g + r : g - r) / g) * v;
            dist = r;
            return VectorLength(b - foot);
        }
        // With centre (0, 0), r = 5 and A = (10, 0), g is 10: the near foot is half of v away at
        // (5, 0), dist 5, and the far one 1.5 v away at (−5, 0), dist 15.
        foot = from + ((far ? g + r : g - r) / g) * v;
        dist = far ? g + r : std::fabs(g - r);
        return VectorLength(b - foot);
    }
    case Kind::Ellipse:
        dist = EllipseFootPoint(el.shape, el.start, a, b, foot, far);
        return VectorLength(b - foot);
    case Kind::Nurbs: {
        tagDVT2D f;
        if (!el.nurbs->FootPointFrom(a, b, f))
            return 0;
        foot = f;
        dist = VectorLength(f - a);
        return VectorLength(f - b);
    }
    default: return 0;
    }
}

// Steps 2 to 5 of the tangent search from P with the first tangent point Q0.
int TangentSearch(tagDVT2D p, tagDVT2D q0, const CKRsVt& x, tagDVT2D& out)
{
    const Element el(x);
    FootChoice choice;
    choice.Choose(x, q0 + 1000.0 * Turn90(p - q0), q0);
    // P on the element: a second point of the tangent at P.
    tagDVT2D self = p;
    double d = 0;
    Foot(x, p, p, self, d, 0);
    // From a point on the curve the chord shrinks to nothing and gives no normal, so the tangent
    // is computed directly, in the ellipse's own axes, and turned back.
    if (SameWithin(self, p, 1e-6)) {
        const MxEllipse& e = el.shape;
        const tagDVT2D l = RotateVector(p - e.c, -e.rot);
        tagDVT2D second;
        EllipseTangentSecondPoint(l, e.a, e.b, second);
        out = e.c + RotateVector(second, e.rot);
        return 1;
    }
    tagDVT2D q = q0, a = q0;
    // For a circle of radius 5 about (0, 0), P = (10, 0) and Q0 = (0, 5), the rounds give about
    // (2.24, 4.47), then (2.50, 4.33), close to the exact (2.5, 4.330).
    for (int i = 0; i < 20; ++i) {
        a = q + 1000.0 * Turn90(p - q);
        tagDVT2D next = q;
        choice.Next(x, a, q, next);
        const bool settled = SameWithin(next, q, 1e-6);
        q = next;
        if (settled) {
            out = SameWithin(q, p, 1e-6) ? q + 0.01 * Turn90(a - q) : q;
            return 1;
        }
    }
    return 0;
}

} // namespace

tagDVT2D FootChoice::Choose(const CKRsVt& x, tagDVT2D a, tagDVT2D hint)
{
    tagDVT2D fn = hint, ff = hint;
    double pn = 0, pf = 0;
    const double dn = Foot(x, a, hint, fn, pn, 0), df = Foot(x, a, hint, ff, pf, 1);
    // A tie selects far. Straight elements and splines always tie, which does no harm because Foot
    // ignores the flag for them.
    far = dn < df ? 0 : 1;
    return far ? ff : fn;
}

int FootChoice::Next(const CKRsVt& x, tagDVT2D a, tagDVT2D hint, tagDVT2D& foot) const
{
    // Splines bypass Foot because its return value is a distance and cannot report a failed
    // search.
    if (x.GetType() == kTypeNurbs)
        return static_cast<const CKRVNurbs&>(x).FootPointFrom(a, hint, foot);
    double p = 0;
    Foot(x, a, hint, foot, p, far);
    return 1;
}

double NearFootOnCurve(const CKRsVt& e, tagDVT2D a, tagDVT2D b, tagDVT2D& foot, double& dist)
{
    return Foot(e, a, b, foot, dist, 0);
}

double FarFootOnCurve(const CKRsVt& e, tagDVT2D a, tagDVT2D b, tagDVT2D& foot, double& dist)
{
    return Foot(e, a, b, foot, dist, 1);
}

std::vector<tagDVT2D> PerpendicularFeetOnEllipse(tagDVT2D a, tagDVT2D b, const CKRsVt& ellipse)
{
    const Element el(ellipse);
    if (el.kind == Kind::None || el.kind == Kind::Straight || el.kind == Kind::Nurbs)
        return {};
    std::vector<tagDVT2D> feet(2);
    for (int mode = 0; mode < 2; ++mode)
        EllipseFootPoint(el.shape, el.start, a, b, feet[static_cast<size_t>(mode)], mode);
    return feet;
}

std::optional<tagDVT2D> TangentPointsFromPoint(tagDVT2D p, tagDVT2D pick, const CKRsVt& e)
{
    const Element el(e);
    if (el.kind != Kind::Circle && el.kind != Kind::Ellipse)
        return std::nullopt;
    // No line through the centre touches the curve, so there is nothing to search for.
    if (SameWithin(p, el.shape.c, 1e-6))
        return std::nullopt;
    tagDVT2D q0 = pick;
    (void)e.ProjectPoint(pick, q0); // without a foot the search starts at the pick
    tagDVT2D t;
    if (!TangentSearch(p, q0, e, t))
        return std::nullopt;
    return t;
}

int TangentPointFromStart(tagDVT2D t, tagDVT2D start, const CKRsVt& e, tagDVT2D& out)
{
    const Element el(e);
    if (el.kind == Kind::Straight) {
        tagDVT2D f;
        // For a straight element the result is the foot of the perpendicular from t; a point
        // already on the line has none and gives 0, with out untouched.
        if (DistanceToLine(el.s, el.e, t, f) < 1e-6)
            return 0;
        out = f;
        return 1;
    }
    if (el.kind != Kind::Circle && el.kind != Kind::Ellipse)
        return 0;
    if (SameWithin(t, el.shape.c, 1e-6))
        return 0;
    return TangentSearch(t, start, e, out);
}

std::optional<tagDVT2D> NurbsFootPoint(tagDVT2D p, tagDVT2D pick, const CKRVNurbs& curve)
{
    tagDVT2D q = pick;
    const CKRsVt* who = nullptr;
    double d2 = 0;
    curve.NearestPoint(pick, who, q, d2);
    for (int i = 0; i < 20; ++i) {
        const double e = VectorLength(p - q);
        if (e < 1e-200)
            return std::nullopt;
        const tagDVT2D n = Turn90((1.0 / e) * (p - q));
        const tagDVT2D a = q + 1000.0 * n;
        tagDVT2D next;
        if (curve.ControlCount() == 2) {
            ProjectPointOnLine(a, curve.controlPoints[0], curve.controlPoints[1], next);
        } else {
            // This search needs just the direction n and the fixed hint pick; the distant point a
            // serves the two-point curve above and the final step below.
            const NurbsSampleTable& t = SampleTable(curve);
            if (t.entries.empty() ||
                !FindDirectionTangentPoint(static_cast<int32_t>(t.entries.size()), t.entries.data(),
                                           pick, n, next))
                return std::nullopt;
        }
        const bool settled = SameWithin(next, q, 1e-8);
        q = next;
        // If Q settles on P, a second point of the tangent is returned instead: a − q is about
        // 1000 long, so it lies 10 units along the chord direction.
        if (settled)
            return SameWithin(q, p, 1e-8) ? q + 0.01 * Turn90(a - q) : q;
    }
    return std::nullopt;
}
