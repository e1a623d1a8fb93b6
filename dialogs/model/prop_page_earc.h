// The sheet's elliptic-arc page ("楕円弧"): centre, axes, rotation and the
// start and end angles of elliptic arcs.
//
// Fields: "earc.centreX", "earc.centreY" (displayed coordinates),
// "earc.major", "earc.minor" (displayed lengths, 1e-6 to 1e15),
// "earc.rotation", "earc.start" and "earc.end" (degrees, -360 to 360),
// each with its apply box.
//
// The rotation shows as the ellipse page shows it. The start and end
// angles show as seen, the angle of each end point about the centre; the
// page also keeps them relative to the major axis, so that an arc whose
// centre, axes or rotation alone change keeps its ends where they lay on
// the ellipse.
#pragma once

#include <optional>

#include "dialogs/model/prop_sheet.h"

class CKRVEarc;

class CDlgPropEArc : public CDlgPropPageBase {
public:
    CDlgPropEArc() : CDlgPropPageBase("earc", u"楕円弧") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropEArc>(*this);
    }

    double centreX = 0, centreY = 0, major = 0, minor = 0, rotation = 0, start = 0, end = 0;
    PropShown applyCentreX, applyCentreY, applyMajor, applyMinor, applyRotation, applyStart,
        applyEnd;
    // The first arc's angles relative to its major axis (degrees).
    double relativeStart = 0, relativeEnd = 0;

    // The point of the arc's ellipse on the ray from its centre at
    // t − rotation (radians, as seen); none when the ray misses it.
    static std::optional<tagDVT2D> PointAtAngle(const CKRVEarc& arc, double t);

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override;
    int OnApply() override;

private:
    // The angles of the arc's end points relative to its major axis.
    void RelativeAngles(const CKRVEarc& arc, double& s, double& e) const;
};
