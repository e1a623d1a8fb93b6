/*
 * Edits a dimension's text, font and optional fixed height, with the sizes shared through one
 * process-wide DimnTextSizes. The constructor reads the slot of the kind's family; the exchange
 * writes the height back to it, a click on the check writes the switch, and OnOK publishes the
 * height as the current one.
 */
#include "dialogs/model/dlg_in_dimn_text.h"

#include <cmath>
#include <utility>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/display_units.h"
#include "dialogs/model/dlg_ed_dim_txt.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/jx_ddx.h"
#include "environment/option_values.h"

DimnTextSizes& dimnTextSizes()
{
    static DimnTextSizes sizes;
    return sizes;
}

void ResetDimnTextSizes()
{
    dimnTextSizes() = DimnTextSizes{};
}

CDlgInDimnText::CDlgInDimnText(int32_t dimensionKind, bool unitShown, const LogFont& textFont,
                               std::u16string caption)
    : CjxDialog(DialogKind::InDimnText), kind(dimensionKind), showUnit(unitShown), font(textFont),
      title(std::move(caption))
{
    const DimnTextSizes& sizes = dimnTextSizes();
    fixedSize = sizes.fixed[Family()];
    height = sizes.sizeMm[Family()];
}

void CDlgInDimnText::DoDataExchange(DataExchange& dx)
{
    // A refused text ends the exchange here, so the unit, check and height are left as they were.
    if (!DDX_LimitedText(dx, "text", text, kMaxTextLength))
        return;
    std::u16string unit = showUnit ? std::u16string(UnitLabel(Options().DisplayUnit)) : u"";
    dx.Text("unit", unit);
    dx.Check("fixedSize", fixedSize);
    if (!DDX_RangeDouble(dx, "height", height, 0, kMaxHeightMm, -1, 1) || dx.Failed())
        return;
    // Stored here and not in OnOK, so an exchange that gets this far already changes the height
    // the family's next dialog opens with.
    dimnTextSizes().sizeMm[Family()] = height;
}

bool CDlgInDimnText::FieldEnabled(std::string_view field) const
{
    if (field == "height")
        return fixedSize;
    return true;
}

int CDlgInDimnText::OnButton(std::string_view button)
{
    DimnTextSizes& sizes = dimnTextSizes();
    if (button == "fixedSize") {
        sizes.activeFixed = fixedSize;
        sizes.fixed[Family()] = fixedSize;
    } else if (button == "editValue") {
        // The editor works on a copy; text changes only when it returns true.
        std::u16string value = text;
        if (EditDimValueText(value))
            text = std::move(value);
    } else if (button == "font") {
        CDlgFont dialog(font, 0, sizes.activeFixed);
        if (dialogHost().Show(dialog) == kIdOk)
            font = dialog.font;
        // These four fields are reset whether or not the font dialog was accepted.
        font.outPrecision = 0;
        font.clipPrecision = 0;
        font.quality = 1;
        font.pitchAndFamily = 1;
    }
    return kKeepOpen;
}

bool CDlgInDimnText::OnOK()
{
    dimnTextSizes().currentHeightMm = height;
    return true;
}
