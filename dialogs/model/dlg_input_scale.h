// The scale dialog of the move-or-copy-by-ratio commands ("倍率入力").
//
//   CDlgInputScale  the model: the x and y percentages and whether they
//                   may differ
//
// Fields: "xRatio" and "yRatio" (%, 0.0001 to 1000000). With the separate
// flag 0 (vector selection) one percentage is entered: the y field is
// disabled and takes the x value on OK, and the x label reads "XY方向".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/model/dlg_base.h"

class CDlgInputScale : public CDlgBase {
public:
    static constexpr double kMinRatio = 0.0001, kMaxRatio = 1000000;

    CDlgInputScale(double x, double y, int32_t separate)
        : CDlgBase(DialogKind::InputScale), xRatio(x), yRatio(y), separateXY(separate)
    {}

    double xRatio;
    double yRatio;
    int32_t separateXY;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputScale>(*this);
    }
    std::u16string XLabel() const { return separateXY ? u"X方向" : u"XY方向"; }
    bool FieldEnabled(std::string_view field) const override
    {
        return separateXY != 0 || field != "yRatio";
    }
    void DoDataExchange(DataExchange& dx) override
    {
        dx.RangeDouble("xRatio", xRatio, kMinRatio, kMaxRatio);
        if (separateXY)
            dx.RangeDouble("yRatio", yRatio, kMinRatio, kMaxRatio);
        else if (!dx.Saving())
            dx.Number("yRatio", yRatio);
    }
    // One percentage for both directions without the separate flag.
    bool OnOK() override
    {
        if (!separateXY)
            yRatio = xRatio;
        return true;
    }
};
