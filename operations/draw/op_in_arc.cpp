/*
 * Turns clicks, moves and typed values into a new arc entity, in the base-class variants by
 * settling a reference circle in circle_ and then cutting arc_ out of it. step_ drives the flow:
 * below GetCompleteStep the base hands clicks and moves to the variant's DefinitionPoint and
 * DefinitionDrag, and it handles the start and end steps itself before committing. Moves write the
 * same circle_, points_ and elements_ that clicks use, and DrawFeedback shows that state as
 * ghosts. A zero radius, or in R2P, RT and R2T a cleared circleValid_, means there is no circle to
 * show. VCKOpInArc stands apart, with three steps of its own.
 */
#include "operations/draw/op_in_arc.h"

#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "geometry/angles.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"
#include "operations/draw/radius_input.h"
#include "operations/draw/tangent_solvers.h"
#include "platform/math_constants.h"

namespace {

// Two points closer than this make no chord (mm).
constexpr double kMinChord = 1e-6;
constexpr int32_t kArcGhostColour = 14;

// Sheet angle of p about c: toward the top of the sheet, in [0, 2π).
double SheetAngle(tagDVT2D c, tagDVT2D p)
{
    // The y difference is taken as c minus p because y grows downward. A point 10 above c gives
    // atan2(10, 0) = π/2; one 10 below gives -π/2, which the correction turns into 3π/2. A point
    // on c itself gives 0.
    double angle = std::atan2(c.y - p.y, p.x - c.x);
    if (angle < 0)
        angle += 2 * kPi;
    return angle;
}

tagDVT2D PointAtSheetAngle(tagDVT2D c, double r, double angle)
{
    return {c.x + r * std::cos(angle), c.y - r * std::sin(angle)};
}

double Distance(tagDVT2D p, tagDVT2D q)
{
    return std::hypot(q.x - p.x, q.y - p.y);
}

} // namespace

// --------------------------------------------------------- VCKOpInArcBase

VCKOpInArcBase::VCKOpInArcBase(std::span<const CircleStep> steps, bool asksRadius)
    : steps_(steps), asksRadius_(asksRadius)
{
    // The 100 is only a starting value: variants without a radius step zero the circle's radius in
    // their first Advance, while the radius variants hand it to the radius dialog.
    arc_.radius = 100;
    arc_.direction = 0;
    circle_.radius = 100;
    ApplyCurrentAttributes(&arc_);
    ApplyCurrentAttributes(&circle_);
}

int VCKOpInArcBase::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    // The radius variants ignore the caller's count, since their step 0 is a radius and not a
    // point.
    const int result = VCKOperate::Begin(document, commandId, asksRadius_ ? 5 : pointCount);
    ApplyCurrentAttributes(&arc_);
    ApplyCurrentAttributes(&circle_);
    // Acts as a click at step 0, which in these variants leads to AskRadius and ignores the
    // coordinates. If the dialog gives no usable radius the operation stays at step 0, and a typed
    // radius can still move it on.
    if (asksRadius_)
        (void)OnPoint(0, {0, 0}, {}, {});
    return result;
}

std::u16string VCKOpInArcBase::GetKeyInPrompt() const
{
    const int32_t complete = GetCompleteStep();
    if (step_ == complete)
        return u"開始点(角)を指定";
    if (step_ == complete + 1)
        return u"終了点(角)を指定";
    // A step outside the table falls back to entry 0, so the lookup stays within the span.
    return steps_[static_cast<size_t>(step_ >= 0 && step_ < complete ? step_ : 0)].keyIn;
}

std::u16string VCKOpInArcBase::GetStatusPrompt() const
{
    const int32_t complete = GetCompleteStep();
    if (step_ == complete)
        return u"弧の開始角を入力、または開始点を指定してください。";
    if (step_ == complete + 1)
        return u"弧の終了角を入力、または終了点を指定してください。";
    return steps_[static_cast<size_t>(step_ >= 0 && step_ < complete ? step_ : 0)].status;
}

int32_t VCKOpInArcBase::GetStepPickKind()
{
    // The start and the end are points.
    return step_ >= 0 && step_ < GetCompleteStep() ? steps_[static_cast<size_t>(step_)].pickKind
                                                   : 0;
}

int VCKOpInArcBase::DrawFeedback(CKDrawContext& ctx)
{
    // The variant's ghost is drawn during the start and end steps too, so the reference circle
    // stays visible while the arc is cut. The arc's own ghost joins it only at the end step, and a
    // zero radius suppresses it.
    if (step_ == 0 || !DrawsBand(ctx))
        return 1;
    DrawDefinition(*ctx.dc);
    if (step_ == GetCompleteStep() + 1 && arc_.radius > 0)
        DrawXorEntity(*ctx.dc, arc_, kArcGhostColour, 0);
    return 1;
}

void VCKOpInArcBase::DrawCircleGhost(DeviceContext& dc)
{
    // In NOT-XOR mode a second identical drawing restores the pixels, so circle_ has to hold the
    // same values when the ghost is drawn again to remove it.
    if (circle_.radius > 0)
        DrawEntityOutline(dc, circle_, Rop2::NotXorPen, nullptr, 0);
}

void VCKOpInArcBase::HighlightPicked(DeviceContext& dc, int index) const
{
    // An empty slot draws nothing, so callers may pass slots that have not been picked yet.
    if (const CKRsVt* element = elements_.at(static_cast<size_t>(index)))
        HighlightElement(*this, dc, *element);
}

// Files the point under the current step_, so callers must record before they change the step.
void VCKOpInArcBase::Record(tagDVT2D p)
{
    if (step_ >= 0 && step_ < static_cast<int32_t>(points_.size()))
        points_[static_cast<size_t>(step_)] = p;
    if (document_)
        document_->lastInputPoint = p;
}

int VCKOpInArcBase::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    const int32_t complete = GetCompleteStep();
    if (step_ < complete)
        return DefinitionPoint(flags, snapped);
    // The step after the circle is complete gives the start. Any point is accepted here, because
    // only its direction from the centre counts later.
    if (step_ == complete) {
        // Start and end together: nothing to show until the end moves.
        points_[static_cast<size_t>(complete + 1)] = snapped;
        arc_.radius = 0;
        Record(snapped);
        ++step_;
        return 1;
    }
    const tagDVT2D start = points_[static_cast<size_t>(complete)];
    // Refused when the end equals the start exactly or there is no circle; the step then stays at
    // the end so another point can be given.
    if (!MakeArcFromCircle(start, snapped))
        return 0;
    Record(snapped);
    (void)CommitNewEntity(arc_);
    // The next arc begins at the first point step. A radius variant skips step 0 and so reuses
    // circle_.radius without asking again. The arc's radius is cleared only after the commit,
    // which needs it.
    step_ = asksRadius_ ? 1 : 0;
    arc_.radius = 0;
    return 1;
}

int VCKOpInArcBase::OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    const int32_t complete = GetCompleteStep();
    const auto end = static_cast<size_t>(complete + 1);
    if (step_ < complete)
        DefinitionDrag(flags, snapped);
    else if (step_ == complete)
        points_[end] = points_[static_cast<size_t>(complete)];
    else {
        // The result of the arc attempt can be dropped, because a failure sets the arc's radius to
        // 0 and that alone hides the ghost.
        points_[end] = snapped;
        (void)MakeArcFromCircle(points_[static_cast<size_t>(complete)], snapped);
    }
    return 1;
}

int VCKOpInArcBase::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    // Returning to the radius reopens the dialog through the step 0 click; accepting it moves
    // straight on to step 1. SteppedBackTo is therefore never called with step 0 for a radius
    // variant.
    if (asksRadius_ && step_ == 0)
        (void)OnPoint(0, {0, 0}, {}, {});
    else
        SteppedBackTo(step_);
    return 1;
}

void VCKOpInArcBase::SteppedBackTo(int32_t step)
{
    MoveCursorTo(points_.at(static_cast<size_t>(step)));
}

CKRsVt* VCKOpInArcBase::GetEntityInProgress()
{
    return step_ >= GetCompleteStep() ? &circle_ : nullptr;
}

int VCKOpInArcBase::MakeArcFromCircle(tagDVT2D s, tagDVT2D e)
{
    // The two input points are compared, not their directions. Two different points on one ray
    // from the centre pass this test and give an arc whose start and end share the same angle.
    if (circle_.radius == 0 || (s.x == e.x && s.y == e.y)) {
        arc_.radius = 0;
        return 0;
    }
    arc_.centre = circle_.centre;
    arc_.radius = circle_.radius;
    // Both ends are projected onto the circle. With centre (0, 0) and radius 100, S (10, 0)
    // becomes (100, 0) and E (0, -5) has angle π/2 and becomes (0, -100): the quarter from the
    // right to the top of the sheet.
    arc_.start = PointAtSheetAngle(arc_.centre, arc_.radius, SheetAngle(arc_.centre, s));
    arc_.end = PointAtSheetAngle(arc_.centre, arc_.radius, SheetAngle(arc_.centre, e));
    arc_.direction = 0;
    return 1;
}

int VCKOpInArcBase::OnKeyIn()
{
    if (asksRadius_ && step_ == 0) {
        // A non-zero code leaves the step at 0, so the radius can be entered again.
        if (ReadKeyInRadius(*this, circle_.radius) != 0)
            return 0;
        step_ = 1;
        return 1;
    }
    if (step_ < GetCompleteStep())
        return TakeTypedPoint();
    double degrees = 0;
    if (const int code = ReadKeyInAngle(degrees); code != 0) {
        (void)documentFrame().ShowInputError(code);
        return 0;
    }
    // The typed angle becomes a point on the circle and then goes through OnPoint, so typed and
    // clicked ends share the same checks and commit. With centre (0, 0) and radius 100, 90 degrees
    // gives (0, -100).
    const tagDVT2D p = PointAtSheetAngle(circle_.centre, circle_.radius, degrees * kPi / 180);
    (void)OnPoint(0, {0, 0}, p, p);
    return 1;
}

// Only the radius or the valid flag is reset, so a centre the variant stored just before the call
// survives. The point is recorded before the increment so that it lands in the slot of the step
// being left.
int VCKOpInArcBase::Advance(tagDVT2D p)
{
    // The radius variants keep their radius: only the ghost goes.
    if (asksRadius_)
        circleValid_ = 0;
    else
        circle_.radius = 0;
    Record(p);
    ++step_;
    return 1;
}

// index is the element slot, not the step: in the radius variants step 1 fills slot 0. The point
// kept for the step is the nearest one on the element, not the click, and the tangent solvers
// later receive it along with the element.
int VCKOpInArcBase::TakeElement(tagDVT2D p, int index)
{
    tagDVT2D nearest{};
    const CKRsVt* element = PickNew(p, index, nearest);
    if (!element)
        return 0;
    elements_[static_cast<size_t>(index)] = element;
    return Advance(nearest);
}

int VCKOpInArcBase::CompleteCircle(uint32_t flags, tagDVT2D p)
{
    // The dialog comes before the start and end are asked for, so the arc is cut from whatever
    // circle_ holds afterwards. Its result is not checked: the step completes either way.
    if (CtrlHeld(flags) && document_)
        (void)document_->EditRadiusAndCenter(circle_.centre, circle_.radius);
    Record(p);
    step_ = GetCompleteStep();
    return 1;
}

const CKRsVt* VCKOpInArcBase::PickNew(tagDVT2D at, int earlier, tagDVT2D& nearest) const
{
    if (!document_)
        return nullptr;
    const CKRsVt* element = NearestElement(*document_, at, nearest);
    // Compares by pointer with the slots already filled. With earlier = 1 only slot 0 is excluded;
    // with 0 no check is made, so a first pick may replace whatever an earlier move left there.
    for (int i = 0; element && i < earlier; ++i)
        if (elements_.at(static_cast<size_t>(i)) == element)
            return nullptr;
    return element;
}

void VCKOpInArcBase::ForgetElementsFrom(int index)
{
    for (size_t i = static_cast<size_t>(index); i < elements_.size(); ++i)
        elements_[i] = nullptr;
}

// ----------------------------------------------------- the variants' steps

namespace {
using namespace circle_steps;
// The length of each table fixes the step numbers. Two entries make step 2 the start and step 3
// the end; three entries make the end step 4, the last slot of points_, so a fourth entry would
// need a larger array. The tables have static storage because the base keeps only a span onto
// them.
constexpr CircleStep kRadSteps[] = {kRadius, kCentre};
constexpr CircleStep kPntSteps[] = {
    kCentre, {0, u"円周上の点を指定", u"円周上の任意点を指定してください。"}};
constexpr CircleStep kPTSteps[] = {kCentre, kTouched};
constexpr CircleStep kR2PSteps[] = {kRadius, kFirst, kSecond};
constexpr CircleStep kRTSteps[] = {kRadiusUnsnapped, kTouched, kOnCircle};
constexpr CircleStep kR2TSteps[] = {kRadiusUnsnapped, kTouched1, kTouched2};
constexpr CircleStep k2PSteps[] = {kFirst, kSecond};
constexpr CircleStep k3PSteps[] = {kFirst, kSecond, kThird};
constexpr CircleStep k2PTSteps[] = {kFirst, kSecond, kTouched};
constexpr CircleStep k2TPSteps[] = {kTouched1, kTouched2, kThrough};
constexpr CircleStep k3TSteps[] = {kTouched1, kTouched2, kTouched3};
} // namespace

// ------------------------------------------------------------ VCKOpInArcPnt

VCKOpInArcPnt::VCKOpInArcPnt() : VCKOpInArcBase(kPntSteps, false) {}

int VCKOpInArcPnt::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    if (step_ == 0) {
        circle_.centre = p;
        return Advance(p);
    }
    // A point on the centre would give radius 0, which elsewhere means that there is no circle.
    if (p == circle_.centre)
        return 0;
    // Centre (0, 0) and point (3, 4) give radius 5.
    circle_.radius = Distance(circle_.centre, p);
    return CompleteCircle(flags, p);
}

void VCKOpInArcPnt::DefinitionDrag(uint32_t flags, tagDVT2D p)
{
    if (step_ != 1)
        return;
    points_[1] = AngleStepped(flags, circle_.centre, p);
    circle_.radius = Distance(circle_.centre, points_[1]);
}

void VCKOpInArcPnt::DrawDefinition(DeviceContext& dc)
{
    DrawCircleGhost(dc);
}

// ------------------------------------------------------------- VCKOpInArc2P

namespace {

// The circle with p and q the ends of a diameter.
void DiameterCircle(CKRVCircle& circle, tagDVT2D p, tagDVT2D q)
{
    // For (0, 0) and (10, 0) the centre is (5, 0) and the radius 5.
    circle.centre = {(p.x + q.x) / 2, (p.y + q.y) / 2};
    circle.radius = Distance(p, q) / 2;
}

} // namespace

VCKOpInArc2P::VCKOpInArc2P() : VCKOpInArcBase(k2PSteps, false) {}

int VCKOpInArc2P::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    if (step_ == 0)
        return Advance(p);
    if (p == points_[0])
        return 0;
    DiameterCircle(circle_, points_[0], p);
    return CompleteCircle(flags, p);
}

void VCKOpInArc2P::DefinitionDrag(uint32_t flags, tagDVT2D p)
{
    if (step_ != 1)
        return;
    points_[1] = AngleStepped(flags, points_[0], p);
    // When the move comes back onto the first point the circle keeps its last shape instead of
    // shrinking to radius 0.
    if (points_[1] != points_[0])
        DiameterCircle(circle_, points_[0], points_[1]);
}

void VCKOpInArc2P::DrawDefinition(DeviceContext& dc)
{
    DrawCircleGhost(dc);
}

// ------------------------------------------------------------- VCKOpInArc3P

VCKOpInArc3P::VCKOpInArc3P() : VCKOpInArcBase(k3PSteps, false) {}

bool VCKOpInArc3P::solve(tagDVT2D third)
{
    if (third == points_[0] || third == points_[1])
        return false;
    // Solved into locals and copied only on success, so a failed move or click leaves the last
    // good circle and its ghost untouched.
    tagDVT2D centre{};
    double radius = 0;
    if (!CalcCircleCenter3P(points_[0], points_[1], third, centre, radius))
        return false;
    circle_.centre = centre;
    circle_.radius = radius;
    return true;
}

int VCKOpInArc3P::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    switch (step_) {
    // Slot 1 is set to the first point as well, so the rubber line starts with no length instead
    // of running to a point left from an earlier arc.
    case 0: points_[1] = p; return Advance(p);
    case 1:
        if (p == points_[0])
            return 0;
        return Advance(p);
    default:
        if (!solve(p))
            return 0;
        return CompleteCircle(flags, p);
    }
}

void VCKOpInArc3P::DefinitionDrag(uint32_t flags, tagDVT2D p)
{
    if (step_ == 1)
        points_[1] = AngleStepped(flags, points_[0], p);
    else if (step_ == 2)
        (void)solve(p);
}

void VCKOpInArc3P::DrawDefinition(DeviceContext& dc)
{
    // From step 2 on the circle replaces the line. Advance has zeroed its radius, so nothing shows
    // until a move finds a circle.
    if (step_ == 1)
        DrawXorLine(dc, points_[0], points_[1]);
    else
        DrawCircleGhost(dc);
}

// --------------------------------------------------------------- VCKOpInArc

VCKOpInArc::VCKOpInArc()
{
    arc_.radius = 0;
    arc_.direction = 0;
    ApplyCurrentAttributes(&arc_);
}

std::u16string VCKOpInArc::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"終点を指定";
    case 2: return u"円弧上(方向)点を指定";
    default: return u"始点を指定";
    }
}

std::u16string VCKOpInArc::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"終点を指定してください。";
    case 2: return u"円弧状の(方向)点を指定してください。";
    default: return u"始点を指定してください。";
    }
}

int VCKOpInArc::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !DrawsBand(ctx))
        return 1;
    // Without a usable arc, as when D lies on the line A B, the chord is shown instead.
    if (step_ == 2 && arc_.radius != 0)
        DrawEntityOutline(*ctx.dc, arc_, Rop2::NotXorPen, nullptr, 0);
    else
        DrawXorLine(*ctx.dc, a_, b_);
    return 1;
}

int VCKOpInArc::MakeArcFrom3Points(bool dialog)
{
    tagDVT2D centre{};
    double radius = 0;
    int status = 0, clockwise = 0;
    // The points go in as A, D, B so that the turning sense tells which side D is on. For A (0,
    // 0), D (5, -5), B (10, 0) the centre is (5, 0) and the radius 5; B is at angle 0, D at π/2
    // and A at π, so the arc has to start at B to pass through D.
    CircleFrom3Points(a_, d_, b_, centre, radius, status, clockwise);
    if (status != 0) {
        arc_.radius = 0;
        return 0;
    }
    if (dialog && document_)
        (void)document_->EditRadiusAndCenter(centre, radius);
    arc_.centre = centre;
    arc_.radius = radius;
    // The dialog may have changed the circle, so A and B need not lie on it any more; the ends are
    // taken in their directions from the centre.
    const tagDVT2D onA = PointAtSheetAngle(centre, radius, SheetAngle(centre, a_));
    const tagDVT2D onB = PointAtSheetAngle(centre, radius, SheetAngle(centre, b_));
    // Clockwise in y-down coordinates is counter-clockwise on the sheet,
    // the arc's own sense: A → D → B then runs from A to B.
    arc_.start = clockwise ? onA : onB;
    arc_.end = clockwise ? onB : onA;
    arc_.direction = 0;
    return 1;
}

int VCKOpInArc::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 1: {
        b_ = AngleStepped(flags, a_, snapped);
        // Name lookup finds the class's own kMinChord here, not the constant at the top of the
        // file, which serves VCKOpInArcR2P. Changing one does not change the other. A B too close
        // to A is not accepted and the step stays at 1.
        if (Distance(a_, b_) >= kMinChord) {
            if (document_)
                document_->lastInputPoint = b_;
            step_ = 2;
        }
        // Clears any earlier arc so that step 2 begins with the chord as its ghost.
        arc_.radius = 0;
        return 1;
    }
    case 2:
        d_ = snapped;
        // If no arc can be made the step stays at 2 and another D can be given. The radius is
        // cleared in both cases, after the commit has used it.
        if (MakeArcFrom3Points(CtrlHeld(flags))) {
            if (document_)
                document_->lastInputPoint = d_;
            (void)CommitNewEntity(arc_);
            step_ = 0;
        }
        arc_.radius = 0;
        return 1;
    default:
        a_ = b_ = snapped;
        if (document_)
            document_->lastInputPoint = a_;
        step_ = 1;
        return 1;
    }
}

int VCKOpInArc::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    // Only the return to step 1 moves the cursor; at step 0 neither a point nor a ghost is in use.
    if (step_ == 1)
        MoveCursorTo(b_);
    return 1;
}

int VCKOpInArc::OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 1) {
        b_ = AngleStepped(flags, a_, snapped);
    } else if (step_ == 2) {
        d_ = snapped;
        (void)MakeArcFrom3Points(false);
    }
    return 1;
}

int VCKOpInArc::OnKeyIn()
{
    return TakeTypedPoint();
}

// ---------------------------------------------------- the radius variants

int VCKOpInArcBase::AskRadius()
{
    // The step moves on only when the dialog returns 1. On any other result the operation waits at
    // step 0.
    if (InputRadiusDialog(circle_.radius) != 1)
        return 0;
    step_ = 1;
    return 1;
}

// ------------------------------------------------------------ VCKOpInArcRad

VCKOpInArcRad::VCKOpInArcRad() : VCKOpInArcBase(kRadSteps, true) {}

int VCKOpInArcRad::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    // Begin and StepBack arrive here with a dummy point, which is why p is not read at step 0.
    if (step_ == 0)
        return AskRadius();
    circle_.centre = p;
    return CompleteCircle(flags, p);
}

void VCKOpInArcRad::DefinitionDrag(uint32_t, tagDVT2D p)
{
    // The radius is known already, so the whole circle follows the cursor.
    if (step_ == 1)
        circle_.centre = p;
}

void VCKOpInArcRad::DrawDefinition(DeviceContext& dc)
{
    DrawCircleGhost(dc);
}

// ------------------------------------------------------------ VCKOpInArcR2P

VCKOpInArcR2P::VCKOpInArcR2P() : VCKOpInArcBase(kR2PSteps, true) {}

bool VCKOpInArcR2P::solve(tagDVT2D second)
{
    // Step 0 was the radius, so the first point on the circle is in slot 1.
    const tagDVT2D first = points_[1];
    const double chord = Distance(first, second);
    const double half = chord / 2;
    tagDVT2D centre{};
    circleValid_ = 0;
    // Two points further apart than the diameter fit no circle. With radius 100, points 250 apart
    // fail because 125 > 100, while points 120 apart put the centre √(100² − 60²) = 80 from the
    // middle of the chord.
    if (half == 0 || half > circle_.radius || chord < kMinChord ||
        !CircleCenterFrom2PointsRadius(circle_.radius, first, second, centre))
        return false;
    circle_.centre = centre;
    circleValid_ = 1;
    return true;
}

int VCKOpInArcR2P::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    switch (step_) {
    case 0: return AskRadius();
    case 1: return Advance(p);
    default:
        if (!solve(p))
            return 0;
        return CompleteCircle(flags, p);
    }
}

void VCKOpInArcR2P::DefinitionDrag(uint32_t, tagDVT2D p)
{
    if (step_ == 2)
        (void)solve(p);
}

void VCKOpInArcR2P::DrawDefinition(DeviceContext& dc)
{
    if (step_ >= 2 && circleValid_)
        DrawCircleGhost(dc);
}

// ------------------------------------------------------------- VCKOpInArcRT

VCKOpInArcRT::VCKOpInArcRT() : VCKOpInArcBase(kRTSteps, true) {}

bool VCKOpInArcRT::solve(tagDVT2D through)
{
    // Cleared first, so each failing path leaves the ghost hidden while the radius itself is kept
    // for the next try.
    circleValid_ = 0;
    tagDVT2D centre{};
    if (!(circle_.radius > 0) || !elements_[0] || through == points_[1] ||
        !SolveRadiusTangentPoint(circle_.radius, points_[1], through, elements_[0], centre))
        return false;
    circle_.centre = centre;
    circleValid_ = 1;
    return true;
}

int VCKOpInArcRT::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    switch (step_) {
    case 0: return AskRadius();
    case 1: return TakeElement(p, 0);
    default:
        if (!solve(p))
            return 0;
        return CompleteCircle(flags, p);
    }
}

void VCKOpInArcRT::DefinitionDrag(uint32_t, tagDVT2D p)
{
    if (step_ == 1) {
        tagDVT2D nearest{};
        // The element under the cursor takes slot 0 provisionally so that it can be highlighted;
        // the click picks again through TakeElement.
        elements_[0] = PickNew(p, 0, nearest);
    } else if (step_ == 2) {
        (void)solve(p);
    }
}

void VCKOpInArcRT::DrawDefinition(DeviceContext& dc)
{
    if (step_ == 1 || step_ == 2)
        HighlightPicked(dc, 0);
    if (step_ >= 2 && circleValid_)
        DrawCircleGhost(dc);
}

void VCKOpInArcRT::SteppedBackTo(int32_t step)
{
    // Back at the element step the old pick must go, or it would stay highlighted until the next
    // move.
    if (step == 1)
        ForgetElementsFrom(0);
    VCKOpInArcBase::SteppedBackTo(step);
}

// ------------------------------------------------------------ VCKOpInArcR2T

VCKOpInArcR2T::VCKOpInArcR2T() : VCKOpInArcBase(kR2TSteps, true) {}

// The second element picked at `at`, and the circle touching both.
bool VCKOpInArcR2T::solve(tagDVT2D at)
{
    circleValid_ = 0;
    tagDVT2D nearest{};
    // The slot and points_[2] are written before the solver has succeeded, so a failure leaves
    // them changed. During a move that is wanted, since the element still gets its highlight; a
    // click has to wrap the call in SolveKeepingGhost.
    elements_[1] = at == points_[1] ? nullptr : PickNew(at, 1, nearest);
    if (!elements_[1])
        return false;
    points_[2] = nearest;
    tagDVT2D centre{};
    if (!SolveRadiusTwoTangents(circle_.radius, points_[1], nearest, elements_[0], elements_[1],
                                centre))
        return false;
    circle_.centre = centre;
    circleValid_ = 1;
    return true;
}

int VCKOpInArcR2T::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    switch (step_) {
    case 0: return AskRadius();
    case 1: return TakeElement(p, 0);
    default:
        if (!SolveKeepingGhost([&] { return solve(p); }))
            return 0;
        // Passes the nearest point on the element, because CompleteCircle records its argument in
        // slot 2 and the raw click would overwrite what solve stored there.
        return CompleteCircle(flags, points_[2]);
    }
}

void VCKOpInArcR2T::DefinitionDrag(uint32_t, tagDVT2D p)
{
    if (step_ == 1) {
        tagDVT2D nearest{};
        elements_[0] = PickNew(p, 0, nearest);
    } else if (step_ == 2) {
        (void)solve(p);
    }
}

void VCKOpInArcR2T::DrawDefinition(DeviceContext& dc)
{
    if (step_ == 1 || step_ == 2) {
        HighlightPicked(dc, 0);
        HighlightPicked(dc, 1);
    }
    if (step_ >= 2 && circleValid_)
        DrawCircleGhost(dc);
}

void VCKOpInArcR2T::SteppedBackTo(int32_t step)
{
    // The element slots lie one below the steps, as step 0 is the radius: returning to step 1
    // clears both picks, returning to step 2 only the second. step is at least 1 here, so the
    // index cannot go negative.
    ForgetElementsFrom(step - 1);
    circleValid_ = 0;
    VCKOpInArcBase::SteppedBackTo(step);
}

// ------------------------------------------------------------- VCKOpInArcPT

VCKOpInArcPT::VCKOpInArcPT() : VCKOpInArcBase(kPTSteps, false) {}

bool VCKOpInArcPT::touch(tagDVT2D q)
{
    tagDVT2D nearest{};
    // The pick is stored even if no circle follows, so a move can highlight an element that gives
    // no usable radius. circle_.radius changes only on success.
    elements_[0] = q == circle_.centre ? nullptr : PickNew(q, 0, nearest);
    double radius = 0;
    tagDVT2D touchPoint{};
    if (!elements_[0] ||
        !TouchingRadiusAboutCentre(circle_.centre, q, elements_[0], radius, touchPoint) ||
        !(radius > 0))
        return false;
    circle_.radius = radius;
    return true;
}

int VCKOpInArcPT::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    if (step_ == 0) {
        circle_.centre = p;
        // Drops the element of the previous arc, which would otherwise be highlighted until the
        // first move of step 1.
        elements_[0] = nullptr;
        return Advance(p);
    }
    if (!SolveKeepingGhost([&] { return touch(p); }))
        return 0;
    return CompleteCircle(flags, p);
}

void VCKOpInArcPT::DefinitionDrag(uint32_t flags, tagDVT2D p)
{
    if (step_ == 1)
        (void)touch(AngleStepped(flags, circle_.centre, p));
}

void VCKOpInArcPT::DrawDefinition(DeviceContext& dc)
{
    if (step_ == 1)
        HighlightPicked(dc, 0);
    DrawCircleGhost(dc);
}

void VCKOpInArcPT::SteppedBackTo(int32_t step)
{
    if (step == 0) {
        ForgetElementsFrom(0);
        circle_.radius = 0;
    }
    VCKOpInArcBase::SteppedBackTo(step);
}

// ------------------------------------------------------------ VCKOpInArc2PT

VCKOpInArc2PT::VCKOpInArc2PT() : VCKOpInArcBase(k2PTSteps, false) {}

bool VCKOpInArc2PT::solve(tagDVT2D at)
{
    tagDVT2D nearest{};
    // One of the two given points cannot also serve as the pick. The slot is then emptied, and the
    // test below stops before the solver sees a null element.
    elements_[0] = at == points_[0] || at == points_[1] ? nullptr : PickNew(at, 0, nearest);
    tagDVT2D centre{};
    double radius = 0;
    if (!elements_[0] ||
        !SolveTwoPointsTangent(points_[0], points_[1], nearest, elements_[0], centre, radius))
        return false;
    points_[2] = nearest;
    circle_.centre = centre;
    circle_.radius = radius;
    return true;
}

int VCKOpInArc2PT::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    switch (step_) {
    case 0: points_[1] = p; return Advance(p);
    case 1:
        if (p == points_[0])
            return 0;
        // Empties the slot before step 2 begins, so an element from an earlier arc is not
        // highlighted there.
        elements_[0] = nullptr;
        return Advance(p);
    default:
        if (!SolveKeepingGhost([&] { return solve(p); }))
            return 0;
        return CompleteCircle(flags, points_[2]);
    }
}

void VCKOpInArc2PT::DefinitionDrag(uint32_t flags, tagDVT2D p)
{
    if (step_ == 1)
        points_[1] = AngleStepped(flags, points_[0], p);
    else if (step_ == 2)
        (void)solve(p);
}

void VCKOpInArc2PT::DrawDefinition(DeviceContext& dc)
{
    if (step_ == 1) {
        DrawXorLine(dc, points_[0], points_[1]);
        return;
    }
    HighlightPicked(dc, 0);
    DrawCircleGhost(dc);
}

void VCKOpInArc2PT::SteppedBackTo(int32_t step)
{
    // Going back to step 2 keeps the element, since the next move picks afresh; going further back
    // drops it.
    if (step < 2)
        ForgetElementsFrom(0);
    VCKOpInArcBase::SteppedBackTo(step);
}

// ------------------------------------------------------------ VCKOpInArc2TP

VCKOpInArc2TP::VCKOpInArc2TP() : VCKOpInArcBase(k2TPSteps, false) {}

// Sets the circle only when it is found.
bool VCKOpInArc2TP::solve(tagDVT2D through)
{
    tagDVT2D centre{};
    double radius = 0;
    if (through == points_[0] || through == points_[1] || !elements_[0] || !elements_[1] ||
        !SolveTwoTangentsPoint(points_[0], points_[1], through, elements_[0], elements_[1], centre,
                               radius))
        return false;
    circle_.centre = centre;
    circle_.radius = radius;
    return true;
}

int VCKOpInArc2TP::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    // There is no radius step here, so the step number is also the element slot.
    if (step_ <= 1)
        return TakeElement(p, step_);
    // solve writes nothing when it fails, so this click needs no SolveKeepingGhost to preserve the
    // ghost.
    if (!solve(p))
        return 0;
    return CompleteCircle(flags, p);
}

void VCKOpInArc2TP::DefinitionDrag(uint32_t, tagDVT2D p)
{
    tagDVT2D nearest{};
    if (step_ <= 1)
        elements_[static_cast<size_t>(step_)] = PickNew(p, step_, nearest);
    else
        (void)solve(p);
}

void VCKOpInArc2TP::DrawDefinition(DeviceContext& dc)
{
    HighlightPicked(dc, 0);
    if (step_ >= 2) {
        HighlightPicked(dc, 1);
        DrawCircleGhost(dc);
    }
}

void VCKOpInArc2TP::SteppedBackTo(int32_t step)
{
    // Returning to step 1 keeps the first element and forgets the second; returning to step 0
    // forgets both.
    if (step <= 1)
        ForgetElementsFrom(step);
    VCKOpInArcBase::SteppedBackTo(step);
}

// ------------------------------------------------------------- VCKOpInArc3T

VCKOpInArc3T::VCKOpInArc3T() : VCKOpInArcBase(k3TSteps, false) {}

int VCKOpInArc3T::DefinitionPoint(uint32_t flags, tagDVT2D p)
{
    // A click on a point already recorded is refused before any picking. PickNew then refuses an
    // element already taken, so the three tangents come from three different elements.
    for (int i = 0; i < step_; ++i)
        if (p == points_[static_cast<size_t>(i)])
            return 0;
    if (step_ < 2)
        return TakeElement(p, step_);
    tagDVT2D nearest{};
    const CKRsVt* element = PickNew(p, step_, nearest);
    if (!element)
        return 0;
    tagDVT2D centre{};
    double radius = 0;
    if (!SolveThreeTangents(points_[0], points_[1], nearest, elements_[0], elements_[1], element,
                            centre, radius))
        return 0;
    // Stored only once the circle is found; a refused click leaves the picks and circle_ as they
    // were.
    elements_[2] = element;
    circle_.centre = centre;
    circle_.radius = radius;
    return CompleteCircle(flags, nearest);
}

// The circle is solved at the click only; the drag shows the element.
void VCKOpInArc3T::DefinitionDrag(uint32_t, tagDVT2D p)
{
    tagDVT2D nearest{};
    // The base calls this only below GetCompleteStep, which is 3 here, so step_ fits the three
    // slots.
    elements_[static_cast<size_t>(step_)] = PickNew(p, step_, nearest);
}

void VCKOpInArc3T::DrawDefinition(DeviceContext& dc)
{
    if (step_ <= 2)
        for (int i = 0; i < 3; ++i)
            HighlightPicked(dc, i);
    if (step_ >= 2)
        DrawCircleGhost(dc);
}

void VCKOpInArc3T::SteppedBackTo(int32_t step)
{
    // Keeps the elements picked before the step returned to, because PickNew compares the next
    // pick with them.
    if (step <= 1)
        ForgetElementsFrom(step);
    VCKOpInArcBase::SteppedBackTo(step);
}
