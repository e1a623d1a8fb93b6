// Polyline input (33528): clicked or typed vertices, open or closed by the
// command bar's open/closed list, finished by "終了" or an empty Enter.
//
//   VCKOpInPolyLine  step n: n fixed vertices; the polyline being built
//                    holds them and one moving vertex that follows the
//                    cursor
//
// A finish needs two fixed vertices for an open polyline and three for a
// closed one; the moving vertex is left out of what is committed. A right
// click drops the last vertex and puts the cursor on the one before it. A
// click on the first of three or more fixed vertices finishes the polyline
// closed, whatever the list says, rather than storing the start twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/polyline.h"
#include "operations/operate.h"

class VCKOpInPolyLine : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"ポリライン"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The coordinate mode and the open/closed list; the finish button once
    // a finish would be taken.
    std::vector<int32_t> GetOptionControls() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // The polyline being built, moving vertex and all.
    int DrawFeedback(CKDrawContext& ctx) override;
    // A vertex; one on the last fixed vertex is refused (0).
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // A typed vertex; an empty line from step 1 finishes.
    int OnKeyIn() override;
    // The finish button (112); other controls change nothing.
    int OnOptionCommand(int32_t control) override;

    // The fixed vertices and the moving one.
    const CKRVPolyLine& Polyline() const { return polyline_; }

private:
    // Fixed vertices the command bar's mode needs before a finish.
    static int32_t fixedNeeded();
    // The fixed vertices committed, open or closed; back to step 0.
    void commit(bool closed);

    CKRVPolyLine polyline_;
};
