// The contour-mode conversion of the selection: the contour entry runs on
// the selection picture with the handle's fields and hands each line and
// polyline to the handle's callback; the selection is then erased or put
// back, as the drawing-mode conversion does.
#include "r2vtool/r2v_map_entry.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"

namespace {

// The caller's callback of the running conversion. Lines come as 32-bit
// integers, polylines as doubles; the callback type names the first.
ReditConvertCallback gContourTarget = nullptr;

void forwardContourResult(int32_t kind, const void* data)
{
    if (gContourTarget)
        gContourTarget(kind, static_cast<const int32_t*>(data));
}

} // namespace

int32_t reditRunContour(TPicture* picture, reditContour& h)
{
    // A callback may itself convert: the outer target comes back afterwards.
    const ReditConvertCallback outer = gContourTarget;
    gContourTarget = h.function;
    const int status =
        rastMapR2v(picture, h.lineWidthMax, h.lineWidths, h.smoothing, h.composeSegments,
                   h.layerFill, h.textString, h.textOption, h.units, forwardContourResult);
    gContourTarget = outer;
    return status;
}

int32_t reditCmdContour(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!reditEndPicking())
        return REDIT_OK;
    reditDisplayInColor(st.selImage, st.fgColor);
    auto* h = static_cast<reditContour*>(handle);
    return reditEndConversion(reditRunContour(st.selImage, *h), h->erase);
}
