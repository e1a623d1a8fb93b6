// Selection kinds, modes and picks. Not part of this build yet: every
// command of the family answers REDIT_E_UNAVAILABLE, so that a caller
// never takes a pick that did not happen for one that did. The routines
// that finish a selection (prepare, exchange back, merge back) are shared
// with the other families in redit_selection.cpp.
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"

int32_t reditCmdPickKind(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdAdd(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdRemove(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdSpeckle(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdSpeckEnd(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdPick(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdAll(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdPrevious(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdUnpick(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdCancel(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdClear(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdApply(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdMerge(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}

int32_t reditCmdTextPick(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
