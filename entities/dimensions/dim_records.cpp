/*
 * Fills, merges, compares and copies the style attributes of dimensions, held as a DimStyleRecord
 * or a CMxFont next to an array of mask bytes. InitDimAttrFromSettings fills a record from the
 * global options, and InitDimAttrMask tells which of its fields apply to a style code. The two
 * merge functions then fold one dimension at a time into a running record or font, with MergeByte
 * deciding for each field whether the values still agree. One mask index must mean the same field
 * throughout: entry i of kStyleFields, character i of a mask row and byte i of a DimStyleMask
 * belong together, so a new field changes all three.
 */
#include "entities/dimensions/dim_records.h"

#include <cmath>
#include <cstring>
#include <variant>

#include "entities/dimensions/dimension.h"
#include "entities/draw/face_names.h"
#include "environment/option_values.h"

namespace {

using DoubleField = double DimStyleRecord::*;
using ByteField = uint8_t DimStyleRecord::*;
using StyleField = std::variant<std::monostate, DoubleField, ByteField>;

// Fields by mask index; the scale text (12) is not merged.
const StyleField kStyleFields[DimMask::kCount] = {
    &DimStyleRecord::dExtGap,
    &DimStyleRecord::dDimDist,
    &DimStyleRecord::dSpare1,
    &DimStyleRecord::dOvershoot,
    &DimStyleRecord::dSlantAngle,
    &DimStyleRecord::dShift,
    &DimStyleRecord::dSpare2,
    &DimStyleRecord::dTermSize,
    &DimStyleRecord::dLeaderTermSize,
    &DimStyleRecord::dAuxLen,
    &DimStyleRecord::dOuterLineLen,
    &DimStyleRecord::dScale,
    std::monostate{},
    &DimStyleRecord::nTerm1,
    &DimStyleRecord::nTerm2,
    &DimStyleRecord::nTermTypeNr,
    &DimStyleRecord::nTextPos,
    &DimStyleRecord::nLeaderTerm,
    &DimStyleRecord::bAuxLen,
    &DimStyleRecord::bArcType,
    &DimStyleRecord::bExtLine1,
    &DimStyleRecord::bExtLine2,
    &DimStyleRecord::bTermDir,
    &DimStyleRecord::nDecimals,
    &DimStyleRecord::bZeroOmit,
    &DimStyleRecord::nDigitGroup,
    &DimStyleRecord::nOrdDecimals,
    &DimStyleRecord::bTextFrozen,
    &DimStyleRecord::nChainState,
    &DimStyleRecord::nChainKey,
    &DimStyleRecord::nStacked,
    &DimStyleRecord::nCoordLineSw,
    &DimStyleRecord::nCoordValType,
    &DimStyleRecord::nCoordMark,
    &DimStyleRecord::dCoordMarkH,
    &DimStyleRecord::bLeaderLine,
    &DimStyleRecord::dDimsLnScale,
    &DimStyleRecord::bTermClip,
    &DimStyleRecord::bTolerance,
    &DimStyleRecord::bToleranceTableB,
    &DimStyleRecord::nTolPrint,
    &DimStyleRecord::nHoleClass,
    &DimStyleRecord::nShaftClass,
    &DimStyleRecord::bMicrometres,
    &DimStyleRecord::nClassName,
    &DimStyleRecord::bStackRatioSet,
    &DimStyleRecord::nStackRatio,
};

// Mask bytes by style code: '0' applies, '4' not applicable, '.' kept.
struct MaskRow {
    // Unused places hold -1, which fills the row up to five codes.
    int codes[5];
    // Character i belongs to kStyleFields[i], and the string needs at least as many characters as
    // a DimStyleMask has bytes, because InitDimAttrMask reads it by mask index without a length
    // check.
    const char* bytes;
};
// For example, character 21 is '4' in the row of code 10 and '0' in the row of code 13, so
// bExtLine2 applies to 13 but not to 10.
const MaskRow kMaskRows[] = {
    {{0, 1, 2, -1, -1}, "00004440000000040004000000404404444040000000000"},
    {{3, 4, -1, -1, -1}, "00004440400000044404004000404404444440000000000"},
    {{5, -1, -1, -1, -1}, "00004440400000444404040000404404444400000000000"},
    {{6, -1, -1, -1, -1}, "00000440000000040004000000404404444040000000000"},
    {{7, -1, -1, -1, -1}, "00004000404000444404444000004404444444000000000"},
    {{8, 9, -1, -1, -1}, "04404440040400040044000000404404444040444444400"},
    {{10, 16, 19, 22, 23}, "04404440440000444444040000404404444440000000000"},
    {{11, -1, -1, -1, -1}, "04404440440000444444044000404404444440000000000"},
    {{12, 20, -1, -1, -1}, "04404440440000444444444000404404444440000000000"},
    {{13, -1, -1, -1, -1}, "04404440440000444444000000404404444440000000000"},
    {{14, 21, -1, -1, -1}, "04404440444000444444044000404404444440000000000"},
    {{15, -1, -1, -1, -1}, "04404440040000040040000000404404444040444444400"},
    {{18, -1, -1, -1, -1}, "00004440440000444444040000404404444400000000000"},
    {{24, -1, -1, -1, -1}, "44404440444044444444444444404440440444444444444"},
    {{25, -1, -1, -1, -1}, "44444440444000444444444000404400000440444444444"},
    {{26, -1, -1, -1, -1}, "44444440444400444444444444404440400440444444444"},
};
// Code 17 and every code above 26.
const char* const kOtherCodesRow = ".........4.0......4........0..0......0.......00";

bool DoublesDiffer(double a, double b)
{
    // Written as a negated "inside" test so that a NaN counts as different; a gap of exactly 1e-6
    // does too.
    return !(a - b > -1e-6 && a - b < 1e-6);
}

// The font fields by mask index: the flag bit of the indexes that stand
// for one bit of m_bFontFlags, else 0.
uint8_t FontFlagBit(int i)
{
    switch (i) {
    case 10: return 0x01;
    case 11: return 0x02;
    case 12: return 0x04;
    case 15: return 0x08;
    case 16: return 0x10;
    case 17: return 0x20;
    default: return 0;
    }
}

// The return type follows the constness of the font: a const font gives a const double*, a mutable
// one a double* that CopyFontField can write through. Null means that index i is not a double, and
// callers use that to go on to the next kind of field.
template <class Font>
auto FontDouble(Font& f, int i) -> decltype(&f.m_dHeight)
{
    switch (i) {
    case 1: return &f.m_dHeight;
    case 2: return &f.m_dWidth;
    case 3: return &f.m_dYInc;
    case 4: return &f.m_dXInc;
    case 5: return &f.m_dSlant;
    case 6: return &f.m_dExtra1;
    case 7: return &f.m_dExtra2;
    case 14: return &f.m_dClipFactor;
    default: return nullptr;
    }
}

double DirectionAngle(const CMxFont& f)
{
    // Only the angle counts, so directions (1, 0) and (2, 0) compare as equal although
    // CopyFontField copies the vector with its length.
    return std::atan2(f.m_vTextDir.y, f.m_vTextDir.x);
}

// Whether font field i differs between a and b; doubles (the direction
// as its angle) within 1e-6 count as equal unless exact is asked.
bool FontFieldDiffers(const CMxFont& a, const CMxFont& b, int i, bool exactClip)
{
    if (i == 0)
        return DoublesDiffer(DirectionAngle(a), DirectionAngle(b));
    if (const uint8_t bit = FontFlagBit(i))
        return (a.m_bFontFlags & bit) != (b.m_bFontFlags & bit);
    if (const double* x = FontDouble(a, i)) {
        const double y = *FontDouble(b, i);
        // exactClip affects field 14 alone; the other doubles keep the tolerance even when it is
        // set.
        return i == 14 && exactClip ? *x != y : DoublesDiffer(*x, y);
    }
    switch (i) {
    case 8: return a.m_nFontIndex != b.m_nFontIndex;
    case 9: return a.m_nAnchor != b.m_nAnchor;
    case 13: return a.m_bUnderline != b.m_bUnderline;
    default: return false;
    }
}

void CopyFontField(CMxFont& to, const CMxFont& from, int i)
{
    if (i == 0) {
        to.m_vTextDir = from.m_vTextDir;
    } else if (const uint8_t bit = FontFlagBit(i)) {
        // Replaces one bit and keeps the rest: to 0x05, from 0x0A and bit 0x02 give 0x07, and the
        // 0x08 of the source is not carried over.
        to.m_bFontFlags =
            static_cast<uint8_t>((to.m_bFontFlags & ~bit) | (from.m_bFontFlags & bit));
    } else if (double* x = FontDouble(to, i)) {
        *x = *FontDouble(from, i);
    } else if (i == 8) {
        to.m_nFontIndex = from.m_nFontIndex;
    } else if (i == 9) {
        to.m_nAnchor = from.m_nAnchor;
    } else if (i == 13) {
        to.m_bUnderline = from.m_bUnderline;
    }
}

// One step of the merge rule for a mask byte; `differs` and `take` are
// only asked when needed.
template <class Differs, class Take>
void MergeByte(uint8_t& m, uint8_t n, Differs differs, Take take)
{
    // A difference is final. Later dimensions can neither clear it nor replace the running value.
    if (m & kMaskDiffers)
        return;
    // The field did not apply so far. If it applies now, the dimensions disagree about it, yet the
    // new value is taken so that the running record holds a usable one. With a field missing in
    // the first dimension and 2.5 in the second, the result is "differs" with 2.5. If it does not
    // apply to the new one either, the byte stays as it is.
    if (m & kMaskNotApplicable) {
        if (!(n & kMaskNotApplicable)) {
            m = static_cast<uint8_t>((m & 0x3F) | kMaskDiffers);
            take();
        }
        return;
    }
    // Here the field applied so far, so the running value stays and only the byte changes. The
    // short-circuit keeps a value that does not apply from being compared.
    if ((n & kMaskNotApplicable) || differs())
        m |= kMaskDiffers;
}

} // namespace

DimFontMask DimensionFontMask()
{
    DimFontMask m{};
    // The text direction, both offsets, the anchor, the underline and the flag bits 0x08, 0x10 and
    // 0x20 are left out. The radial layout, for one, works out the anchor and offsets itself.
    for (int i : {0, 6, 7, 9, 13, 15, 16, 17})
        m[static_cast<size_t>(i)] = kMaskNotApplicable;
    return m;
}

// Covers the doubles of mask indexes 0 to 10 only; dScale, dCoordMarkH and dDimsLnScale keep what
// the record held.
void SetDimLengthsFromSettings(DimStyleRecord& r)
{
    const DimCommSettings& s = Options().DimComm;
    r.dExtGap = s.gap;
    r.dDimDist = s.span;
    r.dSpare1 = 0.0;
    r.dOvershoot = s.overshoot;
    r.dSlantAngle = s.slantAngle;
    r.dShift = s.shift;
    r.dSpare2 = 0.0;
    r.dTermSize = s.termSize;
    r.dLeaderTermSize = s.leaderTermSize;
    r.dAuxLen = 0.0;
    r.dOuterLineLen = s.outerLineLen;
}

void InitDimAttrFromSettings(DimStyleRecord& r, int c)
{
    const DimCommSettings& s = Options().DimComm;
    const DimTextSettings& t = Options().DimText;
    SetDimLengthsFromSettings(r);
    r.dScale = s.scale;
    // Copies the whole array, whatever the text's length, so the last byte is then set to zero to
    // guarantee an end.
    std::memcpy(r.szScale, s.scaleText, sizeof r.szScale);
    r.szScale[sizeof r.szScale - 1] = '\0';

    r.bTextFrozen = 0;
    r.nChainState = 0;
    r.nChainKey = 1;
    r.nTerm1 = r.nTerm2 = s.termType;
    r.nTermTypeNr = s.termTypeNr;
    r.nTextPos = 0;
    r.nLeaderTerm = s.leaderTermType;
    r.bAuxLen = 0;
    r.bArcType = s.arcType;

    // Each branch sets only its own fields. Codes 24 to 26 leave the extension line switches as
    // they were, the other codes leave the coordinate fields, and dDimsLnScale is written for code
    // 5 alone, so the caller's record should already hold defined values.
    switch (c) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 19:
    case 20:
    case 23: r.bExtLine1 = r.bExtLine2 = s.radiusExtLines; break;
    case 24:
    case 25:
    case 26:
        r.nCoordLineSw = s.coordLineSw;
        r.nCoordValType = s.coordValType;
        r.nCoordMark = s.coordMark;
        r.dCoordMarkH = s.coordMarkHeight;
        break;
    case 5:
        r.dDimsLnScale = s.dimsLineScale;
        r.bExtLine1 = r.bExtLine2 = 1;
        break;
    default: r.bExtLine1 = r.bExtLine2 = 1; break;
    }

    r.bTermDir = s.termDir;
    r.nDecimals = s.decimals;
    // The setting has the opposite sense: keepZeros 0 gives bZeroOmit 1.
    r.bZeroOmit = t.keepZeros == 0 ? 1 : 0;
    r.nDigitGroup = t.digitGroup;
    r.nOrdDecimals = s.ordDecimals;
    r.nStyle = static_cast<uint8_t>(c);

    // Has to come after the general assignments, which it overrides. Code 4 is stored as style 3,
    // so the record no longer tells the two apart; nTerm2 keeps the terminator from the settings.
    if (c == 3 || c == 4) {
        r.bTermDir = 1;
        r.nStyle = 3;
        r.nTerm1 = 3;
    }
    if ((c >= 1 && c <= 4) || c == 6) {
        r.bExtLine1 = 1;
        // Replaces the 0 set above for codes 1 to 4 and 6.
        r.nChainState = 2;
    }

    r.bTermClip = s.termClip;
    // Takes the second lowest byte of the word: 0x0503 gives 5.
    r.nStackRatio = static_cast<uint8_t>((Options().RatioWord >> 8) & 0xFF);
    r.nStacked = 0;
    r.bLeaderLine = 1;
    r.bTolerance = r.bToleranceTableB = r.nTolPrint = r.nHoleClass = 0;
    r.nShaftClass = r.bMicrometres = r.nClassName = r.bStackRatioSet = 0;
}

void InitDimAttrMask(DimStyleMask& mask, int code)
{
    const char* bytes = kOtherCodesRow;
    for (const MaskRow& row : kMaskRows)
        for (int c : row.codes)
            if (c == code)
                bytes = row.bytes;
    // A '.' leaves the caller's byte alone, so for code 17 and codes above 26 the mask must be
    // filled beforehand. A '0' clears the whole byte, including an earlier "differs" mark.
    for (size_t i = 0; i < mask.size(); ++i) {
        if (bytes[i] == '0')
            mask[i] = 0x00;
        else if (bytes[i] == '4')
            mask[i] = kMaskNotApplicable;
    }
}

// The running mask and record need a starting state, such as those of the first dimension, because
// each call compares against them and updates them in place.
void MergeDimTextAttr(DimStyleMask& running, DimStyleRecord& runningRecord,
                      const DimStyleMask& mask, const DimStyleRecord& record)
{
    for (int i = 0; i < DimMask::kCount; ++i) {
        // These three are not merged; their running bytes and values stay as they came in.
        if (i == DimMask::kScaleText || i == DimMask::kChainState || i == DimMask::kChainKey)
            continue;
        const StyleField& f = kStyleFields[i];
        uint8_t& m = running[static_cast<size_t>(i)];
        const uint8_t n = mask[static_cast<size_t>(i)];
        if (auto* d = std::get_if<DoubleField>(&f)) {
            MergeByte(
                m, n, [&] { return DoublesDiffer(runningRecord.*(*d), record.*(*d)); },
                [&] { runningRecord.*(*d) = record.*(*d); });
        } else if (auto* b = std::get_if<ByteField>(&f)) {
            MergeByte(
                m, n, [&] { return runningRecord.*(*b) != record.*(*b); },
                [&] { runningRecord.*(*b) = record.*(*b); });
        }
    }
}

// Follows the same rule as MergeDimTextAttr, with the tolerance applied to the clip factor as
// well, unlike DimAttrEquals.
void MergeDimAttr(DimFontMask& running, CMxFont& runningFont, const DimFontMask& mask,
                  const CMxFont& font)
{
    for (int i = 0; i < static_cast<int>(running.size()); ++i)
        MergeByte(
            running[static_cast<size_t>(i)], mask[static_cast<size_t>(i)],
            [&] { return FontFieldDiffers(runningFont, font, i, false); },
            [&] { CopyFontField(runningFont, font, i); });
}

// Merges masks alone: no values are compared or copied, and bytes that already apply are passed
// over. The result is 1 if some running byte was not applicable on entry, even when this call has
// just turned it into "differs".
int MergeDimFontMask(DimFontMask& running, const DimFontMask& mask)
{
    int hadNotApplicable = 0;
    for (size_t i = 0; i < running.size(); ++i) {
        if (!(running[i] & kMaskNotApplicable))
            continue;
        hadNotApplicable = 1;
        if (!(mask[i] & kMaskNotApplicable))
            running[i] = static_cast<uint8_t>((running[i] & 0x3F) | kMaskDiffers);
    }
    return hadNotApplicable;
}

void CopyDimAttrMasked(CMxFont& to, const CMxFont& from, const DimFontMask& mask)
{
    for (int i = 0; i < static_cast<int>(mask.size()); ++i)
        if (IsMaskSelected(mask[static_cast<size_t>(i)]))
            CopyFontField(to, from, i);
}

// Stops at the first selected field that differs. A mask that selects nothing gives 1, and the
// clip factor must match exactly.
int DimAttrEquals(const CMxFont& a, const CMxFont& b, const DimFontMask& mask)
{
    for (int i = 0; i < static_cast<int>(mask.size()); ++i)
        if (IsMaskSelected(mask[static_cast<size_t>(i)]) && FontFieldDiffers(a, b, i, true))
            return 0;
    return 1;
}

// Swaps the font's index into FontNameList for the one FindOrAddFontName returns for that name,
// and returns the old index so that a caller can put it back. Index 0 and an empty list leave the
// font unchanged.
int32_t GetDimFontNameByIndex(CMxFont& font)
{
    const int32_t old = font.m_nFontIndex;
    const auto count = static_cast<int32_t>(FontNameList.names.size());
    if (old == 0 || count == 0)
        return old;
    int32_t index = old;
    if (index < 0 || index >= count)
        index = count > 1 ? 1 : 0;
    font.m_nFontIndex = FindOrAddFontName(FontNameList.names[static_cast<size_t>(index)], 0, 0);
    return old;
}
