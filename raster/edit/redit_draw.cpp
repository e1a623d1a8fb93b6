// Drawing into the image or the scaled selection. Not part of this build
// yet: the commands of the family answer REDIT_E_UNAVAILABLE.
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"

int32_t reditCmdBeginRasterize(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdEndRasterize(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
