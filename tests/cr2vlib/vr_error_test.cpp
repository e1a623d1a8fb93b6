/*
 * Sends entries through LogToolboxError and Err_Rtn and checks what comes out: the log file's
 * text, the console, the throw hook and the status of a trapped run. The fixture supplies the
 * scratch folder and logText(), and lines() cuts that text up so that an entry can be checked as a
 * header line, a message line and perhaps dump lines. The throw hook and the last fatal code
 * outlive a call, so a test that installs its own hook keeps the one it replaced and puts it back
 * at the end.
 */
#include "vr_fixture.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// std::getline yields no empty last line after a closing newline, so an entry of header and
// message counts as two lines. Empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// asctime's 24 characters: "Sun Sep 16 01:03:52 1973".
bool isAsctimeStamp(const std::string& s)
{
    // A and a stand for an upper and a lower case letter, 9 for a digit, and _ for the first place
    // of the day, which asctime pads with a space ("Sep  6"). Other characters, the blanks and
    // colons, must match themselves.
    const std::string shape = "Aaa Aaa _9 99:99:99 9999";
    if (s.size() != shape.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        // The is... functions are undefined for negative values, which a plain char may hold,
        // hence the unsigned copy.
        const auto c = static_cast<unsigned char>(s[i]);
        const bool ok = shape[i] == 'A'   ? std::isupper(c) != 0
                        : shape[i] == 'a' ? std::islower(c) != 0
                        : shape[i] == '9' ? std::isdigit(c) != 0
                        : shape[i] == '_' ? (c == ' ' || std::isdigit(c) != 0)
                                          : c == static_cast<unsigned char>(shape[i]);
        if (!ok)
            return false;
    }
    return true;
}

using VrErrorLog = VrTest;

TEST_F(VrErrorLog, WarningWritesDatedHeaderAndMessageAndReturns)
{
    LogToolboxError("demo.c", 12, VR_LOG_WARNING, VR_CODE_LOGIC, "something odd", nullptr, 0);
    const auto text = lines(logText());
    ASSERT_EQ(text.size(), 2u);
    // Guards substr(24) below, which throws when the line is shorter than that.
    ASSERT_GE(text[0].size(), 24u);
    EXPECT_TRUE(isAsctimeStamp(text[0].substr(0, 24))) << text[0];
    EXPECT_EQ(text[0].substr(24), " in demo.c, line 12 (warning level)");
    EXPECT_EQ(text[1], "     something odd");
}

TEST_F(VrErrorLog, LevelsBelowTheLogLevelWriteNothing)
{
    // The file must not even be created, so an entry below the level has to be dropped before the
    // log is opened.
    LogToolboxError("demo.c", 1, VR_LOG_INFO, 0, "quiet", nullptr, 0);
    LogToolboxError("demo.c", 1, -1, 0, "quiet", nullptr, 0);
    EXPECT_FALSE(std::filesystem::exists(scratch / VR_ERROR_LOG_NAME));
}

TEST_F(VrErrorLog, LevelNamesAndNullMessage)
{
    struct Case {
        int level;
        const char* name;
    };
    const Case cases[] = {
        {2, "advisory"}, {3, "warning"}, {5, "error"}, {6, "fatal error"}, {9, "fatal error"}};
    // With a hook that does nothing, the calls at the higher levels come back and the loop gets
    // through the whole table.
    const ToolboxThrowHook previous =
        SetToolboxThrowHook([](int, const char*, const void*, long) {});
    for (const Case& c : cases)
        LogToolboxError("f.c", 3, c.level, 7, nullptr, nullptr, 0);
    (void)SetToolboxThrowHook(previous); // the test's own hook goes again
    const auto text = lines(logText());
    // Two lines an entry: case i has its header at 2i and its message at 2i + 1, so the "error"
    // case (i = 2) is at 4 and 5.
    ASSERT_EQ(text.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The opening parenthesis is part of the pattern; without it "error level)" would also be
        // found in "fatal error level)".
        EXPECT_NE(text[2 * i].find(std::string("line 3 (") + cases[i].name + " level)"),
                  std::string::npos)
            << text[2 * i];
        EXPECT_EQ(text[2 * i + 1], "     Unspecified error");
    }
}

// The dump of `length` bytes as the log should show it, built from the
// bytes by hand: words in memory order (little-endian), missing bytes of a
// last partial word zero, eight words to a line, at most 4096 bytes.
std::vector<std::string> dumpModel(const std::vector<uint8_t>& bytes)
{
    const size_t n = std::min<size_t>(bytes.size(), 4096);
    std::vector<std::string> out;
    std::string line;
    size_t words = 0;
    // The bytes 1, 2, 3, 4, 5 give the words 04030201 and 00000005. The blank after a word stays,
    // also at the end of a line, since the comparison is exact.
    for (size_t i = 0; i < n; i += 4) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4 && i + k < n; ++k)
            w |= static_cast<uint32_t>(bytes[i + k]) << (8 * k);
        if (words % 8 == 0)
            line = "     ";
        char text[16];
        std::snprintf(text, sizeof text, "%08x ", w);
        line += text;
        if (++words % 8 == 0) {
            out.push_back(line);
            line.clear();
        }
    }
    // A line is cleared once it is full, so 32 bytes give one line and no empty second one, while
    // 33 bytes leave a ninth word to be added here.
    if (!line.empty())
        out.push_back(line);
    return out;
}

TEST_F(VrErrorLog, DumpMatchesTheBytesAndNeverReadsBeyondThem)
{
    // One and five bytes end in a partial word, 32 fill one line exactly, 33 start a second line,
    // and 10000 exceed the 4096 byte limit.
    for (size_t length : {size_t(1), size_t(5), size_t(32), size_t(33), size_t(10000)}) {
        SCOPED_TRACE(length);
        std::filesystem::remove(scratch / VR_ERROR_LOG_NAME);
        // A heap block of exactly `length` bytes: a read past it is caught.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
        std::vector<uint8_t> copy(length);
        // As 37 is odd, 256 bytes in a row all differ, so a misplaced byte shows. The first four
        // are 0b, 30, 55, 7a, logged as 7a55300b.
        for (size_t i = 0; i < length; ++i)
            copy[i] = bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        LogToolboxError("d.c", 1, VR_LOG_WARNING, 0, "dump", bytes.get(),
                        static_cast<long>(length));
        auto text = lines(logText());
        ASSERT_GE(text.size(), 2u);
        text.erase(text.begin(), text.begin() + 2);
        EXPECT_EQ(text, dumpModel(copy));
    }
    // By hand: 5 bytes are two words on one line; 10000 bytes
    // are 1024 words on 128 lines.
    EXPECT_EQ(dumpModel(std::vector<uint8_t>(5)).size(), 1u);
    EXPECT_EQ(dumpModel(std::vector<uint8_t>(10000)).size(), 128u);
}

TEST_F(VrErrorLog, LogIsCappedByStartingAnew)
{
    // An entry here takes about 105 bytes, so twenty of them pass the cap several times. The 200
    // bytes of slack below allow for a file that goes over the cap by its last entry.
    vrSetErrorLogCap(300);
    for (int i = 0; i < 20; ++i)
        LogToolboxError("cap.c", i, VR_LOG_WARNING, 0, "a message of some length to fill the log",
                        nullptr, 0);
    const auto size = std::filesystem::file_size(scratch / VR_ERROR_LOG_NAME);
    EXPECT_LT(size, 300u + 200u);
    EXPECT_TRUE(std::filesystem::exists(scratch / "osr.err.old"));
    EXPECT_LT(std::filesystem::file_size(scratch / "osr.err.old"), 300u + 200u);
    // The newest entry is in the current file.
    EXPECT_NE(logText().find("line 19 (warning level)"), std::string::npos);
}

TEST_F(VrErrorLog, DefaultFolderIsTheStateFolderNotTheCurrentOne)
{
    vrSetErrorLogFolder({});
    const std::filesystem::path path = vrErrorLogPath();
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), VR_ERROR_LOG_NAME);
    EXPECT_NE(path.parent_path(), std::filesystem::current_path());
}

TEST_F(VrErrorLog, UnopenableLogWarnsOnceOnTheConsole)
{
    // A folder below a plain file can never be created.
    std::ofstream(scratch / "plain") << "x";
    vrSetErrorLogFolder(scratch / "plain" / "logs");
    ::testing::internal::CaptureStderr();
    // Both calls fail to open the log and must still return; the text expected below holds the
    // warning a single time.
    LogToolboxError("w.c", 1, VR_LOG_WARNING, 0, "first", nullptr, 0);
    LogToolboxError("w.c", 2, VR_LOG_WARNING, 0, "second", nullptr, 0);
    const std::string console = ::testing::internal::GetCapturedStderr();
    const std::string expected = "OSRerror: Error log file " +
                                 (scratch / "plain" / "logs" / "osr.err").string() +
                                 " cannot be opened.\n";
    // Once per process: this is the only test that fails to open the log.
    EXPECT_EQ(console, expected);
}

struct HookCall {
    int level = -1;
    std::string message;
    const void* dump = nullptr;
    long length = 0;
    int calls = 0;
};
// A lambda must capture nothing to become a plain function pointer, so the hook records its call
// in this global. The test resets it first, as values of an earlier run would remain.
HookCall gHookCall;

TEST_F(VrErrorLog, SevereLevelsReachTheThrowHookWithTheirCode)
{
    gHookCall = {};
    const ToolboxThrowHook previous =
        SetToolboxThrowHook([](int level, const char* message, const void* dump, long length) {
            gHookCall.level = level;
            // The text is copied into a string, while the dump is kept as a pointer, since the
            // test compares just its address.
            gHookCall.message = message;
            gHookCall.dump = dump;
            gHookCall.length = length;
            ++gHookCall.calls;
        });
    const int data = 42;
    LogToolboxError("h.c", 1, VR_LOG_WARNING, 9, "not severe", nullptr, 0);
    EXPECT_EQ(gHookCall.calls, 0);
    LogToolboxError("h.c", 2, VR_LOG_SEVERE_WARNING, 9, "severe", &data, 4);
    EXPECT_EQ(gHookCall.calls, 1);
    EXPECT_EQ(gHookCall.level, VR_LOG_SEVERE_WARNING);
    EXPECT_EQ(gHookCall.message, "severe");
    EXPECT_EQ(gHookCall.dump, &data);
    EXPECT_EQ(gHookCall.length, 4);
    // The hook's arguments do not include the code, so it has to be fetched separately.
    EXPECT_EQ(vrLastFatalCode(), 9);
    (void)SetToolboxThrowHook(previous); // the test's own hook goes again
}

TEST_F(VrErrorLog, TrapReturnsTheStatusAndTheProcessGoesOn)
{
    struct Case {
        const char* name;
        void (*fail)();
        int status;
    };
    const Case cases[] = {
        {"internal error", [] { Err_Rtn("Error: something broke", 0x1003A); }, VR_STATUS_FATAL},
        {"out of memory",
         [] {
             LogToolboxError("m.c", 5, VR_LOG_FATAL, VR_CODE_NO_MEMORY, "no memory", nullptr, 0);
         },
         VR_STATUS_NO_MEMORY},
        {"logic at level 4",
         [] { LogToolboxError("m.c", 6, VR_LOG_SEVERE_WARNING, VR_CODE_LOGIC, "odd", nullptr, 0); },
         VR_STATUS_FATAL},
        {"run-time allocation", [] { throw std::bad_alloc(); }, VR_STATUS_NO_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int cleaned = 0;
        // Stays false only if the failing call leaves the work by an exception instead of
        // returning into it.
        bool after = false;
        const int status = vrRunTrapped(
            [&] {
                c.fail();
                after = true;
                return VR_STATUS_DONE;
            },
            [&] { ++cleaned; });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(cleaned, 1);
        EXPECT_FALSE(after);
        // The previous hook is back.
        const ToolboxThrowHook current = SetToolboxThrowHook(vrThrowFatal);
        // SetToolboxThrowHook returns the hook it replaces, so passing vrThrowFatal reads the
        // current one, and changes nothing if that is vrThrowFatal already.
        EXPECT_EQ(current, vrThrowFatal);
    }
    // A normal run keeps the work's status and does not clean up.
    int cleaned = 0;
    EXPECT_EQ(vrRunTrapped([] { return VR_STATUS_NOTHING; }, [&] { ++cleaned; }),
              VR_STATUS_NOTHING);
    EXPECT_EQ(cleaned, 0);
    const std::string text = logText();
    // The code passed was 0x1003A; its low 16 bits, 0x3A, are the 58 printed here.
    EXPECT_NE(text.find("in cr2vlib/source/vrerrrtn, line 51 (fatal error level)\n"
                        "     Error: something broke : Internal Error 58\n"),
              std::string::npos)
        << text;
}

TEST_F(VrErrorLog, ErrRtnDoesNotReturnEvenWhenTheHookDoes)
{
    const ToolboxThrowHook previous =
        SetToolboxThrowHook([](int, const char*, const void*, long) {});
    // Cleared only in the handler, so a plain return from Err_Rtn is noticed. As the hook does not
    // throw, the exception has to come from Err_Rtn itself.
    bool returned = true;
    try {
        Err_Rtn("Error: x", 57);
    } catch (const VrFatalError& e) {
        returned = false;
        EXPECT_EQ(e.code, VR_CODE_LOGIC);
    }
    (void)SetToolboxThrowHook(previous); // the test's own hook goes again
    EXPECT_FALSE(returned);
    EXPECT_EQ(vrLastFatalCode(), VR_CODE_LOGIC);
}

} // namespace
