// The end-point move: the end of one or more lines, the end of an arc or a
// vertex of a polyline or spline dragged to a new place.
//
//   VCKOpModPntMove   33744 to the clicked point after the point mode's
//                     snapping, 33745 to the nearest point of the element
//                     under the cursor (NearestPointOnEntity)
//
// Step 0 picks the targets (a selection of lines made beforehand, or the
// entity under the click) and the anchor, the end or vertex nearest the
// click; step 1 drags it and commits on the click. Every move is one undo
// record of type 26 naming the targets. An arc end stays on the arc's own
// circle, on the ray from the centre through the destination. Moves that
// would leave a line without length or an arc without sweep are refused
// and the step stays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/arc.h"
#include "entities/line.h"
#include "operations/operate.h"

class CKRVNurbs;
class CKRVPolyLine;

class VCKOpModPntMove : public VCKOperate {
public:
    VCKOpModPntMove();
    ~VCKOpModPntMove() override;

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    // Element picks use the click unsnapped; 33744's destination snaps.
    int32_t GetStepPickKind() override;

    int32_t TargetKind() const { return kind_; }
    const std::vector<int32_t>& Targets() const { return targets_; }
    tagDVT2D Anchor() const { return anchor_; }

private:
    bool onElement() const;
    int pickTargets(tagDVT2D p);
    int commit(uint32_t flags, tagDVT2D raw, tagDVT2D snapped);
    // Lines' moving ends onto `p`, turned onto the angle step with Ctrl.
    void placeLineEnds(uint32_t flags, tagDVT2D p);
    CKRVPolyLine* targetPolyline() const;
    void reset();

    int32_t kind_ = -1;
    std::vector<int32_t> targets_;
    std::vector<CKRVLine> previewLines_;
    CKRVArc arcCopy_;
    std::unique_ptr<CKRVNurbs> nurbsCopy_;
    int32_t vertex_ = 0;
    tagDVT2D anchor_{};
    bool anchorIsStart_ = true; // of an arc
    tagDVT2D current_{};
};
