/*
 * Selects raster pixels along a line, a circle or an arc given by two or three points. In each of
 * the three operations mouse presses and typed points meet in Press, which counts the points in
 * step_, turns the finished shape from sheet units into image pixels and hands it to
 * selectAlongShape. That helper runs the layer's selection, the optional conversion and the
 * redraw. Moves only change the point that DrawFeedback draws to, and the arc alone steps back
 * point by point on the right button.
 */
#include "operations/select/op_sel_raster_shapes.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "geometry/angles.h"
#include "operations/angle_step.h"
#include "operations/select/sel_raster.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr double kTwoPi = 2 * kPi;

// The remove flag of a press: Shift inverts the remove mode; typed
// points and vectorize on select always add.
int removeFlag(const CFsDoc& doc, uint32_t flags, bool typed)
{
    return typed ? 0 : RasterRemoveFlag(doc, flags, RemoveInvertKey::Shift);
}

// Runs `select` on the active layer under the wait cursor, converts what
// it selected when it answered non-zero, and redraws every view.
void selectAlongShape(CFsDoc& doc, int remove, const std::function<int(CKImgLayer&)>& select)
{
    // Without an active image layer nothing is selected and no view is redrawn.
    if (!HasActiveImageLayer(doc))
        return;
    {
        // The inner block ends the wait cursor before the views are redrawn.
        const WaitCursor wait;
        if (select(doc.Layer(doc.activeLayer)))
            (void)VectorizeOnSelect(doc, remove);
    }
    documentFrame().UpdateAllViews(doc, 0, nullptr);
}

// The sheet angle of p about c in [0, 2π), counter-clockwise with the
// sheet's y axis up (the document's y runs down).
double sheetAngle(tagDVT2D c, tagDVT2D p)
{
    // Swapping the y terms turns the axis up. About (0, 0) the point (0, -5) gives π/2, while (0,
    // 5) gives -π/2, which the next line lifts to 3π/2.
    const double a = std::atan2(c.y - p.y, p.x - c.x);
    return a < 0 ? a + kTwoPi : a;
}

// The circle with a and b the ends of a diameter.
CKRVCircle overDiameter(tagDVT2D a, tagDVT2D b)
{
    CKRVCircle circle;
    // The centre is halfway between the points and the radius half their distance: (0, 0) and (6,
    // 8) give centre (3, 4) and radius 5.
    circle.centre = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    circle.radius = std::hypot(b.x - a.x, b.y - a.y) / 2;
    return circle;
}

bool differs(tagDVT2D a, tagDVT2D b)
{
    // An exact comparison without tolerance: points that are merely close still make a shape.
    return a.x != b.x || a.y != b.y;
}

// The cursor onto sheet point `p` of the view.
void warpTo(CFsView* view, tagDVT2D p)
{
    if (!view)
        return;
    DcPoint device;
    view->DrawingToDevice(p, device);
    WarpCursor(view->Window(), device);
}

} // namespace

// --- VCKOpSelLine ------------------------------------------------------------

std::u16string VCKOpSelLine::GetTitle() const
{
    return u"直線選択";
}

std::u16string VCKOpSelLine::GetKeyInPrompt() const
{
    return step_ == 0 ? u"始点を指定" : u"終点を指定";
}

std::u16string VCKOpSelLine::GetStatusPrompt() const
{
    return step_ == 0 ? u"始点を指定してください。" : u"終点を指定して下さい。";
}

int VCKOpSelLine::DrawFeedback(CKDrawContext& ctx)
{
    if (ctx.dc && !ctx.IsPrinting() && step_ != 0)
        DrawXorLine(*ctx.dc, first_, current_);
    return 1;
}

int VCKOpSelLine::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 1, [&](tagDVT2D at) { Press(flags, at, false); });
}

// The first point opens the gesture; the second closes it whatever follows, since step_ is reset
// before the document and the length are checked.
void VCKOpSelLine::Press(uint32_t flags, tagDVT2D at, bool typed)
{
    if (step_ == 0) {
        first_ = current_ = at;
        step_ = 1;
        return;
    }
    step_ = 0;
    current_ = at;
    if (!document_)
        return;
    CFsDoc& doc = *document_;
    doc.lastInputPoint = at;
    // A line of no length selects nothing, though its point has been recorded as the last input.
    if (!differs(first_, current_))
        return;
    const int remove = removeFlag(doc, flags, typed);
    const gPoint a = DrawingToImagePixels(doc, first_), b = DrawingToImagePixels(doc, current_);
    selectAlongShape(doc, remove, [&](CKImgLayer& layer) {
        reditLine line{{a.x, a.y, b.x, b.y}, {}, 1};
        return layer.SelectAlongLine(&line, remove);
    });
}

int VCKOpSelLine::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 0, [&](tagDVT2D at) {
        current_ = at;
        // A press takes its point from the cursor and not from current_, so the pointer is pulled
        // onto the stepped point as well; otherwise the stepped angle would be lost at the press.
        if (CtrlHeld(flags) && view) {
            current_ = AngleStepped(flags, first_, current_);
            PullCursorTo(view, current_, point);
        }
    });
}

int VCKOpSelLine::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    return CancelGesture(view);
}

int VCKOpSelLine::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    // The typed flag makes the line add to the selection, whatever the remove mode is.
    return WithBandRedrawn(view, 1, [&] { Press(0, typed, true); });
}

// --- VCKOpSelCirc ------------------------------------------------------------

std::u16string VCKOpSelCirc::GetTitle() const
{
    return u"円選択";
}

std::u16string VCKOpSelCirc::GetKeyInPrompt() const
{
    return u"円周上の点を指定";
}

std::u16string VCKOpSelCirc::GetStatusPrompt() const
{
    return u"円周上の点を指定してください。";
}

int VCKOpSelCirc::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || step_ == 0)
        return 1;
    // Built afresh from the two points at each draw, by the same helper that Press uses, so the
    // band matches the circle that gets selected.
    CKRVCircle circle = overDiameter(first_, current_);
    DrawEntityOutline(*ctx.dc, circle, Rop2::NotXorPen, nullptr, 0);
    return 1;
}

int VCKOpSelCirc::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 1, [&](tagDVT2D at) { Press(flags, at, false); });
}

// Works in two steps like the line, but two equal points end the gesture without changing
// lastInputPoint.
void VCKOpSelCirc::Press(uint32_t flags, tagDVT2D at, bool typed)
{
    if (step_ == 0) {
        first_ = current_ = at;
        step_ = 1;
        return;
    }
    step_ = 0;
    current_ = at;
    if (!document_ || !differs(first_, current_))
        return;
    CFsDoc& doc = *document_;
    doc.lastInputPoint = at;
    const int remove = removeFlag(doc, flags, typed);
    const CKRVCircle over = overDiameter(first_, current_);
    selectAlongShape(doc, remove, [&](CKImgLayer& layer) {
        // The centre is scaled per axis and the radius by the horizontal scale: at 10 pixels per
        // mm, centre (3, 4) and radius 5 become (30, 40) and 50.
        reditCircle circle{{over.centre.x * doc.pixelsPerMmX, over.centre.y * doc.pixelsPerMmY,
                            over.radius * doc.pixelsPerMmX},
                           {},
                           1};
        return layer.SelectAlongCircle(&circle, remove);
    });
}

int VCKOpSelCirc::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 0, [&](tagDVT2D at) { current_ = at; });
}

int VCKOpSelCirc::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    return CancelGesture(view);
}

int VCKOpSelCirc::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    return WithBandRedrawn(view, 1, [&] { Press(0, typed, true); });
}

// --- VCKOpSelArc -------------------------------------------------------------

std::u16string VCKOpSelArc::GetTitle() const
{
    return u"円弧選択";
}

std::u16string VCKOpSelArc::GetKeyInPrompt() const
{
    switch (step_) {
    case 0: return u"始点を指定";
    case 1: return u"終点を指定";
    default: return u"円弧上の点を指定";
    }
}

std::u16string VCKOpSelArc::GetStatusPrompt() const
{
    switch (step_) {
    case 0: return u"始点を指定してください。";
    case 1: return u"終点を指定してください。";
    default: return u"円弧上の点を指定してください。";
    }
}

// Fills centre_ and radius_ from the three points as a side effect. A non-zero answer means that
// no circle passes through them, so callers test it before they use either member.
int VCKOpSelArc::Circle(int& clockwise)
{
    int status = 0;
    CircleFrom3Points(start_, onArc_, end_, centre_, radius_, status, clockwise);
    return status;
}

int VCKOpSelArc::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || step_ == 0)
        return 1;
    int clockwise = 0;
    // At step 1 the point on the arc is still open, and the short-circuit keeps Circle from being
    // called. Both there and for collinear points the chord is drawn instead.
    if (step_ == 1 || Circle(clockwise) != 0) {
        DrawXorLine(*ctx.dc, start_, end_);
        return 1;
    }
    // A set flag is a counter-clockwise turn on the sheet: the arc runs
    // from the start to the end, else from the end to the start.
    CKRVArc arc;
    arc.centre = centre_;
    arc.radius = radius_;
    arc.start = clockwise ? start_ : end_;
    arc.end = clockwise ? end_ : start_;
    DrawEntityOutline(*ctx.dc, arc, Rop2::NotXorPen, nullptr, 0);
    return 1;
}

int VCKOpSelArc::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 1, [&](tagDVT2D at) { Press(flags, at, false); });
}

// Takes the start, the end and then a point on the arc. step_ advances only when a point is
// usable, so a rejected one is simply asked for again.
void VCKOpSelArc::Press(uint32_t flags, tagDVT2D at, bool typed)
{
    if (step_ == 0) {
        // Both ends start at the same point, so the band has no length until the cursor moves.
        start_ = end_ = at;
        step_ = 1;
        return;
    }
    if (step_ == 1) {
        end_ = at;
        // An end equal to the start leaves step_ at 1, because no single circle follows from two
        // coinciding points.
        if (differs(start_, end_)) {
            step_ = 2;
            if (document_)
                document_->lastInputPoint = at;
        }
        return;
    }
    onArc_ = at;
    int clockwise = 0;
    if (Circle(clockwise) != 0)
        return; // collinear: the third point is asked again
    step_ = 0;
    if (!document_)
        return;
    CFsDoc& doc = *document_;
    doc.lastInputPoint = at;
    const int remove = removeFlag(doc, flags, typed);
    // Both angles are taken with y up, to agree with the turn direction used for the arc. For
    // centre (0, 0), start (5, 0) and end (0, -5) they are 0 and π/2: with the flag set the arc is
    // that quarter, otherwise the two swap and it is the other three quarters.
    const double a = sheetAngle(centre_, start_), b = sheetAngle(centre_, end_);
    selectAlongShape(doc, remove, [&](CKImgLayer& layer) {
        reditArc arc{{centre_.x * doc.pixelsPerMmX, centre_.y * doc.pixelsPerMmY,
                      radius_ * doc.pixelsPerMmX, clockwise ? a : b, clockwise ? b : a},
                     {},
                     1};
        return layer.SelectAlongArc(&arc, remove);
    });
}

int VCKOpSelArc::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    // The conditional picks the member to write. Before the first press it is onArc_, which is not
    // drawn at step 0 and is set again by the third press.
    return WithBandAtCursor(flags, point, view, 0,
                            [&](tagDVT2D at) { (step_ == 1 ? end_ : onArc_) = at; });
}

int VCKOpSelArc::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    if (step_ == 0)
        return 0;
    return WithBandRedrawn(view, 1, [&] {
        // Goes back one point. From step 2 the pointer returns to the old end, which then follows
        // the cursor again; from step 1 the gesture is over and the pointer stays where it is.
        --step_;
        if (step_ > 0)
            warpTo(view, end_);
    });
}

int VCKOpSelArc::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    // A typed third point passes the same collinearity test as a pressed one and is asked for
    // again if it fails.
    return WithBandRedrawn(view, 1, [&] { Press(0, typed, true); });
}
