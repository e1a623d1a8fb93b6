// Snapping, measuring, deskew by an angle, scan-line access, warping and
// the redisplay commands. Not part of this build yet: every command of the
// family answers REDIT_E_UNAVAILABLE.
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"

int32_t reditCmdSnap(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdMeasure(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdDeskew(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdGetSline(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdPutSline(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdWarp(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdRedisplay(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
