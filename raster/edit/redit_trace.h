// Call trace of the raster interpreter: every RasterEdit call written as C
// source text to the file that the environment variable QOVTRACE names, so
// that a run can be read back or replayed.
//
//   reditTrace              called by RasterEdit before the command runs
//   reditTraceText          the lines of one call, without the file
//   reditEscapeName         a file name with its backslashes doubled
//   reditTraceResetForTest  forgets the switched-off and header flags
//
// The variable is read at the first call only: when it is missing then,
// tracing stays off for the life of the process. The file is opened for
// appending, written and closed at every call, so it is complete after
// each one; a file that cannot be opened skips that call's trace only.
// Each line is one C statement; tracing never changes a command's result.
#pragma once

#include <cstdint>
#include <string>

void reditTrace(int32_t command, const void* handle);
std::string reditTraceText(int32_t command, const void* handle);
std::string reditEscapeName(const char* name);
void reditTraceResetForTest();
