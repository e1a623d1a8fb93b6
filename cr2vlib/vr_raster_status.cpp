#include "cr2vlib/vr_raster_status.h"

namespace {
int32_t gLastCode = 0;
const char* gLastMessage = "";
} // namespace

void vrStageFail(int32_t code, const char* message)
{
    gLastCode = code;
    gLastMessage = message;
    throw VrStageFailure{code, message};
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
