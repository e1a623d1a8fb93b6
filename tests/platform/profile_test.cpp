#include "platform/profile.h"

#include "platform/text.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// UTF-16LE bytes with the mark, spelled out by hand so the tests do not
// lean on the code under test.
std::string utf16File(std::u16string_view text)
{
    std::string bytes("\xFF\xFE", 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// A file as seed for the profile fuzzer, whose inputs start with the length
// of a value to write (0 here).
void profileSeed(const std::string& name, const std::string& file)
{
    writeFuzzSeed("profile", name, std::string(1, '\0') + file);
}

class Profile : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::filesystem::path ini = dir / "test.ini";
    ProfileStore store{ini};
};

TEST_F(Profile, MissingFileReadsDefaultsAndIsCreatedAsMarkOnly)
{
    EXPECT_EQ(store.getString(u"S", u"k", u"fallback"), u"fallback");
    EXPECT_EQ(store.getString(u"S", u"k"), u"");
    EXPECT_EQ(store.getInt(u"S", u"k", -3), -3);
    EXPECT_TRUE(store.deleteKey(u"S", u"k"));
    EXPECT_TRUE(store.deleteSection(u"S"));
    EXPECT_FALSE(std::filesystem::exists(ini)); // deleting nothing writes nothing

    ASSERT_TRUE(store.createFile());
    EXPECT_EQ(fileBytes(ini), std::string("\xFF\xFE", 2));

    putFileBytes(ini, utf16File(u"[S]\r\nk=v\r\n"));
    EXPECT_TRUE(store.createFile()); // an existing file is left alone
    EXPECT_EQ(store.getString(u"S", u"k"), u"v");

    ProfileStore nowhere(dir / "no" / "such" / "folder.ini");
    EXPECT_FALSE(nowhere.createFile());
    EXPECT_FALSE(ProfileStore().createFile());
    EXPECT_FALSE(ProfileStore(dir.path()).createFile()); // a folder is no file
}

TEST_F(Profile, ReadingRulesTable)
{
    putFileBytes(ini, utf16File(u"orphan=before any section\r\n"
                                u"; a comment line\r\n"
                                u"[Main]\r\n"
                                u"Name=first\r\n"
                                u"NAME=second\r\n"
                                u"  spaced  =   padded value   \r\n"
                                u"quoted=\"  kept blanks  \"\r\n"
                                u"single='x'\r\n"
                                u"half=\"open\r\n"
                                u"empty=\r\n"
                                u"novalue\r\n"
                                u"eq=a=b\r\n"
                                u"[broken\r\n"
                                u"=nameless\r\n"
                                u"\x00E9t\x00E9=\u56F3\u9762\r\n"
                                u"[ main ]\r\n"
                                u"later=only in the second Main\r\n"
                                u"[Other]\r\n"
                                u"name=other section\r"
                                u"mac=cr ends\n"
                                u"unix=lf ends"));
    profileSeed("reading-rules", fileBytes(ini));
    struct Case {
        std::u16string_view section, key, expected;
    } cases[] = {
        {u"Main", u"Name", u"first"},             // first of duplicate keys
        {u"mAIN", u"name", u"first"},             // case-insensitive section and key
        {u" Main ", u" name ", u"first"},         // names trimmed
        {u"Main", u"spaced", u"padded value"},    // blanks around key and value dropped
        {u"Main", u"quoted", u"  kept blanks  "}, // a pair of quotes is removed
        {u"Main", u"single", u"x"},
        {u"Main", u"half", u"\"open"}, // unpaired quote stays
        {u"Main", u"empty", u""},
        {u"Main", u"novalue", u"dflt"},       // a key without "=" has no value
        {u"Main", u"eq", u"a=b"},             // split at the first "="
        {u"Main", u"[broken", u"dflt"},       // "[" without "]" is a key line
        {u"Main", u"\x00C9T\x00C9", u"dflt"}, // only ASCII letters fold
        {u"Main", u"\x00E9t\x00E9", u"\u56F3\u9762"},
        {u"Main", u"later", u"dflt"}, // a second section of the name is not searched
        {u"Main", u"orphan", u"dflt"},
        {u"", u"orphan", u"dflt"}, // lines before any section belong to none
        {u"Other", u"name", u"other section"},
        {u"Other", u"mac", u"cr ends"},
        {u"Other", u"unix", u"lf ends"}, // last line without a line end
        {u"Missing", u"name", u"dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.getString(c.section, c.key, u"dflt"), c.expected)
            << toUtf8(c.section) << " / " << toUtf8(c.key);
    EXPECT_EQ(store.getString(u"Main", u"nothing", u"trail  \t"), u"trail");
}

TEST_F(Profile, IntegerRulesTable)
{
    putFileBytes(ini, utf16File(u"[N]\r\na=12abc\r\nb=abc\r\nc=\r\nd=-7\r\ne=+5\r\nf=  42  \r\n"
                                u"g=99999999999\r\nh=-99999999999\r\ni=0x10\r\nj=- 5\r\n"
                                u"k=\"8\"\r\nl=2147483647\r\nm=-2147483648\r\n"));
    struct Case {
        std::u16string_view key;
        int expected;
    } cases[] = {
        {u"a", 12}, {u"b", 0},       {u"c", 99},      {u"d", -7},       {u"e", 5},
        {u"f", 42}, {u"g", INT_MAX}, {u"h", INT_MIN}, {u"i", 0},        {u"j", 0},
        {u"k", 8},  {u"l", INT_MAX}, {u"m", INT_MIN}, {u"missing", 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.getInt(u"N", c.key, 99), c.expected) << toUtf8(c.key);
}

TEST_F(Profile, FilesWithoutMarkAreUtf8OrCodePage932)
{
    putFileBytes(ini, "[S]\nname=\xE5\x9B\xB3\xE9\x9D\xA2\nn=5\n"); // UTF-8
    EXPECT_EQ(store.getString(u"S", u"name"), u"図面");
    EXPECT_EQ(store.getInt(u"S", u"n", 0), 5);

    putFileBytes(ini, "\xEF\xBB\xBF[S]\r\nname=x\r\n"); // UTF-8 mark skipped
    EXPECT_EQ(store.getString(u"S", u"name"), u"x");

    putFileBytes(ini, "[S]\r\nname=\x90\x7D\x96\xCA\r\n"); // code page 932
    profileSeed("cp932", fileBytes(ini));
    EXPECT_EQ(store.getString(u"S", u"name"), u"図面");
}

// The reading rules written out plainly, as the model reads are checked
// against: lines taken one by one, the first section of a name and in it
// the first line of a key decide.
bool modelBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x1A;
}

std::u16string modelTrim(std::u16string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && modelBlank(s[b]))
        ++b;
    while (e > b && modelBlank(s[e - 1]))
        --e;
    return std::u16string(s.substr(b, e - b));
}

std::u16string modelFold(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

// The text of a file: UTF-16LE after FF FE (an odd last byte dropped),
// otherwise what the text conversions make of it.
std::u16string modelText(const std::string& bytes)
{
    std::u16string text;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 static_cast<uint8_t>(bytes[i + 1]) << 8));
        return text;
    }
    std::string_view in(bytes);
    if (in.starts_with("\xEF\xBB\xBF"))
        in.remove_prefix(3);
    if (!utf8ToUtf16(in, text) && !cp932ToUtf16(in, text))
        (void)utf8ToUtf16(in, text, Unconvertible::Replace); // replaces what it cannot convert
    return text;
}

struct ModelLine {
    bool section = false;
    std::u16string name;                 // trimmed
    std::optional<std::u16string> value; // keys only; trimmed
};

std::vector<ModelLine> modelLines(std::u16string_view text)
{
    std::vector<ModelLine> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of(u"\r\n", i);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string line = modelTrim(text.substr(i, end - i));
        i = end + (text.substr(end, 2) == u"\r\n" ? 2 : 1);
        if (line.empty())
            continue;
        ModelLine m;
        const size_t close = line.rfind(u']');
        if (line[0] == u'[' && close != std::u16string::npos) {
            m.section = true;
            m.name = modelTrim(std::u16string_view(line).substr(1, close - 1));
        } else {
            const size_t eq = line.find(u'=');
            m.name = modelTrim(std::u16string_view(line).substr(0, eq));
            if (eq != std::u16string::npos)
                m.value = modelTrim(std::u16string_view(line).substr(eq + 1));
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::u16string modelRead(const std::vector<ModelLine>& lines, std::u16string_view section,
                         std::u16string_view key, std::u16string_view dflt)
{
    const std::u16string wantSection = modelFold(modelTrim(section)),
                         wantKey = modelFold(modelTrim(key));
    std::optional<std::u16string> found;
    bool inside = false;
    for (const ModelLine& m : lines) {
        if (m.section) {
            if (inside)
                break; // only the first section of the name
            inside = modelFold(m.name) == wantSection;
        } else if (inside && modelFold(m.name) == wantKey) {
            found = m.value; // the first line of the key, with or without a value
            break;
        }
    }
    std::u16string v;
    if (found) {
        v = *found;
        if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
    } else {
        v = dflt;
        while (!v.empty() && modelBlank(v.back()))
            v.pop_back();
    }
    return v.substr(0, std::min({v.find(u'\0'), kProfileValueMax}));
}

TEST_F(Profile, MalformedFilesNeverCrash)
{
    // Odd byte counts, lone surrogates, NULs, stray brackets, random bytes.
    std::string samples[] = {
        std::string("\xFF\xFE[", 3),
        std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\x00\xD8x\0", 18),
        std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0a\0\0\0b\0", 20),
        "[[[]]]\n]]]=[[[\n=\n==\n[\n]\n",
        "\xFF",
        "",
    };
    for (const std::string& bytes : samples)
        profileSeed("malformed-" + std::to_string(&bytes - samples), bytes);
    struct Case {
        size_t sample;
        std::u16string_view section, key, value;
        int number;
    } cases[] = {
        {0, u"S", u"k", u"dflt", -1},    {1, u"S", u"k", u"\xD800x", 0},
        {2, u"S", u"k", u"a", 0}, // values end at NUL as through a C buffer
        {3, u"[[]]", u"]]]", u"[[[", 0}, {3, u"[[]]", u"", u"", -1}, // "=" names the empty key
        {3, u"[[]]", u"[", u"dflt", -1}, // "[" alone is a key without value
        {3, u"S", u"k", u"dflt", -1},    {4, u"S", u"k", u"dflt", -1},
        {5, u"S", u"k", u"dflt", -1},
    };
    for (const Case& c : cases) {
        putFileBytes(ini, samples[c.sample]);
        EXPECT_EQ(store.getString(c.section, c.key, u"dflt"), c.value) << "sample " << c.sample;
        EXPECT_EQ(store.getInt(c.section, c.key, -1), c.number) << "sample " << c.sample;
    }

    // Random files: every key they hold reads as the model reads it.
    uint32_t seed = 12345;
    size_t valuesFound = 0;
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<size_t>(round * 7 % 300), '\0');
        for (char& b : bytes) {
            seed = seed * 1103515245 + 12345;
            b = "[]=\r\n ;\"abc\xFF\xFE\x81"[(seed >> 16) % 15];
        }
        putFileBytes(ini, bytes);
        const std::vector<ModelLine> lines = modelLines(modelText(bytes));
        std::u16string section;
        for (const ModelLine& m : lines) {
            if (m.section) {
                section = m.name;
                continue;
            }
            const std::u16string want = modelRead(lines, section, m.name, u"dflt");
            ASSERT_EQ(store.getString(section, m.name, u"dflt"), want)
                << "round " << round << ": [" << toUtf8(section) << "] " << toUtf8(m.name);
            valuesFound += want != u"dflt";
        }
        ASSERT_EQ(store.getString(u"a", u"b", u"dflt"), modelRead(lines, u"a", u"b", u"dflt"));
        ASSERT_TRUE(store.writeString(u"a", u"b", u"c"));
        EXPECT_EQ(store.getString(u"a", u"b"), u"c");
    }
    EXPECT_GT(valuesFound, 100u); // the random files really held keys with values
}

TEST_F(Profile, OversizedFileIsRefusedAndKept)
{
    putFileBytes(ini, utf16File(u"[S]\r\nk=v\r\n"));
    std::filesystem::resize_file(ini, (16 << 20) + 2);
    EXPECT_EQ(store.getString(u"S", u"k", u"d"), u"d");
    EXPECT_FALSE(store.writeString(u"S", u"k", u"w"));
    EXPECT_EQ(std::filesystem::file_size(ini), (16u << 20) + 2);
}

TEST_F(Profile, LongValuesReadBackCutTo4095)
{
    std::u16string longValue(5000, u'x');
    for (size_t i = 0; i < longValue.size(); ++i)
        longValue[i] = static_cast<char16_t>(u'a' + i % 26);
    ASSERT_TRUE(store.writeString(u"S", u"long", longValue));
    std::u16string got = store.getString(u"S", u"long");
    EXPECT_EQ(got.size(), 4095u);
    EXPECT_EQ(got, longValue.substr(0, 4095));
    // The file keeps the whole value.
    EXPECT_EQ(fileBytes(ini), utf16File(u"[S]\r\nlong=" + longValue + u"\r\n"));
}

TEST_F(Profile, WritesProduceExactUtf16Text)
{
    ASSERT_TRUE(store.writeString(u"Sec", u"a", u"1"));
    ASSERT_TRUE(store.writeInt(u"Sec", u"b", -2));
    ASSERT_TRUE(store.writeString(u"Other", u"c", u"図"));
    ASSERT_TRUE(store.writeString(u"SEC", u"A", u"10")); // replaces, keeps the file's spelling
    ASSERT_TRUE(store.writeString(u"sec", u"new", u""));
    EXPECT_EQ(fileBytes(ini), utf16File(u"[Sec]\r\na=10\r\nb=-2\r\nnew=\r\n[Other]\r\nc=図\r\n"));
    EXPECT_EQ(store.getString(u"Sec", u"a"), u"10");
    EXPECT_EQ(store.getInt(u"Sec", u"b", 0), -2);
    EXPECT_EQ(store.getString(u"other", u"C"), u"図");
}

TEST_F(Profile, EveryWritableValueReadsBackAsWritten)
{
    const std::u16string_view values[] = {
        u"",
        u" lead",
        u"trail\t",
        u"  ",
        u"\"quoted\"",
        u"'single'",
        u"\"",
        u"'",
        u"\"a'",
        u"\"\"",
        u"a \"b\" c",
        u"= x =",
        u"[not a section]",
        u";not a comment",
        u"\x1A",
    };
    for (std::u16string_view v : values) {
        ASSERT_TRUE(store.writeString(u"S", u"k", v)) << toUtf8(v);
        EXPECT_EQ(store.getString(u"S", u"k", u"dflt"), v) << toUtf8(v);
    }
    // Values that reading would change go inside quotes; others stay bare.
    ASSERT_TRUE(store.writeString(u"S", u"k", u" x"));
    ASSERT_TRUE(store.writeString(u"S", u"plain", u"a \"b\""));
    EXPECT_EQ(fileBytes(ini), utf16File(u"[S]\r\nk=\" x\"\r\nplain=a \"b\"\r\n"));
}

TEST_F(Profile, EditsKeepEveryOtherLineAsItWas)
{
    // Comments, blank lines, mixed line ends, duplicates and no final line end.
    putFileBytes(ini, utf16File(u"; settings\r\n"
                                u"\r\n"
                                u"[A]\n"
                                u"x = 1 \n"
                                u"; note about y\r\n"
                                u"y=2\r\n"
                                u"\r\n"
                                u"[B]\r"
                                u"x=dup\r\n"
                                u"x=dup2\r\n"
                                u"[C]\r\n"
                                u"z=3"));
    profileSeed("comments-and-line-ends", fileBytes(ini));
    ASSERT_TRUE(store.writeString(u"a", u"X", u"one"));
    ASSERT_TRUE(store.writeString(u"A", u"w", u"new"));
    ASSERT_TRUE(store.writeString(u"C", u"q", u"4"));
    ASSERT_TRUE(store.deleteKey(u"B", u"x")); // the first of the duplicates goes
    EXPECT_EQ(fileBytes(ini), utf16File(u"; settings\r\n"
                                        u"\r\n"
                                        u"[A]\n"
                                        u"x=one\n"
                                        u"; note about y\r\n"
                                        u"y=2\r\n"
                                        u"w=new\r\n"
                                        u"\r\n"
                                        u"[B]\r"
                                        u"x=dup2\r\n"
                                        u"[C]\r\n"
                                        u"z=3\r\n"
                                        u"q=4\r\n"));
    ASSERT_TRUE(store.deleteSection(u"b"));
    ASSERT_TRUE(store.deleteSection(u"absent"));
    ASSERT_TRUE(store.deleteKey(u"A", u"absent"));
    EXPECT_EQ(fileBytes(ini), utf16File(u"; settings\r\n"
                                        u"\r\n"
                                        u"[A]\n"
                                        u"x=one\n"
                                        u"; note about y\r\n"
                                        u"y=2\r\n"
                                        u"w=new\r\n"
                                        u"\r\n"
                                        u"[C]\r\n"
                                        u"z=3\r\n"
                                        u"q=4\r\n"));
    EXPECT_EQ(store.getString(u"B", u"x", u"gone"), u"gone");
}

TEST_F(Profile, Utf8FileIsRewrittenAsUtf16)
{
    putFileBytes(ini, "[S]\nname=\xE5\x9B\xB3\n");
    ASSERT_TRUE(store.writeInt(u"S", u"n", 1));
    EXPECT_EQ(fileBytes(ini), utf16File(u"[S]\nname=図\nn=1\r\n"));
}

TEST_F(Profile, WritesThatCouldNotBeReadBackAreRefused)
{
    ASSERT_TRUE(store.writeString(u"S", u"k", u"v"));
    const std::string before = fileBytes(ini);
    struct Case {
        std::u16string_view section, key, value;
    } cases[] = {
        {u"S", u"k", u"two\r\nlines"}, {u"S", u"k", u"x\n[Evil]"},
        {u"S", u"k", u"cr\r"},         {u"S", u"k=x", u"v"},
        {u"S", u"[k]", u"v"},          {u"S", u"", u"v"},
        {u"S", u"   ", u"v"},          {u"S\r\n", u"k", u"v"},
        {u"S", u"k\n", u"v"},          {u"S", u"k", std::u16string_view(u"a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(store.writeString(c.section, c.key, c.value)) << toUtf8(c.value);
    EXPECT_EQ(fileBytes(ini), before);
}

TEST_F(Profile, FailedWriteLeavesOldFileAndNoLitter)
{
    ASSERT_TRUE(store.writeString(u"S", u"k", u"old"));
    const std::string before = fileBytes(ini);

    // A file-size limit makes the write of the temporary file fail part-way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool wrote = store.writeString(u"S", u"k", std::u16string(1000, u'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(wrote);
    EXPECT_EQ(fileBytes(ini), before);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1); // the temporary file is gone

    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(ProfileStore(dir / "none" / "x.ini").writeString(u"S", u"k", u"v"));
}

// What a write syncs, as the sync function sees it: the kind and inode of
// the descriptor, and the bytes under the file's name at that moment.
struct SyncSeen {
    bool folder;
    ino_t inode;
    std::string named;
};
std::vector<SyncSeen> syncsSeen;
std::filesystem::path syncWatched;
size_t failingSync = 0; // the n-th sync fails; 0: none

int watchingSync(int fd)
{
    struct stat st {};
    ::fstat(fd, &st);
    syncsSeen.push_back({S_ISDIR(st.st_mode), st.st_ino, fileBytes(syncWatched)});
    if (syncsSeen.size() == failingSync) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

TEST_F(Profile, WriteSyncsTheNewFileBeforeTheRenameAndTheFolderAfter)
{
    ASSERT_TRUE(store.writeString(u"S", u"k", u"old"));
    const std::string before = fileBytes(ini);
    syncsSeen.clear();
    syncWatched = ini;
    failingSync = 0;
    setProfileSyncFunction(watchingSync);
    const bool wrote = store.writeString(u"S", u"k", u"new");
    setProfileSyncFunction(nullptr);
    ASSERT_TRUE(wrote);
    ASSERT_EQ(syncsSeen.size(), 2u);
    // The new bytes go to disk while the name still shows the old file...
    EXPECT_FALSE(syncsSeen[0].folder);
    EXPECT_EQ(syncsSeen[0].inode, inodeOf(ini));
    EXPECT_EQ(syncsSeen[0].named, before);
    // ...and the folder once the rename has put them under the name.
    EXPECT_TRUE(syncsSeen[1].folder);
    EXPECT_EQ(syncsSeen[1].inode, inodeOf(dir.path()));
    EXPECT_EQ(syncsSeen[1].named, utf16File(u"[S]\r\nk=new\r\n"));
}

TEST_F(Profile, AFailedSyncFailsTheWrite)
{
    struct Case {
        size_t failing;
        std::u16string_view holds;
    } cases[] = {
        {1, u"old"}, // the new file never took the name
        {2, u"new"}, // it did, but may not survive a crash
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store.writeString(u"S", u"k", u"old"));
        syncsSeen.clear();
        syncWatched = ini;
        failingSync = c.failing;
        setProfileSyncFunction(watchingSync);
        const bool wrote = store.writeString(u"S", u"k", u"new");
        setProfileSyncFunction(nullptr);
        EXPECT_FALSE(wrote) << c.failing;
        EXPECT_EQ(fileBytes(ini), utf16File(u"[S]\r\nk=" + std::u16string(c.holds) + u"\r\n"));
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
            ++entries;
        EXPECT_EQ(entries, 1) << c.failing; // no temporary file left
    }
}

// A group of changes is one rewrite: the file holds all of them or, when
// the one write fails or one change could not be read back, none.
TEST_F(Profile, ChangesGoInOneWriteOrNotAtAll)
{
    putFileBytes(ini,
                 utf16File(u"[Keep]\r\na=1\r\n[Parts]\r\nPart1=old1\r\nPart2=old2\r\nParts=2\r\n"));
    const std::string before = fileBytes(ini);
    ProfileChanges changes;
    changes.deleteSection(u"Parts");
    changes.writeString(u"Parts", u"Part1", u"new1");
    changes.writeInt(u"Parts", u"Parts", 1);
    changes.writeInt(u"Version", u"v", 7);
    changes.deleteKey(u"Keep", u"absent");

    // Every sync fails: the rewrite never takes the name.
    syncsSeen.clear();
    syncWatched = ini;
    failingSync = 1;
    setProfileSyncFunction(watchingSync);
    const bool failed = store.write(changes);
    setProfileSyncFunction(nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(fileBytes(ini), before);

    syncsSeen.clear();
    failingSync = 0;
    setProfileSyncFunction(watchingSync);
    const bool wrote = store.write(changes);
    setProfileSyncFunction(nullptr);
    ASSERT_TRUE(wrote);
    EXPECT_EQ(syncsSeen.size(), 2u); // the file and its folder, once
    EXPECT_EQ(fileBytes(ini), utf16File(u"[Keep]\r\na=1\r\n[Parts]\r\nPart1=new1\r\nParts=1\r\n"
                                        u"[Version]\r\nv=7\r\n"));

    // One change that could not be read back refuses the group.
    ProfileChanges refused;
    refused.deleteSection(u"Keep");
    refused.writeString(u"S", u"k", u"two\r\nlines");
    EXPECT_FALSE(store.write(refused));
    EXPECT_EQ(store.getString(u"Keep", u"a"), u"1");

    // Deletions alone make no missing file.
    const ProfileStore missing(dir / "missing.ini");
    ProfileChanges deletions;
    deletions.deleteSection(u"S");
    deletions.deleteKey(u"S", u"k");
    EXPECT_TRUE(missing.write(deletions));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.ini"));
}

TEST_F(Profile, WriteThroughSymlinkKeepsTheLinkAndMode)
{
    auto target = dir / "real.ini";
    putFileBytes(target, utf16File(u"[S]\r\nk=1\r\n"));
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    std::filesystem::create_symlink(target, ini);
    ASSERT_TRUE(store.writeString(u"S", u"k", u"2"));
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    EXPECT_EQ(fileBytes(target), utf16File(u"[S]\r\nk=2\r\n"));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
}

// A pid that no process has: that of a child which has exited and been
// reaped.
pid_t deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(Profile, OpeningRemovesTemporariesThatKilledWritersLeft)
{
    const std::string dead = std::to_string(deadPid()), live = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool hoursOld, removed;
    } cases[] = {
        {".test.ini.tmp" + dead + "-0", false, true},
        {".test.ini.tmp" + dead + "-4294967295", false, true},
        {".test.ini.tmp" + live + "-3", false, false}, // a writer at work
        {".test.ini.tmp" + live + "-4", true, true},   // no write takes hours
        // Only our own exact naming, for this file.
        {".test.ini.tmp" + dead + "-", false, false},
        {".test.ini.tmp" + dead, false, false},
        {".test.ini.tmp" + dead + "-1x", false, false},
        {".test.ini.tmp" + dead + "-1.bak", false, false},
        {".test.ini.tmp-1", false, false},
        {".test.ini.tmp+" + dead + "-1", false, false},
        {".test.ini.tmp99999999999-1", false, false},
        {".TEST.ini.tmp" + dead + "-1", false, false},
        {"test.ini.tmp" + dead + "-1", false, false},
        {".other.ini.tmp" + dead + "-1", false, false},
        {"test.ini", false, false},
    };
    const std::string folderNamedLikeOne = ".test.ini.tmp" + dead + "-9";
    for (bool throughSetPath : {false, true}) {
        for (const Case& c : cases) {
            putFileBytes(dir / c.name, "part of a file");
            if (c.hoursOld) {
                const timespec times[2] = {{::time(nullptr) - 3 * 3600, 0},
                                           {::time(nullptr) - 3 * 3600, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, (dir / c.name).c_str(), times, 0), 0);
            }
        }
        std::filesystem::create_directory(dir / folderNamedLikeOne);
        if (throughSetPath) {
            ProfileStore opened;
            opened.setPath(ini);
        } else {
            ProfileStore opened(ini);
        }
        for (const Case& c : cases)
            EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed)
                << c.name << (throughSetPath ? " (setPath)" : "");
        EXPECT_TRUE(std::filesystem::is_directory(dir / folderNamedLikeOne));
        EXPECT_EQ(fileBytes(ini), "part of a file");
    }
}

// Children write keys of their own into one file at the same time, each key
// several times; afterwards every key holds its child's last value.
TEST_F(Profile, ConcurrentWritersLoseNoUpdate)
{
    constexpr int kWriters = 3, kKeys = 40, kRounds = 3;
    auto key = [](int writer, int k) {
        return toUtf16("w" + std::to_string(writer) + "k" + std::to_string(k));
    };
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
            } // end of file: all children are there
            ProfileStore mine(ini);
            int failed = 0;
            for (int round = 0; round < kRounds; ++round)
                for (int k = 0; k < kKeys; ++k)
                    failed += !mine.writeInt(u"S", key(w, k), 1000 * round + k);
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed: " << status;
    }
    int lost = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k)
            lost += store.getInt(u"S", key(w, k), -1) != 1000 * (kRounds - 1) + k;
    EXPECT_EQ(lost, 0) << "of " << kWriters * kKeys << " keys";
}

// A large settings file: sections S0 … S9 of 2000 keys each, key k<i>
// holding v<section>_<i>; the values the tests expect are spelled the same
// way, not read from anywhere.
std::u16string largeText()
{
    std::u16string text;
    for (int s = 0; s < 10; ++s) {
        text += toUtf16("[S" + std::to_string(s) + "]\r\n");
        for (int i = 0; i < 2000; ++i)
            text += toUtf16("k" + std::to_string(i) + "=v" + std::to_string(s) + "_" +
                            std::to_string(i) + "\r\n");
    }
    return text;
}

// A clock an hour ahead: every file the test writes is long settled.
int64_t anHourLater()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return (int64_t{t.tv_sec} + 3600) * 1'000'000'000;
}

// Reading many keys parses the file once, through the store or through
// stores built for each read as the settings readers build them. A file
// written in the last seconds is compared byte for byte at each read, as
// its times cannot yet tell a rewrite; a settled one is read once.
TEST_F(Profile, ManyReadsParseTheFileOnce)
{
    struct Case {
        const char* what;
        ProfileClockFunction clock;
        std::optional<size_t> reads; // none: as many as the clock lets through
    };
    const Case cases[] = {{"settled file", anHourLater, 1u}, {"file just written", nullptr, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putFileBytes(ini, utf16File(largeText()));
        ASSERT_GT(std::filesystem::file_size(ini), 500'000u);
        setProfileClockFunction(c.clock);

        const ProfileFileCounts before = profileFileCounts();
        int wrong = 0;
        for (int n = 0; n < 1000; ++n) {
            const int s = n % 10, i = (n * 7) % 2000;
            const std::u16string section = toUtf16("S" + std::to_string(s));
            const std::u16string key = toUtf16("k" + std::to_string(i));
            const std::u16string expected =
                toUtf16("v" + std::to_string(s) + "_" + std::to_string(i));
            const ProfileStore fresh(ini);
            wrong += (n % 2 == 0 ? store : fresh).getString(section, key) != expected;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(store.getString(u"s3", u"K17"), u"v3_17"); // names compare without case
        EXPECT_EQ(store.getString(u"S3", u"k2000", u"none"), u"none");
        EXPECT_EQ(store.getInt(u"S10", u"k1", -1), -1);
        const ProfileFileCounts after = profileFileCounts();
        EXPECT_EQ(after.parses - before.parses, 1u);
        if (c.reads) {
            EXPECT_EQ(after.reads - before.reads, *c.reads);
        }
        setProfileClockFunction(nullptr);
    }
}

// A change to the file shows in the next read, whoever made it; then the
// file is parsed once again and no more.
TEST_F(Profile, ReadsSeeEveryChange)
{
    const auto inPlace = [this](std::u16string_view text) {
        const std::string bytes = utf16File(text);
        std::ofstream(ini, std::ios::binary | std::ios::in | std::ios::out)
            .write(bytes.data(), std::streamsize(bytes.size()));
    };
    const auto setTimes = [this](time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, ini.c_str(), times, 0), 0);
    };
    struct Case {
        const char* what;
        ProfileClockFunction clock; // null: the system's
        std::function<void()> change;
        std::u16string seen; // "k" afterwards
        size_t parses;       // to read it and "other" ten times
    };
    const Case cases[] = {
        {"written through another store", anHourLater,
         [this] { ASSERT_TRUE(ProfileStore(ini).writeString(u"S", u"k", u"ours")); }, u"ours", 1},
        {"replaced by another writer", anHourLater,
         [this] {
             putFileBytes(dir / "next.ini", utf16File(u"[S]\r\nk=theirs\r\n"));
             std::filesystem::rename(dir / "next.ini", ini);
         },
         u"theirs", 1},
        {"rewritten in place, another size", anHourLater,
         [&] {
             std::filesystem::resize_file(ini, 0);
             inPlace(u"[S]\r\nk=longer value\r\n");
         },
         u"longer value", 1},
        // Same size, and the times set back to what they were: only the
        // change time moved.
        {"rewritten in place, same size, times kept", anHourLater,
         [&] {
             struct stat st {};
             ASSERT_EQ(::stat(ini.c_str(), &st), 0);
             inPlace(u"[S]\r\nk=new\r\nother=1\r\n");
             setTimes(st.st_mtim.tv_sec);
         },
         u"new", 1},
        {"touched to another time", anHourLater, [&] { setTimes(1'000'000'000); }, u"old", 1},
        // Same size at once: the times may not have moved; the bytes have.
        {"rewritten in place, same size, at once", nullptr,
         [&] { inPlace(u"[S]\r\nk=NEW\r\nother=1\r\n"); }, u"NEW", 1},
        {"removed", anHourLater, [this] { std::filesystem::remove(ini); }, u"gone", 0},
        {"unchanged", anHourLater, [] {}, u"old", 0},
        {"unchanged, just written", nullptr, [] {}, u"old", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setProfileClockFunction(c.clock);
        putFileBytes(ini, utf16File(u"[S]\r\nk=old\r\nother=1\r\n"));
        ASSERT_EQ(store.getString(u"S", u"k"), u"old");

        c.change();
        const size_t before = profileFileCounts().parses;
        for (int n = 0; n < 10; ++n) {
            EXPECT_EQ(store.getString(u"S", u"k", u"gone"), c.seen);
            EXPECT_EQ(ProfileStore(ini).getString(u"S", u"k", u"gone"), c.seen);
            EXPECT_EQ(store.getString(u"S", u"other", u"gone"),
                      c.seen == u"gone" || c.seen == u"theirs" || c.seen == u"longer value"
                          ? u"gone"
                          : u"1");
        }
        EXPECT_EQ(profileFileCounts().parses - before, c.parses);
        setProfileClockFunction(nullptr);
    }
}

TEST(ApplicationProfile, LivesInTheSettingsFolder)
{
    ScratchFolder dir;
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(settingsFolder(), dir.path() / ".config" / "Tessmarline");
    {
        ProfileStore app = applicationProfile();
        EXPECT_EQ(app.path(), dir.path() / ".config" / "Tessmarline" / "Tessmarline.ini");
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / ".config" / "Tessmarline"));
        ASSERT_TRUE(app.writeString(u"Settings", u"AppLook", u"3"));
        EXPECT_EQ(applicationProfile().getInt(u"settings", u"applook", 0), 3);
    }
    auto injected = dir / "injected";
    setSettingsFolder(injected);
    EXPECT_EQ(settingsFolder(), injected);
    EXPECT_EQ(applicationProfile().path(), injected / "Tessmarline.ini");
    setSettingsFolder({});
    EXPECT_EQ(settingsFolder(), dir.path() / ".config" / "Tessmarline");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace
