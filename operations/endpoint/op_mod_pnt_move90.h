// The right-angle end-point move: squares a corner to the sheet axes.
//
//   VCKOpModPntMove90   33746: two lines made to meet at a common corner,
//                       one vertical and one horizontal, each keeping its
//                       far end (undo type 34); or a polyline vertex moved
//                       so that its two segments become one horizontal and
//                       one vertical (undo type 26)
//
// Lines: step 0 the first line, 1 the second, 2 a click whose far ends are
// kept, 3 the side of the corner. Polyline: step 0 the polyline, 1 an inner
// vertex, 2 the side. The corner is RightAngleCornerOfLines or
// RightAngleCornerOfVertex of the raw cursor point. A corner that would
// leave a line without length is refused and the step stays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/line.h"
#include "operations/operate.h"

class CKRVPolyLine;

class VCKOpModPntMove90 : public VCKOperate {
public:
    VCKOpModPntMove90();
    ~VCKOpModPntMove90() override;

    std::u16string GetTitle() const override { return u"端点移動-直角点"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // A selection made before the command is cleared.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override;

    int32_t TargetKind() const { return kind_; }
    const std::vector<int32_t>& Targets() const { return targets_; }
    tagDVT2D Corner() const { return corner_; }

private:
    int pickFirst(tagDVT2D p);
    int pickSecondLine(tagDVT2D p);
    int commitLines(tagDVT2D p);
    int pickVertex(tagDVT2D p);
    int commitVertex(tagDVT2D p);
    CKRVPolyLine* targetPolyline() const;
    // Back to step 0: previews and targets gone, nothing selected.
    void finish();

    int32_t kind_ = -1;
    std::vector<int32_t> targets_;
    std::vector<CKRVLine> previewLines_; // two, or none
    int32_t vertex_ = 0;
    tagDVT2D corner_{};
};
