#include "environment/ck_pfile.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "support/scratch_folder.h"
#include "support/utf16_bytes.h"

TEST(CkPFile, LinesBecomeSectionsAndEntriesAsWritten)
{
    ScratchFolder dir;
    // Line ends of all three kinds; the last line has none.
    const std::u16string text = u"early=before any section\r\n"
                                u"[First]\n"
                                u" Key = spaced \r"
                                u"plain line without equals\r\n"
                                u"\r\n"
                                u"note=see [Other] too\r\n"
                                u"after=in Other\r\n"
                                u"x]y[z\r\n"
                                u"[First]\r\n"
                                u"dup=second First\r\n"
                                u"last=no line end";
    putFileBytes(dir / "map.ini", Utf16Bytes(text));
    CkPFile f;
    f.Path = dir / "map.ini";
    ASSERT_TRUE(f.Load());

    const std::vector<std::u16string> sections = {u"First", u"Other", u"", u"First"};
    EXPECT_EQ(f.SectionNames(), sections);
    struct Row {
        int32_t section;
        std::u16string key, value;
    };
    const Row rows[] = {
        {-1, u"early", u"before any section"},
        {0, u" Key ", u" spaced "},
        {1, u"after", u"in Other"},
        {3, u"dup", u"second First"},
        {3, u"last", u"no line end"},
    };
    ASSERT_EQ(f.Entries().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(f.Entries()[i].section, rows[i].section) << i;
        EXPECT_EQ(f.Entries()[i].key, rows[i].key) << i;
        EXPECT_EQ(f.Entries()[i].value, rows[i].value) << i;
    }

    EXPECT_EQ(f.FindSection(u"First"), 0);
    EXPECT_EQ(f.FindSection(u"first"), -1); // case counts
    EXPECT_EQ(f.FindSection(u"Other"), 1);
    EXPECT_EQ(f.FindValue(0, u" Key "), u" spaced ");
    EXPECT_EQ(f.FindValue(1, u"after"), u"in Other");
    EXPECT_FALSE(f.FindValue(0, u"Key"));
    EXPECT_FALSE(f.FindValue(0, u"dup")); // the second "First" is never searched
    EXPECT_FALSE(f.FindValue(-1, u"early"));
    EXPECT_EQ(f.FindValue(3, u"last"), u"no line end");
}

TEST(CkPFile, LongLinesAreCutIntoPieces)
{
    ScratchFolder dir;
    // 5000 characters: pieces of 2047, 2047 and 906; only the middle one
    // holds the "=" put at position 3000.
    std::u16string line(5000, u'a');
    line[3000] = u'=';
    putFileBytes(dir / "long.ini", Utf16Bytes(u"[S]\r\n" + line + u"\r\n[T]\r\nk=v"));
    CkPFile f;
    f.Path = dir / "long.ini";
    ASSERT_TRUE(f.Load());
    ASSERT_EQ(f.Entries().size(), 2u);
    EXPECT_EQ(f.Entries()[0].key.size(), 3000u - 2047u);
    EXPECT_EQ(f.Entries()[0].value.size(), 2047u - (3000u - 2047u) - 1u);
    EXPECT_EQ(f.Entries()[1].section, 1);

    // A line of exactly 2047 characters keeps its own line end.
    std::u16string exact(2047, u'b');
    exact[0] = u'=';
    putFileBytes(dir / "exact.ini", Utf16Bytes(u"[S]\r\n" + exact + u"\r\nk=v\r\n"));
    f.Path = dir / "exact.ini";
    ASSERT_TRUE(f.Load());
    ASSERT_EQ(f.Entries().size(), 2u);
    EXPECT_EQ(f.Entries()[0].value.size(), 2046u);
    EXPECT_EQ(f.Entries()[1].key, u"k");
}

TEST(CkPFile, SingleByteFilesAndUnreadableOnes)
{
    ScratchFolder dir;
    // Code page 932: "[MixKey]" and a value in katakana (ｱ is 0xB1).
    putFileBytes(dir / "oem.ini", "[MixKey]\r\nName=\xB1\xB2\r\n");
    CkPFile f;
    f.Path = dir / "oem.ini";
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(f.FindValue(f.FindSection(u"MixKey"), u"Name"), u"ｱｲ");

    for (const char* name : {"missing.ini", "empty.ini"}) {
        if (std::string(name) == "empty.ini")
            putFileBytes(dir / name, "");
        CkPFile g;
        g.Path = dir / name;
        EXPECT_FALSE(g.Load()) << name;
        EXPECT_TRUE(g.SectionNames().empty());
        EXPECT_TRUE(g.Entries().empty());
    }
}

TEST(CkPFile, CursorSearchStartsAtTheLastHit)
{
    ScratchFolder dir;
    putFileBytes(dir / "c.ini", Utf16Bytes(u"[S]\r\na=1\r\nb=2\r\na=3\r\n"));
    CkPFile f;
    f.Path = dir / "c.ini";
    f.SearchFromStart = 0;
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(f.FindValue(0, u"b"), u"2");
    EXPECT_EQ(f.FindValue(0, u"a"), u"3"); // from b on
    f.SearchFromStart = 1;
    EXPECT_EQ(f.FindValue(0, u"a"), u"1");
}
