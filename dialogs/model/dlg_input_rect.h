// The shape dialogs of the rectangle and revision-cloud input.
//
//   CDlgInputRectWH  "矩形": width, height, rotation and the lower-left
//                    reference of a rectangle placed by one point
//   CDlgInputPitch   "雲マーク－パラメータ": the cloud's pitch (how far
//                    each arc rises over its chord), its maximum arc
//                    length and the reverse mode (arcs bulge inwards)
//   CloudReverseMode the process-wide reverse switch the cloud dialog
//                    starts from and sets on OK
//
// Lengths are in the display unit (geometry/units.h, Options().DisplayUnit).
// The rectangle's operation converts them itself, at the drawing scale in
// every unit. The cloud dialog takes millimetres through its setters,
// shows them divided by the drawing's measuring ratio R and hands the
// typed ones back multiplied by R, both but in the pixel unit, which
// counts dots of the sheet.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/model/dlg_base.h"

// Fields: "width" and "height" (display unit), "angle" (degrees, −360 …
// 360) and the check "lowerLeft". OK is refused, without a message, while
// the width or the height is below 1e-6.
class CDlgInputRectWH : public CDlgInputBase {
public:
    static constexpr double kLeastSide = 1e-6;

    CDlgInputRectWH() : CDlgInputBase(DialogKind::InputRectWH) {}

    double width = 0;
    double height = 0;
    double angle = 0;
    int32_t lowerLeft = 0;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputRectWH>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
};

int32_t& CloudReverseMode();

// Fields: "pitch" and "maxLength" (display unit, at least one dot of the
// sheet and at most 10^6 dots), the check "reverse". Cancel puts the
// values back as the dialog was opened with them.
class CDlgInputPitch : public CDlgBase {
public:
    static constexpr double kDefaultPitchMm = 5;
    static constexpr double kDefaultMaxLengthMm = 20;

    // `ratio`: the active drawing's measuring ratio, 1 without one.
    explicit CDlgInputPitch(double ratio = 1);

    // Millimetres, kept in the display unit.
    void SetPitch(double mm);
    void SetMaxLength(double mm);

    double ratio;
    double pitch;     // display unit, unscaled
    double maxLength; // display unit, unscaled
    int32_t reverse;  // 1: the arcs bulge into the outline

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputPitch>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
    void OnCancel() override;

private:
    // The ratio the fields show lengths at: R, or 1 in the pixel unit.
    double shownRatio() const;
    double pitchShown_ = 0;
    double maxShown_ = 0;
    bool shown_ = false;
    double keptPitch_ = 0;
    double keptMax_ = 0;
    int32_t keptReverse_ = 0;
};
