#include "dialogs/model/prop_page_circ.h"

#include "entities/circle.h"

void CDlgPropCirc::OnInitDialog()
{
    if (const auto* circle = dynamic_cast<const CKRVCircle*>(Sheet().entities.front())) {
        const tagDVT2D centre = Sheet().SheetToDisplay(circle->centre);
        centreX = centre.x;
        centreY = centre.y;
        radius = Sheet().Site().LengthToDisplay(circle->radius);
    }
    applyCentreX = applyCentreY = applyRadius = PropShown{};
}

void CDlgPropCirc::DoDataExchange(DataExchange& dx)
{
    double lower = 0, upper = 0;
    Sheet().Site().CoordinateRange(lower, upper);
    NumberField(dx, "centreX", centreX, applyCentreX, lower, upper, 0);
    NumberField(dx, "centreY", centreY, applyCentreY, lower, upper, 0);
    NumberField(dx, "radius", radius, applyRadius, kPropLengthMin, kPropLengthMax, -1);
}

bool CDlgPropCirc::Applies() const
{
    return applyCentreX.value || applyCentreY.value || applyRadius.value;
}

int CDlgPropCirc::OnApply()
{
    if (!Applies())
        return 0;
    const tagDVT2D centre = Sheet().DisplayToSheet({centreX, centreY});
    const double mm = Sheet().Site().DisplayToLength(radius);
    for (CKRsVt* entity : Sheet().entities) {
        auto* circle = dynamic_cast<CKRVCircle*>(entity);
        if (!circle)
            continue;
        if (applyCentreX.value)
            circle->centre.x = centre.x;
        if (applyCentreY.value)
            circle->centre.y = centre.y;
        if (applyRadius.value)
            circle->radius = mm;
    }
    return 1;
}
