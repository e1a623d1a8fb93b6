// The linear dimension as a whole: the transforms of the entity interface,
// the exchange of its style lengths with a style record, the search for
// the previous member of a chain and the turn a stretch gives its feet.
//
//   Scale, Rotate, Mirror, MirrorY, MirrorAboutLine (Move is the base's)
//   GetStyle, SetStyle, ApplyStyleMasked, MatchStyle
//   FindLastLinearDim, RotateParamMark
//
// Transforms move the thirteen points P0 … P12; the text offset, leader
// direction, anchor and mode follow the same map, and the turning ones
// rebuild the layout with DimRebuildDepth raised.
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

using dimvec::Unit;

// The transforms treat the members from m_ptDef1 onward as an array of this length, so a point
// member added or reordered there must be matched here.
constexpr int kRecordPoints = 13;

} // namespace

void CKRVDiml::MapDefiningPoints(const PointMap& map)
{
    map(&m_ptDef1, kRecordPoints);
}

void CKRVDiml::SwapTextSide()
{
    // Anchors 1 to 3 and 7 to 9 trade places (8 becomes 2, 2 becomes 8) while 4 to 6 stay, and
    // leader modes 2 and 3 are exchanged. A second call restores the first state.
    if (m_nAnchor >= 7 && m_nAnchor <= 9)
        m_nAnchor = static_cast<uint8_t>(m_nAnchor - 6);
    else if (m_nAnchor >= 1 && m_nAnchor <= 3)
        m_nAnchor = static_cast<uint8_t>(m_nAnchor + 6);
    if (m_nTextPos == 2)
        m_nTextPos = 3;
    else if (m_nTextPos == 3)
        m_nTextPos = 2;
}

void CKRVDiml::Scale(tagDVT2D base, double factor)
{
    // The value must be read before the points are scaled, because the text is reformatted against
    // the old measurement. Frozen text is left alone, and an empty result keeps the present text.
    const double before = GetMeasuredValue(0) / Options().DimUnitMmPerUnit;
    ScalePoints(kRecordPoints, &m_ptDef1, base, factor);
    if (IsTextFrozen())
        return;
    std::u16string text = FormatMeasuredText(m_strText, before);
    if (!text.empty()) {
        m_strText = text;
        SyncSelWithText(nullptr, 0);
    }
}

void CKRVDiml::Rotate(tagDVT2D base, double c, double s)
{
    // The raised rebuild depth makes the closing GetExtent call run SetDefiningPoints on the
    // turned points.
    DimRebuildScope rebuilding;
    const int mode = m_nTextPos;
    const tagDVT2D oldEnds[2] = {m_ptLine1, m_ptLine2};
    // The leader direction is carried as a second point beside the text. It must be formed before
    // the record turns, since m_ptText is among the points being turned.
    tagDVT2D leaderPoint = m_ptText + m_vLeaderDir;
    RotatePoints(kRecordPoints, &m_ptDef1, base, c, -s);
    if (mode == 4 || mode == 5) {
        const tagDVT2D newEnds[2] = {m_ptLine1, m_ptLine2};
        RotateOutsideTextOffset(mode, m_dExtra2, m_dExtra1, m_nAnchor, oldEnds, newEnds,
                                m_vTextDir);
        // The stored offset is measured again from whichever end of the dimension line now lies
        // nearer to the text.
        const bool nearer4 =
            PointDistance(m_ptText, m_ptLine1) < PointDistance(m_ptText, m_ptLine2);
        const tagDVT2D offset = m_ptText - (nearer4 ? m_ptLine1 : m_ptLine2);
        m_dExtra2 = offset.x;
        m_dExtra1 = offset.y;
    } else if (mode >= 1 && mode <= 3) {
        // The offset is a vector, so it turns about (0, 0) and not about base.
        tagDVT2D offset{m_dExtra2, m_dExtra1};
        RotatePoints(1, &offset, {0.0, 0.0}, c, -s);
        m_dExtra2 = offset.x;
        m_dExtra1 = offset.y;
        if (mode != 1) {
            RotatePoints(1, &leaderPoint, base, c, -s);
            m_vLeaderDir = Unit(leaderPoint - m_ptText, 1e-38);
            SetTextDirFromLeader();
            // Leader modes replace the turned offset with the actual distance of the text from the
            // midpoint, both of which have been turned with the record.
            m_dExtra2 = m_ptText.x - m_ptLineMid.x;
            m_dExtra1 = m_ptText.y - m_ptLineMid.y;
        }
    }
    GetExtent(nullptr, nullptr);
}

void CKRVDiml::Mirror(int kind, const int32_t* page, tagDVT2D m)
{
    // Kinds 0 and 1 need the page and do nothing without it. Both checks precede the first change,
    // so a rejected call leaves the dimension as it was.
    if ((kind == 0 || kind == 1) && !page)
        return;
    if (kind < 0 || kind > 3)
        return;
    const int mode = m_nTextPos;
    const tagDVT2D oldEnds[2] = {m_ptLine1, m_ptLine2};
    tagDVT2D leaderPoint = m_ptText + m_vLeaderDir;
    FlipPoints(kRecordPoints, &m_ptDef1, kind, page, m);
    if (mode == 0) {
        // Mode 0 text follows the dimension line, so its directions are derived again from the
        // mirrored ends.
        SetTextDirections(m_ptLine1, m_ptLine2);
    } else if (mode == 4 || mode == 5) {
        const tagDVT2D newEnds[2] = {m_ptLine1, m_ptLine2};
        RotateOutsideTextOffset(mode, m_dExtra2, m_dExtra1, m_nAnchor, oldEnds, newEnds,
                                m_vTextDir);
    } else if (mode >= 1 && mode <= 3) {
        FlipPoints(1, &leaderPoint, kind, page, m);
        m_vLeaderDir = Unit(leaderPoint - m_ptText, 1e-38);
        SetTextDirFromLeader();
        // A mirror reverses one axis, so one component of the offset changes sign. The anchor and
        // leader mode then change sides too, as left and right or above and below have been
        // exchanged.
        if (MirrorsX(kind))
            m_dExtra2 = -m_dExtra2;
        else
            m_dExtra1 = -m_dExtra1;
        SwapTextSide();
    }
}

// Mirrors about the horizontal line y = y0. Just the y parts of the leader and offset are negated:
// a leader of (0.6, 0.8) becomes (0.6, -0.8). Unlike MirrorAboutLine, it does not end in a
// rebuild.
void CKRVDiml::MirrorY(double y0)
{
    const int mode = m_nTextPos;
    // The ends are recorded before the flip, because outside text is adjusted by comparing old and
    // new ends.
    const tagDVT2D oldEnds[2] = {m_ptLine1, m_ptLine2};
    FlipPoints(kRecordPoints, &m_ptDef1, 3, nullptr, {0.0, y0});
    if (mode == 4 || mode == 5) {
        const tagDVT2D newEnds[2] = {m_ptLine1, m_ptLine2};
        RotateOutsideTextOffset(mode, m_dExtra2, m_dExtra1, m_nAnchor, oldEnds, newEnds,
                                m_vTextDir);
    } else if (mode >= 1 && mode <= 3) {
        m_vLeaderDir = Unit({m_vLeaderDir.x, -m_vLeaderDir.y}, 1e-38);
        SetTextDirFromLeader();
        m_dExtra1 = -m_dExtra1;
        SwapTextSide();
    }
}

void CKRVDiml::MirrorAboutLine(tagDVT2D b, double c, double s)
{
    // As in Rotate, the scope must last until GetExtent at the end, which rebuilds only while the
    // depth is raised.
    DimRebuildScope rebuilding;
    const int mode = m_nTextPos;
    const tagDVT2D oldEnds[2] = {m_ptLine1, m_ptLine2};
    tagDVT2D leaderPoint = m_ptText + m_vLeaderDir;
    MirrorPoints(kRecordPoints, &m_ptDef1, b, c, s);
    if (mode == 4 || mode == 5) {
        const tagDVT2D newEnds[2] = {m_ptLine1, m_ptLine2};
        RotateOutsideTextOffset(mode, m_dExtra2, m_dExtra1, m_nAnchor, oldEnds, newEnds,
                                m_vTextDir);
    } else if (mode == 1) {
        // The vector helpers receive s before c, the reverse of MirrorPoints.
        MirrorFontVector(s, c);
    } else if (mode == 2 || mode == 3) {
        MirrorPoints(1, &leaderPoint, b, c, s);
        m_vLeaderDir = Unit(leaderPoint - m_ptText, 1e-38);
        SetTextDirFromLeader();
        MirrorFontVector(s, c);
        MirrorTextPosition(s, c);
        // Read after MirrorTextPosition, so that the stored offset matches the final text point.
        m_dExtra2 = m_ptText.x - m_ptLineMid.x;
        m_dExtra1 = m_ptText.y - m_ptLineMid.y;
    }
    // A reflection reverses the sense of rotation. The sign must change before GetExtent, whose
    // rebuild uses the angle to take the slant off the mirrored points and put it back.
    if (m_nDimStyle == 6)
        m_dSlantAngle = -m_dSlantAngle;
    GetExtent(nullptr, nullptr);
}

void CKRVDiml::GetStyle(DimStyleRecord& r) const
{
    // The base fills its share of the record first. One terminator size and one outer length stand
    // for both sides, and SetStyle writes them back to both.
    CKRVDim::GetStyle(r);
    r.dExtGap = m_dGap;
    r.dDimDist = m_dSpan;
    r.dOvershoot = m_dOverrun;
    r.dTermSize = m_dTermSize1;
    r.dLeaderTermSize = m_dLeaderTermSize;
    r.dSlantAngle = m_dSlantAngle;
    r.dAuxLen = m_dAuxLength;
    r.dOuterLineLen = m_dLineExt;
}

void CKRVDiml::SetStyle(const DimStyleRecord& r)
{
    // This stores the lengths without moving any points or remembering the old span, so the
    // geometry follows at a later rebuild.
    CKRVDim::SetStyle(r);
    m_dGap = r.dExtGap;
    m_dSpan = r.dDimDist;
    m_dOverrun = r.dOvershoot;
    m_dTermSize1 = r.dTermSize;
    m_dTermSize2 = r.dTermSize;
    m_dLeaderTermSize = r.dLeaderTermSize;
    m_dSlantAngle = r.dSlantAngle;
    m_dAuxLength = r.dAuxLen;
    m_dLineExt = r.dOuterLineLen;
    m_dLineExt2 = r.dOuterLineLen;
}

void CKRVDiml::ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& r, const DimStyleMask& mask)
{
    using namespace DimMask;
    // The attribute mask for this dimension style is combined with the caller's by OR, so a
    // not-applicable mark set here survives whatever the caller selects. Base and derived parts
    // both work from the combined mask.
    DimStyleMask w{};
    InitDimAttrMask(w, m_nDimStyle);
    if (m_nDimStyle == 8 || m_nDimStyle == 9 || m_nDimStyle == 26 || IsTextFrozen())
        w[kScale] = kMaskNotApplicable;
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<uint8_t>(w[i] | mask[i]);
    CKRVDim::ApplyStyleMasked(doc, r, w);
    auto sel = [&](int i) { return IsMaskSelected(w[static_cast<size_t>(i)]); };

    if (sel(kExtGap))
        m_dGap = r.dExtGap;

    // A span change remembers the old span until the next rebuild, which
    // keeps the line on its side; a sign change moves the placement point.
    bool flip = false;
    auto changeSpan = [&](double span) {
        const double old = m_dSpan;
        m_pPrevSpan = std::make_unique<double>(old);
        // An unchanged span drops the remembered value again, so the next rebuild does not treat
        // it as a change.
        if (std::fabs(span - old) <= 1e-10) {
            m_pPrevSpan.reset();
            return;
        }
        m_dSpan = span;
        // Going from 5 to -5 gives a negative product and flips; so does going from a negative
        // span to zero. From zero to a negative span, a set flag already stands for the opposite
        // side, so clearing it takes the place of the flip.
        if (span * old < 0 || (old < 0 && std::fabs(span) < 1e-6)) {
            flip = true;
        } else if (std::fabs(old) < 1e-6 && span < 0) {
            if (m_dwTextFlags & 0x01)
                m_dwTextFlags &= ~0x01u;
            else
                flip = true;
        } else if (m_dwTextFlags & 0x01) {
            m_dwTextFlags &= ~0x01u;
            flip = true;
        }
    };
    if (sel(kDimDist))
        changeSpan(r.dDimDist);
    // The increment is added to the span as it stands after the absolute value: a span set to 10
    // with an increment of 2.5 becomes 12.5.
    if (sel(kSpare1))
        changeSpan(m_dSpan + r.dSpare1);
    if (flip && m_nDimStyle <= 2) {
        tagDVT2D f = m_ptFoot1;
        if (!ProjectPointOnLine(m_ptOrigin, m_ptFoot1, m_ptFoot2, f))
            f = m_ptFoot1;
        // The placement point lands one unit beyond the measuring line, as its side matters here
        // and not its distance. With the line on the x axis, (4, 7) has foot (4, 0) and moves to
        // (4, -1).
        m_ptOrigin = f - Unit(m_ptOrigin - f, 1e-200);
    }

    if (sel(kOvershoot))
        m_dOverrun = r.dOvershoot;
    if (sel(kTermSize)) {
        m_dTermSize1 = r.dTermSize;
        m_dTermSize2 = r.dTermSize;
    }
    if (sel(kLeaderTermSize))
        m_dLeaderTermSize = r.dLeaderTermSize;
    if (sel(kSlantAngle)) {
        if (m_nDimStyle == 6) {
            // The points are first turned back by the old angle, so the new one is not added to
            // it: from 0.2 to 0.5 the turns are -0.2 and then 0.5. The old angle must be used
            // before it is overwritten.
            RotateExtensionPoints(*this, -m_dSlantAngle);
            m_dSlantAngle = r.dSlantAngle;
            RotateExtensionPoints(*this, m_dSlantAngle);
        } else {
            m_dSlantAngle = r.dSlantAngle;
        }
    }
    if (sel(kOuterLineLen)) {
        m_dLineExt = r.dOuterLineLen;
        m_dLineExt2 = r.dOuterLineLen;
    }
    if (sel(kChainState))
        m_nChainState = r.nChainState;
}

int CKRVDiml::MatchStyle(const DimStyleRecord& r, const DimStyleMask& mask) const
{
    if (!CKRVDim::MatchStyle(r, mask))
        return 0;
    using namespace DimMask;
    auto sel = [&](int i) { return IsMaskSelected(mask[static_cast<size_t>(i)]); };
    // Lengths are compared exactly, without a tolerance, so a value that differs by rounding does
    // not match.
    if (sel(kExtGap) && m_dGap != r.dExtGap)
        return 0;
    if (sel(kDimDist) && m_dSpan != r.dDimDist)
        return 0;
    // This field is an increment to the span, so a dimension can match it only when it is zero.
    if (sel(kSpare1) && r.dSpare1 != 0.0)
        return 0;
    if (sel(kOvershoot) && m_dOverrun != r.dOvershoot)
        return 0;
    if (sel(kTermSize) && m_dTermSize1 != r.dTermSize)
        return 0;
    if (sel(kLeaderTermSize) && m_dLeaderTermSize != r.dLeaderTermSize)
        return 0;
    if (sel(kSlantAngle) && m_dSlantAngle != r.dSlantAngle)
        return 0;
    if (sel(kOuterLineLen) && m_dLineExt != r.dOuterLineLen)
        return 0;
    if (sel(kTextFrozen) && (IsTextFrozen() ? 1 : 0) != r.bTextFrozen)
        return 0;
    return 1;
}

// Searches backward from the end of the group and returns an index, or -1. Without a pick point
// the first member that starts a chain or matches origin and key is taken; with one, the matching
// member whose extension line lies nearest wins.
int32_t FindLastLinearDim(const CKRsVtGrp& group, tagDVT2D origin, int key, const tagDVT2D* pick)
{
    int32_t candidate = -1;
    double best = 0.0;
    for (int32_t i = group.Count() - 1; i >= 0; --i) {
        // The run of linear dimensions ends at the first other entry. This check also has to come
        // before the cast below.
        const CKRsVt* e = group.At(i);
        if (!e || e->GetType() != kTypeDimLinear)
            break;
        const auto& d = static_cast<const CKRVDiml&>(*e);
        const bool start = d.m_nChainState == 2;
        // State 2 marks the start of a chain, which the search does not cross. With a pick point
        // and no candidate yet, the start is returned without comparing origin or key.
        if (start && (!pick || candidate < 0))
            return i;
        if (SameWithin(d.m_ptOrigin, origin, 1e-6) && d.m_nChainKey == key) {
            if (!pick)
                return i;
            tagDVT2D foot;
            const double d1 = DistanceToLine(d.m_ptExtStart1, d.m_ptExtEnd1, *pick, foot);
            const double d2 = DistanceToLine(d.m_ptExtStart2, d.m_ptExtEnd2, *pick, foot);
            const double dist = std::fmin(d1, d2);
            // The strict comparison leaves a tie with the member nearer the end of the group.
            if (candidate < 0 || dist < best) {
                candidate = i;
                best = dist;
            }
        }
        if (start)
            break;
    }
    return candidate;
}

// Changes both arrays in place. They use the record's point order, and codes 2 to 4 reach index
// 11, so twelve points are needed there.
void RotateParamMark(int code, tagDVT2D* a, tagDVT2D* b)
{
    // The definition point that did not move is the centre, and the angle is the sweep of the
    // other one from its old to its new place.
    const bool first = SameWithin(a[0], b[0], 1e-6);
    const double angle = first ? ArcSweepAngle(a[0], a[1], b[1]) : ArcSweepAngle(a[1], a[0], b[0]);
    auto turn = [&](tagDVT2D p, tagDVT2D centre) {
        return centre + RotateVector(p - centre, angle);
    };
    a[2] = turn(a[2], a[0]);
    a[3] = turn(a[3], a[1]);
    if (first) {
        // The feet in b arrive as offsets and are made absolute by adding the definition point
        // each belongs to.
        b[2] = b[2] + b[0];
        b[3] = b[3] + a[1];
    } else {
        b[2] = b[2] + a[0];
        b[3] = b[3] + b[1];
    }
    const tagDVT2D* k = first ? a : b;
    switch (code) {
    case 2:
        // a[0] is overwritten here, so this has to follow its use as a centre above. When k refers
        // to a, the next line adds the value just stored.
        a[0] = turn(a[11], b[11]);
        b[11] = b[11] + k[0];
        break;
    case 3:
    case 4: b[11] = b[11] + (b[3] - (a[3] + b[0])); break;
    case 5:
    case 7:
        a[0] = turn(a[7], b[7]);
        b[7] = b[7] + k[0];
        break;
    default: break;
    }
}
