/*
 * Takes a vertex and one point on each arm, then shows the angle in a dialog. The step is also the
 * index in points_ of the point being placed: a drag writes that slot, a click fixes it and seeds
 * the next, and a step back returns the cursor to it.
 */
#include <algorithm>

#include "dialogs/model/dialog_host.h"
#include "document/fs_doc.h"
#include "entities/arc.h"
#include "entities/draw/draw_context.h"
#include "geometry/vectors.h"
#include "operations/measure/op_calc.h"

std::u16string VCKOpCalcAngle::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"１点目を指定";
    case 2: return u"２点目を指定";
    default: return u"中心点を指定";
    }
}

std::u16string VCKOpCalcAngle::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"１点目を指定してください。";
    case 2: return u"２点目を指定してください。";
    default: return u"中心点を指定してください";
    }
}

double VCKOpCalcAngle::Angle(tagDVT2D vertex, tagDVT2D first, tagDVT2D second)
{
    // The arms go in reversed, as the sweep runs from the second to the first; the other way round
    // a right angle would read 3π/2.
    return SweepAngle(vertex, second, first);
}

int VCKOpCalcAngle::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !ctx.dc || ctx.IsPrinting())
        return 1;
    DeviceContext& dc = *ctx.dc;
    const tagDVT2D vertex = points_[0], first = points_[1], second = points_[2];
    DrawXorLine(dc, vertex, first);
    // Just after the first arm is clicked both arm points coincide, and a second XOR line would
    // erase the first.
    if (step_ < 2 || first == second)
        return 1;
    DrawXorLine(dc, vertex, second);
    // The arc over the angle measured: clockwise on the screen (direction
    // 1) from the second arm to the first, the sweep SweepAngle counts.
    const double r = std::min(PointDistance(first, vertex), PointDistance(second, vertex)) / 3;
    // Arms of 9 and 6 give a radius of 2. An arm point on the vertex gives 0 and no direction for
    // an end of the arc.
    if (!(r > 0))
        return 1;
    CKRVArc arc;
    arc.centre = vertex;
    arc.radius = r;
    arc.start = vertex + r * UnitVectorBetween(vertex, second);
    arc.end = vertex + r * UnitVectorBetween(vertex, first);
    arc.direction = 1;
    DrawEntityOutline(dc, arc, Rop2::NotXorPen, nullptr, 0);
    return 1;
}

int VCKOpCalcAngle::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 0 || step_ > 2)
        return 0;
    if (document_)
        document_->lastInputPoint = snapped;
    switch (step_) {
    // The next slot starts at the same point, so the band does not jump to one left from an
    // earlier measurement.
    case 0: points_[0] = points_[1] = snapped; break;
    case 1: points_[1] = points_[2] = snapped; break;
    default: {
        points_[2] = snapped;
        CDlgCalcAngle dialog(Angle(points_[0], points_[1], points_[2]));
        (void)dialogHost().Show(dialog);
        step_ = 0;
        return 1;
    }
    }
    ++step_;
    return 1;
}

int VCKOpCalcAngle::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1)
        return 0;
    --step_;
    MoveCursorTo(points_[static_cast<size_t>(step_)]);
    return 1;
}

int VCKOpCalcAngle::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1 || step_ > 2)
        return 0;
    points_[static_cast<size_t>(step_)] = snapped;
    return 1;
}

int VCKOpCalcAngle::OnKeyIn()
{
    return OnTypedPoint();
}
