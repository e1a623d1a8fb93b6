// The angular dimension laid out again after its points change: the arc
// middle and text point, the text anchor and direction, the dragging of
// the dimension arc to a new radius, and the arms — the entities under
// the arm points and the extension lines measured from their ends.
//
//   SetDefiningPoints, UpdateTextPlacement, TextAnchorCode, GetArcStart
//   MoveDimLineTo, OffsetDimLine
//   FindArms, UpdateFromArms, ClipArms
//
// An extension line starts the gap beyond the measured entity's end (or
// beyond the arm point when no entity is known) and runs to the overrun
// past the arc end; a construction line has no end, so its extension line
// starts at the arm point. An arc end that lies on a measured line needs
// no extension line at all.
#include "entities/dimensions/dim_kinds.h"

#include <cmath>
#include <vector>

#include "entities/cline.h"
#include "entities/dimensions/dim_vectors.h"
#include "entities/group/group.h"
#include "geometry/angles.h"
#include "geometry/pick_tolerance.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

using dimvec::Length;
using dimvec::Turned;
using dimvec::Unit;

bool SameDirection(tagDVT2D a, tagDVT2D b)
{
    return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6;
}

// The two points an arm entity is measured by: a construction line's
// defining points, the ends of any other open curve.
bool ArmEnds(const CKRsVt& e, tagDVT2D ends[2])
{
    if (const auto* cline = dynamic_cast<const CKRVCline*>(&e)) {
        ends[0] = cline->first;
        ends[1] = cline->second;
        return true;
    }
    const std::optional<EndPoints> p = e.GetEndPoints();
    if (!p)
        return false;
    ends[0] = p->start;
    ends[1] = p->end;
    return true;
}

// The first candidate of the pass (0 ordinary entities, 1 construction
// lines) that runs along d1 or d2, directions compared without sign.
const CKRsVt* MatchArmEntity(const std::vector<CKRsVt*>& hits, tagDVT2D d1, tagDVT2D d2, int pass)
{
    auto folded = [](tagDVT2D v) {
        const tagDVT2D u = Unit(v, 1e-200);
        return tagDVT2D{std::fabs(u.x), std::fabs(u.y)};
    };
    const tagDVT2D a = folded(d1), b = folded(d2);
    for (const CKRsVt* e : hits) {
        if ((e->IsConstructionLine() != 0) != (pass == 1))
            continue;
        tagDVT2D ends[2];
        if (!ArmEnds(*e, ends))
            continue;
        const tagDVT2D c = folded(ends[1] - ends[0]);
        if (SameDirection(c, a) || SameDirection(c, b))
            return e;
    }
    return nullptr;
}

} // namespace

int CKRVDima::SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int flag)
{
    return SetDefiningPoints(doc, points, flag, nullptr);
}

int CKRVDima::SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int flag,
                                const DimArmRecord* arms)
{
    tagDVT2D* own = &m_ptVertex;
    const int mode = m_nTextPos;
    const bool outside = mode == 4 || mode == 5;
    if (!points) {
        flag = 1;
    } else if (points != own) {
        for (int i = 0; i < 5; ++i)
            own[i] = points[i];
        if (outside)
            m_ptText = points[10];
    }
    ClipArms(doc, own, arms, 0, nullptr);

    // The arc middle: halfway round clockwise from P3.
    const tagDVT2D oldMid = m_ptArcMid;
    const double sweep = ArcSweepAngle(m_ptVertex, m_ptArcEnd, m_ptArcStart);
    if (sweep >= 2 * kPi)
        m_ptArcMid = 2.0 * m_ptVertex - m_ptArcStart;
    else
        m_ptArcMid = Turned(m_ptArcStart, m_ptVertex, -sweep / 2);
    if (std::fabs(m_ptArcMid.y - m_ptVertex.y) < 1e-6)
        m_ptArcMid.y = m_ptVertex.y;

    if (mode == 0 || mode == 1)
        m_ptText = m_ptArcMid;
    else if (mode == 2 || mode == 3)
        m_ptText = m_ptText + (m_ptArcMid - oldMid);

    if (mode == 0 || (flag && !outside)) {
        if (SameWithin(m_ptArcStart, m_ptArcEnd, 1e-6)) {
            const tagDVT2D r = m_ptArm1 - m_ptVertex;
            SetTextDirections(m_ptVertex, m_ptVertex + tagDVT2D{-r.y, r.x});
        } else {
            SetTextDirections(m_ptArcStart, m_ptArcEnd);
        }
    }
    UpdateTextPlacement(doc);
    return 1;
}

int CKRVDima::TextAnchorCode(const tagDVT2D* p, double& x, double& y) const
{
    x = y = 0.0;
    const bool inside = (m_bDimFlags & kDimTermDir) != 0;
    const int s = DimStandard();
    const int mode = m_nTextPos;
    if (mode == 4 || mode == 5 || s == 0) {
        if (inside)
            return 4;
    } else if (inside || s == 2 || s == 3) {
        return 5;
    }
    // Outside terminators put the text beside the arc: above it where the
    // arc middle lies below the vertex or exactly left of it, else below.
    const tagDVT2D v = p[9] - p[0];
    const double a = Length(v);
    double c = 1.0, b = 0.0;
    if (a >= 1e-38) {
        c = v.x / a;
        b = -v.y / a;
    }
    double beta = std::atan2(-b, -c);
    if (beta == kPi)
        beta = -kPi;
    const double eps = 1.7453292519943295e-8;
    return (-kPi + eps < beta && beta < eps) ? 4 : 6;
}

void CKRVDima::UpdateTextPlacement(CKRsVtGrp* doc)
{
    const tagDVT2D* p = &m_ptVertex;
    const int mode = m_nTextPos;
    double x = 0.0, y = 0.0;
    if (mode <= 1 || mode == 4 || mode == 5)
        m_nAnchor = static_cast<uint8_t>(TextAnchorCode(p, x, y));
    if (!PlaceTextPoint(p, m_ptText, m_nTextPos, m_dTermSize1))
        return;
    if (m_nTextPos == 0) {
        m_dExtra2 = x;
        m_dExtra1 = y;
    }
    const int standard = DimStandard();
    const bool outside = m_nTextPos == 4 || m_nTextPos == 5;
    if ((m_nTextPos <= 1 && standard <= 1) || outside) {
        // Reading along the arc at the text: across the radius through it.
        const double h = m_ptArcMid.x + m_dExtra2 - m_ptVertex.x;
        const double l = m_ptArcMid.y - m_dExtra1 - m_ptVertex.y;
        if (std::sqrt(h * h + l * l) > 1e-6) {
            const double k = l > 0 ? h : l < 0 ? -h : std::fabs(h);
            m_vTextDir = Unit({std::fabs(l), k}, 1e-38);
        }
    } else {
        RefreshTextDirection(p);
    }
    if (outside) {
        BuildTextLayout(doc, m_ptArcMid);
        m_nAnchor = 4;
    }
}

tagDVT2D CKRVDima::GetArcStart(double* radius) const
{
    const double a = Length(m_ptArm1 - m_ptVertex), b = Length(m_ptArcMid - m_ptVertex);
    if ((m_bDimFlags & kDimArcType) || m_nDimStyle == 8 || m_nDimStyle == 9 || b > a) {
        if (radius)
            *radius = Length(m_ptArcStart - m_ptVertex);
        return m_ptVertex;
    }
    // An arc length whose dimension arc lies inside the measured arc: the
    // text keeps to the measured arc, shifted with the arc end.
    if (radius)
        *radius = a;
    return m_ptVertex + (m_ptArcStart - m_ptArm1);
}

int CKRVDima::MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D q)
{
    const tagDVT2D p0 = m_ptVertex;
    const double a1 = std::atan2(m_ptArm1.y - p0.y, m_ptArm1.x - p0.x);
    const double a2 = std::atan2(m_ptArm2.y - p0.y, m_ptArm2.x - p0.x);
    double rho = Length(q - p0);
    if (rho < 1e-6)
        return 0;
    // The measured sector turns counter-clockwise on the sheet from arm 1
    // to arm 2, which in drawing angles (y down) runs from arm 2 up to
    // arm 1; m is its bisector.
    const double upper = a1 < a2 ? a1 + 2 * kPi : a1;
    const double m = (a2 + upper) / 2;
    if (m_nDimStyle == 8 || m_nDimStyle == 9) {
        // Beyond the line through the vertex across m the arc goes to the
        // opposite rays; on that line it stays.
        const double g = std::remainder(std::atan2(q.y - p0.y, q.x - p0.x) - m, 2 * kPi);
        if (std::fabs(g) > kPi / 2)
            rho = -rho;
    }
    const tagDVT2D oldMid = m_ptArcMid;
    m_ptArcMid = p0 + rho * tagDVT2D{std::cos(m), std::sin(m)};
    m_ptArcStart = p0 + rho * tagDVT2D{std::cos(a1), std::sin(a1)};
    m_ptArcEnd = p0 + rho * tagDVT2D{std::cos(a2), std::sin(a2)};

    if (m_nTextPos == 4 || m_nTextPos == 5) {
        double r = 0.0;
        const tagDVT2D c = GetArcStart(&r);
        const double tau = r < 1e-200 ? 0.0 : m_vLeaderDir.x / r;
        m_ptText = m_nTextPos == 4 ? Turned(m_ptArcEnd, c, tau) : Turned(m_ptArcStart, c, -tau);
    } else {
        m_ptText = m_ptText + (m_ptArcMid - oldMid);
    }
    SetDefiningPoints(doc, &m_ptVertex, 1, nullptr);
    GetExtent(nullptr, doc);
    DimArmRecord arms{};
    if (FindArms(doc, arms, nullptr))
        ClipArms(doc, &m_ptVertex, &arms, 1, nullptr);
    return 1;
}

int CKRVDima::OffsetDimLine(CKRsVtGrp* doc, double distance, int /*flag*/)
{
    const tagDVT2D q = m_ptArcStart + distance * Unit(m_ptArcStart - m_ptVertex, 1e-200);
    return MoveDimLineTo(doc, q);
}

int CKRVDima::FindArms(CKRsVtGrp* doc, DimArmRecord& arms, int32_t* construction) const
{
    if (construction)
        construction[0] = construction[1] = 0;
    struct Side {
        tagDVT2D arm, arcEnd, extStart, extEnd;
        const CKRsVt* entity = nullptr;
        tagDVT2D ends[2] = {};
    };
    Side sides[2] = {{m_ptArm1, m_ptArcStart, m_ptExtStart1, m_ptExtEnd1, nullptr, {}},
                     {m_ptArm2, m_ptArcEnd, m_ptExtStart2, m_ptExtEnd2, nullptr, {}}};
    for (int i = 0; i < 2; ++i) {
        Side& s = sides[i];
        std::vector<CKRsVt*> hits;
        if (doc)
            // Every hit counts, not the best; no view picks here.
            (void)doc->CollectHitEntities(s.arm, kDefaultPickTolerance, hits);
        if (hits.empty())
            return 0;
        const tagDVT2D d1 = s.extEnd - s.extStart, d2 = s.arm - m_ptVertex;
        s.entity = MatchArmEntity(hits, d1, d2, 0);
        if (!s.entity)
            s.entity = MatchArmEntity(hits, d1, d2, 1);
        if (!s.entity || !ArmEnds(*s.entity, s.ends))
            return 0;
        const bool cline = s.entity->IsConstructionLine() != 0;
        if (construction)
            construction[i] = cline ? 1 : 0;
        tagDVT2D foot;
        if (!s.entity->ProjectPoint(s.arm, foot) || !SameWithin(foot, s.arm, 1e-6))
            return 0;
        // An entity that already carries the whole extension line is not
        // the one measured.
        if (!(construction && cline) && PointLiesOnSegment(s.ends[0], s.ends[1], s.extStart) &&
            PointLiesOnSegment(s.ends[0], s.ends[1], s.extEnd))
            return 0;
    }
    for (int i = 0; i < 2; ++i) {
        const Side& s = sides[i];
        tagDVT2D* out = i == 0 ? arms.arm1 : arms.arm2;
        const bool firstNearer = Length(s.ends[0] - s.arcEnd) < Length(s.ends[1] - s.arcEnd);
        out[0] = firstNearer ? s.ends[0] : s.ends[1];
        out[1] = firstNearer ? s.ends[1] : s.ends[0];
    }
    return 1;
}

void CKRVDima::UpdateFromArms(CKRsVtGrp* doc)
{
    DimArmRecord arms{};
    int32_t construction[2] = {0, 0};
    if (FindArms(doc, arms, construction)) {
        ClipArms(doc, &m_ptVertex, &arms, 0, construction);
        return;
    }
    if (!doc)
        return;
    auto side = [&](tagDVT2D a, tagDVT2D e, tagDVT2D& start, tagDVT2D& end) {
        double d = Length(a - e);
        tagDVT2D v;
        if (d < 1e-6) {
            v = Unit(e - m_ptVertex, 1e-200);
            d = 0.0;
        } else {
            v = Unit(e - a, 1e-200);
        }
        start = m_dGap >= d ? e : a + m_dGap * v;
        end = e + m_dOverrun * v;
    };
    side(m_ptArm1, m_ptArcStart, m_ptExtStart1, m_ptExtEnd1);
    side(m_ptArm2, m_ptArcEnd, m_ptExtStart2, m_ptExtEnd2);
}

void CKRVDima::ClipArms(CKRsVtGrp* /*doc*/, tagDVT2D* p, const DimArmRecord* arms, int update,
                        const int32_t* construction)
{
    for (int i = 0; i < 2; ++i) {
        const tagDVT2D a = p[1 + i], e = p[3 + i];
        tagDVT2D& start = p[5 + i];
        tagDVT2D& end = p[7 + i];
        const uint8_t bit = i == 0 ? kDimExtLine1 : kDimExtLine2;
        if (update) {
            const bool onArm = arms && (PointLiesOnSegment(arms->arm1[0], arms->arm1[1], e) ||
                                        PointLiesOnSegment(arms->arm2[0], arms->arm2[1], e));
            if (onArm)
                m_bDimFlags &= static_cast<uint8_t>(~bit);
            else
                m_bDimFlags |= bit;
        }
        double d = Length(a - e);
        tagDVT2D v;
        if (d < 1e-6) {
            v = Unit(e - p[0], 1e-200);
            d = 0.0;
        } else {
            v = Unit(e - a, 1e-200);
        }
        if (construction && construction[i]) {
            start = a;
        } else if (m_dGap >= d) {
            start = e;
        } else if (!arms) {
            start = a + m_dGap * v;
        } else {
            // The arm whose segment points at E from its far end carries
            // the side; the gap counts from its end nearer to E.
            auto nearFar = [&](const tagDVT2D seg[2], tagDVT2D& nearEnd, tagDVT2D& farEnd) {
                const bool firstNearer = Length(seg[0] - e) < Length(seg[1] - e);
                nearEnd = firstNearer ? seg[0] : seg[1];
                farEnd = firstNearer ? seg[1] : seg[0];
            };
            tagDVT2D nearEnd, farEnd;
            nearFar(arms->arm1, nearEnd, farEnd);
            if (!SameDirection(Unit(nearEnd - farEnd, 1e-200), Unit(e - farEnd, 1e-200)))
                nearFar(arms->arm2, nearEnd, farEnd);
            start = nearEnd + m_dGap * v;
        }
        end = e + m_dOverrun * v;
    }
}
