// The command table against the lists that name the commands and against
// the built-in accelerators written out as numbers.
#include "resources/command_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "resources/strings.h"

namespace {

// The tests hold the command table against two separate descriptions: entries expanded from the
// command list macros, and rows and shortcuts written out by hand. An entry takes its keyMap flag
// from the macro list it stands in, so moving a command between the lists changes what is expected
// of its row. Rows are reached both by walking CommandTable and by FindCommand, and the two must
// agree. Order counts as well, both for the key map block at the front of the table and for the
// shortcuts.
struct Listed {
    uint32_t id;
    std::u16string name;
    bool keyMap;
};

// clang-format off
#define KEY_MAP_ENTRY(name, id) {id, u## #name, true},
// The # operator takes the name as written, without expanding it, and the u prefix makes it a
// UTF-16 literal: ID_FILE_NEW becomes u"ID_FILE_NEW".
#define OTHER_ENTRY(name, id) {id, u## #name, false},
const std::vector<Listed> kListed = {
    TM_KEY_MAP_COMMANDS(KEY_MAP_ENTRY)
    TM_OTHER_COMMANDS(OTHER_ENTRY)
};
#undef KEY_MAP_ENTRY
#undef OTHER_ENTRY
// clang-format on

} // namespace

TEST(CommandTable, EveryIdHasOneRowAndOneName)
{
    const auto table = CommandTable();
    // The loop below visits listed commands only, so an extra row that no list names shows here,
    // as a difference in size.
    ASSERT_EQ(table.size(), kListed.size());
    std::map<uint32_t, int> rowsOfId;
    std::map<std::u16string_view, int> rowsOfName;
    for (const CommandRow& row : table) {
        ++rowsOfId[row.id];
        ++rowsOfName[row.name];
    }
    for (const Listed& l : kListed) {
        SCOPED_TRACE(l.id);
        // A missing id reads as 0 from the map and a doubled one as 2, so both fail here.
        EXPECT_EQ(rowsOfId[l.id], 1);
        EXPECT_EQ(rowsOfName[l.name], 1);
        const CommandRow* row = FindCommand(l.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, l.name);
        EXPECT_EQ(row->keyMap, l.keyMap);
    }
    EXPECT_EQ(FindCommand(0), nullptr);
    EXPECT_EQ(FindCommand(33486), nullptr); // a number nobody names
}

TEST(CommandTable, KeyMapCommandsComeFirstAndCarryTheirSymbols)
{
    const auto table = CommandTable();
    size_t keyMap = 0;
    while (keyMap < table.size() && table[keyMap].keyMap)
        ++keyMap;
    EXPECT_EQ(keyMap, 240u); // the keyboard map's command table
    // Together with the count above, this shows that the 240 leading rows are all the key map rows
    // there are.
    for (size_t i = keyMap; i < table.size(); ++i)
        EXPECT_FALSE(table[i].keyMap) << i;
    EXPECT_EQ(table[0].name, u"ID_FILE_NEW");
    EXPECT_EQ(table[0].id, 57600u);
    EXPECT_EQ(table[239].name, u"ID_SCROLL_RIGHT");
    EXPECT_EQ(table[239].id, 33013u);
    for (size_t i = 0; i < keyMap; ++i)
        EXPECT_EQ(table[i].name.substr(0, 3), u"ID_") << i;
}

TEST(CommandTable, TextsComeFromTheStringTable)
{
    struct Case {
        uint32_t id;
        std::u16string_view menuText, prompt, tip, image;
    };
    // An empty text is an expectation too: 33023 must have a row although all its texts are empty.
    const Case cases[] = {
        {57600, u"新規作成(&N)...", u"", u"", u"file_new"},
        {33306, u"単一(&S)...", u"作業中のファイルをベクタ変換して保存します", u"単一出力", u""},
        {33484, u"追加選択(&A)", u"追加選択モードを選択します", u"", u""},
        {33487, u"ラスタ選択(&R)", u"", u"", u"select_rsmode"},
        {33488, u"フィルタ(&F)", u"", u"", u"select_speckle"},
        {33480, u"ビューア領域選択",
         u"現在のビューア、即ち可見部の領域内のラスタデータを選択します", u"ビューア領域選択", u""},
        {33023, u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const CommandRow* row = FindCommand(c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->menuText, c.menuText);
        EXPECT_EQ(row->menuText, MenuText(c.id));
        EXPECT_EQ(row->prompt, c.prompt);
        EXPECT_EQ(row->tip, c.tip);
        EXPECT_EQ(row->image, c.image);
    }
}

// The built-in accelerators as flags, virtual-key codes and command ids.
TEST(CommandTable, DefaultShortcutsAreTheBuiltInTable)
{
    constexpr uint8_t S = 0x04, C = 0x08, A = 0x10;
    struct Numbers {
        uint8_t modifiers;
        uint16_t key;
        uint32_t command;
        bool operator==(const Numbers&) const = default;
    };
    // The list is compared in order. For example, {C, 78, 57600} is the N key with the C flag,
    // giving ID_FILE_NEW. Several keys may share a command, as 45 and 67 with C both give 57634.
    const std::vector<Numbers> expected = {
        {0, 112, 57670}, {A, 8, 57643},  {0, 46, 33351}, {S, 46, 57635},  {0, 40, 33011},
        {C, 40, 33023},  {0, 27, 33482}, {0, 36, 33851}, {0, 45, 33795},  {C, 45, 57634},
        {S, 45, 57637},  {0, 37, 33012}, {C, 37, 33020}, {0, 34, 33853},  {0, 33, 33852},
        {0, 13, 33024},  {0, 39, 33013}, {C, 39, 33021}, {A, 32, 34003},  {0, 38, 33010},
        {C, 38, 33022},  {C, 65, 33481}, {C, 67, 57634}, {C, 78, 57600},  {C, 79, 57601},
        {C, 80, 57607},  {C, 82, 33847}, {C, 83, 57603}, {C, 86, 57637},  {C, 87, 33851},
        {C, 88, 57635},  {C, 89, 57644}, {C, 90, 57643}, {S, 112, 57669},
    };
    std::vector<Numbers> actual;
    std::set<std::pair<uint8_t, uint16_t>> keys;
    for (const Shortcut& s : DefaultShortcuts()) {
        actual.push_back({s.modifiers, static_cast<uint16_t>(s.key), s.command});
        EXPECT_NE(FindCommand(s.command), nullptr) << s.command;
        // insert reports false for a pair already present, so one key with the same modifiers
        // cannot stand for two commands. Key 45 appears three times, each time with other
        // modifiers.
        EXPECT_TRUE(keys.insert({s.modifiers, static_cast<uint16_t>(s.key)}).second);
    }
    EXPECT_EQ(actual, expected);
}
