/*
 * Gathers string, font and height from the selected texts and writes back the parts whose box is
 * on. The first text is the reference; strings or heights that differ from it raise a flag that
 * empties the field. Boxes are turned on by typing during a saving exchange or by OK in the font
 * and multi-line dialogs. OnApply then updates each text and measures it again, in that order,
 * because the width depends on all three parts.
 */
#include "dialogs/model/prop_page_text.h"

#include <algorithm>
#include <cmath>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_mtxt_lead.h"
#include "dialogs/model/text_settings.h"
#include "entities/draw/font_table.h"
#include "entities/text.h"

namespace {

// Device units of a height in millimetres, halves up.
int32_t DeviceHeight(double unitsPerMm, double heightMm)
{
    // At 4 units per millimetre, 2.6 mm gives 10.4 and so 10 units, while 2.625 mm gives 10.5 and
    // so 11.
    return static_cast<int32_t>(std::trunc(unitsPerMm * heightMm + 0.5));
}

} // namespace

CDlgPropText::CDlgPropText()
    : CDlgPropPageBase("text", u"文字"), size(textSettings().lastTypedSizeMm)
{}

void CDlgPropText::OnInitDialog()
{
    severalStrings = severalSizes = false;
    const CKRVText* first = nullptr;
    for (const CKRsVt* entity : Sheet().entities) {
        const auto* text = dynamic_cast<const CKRVText*>(entity);
        if (!text)
            continue;
        if (!first) {
            first = text;
            continue;
        }
        severalStrings = severalStrings || text->text != first->text;
        severalSizes = severalSizes || text->height != first->height;
    }
    if (first) {
        string = severalStrings ? std::u16string() : ToCrLfLines(first->text);
        size = first->height;
        double unitsPerMm = 0;
        (void)Sheet().Site().MeasuringContext(unitsPerMm);
        // Only the scale is needed here; if it is not positive, 1 stands in, and the height passed
        // on is at least 1 unit.
        if (!(unitsPerMm > 0))
            unitsPerMm = 1;
        (void)MakeLogFont(first->fontIndex, std::max(1, DeviceHeight(unitsPerMm, first->height)),
                          first->dir.x, first->dir.y, font);
    }
    applyString = applySize = applyFont = PropShown{};
}

void CDlgPropText::DoDataExchange(DataExchange& dx)
{
    const std::string field = Field("string");
    applyString.Exchange(dx, field + ".apply", false);
    if (!dx.Saving()) {
        shownString_ = string;
        std::u16string shown = string;
        dx.Text(field, shown);
    } else {
        // Starts as the text last shown, so an exchange that writes nothing counts as no change.
        std::u16string typed = shownString_;
        dx.Text(field, typed);
        if (typed != shownString_) {
            // Both copies move on together; otherwise the next save would take the same text for a
            // new edit and turn the box on again.
            string = shownString_ = typed;
            applyString.value = 1;
        }
    }
    NumberField(dx, "size", size, applySize, 0, kMaxSize, -1);
    if (!dx.Saving() && severalSizes && !applySize.value)
        dx.SetFieldText(Field("size"), u"");
    applyFont.Exchange(dx, Field("font.apply"), false);
}

bool CDlgPropText::ButtonTakesFields(std::string_view button) const
{
    // Both dialogs belong here: the edit button starts from string, which typed text reaches only
    // through a saving exchange.
    return button == Field("font") || button == Field("edit");
}

int CDlgPropText::OnButton(std::string_view button)
{
    if (button == Field("font")) {
        // The height is this page's: the font dialog shows no size.
        TextSettings& settings = textSettings();
        const bool fixed = settings.fixedSize;
        settings.fixedSize = true;
        CDlgFont dialog(font, 0, true);
        const int end = dialogHost().Show(dialog);
        // The settings are shared, so the flag is put back whichever way the dialog ended.
        settings.fixedSize = fixed;
        if (end == kIdOk) {
            font = dialog.font;
            applyFont.value = 1;
        }
    } else if (button == Field("edit")) {
        CDlgMTxtLead dialog(ToSingleLine(string));
        if (dialogHost().Show(dialog) == kIdOk) {
            string = ToCrLfLines(ToSingleLine(dialog.edit));
            applyString.value = 1;
        }
    }
    return CjxDialog::kKeepOpen;
}

bool CDlgPropText::Applies() const
{
    return applyString.value || applySize.value || applyFont.value;
}

int CDlgPropText::OnApply()
{
    if (!Applies())
        return 0;
    double unitsPerMm = 0;
    const std::unique_ptr<DeviceContext> dc = Sheet().Site().MeasuringContext(unitsPerMm);
    const std::u16string stored = ToSingleLine(string);
    // The font table is searched or extended only when the font box is on; the 0 is never written
    // to a text.
    const int32_t fontIndex = applyFont.value ? FindOrAddFont(font) : 0;
    for (CKRsVt* entity : Sheet().entities) {
        auto* text = dynamic_cast<CKRVText*>(entity);
        if (!text)
            continue;
        if (applyString.value)
            text->text = stored;
        if (applyFont.value)
            text->fontIndex = fontIndex;
        if (applySize.value)
            text->height = size;
        // Without a context or a positive scale the old width stays. The measured width is in
        // device units: 90 units at 4 per millimetre store 22.5.
        if (dc && unitsPerMm > 0) {
            DcSize measured{};
            (void)text->MeasureText(*dc, DeviceHeight(unitsPerMm, text->height), measured);
            text->textWidth = measured.cx / unitsPerMm;
        }
    }
    return 1;
}
