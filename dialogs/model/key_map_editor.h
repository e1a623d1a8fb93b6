// The keyboard-map editor (34035): the commands the map may name with
// their keys; a key with modifiers assigned to a command or cleared; the
// map written to "MixKey.ini".
//
//   CKeyMapEditor        the model over the command table and the map
//   kKeyMapChoices       the keys offered, by virtual-key code
//   kKeyMapTakesEffect   the line the editor shows: the map is read only
//                        at start-up
//
// The editor starts from the map's own records or, when the map holds
// none, from the built-in shortcuts that serve then; only commands the map
// can name are kept, since no others can be written. A combination that
// another command holds is refused rather than moved: the user clears it
// there first, so no command loses a key unseen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "environment/keyboard_map.h"

inline constexpr char16_t kKeyMapTakesEffect[] = u"キーの割り当ては次回起動時に有効になります。";

// Letters, digits, function keys, the editing and arrow keys, the number
// pad and the two side buttons.
extern const std::array<uint16_t, 92> kKeyMapChoices;

// A menu item's text as a name: without the tab and what follows, the
// ellipsis, an access key in brackets after the name and any other "&"
// that marks a key ("&&" is one "&").
std::u16string PlainMenuText(std::u16string_view text);

class CKeyMapEditor {
public:
    // `commands` must outlive the editor.
    explicit CKeyMapEditor(const CkProfileIdInfo& commands) : commands_(commands) {}

    void Load(const CkProfileMenuKey& map);
    const std::vector<AccelRecord>& Records() const { return records_; }

    // The commands the map may name, in the command table's order.
    const std::vector<uint32_t>& Commands() const { return commands_.Ids; }
    // The command as its menu item names it (without the access key and
    // the ellipsis); the commands only keys send by what they do.
    std::u16string CommandText(uint32_t command) const;
    // "Ctrl+S" and so on, in record order; empty when it has none.
    std::vector<std::u16string> KeysOf(uint32_t command) const;
    // The command holding the key with exactly these modifiers (kAccelShift,
    // kAccelControl, kAccelAlt).
    std::optional<uint16_t> HolderOf(uint16_t key, uint8_t modifiers) const;

    enum class Assignment { Done, AlreadyThere, Taken };
    Assignment Assign(uint32_t command, uint16_t key, uint8_t modifiers);
    void ClearKeys(uint32_t command);

    // Writes the records in the map's form; false when a write failed.
    [[nodiscard]] bool Save(const std::filesystem::path& path) const;

private:
    const CkProfileIdInfo& commands_;
    std::vector<AccelRecord> records_;
};
