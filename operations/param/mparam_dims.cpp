// The dimensions among the influence records follow the shift: their
// recorded points move, the points that depend on them follow so that the
// dimension stays one of its kind, and the value text is made again.
#include <cmath>

#include "document/fs_doc.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/group/group.h"
#include "geometry/angles.h"
#include "geometry/units.h"
#include "operations/param/op_mparam.h"

namespace {

// Points of a linear dimension handled as one array starting at m_ptDef1. The indices used below,
// and the keys of the influence records, count from there.
constexpr int kLinearPoints = 13;
constexpr int kAngularPoints = 11;

double Dot2(tagDVT2D a, tagDVT2D b)
{
    return a.x * b.x + a.y * b.y;
}
// Positive when b lies from a in the sense +x towards +y: (1,0) and (0,1) give 1, swapped they
// give -1.
double Cross(tagDVT2D a, tagDVT2D b)
{
    return a.x * b.y - a.y * b.x;
}
double Len(tagDVT2D a)
{
    return std::hypot(a.x, a.y);
}
double Len2(tagDVT2D a)
{
    return a.x * a.x + a.y * a.y;
}
// A vector without length comes back as (0,0), so nothing is divided by zero.
tagDVT2D UnitOf(tagDVT2D a)
{
    const double l = Len(a);
    return l > 0 ? tagDVT2D{a.x / l, a.y / l} : tagDVT2D{};
}
// |sin| of the angle between a and b; 0 when either has no length.
double AbsSin(tagDVT2D a, tagDVT2D b)
{
    const double l = Len(a) * Len(b);
    return l > 0 ? std::fabs(Cross(a, b)) / l : 0;
}
// p turned about c by `angle` in the sense ArcSweepAngle counts (from +x
// towards +y of the sheet's coordinates).
tagDVT2D TurnAbout(tagDVT2D p, tagDVT2D c, double angle)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    const tagDVT2D v = p - c;
    return {c.x + v.x * cs - v.y * sn, c.y + v.x * sn + v.y * cs};
}
// The foot of p on the line through a with direction d.
tagDVT2D Foot(tagDVT2D p, tagDVT2D a, tagDVT2D d)
{
    const double l2 = Len2(d);
    // Written as a negation so that a NaN length also falls back to a.
    if (!(l2 > 0))
        return a;
    return a + (Dot2(p - a, d) / l2) * d;
}

} // namespace

int VCKOpMParam::SetDimensionPoints(CKRVDim& dim, const tagDVT2D* points, int flag)
{
    CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    // Must be read before the new points go in; the text is remade with the old value as
    // reference.
    const double before = dim.GetMeasuredValue(0);
    const int ok = dim.SetDefiningPoints(root, points, flag);
    // A frozen text, or points that were refused, leave the wording alone; so does an empty result
    // below.
    if (ok && !dim.IsTextFrozen()) {
        // An angular value is passed as measured, the others converted from millimetres to the
        // dimension's unit.
        const double old = dim.IsAngularKind() ? before : MmToUnit(dim.m_nUnit, before);
        const std::u16string text = dim.FormatMeasuredText(dim.m_strText, old);
        if (!text.empty()) {
            dim.m_strText = text;
            (void)dim.SyncSelWithText(root, 0);
        }
    }
    // The scope object has to live across GetExtent, which runs even when the points were refused.
    DimRebuildScope rebuilding;
    dim.GetExtent(nullptr, root);
    return ok;
}

// P keeps the points as they were, Q takes the moved ones. Q is set from P + shift_, not from
// itself, so several records for one point still move it once.
int VCKOpMParam::MoveLinearDim(const InfluenceRecord& record)
{
    auto& dim = static_cast<CKRVDiml&>(*record.entity);
    const int32_t kind = dim.m_nDimStyle;
    const bool ordinate = kind == 3 || kind == 4;
    tagDVT2D P[kLinearPoints], Q[kLinearPoints];
    for (int i = 0; i < kLinearPoints; ++i)
        P[i] = Q[i] = (&dim.m_ptDef1)[i];
    bool recorded[kLinearPoints] = {};
    for (const InfluencePoint& p : record.points)
        if (p.key >= 0 && p.key < kLinearPoints)
            recorded[p.key] = true;

    // Taken before anything moves: this is the old direction that the realignment restores or
    // turns from.
    const tagDVT2D d = ordinate && kind != 6 ? Q[11] - Q[3] : Q[3] - Q[2];
    // True when both ends of the dimension line stand off their measured points by the same
    // vector.
    const bool offset = kind != 6 && SameWithin(Q[2] - Q[0], Q[3] - Q[1], 1e-6);
    const tagDVT2D m = MarkDirection();
    double test = 0;
    // Near 0 when d is perpendicular to the mark direction: d = (10,0) and m = (0,5) give 0, m =
    // (3,4) gives 30 / 50 = 0.6. Without a usable d, the line from point 1 to point 3 stands in
    // for the normal, hence the sine.
    if (Len(d) < 1e-6)
        test = AbsSin(Q[3] - Q[1], m);
    else
        test = std::fabs(Dot2(d, m)) / (Len(d) * Len(m));

    if (test >= 1e-5) {
        (void)RealignLinearDim(P, Q, recorded, d, offset, kind);
    } else if (kind != 6) {
        // The shift runs across the measuring direction: points move in groups.
        if (recorded[0] || recorded[6])
            Q[0] = P[0] + shift_;
        if (recorded[1] || recorded[7])
            Q[1] = P[1] + shift_;
        const bool line = recorded[2] || recorded[3] || recorded[4] || recorded[5] || recorded[8] ||
                          recorded[9] || recorded[11];
        if (line) {
            for (int i = 2; i <= 5; ++i)
                Q[i] = P[i] + shift_;
            if (kind == 2 || ordinate)
                Q[11] = P[11] + shift_;
        }
    }

    // Squared lengths: 1e-12 means points closer than 1e-6.
    const bool degenerate = ordinate ? Len2(Q[3] - Q[11]) < 1e-12 || Len2(Q[1] - Q[0]) < 1e-12
                                     : Len2(Q[2] - Q[3]) < 1e-12;
    if (degenerate) {
        // Kind 0 keeps its old points here; the other kinds take the collapsed ones, yet the
        // result is still 0.
        if (kind != 0)
            (void)SetDimensionPoints(dim, Q, 0);
        return 0;
    }
    return SetDimensionPoints(dim, Q, 0) ? 1 : 0;
}

// Shifts the even points, the odd points or both, as recorded, then corrects the side that stayed
// so the dimension line fits again. P and d must describe the state before the shift.
int VCKOpMParam::RealignLinearDim(const tagDVT2D* P, tagDVT2D* Q, const bool* recorded, tagDVT2D d,
                                  bool offset, int32_t kind)
{
    const bool ordinate = kind == 3 || kind == 4;
    const bool even = recorded[0] || recorded[2] || recorded[4] || recorded[6] || recorded[8];
    const bool odd = recorded[1] || recorded[3] || recorded[5] || recorded[7] || recorded[9];
    const bool follows = even && ordinate && SameWithin(P[11], P[2], 1e-6);
    if (even)
        for (int i = 0; i <= 8; i += 2)
            Q[i] = P[i] + shift_;
    if (odd)
        for (int i = 1; i <= 9; i += 2)
            Q[i] = P[i] + shift_;
    if (kind == 2 || follows)
        Q[11] = P[11] + shift_;

    tagDVT2D n = Q[3] - Q[2];
    if (ordinate) {
        n = Q[11] - Q[3];
        if (n.x * d.y - n.y * d.x < 1e-6)
            n = Q[3] - Q[2];
    }
    // Still parallel to the old direction, so the plain shift is enough: d = (10,0) with point 3
    // shifted by (3,0) gives n = (13,0).
    if (kind == 6 || AbsSin(n, d) < 1e-6)
        return 1;

    if (offset) {
        // The dimension line keeps its distance: the offsets of the moved side
        // and of the fixed side turn with the measured pair.
        const bool firstFixed = !even;
        const tagDVT2D fixed = firstFixed ? P[0] : P[1];
        const tagDVT2D from = firstFixed ? P[1] : P[0];
        const tagDVT2D to = firstFixed ? Q[1] : Q[0];
        // With point 0 fixed at (0,0) and point 1 going from (10,0) to (10,10), the angle is 45°.
        // An offset (0,5) becomes about (-3.54,3.54), added to each measured point's new place;
        // this replaces the plain shift of points 2 to 5.
        const double angle = ArcSweepAngle(fixed, from, to);
        Q[2] = TurnAbout(P[2], P[0], angle) - P[0] + Q[0];
        Q[3] = TurnAbout(P[3], P[1], angle) - P[1] + Q[1];
        Q[4] = TurnAbout(P[4], P[0], angle) - P[0] + Q[0];
        Q[5] = TurnAbout(P[5], P[1], angle) - P[1] + Q[1];
    } else if (ordinate && follows) {
        // The step across d from the line through point 3 to point 11. For d = (10,0), Q[3] =
        // (0,5) and Q[11] = (10,8) it is (0,3), which lifts point 3 to (0,8).
        const tagDVT2D t = Q[11] - Foot(Q[11], Q[3], d);
        if (!even) {
            Q[2] = Q[2] + t;
            Q[4] = Q[4] + t;
        }
        if (!odd) {
            Q[3] = Q[3] + t;
            Q[5] = Q[5] + t;
        }
    } else {
        // a and end belong to the side that stayed, b to the moved one. Point a slides only across
        // d until level with b: d = (10,0), Q[4] = (2,8) and Q[5] = (10,5) give (10,8), and end
        // follows by (0,3).
        const int a = even ? 5 : 4, b = even ? 4 : 5, end = even ? 3 : 2;
        const tagDVT2D normal{-d.y, d.x};
        const tagDVT2D moved = Foot(Q[b], Q[a], normal);
        const tagDVT2D delta = moved - Q[a];
        Q[a] = moved;
        Q[end] = Q[end] + delta;
        if (ordinate)
            Q[11] = Q[11] + delta;
    }
    return 1;
}

int VCKOpMParam::MoveRadialDim(const InfluenceRecord& record)
{
    auto& dim = static_cast<CKRVDim&>(*record.entity);
    int32_t count = 0;
    const tagDVT2D* returned = dim.GetTextStyle(count, nullptr, nullptr);
    if (count < 4)
        return -1;
    // A copy, so the early return below leaves the dimension untouched.
    std::vector<tagDVT2D> w(returned, returned + count);
    for (tagDVT2D& p : w)
        p = p + shift_;
    if (SameWithin(w[0], w[1], 1e-6))
        return -1;
    if (dim.GetType() == kTypeDimRadius) {
        auto& r = static_cast<CKRVDimr&>(dim);
        // Saved before the next line puts the unshifted text point into the same slot.
        r.m_ptArcExtStart = w[3];
        w[3] = r.m_ptText;
    } else {
        auto& dd = static_cast<CKRVDimd&>(dim);
        dd.m_ptArcExtStart = w[size_t(count) - 2];
        dd.m_ptArcExtStart2 = w[size_t(count) - 1];
        w[size_t(count) - 1] = (&dd.m_ptCentre)[count - 1];
    }
    return SetDimensionPoints(dim, w.data(), 1);
}

int VCKOpMParam::MoveDiameterDim(const InfluenceRecord& record)
{
    return MoveRadialDim(record);
}

int VCKOpMParam::MoveRadiusDim(const InfluenceRecord& record)
{
    return MoveRadialDim(record);
}

int VCKOpMParam::MoveAngularDim(const InfluenceRecord& record)
{
    auto& dim = static_cast<CKRVDima&>(*record.entity);
    tagDVT2D R[kAngularPoints], N[kAngularPoints];
    for (int i = 0; i < kAngularPoints; ++i)
        R[i] = N[i] = (&dim.m_ptVertex)[i];
    // Keys are grouped by parity: 0 moves the vertex, odd keys up to 7 point 1, even keys from 2
    // to 8 point 2. Keys 1 and 5 together still shift point 1 once.
    for (const InfluencePoint& p : record.points) {
        if (p.key == 0)
            N[0] = R[0] + shift_;
        else if (p.key % 2 == 1 && p.key <= 7)
            N[1] = R[1] + shift_;
        else if (p.key % 2 == 0 && p.key >= 2 && p.key <= 8)
            N[2] = R[2] + shift_;
    }
    return RebuildAngularArc(dim, R, N);
}

int VCKOpMParam::RebuildAngularArc(CKRVDim& dim, const tagDVT2D* R, tagDVT2D* N)
{
    const tagDVT2D moved = N[0] - R[0];
    // All three points moved alike, so the whole dimension is carried along rigidly.
    if (SameWithin(N[1] - R[1], moved, 1e-6) && SameWithin(N[2] - R[2], moved, 1e-6)) {
        for (int i = 3; i < kAngularPoints; ++i)
            N[i] = R[i] + moved;
        return SetDimensionPoints(dim, N, 1);
    }
    const double sweep = ArcSweepAngle(R[0], R[4], R[3]);
    const tagDVT2D middle = TurnAbout(R[3], R[0], -sweep / 2); // halfway back to R4
    // The new arc passes through the middle of the old one. With the vertex at (0,0) and ends
    // (5,0) and (0,5), the middle is about (3.54,3.54); a vertex moved to (-3,0) gives r of about
    // 7.43.
    double r = Len(N[0] - middle);
    if (r < 1e-6 || SameWithin(N[0], N[1], 1e-6))
        return -1;
    if (SameWithin(N[0], N[2], 1e-6))
        return 0;
    // The old arc end lay on the arm's extension behind the vertex. A negative r keeps it there:
    // for an arm towards (-10,0) and r = -5, point 3 lands at (5,0).
    if (!SameWithin(UnitOf(R[1] - R[0]), UnitOf(R[3] - R[0]), 1e-6))
        r = -r;
    N[3] = N[0] + r * UnitOf(N[1] - N[0]);
    N[4] = N[0] + r * UnitOf(N[2] - N[0]);
    if (SameWithin(N[3], N[0], 1e-6) || SameWithin(N[4], N[0], 1e-6))
        return -1;
    return SetDimensionPoints(dim, N, 1);
}
