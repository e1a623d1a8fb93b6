// The angle dialog of the rotation and guide-angle operations.
//
//   CDlgInputAng        the model: an angle in degrees under a caption
//   FixedRotationAngle  the process-wide fixed rotation angle (degrees),
//                       10 until a dialog stores another
//
// The dialog opens with the fixed rotation angle; OK stores the angle it
// holds back there, so every later opening shows it again.
//
// Field: "angle", degrees within −360 … 360.
#pragma once

#include <memory>
#include <string>

#include "dialogs/model/dlg_base.h"

double& FixedRotationAngle();

class CDlgInputAng : public CDlgBase {
public:
    static constexpr double kMinAngle = -360, kMaxAngle = 360;
    static constexpr char16_t kDefaultCaption[] = u"固定回転";

    CDlgInputAng() : CDlgBase(DialogKind::InputAng), angle(FixedRotationAngle()) {}

    double angle;
    std::u16string caption = kDefaultCaption;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputAng>(*this);
    }
    void DoDataExchange(DataExchange& dx) override
    {
        dx.RangeDouble("angle", angle, kMinAngle, kMaxAngle);
    }
    bool OnOK() override
    {
        FixedRotationAngle() = angle;
        return true;
    }
};
