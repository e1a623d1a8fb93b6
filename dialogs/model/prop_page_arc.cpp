/*
 * Shows the first selected entity if it is an arc and writes the marked fields back to every arc
 * among the sheet's entities. The fields hold display units and angles as seen, while the arc
 * keeps a centre, a radius and two end points in sheet coordinates, so each angle is derived from
 * a point and turned back into one on applying.
 */
#include "dialogs/model/prop_page_arc.h"

#include <cmath>
#include <numbers>

#include "dialogs/model/prop_page_circ.h"
#include "dialogs/model/prop_page_oval.h"
#include "entities/arc.h"

double PropReducedDegrees(double degrees)
{
    const double d = PropWrappedDegrees(degrees);
    // A negative angle moves up one turn: -90 becomes 270.
    return d < 0 ? d + 360.0 : d;
}

double PropShownAngle(tagDVT2D c, tagDVT2D p)
{
    return PropReducedDegrees(std::atan2(p.y - c.y, p.x - c.x) * 180.0 / std::numbers::pi);
}

void CDlgPropArc::ShownAngles(const CKRVArc& arc, double& s, double& e) const
{
    const tagDVT2D c = Sheet().SheetToDisplay(arc.centre);
    s = PropShownAngle(c, Sheet().SheetToDisplay(arc.start));
    e = PropShownAngle(c, Sheet().SheetToDisplay(arc.end));
}

void CDlgPropArc::OnInitDialog()
{
    if (const auto* arc = dynamic_cast<const CKRVArc*>(Sheet().entities.front())) {
        ShowPoint(arc->centre, centreX, centreY);
        radius = Sheet().Site().LengthToDisplay(arc->radius);
        ShownAngles(*arc, start, end);
    }
    // With no field marked, OnApply changes nothing and returns 0.
    applyCentreX = applyCentreY = applyRadius = applyStart = applyEnd = PropShown{};
}

void CDlgPropArc::DoDataExchange(DataExchange& dx)
{
    PointFields(dx, "centre", centreX, centreY, applyCentreX, applyCentreY);
    LengthField(dx, "radius", radius, applyRadius);
    AngleField(dx, "start", start, applyStart);
    AngleField(dx, "end", end, applyEnd);
}

bool CDlgPropArc::Applies() const
{
    return applyCentreX.value || applyCentreY.value || applyRadius.value || applyStart.value ||
           applyEnd.value;
}

int CDlgPropArc::OnApply()
{
    if (!Applies())
        return 0;
    const tagDVT2D centre = Sheet().DisplayToSheet({centreX, centreY});
    const double mm = Sheet().Site().DisplayToLength(radius);
    const bool moved = applyCentreX.value || applyCentreY.value || applyRadius.value;
    for (CKRsVt* entity : Sheet().entities) {
        auto* arc = dynamic_cast<CKRVArc*>(entity);
        if (!arc)
            continue;
        double s = 0, e = 0;
        // Taken before the centre changes, since the angles are measured from the old one.
        ShownAngles(*arc, s, e);
        ApplyPoint(arc->centre, centre, applyCentreX, applyCentreY);
        if (applyRadius.value)
            arc->radius = mm;
        // The sheet's y runs down: an angle as seen turns the other way.
        const auto onRay = [arc](double degrees) {
            const double a = degrees * std::numbers::pi / 180.0;
            return tagDVT2D{arc->centre.x + arc->radius * std::cos(a),
                            arc->centre.y - arc->radius * std::sin(a)};
        };
        // A new centre or radius moves both ends, so an end whose angle is unmarked is placed
        // again at its old angle. With centre (0, 0), radius 10 and 90 degrees the point is (0,
        // -10).
        if (moved || applyStart.value)
            arc->start = onRay(applyStart.value ? start : s);
        if (moved || applyEnd.value)
            arc->end = onRay(applyEnd.value ? end : e);
    }
    return 1;
}
