// The sheet's line page ("直線"): the end points of lines.
//
// Fields: "line.startX", "line.startY", "line.endX", "line.endY", each with
// its apply box ("line.startX.apply" …), in displayed coordinates within
// the coordinate range. Applying converts each displayed pair back to the
// sheet and writes only the coordinates whose box is on, to every
// selected line.
#pragma once

#include "dialogs/model/prop_sheet.h"

class CDlgPropLine : public CDlgPropPageBase {
public:
    CDlgPropLine() : CDlgPropPageBase("line", u"直線") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropLine>(*this);
    }

    double startX = 0, startY = 0, endX = 0, endY = 0;
    PropShown applyStartX, applyStartY, applyEndX, applyEndY;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override;
    int OnApply() override;
};
