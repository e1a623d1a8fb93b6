// Page cleaning: deskew, despeckle, page cleaning and text extraction.
#include "raster/edit/redit_commands.h"

int32_t reditCmdClean(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
