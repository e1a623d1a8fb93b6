// The raster range move (33362): each click after the first moves the
// active layer's raster selection from the last clicked point to the new
// one.
//
//   VCKOpEdit   the operation; the last click in the view's logical
//               units, a cross drawn there once the first click came
//
// Points go to image pixels as (logical − the sheet's logical origin) ×
// the view's image pixels per device unit, per axis.
#pragma once

#include <cstdint>
#include <memory>

#include "operations/operate.h"

class VCKOpEdit : public VCKOperate {
public:
    // The cross through the last click, two strokes ±8 logical units, in
    // pen colour 2 copied, so that only the next redraw takes it away.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;

private:
    DcPoint last_{}; // logical units
};
