// Analyser: classes every traced chain of an analysed object as a line, a
// thick area, or a line through thick parts, and in the last case places
// break marks where the chain switches between thin and thick parts.
//
//   VrAnalyzer          classes the chains of an analysed object
//   vrRampBeforeBreak   ramp-marks the thin end of a thick part before a
//                       break; returns the thick part's largest width
//   vrRampAfterBreak    ramp-marks the start of a thick part after a break
//   vrChainClass        the class in a chain's type word
//
// Classes (top four bits of the type word): 0 part of a thick area,
// 1 begins with a thick part, 2 begins with a thin part; break marks
// (bit 15 of a code) then alternate from that start. Ramp marks (bit 15 of
// a width) flag the samples around a break that belong to the transition,
// so that blob widths come from the thick parts proper.
//
// Method, per chain of a large object: the mode of the rounded widths
// ((w + 5) / 10 pixels) is the line width; stretches of entries whose
// rounded width stays within mode - 2 .. mode + 1 and whose ends differ by
// less than 0.3 per pixel of length are thin parts, and their ends get
// break marks. A stretch about the most common width above that window
// (its width - 2 .. width + 1, above the window; that width at most half
// the largest line width) is a thin part too when it is at least
// VR_BAND_MIN_LENGTH_WIDTHS times as long as its stroke is wide: a line of
// a wider pen on the chain, or two strokes inked into one band, not a thick
// area. Marks within max(1.4, 0.72 x node width) pixels of a junction are
// replaced by one that makes the chain thick there.
//
// Only the width histogram (366 entries) is allocated, from the OGMM pool;
// running out fails the stage with "VrAnalyzer - Insufficient memory".
#pragma once

#include "cr2vlib/vr_param.h"
#include "cr2vlib/vr_trace.h"

#include <cstdint>

constexpr int32_t VR_CHAIN_THICK = 0;
constexpr int32_t VR_CHAIN_THICK_FIRST = 1;
constexpr int32_t VR_CHAIN_THIN_FIRST = 2;
// Length, in stroke widths, from which a stretch of steady width above the
// chain's line width is a line of its own.
constexpr int32_t VR_BAND_MIN_LENGTH_WIDTHS = 4;

VrAnalysedObject* VrAnalyzer(VrAnalysedObject* object, const vrRecogParam* param);
int32_t vrRampBeforeBreak(VrCodeBlock* block, int32_t index);
void vrRampAfterBreak(VrCodeBlock* block, int32_t index);
inline int32_t vrChainClass(const VrTraceChain* chain)
{
    return chain->type >> 12;
}
