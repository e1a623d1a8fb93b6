#include "operations/draw/draw_input.h"

#include "document/doc_frame.h"

int32_t GetPolylineCloseMode()
{
    return documentFrame().OptionListSelection(kOpenClosedList);
}
