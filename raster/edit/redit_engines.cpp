// Drivers of the engines behind the interpreter: raster-to-vector
// conversion (drawing and contour mode), character recognition and its
// training files and dictionaries, and page cleaning (deskew, despeckle,
// page cleaning, text extraction).
//
// None of these engines is part of this build. The conversions still end
// picking and put the selection back into the image, as any failed
// conversion does, so the image is whole afterwards; every command of the
// family then answers REDIT_E_UNAVAILABLE, never success.
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"

namespace {

int32_t endWithoutEngine()
{
    RasterEditState& st = reditState();
    if (reditEndPicking()) {
        reditDisplayInColor(st.selImage, st.fgColor);
        (void)reditMergeBack(); // the status is that of the missing engine
    }
    return REDIT_E_UNAVAILABLE;
}

} // namespace

int32_t reditCmdConvert(int32_t, void*)
{
    return endWithoutEngine();
}

int32_t reditCmdContour(int32_t, void*)
{
    return endWithoutEngine();
}

int32_t reditCmdConvertText(int32_t, void*)
{
    return endWithoutEngine();
}

int32_t reditCmdClean(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdRecognizer(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
