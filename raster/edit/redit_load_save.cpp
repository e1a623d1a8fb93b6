#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"

int32_t reditCmdLoad(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
int32_t reditCmdSave(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
int32_t reditCmdCut(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
int32_t reditCmdPaste(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
int32_t reditCmdScaleSelection(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
int32_t reditCmdSaveSelection(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
int32_t reditCmdZoomSelection(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
