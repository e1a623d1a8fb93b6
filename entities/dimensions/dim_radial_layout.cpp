// Laying the radius and diameter dimensions out again: their defining
// points, the text point, offset and anchor code by style code, dragging
// the dimension about its centre, and the shape of the leader of the
// leader styles.
//
// Points are the record's: P0 centre, P1 circle point, P2 text anchor,
// P3 text point, then the leader direction. The text offset is the text
// point's displacement from its anchor (x m_dExtra2, y m_dExtra1).
#include "entities/dimensions/dim_radial.h"
#include "entities/dimensions/dim_vectors.h"

#include <cmath>

#include "geometry/angles.h"
#include "geometry/vectors.h"

namespace {

using dimvec::Length;

tagDVT2D Unit(tagDVT2D v)
{
    const double l = Length(v);
    if (l < 1e-200)
        return {1.0, 0.0};
    return {v.x / l, v.y / l};
}

bool SameDirection(tagDVT2D a, tagDVT2D b)
{
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
}

// Right of the centre 1, left 7; straight above or below by the sign of
// the other coordinate.
int SideCode(tagDVT2D v, bool reversed)
{
    if (std::fabs(v.x) >= 1e-6)
        return (v.x >= 0) != reversed ? 1 : 7;
    if (reversed)
        return v.y <= 0 ? 1 : 7;
    return v.y > 0 ? 1 : 7;
}

template <class Kind>
int SetRadialPoints(Kind& d, CKRsVtGrp* doc, const tagDVT2D* points)
{
    if (points && points != &d.m_ptCentre) {
        const tagDVT2D p[4] = {points[0], points[1], points[2], points[3]};
        d.m_ptCentre = p[0];
        d.m_ptOnCircle = p[1];
        d.m_ptAnchor = p[2];
        const int code = d.m_nDimStyle;
        if (code == 14 || code == 16 || code == 21 || code == 22)
            d.m_ptText = p[3];
    }
    d.UpdateTextPlacement(doc);
    return 1;
}

template <class Kind>
int LeaderShape(const Kind& d)
{
    const tagDVT2D p0 = d.m_ptCentre, p1 = d.m_ptOnCircle, p3 = d.m_ptText;
    if (SameDirection(Unit(p1 - p0), Unit(p3 - p1)))
        return 1;
    return Length(p1 - p0) > Length(p3 - p1) ? 2 : 3;
}

// Steps of a drag shared by both kinds. `delta` turns P1, P2 and P3 about
// the centre; `reference` is the point whose side of the centre decides
// whether the leader direction turns over with the drag towards u.
template <class Kind>
void TurnAboutCentre(Kind& d, double delta, tagDVT2D u, tagDVT2D reference)
{
    const tagDVT2D m = Unit(reference - d.m_ptCentre);
    const bool differ = std::fabs(m.x - u.x) >= 1e-200 || std::fabs(m.y - u.y) >= 1e-200;
    if (differ && Length(m - u) > 1e-6) {
        auto product = [](double a, double b) {
            double p = a * b;
            if (std::fabs(p) < 1e-6)
                p = std::fabs(b) < 1e-6 ? a - b : b;
            return p;
        };
        if (product(m.x, u.x) < 0)
            d.m_vLeaderDir.x = -d.m_vLeaderDir.x;
        if (product(m.y, u.y) < 0)
            d.m_vLeaderDir.y = -d.m_vLeaderDir.y;
    }
    for (tagDVT2D* p : {&d.m_ptOnCircle, &d.m_ptAnchor, &d.m_ptText})
        *p = d.m_ptCentre + RotateVector(*p - d.m_ptCentre, delta);
}

template <class Kind>
int FinishDrag(Kind& d, CKRsVtGrp* doc, double delta, int32_t index)
{
    d.AttachToEntity(doc, index);
    if (d.m_nTextPos == 1) {
        const double c = std::cos(delta), s = std::sin(delta);
        const double x = d.m_dExtra2, y = d.m_dExtra1;
        d.m_dExtra2 = x * c - y * s;
        d.m_dExtra1 = x * s + y * c;
    }
    d.SetDefiningPoints(doc, &d.m_ptCentre, 1);
    double x = d.m_dExtra2, y = d.m_dExtra1;
    d.m_nAnchor = static_cast<uint8_t>(d.RadialAnchorCode(x, y, &d.m_ptCentre));
    d.GetExtent(nullptr, doc);
    return 1;
}

double Direction(tagDVT2D v)
{
    return std::atan2(v.y, v.x);
}

} // namespace

int CKRVDim::PlaceRadialText(CKRsVtGrp* doc, tagDVT2D* p, double termSize)
{
    BuildDisplayText(doc, nullptr);
    const int code = m_nDimStyle;
    if (code != 11 && code != 12 && code != 20) {
        // Styles 14 and 21 keep P3 as their own anchor.
        tagDVT2D& textPoint = code == 14 || code == 21 ? p[4] : p[3];
        if (!PlaceTextPoint(p, textPoint, m_nTextPos, termSize))
            return 0;
    }
    double x = m_dExtra2, y = m_dExtra1;
    const int mode = m_nTextPos;
    const bool late = code == 22 || code == 23;
    if ((late && mode == 0) || (!late && mode <= 1))
        m_nAnchor = static_cast<uint8_t>(RadialAnchorCode(x, y, p));
    if (mode == 0 || code == 16 || code == 19 || code == 22 || code == 23) {
        m_dExtra2 = x;
        m_dExtra1 = y;
    }
    return RefreshTextDirection(p);
}

int CKRVDim::RadialAnchorCode(double& x, double& y, const tagDVT2D* p) const
{
    const tagDVT2D p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    const double r = Length(p1 - p0);
    const tagDVT2D v = p2 - p0;
    int code = 4;
    switch (m_nDimStyle) {
    case 10:
    case 13: code = Length(v) <= r + 1e-6 ? 4 : SideCode(v, false); break;
    case 22:
    case 23:
        if (SameDirection(Unit(p1 - p0), Unit(p2 - p1)))
            code = SideCode(v, false);
        else
            code = SideCode(v, r >= Length(p2 - p1) - 1e-6);
        break;
    case 11: code = 4; break;
    case 12:
    case 20: code = SideCode(v, false); break;
    case 14:
    case 21: {
        const tagDVT2D t = p3 - p2;
        if (std::fabs(t.x) >= 1e-6)
            code = t.x >= 0 ? 1 : 7;
        else
            code = t.y <= 0 ? 7 : 1;
        break;
    }
    case 16:
    case 19: code = m_nTextPos == 2 ? 1 : 7; break;
    default: break;
    }
    // The text gap of these styles is zero.
    x = y = 0.0;
    return code;
}

int CKRVDimr::SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int)
{
    return SetRadialPoints(*this, doc, points);
}
int CKRVDimd::SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int)
{
    return SetRadialPoints(*this, doc, points);
}

void CKRVDimr::UpdateTextPlacement(CKRsVtGrp* doc)
{
    (void)PlaceRadialText(doc, &m_ptCentre, m_dTermSize); // 0 leaves the points
}
void CKRVDimd::UpdateTextPlacement(CKRsVtGrp* doc)
{
    (void)PlaceRadialText(doc, &m_ptCentre, m_dTermSize); // 0 leaves the points
}

int CKRVDimr::GetLeaderPoints() const
{
    if (m_nDimStyle != 19 && m_nDimStyle != 23)
        return 0;
    return LeaderShape(*this);
}

int CKRVDimd::GetLeaderPoints() const
{
    if (m_nDimStyle != 16 && m_nDimStyle != 22)
        return 0;
    return LeaderShape(*this);
}

int CKRVDimr::MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D q, int32_t index)
{
    const tagDVT2D p0 = m_ptCentre;
    const double delta = Direction(q - p0) - Direction(m_ptOnCircle - p0);
    const tagDVT2D u = Unit(q - p0);
    const bool leader = m_nDimStyle == 19 || m_nDimStyle == 23;
    const tagDVT2D reference = leader && GetLeaderPoints() == 3 ? m_ptOnCircle : m_ptAnchor;
    TurnAboutCentre(*this, delta, u, reference);
    if (m_nDimStyle == 23)
        m_vLeaderDir = u;
    return FinishDrag(*this, doc, delta, index);
}

int CKRVDimd::MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D q, int32_t index)
{
    const tagDVT2D p0 = m_ptCentre;
    const bool leader = m_nDimStyle == 16 || m_nDimStyle == 22;
    // The end the anchor lies nearer to follows the cursor.
    const bool nearFirst = Length(m_ptAnchor - m_ptOnCircle) < Length(m_ptAnchor - OppositePoint());
    const tagDVT2D toward = leader || nearFirst ? q - p0 : p0 - q;
    const double delta = Direction(toward) - Direction(m_ptOnCircle - p0);
    const tagDVT2D u = Unit(q - p0);
    const tagDVT2D reference = leader && GetLeaderPoints() == 3 ? m_ptOnCircle : m_ptAnchor;
    TurnAboutCentre(*this, delta, u, reference);
    if (m_nDimStyle == 22) {
        if (Length(m_ptOnCircle - p0) > Length(m_ptAnchor - p0))
            GetUnitDirection(p0, q, m_vLeaderDir);
        else
            m_vLeaderDir = u;
    }
    return FinishDrag(*this, doc, delta, index);
}
