/*
 * Finds a common tangent by alternating between the two elements: each in turn yields its point
 * whose tangent runs along the current chord, and the chord is rebuilt from it. CommonTangentLines
 * drives this through Step, which searches a spline by tangent direction and other elements by the
 * foot of a distant point. When both points fall together the chord has no direction, so
 * TangentAtTouchingPoint is tried instead.
 */
#include "entities/trace/tangent_lines.h"

#include <cmath>

#include "entities/conic_frame.h"
#include "entities/nurbs.h"
#include "entities/trace/foot_points.h"
#include "geometry/angles.h"
#include "geometry/lines.h"
#include "geometry/nurbs_samples.h"
#include "geometry/vectors.h"

namespace {

tagDVT2D Turn90(tagDVT2D v)
{
    return {-v.y, v.x};
}

// The point of a spline where its tangent is perpendicular to n, nearest
// the pick; a straight two-point spline gives the foot of T + 1000·n.
int NurbsTangentPoint(const CKRVNurbs& c, tagDVT2D t, tagDVT2D n, tagDVT2D pick, tagDVT2D& out)
{
    if (c.ControlCount() == 2)
        return ProjectPointOnLine(t + 1000.0 * n, c.controlPoints[0], c.controlPoints[1], out);
    const NurbsSampleTable& table = SampleTable(c);
    if (table.entries.empty())
        return 0;
    return FindDirectionTangentPoint(static_cast<int32_t>(table.entries.size()),
                                     table.entries.data(), pick, n, out);
}

// One step on element e: its touching point seen from `self` towards `other`.
int Step(const CKRsVt& e, const FootChoice& choice, tagDVT2D self, tagDVT2D other, tagDVT2D pick,
         tagDVT2D& out)
{
    if (e.GetType() == kTypeNurbs) {
        const double l = VectorLength(other - self);
        const tagDVT2D n = Turn90(l < 1e-200 ? tagDVT2D{} : (1.0 / l) * (other - self));
        return NurbsTangentPoint(static_cast<const CKRVNurbs&>(e), self, n, pick, out);
    }
    out = self;
    // The foot of a point far out at right angles to the chord lies where the tangent runs nearly
    // along the chord. On a unit circle about the origin, self (0, 1) and other (10, 1) give the
    // far point (0, 10001), whose near foot is (0, 1) again, so the search has settled.
    return choice.Next(e, self + 1000.0 * Turn90(other - self), self, out);
}

struct Conic {
    tagDVT2D c, start, end;
    double a = 0, b = 0, rot = 0;
    bool ok = false;
    explicit Conic(const CKRsVt& e) { ok = GetConicFrame(e, c, start, end, a, b, rot) != 0; }
    tagDVT2D Local(tagDVT2D p) const { return RotateVector(p - c, -rot); }
    bool Holds(tagDVT2D p) const
    {
        const tagDVT2D l = Local(p);
        return std::fabs(b * b * l.x * l.x + a * a * l.y * l.y - a * a * b * b) < 1e-6;
    }
    tagDVT2D SecondPoint(tagDVT2D p) const
    {
        tagDVT2D s;
        EllipseTangentSecondPoint(Local(p), a, b, s);
        return c + RotateVector(s, rot);
    }
};

} // namespace

int TangentAtTouchingPoint(const CKRsVt& e1, const CKRsVt& e2, tagDVT2D out[2])
{
    const Conic c1(e1), c2(e2);
    if (!c1.ok || !c2.ok)
        return 0;
    // Concentric circles have no single touching point, and a centre has no unique foot on the
    // other circle.
    if (std::fabs(c1.a - c1.b) < 1e-6 && std::fabs(c2.a - c2.b) < 1e-6 &&
        SameWithin(c1.c, c2.c, 1e-6))
        return 0;
    tagDVT2D f0, f1;
    double p;
    // Each centre's nearest point on the other element serves as the hint.
    tagDVT2D h0 = c1.c, h1 = c2.c;
    // Without a foot a hint stays the centre.
    (void)e2.ProjectPoint(c1.c, h0);
    (void)e1.ProjectPoint(c2.c, h1);
    f0 = h0, f1 = h1;
    NearFootOnCurve(e2, c1.c, h0, f0, p);
    NearFootOnCurve(e1, c2.c, h1, f1, p);
    // For a unit circle at (0, 0) and one of radius 2 at (3, 0), each centre's foot on the other
    // is (1, 0), so they touch there.
    if (SameWithin(f0, f1, 1e-6) || c1.Holds(f0)) {
        out[0] = f0;
        out[1] = c1.SecondPoint(f0);
        return 1;
    }
    if (c2.Holds(f1)) {
        out[0] = f1;
        out[1] = c2.SecondPoint(f1);
        return 1;
    }
    return 0;
}

int CommonTangentLines(tagDVT2D k1, tagDVT2D k2, const CKRsVt& e1, const CKRsVt& e2,
                       tagDVT2D out[2])
{
    const bool n1 = e1.GetType() == kTypeNurbs, n2 = e2.GetType() == kTypeNurbs;
    FootChoice c1, c2;
    tagDVT2D t1 = k1, t2 = k2;
    // The far point is built the same way as in Step, so the foot chosen here suits the later
    // rounds.
    if (!n1)
        t1 = c1.Choose(e1, k1 + 1000.0 * Turn90(k2 - k1), k1);
    if (!n2)
        t2 = c2.Choose(e2, k2 + 1000.0 * Turn90(k1 - k2), k2);
    for (int round = 0; round < 20; ++round) {
        tagDVT2D u1, u2;
        // The second step already works from u1, the point just found, not from t1.
        if (!Step(e1, c1, t1, t2, k1, u1) || !Step(e2, c2, t2, u1, k2, u2))
            return 0;
        const bool settled = SameWithin(u1, t1, 1e-6) && SameWithin(u2, t2, 1e-6);
        t1 = u1, t2 = u2;
        if (!settled)
            continue;
        if (!SameWithin(t1, t2, 1e-6)) {
            out[0] = t1, out[1] = t2;
            return 2;
        }
        // The elements touch here: the common tangent at that point.
        if (TangentAtTouchingPoint(e1, e2, out))
            return 2;
        if (n1 || n2) {
            out[0] = t1, out[1] = t2;
            return 2;
        }
        return 0;
    }
    // Touching conics may fail to settle in twenty rounds, so they get a last test.
    return TangentAtTouchingPoint(e1, e2, out) ? 2 : 0;
}
