// Geometry of the linear dimension: the measuring line through the feet
// P2, P3 of the definition points, the dimension line P4-P5 at the span
// from it on the side of the placement point, the extension lines with
// their gap and overrun, the text anchor P10 and the text point P12.
//
//   ProjectDefPointsOnLine, OffsetDimensionLine, ResolveOffsetSide,
//   UpdateExtensionLines, RotateExtensionPoints   the steps of a rebuild
//   SetDefiningPoints                             the rebuild itself
//   GetExtent, GetKeyPoints, GetTextPoint, TextStyle, PointLiesOnSegment
//
// The span is signed; which side it means is re-derived on every rebuild
// from the placement point, so a dimension turned or mirrored as a whole
// keeps its line where its points put it.
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_text_place.h"

#include <cmath>

#include "entities/dimensions/dim_vectors.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"

namespace {

using dimvec::Length;
using dimvec::Unit;

// The measuring direction turned to point right (or up when vertical),
// and its left-hand perpendicular.
tagDVT2D RightwardPerpendicular(tagDVT2D e)
{
    // Reversing e first makes the result independent of the order of the ends: (-2, 0) and (2, 0)
    // both give (0, 2), and (0, -3) gives (-3, 0). The length of e is kept, so callers scale the
    // result themselves.
    if (e.x < 0 || (std::fabs(e.x) < 1e-6 && e.y < 0))
        e = -1.0 * e;
    return {-e.y, e.x};
}

// x moved by the gap g toward y, but not past it.
tagDVT2D MoveToward(tagDVT2D x, tagDVT2D y, double g)
{
    const double j = Length(x - y);
    // Coincident points have no direction to divide by, and a zero or negative gap moves nothing.
    // From (0, 0) toward (10, 0) a gap of 2 gives (2, 0), while a gap of 12 stops at (10, 0).
    if (j < 1e-6 || g < 1e-6)
        return x;
    if (j < g)
        return y;
    return x + (g / j) * (y - x);
}

tagDVT2D Foot(tagDVT2D p, tagDVT2D a, tagDVT2D b)
{
    tagDVT2D f = a;
    // On failure f is set back to a, so the result does not depend on what the failed call left in
    // it.
    if (!ProjectPointOnLine(p, a, b, f))
        f = a;
    return f;
}

// v scaled to length o when it has a length to scale.
tagDVT2D ScaledTo(tagDVT2D v, double o)
{
    const double l = Length(v);
    return l > 1e-6 ? (o / l) * v : v;
}

int NormalTextStyle()
{
    // Bits 4 and 5 are read as a two-bit number with bit 5 the higher: 0x10 gives 1, 0x20 gives 2,
    // 0x30 gives 3.
    const uint32_t w = Options().DimSettingsFlags;
    const bool b4 = (w >> 4) & 1u, b5 = (w >> 5) & 1u;
    if (b4 && b5)
        return 3;
    if (b5)
        return 2;
    return b4 ? 1 : 0;
}

int ProgressiveTextStyle()
{
    // A single bit yields 0 or 1, so the TextStyle() > 1 test in GetExtent cannot hold for a
    // progressive dimension.
    return static_cast<int>((Options().DimSettingsFlags >> 6) & 1u);
}

} // namespace

int CKRVDiml::TextStyle() const
{
    return m_nDimStyle == 3 || m_nDimStyle == 4 ? ProgressiveTextStyle() : NormalTextStyle();
}

void ProjectDefPointsOnLine(tagDIML& r, tagDVT2D d, tagDVT2D q)
{
    // The line runs through q along d. Axis-parallel lines copy the coordinate of q, so both feet
    // share it exactly. A zero d also lands here and is treated as vertical.
    if (std::fabs(d.x) < 1e-6) {
        r.m_ptFoot1 = {q.x, r.m_ptDef1.y};
        r.m_ptFoot2 = {q.x, r.m_ptDef2.y};
    } else if (std::fabs(d.y) < 1e-6) {
        r.m_ptFoot1 = {r.m_ptDef1.x, q.y};
        r.m_ptFoot2 = {r.m_ptDef2.x, q.y};
    } else {
        // With d = (3, 4), q = (0, 0) and a definition point (5, 0), u is (0.6, 0.8), the dot
        // product 3 and the foot (1.8, 2.4).
        const tagDVT2D u = Unit(d, 1e-200);
        r.m_ptFoot1 = q + Dot(r.m_ptDef1 - q, u) * u;
        r.m_ptFoot2 = q + Dot(r.m_ptDef2 - q, u) * u;
    }
}

// Settles the sign of the span s and leaves its magnitude alone. kind is 0 for a vertical
// measuring line, 1 for a horizontal and 2 for an oblique one; sine and cosine are written for
// kind 2 and otherwise keep the caller's values. prev points to the span before a style change, or
// is null.
void CKRVDiml::ResolveOffsetSide(int code, int kind, const tagDIML& r, tagDVT2D a, double& s,
                                 double& sine, double& cosine, const double* prev) const
{
    const tagDVT2D p2 = r.m_ptFoot1, p3 = r.m_ptFoot2;
    double m = 0.0;
    if (kind == 2) {
        // kind 2 implies feet that differ in x, so the division has a nonzero divisor. The
        // arctangent keeps the cosine positive, hence the normal (-sine, cosine) points upward and
        // a positive span means above the line, whichever foot comes first.
        m = (p3.y - p2.y) / (p3.x - p2.x);
        const double angle = std::atan(m);
        sine = std::sin(angle);
        cosine = std::cos(angle);
    }
    // Without a previous span the placement point alone decides.
    auto sideOf = [&](tagDVT2D w) {
        // Negative means left of a vertical line and below any other. For a line of slope 1
        // through (0, 0) and w = (3, 1), the line is at height 3 there, 3 > 1, and the span
        // becomes negative.
        bool negative = false;
        if (kind == 0)
            negative = w.x < p2.x;
        else if (kind == 1)
            negative = w.y < p2.y;
        else
            negative = p2.y - m * p2.x + m * w.x > w.y;
        s = negative ? -std::fabs(s) : std::fabs(s);
    };
    if (!prev) {
        sideOf(a);
        return;
    }
    const double p = *prev;
    const tagDVT2D f = Foot(a, p2, p3);
    tagDVT2D u = Unit(a - f, 1e-200);
    tagDVT2D w = a;
    // With the flag set, the side is taken opposite to the placement point: u is reversed and w
    // becomes a point one unit beyond the line.
    if (code <= 2 && (m_dwTextFlags & 0x01)) {
        u = -1.0 * u;
        w = f + u;
    }
    if (kind == 0 || kind == 1) {
        const double uc = kind == 0 ? u.x : u.y;
        const double ac = kind == 0 ? a.x : a.y;
        const double fc = kind == 0 ? p2.x : p2.y;
        const double dc = kind == 0 ? p2.x - r.m_ptDef1.x : p2.y - r.m_ptDef1.y;
        bool flip = false;
        // Code 2 compares the new span with the side directly. From an old span of zero there is
        // no side to keep, so the foot's position relative to the first definition point decides.
        // Otherwise the old span is compared with the placement point: line at x = 10, point at x
        // = 4, old span 5 and new span 8 give (4 - 10) * 5 < 0, so the span becomes -8.
        if (code == 2)
            flip = s * uc < 0;
        else if (p == 0.0 && s != 0.0)
            flip = dc < 0;
        else
            flip = (ac - fc) * p < 0;
        if (flip)
            s = -s;
        return;
    }
    if (code == 2) {
        sideOf(w);
    } else if (code == 3 || code == 4 || code == 6) {
        // The extension points still hold the layout from before this rebuild, as
        // UpdateExtensionLines runs later. If the first extension line did not point along the
        // upward normal, a positive new span is turned to its side.
        const tagDVT2D e = r.m_ptExtEnd1 - r.m_ptExtStart1;
        if (Length(e) > 0) {
            const tagDVT2D v = Unit(e, 1e-200);
            const bool differs = std::fabs(v.x + sine) > 1e-6 || std::fabs(v.y - cosine) > 1e-6;
            if (differs && p >= -1e-6 && s > 0)
                s = -s;
        }
    }
}

// Places the dimension line by shifting the feet along the normal by s. s is a reference to the
// dimension's span in SetDefiningPoints, so the sign found here is stored with the dimension.
void OffsetDimensionLine(const CKRVDiml& dim, int code, tagDIML& r, tagDVT2D a, double& s,
                         const double* prev)
{
    if (code > 18)
        return;
    bool both = true;
    if (code <= 4 || code == 6) {
        r.m_ptLine1 = r.m_ptFoot1;
        r.m_ptLine2 = r.m_ptFoot2;
    } else if (code == 5 || code == 18) {
        // These two codes offset a single point, taken from the second foot; m_ptLine2 is filled
        // by UpdateExtensionLines with a different role.
        r.m_ptLine1 = r.m_ptFoot2;
        both = false;
    } else {
        return;
    }
    // With no span the line stays on the feet, and the sign of s is not examined.
    if (std::fabs(s) < 1e-6)
        return;
    const tagDVT2D p2 = r.m_ptFoot1, p3 = r.m_ptFoot2;
    // The x test comes first, so coinciding feet count as a vertical line and the slope is not
    // computed for them.
    const int kind = std::fabs(p3.x - p2.x) < 1e-6 ? 0 : std::fabs(p3.y - p2.y) < 1e-6 ? 1 : 2;
    double sine = 0.0, cosine = 1.0;
    dim.ResolveOffsetSide(code, kind, r, a, s, sine, cosine, prev);
    auto moved = [&](tagDVT2D foot) -> tagDVT2D {
        if (kind == 0)
            return {foot.x + s, foot.y};
        if (kind == 1)
            return {foot.x, foot.y + s};
        // For a line rising at 45 degrees and a span of 2, the shift is about (-1.414, 1.414).
        return foot + s * tagDVT2D{-sine, cosine};
    };
    if (both) {
        r.m_ptLine1 = moved(p2);
        r.m_ptLine2 = moved(p3);
    } else {
        r.m_ptLine1 = moved(p3);
    }
}

// Derives the extension lines, midpoint and text position from the definition points and the
// dimension line, so OffsetDimensionLine must have run before. Overruns without a direction of
// their own are deferred until both sides have been tried.
void CKRVDiml::UpdateExtensionLines()
{
    const int code = m_nDimStyle;
    const bool progressive = code == 3 || code == 4;
    const double g = m_dGap, o = m_dOverrun;
    // With a real span the line point shows the side of the overrun. At zero span it would
    // coincide with the foot, so the old end is kept as the direction for a deferred overrun.
    if (std::fabs(m_dSpan) > 1e-6 && code != 5 && code != 18)
        m_ptExtEnd2 = m_ptLine2;
    // Saved before the midpoint is replaced; the shift between the two carries displaced text
    // along.
    const tagDVT2D oldMid = m_ptLineMid;

    if (code == 5 || code == 18) {
        const double j = Length(m_ptDef2 - m_ptLine1);
        // For codes 5 and 18 the single extension line runs from m_ptLine2, after the gap, to
        // m_ptExtStart1, past the dimension line.
        m_ptLine2 = MoveToward(m_ptDef2, m_ptLine1, g);
        if (o >= 1e-6) {
            if (j <= 1e-6) {
                const tagDVT2D n = RightwardPerpendicular(m_ptFoot2 - m_ptFoot1);
                // If the feet coincide as well, no direction exists and m_ptExtStart1 keeps its
                // former value.
                if (Length(n) > 1e-6)
                    m_ptExtStart1 = m_ptLine1 + (o / Length(n)) * n;
            } else {
                m_ptExtStart1 = m_ptLine1 + (o / j) * (m_ptLine1 - m_ptDef2);
            }
        } else {
            m_ptExtStart1 = m_ptLine1;
        }
        // The far end of the dimension line is m_ptLine1 shifted by the distance between the feet:
        // feet (0, 0) and (10, 0) with m_ptLine1 at (10, 5) give (0, 5). The return leaves
        // midpoint and text untouched.
        m_ptExtEnd1 = m_ptLine1 - m_ptFoot2 + m_ptFoot1;
        return;
    }

    bool defer1 = false, defer2 = false;
    // Definition point (0, 0), line point (0, 10), gap 1 and overrun 2 give an extension line from
    // (0, 1) to (0, 12).
    const double j1 = Length(m_ptDef1 - m_ptLine1);
    m_ptExtStart1 = MoveToward(m_ptDef1, m_ptLine1, g);
    if (o >= 1e-6) {
        if (j1 <= 1e-6)
            defer1 = true;
        else
            m_ptExtEnd1 = m_ptLine1 + (o / j1) * (m_ptLine1 - m_ptDef1);
    } else {
        m_ptExtEnd1 = m_ptLine1;
    }
    const double j2 = Length(m_ptDef2 - m_ptLine2);
    m_ptExtStart2 = MoveToward(m_ptDef2, m_ptLine2, g);
    if (o >= 1e-6) {
        if (j2 <= 1e-6)
            defer2 = true;
        else
            m_ptExtEnd2 = m_ptLine2 + (o / j2) * (m_ptLine2 - m_ptDef2);
    } else {
        m_ptExtEnd2 = m_ptLine2;
    }

    // A definition point on the dimension line has no direction of its
    // own: a progressive dimension takes the second extension line's, the
    // others the other line's or the measuring line's perpendicular.
    auto progressiveOverrun = [&]() {
        tagDVT2D v = m_ptExtEnd2 - Foot(m_ptExtEnd2, m_ptFoot1, m_ptFoot2);
        if (Length(v) < 1e-6 || std::fabs(o) <= 1e-6)
            v = RightwardPerpendicular(m_ptLine2 - m_ptLine1);
        return ScaledTo(v, o);
    };
    // Both ends share one vector, so the two overruns stay parallel and on the same side.
    if (defer1 && defer2) {
        tagDVT2D v;
        if (progressive && Length(m_ptExtEnd2 - Foot(m_ptExtEnd2, m_ptFoot1, m_ptFoot2)) > 1e-6)
            v = m_ptExtEnd2 - Foot(m_ptExtEnd2, m_ptFoot1, m_ptFoot2);
        else
            v = RightwardPerpendicular(m_ptFoot2 - m_ptFoot1);
        v = ScaledTo(v, o);
        m_ptExtEnd1 = m_ptLine1 + v;
        m_ptExtEnd2 = m_ptLine2 + v;
    } else if (defer1) {
        tagDVT2D v;
        if (progressive) {
            v = progressiveOverrun();
            m_ptExtStart1 = m_ptLine1;
        } else {
            // The second overrun is complete by now and already has the length o, so it is copied
            // without scaling.
            v = m_ptExtEnd2 - m_ptLine2;
        }
        m_ptExtEnd1 = m_ptLine1 + v;
    } else if (defer2) {
        tagDVT2D v;
        if (progressive) {
            v = progressiveOverrun();
            m_ptExtStart2 = m_ptLine2;
        } else {
            v = m_ptExtEnd1 - m_ptLine1;
        }
        m_ptExtEnd2 = m_ptLine2 + v;
    }

    m_ptLineMid = progressive ? m_ptLine2 : 0.5 * (m_ptLine1 + m_ptLine2);
    // Text modes 0 and 1 sit on the midpoint. Other modes keep their distance from it: if the
    // midpoint goes from (5, 10) to (5, 14), text at (8, 10) goes to (8, 14). Progressive
    // dimensions override this below.
    if (m_nTextPos < 2)
        m_ptText = m_ptLineMid;
    else
        m_ptText = m_ptText + (m_ptLineMid - oldMid);
    if (code == 0 || code == 1 || code == 6)
        m_ptOrigin = m_ptLineMid;
    if (progressive)
        m_ptText = m_ptLineMid;
}

// Turns the feet, line and extension points by a radians, each group about its own definition
// point, which stays put. Calling it with -a and then a restores the layout, which is how the
// slant of code 6 is removed and put back.
void RotateExtensionPoints(tagDIML& r, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    auto turn = [&](tagDVT2D& p, tagDVT2D centre) {
        const tagDVT2D v = p - centre;
        p = centre + tagDVT2D{c * v.x - s * v.y, s * v.x + c * v.y};
    };
    turn(r.m_ptFoot1, r.m_ptDef1);
    turn(r.m_ptLine1, r.m_ptDef1);
    turn(r.m_ptExtStart1, r.m_ptDef1);
    turn(r.m_ptExtEnd1, r.m_ptDef1);
    turn(r.m_ptFoot2, r.m_ptDef2);
    turn(r.m_ptLine2, r.m_ptDef2);
    turn(r.m_ptExtStart2, r.m_ptDef2);
    turn(r.m_ptExtEnd2, r.m_ptDef2);
    r.m_ptLineMid = 0.5 * (r.m_ptLine1 + r.m_ptLine2);
}

int PointLiesOnSegment(tagDVT2D s1, tagDVT2D s2, tagDVT2D x)
{
    auto within = [](double v, double a, double b) {
        return v >= std::fmin(a, b) && v <= std::fmax(a, b);
    };
    // Axis-parallel segments are tested on their own coordinate. The distance from the line has a
    // tolerance of 1e-6, whereas the range between the ends is exact and includes both ends.
    if (std::fabs(s1.x - s2.x) < 1e-6) {
        if (std::fabs(s1.x - x.x) > 1e-6)
            return 0;
        return within(x.y, s1.y, s2.y) ? 1 : 0;
    }
    if (std::fabs(s1.y - s2.y) < 1e-6) {
        if (std::fabs(s1.y - x.y) > 1e-6)
            return 0;
        return within(x.x, s1.x, s2.x) ? 1 : 0;
    }
    if (Length(x - Foot(x, s1, s2)) > 1e-6 || !within(x.x, s1.x, s2.x))
        return 0;
    return within(x.y, s1.y, s2.y) ? 1 : 0;
}

// Rebuilds the dimension from twelve points in record order. Null, or the record's own points,
// means a rebuild in place. With keep zero, the caller's line points and origin are compared with
// the stored ones to find which was moved.
int CKRVDiml::SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int keep)
{
    tagDIML& r = *this;
    const bool own = !points || points == &m_ptDef1;
    // A caller's array is copied first: it may alias nothing of the record
    // once the record starts to change.
    tagDVT2D s[12];
    // The point members are read as one array starting at m_ptDef1, so their order and contiguity
    // matter. A caller must supply at least twelve points.
    const tagDVT2D* src = own ? &m_ptDef1 : points;
    for (int i = 0; i < 12; ++i)
        s[i] = src[i];
    if (own)
        keep = 1;
    const tagDVT2D old4 = m_ptLine1, old5 = m_ptLine2;
    const int code = m_nDimStyle;

    tagDVT2D d = m_ptFoot2 - m_ptFoot1;
    bool refresh = false;
    if (keep || code == 6) {
        d = s[3] - s[2];
        refresh = true;
    } else if (SameWithin(m_ptFoot1 - m_ptDef1, m_ptFoot2 - m_ptDef2, 1e-6)) {
        const tagDVT2D nd = s[3] - s[2];
        // Equal foot offsets mean the measuring line runs parallel to the definition points, so it
        // may follow their new direction. A nonzero cross product shows a real turn: (4, 3)
        // against (5, 0) gives 15. In other cases the old direction stays.
        if (std::fabs(nd.x * d.y - nd.y * d.x) >= 1e-6) {
            d = nd;
            refresh = true;
        }
    }

    if (code == 6) {
        // The old slant is taken off before the side and offset are worked out, and put back after
        // UpdateExtensionLines.
        RotateExtensionPoints(r, -m_dSlantAngle);
        // The record's own points are read back turned, as the placement
        // point below must be.
        if (own)
            for (int i = 0; i < 12; ++i)
                s[i] = (&m_ptDef1)[i];
    }
    if (!own) {
        m_ptDef1 = s[0];
        m_ptDef2 = s[1];
        m_ptFoot1 = s[2];
        m_ptFoot2 = s[3];
    }

    tagDVT2D a = s[5];
    if (!keep) {
        // Each comparison must come before its assignment. A moved line point becomes the
        // placement point; if both moved, the second wins, and for code 2 the origin overrides
        // either.
        if (!SameWithin(s[4], m_ptLine1, 1e-6))
            a = s[4];
        m_ptLine1 = s[4];
        if (!SameWithin(s[5], m_ptLine2, 1e-6))
            a = s[5];
        m_ptLine2 = s[5];
        if ((code == 3 || code == 4) && !SameWithin(s[11], m_ptOrigin, 1e-6))
            m_ptOrigin = s[11];
        if (code == 2) {
            m_ptOrigin = s[11];
            a = s[11];
        }
    } else if (code == 2) {
        a = s[11];
    }

    // The order is fixed: feet first, then the line offset from them, then the extension lines
    // that end on it. The previous span is dropped after one use, so later rebuilds go by the
    // placement point alone.
    ProjectDefPointsOnLine(r, d, m_ptFoot1);
    OffsetDimensionLine(*this, code, r, a, m_dSpan, m_pPrevSpan.get());
    m_pPrevSpan.reset();
    UpdateExtensionLines();

    if (code == 6) {
        RotateExtensionPoints(r, m_dSlantAngle);
        SetTextDirections(m_ptFoot1, m_ptFoot2);
    } else if (refresh) {
        SetTextDirections(m_ptFoot1, m_ptFoot2);
    }
    if (!own && (m_nTextPos == 4 || m_nTextPos == 5)) {
        const tagDVT2D oldEnds[2] = {old4, old5};
        const tagDVT2D newEnds[2] = {m_ptLine1, m_ptLine2};
        RotateOutsideTextOffset(m_nTextPos, m_dExtra2, m_dExtra1, m_nAnchor, oldEnds, newEnds,
                                m_vTextDir);
    }
    UpdateTextPlacement(doc);
    // Taken last, so that it includes a slant that was put back.
    m_vExtDir = Unit(m_ptExtEnd1 - m_ptExtStart1, 1e-200);
    return 1;
}

void CKRVDiml::SetTextDirFromLeader()
{
    // Text must not run leftward, so a left-pointing leader is reversed: (-0.6, 0.8) becomes (0.6,
    // -0.8). A vertical one is made to point up.
    const double u = m_vLeaderDir.x, v = m_vLeaderDir.y;
    if (std::fabs(u) >= 1e-6)
        m_vTextDir = {std::fabs(u), u < 0 ? -v : v};
    else
        m_vTextDir = {0.0, std::fabs(v)};
}

// More than a query: it normalises the text mode and anchor, recreates the sub-elements and stores
// the extent. Rotate and MirrorAboutLine call it with a null box for these effects.
void CKRVDiml::GetExtent(DBox* box, CKRsVtGrp* doc)
{
    if (TextStyle() > 1 && m_nTextPos <= 1) {
        m_vTextDir = {1.0, 0.0};
        m_vTextRot = {1.0, 0.0};
    }
    const bool leader = m_nTextPos == 2 || m_nTextPos == 3;
    if (leader) {
        const double u = m_vLeaderDir.x, v = m_vLeaderDir.y;
        // A vertical leader pointing down counts as left. Left gives anchor 7 and mode 3, right
        // gives anchor 1 and mode 2.
        const bool left = std::fabs(u) < 1e-6 ? v < 0 : u < 0;
        m_nAnchor = left ? 7 : 1;
        m_nTextPos = left ? 3 : 2;
        SetTextDirFromLeader();
    }
    m_pSubEnts.reset();
    if (DimRebuildDepth > 0) {
        // The rebuild resets the text directions from the feet, so the direction derived from the
        // leader is saved and restored.
        const tagDVT2D dir = m_vTextDir;
        SetDefiningPoints(doc, nullptr, 1);
        if (leader)
            m_vTextDir = dir;
    }
    m_pSubEnts = BuildSubElements(doc);
    BuildTextLayout(doc, *GetTextPoint());

    DBox e = DBox::Empty();
    if (m_pSubEnts) {
        m_pSubEnts->GetExtent(e);
        for (const tagDVT2D& p : m_ptTextBox)
            e.Add(p);
        e.Add(m_ptDef1);
        e.Add(m_ptDef2);
        if (m_nDimStyle == 3 || m_nDimStyle == 4)
            e.Add(m_ptOrigin);
        if (MeasureSecondText(doc))
            for (const tagDVT2D& p : m_ptTextBox2)
                e.Add(p);
    } else {
        for (const tagDVT2D& p : m_ptTextBox)
            e.Add(p);
    }
    m_rcExtent = e;
    if (box)
        *box = e;
}

int CKRVDiml::GetKeyPoints(tagDVT2D* out) const
{
    // A null out asks just for the count; otherwise it must have room for ten points.
    if (out) {
        const tagDVT2D* p = &m_ptDef1;
        for (int i = 0; i < 6; ++i)
            out[i] = p[i];
        out[6] = m_ptExtEnd1;
        out[7] = m_ptExtEnd2;
        out[8] = m_ptLineMid;
        out[9] = m_nDimStyle == 3 || m_nDimStyle == 4 ? m_ptOrigin : m_ptText;
    }
    return 10;
}

tagDVT2D* CKRVDiml::GetTextPoint()
{
    // The result points into the record, so it follows later changes and a write through it moves
    // the dimension line.
    if (m_nTextPos == 5)
        return &m_ptLine1;
    if (m_nTextPos == 4)
        return &m_ptLine2;
    return &m_ptLineMid;
}
