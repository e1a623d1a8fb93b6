// The dimension base: construction, copying, the value range of the text,
// the exchange of the style record, and the chain walk of the linear
// input. Value text and text composition are in dim_value.cpp and
// dim_text.cpp.
#include "entities/dimensions/dimension.h"

#include <cmath>
#include <cstring>

#include "entities/dimensions/dim_kinds.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/text_width.h"

namespace {

uint8_t Bit(uint32_t word, int bit)
{
    return static_cast<uint8_t>((word >> bit) & 1u);
}

void SetBit(uint32_t& word, int bit, bool on)
{
    if (on)
        word |= 1u << bit;
    else
        word &= ~(1u << bit);
}

void SetFlag(uint8_t& flags, uint8_t bit, bool on)
{
    if (on)
        flags |= bit;
    else
        flags &= static_cast<uint8_t>(~bit);
}

// Bits 7 … 12 and 16 … 21 hold class indexes of six bits each.
constexpr uint32_t kHoleClassBits = 0x3Fu << 7;
constexpr uint32_t kShaftClassBits = 0x3Fu << 16;
constexpr uint32_t kStackRatioBits = 0x3Fu << 23;

uint8_t StackRatioFromWord()
{
    return static_cast<uint8_t>((Options().RatioWord >> 8) & 0xFF);
}

} // namespace

CKRVDim::CKRVDim() : m_rcExtent(DBox::Empty())
{
    m_nUnit = Options().DisplayUnit;
}

int CKRVDim::GetBoundingBox(DBox& box) const
{
    box = m_rcExtent;
    return 1;
}

void CKRVDim::Assign(const CKRVDim& source)
{
    if (this == &source)
        return;
    source.CopyCommonTo(*this);
    static_cast<CMxDimAttr&>(*this) = source;
    static_cast<CMxStrAttr&>(*this) = source;
    m_rcExtent = source.m_rcExtent;
    std::memcpy(m_ptTextBox, source.m_ptTextBox, sizeof m_ptTextBox);
    m_bHasTextBox2 = source.m_bHasTextBox2;
    std::memcpy(m_ptTextBox2, source.m_ptTextBox2, sizeof m_ptTextBox2);
    m_dPlaceCache = source.m_dPlaceCache;
    std::memcpy(m_szScale, source.m_szScale, sizeof m_szScale);
    m_nOldFontIndex = source.m_nOldFontIndex;
    m_nOldTextIndex = source.m_nOldTextIndex;
    m_nOldNextIndex = source.m_nOldNextIndex;
    m_nSelStart = source.m_nSelStart;
    m_nSelEnd = source.m_nSelEnd;
    m_pSubEnts.reset();
}

int CKRVDim::ValidateSel()
{
    const int32_t n = static_cast<int32_t>(m_strText.size());
    const bool startOut = m_nSelStart >= 0 && m_nSelStart >= n;
    const bool endOut = m_nSelEnd >= 0 && m_nSelEnd >= n;
    // Prefix and suffix together may not reach past the text either.
    const bool overlap = m_nSelStart >= 0 && m_nSelEnd >= 0 && m_nSelStart + m_nSelEnd > n;
    if (startOut || endOut || overlap) {
        ClearSel();
        return 0;
    }
    return m_nSelStart != -1 && m_nSelEnd != -1 ? 1 : 0;
}

std::unique_ptr<CMxSubEntList> CKRVDim::BuildSubElements(CKRsVtGrp*)
{
    return nullptr;
}
int CKRVDim::SetDefiningPoints(CKRsVtGrp*, const tagDVT2D*, int)
{
    return 0;
}
void CKRVDim::UpdateTextPlacement(CKRsVtGrp*) {}
tagDVT2D* CKRVDim::GetTextPoint()
{
    return nullptr;
}
int CKRVDim::GetAuxLength(double&, int&) const
{
    return 0;
}
uint8_t CKRVDim::SetAuxLength(double, int)
{
    return 0;
}
int CKRVDim::MoveDimLineTo(CKRsVtGrp*, tagDVT2D)
{
    return 0;
}
void CKRVDim::AttachToEntity(CKRsVtGrp*, int32_t) {}
int CKRVDim::OffsetDimLine(CKRsVtGrp*, double, int)
{
    return 0;
}

int CKRVDim::GetTextDirection(tagDVT2D& direction) const
{
    direction = {0.0, 0.0};
    return 0;
}

void CKRVDim::GetStyle(DimStyleRecord& r) const
{
    const DimCommSettings& s = Options().DimComm;
    // The lengths a kind of its own does not hold come from the settings.
    SetDimLengthsFromSettings(r);
    r.dScale = GetScaleFactor();
    std::memcpy(r.szScale, m_szScale, sizeof r.szScale);
    r.szScale[sizeof r.szScale - 1] = '\0';
    r.nOrdDecimals = s.ordDecimals;

    r.bZeroOmit = (m_bDimFlags & kDimZeroOmit) ? 1 : 0;
    r.bExtLine1 = (m_bDimFlags & kDimExtLine1) ? 1 : 0;
    r.bExtLine2 = (m_bDimFlags & kDimExtLine2) ? 1 : 0;
    r.bTermDir = (m_bDimFlags & kDimTermDir) ? 1 : 0;
    r.bArcType = (m_bDimFlags & kDimArcType) ? 1 : 0;
    r.bAuxLen = (m_bDimFlags & kDimAuxLength) ? 1 : 0;
    r.bTextFrozen = (m_bDimFlags & kDimTextFrozen) ? 1 : 0;

    r.nStyle = m_nDimStyle;
    r.nDecimals = m_nDecimals;
    r.nChainKey = m_nChainKey;
    r.nTextPos = m_nTextPos;
    r.nTerm1 = m_nTerm1;
    r.nTerm2 = m_nTerm2;
    r.nLeaderTerm = m_nLeaderTerm;
    r.nChainState = m_nChainState;
    r.nDigitGroup = m_nDigitGroup;

    const uint32_t w = m_dwTextFlags;
    r.nStacked = static_cast<uint8_t>(w & 2);
    r.bLeaderLine = Bit(w, 2) ? 0 : 1;
    r.bTermClip = Bit(w, 3);
    r.bTolerance = Bit(w, 4);
    r.bToleranceTableB = Bit(w, 5);
    r.nTolPrint = Bit(w, 15) ? 2 : Bit(w, 6);
    r.nHoleClass =
        static_cast<uint8_t>((Bit(w, 15) || !Bit(w, 6)) ? (w >> 7) & 0x3F : (w >> 16) & 0x3F);
    r.nShaftClass = static_cast<uint8_t>((w >> 16) & 0x3F);
    r.bMicrometres = Bit(w, 13);
    r.nClassName = static_cast<uint8_t>(Bit(w, 14) + Bit(w, 22));
    r.bStackRatioSet = Bit(w, 29);
    r.nStackRatio =
        Bit(w, 29) ? static_cast<uint8_t>(((w >> 23) & 0x3F) + 50) : StackRatioFromWord();
}

void CKRVDim::SetStyle(const DimStyleRecord& r)
{
    SetFlag(m_bDimFlags, kDimZeroOmit, r.bZeroOmit != 0);
    SetFlag(m_bDimFlags, kDimExtLine1, r.bExtLine1 != 0);
    SetFlag(m_bDimFlags, kDimExtLine2, r.bExtLine2 != 0);
    SetFlag(m_bDimFlags, kDimTermDir, r.bTermDir == 1);
    SetFlag(m_bDimFlags, kDimArcType, r.bArcType == 1);
    m_nDimStyle = r.nStyle;
    m_nDecimals = r.nDecimals;
    m_nChainKey = 1;
    m_nTextPos = 0;
    m_nTerm1 = r.nTerm1;
    m_nTerm2 = r.nTerm2;
    m_nLeaderTerm = r.nLeaderTerm;
    m_nChainState = 0;
    m_nDigitGroup = r.nDigitGroup;
    std::memcpy(m_szScale, r.szScale, sizeof m_szScale);
    m_szScale[sizeof m_szScale - 1] = '\0';

    uint32_t& w = m_dwTextFlags;
    SetBit(w, 1, r.nStacked != 0);
    SetBit(w, 3, r.bTermClip != 0);
    SetBit(w, 4, r.bTolerance != 0);
    SetBit(w, 5, r.bToleranceTableB != 0);
    SetBit(w, 15, r.nTolPrint == 2);
    SetBit(w, 6, r.nTolPrint != 0 && r.nTolPrint != 2);
    // The class indexes are six bits wide: a larger value must not spill
    // into the micrometre and class-name bits above them.
    w = (w & ~kHoleClassBits) | ((r.nHoleClass & 0x3Fu) << 7);
    w = (w & ~kShaftClassBits) | ((r.nShaftClass & 0x3Fu) << 16);
    SetBit(w, 13, r.bMicrometres != 0);
}

void CKRVDim::ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& r, const DimStyleMask& mask)
{
    auto sel = [&](int i) { return IsMaskSelected(mask[static_cast<size_t>(i)]); };
    using namespace DimMask;
    if (sel(kZeroOmit))
        SetFlag(m_bDimFlags, kDimZeroOmit, r.bZeroOmit != 0);
    if (sel(kExtLine1))
        SetFlag(m_bDimFlags, kDimExtLine1, r.bExtLine1 != 0);
    if (sel(kExtLine2))
        SetFlag(m_bDimFlags, kDimExtLine2, r.bExtLine2 != 0);
    if (sel(kTermDir))
        SetFlag(m_bDimFlags, kDimTermDir, r.bTermDir == 1);
    if (sel(kArcType))
        SetFlag(m_bDimFlags, kDimArcType, r.bArcType == 1);
    if (sel(kDecimals))
        m_nDecimals = r.nDecimals;
    if (sel(kTerm1))
        m_nTerm1 = r.nTerm1;
    if (sel(kTerm2))
        m_nTerm2 = r.nTerm2;
    if (sel(kLeaderTerm))
        m_nLeaderTerm = r.nLeaderTerm;
    if (sel(kDigitGroup))
        m_nDigitGroup = r.nDigitGroup;

    uint32_t& w = m_dwTextFlags;
    if (sel(kStacked))
        SetBit(w, 1, r.nStacked != 0);
    if (sel(kLeaderLine))
        SetBit(w, 2, r.bLeaderLine == 0);
    if (sel(kTermClip))
        SetBit(w, 3, r.bTermClip != 0);
    if (sel(kTolerance))
        SetBit(w, 4, r.bTolerance != 0);
    if (r.bTolerance != 0) {
        if (sel(kToleranceTableB))
            SetBit(w, 5, r.bToleranceTableB != 0);
        if (sel(kTolPrint)) {
            SetBit(w, 15, r.nTolPrint == 2);
            SetBit(w, 6, r.nTolPrint != 0 && r.nTolPrint != 2);
        }
        if (sel(kHoleClass))
            w = (w & ~kHoleClassBits) | ((r.nHoleClass & 0x3Fu) << 7);
        if (sel(kShaftClass))
            w = (w & ~kShaftClassBits) | ((r.nShaftClass & 0x3Fu) << 16);
        if (sel(kMicrometres))
            SetBit(w, 13, r.bMicrometres != 0);
        if (sel(kClassName)) {
            SetBit(w, 14, r.nClassName == 1 || r.nClassName == 2);
            SetBit(w, 22, r.nClassName == 2);
        }
    }
    if (sel(kStackRatioSet))
        SetBit(w, 29, r.bStackRatioSet != 0);
    if (sel(kStackRatio)) {
        const uint32_t v = r.nStackRatio < 50    ? 0u
                           : r.nStackRatio > 100 ? 50u
                                                 : r.nStackRatio - 50u;
        w = (w & ~kStackRatioBits) | (v << 23);
    }

    if (!sel(kTextFrozen))
        return;
    if (r.bTextFrozen) {
        std::u16string shown;
        BuildDisplayText(doc, &shown);
        if (!(Options().TextOptionWord & 1))
            ToHalfWidthText(shown, m_strText);
        else if (!shown.empty())
            ToFullWidthMarked(shown, m_strText);
    } else {
        int start = 0, end = 0, placeholder = 0;
        if (!LayoutText(doc, m_strText, start, end, placeholder, 0))
            return;
    }
    SetFlag(m_bDimFlags, kDimTextFrozen, r.bTextFrozen != 0);
}

int CKRVDim::MatchStyle(const DimStyleRecord& r, const DimStyleMask& mask) const
{
    auto sel = [&](int i) { return IsMaskSelected(mask[static_cast<size_t>(i)]); };
    auto flag = [&](uint8_t bit) { return static_cast<uint8_t>((m_bDimFlags & bit) ? 1 : 0); };
    using namespace DimMask;
    const uint32_t w = m_dwTextFlags;
    if (sel(kZeroOmit) && flag(kDimZeroOmit) != r.bZeroOmit)
        return 0;
    if (sel(kExtLine1) && flag(kDimExtLine1) != r.bExtLine1)
        return 0;
    if (sel(kExtLine2) && flag(kDimExtLine2) != r.bExtLine2)
        return 0;
    if (sel(kTermDir) && flag(kDimTermDir) != r.bTermDir)
        return 0;
    if (sel(kArcType) && flag(kDimArcType) != r.bArcType)
        return 0;
    if (sel(kDecimals) && m_nDecimals != r.nDecimals)
        return 0;
    if (sel(kTerm1) && m_nTerm1 != r.nTerm1)
        return 0;
    if (sel(kTerm2) && m_nTerm2 != r.nTerm2)
        return 0;
    if (sel(kLeaderTerm) && m_nLeaderTerm != r.nLeaderTerm)
        return 0;
    if (sel(kDigitGroup) && m_nDigitGroup != r.nDigitGroup)
        return 0;
    if (sel(kStacked) && (w & 2) != r.nStacked)
        return 0;
    if (sel(kLeaderLine) && static_cast<uint8_t>(Bit(w, 2) ? 0 : 1) != r.bLeaderLine)
        return 0;
    if (sel(kTermClip) && Bit(w, 3) != r.bTermClip)
        return 0;
    if (sel(kStackRatioSet) && Bit(w, 29) != r.bStackRatioSet)
        return 0;
    if (sel(kStackRatio) && ((w >> 23) & 0x3F) + 50 != r.nStackRatio)
        return 0;
    return 1;
}

int CKRVDim::MatchTextFormat(const DimStyleRecord& r, const DimStyleMask& mask) const
{
    auto sel = [&](int i) { return IsMaskSelected(mask[static_cast<size_t>(i)]); };
    using namespace DimMask;
    const uint32_t w = m_dwTextFlags;
    const uint8_t tolPrint = Bit(w, 15) ? 2 : Bit(w, 6);
    if (sel(kTolerance) && Bit(w, 4) != r.bTolerance)
        return 0;
    if (sel(kToleranceTableB) && Bit(w, 5) != r.bToleranceTableB)
        return 0;
    if (sel(kTolPrint) && tolPrint != r.nTolPrint)
        return 0;
    if (sel(kHoleClass) && (Bit(w, 15) || !Bit(w, 6)) && ((w >> 7) & 0x3F) != r.nHoleClass)
        return 0;
    if (sel(kShaftClass) && (Bit(w, 15) || Bit(w, 6)) && ((w >> 16) & 0x3F) != r.nShaftClass)
        return 0;
    if (sel(kMicrometres) && Bit(w, 13) != r.bMicrometres)
        return 0;
    if (sel(kClassName) && Bit(w, 14) + Bit(w, 22) != r.nClassName)
        return 0;
    return 1;
}

int32_t FindChainStart(const CKRsVtGrp& group, int32_t i, int32_t lowest, int series)
{
    auto* d = dynamic_cast<const CKRVDiml*>(group.At(i));
    if (!d)
        return i;
    auto extDir = [](const CKRVDiml& e) {
        tagDVT2D u;
        GetUnitDirection(e.m_ptExtEnd1, e.m_ptExtStart1, u);
        return u;
    };
    const tagDVT2D u = extDir(*d);
    auto isStart = [&](const CKRVDiml& e) {
        return e.m_nChainState == 2 || (series && e.m_nChainState == 3);
    };
    if (isStart(*d))
        return i;
    for (int32_t j = i - 1; j >= lowest && j >= 0; --j) {
        auto* e = dynamic_cast<const CKRVDiml*>(group.At(j));
        if (!e || e->m_nDimStyle != d->m_nDimStyle || e->m_nChainState == 0 ||
            e->m_nChainKey != d->m_nChainKey)
            return j + 1;
        if (!series) {
            const tagDVT2D v = extDir(*e);
            if (std::fabs(v.x - u.x) > 1e-6 || std::fabs(v.y - u.y) > 1e-6)
                return j + 1;
        }
        if (isStart(*e))
            return j;
    }
    return lowest;
}
