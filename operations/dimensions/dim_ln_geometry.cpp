// What the linear and ordinate input writes into its CKRVDiml: the base
// points on the measuring line, the dimension line at the placement point
// (or on the chain's line, or stacked one spacing outside it), the
// definition points, the style bytes, the scale text and the terminator
// reversal of a crowded dimension.
#include <cmath>
#include <cstdio>
#include <memory>

#include "document/fs_doc.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "operations/dimensions/op_in_ann_dim_ln.h"

namespace {

tagDVT2D Add(tagDVT2D a, tagDVT2D b)
{
    return {a.x + b.x, a.y + b.y};
}
tagDVT2D Sub(tagDVT2D a, tagDVT2D b)
{
    return {a.x - b.x, a.y - b.y};
}
tagDVT2D Times(double k, tagDVT2D a)
{
    return {k * a.x, k * a.y};
}
double DotOf(tagDVT2D a, tagDVT2D b)
{
    return a.x * b.x + a.y * b.y;
}
double LengthOf(tagDVT2D a)
{
    return std::hypot(a.x, a.y);
}
// Positive when b lies counter-clockwise from a with y up, and zero when they are parallel.
double CrossOf(tagDVT2D a, tagDVT2D b)
{
    return a.x * b.y - a.y * b.x;
}
// A vector too short to have a direction gives exactly (0, 0), which callers detect by its zero
// length.
tagDVT2D UnitOf(tagDVT2D a)
{
    const double l = LengthOf(a);
    return l > 1e-12 ? Times(1 / l, a) : tagDVT2D{0, 0};
}

// Two points stand on one extension line of the measuring direction u.
bool OnOneExtensionLine(tagDVT2D a, tagDVT2D b, tagDVT2D u)
{
    const double l = LengthOf(Sub(a, b));
    // Points on one extension line differ only across u, so the dot product is the cosine of a
    // right angle. Coinciding points pass first, which also avoids the division by a zero length.
    return l <= 1e-6 || std::fabs(DotOf(Times(1 / l, Sub(a, b)), u)) <= 1e-8;
}

// Where the line through p along u meets the line through q along v; q
// itself when they run parallel.
tagDVT2D Meet(tagDVT2D p, tagDVT2D u, tagDVT2D q, tagDVT2D v)
{
    // Solves q + t * v for the point on p's line. With p = (0, 0), u = (1, 0), q = (5, 3) and v =
    // (0, 1), c is -1 and the other product is 3, so t is -3 and the result is (5, 0).
    const double c = CrossOf(v, u);
    if (std::fabs(c) < 1e-12)
        return q;
    return Add(q, Times(CrossOf(Sub(p, q), u) / c, v));
}

// How far a terminator of the type reaches along the dimension line.
double TerminatorExtent(int type, double size)
{
    switch (type) {
    case 1: return 0.984807753012208 * size;
    case 2: return size * 1.414;
    case 3:
    case 4: return size / 6;
    default: return 0.0;
    }
}

} // namespace

int32_t VCKOpInAnnDimLn::ModeOfOption(int32_t optionIndex)
{
    // Options 1 to 5 map to modes 0 to 4; option 0 and an index out of range fall back to mode 2.
    static constexpr int32_t kModes[] = {2, 0, 1, 2, 3, 4};
    return optionIndex >= 0 && optionIndex < 6 ? kModes[optionIndex] : 2;
}

tagDVT2D VCKOpInAnnDimLn::SecondBasePoint(tagDVT2D q) const
{
    // The result is q moved so that its distance from m_base1 is the length to be measured. It
    // depends on m_base1, so callers have to set that first.
    const tagDVT2D b = m_base1;
    switch (m_mode) {
    case 0: return {q.x, b.y};
    case 1: return {b.x, q.y};
    case 3:
    case 4: {
        // Modes 3 and 4 project onto the reference line and its normal. Without a usable line r
        // stays (1, 0), so they act like modes 0 and 1: from (0, 0), q = (3, 4) gives (3, 0) and
        // (0, 4).
        tagDVT2D r{1, 0};
        const tagDVT2D d = Sub(m_ref2, m_ref1);
        if (m_hasRefLine && LengthOf(d) > 1e-200)
            r = Times(1 / LengthOf(d), d);
        if (m_mode == 4)
            r = {-r.y, r.x};
        return Add(b, Times(DotOf(Sub(q, b), r), r));
    }
    default: {
        // Nearly axis-parallel measurements become exact.
        tagDVT2D p = q;
        if (std::fabs(q.x - b.x) >= std::fabs(q.y - b.y) && std::fabs(q.y - b.y) < 1e-6)
            p.y = b.y;
        else if (std::fabs(q.x - b.x) < 1e-6)
            p.x = b.x;
        return p;
    }
    }
}

bool VCKOpInAnnDimLn::PlaceDimensionLine()
{
    // Fails on base points closer than 1e-6, before any member is changed, since they give no
    // direction.
    const tagDVT2D d = Sub(m_base2, m_base1);
    const double g = LengthOf(d);
    if (g < 1e-6)
        return false;
    // A running chain keeps its direction whatever the next point is.
    if (m_committed == 0 || LengthOf(m_dirU) < 0.5) {
        m_dirU = Times(1 / g, d);
        m_dirN = {-m_dirU.y, m_dirU.x};
    }
    if (m_committed == 0) {
        // Only the part of the placement vector across the measuring line counts. For bases (0, 0)
        // and (10, 0) and a vector of (3, 5), e is 5 and the line runs from (0, 5) to (10, 5).
        const double e = DotOf(Sub(m_ptB, m_ptA), m_dirN);
        m_dimEnd1 = Add(m_base1, Times(e, m_dirN));
        m_dimEnd2 = Add(m_base2, Times(e, m_dirN));
        m_extEnd1 = m_dimEnd1;
        m_extEnd2 = m_dimEnd2;
        m_stackOffset = 0.0;
    } else {
        // The chain's dimension line and direction go on.
        m_dimEnd2 = Add(m_dimEnd1, Times(DotOf(Sub(m_base2, m_dimEnd1), m_dirU), m_dirU));
        m_extEnd2 = Add(m_extEnd1, Sub(m_dimEnd2, m_dimEnd1));
    }
    m_mid = Times(0.5, Add(m_dimEnd1, m_dimEnd2));
    m_ptC = m_ptD = m_mid;
    return true;
}

void VCKOpInAnnDimLn::WriteDefinitionPoints()
{
    CKRVDiml& d = m_lineDim;
    d.m_ptDef1 = m_h;
    d.m_ptDef2 = m_i;
    d.m_ptFoot1 = m_extEnd1;
    d.m_ptFoot2 = m_extEnd2;
    d.m_ptLine1 = m_dimEnd1;
    d.m_ptLine2 = m_dimEnd2;
    d.m_ptLineMid = m_mid;
    // Later dimensions do not write the origin here and keep the one set by StartFrom or
    // FlipTextSide.
    if (m_committed == 0) {
        if (m_inputKind == kInputOrdinate)
            d.m_ptOrigin = m_extEnd1;
        else
            d.m_ptOrigin = step_ == 5 ? m_textHint : m_mid;
    }
    d.m_ptText = m_ptD;
}

void VCKOpInAnnDimLn::ReverseTerminatorsWhenCrowded()
{
    CKRVDiml& d = m_lineDim;
    if (!m_autoReverse || d.m_nDimStyle != 2 || d.m_nTextPos != 0)
        return;
    const double l = LengthOf(Sub(m_dimEnd2, m_dimEnd1));
    const double e = std::fmax(TerminatorExtent(d.m_nTerm1, d.m_dTermSize1),
                               TerminatorExtent(d.m_nTerm2, d.m_dTermSize2));
    const double width = LengthOf(Sub(d.m_ptTextBox[1], d.m_ptTextBox[0]));
    if (width > l - 2 * e)
        d.m_bDimFlags &= static_cast<uint8_t>(~kDimTermDir);
}

const CKRVDiml* VCKOpInAnnDimLn::LinearAt(int32_t index) const
{
    // Gives null for a missing document, an index out of range or an entity of another type, so
    // search results, -1 included, can be passed in unchecked.
    const CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    if (!root || index < 0 || index >= root->Count())
        return nullptr;
    const CKRsVt* e = root->At(index);
    return e && e->GetType() == kTypeDimLinear ? static_cast<const CKRVDiml*>(e) : nullptr;
}

// Chooses the end of d at which the next dimension starts and returns the distance from ref to the
// nearer extension line, or -1 without d. Only with apply are the members changed.
double VCKOpInAnnDimLn::StartFrom(const CKRVDiml* d, tagDVT2D ref, bool apply)
{
    if (!d)
        return -1.0;
    const tagDVT2D along = UnitOf(Sub(d->m_ptLine2, d->m_ptLine1));
    const tagDVT2D measured = UnitOf(Sub(d->m_ptFoot2, d->m_ptFoot1));
    tagDVT2D ext1 = UnitOf(Sub(d->m_ptExtEnd1, d->m_ptExtStart1));
    tagDVT2D ext2 = UnitOf(Sub(d->m_ptExtEnd2, d->m_ptExtStart2));
    // An extension line without length gives no direction: the first falls back to the normal of
    // the dimension line, the second to the first.
    if (LengthOf(ext1) == 0)
        ext1 = {-along.y, along.x};
    if (LengthOf(ext2) == 0)
        ext2 = ext1;
    // Distances are taken along the dimension line: with upright extension lines at x = 0 and 10
    // and ref at x = 8 they are 8 and 2, so the second end is chosen. A tie also takes the second.
    const double d1 = LengthOf(Sub(Meet(ref, along, d->m_ptLine1, ext1), ref));
    const double d2 = LengthOf(Sub(Meet(ref, along, d->m_ptLine2, ext2), ref));
    bool first = d1 < d2;
    bool other = false;
    // The near end on the new point's own extension line would measure
    // nothing: the far end starts the dimension then.
    if (OnOneExtensionLine(first ? d->m_ptDef1 : d->m_ptDef2, m_i, measured)) {
        first = !first;
        other = true;
    }
    if (apply) {
        m_h = first ? d->m_ptDef1 : d->m_ptDef2;
        m_dimEnd1 = m_base1 = first ? d->m_ptLine1 : d->m_ptLine2;
        m_extEnd1 = first ? d->m_ptFoot1 : d->m_ptFoot2;
        // Has to follow the new m_base1, from which it is measured.
        m_base2 = SecondBasePoint(m_i);
        m_textHint = d->m_ptOrigin;
        m_lineDim.m_ptOrigin = d->m_ptOrigin;
        m_stackOffset = (m_stackSide ? 1.0 : -1.0) * std::fabs(d->m_dSpan);
        m_otherEnd = other;
    }
    return std::fmin(d1, d2);
}

// Returns 1 or -1 to stack on one side or the other, 0 to go on in line, or the current m_switch
// when the last entity of the drawing is no linear dimension or gives no direction.
int32_t VCKOpInAnnDimLn::DecideStacking(tagDVT2D raw) const
{
    const CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    const CKRVDiml* q = root ? LinearAt(root->Count() - 1) : nullptr;
    if (!q)
        return m_switch;
    tagDVT2D g = UnitOf(Sub(q->m_ptExtEnd2, q->m_ptExtStart2));
    if (LengthOf(g) == 0) {
        // An extension line cut to nothing still has its direction.
        auto copy = std::unique_ptr<CKRsVt>(q->Clone());
        auto* c = static_cast<CKRVDiml*>(copy.get());
        c->m_dOverrun = 1.0;
        c->m_dGap = 0.0;
        (void)c->SetDefiningPoints(document_->RootGroup(), nullptr, 1);
        g = UnitOf(Sub(c->m_ptExtEnd2, c->m_ptExtStart2));
        if (LengthOf(g) == 0)
            return m_switch;
    }
    const bool same = std::fabs(m_extDir.x - g.x) <= 1e-6 && std::fabs(m_extDir.y - g.y) <= 1e-6;
    // With g = (0, 1), the line at y = 20, m_dHeight 3, the second definition point at y = 0 and
    // equal directions, a mouse at y = 25 gives 1, at y = -2 gives -1, and between them 0 unless
    // StartFrom had to take the other end.
    const tagDVT2D band = Add(q->m_ptLineMid, Times(q->m_dHeight, g));
    if (DotOf(Sub(raw, band), g) > 0)
        return same ? 1 : -1;
    if (DotOf(Sub(raw, q->m_ptDef2), g) <= 0)
        return same ? -1 : 1;
    if (m_otherEnd)
        return same ? 1 : -1;
    return 0;
}

void VCKOpInAnnDimLn::FlipTextSide()
{
    // BuildDimension puts the hint one m_extDir away from the middle of the line, so two steps
    // back mirror it to the other side. m_stackSide must still hold the old side here.
    m_textHint = Add(m_textHint, Times(m_stackSide == 1 ? -2.0 : 2.0, m_extDir));
    m_lineDim.m_ptOrigin = m_textHint;
}

VCKOpInAnnDimLn::Geometry VCKOpInAnnDimLn::SaveGeometry() const
{
    // The values are listed in the order of Geometry's fields and have to stay so.
    return {m_h,         m_i,          m_base1,      m_base2, m_dimEnd1,  m_dimEnd2,
            m_extEnd1,   m_extEnd2,    m_ptA,        m_ptB,   m_textHint, m_lineDim.m_ptOrigin,
            m_stackSide, m_chainLinks, m_stackOffset};
}

void VCKOpInAnnDimLn::RestoreGeometry(const Geometry& g)
{
    // Only what belongs to the start and the side is put back. The second end follows the current
    // point, so the caller recomputes m_base2 and BuildDimension does the rest.
    m_h = g.h;
    m_base1 = g.base1;
    m_dimEnd1 = g.dimEnd1;
    m_extEnd1 = g.extEnd1;
    m_textHint = g.textHint;
    m_lineDim.m_ptOrigin = g.origin;
    m_stackSide = g.side;
    m_chainLinks = g.links;
    m_stackOffset = g.offset;
}

// Starts a new stack one spacing outside an earlier dimension. It returns 0 and changes nothing
// without a committed dimension or a start to measure from. BuildDimension needs step_ at 3 or
// more, which SwitchStacking arranges.
int VCKOpInAnnDimLn::ChainFromPrevious(int redraw, int side)
{
    CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    if (!root || m_committed == 0 || m_chainStart < 0)
        return 0;
    const int s = side ? 1 : 0;
    // The number searched for is the one BuildDimension writes as m_nChainKey, the stack count
    // plus one.
    int32_t at = FindLastLinearDim(*root, m_textHint, m_stackCount[s] + 1, nullptr);
    if (at >= 0)
        at = FindChainStart(*root, at, m_chainStart, 0);
    if (!LinearAt(at))
        at = m_chainStart;
    const CKRVDiml* x = LinearAt(at);
    if (!x)
        return 0;
    const double spacing = std::fabs(m_attr.dDimDist);
    // The offset grows from stack to stack: with a spacing of 8, a dimension whose span is 8 is
    // followed by one at 16.
    m_stackOffset = (m_stackSide ? 1.0 : -1.0) * (spacing + std::fabs(x->m_dSpan));

    // A stack measures from the chain's origin: the end of the first
    // dimension away from the new point, kept for the later stacks.
    if (m_committed == 1)
        m_endFlag = LengthOf(Sub(x->m_ptDef1, m_i)) >= LengthOf(Sub(x->m_ptDef2, m_i)) ? 1 : 0;
    const bool first = at != m_chainStart || m_endFlag == 1;
    m_h = first ? x->m_ptDef1 : x->m_ptDef2;
    m_dimEnd1 = m_base1 = first ? x->m_ptLine1 : x->m_ptLine2;
    m_extEnd1 = first ? x->m_ptFoot1 : x->m_ptFoot2;

    // The text hint tells on which side of the chain's first line to stack, whichever way m_dirN
    // points.
    const double f = DotOf(m_dirN, Sub(m_textHint, m_first.extEnd1)) < 0 ? -spacing : spacing;
    m_base1 = m_dimEnd1 = Add(m_dimEnd1, Times(f, m_dirN));
    m_base2 = SecondBasePoint(m_i);

    // Counted before BuildDimension, which derives the chain state and key from it. The zero link
    // count marks a stack instead of a link, and m_stacked keeps the confirming step from choosing
    // another start.
    ++m_stackCount[s];
    m_chainLinks = 0;
    m_stacked = 1;
    (void)BuildDimension();
    if (redraw) {
        DBox box = DBox::Empty();
        if (GetGripBounds(box) && box.minX <= box.maxX)
            InvalidateDrawingRect(box);
    }
    return 1;
}

void VCKOpInAnnDimLn::SwitchStacking(int32_t value)
{
    // step_ is lent to BuildDimension as 3, so that it takes the placement branch, and is put back
    // on each way out.
    const int32_t here = step_;
    if (value == m_switch) {
        step_ = 3;
        (void)BuildDimension();
        step_ = here;
        return;
    }
    // Leaving the in-line state saves its geometry for the return; leaving a stack takes back the
    // count that ChainFromPrevious added. Going straight from one side to the other leaves the
    // saved geometry alone.
    if (m_switch == 0)
        m_serial = SaveGeometry();
    else
        --m_stackCount[m_switch > 0 ? 1 : 0];
    m_switch = value;
    step_ = 3;
    if (value != 0) {
        const int side = value > 0 ? 1 : 0;
        // The flip reads the old m_stackSide, so it comes before the assignment.
        if (m_stackSide != side) {
            FlipTextSide();
            m_stackSide = side;
        }
        (void)ChainFromPrevious(1, side);
    } else {
        RestoreGeometry(m_serial);
        m_base2 = SecondBasePoint(m_i);
        m_stacked = 0;
        (void)BuildDimension();
    }
    step_ = here;
}

// Rebuilds m_lineDim from the current points, style and text. It returns 0 before step 3 or when
// the base points coincide. The points come first, then style and chain data, then the definition
// call and extent, and the text last.
int VCKOpInAnnDimLn::BuildDimension()
{
    if (step_ < 3)
        return 0;
    CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    CKRVDiml& d = m_lineDim;
    const CFsDoc* active = document_;
    if (active)
        std::snprintf(m_attr.szScale, sizeof m_attr.szScale, "%d/%d", active->scaleNumerator,
                      active->scaleDenominator);
    else
        std::snprintf(m_attr.szScale, sizeof m_attr.szScale, "1/1");
    const bool ordinate = m_inputKind == kInputOrdinate;
    if (ordinate) {
        m_attr.nStyle = static_cast<uint8_t>(m_committed == 0 ? 3 : 4);
        d.m_nDimStyle = m_attr.nStyle;
    }
    if (step_ >= 3 && step_ <= 5) {
        // Taken before the new points are written, while the dimension still shows its previous
        // value.
        if (m_committed > 0 && step_ == 3 && !m_rememberedValue)
            m_rememberedValue = d.FormatValueText();
        if (!PlaceDimensionLine())
            return 0;
    } else if (step_ == GetPlacementStep() + 7 && m_inputKind == kInputLinear && m_committed > 0 &&
               !m_stacked && root) {
        // While confirming, the start follows the side the mouse is on.
        const int32_t key = m_stackCount[m_stackSide ? 1 : 0] + 1;
        // With a spacing set, the mouse chooses the starting end; without one, the measured point
        // does.
        const tagDVT2D ref = std::fabs(m_attr.dDimDist) > 1e-10 ? m_cursor : m_i;
        if (StartFrom(LinearAt(FindLastLinearDim(*root, m_textHint, key, nullptr)), ref, true) >=
                0 &&
            !PlaceDimensionLine())
            return 0;
    }
    if (m_committed == 0) {
        const tagDVT2D toLine = Sub(m_dimEnd1, m_h);
        // The direction runs from the measured point to the line. If the line passes through the
        // point, or the style is another, the normal of the text direction stands in.
        if (d.m_nDimStyle == 2 && LengthOf(toLine) > 1e-6)
            m_extDir = Times(1 / LengthOf(toLine), toLine);
        else
            m_extDir = {-d.m_vTextDir.y, d.m_vTextDir.x};
        m_textHint = Add(Times(0.5, Add(m_extEnd1, m_extEnd2)), m_extDir);
        m_stackSide = 1;
    }
    WriteDefinitionPoints();

    d.SetStyle(m_attr);
    d.m_nDimStyle = m_attr.nStyle;
    d.m_dSpan = m_stackOffset;
    const bool bit0 =
        m_inputKind == kInputLinear && std::fabs(m_stackOffset) < 1e-6 && m_stackSide == 0;
    d.m_dwTextFlags = bit0 ? (d.m_dwTextFlags | 1u) : (d.m_dwTextFlags & ~1u);
    const int32_t stacks = m_stackCount[m_stackSide ? 1 : 0];
    if (d.m_nDimStyle == 2) {
        // State 1 is a link in line, 3 a stack and 2 a dimension that is neither; links win over
        // stacks. Two stacks on the side give key 3.
        d.m_nChainState = static_cast<uint8_t>(m_chainLinks > 0 ? 1 : stacks > 0 ? 3 : 2);
        d.m_nChainKey = static_cast<uint8_t>(stacks + 1);
    } else if (ordinate) {
        // A linked ordinate has no first terminator and takes style 4; the starting one takes
        // style 3.
        d.m_bDimFlags |= kDimTermDir;
        if (m_chainLinks > 0) {
            d.m_nTerm1 = 0;
            d.m_nDimStyle = 4;
            d.m_nChainState = 1;
        } else {
            d.m_nDimStyle = 3;
            d.m_nChainState = 2;
        }
    }

    // A user text that shows the old value shows the new one instead.
    if (m_textOverride && m_rememberedValue) {
        const std::u16string now = d.FormatValueText();
        // Only the first occurrence is replaced: with an old value of 120 and a new one of 85,
        // "L=120" becomes "L=85". An empty old value would match anywhere and is left out.
        const size_t at = m_textOverride->find(*m_rememberedValue);
        if (now != *m_rememberedValue && d.GetMeasuredValue(0) != 0.0 &&
            at != std::u16string::npos && !m_rememberedValue->empty())
            m_textOverride->replace(at, m_rememberedValue->size(), now);
    }

    (void)d.SetDefiningPoints(root, nullptr, 1);
    d.GetExtent(nullptr, root);
    ApplyText();
    if (ordinate && m_committed == 0) {
        // Decides the first ordinate's terminator and extension line after SetStyle, whose values
        // would otherwise replace them.
        if (m_originShown == 1) {
            d.m_nTerm1 = 3;
            d.m_bDimFlags |= kDimExtLine1;
        } else {
            d.m_nTerm1 = 0;
            d.m_bDimFlags &= static_cast<uint8_t>(~kDimExtLine1);
        }
    }
    ReverseTerminatorsWhenCrowded();
    d.ClearSel();
    // The text is applied a second time because the steps since the first call may have changed
    // the terminators.
    ApplyText();
    d.m_nUnit = Options().DisplayUnit;
    return 1;
}
