// RasterEdit: the call frame and the command table.
//
// Frame: clear the raster last error; trace the call; count a change of
// the pictures before and after any command that may make one (the
// display's kept runs go with it); run an immediate command at once on the
// module state, or enter the engine frame (the toolbox heap and pool live
// from the outermost engine call to its end, so scratch memory a command
// leaves behind is reclaimed then); finally hand the current image back to
// the current layer record. Immediate commands never touch the toolbox
// heap and act whatever the released state.
//
// Table: one row per command code 0 .. REDIT_LAST_COMMAND: its body, its
// path (immediate or engine), whether it still acts after REDIT_RELEASE and
// whether it reads a handle. A code without a body does nothing and answers
// 0; a released interpreter answers REDIT_RELEASED to the engine commands
// that no longer act, so a caller never takes "nothing done" for success.
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_state.h"
#include "raster/edit/redit_trace.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_memory.h"

#include <array>
#include <optional>

namespace {

struct ReditCommandEntry {
    ReditHandler handler = nullptr; // null: a code without a name
    bool immediate = false;
    bool afterRelease = false;
    bool needsHandle = false;
};

using ReditTable = std::array<ReditCommandEntry, REDIT_LAST_COMMAND + 1>;

constexpr bool I = true, E = false;      // path
constexpr bool KEEP = true, OFF = false; // still acts after release
constexpr bool H = true, NOH = false;    // reads a handle

ReditTable buildTable()
{
    ReditTable t{};
    auto set = [&t](int32_t code, ReditHandler h, bool immediate, bool afterRelease,
                    bool needsHandle) {
        t[code] = {h, immediate, afterRelease, needsHandle};
    };
    set(REDIT_LOAD, reditCmdLoad, E, OFF, H);
    set(REDIT_WINDOW, reditCmdPick, E, OFF, H);
    set(REDIT_ERASE, reditCmdErase, E, OFF, NOH);
    set(REDIT_SAVE, reditCmdSave, E, KEEP, H);
    set(REDIT_POLYGON, reditCmdPick, E, OFF, H);
    set(REDIT_MOVE, reditCmdTransform, E, OFF, H);
    set(REDIT_PASTE, reditCmdPaste, E, OFF, H);
    set(REDIT_LINE, reditCmdPick, E, OFF, H);
    set(REDIT_COPY, reditCmdCopy, E, OFF, H);
    set(REDIT_CUT, reditCmdCut, E, OFF, H);
    set(REDIT_ARC, reditCmdPick, E, OFF, H);
    set(REDIT_ROTATE, reditCmdTransform, E, OFF, H);
    set(REDIT_CIRCLE, reditCmdPick, E, OFF, H);
    set(REDIT_SPECKLE, reditCmdSpeckle, I, KEEP, H);
    set(REDIT_PREVIOUS, reditCmdPrevious, E, OFF, NOH);
    set(REDIT_ALL, reditCmdAll, E, OFF, NOH);
    set(REDIT_OBJECT, reditCmdPick, E, OFF, H);
    set(REDIT_SCALE, reditCmdTransform, E, OFF, H);
    set(REDIT_CROP, reditCmdCrop, E, OFF, H);
    set(REDIT_FLIP, reditCmdFlip, E, OFF, H);
    set(REDIT_CANVAS, reditCmdNoEffect, E, OFF, NOH);
    set(REDIT_ADD, reditCmdAdd, I, KEEP, NOH);
    set(REDIT_UNDO, reditCmdUndo, E, OFF, NOH);
    set(REDIT_REDRAW, reditCmdRedraw, E, KEEP, NOH);
    set(REDIT_UNPICK, reditCmdUnpick, E, OFF, NOH);
    set(REDIT_STATUS, reditCmdStatus, I, KEEP, H);
    set(REDIT_FUNCTION, reditCmdFunction, I, KEEP, H);
    set(REDIT_REMOVE, reditCmdRemove, I, KEEP, NOH);
    set(REDIT_CLEAR, reditCmdClear, E, OFF, NOH);
    set(REDIT_COLOR, reditCmdColor, I, KEEP, H);
    set(REDIT_CANCEL, reditCmdCancel, E, OFF, NOH);
    set(REDIT_ZOOM, reditCmdZoom, E, KEEP, H);
    set(REDIT_PICK_SELECT, reditCmdPickKind, I, KEEP, NOH);
    set(REDIT_PICK_CUT, reditCmdPickKind, I, KEEP, NOH);
    set(REDIT_PLINE, reditCmdPick, E, OFF, H);
    set(REDIT_APPLY, reditCmdApply, E, OFF, NOH);
    set(REDIT_CREATE, reditCmdCreate, E, OFF, H);
    set(REDIT_MERGE, reditCmdMerge, E, OFF, NOH);
    set(REDIT_REPLACE, reditCmdNoEffect, E, OFF, NOH);
    set(REDIT_SPECK_END, reditCmdSpeckEnd, E, OFF, NOH);
    set(REDIT_DESKEW, reditCmdDeskew, E, OFF, H);
    set(REDIT_CLOSE, reditCmdClose, E, KEEP, NOH);
    set(REDIT_SAVE_SELECTION, reditCmdSaveSelection, E, OFF, H);
    set(REDIT_SCALE_SELECTION, reditCmdScaleSelection, E, OFF, H);
    set(REDIT_ZOOM_SELECTION, reditCmdZoomSelection, E, OFF, H);
    set(REDIT_BEGIN_RASTERIZE, reditCmdBeginRasterize, E, OFF, H);
    set(REDIT_END_RASTERIZE, reditCmdEndRasterize, E, OFF, NOH);
    set(REDIT_RELEASE, reditCmdRelease, I, KEEP, NOH);
    set(REDIT_GET_DEFAULTS, reditCmdGetDefaults, I, KEEP, H);
    set(REDIT_SET_DEFAULTS, reditCmdSetDefaults, I, KEEP, H);
    set(REDIT_SET_CUR_RAST_LAYER, reditCmdSetCurRastLayer, I, KEEP, H);
    set(REDIT_SET_LAYER_VISIBLE, reditCmdSetLayerVisible, I, KEEP, H);
    set(REDIT_SET_COLOR_BY_LAYER, reditCmdSetColorByLayer, I, KEEP, H);
    set(REDIT_SET_INSERT_BY_LAYER, reditCmdSetInsertByLayer, I, KEEP, H);
    set(REDIT_ROTATE_ALL, reditCmdNoEffect, E, OFF, NOH);
    set(REDIT_CONVERT, reditCmdConvert, E, OFF, H);
    set(REDIT_INVERT, reditCmdInvert, E, OFF, NOH);
    set(REDIT_RESIZE, reditCmdResize, E, OFF, H);
    set(REDIT_TURN, reditCmdTurn, E, OFF, H);
    set(REDIT_MIRROR, reditCmdTransform, E, OFF, H);
    set(REDIT_PICK_ENT, reditCmdPickKind, I, KEEP, NOH);
    set(REDIT_PICK_SHOW_ENT, reditCmdPickKind, I, KEEP, NOH);
    set(REDIT_VIEW, reditCmdPick, E, OFF, NOH);
    set(REDIT_POINT, reditCmdPick, E, OFF, H);
    set(REDIT_SNAP, reditCmdSnap, E, OFF, H);
    set(REDIT_BOUNDS, reditCmdBounds, E, KEEP, H);
    set(REDIT_RECT_ARRAY, reditCmdArray, E, OFF, H);
    set(REDIT_POLAR_ARRAY, reditCmdArray, E, OFF, H);
    set(REDIT_CROSSING, reditCmdPick, E, OFF, H);
    set(REDIT_PCROSSING, reditCmdPick, E, OFF, H);
    set(REDIT_INSIDE, reditCmdPick, E, OFF, H);
    set(REDIT_PINSIDE, reditCmdPick, E, OFF, H);
    set(REDIT_LAYER, reditCmdLayer, E, OFF, NOH);
    set(REDIT_TEXTLINE, reditCmdPick, E, OFF, H);
    set(REDIT_TEXTWINDOW, reditCmdPick, E, OFF, H);
    set(REDIT_CONVERT_TEXT, reditCmdConvertText, E, OFF, H);
    set(REDIT_CONTOUR, reditCmdContour, E, OFF, H);
    set(REDIT_CONTOURIOP, reditCmdPick, E, OFF, H);
    set(REDIT_EDGE, reditCmdEdge, E, OFF, H);
    set(REDIT_LAYER_STATUS, reditCmdLayerStatus, I, KEEP, H);
    set(REDIT_LAYER_ZOOM, reditCmdLayerZoom, E, KEEP, H);
    for (int32_t code = REDIT_TRAIN_TEXT; code <= REDIT_TEXT_ICR_CLOSE; ++code)
        set(code, reditCmdRecognizer, E, OFF, H);
    set(REDIT_WIDTH, reditCmdMeasure, E, OFF, H);
    set(REDIT_SPECKLE_SIZE, reditCmdMeasure, E, OFF, H);
    set(REDIT_FONT, reditCmdPick, E, OFF, H);
    for (int32_t code = REDIT_TEXT_WORD_INIT; code <= REDIT_TEXT_TOUCH_INIT; ++code)
        set(code, reditCmdRecognizer, E, OFF, H);
    set(REDIT_GET_SLINE, reditCmdGetSline, I, KEEP, H);
    set(REDIT_PUT_SLINE, reditCmdPutSline, I, KEEP, H);
    set(REDIT_WARP, reditCmdWarp, E, OFF, H);
    set(REDIT_HIGHLIGHT_REDRAW, reditCmdRedisplay, E, OFF, NOH);
    set(REDIT_FOREGROUND_REDRAW, reditCmdRedisplay, E, OFF, NOH);
    set(REDIT_AUTODESKEW, reditCmdClean, E, OFF, NOH);
    set(REDIT_AUTOCLEAN, reditCmdClean, E, OFF, H);
    set(REDIT_AUTOCLEANIOP, reditCmdClean, E, OFF, H);
    set(REDIT_CENTER, reditCmdCenter, E, OFF, H);
    set(REDIT_OUTSIDE_WINDOW, reditCmdPick, E, OFF, H);
    set(REDIT_TEXTIOP, reditCmdPick, E, OFF, NOH);
    set(REDIT_TEXT_EXTRACT, reditCmdClean, E, OFF, NOH);
    set(REDIT_RESET_DPI, reditCmdResetDpi, I, KEEP, H);
    return t;
}

const ReditTable& commandTable()
{
    static const ReditTable table = buildTable();
    return table;
}

const ReditCommandEntry* findCommand(int command)
{
    if (command < 0 || command > REDIT_LAST_COMMAND)
        return nullptr;
    const ReditCommandEntry& e = commandTable()[static_cast<size_t>(command)];
    return e.handler ? &e : nullptr;
}

int32_t runBody(const ReditCommandEntry& e, int command, void* handle)
{
    // A null handle where one is read is outside the interface; refuse it
    // rather than read through it.
    if (e.needsHandle && !handle)
        return REDIT_E_NOTHING;
    return e.handler(command, handle);
}

// The debug label hook: a place for a debugger to stop after every engine
// command.
void reditDebugLabel(const char*) {}

int32_t runEngineFrame(const ReditCommandEntry* e, int command, void* handle)
{
    RasterEditState& st = reditState();
    // The toolbox heap and pool: created by the outermost engine call,
    // shared by nested ones; a failure leaves nothing behind.
    if (!ToolboxHeapBegin())
        return REDIT_E_MEMORY;
    ++st.callDepth;
    int32_t status = REDIT_OK;
    if (!e)
        status = REDIT_OK;
    else if (st.released && !e->afterRelease)
        status = REDIT_RELEASED;
    else
        status = runBody(*e, command, handle);
    --st.callDepth;
    ToolboxHeapEnd();
    reditDebugLabel("After Rastedt");
    return status;
}

// Makes the current layer's deferred blank picture before a command that
// will run and may use its pixels; REDIT_OK when nothing was to be made.
int32_t makeDeferredImageFor(const ReditCommandEntry* e, int command)
{
    const RasterEditState& st = reditState();
    if (!e || (st.released && !e->afterRelease) || reditRunsOnDeferredImage(command) ||
        !st.curLayerRec || !st.curLayerRec->deferred.pending)
        return REDIT_OK;
    if (!ToolboxHeapBegin())
        return REDIT_E_MEMORY;
    reditNotePicturesChanged(); // a picture where there was none
    const int32_t status = reditMakeDeferredImage();
    ToolboxHeapEnd();
    return status;
}

} // namespace

int RasterEdit(int command, void* handle)
{
    rastClearLastError();
    reditTrace(command, handle);
    const ReditCommandEntry* e = findCommand(command);
    std::optional<ReditChangingCommand> changing;
    if (reditCommandChanges(command))
        changing.emplace();
    if (const int32_t made = makeDeferredImageFor(e, command); made != REDIT_OK) {
        reditStoreCurrentImage();
        return made;
    }
    const int32_t status =
        e && e->immediate ? runBody(*e, command, handle) : runEngineFrame(e, command, handle);
    reditStoreCurrentImage();
    return status;
}
