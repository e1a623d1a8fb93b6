#include "environment/ck_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/profile.h"
#include "platform/text.h"
#include "support/utf16_bytes.h"

namespace {

class CkProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each case runs as its own process, possibly in parallel.
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("tm_ck_profile_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        setSettingsFolder(dir_ / "settings");
    }
    void TearDown() override
    {
        setSettingsFolder({});
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

} // namespace

TEST_F(CkProfileTest, CreatesAnIniHoldingOnlyTheMark)
{
    CkProfile p(dir_ / "opt.ini", u"TessmarlineSettings");
    p.CreateIniFile();
    std::ifstream in(dir_ / "opt.ini", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, "\xFF\xFE");
    EXPECT_TRUE(ProfileStore(dir_ / "opt.ini").writeString(u"TessmarlineSettings", u"Unit", u"3"));
    p.CreateIniFile(); // an existing file is left alone
    EXPECT_EQ(p.GetString(nullptr, u"Unit", nullptr), u"3");
}

TEST_F(CkProfileTest, ReadsTheIniOrTheApplicationProfile)
{
    ProfileStore ini(dir_ / "opt.ini");
    EXPECT_TRUE(ini.writeString(u"Main", u"Name", u"value"));
    EXPECT_TRUE(ini.writeString(u"Main", u"Empty", u""));
    CkProfile p(dir_ / "opt.ini", u"Main");
    EXPECT_EQ(p.GetString(nullptr, u"Name", nullptr), u"value");
    EXPECT_EQ(p.GetString(u"Other", u"Name", u"dflt"), u"dflt");
    std::u16string v;
    EXPECT_EQ(p.LookupString(nullptr, u"Name", u"d", v), 1);
    EXPECT_EQ(v, u"value");
    EXPECT_EQ(p.LookupString(nullptr, u"Empty", u"d", v), 0); // present but empty
    EXPECT_EQ(v, u"d");
    EXPECT_EQ(p.LookupString(nullptr, u"Missing", nullptr, v), 0);
    EXPECT_EQ(v, u"");

    EXPECT_TRUE(applicationProfile().writeString(u"Main", u"Name", u"from the profile"));
    CkProfile app;
    app.SetDefaultSection(u"Main");
    EXPECT_EQ(app.GetString(nullptr, u"Name", nullptr), u"from the profile");
}

namespace {

int FailingSync(int)
{
    return -1;
}

} // namespace

TEST_F(CkProfileTest, PointingAtAMissingFileCreatesItWithTheMarkOnly)
{
    CkProfile p;
    p.SetIniPath(dir_ / "dim.ini");
    std::ifstream in(dir_ / "dim.ini", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "\xFF\xFE");
}

TEST_F(CkProfileTest, NumbersReadAsTheirForms)
{
    CkProfile p(dir_ / "opt.ini", u"S");
    struct Case {
        std::u16string stored;
        int asInt;       // default 77
        double asDouble; // default 7.5
    };
    const Case cases[] = {
        {u"12abc", 12, 12},  {u"abc", 0, 0.0}, {u"-40", -40, -40}, {u"2.75", 2, 2.75},
        {u"1e3", 1, 1000.0}, {u"7.9", 7, 7.9}, {u"+8", 8, 8.0},    {u"x5", 0, 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(p.WriteString(nullptr, u"K", c.stored));
        EXPECT_EQ(p.GetInt(nullptr, u"K", 77), c.asInt) << toUtf8(c.stored);
        EXPECT_EQ(p.GetDouble(nullptr, u"K", 7.5), c.asDouble) << toUtf8(c.stored);
    }
    ASSERT_TRUE(p.WriteString(nullptr, u"K", u""));
    EXPECT_EQ(p.GetInt(nullptr, u"K", 77), 77);
    EXPECT_EQ(p.GetDouble(nullptr, u"K", 7.5), 7.5);
    EXPECT_EQ(p.GetDouble(nullptr, u"Missing", 7.5), 7.5);

    ASSERT_TRUE(p.WriteDouble(nullptr, u"R", 0.1234567));
    EXPECT_EQ(p.GetString(nullptr, u"R", nullptr), u"0.123457");
    EXPECT_EQ(p.GetDouble(nullptr, u"R", 0), 0.123457);
    ASSERT_TRUE(p.WriteDouble(nullptr, u"A", 3.14159265358979, "%.10f"));
    EXPECT_EQ(p.GetString(nullptr, u"A", nullptr), u"3.1415926536");
    ASSERT_TRUE(p.WriteInt(nullptr, u"I", -12));
    EXPECT_EQ(p.GetString(nullptr, u"I", nullptr), u"-12");

    const std::u16string longValue(5000, u'v');
    ASSERT_TRUE(p.WriteString(nullptr, u"Long", longValue));
    EXPECT_EQ(p.GetString(nullptr, u"Long", nullptr), longValue.substr(0, 4095));
}

TEST_F(CkProfileTest, ClearingASectionLeavesTheOthers)
{
    CkProfile p(dir_ / "opt.ini", u"S");
    ASSERT_TRUE(p.WriteString(u"A", u"k", u"1"));
    ASSERT_TRUE(p.WriteString(u"B", u"k", u"2"));
    ASSERT_TRUE(p.ClearSection(u"A"));
    EXPECT_EQ(p.GetString(u"A", u"k", u"gone"), u"gone");
    EXPECT_EQ(p.GetString(u"B", u"k", nullptr), u"2");
    std::ifstream in(dir_ / "opt.ini", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), Utf16Bytes(u"[B]\r\nk=2\r\n"));
}

// A write that cannot reach the disk says so, and the file keeps what it
// held before, byte for byte.
TEST_F(CkProfileTest, FailedWritesAreReportedAndLeaveTheOldFile)
{
    CkProfile p(dir_ / "opt.ini", u"S");
    ASSERT_TRUE(p.WriteString(nullptr, u"Unit", u"2"));
    const std::string before = Utf16Bytes(u"[S]\r\nUnit=2\r\n");
    auto bytes = [&] {
        std::ifstream in(dir_ / "opt.ini", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    ASSERT_EQ(bytes(), before);

    setProfileSyncFunction(FailingSync); // as a full disk answers
    EXPECT_FALSE(p.WriteString(nullptr, u"Unit", u"3"));
    EXPECT_FALSE(p.WriteInt(nullptr, u"DPI", 400));
    EXPECT_FALSE(p.WriteDouble(nullptr, u"LineDeg", 15));
    EXPECT_FALSE(p.ClearSection(u"S"));
    setProfileSyncFunction(nullptr);
    EXPECT_EQ(bytes(), before);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

    // A folder that cannot hold the file.
    std::ofstream(dir_ / "plain") << "x";
    CkProfile nowhere(dir_ / "plain" / "opt.ini", u"S");
    EXPECT_FALSE(nowhere.WriteString(nullptr, u"Unit", u"1"));
}

// Integer values with blanks before the number, as a hand-edited file or
// a value written as text with its blanks (kept in quotes) holds them:
// the number reads past the blanks; a value without digits reads as 0 and
// only a missing or empty one as the default.
TEST_F(CkProfileTest, IntegersReadPastLeadingBlanks)
{
    struct Case {
        const char* line; // as the file holds it
        int value;        // default 77
    };
    const Case cases[] = {
        {"K=5", 5},
        {"K= 5", 5},
        {"K=  -12", -12},
        {"K=\t7", 7},
        {"K = 8 ", 8},
        {"K=\" 9\"", 9},
        {"K=\"  +10 \"", 10},
        {"K=\"\t-3\"", -3},
        {"K=' 4'", 4},
        {"K=\" 3 apples\"", 3},
        {"K=\" 99999999999\"", 2147483647},
        {"K=\" -99999999999\"", -2147483647 - 1},
        {"K=\" x5\"", 0},
        {"K=\"  \"", 0},
        {"K=", 77},
        {"Other=1", 77},
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(dir_ / "hand.ini", std::ios::binary);
            out << "[S]\r\n" << c.line << "\r\n";
        }
        const CkProfile p(dir_ / "hand.ini");
        EXPECT_EQ(p.GetInt(u"S", u"K", 77), c.value) << c.line;
    }
    // Written by the profile itself, a text with its blanks reads back.
    const CkProfile p(dir_ / "own.ini");
    ASSERT_TRUE(p.WriteString(u"S", u"K", u" 5"));
    EXPECT_EQ(p.GetInt(u"S", u"K", 77), 5);
}
