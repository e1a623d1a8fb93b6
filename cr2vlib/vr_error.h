// Error log, throw hook and internal error exit of the vectorizer and the
// page cleaning.
//
//   LogToolboxError        dated entry in the error log; hands severe levels
//                          to the throw hook
//   SetToolboxThrowHook    installs a throw hook, returns the previous one
//   Err_Rtn                internal error exit of the vector database
//   vrSetErrorLogFolder    folder of the error log (the program's state
//                          folder, given at start-up)
//   vrErrorLogPath         the log file in use
//   vrSetErrorLogCap       size at which the log is rotated
//   vrLastFatalCode        code of the latest entry at the throw level
//   vrRunTrapped           runs a conversion under the trap of an entry point
//
// A fatal error never ends the process and never jumps across C++ frames:
// the default throw hook throws VrFatalError, which unwinds through the
// record operations to the public entry that called vrRunTrapped; the entry
// frees its work state and returns its failure status. Processor signals are
// not caught: resuming after one would continue in a corrupted state.
//
// The log lives in the program's state folder, never in the current folder
// (which may be a drawing folder or not writable). When it reaches its cap
// it is renamed to "osr.err.old" (replacing an older one) and started anew,
// so at most two capped files exist.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <new>

// Severity levels.
constexpr int VR_LOG_DEBUG = 0;
constexpr int VR_LOG_INFO = 1;
constexpr int VR_LOG_ADVISORY = 2;
constexpr int VR_LOG_WARNING = 3;
constexpr int VR_LOG_SEVERE_WARNING = 4;
constexpr int VR_LOG_ERROR = 5;
constexpr int VR_LOG_FATAL = 6;

// Codes passed by the callers.
constexpr int VR_CODE_ILLEGAL_RASTER = 2;
constexpr int VR_CODE_NO_MEMORY = 6;
constexpr int VR_CODE_LOGIC = 7;

// Status of the conversion entries.
constexpr int VR_STATUS_DONE = 0;
constexpr int VR_STATUS_NOTHING = 20;
constexpr int VR_STATUS_FATAL = 24;
constexpr int VR_STATUS_NO_MEMORY = 27;

constexpr const char* VR_ERROR_LOG_NAME = "osr.err";
constexpr uint64_t VR_ERROR_LOG_DEFAULT_CAP = 1024 * 1024;
// The dump of one entry covers at most this many bytes.
constexpr long VR_ERROR_DUMP_LIMIT = 4096;

using ToolboxThrowHook = void (*)(int level, const char* message, const void* dump,
                                  long dumpLength);

// What the default throw hook throws.
struct VrFatalError : std::exception {
    int level;
    int code;
    VrFatalError(int level_, int code_) : level(level_), code(code_) {}
    const char* what() const noexcept override { return "vectorizer fatal error"; }
};

void LogToolboxError(const char* sourceFile, long line, int level, int code, const char* message,
                     const void* dump, long dumpLength);
ToolboxThrowHook SetToolboxThrowHook(ToolboxThrowHook hook);
// The hook that throws VrFatalError; installed at start and by every trap.
void vrThrowFatal(int level, const char* message, const void* dump, long dumpLength);

[[noreturn]] void Err_Rtn(const char* message, int code);

void vrSetErrorLogFolder(const std::filesystem::path& folder);
std::filesystem::path vrErrorLogPath();
void vrSetErrorLogCap(uint64_t bytes);
int vrLastFatalCode();
void vrSetLastFatalCode(int code);

// Runs `work` (returning the entry's status) with the throwing hook in
// place and the last fatal code cleared. On a fatal error `cleanup` runs and
// the result is `noMemoryStatus` when the error was out of memory (code 6,
// or an allocation the C++ run time refused), else `fatalStatus`. The
// previous hook is back in place on every way out.
template <typename Work, typename Cleanup>
int vrRunTrapped(Work&& work, Cleanup&& cleanup, int fatalStatus = VR_STATUS_FATAL,
                 int noMemoryStatus = VR_STATUS_NO_MEMORY)
{
    struct HookScope {
        ToolboxThrowHook previous = SetToolboxThrowHook(vrThrowFatal);
        ~HookScope() { (void)SetToolboxThrowHook(previous); }
    } scope;
    vrSetLastFatalCode(0);
    int status;
    try {
        status = work();
    } catch (const VrFatalError&) {
        status = vrLastFatalCode() == VR_CODE_NO_MEMORY ? noMemoryStatus : fatalStatus;
        cleanup();
    } catch (const std::bad_alloc&) {
        status = noMemoryStatus;
        cleanup();
    }
    return status;
}
