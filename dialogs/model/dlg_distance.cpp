/*
 * Moves both spacings through DDX_CalcUInt and has OnOK refuse zero, the one unusable value an
 * unsigned spacing can still hold.
 */
#include "dialogs/model/dlg_distance.h"

#include "dialogs/model/jx_ddx.h"
#include "platform/ui.h"

void CDlgDistance::DoDataExchange(DataExchange& dx)
{
    DDX_CalcUInt(dx, "gridX", gridX);
    DDX_CalcUInt(dx, "gridY", gridY);
}

bool CDlgDistance::OnOK()
{
    if (gridX != 0 && gridY != 0)
        return true;
    (void)ui().messageBox(kPositiveWholeNumber, u"", MessageButtons::Ok, MessageIcon::Warning);
    return false;
}
