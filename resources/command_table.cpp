#include "resources/command_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "resources/strings.h"

namespace {

struct ListedCommand {
    CommandId id;
    std::u16string_view name;
    bool keyMap;
};

// clang-format off
#define TM_KEY_MAP_ROW(name, id) {name, u## #name, true},
#define TM_OTHER_ROW(name, id) {name, u## #name, false},
constexpr ListedCommand kListed[] = {
    TM_KEY_MAP_COMMANDS(TM_KEY_MAP_ROW)
    TM_OTHER_COMMANDS(TM_OTHER_ROW)
};
#undef TM_KEY_MAP_ROW
#undef TM_OTHER_ROW
// clang-format on

constexpr bool idsDistinct()
{
    std::array<uint32_t, std::size(kListed)> ids{};
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = kListed[i].id;
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}
static_assert(idsDistinct(), "a command id has two names");

// The built-in accelerator table; the first of two records with the same
// keys would win, and the menus show a command's keys in their own order.
constexpr Shortcut kDefaultShortcuts[] = {
    {kNoModifier, Key::F1, ID_HELP},
    {kAltModifier, Key::Back, ID_EDIT_UNDO},
    {kNoModifier, Key::Delete, ID_EDIT_DELETE},
    {kShiftModifier, Key::Delete, ID_EDIT_CUT},
    {kNoModifier, Key::Down, ID_SCROLL_DOWN},
    {kCtrlModifier, Key::Down, CMD_CTRL_DOWN},
    {kNoModifier, Key::Escape, ID_SELECT_ESCAPE},
    {kNoModifier, Key::Home, ID_ZOOM_ALL},
    {kNoModifier, Key::Insert, CMD_POINT_MODE_CYCLE},
    {kCtrlModifier, Key::Insert, ID_EDIT_COPY},
    {kShiftModifier, Key::Insert, ID_EDIT_PASTE},
    {kNoModifier, Key::Left, ID_SCROLL_LEFT},
    {kCtrlModifier, Key::Left, CMD_CTRL_LEFT},
    {kNoModifier, Key::PageDown, ID_ZOOM_OUT},
    {kNoModifier, Key::PageUp, ID_ZOOM_IN},
    {kNoModifier, Key::Enter, ID_ENTERKEY_DOWN},
    {kNoModifier, Key::Right, ID_SCROLL_RIGHT},
    {kCtrlModifier, Key::Right, CMD_CTRL_RIGHT},
    {kAltModifier, Key::Space, CMD_ALT_SPACE},
    {kNoModifier, Key::Up, ID_SCROLL_UP},
    {kCtrlModifier, Key::Up, CMD_CTRL_UP},
    {kCtrlModifier, Key::A, ID_SELECT_ALL},
    {kCtrlModifier, Key::C, ID_EDIT_COPY},
    {kCtrlModifier, Key::N, ID_FILE_NEW},
    {kCtrlModifier, Key::O, ID_FILE_OPEN},
    {kCtrlModifier, Key::P, ID_FILE_PRINT},
    {kCtrlModifier, Key::R, ID_VIEW_REDRAW},
    {kCtrlModifier, Key::S, ID_FILE_SAVE},
    {kCtrlModifier, Key::V, ID_EDIT_PASTE},
    {kCtrlModifier, Key::W, ID_ZOOM_ALL},
    {kCtrlModifier, Key::X, ID_EDIT_CUT},
    {kCtrlModifier, Key::Y, ID_EDIT_REDO},
    {kCtrlModifier, Key::Z, ID_EDIT_UNDO},
    {kShiftModifier, Key::F1, ID_CONTEXT_HELP},
};

std::vector<CommandRow> makeRows()
{
    std::vector<CommandRow> rows;
    rows.reserve(std::size(kListed));
    for (const ListedCommand& c : kListed) {
        const std::u16string_view status = LoadString(c.id);
        const size_t tip = status.find(u'\n');
        rows.push_back(
            {c.id,
             c.name,
             c.keyMap,
             MenuText(c.id),
             status.substr(0, tip),
             tip == std::u16string_view::npos ? std::u16string_view() : status.substr(tip + 1),
             {}});
    }
    return rows;
}

} // namespace

std::span<const CommandRow> CommandTable()
{
    static const std::vector<CommandRow> rows = makeRows();
    return rows;
}

const CommandRow* FindCommand(uint32_t id)
{
    for (const CommandRow& row : CommandTable())
        if (row.id == id)
            return &row;
    return nullptr;
}

std::span<const Shortcut> DefaultShortcuts()
{
    return kDefaultShortcuts;
}
