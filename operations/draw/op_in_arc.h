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
//   MakeInArcRad …   the factory makers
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
// Points are kept by the step they were entered at, so the right button
// can move the cursor back onto the point of the step it returns to.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "entities/arc.h"
#include "entities/circle.h"
#include "operations/operate.h"

class VCKOpInArcBase : public VCKOperate {
public:
    VCKOpInArcBase();

    // The ghosts take the attributes of the document's current layer.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // The reference circle once it is defined: the intersection snap meets
    // it while the start and end are given.
    CKRsVt* GetEntityInProgress() override;
    // The step whose click completes the reference circle; the start
    // follows it.
    virtual int32_t GetCompleteStep() const { return 3; }

    const CKRVArc& Arc() const { return arc_; }
    const CKRVCircle& Circle() const { return circle_; }
    tagDVT2D Point(int step) const { return points_.at(static_cast<size_t>(step)); }
    const CKRsVt* Element(int index) const { return elements_.at(static_cast<size_t>(index)); }

protected:
    // The prompts of the steps before the start (key-in, status).
    struct Prompt {
        const char16_t* keyIn;
        const char16_t* status;
    };
    virtual Prompt DefinitionPrompt(int32_t step) const = 0;
    // A click at a step before the start; 1 when taken (the variant
    // advances the step), 0 when refused.
    virtual int DefinitionPoint(uint32_t flags, tagDVT2D p) = 0;
    // A move at a step before the start.
    virtual void DefinitionDrag(uint32_t flags, tagDVT2D p) = 0;
    // The variant's ghost before the arc's own.
    virtual void DrawDefinition(DeviceContext& dc) = 0;
    // The step after an arc was added.
    virtual int32_t RestartStep() const { return 0; }
    // The right button has just made `step` current.
    virtual void SteppedBackTo(int32_t step);

    // The arc from the reference circle between the directions of S and E:
    // 1, or 0 (the arc's radius 0) without a circle or when S equals E.
    int MakeArcFromCircle(tagDVT2D s, tagDVT2D e);
    // OnKeyIn before `firstAngleStep` a typed point, from it an angle in
    // degrees on the reference circle.
    int ReadAngleKeyIn(int32_t firstAngleStep);
    // Step 0 a radius in mm as typed, later steps ReadAngleKeyIn.
    int ReadRadiusKeyIn(int32_t firstAngleStep);
    // Step 0 of the radius variants: the radius dialog. 1 and step 1 on a
    // usable radius, else 0.
    int AskRadius();
    // Ctrl at the click that completes the circle: the centre-and-radius
    // dialog may change it.
    void OfferCircleDialog(uint32_t flags);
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
};

class VCKOpInArcRad : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"半径と中心弧"; }
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int OnKeyIn() override { return ReadRadiusKeyIn(2); }
    int32_t GetCompleteStep() const override { return 2; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    int32_t RestartStep() const override { return 1; }
    void SteppedBackTo(int32_t step) override;
};

class VCKOpInArcPnt : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"中心と点弧"; }
    int OnKeyIn() override { return ReadAngleKeyIn(2); }
    int32_t GetCompleteStep() const override { return 2; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
};

class VCKOpInArcPT : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"中心と接物弧"; }
    int OnKeyIn() override { return ReadAngleKeyIn(2); }
    int32_t GetCompleteStep() const override { return 2; }
    int32_t GetStepPickKind() override { return step_ == 1 ? 2 : 0; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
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
    std::u16string GetTitle() const override { return u"半径と２点弧"; }
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int OnKeyIn() override { return ReadRadiusKeyIn(3); }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    int32_t RestartStep() const override { return 1; }
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D second);
};

class VCKOpInArcRT : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"半径と接物点弧"; }
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int OnKeyIn() override { return ReadRadiusKeyIn(3); }
    int32_t GetStepPickKind() override { return step_ == 0 ? 3 : step_ == 1 ? 2 : 0; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    int32_t RestartStep() const override { return 1; }
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D through);
};

class VCKOpInArcR2T : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"半径と２接物"; }
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int OnKeyIn() override { return ReadRadiusKeyIn(3); }
    int32_t GetStepPickKind() override { return step_ == 0 ? 3 : step_ <= 2 ? 2 : 0; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    int32_t RestartStep() const override { return 1; }
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D at);
};

class VCKOpInArc2P : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"２点円弧"; }
    int OnKeyIn() override { return ReadAngleKeyIn(2); }
    int32_t GetCompleteStep() const override { return 2; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
};

class VCKOpInArc3P : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"３点円弧"; }
    int OnKeyIn() override { return ReadAngleKeyIn(3); }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;

private:
    bool solve(tagDVT2D third);
};

class VCKOpInArc2PT : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"２点と接物弧"; }
    int OnKeyIn() override { return ReadAngleKeyIn(3); }
    int32_t GetStepPickKind() override { return step_ == 2 ? 2 : 0; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D at);
};

class VCKOpInArc2TP : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"２接物と点弧"; }
    int OnKeyIn() override { return ReadAngleKeyIn(3); }
    int32_t GetStepPickKind() override { return step_ <= 1 ? 2 : 0; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
    int DefinitionPoint(uint32_t flags, tagDVT2D p) override;
    void DefinitionDrag(uint32_t flags, tagDVT2D p) override;
    void DrawDefinition(DeviceContext& dc) override;
    void SteppedBackTo(int32_t step) override;

private:
    bool solve(tagDVT2D through);
};

class VCKOpInArc3T : public VCKOpInArcBase {
public:
    std::u16string GetTitle() const override { return u"３接物弧"; }
    int OnKeyIn() override { return ReadAngleKeyIn(3); }
    int32_t GetStepPickKind() override { return step_ <= 2 ? 2 : 0; }

protected:
    Prompt DefinitionPrompt(int32_t step) const override;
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

std::unique_ptr<VCKOperate> MakeInArcRad(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArcPnt(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArcPT(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArcR2P(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArcR2T(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArcRT(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArc2P(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArc3P(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArc3T(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArc2PT(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArc2TP(uint32_t command);
std::unique_ptr<VCKOperate> MakeInArc(uint32_t command);
