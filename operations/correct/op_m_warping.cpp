/*
 * Collects pairs of points by mouse or keyboard, shows them in a dialog and warps the active layer
 * from the first point of each pair towards the second. Clicks and typed points run through
 * clickAt into pending_, and completePending moves that pair into dialog_.pairs, the one list that
 * drawing, dialog and warp share. The right click leads to dialogStep, which calls applyWarp on OK
 * and then empties the list, or goes back to the view for an origin. The pending line is XOR
 * feedback, so a handler has to toggle it off before it changes pending_ or step_.
 */
#include "operations/correct/op_m_warping.h"

#include <cstdlib>
#include <utility>

#include "dialogs/model/dialog_host.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
#include "operations/correct/correct_record.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr int32_t kUndoWarping = 33;
constexpr int32_t kMarkerReach = 3; // device pixels
constexpr char16_t kNotWarped[] = u"ラスタデータを変形できませんでした。";

tagDVT2D shiftedBy(tagDVT2D p, tagDVT2D by)
{
    return {p.x + by.x, p.y + by.y};
}

} // namespace

std::u16string VCKOpMWarping::GetTitle() const
{
    return u"多点補正";
}

std::u16string VCKOpMWarping::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"移動先点を指定";
    case 2: return u"ワーピング実行";
    default: return u"移動点を指定";
    }
}

std::u16string VCKOpMWarping::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"移動先点を指定してください。";
    case 2: return u"ワーピングを実行します。";
    default: return u"移動点を指定してください。";
    }
}

int VCKOpMWarping::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting())
        return 1;
    if (step_ == 0 && dialog_.pairs.empty() && !originMode_)
        return 1;
    // In origin mode the pairs count from the origin.
    const tagDVT2D shift = originMode_ ? dialog_.originOffset : tagDVT2D{0, 0};
    for (const WarpPair& p : dialog_.pairs) {
        const tagDVT2D a = shiftedBy(p.existing, shift), b = shiftedBy(p.destination, shift);
        DrawXorLine(*ctx.dc, a, b);
        DrawXorCross(*ctx.dc, a);
        DrawXorCross(*ctx.dc, b);
    }
    if (step_ == 1)
        DrawXorLine(*ctx.dc, pending_.existing, pending_.destination);
    return 1;
}

void VCKOpMWarping::redrawAll()
{
    if (document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
}

// Files the pending pair and returns to step 0. A pair re-picked by its source was held with its
// ends exchanged, because the mouse only ever moves pending_.destination; they are exchanged back
// before the pair is stored.
void VCKOpMWarping::completePending()
{
    if (swapped_) {
        std::swap(pending_.existing, pending_.destination);
        swapped_ = false;
    }
    dialog_.pairs.push_back(pending_);
    step_ = 0;
    redrawAll();
}

void VCKOpMWarping::clickAt(tagDVT2D at)
{
    if (!document_)
        return;
    if (originMode_) {
        // The pairs now count from the picked origin.
        dialog_.originOffset = at;
        // DrawFeedback adds originOffset in this mode, so the markers stay in place: with the
        // origin at x = 10, a point at 30 is stored as 20 and drawn at 30 again.
        for (WarpPair& p : dialog_.pairs) {
            p.existing = {p.existing.x - at.x, p.existing.y - at.y};
            p.destination = {p.destination.x - at.x, p.destination.y - at.y};
        }
        document_->lastInputPoint = at;
        dialogStep();
        return;
    }
    // A full list ignores further clicks, so no new pair can be started beyond the limit.
    if (int32_t(dialog_.pairs.size()) >= CDlgWarping::kMaxPairs)
        return;
    if (step_ == 0) {
        // The pair starts with no length, and OnTrackMove then stretches it.
        pending_ = {at, at};
        document_->lastInputPoint = at;
        step_ = 1;
        (void)ToggleFeedback();
        return;
    }
    // The clicked position is not used here: the destination is the one OnTrackMove last set,
    // which may have been angle-stepped. That is why OnEnterKey sets a typed destination itself.
    if (step_ == 1) {
        (void)ToggleFeedback();
        completePending();
    }
}

int VCKOpMWarping::OnLButtonDown(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    clickAt(snappedPoint_);
    UpdatePrompt(1);
    return 1;
}

int VCKOpMWarping::OnLButtonDblClk(uint32_t, DcPoint point, CFsView* view)
{
    view_ = view;
    // The first click of the double click has already run clickAt. If it started a pair, step_ is
    // 1 and that pair may be replaced by a re-picked one; if it completed a pair, step_ is 0 and
    // nothing is left to do.
    if (step_ != 1 || int32_t(dialog_.pairs.size()) >= CDlgWarping::kMaxPairs || originMode_)
        return 1;
    if (repickPair(point))
        return 1;
    // A pair that stays in place.
    (void)ToggleFeedback();
    pending_.destination = snappedPoint_;
    completePending();
    UpdatePrompt(1);
    return 1;
}

bool VCKOpMWarping::repickPair(DcPoint device)
{
    if (!view_)
        return false;
    // The comparison is made in device pixels, so the reach on screen is the same at any zoom.
    const auto hit = [this, device](tagDVT2D p) {
        DcPoint at{};
        view_->DrawingToDevice(p, at);
        return std::abs(at.x - device.x) <= kMarkerReach &&
               std::abs(at.y - device.y) <= kMarkerReach;
    };
    for (size_t i = 0; i < dialog_.pairs.size(); ++i) {
        const WarpPair p = dialog_.pairs[i];
        if (hit(p.existing)) {
            // The source follows the mouse; the ends go back at completion.
            pending_ = {p.destination, p.existing};
            swapped_ = true;
        } else if (hit(p.destination)) {
            pending_ = p;
            swapped_ = false;
        } else {
            continue;
        }
        // The pair leaves the list while it is pending and is appended at the end on completion,
        // so its index can change. The loop must not go on after the erase.
        dialog_.pairs.erase(dialog_.pairs.begin() + std::ptrdiff_t(i));
        step_ = 1;
        redrawAll();
        return true;
    }
    return false;
}

int VCKOpMWarping::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ != 1)
        return VCKOperate::OnTrackMove(flags, point, view);
    (void)ToggleFeedback();
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    // The old line has been toggled off with the old destination by now; changing it earlier would
    // leave that line on the screen.
    pending_.destination = AngleStepped(flags, pending_.existing, snappedPoint_);
    if (CtrlHeld(flags))
        PullCursorTo(view, pending_.destination, point);
    (void)ToggleFeedback();
    return 1;
}

int VCKOpMWarping::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    if (step_ == 1) {
        (void)ToggleFeedback();
        // Cancelling drops the pending pair. A re-picked pair is already out of the list, so this
        // removes it for good.
        swapped_ = false;
        step_ = 0;
        UpdatePrompt(1);
        return 1;
    }
    if (dialog_.pairs.empty()) {
        UpdatePrompt(1);
        return 0;
    }
    dialogStep();
    return 1;
}

int VCKOpMWarping::OnEnterKey(CFsView* view)
{
    view_ = view;
    tagDVT2D typed{};
    const int code = ReadKeyInPoint(typed);
    // No point could be read. Code 1 acts like a right click, and other codes only show the input
    // error.
    if (code != 0) {
        (void)documentFrame().ShowInputError(code);
        return code == 1 ? OnRButtonDown(0, {}, view) : 0;
    }
    if (step_ == 1 && !originMode_) {
        (void)ToggleFeedback();
        // A re-picked source stays where the mouse left it.
        if (!swapped_)
            pending_.destination = typed;
        completePending();
    } else {
        clickAt(typed);
    }
    UpdatePrompt(1);
    return 1;
}

void VCKOpMWarping::dialogStep()
{
    if (!document_)
        return;
    CFsDoc& doc = *document_;
    if (!originMode_)
        dialog_.sheetHeight = doc.SheetHeightMm();
    // Step 2 stands only for the prompt while the dialog is open; the earlier step is kept for the
    // way back to the view.
    const int32_t previous = step_;
    step_ = 2;
    UpdatePrompt(1);
    dialog_.conversion = DisplayConversion{};
    dialog_.conversion.unit = Options().DisplayUnit;
    dialog_.conversion.ratio = ActiveMeasureRatio();
    dialog_.conversion.dpiX = dialog_.conversion.dpiY = Options().DefaultDpi;
    dialog_.redrawViews = [this] { redrawAll(); };
    dialog_.Prepare();
    const int code = dialogHost().Show(dialog_);
    // The callback captures this operation, so it is dropped as soon as the dialog returns.
    dialog_.redrawViews = nullptr;
    // An OK that asks for an origin is not the end of the input: the pairs stay and the next click
    // goes to clickAt in origin mode.
    if (code == kIdOk && dialog_.originRequest) {
        originMode_ = true;
        dialog_.selectedPair = -1;
        step_ = previous == 2 ? 0 : previous;
        redrawAll();
        UpdatePrompt(1);
        return;
    }
    if (code == kIdOk)
        applyWarp();
    // Reached after a warp and after a cancel alike, so leaving the dialog without OK also
    // discards the pairs.
    originMode_ = false;
    dialog_.pairs.clear();
    dialog_.originMoved = 0;
    dialog_.selectedPair = -1;
    swapped_ = false;
    redrawAll();
    step_ = 0;
    UpdatePrompt(1);
}

void VCKOpMWarping::applyWarp()
{
    CFsDoc& doc = *document_;
    doc.SetModifiedFlag(1);
    WaitCursor wait;
    std::vector<gPoint> from, to;
    for (const WarpPair& p : dialog_.pairs) {
        const double d = PointDistance(p.existing, p.destination);
        tagDVT2D target = p.existing;
        // The magnification scales the shift, not the position: from (10, 10) to (13, 14) the
        // distance is 5, and a factor of 2 gives the target (16, 18). A pair without length has no
        // direction and is passed on as a point that stays where it is.
        if (d > 1e-200) {
            const tagDVT2D u = UnitVectorBetween(p.existing, p.destination);
            const double reach = dialog_.magnification * d;
            target = {p.existing.x + u.x * reach, p.existing.y + u.y * reach};
        }
        // The two lists are matched by index, so each pair adds one entry to both.
        from.push_back({p.existing.x * doc.pixelsPerMmX, p.existing.y * doc.pixelsPerMmY});
        to.push_back({target.x * doc.pixelsPerMmX, target.y * doc.pixelsPerMmY});
    }
    if (!doc.HasLayerTable())
        return;
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    CorrectionRecord record(doc);
    if (record.Open(kUndoWarping, UndoParam{})) {
        if (layer.WarpImage(from.data(), to.data(), int(from.size())))
            record.Commit();
        else
            record.Fail(kNotWarped);
    }
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    layer.UpdateSelectionFlag();
}

std::unique_ptr<VCKOperate> MakeMWarping(uint32_t)
{
    return std::make_unique<VCKOpMWarping>();
}
