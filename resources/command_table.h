// The command table: one row per command id, read by the menus, the
// accelerators and the keyboard map.
//
//   CommandRow        a command's name, texts and toolbar image
//   CommandTable      every row: the keyboard map's commands first, in the
//                     order of its command table, then the others
//   FindCommand       the row of an id, null for an id without one
//   CommandImages     the toolbar images' commands and icon names
//   Key, Shortcut     a key by name, with modifiers, and the command it sends
//   DefaultShortcuts  the built-in accelerators, in the order of their table
//
// The rows come from the lists of resources/command_ids.h and their texts
// from the string table (resources/strings.h); an id listed twice does not
// compile.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "resources/command_ids.h"

struct CommandRow {
    CommandId id;
    std::u16string_view name; // the enumerator's name; the keyboard map's symbol
    bool keyMap;              // named by the keyboard map
    std::u16string_view menuText;
    std::u16string_view prompt; // status-bar text
    std::u16string_view tip;
    std::u16string_view image; // toolbar image, empty for none
};

std::span<const CommandRow> CommandTable();
const CommandRow* FindCommand(uint32_t id);

// The commands with a toolbar image, in the order of the toolbar image
// strips (image i belongs to the i-th), each with the name of its icon: the
// command's name in lower case without "ID_". The line-width, line-type
// and layer boxes and four commands the table does not name have an image
// but no row; their icons are named here.
struct CommandImage {
    uint32_t command;
    std::u16string_view name;
};
std::span<const CommandImage> CommandImages();

// Keys by their virtual-key codes, the codes accelerator records hold.
// clang-format off
enum class Key : uint16_t {
    Back = 8, Enter = 13, Escape = 27, Space = 32,
    PageUp = 33, PageDown = 34, End = 35, Home = 36,
    Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46,
    A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1 = 112, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

// Modifiers, with the bits of an accelerator record's flags.
enum ShortcutModifier : uint8_t {
    kNoModifier = 0,
    kShiftModifier = 0x04,
    kCtrlModifier = 0x08,
    kAltModifier = 0x10,
};

struct Shortcut {
    uint8_t modifiers;
    Key key;
    CommandId command;
};

std::span<const Shortcut> DefaultShortcuts();
