// Parallel-line input (33529): two chains of lines at a total width from
// each other, offset from a clicked path.
//
//   VCKOpInPaLine   steps 0 and 1 the widths wanted (the width dialog, or
//                   typed one after the other), 2 the first path point,
//                   2 + n with n path points placed
//   OffsetPath      the path moved sideways with mitred corners
//   OffsetSegment   one segment moved sideways
//
// The first chain runs at the line width on one side of the path (offset
// −line width), the second at total − line width on the other, so equal
// halves centre the pair on the path. Each finish appends both chains, n
// lines each, all 2n or none under one undo record (type 30, data 2n).
//
// Offsets: a segment A→B with direction (dx, dy) moves by d along the unit
// normal (−dy, dx) / |(dx, dy)| (the y-down sheet: for a path running
// right, d < 0 is up the sheet); a null direction counts as (1, 0). A
// corner point is where the two moved segments' lines meet
// (IntersectLines); where they do not (the path turns back, or a side has
// no length), the corner is the vertex itself moved by the side into it.
// A click on the first point of at least three closes the path and
// finishes it, whatever the open/closed list says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/polyline.h"
#include "operations/operate.h"

class VCKOpInPaLine : public VCKOperate {
public:
    static constexpr int32_t kFirstPointStep = 2;

    std::u16string GetTitle() const override { return u"平行線"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    std::vector<int32_t> GetOptionControls() const override;
    // The base's steps with a buffer of 5 points, then the width dialog;
    // 1 whatever it answers.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // The path and both chains of the open path to the cursor.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Widths at steps 0 and 1 (mm as typed), then points; an empty line
    // from step 3 finishes.
    int OnKeyIn() override;
    // 103 the open/closed list changed; 112 finishes.
    int OnOptionCommand(int32_t control) override;

    // The width dialog with the widths as they stand; they change on OK.
    int EditWidths();

    // Points P0 … P(m−1) moved by d: m points, none for m < 2.
    static std::vector<tagDVT2D> OffsetPath(const std::vector<tagDVT2D>& points, double d,
                                            bool closed);
    static void OffsetSegment(tagDVT2D a, tagDVT2D b, double d, tagDVT2D& a2, tagDVT2D& b2);

    double TotalWidth() const { return totalWidth_; }
    double LineWidth() const { return lineWidth_; }
    // The fixed path points and the moving one.
    const std::vector<tagDVT2D>& Path() const { return path_.vertices; }

private:
    // Both chains of the fixed points, open or closed.
    void finish(bool closed);

    CKRVPolyLine path_;
    double totalWidth_ = 10; // mm
    double lineWidth_ = 5;
};
