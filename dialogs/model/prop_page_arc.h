// The sheet's arc page ("円弧"): centre, radius and the start and end
// angles of arcs.
//
// Fields: "arc.centreX", "arc.centreY" (displayed coordinates), "arc.radius"
// (displayed length, 1e-6 to 1e15), "arc.start" and "arc.end" (degrees,
// -360 to 360), each with its apply box.
//
// An arc keeps its end points, not its angles: the page shows the angles
// of the points about the centre as seen (counterclockwise, y up), and
// whenever the centre, the radius or an angle is written it puts the end
// points back on their rays, each arc on its own angles where the page's
// angle does not apply.
#pragma once

#include "dialogs/model/prop_sheet.h"

class CKRVArc;

class CDlgPropArc : public CDlgPropPageBase {
public:
    CDlgPropArc() : CDlgPropPageBase("arc", u"円弧") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropArc>(*this);
    }

    double centreX = 0, centreY = 0, radius = 0, start = 0, end = 0;
    PropShown applyCentreX, applyCentreY, applyRadius, applyStart, applyEnd;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override;
    int OnApply() override;

private:
    // The angles of the arc's end points as the page shows them.
    void ShownAngles(const CKRVArc& arc, double& s, double& e) const;
};

// Degrees rounded to 3 decimals half away from zero and brought into
// [0, 360].
double PropReducedDegrees(double degrees);
// The angle of `p` about `c` as seen, in degrees, as the pages show it.
double PropShownAngle(tagDVT2D c, tagDVT2D p);
