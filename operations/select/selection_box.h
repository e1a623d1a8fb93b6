// The selection box of the selection, move and copy operations.
//
//   GetSelectionBox   the box (mm) round what is selected: in vector mode
//                     the selected entities' box, in raster mode the
//                     selection of a layer
#pragma once

#include <cstdint>

#include "geometry/dvt2d.h"

class CFsDoc;

// 1 with the box in `box`, 0 when nothing is selected (`box` is then left
// as it was). In vector mode the box is widened about its centre so that
// each half-size is at least the document's screen factor (four screen
// pixels), which keeps a point-like selection visible and pickable.
// `layer` is the raster layer asked in raster mode.
int GetSelectionBox(CFsDoc& doc, DBox& box, int32_t layer);
