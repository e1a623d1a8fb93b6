#include "cr2vlib/vr_raster_status.h"

namespace {
int32_t gLastCode = 0;
const char* gLastMessage = "";
} // namespace

void vrStageFail(int32_t code, const char* message)
{
    gLastCode = code;
    gLastMessage = message;
    LogToolboxError(__FILE__, __LINE__, VR_LOG_FATAL, code, message, nullptr, 0);
    // A hook that returns must not let the stage go on.
    throw VrFatalError(VR_LOG_FATAL, code);
}

int32_t vrStageLastCode()
{
    return gLastCode;
}

const char* vrStageLastMessage()
{
    return gLastMessage;
}

void vrStageClear()
{
    gLastCode = 0;
    gLastMessage = "";
}
