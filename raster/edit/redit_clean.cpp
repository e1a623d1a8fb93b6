// Page cleaning: deskew, despeckle, page cleaning and text extraction.
//
// REDIT_AUTODESKEW turns the current image by the skew the page cleaning
// library measures. Despeckle, page cleaning and text extraction are not
// part of this build: those commands answer REDIT_E_UNAVAILABLE.
//
// The driver gives picked pixels back to the image first (the turn is of
// the whole page), runs the library, makes its picture the current image
// with undo protection, and leaves an empty selection in ADD mode. When
// the library fails the image stays as it was (Deskew changes nothing
// until the turned page is complete) and the status is REDIT_E_MEMORY; the
// image is never dropped, so nothing unsaved is lost.
#include "cleantool/sc_deskew.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"

namespace {

int32_t runDeskew()
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_OK;
    if (reditEndPicking()) {
        reditDisplayInColor(st.selImage, st.fgColor);
        if (const int32_t merged = reditMergeBack(); merged != REDIT_OK)
            return merged;
    }
    (void)rastClearImage(st.pickImage);
    (void)rastClearImage(st.addedImage);
    double angle = 0; // the turn applied; the command does not report it
    TPicture* turned = Deskew(st.curImage, &angle);
    if (!turned) {
        (void)rastClearImage(st.selImage);
        return REDIT_E_MEMORY;
    }
    st.curImage = turned;
    (void)rastUndoProtectImage(st.curImage); // without it undo merely stays off
    st.pickKind = 1;
    st.selMode = REDIT_SELMODE_ADD;
    st.pickCount = 1;
    st.speckle = 0;
    (void)rastPackWhiteImage(st.curImage); // packing only saves memory
    reditDisplayInColor(st.curImage, st.fgColor);
    (void)rastClearImage(st.selImage);
    return REDIT_OK;
}

} // namespace

int32_t reditCmdClean(int32_t command, void*)
{
    if (command == REDIT_AUTODESKEW)
        return runDeskew();
    return reditEndWithoutEngine();
}
