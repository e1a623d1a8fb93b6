// The angular dimension as an entity: its transforms, key points, extent
// and the exchange of its style lengths with a style record.
//
//   Scale, Rotate, Mirror, MirrorY, MirrorAboutLine (Move is the base's
//   over P0 … P10), SwapSides
//   GetKeyPoints, GetExtent, GetTextDirection
//   GetStyle, SetStyle, ApplyStyleMasked, MatchStyle
//
// The transforms touch only the points and the text fields; the next
// GetExtent rebuilds the sub-elements (Scale runs one itself). A free
// text's leader turns with its end point, and its reading direction is
// re-derived from the new leader so that it still reads left to right.
#include "entities/dimensions/dim_kinds.h"

#include <cmath>
#include <utility>

#include "entities/dimensions/dim_vectors.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/boxes.h"

namespace {

using dimvec::Unit;

// The second component of a reading direction taken from a leader (u, v):
// a vertical leader reads upwards, a leftward one is turned round.
double ReadingY(tagDVT2D leader)
{
    if (std::fabs(leader.x) < 1e-6)
        return std::fabs(leader.y);
    return leader.x < 0 ? -leader.y : leader.y;
}

bool FreeText(int mode)
{
    return mode == 2 || mode == 3;
}

bool OutsideText(int mode)
{
    return mode == 4 || mode == 5;
}

} // namespace

int DimStandard()
{
    return static_cast<int>((Options().DimSettingsFlags >> 4) & 3u);
}

void CKRVDima::MapDefiningPoints(const PointMap& map)
{
    map(&m_ptVertex, kRecordPoints);
}

void CKRVDima::SwapSides()
{
    std::swap(m_ptArm1, m_ptArm2);
    std::swap(m_ptArcStart, m_ptArcEnd);
    std::swap(m_ptExtStart1, m_ptExtStart2);
    std::swap(m_ptExtEnd1, m_ptExtEnd2);
    std::swap(m_dTermSize1, m_dTermSize2);
    std::swap(m_dLineExt, m_dLineExt2);
    std::swap(m_nTerm1, m_nTerm2);
    const uint8_t both = kDimExtLine1 | kDimExtLine2;
    const uint8_t swapped = static_cast<uint8_t>(((m_bDimFlags & kDimExtLine1) ? kDimExtLine2 : 0) |
                                                 ((m_bDimFlags & kDimExtLine2) ? kDimExtLine1 : 0));
    m_bDimFlags = static_cast<uint8_t>((m_bDimFlags & ~both) | swapped);
}

void CKRVDima::SetLeaderFromEnd(tagDVT2D end)
{
    m_vLeaderDir = Unit(end - m_ptText, 1e-38);
    m_vTextDir = {std::fabs(m_vLeaderDir.x), ReadingY(m_vLeaderDir)};
}

void CKRVDima::Scale(tagDVT2D base, double factor)
{
    const std::u16string text = m_strText;
    double before = GetMeasuredValue(0);
    if (m_nDimStyle == 15)
        before /= Options().DimUnitMmPerUnit;
    // The style lengths are sheet sizes and stay.
    ScalePoints(kRecordPoints, &m_ptVertex, base, factor);
    GetExtent(nullptr, nullptr);
    if (IsTextFrozen())
        return;
    const std::u16string formatted = FormatMeasuredText(text, before);
    if (!formatted.empty()) {
        m_strText = formatted;
        SyncSelWithText(nullptr, 0);
    }
}

void CKRVDima::Rotate(tagDVT2D base, double c, double s)
{
    // The entity interface's (c, s) turns by θ with cos θ = c, sin θ = −s.
    const int mode = m_nTextPos;
    auto turnOffset = [&]() {
        tagDVT2D offset{m_dExtra2, m_dExtra1};
        RotatePoints(1, &offset, {0.0, 0.0}, c, -s);
        m_dExtra2 = offset.x;
        m_dExtra1 = offset.y;
    };
    tagDVT2D leaderEnd = m_ptText + m_vLeaderDir;
    RotatePoints(kRecordPoints, &m_ptVertex, base, c, -s);
    if (mode == 0 || mode == 1) {
        turnOffset();
    } else if (FreeText(mode)) {
        RotatePoints(1, &leaderEnd, base, c, -s);
        SetLeaderFromEnd(leaderEnd);
    }
    if (FreeText(mode) || OutsideText(mode)) {
        m_dExtra2 = m_ptText.x - m_ptArcMid.x;
        m_dExtra1 = m_ptText.y - m_ptArcMid.y;
    }
}

void CKRVDima::Mirror(int kind, const int32_t* page, tagDVT2D m)
{
    if (kind < 0 || kind > 3 || ((kind == 0 || kind == 1) && !page))
        return;
    tagDVT2D leaderEnd = m_ptText + m_vLeaderDir;
    if (FreeText(m_nTextPos))
        FlipPoints(1, &leaderEnd, kind, page, m);
    FlipPoints(kRecordPoints, &m_ptVertex, kind, page, m);
    if (FreeText(m_nTextPos))
        SetLeaderFromEnd(leaderEnd);
    SwapSides();
}

void CKRVDima::MirrorY(double y0)
{
    FlipPoints(kRecordPoints, &m_ptVertex, 3, nullptr, {0.0, y0});
    if (FreeText(m_nTextPos)) {
        m_vLeaderDir = Unit({m_vLeaderDir.x, -m_vLeaderDir.y}, 1e-38);
        m_vTextDir = {std::fabs(m_vLeaderDir.x), ReadingY(m_vLeaderDir)};
    }
    SwapSides();
}

void CKRVDima::MirrorAboutLine(tagDVT2D b, double c, double s)
{
    // (c, s) = (cos a, sin a) of the mirror line; an offset reflects about
    // the parallel line through the origin.
    const double c2 = c * c - s * s, s2 = 2 * s * c;
    const int mode = m_nTextPos;
    auto reflectOffset = [&]() {
        const double x = m_dExtra2, y = m_dExtra1;
        m_dExtra2 = c2 * x + s2 * y;
        m_dExtra1 = s2 * x - c2 * y;
    };
    if (mode == 0) {
        MirrorPoints(kRecordPoints, &m_ptVertex, b, c, s);
    } else if (mode == 1) {
        reflectOffset();
        MirrorPoints(kRecordPoints, &m_ptVertex, b, c, s);
    } else if (OutsideText(mode)) {
        reflectOffset();
        m_nTextPos = mode == 4 ? 5 : 4;
        MirrorPoints(kRecordPoints, &m_ptVertex, b, c, s);
    } else if (FreeText(mode)) {
        reflectOffset();
        // A mirror line steeper than 45° sends the text to the other side
        // of its leader.
        if (c2 < 0) {
            if (m_nAnchor >= 7 && m_nAnchor <= 9)
                m_nAnchor = static_cast<uint8_t>(m_nAnchor - 6);
            else if (m_nAnchor >= 1 && m_nAnchor <= 3)
                m_nAnchor = static_cast<uint8_t>(m_nAnchor + 6);
            m_nTextPos = mode == 2 ? 3 : 2;
        }
        tagDVT2D leaderEnd = m_ptText + m_vLeaderDir;
        MirrorPoints(1, &leaderEnd, b, c, s);
        MirrorPoints(kRecordPoints, &m_ptVertex, b, c, s);
        SetLeaderFromEnd(leaderEnd);
        m_dExtra2 = m_ptText.x - m_ptArcMid.x;
        m_dExtra1 = m_ptText.y - m_ptArcMid.y;
    } else {
        MirrorPoints(kRecordPoints, &m_ptVertex, b, c, s);
    }
    SwapSides();
}

int CKRVDima::GetKeyPoints(tagDVT2D* out) const
{
    if (out) {
        const tagDVT2D points[9] = {m_ptVertex,  m_ptArm1,    m_ptArm2,   m_ptArcStart, m_ptArcEnd,
                                    m_ptExtEnd1, m_ptExtEnd2, m_ptArcMid, m_ptText};
        for (int i = 0; i < 9; ++i)
            out[i] = points[i];
    }
    return 9;
}

int CKRVDima::GetTextDirection(tagDVT2D& direction) const
{
    if (!FreeText(m_nTextPos)) {
        direction = {0.0, 0.0};
        return 0;
    }
    direction = m_vLeaderDir;
    if (direction.x == 0.0 && direction.y == 0.0)
        direction = Unit(m_ptText - m_ptArcMid, 1e-200);
    return 1;
}

void CKRVDima::GetExtent(DBox* box, CKRsVtGrp* doc)
{
    const int standard = DimStandard();
    if ((standard == 2 || standard == 3) && m_nTextPos <= 1)
        m_vTextDir = {1.0, 0.0};
    const bool leader = FreeText(m_nTextPos);
    if (leader) {
        const double u = m_vLeaderDir.x, v = m_vLeaderDir.y;
        const bool left = std::fabs(u) < 1e-6 ? v < 0 : u < 0;
        m_nTextPos = left ? 3 : 2;
        m_nAnchor = left ? 7 : 1;
        m_vTextDir = {std::fabs(u), -ReadingY(m_vLeaderDir)};
    }
    m_pSubEnts.reset();
    if (DimRebuildDepth > 0) {
        const tagDVT2D direction = m_vTextDir;
        SetDefiningPoints(doc, &m_ptVertex, 1, nullptr);
        if (leader)
            m_vTextDir = direction;
        if (m_nDimStyle != 15)
            UpdateFromArms(doc);
    }
    m_pSubEnts = BuildSubElements(doc);
    BuildTextLayout(doc, m_ptArcMid);

    DBox e = DBox::Empty();
    if (m_pSubEnts) {
        m_pSubEnts->GetExtent(e);
        ExtendBoxByPoints(e, 4, m_ptTextBox);
        if (MeasureSecondText(doc))
            ExtendBoxByPoints(e, 4, m_ptTextBox2);
    } else {
        CalcPointsBox(4, m_ptTextBox, e);
    }
    m_rcExtent = e;
    if (box)
        GetBoundingBox(*box);
}

void CKRVDima::GetStyle(DimStyleRecord& r) const
{
    CKRVDim::GetStyle(r);
    r.dExtGap = m_dGap;
    r.dDimDist = m_dSpan;
    r.dOvershoot = m_dOverrun;
    r.dTermSize = m_dTermSize1;
    r.dLeaderTermSize = m_dLeaderTermSize;
    r.dOuterLineLen = m_dLineExt;
}

void CKRVDima::SetStyle(const DimStyleRecord& r)
{
    CKRVDim::SetStyle(r);
    if (r.bAuxLen)
        m_bDimFlags |= kDimAuxLength;
    else
        m_bDimFlags &= static_cast<uint8_t>(~kDimAuxLength);
    m_nTextPos = r.nTextPos;
    m_dGap = r.dExtGap;
    m_dSpan = r.dDimDist;
    m_dOverrun = r.dOvershoot;
    m_dTermSize1 = r.dTermSize;
    m_dTermSize2 = r.dTermSize;
    m_dLeaderTermSize = r.dLeaderTermSize;
    m_dLineExt = r.dOuterLineLen;
    m_dLineExt2 = r.dOuterLineLen;
}

namespace {

// The mask the angular kind works with: its style code's own, the scale
// not applicable where an angle or a frozen text has none, and the
// caller's selection on top.
DimStyleMask WorkingMask(const CKRVDima& d, const DimStyleMask& mask)
{
    DimStyleMask w{};
    InitDimAttrMask(w, d.m_nDimStyle);
    if (d.m_nDimStyle == 8 || d.m_nDimStyle == 9 || d.m_nDimStyle == 26 || d.IsTextFrozen())
        w[DimMask::kScale] = kMaskNotApplicable;
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<uint8_t>(w[i] | mask[i]);
    return w;
}

bool LowBit(const DimStyleMask& w, int i)
{
    return (w[static_cast<size_t>(i)] & 0x01) != 0;
}

} // namespace

void CKRVDima::ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& r, const DimStyleMask& mask)
{
    using namespace DimMask;
    const DimStyleMask w = WorkingMask(*this, mask);
    CKRVDim::ApplyStyleMasked(doc, r, w);
    if (LowBit(w, kExtGap))
        m_dGap = r.dExtGap;
    if (LowBit(w, kDimDist))
        m_dSpan = r.dDimDist;
    if (LowBit(w, kOvershoot))
        m_dOverrun = r.dOvershoot;
    if (LowBit(w, kTermSize)) {
        m_dTermSize1 = r.dTermSize;
        m_dTermSize2 = r.dTermSize;
    }
    if (LowBit(w, kLeaderTermSize))
        m_dLeaderTermSize = r.dLeaderTermSize;
    if (LowBit(w, kOuterLineLen)) {
        m_dLineExt = r.dOuterLineLen;
        m_dLineExt2 = r.dOuterLineLen;
    }
}

int CKRVDima::MatchStyle(const DimStyleRecord& r, const DimStyleMask& mask) const
{
    using namespace DimMask;
    const DimStyleMask w = WorkingMask(*this, mask);
    if (!CKRVDim::MatchStyle(r, w))
        return 0;
    if (LowBit(w, kExtGap) && m_dGap != r.dExtGap)
        return 0;
    if (LowBit(w, kDimDist) && m_dSpan != r.dDimDist)
        return 0;
    if (LowBit(w, kOvershoot) && m_dOverrun != r.dOvershoot)
        return 0;
    if (LowBit(w, kTermSize) && m_dTermSize1 != r.dTermSize)
        return 0;
    if (LowBit(w, kLeaderTermSize) && m_dLeaderTermSize != r.dLeaderTermSize)
        return 0;
    if (LowBit(w, kOuterLineLen) && m_dLineExt != r.dOuterLineLen)
        return 0;
    if (LowBit(w, kSpare1) && r.dSpare1 != 0.0)
        return 0;
    if (LowBit(w, kTextFrozen) && (IsTextFrozen() ? 1 : 0) != r.bTextFrozen)
        return 0;
    return 1;
}
