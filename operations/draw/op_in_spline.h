// The free curve input: a cubic spline through clicked or typed points,
// open or closed by the command bar's open/closed list, appended as one
// spline entity.
//
//   VCKOpInSpline  33531, the input operation
//
// The points are kept as a polyline whose last vertex follows the cursor;
// more than two points preview as the fitted curve, fewer as straight
// segments. A finish needs two fixed points for an open curve and three
// for a closed one. A click on the first of three or more fixed points
// finishes the curve closed, smooth through its start, whatever the list
// says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/polyline.h"
#include "operations/operate.h"

class VCKOpInSpline : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // 101 and 103, and the finish button 112 once the curve can finish.
    std::vector<int32_t> GetOptionControls() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // A point, or an empty line from the first point on to finish.
    int OnKeyIn() override;
    // 112 finishes; 103 opens or closes the curve at once. 1.
    int OnOptionCommand(int32_t control) override;

    // The fixed points, the moving one last, and whether the curve is open.
    const std::vector<tagDVT2D>& Points() const { return points_.vertices; }
    int32_t Open() const { return points_.open; }

private:
    bool canFinish() const;
    // The fixed points committed as a curve, open or closed; back to step 0.
    void commit(bool closed);

    CKRVPolyLine points_;
};
