// Keyboard shortcuts: the command table, the user's keyboard map and the
// shortcut manager that turns them into accelerators and menu texts.
//
//   CkProfileIdInfo     command symbols ("ID_FILE_SAVE") to command ids
//   CkProfileMenuKey    the accelerator records of "MixKey.ini"
//   CjxKeyManager       named shortcuts, the accelerator table, menu texts
//   MenuModel           what the manager needs of a menu (toolkit-free)
//   ShortcutMenuText    a menu item's text with its shortcut
//
// "MixKey.ini" is written by the keyboard-map editor and read at start-up: in
// section "MixMenu" the version "MixMenuK_Ver" (980701), in section
// "MixKey" the count "KeyNum" and lines "Key000" … holding the command
// symbol, the key code and the flags Alt, Ctrl, Shift, virtual key, all
// separated by commas. Lines naming no known command, with key code 0 or
// without two commas are passed over; a file of another version gives no
// records, and without records the 34 built-in shortcuts serve.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Accelerator flags.
inline constexpr uint8_t kAccelVirtualKey = 0x01;
inline constexpr uint8_t kAccelNoInvert = 0x02;
inline constexpr uint8_t kAccelShift = 0x04;
inline constexpr uint8_t kAccelControl = 0x08;
inline constexpr uint8_t kAccelAlt = 0x10;

inline constexpr int32_t kCommandTableVersion = 990201;
inline constexpr int32_t kKeyboardMapVersion = 980701;

struct AccelRecord {
    uint8_t flags = 0;
    uint16_t key = 0;     // virtual-key code
    uint16_t command = 0; // command id
    friend bool operator==(const AccelRecord&, const AccelRecord&) = default;
};

class CkProfileIdInfo {
public:
    int32_t Version = 0;
    std::vector<uint32_t> Ids;
    std::vector<std::u16string> Names;

    // Fills the table; returns 1.
    int Load();
    // The id of a symbol, compared without regard to ASCII case.
    std::optional<uint32_t> Find(std::u16string_view symbol) const;
    // The symbol of an id, or empty.
    std::u16string NameOf(uint32_t id) const;
};

class CkProfileMenuKey {
public:
    // Lines read at most: "Key999" is the last name of the file's form.
    static constexpr int32_t kMaxLines = 1000;

    const CkProfileIdInfo* Commands = nullptr;
    std::filesystem::path Path; // the settings folder's "MixKey.ini"
    int32_t Version = 0;
    std::vector<AccelRecord> Records;

    // Without a command table, or when the file cannot be read, nothing
    // changes. Appends Escape and Enter after the file's records.
    void Load();
    void ClearKeys() { Records.clear(); }
    // The records read from the file, without the two appended.
    std::span<const AccelRecord> FileRecords() const
    {
        return {Records.data(), std::min(fromFile_, Records.size())};
    }
    // Makes `records` the file's records, as an editor leaves them.
    void SetFileRecords(std::vector<AccelRecord> records)
    {
        Records = std::move(records);
        fromFile_ = Records.size();
    }
    // Writes the records read from the file (not the two appended) in the
    // file's form to `path`; false when a write failed.
    [[nodiscard]] bool Save(const std::filesystem::path& path) const;

private:
    size_t fromFile_ = 0;
};

struct CjxKeyEntry {
    AccelRecord record;
    std::u16string name; // "Ctrl+S"
};

// A menu as the shortcut manager walks it.
class MenuModel {
public:
    virtual ~MenuModel() = default;
    virtual int ItemCount() const = 0;
    // Null for a plain item.
    virtual MenuModel* SubMenu(int position) = 0;
    virtual uint32_t CommandAt(int position) const = 0;
    virtual std::u16string TextAt(int position) const = 0;
    virtual void SetTextAt(int position, std::u16string text) = 0;
};

// The item's text up to its first tab, a tab and the shortcut's name: a
// shortcut already shown is replaced, so rebuilding the menus never shows
// one twice.
std::u16string ShortcutMenuText(std::u16string_view itemText, std::u16string_view shortcut);

class CjxKeyManager {
public:
    std::vector<CjxKeyEntry> Entries;

    void AddKey(const AccelRecord& record, bool withModifiers = true);
    void ClearKeys() { Entries.clear(); }
    // The accelerator table: the map's records or, when it holds none, the
    // built-in shortcuts. Nothing once entries exist (built once).
    std::optional<std::vector<AccelRecord>> BuildAccelTable(const CkProfileMenuKey& map);
    // Orders the entries (for each command: the key alone, Ctrl, Shift,
    // Ctrl+Shift, each in key-name order, then the others) and writes the
    // first shortcut of each command into the menu's items.
    void ApplyToMenu(MenuModel& menu);

    // "Shift+", "Ctrl+", "Alt+" for the flags set, then the key's name.
    static std::u16string KeyName(const AccelRecord& record, bool withModifiers = true);
    static const std::vector<AccelRecord>& BuiltInShortcuts();

private:
    void OrderEntries();
    void ApplyToItems(MenuModel& menu);
};
