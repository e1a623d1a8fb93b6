// Recognition parameters: the tuning values that travel with one
// conversion, with defaults for the drawing mode (1) and the contour mode
// (2).
//
//   vrCreateVrRecogParam, vrFreeVrRecogParam, vrSetRecogParamWidths
//
// The entry point creates the record, overwrites what its caller controls
// and frees it on every way out; the stages only read it.
#pragma once

#include <cstdint>

constexpr int VR_WIDTH_CLASSES = 9;

struct vrRecogParam {
    int8_t type; // 1 drawing, 2 contour
    int16_t dpi;
    int16_t speckMinSize;
    int16_t speckSize;
    int16_t reserved1; // carried unchanged
    int16_t maxLineWidth;
    int16_t joinDistance;
    int16_t widthClasses[VR_WIDTH_CLASSES]; // ascending, ended by -1
    int16_t smallObjectMinSize;
    int16_t smallObjectSize;
    int16_t contourWord;     // set by the contour-mode entry
    int16_t smallObjectMode; // 0 dropped, 1 kept unconverted, 2 converted alone
    int32_t reserved2;
    int16_t smoothing;
    int32_t reserved3;
    int32_t DesegVec;
    int32_t DesegArc;
    int32_t findArrowheads;
};

[[nodiscard]] vrRecogParam* vrCreateVrRecogParam(int mode);
void vrFreeVrRecogParam(vrRecogParam* param);
void vrSetRecogParamWidths(vrRecogParam* param, const int16_t widths[VR_WIDTH_CLASSES]);
