// The view's right-button menus, one for each selection mode with and
// without a selection, and their popup on the view.
//
//   ContextMenuItems  the items of menu 103 (raster, nothing selected), 104
//                     (vector, nothing selected), 105 (raster selection) or
//                     106 (entities selected), 109 (the polyline editing's
//                     vertex commands); empty for another id
//   ContextMenuTitle  the title of that menu's popup
//   BuildContextMenu  fills a popup: the repeat item and a separator first
//                     when there is one, then the menu's items
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "app/main_menu.h"

class QMenu;

std::span<const MenuItem> ContextMenuItems(int32_t menu);
std::u16string_view ContextMenuTitle(int32_t menu);
// Menus an operation opens itself (109), whose items take the check marks
// of the operation's rules.
bool IsOperationMenu(int32_t menu);
// False for a menu id without items (no menu is shown then).
bool BuildContextMenu(QMenu& popup, int32_t menu, uint32_t repeat, std::u16string_view repeatText,
                      const std::function<void(uint32_t command)>& onCommand);
