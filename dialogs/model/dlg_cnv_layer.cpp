/*
 * Edits sixteen width and colour pairs on copies, so the caller's settings stay as they were until
 * OnOK accepts the whole table. The settings are held by pointer and must outlive the dialog.
 * CNVUNIT is read again for the bounds and the write-back, so it must not change while the dialog
 * is open.
 */
#include "dialogs/model/dlg_cnv_layer.h"

#include "environment/dialog_helpers.h"
#include "platform/ui.h"

CDlgCnvLayer::CDlgCnvLayer(CnvSettings& settings, double defaultDpi)
    : CjxDialog(DialogKind::CnvLayer), settings_(&settings), defaultDpi_(defaultDpi)
{
    for (size_t n = 0; n < widths.size(); ++n) {
        widths[n] = CnvPixelsToUnit(settings.LAYERWIDTH[n], settings.CNVUNIT, settings.dpi);
        colours[n] = settings.LAYERCOL[n];
    }
    sepArc = settings.SEPARC != 0;
    sepArrow = settings.SEPARROW != 0;
}

double CDlgCnvLayer::MinWidth() const
{
    return CnvPixelsToUnit(1, settings_->CNVUNIT, defaultDpi_);
}

double CDlgCnvLayer::MaxWidth() const
{
    return CnvPixelsToUnit(kCnvMaxPixels, settings_->CNVUNIT, defaultDpi_);
}

void CDlgCnvLayer::DoDataExchange(DataExchange& dx)
{
    // Each width is taken as typed; OnOK checks the table as a whole, so
    // that the field at fault gets the focus.
    for (size_t n = 0; n < widths.size(); ++n) {
        dx.Number(WidthField(n), widths[n]);
        dx.RangeInt(ColourField(n), colours[n], 0, 6);
    }
    dx.Check("sepArc", sepArc);
    dx.Check("sepArrow", sepArrow);
}

bool CDlgCnvLayer::FieldEnabled(std::string_view field) const
{
    return field != "sepArc" && field != "sepArrow"; // kept, never offered
}

bool CDlgCnvLayer::OnOK()
{
    const double maximum = MaxWidth();
    double low = MinWidth();
    for (size_t n = 0; n < widths.size(); ++n) {
        // Written as a negated test so that a NaN, which fails both comparisons, is refused too.
        if (!(widths[n] >= low && widths[n] <= maximum)) {
            focusField = WidthField(n);
            refusal = RangeMessage(low, maximum);
            (void)ui().messageBox(refusal, u"", MessageButtons::Ok, MessageIcon::Warning);
            return false;
        }
        // The accepted width becomes the next lower bound. Equal neighbours pass, but 0.2, 0.5,
        // 0.3 stops at the third width with a range starting at 0.5.
        low = widths[n];
    }
    focusField.clear();
    refusal.clear();
    for (size_t n = 0; n < widths.size(); ++n) {
        settings_->LAYERWIDTH[n] = CnvUnitToPixels(widths[n], settings_->CNVUNIT, settings_->dpi);
        settings_->LAYERCOL[n] = colours[n];
    }
    settings_->SEPARC = sepArc ? 1 : 0;
    settings_->SEPARROW = sepArrow ? 1 : 0;
    return true;
}
