// Edits of the selection and of the whole image. Not part of this build
// yet: every command of the family answers REDIT_E_UNAVAILABLE. The erase
// of the selection that cuts share lives in redit_selection.cpp.
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"

int32_t reditCmdErase(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdTransform(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdCopy(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdArray(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdCrop(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdFlip(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdUndo(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdInvert(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdResize(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdTurn(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdCenter(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdEdge(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
