// Character recognition of the selection, the classifier's training files
// and the word dictionaries.
//
// The recognition runs on a copy of the selection, so that the selection
// goes back into the image whatever the recognizer did. A recognition that
// failed reports its failure (memory, or the recognizer's own), after the
// selection is back; a cancel by the user is no failure.
//
// The handle's callback fields hold functions of the types the recognizer
// calls them as (recognition/text_convert.h, recognition/icr_classifier.h).
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"
#include "recognition/touch_split.h"
#include "recognition/word_dictionary.h"

namespace {

// Turns a caller's untyped command handle into calls on the recognizer and turns the outcome into
// a REDIT status. Text conversion ends picking, reads a copy of the selection, then either erases
// the selection or merges it back, so each path that got past picking settles the selection before
// returning. The other commands leave the selection alone: they unpack their own handle struct,
// make one recognizer call and map its result.
template <class Function>
Function callbackAs(ReditTextCallback f)
{
    return reinterpret_cast<Function>(f);
}

// Copies the handle field by field into the recognizer's own struct. The three callbacks are only
// cast, so each must really have the type it is cast to, since calling through another type is
// undefined.
TextConvertFields fieldsOf(const reditTextConvert& h)
{
    TextConvertFields f;
    f.char_alignment = h.char_alignment;
    f.spacesize = h.spacesize;
    f.recogthresh = h.recogthresh;
    f.ambiguous = h.ambiguous;
    f.numAmbiguous = h.numAmbiguous;
    f.callback = callbackAs<TextResultCallback>(h.callback);
    f.icrflag = h.icrflag;
    f.maxSpaces = h.maxSpaces;
    f.minCharSize = h.minCharSize;
    f.maxCharSize = h.maxCharSize;
    f.ptrVerifyFunction = callbackAs<IcrVerifyFunction>(h.ptrVerifyFunction);
    f.wordflag = h.wordflag;
    f.wordlowsim = h.wordlowsim;
    f.wordhighsim = h.wordhighsim;
    f.ptrWordVerifyFunction = callbackAs<TextWordVerifyFunction>(h.ptrWordVerifyFunction);
    f.touchflag = h.touchflag;
    return f;
}

// The selection back into the image, reporting `failure` rather than the
// merge's own status.
int32_t mergeBackReporting(int32_t failure)
{
    RasterEditState& st = reditState();
    // Drawn before the merge, because reditMergeBack may swap the slots or empty selImage, after
    // which st.selImage no longer holds the selection.
    reditDisplayInColor(st.selImage, st.fgColor);
    const int32_t merged = reditMergeBack();
    // An earlier failure wins: REDIT_E_WORKER with a merge that ran out of memory returns
    // REDIT_E_WORKER, while REDIT_OK lets the merge's REDIT_E_MEMORY through.
    return failure != REDIT_OK ? failure : merged;
}

} // namespace

int32_t reditCmdConvertText(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    // False means nothing was picked. On true the slots are in ADD order, so selImage below is the
    // selection whatever mode it was picked in.
    if (!reditEndPicking())
        return REDIT_OK;
    const auto* h = static_cast<const reditTextConvert*>(handle);
    TPicture* copy = rastCopyImage(st.selImage);
    if (!copy)
        return mergeBackReporting(REDIT_E_MEMORY);
    // A zero from TextConvert means either cancel or failure, and only the last error tells them
    // apart; a stale one would make a cancel look like a failure.
    rastClearLastError();
    TextSetDrawImages(st.curImage, st.selImage);
    const int32_t read = TextConvert(copy, fieldsOf(*h));
    TextSetDrawImages(nullptr, nullptr);
    // Fetched before the copy is freed and the selection merged, as those raster calls could
    // replace it.
    const int32_t error = rastGetLastError();
    (void)rastFreeImage(copy);
    if (read) {
        if (h->delraster)
            return reditEraseSelection();
        return mergeBackReporting(REDIT_OK);
    }
    if (error == RAST_NO_ERROR)
        return mergeBackReporting(REDIT_OK); // the user cancelled
    return mergeBackReporting(error == RAST_COMPOUND_FAILED ? REDIT_E_MEMORY : REDIT_E_WORKER);
}

// The command alone decides which struct the handle is read as, so the two must match.
int32_t reditCmdRecognizer(int32_t command, void* handle)
{
    switch (command) {
    case REDIT_TRAIN_TEXT: {
        const auto* h = static_cast<const reditTextTrain*>(handle);
        TextTrain(h->numOrients, static_cast<const int16_t*>(h->SearchOrientations), h->numChars,
                  static_cast<const char* const*>(h->SearchChars),
                  callbackAs<IcrVerifyFunction>(h->ptrVerifyFunction));
        return REDIT_OK;
    }
    case REDIT_TEXT_ICR_INIT: {
        const auto* h = static_cast<const reditICRInit*>(handle);
        return TextICRInit(h->orientations, h->numOfOrients) ? REDIT_OK : REDIT_E_WORKER;
    }
    case REDIT_TEXT_ICR_OPEN: {
        auto* h = static_cast<reditICROpen*>(handle);
        // The call fills fileID, numOfChars and reason in the caller's struct, and its result is
        // returned as the status unchanged.
        return TextICROpen(h->loadAnyFile, h->fileName, &h->fileID, &h->numOfChars, &h->reason);
    }
    case REDIT_TEXT_ICR_TRAIN: {
        const auto* h = static_cast<const reditICRTrain*>(handle);
        TextICRTrain(h->fileID, h->trainOn);
        return REDIT_OK;
    }
    case REDIT_TEXT_ICR_SAVE: {
        auto* h = static_cast<reditICRSave*>(handle);
        return TextICRSave(h->fileName, h->fileID, &h->numOfChars);
    }
    case REDIT_TEXT_ICR_CLOSE:
        return TextICRClose(&static_cast<reditICRClose*>(handle)->fileID) ? REDIT_OK
                                                                          : REDIT_E_WORKER;
    case REDIT_TEXT_WORD_INIT: {
        const auto* h = static_cast<const reditTextWordInit*>(handle);
        const int32_t result = TextWordInit(h->dictCount, h->dictNameList, h->errorFlagList,
                                            h->trainIndex, h->simFileName);
        // Only the unreadable case is translated; other results reach the caller as they are.
        return result == WORD_INIT_UNREADABLE ? REDIT_E_FILE : result;
    }
    case REDIT_TEXT_WORD_SAVE:
        // Nonzero means failure here, the reverse of TextICRInit and TextICRClose.
        return TextWordSave(&static_cast<reditTextWordSave*>(handle)->numOfWords) != 0
                   ? REDIT_E_WRITE
                   : REDIT_OK;
    case REDIT_TEXT_TOUCH_INIT: {
        const auto* h = static_cast<const reditTextTouchInit*>(handle);
        const int32_t result = TextTouchInit(h->cfgFileName, h->refFileName);
        return result == TOUCH_INIT_NOTHING     ? REDIT_E_FILE
               : result == TOUCH_INIT_NO_MEMORY ? REDIT_RELEASED
                                                : REDIT_OK;
    }
    // An unlisted command does nothing and counts as success.
    default: return REDIT_OK;
    }
}
