// Straightening of the scanned drawing: two points on a line that should
// run level (command 33737) or upright (33738); every image layer that
// holds a picture turns about the first point so that the line does, as
// one undo step.
#pragma once

#include <cstdint>
#include <memory>

#include "operations/operate.h"
#include "raster/picture/rast_geometry.h"

class VCKOpMRastDir : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    // The turn that makes the line from p to q (image pixels, y down) level
    // or, with `vertical`, upright; radians, counter-clockwise on screen.
    static double StraighteningAngle(gPoint p, gPoint q, bool vertical);

private:
    bool vertical() const;
    void straighten();

    tagDVT2D first_{};
    tagDVT2D second_{};
};

std::unique_ptr<VCKOperate> MakeMRastDir(uint32_t command);
