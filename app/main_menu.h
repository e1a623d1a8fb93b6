// The main frame's menus: the top-level menus and their items with the
// command each item sends.
//
//   kMainMenu      the menu table, top-level menus in order
//   BuildMainMenu  fills a menu bar from it; each action carries its
//                  command in its data (the form QtMenuModel reads), a
//                  submenu's action none
//   CommandOf      the command an action carries, 0 for none
//
// Only commands somebody handles stand on the menus.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "document/work_backup.h"

class QAction;
class QMenuBar;

// Commands of the menus that are not the document's or the view's.
enum FrameCommand : uint32_t {
    CMD_FILE_NEW = 57600,
    CMD_FILE_OPEN = 57601,
    CMD_FILE_CLOSE_ALL = 33301,
    CMD_FILE_SAVE = 57603,
    CMD_FILE_SAVE_AS = 57604,
    CMD_FILE_PRINT_SETUP = 57606,
    CMD_FILE_PRINT = 57607,     // Ctrl+P; nobody prints yet
    CMD_FILE_MRU_FILE1 = 57616, // the recent files, newest first
    CMD_FILE_MRU_LAST = 57631,
    CMD_RASTBATCH_EDIT = 33425,
    CMD_WEB_UPDATE = 34004,
    CMD_WEB_BRELLOW = 34005,
    CMD_CONVERT_SINGLE = 33306, // handled by the exchange folder, added by the program's entry
    CMD_STARTUP = 33308,
    CMD_APP_EXIT = 57665,
    CMD_APP_ABOUT = 57664,
    CMD_EDIT_UNDO = 57643,
    CMD_EDIT_REDO = 57644,
    CMD_EDIT_CUT = 57635,
    CMD_EDIT_COPY = 57634,
    CMD_EDIT_PASTE = 57637,
    CMD_EDIT_DELETE = 33351,
    CMD_SELECT_ALL = 33481,
    CMD_VIEW_REDRAW = 33847,
    CMD_VIEW_STATUS_BAR = 59393,
    CMD_VIEW_FULL_SCREEN = 25498,
    CMD_WINDOW_ARRANGE = 57649,
    CMD_WINDOW_CASCADE = 57650,
    CMD_WINDOW_TILE_HORZ = 57651,
};

// The document's commands the menus and keys reach whose ids the document
// keeps to itself.
enum DocumentMenuCommand : uint32_t {
    CMD_SELECT_CLEAR = 33483,
    CMD_SELECT_ADD_MODE = 33484,
    CMD_SELECT_REMOVE_MODE = 33485,
    CMD_SELECT_CUT_MODE = 33489,
    CMD_POINT_MODE_FIRST = 33790, // free, existing, intersection, on element
    CMD_POINT_MODE_LAST = 33793,
    CMD_POINT_MODE_CYCLE = 33795,
    CMD_RASTER_R90 = 33421,
    CMD_RASTER_R270 = 33423,
    CMD_RASTER_R180 = 33424,
    CMD_SCALE_SELECTION_BY2 = 33734,
    CMD_INVERT_IMAGE = 33735,
    CMD_RESIZE_ALL = 33740,
    CMD_MODIFY_INVERT = 33764,
};

struct MenuItem {
    uint32_t command; // 0 with an empty text: a separator; 0 with items: a submenu
    std::u16string_view text;
    std::u16string_view status = {}; // status-bar prompt, then "\n" and the tip
    std::span<const MenuItem> items = {};
};

struct TopMenu {
    std::u16string_view text;
    std::span<const MenuItem> items;
};

extern const std::span<const TopMenu> kMainMenu;

void BuildMainMenu(QMenuBar& bar, const std::function<void(uint32_t command)>& onCommand);
uint32_t CommandOf(const QAction& action);
