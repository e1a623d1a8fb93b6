/*
 * Turns a keyboard map into an editable list of key records and back into a file. Load fills the
 * list, the key queries and Assign work on that list alone, and Save hands it to a fresh map, so
 * the map given to Load stays as it was. Nothing reaches the disk before Save.
 */
#include "dialogs/model/key_map_editor.h"

#include <algorithm>
#include <utility>

#include "resources/command_ids.h"
#include "resources/strings.h"

namespace {

constexpr uint8_t kModifiers = kAccelShift | kAccelControl | kAccelAlt;
constexpr uint8_t kPlain = kAccelVirtualKey | kAccelNoInvert;

// The six groups add up to 26 + 10 + 24 + 15 + 10 + 7 = 92. One code too many would write past the
// array and fail to compile; one too few would leave a zero at the end, so the size changes here,
// at the constant and in the header together.
constexpr std::array<uint16_t, 92> MakeChoices()
{
    std::array<uint16_t, 92> codes{};
    size_t n = 0;
    for (uint16_t c = 'A'; c <= 'Z'; ++c)
        codes[n++] = c;
    for (uint16_t c = '0'; c <= '9'; ++c)
        codes[n++] = c;
    for (uint16_t c = 112; c <= 135; ++c) // F1 … F24
        codes[n++] = c;
    // Back, Tab, Enter, Escape, Space, PageUp … ↓, Insert, Delete.
    for (uint16_t c : {8, 9, 13, 27, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46})
        codes[n++] = c;
    for (uint16_t c = 96; c <= 105; ++c) // NumPad0 … NumPad9
        codes[n++] = c;
    for (uint16_t c : {106, 107, 109, 110, 111, 5, 6}) // * + - . / and the side buttons
        codes[n++] = c;
    return codes;
}

} // namespace

// The header's extern declaration gives this external linkage; a constexpr variable alone would be
// local to this file.
constexpr std::array<uint16_t, 92> kKeyMapChoices = MakeChoices();

void CKeyMapEditor::Load(const CkProfileMenuKey& map)
{
    // The source is chosen before the filter runs: a map whose records all name unknown commands
    // leaves the list empty and does not bring in the built-in shortcuts.
    const std::span<const AccelRecord> own = map.FileRecords();
    const std::span<const AccelRecord> source =
        own.empty() ? std::span<const AccelRecord>(CjxKeyManager::BuiltInShortcuts()) : own;
    records_.clear();
    for (const AccelRecord& r : source)
        if (!commands_.NameOf(r.command).empty())
            records_.push_back(r);
}

std::u16string PlainMenuText(std::u16string_view text)
{
    // The cuts run from the end inwards, as each tests the end the previous one left:
    // "保存(&S)...\tCtrl+S" becomes "保存(&S)...", then "保存(&S)", then "保存".
    text = text.substr(0, text.find(u'\t'));
    if (text.ends_with(u"..."))
        text.remove_suffix(3);
    // "保存(&S)": the access key in brackets after the name goes whole.
    if (text.size() >= 4 && text.ends_with(u')') && text[text.size() - 4] == u'(' &&
        text[text.size() - 3] == u'&')
        text.remove_suffix(4);
    std::u16string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&')
            continue; // "&Save": the mark before the key
        plain.push_back(text[i]);
        if (text[i] == u'&')
            ++i; // "&&" shows one
    }
    return plain;
}

std::u16string CKeyMapEditor::CommandText(uint32_t command) const
{
    if (const std::u16string_view menu = MenuText(command); !menu.empty())
        return PlainMenuText(menu);
    // The commands only keys send have no menu item to be named by.
    static constexpr std::pair<uint32_t, std::u16string_view> kKeyOnly[] = {
        {ID_SELECT_ESCAPE, u"操作の中止 (Esc)"}, {ID_ENTERKEY_DOWN, u"入力の確定 (Enter)"},
        {ID_SCROLL_UP, u"上へスクロール"},       {ID_SCROLL_DOWN, u"下へスクロール"},
        {ID_SCROLL_LEFT, u"左へスクロール"},     {ID_SCROLL_RIGHT, u"右へスクロール"},
    };
    for (const auto& [id, name] : kKeyOnly)
        if (id == command)
            return std::u16string(name);
    return commands_.NameOf(command);
}

std::vector<std::u16string> CKeyMapEditor::KeysOf(uint32_t command) const
{
    std::vector<std::u16string> names;
    for (const AccelRecord& r : records_)
        if (r.command == command)
            names.push_back(CjxKeyManager::KeyName(r));
    return names;
}

std::optional<uint16_t> CKeyMapEditor::HolderOf(uint16_t key, uint8_t modifiers) const
{
    // Just the three modifier bits are compared, so a record's other flags do not matter, and
    // Ctrl+S does not match Ctrl+Shift+S.
    for (const AccelRecord& r : records_)
        if (r.key == key && (r.flags & kModifiers) == (modifiers & kModifiers))
            return r.command;
    return std::nullopt;
}

CKeyMapEditor::Assignment CKeyMapEditor::Assign(uint32_t command, uint16_t key, uint8_t modifiers)
{
    if (const std::optional<uint16_t> holder = HolderOf(key, modifiers))
        return *holder == command ? Assignment::AlreadyThere : Assignment::Taken;
    // Adds to the keys the command already has; ClearKeys is what removes them.
    records_.push_back({static_cast<uint8_t>(kPlain | (modifiers & kModifiers)), key,
                        static_cast<uint16_t>(command)});
    return Assignment::Done;
}

void CKeyMapEditor::ClearKeys(uint32_t command)
{
    std::erase_if(records_, [command](const AccelRecord& r) { return r.command == command; });
}

bool CKeyMapEditor::Save(const std::filesystem::path& path) const
{
    CkProfileMenuKey map;
    map.Commands = &commands_;
    map.SetFileRecords(records_);
    return map.Save(path);
}
