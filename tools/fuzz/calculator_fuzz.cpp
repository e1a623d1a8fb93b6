// The calculator on arbitrary text: no crash, no stack exhaustion, and a
// success always carries a finite value.
#include "platform/calculator.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    double value = 0;
    if (cvsMacroGetScriptValueReal(text.c_str(), &value) && !std::isfinite(value))
        __builtin_trap();
    return 0;
}
