// The style of a dimension as one flat record, and the byte masks that say
// for each field whether it applies, whether the user chose it and whether
// the dimensions of a selection disagree on it.
//
//   DimStyleRecord, DimStyleMask, DimFontMask   the records
//   DimMask                                     mask indexes of the fields
//   InitDimAttrFromSettings, InitDimAttrMask    a new record and its mask
//   SetDimLengthsFromSettings                   its lengths from the settings
//   MergeDimTextAttr, MergeDimAttr, MergeDimFontMask
//                                               merging over a selection
//   DimAttrEquals, CopyDimAttrMasked            font records under a mask
//   GetDimFontNameByIndex                       re-resolves the font index
//
// Mask bytes: 0x40 not applicable, 0x01 selected, 0x80 the merged values
// differ. A field is applied or compared only when (byte & 0x41) == 0x01.
#pragma once

#include <array>
#include <cstdint>

struct CMxFont;

struct DimStyleRecord {
    double dExtGap = 0.0;
    double dDimDist = 0.0;
    double dSpare1 = 0.0;
    double dOvershoot = 0.0;
    double dSlantAngle = 0.0;
    double dShift = 0.0;
    double dSpare2 = 0.0;
    double dTermSize = 0.0;
    double dLeaderTermSize = 0.0;
    double dAuxLen = 0.0;
    double dOuterLineLen = 0.0;
    double dScale = 0.0;
    char szScale[255] = {};
    uint8_t nStyle = 0;
    uint8_t nTerm1 = 0;
    uint8_t nTerm2 = 0;
    uint8_t nTermTypeNr = 0;
    uint8_t nTextPos = 0;
    uint8_t nLeaderTerm = 0;
    uint8_t bAuxLen = 0;
    uint8_t bArcType = 0;
    uint8_t bExtLine1 = 0;
    uint8_t bExtLine2 = 0;
    uint8_t bTermDir = 0;
    uint8_t nDecimals = 0;
    uint8_t bZeroOmit = 0;
    uint8_t nDigitGroup = 0;
    uint8_t nOrdDecimals = 0;
    uint8_t bTextFrozen = 0;
    uint8_t nChainState = 0;
    uint8_t nChainKey = 0;
    uint8_t nStacked = 0; // 0 or 2, the bit of the text format word
    uint8_t nCoordLineSw = 0;
    uint8_t nCoordValType = 0;
    uint8_t nCoordMark = 0;
    double dCoordMarkH = 0.0;
    uint8_t bLeaderLine = 0;
    double dDimsLnScale = 0.0;
    uint8_t bTermClip = 0;
    uint8_t bTolerance = 0;
    uint8_t bToleranceTableB = 0;
    uint8_t nTolPrint = 0; // 0 hole deviations, 1 shaft deviations, 2 fit designation
    uint8_t nHoleClass = 0;
    uint8_t nShaftClass = 0;
    uint8_t bMicrometres = 0;
    uint8_t nClassName = 0; // 0 none, 1 class name, 2 both class-name switches
    uint8_t bStackRatioSet = 0;
    uint8_t nStackRatio = 0; // percent, 50 … 100
};

// Index of each field in DimStyleMask.
namespace DimMask {
enum : int {
    kExtGap,
    kDimDist,
    kSpare1,
    kOvershoot,
    kSlantAngle,
    kShift,
    kSpare2,
    kTermSize,
    kLeaderTermSize,
    kAuxLen,
    kOuterLineLen,
    kScale,
    kScaleText,
    kTerm1,
    kTerm2,
    kTermTypeNr,
    kTextPos,
    kLeaderTerm,
    kAuxLenSwitch,
    kArcType,
    kExtLine1,
    kExtLine2,
    kTermDir,
    kDecimals,
    kZeroOmit,
    kDigitGroup,
    kOrdDecimals,
    kTextFrozen,
    kChainState,
    kChainKey,
    kStacked,
    kCoordLineSw,
    kCoordValType,
    kCoordMark,
    kCoordMarkH,
    kLeaderLine,
    kDimsLnScale,
    kTermClip,
    kTolerance,
    kToleranceTableB,
    kTolPrint,
    kHoleClass,
    kShaftClass,
    kMicrometres,
    kClassName,
    kStackRatioSet,
    kStackRatio,
    kCount
};
} // namespace DimMask

constexpr uint8_t kMaskNotApplicable = 0x40;
constexpr uint8_t kMaskSelected = 0x01;
constexpr uint8_t kMaskDiffers = 0x80;
inline bool IsMaskSelected(uint8_t m)
{
    return (m & 0x41) == kMaskSelected;
}

using DimStyleMask = std::array<uint8_t, DimMask::kCount>;
using DimFontMask = std::array<uint8_t, 18>;

// The mask a dimension's text attributes start from: 0x40 on the font
// fields a dimension does not offer (direction, offsets, anchor,
// underline, the last three flag bits).
DimFontMask DimensionFontMask();

void InitDimAttrFromSettings(DimStyleRecord& record, int styleCode);
// The gap, span, overshoot, slant, shift, terminator sizes and outer line
// length of the settings; the spare and auxiliary lengths 0.
void SetDimLengthsFromSettings(DimStyleRecord& record);
// Bytes of codes without a row of their own (17, 27 and up) keep what they
// held but for the few the table fixes.
void InitDimAttrMask(DimStyleMask& mask, int styleCode);

// Merges one dimension's record and mask into the running ones. The scale
// text and the chain fields (masks 12, 28, 29) are not merged.
void MergeDimTextAttr(DimStyleMask& running, DimStyleRecord& runningRecord,
                      const DimStyleMask& mask, const DimStyleRecord& record);
void MergeDimAttr(DimFontMask& running, CMxFont& runningFont, const DimFontMask& mask,
                  const CMxFont& font);
// For an entity without a font record: 1 when any running byte was marked
// not applicable.
int MergeDimFontMask(DimFontMask& running, const DimFontMask& mask);
int DimAttrEquals(const CMxFont& a, const CMxFont& b, const DimFontMask& mask);
// The font fields whose mask byte is selected, from `from` into `to`.
void CopyDimAttrMasked(CMxFont& to, const CMxFont& from, const DimFontMask& mask);
// The old index; the record's index becomes that of the first face-name
// entry of the same name.
int32_t GetDimFontNameByIndex(CMxFont& font);
