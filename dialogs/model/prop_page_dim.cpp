/*
 * Passes dimension edits from two buttons to the dimension selection's services. OnButton runs an
 * editor and records its outcome in textBits_ or styleChanged_ with the matching box; OnApply
 * later needs both the record and the box before it calls the services.
 */
#include "dialogs/model/prop_page_dim.h"

#include "dialogs/model/dlg_dim_style.h"
#include "entities/dimensions/dim_selection.h"
#include "entities/draw/face_names.h"
#include "entities/rsvt.h"

void CDlgPropAnnDim::OnInitDialog()
{
    const CKRsVt* first = Sheet().entities.front();
    // Stays null when the first entity is no dimension, which makes both buttons do nothing.
    current_ = first->IsDimension() ? first : nullptr;
    textBits_ = 0;
    styleChanged_ = false;
    applyStyle = applyText = PropShown{};
}

void CDlgPropAnnDim::DoDataExchange(DataExchange& dx)
{
    applyStyle.Exchange(dx, Field("style.apply"), false);
    applyText.Exchange(dx, Field("value.apply"), false);
}

bool CDlgPropAnnDim::ButtonTakesFields(std::string_view button) const
{
    return button == Field("style") || button == Field("value");
}

bool CDlgPropAnnDim::Applies() const
{
    // A box the user ticked without an edit behind it writes nothing.
    return (applyText.value && (textBits_ & 3) != 0) || (applyStyle.value && styleChanged_);
}

int CDlgPropAnnDim::OnButton(std::string_view button)
{
    // Only the dimension selection edits dimensions: with another
    // operation current the buttons do nothing.
    PropDimServices* services = Sheet().Site().DimServices();
    if (!current_ || !services)
        return CjxDialog::kKeepOpen;
    if (button == Field("style")) {
        EditStyle(*services);
    } else if (button == Field("value")) {
        const int bits = services->EditText();
        // Zero means cancelled and leaves the answer of an earlier edit standing; any other answer
        // replaces it.
        if (bits != 0) {
            textBits_ = bits & 3;
            applyText.value = 1;
        }
    }
    return CjxDialog::kKeepOpen;
}

void CDlgPropAnnDim::EditStyle(PropDimServices& services)
{
    DimStyleRecord attr{};
    DimStyleMask attrMask{};
    int32_t direction = 0;
    (void)CollectSelectedDimAttrs(attr, &attrMask, &direction, nullptr); // 0: none selected
    // Called before SetStyle, since this call can refresh the mask that SetStyle is given.
    const CMxStrAttr& text = services.GetPickedDimStyle(&services.TextMask());
    CDlgDimStyle dialog(FontNameList.names);
    dialog.SetStyle(attr, text, attrMask, services.TextMask());
    // The run of the first dimension and of the others choose the labels
    // of the terminator and extension-line rows.
    dialog.orientation = static_cast<uint8_t>(direction);
    dialog.freeSpacing = 1;
    if (dialog.DoModal() != kIdOk)
        return;
    // Has to precede the font copy below, which reads the defaults stored here.
    dialog.StoreDefaults();
    styleChanged_ = true;
    // The cast limits the assignment to the CMxFont part; the other text attributes stay.
    static_cast<CMxFont&>(services.GetPickedDimStyle(nullptr)) = DefaultDimStyle().text;
    applyStyle.value = 1;
}

int CDlgPropAnnDim::OnApply()
{
    PropDimServices* services = Sheet().Site().DimServices();
    if (!Applies() || !services)
        return 0;
    if (applyText.value) {
        // Text edits go out before the style is loaded, because LoadDefaultStyle replaces the
        // records ApplyStyle(1) writes. With both bits and the style set, the calls are ApplyStyle
        // 0, ApplyStyle 1, LoadDefaultStyle, ApplyStyle 1.
        if (textBits_ & 1)
            (void)services->ApplyStyle(0);
        if (textBits_ & 2)
            (void)services->ApplyStyle(1);
    }
    if (applyStyle.value && styleChanged_) {
        const DimStyleDefaults& style = DefaultDimStyle();
        services->LoadDefaultStyle(style.attr, style.text, style.attrMask, style.textMask);
        (void)services->ApplyStyle(1);
    }
    return 1;
}
