// Recognition parameters; see vr_param.h.
#include "cr2vlib/vr_param.h"

#include "cr2vlib/vr_error.h"
#include "raster/picture/toolbox_memory.h"

namespace {

// The width classes climb to maxLineWidth, which fills two slots (32, 32) before the -1 that ends
// the list; keep the two fields in step when changing either.
constexpr vrRecogParam kDrawing = {
    .type = 1,
    .dpi = 400,
    .speckMinSize = 0,
    .speckSize = 4,
    .reserved1 = 1,
    .maxLineWidth = 32,
    .joinDistance = 0,
    .widthClasses = {5, 10, 15, 20, 25, 30, 32, 32, -1},
    .smallObjectMinSize = 0,
    .smallObjectSize = 32,
    .contourWord = 2,
    .smallObjectMode = 2,
    .reserved2 = 0,
    .smoothing = 0,
    .reserved3 = 0,
    .DesegVec = 1,
    .DesegArc = 1,
    .findArrowheads = 1,
};

constexpr vrRecogParam kContour = {
    .type = 2,
    .dpi = 400,
    .speckMinSize = 0,
    .speckSize = 2,
    .reserved1 = 1,
    .maxLineWidth = 20,
    .joinDistance = 0,
    .widthClasses = {3, 6, 9, 12, 15, 18, 20, 20, -1},
    .smallObjectMinSize = 0,
    .smallObjectSize = 32,
    .contourWord = 2,
    .smallObjectMode = 2,
    .reserved2 = 0,
    .smoothing = 2,
    .reserved3 = 0,
    .DesegVec = 0,
    .DesegArc = 0,
    .findArrowheads = 0,
};

} // namespace

// Any mode other than 1, not just 2, gets the contour defaults. The record is a heap copy that the
// caller owns, may overwrite and hands back to vrFreeVrRecogParam; null means out of memory,
// already logged.
vrRecogParam* vrCreateVrRecogParam(int mode)
{
    auto* param = static_cast<vrRecogParam*>(OGMMHeapCalloc(1, sizeof(vrRecogParam)));
    if (!param) {
        LogToolboxError("cr2vlib/source/vrparam", __LINE__, VR_LOG_FATAL, VR_CODE_NO_MEMORY,
                        "vrCreateVrRecogParam() - out of memory", nullptr, 0);
        return nullptr;
    }
    *param = mode == 1 ? kDrawing : kContour;
    return param;
}

void vrFreeVrRecogParam(vrRecogParam* param)
{
    if (param)
        (void)OGMMHeapFree(param); // always 1
}

// Copies all nine slots, so the caller's array must hold the -1 terminator too. maxLineWidth keeps
// its old value.
void vrSetRecogParamWidths(vrRecogParam* param, const int16_t widths[VR_WIDTH_CLASSES])
{
    for (int i = 0; i < VR_WIDTH_CLASSES; ++i)
        param->widthClasses[i] = widths[i];
}
