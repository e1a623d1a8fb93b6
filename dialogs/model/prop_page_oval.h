// The sheet's ellipse page ("楕円"): centre, axes and rotation of ellipses.
//
// Fields: "oval.centreX", "oval.centreY" (displayed coordinates),
// "oval.major", "oval.minor" (displayed lengths, 1e-6 to 1e15) and
// "oval.rotation" (degrees, -360 to 360), each with its apply box.
//
// The rotation shows as seen on the screen: the stored angle in degrees,
// rounded to 3 decimals and wrapped, negated and put in [0, 360); applying
// stores the negated radians of what is shown.
#pragma once

#include "dialogs/model/prop_sheet.h"

class CDlgPropOval : public CDlgPropPageBase {
public:
    CDlgPropOval() : CDlgPropPageBase("oval", u"楕円") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropOval>(*this);
    }

    double centreX = 0, centreY = 0, major = 0, minor = 0, rotation = 0;
    PropShown applyCentreX, applyCentreY, applyMajor, applyMinor, applyRotation;

    // The shown degrees of a stored rotation (radians).
    static double ShownRotation(double radians);

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override;
    int OnApply() override;
};

// Degrees rounded to 3 decimals half away from zero, brought within
// [-360, 360].
double PropWrappedDegrees(double degrees);
