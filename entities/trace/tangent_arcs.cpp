/*
 * Finds circles that touch lines, circles, ellipses or splines under given radii and points.
 * Simple line and circle pairs are solved directly. The other cases guess a centre from the pick
 * points, find the foot of that centre on each element, build a better centre from the feet and
 * repeat until it settles. The picks also choose between several solutions. A result of 1 means
 * that the outputs are set; 0 means no answer, and TouchingCirclesArc adds -1 for a case it does
 * not decide.
 */
#include "entities/trace/tangent_arcs.h"

#include <cmath>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/conic_frame.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/trace/foot_points.h"
#include "geometry/angles.h"
#include "geometry/circle_intersections.h"
#include "geometry/corners.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"

namespace {

tagDVT2D Turn90(tagDVT2D v)
{
    return {-v.y, v.x};
}
double Cross(tagDVT2D a, tagDVT2D b)
{
    return a.x * b.y - a.y * b.x;
}
tagDVT2D Mid(tagDVT2D a, tagDVT2D b)
{
    return 0.5 * (a + b);
}

bool IsStraight(const CKRsVt& e)
{
    return e.GetType() == kTypeLine || e.GetType() == kTypeCline;
}
bool IsCircular(const CKRsVt& e)
{
    return e.GetType() == kTypeArc || e.GetType() == kTypeCircle;
}
bool IsElliptic(const CKRsVt& e)
{
    return e.GetType() == kTypeOval || e.GetType() == kTypeEarc;
}

void LineOf(const CKRsVt& e, tagDVT2D& s, tagDVT2D& t)
{
    // Anything that is not a kTypeLine is cast to CKRVCline, so callers must have made sure that
    // the element is straight.
    if (e.GetType() == kTypeLine) {
        auto& l = static_cast<const CKRVLine&>(e);
        s = l.start, t = l.end;
    } else {
        auto& l = static_cast<const CKRVCline&>(e);
        s = l.first, t = l.second;
    }
}

// False, nothing written, for an element that is no conic.
bool CircleOf(const CKRsVt& e, tagDVT2D& c, double& r)
{
    tagDVT2D s, t;
    double b, rot;
    // An ellipse passes too, its second length b being dropped, so success here does not prove a
    // circle.
    return GetConicFrame(e, c, s, t, r, b, rot) != 0;
}

// The element's foot seen from a point, by the choice made once.
struct Tangency {
    // Held by reference, so the element must outlive the Tangency. Start must run before Step,
    // because Step begins its search at the foot found last.
    const CKRsVt& e;
    FootChoice choice;
    tagDVT2D foot;
    explicit Tangency(const CKRsVt& x) : e(x) {}
    void Start(tagDVT2D from, tagDVT2D hint)
    {
        if (e.GetType() == kTypeNurbs) {
            // The foot takes the hint first, so that it holds a usable point even when Next finds
            // none.
            foot = hint;
            choice.Next(e, from, hint, foot);
        } else {
            foot = choice.Choose(e, from, hint);
        }
    }
    int Step(tagDVT2D from) { return choice.Next(e, from, foot, foot); }
};

// Radius-point iteration: radius R through P, tangent to e, from the
// circles of radius R through Q and P.
int RadiusPoint(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& e, bool chordCentre,
                bool nurbs, tagDVT2D& centre)
{
    // Splines work with finer limits, both for what counts as zero and for when the centre has
    // settled.
    const double zero = nurbs ? 1e-8 : 1e-6, settle = nurbs ? 1e-6 : 1e-5;
    tagDVT2D c[2];
    const bool ok0 = chordCentre ? ChordCircleCenter(q, p, r, c[0])
                                 : CircleCenterFrom2PointsRadius(r, q, p, c[0]);
    const bool ok1 = chordCentre ? ChordCircleCenter(p, q, r, c[1])
                                 : CircleCenterFrom2PointsRadius(r, p, q, c[1]);
    int starts = 2;
    // Two equal centres mean that P and Q lie 2R apart, the ends of a diameter; that centre is
    // taken without iterating.
    if (ok0 && ok1 && SameWithin(c[0], c[1], nurbs ? 1e-8 : 1e-5)) {
        centre = c[0];
        return 1;
    }
    // No circle of radius R goes through both points, for instance when they are more than 2R
    // apart, so a single run starts from their midpoint.
    if (!ok0 || !ok1) {
        c[0] = Mid(p, q);
        starts = 1;
    }
    tagDVT2D found[2];
    bool done[2] = {false, false};
    for (int i = 0; i < starts; ++i) {
        Tangency t(e);
        t.Start(c[i], q);
        tagDVT2D cc = c[i];
        for (int it = 0; it < 500; ++it) {
            if (!t.Step(cc))
                break;
            const tagDVT2D d = cc - t.foot, w = cc - p;
            // dd lies R from the foot towards the present centre and m lies R from P likewise. The
            // next centre is where the line through dd square to d meets the line through m square
            // to w. A vector too short to give a direction leaves the foot or P itself.
            const tagDVT2D dd =
                VectorLength(d) < zero ? t.foot : t.foot + (r / VectorLength(d)) * d;
            const tagDVT2D m = VectorLength(w) < zero ? p : p + (r / VectorLength(w)) * w;
            const double cr = Cross(d, w);
            // Solves (dd + s * Turn90(d) - m) · w = 0. For the line y = 0, P = (6,2), R = 5 and
            // centre (3,5), d = (0,5), w = (-3,3) and cr = 15; s is about 0.214 and the next
            // centre (1.93, 5), close to the exact (2,5).
            double s = std::fabs(cr) < zero ? 1 : Dot(m - dd, w) / cr;
            // Nearly parallel directions would throw the centre far away; s = 1 makes a moderate
            // sideways step instead, from which the search can go on.
            if (std::fabs(s) > 10000)
                s = 1;
            const tagDVT2D next = dd + s * Turn90(d);
            const bool settled = SameWithin(next, cc, settle);
            cc = next;
            if (settled) {
                found[i] = cc;
                done[i] = true;
                break;
            }
        }
    }
    if (done[0] && done[1]) {
        // With two solutions, the circle that passes nearer to the pick K wins; a tie keeps the
        // first.
        const bool second =
            std::fabs(VectorLength(k - found[1]) - r) < std::fabs(VectorLength(k - found[0]) - r);
        centre = second ? found[1] : found[0];
        return 1;
    }
    for (int i = 0; i < 2; ++i)
        if (done[i]) {
            centre = found[i];
            return 1;
        }
    return 0;
}

double PickScore(tagDVT2D c, tagDVT2D k1, tagDVT2D k2, double r)
{
    // Adds up how far each pick is from the circle: picks 5.2 and 4.9 from the centre with R = 5
    // score 0.3. The lowest score wins.
    return std::fabs(VectorLength(k1 - c) - r) + std::fabs(VectorLength(k2 - c) - r);
}

// Initial centres of the two-element constructions: the chord circles of
// radius R through both picks, or their midpoint.
int TwoStarts(tagDVT2D k1, tagDVT2D k2, double r, tagDVT2D c[2])
{
    // Swapping the points gives the centre on the other side of the chord. Picks 6 apart with R =
    // 5 give centres 4 to either side of it.
    if (ChordCircleCenter(k1, k2, r, c[0]) && ChordCircleCenter(k2, k1, r, c[1]))
        return 2;
    c[0] = Mid(k1, k2);
    return 1;
}

// The two-element iteration; `steps` is the budget shared by the call.
bool TwoElementRun(double r, tagDVT2D start, tagDVT2D k1, tagDVT2D k2, const CKRsVt& e1,
                   const CKRsVt& e2, int& steps, tagDVT2D& out)
{
    Tangency t1(e1), t2(e2);
    t1.Start(start, k1);
    t2.Start(start, k2);
    tagDVT2D c = start;
    while (steps > 0) {
        --steps;
        // Each round needs a foot on both elements; losing either ends the run without a result.
        if (!t1.Step(c) || !t2.Step(c))
            return false;
        const tagDVT2D d1 = c - t1.foot, d2 = c - t2.foot;
        const double l1 = VectorLength(d1), l2 = VectorLength(d2);
        // A centre lying on its foot has no direction, so the factor 0 leaves the foot itself and
        // avoids a division by zero. The step then follows the same two-line crossing as in
        // RadiusPoint, with the second foot in place of P.
        const tagDVT2D dd = t1.foot + (l1 < 1e-200 ? 0.0 : r / l1) * d1;
        const tagDVT2D m2 = t2.foot + (l2 < 1e-200 ? 0.0 : r / l2) * d2;
        const double cr = Cross(d1, d2);
        double s = cr == 0 ? 1 : Dot(m2 - dd, d2) / cr;
        if (std::fabs(s) > 10000)
            s = 1;
        const tagDVT2D next = dd + s * Turn90(d1);
        const bool settled = SameWithin(next, c, 1e-6);
        c = next;
        if (settled) {
            out = c;
            return true;
        }
    }
    return false;
}

int TwoElementIteration(double r, tagDVT2D k1, tagDVT2D k2, const CKRsVt& e1, const CKRsVt& e2,
                        tagDVT2D& centre)
{
    tagDVT2D c[2], found[2];
    const int starts = TwoStarts(k1, k2, r, c);
    bool done[2] = {false, false};
    // All runs draw on these 60 steps. Once they are spent, later runs fail at once, so a start
    // that uses them up leaves nothing for the next.
    int steps = 60;
    for (int i = 0; i < starts; ++i) {
        done[i] = TwoElementRun(r, c[i], k1, k2, e1, e2, steps, found[i]);
        // Exchanging the elements changes the tangent along which the s = 1 step slides, which can
        // free a run that got stuck.
        if (!done[i])
            done[i] = TwoElementRun(r, c[i], k2, k1, e2, e1, steps, found[i]);
    }
    if (done[0] && done[1]) {
        centre =
            PickScore(found[1], k1, k2, r) <= PickScore(found[0], k1, k2, r) ? found[1] : found[0];
        return 1;
    }
    for (int i = 0; i < 2; ++i)
        if (done[i]) {
            centre = found[i];
            return 1;
        }
    return 0;
}

// Distance from p to the element, by its chosen foot with p as hint.
bool OnElement(const CKRsVt& e, tagDVT2D p)
{
    if (IsStraight(e)) {
        tagDVT2D s, t, f;
        LineOf(e, s, t);
        return DistanceToLine(s, t, p, f) < 1e-6;
    }
    FootChoice ch;
    // The point serves as its own hint, so the foot is sought beside it and not on a far part of
    // the curve.
    const tagDVT2D f = ch.Choose(e, p, p);
    return VectorLength(f - p) < 1e-6;
}

enum class TwoPointKind { Circle, Line, Ellipse, Nurbs, Curve };

int TwoPoint(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e, TwoPointKind kind,
             tagDVT2D& centre, double& radius)
{
    // The spline and general-curve constructions refuse nearly collinear
    // points; the others only exactly collinear ones.
    const double collinear =
        kind == TwoPointKind::Nurbs || kind == TwoPointKind::Curve ? 1e-10 : 0.0;
    // When a given point already lies on the element, the circle must touch there. Its centre is
    // then the crossing of the normal at that point with the perpendicular bisector of P1 P2, and
    // no iteration is needed. Splines skip this and always iterate.
    if (kind != TwoPointKind::Nurbs) {
        for (int i = 0; i < 2; ++i) {
            const tagDVT2D pi = i ? p2 : p1, po = i ? p1 : p2;
            if (!OnElement(e, pi))
                continue;
            tagDVT2D normal;
            if (IsStraight(e)) {
                // A circle tangent to a line at one point cannot meet that line again, so two
                // points on it have no solution.
                if (OnElement(e, po))
                    return 0;
                tagDVT2D s, t;
                LineOf(e, s, t);
                normal = Turn90(s - t);
            } else {
                const bool accepted =
                    (kind == TwoPointKind::Circle && IsCircular(e)) ||
                    (kind == TwoPointKind::Ellipse && IsElliptic(e)) ||
                    (kind == TwoPointKind::Curve && (IsCircular(e) || IsElliptic(e)));
                if (OnElement(e, po) || !accepted)
                    return 0;
                tagDVT2D c, s, t;
                double a, b, rot;
                (void)GetConicFrame(e, c, s, t, a, b, rot); // a conic: only those are accepted
                tagDVT2D fc, fi;
                DistanceToLine(p1, p2, c, fc);
                DistanceToLine(p1, p2, pi, fi);
                // For a circle, the centre's foot on P1 P2 falling at pi means that the chord runs
                // along the tangent there; no circle through both points can touch at pi.
                if (SameWithin(fc, fi, 1e-4))
                    return 0;
                FootChoice ch;
                const tagDVT2D x = ch.Choose(e, po, pi);
                // The other point's foot being pi puts that point on the normal at pi, so P1 P2 is
                // a diameter.
                if (SameWithin(x, pi, 1e-4)) {
                    centre = Mid(p1, p2);
                    radius = VectorLength(centre - pi);
                    return 1;
                }
                tagDVT2D from = x, second;
                (void)e.ProjectPoint(x, from); // without a foot the search starts at x
                if (!TangentPointFromStart(pi, from, e, second))
                    return 0;
                normal = Turn90(second - pi);
            }
            const tagDVT2D m = Mid(p1, p2);
            // m and m2 span the bisector. With kind Curve, the line y = 0, P1 = (0,0) and P2 =
            // (4,4), it crosses the normal x = 0 at (0,4), giving radius 4. Without a crossing the
            // midpoint is used.
            const tagDVT2D m2 = m + Turn90(p1 - p2);
            tagDVT2D x;
            const bool hit = kind == TwoPointKind::Curve
                                 ? IntersectLines(m, m2, pi, pi + normal, x) != 0
                                 : IntersectSegments(m, m2, pi, pi + normal, x) != 0;
            centre = hit ? x : m;
            radius = VectorLength(centre - pi);
            return 1;
        }
    }
    tagDVT2D c;
    double r;
    // The first circle goes through both points and the hint; from then on the foot of the latest
    // centre replaces the hint. A third point in line with the other two defines no circle and
    // ends the search.
    if (!CalcCircleCenter3P(p1, p2, t0, c, r, collinear))
        return 0;
    Tangency t(e);
    t.Start(c, t0);
    for (int it = 0; it < 20; ++it) {
        tagDVT2D next;
        double nr;
        if (!CalcCircleCenter3P(p1, p2, t.foot, next, nr, collinear))
            return 0;
        const bool settled = SameWithin(next, c, 1e-4);
        c = next, r = nr;
        // Centre and radius come from the same circle, so they agree. The outputs stay untouched
        // if 20 rounds do not settle.
        if (settled) {
            centre = c;
            radius = r;
            return 1;
        }
        if (!t.Step(c))
            return 0;
    }
    return 0;
}

} // namespace

int ArcRadiusPointTangentCircle(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& e,
                                tagDVT2D& centre)
{
    // P on the circle fixes the touching point, and the new circle is put outside: for a circle of
    // radius 10 about (0,0), q = (10,0) and R = 3 the centre is (13,0). The pick K plays no part
    // in this case.
    if (SameWithin(p, q, 1e-6) && IsCircular(e)) {
        tagDVT2D c;
        double rr;
        (void)CircleOf(e, c, rr); // circular, as tested above
        const double l = VectorLength(q - c);
        if (l < 1e-200)
            return 0;
        centre = c + ((rr + r) / l) * (q - c);
        return 1;
    }
    return RadiusPoint(r, k, p, q, e, true, false, centre);
}

int ArcRadiusPointTangentLine(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& line,
                              tagDVT2D& centre)
{
    tagDVT2D s, t, f;
    LineOf(line, s, t);
    // P on the line leaves two centres, R to either side of it, and K's side is chosen. For the
    // line y = 0, P = (2,0), K = (7,4) and R = 3 the centre is (2,3).
    if (DistanceToLine(s, t, p, f) < 1e-6) {
        tagDVT2D kf;
        if (DistanceToLine(s, t, k, kf) < 1e-6) {
            const tagDVT2D u = NormalizeVector(t - s);
            const tagDVT2D a = p + r * u, b = p - r * u;
            // With K on the line as well, the side must not depend on the line's own direction.
            // The point further right is taken, or the lower one on an upright line, and then
            // turned: a level line gets its circle above, an upright one to the right.
            const tagDVT2D pick =
                std::fabs(a.x - b.x) < 1e-6 ? (a.y < b.y ? a : b) : (a.x > b.x ? a : b);
            centre = p + Turn90(pick - p);
        } else {
            centre = p + r * NormalizeVector(k - kf);
        }
        return 1;
    }
    return RadiusPoint(r, k, p, q, line, false, false, centre);
}

int ArcRadiusPointTangentEllipse(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& e,
                                 tagDVT2D& centre)
{
    if (SameWithin(p, q, 1e-6)) {
        tagDVT2D c, s, t;
        double a, b, rot;
        if (!GetConicFrame(e, c, s, t, a, b, rot))
            return 0;
        tagDVT2D second;
        // The tangent at q is found in the ellipse's own frame, centred and unrotated, and its
        // second point is then turned and moved back.
        EllipseTangentSecondPoint(RotateVector(q - c, -rot), a, b, second);
        second = c + RotateVector(second, rot);
        tagDVT2D x[2];
        // The crossings are the two points R along the tangent from P; turning them by 90° about P
        // gives the two centres on the normal. The one further from the ellipse's centre is
        // outside: with half axes 10 and 5, q = (10,0) and R = 2, that is (12,0) and not (8,0).
        if (!IntersectLineCircle(q, second, p, r, x[0], x[1]))
            return 0;
        const tagDVT2D c0 = p + Turn90(x[0] - p), c1 = p + Turn90(x[1] - p);
        centre = VectorLength(c0 - c) > VectorLength(c1 - c) ? c0 : c1;
        return 1;
    }
    return RadiusPoint(r, k, p, q, e, true, false, centre);
}

int ArcRadiusPointTangentNurbs(double r, tagDVT2D k, tagDVT2D p, tagDVT2D q, const CKRsVt& curve,
                               tagDVT2D& centre)
{
    return RadiusPoint(r, k, p, q, curve, false, true, centre);
}

int FilletLineLine(const CKRsVt& l1, const CKRsVt& l2, tagDVT2D k1, tagDVT2D k2, double r,
                   tagDVT2D& centre)
{
    tagDVT2D a0, a1, b0, b1, x;
    LineOf(l1, a0, a1);
    LineOf(l2, b0, b1);
    const tagDVT2D da = a1 - a0, db = b1 - b0;
    const double la = VectorLength(da), lb = VectorLength(db);
    // Lines without length and lines parallel within 1e-6 of a cosine of 1 are refused, since they
    // have no usable crossing.
    if (la < 1e-200 || lb < 1e-200 || std::fabs(std::fabs(Dot(da, db) / (la * lb)) - 1) < 1e-6)
        return 0;
    if (!IntersectLines(a0, a1, b0, b1, x))
        return 0;
    const tagDVT2D a = k1 - x, b = k2 - x;
    // A pick at the crossing gives no direction, and |b| is a divisor just below.
    if (VectorLength(b) < 1e-20)
        return 0;
    // The bisector of the angle that holds both picks; R over the sine of
    // half that angle along it.
    const tagDVT2D u = a + (VectorLength(a) / VectorLength(b)) * b;
    if (VectorLength(u) < 1e-6 || VectorLength(u) * VectorLength(a) < 1e-20)
        return 0;
    const double s = std::fabs(Cross(u, a)) / (VectorLength(u) * VectorLength(a));
    // For the two axes with picks (4,0) and (0,2) and R = 3, u = (4,4), s is about 0.707 and R / s
    // about 4.24, which puts the centre at (3,3).
    centre = x + (r / s / VectorLength(u)) * u;
    return 1;
}

int FilletLineCircle(const CKRsVt& line, const CKRsVt& circle, tagDVT2D kl, tagDVT2D kc, double r,
                     tagDVT2D& centre)
{
    tagDVT2D s, t, o, f0;
    double rc;
    LineOf(line, s, t);
    if (!CircleOf(circle, o, rc))
        return 0;
    const double h = DistanceToLine(s, t, o, f0);
    // Here the line shifted by R and the circle grown by R can be solved in closed form, and f0 is
    // the point where line and circle touch.
    if (std::fabs(h - rc) < 1e-6) {
        // Tangent line: external to the circle at height R, towards K_C.
        tagDVT2D kf;
        DistanceToLine(f0, o, kc, kf);
        tagDVT2D e = kc - kf;
        double g = VectorLength(e);
        // A pick straight above or below the touching point names no side, so a fixed direction
        // along the line is used; its length is that of f0 - o, the circle's radius.
        if (g < 1e-6) {
            e = Turn90(f0 - o);
            g = rc;
        }
        // The first term brings the centre to height R above the line, the second moves it
        // 2·sqrt(R·rc) along it. For rc = 9 and R = 4 that is 12 along and 5 in height, and 12² +
        // 5² = 13², the square of rc + R.
        centre = o + ((rc - r) / rc) * (f0 - o) + (2 * std::sqrt(r * rc) / g) * e;
        return 1;
    }
    tagDVT2D kf;
    const double g = DistanceToLine(s, t, kc, kf);
    // The circle's pick tells on which side of the line the fillet lies; on the line itself it
    // tells nothing, and g would be a zero divisor.
    if (g < 1e-6)
        return 0;
    const tagDVT2D shift = (r / g) * (kc - kf);
    const tagDVT2D s2 = s + shift, t2 = t + shift;
    const double w = VectorLength(kl - o);
    if (std::fabs(w - rc) < 1e-6)
        return 0;
    tagDVT2D cand[4];
    int n = 0;
    tagDVT2D x[2];
    // The centre is R from the line and rc + R or |rc - R| from the circle's centre. The outer
    // distance is tried when the line's pick lies outside the circle, the inner one in either
    // case, so cand holds at most four points.
    if (w > rc && IntersectLineCircle(s2, t2, o, rc + r, x[0], x[1]))
        cand[n++] = x[0], cand[n++] = x[1];
    if (IntersectLineCircle(s2, t2, o, std::fabs(rc - r), x[0], x[1]))
        cand[n++] = x[0], cand[n++] = x[1];
    if (n == 0)
        return 0;
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (PickScore(cand[i], kc, kl, r) < PickScore(cand[best], kc, kl, r))
            best = i;
    centre = cand[best];
    return 1;
}

int FilletCircleCircle(const CKRsVt& e1, const CKRsVt& e2, tagDVT2D k1, tagDVT2D k2, double r,
                       tagDVT2D& centre)
{
    tagDVT2D c1, c2;
    double r1, r2;
    if (!CircleOf(e1, c1, r1) || !CircleOf(e2, c2, r2))
        return 0;
    tagDVT2D starts[2];
    const int n = TwoStarts(k1, k2, r, starts);
    bool have = false;
    double bestScore = 0;
    for (int i = 0; i < n; ++i) {
        const tagDVT2D x = starts[i];
        auto side = [&](const CKRsVt& e, tagDVT2D c, double rc, tagDVT2D k) {
            tagDVT2D fn = k, ff = k;
            double p;
            const double dn = NearFootOnCurve(e, x, k, fn, p), df = FarFootOnCurve(e, x, k, ff, p);
            // 1 stands for touching from outside, with the centre at rc + R, and -1 for the inner
            // distance |rc - R|. Both the start's place outside the circle and the near foot being
            // closer are needed for 1.
            return VectorLength(x - c) > rc && dn < df ? 1.0 : -1.0;
        };
        const double s1 = side(e1, c1, r1, k1), s2 = side(e2, c2, r2, k2);
        tagDVT2D y[2];
        // Two circles of radius 5 with centres 12 apart, R = 5 and both signs 1 give helper
        // circles of radius 10, which meet 8 to either side of the centre line; the picks decide
        // between them.
        const int m = IntersectCircles(c1, std::fabs(r1 + s1 * r), c2, std::fabs(r2 + s2 * r), y);
        if (m == 0)
            continue;
        tagDVT2D pick = y[0];
        if (m == 2 && PickScore(y[1], k1, k2, r) < PickScore(y[0], k1, k2, r))
            pick = y[1];
        const double score = PickScore(pick, k1, k2, r);
        // The best point over both starts is kept, and centre is left alone when neither start
        // yields one.
        if (!have || score < bestScore) {
            centre = pick;
            bestScore = score;
            have = true;
        }
    }
    return have ? 1 : 0;
}

int ArcRadiusTangentTwoCurves(double r, tagDVT2D k1, tagDVT2D k2, const CKRsVt& e1,
                              const CKRsVt& e2, tagDVT2D& centre)
{
    const bool s1 = IsStraight(e1), s2 = IsStraight(e2), c1 = IsCircular(e1), c2 = IsCircular(e2);
    if (s1 && s2)
        return FilletLineLine(e1, e2, k1, k2, r, centre);
    if (s1 && c2)
        return FilletLineCircle(e1, e2, k1, k2, r, centre);
    if (c1 && s2)
        return FilletLineCircle(e2, e1, k2, k1, r, centre);
    if (c1 && c2)
        return FilletCircleCircle(e1, e2, k1, k2, r, centre);
    auto known = [](const CKRsVt& e) {
        return IsStraight(e) || IsCircular(e) || IsElliptic(e) || e.GetType() == kTypeNurbs;
    };
    // Types outside the known ones are turned away before the iteration asks for feet on them.
    if (!known(e1) || !known(e2))
        return 0;
    return TwoElementIteration(r, k1, k2, e1, e2, centre);
}

int ArcTwoPointsTangentCircle(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                              tagDVT2D& centre, double& radius)
{
    return TwoPoint(p1, p2, t0, e, TwoPointKind::Circle, centre, radius);
}

int ArcTwoPointsTangentLine(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                            tagDVT2D& centre, double& radius)
{
    return TwoPoint(p1, p2, t0, e, TwoPointKind::Line, centre, radius);
}

int ArcTwoPointsTangentEllipse(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                               tagDVT2D& centre, double& radius)
{
    return TwoPoint(p1, p2, t0, e, TwoPointKind::Ellipse, centre, radius);
}

int ArcTwoPointsTangentNurbs(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                             tagDVT2D& centre, double& radius)
{
    return TwoPoint(p1, p2, t0, e, TwoPointKind::Nurbs, centre, radius);
}

int ArcTwoPointsTangentCurve(tagDVT2D p1, tagDVT2D p2, tagDVT2D t0, const CKRsVt& e,
                             tagDVT2D& centre, double& radius)
{
    return TwoPoint(p1, p2, t0, e, TwoPointKind::Curve, centre, radius);
}

int TouchingCirclesArc(tagDVT2D p, const CKRsVt& e1, const CKRsVt& e2, double& radius,
                       tagDVT2D& centre)
{
    tagDVT2D c1, c2;
    double r1, r2;
    if (!CircleOf(e1, c1, r1) || !CircleOf(e2, c2, r2))
        return 0;
    const double m = VectorLength(c2 - c1);
    if (m < 1e-6)
        return 0;
    // With P on the line of centres the case is left to the caller, which goes on when it gets -1
    // but takes 0 or 1 as final.
    if (Cross(c2 - c1, p - c1) == 0)
        return -1;
    const bool on1 = std::fabs(VectorLength(p - c1) - r1) < 1e-6,
               on2 = std::fabs(VectorLength(p - c2) - r2) < 1e-6;
    if (on1 && on2)
        return 0;
    tagDVT2D touch;
    if (std::fabs(m - r1 - r2) < 1e-6)
        touch = c1 + (r1 / m) * (c2 - c1);
    else if (std::fabs(m - std::fabs(r1 - r2)) < 1e-6)
        touch = c1 + (r1 / (r1 - r2)) * (c2 - c1);
    else
        return -1;
    // P on one of the circles: a circle through P and the touching point
    // is tangent to both only by accident; no answer then.
    if (on1 || on2)
        return 0;
    // The touching point and P are taken as the ends of a diameter.
    centre = Mid(touch, p);
    radius = VectorLength(p - centre);
    return 1;
}

int ArcPointTangentTwoCurves(tagDVT2D k1, tagDVT2D k2, tagDVT2D p, const CKRsVt& e1,
                             const CKRsVt& e2, tagDVT2D& centre, double& radius)
{
    tagDVT2D c;
    double r;
    if (!CalcCircleCenter3P(p, k1, k2, c, r, 1e-10))
        return 0;
    Tangency t1(e1), t2(e2);
    t1.Start(c, k1);
    t2.Start(c, k2);
    for (int it = 0; it < 50; ++it) {
        tagDVT2D next;
        double nr;
        // Feet that run together or fall in line with P define no circle. That happens when the
        // elements touch each other, so the loop is left for the cases below instead of giving up.
        if (!CalcCircleCenter3P(p, t1.foot, t2.foot, next, nr, 1e-10))
            break;
        const bool settled = SameWithin(next, c, 1e-6);
        c = next, r = nr;
        if (settled) {
            centre = c;
            radius = r;
            return 1;
        }
        if (!t1.Step(c) || !t2.Step(c))
            break;
    }
    if (e1.GetType() == kTypeNurbs || e2.GetType() == kTypeNurbs)
        return 0;
    // The elements may touch, where the three points degenerate.
    tagDVT2D x;
    const CKRsVt* tangentTo = &e1;
    tagDVT2D start = t2.foot;
    if (IsCircular(e1) && IsCircular(e2)) {
        const int touching = TouchingCirclesArc(p, e1, e2, radius, centre);
        // A negative answer falls through to the general search for a touching point further down.
        if (touching >= 0)
            return touching;
    }
    if ((IsStraight(e1) && IsCircular(e2)) || (IsCircular(e1) && IsStraight(e2))) {
        const CKRsVt& l = IsStraight(e1) ? e1 : e2;
        const CKRsVt& k = IsStraight(e1) ? e2 : e1;
        tagDVT2D s, t, o;
        double rc;
        LineOf(l, s, t);
        (void)CircleOf(k, o, rc); // circular, as tested above
        DistanceToLine(s, t, o, x);
        // The line touches the circle only if the foot of the circle's centre lies on the circle;
        // that foot is then the touching point x.
        if (std::fabs(VectorLength(x - o) - rc) >= 1e-6)
            return 0;
        if (IsStraight(e1))
            start = t1.foot;
    } else if (IsCircular(e1) && (IsCircular(e2) || IsElliptic(e2))) {
        tagDVT2D o;
        double rc, d;
        CircleOf(e1, o, rc);
        x = o;
        // The ellipse's or circle's nearest point to the centre of e1 is the touching point if it
        // also lies on e1.
        NearFootOnCurve(e2, o, k2, x, d);
        if (std::fabs(VectorLength(x - o) - rc) >= 1e-6)
            return 0;
    } else {
        return 0;
    }
    // Both elements share the tangent at x, so a circle through x and P that touches e1 there
    // touches e2 as well. As x lies on e1, the point-on-element branch of TwoPoint normally gives
    // the answer and the start is not used.
    return ArcTwoPointsTangentCurve(x, p, start, *tangentTo, centre, radius);
}

int ArcTangentThreeCurves(tagDVT2D k1, tagDVT2D k2, tagDVT2D k3, const CKRsVt& e1, const CKRsVt& e2,
                          const CKRsVt& e3, tagDVT2D& centre, double& radius)
{
    tagDVT2D c;
    double r;
    // The picks give the first circle, so three picks in one line end the search before it begins.
    if (!CalcCircleCenter3P(k1, k2, k3, c, r))
        return 0;
    Tangency t1(e1), t2(e2), t3(e3);
    t1.Start(c, k1);
    t2.Start(c, k2);
    t3.Start(c, k3);
    for (int it = 0; it < 20; ++it) {
        tagDVT2D next;
        double nr;
        // Each round draws the circle through the three feet and then finds the feet again from
        // its centre. Unlike ArcPointTangentTwoCurves, a degenerate triple or a lost foot ends the
        // call with 0, without a try for touching elements.
        if (!CalcCircleCenter3P(t1.foot, t2.foot, t3.foot, next, nr))
            return 0;
        const bool settled = SameWithin(next, c, 1e-6);
        c = next, r = nr;
        if (settled) {
            centre = c;
            radius = r;
            return 1;
        }
        if (!t1.Step(c) || !t2.Step(c) || !t3.Step(c))
            return 0;
    }
    return 0;
}
