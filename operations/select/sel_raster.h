// Raster selection rules that every selection operation shares: in raster
// mode the selection is the selected pixels of the document's active image
// layer, changed through that layer's selection calls.
//
//   RasterRemoveFlag        the remove flag of a gesture (remove mode and keys)
//   HasActiveImageLayer     the check every raster branch makes first
//   DrawingToImagePixels    sheet mm → image pixels (pixels per mm)
//   DeviceToImagePixels     a client point of the view → image pixels
//   TypedToImagePixels      a typed sheet point → device → image pixels
//   IsActivePictureEmpty    REDIT_BOUNDS reports an empty image extent
//   VectorizeOnSelect       the selection becomes entities at once (action 2)
//   RunRasterSelection      the wait cursor round a gesture's calls, the redraw
//   GetRasterSelectionBox   the selection box of a layer, mm
//   SelectRasterAtRelease   the object selection's release in raster mode
//   SelectRasterTyped       the object selection's typed second point
//   SelectObjectsAlongLine  the objects a segment touches (crossing line)
//
// The select calls run under the wait cursor and redraw every view of the
// document at the end; a released click whose object pick answers 0 draws
// nothing. Results are 1 for done and 0 for nothing done.
#pragma once

#include <cstdint>
#include <functional>

#include "geometry/dvt2d.h"
#include "platform/dc.h"
#include "raster/picture/rast_geometry.h"

class CFsDoc;
class CFsView;

// The document's select action mode (CFsDoc::selectAndCut) that turns
// every added raster selection into entities at once.
inline constexpr int32_t kSelectActionVectorize = 2;

// The key that inverts the remove mode: Ctrl for the object, crossing,
// window and polygon selections, Shift for the line, arc and circle ones.
enum class RemoveInvertKey { Ctrl, Shift };

// 0 adds to the layer's selection, 1 removes from it: the document's remove
// mode, inverted while `key` is held in `keys`. The Shift kinds always add
// while the select action mode is vectorize on select.
int RasterRemoveFlag(const CFsDoc& doc, uint32_t keys, RemoveInvertKey key);

// A layer table, an active layer in use and an image on it.
bool HasActiveImageLayer(const CFsDoc& doc);

gPoint DrawingToImagePixels(const CFsDoc& doc, tagDVT2D point);
gPoint DeviceToImagePixels(const CFsView& view, DcPoint point);
gPoint TypedToImagePixels(const CFsView& view, tagDVT2D point);

// Whether the active layer's picture holds nothing: the first extent of
// REDIT_BOUNDS is a single point, or the command failed.
bool IsActivePictureEmpty(CFsDoc& doc);

// After a raster selection call with `remove`: with the select action mode
// 2, an adding call and a selection on the active layer, the selection is
// converted into entities of the root group under one undo record of type
// 5. `stopWithoutRecord` skips the conversion when the record cannot be
// opened. A conversion that fails with "CnvDel" on has its record put the
// layer back. 1 when entities were made.
int VectorizeOnSelect(CFsDoc& doc, int remove, int stopWithoutRecord = 1);

// Runs the raster calls of one gesture (`select`, with vectorize on
// select) under the wait cursor, then redraws every view of the document
// unless `select` answered 0; its answer.
int RunRasterSelection(CFsDoc& doc, const std::function<int()>& select);

// The selection box of `layer`'s raster in mm; 1 when there is a selection
// wider than a point, else 0 with `box` left alone.
int GetRasterSelectionBox(CFsDoc& doc, DBox& box, int32_t layer);

// The release of the object selection: a click (`click`) picks the raster
// object under `release`, a window the objects crossing or inside the
// window from `first` (sheet mm) to `release` (client point of the view);
// Ctrl inverts the remove mode. Then vectorize on select.
int SelectRasterAtRelease(CFsDoc& doc, const CFsView& view, tagDVT2D first, DcPoint release,
                          uint32_t keys, bool click);
// The typed second point: as the release with `second` typed (sheet mm),
// the remove flag 0 and no stop when the click finds no object.
int SelectRasterTyped(CFsDoc& doc, const CFsView& view, tagDVT2D first, tagDVT2D second,
                      bool click);

// The raster objects that the segment from `start` to `end` (image pixels)
// touches, added to or (`remove`) taken from the selection of the active
// layer, which the caller has checked; 1 when the pick succeeded.
int SelectObjectsAlongLine(CFsDoc& doc, gPoint start, gPoint end, int remove);
