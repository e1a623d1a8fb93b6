// The process's own peak resident set, read where the kernel keeps it
// (getrusage's would carry a parent's over into a child started from it).
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The process's peak resident set so far, in MB.
inline double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    std::abort();
}
