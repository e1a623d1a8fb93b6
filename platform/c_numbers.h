// Numbers as files, settings and typed values spell them: "." is the
// decimal point whatever locale the process runs in.
//
//   strtodC    strtod in the C locale
//   snprintfC  snprintf in the C locale
//
// Qt's application object takes the locale from the environment
// (setlocale(LC_ALL, "")), and the C library's strtod and printf then read
// and write "1,5" under a German or French locale. These take the C locale
// for the one call (strtod_l; uselocale for the calling thread only), so
// they hold in any process and on any thread.
#pragma once

#include <cstddef>

double strtodC(const char* text, char** end = nullptr);
int snprintfC(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
