// The rectangle input operations: four line entities appended under one
// undo record of type 22, which takes back the last four entities.
//
//   VCKOpInRect      33525, an axis-parallel rectangle by two diagonal
//                    corners
//   VCKOpInRectWH    33526, a rectangle of a width, a height and a rotation
//                    from the rectangle dialog, placed by its centre or by
//                    its lower-left corner, again and again
//   VCKOpInRect3P    33532, two points of one side and a third point that
//                    gives the other side's length
//
// Corners are sheet millimetres with y down the sheet; "lower-left" and
// the rotation (degrees, counter-clockwise) are as the sheet shows them.
// A rectangle without area is never appended.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "operations/operate.h"

// The undo record type of a rectangle's four lines.
inline constexpr int32_t kRectUndo = 22;

class VCKOpInRect : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    tagDVT2D FirstCorner() const { return first_; }
    tagDVT2D SecondCorner() const { return second_; }

private:
    tagDVT2D first_{};
    tagDVT2D second_{};
};

class VCKOpInRectWH : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // Asks for the shape at once; OK leads to step 1. 1 either way.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    // The rectangle dialog with the shape in the display unit at the
    // drawing scale; on OK the shape is taken back in mm and the outline
    // follows the mouse. True for OK.
    bool EditShapeValues();
    // P0 … P4 (P4 = P0) of the rectangle placed at `reference`: P0 is the
    // lower-left corner, then the upper-left, upper-right and lower-right.
    void ComputeOutline(tagDVT2D reference);

    const std::array<tagDVT2D, 5>& Outline() const { return outline_; }
    double width = 100;    // mm
    double height = 100;   // mm
    double rotation = 0;   // degrees, counter-clockwise on the sheet
    int32_t lowerLeft = 0; // 1: the placed point is P0, else the centre

private:
    std::array<tagDVT2D, 5> outline_{};
};

class VCKOpInRect3P : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    // The four corners of the step: P0, P1, P1, P1 while the first side is
    // drawn, then P0, P1, P1 + v, P0 + v with v the third point's offset
    // from the line through P0 and P1.
    std::array<tagDVT2D, 4> Corners() const;

private:
    tagDVT2D p0_{};
    tagDVT2D p1_{};
    tagDVT2D p2_{};
};
