// Straight lines by points and by elements, and the input rules every
// drawing operation of this folder shares.
//
//   VCKOpInLine     33521 one line from two points; 33522 a chain, each
//                   line starting where the last one ended
//   VCKOpInLinePT   33523 from a point to an element: tangent to a curve,
//                   perpendicular onto a straight element
//   VCKOpInLine2T   33524 tangent to two curved elements
//   Make…           the factory makers
//
// Input rules: a click takes the snapped point; a second point equal to
// the first (exactly, before any angle step) is ignored and answers 1; Ctrl
// turns the second point about the first onto the "LineDeg" step, and
// while dragging the cursor follows the turned point when it lies more
// than 5 pixels off. A typed point is a click without modifier keys. Each
// line is committed alone (CommitNewEntity, one undo step) and its end
// becomes the document's last input point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "entities/line.h"
#include "operations/draw/draw_input.h"
#include "operations/operate.h"

class CFsDoc;

class VCKOpInLine : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return TakeTypedPoint(); }

    const CKRVLine& Line() const { return line_; }

private:
    CKRVLine line_; // never appended itself: each commit appends a clone
};

class VCKOpInLinePT : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"点と接物直線"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The line and the element it would touch.
    int DrawFeedback(CKDrawContext& ctx) override;
    // Step 0 the start point; step 1 the element nearest to the click.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    // 1 when the line runs to the element, 0 when it runs to the cursor.
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return TakeTypedPoint(); }
    int32_t GetStepPickKind() override { return step_ == 1 ? 2 : 0; }

    // The line's end on `element` seen from `start`, by the element's kind:
    // circles and arcs the tangent point nearer to `click`; lines and
    // construction lines the perpendicular foot; polylines the foot on the
    // segment line nearest to `click` (the closing segment counts); ellipses
    // the tangent point and splines the foot found from `click`; any other
    // kind the click itself. 0, with the line unchanged, when there is none.
    int ComputeTangentEnd(tagDVT2D start, tagDVT2D click, const CKRsVt& element);

    const CKRVLine& Line() const { return line_; }
    const CKRsVt* Element() const { return element_; }

private:
    // Null when the element cannot be used from the start point: a curve
    // around it.
    const CKRsVt* usableElement(tagDVT2D at) const;

    CKRVLine line_;
    const CKRsVt* element_ = nullptr; // a member of the root group
};

class VCKOpInLine2T : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"2接物直線"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // Both elements (curves only) and the line between them.
    int DrawFeedback(CKDrawContext& ctx) override;
    // Each step picks a curved element; straight ones are refused.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return TakeTypedPoint(); }
    int32_t GetStepPickKind() override { return 2; }

    const CKRVLine& Line() const { return line_; }
    const CKRsVt* FirstElement() const { return first_; }
    const CKRsVt* SecondElement() const { return second_; }

private:
    CKRVLine line_;
    const CKRsVt* first_ = nullptr; // members of the root group
    const CKRsVt* second_ = nullptr;
};
