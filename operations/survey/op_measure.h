// Scale by a known length: two points on the sheet, the real length they
// stand for, and the scale dialog showing the ratio found.
//
//   VCKOpMeasure      the operation (command 33813 outside survey mode)
//   MeasuredScale     the scale pair of a measured and a real length
#pragma once

#include <cstdint>

#include "operations/operate.h"

// measured : real in the smallest whole terms within a relative 1e-3 (a
// clicked length is no more exact than that): 10 on 1000 is 1 : 100, 3 on
// 7 stays 3 : 7. False when either is not positive.
bool MeasuredScale(double measured, double real, int32_t& a, int32_t& b);

class VCKOpMeasure : public VCKOperate {
public:
    VCKOpMeasure() { step_ = 1; }

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    tagDVT2D First() const { return first_; }
    tagDVT2D Second() const { return second_; }

private:
    // The real length for the measured one and the scale dialog after it.
    void askScale(double measured);

    tagDVT2D first_{};
    tagDVT2D second_{};
};
