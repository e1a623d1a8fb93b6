#include "dialogs/model/prop_page_oval.h"

#include <cmath>
#include <numbers>

#include "dialogs/model/prop_page_circ.h"
#include "entities/oval.h"

double PropWrappedDegrees(double degrees)
{
    double d = std::round(degrees * 1000.0) / 1000.0; // std::round is half away from zero
    while (d > 360.0)
        d -= 360.0;
    while (d < -360.0)
        d += 360.0;
    return d;
}

double CDlgPropOval::ShownRotation(double radians)
{
    const double shown = -PropWrappedDegrees(radians * 180.0 / std::numbers::pi);
    return shown < 0 ? shown + 360.0 : shown;
}

void CDlgPropOval::OnInitDialog()
{
    if (const auto* oval = dynamic_cast<const CKRVOval*>(Sheet().entities.front())) {
        const tagDVT2D centre = Sheet().SheetToDisplay(oval->centre);
        centreX = centre.x;
        centreY = centre.y;
        major = Sheet().Site().LengthToDisplay(oval->a);
        minor = Sheet().Site().LengthToDisplay(oval->b);
        rotation = ShownRotation(oval->rot);
    }
    applyCentreX = applyCentreY = applyMajor = applyMinor = applyRotation = PropShown{};
}

void CDlgPropOval::DoDataExchange(DataExchange& dx)
{
    double lower = 0, upper = 0;
    Sheet().Site().CoordinateRange(lower, upper);
    NumberField(dx, "centreX", centreX, applyCentreX, lower, upper, 0);
    NumberField(dx, "centreY", centreY, applyCentreY, lower, upper, 0);
    NumberField(dx, "major", major, applyMajor, kPropLengthMin, kPropLengthMax, -1);
    NumberField(dx, "minor", minor, applyMinor, kPropLengthMin, kPropLengthMax, -1);
    NumberField(dx, "rotation", rotation, applyRotation, -360, 360, -361);
}

bool CDlgPropOval::Applies() const
{
    return applyCentreX.value || applyCentreY.value || applyMajor.value || applyMinor.value ||
           applyRotation.value;
}

int CDlgPropOval::OnApply()
{
    if (!Applies())
        return 0;
    const tagDVT2D centre = Sheet().DisplayToSheet({centreX, centreY});
    const double a = Sheet().Site().DisplayToLength(major);
    const double b = Sheet().Site().DisplayToLength(minor);
    const double rot = -(rotation * std::numbers::pi / 180.0);
    for (CKRsVt* entity : Sheet().entities) {
        auto* oval = dynamic_cast<CKRVOval*>(entity);
        if (!oval)
            continue;
        if (applyCentreX.value)
            oval->centre.x = centre.x;
        if (applyCentreY.value)
            oval->centre.y = centre.y;
        if (applyMajor.value)
            oval->a = a;
        if (applyMinor.value)
            oval->b = b;
        if (applyRotation.value)
            oval->rot = rot;
    }
    return 1;
}
