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
//   MakeInCircle…      the factory makers
//
// Every accepted click becomes the document's last input point; at an
// element step that is the element's point nearest to the click, which
// also stands for the click in the constructions. A refused click changes
// nothing. Ctrl at the completing click opens the centre-and-radius
// dialog on the circle before it is added. The radius variants keep their
// radius from one circle to the next and start again at step 1; the
// others start again at step 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "entities/circle.h"
#include "operations/operate.h"

class VCKOpInCircBase : public VCKOperate {
public:
    VCKOpInCircBase();

    // The base Begin, and the circle takes the current attributes.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // A typed point acts as a click; the radius variants read a radius at
    // step 0 instead.
    int OnKeyIn() override;

    const CKRVCircle& Circle() const { return circle_; }
    // The radius of the radius step (mm): 100 until the user gives one.
    double Radius() const { return radius_; }

    struct Prompt {
        const char16_t* keyIn;
        const char16_t* status;
    };

protected:
    // The prompt of the current step; a step beyond the table gives step 0's.
    template <size_t N>
    const Prompt& PromptOf(const Prompt (&table)[N]) const
    {
        return step_ >= 0 && static_cast<size_t>(step_) < N ? table[step_] : table[0];
    }

    // Begin of the radius variants: 5 points, then the radius step at once.
    int BeginWithRadius(CFsDoc* document, int32_t commandId);
    // The radius dialog: 1 and step 1 on a positive radius; 0, at step 0,
    // when cancelled or not positive.
    int RadiusStep();
    // OnKeyIn of the radius variants: a radius at step 0, else a point.
    int ReadRadiusKeyIn();
    // The element nearest `at` and its point nearest `at`; null when none.
    const CKRsVt* PickElement(tagDVT2D at, tagDVT2D& nearest) const;
    void Record(tagDVT2D p);
    // With Ctrl held, the centre-and-radius dialog on the circle.
    void EditOnCtrl(uint32_t flags);
    // The circle committed and the step set to `restart`.
    void AddCircle(int32_t restart);
    void DrawCircle(CKDrawContext& ctx);
    void DrawElement(CKDrawContext& ctx, const CKRsVt* element);

    CKRVCircle circle_; // never appended itself: each commit appends a clone
    double radius_ = 100.0;
};

class VCKOpInCircleRad : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"半径と中心円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return ReadRadiusKeyIn(); }
};

class VCKOpInCirclePnt : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"中心と点円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;

private:
    tagDVT2D p0_{};
};

class VCKOpInCirclePT : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"中心と接物円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int32_t GetStepPickKind() override { return step_ == 1 ? 2 : 0; }

    const CKRsVt* Element() const { return element_; }

private:
    // The circle about the centre touching the element picked at `at`,
    // whose point nearest `at` is `nearest`.
    bool solve(tagDVT2D at, tagDVT2D& nearest);

    tagDVT2D p0_{};
    const CKRsVt* element_ = nullptr; // a member of the root group
};

class VCKOpInCircleR2P : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"半径と２点円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return ReadRadiusKeyIn(); }

private:
    tagDVT2D p0_{}, p1_{};
};

class VCKOpInCircleR2T : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"半径と２接物円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return ReadRadiusKeyIn(); }
    int32_t GetStepPickKind() override { return step_ == 0 ? 3 : step_ <= 2 ? 2 : 0; }

private:
    tagDVT2D p0_{}, p1_{};
    const CKRsVt* first_ = nullptr; // members of the root group
    const CKRsVt* second_ = nullptr;
};

class VCKOpInCircleRT : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"半径と接物点円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return ReadRadiusKeyIn(); }
    int32_t GetStepPickKind() override { return step_ == 0 ? 3 : step_ == 1 ? 2 : 0; }

private:
    tagDVT2D p0_{}, p1_{};
    const CKRsVt* element_ = nullptr; // a member of the root group
};

class VCKOpInCircle2P : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"２点円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;

private:
    tagDVT2D p0_{}, p1_{};
};

// The three-point family: points P0 … P2 entered in turn, StepBack moving
// the cursor back onto the point of the step it returns to.
class VCKOpInCircle3P : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"３点円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;

private:
    tagDVT2D p_[3] = {};
};

class VCKOpInCircle2PT : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"２点と接物円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int32_t GetStepPickKind() override { return step_ == 2 ? 2 : 0; }

private:
    tagDVT2D p_[3] = {};
    const CKRsVt* element_ = nullptr; // a member of the root group
};

class VCKOpInCircle2TP : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"２接物と点円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int32_t GetStepPickKind() override { return step_ <= 1 ? 2 : 0; }

private:
    tagDVT2D p_[3] = {};
    const CKRsVt* elements_[2] = {}; // members of the root group
};

class VCKOpInCircle3T : public VCKOpInCircBase {
public:
    std::u16string GetTitle() const override { return u"３接物円"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int32_t GetStepPickKind() override { return step_ <= 2 ? 2 : 0; }

private:
    // The element at `at` for step `step`: none when nothing is there or it
    // was picked at an earlier step.
    const CKRsVt* pickNew(tagDVT2D at, int32_t step, tagDVT2D& nearest) const;

    tagDVT2D p_[3] = {};
    const CKRsVt* elements_[3] = {}; // members of the root group
};

std::unique_ptr<VCKOperate> MakeInCircleRad(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCirclePnt(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCirclePT(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCircleR2P(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCircleR2T(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCircleRT(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCircle2P(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCircle3P(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCircle2PT(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCircle2TP(uint32_t command);
std::unique_ptr<VCKOperate> MakeInCircle3T(uint32_t command);
