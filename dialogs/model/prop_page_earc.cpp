/*
 * Shows an elliptic arc's centre, axes, rotation and end angles, and writes the ticked ones to the
 * selected arcs. Two kinds of angle are in play: the page shows angles as seen, while
 * RelativeAngles measures from the major axis. OnApply notes each arc's relative angles, changes
 * the ellipse, then has PointAtAngle put the end points back on it. That order matters, as the
 * stored end points are the sole record of the angles.
 */
#include "dialogs/model/prop_page_earc.h"

#include <cmath>
#include <numbers>

#include "dialogs/model/prop_page_arc.h"
#include "dialogs/model/prop_page_circ.h"
#include "dialogs/model/prop_page_oval.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/trace/entity_intersections.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Into [0, 360] without rounding.
double WithinTurn(double degrees)
{
    // Both limits stay as they are, so 360 does not become 0; 400 gives 40 and -30 gives 330.
    while (degrees > 360.0)
        degrees -= 360.0;
    while (degrees < 0.0)
        degrees += 360.0;
    return degrees;
}

} // namespace

std::optional<tagDVT2D> CDlgPropEArc::PointAtAngle(const CKRVEarc& arc, double t)
{
    // The sum of both axes is longer than either, so the ray's end lies outside the ellipse.
    const double reach = arc.a + arc.b;
    CKRVLine ray;
    ray.start = arc.centre;
    ray.end = {arc.centre.x + reach * std::cos(t - arc.rot),
               arc.centre.y - reach * std::sin(t - arc.rot)};
    MxPoints found;
    (void)IntersectCurveEntities(ray, arc, found, 0);
    if (found.empty())
        return std::nullopt;
    if (found.size() == 1)
        return found.front();
    // The carrier meets the ellipse twice: the point on the ray's side.
    const tagDVT2D p = found[0], q = found[1];
    // Compares x unless both points share it, as on an upright ray, where y has to decide. With
    // the centre at 0, axes 10 and 5 and a ray to x = 15, the point at -10 fails the test and the
    // one at 10 is returned.
    const bool onX = p.x != q.x;
    const double v = onX ? p.x : p.y;
    const double from = onX ? ray.start.x : ray.start.y, to = onX ? ray.end.x : ray.end.y;
    const bool between = (from < v && v < to) || (to < v && v < from);
    return between ? p : q;
}

void CDlgPropEArc::RelativeAngles(const CKRVEarc& arc, double& s, double& e) const
{
    const tagDVT2D c = Sheet().SheetToDisplay(arc.centre);
    tagDVT2D p = Sheet().SheetToDisplay(arc.start);
    tagDVT2D q = Sheet().SheetToDisplay(arc.end);
    // The stored rotation has the opposite sign of the shown one, so turning by it undoes the
    // tilt: with 30 shown, an end seen at 50 comes out at 20.
    const double h = arc.rot;
    if (h != 0) {
        // Turned back by the rotation as seen (the stored one is y down).
        const auto turn = [c, h](tagDVT2D v) {
            const double dx = v.x - c.x, dy = v.y - c.y;
            return tagDVT2D{c.x + std::cos(h) * dx - std::sin(h) * dy,
                            c.y + std::sin(h) * dx + std::cos(h) * dy};
        };
        p = turn(p);
        q = turn(q);
    }
    s = PropShownAngle(c, p);
    e = PropShownAngle(c, q);
}

void CDlgPropEArc::OnInitDialog()
{
    if (const auto* arc = dynamic_cast<const CKRVEarc*>(Sheet().entities.front())) {
        ShowPoint(arc->centre, centreX, centreY);
        major = Sheet().Site().LengthToDisplay(arc->a);
        minor = Sheet().Site().LengthToDisplay(arc->b);
        rotation = CDlgPropOval::ShownRotation(arc->rot);
        RelativeAngles(*arc, relativeStart, relativeEnd);
        // Needs rotation and the relative angles set above; 350 relative with a rotation of 30
        // makes 380 and shows as 20.
        start = WithinTurn(relativeStart + rotation);
        end = WithinTurn(relativeEnd + rotation);
    }
    applyCentreX = applyCentreY = applyMajor = applyMinor = applyRotation = applyStart = applyEnd =
        PropShown{};
}

void CDlgPropEArc::DoDataExchange(DataExchange& dx)
{
    PointFields(dx, "centre", centreX, centreY, applyCentreX, applyCentreY);
    LengthField(dx, "major", major, applyMajor);
    LengthField(dx, "minor", minor, applyMinor);
    AngleField(dx, "rotation", rotation, applyRotation);
    AngleField(dx, "start", start, applyStart);
    AngleField(dx, "end", end, applyEnd);
}

bool CDlgPropEArc::Applies() const
{
    return applyCentreX.value || applyCentreY.value || applyMajor.value || applyMinor.value ||
           applyRotation.value || applyStart.value || applyEnd.value;
}

int CDlgPropEArc::OnApply()
{
    if (!Applies())
        return 0;
    const tagDVT2D centre = Sheet().DisplayToSheet({centreX, centreY});
    const double a = Sheet().Site().DisplayToLength(major);
    const double b = Sheet().Site().DisplayToLength(minor);
    // Any of these moves the curve itself, so both ends must be placed again even when no angle is
    // ticked.
    const bool reshaped = applyCentreX.value || applyCentreY.value || applyMajor.value ||
                          applyMinor.value || applyRotation.value;
    for (CKRsVt* entity : Sheet().entities) {
        auto* arc = dynamic_cast<CKRVEarc*>(entity);
        if (!arc)
            continue;
        double s = 0, e = 0;
        // Measured before the writes below; afterwards the old end points would be read against
        // the new centre and rotation.
        RelativeAngles(*arc, s, e);
        ApplyPoint(arc->centre, centre, applyCentreX, applyCentreY);
        if (applyMajor.value)
            arc->a = a;
        if (applyMinor.value)
            arc->b = b;
        // From degrees as seen to stored radians: 30 becomes about -0.524.
        if (applyRotation.value)
            arc->rot = -(rotation * kDegree);
        // Without an intersection the end point keeps its old position.
        const auto place = [arc](tagDVT2D& point, double t) {
            if (const std::optional<tagDVT2D> on = PointAtAngle(*arc, t))
                point = *on;
        };
        // PointAtAngle subtracts the rotation. A typed angle is as seen, so adding the rotation
        // here cancels that; a kept angle is relative and gains the tilt. With 30 shown, typed 50
        // and kept 20 give the same ray.
        if (reshaped || applyStart.value)
            place(arc->start, applyStart.value ? start * kDegree + arc->rot : s * kDegree);
        if (reshaped || applyEnd.value)
            place(arc->end, applyEnd.value ? end * kDegree + arc->rot : e * kDegree);
    }
    return 1;
}
