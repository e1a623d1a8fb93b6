/*
 * Exchanges one bounded number with its field and turns three button names into ending codes. The
 * upper bound is computed from the default resolution at each exchange, so it follows that option.
 */
#include "dialogs/model/dlg_param.h"

#include <limits>

#include "dialogs/model/jx_ddx.h"
#include "environment/option_values.h"
#include "geometry/units.h"

double CDlgParam::Upper()
{
    double pixel = 0, most = 0;
    CalcPixelSize(pixel, most, Options().DefaultDpi);
    return most;
}

void CDlgParam::DoDataExchange(DataExchange& dx)
{
    // The result counts only while saving; filling the field never fails the exchange.
    if (!DDX_RangeDouble(dx, "value", value, 0, Upper(), std::numeric_limits<double>::max(), 1) &&
        dx.Saving())
        dx.Fail(); // the field has said why
}

bool CDlgParam::ButtonTakesFields(std::string_view button) const
{
    return button == "influencePoints" || button == "releaseInfluence" ||
           button == "selectElements";
}

int CDlgParam::OnButton(std::string_view button)
{
    if (button == "influencePoints")
        return kInfluencePointsCode;
    if (button == "releaseInfluence")
        return kReleaseInfluenceCode;
    if (button == "selectElements")
        return kSelectElementsCode;
    return kKeepOpen;
}
