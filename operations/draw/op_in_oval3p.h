// An ellipse from three points: the two ends of one axis, then a point
// whose distance from that axis is the other radius.
//
//   VCKOpInOval3P   33580
//
// With P1, P2 the axis ends and P3 the third point: centre (P1 + P2) / 2,
// rotation LineAngle(P1, P2) in [0, 2π), first radius |P2 − P1| / 2, second
// radius the distance of P3 from the line P1 P2. A point equal to an earlier
// one is ignored, and so is a third point on the axis line: it would make
// an ellipse without area. The input rules are those of op_in_line.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "entities/oval.h"
#include "operations/draw/draw_input.h"
#include "operations/operate.h"

class VCKOpInOval3P : public VCKOperate {
public:
    VCKOpInOval3P();

    std::u16string GetTitle() const override { return u"3点楕円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // Step 1 the axis; step 2 the ellipse while it has an area.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // One point back; the cursor goes to the point asked for again.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return TakeTypedPoint(); }

    const CKRVOval& Oval() const { return oval_; }
    // 0 P1, 1 P2, 2 P3.
    tagDVT2D Point(int index) const;

    // A second radius below this is no ellipse (mm).
    static constexpr double kMinRadius = 1e-6;

private:
    // The ellipse of the three points; false when P3 lies on the axis.
    bool shape(tagDVT2D third);

    CKRVOval oval_;
    tagDVT2D p1_{}, p2_{}, p3_{};
};
