// What the linear and ordinate input writes into its CKRVDiml: the base
// points on the measuring line, the dimension line at the placement point
// (or on the chain's line), the definition points, the style bytes, the
// scale text and the terminator reversal of a crowded dimension.
#include <cmath>
#include <cstdio>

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
    static constexpr int32_t kModes[] = {2, 0, 1, 2, 3, 4};
    return optionIndex >= 0 && optionIndex < 6 ? kModes[optionIndex] : 2;
}

tagDVT2D VCKOpInAnnDimLn::SecondBasePoint(tagDVT2D q) const
{
    const tagDVT2D b = m_base1;
    switch (m_mode) {
    case 0: return {q.x, b.y};
    case 1: return {b.x, q.y};
    case 3:
    case 4: {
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
    const tagDVT2D d = Sub(m_base2, m_base1);
    const double g = LengthOf(d);
    if (g < 1e-6)
        return false;
    m_dirU = Times(1 / g, d);
    m_dirN = {-m_dirU.y, m_dirU.x};
    if (m_committed == 0) {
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
        if (m_committed > 0 && step_ == 3 && !m_rememberedValue)
            m_rememberedValue = d.FormatValueText();
        if (!PlaceDimensionLine())
            return 0;
    }
    if (m_committed == 0) {
        const tagDVT2D toLine = Sub(m_dimEnd1, m_h);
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
        d.m_nChainState = static_cast<uint8_t>(m_chainLinks > 0 ? 1 : stacks > 0 ? 3 : 2);
        d.m_nChainKey = static_cast<uint8_t>(stacks + 1);
    } else if (ordinate) {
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
        const size_t at = m_textOverride->find(*m_rememberedValue);
        if (now != *m_rememberedValue && d.GetMeasuredValue(0) != 0.0 &&
            at != std::u16string::npos && !m_rememberedValue->empty())
            m_textOverride->replace(at, m_rememberedValue->size(), now);
    }

    (void)d.SetDefiningPoints(root, nullptr, 1);
    d.GetExtent(nullptr, root);
    ApplyText();
    if (ordinate && m_committed == 0) {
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
    ApplyText();
    d.m_nUnit = Options().DisplayUnit;
    return 1;
}
