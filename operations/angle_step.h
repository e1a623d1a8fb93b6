// The Ctrl angle step the drawing, transform and measuring operations
// share.
//
//   CtrlHeld       the Ctrl key in a mouse event's flags
//   AngleStepped   a point turned about its anchor onto the "LineDeg" step
//                  while Ctrl is held
//   FarFromCursor  whether a stepped point lies far enough from the mouse
//                  cursor that the cursor should follow it
//   PullCursorTo   moves the cursor onto a stepped point lying that far
#pragma once

#include <cstdint>

#include "document/fs_view.h"
#include "geometry/dvt2d.h"
#include "platform/dc.h"

// A stepped point moves the mouse cursor when it lies further than this
// from it in x or in y (device pixels).
inline constexpr int32_t kStepWarpPixels = 5;

bool CtrlHeld(uint32_t flags);
// `p` turned about `anchor` onto the angle step when Ctrl is held; a point
// on the anchor stays.
tagDVT2D AngleStepped(uint32_t flags, tagDVT2D anchor, tagDVT2D p);
bool FarFromCursor(DcPoint p, DcPoint cursor);
bool FarFromCursor(const CFsView* view, tagDVT2D p, DcPoint cursor);
void PullCursorTo(CFsView* view, tagDVT2D p, DcPoint cursor);
