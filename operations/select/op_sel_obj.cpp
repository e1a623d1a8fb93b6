/*
 * Turns presses, moves, releases and typed points into a selection, a grip edit or a move of the
 * whole selection. OnLButtonDown decides which of these a gesture is, OnTrackMove advances it, and
 * OnLButtonUp applies it, through ReleaseVector in vector mode or as a raster selection otherwise.
 * Between them step_ tells whether a first point is held, while gripDragState_ and dragKind_ tell
 * what is being dragged. DrawFeedback reads the same members and draws its bands with an inverting
 * pen, so a handler must erase the band before it changes them and draw it again afterwards.
 */
#include "operations/select/op_sel_obj.h"

#include <array>
#include <cmath>

#include "document/doc_frame.h"
#include "document/drawing_transform.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "operations/select/sel_raster.h"
#include "operations/select/sel_rules.h"
#include "operations/select/selection_box.h"
#include "operations/xor_draw.h"

namespace {

constexpr int32_t kGripNotHittable = 0x100;
constexpr int kHintGrips = 0x10007;

// Whole device pixels from the press, as the drag threshold counts them.
int32_t pixelsFrom(DcPoint a, DcPoint b)
{
    // Widened to double before the subtraction, so far-apart coordinates cannot overflow an
    // integer. The cast then drops the fraction: a travel of (3, 3) is 4.24 and counts as 4, which
    // does not reach a threshold of 5.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

bool isEmptyBox(const DBox& box)
{
    // Written as negated comparisons so that a box with a NaN bound counts as empty, like one that
    // is reversed or has no width or height.
    return !(box.maxX > box.minX) || !(box.maxY > box.minY);
}

} // namespace

std::u16string VCKOpSelObj::GetTitle() const
{
    return u"オブジェクト選択";
}

std::u16string VCKOpSelObj::GetKeyInPrompt() const
{
    return step_ == 0 ? u"1点目指定" : u"2点目指定";
}

std::u16string VCKOpSelObj::GetStatusPrompt() const
{
    if ((step_ == 1 && dragKind_ == 2) || gripDragState_ > 0)
        return u"点を指定してください。";
    return step_ == 0 ? u"ゾーン1点目を指定してください。" : u"ゾーン2点目を指定してください。";
}

std::vector<int32_t> VCKOpSelObj::GetOptionControls() const
{
    return SelectionOptionControls(document_);
}

int32_t VCKOpSelObj::GetStepPickKind()
{
    // A drag is already marked at the press that arms it, so the pick kind changes there and not
    // at the first move.
    return gripDragState_ != 0 || dragKind_ != 0 ? 0 : 1;
}

int32_t VCKOpSelObj::GetCursorId()
{
    return SelectionGripsEnabled() && gripDragState_ == 0 && !hitGrips_.empty() ? kGripCursor : 0;
}

bool VCKOpSelObj::GripsShown()
{
    return SelectionGripsShown(document_, *this);
}

int VCKOpSelObj::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting())
        return 1;
    DeviceContext& dc = *ctx.dc;
    if (step_ == 0) {
        if (!GripsShown())
            return 1;
        if (gripDragState_ == 3) {
            DBox box;
            GetGripBoxBounds(box);
            InvalidateDrawingRect(box);
        } else {
            DrawGripBoxes(ctx);
        }
        return 1;
    }
    // The order of the tests decides what is shown: grip copies in hand come first, then the plain
    // window when no selection drag is armed, and what remains is the whole selection, armed or
    // moving.
    if (gripDragState_ != 3 && !gripDragCopies_.empty()) {
        DrawGripBoxes(ctx);
    } else if (dragKind_ == 0) {
        DrawXorRect(dc, first_, current_);
    } else if (view_) {
        // The selection's box where the drag puts it, and the document
        // drawn there through the transform record under Alt+Space.
        const CKDrawContext& v = view_->Context();
        // The offset is measured from the press, not from a corner of the box. With a box from
        // (10, 10) to (30, 20), a press at (15, 12) and the cursor at (25, 17), it is (10, 5) and
        // the outline runs from (20, 15) to (40, 25).
        const tagDVT2D offset = current_ - gripDragStart_;
        const DBox& b = dragStartBounds_;
        const tagDVT2D corners[4] = {{b.minX + offset.x, b.minY + offset.y},
                                     {b.maxX + offset.x, b.minY + offset.y},
                                     {b.maxX + offset.x, b.maxY + offset.y},
                                     {b.minX + offset.x, b.maxY + offset.y}};
        const std::array<DcPoint, 5> outline{v.ToDevice(corners[0]), v.ToDevice(corners[1]),
                                             v.ToDevice(corners[2]), v.ToDevice(corners[3]),
                                             v.ToDevice(corners[0])};
        DrawPolylineRop(dc, outline, Rop2::NotXorPen, RubberBandPen());
        // The record is shared, so it is filled before DrawOnDC runs. Equal scales of 1 make it a
        // pure shift from the old corner to the new one.
        DrawingTransform& record = drawingTransform();
        record.oldOrigin = {b.minX, b.minY};
        record.newOrigin = corners[0];
        record.oldOriginDevice = v.ToDevice(record.oldOrigin);
        record.newOriginDevice = outline[0];
        record.scaleX = record.scaleY = 1.0;
        record.rop = Rop2::NotXorPen;
        if (AltSpaceSwitch && document_)
            document_->DrawOnDC(dc);
        // The same limit decides in OnLButtonDown whether copies are cloned at all; above it the
        // box outline alone follows the cursor.
        if (document_ && document_->selection.total <= Options().General.dragEntityMax)
            for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
                if (copy)
                    DrawEntityOutline(dc, *copy, Rop2::NotXorPen, nullptr, 0);
    }
    return 1;
}

int VCKOpSelObj::OnHover(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    // During a grip drag the hit list has to stay as the press left it, because gripDragCopies_ is
    // matched to hitGrips_ by index.
    if (!SelectionGripsEnabled() || gripDragState_ != 0)
        return 0;
    current_ = snappedPoint_;
    (void)HitTestGrips(current_);
    if (!pointBuffer_.empty())
        pointBuffer_[0] = current_;
    return 0;
}

// Tries the gestures in order: a grip under the cursor, then a selected entity, and failing both a
// window or click. The first ToggleFeedback takes away what the old state drew and the last one
// draws the new state, so all changes of state belong between them.
int VCKOpSelObj::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    // A gesture can already be open when its first point was typed; this press then supplies the
    // second point and ends it.
    if (step_ == 1)
        return OnLButtonUp(flags, point, view);
    (void)ToggleFeedback();
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    const tagDVT2D at = snappedPoint_;
    step_ = 1;
    first_ = current_ = at;
    if (document_)
        document_->lastInputPoint = at;
    buttonDownPoint_ = point;
    dragKind_ = 0;
    dragMoved_ = 0; // every press starts undragged, grips on or off
    mousePoint_ = at;

    const GeneralOptions& g = Options().General;
    if (document_ && g.dynamicDrag != 0 && g.dragPointEntityMax >= 1) {
        buttonDown_ = 1;
        int hit = 0;
        if (gripDragState_ == 0) {
            hit = HitTestGrips(at);
            dragPoint_ = gripDragStart_ = at;
        } else {
            // With a grip state still set, the earlier hit list is reused and no new hit test is
            // made.
            hit = hitGrips_.empty() ? 0 : 1;
        }
        if (hit) {
            const CKVt2DMNAr& grips = document_->grips;
            // The origin moves from the cursor onto the grip itself: for a press at x = 10.2 on a
            // grip at x = 10.0 the drag is measured from 10.0.
            gripDragStart_ = {grips[hitGrips_[0]].x, grips[hitGrips_[0]].y};
            // The loop below uses one index for both lists, so the copies in hand are reused only
            // when there is exactly one for each hit grip.
            if (gripDragState_ != 0 && gripDragState_ != 3 &&
                gripDragCopies_.size() == hitGrips_.size()) {
                gripDragState_ = 2;
                CKRsVtGrp* root = document_->RootGroup();
                for (size_t i = 0; i < hitGrips_.size(); ++i) {
                    const tagDVT2DMN& grip = grips[hitGrips_[i]];
                    if (!(grip.tag & kGripNotHittable) && gripDragCopies_[i])
                        (void)gripDragCopies_[i]->MoveGrip(root, at, grip.direction);
                }
            } else {
                gripDragState_ = 1;
            }
            if (AllowsGripEdit() && document_->selection.total > 1)
                (void)GetSelectionBox(*document_, dragStartBounds_, document_->activeLayer);
            (void)ToggleFeedback();
            return 1;
        }
    }
    if (document_ && g.dynamicDrag != 0 && document_->vectorMode &&
        document_->selection.total > 0) {
        // A press on a selected entity arms the drag of the whole selection.
        const CKRsVtGrp& root = *document_->RootGroup();
        int32_t index = -1;
        double dist2 = 0;
        // index starts at -1 and is checked against the group before At uses it. A press on an
        // entity that is not selected arms nothing and stays a window or click.
        if (root.DistanceTo(at, pickTolerance_, index, dist2) && index >= 0 &&
            index < root.Count() && root.At(index)->IsSelected()) {
            dragPoint_ = at;
            gripDragState_ = 3;
            dragKind_ = 1;
            gripDragStart_ = at;
            (void)GetSelectionBox(*document_, dragStartBounds_, document_->activeLayer);
            if (document_->selection.total <= g.dragEntityMax)
                ClonePreviewCopies();
        }
    }
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return 1;
}

int VCKOpSelObj::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 0, [&](tagDVT2D at) {
        current_ = at;
        mousePoint_ = current_;
        // The flag is only set here, never taken back, so a cursor that returns to the press point
        // is still dragging. A threshold of 5 is met by a travel of (3, 4).
        if (buttonDown_ && !dragMoved_ &&
            pixelsFrom(buttonDownPoint_, point) >= Options().General.dragStartDistance)
            dragMoved_ = 1;
        if ((gripDragState_ == 1 || gripDragState_ == 2) && dragMoved_) {
            if (current_.x != dragPoint_.x || current_.y != dragPoint_.y)
                MoveGripCopies(current_);
        } else if (!pointBuffer_.empty()) {
            // The threshold has been passed, so the ghosts must catch up with the travel made so
            // far. Starting from first_ does that: for a press at x = 10 and a drag that starts at
            // x = 14, the first step is 4, and a move to 15 then adds 1.
            if (dragKind_ == 1 && dragMoved_) {
                dragKind_ = 2;
                pointBuffer_[0] = first_;
            }
            if (dragKind_ == 2) {
                const tagDVT2D step = current_ - pointBuffer_[0];
                for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
                    if (copy)
                        copy->Move(step.x, step.y);
                // The copies move by differences, so each step has to begin where the last one
                // ended; otherwise earlier travel would be added again.
                pointBuffer_[0] = current_;
            }
        }
        // Updated last, because the grip branch above compares the new position with the previous
        // one.
        dragPoint_ = current_;
    });
}

int VCKOpSelObj::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    // After a right-button cancel the left button may still be down; its release finds step_ at 0
    // and does nothing.
    if (step_ == 0)
        return 0;
    buttonDown_ = 0;
    (void)ToggleFeedback();
    view_ = view;
    // Cleared only once the band has been toggled off, since DrawFeedback draws something else at
    // step 0 and the band would stay on the screen.
    step_ = 0;
    if (view)
        (void)SnapCursor(flags, point, *view);
    current_ = snappedPoint_;
    if (document_) {
        document_->lastInputPoint = current_;
        if (document_->vectorMode && document_->RootGroup()->Count() > 0)
            ReleaseVector(flags, point);
        if (!document_->vectorMode && view)
            (void)SelectRasterAtRelease(*document_, *view, first_, point, flags,
                                        IsClickGesture(first_, current_, pickTolerance_));
    }
    UpdatePrompt(1);
    return 1;
}

// Settles the selection to keep first, then whether the press became a drag, then applies the drag
// or the pick. The caller has checked that there is a document with at least one entity.
void VCKOpSelObj::ReleaseVector(uint32_t flags, DcPoint point)
{
    CFsDoc& doc = *document_;
    const int toggle = (flags & MK_CONTROL) != 0 ? 1 : 0;
    // Read before the states are reset below, because the choice between drag and pick further
    // down still depends on it. A drag of the whole selection does not count as a grip hit.
    const bool gripHit = !hitGrips_.empty() && gripDragState_ != 3;
    // A press on the selection (a drag armed or under way) keeps it: the
    // drag moves it, a click on it changes nothing.
    if ((flags & (MK_CONTROL | MK_SHIFT)) == 0 && dragKind_ == 0 && !gripHit)
        (void)doc.ClearSelection(0);
    // A quick release can come without a tracked move past the threshold, so the distance is
    // tested once more here.
    if (!dragMoved_ && pixelsFrom(buttonDownPoint_, point) >= Options().General.dragStartDistance)
        dragMoved_ = 1;
    if (gripDragState_ != 0 && !dragMoved_)
        gripDragState_ = 0;
    bool inside = false;
    if (view_) {
        // The far edges are outside: a client area 800 wide accepts x from 0 to 799. Without a
        // view the point counts as outside and a drag is cancelled.
        const DcSize client = view_->Window().ClientSize();
        inside = point.x >= 0 && point.y >= 0 && point.x < client.cx && point.y < client.cy;
    }
    const int cancel = inside ? 0 : 1;

    if (gripDragState_ == 1 && SelectionGripsEnabled() && dragMoved_) {
        DragGrips(mousePoint_, flags, cancel);
        gripDragState_ = 0;
    } else if (gripDragState_ == 3 && dragMoved_) {
        dragPoint_ = mousePoint_;
        DragGrips(mousePoint_, flags, cancel);
        gripDragState_ = 0;
    } else {
        DBox box;
        (void)GetGripBounds(box);
        // No drag was applied, so the grips' box is all that is passed on for a refresh, and an
        // empty one is skipped.
        if (!isEmptyBox(box)) {
            if (view_)
                view_->OnUpdate(kHintGrips, &box);
            documentFrame().UpdateAllViews(doc, kHintGrips, &box);
        }
    }

    if (dragKind_ == 2) {
        // Switched off with the end of the drag, so that DrawFeedback stops drawing the document
        // through the transform record.
        AltSpaceSwitch = 0;
        documentFrame().UpdateAllViews(doc, 0, nullptr);
        doc.SetModifiedFlag(1);
        dragKind_ = 0;
        ClearPreviewCopies();
    } else if (gripDragState_ <= 1 && (doc.grips.empty() || !gripHit)) {
        // The pick is made only when no whole-selection drag has started and the press did not hit
        // a grip.
        const int changed = SelectGesture(first_, current_, toggle);
        FinishVectorSelection(*this, doc, changed, gripDragState_, dragMoved_);
    }
    // A drag armed but never started leaves nothing behind.
    dragKind_ = 0;
    ClearPreviewCopies();
}

int VCKOpSelObj::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    if (step_ == 0)
        return 0;
    (void)ToggleFeedback();
    view_ = view;
    step_ = 0;
    // A drag cancelled leaves nothing armed for the next gesture to apply.
    buttonDown_ = 0;
    gripDragState_ = 0;
    dragKind_ = 0;
    ClearPreviewCopies();
    UpdatePrompt(1);
    return 1;
}

// Typed points go straight to the window or click rules, without a grip test or a drag. A line
// that cannot be read answers 0 and leaves the gesture as it was.
int VCKOpSelObj::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    return WithBandRedrawn(view, 1, [&] {
        if (step_ == 0) {
            step_ = 1;
            first_ = current_ = typed;
            if (document_)
                document_->lastInputPoint = typed;
        } else {
            step_ = 0;
            current_ = typed;
            CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
            // A root is fetched only from an existing document, so this test also covers
            // document_.
            if (root && document_->vectorMode && root->Count() > 0) {
                (void)document_->ClearSelection(0);
                const int changed = SelectGesture(first_, current_, 0);
                if (changed || !IsClickGesture(first_, current_, pickTolerance_))
                    documentFrame().UpdateAllViews(*document_, 0, nullptr);
            }
            if (document_ && !document_->vectorMode && view)
                (void)SelectRasterTyped(*document_, *view, first_, current_,
                                        IsClickGesture(first_, current_, pickTolerance_));
        }
    });
}

// Lets IsClickGesture choose between a pick at the second point and a window over both. document_
// is used without a test, so callers must have one.
int VCKOpSelObj::SelectGesture(tagDVT2D first, tagDVT2D second, int toggle)
{
    CKRsVtGrp& root = *document_->RootGroup();
    CKSelection* record = &document_->selection;
    if (IsClickGesture(first, second, pickTolerance_))
        return root.SelectAtPoint(second, pickTolerance_, toggle, record);
    // The filter mode picks only the small loose entities.
    return document_->drawableOnly ? root.SelectSpecklesInRect(first, second, toggle, record)
                                   : root.SelectInRect(first, second, toggle, record);
}

std::unique_ptr<VCKOperate> MakeSelObj(uint32_t)
{
    return std::make_unique<VCKOpSelObj>();
}
