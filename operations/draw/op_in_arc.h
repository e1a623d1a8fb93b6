// Arc input: twelve ways to add one circular arc.
//
//   VCKOpInArcBase   a reference circle first, then the arc cut out of it
//                    from a start to an end, each a click or a typed angle
//   VCKOpInArcRad    33560  radius, centre
//   VCKOpInArcPnt    33561  centre, a point on the circle
//   VCKOpInArcPT     33562  centre, an element the circle touches
//   VCKOpInArcR2P    33563  radius, two points on the circle
//   VCKOpInArcR2T    33564  radius, two elements
//   VCKOpInArcRT     33565  radius, an element, a point on the circle
//   VCKOpInArc2P     33566  the two ends of a diameter
//   VCKOpInArc3P     33567  three points on the circle
//   VCKOpInArc3T     33568  three elements
//   VCKOpInArc2PT    33569  two points, an element
//   VCKOpInArc2TP    33570  two elements, a point
//   VCKOpInArc       33571  start, end and a point on the arc's side
//
// Angles are sheet angles: from +x toward the top of the sheet, so the
// point at θ on the circle (c, r) is (c.x + r·cos θ, c.y − r·sin θ) with y
// growing down. Every arc has direction flag 0 and runs from its start to
// its end through increasing sheet angle; the start and end clicks only
// give directions from the centre.
//
// The steps of a base variant: those that define the circle (the last of
// them completes it, GetCompleteStep), then the start and the end. The
// variants with a radius ask for it first (the radius dialog, or a typed
// value) and after an arc start again at the step after it, keeping it.
// Each variant gives the table of the steps that define its circle (pick
// kind and prompts, circle_steps.h) and what a click and a move take at
// them; the base runs the rest of the machine.
// Points are kept by the step they were entered at, so the right button
// can move the cursor back onto the point of the step it returns to.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "entities/arc.h"
#include "entities/circle.h"
#include "operations/draw/circle_steps.h"
#include "operations/operate.h"

class VCKOpInArcBase : public VCKOperate {
public:
    // The ghosts take the attributes of the document's current layer; the
    // radius variants take 5 points and open the radius dialog at once.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // Before the start a typed point (at a radius variant's step 0 a
    // radius in mm), from the start an angle in degrees on the circle.
    int OnKeyIn() override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int32_t GetStepPickKind() override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // The step before; a radius variant back at step 0 reopens the radius
    // dialog.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // The reference circle once it is defined: the intersection snap meets
    // it while the start and end are given.
    CKRsVt* GetEntityInProgress() override;
    // The step whose click completes the reference circle; the start
    // follows it.
    int32_t GetCompleteStep() const { return static_cast<int32_t>(steps_.size()); }

    const CKRVArc& Arc() const { return arc_; }
    const CKRVCircle& Circle() const { return circle_; }
    tagDVT2D Point(int step) const { return points_.at(static_cast<size_t>(step)); }
    const CKRsVt* Element(int index) const { return elements_.at(static_cast<size_t>(index)); }

protected:
    // `steps` (those that define the circle) outlives the operation; a
    // radius variant's step 0 is the radius, and after an arc it starts
    // again at step 1.
    VCKOpInArcBase(std::span<const CircleStep> steps, bool asksRadius);

    // A click at a step before the start; 1 when taken (the variant
    // advances the step), 0 when refused.
    virtual int DefinitionPoint(uint32_t flags, tagDVT2D p) = 0;
    // A move at a step before the start.
    virtual void DefinitionDrag(uint32_t flags, tagDVT2D p) = 0;
    // The variant's ghost before the arc's own.
    virtual void DrawDefinition(DeviceContext& dc) = 0;
    // The right button has just made `step` current (not a radius step).
    virtual void SteppedBackTo(int32_t step);

    // A step before the one completing the circle taken with `p` as its
    // point: the circle's ghost cleared until the next move.
    int Advance(tagDVT2D p);
    // The element `index` picked at `p`, unless none is there or it was
    // picked already: the step taken with its point nearest `p`.
    int TakeElement(tagDVT2D p, int index);
    // The click completing the circle, `p` the point of its step: with
    // Ctrl the centre-and-radius dialog may change the circle first.
    int CompleteCircle(uint32_t flags, tagDVT2D p);
    // `solve` tried for a click; refused, the ghost (circle, picks and
    // points) stays as the last move left it.
    template <class Solve>
    bool SolveKeepingGhost(Solve solve);

    // The arc from the reference circle between the directions of S and E:
    // 1, or 0 (the arc's radius 0) without a circle or when S equals E.
    int MakeArcFromCircle(tagDVT2D s, tagDVT2D e);
    // Step 0 of the radius variants: the radius dialog. 1 and step 1 on a
    // usable radius, else 0.
    int AskRadius();
    // Records `p` as the point of the current step and for relative input.
    void Record(tagDVT2D p);
    // The element nearest `at`, unless it is none or one of the first
    // `earlier` picked elements; `nearest` its point nearest `at`.
    const CKRsVt* PickNew(tagDVT2D at, int earlier, tagDVT2D& nearest) const;
    void ForgetElementsFrom(int index);
    void DrawCircleGhost(DeviceContext& dc);
    void HighlightPicked(DeviceContext& dc, int index) const;

    CKRVArc arc_;
    CKRVCircle circle_;
    std::array<tagDVT2D, 5> points_{};
    std::array<const CKRsVt*, 3> elements_{};
    int32_t circleValid_ = 0;

private:
    std::span<const CircleStep> steps_;
    bool asksRadius_;
};

template <class Solve>
bool VCKOpInArcBase::SolveKeepingGhost(Solve solve)
{
    const CKRVCircle circle = circle_;
    const auto points = points_;
    const auto elements = elements_;
    const int32_t valid = circleValid_;
    if (solve())
        return true;
    circle_ = circle;
    points_ = points;
    elements_ = elements;
    circleValid_ = valid;
    return false;
}

class VCKOpInArcRad : public VCKOpInArcBase {
public:
    VCKOpInArcRad();
    std::u16string GetTitle() const override { return u"半径と中心弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
};

class VCKOpInArcPnt : public VCKOpInArcBase {
public:
    VCKOpInArcPnt();
    std::u16string GetTitle() const override { return u"中心と点弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
};

class VCKOpInArcPT : public VCKOpInArcBase {
public:
    VCKOpInArcPT();
    std::u16string GetTitle() const override { return u"中心と接物弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    void SteppedBackTo(int32_t step) override;

private:
    // The circle about the centre touching the element picked at `q`.
    bool touch(tagDVT2D q);
};

class VCKOpInArcR2P : public VCKOpInArcBase {
public:
    VCKOpInArcR2P();
    std::u16string GetTitle() const override { return u"半径と２点弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;

private:
    bool solve(tagDVT2D second);
};

class VCKOpInArcRT : public VCKOpInArcBase {
public:
    VCKOpInArcRT();
    std::u16string GetTitle() const override { return u"半径と接物点弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D through);
};

class VCKOpInArcR2T : public VCKOpInArcBase {
public:
    VCKOpInArcR2T();
    std::u16string GetTitle() const override { return u"半径と２接物"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D at);
};

class VCKOpInArc2P : public VCKOpInArcBase {
public:
    VCKOpInArc2P();
    std::u16string GetTitle() const override { return u"２点円弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
};

class VCKOpInArc3P : public VCKOpInArcBase {
public:
    VCKOpInArc3P();
    std::u16string GetTitle() const override { return u"３点円弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;

private:
    bool solve(tagDVT2D third);
};

class VCKOpInArc2PT : public VCKOpInArcBase {
public:
    VCKOpInArc2PT();
    std::u16string GetTitle() const override { return u"２点と接物弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D at);
};

class VCKOpInArc2TP : public VCKOpInArcBase {
public:
    VCKOpInArc2TP();
    std::u16string GetTitle() const override { return u"２接物と点弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D through);
};

class VCKOpInArc3T : public VCKOpInArcBase {
public:
    VCKOpInArc3T();
    std::u16string GetTitle() const override { return u"３接物弧"; }

protected:
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    void SteppedBackTo(int32_t step) override;
};

// Start A, end B, then a point D on the side the arc passes.
class VCKOpInArc : public VCKOperate {
public:
    VCKOpInArc();

    std::u16string GetTitle() const override { return u"２点と方向点弧"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    const CKRVArc& Arc() const { return arc_; }

    // A and B closer than this are one point (mm).
    static constexpr double kMinChord = 1e-6;

private:
    // The arc through A, D and B; with `dialog` the centre-and-radius
    // dialog may change its circle first. 0 when D lies on the line A B.
    int MakeArcFrom3Points(bool dialog);

    CKRVArc arc_;
    tagDVT2D a_{}, b_{}, d_{};
};
