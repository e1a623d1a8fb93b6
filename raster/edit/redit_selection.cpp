// Finishing a selection (see redit_selection.h).
//
// "Move" below is an OR that also empties the second picture; it is
// refused while that picture records undo, so undo recording of both slots
// is suspended before any move.
#include "raster/edit/redit_selection.h"

#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_image.h"

#include <utility>

void reditExchangeSlots()
{
    RasterEditState& st = reditState();
    std::swap(st.curImage, st.selImage);
}

void reditOrderSlots(int32_t mode)
{
    RasterEditState& st = reditState();
    if (st.slotOrder == mode)
        return;
    reditExchangeSlots();
    st.slotOrder = mode;
}

void reditPrepare()
{
    RasterEditState& st = reditState();
    rastUndoDisableImage(st.curImage);
    rastUndoDisableImage(st.selImage);
    if (st.lastPick != REDIT_ALL || st.unpicked)
        return;
    // The whole image was selected in the mode of that pick; carry it out now.
    // The slots' order, not selMode, says which picture is the source: after
    // a finishing command they are in ADD order whatever the mode.
    if (st.slotOrder == st.selModeAtPick)
        (void)rastOrImage(st.selImage, st.curImage, 1); // a failed move keeps both as they were
    else
        (void)rastOrImage(st.curImage, st.selImage, 1); // as above
}

bool reditEndPicking()
{
    RasterEditState& st = reditState();
    st.picking = 0;
    if (st.pickCount <= 0)
        return false;
    reditPrepare();
    reditOrderSlots(REDIT_SELMODE_ADD);
    return true;
}

int32_t reditMergeBack()
{
    RasterEditState& st = reditState();
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    if (rastImageIsAllWhite(st.curImage)) {
        reditExchangeSlots();
        st.wholeImage = true;
        return REDIT_OK;
    }
    st.wholeImage = false;
    if (rastImageAndImage(st.addedImage, st.selImage, st.curImage) &&
        rastOrImage(st.curImage, st.selImage, 0) && rastOrImage(st.pickImage, st.addedImage, 0))
        return REDIT_OK;
    rastUndoDisableImage(st.selImage);
    (void)rastOrImage(st.curImage, st.selImage, 1); // best effort: the selection goes home
    rastClearImage(st.pickImage);
    rastClearImage(st.addedImage);
    rastClearImage(st.selImage);
    return REDIT_E_MEMORY;
}

int32_t reditKeepPicked()
{
    RasterEditState& st = reditState();
    if (!st.picking || !reditEndPicking())
        return REDIT_OK;
    return reditMergeBack();
}

int32_t reditEraseSelection()
{
    RasterEditState& st = reditState();
    if (st.entityPick) {
        reditDisplayInColor(st.pickImage, st.bgColor);
        rastUndoEnableImage(st.curImage);
        (void)rastOrImage(st.curImage, st.pickImage, 1); // undo toggle below takes them away
        rastUndoToggleImage(st.curImage);
        rastUndoDisableImage(st.selImage);
        rastClearImage(st.selImage);
        rastClearImage(st.addedImage);
        st.entityPick = 0;
        return REDIT_OK;
    }
    rastClearImage(st.addedImage);
    (void)rastPackWhiteImage(st.curImage); // packing only saves memory
    rastUndoEnableImage(st.curImage);
    rastUndoDisableImage(st.selImage);
    rastClearImage(st.pickImage);
    if (rastImageIsAllWhite(st.curImage)) {
        reditDisplayInColor(st.selImage, st.bgColor);
        reditExchangeSlots();
        rastUndoEnableImage(st.curImage);
        rastClearImage(st.curImage);
    } else {
        // The image takes the selection back with undo recording on, then
        // the undo toggle leaves it without: the undo state keeps it.
        (void)rastOrImage(st.curImage, st.selImage, 1); // failure leaves the selection apart
        if (rastUndoInquireImage(st.curImage, st.addedImage)) {
            rastUndoToggleImage(st.curImage);
            reditDisplayInColor(st.addedImage, st.bgColor);
            rastClearImage(st.addedImage);
        } else {
            rastUndoToggleImage(st.curImage);
            rastClearImage(st.addedImage);
            reditRedrawState();
        }
    }
    reditAnnounceColor(st.fgColor);
    st.entityPick = 0;
    return REDIT_OK;
}
