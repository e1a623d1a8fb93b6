// The base of every interactive command: an operation that the document's
// operation manager installs and hands the view's mouse messages, the keys
// and the command line's input.
//
//   VCKOperate          command id, step, document and view, the cursor
//                       points, the selection-drag, preview and grip-drag
//                       state of the operations that use them; the virtual
//                       handlers the manager routes to, with their base
//                       behaviour; the ghost helpers (operate_xor.cpp)
//   OperationSwitches   the move/copy preview switch and the Shift latch
//
// Flags are the mouse message's key state (MK_LEFT, MK_SHIFT …), points
// the view's client pixels. A left press reaches OnLButtonDown only when
// the document's last snap result is non-zero (the view's rule); the right
// button's press comes through the manager (COpCmdManager::OnRButtonDown).
//
// The feedback protocol: an operation's rubber band is drawn by
// DrawFeedback in a reversible mix mode straight onto a client context of
// the view (ToggleFeedback), so a second drawing of the same state takes
// it away. Every handler that changes the state erases the band first,
// changes the state, draws it again and shows the prompts (UpdatePrompt).
// The busy flag is set while a handler runs with the band erased, so that
// the document's drawing leaves it alone meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/doc_operations.h"
#include "entities/rsvt.h"
#include "geometry/dvt2d.h"
#include "geometry/pick_tolerance.h"
#include "platform/dc.h"

class CFsDoc;
class CFsView;
class CKRsVt;
struct CKDrawContext;
struct UndoParam;
class ViewWindow;

// Point-mode and snap-result bits.
namespace SnapKind {
constexpr int32_t FreePoint = 0x01;
constexpr int32_t EndPoint = 0x02;
constexpr int32_t Intersection = 0x04;
constexpr int32_t Vertex = 0x08;
constexpr int32_t OnElement = 0x10;
constexpr int32_t Midpoint = 0x20;
// Every kind that looks for something under the cursor.
constexpr int32_t Searching = 0x3E;
} // namespace SnapKind

// The snap cursors, one per search-area size: the first for end points,
// intersections, vertices and midpoints, the second for points on an
// element.
inline constexpr int32_t kSnapCursorPoint = 3431;
inline constexpr int32_t kSnapCursorOnElement = 3434;
// Over a grip of the selection.
inline constexpr int32_t kGripCursor = 4152;

// Switches shared by every operation.
struct OperationSwitches {
    // Move and copy show the selection itself where it would go.
    int32_t movePreview = 0;
    // Set while Shift is up: an auto-repeated key-down toggles nothing.
    int32_t shiftLatch = 1;
};
OperationSwitches& operationSwitches();

class VCKOperate {
public:
    VCKOperate() = default;
    virtual ~VCKOperate();
    VCKOperate(const VCKOperate&) = delete;
    VCKOperate& operator=(const VCKOperate&) = delete;

    virtual int32_t GetCommandId() const { return commandId_; }
    virtual int32_t GetStep() const { return step_; }
    virtual std::u16string GetTitle() const { return {}; }
    // An empty prompt disables the command line and its mode combo.
    virtual std::u16string GetKeyInPrompt() const { return {}; }
    virtual std::u16string GetStatusPrompt() const;
    // The command bar's option controls: the coordinate-mode combo.
    virtual std::vector<int32_t> GetOptionControls() const;

    // Takes the document and the command id, draws the (empty) band, shows
    // the prompts and makes the point buffer: `pointCount` points, 20 when
    // it is not positive. 1.
    virtual int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount);
    // A transient operation is activated after Begin; 1.
    virtual int Activate(int state);
    // Before the manager deletes the operation: the point buffer goes, the
    // band is erased and the views redraw the grips' box.
    virtual void End();
    // The rubber band into `ctx`, in a reversible mix mode; 1.
    virtual int DrawFeedback(CKDrawContext& ctx);
    // Marks the document drawing shows over the entities while the
    // operation runs; none.
    virtual void DrawMarks(CKDrawContext& ctx) { (void)ctx; }
    // Draws the band onto a client context of the view: the view's select
    // feedback while grips of the selection are dragged, else DrawFeedback.
    // 0 without a view.
    virtual int ToggleFeedback();
    // One input step at the snapped point; derived operations advance the
    // step. 0.
    virtual int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped);
    // From step ≥ 1 one step back and 1; else 0.
    virtual int StepBack(uint32_t flags, DcPoint point);
    // A move at step 0. 0.
    virtual int OnHover(uint32_t flags, DcPoint point, CFsView* view);
    // A move at a later step. 0.
    virtual int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped);
    // Enter on the command line: derived operations read it. 0.
    virtual int OnKeyIn();
    // The raw and snapped points of a client point of the view, the pick
    // tolerance of its zoom and the document's last snap result; shows
    // and returns the cursor resource, 0 for the document's own.
    virtual int32_t SnapCursor(uint32_t flags, DcPoint point, CFsView& view);
    // An option control of the command bar was used (104 and 105 the mode
    // combos, 112 the finish button). 0.
    virtual int OnOptionCommand(int32_t control);

    // --- Mouse messages ----------------------------------------------------------
    virtual int OnLButtonDblClk(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view);
    // StepBack with the band erased; when that declines, 1 (taken) all the
    // same, and the band stays erased.
    virtual int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnRButtonUp(uint32_t flags, DcPoint point, CFsView* view);
    // Flags of -1 replay a move: Shift is then read from the latch.
    virtual int OnMouseMove(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view);
    // Non-zero when the operation set the cursor itself.
    virtual int OnSetCursor(CFsView* view, int32_t hitTest, uint32_t message);

    // --- Snapping ----------------------------------------------------------------
    // The entity being built, which the intersection snap also meets; none.
    virtual CKRsVt* GetEntityInProgress() { return nullptr; }
    // The point-mode mask for the current step; 0 without snapping.
    virtual int32_t GetSnapFlags();
    // The input of the current step: 0 a point by the point mode; 1, 2 and
    // 5 an element pick (free point); 3 and 6 no snapping; 4 the point
    // mode and the free point.
    virtual int32_t GetStepPickKind() { return 0; }
    // The polygon selection closes its polygon here.
    virtual void ClosePolygon() {}
    // The move-and-resize tracker takes the selection's box again.
    virtual void RefreshTracker() {}
    // Moves `source` (mm) onto the black pixels of the visible layers near
    // it: an end point (0x02) or a point on a stroke (0x10). Where nothing
    // is found, the free-point bit of `mask`; 0 without a document.
    int32_t SnapToRaster(int32_t mask, tagDVT2D source, tagDVT2D& result);
    // Moves `source` onto the vector entities of the document near it by
    // the mask (operations/snap.h), over the layers the active document
    // shows; the snap kind found, 0 without a document.
    int32_t SnapToEntities(int32_t mask, tagDVT2D source, tagDVT2D& result);
    // The visibility byte of each layer of `doc`, zero beyond its layers
    // or without it.
    static std::array<uint8_t, 255> LayerVisibilityTable(const CFsDoc* doc);

    // --- Keys and prompts --------------------------------------------------------
    // Ctrl+Left, Right, Up and Down as their command ids. 0.
    virtual int OnCtrlArrowKey(uint32_t command);
    // OnKeyIn with the band erased, then the prompts.
    virtual int OnEnterKey(CFsView* view);
    // With `focus` non-zero the command line takes the focus.
    virtual void RefreshCommandBar(int focus);
    // The status bar's first pane: the status prompt, or "レディ".
    virtual void ShowStatusPrompt();
    // The command bar, then the status bar; `focus` as RefreshCommandBar.
    virtual void UpdatePrompt(int focus);
    // 5 when the view was activated, 0 when deactivated.
    virtual void OnViewActivate(int show);
    // Shift (key 16) went down (1) or up (0) over `view`: toggles the
    // move/copy preview once per press and replays the mouse move.
    virtual void OnShiftKey(uint32_t key, int down, CFsView* view);
    // Non-zero while a move or copy shows the selection where it would go.
    virtual int IsMovePreviewShown() { return 0; }
    // The step of the current move or copy operation, else 0.
    virtual int32_t GetMoveCopyStep();

    // --- Grips and selection -------------------------------------------------------
    // The box of the grip boxes and, during a grip drag, of the copies;
    // Empty without grips or with grips switched off. 1.
    virtual int GetGripBounds(DBox& bounds);
    // Non-zero when the document's last snap result is.
    virtual int HasSnapPoint();
    // The grip boxes onto a client context of the view; 1.
    virtual int DrawGrips();
    // The operation's own cursor resource; 0 for the document's.
    virtual int32_t GetCursorId() { return 0; }
    // Non-zero shows grips whatever the selection count.
    virtual int ForcesGripDisplay() { return 0; }
    virtual int AllowsGripEdit() { return ForcesGripDisplay(); }
    // Marks the document and, with grips on, rebuilds them.
    virtual void SetModifiedAndRefreshGrips(int modified);
    // 1 when the selection differs from the one remembered (or `force`),
    // which it then remembers; 0 without a selection.
    virtual int CheckSelectionChanged(int force);
    virtual void SetView(CFsView* view) { view_ = view; }
    // The band drawn onto a client context when `draw` is non-zero.
    virtual void RedrawFeedback(int draw);
    // Before an entity is redrawn.
    virtual void OnEntityRedraw(const CKRsVt* entity);

    // --- Command bar ---------------------------------------------------------------
    // The command bar's option control `control` was used (command 33025);
    // `modeIndex` is the coordinate-mode combo's selection when the
    // control is that combo (101).
    int OnCommandBarOption(int32_t control, int32_t modeIndex);
    // The command bar's button `control` was pressed (command 33026).
    int OnCommandBarButton(int32_t control);

    // --- Commands ----------------------------------------------------------------
    // The manager offers every command to the current operation before its
    // own handlers; non-zero when the operation took it.
    virtual int OnCmdMsg(uint32_t command)
    {
        (void)command;
        return 0;
    }
    // The operation's own rule of a command it takes in OnCmdMsg; none
    // leaves the command to the manager's rules.
    virtual std::optional<DocumentOperations::CommandUpdate> OnCmdUpdate(uint32_t command)
    {
        (void)command;
        return std::nullopt;
    }

    // --- Typed input and new entities ---
    // The command line as a point in the command bar's coordinate mode
    // (absolute with y up from the sheet's bottom, relative to the last
    // input point, survey): 0 read, 1 empty line, 2 a number that does not
    // evaluate, 3 no comma, 99 no document or no command bar.
    int ReadKeyInPoint(tagDVT2D& out);
    // ReadKeyInPoint; a reading error is shown by the command bar's error
    // tip and the answer is false.
    bool ReadKeyInPointOrShowError(tagDVT2D& out);
    // The command line's point handed to OnPoint as a click: OnPoint's
    // answer, or 0 when the line does not read as a point (the error shown).
    int OnTypedPoint();
    // OnTypedPoint, but answering 1 once the line read as a point, whatever
    // OnPoint made of it (the drawing and end-point operations answer so).
    int TakeTypedPoint();
    // The command line as a length at the drawing scale in the display unit
    // (raw ≠ 0: the number as typed): 0 read, 1 empty, 2 not a number,
    // 99 no command bar.
    int ReadKeyInValue(double& out, int raw);
    // A new entity takes the active layer, that layer's colour as its pen
    // and, by kind, the current line type and width class.
    void ApplyCurrentAttributes(CKRsVt* entity);
    // The entity an input operation built, committed: it takes the current
    // attributes, and a clone of it is appended with a new id under one
    // undo record of type 21; the document is marked modified and the
    // clone's box repainted at once (hint 33). A clone that cannot go in
    // is freed, the record ends as failed and the drawing and its modified
    // mark stay as they were. 1 when appended, else 0.
    int CommitNewEntity(CKRsVt& entity);
    // Appends the entities in order, with new ids, under one undo record of
    // `type`; the document is marked modified and the views redraw their
    // joint box (hint 49). All go in or none: when one cannot, those this
    // call appended are taken out again, every entity not kept is freed,
    // the record is ended as failed and the result is 0. Else the new
    // entity count of the root group (0 for an empty list).
    int AppendEntitiesWithUndo(std::vector<std::unique_ptr<CKRsVt>> entities, int32_t type,
                               const UndoParam& param);
    // The root-group index of the element nearest to `point` within 22 mm
    // (kind 0 lines, polylines and construction lines, 1 lines and
    // polylines, 2 construction lines; the earlier of equals) and its
    // segment; -1 for none. The pick tolerance is 22 mm meanwhile.
    int PickNearestElement(tagDVT2D point, tagDVT2D& segmentStart, tagDVT2D& segmentEnd, int kind);
    // `source` snapped by the step's mask over the layers the active
    // document shows: the full snap when withFlags ≠ 0, else the point on
    // an element. The snap kind; 0 without a document or an active
    // document with a layer table.
    int SnapPointForOp(tagDVT2D source, tagDVT2D& out, int withFlags);
    // The mouse cursor onto a sheet point of the operation's view, unless
    // the view scrolls instead because the point is near its edge.
    void MoveCursorTo(tagDVT2D point);
    // The operation's view invalidates the sheet box at once (hint
    // 0x10020007), the document's other views as an update (0x20007).
    void InvalidateDrawingRect(const DBox& rect);
    // OnEntityRedraw, then the entity redrawn in the operation's view and
    // the others (hint 3).
    void RedrawEntity(const CKRsVt* entity);

    // --- Grips ---
    // Grips are on while "DynamicDrag" is and "DragPntEntNum" > 0. The
    // document's grip list holds the grips of the first selected entities,
    // entity after entity in selection order, each starting with its
    // number-0 grip; a grip on the place of an earlier one is marked 0x200
    // (not drawn). ForcesGripDisplay builds them whatever the count, those
    // of every entity after the first marked 0x300 (neither hit nor drawn). clearDrag drops the drag in progress; invalidate redraws
    // the old and new grip boxes.
    void RebuildGrips(int clearDrag, int invalidate);
    void ClearGrips(int clearDrag, int invalidate);
    // On the press: at most one grip of each selected entity within 6 pixels
    // (the first in its order); the hit set and a copy of each hit entity
    // are kept for the drag. Non-zero when any grip was hit.
    int HitTestGrips(tagDVT2D point);
    void ClearGripDrag();
    // The drag preview: the hit grip of each copy follows the point.
    void MoveGripCopies(tagDVT2D point);
    // On the release: applies the drag to the document unless cancelled or
    // the last snap found nothing. Grips dragged reshape their entities in
    // place, or with Shift (and not kGripAltKey) add reshaped copies; the
    // whole selection dragged (state 3) moves, or with Shift is copied. One
    // undo record each. Ends the drag either way.
    void DragGrips(tagDVT2D point, uint32_t keys, int cancel);
    // The boxes drawn round the grips, 6 mm each way, and the copies'
    // bounding boxes; both start from (0, 0, 0, 0).
    void GetGripBoxBounds(DBox& out) const;
    void GetGripDragBounds(DBox& out) const;
    // The grip boxes and, while dragging, the copies.
    void DrawGripBoxes(CKDrawContext& ctx);

    // --- Move and copy preview ---
    // One copy per selected entity of the root group, in group order, the
    // old copies dropped first; a pen sketch gives one line per stroke
    // segment, drawn in the selection colour.
    void ClonePreviewCopies();
    void ClearPreviewCopies();
    // `point` turned about q by cos c and sin s in the sense of the current
    // operation's command: the two-point scale commands turn it as the
    // entities' Rotate does (−α on the y-down sheet), every other command
    // the other way (+α), which the mirror step relies on.
    tagDVT2D PreviewTransformPoint(tagDVT2D q, double c, double s, tagDVT2D point) const;
    // The ghost of `entity` under the transform in progress: translated by
    // t, scaled by `scale` and turned by `angle` about q, then, when
    // `mirror` is set, reflected in the axis through q and m. Drawn with
    // the preview pen in NotXorPen; its sheet box widens previewBounds_.
    void DrawPreviewEntity(DeviceContext& dc, const CKRsVt& entity, tagDVT2D t, double angle,
                           double scale, tagDVT2D q, tagDVT2D m, int mirror);
    // The points of the elliptic arc from `start` to `end` at 5° steps of
    // the parametric angle (rotation as DrawEllipseArcRop's); equal angles
    // give the whole ellipse. Writes at most kEllipseArcPointsMax points
    // and returns their count.
    static int EllipseArcPoints(tagDVT2D centre, tagDVT2D start, tagDVT2D end, tagDVT2D* out,
                                double rx, double ry, double rotation);
    // The bounding box of that arc; direction 0 exchanges start and end.
    static void EllipseArcBounds(tagDVT2D centre, tagDVT2D start, tagDVT2D end, DBox& out,
                                 double rx, double ry, double rotation, int direction);
    static constexpr int kEllipseArcPointsMax = 800;
    // The sheet box the ghosts drawn since the last reset cover.
    const DBox& PreviewBounds() const { return previewBounds_; }
    void ResetPreviewBounds()
    {
        previewBounds_ = {99999999.0, 99999999.0, -99999999.0, -99999999.0};
    }
    int PreviewCopyCount() const { return static_cast<int>(previewCopies_.size()); }

    // The offset input's running distance, which its undo records set
    // back; 0 and nothing for every other operation.
    virtual double GetOffsetDistance() const { return 0; }
    virtual void SetOffsetDistance(double /*distance*/) {}
    // Undo (-1) and redo (+1) of a shape-line dimension record step the
    // numbering of the operation that placed it.
    virtual void StepPlacedDimensions(int /*steps*/) {}

    // Whether a handler is running with the rubber band erased.
    bool IsBusy() const { return busy_ != 0; }
    // The pick tolerance (mm) of the view input about to be handled; the
    // manager takes it from the input before each handler.
    void SetPickTolerance(double tolerance) { pickTolerance_ = tolerance; }

    // --- Ghosts in sheet coordinates (operate_xor.cpp) -----------------------------
    // Points map through the view's transform; nothing is drawn without a
    // view. The band's figures use NotXorPen, entity outlines XorPen.
    void DrawXorLine(DeviceContext& dc, tagDVT2D p, tagDVT2D q) const;
    void DrawXorRect(DeviceContext& dc, tagDVT2D p, tagDVT2D q) const;
    // Two diagonals of 9 pixels through the point, solid.
    void DrawXorCross(DeviceContext& dc, tagDVT2D p) const;
    // The entity's outline in the colour of pen `colour` (< 0: its own
    // pen), shown over the background by XOR with it; construction lines
    // dash-dot in their settings colour.
    void DrawXorEntity(DeviceContext& dc, CKRsVt& entity, int32_t colour, int offset) const;
    // The outline by the entity's kind; a null pen is the rubber-band pen;
    // a non-zero offset shifts it 2 pixels right and down.
    void DrawEntityOutline(DeviceContext& dc, CKRsVt& entity, Rop2 rop, const Pen* pen,
                           int offset) const;

protected:
    // The right button of an operation whose gesture it cancels: declined
    // at step 0, else the band is erased, the step returns to 0 and the
    // band of step 0 is drawn; 1.
    int CancelGesture(CFsView* view);
    // `change` made between erasing the band and drawing it again, the
    // operation's view set to `view` first; then UpdatePrompt(`focus`).
    // 1.
    template <class Change>
    int WithBandRedrawn(CFsView* view, int focus, Change&& change)
    {
        (void)ToggleFeedback();
        view_ = view;
        change();
        (void)ToggleFeedback();
        UpdatePrompt(focus);
        return 1;
    }
    // WithBandRedrawn with `take` given the point of `point` snapped in
    // `view` (the last snapped point without a view).
    template <class Take>
    int WithBandAtCursor(uint32_t flags, DcPoint point, CFsView* view, int focus, Take&& take)
    {
        return WithBandRedrawn(view, focus, [&] {
            if (view)
                (void)SnapCursor(flags, point, *view);
            take(snappedPoint_);
        });
    }
    // The view of the last input, else the document's active view; null
    // without either.
    CFsView* InputView() const;

    int32_t commandId_ = 0;
    tagDVT2D rawPoint_{};
    tagDVT2D snappedPoint_{};
    CFsDoc* document_ = nullptr;
    CFsView* view_ = nullptr;
    int32_t step_ = 0;
    int32_t busy_ = 0;
    // The selection operation's drag.
    DBox dragStartBounds_ = DBox::Empty(); // the selection's box when a drag begins
    DcPoint buttonDownPoint_{};            // client point of the last left press
    int32_t dragMoved_ = 0;
    int32_t dragKind_ = 0;
    // The move/copy ghost: its entity copies and the sheet box it covers.
    std::vector<std::unique_ptr<CKRsVt>> previewCopies_;
    tagDVT2D dragPoint_{};
    DBox previewBounds_ = DBox::Empty();
    // The operation's clicked points, from Begin to End.
    std::vector<tagDVT2D> pointBuffer_;
    tagDVT2D mousePoint_{}; // unsnapped, of the last move
    // Grip drag: where it started, 0 idle, 1 a grip pressed, 2 grips
    // dragged, 3 the whole selection dragged; the mode MoveGrip takes; the
    // document grips under the press and the root-group index of each
    // one's entity, with a copy of each entity drawn while dragging.
    tagDVT2D gripDragStart_{};
    int32_t buttonDown_ = 0;
    int32_t gripDragState_ = 0;
    int32_t gripMoveMode_ = 0;
    std::vector<uint32_t> hitGrips_;
    std::vector<uint32_t> hitEntities_;
    std::vector<std::unique_ptr<CKRsVt>> gripDragCopies_;
    // The selection CheckSelectionChanged saw last.
    const CKRsVt* rememberedEntity_ = nullptr;
    int32_t rememberedCount_ = 0;
    double pickTolerance_ = kDefaultPickTolerance; // of the input being handled
};

// --- Grips ---
// Alt held at a grip drag's release, beside the mouse key flags.
inline constexpr uint32_t kGripAltKey = 0x20;

// --- Typed input and new entities ---
// Moves the mouse cursor to a client point of the window; the window takes
// the move as no mouse input of its own.
void WarpCursor(ViewWindow& window, DcPoint client);
