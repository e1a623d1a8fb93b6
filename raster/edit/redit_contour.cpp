// The contour-mode conversion of the selection.
#include "raster/edit/redit_commands.h"

int32_t reditCmdContour(int32_t, void*)
{
    return reditEndWithoutEngine();
}
