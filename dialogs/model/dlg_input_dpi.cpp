#include "dialogs/model/dlg_input_dpi.h"

#include "dialogs/model/jx_ddx.h"

void CDlgInputDPI::DoDataExchange(DataExchange& dx)
{
    // What is no number reads as -1, out of range.
    if (!DDX_RangeDouble(dx, "dpi", dpi, kMinDpi, kMaxDpi, -1, 1) && dx.Saving())
        dx.Fail(); // the field has said why
}

bool CDlgInputDPI::OnOK()
{
    for (size_t i = 0; i < kEntries.size(); ++i)
        if (dpi == kEntries[i])
            lastEntry_ = int32_t(i);
    return true;
}
