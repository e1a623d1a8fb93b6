/*
 * Both functions work on a local value and write the caller's radius only after it has passed the
 * check.
 */
#include "operations/draw/radius_input.h"

#include "dialogs/model/dlg_input_length.h"
#include "dialogs/model/jx_dialog.h"
#include "document/doc_frame.h"
#include "operations/operate.h"

int InputRadiusDialog(double& radius)
{
    CDlgInputRad dialog;
    dialog.SetRadius(radius);
    if (dialog.DoModal() != kIdOk)
        return 2;
    const double mm = dialog.RadiusMm();
    if (!(mm > 0))
        return 2;
    radius = mm;
    return 1;
}

int ReadKeyInRadius(VCKOperate& op, double& radius)
{
    double value = 0;
    int code = op.ReadKeyInValue(value, 1);
    // Tested only when reading succeeded, so an earlier error code survives; the negated range
    // also turns NaN into 4.
    if (code == 0 && !(value >= kRadiusKeyInMin && value <= kRadiusKeyInMax))
        code = 4;
    if (code != 0) {
        (void)documentFrame().ShowInputError(code);
        return code;
    }
    radius = value;
    return 0;
}
