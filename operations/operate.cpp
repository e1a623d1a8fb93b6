/*
 * Supplies the default behaviour of an operation and the frame its input runs in. Most handlers
 * toggle the feedback off, call an overridable hook, toggle it on again and refresh the prompt.
 * Before points reach a hook, SnapCursor turns the mouse position into a raw and a snapped drawing
 * point and leaves the snap result with the document's manager. The step counter decides whether a
 * mouse move hovers or drags. The Shift switches and the saved display unit are shared by all
 * operations.
 */
#include "operations/operate.h"

#include <algorithm>
#include <span>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "operations/snap.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"
#include "raster/edit/redit.h"
#include "resources/command_ids.h"

namespace {

constexpr char16_t kReady[] = u"レディ";
// The raster snap looks no further than this many pixels.
constexpr double kRasterApertureLimit = 10;
// The type the raster snap reports for a point on a stroke.
constexpr uint32_t kRasterOnStroke = 4;
// Points a buffer holds when Begin is given no count.
constexpr int32_t kDefaultPoints = 20;
// WM_SETCURSOR's hit-test code over the client area.
constexpr int32_t kHitClient = 1;
constexpr uint32_t kShiftKey = 16;
// The views' update hint of the move/copy preview's box.
constexpr int kHintPreview = 0x10007;
// The views' update hint of the grips' box when an operation ends.
constexpr int kHintGripArea = 0x20007;
// The coordinate-mode combo of the command bar and its survey entry.
constexpr int32_t kModeCombo = 101;
constexpr int32_t kSurveyMode = 2;
constexpr int32_t kUnitMetre = 2;
// The select operations, whose grip drag the view draws itself.
constexpr uint32_t kSelectCommands[] = {CMD_SELECT, ID_SELECT_OBJECT, CMD_SELECT_DIMENSIONS};
// The move and copy operations that report their step.
constexpr uint32_t kMoveCopyCommands[] = {
    ID_EDIT_COPY_2P, ID_EDIT_COPY_RATE, ID_EDIT_COPY_2PMIRROR, ID_EDIT_COPY_FREE, ID_EDIT_COPY_NEW,
    ID_EDIT_MOVE_2P, ID_EDIT_MOVE_RATE, ID_EDIT_MOVE_2PMIRROR, ID_EDIT_MOVE_FREE, ID_EDIT_MOVE_NEW};

bool isOneOf(int32_t command, std::span<const uint32_t> commands)
{
    // Operations keep their command id signed while the lists are unsigned, hence the cast.
    return std::find(commands.begin(), commands.end(), static_cast<uint32_t>(command)) !=
           commands.end();
}

// The display unit saved while the coordinate mode shows survey
// coordinates, which are in metres.
struct SavedDisplayUnit {
    int32_t unit = 0;
    // Tells a saved unit 0 apart from nothing saved.
    bool saved = false;
};
SavedDisplayUnit& savedDisplayUnit()
{
    // One instance serves the whole program, so a unit saved under one operation can be restored
    // under the next.
    static SavedDisplayUnit saved;
    return saved;
}

COpCmdManager* managerOf(CFsDoc* document)
{
    // Null without a document or when its operations are of another class; callers test for it.
    return document ? dynamic_cast<COpCmdManager*>(&document->Operations()) : nullptr;
}

// A client context of the view prepared as for painting, with its draw
// context.
struct ClientContext {
    explicit ClientContext(CFsView& view) : dc(view.Window().ClientDC())
    {
        // Without a device context the draw context stays unprepared, so users of this struct test
        // dc before they draw.
        if (!dc)
            return;
        view.OnPrepareDC(*dc);
        (void)view.BuildDrawContext(*dc, ctx);
    }
    // Declared before ctx, so it is destroyed after the draw context that was built on it.
    std::unique_ptr<DeviceContext> dc;
    CKDrawContext ctx;
};

bool boxIsEmpty(const DBox& box)
{
    // Only reversed limits count as empty; a box around a single point, with equal limits, does
    // not.
    return box.minX > box.maxX || box.minY > box.maxY;
}

bool gripsEnabled()
{
    const GeneralOptions& general = Options().General;
    return general.dynamicDrag != 0 && general.dragPointEntityMax > 0;
}

} // namespace

OperationSwitches& operationSwitches()
{
    // Shared by every operation, so the Shift state outlives the operation that changed it.
    static OperationSwitches switches;
    return switches;
}

VCKOperate::~VCKOperate() = default;

std::u16string VCKOperate::GetStatusPrompt() const
{
    return kReady;
}

std::vector<int32_t> VCKOperate::GetOptionControls() const
{
    return {kModeCombo};
}

// The prompt is refreshed before the buffer is filled, so a prompt override called from here must
// not expect the new points. A count of zero or less gives 20 zeroed points. The feedback toggle
// has no effect while there is no view.
int VCKOperate::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    document_ = document;
    commandId_ = commandId;
    (void)ToggleFeedback();
    UpdatePrompt(1);
    pointBuffer_.assign(static_cast<size_t>(pointCount > 0 ? pointCount : kDefaultPoints),
                        tagDVT2D{});
    return 1;
}

int VCKOperate::Activate(int)
{
    return 1;
}

void VCKOperate::End()
{
    // The points are gone before the feedback is toggled, so a DrawFeedback override must cope
    // with an empty buffer here.
    pointBuffer_.clear();
    pointBuffer_.shrink_to_fit();
    (void)ToggleFeedback();
    if (!document_)
        return;
    // The grips' area is redrawn in all views of the document, not just in the one that took the
    // input.
    DBox box;
    GetGripBoxBounds(box);
    documentFrame().UpdateAllViews(*document_, kHintGripArea, &box);
}

int VCKOperate::DrawFeedback(CKDrawContext&)
{
    return 1;
}

// Called in pairs around a change: once to take the old picture away, once to draw the new one. A
// change to the step, the points or the view belongs between the two calls. Returns 0 when there
// is no view or context to draw on.
int VCKOperate::ToggleFeedback()
{
    if (!view_)
        return 0;
    ClientContext client(*view_);
    if (!client.dc)
        return 0;
    if (document_ && !document_->grips.empty() && !hitGrips_.empty()) {
        const CKSelection& selection = document_->selection;
        const GeneralOptions& general = Options().General;
        // With a limit of 100 entities, a selection of 100 shows grips and one of 101 does not,
        // unless the operation forces them.
        const bool gripsShown = (selection.total >= 1 && general.dynamicDrag != 0 &&
                                 selection.total <= general.dragPointEntityMax) ||
                                ForcesGripDisplay() != 0;
        // The current operation decides, not this one, because a transient operation may be
        // running above it.
        const COpCmdManager* manager = managerOf(document_);
        const VCKOperate* current = manager ? manager->CurrentOp() : nullptr;
        if (gripsShown && current && isOneOf(current->GetCommandId(), kSelectCommands))
            return view_->DrawSelectFeedback(*client.dc);
    }
    return DrawFeedback(client.ctx);
}

int VCKOperate::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D)
{
    return 0;
}

int VCKOperate::StepBack(uint32_t, DcPoint)
{
    // Step 3 becomes 2; at step 0 nothing changes and the 0 tells OnRButtonDown so.
    if (step_ < 1)
        return 0;
    --step_;
    return 1;
}

int VCKOperate::OnHover(uint32_t, DcPoint, CFsView*)
{
    return 0;
}

int VCKOperate::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D)
{
    return 0;
}

int VCKOperate::OnKeyIn()
{
    return 0;
}

int32_t VCKOperate::SnapCursor(uint32_t flags, DcPoint point, CFsView& view)
{
    COpCmdManager* manager = managerOf(document_);
    // Cleared during the search, so a result of the previous position cannot pass for this one.
    if (manager)
        manager->lastSnapResult = 0;
    pickTolerance_ = view.PickTolerance();
    view.DeviceToDrawing(point, rawPoint_);
    // Without a snap both points are the same.
    snappedPoint_ = rawPoint_;

    const int32_t mask = GetSnapFlags();
    // Stays 1 when nothing is searched, so that a left press is still accepted.
    int32_t result = 1;
    // Shift snaps to the raster, else to the entities.
    if (mask & SnapKind::Searching)
        result = (flags & MK_SHIFT) ? SnapToRaster(mask, rawPoint_, snappedPoint_)
                                    : SnapToEntities(mask, rawPoint_, snappedPoint_);
    // Stored before the cursor is chosen, because an operation that sets its own cursor leaves the
    // method just below.
    if (manager)
        manager->lastSnapResult = result;

    if (OnSetCursor(&view, kHitClient, 0) != 0)
        return 0;
    const int32_t area = Options().PointMode.area;
    // A hit only on an element gets one cursor family, a hit with another searched kind gets the
    // other. The area setting is added to the first id of the family, so area 2 selects the third
    // cursor.
    const int32_t cursor =
        (result & SnapKind::Searching)
            ? (result & (SnapKind::Searching & ~SnapKind::OnElement) ? kSnapCursorPoint
                                                                     : kSnapCursorOnElement) +
                  area
            : GetCursorId();
    // Without a resource of its own the operation shows the document's arrow.
    ViewWindow& window = view.Window();
    if (cursor != 0)
        window.SetCursorResource(cursor);
    else if (window.CurrentCursor() != ViewCursor::Arrow)
        window.SetViewCursor(ViewCursor::Arrow);
    return cursor;
}

// Works in raster pixels and converts the answer back to drawing units. When the search fails,
// result keeps the caller's point and the return value is the free point bit, if the mask holds
// it, else 0.
int32_t VCKOperate::SnapToRaster(int32_t mask, tagDVT2D source, tagDVT2D& result)
{
    if (!document_)
        return 0;
    // End points and vertices share one bit: a mask with vertex and on-element gives 1 + 4 = 5.
    const int32_t mode = ((mask & (SnapKind::EndPoint | SnapKind::Vertex)) ? 1 : 0) |
                         ((mask & SnapKind::Intersection) ? 2 : 0) |
                         ((mask & SnapKind::OnElement) ? 4 : 0);
    if (mode == 0)
        return mask & SnapKind::FreePoint;
    if (document_->HasLayerTable()) {
        CKImgLayer& layer = document_->Layer(document_->activeLayer);
        if (layer.engineLayer >= 0)
            layer.Preamble(); // current, drawing nothing, one canvas pixel a pixel
    }
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
    (void)RasterEdit(REDIT_ADD, nullptr);
    // The search area's size: 0 large, 1 medium, 2 small.
    double aperture = 2 * pickTolerance_;
    const int32_t area = Options().PointMode.area;
    // A pick tolerance of 0.5 searches 2, 1 or 0.5 for large, medium and small. At 12 pixels per
    // unit that is 24, 12 or 6 pixels, and the first two are cut to 10.
    if (area == 0)
        aperture *= 2;
    else if (area == 2)
        aperture /= 2;
    const double ppmX = document_->pixelsPerMmX, ppmY = document_->pixelsPerMmY;
    reditSnap snap{{source.x * ppmX, source.y * ppmY},
                   mode,
                   std::min(aperture * ppmX, kRasterApertureLimit),
                   0,
                   {0, 0},
                   999};
    const int status = RasterEdit(REDIT_SNAP, &snap);
    // The pick started above is given back.
    (void)RasterEdit(REDIT_ADD, nullptr);
    (void)RasterEdit(REDIT_PREVIOUS, nullptr);
    // The resolution check also guards the divisions below.
    if (status != REDIT_OK || !(ppmX > 0) || !(ppmY > 0))
        return mask & SnapKind::FreePoint;
    // The engine's result is an offset from the source: source 100 and offset 3 at 10 pixels per
    // unit give 10.3.
    result = {(snap.source.x + snap.result.x) / ppmX, (snap.source.y + snap.result.y) / ppmY};
    return snap.type == kRasterOnStroke ? SnapKind::OnElement : SnapKind::EndPoint;
}

int32_t VCKOperate::SnapToEntities(int32_t mask, tagDVT2D source, tagDVT2D& result)
{
    if (!document_)
        return 0;
    const std::array<uint8_t, 255> layers = LayerVisibilityTable(docApp().active);
    const CKRsVtGrp& root = *document_->RootGroup();
    // The unfinished entity takes part only when intersections are wanted; otherwise null is
    // passed.
    const CKRsVt* inProgress = (mask & SnapKind::Intersection) ? GetEntityInProgress() : nullptr;
    return SnapPoint(root, static_cast<uint32_t>(mask), source, result, layers.data(),
                     root.constructionShown, inProgress, pickTolerance_);
}

std::array<uint8_t, 255> VCKOperate::LayerVisibilityTable(const CFsDoc* doc)
{
    // Starts all zero, so layers beyond the count, or all layers without a document, read as
    // hidden.
    std::array<uint8_t, 255> layers{};
    if (!doc)
        return layers;
    // The table has 255 places: a document with 300 layers fills it with the first 255, and a
    // negative count fills none.
    const auto count = static_cast<size_t>(std::clamp<int32_t>(doc->LayerCount(), 0, 255));
    for (size_t i = 0; i < count; ++i)
        layers[i] = static_cast<uint8_t>(doc->LayerVisible(static_cast<int32_t>(i)) & 0xFF);
    return layers;
}

int VCKOperate::OnOptionCommand(int32_t)
{
    return 0;
}

int VCKOperate::OnLButtonDblClk(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    return 0;
}

int VCKOperate::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    (void)ToggleFeedback();
    // The view changes only after the first toggle, so the old feedback is removed where it was
    // drawn and the new one appears in the view clicked.
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    const int result = OnPoint(flags, point, rawPoint_, snappedPoint_);
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return result;
}

int VCKOperate::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    view_ = view;
    // The diameter and radius dimensions take their text position on release.
    const auto command = static_cast<uint32_t>(commandId_);
    // No new snap is made on release; OnDrag gets the points left by the last press or move.
    if ((command == ID_INPUT_DIM_DIAMETER || command == ID_INPUT_DIM_RADIUS) && step_ == 6)
        (void)OnDrag(flags, point, rawPoint_, snappedPoint_); // the release itself takes nothing
    return 0;
}

int VCKOperate::OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    (void)ToggleFeedback();
    // Marks the operation busy just while StepBack runs.
    busy_ = 1;
    view_ = view;
    const int result = StepBack(flags, point);
    busy_ = 0;
    // Nothing to step back from: the click is taken all the same.
    if (result == 0)
        return 1;
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return result;
}

int VCKOperate::OnRButtonUp(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    return 0;
}

int VCKOperate::OnMouseMove(uint32_t flags, DcPoint point, CFsView* view)
{
    ShowStatusPrompt();
    if (!view_ && view && step_ > 0) {
        // A dialog in Begin took the operation past step 0 before it had a
        // view, so its band never reached the screen: drawn now, the move
        // takes it away again instead of leaving it behind.
        view_ = view;
        (void)ToggleFeedback();
    }
    view_ = view;
    if (!view)
        return 0;
    // The value -1 marks a move replayed by OnShiftKey, which has no real mouse flags; Shift is
    // then taken from the latch, where 0 means held.
    if (flags == static_cast<uint32_t>(-1))
        flags = operationSwitches().shiftLatch == 0 ? uint32_t{MK_SHIFT} : 0u;
    (void)SnapCursor(flags, point, *view);
    mousePoint_ = rawPoint_;
    // At step 0 nothing is being dragged, so the move only hovers; from step 1 on OnTrackMove
    // redraws the feedback around OnDrag.
    if (step_ == 0)
        return OnHover(flags, point, view);
    return OnTrackMove(flags, point, view);
}

int VCKOperate::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    (void)ToggleFeedback();
    busy_ = 1;
    view_ = view;
    if (view) {
        // Converts and snaps the point again, so the method also works when it is entered without
        // OnMouseMove.
        view->DeviceToDrawing(point, mousePoint_);
        (void)SnapCursor(flags, point, *view);
    }
    const int result = OnDrag(flags, point, rawPoint_, snappedPoint_);
    busy_ = 0;
    (void)ToggleFeedback();
    return result;
}

int VCKOperate::OnSetCursor(CFsView*, int32_t, uint32_t)
{
    return 0;
}

// The mask depends on what the current step picks. A mask of 0 makes SnapCursor skip the search
// and take the raw point; kind 4 searches the user's kinds but also accepts a free point.
int32_t VCKOperate::GetSnapFlags()
{
    const PointModeOptions& mode = Options().PointMode;
    if (mode.on == 0)
        return 0;
    switch (GetStepPickKind()) {
    case 1:
    case 2:
    case 5: return SnapKind::FreePoint;
    case 3:
    case 6: return 0;
    case 4: return mode.kinds | SnapKind::FreePoint;
    default: return mode.kinds;
    }
}

int VCKOperate::OnCtrlArrowKey(uint32_t)
{
    return 0;
}

int VCKOperate::OnEnterKey(CFsView* view)
{
    (void)ToggleFeedback();
    view_ = view;
    // The hook gets no arguments, so view_ must be set before it runs.
    const int result = OnKeyIn();
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return result;
}

void VCKOperate::RefreshCommandBar(int focus)
{
    documentFrame().RefreshCommandBar(focus != 0);
}

void VCKOperate::ShowStatusPrompt()
{
    const std::u16string prompt = GetStatusPrompt();
    ui().setStatusText(prompt.empty() ? std::u16string(kReady) : prompt);
}

void VCKOperate::UpdatePrompt(int focus)
{
    RefreshCommandBar(focus);
    ShowStatusPrompt();
}

void VCKOperate::OnViewActivate(int) {}

void VCKOperate::OnShiftKey(uint32_t key, int down, CFsView* view)
{
    if (key != kShiftKey || !view)
        return;
    // Read before the switches change, to compare the preview's state before and after the key.
    const bool shown = IsMovePreviewShown() != 0;
    OperationSwitches& switches = operationSwitches();
    if (down) {
        // A held key repeats its down message. The latch is already 0 then, so the preview flips
        // once per press, not once per repeat.
        if (switches.shiftLatch)
            switches.movePreview = !switches.movePreview;
        switches.shiftLatch = 0;
    } else {
        switches.shiftLatch = 1;
    }
    const auto invalidatePreview = [&] {
        if (boxIsEmpty(previewBounds_))
            return;
        view->OnUpdate(kHintPreview, &previewBounds_);
        if (document_)
            documentFrame().UpdateAllViews(*document_, kHintPreview, &previewBounds_);
    };
    // The preview has just been switched off: its old box is redrawn before the replayed move can
    // alter the bounds.
    if (shown && IsMovePreviewShown() == 0)
        invalidatePreview();
    // Repeats the last mouse position, so that the new Shift state takes effect without a real
    // move. With no view yet, the replay only refreshes the prompt.
    const CFsView* replayed = view_ ? view_ : view;
    (void)OnMouseMove(static_cast<uint32_t>(-1), replayed->lastMouse, view_);
    // The preview stayed on, so the box is redrawn after the replay, with the bounds it left.
    if (shown && IsMovePreviewShown() != 0)
        invalidatePreview();
}

// Reports the step of the manager's current operation, which need not be this one, and 0 when that
// is no move or copy.
int32_t VCKOperate::GetMoveCopyStep()
{
    const COpCmdManager* manager = managerOf(document_);
    const VCKOperate* current = manager ? manager->CurrentOp() : nullptr;
    return current && isOneOf(current->GetCommandId(), kMoveCopyCommands) ? current->GetStep() : 0;
}

int VCKOperate::GetGripBounds(DBox& bounds)
{
    // Without grips the box stays empty although the method returns 1, so callers judge by the
    // box.
    bounds = DBox::Empty();
    if (!document_ || !gripsEnabled() || document_->grips.empty())
        return 1;
    GetGripBoxBounds(bounds);
    if (gripDragState_ > 0) {
        DBox drag;
        GetGripDragBounds(drag);
        bounds.Add(drag);
    }
    return 1;
}

int VCKOperate::DrawGrips()
{
    if (!view_)
        return 1;
    ClientContext client(*view_);
    if (client.dc)
        DrawGripBoxes(client.ctx);
    return 1;
}

int VCKOperate::HasSnapPoint()
{
    const COpCmdManager* manager = managerOf(document_);
    // Without a manager there is no snap point.
    return manager && manager->lastSnapResult != 0 ? 1 : 0;
}

void VCKOperate::SetModifiedAndRefreshGrips(int modified)
{
    if (document_)
        document_->SetModifiedFlag(modified);
    // The grips follow the changed entities, but only while the options allow grips at all.
    if (gripsEnabled())
        RebuildGrips(1, 1);
}

// Returns 1 and remembers the selection when its count or first entity differs from the last call,
// or when forced. A repeated call on the same selection gives 0, and so does an empty selection,
// even with force.
int VCKOperate::CheckSelectionChanged(int force)
{
    if (!document_)
        return 0;
    const CKSelection& selection = document_->selection;
    const int32_t count = selection.total;
    if (count < 1)
        return 0;
    const CKRsVtGrp& root = *document_->RootGroup();
    const CKRsVt* first = nullptr;
    // The index is checked against the group before use; one out of range leaves first null, which
    // counts as changed.
    if (!selection.indices.empty() &&
        selection.indices.front() < static_cast<uint32_t>(root.Count()))
        first = root.At(static_cast<int32_t>(selection.indices.front()));
    if (force == 0 && count == rememberedCount_ && first && first == rememberedEntity_)
        return 0;
    rememberedEntity_ = first;
    rememberedCount_ = count;
    return 1;
}

void VCKOperate::RedrawFeedback(int draw)
{
    if (!view_)
        return;
    ClientContext client(*view_);
    if (client.dc && draw != 0)
        (void)DrawFeedback(client.ctx);
}

void VCKOperate::OnEntityRedraw(const CKRsVt*) {}

int VCKOperate::OnCommandBarOption(int32_t control, int32_t modeIndex)
{
    (void)ToggleFeedback();
    // The operation handles the option while the previous display unit is still in force; the unit
    // changes further down.
    const int result = OnOptionCommand(control);
    (void)ToggleFeedback();
    UpdatePrompt(1);
    if (document_ && control == kModeCombo) {
        // Survey coordinates are shown in metres; the unit in force before
        // comes back with any other mode.
        SavedDisplayUnit& saved = savedDisplayUnit();
        int32_t& unit = Options().DisplayUnit;
        // Starting from unit 0, survey mode saves 0 and sets 2; choosing survey again leaves the
        // saved 0 alone, and any other mode restores it.
        if (modeIndex == kSurveyMode) {
            // Chosen again, it keeps the unit saved the first time.
            if (!saved.saved)
                saved.unit = unit;
            saved.saved = true;
            unit = kUnitMetre;
        } else if (saved.saved) {
            unit = saved.unit;
            saved.saved = false;
        }
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
    }
    return result;
}

int VCKOperate::OnCommandBarButton(int32_t control)
{
    (void)ToggleFeedback();
    // Uses the same hook as the combo options, but leaves the display unit alone.
    const int result = OnOptionCommand(control);
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return result;
}

CFsView* VCKOperate::InputView() const
{
    // Before the first mouse message the operation has no view of its own, so the document's
    // active view stands in.
    if (view_)
        return view_;
    const COpCmdManager* manager = managerOf(document_);
    return manager ? manager->ActiveView() : nullptr;
}

int VCKOperate::CancelGesture(CFsView* view)
{
    // Drops straight to step 0, where StepBack goes down one step at a time; 0 means there was no
    // gesture to cancel. The step is reset inside the callback, so the redraw helper controls when
    // it happens.
    if (step_ == 0)
        return 0;
    return WithBandRedrawn(view, 1, [this] { step_ = 0; });
}
