// The keyboard-map editor's model: it starts from the map or the built-in
// shortcuts, refuses a combination another command holds, and what it
// writes the map's own reader reads back.
#include <algorithm>

#include <gtest/gtest.h>

#include "dialogs/model/key_map_editor.h"
#include "resources/command_ids.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uint8_t kPlain = kAccelVirtualKey | kAccelNoInvert;

class KeyMapEditorTest : public testing::Test {
protected:
    ScratchFolder folder;
    CkProfileIdInfo commands;
    void SetUp() override { ASSERT_EQ(commands.Load(), 1); }

    std::vector<AccelRecord> readBack(const std::filesystem::path& path)
    {
        CkProfileMenuKey map;
        map.Commands = &commands;
        map.Path = path;
        map.Load();
        const std::span<const AccelRecord> own = map.FileRecords();
        return {own.begin(), own.end()};
    }
};

} // namespace

// A menu text as a name, by hand.
TEST(PlainMenuTextTest, DropsTheKeyMarksAndTheEllipsis)
{
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"リドゥ(&Y)", u"リドゥ"},  {u"新規作成(&N)...", u"新規作成"},
        {u"&Save\tCtrl+S", u"Save"}, {u"R&&D", u"R&D"},
        {u"拡大", u"拡大"},          {u"(&)", u"()"},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(PlainMenuText(text), plain);
}

// Every command the map may name has a name a user reads: its menu item's,
// or for the commands only keys send, what they do; never its symbol.
TEST_F(KeyMapEditorTest, CommandsAreNamedAsTheMenusNameThem)
{
    CKeyMapEditor editor(commands);
    EXPECT_EQ(editor.CommandText(ID_EDIT_REDO), u"リドゥ");
    EXPECT_EQ(editor.CommandText(ID_FILE_NEW), u"新規作成");
    for (const uint32_t command : editor.Commands()) {
        const std::u16string name = editor.CommandText(command);
        EXPECT_FALSE(name.empty()) << command;
        EXPECT_FALSE(name.starts_with(u"ID_")) << command;
        EXPECT_EQ(name.find(u'&'), std::u16string::npos) << command;
    }
}

TEST_F(KeyMapEditorTest, WithoutAMapTheBuiltInShortcutsAreEdited)
{
    CkProfileMenuKey empty;
    CKeyMapEditor editor(commands);
    editor.Load(empty);
    std::vector<AccelRecord> nameable;
    for (const AccelRecord& r : CjxKeyManager::BuiltInShortcuts())
        if (!commands.NameOf(r.command).empty())
            nameable.push_back(r);
    EXPECT_EQ(editor.Records(), nameable);
    EXPECT_EQ(editor.Commands(), commands.Ids);
    EXPECT_EQ(editor.KeysOf(ID_FILE_SAVE), (std::vector<std::u16string>{u"Ctrl+S"}));
}

// Ctrl+Shift+K on a command, written and read back by the map's reader
// with the flags the keys give; a held combination is refused, and a
// cleared command loses all its keys.
TEST_F(KeyMapEditorTest, AssignRefuseClearAndWrite)
{
    CkProfileMenuKey empty;
    CKeyMapEditor editor(commands);
    editor.Load(empty);
    const std::vector<AccelRecord> builtIn = editor.Records();
    EXPECT_EQ(editor.Assign(ID_ZOOM_IN, 'K', kAccelControl | kAccelShift),
              CKeyMapEditor::Assignment::Done);
    EXPECT_EQ(editor.HolderOf('K', kAccelShift | kAccelControl), ID_ZOOM_IN);
    EXPECT_EQ(editor.HolderOf('K', kAccelControl), std::nullopt);
    EXPECT_EQ(editor.Assign(ID_ZOOM_IN, 'K', kAccelControl | kAccelShift),
              CKeyMapEditor::Assignment::AlreadyThere);
    EXPECT_EQ(editor.Assign(ID_ZOOM_OUT, 'S', kAccelControl), CKeyMapEditor::Assignment::Taken)
        << "Ctrl+S is the save command's";
    EXPECT_EQ(editor.HolderOf('S', kAccelControl), ID_FILE_SAVE);
    EXPECT_EQ(editor.KeysOf(ID_ZOOM_IN).back(), u"Shift+Ctrl+K");
    editor.ClearKeys(ID_FILE_SAVE);
    EXPECT_TRUE(editor.KeysOf(ID_FILE_SAVE).empty());
    EXPECT_EQ(editor.Assign(ID_ZOOM_OUT, 'S', kAccelControl), CKeyMapEditor::Assignment::Done);

    const auto path = folder / "MixKey.ini";
    ASSERT_TRUE(editor.Save(path));
    const std::vector<AccelRecord> read = readBack(path);
    EXPECT_EQ(read, editor.Records());
    EXPECT_NE(std::ranges::find(read, AccelRecord{kPlain | kAccelControl | kAccelShift, 'K',
                                                  uint16_t(ID_ZOOM_IN)}),
              read.end());
    EXPECT_EQ(
        std::ranges::count_if(read, [](const AccelRecord& r) { return r.command == ID_FILE_SAVE; }),
        0);
    const auto saveKeys = std::ranges::count_if(
        builtIn, [](const AccelRecord& r) { return r.command == ID_FILE_SAVE; });
    EXPECT_EQ(read.size(), builtIn.size() - size_t(saveKeys) + 2); // K and S

    // Opened again on the written map: its own records, not the built-ins.
    CkProfileMenuKey written;
    written.Commands = &commands;
    written.Path = path;
    written.Load();
    CKeyMapEditor again(commands);
    again.Load(written);
    EXPECT_EQ(again.Records(), read);
}

TEST(KeyMapChoices, EveryKeyHasANameAndIsOfferedOnce)
{
    std::vector<uint16_t> seen;
    for (uint16_t code : kKeyMapChoices) {
        EXPECT_FALSE(CjxKeyManager::KeyName({0, code, 0}, false).empty()) << code;
        EXPECT_EQ(std::ranges::count(seen, code), 0) << code;
        seen.push_back(code);
    }
    EXPECT_EQ(CjxKeyManager::KeyName({0, 5, 0}, false), u"XButton1");
}
