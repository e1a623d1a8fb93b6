/*
 * Shows the first selected circle in display units and writes the ticked fields to the selected
 * circles. DoDataExchange fills the page's numbers, and OnApply converts them back to sheet units.
 */
#include "dialogs/model/prop_page_circ.h"

#include "entities/circle.h"

void CDlgPropCirc::OnInitDialog()
{
    // The selection must not be empty, as front() is taken untested.
    if (const auto* circle = dynamic_cast<const CKRVCircle*>(Sheet().entities.front())) {
        ShowPoint(circle->centre, centreX, centreY);
        radius = Sheet().Site().LengthToDisplay(circle->radius);
    }
    applyCentreX = applyCentreY = applyRadius = PropShown{};
}

void CDlgPropCirc::DoDataExchange(DataExchange& dx)
{
    PointFields(dx, "centre", centreX, centreY, applyCentreX, applyCentreY);
    LengthField(dx, "radius", radius, applyRadius);
}

bool CDlgPropCirc::Applies() const
{
    return applyCentreX.value || applyCentreY.value || applyRadius.value;
}

int CDlgPropCirc::OnApply()
{
    if (!Applies())
        return 0;
    // Converted once, before the loop: the same centre and radius serve every circle.
    const tagDVT2D centre = Sheet().DisplayToSheet({centreX, centreY});
    const double mm = Sheet().Site().DisplayToLength(radius);
    for (CKRsVt* entity : Sheet().entities) {
        auto* circle = dynamic_cast<CKRVCircle*>(entity);
        if (!circle)
            continue;
        // The boxes go along, so X and Y are chosen separately.
        ApplyPoint(circle->centre, centre, applyCentreX, applyCentreY);
        if (applyRadius.value)
            circle->radius = mm;
    }
    return 1;
}
