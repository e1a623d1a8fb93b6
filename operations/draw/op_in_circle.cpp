/*
 * Builds circles from a sequence of clicks, mouse moves and typed values, with step_ saying which
 * input is due next. A move writes a trial circle into circle_, and DrawFeedback only reads that
 * state to show the band. A click works the circle out again from the clicked point and hands the
 * result to Advance, which stores a point and moves on, or to Complete, which commits and
 * restarts. The stored points and picks in p_ and elements_ are shared by these handlers and
 * indexed by step, so radius variants start at slot 1 and the others at slot 0. An empty band is
 * signalled by circle_.radius being 0 or, in the radius variants with three steps, by p_[1] and
 * p_[2] being equal.
 */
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

// Accepts null, so a slot of elements_ can be passed without testing it first.
bool IsCircular(const CKRsVt* e)
{
    return e && (e->GetType() == kTypeCircle || e->GetType() == kTypeArc);
}

// Shortest distance between two clicked points that still gives a usable chord. Below it the
// direction of the chord, and with it the side the centre lies on, is mostly rounding.
constexpr double kMinChord = 1e-6;

} // namespace

// -------------------------------------------------------- VCKOpInCircBase

VCKOpInCircBase::VCKOpInCircBase(std::span<const CircleStep> steps, bool asksRadius)
    : steps_(steps), asksRadius_(asksRadius)
{
    circle_.radius = 100.0;
    ApplyCurrentAttributes(&circle_);
}

int VCKOpInCircBase::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, asksRadius_ ? 5 : pointCount);
    // Applied again because the current attributes can have changed since the constructor ran.
    ApplyCurrentAttributes(&circle_);
    // OnPoint is virtual, so at step 0 this call reaches the variant's own radius branch, which
    // ignores the coordinates. Cancelling the dialog leaves step_ alone and does not alter the
    // returned result.
    if (asksRadius_) {
        // The radius dialog comes up at once; the band of step 0 is empty,
        // so only the band after it needs drawing.
        (void)ToggleFeedback();
        (void)OnPoint(0, {0, 0}, {}, {});
        (void)ToggleFeedback();
        UpdatePrompt(1);
    }
    return result;
}

int VCKOpInCircBase::OnKeyIn()
{
    if (!asksRadius_ || step_ != 0)
        return TakeTypedPoint();
    // Zero means a radius was read here, whereas InputRadiusDialog reports success as 1. Only
    // radius_ receives the value; circle_ gets it later from the variant's move or click.
    if (ReadKeyInRadius(*this, radius_) != 0)
        return 0;
    step_ = 1;
    return 1;
}

const CircleStep& VCKOpInCircBase::StepNow() const
{
    // The fallback reads row 0 for negative steps too, so a variant's table must have at least one
    // row.
    return step_ >= 0 && static_cast<size_t>(step_) < steps_.size()
               ? steps_[static_cast<size_t>(step_)]
               : steps_[0];
}

int VCKOpInCircBase::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    // A zero radius keeps DrawCircle silent until the next move has computed a circle.
    circle_.radius = 0;
    // step_ is already 0 here, which is what sends OnPoint to the radius dialog. Accepting it puts
    // step_ back to 1; cancelling leaves it at 0.
    if (asksRadius_ && step_ == 0) {
        (void)OnPoint(0, {0, 0}, {}, {});
        return 1;
    }
    // The slot of the step returned to is cleared as well, because that pick is about to be made
    // again. Going from step 2 to step 1 clears slots 1 and 2 and keeps slot 0.
    ForgetElementsFrom(step_);
    // The two-step constructions return to their first point, which is
    // given anew; the three-step ones put the cursor back on the point of
    // the step they return to.
    if (steps_.size() == 3)
        MoveCursorTo(p_[static_cast<size_t>(step_)]);
    return 1;
}

int VCKOpInCircBase::RadiusStep()
{
    if (InputRadiusDialog(radius_) != 1)
        return 0;
    // Set only after the dialog succeeds, so a cancelled radius is asked for again at step 0.
    step_ = 1;
    return 1;
}

const CKRsVt* VCKOpInCircBase::PickElement(tagDVT2D at, tagDVT2D& nearest) const
{
    // This early return leaves `nearest` unwritten, so callers test the returned pointer before
    // using the point.
    if (!document_ || !document_->RootGroup())
        return nullptr;
    return NearestElement(*document_, at, nearest);
}

void VCKOpInCircBase::Record(tagDVT2D p)
{
    if (document_)
        document_->lastInputPoint = p;
}

int VCKOpInCircBase::Advance(int32_t step, tagDVT2D p)
{
    const auto at = static_cast<size_t>(step);
    // `step` indexes p_ directly and must lie in 0 to 2. Advance(1, p) sets p_[1] and p_[2] to p
    // and step_ to 2; the equal pair gives a line of no length and tells the radius variants that
    // there is no circle yet. The bound check keeps a call for step 2 from writing past the array.
    p_[at] = p;
    if (at + 1 < p_.size())
        p_[at + 1] = p;
    circle_.radius = 0;
    Record(p);
    step_ = step + 1;
    return 1;
}

int VCKOpInCircBase::Complete(uint32_t flags, tagDVT2D centre, double radius, tagDVT2D p)
{
    // Must run before step_ is reset below, since it files the point under the step that was just
    // completed.
    if (step_ >= 0 && static_cast<size_t>(step_) < p_.size())
        p_[static_cast<size_t>(step_)] = p;
    circle_.centre = centre;
    circle_.radius = radius;
    // The dialog is given the members of circle_ itself, and the commit follows it, so whatever
    // stands in circle_ afterwards is what gets added.
    if (CtrlHeld(flags) && document_)
        (void)document_->EditRadiusAndCenter(circle_.centre, circle_.radius);
    Record(p);
    (void)CommitNewEntity(circle_);
    // radius_ is left as it was, so a radius variant can skip step 0 and take the next circle's
    // first click straight away.
    step_ = asksRadius_ ? 1 : 0;
    circle_.radius = 0;
    // Done after the commit so that neither a highlight nor a solver can use a pick belonging to
    // the finished circle.
    ForgetElementsFrom(0);
    return 1;
}

void VCKOpInCircBase::ForgetElementsFrom(int32_t step)
{
    // Only the pointers are dropped; the elements belong to the document's root group and are not
    // deleted here.
    for (size_t i = static_cast<size_t>(step); i < elements_.size(); ++i)
        elements_[i] = nullptr;
}

void VCKOpInCircBase::DrawCircle(CKDrawContext& ctx)
{
    // The NotXorPen mode restores the pixels when the same outline is drawn twice. The band is
    // therefore erased by drawing it again, and circle_ must not change between the two drawings.
    if (circle_.radius > 0)
        DrawEntityOutline(*ctx.dc, circle_, Rop2::NotXorPen, nullptr, 0);
}

void VCKOpInCircBase::DrawElement(CKDrawContext& ctx, const CKRsVt* element)
{
    if (element)
        HighlightElement(*this, *ctx.dc, *element);
}

namespace {
using namespace circle_steps;
// A row's index is the step it serves. The length matters as well, since StepBack moves the cursor
// only for tables of three rows. The spans kept in steps_ point into these arrays, which exist for
// the whole run of the program.
constexpr CircleStep kRadSteps[] = {kRadius, kCentre};
constexpr CircleStep kPntSteps[] = {kCentre, kOnCircle};
constexpr CircleStep kPTSteps[] = {kCentre, kTouched};
constexpr CircleStep kR2PSteps[] = {kRadius, kFirst, kSecond};
constexpr CircleStep kR2TSteps[] = {kRadiusUnsnapped, kTouched1, kTouched2};
constexpr CircleStep kRTSteps[] = {kRadiusUnsnapped, kTouched, kOnCircle};
constexpr CircleStep k2PSteps[] = {
    {0, u"円周上の１点目を指定", u"円周上の１点目を指定してください。"},
    {0, u"円周上の２点目を指定", u"円周上の２点目を指定してください。"}};
constexpr CircleStep k3PSteps[] = {kFirst, kSecond, kThird};
constexpr CircleStep k2PTSteps[] = {kFirst, kSecond, kTouched};
constexpr CircleStep k2TPSteps[] = {kTouched1, kTouched2, kThrough};
constexpr CircleStep k3TSteps[] = {kTouched1, kTouched2, kTouched3};
} // namespace

// ------------------------------------------------------- VCKOpInCircleRad

VCKOpInCircleRad::VCKOpInCircleRad() : VCKOpInCircBase(kRadSteps, true) {}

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
        // Gives the band its size before the first move arrives.
        circle_.radius = radius_;
        return 1;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(radius_ > 0))
        return 0;
    (void)Complete(flags, snapped, radius_, snapped);
    // Complete has just cleared the radius, so it is restored from radius_ and not from the
    // committed circle. With radius_ at 25, a circle changed to 30 in the Ctrl dialog is followed
    // by a band of 25 again.
    circle_.radius = radius_; // the next centre follows the mouse
    return 1;
}

int VCKOpInCircleRad::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    // Has to come before OnPoint. At step 1 that call would count as a click and commit a circle
    // centred on the origin.
    step_ = 0;
    (void)OnPoint(0, {0, 0}, {}, {});
    return 1;
}

int VCKOpInCircleRad::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return 0;
    circle_.centre = snapped;
    // Copied on each move because a typed radius reaches radius_ only.
    circle_.radius = radius_;
    return 1;
}

// ------------------------------------------------------- VCKOpInCirclePnt

VCKOpInCirclePnt::VCKOpInCirclePnt() : VCKOpInCircBase(kPntSteps, false) {}

int VCKOpInCirclePnt::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 0 && DrawsBand(ctx))
        DrawCircle(ctx);
    return 1;
}

int VCKOpInCirclePnt::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        circle_.centre = snapped;
        return Advance(0, snapped);
    }
    const double d = Distance(p_[0], snapped);
    // A second click on the centre is refused and the step stays open. With the centre at (0, 0),
    // a click at (3, 4) gives a radius of 5.
    if (!(d > 0))
        return 0;
    return Complete(flags, p_[0], d, snapped);
}

int VCKOpInCirclePnt::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    const double d = Distance(p_[0], snapped);
    // On the centre itself the previous radius stays, so the band does not vanish. Values computed
    // at step 0 do not show, because DrawFeedback skips that step and Advance clears the radius.
    if (d > 0)
        circle_.radius = d;
    return 1;
}

// -------------------------------------------------------- VCKOpInCirclePT

VCKOpInCirclePT::VCKOpInCirclePT() : VCKOpInCircBase(kPTSteps, false) {}

int VCKOpInCirclePT::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 1 || !elements_[1] || !DrawsBand(ctx))
        return 1;
    DrawCircle(ctx);
    DrawElement(ctx, elements_[1]);
    return 1;
}

bool VCKOpInCirclePT::solve(tagDVT2D at, tagDVT2D& nearest)
{
    tagDVT2D touch{};
    // Stored even when the solver then fails: DrawFeedback still highlights the element under the
    // cursor while the zero radius hides the circle.
    elements_[1] = PickElement(at, nearest);
    double r = 0;
    if (!elements_[1] || !TouchingRadiusAboutCentre(p_[0], at, elements_[1], r, touch) ||
        !(r > 0)) {
        circle_.radius = 0;
        return false;
    }
    circle_.centre = p_[0];
    circle_.radius = r;
    return true;
}

int VCKOpInCirclePT::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        circle_.centre = snapped;
        return Advance(0, snapped);
    }
    if (snapped == p_[0])
        return 0;
    tagDVT2D nearest{};
    if (!solve(snapped, nearest))
        return 0;
    // The parameters are passed by value, so Complete can overwrite circle_ while using them. The
    // point recorded is the one on the element, not the click.
    return Complete(flags, circle_.centre, circle_.radius, nearest);
}

int VCKOpInCirclePT::OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    tagDVT2D nearest{};
    // The angle stepping turns about the centre, which is known only from step 1 on.
    return solve(step_ == 1 ? AngleStepped(flags, p_[0], snapped) : snapped, nearest) ? 1 : 0;
}

// ------------------------------------------------------- VCKOpInCircleR2P

VCKOpInCircleR2P::VCKOpInCircleR2P() : VCKOpInCircBase(kR2PSteps, true) {}

int VCKOpInCircleR2P::DrawFeedback(CKDrawContext& ctx)
{
    // Advance leaves both points equal, so nothing is drawn until a move separates them.
    if (step_ >= 2 && !(p_[1] == p_[2]) && DrawsBand(ctx))
        DrawCircle(ctx);
    return 1;
}

int VCKOpInCircleR2P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 0: return RadiusStep();
    case 1: return Advance(1, snapped);
    default: {
        const double d = Distance(p_[1], snapped);
        tagDVT2D centre{};
        // Two points on a circle are at most one diameter apart. With a radius of 50, points 120
        // apart fail because 60 exceeds 50, while points 80 apart pass and put the centre 30 from
        // the middle of the chord.
        if (d / 2 > radius_ || d < kMinChord ||
            !CircleCenterFrom2PointsRadius(radius_, p_[1], snapped, centre))
            return 0;
        return Complete(flags, centre, radius_, snapped);
    }
    }
}

int VCKOpInCircleR2P::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 2)
        return 0;
    p_[2] = snapped;
    tagDVT2D centre{};
    // When the cursor is too far away, circle_ keeps its last solution, so the band stays at the
    // last circle that fitted.
    if (radius_ >= Distance(p_[1], snapped) / 2 &&
        CircleCenterFrom2PointsRadius(radius_, p_[1], snapped, centre)) {
        circle_.centre = centre;
        circle_.radius = radius_;
    }
    return 1;
}

// ------------------------------------------------------- VCKOpInCircleR2T

VCKOpInCircleR2T::VCKOpInCircleR2T() : VCKOpInCircBase(kR2TSteps, true) {}

int VCKOpInCircleR2T::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !DrawsBand(ctx))
        return 1;
    // At step 1 this is the element under the cursor, which OnDrag stores before any click has
    // fixed it.
    DrawElement(ctx, elements_[1]);
    if (step_ >= 2) {
        DrawElement(ctx, elements_[2]);
        if (!(p_[1] == p_[2]))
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
        elements_[1] = PickElement(snapped, nearest);
        if (!elements_[1])
            return 0;
        // Removes a second pick left by earlier moves, so it is not highlighted before the next
        // move.
        elements_[2] = nullptr;
        return Advance(1, nearest);
    default: {
        if (snapped == p_[1])
            return 0;
        const CKRsVt* second = PickElement(snapped, nearest);
        tagDVT2D centre{};
        // The same element cannot serve as both tangents. The test precedes the solver, which
        // therefore gets two different, non-null elements.
        if (!second || second == elements_[1] ||
            !SolveRadiusTwoTangents(radius_, p_[1], nearest, elements_[1], second, centre))
            return 0;
        elements_[2] = second;
        return Complete(flags, centre, radius_, nearest);
    }
    }
}

int VCKOpInCircleR2T::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    tagDVT2D nearest{};
    const CKRsVt* element = PickElement(snapped, nearest);
    if (step_ == 1) {
        elements_[1] = element;
        if (element)
            p_[1] = nearest;
        return 1;
    }
    if (step_ != 2)
        return 0;
    tagDVT2D centre{};
    if (!element || element == elements_[1] ||
        !SolveRadiusTwoTangents(radius_, p_[1], nearest, elements_[1], element, centre)) {
        // The candidate stays highlighted even though no circle fits. The first element is left
        // out because DrawFeedback already highlights it from slot 1.
        elements_[2] = element == elements_[1] ? nullptr : element;
        // Equal points are the hiding signal here, since circle_ still holds the radius and centre
        // of the last solution.
        p_[2] = p_[1]; // no circle to show
        return 0;
    }
    elements_[2] = element;
    p_[2] = nearest;
    circle_.centre = centre;
    circle_.radius = radius_;
    return 1;
}

// -------------------------------------------------------- VCKOpInCircleRT

VCKOpInCircleRT::VCKOpInCircleRT() : VCKOpInCircBase(kRTSteps, true) {}

int VCKOpInCircleRT::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 2 || !DrawsBand(ctx))
        return 1;
    if (!(p_[1] == p_[2]))
        DrawCircle(ctx);
    DrawElement(ctx, elements_[1]);
    return 1;
}

int VCKOpInCircleRT::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 0: return RadiusStep();
    case 1: {
        tagDVT2D nearest{};
        // A miss stores null and leaves step_ at 1, so the next click picks again.
        elements_[1] = PickElement(snapped, nearest);
        if (!elements_[1])
            return 0;
        return Advance(1, nearest);
    }
    default: {
        tagDVT2D centre{};
        // p_[1] is the point on the element nearest the first click; the solver receives it as the
        // indication of where the circle should touch.
        if (snapped == p_[1] ||
            !SolveRadiusTangentPoint(radius_, p_[1], snapped, elements_[1], centre))
            return 0;
        return Complete(flags, centre, radius_, snapped);
    }
    }
}

int VCKOpInCircleRT::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    // Returns before p_[2] is touched, so resting on the first point leaves the previous band in
    // place.
    if (step_ != 2 || snapped == p_[1])
        return 0;
    tagDVT2D centre{};
    if (!SolveRadiusTangentPoint(radius_, p_[1], snapped, elements_[1], centre)) {
        p_[2] = p_[1]; // no circle to show
        return 0;
    }
    p_[2] = snapped;
    circle_.centre = centre;
    circle_.radius = radius_;
    return 1;
}

// -------------------------------------------------------- VCKOpInCircle2P

namespace {
tagDVT2D Midpoint(tagDVT2D a, tagDVT2D b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}
} // namespace

VCKOpInCircle2P::VCKOpInCircle2P() : VCKOpInCircBase(k2PSteps, false) {}

int VCKOpInCircle2P::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 0 && DrawsBand(ctx))
        DrawCircle(ctx);
    return 1;
}

int VCKOpInCircle2P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return Advance(0, snapped);
    // The two clicks are the ends of a diameter. For (0, 0) and (6, 8) the distance is 10, giving
    // a centre of (3, 4) and a radius of 5.
    const double half = Distance(p_[0], snapped) / 2;
    if (!(half > 0))
        return 0;
    return Complete(flags, Midpoint(p_[0], snapped), half, snapped);
}

int VCKOpInCircle2P::OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    // Before the first click there is no point to step the angle about, so the position is taken
    // as it is. Advance later overwrites p_[1] with the clicked point.
    p_[1] = step_ == 1 ? AngleStepped(flags, p_[0], snapped) : snapped;
    circle_.centre = Midpoint(p_[0], p_[1]);
    circle_.radius = Distance(p_[0], p_[1]) / 2;
    return 1;
}

// -------------------------------------------------------- VCKOpInCircle3P

VCKOpInCircle3P::VCKOpInCircle3P() : VCKOpInCircBase(k3PSteps, false) {}

int VCKOpInCircle3P::DrawFeedback(CKDrawContext& ctx)
{
    if (!DrawsBand(ctx))
        return 1;
    // One point does not yet suggest a circle, so a line from it to the cursor stands in until the
    // second is given.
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
        return Advance(1, snapped);
    case 2: {
        tagDVT2D centre{};
        double r = 0;
        // Two equal points would leave the circle undetermined, so they are refused before the
        // solver runs; step_ stays at 2 for another try.
        if (snapped == p_[0] || snapped == p_[1] ||
            !CalcCircleCenter3P(p_[0], p_[1], snapped, centre, r))
            return 0;
        return Complete(flags, centre, r, snapped);
    }
    default: return Advance(0, snapped);
    }
}

int VCKOpInCircle3P::OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1 || step_ > 2)
        return 0;
    // Angle stepping applies to the second point only, measured about the first. The third follows
    // the cursor unchanged.
    p_[static_cast<size_t>(step_)] = step_ == 1 ? AngleStepped(flags, p_[0], snapped) : snapped;
    if (step_ == 2) {
        tagDVT2D centre{};
        double r = 0;
        if (snapped == p_[0] || snapped == p_[1] ||
            !CalcCircleCenter3P(p_[0], p_[1], snapped, centre, r)) {
            // Clears the circle of the previous move, which would otherwise stay visible although
            // it does not fit the new point.
            circle_.radius = 0;
            return 0;
        }
        circle_.centre = centre;
        circle_.radius = r;
    }
    return 1;
}

// ------------------------------------------------------- VCKOpInCircle2PT

VCKOpInCircle2PT::VCKOpInCircle2PT() : VCKOpInCircBase(k2PTSteps, false) {}

int VCKOpInCircle2PT::DrawFeedback(CKDrawContext& ctx)
{
    if (!DrawsBand(ctx))
        return 1;
    if (step_ == 1) {
        // Slot 2 holds the element because it is picked at the third step; slots 0 and 1 stay null
        // in this variant.
        DrawXorLine(*ctx.dc, p_[0], p_[1]);
    } else if (step_ == 2 && elements_[2]) {
        DrawElement(ctx, elements_[2]);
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
        elements_[2] = nullptr;
        return Advance(1, snapped);
    case 2: {
        if (snapped == p_[0] || snapped == p_[1])
            return 0;
        tagDVT2D nearest{}, centre{};
        double r = 0;
        const CKRsVt* element = PickElement(snapped, nearest);
        // The solver is given the point on the element and not the click, so a click slightly off
        // the element still describes a point on it.
        if (!element || !SolveTwoPointsTangent(p_[0], p_[1], nearest, element, centre, r))
            return 0;
        elements_[2] = element;
        return Complete(flags, centre, r, nearest);
    }
    default: return Advance(0, snapped);
    }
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
    // Assigned before solving, so an element that allows no circle is still highlighted while the
    // radius is 0.
    elements_[2] = PickElement(snapped, nearest);
    if (!elements_[2] || !SolveTwoPointsTangent(p_[0], p_[1], nearest, elements_[2], centre, r)) {
        circle_.radius = 0;
        return 0;
    }
    p_[2] = nearest;
    circle_.centre = centre;
    circle_.radius = r;
    return 1;
}

// ------------------------------------------------------- VCKOpInCircle2TP

VCKOpInCircle2TP::VCKOpInCircle2TP() : VCKOpInCircBase(k2TPSteps, false) {}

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
        // Drops a second pick left over from an earlier pass through step 1.
        elements_[1] = nullptr;
        return Advance(0, nearest);
    case 1: {
        if (snapped == p_[0])
            return 0;
        const CKRsVt* second = PickElement(snapped, nearest);
        // Stored only once it is known to differ from the first, so a refused click leaves the
        // slot as it was.
        if (!second || second == elements_[0])
            return 0;
        elements_[1] = second;
        return Advance(1, nearest);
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
        return Complete(flags, centre, r, snapped);
    }
    }
}

int VCKOpInCircle2TP::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 1) {
        tagDVT2D nearest{};
        const CKRsVt* element = PickElement(snapped, nearest);
        // Hovering over the first element counts as having no second one. p_[1] is then left
        // alone, and the click at this step sets it afresh.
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

VCKOpInCircle3T::VCKOpInCircle3T() : VCKOpInCircBase(k3TSteps, false) {}

int VCKOpInCircle3T::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !DrawsBand(ctx))
        return 1;
    DrawElement(ctx, elements_[0]);
    if (step_ >= 2) {
        DrawElement(ctx, elements_[1]);
        // May be null while the cursor is over nothing usable; DrawElement skips null.
        DrawElement(ctx, elements_[2]);
        DrawCircle(ctx);
    }
    return 1;
}

const CKRsVt* VCKOpInCircle3T::pickNew(tagDVT2D at, int32_t step, tagDVT2D& nearest) const
{
    const CKRsVt* element = PickElement(at, nearest);
    // Only slots below `step` are compared. The slot of the current step can already hold the
    // element under the cursor, put there by OnDrag, and must not block the click that confirms
    // it. `nearest` may be filled even when null is returned.
    for (int32_t i = 0; i < step && element; ++i)
        if (element == elements_[static_cast<size_t>(i)])
            element = nullptr;
    return element;
}

int VCKOpInCircle3T::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    // A step outside 0 to 2 is treated as the first, which keeps the array indexes below in range.
    const int32_t step = step_ >= 0 && step_ <= 2 ? step_ : 0;
    for (int32_t i = 0; i < step; ++i)
        if (snapped == p_[static_cast<size_t>(i)])
            return 0;
    tagDVT2D nearest{};
    const CKRsVt* element = pickNew(snapped, step, nearest);
    if (!element)
        return 0;
    if (step < 2) {
        elements_[static_cast<size_t>(step)] = element;
        // Later slots may still hold picks made by moves, so they are cleared before the next step
        // begins.
        ForgetElementsFrom(step + 1);
        return Advance(step, nearest);
    }
    tagDVT2D centre{};
    double r = 0;
    if (!SolveThreeTangents(p_[0], p_[1], nearest, elements_[0], elements_[1], element, centre, r))
        return 0;
    // Stored only after the solver succeeds, so a refused third click does not replace the pick
    // shown by the band.
    elements_[2] = element;
    return Complete(flags, centre, r, nearest);
}

int VCKOpInCircle3T::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1 || step_ > 2)
        return 0;
    const auto step = static_cast<size_t>(step_);
    tagDVT2D nearest{};
    const CKRsVt* element = pickNew(snapped, step_, nearest);
    // Null is stored too, which removes the highlight once the cursor leaves the element.
    elements_[step] = element;
    if (!element) {
        circle_.radius = 0;
        return 0;
    }
    p_[step] = nearest;
    // With two elements there is no circle to solve yet, so the pick and its nearest point are
    // enough.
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
