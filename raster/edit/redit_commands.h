// The command bodies of the raster interpreter, one function per command,
// grouped by family (each family in its own source file). The dispatch
// table (redit_dispatch.cpp) maps command codes to them; a body runs with
// the handle as the caller passed it and returns the command's status.
//
//   redit_layers.cpp     state, layers, display settings, redisplay, create, close
//   redit_load_save.cpp  load, save, cut, paste, scaled selection
//   redit_pick.cpp       selection kinds and picks
//   redit_edits.cpp      edits of the selection and of the whole image
//   redit_draw.cpp       drawing into the image or the scaled selection
//   redit_measure.cpp    snapping, measuring, deskew, scan lines
//   redit_engines.cpp    conversion, cleaning and recognition drivers
#pragma once

#include "raster/edit/redit.h"
#include "raster/picture/rast_geometry.h"

#include <cstdint>

using ReditHandler = int32_t (*)(int32_t command, void* handle);

// redit_layers.cpp
int32_t reditCmdSetCurRastLayer(int32_t command, void* handle);
int32_t reditCmdSetLayerVisible(int32_t command, void* handle);
int32_t reditCmdSetColorByLayer(int32_t command, void* handle);
int32_t reditCmdSetInsertByLayer(int32_t command, void* handle);
int32_t reditCmdLayerStatus(int32_t command, void* handle);
int32_t reditCmdLayerZoom(int32_t command, void* handle);
int32_t reditCmdZoom(int32_t command, void* handle);
int32_t reditCmdStatus(int32_t command, void* handle);
int32_t reditCmdFunction(int32_t command, void* handle);
int32_t reditCmdColor(int32_t command, void* handle);
int32_t reditCmdGetDefaults(int32_t command, void* handle);
int32_t reditCmdSetDefaults(int32_t command, void* handle);
int32_t reditCmdResetDpi(int32_t command, void* handle);
int32_t reditCmdCreate(int32_t command, void* handle);
int32_t reditCmdClose(int32_t command, void* handle);
int32_t reditCmdBounds(int32_t command, void* handle);
int32_t reditCmdRedraw(int32_t command, void* handle);
int32_t reditCmdRedisplay(int32_t command, void* handle); // HIGHLIGHT_REDRAW, FOREGROUND_REDRAW
int32_t reditCmdLayer(int32_t command, void* handle);
int32_t reditCmdRelease(int32_t command, void* handle);
// Commands that are part of the protocol but change nothing.
int32_t reditCmdNoEffect(int32_t command, void* handle);

// redit_load_save.cpp
int32_t reditCmdLoad(int32_t command, void* handle);
int32_t reditCmdSave(int32_t command, void* handle);
int32_t reditCmdCut(int32_t command, void* handle);
int32_t reditCmdPaste(int32_t command, void* handle);
int32_t reditCmdScaleSelection(int32_t command, void* handle);
int32_t reditCmdSaveSelection(int32_t command, void* handle);
int32_t reditCmdZoomSelection(int32_t command, void* handle);

// redit_pick.cpp: the selection kinds, the modes, the picks and the
// commands that manage a selection.
int32_t reditCmdPickKind(int32_t command,
                         void* handle); // PICK_SELECT, PICK_CUT, PICK_ENT, PICK_SHOW_ENT
int32_t reditCmdAdd(int32_t command, void* handle);
int32_t reditCmdRemove(int32_t command, void* handle);
int32_t reditCmdSpeckle(int32_t command, void* handle);
int32_t reditCmdSpeckEnd(int32_t command, void* handle);
int32_t reditCmdPick(int32_t command, void* handle); // every pick command; draws when not picking
int32_t reditCmdAll(int32_t command, void* handle);
int32_t reditCmdPrevious(int32_t command, void* handle);
int32_t reditCmdUnpick(int32_t command, void* handle);
int32_t reditCmdCancel(int32_t command, void* handle);
int32_t reditCmdClear(int32_t command, void* handle);
int32_t reditCmdApply(int32_t command, void* handle);
int32_t reditCmdMerge(int32_t command, void* handle);
// A window ordered so that min <= max and clamped to the current image.
gExtents reditClampWindow(const gExtents& window);

// redit_text_pick.cpp: the finder of REDIT_TEXTWINDOW and REDIT_TEXTLINE,
// run inside the pick frame; it corrects the handle's limits in place.
int32_t reditPickText(int32_t command, void* handle);

// redit_edits.cpp
int32_t reditCmdErase(int32_t command, void* handle);
int32_t reditCmdTransform(int32_t command, void* handle); // MOVE, ROTATE, SCALE, MIRROR
int32_t reditCmdCopy(int32_t command, void* handle);
int32_t reditCmdArray(int32_t command, void* handle); // RECT_ARRAY, POLAR_ARRAY
int32_t reditCmdCrop(int32_t command, void* handle);
int32_t reditCmdFlip(int32_t command, void* handle);
int32_t reditCmdUndo(int32_t command, void* handle);
int32_t reditCmdInvert(int32_t command, void* handle);
int32_t reditCmdResize(int32_t command, void* handle);
int32_t reditCmdTurn(int32_t command, void* handle);
int32_t reditCmdCenter(int32_t command, void* handle);
int32_t reditCmdEdge(int32_t command, void* handle);

// redit_draw.cpp
// The shape commands outside picking: draw into the drawing target.
int32_t reditDrawShape(int32_t command, void* handle);
int32_t reditCmdBeginRasterize(int32_t command, void* handle);
int32_t reditCmdEndRasterize(int32_t command, void* handle);

// redit_measure.cpp
int32_t reditCmdSnap(int32_t command, void* handle);
int32_t reditCmdMeasure(int32_t command, void* handle); // WIDTH, SPECKLE_SIZE
int32_t reditCmdDeskew(int32_t command, void* handle);
int32_t reditCmdGetSline(int32_t command, void* handle);
int32_t reditCmdPutSline(int32_t command, void* handle);
int32_t reditCmdWarp(int32_t command, void* handle);

// redit_engines.cpp: the drawing-mode conversion.
int32_t reditCmdConvert(int32_t command, void* handle);
// Ends picking and puts the selection back, as a failed conversion does,
// and answers REDIT_E_UNAVAILABLE: a command whose engine this build lacks.
int32_t reditEndWithoutEngine();
// After a conversion of the selection: a failure puts the selection back
// and answers the conversion's status; otherwise the selection is erased
// (`erase` set) or put back.
int32_t reditEndConversion(int32_t status, int32_t erase);
// redit_contour.cpp: the contour-mode conversion.
int32_t reditCmdContour(int32_t command, void* handle);
// redit_recognize.cpp: character recognition, its training files and
// dictionaries.
int32_t reditCmdConvertText(int32_t command, void* handle);
int32_t reditCmdRecognizer(int32_t command, void* handle); // TRAIN_TEXT .. TEXT_TOUCH_INIT
// redit_clean.cpp: page cleaning.
int32_t reditCmdClean(int32_t command,
                      void* handle); // AUTODESKEW, AUTOCLEAN, AUTOCLEANIOP, TEXT_EXTRACT
// The drawing-mode conversion of a picture with a convert handle's fields,
// results to its callback; the handle's pass-through integers and
// alignment parameter are used only when `passThrough` is set (REDIT_EDGE
// sends them as 0). The conversion's status.
int32_t reditRunConvert(TPicture* picture, reditConvert& handle, bool passThrough);
// The contour-mode conversion of a picture with a contour handle's fields,
// results to its callback; the conversion's status.
int32_t reditRunContour(TPicture* picture, reditContour& handle);
