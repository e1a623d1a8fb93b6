// Rules the selection operations share with the object selection.
//
//   IsClickGesture           a gesture within half the pick tolerance
//   SelectionGripsEnabled    "DynamicDrag" on and "DragPntEntNum" above 0
//   SelectionGripsShown      the selection's grips are on display
//   SelectionOptionControls  the command bar's controls of a selection
//   FinishVectorSelection    grips, redraw and the dimension selection
//                            after a vector click or window
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/dvt2d.h"

class CFsDoc;
class VCKOperate;

// A gesture whose end lies within half the pick tolerance of its start
// (4 screen pixels) is a click, else a window or a line.
bool IsClickGesture(tagDVT2D first, tagDVT2D second, double tolerance);

bool SelectionGripsEnabled();

// A selection of 1 to "DragPntEntNum" entities with "DynamicDrag" on, or an
// operation that forces them, shows the document's grips.
bool SelectionGripsShown(const CFsDoc* doc, VCKOperate& op);

// 101 (the coordinate mode), with the selection filter's check box (126)
// and button (127) in vector mode under a titled current operation.
std::vector<int32_t> SelectionOptionControls(const CFsDoc* doc);

// After a vector selection gesture by `op`: the grips are rebuilt when
// they are enabled and every view redrawn; a changed selection may switch
// to (or from) the dimension selection, an unchanged one without a drag
// leaves it.
void FinishVectorSelection(VCKOperate& op, CFsDoc& doc, int changed, int gripDragState,
                           int dragStarted);
