#include "operations/draw/op_in_circle.h"

#include <cmath>

#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "geometry/angles.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"
#include "operations/draw/radius_input.h"
#include "operations/draw/tangent_solvers.h"
#include "operations/op_cmd_manager.h"

namespace {

double Distance(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool IsCircular(const CKRsVt* e)
{
    return e && (e->GetType() == kTypeCircle || e->GetType() == kTypeArc);
}

constexpr double kMinChord = 1e-6;

} // namespace

// -------------------------------------------------------- VCKOpInCircBase

VCKOpInCircBase::VCKOpInCircBase()
{
    circle_.radius = 100.0;
    ApplyCurrentAttributes(&circle_);
}

int VCKOpInCircBase::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    ApplyCurrentAttributes(&circle_);
    return result;
}

int VCKOpInCircBase::OnKeyIn()
{
    return OnKeyInPoint(*this);
}

int VCKOpInCircBase::BeginWithRadius(CFsDoc* document, int32_t commandId)
{
    const int result = VCKOpInCircBase::Begin(document, commandId, 5);
    // The radius dialog comes up at once; the band of step 0 is empty, so
    // only the band after it needs drawing.
    (void)ToggleFeedback();
    (void)OnPoint(0, {0, 0}, {}, {});
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return result;
}

int VCKOpInCircBase::RadiusStep()
{
    if (InputRadiusDialog(radius_) != 1)
        return 0;
    step_ = 1;
    return 1;
}

int VCKOpInCircBase::ReadRadiusKeyIn()
{
    if (step_ != 0)
        return OnKeyInPoint(*this);
    if (ReadKeyInRadius(*this, radius_) != 0)
        return 0;
    step_ = 1;
    return 1;
}

const CKRsVt* VCKOpInCircBase::PickElement(tagDVT2D at, tagDVT2D& nearest) const
{
    if (!document_ || !document_->RootGroup())
        return nullptr;
    return NearestElement(*document_, at, nearest);
}

void VCKOpInCircBase::Record(tagDVT2D p)
{
    if (document_)
        document_->lastInputPoint = p;
}

void VCKOpInCircBase::EditOnCtrl(uint32_t flags)
{
    if (CtrlHeld(flags) && document_)
        (void)document_->EditRadiusAndCenter(circle_.centre, circle_.radius);
}

void VCKOpInCircBase::AddCircle(int32_t restart)
{
    (void)CommitNewEntity(circle_);
    step_ = restart;
}

void VCKOpInCircBase::DrawCircle(CKDrawContext& ctx)
{
    if (circle_.radius > 0)
        DrawEntityOutline(*ctx.dc, circle_, Rop2::NotXorPen, nullptr, 0);
}

void VCKOpInCircBase::DrawElement(CKDrawContext& ctx, const CKRsVt* element)
{
    if (element)
        HighlightElement(*this, *ctx.dc, *element);
}

// ------------------------------------------------------- VCKOpInCircleRad

namespace {
constexpr VCKOpInCircBase::Prompt kRadiusPrompt = {u"半径を入力", u"半径を入力してください。"};
} // namespace

// A variant's prompt table, one row a step, and its two prompt slots.
#define CIRCLE_PROMPTS(Class, ...)                                                                 \
    namespace {                                                                                    \
    constexpr VCKOpInCircBase::Prompt k##Class##Prompts[] = {__VA_ARGS__};                         \
    }                                                                                              \
    std::u16string Class::GetKeyInPrompt() const                                                   \
    {                                                                                              \
        return PromptOf(k##Class##Prompts).keyIn;                                                  \
    }                                                                                              \
    std::u16string Class::GetStatusPrompt() const                                                  \
    {                                                                                              \
        return PromptOf(k##Class##Prompts).status;                                                 \
    }

CIRCLE_PROMPTS(VCKOpInCircleRad, kRadiusPrompt, {u"中心点を指定", u"中心点を指定してください。"})

int VCKOpInCircleRad::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    return BeginWithRadius(document, commandId);
}

int VCKOpInCircleRad::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 1 || !DrawsBand(ctx) || !view_ || !document_)
        return 1;
    // Only in the view the frame has active, when the manager knows one.
    const auto* manager = dynamic_cast<const COpCmdManager*>(&document_->Operations());
    if (manager && manager->ActiveView() && manager->ActiveView() != view_)
        return 1;
    DrawCircle(ctx);
    return 1;
}

int VCKOpInCircleRad::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 0) {
        if (!RadiusStep())
            return 0;
        circle_.radius = radius_;
        return 1;
    }
    if (!(radius_ > 0))
        return 0;
    circle_.centre = snapped;
    circle_.radius = radius_;
    EditOnCtrl(flags);
    Record(snapped);
    AddCircle(1);
    circle_.radius = radius_; // the next centre follows the mouse
    return 1;
}

int VCKOpInCircleRad::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    step_ = 0;
    (void)OnPoint(0, {0, 0}, {}, {});
    return 1;
}

int VCKOpInCircleRad::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return 0;
    circle_.centre = snapped;
    circle_.radius = radius_;
    return 1;
}

// ------------------------------------------------------- VCKOpInCirclePnt

CIRCLE_PROMPTS(VCKOpInCirclePnt, {u"中心点を指定", u"中心点を指定してください。"},
               {u"円周上の点を指定", u"円周上の点を指定してください。"})

int VCKOpInCirclePnt::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 0 && DrawsBand(ctx))
        DrawCircle(ctx);
    return 1;
}

int VCKOpInCirclePnt::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        p0_ = circle_.centre = snapped;
        circle_.radius = 0;
        Record(snapped);
        step_ = 1;
        return 1;
    }
    const double d = Distance(p0_, snapped);
    if (!(d > 0))
        return 0;
    circle_.centre = p0_;
    circle_.radius = d;
    EditOnCtrl(flags);
    Record(snapped);
    AddCircle(0);
    circle_.radius = 0;
    return 1;
}

int VCKOpInCirclePnt::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    circle_.radius = 0;
    step_ = 0;
    return 1;
}

int VCKOpInCirclePnt::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    const double d = Distance(p0_, snapped);
    if (d > 0)
        circle_.radius = d;
    return 1;
}

// -------------------------------------------------------- VCKOpInCirclePT

CIRCLE_PROMPTS(VCKOpInCirclePT, {u"中心点を指定", u"中心点を指定してください。"},
               {u"接物を指定", u"接物を指定してください。"})

int VCKOpInCirclePT::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 1 || !element_ || !DrawsBand(ctx))
        return 1;
    DrawCircle(ctx);
    DrawElement(ctx, element_);
    return 1;
}

bool VCKOpInCirclePT::solve(tagDVT2D at, tagDVT2D& nearest)
{
    tagDVT2D touch{};
    element_ = PickElement(at, nearest);
    double r = 0;
    if (!element_ || !TouchingRadiusAboutCentre(p0_, at, element_, r, touch) || !(r > 0)) {
        circle_.radius = 0;
        return false;
    }
    circle_.centre = p0_;
    circle_.radius = r;
    return true;
}

int VCKOpInCirclePT::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        p0_ = circle_.centre = snapped;
        circle_.radius = 0;
        Record(snapped);
        step_ = 1;
        return 1;
    }
    if (snapped == p0_)
        return 0;
    tagDVT2D nearest{};
    if (!solve(snapped, nearest))
        return 0;
    Record(nearest);
    AddCircle(0);
    circle_.radius = 0;
    element_ = nullptr;
    return 1;
}

int VCKOpInCirclePT::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    circle_.radius = 0;
    element_ = nullptr;
    step_ = 0;
    return 1;
}

int VCKOpInCirclePT::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    tagDVT2D nearest{};
    return solve(snapped, nearest) ? 1 : 0;
}

// ------------------------------------------------------- VCKOpInCircleR2P

CIRCLE_PROMPTS(VCKOpInCircleR2P, kRadiusPrompt,
               {u"1点目を指定", u"円周上点(1点目)を指定してください。"},
               {u"2点目を指定", u"円周上点(2点目)を指定してください。"})

int VCKOpInCircleR2P::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    return BeginWithRadius(document, commandId);
}

int VCKOpInCircleR2P::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ >= 2 && !(p0_ == p1_) && DrawsBand(ctx))
        DrawCircle(ctx);
    return 1;
}

int VCKOpInCircleR2P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 0: return RadiusStep();
    case 1:
        p0_ = p1_ = snapped;
        circle_.radius = 0;
        Record(snapped);
        step_ = 2;
        return 1;
    default: {
        const double d = Distance(p0_, snapped);
        tagDVT2D centre{};
        if (d / 2 > radius_ || d < kMinChord ||
            !CircleCenterFrom2PointsRadius(radius_, p0_, snapped, centre))
            return 0;
        p1_ = snapped;
        circle_.centre = centre;
        circle_.radius = radius_;
        EditOnCtrl(flags);
        Record(snapped);
        AddCircle(1);
        circle_.radius = 0;
        return 1;
    }
    }
}

int VCKOpInCircleR2P::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    circle_.radius = 0;
    if (step_ == 0)
        (void)OnPoint(0, {0, 0}, {}, {});
    else
        MoveCursorTo(p0_);
    return 1;
}

int VCKOpInCircleR2P::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 2)
        return 0;
    p1_ = snapped;
    tagDVT2D centre{};
    if (radius_ >= Distance(p0_, snapped) / 2 &&
        CircleCenterFrom2PointsRadius(radius_, p0_, snapped, centre)) {
        circle_.centre = centre;
        circle_.radius = radius_;
    }
    return 1;
}

// ------------------------------------------------------- VCKOpInCircleR2T

CIRCLE_PROMPTS(VCKOpInCircleR2T, kRadiusPrompt,
               {u"1番目の接物を指定", u"接物1を指定してください。"},
               {u"2番目の接物を指定", u"接物2を指定してください。"})

int VCKOpInCircleR2T::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    return BeginWithRadius(document, commandId);
}

int VCKOpInCircleR2T::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !DrawsBand(ctx))
        return 1;
    DrawElement(ctx, first_);
    if (step_ >= 2) {
        DrawElement(ctx, second_);
        if (!(p0_ == p1_))
            DrawCircle(ctx);
    }
    return 1;
}

int VCKOpInCircleR2T::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    tagDVT2D nearest{};
    switch (step_) {
    case 0: return RadiusStep();
    case 1:
        first_ = PickElement(snapped, nearest);
        if (!first_)
            return 0;
        p0_ = p1_ = nearest;
        second_ = nullptr;
        circle_.radius = 0;
        Record(nearest);
        step_ = 2;
        return 1;
    default: {
        if (snapped == p0_)
            return 0;
        const CKRsVt* second = PickElement(snapped, nearest);
        tagDVT2D centre{};
        if (!second || second == first_ ||
            !SolveRadiusTwoTangents(radius_, p0_, nearest, first_, second, centre))
            return 0;
        second_ = second;
        p1_ = nearest;
        circle_.centre = centre;
        circle_.radius = radius_;
        EditOnCtrl(flags);
        Record(nearest);
        AddCircle(1);
        circle_.radius = 0;
        first_ = second_ = nullptr;
        return 1;
    }
    }
}

int VCKOpInCircleR2T::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    circle_.radius = 0;
    if (step_ == 0) {
        (void)OnPoint(0, {0, 0}, {}, {});
        return 1;
    }
    first_ = second_ = nullptr;
    MoveCursorTo(p0_);
    return 1;
}

int VCKOpInCircleR2T::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    tagDVT2D nearest{};
    const CKRsVt* element = PickElement(snapped, nearest);
    if (step_ == 1) {
        first_ = element;
        if (element)
            p0_ = nearest;
        return 1;
    }
    if (step_ != 2)
        return 0;
    tagDVT2D centre{};
    if (!element || element == first_ ||
        !SolveRadiusTwoTangents(radius_, p0_, nearest, first_, element, centre)) {
        second_ = element == first_ ? nullptr : element;
        p1_ = p0_; // no circle to show
        return 0;
    }
    second_ = element;
    p1_ = nearest;
    circle_.centre = centre;
    circle_.radius = radius_;
    return 1;
}

// -------------------------------------------------------- VCKOpInCircleRT

CIRCLE_PROMPTS(VCKOpInCircleRT, kRadiusPrompt, {u"接物を指定", u"接物を指定してください。"},
               {u"円周上の点を指定", u"円周上の点を指定してください。"})

int VCKOpInCircleRT::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    return BeginWithRadius(document, commandId);
}

int VCKOpInCircleRT::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 2 || !DrawsBand(ctx))
        return 1;
    if (!(p0_ == p1_))
        DrawCircle(ctx);
    DrawElement(ctx, element_);
    return 1;
}

int VCKOpInCircleRT::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 0: return RadiusStep();
    case 1: {
        tagDVT2D nearest{};
        element_ = PickElement(snapped, nearest);
        if (!element_)
            return 0;
        p0_ = p1_ = nearest;
        circle_.radius = 0;
        Record(nearest);
        step_ = 2;
        return 1;
    }
    default: {
        tagDVT2D centre{};
        if (snapped == p0_ || !SolveRadiusTangentPoint(radius_, p0_, snapped, element_, centre))
            return 0;
        p1_ = snapped;
        circle_.centre = centre;
        circle_.radius = radius_;
        EditOnCtrl(flags);
        Record(snapped);
        AddCircle(1);
        circle_.radius = 0;
        element_ = nullptr;
        return 1;
    }
    }
}

int VCKOpInCircleRT::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    circle_.radius = 0;
    if (step_ == 0) {
        (void)OnPoint(0, {0, 0}, {}, {});
        return 1;
    }
    element_ = nullptr;
    MoveCursorTo(p0_);
    return 1;
}

int VCKOpInCircleRT::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 2 || snapped == p0_)
        return 0;
    tagDVT2D centre{};
    if (!SolveRadiusTangentPoint(radius_, p0_, snapped, element_, centre)) {
        p1_ = p0_; // no circle to show
        return 0;
    }
    p1_ = snapped;
    circle_.centre = centre;
    circle_.radius = radius_;
    return 1;
}

// -------------------------------------------------------- VCKOpInCircle2P

CIRCLE_PROMPTS(VCKOpInCircle2P, {u"円周上の１点目を指定", u"円周上の１点目を指定してください。"},
               {u"円周上の２点目を指定", u"円周上の２点目を指定してください。"})

int VCKOpInCircle2P::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 0 && DrawsBand(ctx))
        DrawCircle(ctx);
    return 1;
}

int VCKOpInCircle2P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        p0_ = p1_ = snapped;
        circle_.radius = 0;
        Record(snapped);
        step_ = 1;
        return 1;
    }
    const double half = Distance(p0_, snapped) / 2;
    if (!(half > 0))
        return 0;
    p1_ = snapped;
    circle_.centre = {(p0_.x + p1_.x) / 2, (p0_.y + p1_.y) / 2};
    circle_.radius = half;
    EditOnCtrl(flags);
    Record(snapped);
    AddCircle(0);
    circle_.radius = 0;
    return 1;
}

int VCKOpInCircle2P::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    circle_.radius = 0;
    step_ = 0;
    return 1;
}

int VCKOpInCircle2P::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    p1_ = snapped;
    circle_.centre = {(p0_.x + p1_.x) / 2, (p0_.y + p1_.y) / 2};
    circle_.radius = Distance(p0_, p1_) / 2;
    return 1;
}

// -------------------------------------------------------- VCKOpInCircle3P

CIRCLE_PROMPTS(VCKOpInCircle3P, {u"1点目を指定", u"円周上点(1点目)を指定してください。"},
               {u"2点目を指定", u"円周上点(2点目)を指定してください。"},
               {u"3点目を指定", u"円周上点(3点目)を指定してください。"})

int VCKOpInCircle3P::DrawFeedback(CKDrawContext& ctx)
{
    if (!DrawsBand(ctx))
        return 1;
    if (step_ == 1)
        DrawXorLine(*ctx.dc, p_[0], p_[1]);
    else if (step_ == 2)
        DrawCircle(ctx);
    return 1;
}

int VCKOpInCircle3P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 1:
        if (snapped == p_[0])
            return 0;
        p_[1] = p_[2] = snapped;
        circle_.radius = 0;
        Record(snapped);
        step_ = 2;
        return 1;
    case 2: {
        tagDVT2D centre{};
        double r = 0;
        if (snapped == p_[0] || snapped == p_[1] ||
            !CalcCircleCenter3P(p_[0], p_[1], snapped, centre, r))
            return 0;
        p_[2] = snapped;
        circle_.centre = centre;
        circle_.radius = r;
        EditOnCtrl(flags);
        Record(snapped);
        AddCircle(0);
        circle_.radius = 0;
        return 1;
    }
    default:
        p_[0] = p_[1] = snapped;
        circle_.radius = 0;
        Record(snapped);
        step_ = 1;
        return 1;
    }
}

int VCKOpInCircle3P::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    circle_.radius = 0;
    MoveCursorTo(p_[step_]);
    return 1;
}

int VCKOpInCircle3P::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1 || step_ > 2)
        return 0;
    p_[step_] = snapped;
    if (step_ == 2) {
        tagDVT2D centre{};
        double r = 0;
        if (snapped == p_[0] || snapped == p_[1] ||
            !CalcCircleCenter3P(p_[0], p_[1], snapped, centre, r)) {
            circle_.radius = 0;
            return 0;
        }
        circle_.centre = centre;
        circle_.radius = r;
    }
    return 1;
}

// ------------------------------------------------------- VCKOpInCircle2PT

CIRCLE_PROMPTS(VCKOpInCircle2PT, {u"1点目を指定", u"円周上点(1点目)を指定してください。"},
               {u"2点目を指定", u"円周上点(2点目)を指定してください。"},
               {u"接物を指定", u"接物を指定してください。"})

int VCKOpInCircle2PT::DrawFeedback(CKDrawContext& ctx)
{
    if (!DrawsBand(ctx))
        return 1;
    if (step_ == 1) {
        DrawXorLine(*ctx.dc, p_[0], p_[1]);
    } else if (step_ == 2 && element_) {
        DrawElement(ctx, element_);
        DrawCircle(ctx);
    }
    return 1;
}

int VCKOpInCircle2PT::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 1:
        if (snapped == p_[0])
            return 0;
        p_[1] = snapped;
        circle_.radius = 0;
        element_ = nullptr;
        Record(snapped);
        step_ = 2;
        return 1;
    case 2: {
        if (snapped == p_[0] || snapped == p_[1])
            return 0;
        tagDVT2D nearest{}, centre{};
        double r = 0;
        const CKRsVt* element = PickElement(snapped, nearest);
        if (!element || !SolveTwoPointsTangent(p_[0], p_[1], nearest, element, centre, r))
            return 0;
        element_ = element;
        p_[2] = nearest;
        circle_.centre = centre;
        circle_.radius = r;
        EditOnCtrl(flags);
        Record(nearest);
        AddCircle(0);
        circle_.radius = 0;
        element_ = nullptr;
        return 1;
    }
    default:
        p_[0] = p_[1] = snapped;
        circle_.radius = 0;
        Record(snapped);
        step_ = 1;
        return 1;
    }
}

int VCKOpInCircle2PT::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    circle_.radius = 0;
    if (step_ < 2)
        element_ = nullptr;
    MoveCursorTo(p_[step_]);
    return 1;
}

int VCKOpInCircle2PT::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 1) {
        p_[1] = snapped;
        return 1;
    }
    if (step_ != 2)
        return 0;
    tagDVT2D nearest{}, centre{};
    double r = 0;
    element_ = PickElement(snapped, nearest);
    if (!element_ || !SolveTwoPointsTangent(p_[0], p_[1], nearest, element_, centre, r)) {
        circle_.radius = 0;
        return 0;
    }
    p_[2] = nearest;
    circle_.centre = centre;
    circle_.radius = r;
    return 1;
}

// ------------------------------------------------------- VCKOpInCircle2TP

CIRCLE_PROMPTS(VCKOpInCircle2TP, {u"1番目の接物を指定", u"接物1を指定してください。"},
               {u"2番目の接物を指定", u"接物2を指定してください。"},
               {u"円周上の点を指定", u"円周上点を指定してください。"})

int VCKOpInCircle2TP::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !DrawsBand(ctx))
        return 1;
    DrawElement(ctx, elements_[0]);
    if (step_ >= 2) {
        DrawElement(ctx, elements_[1]);
        DrawCircle(ctx);
    }
    return 1;
}

int VCKOpInCircle2TP::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    tagDVT2D nearest{};
    switch (step_) {
    case 0:
        elements_[0] = PickElement(snapped, nearest);
        if (!elements_[0])
            return 0;
        p_[0] = nearest;
        elements_[1] = nullptr;
        Record(nearest);
        step_ = 1;
        return 1;
    case 1: {
        if (snapped == p_[0])
            return 0;
        const CKRsVt* second = PickElement(snapped, nearest);
        if (!second || second == elements_[0])
            return 0;
        elements_[1] = second;
        p_[1] = nearest;
        circle_.radius = 0;
        Record(nearest);
        step_ = 2;
        return 1;
    }
    default: {
        if (snapped == p_[0] || snapped == p_[1])
            return 0;
        tagDVT2D centre{};
        double r = 0;
        if (!SolveTwoTangentsPoint(p_[0], p_[1], snapped, elements_[0], elements_[1], centre, r))
            return 0;
        // Through a point inside the second circle no circle touches it
        // from the side the user meant.
        if (IsCircular(elements_[1]) && elements_[1]->IsInSweep(snapped, 0))
            return 0;
        p_[2] = snapped;
        circle_.centre = centre;
        circle_.radius = r;
        EditOnCtrl(flags);
        Record(snapped);
        AddCircle(0);
        circle_.radius = 0;
        elements_[0] = elements_[1] = nullptr;
        return 1;
    }
    }
}

int VCKOpInCircle2TP::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    circle_.radius = 0;
    elements_[step_] = nullptr;
    if (step_ == 0)
        elements_[1] = nullptr;
    MoveCursorTo(p_[step_]);
    return 1;
}

int VCKOpInCircle2TP::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 1) {
        tagDVT2D nearest{};
        const CKRsVt* element = PickElement(snapped, nearest);
        elements_[1] = element == elements_[0] ? nullptr : element;
        if (elements_[1])
            p_[1] = nearest;
        return 1;
    }
    if (step_ != 2)
        return 0;
    tagDVT2D centre{};
    double r = 0;
    if (snapped == p_[0] || snapped == p_[1] ||
        !SolveTwoTangentsPoint(p_[0], p_[1], snapped, elements_[0], elements_[1], centre, r)) {
        circle_.radius = 0;
        return 0;
    }
    circle_.centre = centre;
    circle_.radius = r;
    return 1;
}

// -------------------------------------------------------- VCKOpInCircle3T

CIRCLE_PROMPTS(VCKOpInCircle3T, {u"1番目の接物を指定", u"接物1を指定してください。"},
               {u"2番目の接物を指定", u"接物2を指定してください。"},
               {u"3番目の接物を指定", u"接物3を指定してください。"})

int VCKOpInCircle3T::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !DrawsBand(ctx))
        return 1;
    DrawElement(ctx, elements_[0]);
    if (step_ >= 2) {
        DrawElement(ctx, elements_[1]);
        DrawElement(ctx, elements_[2]);
        DrawCircle(ctx);
    }
    return 1;
}

const CKRsVt* VCKOpInCircle3T::pickNew(tagDVT2D at, int32_t step, tagDVT2D& nearest) const
{
    const CKRsVt* element = PickElement(at, nearest);
    for (int32_t i = 0; i < step && element; ++i)
        if (element == elements_[i])
            element = nullptr;
    return element;
}

int VCKOpInCircle3T::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    const int32_t step = step_ >= 0 && step_ <= 2 ? step_ : 0;
    for (int32_t i = 0; i < step; ++i)
        if (snapped == p_[i])
            return 0;
    tagDVT2D nearest{};
    const CKRsVt* element = pickNew(snapped, step, nearest);
    if (!element)
        return 0;
    if (step < 2) {
        elements_[step] = element;
        for (int32_t i = step + 1; i < 3; ++i)
            elements_[i] = nullptr;
        p_[step] = nearest;
        circle_.radius = 0;
        Record(nearest);
        step_ = step + 1;
        return 1;
    }
    tagDVT2D centre{};
    double r = 0;
    if (!SolveThreeTangents(p_[0], p_[1], nearest, elements_[0], elements_[1], element, centre, r))
        return 0;
    elements_[2] = element;
    p_[2] = nearest;
    circle_.centre = centre;
    circle_.radius = r;
    EditOnCtrl(flags);
    Record(nearest);
    AddCircle(0);
    circle_.radius = 0;
    elements_[0] = elements_[1] = elements_[2] = nullptr;
    return 1;
}

int VCKOpInCircle3T::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    circle_.radius = 0;
    for (int32_t i = step_; i < 3; ++i)
        elements_[i] = nullptr;
    MoveCursorTo(p_[step_]);
    return 1;
}

int VCKOpInCircle3T::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1 || step_ > 2)
        return 0;
    tagDVT2D nearest{};
    const CKRsVt* element = pickNew(snapped, step_, nearest);
    elements_[step_] = element;
    if (!element) {
        circle_.radius = 0;
        return 0;
    }
    p_[step_] = nearest;
    if (step_ < 2)
        return 1;
    tagDVT2D centre{};
    double r = 0;
    if (!SolveThreeTangents(p_[0], p_[1], p_[2], elements_[0], elements_[1], elements_[2], centre,
                            r)) {
        circle_.radius = 0;
        return 0;
    }
    circle_.centre = centre;
    circle_.radius = r;
    return 1;
}

// ----------------------------------------------------------------- makers

std::unique_ptr<VCKOperate> MakeInCircleRad(uint32_t)
{
    return std::make_unique<VCKOpInCircleRad>();
}
std::unique_ptr<VCKOperate> MakeInCirclePnt(uint32_t)
{
    return std::make_unique<VCKOpInCirclePnt>();
}
std::unique_ptr<VCKOperate> MakeInCirclePT(uint32_t)
{
    return std::make_unique<VCKOpInCirclePT>();
}
std::unique_ptr<VCKOperate> MakeInCircleR2P(uint32_t)
{
    return std::make_unique<VCKOpInCircleR2P>();
}
std::unique_ptr<VCKOperate> MakeInCircleR2T(uint32_t)
{
    return std::make_unique<VCKOpInCircleR2T>();
}
std::unique_ptr<VCKOperate> MakeInCircleRT(uint32_t)
{
    return std::make_unique<VCKOpInCircleRT>();
}
std::unique_ptr<VCKOperate> MakeInCircle2P(uint32_t)
{
    return std::make_unique<VCKOpInCircle2P>();
}
std::unique_ptr<VCKOperate> MakeInCircle3P(uint32_t)
{
    return std::make_unique<VCKOpInCircle3P>();
}
std::unique_ptr<VCKOperate> MakeInCircle2PT(uint32_t)
{
    return std::make_unique<VCKOpInCircle2PT>();
}
std::unique_ptr<VCKOperate> MakeInCircle2TP(uint32_t)
{
    return std::make_unique<VCKOpInCircle2TP>();
}
std::unique_ptr<VCKOperate> MakeInCircle3T(uint32_t)
{
    return std::make_unique<VCKOpInCircle3T>();
}
