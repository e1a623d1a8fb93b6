/*
 * Builds an elliptic arc from five input points and hands it to CommitNewEntity. step_ tells which
 * entry of points_ is being set: OnPoint fixes that entry and moves on, OnDrag moves it and
 * refreshes the shape, and StepBack goes down one. The first three points shape ellipse_. The last
 * two give only directions, which buildArc projects onto ellipse_ to make arc_, so the ellipse
 * must have both semi-axes by then. Typed angles become points and take the same path as clicks.
 */
#include "operations/draw/op_in_earc3p.h"

#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "entities/trace/entity_intersections.h"
#include "geometry/lines.h"
#include "geometry/point_search.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"
#include "platform/math_constants.h"

namespace {

constexpr int32_t kArcGhostColour = 14;
// Coordinate differences below this make no axis.
constexpr double kNoLength = 1e-200;

} // namespace

VCKOpInEarc3P::VCKOpInEarc3P()
{
    ellipse_.a = arc_.a = 100;
    ellipse_.b = arc_.b = 50;
    ellipse_.rot = arc_.rot = 0;
    arc_.direction = 0;
    ApplyCurrentAttributes(&ellipse_);
    ApplyCurrentAttributes(&arc_);
}

int VCKOpInEarc3P::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    ApplyCurrentAttributes(&ellipse_);
    ApplyCurrentAttributes(&arc_);
    return result;
}

std::u16string VCKOpInEarc3P::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"2点目を指定";
    case 2: return u"形状決定点を指定";
    case 3: return u"開始点(角)を指定";
    case 4: return u"終了点(角)を指定";
    default: return u"1点目を指定";
    }
}

std::u16string VCKOpInEarc3P::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"2点目を指定してください。";
    case 2: return u"形状決定点を指定してください。";
    case 3: return u"弧の開始角を入力、または開始点を指定してください。";
    case 4: return u"弧の終了角を入力、または終了点を指定してください。";
    default: return u"1点目を指定してください。";
    }
}

CKRsVt* VCKOpInEarc3P::GetEntityInProgress()
{
    return step_ >= 3 ? &ellipse_ : nullptr;
}

int VCKOpInEarc3P::DrawFeedback(CKDrawContext& ctx)
{
    if (!DrawsBand(ctx))
        return 1;
    if (step_ == 1)
        DrawXorLine(*ctx.dc, points_[0], points_[1]);
    // A semi-axis of 0 means "not known yet": the ellipse stays hidden after the second click
    // until a drag gives b a value.
    if (step_ >= 2 && step_ <= 4 && ellipse_.a > 0 && ellipse_.b > 0)
        DrawEntityOutline(*ctx.dc, ellipse_, Rop2::NotXorPen, nullptr, 0);
    if (step_ == 4 && arc_.a > 0 && arc_.b > 0)
        DrawXorEntity(*ctx.dc, arc_, kArcGhostColour, 0);
    return 1;
}

bool VCKOpInEarc3P::onEllipse(tagDVT2D toward, tagDVT2D& out) const
{
    CKRVLine ray;
    ray.start = ellipse_.centre;
    ray.end = toward;
    MxPoints crossings;
    // The carrier line: the click gives only a direction, inside the
    // ellipse as well as outside.
    (void)IntersectCurveEntities(ray, ellipse_, crossings, 0);
    if (crossings.empty())
        return false;
    // The line crosses the ellipse on both sides of the centre, and the crossing nearer to the
    // click is the one on its side. With centre (0, 0), a = 10 and rot = 0, a click at (3, 0)
    // picks (10, 0), 7 away, over (-10, 0), 13 away.
    return FindNearestPoint(toward, static_cast<int>(crossings.size()), crossings.data(), out) >= 0;
}

void VCKOpInEarc3P::buildArc()
{
    ApplyCurrentAttributes(&arc_);
    arc_.centre = ellipse_.centre;
    arc_.a = ellipse_.a;
    arc_.b = ellipse_.b;
    arc_.rot = ellipse_.rot;
    arc_.direction = 0;
    const tagDVT2D axisEnd{ellipse_.centre.x + ellipse_.a * std::cos(ellipse_.rot),
                           ellipse_.centre.y + ellipse_.a * std::sin(ellipse_.rot)};
    // Both ends need a value first, because onEllipse may find no crossing and arc_ would then
    // keep an end from an earlier build.
    arc_.start = arc_.end = axisEnd;
    tagDVT2D p{};
    if (onEllipse(points_[3], p))
        arc_.start = p;
    if (onEllipse(points_[4], p))
        arc_.end = p;
}

int VCKOpInEarc3P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    auto record = [this](tagDVT2D p) {
        if (document_)
            document_->lastInputPoint = p;
    };
    switch (step_) {
    case 1: {
        const tagDVT2D second = AngleStepped(flags, points_[0], snapped);
        if (second == points_[0])
            return 0;
        // The next slot is filled too, so the following step starts from this click and not from a
        // point of the previous arc.
        points_[1] = points_[2] = second;
        const tagDVT2D p0 = points_[0];
        ellipse_.rot = LineAngle(p0, second);
        ellipse_.centre = {(p0.x + second.x) / 2, (p0.y + second.y) / 2};
        const double dx = second.x - p0.x, dy = second.y - p0.y;
        // From (0, 0) to (6, 8), a is 5 and the centre (3, 4). An axis too short to measure gives
        // 0, which keeps the operation at this step.
        ellipse_.a =
            std::abs(dx) < kNoLength && std::abs(dy) < kNoLength ? 0 : std::hypot(dx, dy) / 2;
        ellipse_.b = 0;
        if (ellipse_.a > 0) {
            record(second);
            step_ = 2;
        }
        return 1;
    }
    case 2: {
        if (snapped == points_[1] || snapped == points_[0])
            return 0;
        points_[2] = points_[3] = snapped;
        tagDVT2D foot{};
        ellipse_.b = DistanceToLine(points_[0], points_[1], snapped, foot);
        // A click on the line through the first two points gives b = 0, so the step does not
        // advance and another point can be given.
        if (ellipse_.b > 0) {
            record(snapped);
            step_ = 3;
        }
        return 1;
    }
    case 3:
        points_[3] = points_[4] = snapped;
        // Hides the arc ghost, which may still hold an earlier shape, until the first drag of the
        // next step rebuilds it.
        arc_.a = 0;
        record(snapped);
        step_ = 4;
        return 1;
    case 4:
        points_[4] = snapped;
        record(snapped);
        // Rebuilt from the final click, since the last drag may have left another end point in
        // arc_.
        buildArc();
        (void)CommitNewEntity(arc_);
        step_ = 0;
        return 1;
    default:
        points_[0] = points_[1] = snapped;
        record(snapped);
        step_ = 1;
        return 1;
    }
}

int VCKOpInEarc3P::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    // Lowered first, so the cursor lands on the entry the next drag will move: from step 3 it
    // returns to points_[2].
    --step_;
    MoveCursorTo(points_.at(static_cast<size_t>(step_)));
    return 1;
}

int VCKOpInEarc3P::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1 || step_ > 4)
        return 1;
    points_.at(static_cast<size_t>(step_)) = snapped;
    if (step_ == 1 && CtrlHeld(flags)) {
        points_[1] = AngleStepped(flags, points_[0], snapped);
        PullCursorTo(view_, points_[1], point);
    } else if (step_ == 2) {
        points_[3] = points_[2];
        // On an axis end the distance would be 0, so b keeps its last value there.
        if (points_[2] != points_[1] && points_[2] != points_[0]) {
            tagDVT2D foot{};
            ellipse_.b = DistanceToLine(points_[0], points_[1], points_[2], foot);
        }
    } else if (step_ == 4) {
        buildArc();
    }
    return 1;
}

int VCKOpInEarc3P::OnKeyIn()
{
    if (step_ < 3)
        return TakeTypedPoint();
    double degrees = 0;
    if (const int code = ReadKeyInAngle(degrees); code != 0) {
        (void)documentFrame().ShowInputError(code);
        return 0;
    }
    const double angle = degrees * kPi / 180;
    // The sine is subtracted because y runs down the sheet. With centre (0, 0) and a = 10, 90
    // degrees gives (0, -10), above the centre. The point need not lie on the ellipse, as buildArc
    // uses only its direction.
    const tagDVT2D p{ellipse_.centre.x + ellipse_.a * std::cos(angle),
                     ellipse_.centre.y - ellipse_.a * std::sin(angle)};
    (void)OnPoint(0, {0, 0}, p, p);
    return 1;
}
