// The sheet's circle page ("円"): centre and radius of circles.
//
// Fields: "circ.centreX", "circ.centreY" (displayed coordinates within the
// coordinate range) and "circ.radius" (displayed length, 1e-6 to 1e15),
// each with its apply box. Applying writes the fields whose box is on to
// every selected circle.
#pragma once

#include "dialogs/model/prop_sheet.h"

class CDlgPropCirc : public CDlgPropPageBase {
public:
    CDlgPropCirc() : CDlgPropPageBase("circ", u"円") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropCirc>(*this);
    }

    double centreX = 0, centreY = 0, radius = 0;
    PropShown applyCentreX, applyCentreY, applyRadius;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override;
    int OnApply() override;
};
