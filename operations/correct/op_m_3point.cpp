/*
 * Straightens a raster layer from three clicked points. The clicks fill p_[0] to p_[2] while step_
 * runs from 0 to 2, and the right button goes back one step. The third click runs correct(), which
 * has ThreePointRectangle work out, in pixels, the parallelogram, the axis-parallel rectangle it
 * should become and a window round both. The layer is then warped from one to the other under an
 * undo record, which is rolled back when the warp fails.
 */
#include "operations/correct/op_m_3point.h"

#include <algorithm>
#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "operations/angle_step.h"
#include "operations/correct/correct_record.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr int32_t kUndoThreePoint = 14;
constexpr double kWindowMargin = 4;
constexpr char16_t kNotWarped[] = u"ラスタデータを変形できませんでした。";

bool same(tagDVT2D a, tagDVT2D b)
{
    return a.x == b.x && a.y == b.y;
}

// A positive angle turns the x axis towards the y axis: (1, 0) by a quarter turn gives (0, 1).
gPoint turned(gPoint v, double r)
{
    const double c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

} // namespace

// At one pixel per unit, the points (0, 0), (100, 10), (95, 60) give a first side of 100 pixels
// and a turn of about -0.1 radians. The diagonal (95, 60) turned by that is about (100.5, 50.2),
// so the rectangle runs from (0, 0) to (100, 50.2).
ThreePointFrame ThreePointRectangle(tagDVT2D p0, tagDVT2D p1, tagDVT2D p2, double ppmX, double ppmY)
{
    ThreePointFrame f;
    // The fourth corner completes the parallelogram: (0, 0), (10, 0), (12, 5) give (2, 5).
    const tagDVT2D p3{p2.x + p0.x - p1.x, p2.y + p0.y - p1.y};
    const tagDVT2D corners[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i)
        f.source[i] = {corners[i].x * ppmX, corners[i].y * ppmY};
    const gPoint q0 = f.source[0];

    // The first side's direction, in drawing units.
    const double x = p1.x - p0.x, y = p1.y - p0.y;
    double a = 0;
    // A side within 1e-6 of an axis gets that axis's exact angle, so the turn below comes out as
    // zero and the corner is used unrotated.
    if (std::fabs(x) < 1e-6)
        a = y < 0 ? -kPi / 2 : kPi / 2;
    else if (std::fabs(y) >= 1e-6)
        a = std::atan2(y, x);
    else
        a = x < 0 ? kPi : 0;

    // Cut to whole pixels twice, first the differences and then the length: (30.9, 40.9) counts as
    // 30 by 40 and gives 50.
    const double dx = std::trunc(f.source[1].x - q0.x), dy = std::trunc(f.source[1].y - q0.y);
    f.side = static_cast<int32_t>(std::trunc(std::sqrt(dx * dx + dy * dy)));
    const double length = f.side;

    // The nearest axis: the turn is at most half a right angle.
    const double quarter = kPi / 2;
    // The remainder past the last whole quarter, with the sign of a. In degrees, 80 leaves 80, so
    // the turn is 10, up to 90; -100 leaves -10, so the turn is also 10, to -90.
    const double b = a - quarter * std::trunc(a / quarter);
    f.turn = std::fabs(b) < kPi / 4 ? -b : (a < 0 ? -quarter : quarter) - b;
    const gPoint vw = f.turn == 0 ? gPoint{f.source[2].x - q0.x, f.source[2].y - q0.y}
                                  : turned({f.source[2].x - q0.x, f.source[2].y - q0.y}, f.turn);
    const double along = a + f.turn;

    // The rectangle's corners from Q0: the first side along the axis, the
    // second square to it as far as the parallelogram is high.
    gPoint side1{}, side2{};
    // The angle is now a multiple of a quarter turn but for rounding, hence the wide ranges. The
    // last branch takes both 180 and -180 degrees.
    if (std::fabs(along) < kPi / 4) {
        side1 = {length, 0};
        // The sign is kept, so the rectangle lies on the same side of the first side as the third
        // point.
        side2 = {0, vw.y};
    } else if (along > kPi / 4 && along < 3 * kPi / 4) {
        side1 = {0, length};
        side2 = {vw.x, 0};
    } else if (along < -kPi / 4 && along > -3 * kPi / 4) {
        side1 = {0, -length};
        side2 = {vw.x, 0};
    } else {
        side1 = {-length, 0};
        side2 = {0, vw.y};
    }
    f.target[0] = q0;
    f.target[1] = {q0.x + side1.x, q0.y + side1.y};
    f.target[2] = {q0.x + side1.x + side2.x, q0.y + side1.y + side2.y};
    f.target[3] = {q0.x + side2.x, q0.y + side2.y};

    // The window must hold both shapes, since the rectangle can reach beyond the parallelogram and
    // the other way round.
    f.low = f.high = q0;
    const auto take = [&f](gPoint p) {
        f.low = {std::min(f.low.x, p.x), std::min(f.low.y, p.y)};
        f.high = {std::max(f.high.x, p.x), std::max(f.high.y, p.y)};
    };
    for (int i = 0; i < 4; ++i) {
        take(f.source[i]);
        take(f.target[i]);
    }
    f.low = {f.low.x - kWindowMargin, f.low.y - kWindowMargin};
    f.high = {f.high.x + kWindowMargin, f.high.y + kWindowMargin};
    return f;
}

int VCKOpM3Point::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || step_ < 1 || step_ > 2)
        return 1;
    if (step_ == 1) {
        DrawXorLine(*ctx.dc, p_[0], p_[1]);
        return 1;
    }
    p_[3] = {p_[2].x + p_[0].x - p_[1].x, p_[2].y + p_[0].y - p_[1].y};
    // Repeating the first corner lets the four passes below close the outline.
    p_[4] = p_[0];
    for (int i = 0; i < 4; ++i)
        DrawXorLine(*ctx.dc, p_[i], p_[i + 1]);
    return 1;
}

int VCKOpM3Point::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ != 1 && step_ != 2)
        return VCKOperate::OnTrackMove(flags, point, view);
    (void)ToggleFeedback();
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    // step_ is also the index of the point being dragged, and the point before it is its anchor.
    // The feedback is toggled off before the change and on after it, because XOR lines vanish only
    // when drawn again at the same coordinates.
    tagDVT2D& moving = p_[step_];
    moving = AngleStepped(flags, p_[step_ - 1], snappedPoint_);
    if (CtrlHeld(flags))
        PullCursorTo(view, moving, point);
    (void)ToggleFeedback();
    return 1;
}

int VCKOpM3Point::OnLButtonDown(uint32_t flags, DcPoint, CFsView* view)
{
    if (!document_)
        return 0;
    view_ = view;
    switch (step_) {
    case 0:
        // Both start on the click, so the feedback has a defined line before the mouse moves.
        p_[0] = p_[1] = snappedPoint_;
        step_ = 1;
        (void)ToggleFeedback();
        return 1;
    case 1: {
        const tagDVT2D at = snappedPoint_;
        if (same(at, p_[0]))
            return 1;
        (void)ToggleFeedback();
        // Worked out from the click's own flags, so Ctrl counts even if it was pressed after the
        // last mouse move.
        p_[1] = AngleStepped(flags, p_[0], at);
        step_ = 2;
        p_[2] = p_[1];
        (void)ToggleFeedback();
        return 1;
    }
    case 2:
        // The third point is used as the last mouse move left it. If it coincides with either
        // earlier point the click is ignored and the step stays open.
        if (same(p_[2], p_[0]) || same(p_[2], p_[1]))
            return 1;
        (void)ToggleFeedback();
        correct();
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
        step_ = 0;
        return 1;
    default: return 0;
    }
}

int VCKOpM3Point::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    switch (step_) {
    case 1:
        (void)ToggleFeedback();
        step_ = 0;
        return 1;
    case 2: {
        (void)ToggleFeedback();
        step_ = 1;
        // The second point is being dragged again, so the cursor is put on it and the next move
        // continues from there.
        if (view) {
            DcPoint device;
            view->DrawingToDevice(p_[1], device);
            WarpCursor(view->Window(), device);
        }
        (void)ToggleFeedback();
        return 1;
    }
    default: return 0;
    }
}

void VCKOpM3Point::correct()
{
    CFsDoc& doc = *document_;
    doc.SetModifiedFlag(1);
    WaitCursor wait;
    (void)doc.ClearSelection(0);
    if (!doc.HasLayerTable())
        return;
    const ThreePointFrame f =
        ThreePointRectangle(p_[0], p_[1], p_[2], doc.pixelsPerMmX, doc.pixelsPerMmY);
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    // Once the window is set, each later way out selects the whole image again.
    if (!layer.SelectWindow(&f.low, &f.high, 0))
        return;
    CorrectionRecord record(doc);
    if (!record.Open(kUndoThreePoint, UndoParam{})) {
        (void)layer.SelectWholeImage(1, 0);
        return;
    }
    // One affine map takes the parallelogram onto the rectangle: with all
    // four corners as pairs, both triangles of the warp inside it carry it.
    const int warped = layer.WarpImage(f.source, f.target, 4);
    (void)layer.SelectWholeImage(1, 0);
    if (!warped) {
        record.Fail(kNotWarped);
        (void)layer.SelectWholeImage(1, 0); // the undo lifts the window again
        doc.MakeEngineLayerCurrent(doc.activeLayer);
        return;
    }
    // The window's corners are given to the record while it is still open; Commit closes it.
    if (CKUndoCmd* current = doc.UndoManager().Current())
        current->SetParams(&f.low, &f.high);
    record.Commit();
}

std::unique_ptr<VCKOperate> MakeM3Point(uint32_t)
{
    return std::make_unique<VCKOpM3Point>();
}
