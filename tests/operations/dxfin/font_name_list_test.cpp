// The font-name map: the defaults without FontName.Lst, the list's byte
// rules (UTF-16LE with its mark), stems and their upper-case forms, the
// first face of a key kept, and the lists that make the conversion stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "operations/dxfin/font_name_list.h"
#include "platform/profile.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utf16_bytes.h"

namespace {

// The loaded map is reached through free functions and outlives a test, so each test calls
// LoadFontNameList itself before it looks at the map.
class FontNameListTest : public ::testing::Test {
protected:
    void SetUp() override { setSettingsFolder(settings_.path()); }
    // Runs before settings_ is destroyed, so the settings folder no longer names the scratch
    // folder when that goes.
    void TearDown() override { setSettingsFolder({}); }
    void WriteList(const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the next load; a second call replaces the earlier list.
        std::ofstream(settings_ / "FontName.Lst", std::ios::binary) << bytes;
    }

    ScratchFolder settings_;
};

TEST_F(FontNameListTest, DefaultsWithoutAList)
{
    const FontNames defaults = {
        {u"MS Mincho.ttf", u"ＭＳ 明朝"},        {u"MSMINCHO.TTF", u"ＭＳ 明朝"},
        {u"MS PMincho.ttf", u"ＭＳ Ｐ明朝"},     {u"MSPMINCHO.TTF", u"ＭＳ Ｐ明朝"},
        {u"MS Gothic.ttf", u"ＭＳ ゴシック"},    {u"MSGOTHIC.TTF", u"ＭＳ ゴシック"},
        {u"MS PGothic.ttf", u"ＭＳ Ｐゴシック"}, {u"MSPGOTHIC.TTF", u"ＭＳ Ｐゴシック"},
    };
    // The second pass puts a directory where the list would be: a name that exists but is no
    // readable file must count as no list.
    for (bool folder : {false, true}) {
        if (folder)
            std::filesystem::create_directory(settings_ / "FontName.Lst");
        ASSERT_TRUE(LoadFontNameList());
        EXPECT_EQ(FontNameMap(), defaults);
        EXPECT_EQ(FindFontFace(u"MSGOTHIC.TTF"), u"ＭＳ ゴシック");
        // Lookup is by exact key, and the default keys keep their extension, so a bare stem finds
        // nothing in either case.
        EXPECT_FALSE(FindFontFace(u"msgothic"));
        EXPECT_FALSE(FindFontFace(u"MSGOTHIC"));
    }
}

TEST_F(FontNameListTest, EntriesOfAList)
{
    // A stem ends at the first dot, so "two.fields.ttf" gives "two". The upper-case key also drops
    // spaces: "ms ui gothic" would give MSUIGOTHIC, which the first line already holds, so "Other"
    // stays under the lower-case stem alone.
    WriteList(Utf16Bytes(u"MS UI Gothic.ttc,ＭＳ ＵＩ Gothic,128\r\n"
                         u"\r\n"
                         u"no comma here\n"
                         u"msgothic.ttc,ＭＳ ゴシック,128\n"
                         u"ms ui gothic.fon,Other,1\n"
                         u"two.fields.ttf,Two Fields"));
    ASSERT_TRUE(LoadFontNameList());
    const FontNames expected = {
        {u"MS UI Gothic", u"ＭＳ ＵＩ Gothic"},
        {u"MSUIGOTHIC", u"ＭＳ ＵＩ Gothic"},
        {u"msgothic", u"ＭＳ ゴシック"},
        {u"MSGOTHIC", u"ＭＳ ゴシック"},
        {u"ms ui gothic", u"Other"},
        {u"two", u"Two Fields"},
        {u"TWO", u"Two Fields"},
    };
    EXPECT_EQ(FontNameMap(), expected);
}

TEST_F(FontNameListTest, ListsThatCannotBeUsed)
{
    const struct {
        const char* name;
        // Built with explicit lengths below, as a plain literal would end at its first zero byte.
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one byte", std::string("\xFF", 1)},
        {"mark only", std::string("\xFF\xFE", 2)},
        {"no mark", std::string("a\0,\0b\0", 6)},
        {"big-endian mark", std::string("\xFE\xFF\0a\0,\0b", 8)},
        {"blank lines only", Utf16Bytes(u"\r\n\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(settings_ / "FontName.Lst");
        // Fills the map, so that finding it empty below shows the failed load cleared it.
        ASSERT_TRUE(LoadFontNameList()); // the defaults first
        ASSERT_FALSE(FontNameMap().empty());
        WriteList(c.bytes);
        EXPECT_FALSE(LoadFontNameList());
        EXPECT_TRUE(FontNameMap().empty());
    }
}

// A list of any length is read whole, as every UTF-16 list of the
// program is.
TEST_F(FontNameListTest, LongListsAreReadWhole)
{
    std::u16string text;
    for (int i = 0; i < 3000; ++i) {
        const std::string line = "font" + std::to_string(i) + ".ttf,Face " + std::to_string(i);
        text += std::u16string(line.begin(), line.end()) + u"\r\n";
    }
    const std::string bytes = Utf16Bytes(text);
    // The shortest entry is 18 characters, 36 bytes, so 3000 of them pass 64 KiB.
    ASSERT_GT(bytes.size(), 65536u);
    WriteList(bytes);
    ASSERT_TRUE(LoadFontNameList());
    EXPECT_EQ(FindFontFace(u"font0"), u"Face 0");
    EXPECT_EQ(FindFontFace(u"FONT2999"), u"Face 2999");
}

} // namespace
