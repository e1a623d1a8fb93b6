// Dialogs that open next to the window they belong to (CjxDialogAw): a
// value box beside its toolbar button, a list beside its field.
//
//   PlaceNextToAnchor  where a dialog of a size opens next to its anchor,
//                      or none: it stays where the system put it
//
// Just above the anchor; when that leaves the desktop at the top, just
// below it if the dialog fits there. Left edges aligned, or right edges
// when the dialog would reach the desktop's right edge.
#pragma once

#include <cstdint>
#include <optional>

#include "environment/dialog_helpers.h"

std::optional<ScreenPoint> PlaceNextToAnchor(const ScreenRect& anchor, int32_t width,
                                             int32_t height, int32_t desktopWidth,
                                             int32_t desktopHeight);
