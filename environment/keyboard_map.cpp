/*
 * Turns a shortcut file into accelerator records and shows those shortcuts in menus. Commands are
 * matched by symbol against a table that must be filled first; the map loader makes a record of
 * each usable line, and saving writes the same form back. The manager copies the map's records, or
 * the built-in ones, into named entries, then sorts those entries against the key table and writes
 * them into the menu tree. So the order is command table, map, accelerator table, menu: a menu
 * filled before entries exist gets no shortcut texts.
 */
#include "environment/keyboard_map.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "environment/ck_pfile.h"
#include "environment/ck_profile.h"
#include "platform/text.h"
#include "resources/command_table.h"

namespace {

// Key names by virtual-key code. `combos`: 1 the key alone may be a
// shortcut, 2 with Shift, 4 with Ctrl (and Ctrl+Shift with either).
struct KeyRow {
    const char16_t* name;
    uint16_t code;
    uint8_t combos;
};

// Row order matters: OrderEntries makes its slots in this order, so it helps decide which of a
// command's shortcuts a menu shows. F1 has 12, which shares a bit with masks 4 and 6 but not with
// 1 or 2: it gets slots for Ctrl and Ctrl+Shift, and a shortcut on F1 alone is listed after all
// slots.
constexpr KeyRow kKeyRows[] = {
    {u"LButton", 1, 0},      {u"RButton", 2, 0},    {u"Cancel", 3, 0},     {u"MButton", 4, 0},
    {u"Back", 8, 0},         {u"Tab", 9, 0},        {u"Clear", 12, 0},     {u"Enter", 13, 0},
    {u"Shift", 16, 0},       {u"Control", 17, 0},   {u"Menu", 18, 0},      {u"Pause", 19, 0},
    {u"Capital", 20, 0},     {u"Kana", 21, 0},      {u"Kanji", 25, 0},     {u"Escape", 27, 0},
    {u"Space", 32, 0},       {u"PageUp", 33, 15},   {u"PageDown", 34, 15}, {u"End", 35, 0},
    {u"Home", 36, 0},        {u"←", 37, 15},        {u"↑", 38, 15},        {u"→", 39, 15},
    {u"↓", 40, 15},          {u"Select", 41, 0},    {u"Print", 42, 0},     {u"Execute", 43, 0},
    {u"PrintScreen", 44, 0}, {u"Insert", 45, 0},    {u"Delete", 46, 15},   {u"Help", 47, 0},
    {u"NumPad0", 96, 12},    {u"NumPad1", 97, 12},  {u"NumPad2", 98, 12},  {u"NumPad3", 99, 12},
    {u"NumPad4", 100, 12},   {u"NumPad5", 101, 12}, {u"NumPad6", 102, 12}, {u"NumPad7", 103, 12},
    {u"NumPad8", 104, 12},   {u"NumPad9", 105, 12}, {u"*", 106, 12},       {u"+", 107, 12},
    {u"=", 108, 12},         {u"-", 109, 12},       {u".", 110, 12},       {u"/", 111, 12},
    {u"F1", 112, 12},        {u"F2", 113, 14},      {u"F3", 114, 14},      {u"F4", 115, 14},
    {u"F5", 116, 14},        {u"F6", 117, 12},      {u"F7", 118, 14},      {u"F8", 119, 14},
    {u"F9", 120, 14},        {u"F10", 121, 14},     {u"F11", 122, 15},     {u"F12", 123, 15},
    {u"F13", 124, 15},       {u"F14", 125, 15},     {u"F15", 126, 15},     {u"F16", 127, 15},
    {u"F17", 128, 15},       {u"F18", 129, 15},     {u"F19", 130, 15},     {u"F20", 131, 15},
    {u"F21", 132, 15},       {u"F22", 133, 15},     {u"F23", 134, 15},     {u"F24", 135, 15},
    {u"NumLock", 144, 0},    {u"Scroll", 145, 0},   {u"0", 48, 0},         {u"1", 49, 0},
    {u"2", 50, 0},           {u"3", 51, 0},         {u"4", 52, 0},         {u"5", 53, 0},
    {u"6", 54, 0},           {u"7", 55, 0},         {u"8", 56, 0},         {u"9", 57, 0},
    {u"A", 65, 12},          {u"B", 66, 12},        {u"C", 67, 12},        {u"D", 68, 12},
    {u"E", 69, 12},          {u"F", 70, 12},        {u"G", 71, 12},        {u"H", 72, 12},
    {u"I", 73, 12},          {u"J", 74, 12},        {u"K", 75, 12},        {u"L", 76, 12},
    {u"M", 77, 12},          {u"N", 78, 12},        {u"O", 79, 12},        {u"P", 80, 12},
    {u"Q", 81, 12},          {u"R", 82, 12},        {u"S", 83, 12},        {u"T", 84, 12},
    {u"U", 85, 12},          {u"V", 86, 12},        {u"W", 87, 12},        {u"X", 88, 12},
    {u"Y", 89, 12},          {u"Z", 90, 12},        {u"XButton1", 5, 1},   {u"XButton2", 6, 1},
};

// Only a to z are folded, by subtracting 32, so the result does not depend on the locale; other
// characters must be equal as they stand.
bool SameSymbol(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Leading decimal integer as the C library's atoi reads it (blanks, a sign,
// digits); 0 for none, and clamped to the int range.
int LeadingInt(std::u16string_view text)
{
    const std::string ascii = toUtf8(text);
    // strtoll stops at the first character that is no digit, so "83,0,1" gives 83; the clamp keeps
    // a value too large for int from wrapping in the cast.
    const long long v = std::strtoll(ascii.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

std::u16string KeyLineName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "Key%03d", i);
    return toUtf16(name);
}

constexpr uint8_t kPlain = kAccelVirtualKey | kAccelNoInvert;
// BuiltInShortcuts ors a shortcut's modifiers straight into the record flags, which works only
// while both sets of bits agree.
static_assert(kShiftModifier == kAccelShift && kCtrlModifier == kAccelControl &&
              kAltModifier == kAccelAlt);

} // namespace

int CkProfileIdInfo::Load()
{
    Version = kCommandTableVersion;
    // Ids and Names grow together, so one index means the same command in both. Rows are appended
    // without clearing; a second call would list them twice.
    for (const CommandRow& row : CommandTable())
        if (row.keyMap) {
            Ids.push_back(row.id);
            Names.emplace_back(row.name);
        }
    return 1;
}

std::optional<uint32_t> CkProfileIdInfo::Find(std::u16string_view symbol) const
{
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameSymbol(Names[i], symbol))
            return Ids[i];
    return std::nullopt;
}

std::u16string CkProfileIdInfo::NameOf(uint32_t id) const
{
    for (size_t i = 0; i < Ids.size(); ++i)
        if (Ids[i] == id)
            return Names[i];
    return {};
}

void CkProfileMenuKey::Load()
{
    if (!Commands)
        return;
    CkPFile file;
    file.Path = Path;
    file.SearchFromStart = 1;
    if (!file.Load())
        return;

    const auto version = file.FindValue(file.FindSection(u"MixMenu"), u"MixMenuK_Ver");
    // A missing or unreadable version counts as 0 and is accepted; only a different non-zero
    // number rejects the file. That return comes before Records is cleared, so records already
    // held stay as they were.
    const int stated = version ? LeadingInt(*version) : 0;
    Version = kKeyboardMapVersion;
    if (stated != 0 && stated != kKeyboardMapVersion)
        return; // a map of another version: the built-in shortcuts serve

    Records.clear();
    const int32_t keys = file.FindSection(u"MixKey");
    const auto count = file.FindValue(keys, u"KeyNum");
    // With a missing or negative count the loop makes no pass, and the cap bounds the work for a
    // huge one.
    const int lines = std::min<int>(count ? LeadingInt(*count) : 0, kMaxLines);
    for (int i = 0; i < lines; ++i) {
        const auto line = file.FindValue(keys, KeyLineName(i));
        if (!line || line->empty())
            continue;
        // For "ID_FILE_SAVE,83,0,1,0,1" the commas at 12 and 15 split off the symbol, the code 83
        // and the rest "0,1,0,1", which sets Ctrl and virtual key: flags 2 + 8 + 1 = 11.
        const size_t first = line->find(u',');
        const size_t second = first == std::u16string::npos ? first : line->find(u',', first + 1);
        if (second == std::u16string::npos)
            continue;
        const auto id = Commands->Find(std::u16string_view(*line).substr(0, first));
        if (!id)
            continue;
        const int code = LeadingInt(std::u16string_view(*line).substr(first + 1));
        if (code == 0)
            continue;
        // Alt, Ctrl, Shift, virtual key, as "%d,%d,%d,%d" reads them: the
        // flags after one that does not read stay 0.
        int flags[4] = {0, 0, 0, 0};
        const std::string rest = toUtf8(std::u16string_view(*line).substr(second + 1));
        const char* at = rest.c_str();
        for (int& flag : flags) {
            char* end = nullptr;
            const long long v = std::strtoll(at, &end, 10);
            if (end == at)
                break;
            flag = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
            if (*end != ',')
                break;
            at = end + 1;
        }
        const int alt = flags[0], ctrl = flags[1], shift = flags[2], virt = flags[3];
        AccelRecord r;
        r.flags = kAccelNoInvert;
        if (alt)
            r.flags |= kAccelAlt;
        if (ctrl)
            r.flags |= kAccelControl;
        if (shift)
            r.flags |= kAccelShift;
        if (virt)
            r.flags |= kAccelVirtualKey;
        r.key = static_cast<uint16_t>(code);
        r.command = static_cast<uint16_t>(*id);
        Records.push_back(r);
    }
    // Taken before the two pushes below, so FileRecords and Save leave Escape and Enter out. Those
    // two also keep Records from being empty, so after a completed load BuildAccelTable uses the
    // map and not the built-in shortcuts.
    fromFile_ = Records.size();
    Records.push_back({kPlain, uint16_t(Key::Escape), ID_SELECT_ESCAPE});
    Records.push_back({kPlain, uint16_t(Key::Enter), ID_ENTERKEY_DOWN});
}

bool CkProfileMenuKey::Save(const std::filesystem::path& path) const
{
    CkProfile out(path);
    // Both sections are cleared first so that no numbered line of a longer, earlier map survives.
    // Each write stands to the left of "&& ok", so it still runs after an earlier one failed.
    bool ok = out.ClearSection(u"MixMenu");
    ok = out.ClearSection(u"MixKey") && ok;
    ok = out.WriteInt(u"MixMenu", u"MixMenuK_Ver", kKeyboardMapVersion) && ok;
    // Lines are gathered before the count is written, because records whose command has no symbol
    // are skipped: the count and the numbering must cover just the lines kept, without gaps.
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < fromFile_ && i < Records.size(); ++i) {
        const AccelRecord& r = Records[i];
        const std::u16string symbol = Commands ? Commands->NameOf(r.command) : std::u16string();
        if (symbol.empty())
            continue;
        char tail[64];
        std::snprintf(tail, sizeof tail, ",%u,%d,%d,%d,%d", r.key, (r.flags & kAccelAlt) ? 1 : 0,
                      (r.flags & kAccelControl) ? 1 : 0, (r.flags & kAccelShift) ? 1 : 0,
                      (r.flags & kAccelVirtualKey) ? 1 : 0);
        lines.push_back(symbol + toUtf16(tail));
    }
    ok = out.WriteInt(u"MixKey", u"KeyNum", static_cast<int>(lines.size())) && ok;
    for (size_t i = 0; i < lines.size(); ++i)
        ok = out.WriteString(u"MixKey", KeyLineName(static_cast<int>(i)).c_str(), lines[i]) && ok;
    return ok;
}

std::u16string ShortcutMenuText(std::u16string_view itemText, std::u16string_view shortcut)
{
    const size_t tab = itemText.find(u'\t');
    return std::u16string(itemText.substr(0, tab)) + u"\t" + std::u16string(shortcut);
}

std::u16string CjxKeyManager::KeyName(const AccelRecord& record, bool withModifiers)
{
    std::u16string name;
    // The order is fixed: Ctrl and Shift on F give "Shift+Ctrl+F". A key code with no row in the
    // table leaves just the modifiers.
    if (withModifiers) {
        if (record.flags & kAccelShift)
            name += u"Shift+";
        if (record.flags & kAccelControl)
            name += u"Ctrl+";
        if (record.flags & kAccelAlt)
            name += u"Alt+";
    }
    for (const KeyRow& row : kKeyRows)
        if (row.code == record.key) {
            name += row.name;
            break;
        }
    return name;
}

void CjxKeyManager::AddKey(const AccelRecord& record, bool withModifiers)
{
    Entries.push_back({record, KeyName(record, withModifiers)});
}

const std::vector<AccelRecord>& CjxKeyManager::BuiltInShortcuts()
{
    static const std::vector<AccelRecord> table = [] {
        std::vector<AccelRecord> records;
        for (const Shortcut& s : DefaultShortcuts())
            records.push_back({static_cast<uint8_t>(kPlain | s.modifiers), uint16_t(s.key),
                               static_cast<uint16_t>(s.command)});
        return records;
    }();
    return table;
}

std::optional<std::vector<AccelRecord>> CjxKeyManager::BuildAccelTable(const CkProfileMenuKey& map)
{
    // Existing entries mean the table was already built; ClearKeys makes another build possible.
    // The returned copy keeps the source's order, since only Entries are sorted later.
    if (!Entries.empty())
        return std::nullopt;
    const std::vector<AccelRecord>& source = map.Records.empty() ? BuiltInShortcuts() : map.Records;
    for (const AccelRecord& r : source)
        AddKey(r);
    return source;
}

void CjxKeyManager::OrderEntries()
{
    // Every combination the menus may show, command 0 until an entry takes it.
    std::vector<CjxKeyEntry> all;
    auto addAll = [&](uint8_t mask, uint8_t flags) {
        for (const KeyRow& row : kKeyRows)
            if (row.combos & mask)
                all.push_back({{flags, row.code, 0}, {}});
    };
    addAll(1, kPlain);
    addAll(4, kPlain | kAccelControl);
    addAll(2, kPlain | kAccelShift);
    addAll(6, kPlain | kAccelControl | kAccelShift);

    // Matching needs equal key and flags, the kPlain bits included, so a record without the
    // virtual-key flag matches no slot of the key table and goes to the end. When two entries
    // share a combination, the later command replaces the earlier.
    for (const CjxKeyEntry& e : Entries) {
        bool placed = false;
        for (CjxKeyEntry& slot : all)
            if (slot.record.key == e.record.key && slot.record.flags == e.record.flags) {
                slot.record.command = e.record.command;
                placed = true;
                break;
            }
        if (!placed)
            all.push_back(e);
    }
    // The loop reads the copies in `all`, so Entries can be emptied here. AddKey makes the names
    // afresh, and slots that no entry took, still with command 0, drop out.
    Entries.clear();
    for (const CjxKeyEntry& slot : all)
        if (slot.record.command != 0)
            AddKey(slot.record);
}

void CjxKeyManager::ApplyToItems(MenuModel& menu)
{
    for (int i = 0; i < menu.ItemCount(); ++i) {
        if (MenuModel* sub = menu.SubMenu(i)) {
            ApplyToItems(*sub);
            continue;
        }
        const uint32_t command = menu.CommandAt(i);
        // The first entry for a command wins, so OrderEntries must have run before. Items with
        // command 0 or without an entry keep their text.
        for (const CjxKeyEntry& e : Entries)
            if (command != 0 && e.record.command == command) {
                menu.SetTextAt(i, ShortcutMenuText(menu.TextAt(i), e.name));
                break;
            }
    }
}

void CjxKeyManager::ApplyToMenu(MenuModel& menu)
{
    OrderEntries();
    ApplyToItems(menu);
}
