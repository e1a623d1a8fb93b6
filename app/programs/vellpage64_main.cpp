// Vellpage64, the PDF page converter (app/programs/vellpage.h).
#include <cstdio>
#include <string>
#include <vector>

#include "app/programs/vellpage.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const int code = RunVellpage(args, PopplerTools{}, &error);
    // The exit code carries the answer itself, so the reason for a 0 can only go to stderr beside
    // it.
    if (!error.empty())
        std::fprintf(stderr, "Vellpage64: %s\n", error.c_str());
    return code;
}
