// Drivers of the engines behind the interpreter: raster-to-vector
// conversion (drawing and contour mode), character recognition and its
// training files and dictionaries, and page cleaning (deskew, despeckle,
// page cleaning, text extraction).
//
// The drawing-mode conversion runs the vectorizer on the selection and hands
// each result to the caller's callback. Each other engine's commands have a
// file of their own (redit_contour.cpp, redit_clean.cpp,
// redit_recognize.cpp).
#include "r2vtool/r2v_entry.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"

namespace {

// The caller's callback of the running conversion. The entry reports
// (kind, data, record); the interpreter's callers never see the record.
ReditConvertCallback gConvertTarget = nullptr;

void forwardResult(int32_t kind, const int32_t* data, V_record*)
{
    if (gConvertTarget)
        gConvertTarget(kind, data);
}

} // namespace

int32_t reditEndWithoutEngine()
{
    RasterEditState& st = reditState();
    if (reditEndPicking()) {
        reditDisplayInColor(st.selImage, st.fgColor);
        (void)reditMergeBack(); // the status is that of the missing engine
    }
    return REDIT_E_UNAVAILABLE;
}

int32_t reditRunConvert(TPicture* picture, reditConvert& h, bool passThrough)
{
    const int32_t joinDistance = passThrough && h.promoteAlignments ? h.alignment : 0;
    const auto pass = [&](int i) { return passThrough ? h.passThrough[i] : 0; };
    // A callback may itself convert: the outer target comes back afterwards.
    const ReditConvertCallback outer = gConvertTarget;
    gConvertTarget = h.function;
    const int status =
        rastCadR2v(picture, h.orthoTolerance, h.orthoUseWidth, h.gridTolerance, h.gridUseWidth,
                   h.composedSegments, h.promoteAlignments, forwardResult, &h.rectifyInfo, pass(0),
                   pass(1), pass(2), joinDistance);
    gConvertTarget = outer;
    return status;
}

int32_t reditCmdConvert(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!reditEndPicking())
        return REDIT_OK;
    reditDisplayInColor(st.selImage, st.fgColor);
    auto* h = static_cast<reditConvert*>(handle);
    return reditEndConversion(reditRunConvert(st.selImage, *h, true), h->erase);
}

int32_t reditEndConversion(int32_t status, int32_t erase)
{
    if (status != REDIT_OK) {
        (void)reditMergeBack(); // the conversion's status is the one to report
        return status;
    }
    if (erase)
        return reditEraseSelection();
    return reditMergeBack();
}
