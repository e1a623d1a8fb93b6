/*
 * Merges the pen kind and width of the selected sketches into one pair of fields. Loading takes
 * the first sketch as the reference and marks differences, with -1 for the kind and a flag for the
 * width. A saving exchange turns on the box of a changed field, and OnApply writes by those boxes
 * alone.
 */
#include "dialogs/model/prop_page_pensk.h"

#include "entities/pen_sketch.h"

void CDlgPropPenSk::OnInitDialog()
{
    kind = PropShown{};
    severalWidths = false;
    bool first = true;
    for (const CKRsVt* entity : Sheet().entities) {
        const auto* sketch = dynamic_cast<const CKRVPenSketch*>(entity);
        if (!sketch)
            continue;
        if (first) {
            kind.value = sketch->penKind;
            width = sketch->penWidth;
            first = false;
            continue;
        }
        // Kinds 1, 2, 1 end at -1: the second sketch sets it and the third differs from -1 too.
        if (sketch->penKind != kind.value)
            kind.value = -1;
        if (static_cast<double>(sketch->penWidth) != width)
            severalWidths = true;
    }
    applyKind = applyWidth = PropShown{};
}

void CDlgPropPenSk::DoDataExchange(DataExchange& dx)
{
    const int32_t before = kind.value;
    kind.Exchange(dx, Field("kind"), true);
    // The box is exchanged after this, so a box the user switched by hand overrides the one set
    // here.
    if (dx.Saving() && kind.value != before && kind.value >= 0)
        applyKind.value = 1;
    applyKind.Exchange(dx, Field("kind.apply"), false);
    NumberField(dx, "width", width, applyWidth, kMinWidth, kMaxWidth, kMinWidth);
    // Widths that differ show none until one is typed.
    if (!dx.Saving() && severalWidths && !applyWidth.value)
        dx.SetFieldText(Field("width"), u"");
}

bool CDlgPropPenSk::Applies() const
{
    return (applyKind.value && kind.value >= 0) || applyWidth.value;
}

int CDlgPropPenSk::OnApply()
{
    if (!Applies())
        return 0;
    for (CKRsVt* entity : Sheet().entities) {
        auto* sketch = dynamic_cast<CKRVPenSketch*>(entity);
        if (!sketch)
            continue;
        if (applyKind.value && kind.value >= 0)
            sketch->penKind = kind.value;
        if (applyWidth.value)
            sketch->penWidth = static_cast<float>(width);
    }
    return 1;
}
