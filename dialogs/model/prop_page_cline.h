// The sheet's construction-line page ("ガイドライン"): the direction of
// construction lines.
//
// Fields: "cline.mode", a choice of "水平" (0), "垂直" (1) and "任意" (2);
// "cline.angle", degrees (-360 to 360), with its box "cline.angle.apply".
// Choosing a mode sets the angle (0 or 90) and the box; typing an angle
// chooses "任意" and sets the box. The page opens on "任意" with the line's
// angle as seen on the screen (0 horizontal, 90 vertical).
//
// Applying turns every selected construction line about its midpoint to
// the direction and clips it to the page again; one that would miss the
// page keeps its points.
#pragma once

#include "dialogs/model/prop_sheet.h"

class CDlgPropCLine : public CDlgPropPageBase {
public:
    static constexpr const char16_t* kModes[] = {u"水平", u"垂直", u"任意"};

    CDlgPropCLine() : CDlgPropPageBase("cline", u"ガイドライン") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropCLine>(*this);
    }

    PropShown mode;
    double angle = 0;
    PropShown applyAngle;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override { return applyAngle.value != 0; }
    int OnApply() override;
};
