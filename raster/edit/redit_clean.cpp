// Page cleaning: deskew, despeckle, page cleaning and text extraction.
//
//   REDIT_AUTODESKEW    the image turned by its measured skew
//   REDIT_AUTOCLEAN     the image deskewed and cleaned; what was removed is
//                       gone
//   REDIT_AUTOCLEANIOP  the same, the removed pixels left selected (ADD
//                       mode), so that an erase deletes them for good and a
//                       cancel puts them back
//   REDIT_TEXT_EXTRACT  only the text rows kept; the rest left selected
//
// The driver gives pixels already picked back to the image first (the
// cleaning is of the whole page), runs the library, makes its picture the
// current image with undo protection, and keeps in the selection what the
// cleaning took away (the library copies the deskewed page into it before
// cleaning; the cleaned page is then taken out of it). When the library
// fails the image stays as it was (the library changes nothing until its
// result is complete) and the status is REDIT_E_MEMORY; the image is never
// dropped, so nothing unsaved is lost.
#include "cleantool/sc_deskew.h"
#include "cleantool/sc_despeckle.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"

namespace {

// The driver's kinds of cleaning.
enum class Cleaning { Deskew, KeepRemoved, DropRemoved, ExtractText };

int32_t runCleaning(Cleaning kind, int32_t mode)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_OK;
    if (st.picking && st.pickCount > 0 && reditEndPicking()) {
        reditDisplayInColor(st.selImage, st.fgColor);
        if (const int32_t merged = reditMergeBack(); merged != REDIT_OK)
            return merged;
    }
    (void)rastClearImage(st.pickImage);
    (void)rastClearImage(st.addedImage);
    TPicture* cleaned = nullptr;
    if (kind == Cleaning::Deskew) {
        double angle = 0; // the turn applied; the command does not report it
        cleaned = Deskew(st.curImage, &angle);
    } else {
        cleaned = Despeckle(st.curImage, st.selImage,
                            kind == Cleaning::ExtractText ? SC_MODE_TEXT_EXTRACT : mode);
    }
    if (!cleaned || cleaned->rows != st.selImage->rows ||
        cleaned->columns != st.selImage->columns) {
        (void)rastClearImage(st.selImage);
        if (cleaned)
            st.curImage = cleaned;
        return REDIT_E_MEMORY;
    }
    st.curImage = cleaned;
    (void)rastUndoProtectImage(st.curImage); // without it undo merely stays off
    const bool keep = kind == Cleaning::KeepRemoved || kind == Cleaning::ExtractText;
    if (keep && !rastAndNotImage(st.selImage, st.curImage, 0)) {
        (void)rastClearImage(st.selImage);
        return REDIT_E_MEMORY;
    }
    st.pickKind = 1;
    st.selMode = REDIT_SELMODE_ADD;
    st.pickCount = 1;
    st.speckle = 0;
    (void)rastPackWhiteImage(st.curImage); // packing only saves memory
    reditDisplayInColor(st.curImage, st.fgColor);
    if (keep)
        reditDisplayInColor(st.selImage, st.hlColor);
    else
        (void)rastClearImage(st.selImage);
    return REDIT_OK;
}

} // namespace

int32_t reditCmdClean(int32_t command, void* handle)
{
    switch (command) {
    case REDIT_AUTODESKEW: return runCleaning(Cleaning::Deskew, 0);
    case REDIT_AUTOCLEAN:
        return runCleaning(Cleaning::DropRemoved, static_cast<reditClean*>(handle)->mode);
    case REDIT_AUTOCLEANIOP:
        return runCleaning(Cleaning::KeepRemoved, static_cast<reditClean*>(handle)->mode);
    case REDIT_TEXT_EXTRACT: return runCleaning(Cleaning::ExtractText, 0);
    default: return reditEndWithoutEngine();
    }
}
