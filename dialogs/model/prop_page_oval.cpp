/*
 * Shows the first entity's values when it is an ellipse and writes those whose box is on to every
 * selected ellipse. Loading turns centre, axis lengths and angle into display terms, and the
 * exchange brings typed values and boxes back. OnApply converts once before its loop and writes
 * value by value, so a value whose box is off stays as each ellipse has it.
 */
#include "dialogs/model/prop_page_oval.h"

#include <cmath>
#include <numbers>

#include "dialogs/model/prop_page_circ.h"
#include "entities/oval.h"

double PropWrappedDegrees(double degrees)
{
    double d = std::round(degrees * 1000.0) / 1000.0; // std::round is half away from zero
    // Whole turns come off until the value is in range, and the ends themselves stay: 725 becomes
    // 5, while 360 remains 360.
    while (d > 360.0)
        d -= 360.0;
    while (d < -360.0)
        d += 360.0;
    return d;
}

double CDlgPropOval::ShownRotation(double radians)
{
    // A stored 30 degrees negates to -30 and shows as 330; OnApply then stores -330 degrees in
    // radians, which is the same direction.
    const double shown = -PropWrappedDegrees(radians * 180.0 / std::numbers::pi);
    return shown < 0 ? shown + 360.0 : shown;
}

void CDlgPropOval::OnInitDialog()
{
    if (const auto* oval = dynamic_cast<const CKRVOval*>(Sheet().entities.front())) {
        ShowPoint(oval->centre, centreX, centreY);
        major = Sheet().Site().LengthToDisplay(oval->a);
        minor = Sheet().Site().LengthToDisplay(oval->b);
        rotation = ShownRotation(oval->rot);
    }
    applyCentreX = applyCentreY = applyMajor = applyMinor = applyRotation = PropShown{};
}

void CDlgPropOval::DoDataExchange(DataExchange& dx)
{
    PointFields(dx, "centre", centreX, centreY, applyCentreX, applyCentreY);
    LengthField(dx, "major", major, applyMajor);
    LengthField(dx, "minor", minor, applyMinor);
    AngleField(dx, "rotation", rotation, applyRotation);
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
        ApplyPoint(oval->centre, centre, applyCentreX, applyCentreY);
        if (applyMajor.value)
            oval->a = a;
        if (applyMinor.value)
            oval->b = b;
        if (applyRotation.value)
            oval->rot = rot;
    }
    return 1;
}
