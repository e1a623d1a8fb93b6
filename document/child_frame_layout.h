// Where a document's child frame opens, without a window: its creation
// size, the four cascade slots its restored geometry takes, the hidden
// place of a document opened for internal processing, what a size
// change of a child frame does to the active view, and what moves along
// when another child frame becomes the active one.
//
//   ChildFrameCreateRect   position and size at creation
//   NextPlacementSlot      advances the application's placement counter
//                          and gives the slot 1 to 4
//   ChildFramePlacementOf  the restored rectangle and whether it is shown
//   OnChildFrameSize       the active view's scroll area after a size change
//   OnChildFrameActivate   the raster interpreter's current layer, the left
//                          document's selection and the eraser follow the
//                          activated child frame
//
// Method of the creation size: the window cascades 16 pixels per open
// document (five places from the sixth on) and takes the largest shape
// with width + caption + 16 = 1.414 × height inside eleven twelfths of
// the main window's client area.
#pragma once

#include <cstdint>

#include "platform/dc.h"

class CFsDoc;
class CFsView;

inline constexpr int32_t kChildFrameCascade = 16;
inline constexpr int32_t kChildFrameSlots = 4;

// `client`: the main window's client size; `openDocuments` counts the new
// one; the caption height is the system's. Right and bottom exclusive.
DcRect ChildFrameCreateRect(DcSize client, int32_t openDocuments, int32_t captionHeight);

// 1, 2, 3, 4, 1, … while the counter itself keeps counting.
int32_t NextPlacementSlot(int32_t& counter);

struct ChildFramePlacement {
    DcRect restored;   // in the parent's client coordinates
    bool shown = true; // false: hidden
};
// `step` is the system's sizing-frame height plus its caption height.
ChildFramePlacement ChildFramePlacementOf(int32_t slot, DcSize parentClient, int32_t step,
                                          bool backgroundOpen);

// A child frame of `doc` changed size: the active view (may be null) at
// zoom 1 sets its scroll area afresh at its next drawing; at any other
// zoom its scroll sizes are rebuilt now and the document's views redrawn.
void OnChildFrameSize(CFsView* activeView, const CFsDoc& doc);

// The active child frame changed: `activated` and `deactivated` are the
// active views of the frames that gain and lose the activation (either may
// be null). The activated document's active layer becomes the raster
// interpreter's current one; the deactivated document's selection is
// cleared without redraw and its speckle selection ended; a raster eraser
// running in the deactivated document ends there and starts in the
// activated one.
void OnChildFrameActivate(CFsView* activated, CFsView* deactivated);
