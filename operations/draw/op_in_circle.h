// Circles by radius, points and touched elements: the eleven commands of
// the circle input menu. Each gathers its input step by step and adds the
// circle at the last step, then starts again.
//
//   VCKOpInCircBase    the circle being built and what the variants share:
//                      the radius step (dialog or typed), the element pick,
//                      the Ctrl dialog on the finished circle, the commit
//   VCKOpInCircleRad   radius, then centre (one circle per click)
//   VCKOpInCirclePnt   centre, then a point on the circle
//   VCKOpInCirclePT    centre, then an element it touches
//   VCKOpInCircleR2P   radius, then two points on the circle
//   VCKOpInCircleR2T   radius, then two elements it touches
//   VCKOpInCircleRT    radius, an element it touches, a point on it
//   VCKOpInCircle2P    two ends of a diameter
//   VCKOpInCircle3P    three points on the circle
//   VCKOpInCircle2PT   two points on the circle and an element it touches
//   VCKOpInCircle2TP   two elements it touches and a point on it
//   VCKOpInCircle3T    three elements it touches
//
// Every accepted click becomes the document's last input point; at an
// element step that is the element's point nearest to the click, which
// also stands for the click in the constructions. A refused click changes
// nothing. Ctrl at the completing click opens the centre-and-radius
// dialog on the circle before it is added. The radius variants keep their
// radius from one circle to the next and start again at step 1; the
// others start again at step 0.
//
// The step machine is the base's: each variant gives its table of steps
// (pick kind and prompts), what a click takes at each step, the band of a
// move and what the band shows. The base holds the points and picked
// elements by the step they were given at, and the steps back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "entities/circle.h"
#include "operations/draw/circle_steps.h"
#include "operations/operate.h"

class VCKOpInCircBase : public VCKOperate {
public:
    // The base Begin, and the circle takes the current attributes; the
    // radius variants take 5 points and open the radius dialog at once.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // A typed point acts as a click; the radius variants read a radius at
    // step 0 instead.
    int OnKeyIn() override;
    std::u16string GetKeyInPrompt() const override { return StepNow().keyIn; }
    std::u16string GetStatusPrompt() const override { return StepNow().status; }
    int32_t GetStepPickKind() override { return StepNow().pickKind; }
    // The step before with the circle cleared and the later picks
    // forgotten; a radius variant back at step 0 reopens the radius dialog.
    int StepBack(uint32_t flags, DcPoint point) override;

    const CKRVCircle& Circle() const { return circle_; }
    // The radius of the radius step (mm): 100 until the user gives one.
    double Radius() const { return radius_; }

protected:
    // `steps` outlives the operation; a radius variant's step 0 is the
    // radius.
    VCKOpInCircBase(std::span<const CircleStep> steps, bool asksRadius);

    // The radius dialog: 1 and step 1 on a positive radius; 0, at step 0,
    // when cancelled or not positive.
    int RadiusStep();
    // The element nearest `at` and its point nearest `at`; null when none.
    const CKRsVt* PickElement(tagDVT2D at, tagDVT2D& nearest) const;
    // `p` taken as the point of `step`, the next point starting on it; the
    // band empty until the next move, step `step` + 1.
    int Advance(int32_t step, tagDVT2D p);
    // The last click: the circle (centre, radius) offered to the Ctrl
    // dialog when `flags` ask for it, committed with `p` as the point of
    // the step; the band and the picks cleared and the variant restarted.
    int Complete(uint32_t flags, tagDVT2D centre, double radius, tagDVT2D p);
    void ForgetElementsFrom(int32_t step);
    void DrawCircle(CKDrawContext& ctx);
    void DrawElement(CKDrawContext& ctx, const CKRsVt* element);

    CKRVCircle circle_; // never appended itself: each commit appends a clone
    double radius_ = 100.0;
    // By the step they were given at: at an element step the element's
    // point nearest the click.
    std::array<tagDVT2D, 3> p_{};
    std::array<const CKRsVt*, 3> elements_{}; // members of the root group

private:
    // The current step's row; a step beyond the table gives step 0's.
    const CircleStep& StepNow() const;
    void Record(tagDVT2D p);

    std::span<const CircleStep> steps_;
    bool asksRadius_;
};

class VCKOpInCircleRad : public VCKOpInCircBase {
public:
    VCKOpInCircleRad();
    std::u16string GetTitle() const override { return u"半径と中心円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // The band keeps the radius: back at step 0 only the dialog reopens.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

class VCKOpInCirclePnt : public VCKOpInCircBase {
public:
    VCKOpInCirclePnt();
    std::u16string GetTitle() const override { return u"中心と点円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

class VCKOpInCirclePT : public VCKOpInCircBase {
public:
    VCKOpInCirclePT();
    std::u16string GetTitle() const override { return u"中心と接物円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;

    const CKRsVt* Element() const { return elements_[1]; }

private:
    // The circle about the centre touching the element picked at `at`,
    // whose point nearest `at` is `nearest`.
    bool solve(tagDVT2D at, tagDVT2D& nearest);
};

class VCKOpInCircleR2P : public VCKOpInCircBase {
public:
    VCKOpInCircleR2P();
    std::u16string GetTitle() const override { return u"半径と２点円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

class VCKOpInCircleR2T : public VCKOpInCircBase {
public:
    VCKOpInCircleR2T();
    std::u16string GetTitle() const override { return u"半径と２接物円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

class VCKOpInCircleRT : public VCKOpInCircBase {
public:
    VCKOpInCircleRT();
    std::u16string GetTitle() const override { return u"半径と接物点円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

class VCKOpInCircle2P : public VCKOpInCircBase {
public:
    VCKOpInCircle2P();
    std::u16string GetTitle() const override { return u"２点円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

// The three-point family: points P0 … P2 entered in turn, StepBack moving
// the cursor back onto the point of the step it returns to.
class VCKOpInCircle3P : public VCKOpInCircBase {
public:
    VCKOpInCircle3P();
    std::u16string GetTitle() const override { return u"３点円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

class VCKOpInCircle2PT : public VCKOpInCircBase {
public:
    VCKOpInCircle2PT();
    std::u16string GetTitle() const override { return u"２点と接物円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

class VCKOpInCircle2TP : public VCKOpInCircBase {
public:
    VCKOpInCircle2TP();
    std::u16string GetTitle() const override { return u"２接物と点円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
};

class VCKOpInCircle3T : public VCKOpInCircBase {
public:
    VCKOpInCircle3T();
    std::u16string GetTitle() const override { return u"３接物円"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;

private:
    // The element at `at` for step `step`: none when nothing is there or it
    // was picked at an earlier step.
    const CKRsVt* pickNew(tagDVT2D at, int32_t step, tagDVT2D& nearest) const;
};
