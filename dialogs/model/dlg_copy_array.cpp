/*
 * Shows two copy counts and two spacings, and turns the spacings back into mm on OK. The
 * constructor converts from mm once; from then on the fields work on shownX and shownY, and
 * spacingXMm and spacingYMm keep their old values until OnOK.
 */
#include "dialogs/model/dlg_copy_array.h"

#include <limits>

#include "dialogs/model/jx_ddx.h"

CDlgCopyArray::CDlgCopyArray(const DisplayConversion& conversion_, int32_t columns_, int32_t rows_,
                             double spacingXMm_, double spacingYMm_)
    : CjxDialog(DialogKind::CopyArray), conversion(conversion_), columns(columns_), rows(rows_),
      shownX(RoundedForDisplay(conversion_.ToDisplay(spacingXMm_, false), 3)),
      shownY(RoundedForDisplay(conversion_.ToDisplay(spacingYMm_, true), 3)),
      spacingXMm(spacingXMm_), spacingYMm(spacingYMm_)
{}

double CDlgCopyArray::SpacingLimit(bool down) const
{
    // With a pixel of 0.1 mm and a ratio of 2 this gives 1e6 * 0.1 / 2 = 50000.
    return 1e6 * conversion.PixelMm(down) / conversion.ratio;
}

void CDlgCopyArray::DoDataExchange(DataExchange& dx)
{
    // A refused entry keeps the dialog open; the field has said why.
    const auto keep = [&dx](int valid) {
        // Results count only while saving; a range failure during loading does not fail the
        // exchange.
        if (dx.Saving() && !valid)
            dx.Fail();
    };
    keep(DDX_RangeInt(dx, "columns", columns, 1, kMaxCount, -1));
    keep(DDX_RangeInt(dx, "rows", rows, 1, kMaxCount, -1));
    constexpr double kUnreadable = std::numeric_limits<double>::max();
    keep(DDX_RangeDouble(dx, "spacingX", shownX, -SpacingLimit(false), SpacingLimit(false),
                         kUnreadable, 1));
    keep(DDX_RangeDouble(dx, "spacingY", shownY, -SpacingLimit(true), SpacingLimit(true),
                         kUnreadable, 1));
}

bool CDlgCopyArray::OnOK()
{
    // Converts the rounded shown values, so the answer carries their 3 decimals even when nothing
    // was typed.
    spacingXMm = conversion.FromDisplay(shownX, false);
    spacingYMm = conversion.FromDisplay(shownY, true);
    return true;
}
