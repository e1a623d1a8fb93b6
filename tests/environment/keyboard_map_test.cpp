#include "environment/keyboard_map.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_folder.h"
#include "support/utf16_bytes.h"

namespace {

// A menu of plain items and sub-menus, as the toolkit's would be.
class FakeMenu : public MenuModel {
public:
    struct Item {
        uint32_t command = 0;
        std::u16string text;
        std::unique_ptr<FakeMenu> sub;
    };
    std::vector<Item> items;

    FakeMenu& Add(uint32_t command, std::u16string text)
    {
        items.push_back({command, std::move(text), nullptr});
        return *this;
    }
    FakeMenu& AddSub(std::unique_ptr<FakeMenu> sub)
    {
        items.push_back({0, u"sub", std::move(sub)});
        return *this;
    }
    int ItemCount() const override { return static_cast<int>(items.size()); }
    MenuModel* SubMenu(int i) override { return items[static_cast<size_t>(i)].sub.get(); }
    uint32_t CommandAt(int i) const override { return items[static_cast<size_t>(i)].command; }
    std::u16string TextAt(int i) const override { return items[static_cast<size_t>(i)].text; }
    void SetTextAt(int i, std::u16string text) override
    {
        items[static_cast<size_t>(i)].text = std::move(text);
    }
};

constexpr uint8_t kPlain = kAccelVirtualKey | kAccelNoInvert;

class KeyboardMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(commands_.Load(), 1);
        map_.Commands = &commands_;
        map_.Path = dir_ / "MixKey.ini";
    }
    void Put(std::u16string_view text) { putFileBytes(map_.Path, Utf16Bytes(text)); }

    ScratchFolder dir_;
    CkProfileIdInfo commands_;
    CkProfileMenuKey map_;
};

} // namespace

TEST_F(KeyboardMap, TheCommandTableKnowsEveryCommandOnce)
{
    EXPECT_EQ(commands_.Version, 990201);
    ASSERT_EQ(commands_.Ids.size(), 240u);
    EXPECT_EQ(commands_.Names.front(), u"ID_FILE_NEW");
    EXPECT_EQ(commands_.Ids.front(), 57600u);
    EXPECT_EQ(commands_.Names.back(), u"ID_SCROLL_RIGHT");
    EXPECT_EQ(commands_.Ids.back(), 33013u);
    EXPECT_EQ(commands_.Find(u"id_file_save"), 57603u);
    EXPECT_EQ(commands_.Find(u"ID_OPTION_ACKEY"), 34035u);
    EXPECT_FALSE(commands_.Find(u"ID_NOTHING"));
    for (size_t i = 0; i < commands_.Names.size(); ++i)
        for (size_t j = i + 1; j < commands_.Names.size(); ++j)
            EXPECT_NE(commands_.Names[i], commands_.Names[j]);
}

// A hand-made map: good lines, and lines the loader passes over.
TEST_F(KeyboardMap, ReadsTheUsersLinesAndWritesThemBack)
{
    Put(u"[MixMenu]\r\nMixMenuK_Ver=980701\r\n"
        u"[MixKey]\r\nKeyNum=8\r\n"
        u"Key000=ID_FILE_SAVE,83,0,1,0,1\r\n"
        u"Key001=id_edit_undo,8,1,0,0,1\r\n"
        u"Key002=ID_NO_SUCH_COMMAND,65,0,1,0,1\r\n"
        u"Key003=ID_ZOOM_IN,0,0,0,0,1\r\n"
        u"Key004=ID_ZOOM_OUT,34\r\n"
        u"Key006=ID_SELECT_ALL,65,0,1,1\r\n"
        u"Key007=ID_VIEW_REDRAW,116,0,0,0,1\r\n"
        u"Key008=ID_FILE_OPEN,79,0,1,0,1\r\n" // beyond KeyNum
        u"Other=1\r\n");
    writeFuzzSeed("settings", "mixkey.ini", fileBytes(map_.Path));
    map_.Load();
    EXPECT_EQ(map_.Version, 980701);
    const std::vector<AccelRecord> expected = {
        {kPlain | kAccelControl, 83, 57603},
        {kPlain | kAccelAlt, 8, 57643},
        {kAccelNoInvert | kAccelControl | kAccelShift, 65, 33481}, // virtual-key flag missing
        {kPlain, 116, 33847},
        {kPlain, 27, 33482},
        {kPlain, 13, 33024},
    };
    EXPECT_EQ(map_.Records, expected);

    ASSERT_TRUE(map_.Save(dir_ / "written.ini"));
    EXPECT_EQ(fileBytes(dir_ / "written.ini"),
              Utf16Bytes(u"[MixMenu]\r\nMixMenuK_Ver=980701\r\n"
                         u"[MixKey]\r\nKeyNum=4\r\n"
                         u"Key000=ID_FILE_SAVE,83,0,1,0,1\r\n"
                         u"Key001=ID_EDIT_UNDO,8,1,0,0,1\r\n"
                         u"Key002=ID_SELECT_ALL,65,0,1,1,0\r\n"
                         u"Key003=ID_VIEW_REDRAW,116,0,0,0,1\r\n"));
    CkProfileMenuKey again;
    again.Commands = &commands_;
    again.Path = dir_ / "written.ini";
    again.Load();
    EXPECT_EQ(again.Records, expected);
}

TEST_F(KeyboardMap, VersionsAndEmptyMaps)
{
    struct Case {
        std::u16string file;
        size_t records; // after loading
    };
    const Case cases[] = {
        {u"[MixMenu]\r\nMixMenuK_Ver=980702\r\n[MixKey]\r\nKeyNum=1\r\nKey000=ID_FILE_SAVE,83,0,1,"
         u"0,1\r\n",
         0},
        {u"[MixMenu]\r\nMixMenuK_Ver=abc\r\n[MixKey]\r\nKeyNum=1\r\nKey000=ID_FILE_SAVE,83,0,1,0,"
         u"1\r\n",
         3},
        {u"[MixKey]\r\nKeyNum=1\r\nKey000=ID_FILE_SAVE,83,0,1,0,1\r\n", 3},
        {u"[MixMenu]\r\nMixMenuK_Ver=980701\r\n[MixKey]\r\nKeyNum=0\r\n", 2},
        {u"[MixMenu]\r\nMixMenuK_Ver=980701\r\n[MixKey]\r\nKeyNum=99999999\r\n", 2},
    };
    for (const Case& c : cases) {
        Put(c.file);
        map_.ClearKeys();
        map_.Load();
        EXPECT_EQ(map_.Records.size(), c.records) << toUtf8(c.file);
        CjxKeyManager keys;
        const auto table = keys.BuildAccelTable(map_);
        ASSERT_TRUE(table);
        // No records: the 34 built-in shortcuts.
        EXPECT_EQ(table->size(), c.records ? c.records : 34u);
        EXPECT_FALSE(keys.BuildAccelTable(map_)); // built once
    }

    CkProfileMenuKey missing;
    missing.Commands = &commands_;
    missing.Path = dir_ / "none.ini";
    missing.Load();
    EXPECT_TRUE(missing.Records.empty());
}

TEST_F(KeyboardMap, MenusShowTheFirstShortcutOfEachCommand)
{
    CjxKeyManager keys;
    ASSERT_TRUE(keys.BuildAccelTable(map_)); // no file: the built-in table
    FakeMenu menu;
    auto edit = std::make_unique<FakeMenu>();
    edit->Add(57643, u"元に戻す(&U)")
        .Add(57635, u"切り取り(&T)")
        .Add(57634, u"コピー(&C)\tCtrl+Insert")
        .Add(33351, u"削除(&D)")
        .Add(33390, u"プロパティ(&P)");
    menu.Add(57603, u"上書き保存(&S)").AddSub(std::move(edit)).Add(33851, u"全体表示(&A)");
    keys.ApplyToMenu(menu);

    EXPECT_EQ(menu.items[0].text, u"上書き保存(&S)\tCtrl+S");
    EXPECT_EQ(menu.items[2].text, u"全体表示(&A)\tCtrl+W");
    const auto& sub = menu.items[1].sub->items;
    EXPECT_EQ(sub[0].text, u"元に戻す(&U)\tCtrl+Z");
    EXPECT_EQ(sub[1].text, u"切り取り(&T)\tCtrl+X");
    EXPECT_EQ(sub[2].text, u"コピー(&C)\tCtrl+C"); // replaced, not added
    EXPECT_EQ(sub[3].text, u"削除(&D)\tDelete");
    EXPECT_EQ(sub[4].text, u"プロパティ(&P)");

    // Rebuilding the menus shows each shortcut once.
    keys.ApplyToMenu(menu);
    EXPECT_EQ(menu.items[0].text, u"上書き保存(&S)\tCtrl+S");
    EXPECT_EQ(sub[2].text, u"コピー(&C)\tCtrl+C");

    // Key alone, Ctrl, Shift, Ctrl+Shift, then the rest.
    ASSERT_GE(keys.Entries.size(), 4u);
    EXPECT_EQ(keys.Entries.front().name, u"PageUp");
    EXPECT_EQ(keys.Entries.back().name, u"Shift+F1");
}

TEST_F(KeyboardMap, KeyNames)
{
    struct Case {
        AccelRecord record;
        std::u16string name;
    };
    const Case cases[] = {
        {{kPlain | kAccelControl | kAccelShift | kAccelAlt, 65, 1}, u"Shift+Ctrl+Alt+A"},
        {{kPlain, 37, 1}, u"←"},
        {{kPlain | kAccelShift, 112, 1}, u"Shift+F1"},
        {{kPlain | kAccelControl, 200, 1}, u"Ctrl+"}, // no row for the code
        {{kPlain, 107, 1}, u"+"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CjxKeyManager::KeyName(c.record), c.name);
    EXPECT_EQ(ShortcutMenuText(u"開く(&O)...", u"Ctrl+O"), u"開く(&O)...\tCtrl+O");
    EXPECT_EQ(ShortcutMenuText(u"開く(&O)...\tCtrl+O\tCtrl+O", u"F3"), u"開く(&O)...\tF3");
}
