// The main frame's menus: the top-level menus and their items with the
// command each item sends, its texts as the command table gives them.
//
//   kMainMenu      the menu table, top-level menus in order
//   BuildMainMenu  fills a menu bar from it; each action carries its
//                  command in its data (the form QtMenuModel reads), a
//                  submenu's action none
//   AddMenuItems   adds items to a menu the same way
//   CommandOf      the command an action carries, 0 for none
//
// Every command of the command table stands on a menu but the ones only
// keys send; the frame greys an item whose command nobody takes yet.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "resources/command_ids.h"

class QAction;
class QMenu;
class QMenuBar;

// A command's item takes its text, prompt and tip from the command table.
struct MenuItem {
    uint32_t command;              // 0 without items: a separator; 0 with items: a submenu
    std::u16string_view text = {}; // a submenu's
    std::span<const MenuItem> items = {};
};

struct TopMenu {
    std::u16string_view text;
    std::span<const MenuItem> items;
};

extern const std::span<const TopMenu> kMainMenu;

void BuildMainMenu(QMenuBar& bar, const std::function<void(uint32_t command)>& onCommand);
void AddMenuItems(QMenu& menu, std::span<const MenuItem> items,
                  const std::function<void(uint32_t command)>& onCommand);
uint32_t CommandOf(const QAction& action);
