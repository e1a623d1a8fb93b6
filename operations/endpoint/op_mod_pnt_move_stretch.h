// The end-point stretch: elements lengthened or shortened up to a boundary.
//
//   VCKOpModPntMoveStretch   33747 along the element (a line along its own
//                            line, an arc along its circle, a polyline along
//                            its end segment), 33748 horizontally and 33749
//                            vertically through the kept end
//
// Step 0 picks the boundary, which stays selected; step 1 picks the element
// whose end nearer the click moves (StretchCandidates), or, with a line or
// construction line as the boundary, a fence dragged across several lines
// stretches each of them; step 2 lets the user choose among several
// candidates with the rubber band. Each stretch is one undo record of type
// 26 and ends back in step 1 with the boundary kept. A spline is only ever
// cut back at a crossing, never lengthened.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/operate.h"

class VCKOpModPntMoveStretch : public VCKOperate {
public:
    VCKOpModPntMoveStretch();
    ~VCKOpModPntMoveStretch() override;

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // A selection made before the command is cleared.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    // The release that ends a fence.
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int32_t GetStepPickKind() override { return 2; }

    int32_t BoundaryIndex() const { return boundary_; }
    const std::vector<tagDVT2D>& Candidates() const { return candidates_; }
    tagDVT2D BandPoint() const { return bandPoint_; }

private:
    int mode() const;
    CKRsVt* entityAt(int32_t index) const;
    bool fencesAllowed() const;
    int pickBoundary(tagDVT2D p);
    int pickElement(tagDVT2D p);
    int commit();
    int commitFence();
    // The moved element's end: apply C to the element; true when changed.
    bool stretchTo(CKRsVt& element, tagDVT2D c);
    // Back to step 1 with the boundary selected again.
    void endRun();

    int32_t boundary_ = -1;
    int32_t element_ = -1;
    std::vector<int32_t> targets_;
    std::vector<tagDVT2D> candidates_;
    tagDVT2D bandStart_{};
    tagDVT2D bandPoint_{};
    int32_t fence_ = 0;
    tagDVT2D fenceStart_{};
    tagDVT2D fenceEnd_{};
    std::array<tagDVT2D, 3> stepPoints_{};
};
