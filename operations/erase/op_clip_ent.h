// Partial erase (command 33391): the part of one element between two
// points on it goes.
//
//   VCKOpClipEnt   start point, element, end point; each erase is one undo
//                  step, and the operation waits for the next start point
//
// The element pick only chooses the element and, on circles and ellipses,
// the way round: the erased arc runs from the start point through the
// side of the pick. Points that find nothing within the pick tolerance
// are snapped again over the whole view, so a start point off every
// element still lands on the nearest one. Typed points are taken at every
// step as they are, without snapping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/select/op_sel_loop.h"

class VCKOpClipEnt : public VCKOpSelLoop {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    // Step 0 the start point, 1 the element, 2 the end point (erases).
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    // A typed point acts as a click at that point, at every step.
    int OnKeyIn() override;
    int32_t GetStepPickKind() override;

    // The start point (0) and the foot of the element pick (1).
    const std::vector<tagDVT2D>& PointPair() const { return pair_; }

private:
    // The snapped point of the click, snapped again over the whole view
    // when nothing was found near it; typed points as they are.
    tagDVT2D CapturePoint(uint32_t flags, tagDVT2D snapped);
    int PointStart(uint32_t flags, tagDVT2D snapped);
    int PointElement(tagDVT2D raw);
    int PointEnd(uint32_t flags, tagDVT2D snapped);
    void DeselectElement(CKRsVt& element, int32_t index);

    tagDVT2D firstClick_{};
    tagDVT2D lastClick_{};
    std::vector<tagDVT2D> pair_;
};
