/*
 * Holds a corner length in display units while it is edited and turns it back into millimetres on
 * OK. The constructor fills `shown`, DoDataExchange checks it against Lower and Upper, and OnOK
 * derives `lengthMm` from it, so the save must come before OnOK.
 */
#include "dialogs/model/dlg_ang_pros.h"

#include "dialogs/model/jx_ddx.h"

namespace {

constexpr int32_t kPixel = 4;

} // namespace

CDlgAngPros::CDlgAngPros(int32_t mode_, double lengthMm_, int32_t unit, double ratio, double dpi)
    : CjxDialog(DialogKind::AngPros), mode(mode_), shown(0), lengthMm(lengthMm_)
{
    conversion.unit = unit;
    conversion.ratio = ratio;
    conversion.dpiX = conversion.dpiY = dpi > 0 ? dpi : kDefaultDpi;
    conversion.mmPerInch = kMmPerInch;
    // Rounded in the unit first, then set against the scale.
    DisplayConversion unscaled = conversion;
    unscaled.ratio = 1;
    // With 5 mm in inches this gives 0.19685; a ratio of 0.5 then shows 0.3937. The division comes
    // after the rounding, so `shown` itself can have more than six decimals.
    shown = RoundedForDisplay(unscaled.ToDisplay(lengthMm), 6);
    if (unit != kPixel)
        shown /= ratio;
}

double CDlgAngPros::Lower() const
{
    const double dot = conversion.PixelMm();
    return conversion.unit == kPixel ? dot : dot / conversion.ratio;
}

double CDlgAngPros::Upper() const
{
    const double most = 1e6 * conversion.PixelMm() / conversion.ratio;
    return conversion.unit == kPixel ? most : most / conversion.ratio;
}

void CDlgAngPros::DoDataExchange(DataExchange& dx)
{
    dx.Choice("mode", mode);
    // A value out of range fails the exchange only on a save; loading one does not.
    if (!DDX_RangeDouble(dx, "length", shown, Lower(), Upper(), -1, 1) && dx.Saving())
        dx.Fail(); // the field has said why
}

bool CDlgAngPros::OnOK()
{
    // Until this runs, `lengthMm` holds the length passed in, so a cancelled dialog leaves it
    // unchanged.
    lengthMm = RoundedForDisplay(conversion.FromDisplay(shown), 6);
    return true;
}
