/*
 * Turns clicks, typed points and mouse moves into straight lines, in three variants that share a
 * two-step pattern: step 0 fixes a start, step 1 fixes the end and commits. line_ is the working
 * copy: dragging rewrites it, the feedback draws it, and the closing click computes its end afresh
 * from its own point, so a typed point needs no drag before it. The tangent variants also hold
 * pointers to the picked elements for the highlight, and drop them on commit and on stepping back.
 * When they refuse a click they return 0 and leave step_ alone, so the user can pick again.
 */
#include "operations/draw/op_in_line.h"

#include <vector>

#include "document/fs_doc.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "entities/trace/foot_points.h"
#include "entities/trace/tangent_lines.h"
#include "geometry/angles.h"
#include "geometry/corners.h"
#include "geometry/lines.h"
#include "geometry/point_search.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"
#include "resources/command_ids.h"

namespace {

// Kinds with an inside, where a start point can lie and have no tangent. Splines are in neither
// this list nor the straight one, so they skip the inside test of usableElement and are still
// accepted by the two-tangent line.
bool IsCurve(int32_t type)
{
    return type == kTypeCircle || type == kTypeArc || type == kTypeOval || type == kTypeEarc;
}

// No tangent touches a straight element, so the two-tangent line refuses it.
bool IsStraight(int32_t type)
{
    return type == kTypeCline || type == kTypeLine || type == kTypePolyLine;
}

} // namespace

// ------------------------------------------------------------ VCKOpInLine

std::u16string VCKOpInLine::GetTitle() const
{
    return commandId_ == ID_INPUT_LINETO ? u"連続直線" : u"単直線";
}

std::u16string VCKOpInLine::GetKeyInPrompt() const
{
    return step_ == 1 ? u"終点を指定" : u"始点を指定";
}

std::u16string VCKOpInLine::GetStatusPrompt() const
{
    return step_ == 1 ? u"終点を指定してください。" : u"始点を指定してください。";
}

int VCKOpInLine::DrawFeedback(CKDrawContext& ctx)
{
    // At step 0 line_ may still hold the line committed last, so it is not drawn. The pen inverts:
    // drawing an unchanged line_ a second time restores the pixels.
    if (step_ != 0 && DrawsBand(ctx))
        DrawEntityOutline(*ctx.dc, line_, Rop2::NotXorPen, nullptr, 0);
    return 1;
}

int VCKOpInLine::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        // Both ends start on the same point, so the band has no length until the first drag.
        line_.start = line_.end = snapped;
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    if (snapped == line_.start)
        return 1;
    line_.end = AngleStepped(flags, line_.start, snapped);
    (void)CommitNewEntity(line_);
    // Recorded after the angle step, so the remembered point is the line's real end and not the
    // click.
    if (document_)
        document_->lastInputPoint = line_.end;
    // In a chain step_ stays 1 and the end becomes the next start: clicks at (0, 0), (10, 0) and
    // (10, 5) give two lines. In single mode the third click would be a new start instead.
    if (commandId_ == ID_INPUT_LINETO)
        line_.start = line_.end;
    else
        step_ = 0;
    return 1;
}

int VCKOpInLine::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    // In a chain this ends the run: lines already committed stay, and the next click is a new
    // start.
    step_ = 0;
    return 1;
}

int VCKOpInLine::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    // At step 0 this writes line_.end too, but nothing is drawn then and the first click
    // overwrites both ends.
    line_.end = AngleStepped(flags, line_.start, snapped);
    if (CtrlHeld(flags))
        PullCursorTo(view_, line_.end, point);
    return 1;
}

// ---------------------------------------------------------- VCKOpInLinePT

std::u16string VCKOpInLinePT::GetKeyInPrompt() const
{
    return step_ == 1 ? u"接物を指定" : u"始点を指定";
}

std::u16string VCKOpInLinePT::GetStatusPrompt() const
{
    return step_ == 1 ? u"接物を指定してください。" : u"始点を指定してください。";
}

int VCKOpInLinePT::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !DrawsBand(ctx))
        return 1;
    DrawEntityOutline(*ctx.dc, line_, Rop2::NotXorPen, nullptr, 0);
    // element_ is null while the line merely runs to the cursor, so a highlight means the line
    // really reaches that element.
    if (element_)
        HighlightElement(*this, *ctx.dc, *element_);
    return 1;
}

// Drag and click both pick through here, so the preview and the committed line accept the same
// elements. The test reads line_.start, which must be set before the call.
const CKRsVt* VCKOpInLinePT::usableElement(tagDVT2D at) const
{
    if (!document_)
        return nullptr;
    // Required by the search but not used: ComputeTangentEnd derives the end from the click.
    tagDVT2D nearest{};
    const CKRsVt* element = NearestElement(*document_, at, nearest);
    // From inside a curve no line can touch it.
    if (element && IsCurve(element->GetType()) && element->IsInSweep(line_.start, 0))
        return nullptr;
    return element;
}

int VCKOpInLinePT::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        line_.start = line_.end = snapped;
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    if (snapped == line_.start)
        return 1;
    line_.end = AngleStepped(flags, line_.start, snapped);
    const CKRsVt* element = usableElement(line_.end);
    // Cleared before the tests, so a refused click leaves no old highlight behind. The start is
    // kept for the next try.
    element_ = nullptr;
    if (!element || !ComputeTangentEnd(line_.start, line_.end, *element))
        return 0;
    (void)CommitNewEntity(line_);
    if (document_)
        document_->lastInputPoint = line_.end;
    step_ = 0;
    return 1;
}

int VCKOpInLinePT::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    step_ = 0;
    element_ = nullptr;
    return 1;
}

int VCKOpInLinePT::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    line_.end = AngleStepped(flags, line_.start, snapped);
    // Done before the tangent is computed, so the cursor follows the angle-stepped point.
    // Afterwards line_.end may lie on the touch point, and the cursor would be pulled there.
    if (CtrlHeld(flags))
        PullCursorTo(view_, line_.end, point);
    element_ = usableElement(line_.end);
    if (!element_)
        return 0;
    if (!ComputeTangentEnd(line_.start, line_.end, *element_)) {
        element_ = nullptr;
        return 0;
    }
    return 1;
}

// Works on a local end and writes line_.end once at the bottom, so a failing branch leaves the
// line as it was. The points come by value, which lets callers pass line_.end itself as the click.
int VCKOpInLinePT::ComputeTangentEnd(tagDVT2D start, tagDVT2D click, const CKRsVt& element)
{
    tagDVT2D end = click;
    switch (element.GetType()) {
    case kTypeCircle:
    case kTypeArc: {
        tagDVT2D centre{};
        double radius = 0;
        if (element.GetType() == kTypeCircle) {
            const auto& circle = static_cast<const CKRVCircle&>(element);
            centre = circle.centre;
            radius = circle.radius;
        } else {
            const auto& arc = static_cast<const CKRVArc&>(element);
            centre = arc.centre;
            radius = arc.radius;
        }
        // Two tangents leave a point outside the circle, and the click chooses between them. With
        // centre (0, 0), radius 3 and start (5, 0) the touch points are (1.8, 2.4) and (1.8,
        // −2.4); a click at (2, 2) takes the one at (1.8, 2.4).
        tagDVT2D touch[2];
        if (!CircleTangentPoints(centre, radius, start, touch[0], touch[1]))
            return 0;
        (void)FindNearestPoint(click, 2, touch, end);
        break;
    }
    case kTypeLine: {
        // The foot depends on the start alone: for a line from (0, 0) to (10, 0) and a start at
        // (4, 3) the end is (4, 0), wherever the click fell. The returned distance is not needed.
        const auto& line = static_cast<const CKRVLine&>(element);
        (void)DistanceToLine(line.start, line.end, start, end);
        break;
    }
    case kTypeCline: {
        const auto& guide = static_cast<const CKRVCline&>(element);
        (void)DistanceToLine(guide.first, guide.second, start, end);
        break;
    }
    case kTypePolyLine: {
        const auto& polyline = static_cast<const CKRVPolyLine&>(element);
        // A copy, because closing the path appends a vertex that the element itself must not get.
        // A closed triangle becomes 4 points and 3 segments; an open path of 3 vertices has 2
        // segments.
        std::vector<tagDVT2D> points = polyline.vertices;
        if (points.size() < 2)
            return 0;
        if (!polyline.open)
            points.push_back(points.front()); // the closing segment
        const int segments = static_cast<int>(points.size()) - 1;
        const std::vector<tagDVT2D> feet = PerpendicularFeetOnLines(start, points.data(), segments);
        (void)FindNearestPoint(click, segments, feet.data(), end);
        break;
    }
    case kTypeOval:
    case kTypeEarc: {
        const std::optional<tagDVT2D> touch = TangentPointsFromPoint(start, click, element);
        if (!touch)
            return 0;
        end = *touch;
        break;
    }
    case kTypeNurbs: {
        const std::optional<tagDVT2D> foot =
            NurbsFootPoint(start, click, static_cast<const CKRVNurbs&>(element));
        if (!foot)
            return 0;
        end = *foot;
        break;
    }
    default: break; // nothing to touch: the line ends at the click
    }
    line_.end = end;
    return 1;
}

// ---------------------------------------------------------- VCKOpInLine2T

std::u16string VCKOpInLine2T::GetKeyInPrompt() const
{
    return step_ == 1 ? u"2番目の接物を指定" : u"1番目の接物を指定";
}

std::u16string VCKOpInLine2T::GetStatusPrompt() const
{
    return step_ == 1 ? u"接物2を指定してください。" : u"接物1を指定してください。";
}

int VCKOpInLine2T::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !DrawsBand(ctx))
        return 1;
    // Straight elements and splines are not highlighted.
    const auto highlighted = [](const CKRsVt* e) {
        return e && !IsStraight(e->GetType()) && e->GetType() != kTypeNurbs;
    };
    if (highlighted(first_))
        HighlightElement(*this, *ctx.dc, *first_);
    DrawEntityOutline(*ctx.dc, line_, Rop2::NotXorPen, nullptr, 0);
    if (highlighted(second_))
        HighlightElement(*this, *ctx.dc, *second_);
    return 1;
}

int VCKOpInLine2T::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    tagDVT2D nearest{};
    if (step_ != 1) {
        line_.start = snapped;
        const CKRsVt* element = NearestElement(*document_, snapped, nearest);
        if (!element || IsStraight(element->GetType())) {
            first_ = nullptr;
            return 0;
        }
        first_ = element;
        // The point on the element replaces the click. It is a provisional start, which the common
        // tangent moves later.
        line_.start = line_.end = nearest;
        document_->lastInputPoint = nearest;
        step_ = 1;
        return 1;
    }
    // Dragging may have slid line_.start along the first element, so this compares with the
    // current start, not with the first pick.
    if (snapped == line_.start)
        return 1;
    line_.end = AngleStepped(flags, line_.start, snapped);
    second_ = NearestElement(*document_, line_.end, nearest);
    if (!second_ || second_ == first_ || IsStraight(second_->GetType()))
        return 0;
    line_.end = nearest;
    tagDVT2D touch[2];
    // The two picked points go in and the touch points come back in touch, first element first. On
    // 0 the step and first_ are kept, so another second element can be tried.
    if (CommonTangentLines(line_.start, line_.end, *first_, *second_, touch) == 0)
        return 0;
    line_.start = touch[0];
    line_.end = touch[1];
    (void)CommitNewEntity(line_);
    document_->lastInputPoint = line_.end;
    step_ = 0;
    // The next line begins without picks, and no pointer is kept to an element that may be deleted
    // in the meantime.
    first_ = second_ = nullptr;
    return 1;
}

int VCKOpInLine2T::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    step_ = 0;
    first_ = second_ = nullptr;
    return 1;
}

int VCKOpInLine2T::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    // Without a first element there is nothing to compute a tangent from, and first_ is
    // dereferenced below.
    if (step_ != 1 || !document_ || !first_)
        return 0;
    line_.end = AngleStepped(flags, line_.start, snapped);
    if (CtrlHeld(flags))
        PullCursorTo(view_, line_.end, point);
    tagDVT2D nearest{};
    second_ = NearestElement(*document_, line_.end, nearest);
    if (!second_ || second_ == first_ || IsStraight(second_->GetType()))
        return 0;
    line_.end = nearest;
    // The start slides along the first element to the touch point.
    tagDVT2D touch[2];
    // The start written here is the input of the next drag, so the tangent is followed from one
    // touch point to the next. Without a common tangent the line stays between the old start and
    // the nearest point on the second element.
    if (CommonTangentLines(line_.start, line_.end, *first_, *second_, touch) != 0) {
        line_.start = touch[0];
        line_.end = touch[1];
    }
    return 1;
}
