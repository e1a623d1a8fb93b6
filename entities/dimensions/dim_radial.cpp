// The radius and diameter dimensions as entities: copies, point lists,
// transforms, key points, extent, style lengths, the breakdown into
// sub-elements and the arc extension taken from the measured arc.
//
// The transforms move P0 … P3 and the arc extension starts (P5, and P6 of
// the diameter); the leader direction follows its end point P3 + direction
// and the caches are left for the next GetExtent. A reflection reverses
// the sense in which the arc extension runs.
#include "entities/dimensions/dim_radial.h"

#include <cmath>

#include "entities/arc.h"
#include "entities/dimensions/dim_text_measure.h"
#include "entities/dimensions/dim_vectors.h"
#include "entities/group/group.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

using dimvec::Length;
using dimvec::Unit;

constexpr int32_t kRoleRadiusLine = 0x11000000;
constexpr int32_t kRoleWholeLine = 0x1000000;
constexpr int32_t kRoleArcExt = 0x12000000;
constexpr double kTwoPi = 2 * kPi;

tagDVT2D TurnAbout(tagDVT2D p, tagDVT2D centre, double angle)
{
    return centre + RotateVector(p - centre, angle);
}

// Counter-clockwise sweep from a to b about c, a whole turn when the
// directions agree.
double FullSweep(tagDVT2D c, tagDVT2D a, tagDVT2D b)
{
    const double s = ArcSweepAngle(c, a, b);
    return s < 1e-6 ? kTwoPi : s;
}

// The reading direction of a text along a leader (u, v); `sign` is -1 for
// the page's y-down sense.
tagDVT2D ReadingDirection(tagDVT2D leader, double sign)
{
    // Turns the leader so that it points to the right, keeping its slope. The leader (-0.6, 0.8)
    // gives (0.6, -0.8) with sign 1 and (0.6, 0.8) with sign -1. A nearly vertical leader takes
    // the size of v, so up and down read alike.
    const double u = leader.x, v = leader.y;
    const double w = std::fabs(u) < 1e-6 ? std::fabs(v) : (u < 0 ? -v : v);
    return {std::fabs(u), sign * w};
}

// The text offset turned with the entity's Rotate convention.
tagDVT2D TurnOffset(tagDVT2D o, double c, double s)
{
    // With c 0 and s 1 the offset (1, 0) becomes (0, -1). This matches the points, which
    // RotateRadial turns with -s.
    return {o.x * c + o.y * s, -o.x * s + o.y * c};
}

double TextWidth(CKRVDim& d, CKRsVtGrp* doc)
{
    // Without an open document the width is 0, and the line under a text shrinks to a point.
    if (!DocumentOf(doc))
        return 0.0;
    std::u16string text;
    d.BuildDisplayText(doc, &text);
    DimTextExtent e;
    MeasureDimTextExtent(static_cast<int>(text.size()), text, d, e);
    return e.width;
}

// The line under a free text: from the text point along the leader
// direction for the text's width.
tagDVT2D UnderlineEnd(tagDVT2D p3, tagDVT2D leader, double w)
{
    // Using the angle makes the underline w long even when the leader is not a unit vector.
    const double t = std::atan2(leader.y, leader.x);
    return p3 + w * tagDVT2D{std::cos(t), std::sin(t)};
}

// Terminator kinds are 1 to 4; any other adds nothing.
int AddTerminator(CMxSubEntList& list, int i, int kind, tagDVT2D tip, tagDVT2D toward, double size)
{
    if (kind < 1 || kind > 4)
        return 0;
    return list.AddTerm(i, kind, tip, toward, size);
}

// The argument serves only to choose the overload, which lets the templates below treat one and
// two arc extension starts alike.
int ArcStartCount(const CKRVDimr&)
{
    return 1;
}
int ArcStartCount(const CKRVDimd&)
{
    return 2;
}

// The transformed points: P0 … P3, then the arc extension starts.
template <class Kind, class F>
void ForEachRun(Kind& d, F f)
{
    // Walks four points from m_ptCentre on as one array, so centre, circle point, anchor and text
    // point must stay next to each other in that order. The same holds for the two arc extension
    // starts of the diameter.
    f(&d.m_ptCentre, 4);
    f(&d.m_ptArcExtStart, ArcStartCount(d));
}

template <class Kind>
void ToggleArcSense(Kind& d)
{
    d.m_nArcExtCcw = d.m_nArcExtCcw == 0 ? 1 : 0;
}

// Scales the points and then rewrites the measured figure inside the text. A frozen text keeps its
// wording although the geometry changes. Terminator size, gap, overrun and line extension are not
// scaled here.
template <class Kind>
void ScaleRadial(Kind& d, tagDVT2D base, double factor)
{
    // The value has to be taken before the points move, because the text is reformatted against
    // the old figure.
    const double before = d.GetMeasuredValue(0) / Options().DimUnitMmPerUnit;
    ForEachRun(d, [&](tagDVT2D* p, int n) { ScalePoints(n, p, base, factor); });
    if (d.IsTextFrozen())
        return;
    std::u16string text = d.FormatMeasuredText(d.m_strText, before);
    // An empty result leaves the existing text as it was.
    if (!text.empty()) {
        d.m_strText = text;
        d.SyncSelWithText(nullptr, 0);
    }
}

// Turns the points and keeps the text offset in step. In position 1 the offset is turned as a
// vector, in positions 2 and 3 it is worked out anew from text point and anchor, and in the others
// it is left alone.
template <class Kind>
void RotateRadial(Kind& d, tagDVT2D base, double c, double s, bool keepsDefaultOffset)
{
    auto turn = [&](tagDVT2D* p, int n) { RotatePoints(n, p, base, c, -s); };
    const tagDVT2D offset{d.m_dExtra2, d.m_dExtra1};
    if (d.m_nTextPos != 2 && d.m_nTextPos != 3) {
        if (d.m_nTextPos == 1) {
            const tagDVT2D o = TurnOffset(offset, c, s);
            d.m_dExtra2 = o.x;
            d.m_dExtra1 = o.y;
        }
        ForEachRun(d, turn);
        return;
    }
    // An offset the style would set of itself is not carried along.
    bool isDefault = true;
    // The comparison comes before any point moves, since the stored offset belongs to the unturned
    // position. Without keepsDefaultOffset the old offset counts as the default and is dropped.
    if (keepsDefaultOffset) {
        double x = offset.x, y = offset.y;
        d.RadialAnchorCode(x, y, &d.m_ptCentre);
        isDefault = std::fabs(offset.x - x) < 1e-6 && std::fabs(offset.y - y) < 1e-6;
    }
    // The tip of the leader, taken while m_ptText is still in its old place. It is turned like a
    // point, and the new direction is the turned tip minus the turned text point.
    tagDVT2D lead = d.m_ptText + d.m_vLeaderDir;
    turn(&lead, 1);
    ForEachRun(d, turn);
    d.m_vLeaderDir = Unit(lead - d.m_ptText, 1e-38);
    d.m_vTextDir = ReadingDirection(d.m_vLeaderDir, 1.0);
    // The base offset is what now separates text point and anchor; an offset that was not the
    // default is turned and added on top.
    tagDVT2D o = d.m_ptText - d.m_ptAnchor;
    if (!isDefault)
        o = o + TurnOffset(offset, c, s);
    d.m_dExtra2 = o.x;
    d.m_dExtra1 = o.y;
}

template <class Kind>
void MirrorRadial(Kind& d, int kind, const int32_t* page, tagDVT2D m)
{
    // An unknown kind, or kind 0 or 1 without a page, leaves the entity wholly untouched, arc
    // sense included.
    if (kind < 0 || kind > 3 || ((kind == 0 || kind == 1) && !page))
        return;
    auto flip = [&](tagDVT2D* p, int n) { FlipPoints(n, p, kind, page, m); };
    if (d.m_nTextPos == 2 || d.m_nTextPos == 3) {
        tagDVT2D lead = d.m_ptText + d.m_vLeaderDir;
        flip(&lead, 1);
        ForEachRun(d, flip);
        d.m_vLeaderDir = Unit(lead - d.m_ptText, 1e-38);
        d.m_vTextDir = ReadingDirection(d.m_vLeaderDir, 1.0);
    } else {
        ForEachRun(d, flip);
        // A text that is not free has no leader to follow, so its directions are derived again
        // from the mirrored centre and circle point. This has to come after the flip.
        d.SetTextDirections(d.m_ptCentre, d.m_ptOnCircle);
    }
    ToggleArcSense(d);
}

template <class Kind>
void MirrorRadialY(Kind& d, double y0)
{
    ForEachRun(d, [&](tagDVT2D* p, int n) { FlipPoints(n, p, 3, nullptr, {0.0, y0}); });
    if (d.m_nTextPos == 2 || d.m_nTextPos == 3) {
        // A direction does not depend on y0, so negating its y is enough and no tip point has to
        // be carried through the flip.
        d.m_vLeaderDir = Unit({d.m_vLeaderDir.x, -d.m_vLeaderDir.y}, 1e-38);
        d.m_vTextDir = ReadingDirection(d.m_vLeaderDir, 1.0);
    }
    ToggleArcSense(d);
}

// Mirrors about the line through b with direction (c, s). The font and text position calls take
// the sine first, unlike MirrorPoints.
template <class Kind>
void MirrorRadialAboutLine(Kind& d, tagDVT2D b, double c, double s)
{
    auto reflect = [&](tagDVT2D* p, int n) { MirrorPoints(n, p, b, c, s); };
    // Taken before the points move; afterwards the old leader tip could no longer be found from
    // m_ptText.
    tagDVT2D lead = d.m_ptText + d.m_vLeaderDir;
    if (d.m_nTextPos == 2 || d.m_nTextPos == 3) {
        d.MirrorFontVector(s, c);
        d.MirrorTextPosition(s, c);
        reflect(&lead, 1);
        ForEachRun(d, reflect);
        d.m_vLeaderDir = Unit(lead - d.m_ptText, 1e-38);
        d.m_vTextDir = ReadingDirection(d.m_vLeaderDir, 1.0);
        // The offset is read from the mirrored points, so it must follow the reflection.
        d.m_dExtra2 = d.m_ptText.x - d.m_ptAnchor.x;
        d.m_dExtra1 = d.m_ptText.y - d.m_ptAnchor.y;
    } else {
        if (d.m_nTextPos == 1)
            d.MirrorFontVector(s, c);
        reflect(&lead, 1);
        ForEachRun(d, reflect);
        // No scaling to unit length here: a reflection keeps lengths, and a zero leader stays
        // zero.
        d.m_vLeaderDir = lead - d.m_ptText;
    }
    ToggleArcSense(d);
}

// Rebuilds the caches and the extent in a fixed order: text side, defining points, sub-elements,
// text layout, then the box around them. The later steps read what the earlier ones have set.
template <class Kind>
void RadialExtent(Kind& d, DBox* box, CKRsVtGrp* doc)
{
    const tagDVT2D leader = d.m_vLeaderDir;
    if (d.m_nTextPos >= 2 && (std::fabs(leader.x) > 1e-15 || std::fabs(leader.y) > 1e-15)) {
        // The leader decides the side of a free text: pointing left gives position 3 and anchor 7,
        // pointing right gives 2 and 1. A nearly vertical leader counts as left when its y is
        // negative. A zero leader keeps the stored values.
        const bool left = std::fabs(leader.x) < 1e-6 ? leader.y < 0 : leader.x < 0;
        d.m_nTextPos = left ? 3 : 2;
        d.m_nAnchor = left ? 7 : 1;
        d.m_vTextDir = ReadingDirection(leader, -1.0);
    }
    // The old list goes first, so that nothing in between works from outdated elements.
    d.m_pSubEnts.reset();
    if (DimRebuildDepth > 0) {
        const bool free = d.m_nTextPos == 2 || d.m_nTextPos == 3;
        // The reading direction chosen from the leader is saved around SetDefiningPoints and put
        // back for a free text.
        const tagDVT2D dir = d.m_vTextDir;
        d.SetDefiningPoints(doc, nullptr, 1);
        if (free)
            d.m_vTextDir = dir;
    }
    d.m_pSubEnts = d.BuildSubElements(doc);
    d.BuildTextLayout(doc, d.m_ptAnchor);

    DBox e = DBox::Empty();
    if (d.m_pSubEnts)
        d.m_pSubEnts->GetExtent(e);
    for (const tagDVT2D& p : d.m_ptTextBox)
        e.Add(p);
    // The second text box counts only when there are sub-elements and MeasureSecondText reports
    // one.
    if (d.m_pSubEnts && d.MeasureSecondText(doc))
        for (const tagDVT2D& p : d.m_ptTextBox2)
            e.Add(p);
    // The arc extension starts are added whether or not the extension is switched on, so the
    // extent can be larger than the drawn strokes.
    for (int i = 0; i < ArcStartCount(d); ++i)
        e.Add((&d.m_ptArcExtStart)[i]);
    // Stored on the entity even when the caller passes no box.
    d.m_rcExtent = e;
    if (box)
        (void)d.GetBoundingBox(*box); // always 1
}

template <class Kind>
void GetRadialStyle(const Kind& d, DimStyleRecord& r)
{
    r.dTermSize = d.m_dTermSize;
    r.dOuterLineLen = d.m_dLineExt;
    r.dExtGap = d.m_dGap;
    r.dOvershoot = d.m_dOverrun;
}

template <class Kind>
void SetRadialStyle(Kind& d, const DimStyleRecord& r)
{
    // One bit is set or cleared and the rest of m_bDimFlags is kept, as it also carries the
    // terminator sense and the extension lines.
    if (r.bAuxLen)
        d.m_bDimFlags |= kDimAuxLength;
    else
        d.m_bDimFlags &= static_cast<uint8_t>(~kDimAuxLength);
    d.m_nTextPos = r.nTextPos;
    d.m_dTermSize = r.dTermSize;
    d.m_dLineExt = r.dOuterLineLen;
    d.m_dGap = r.dExtGap;
    d.m_dOverrun = r.dOvershoot;
}

// The mask the style exchange works with: the style code's own, the scale
// not applicable where the text does not follow it, then the caller's.
DimStyleMask WorkingMask(const CKRVDim& d, const DimStyleMask& mask)
{
    DimStyleMask w{};
    InitDimAttrMask(w, d.m_nDimStyle);
    if (d.m_nDimStyle == 8 || d.m_nDimStyle == 9 || d.m_nDimStyle == 26 || d.IsTextFrozen())
        w[DimMask::kScale] = kMaskNotApplicable;
    // Joining with OR means that the caller's mask can add bits to an entry but cannot remove any.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<uint8_t>(w[i] | mask[i]);
    return w;
}

// Copies a length only where the mask selects it; the others keep the entity's value.
template <class Kind>
void ApplyRadialLengths(Kind& d, const DimStyleRecord& r, const DimStyleMask& w)
{
    using namespace DimMask;
    auto sel = [&](int i) { return IsMaskSelected(w[static_cast<size_t>(i)]); };
    if (sel(kTermSize))
        d.m_dTermSize = r.dTermSize;
    if (sel(kOuterLineLen))
        d.m_dLineExt = r.dOuterLineLen;
    if (sel(kExtGap))
        d.m_dGap = r.dExtGap;
    if (sel(kOvershoot))
        d.m_dOverrun = r.dOvershoot;
}

// Lengths are compared exactly, without a tolerance, so a value that differs in the last digit
// does not match. Entries the mask does not select cannot cause a mismatch.
template <class Kind>
int MatchRadialLengths(const Kind& d, const DimStyleRecord& r, const DimStyleMask& w)
{
    using namespace DimMask;
    auto sel = [&](int i) { return IsMaskSelected(w[static_cast<size_t>(i)]); };
    if (sel(kTermSize) && d.m_dTermSize != r.dTermSize)
        return 0;
    if (sel(kOuterLineLen) && d.m_dLineExt != r.dOuterLineLen)
        return 0;
    if (sel(kExtGap) && d.m_dGap != r.dExtGap)
        return 0;
    if (sel(kOvershoot) && d.m_dOverrun != r.dOvershoot)
        return 0;
    // The frozen state becomes 1 or 0 first, because the record holds a number.
    if (sel(kTextFrozen) && (d.IsTextFrozen() ? 1 : 0) != r.bTextFrozen)
        return 0;
    return 1;
}

// The measured arc: the entity at `index` of the group when it is an arc.
const CKRVArc* MeasuredArc(const CKRsVtGrp* group, int32_t index)
{
    // A bad index, an empty slot and an entity of another type all end as null, which
    // AttachToEntity treats as having no arc to extend.
    if (!group || index < 0 || index >= group->Count())
        return nullptr;
    const CKRsVt* e = group->At(index);
    if (!e || e->GetType() != kTypeArc)
        return nullptr;
    return static_cast<const CKRVArc*>(e);
}

// For a point x outside the arc's sweep: the counter-clockwise sweeps that
// separate it from the start (ss) and from the end (se), each measured
// the way the arc would have to grow to reach x.
void SweepsBeyondEnds(const CKRVArc& a, tagDVT2D x, double& ss, double& se)
{
    const bool ccw = a.direction == 1;
    // Take an arc of direction 1 from 0 to 90 degrees with radius 10 and x at 120 degrees. The
    // sweep from x on to the start is 240 degrees and from the end to x 30 degrees, giving ss
    // about 41.9 and se about 5.2. The end is nearer.
    ss = ccw ? FullSweep(a.centre, x, a.start) : FullSweep(a.centre, a.start, x);
    se = a.direction == 0 ? FullSweep(a.centre, x, a.end) : FullSweep(a.centre, a.end, x);
    ss *= a.radius;
    se *= a.radius;
}

// The arc extension's start for the point x on the circle: the nearer arc
// end beyond which x lies, and the sense from that end towards x.
void ArcExtensionFrom(const CKRVArc& a, tagDVT2D x, tagDVT2D& start, int32_t& ccw)
{
    double ss = 0.0, se = 0.0;
    SweepsBeyondEnds(a, x, ss, se);
    // From the arc's start the extension runs against the arc's own direction, from its end along
    // it. Equal distances go to the end.
    if (se > ss) {
        start = a.start;
        ccw = a.direction != 1 ? 1 : 0;
    } else {
        start = a.end;
        ccw = a.direction;
    }
}

// S: the arc's end p5 moved on by the gap, T: the circle point p1 moved
// on by the overrun, both about the centre in the sense f.
void ArcExtensionEnds(tagDVT2D p0, tagDVT2D p5, tagDVT2D p1, double f, double gap, double overrun,
                      double r, tagDVT2D& s, tagDVT2D& t)
{
    // Gap and overrun are lengths along the circle, and dividing by r turns them into angles: a
    // gap of 1 at radius 10 is 0.1 radian. The radius must not be zero; both callers return
    // earlier for one below 1e-20.
    s = TurnAbout(p5, p0, f * gap / r);
    t = TurnAbout(p1, p0, f * overrun / r);
}

} // namespace

// ---- Copies and point lists.

std::unique_ptr<CKRsVt> CKRVDimr::Clone() const
{
    auto copy = std::make_unique<CKRVDimr>();
    copy->Assign(*this);
    // The cast narrows the assignment to the tagDIMR part; the rest is left to Assign.
    static_cast<tagDIMR&>(*copy) = *this;
    return copy;
}

std::unique_ptr<CKRsVt> CKRVDimd::Clone() const
{
    auto copy = std::make_unique<CKRVDimd>();
    copy->Assign(*this);
    static_cast<tagDIMD&>(*copy) = *this;
    return copy;
}

void CKRVDimr::MapDefiningPoints(const PointMap& map)
{
    // The map is called twice, once with four points and once with the arc extension start, so it
    // must not expect a single run.
    ForEachRun(*this, [&](tagDVT2D* p, int n) { map(p, n); });
}

void CKRVDimd::MapDefiningPoints(const PointMap& map)
{
    ForEachRun(*this, [&](tagDVT2D* p, int n) { map(p, n); });
}

const tagDVT2D* CKRVDimr::GetTextStyle(int32_t& count, const uint8_t**, int32_t* flag) const
{
    // The array is static and shared by all radius dimensions, so the next call overwrites the
    // points. A caller has to use or copy them before that. The flags argument is not written
    // here.
    static tagDVT2D points[4];
    points[0] = m_ptCentre;
    points[1] = m_ptOnCircle;
    points[2] = m_ptAnchor;
    points[3] = m_ptArcExtStart;
    count = 4;
    if (flag)
        *flag = 1;
    return points;
}

const tagDVT2D* CKRVDimd::GetTextStyle(int32_t& count, const uint8_t** flags, int32_t* flag) const
{
    // Static storage as in the radius version, with the same limit on how long the result holds.
    static tagDVT2D points[6];
    static uint8_t table[6];
    int n = 0;
    points[n++] = m_ptCentre;
    points[n++] = m_ptOnCircle;
    points[n++] = m_ptAnchor;
    // Style 13 leaves the text point out, so it gives five points and the places after the anchor
    // shift by one.
    if (m_nDimStyle != 13)
        points[n++] = m_ptText;
    points[n++] = m_ptArcExtStart;
    points[n++] = m_ptArcExtStart2;
    count = n;
    if (flags) {
        const bool plain = m_nDimStyle == 13 || m_nDimStyle == 16 || m_nDimStyle == 22;
        // Only the first flag is ever written; the other five stay 0 from static initialisation.
        table[0] = plain ? 0 : 255;
        *flags = table;
    }
    if (flag)
        *flag = 1;
    return points;
}

int CKRVDimr::GetTextDirection(tagDVT2D& direction) const
{
    if (m_nTextPos == 0 || m_nTextPos == 1) {
        direction = {0.0, 0.0};
        return 0;
    }
    direction = m_vLeaderDir;
    // A leader without length is replaced by the direction worked out from text point and anchor.
    if (direction.x == 0.0 && direction.y == 0.0)
        GetUnitDirection(m_ptText, m_ptAnchor, direction);
    return 1;
}

int CKRVDimd::GetTextDirection(tagDVT2D& direction) const
{
    if (m_nTextPos == 0 || m_nTextPos == 1) {
        direction = {0.0, 0.0};
        return 0;
    }
    direction = m_vLeaderDir;
    if (direction.x == 0.0 && direction.y == 0.0)
        GetUnitDirection(m_ptText, m_ptAnchor, direction);
    return 1;
}

// ---- Transforms.

void CKRVDimr::Scale(tagDVT2D base, double factor)
{
    ScaleRadial(*this, base, factor);
}
void CKRVDimd::Scale(tagDVT2D base, double factor)
{
    ScaleRadial(*this, base, factor);
}

void CKRVDimr::Rotate(tagDVT2D base, double c, double s)
{
    // False makes a free text's offset count as the default, so it is rebuilt from text point and
    // anchor.
    RotateRadial(*this, base, c, s, false);
}
void CKRVDimd::Rotate(tagDVT2D base, double c, double s)
{
    // In styles 16 and 22 a free text may carry an offset of its own, which is compared with the
    // default and kept when it differs.
    RotateRadial(*this, base, c, s, m_nDimStyle == 16 || m_nDimStyle == 22);
}

void CKRVDimr::Mirror(int kind, const int32_t* page, tagDVT2D m)
{
    MirrorRadial(*this, kind, page, m);
}
void CKRVDimd::Mirror(int kind, const int32_t* page, tagDVT2D m)
{
    MirrorRadial(*this, kind, page, m);
}

void CKRVDimr::MirrorY(double y)
{
    MirrorRadialY(*this, y);
}
void CKRVDimd::MirrorY(double y)
{
    MirrorRadialY(*this, y);
}

void CKRVDimr::MirrorAboutLine(tagDVT2D b, double c, double s)
{
    MirrorRadialAboutLine(*this, b, c, s);
}
void CKRVDimd::MirrorAboutLine(tagDVT2D b, double c, double s)
{
    MirrorRadialAboutLine(*this, b, c, s);
}

// ---- Key points and extent.

int CKRVDimr::GetKeyPoints(tagDVT2D* out) const
{
    // Passing null asks for the count alone. Otherwise the array needs room for seven points.
    if (out) {
        out[0] = m_ptCentre;
        out[1] = m_ptOnCircle;
        out[2] = m_ptAnchor;
        out[3] = m_ptText;
        const bool ext = (m_bDimFlags & kDimExtLine1) != 0;
        // With the extension switched off its places are filled with the circle point, so the
        // count stays 7 and no outdated end gets out.
        out[4] = ext ? m_ptArcExtStart : m_ptOnCircle;
        out[5] = ext ? m_ptArcExtEnds[0] : m_ptOnCircle;
        out[6] = ext ? m_ptArcExtEnds[1] : m_ptOnCircle;
    }
    return 7;
}

int CKRVDimd::GetKeyPoints(tagDVT2D* out) const
{
    if (out) {
        // The opposite point stands in for the second extension when that is off, as the circle
        // point does for the first.
        const tagDVT2D q = OppositePoint();
        const bool ext1 = (m_bDimFlags & kDimExtLine1) != 0;
        const bool ext2 = (m_bDimFlags & kDimExtLine2) != 0;
        out[0] = m_ptCentre;
        out[1] = m_ptOnCircle;
        out[2] = m_ptAnchor;
        out[3] = m_ptText;
        out[4] = ext1 ? m_ptArcExtStart : m_ptOnCircle;
        out[5] = ext2 ? m_ptArcExtStart2 : q;
        out[6] = ext1 ? m_ptArcExtEnds[0] : m_ptOnCircle;
        out[7] = ext1 ? m_ptArcExtEnds[1] : m_ptOnCircle;
        out[8] = ext2 ? m_ptArcExtEnds2[0] : q;
        out[9] = ext2 ? m_ptArcExtEnds2[1] : q;
    }
    return 10;
}

void CKRVDimr::GetExtent(DBox* box, CKRsVtGrp* doc)
{
    RadialExtent(*this, box, doc);
}
void CKRVDimd::GetExtent(DBox* box, CKRsVtGrp* doc)
{
    RadialExtent(*this, box, doc);
}

// ---- Style lengths.

void CKRVDimr::GetStyle(DimStyleRecord& r) const
{
    CKRVDim::GetStyle(r);
    GetRadialStyle(*this, r);
}
void CKRVDimd::GetStyle(DimStyleRecord& r) const
{
    CKRVDim::GetStyle(r);
    GetRadialStyle(*this, r);
}

void CKRVDimr::SetStyle(const DimStyleRecord& r)
{
    CKRVDim::SetStyle(r);
    SetRadialStyle(*this, r);
}
void CKRVDimd::SetStyle(const DimStyleRecord& r)
{
    CKRVDim::SetStyle(r);
    SetRadialStyle(*this, r);
}

void CKRVDimr::ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& r, const DimStyleMask& mask)
{
    // The mask is built once, before the base class changes anything, so that both halves of the
    // style go by the same selection.
    const DimStyleMask w = WorkingMask(*this, mask);
    CKRVDim::ApplyStyleMasked(doc, r, w);
    ApplyRadialLengths(*this, r, w);
}
void CKRVDimd::ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& r, const DimStyleMask& mask)
{
    const DimStyleMask w = WorkingMask(*this, mask);
    CKRVDim::ApplyStyleMasked(doc, r, w);
    ApplyRadialLengths(*this, r, w);
}

int CKRVDimr::MatchStyle(const DimStyleRecord& r, const DimStyleMask& mask) const
{
    // The same working mask as for applying, so an entry that does not apply to this style is
    // judged alike in both.
    const DimStyleMask w = WorkingMask(*this, mask);
    return CKRVDim::MatchStyle(r, w) && MatchRadialLengths(*this, r, w) ? 1 : 0;
}
int CKRVDimd::MatchStyle(const DimStyleRecord& r, const DimStyleMask& mask) const
{
    const DimStyleMask w = WorkingMask(*this, mask);
    return CKRVDim::MatchStyle(r, w) && MatchRadialLengths(*this, r, w) ? 1 : 0;
}

// ---- Dimension line ends.

void CKRVDimr::DimLineEnds(double w, double b, int endSwitch, tagDVT2D& e0, tagDVT2D& e1) const
{
    const tagDVT2D p0 = m_ptCentre, p1 = m_ptOnCircle, p2 = m_ptAnchor, p3 = m_ptText;
    const int code = m_nDimStyle;
    const bool leader = code == 19 || code == 23;
    const bool fromCentre = code == 10 || leader;
    const bool automatic = m_nTextPos == 0 || m_nTextPos == 1;
    const bool outside = (m_bDimFlags & kDimTermDir) == 0;
    const double d = Length(p1 - p0);
    // The anchor's distance is measured from the same point the line starts at, so g compares with
    // the radius only in that sense.
    const double g = Length((fromCentre ? p0 : p1) - p2);
    e0 = fromCentre ? p0 : p1;
    // From p1 along p1 − p0 (sign 1) or back towards the centre (-1).
    auto alongRadius = [&](double len, double sign) {
        // A radius below 1e-6 has no direction, so the centre itself is returned.
        return d < 1e-6 ? p0 : p1 + (sign * len / d) * (p1 - p0);
    };

    if ((leader || automatic) && outside && d > g) {
        // Terminator outside: the line runs on past the circle. With radius 10 and an extension of
        // 3 it ends 13 from the centre. The end switch drops the extra length when there is no
        // terminator.
        const double ext = endSwitch && m_nTerm1 == 0 ? 0.0 : b * m_dLineExt;
        e1 = alongRadius(ext, 1.0);
    } else if (!leader && automatic && d <= g) {
        // The anchor lies outside the circle: the line runs on under the
        // text.
        if (g < 1e-6)
            e1 = p0;
        else if (code == 10)
            e1 = p2 + (w / g) * (p2 - p0);
        else
            e1 = p2 + (w / 2 / g) * (p2 - p1);
    } else if (!leader || outside) {
        // The plain case: the line spans the radius, from whichever end e0 did not take.
        e1 = code == 10 || leader ? p1 : p0;
    } else {
        double ext = b * m_dLineExt;
        // The leader is bent when the way from circle point to anchor leaves the direction of the
        // radius. The piece is then no longer than the distance to the text.
        const bool bent = !SameWithin(Unit(p1 - p0, 1e-200), Unit(p2 - p1, 1e-200), 1e-6);
        if (bent)
            ext = std::fmin(ext, Length(p3 - p1));
        // Sign -1 leads from the circle point back into the circle.
        e1 = alongRadius(ext, -1.0);
    }
}

// Starts from the full diameter and moves one or both ends. Styles 16 and 22 end at the text
// point, a text on the line may stretch the far end, and a free text takes the line from one side
// of the circle to the text.
void CKRVDimd::DimLineEnds(double w, double b, int endSwitch, tagDVT2D& e0, tagDVT2D& e1) const
{
    const tagDVT2D p0 = m_ptCentre, p1 = m_ptOnCircle, p2 = m_ptAnchor, p3 = m_ptText;
    const tagDVT2D q1 = OppositePoint();
    const int code = m_nDimStyle;
    const bool inside = (m_bDimFlags & kDimTermDir) != 0;
    // Both ends carry the same terminator kind, so m_nTerm1 decides for both whether the line runs
    // on.
    const bool extend = !inside && (!endSwitch || m_nTerm1 != 0);
    const double d = Length(p1 - p0), e = Length(p0 - p2), ext = b * m_dLineExt;
    auto extended = [&](tagDVT2D p) { return d < 1e-6 ? p0 : p + (ext / d) * (p - p0); };
    e0 = p1;
    e1 = q1;

    if (code == 16 || code == 22) {
        // The start is drawn into the circle only when the text lies straight on along the radius
        // and the terminator sits inside.
        const bool straight = SameWithin(Unit(p1 - p0, 1e-200), Unit(p3 - p1, 1e-200), 1e-6);
        if (straight && inside)
            e0 = d < 1e-6 ? p0 : p1 + (ext / d) * (p0 - p1);
        e1 = p3;
    } else if (m_nTextPos == 0 || m_nTextPos == 1) {
        if (extend)
            e0 = extended(p1);
        // With the anchor inside the circle the line ends at the opposite point or a little past
        // it. Outside, it continues under the text: an anchor 14 from the centre and a width of 5
        // end it at 19.
        if (d > e)
            e1 = extend ? extended(q1) : q1;
        else
            e1 = e < 1e-6 ? p0 : p2 + (w / e) * (p2 - p0);
    } else if (m_nTextPos == 2 || m_nTextPos == 3) {
        // The side farther from the text is chosen, so that the line crosses the circle on its way
        // there.
        e0 = Length(p1 - p3) > Length(q1 - p3) ? p1 : q1;
        if (extend)
            e0 = extended(e0);
        e1 = p3;
    }
}

// ---- Arc extension.

int CKRVDimr::ArcLengthPoints(tagDVT2D& a1, tagDVT2D& a2, double x)
{
    const double r = Length(m_ptOnCircle - m_ptCentre);
    // A circle without size has no arc; all ends collapse to the circle point, and the division by
    // r is avoided.
    if (r < 1e-20) {
        m_ptArcExtEnds[0] = m_ptArcExtEnds[1] = a1 = a2 = m_ptOnCircle;
        return 0;
    }
    const bool ccw = m_nArcExtCcw != 0;
    tagDVT2D s, t;
    ArcExtensionEnds(m_ptCentre, m_ptArcExtStart, m_ptOnCircle, ccw ? 1.0 : -1.0, x * m_dGap,
                     x * m_dOverrun, r, s, t);
    // The pair is swapped with the sense so that BuildSubElements can pass ends 1 and 0 in that
    // order for either sense. CKRVDimd stores its pair the other way round.
    m_ptArcExtEnds[0] = ccw ? t : s;
    m_ptArcExtEnds[1] = ccw ? s : t;
    a1 = m_ptArcExtEnds[0];
    a2 = m_ptArcExtEnds[1];
    // Ends that coincide would make FullSweep report a whole turn, so they are refused first.
    if (Length(a2 - a1) <= 1e-6)
        return 0;
    return x * m_dGap < r * FullSweep(m_ptCentre, a1, a2) ? 1 : 0;
}

int CKRVDimd::ArcExtPoints(tagDVT2D& a1, tagDVT2D& a2, double x, int side)
{
    // An unknown side returns 0 and leaves a1, a2 and the stored ends untouched.
    if (side != 0 && side != 1)
        return 0;
    const double r = Length(m_ptOnCircle - m_ptCentre);
    tagDVT2D* ends = side == 0 ? m_ptArcExtEnds : m_ptArcExtEnds2;
    const tagDVT2D start = side == 0 ? m_ptArcExtStart : m_ptArcExtStart2;
    const tagDVT2D point = side == 0 ? m_ptOnCircle : OppositePoint();
    if (r < 1e-20) {
        ends[0] = ends[1] = a1 = a2 = point;
        return 0;
    }
    const bool ccw = m_nArcExtCcw != 0;
    // One sense is stored for both sides, and side 1 runs against it: with m_nArcExtCcw set, f is
    // 1 for side 0 and -1 for side 1.
    const double f = (ccw ? 1.0 : -1.0) * (side == 0 ? 1.0 : -1.0);
    tagDVT2D s, t;
    ArcExtensionEnds(m_ptCentre, start, point, f, x * m_dGap, x * m_dOverrun, r, s, t);
    a1 = ccw ? s : t;
    a2 = ccw ? t : s;
    ends[0] = a1;
    ends[1] = a2;
    const double sweep = ccw ? FullSweep(m_ptCentre, a1, a2) : FullSweep(m_ptCentre, a2, a1);
    return x * m_dGap < r * sweep ? 1 : 0;
}

void CKRVDimr::AttachToEntity(CKRsVtGrp* group, int32_t index)
{
    const CKRVArc* arc = MeasuredArc(group, index);
    // No arc, or a point already on it, needs no extension: the start coincides with the circle
    // point. Sense and flag keep their values.
    if (!arc || arc->IsAngleInSweep(m_ptOnCircle)) {
        m_ptArcExtStart = m_ptOnCircle;
        return;
    }
    ArcExtensionFrom(*arc, m_ptOnCircle, m_ptArcExtStart, m_nArcExtCcw);
    // The extension line is switched on only under this option value; nothing here switches it
    // off.
    if (Options().DimComm.radiusExtLines == 1)
        m_bDimFlags |= kDimExtLine1;
}

void CKRVDimd::AttachToEntity(CKRsVtGrp* group, int32_t index)
{
    const tagDVT2D q = OppositePoint();
    const CKRVArc* arc = MeasuredArc(group, index);
    if (!arc) {
        m_ptArcExtStart = m_ptOnCircle;
        m_ptArcExtStart2 = q;
        return;
    }
    // Kept for the end of the method, where it tells whether side 1 has already fixed the common
    // sense.
    const bool firstInSweep = arc->IsAngleInSweep(m_ptOnCircle) != 0;
    if (firstInSweep) {
        m_ptArcExtStart = m_ptOnCircle;
    } else {
        ArcExtensionFrom(*arc, m_ptOnCircle, m_ptArcExtStart, m_nArcExtCcw);
        if (Options().DimComm.radiusExtLines == 1)
            m_bDimFlags |= kDimExtLine1;
    }
    // Styles 16 and 22 draw no terminator at the opposite point, and a point on the arc needs no
    // extension.
    if (m_nDimStyle == 16 || m_nDimStyle == 22 || arc->IsAngleInSweep(q)) {
        m_ptArcExtStart2 = q;
        return;
    }
    // Side 2 runs against side 1's sense; it sets the sense only when side
    // 1 has none of its own.
    double ss = 0.0, se = 0.0;
    SweepsBeyondEnds(*arc, q, ss, se);
    int32_t sense;
    // Unlike side 1, a tie goes to the arc's start. The sense stored is the reverse of the way
    // this side runs: leaving the end of a direction 1 arc gives 0, which ArcExtPoints turns into
    // f = 1 for side 1.
    if (se >= ss) {
        m_ptArcExtStart2 = arc->start;
        sense = arc->direction == 1 ? 1 : 0;
    } else {
        m_ptArcExtStart2 = arc->end;
        sense = arc->direction == 0 ? 1 : 0;
    }
    if (firstInSweep)
        m_nArcExtCcw = sense;
}

// ---- Sub-elements.

std::unique_ptr<CMxSubEntList> CKRVDimr::BuildSubElements(CKRsVtGrp* doc)
{
    const double w = TextWidth(*this, doc);
    const int code = m_nDimStyle;
    const bool leaderStyle = code == 19 || code == 23;
    const bool freeText = m_nTextPos == 2 || m_nTextPos == 3;
    tagDVT2D a1, a2;
    // ArcLengthPoints also refreshes m_ptArcExtEnds, which the arc below and GetKeyPoints read. It
    // runs only with the flag set, the condition under which GetKeyPoints uses those ends.
    const bool arcExt = (m_bDimFlags & kDimExtLine1) && ArcLengthPoints(a1, a2, 1.0);
    tagDVT2D e0, e1;
    DimLineEnds(w, 1.0, (Options().TextOptionWord >> 2) & 1u, e0, e1);

    auto list = std::make_unique<CMxSubEntList>();
    int n = 0;
    // Styles 19 and 23 skip this line; their stroke is the leader further down.
    if (!leaderStyle && list->AddLine(n, e0, e1, kRoleRadiusLine))
        ++n;
    const tagDVT2D p0 = m_ptCentre, p1 = m_ptOnCircle, p3 = m_ptText;
    // Outside, the centre is mirrored through the circle point: centre (0,0) and circle point
    // (10,0) give (20,0).
    const tagDVT2D toward = (m_bDimFlags & kDimTermDir) ? p0 : 2.0 * p1 - p0;
    if (AddTerminator(*list, n, m_nTerm1, p1, toward, m_dTermSize))
        ++n;
    if (arcExt && list->AddArc(n, p0, m_ptArcExtEnds[1], m_ptArcExtEnds[0], Length(p1 - p0)))
        ++n;
    if (leaderStyle || freeText) {
        if (m_dwTextFlags & 0x04) {
            // With flag 0x04 a short piece replaces the leader. It never passes the text point:
            // with an extension of 5 it is 5 long for a text 12 away, but 3 long for a text 3
            // away.
            const double len = std::fmin(m_dLineExt, Length(p3 - p1));
            if (list->AddLine(n, p1, p1 + len * Unit(p3 - p1, 1e-200), kRoleRadiusLine))
                ++n;
        } else {
            const tagDVT2D leader[3] = {p1, p3, UnderlineEnd(p3, m_vLeaderDir, w)};
            if (list->AddPoly(n, leader))
                ++n;
        }
    }
    if (n <= 0)
        return nullptr;
    list->SetSize(n);
    return list;
}

std::unique_ptr<CMxSubEntList> CKRVDimd::BuildSubElements(CKRsVtGrp* doc)
{
    const double w = TextWidth(*this, doc);
    const int code = m_nDimStyle;
    const bool freeText = m_nTextPos == 2 || m_nTextPos == 3;
    const bool leaderStyle = code == 16 || code == 22;
    const tagDVT2D p0 = m_ptCentre, p1 = m_ptOnCircle, p3 = m_ptText, q1 = OppositePoint();
    tagDVT2D e0, e1;
    DimLineEnds(w, 1.0, (Options().TextOptionWord >> 2) & 1u, e0, e1);
    tagDVT2D a1, a2;
    // A start on the circle point means there is nothing to extend, and ArcExtPoints is then not
    // called. Both calls share a1 and a2 as scratch; the arcs are drawn from the stored ends.
    const bool ext1 = (m_bDimFlags & kDimExtLine1) && !SameWithin(p1, m_ptArcExtStart, 1e-6) &&
                      ArcExtPoints(a1, a2, 1.0, 0);
    const bool ext2 = (m_bDimFlags & kDimExtLine2) && !SameWithin(q1, m_ptArcExtStart2, 1e-6) &&
                      ArcExtPoints(a1, a2, 1.0, 1);

    // Style 22 leads to its text in any position, style 16 only when the text is free.
    const bool towardText = freeText || code == 22 || code == 23;
    const bool shortLeader = (m_dwTextFlags & 0x04) != 0;
    // The line is cut short before it is added. The stub starts at the side of the circle nearer
    // the text, or at p1 for styles 16 and 22, and its tip replaces the line end closer to the
    // text.
    if (shortLeader && towardText) {
        tagDVT2D k = p1;
        if (!leaderStyle && Length(q1 - p3) <= Length(p1 - p3))
            k = q1;
        const tagDVT2D end = k + std::fmin(m_dLineExt, Length(p3 - k)) * Unit(p3 - k, 1e-200);
        (Length(e0 - p3) < Length(e1 - p3) ? e0 : e1) = end;
    }

    auto list = std::make_unique<CMxSubEntList>();
    int n = 0;
    if (list->AddLine(n, e0, e1, kRoleWholeLine))
        ++n;
    const bool inward = (m_bDimFlags & kDimTermDir) != 0;
    if (AddTerminator(*list, n, m_nTerm1, p1, inward ? p0 : 2.0 * p1 - p0, m_dTermSize))
        ++n;
    // The opposite end gets the same kind and size, except in styles 16 and 22, whose line does
    // not use that point.
    if (!leaderStyle &&
        AddTerminator(*list, n, m_nTerm1, q1, inward ? p0 : 2.0 * q1 - p0, m_dTermSize))
        ++n;
    const double r = Length(p1 - p0);
    if (ext1 && list->AddArc(n, p0, m_ptArcExtEnds[0], m_ptArcExtEnds[1], r))
        ++n;
    if (ext2 && list->AddArcEx(n, p0, m_ptArcExtEnds2[0], m_ptArcExtEnds2[1], r, kRoleArcExt))
        ++n;
    if (!shortLeader && towardText) {
        // The leader continues from the line end nearer the text, so that line and leader join up.
        const tagDVT2D from = Length(e1 - p3) < Length(e0 - p3) ? e1 : e0;
        const tagDVT2D leader[3] = {from, p3, UnderlineEnd(p3, m_vLeaderDir, w)};
        if (list->AddPoly(n, leader))
            ++n;
    }
    if (n <= 0)
        return nullptr;
    list->SetSize(n);
    return list;
}

// ---- Grips.

int CKRVDimr::GetGrips(CKVt2DMNAr& grips) const
{
    CKRVDim::GetGrips(grips);
    // Comes after the base class's grips and is the point MoveGrip knows as number 1.
    grips.push_back({m_ptOnCircle.x, m_ptOnCircle.y, 1, 1});
    return 2;
}

int CKRVDimd::GetGrips(CKVt2DMNAr& grips) const
{
    CKRVDim::GetGrips(grips);
    grips.push_back({m_ptOnCircle.x, m_ptOnCircle.y, 1, 1});
    return 2;
}

int CKRVDimr::MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n)
{
    if (n == 0)
        return CKRVDim::MoveGrip(group, p, 0);
    // Numbers other than 0 and 1 change nothing but still answer 1.
    if (n != 1)
        return 1;
    // The anchor keeps its distance beyond the circle point.
    const double beyond = Length(m_ptAnchor - m_ptOnCircle);
    const tagDVT2D u = Unit(p - m_ptCentre, 1e-200);
    // The old circle point is needed for the distance above, so it is replaced only now. With the
    // anchor 4 past a circle of radius 10, dragging to 12 from the centre puts the anchor at 16.
    m_ptOnCircle = p;
    m_ptAnchor = m_ptCentre + (Length(p - m_ptCentre) + beyond) * u;
    // The dependent points are set before GetExtent, which rebuilds sub-elements and box from
    // them.
    SetDefiningPoints(group, nullptr, 0);
    GetExtent(nullptr, group);
    return 1;
}

int CKRVDimd::MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n)
{
    if (n == 0)
        return CKRVDim::MoveGrip(group, p, 0);
    if (n != 1)
        return 1;
    const tagDVT2D c = m_ptCentre;
    const tagDVT2D u = Unit(p - c, 1e-200);
    if (m_nDimStyle == 16 || m_nDimStyle == 22) {
        // Styles 16 and 22 keep the anchor on the dragged side, as the radius dimension does.
        const double beyond = Length(m_ptAnchor - m_ptOnCircle);
        m_ptOnCircle = p;
        m_ptAnchor = c + (Length(p - c) + beyond) * u;
    } else {
        // The anchor stays on the far side, as far past the circle as it
        // was.
        const double overhang = Length(m_ptAnchor - c) - Length(m_ptOnCircle - c);
        m_ptOnCircle = p;
        // The overhang is signed, so an anchor inside the circle stays as far inside. With radius
        // 10 and the anchor 14 away, dragging to 12 puts it 16 from the centre, opposite the
        // dragged point.
        m_ptAnchor = c - (overhang + Length(p - c)) * u;
    }
    SetDefiningPoints(group, nullptr, 0);
    GetExtent(nullptr, group);
    return 1;
}
