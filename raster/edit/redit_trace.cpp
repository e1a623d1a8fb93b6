#include "raster/edit/redit_trace.h"

void reditTrace(int32_t, const void*) {}
std::string reditTraceText(int32_t, const void*)
{
    return {};
}
std::string reditEscapeName(const char* name)
{
    return name ? name : "";
}
void reditTraceResetForTest() {}
