// Error log and internal error exit; see vr_error.h.
#include "cr2vlib/vr_error.h"

#include "platform/environment.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

namespace {

// Errors enter through one function that filters them by level, appends a dated entry to the log
// file, and hands the severe ones to a replaceable hook which by default throws. An entry goes to
// disk before the hook runs, because the hook may unwind the stack. The hook's signature carries
// no error code, so the code travels through a module global set just before the call. Hook, code,
// folder, cap and the console flag are plain globals without locking.
constexpr int kLogLevel = VR_LOG_ADVISORY;
constexpr int kReportLevel = VR_LOG_SEVERE_WARNING;
constexpr int kThrowLevel = VR_LOG_SEVERE_WARNING;
constexpr const char* kLogPrefix = "osr";

// Indexed by level, so the order must follow the VR_LOG_ values from 0 to 6.
const char* const kLevelNames[] = {"debug",          "info",  "advisory",   "warning",
                                   "severe warning", "error", "fatal error"};

// Never null: the setter puts the default in place of a null hook, so the call needs no check.
ToolboxThrowHook gThrowHook = vrThrowFatal;
int gLastFatalCode = 0;
bool gConsoleWarned = false;
uint64_t gLogCap = VR_ERROR_LOG_DEFAULT_CAP;
std::filesystem::path gLogFolder;

// $XDG_STATE_HOME/tessmarline, else ~/.local/state/tessmarline; the
// temporary folder when neither is known.
std::filesystem::path defaultLogFolder()
{
    // A relative value is passed over, since it would place the log relative to the current
    // folder.
    const auto state = environmentValue("XDG_STATE_HOME");
    if (state && !state->empty() && std::filesystem::path(*state).is_absolute())
        return std::filesystem::path(*state) / "tessmarline";
    const auto home = environmentValue("HOME");
    if (home && !home->empty())
        return std::filesystem::path(*home) / ".local" / "state" / "tessmarline";
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return (error ? std::filesystem::path("/tmp") : temporary) / "tessmarline";
}

// Renames a log that has reached the cap, so the next entry starts a new one.
void rotateIfFull(const std::filesystem::path& path)
{
    std::error_code error;
    // A log that does not exist yet sets the error and leaves nothing to rotate. The size is
    // tested before the write, so the last entry can carry a file past the cap.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < gLogCap)
        return;
    std::filesystem::path old = path;
    old += ".old";
    // If the rename fails, the full log is deleted, entries and all, so that it cannot keep
    // growing.
    std::filesystem::rename(path, old, error);
    if (error)
        std::filesystem::remove(path, error);
}

// The dump as 32-bit words in memory order, eight to a line; a last partial
// word takes only the bytes given, the rest of it reads as zero.
void writeDump(FILE* file, const void* dump, long dumpLength)
{
    const long bytes =
        dumpLength < 0 ? 0 : (dumpLength > VR_ERROR_DUMP_LIMIT ? VR_ERROR_DUMP_LIMIT : dumpLength);
    // Rounds up to whole words: 10 bytes give 3 words, the last filled from 2 bytes.
    const long words = (bytes + 3) / 4;
    const auto* source = static_cast<const unsigned char*>(dump);
    for (long i = 0; i < words; ++i) {
        if (i % 8 == 0)
            std::fputs("     ", file);
        uint32_t word = 0;
        const long offset = i * 4;
        const long take = bytes - offset < 4 ? bytes - offset : 4;
        // Copying bytes avoids reading past the dump's end and puts no alignment demand on the
        // source.
        std::memcpy(&word, source + offset, static_cast<size_t>(take));
        std::fprintf(file, "%08lx ", static_cast<unsigned long>(word));
        if (i % 8 == 7 || i + 1 == words)
            std::fputc('\n', file);
    }
}

void writeEntry(const char* sourceFile, long line, int level, const char* message, const void* dump,
                long dumpLength)
{
    const std::filesystem::path path = vrErrorLogPath();
    std::error_code error;
    // A failure here is not tested; it shows when the file cannot be opened below.
    std::filesystem::create_directories(path.parent_path(), error);
    rotateIfFull(path);
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        // Only the first failure reaches the console; later entries are dropped silently.
        if (!gConsoleWarned) {
            gConsoleWarned = true;
            std::string prefix = kLogPrefix;
            for (char& c : prefix)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::fprintf(stderr, "%serror: Error log file %s cannot be opened.\n", prefix.c_str(),
                         path.c_str());
        }
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The 24 characters of asctime ("Sun Sep 16 01:03:52 1973"), in English
    // whatever the program's locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char stamp[64] = "";
    std::snprintf(stamp, sizeof stamp, "%s %s %2d %02d:%02d:%02d %d", days[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    // Levels above fatal take the fatal name. There is no lower clamp; the caller's threshold
    // keeps negative levels out.
    const char* levelName = kLevelNames[level > VR_LOG_FATAL ? VR_LOG_FATAL : level];
    std::fprintf(file, "%.24s in %s, line %ld (%s level)\n", stamp, sourceFile ? sourceFile : "",
                 line, levelName);
    std::fprintf(file, "     %s\n", message ? message : "Unspecified error");
    if (dump)
        writeDump(file, dump, dumpLength);
    std::fclose(file);
}

} // namespace

void vrThrowFatal(int level, const char*, const void*, long)
{
    throw VrFatalError(level, gLastFatalCode);
}

void LogToolboxError(const char* sourceFile, long line, int level, int code, const char* message,
                     const void* dump, long dumpLength)
{
    if (level < kLogLevel && level < kReportLevel && level < kThrowLevel)
        return;
    // A warning (3) is logged and the call returns; a severe warning (4) is logged and then goes
    // to the hook.
    if (level >= kLogLevel)
        writeEntry(sourceFile, line, level, message, dump, dumpLength);
    if (level >= kThrowLevel) {
        gLastFatalCode = code;
        gThrowHook(level, message, dump, dumpLength);
    }
}

ToolboxThrowHook SetToolboxThrowHook(ToolboxThrowHook hook)
{
    ToolboxThrowHook previous = gThrowHook;
    gThrowHook = hook ? hook : vrThrowFatal;
    return previous;
}

// The caller's code appears only in the text, cut to its low 16 bits, so -1 prints as 65535. The
// code recorded and thrown is VR_CODE_LOGIC.
void Err_Rtn(const char* message, int code)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s : Internal Error %d", message ? message : "",
                  code & 0xFFFF);
    LogToolboxError("cr2vlib/source/vrerrrtn", 51, VR_LOG_FATAL, VR_CODE_LOGIC, text, nullptr, 0);
    // A hook that returns must not let the caller go on.
    throw VrFatalError(VR_LOG_FATAL, VR_CODE_LOGIC);
}

void vrSetErrorLogFolder(const std::filesystem::path& folder)
{
    gLogFolder = folder;
}

std::filesystem::path vrErrorLogPath()
{
    // Worked out afresh on each call, so a changed folder applies from the next entry.
    return (gLogFolder.empty() ? defaultLogFolder() : gLogFolder) / VR_ERROR_LOG_NAME;
}

void vrSetErrorLogCap(uint64_t bytes)
{
    gLogCap = bytes;
}

int vrLastFatalCode()
{
    return gLastFatalCode;
}

void vrSetLastFatalCode(int code)
{
    gLastFatalCode = code;
}
