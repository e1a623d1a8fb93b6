// Character recognition of the selection, the classifier's training files
// and the word dictionaries.
#include "raster/edit/redit_commands.h"

int32_t reditCmdConvertText(int32_t, void*)
{
    return reditEndWithoutEngine();
}

int32_t reditCmdRecognizer(int32_t, void*)
{
    return REDIT_E_UNAVAILABLE;
}
