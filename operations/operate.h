// The base of every interactive command: an operation that the document's
// operation manager installs and hands the view's mouse messages, the keys
// and the command line's input.
//
//   VCKOperate   command id, step, document and view; the virtual
//                handlers the manager routes to, with their base
//                behaviour
//
// Flags are the mouse message's key state (MK_LEFT, MK_SHIFT …), points
// the view's client pixels. A left press reaches OnLButtonDown only when
// the document's last snap result is non-zero (the view's rule); the right
// button's press comes through the manager (COpCmdManager::OnRButtonDown).
// Each handler stores the view it came from and ends with UpdatePrompt(1)
// where the step may have changed.
//
// Not here yet: cursor snapping (the snapped point is the raw point), the
// exclusive-or rubber band around each handler, grips and the move and
// copy preview.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/rsvt.h"
#include "geometry/dvt2d.h"
#include "geometry/pick_tolerance.h"
#include "platform/dc.h"

class CFsDoc;
class CFsView;
struct CKDrawContext;
struct UndoParam;
class ViewWindow;

class VCKOperate {
public:
    VCKOperate() = default;
    virtual ~VCKOperate() = default;
    VCKOperate(const VCKOperate&) = delete;
    VCKOperate& operator=(const VCKOperate&) = delete;

    virtual int32_t GetCommandId() const { return commandId_; }
    virtual int32_t GetStep() const { return step_; }
    virtual std::u16string GetTitle() const { return {}; }
    // An empty prompt disables the command line.
    virtual std::u16string GetKeyInPrompt() const { return {}; }
    virtual std::u16string GetStatusPrompt() const;

    // Takes the document and the command id; 1.
    virtual int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount);
    // A transient operation is activated after Begin; 1.
    virtual int Activate(int state);
    // Before the manager deletes the operation.
    virtual void End() {}
    // The rubber band into `ctx`; 1.
    virtual int DrawFeedback(CKDrawContext& ctx);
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

    // --- Mouse messages ----------------------------------------------------------
    virtual int OnLButtonDblClk(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view);
    // StepBack; when that declines, 1 (taken) all the same.
    virtual int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnRButtonUp(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnMouseMove(uint32_t flags, DcPoint point, CFsView* view);
    virtual int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view);
    // Non-zero when the operation set the cursor itself.
    virtual int OnSetCursor(CFsView* view, int32_t hitTest, uint32_t message);

    // --- Keys and prompts --------------------------------------------------------
    // Ctrl+Left, Right, Up and Down as their command ids. 0.
    virtual int OnCtrlArrowKey(uint32_t command);
    // OnKeyIn, then the prompts.
    virtual int OnEnterKey(CFsView* view);
    virtual void RefreshCommandBar(int rebuild);
    // The status bar's first pane: the status prompt, or "レディ".
    virtual void ShowStatusPrompt();
    // The command bar, then the status bar.
    virtual void UpdatePrompt(int rebuild);
    // 5 when the view was activated, 0 when deactivated.
    virtual void OnViewActivate(int show);

    // --- Grips -------------------------------------------------------------------
    // The box of the grips shown, Empty without; 1.
    virtual int GetGripBounds(DBox& bounds);

    // --- Typed input and new entities ---
    // The command line as a point in the command bar's coordinate mode
    // (absolute with y up from the sheet's bottom, relative to the last
    // input point, survey): 0 read, 1 empty line, 2 a number that does not
    // evaluate, 3 no comma, 99 no document or no command bar.
    int ReadKeyInPoint(tagDVT2D& out);
    // The command line as a length at the drawing scale in the display unit
    // (raw ≠ 0: the number as typed): 0 read, 1 empty, 2 not a number,
    // 99 no command bar.
    int ReadKeyInValue(double& out, int raw);
    // A new entity takes the active layer, that layer's colour as its pen
    // and, by kind, the current line type and width class.
    void ApplyCurrentAttributes(CKRsVt* entity);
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
    // The mouse cursor onto a sheet point of the operation's view, unless
    // the view scrolls instead because the point is near its edge.
    void MoveCursorTo(tagDVT2D point);
    // The operation's view invalidates the sheet box at once (hint
    // 0x10020007), the document's other views as an update (0x20007).
    void InvalidateDrawingRect(const DBox& rect);
    // The entity redrawn in the operation's view and the others (hint 3).
    void RedrawEntity(const CKRsVt* entity);

    // --- Grips ---
    // Grips are on while "DynamicDrag" is and "DragPntEntNum" > 0. The
    // document's grip list holds the grips of the first selected entities,
    // entity after entity in selection order, each starting with its
    // number-0 grip; a grip on the place of an earlier one is marked 0x200
    // (not drawn). clearDrag drops the drag in progress; invalidate redraws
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

    // Whether a handler is running with the rubber band erased.
    bool IsBusy() const { return busy_ != 0; }
    // The pick tolerance (mm) of the view input about to be handled; the
    // manager takes it from the input before each handler.
    void SetPickTolerance(double tolerance) { pickTolerance_ = tolerance; }

protected:
    // The raw and snapped points of a client point of the view.
    void TakeCursorPoint(DcPoint point, CFsView& view);

    int32_t commandId_ = 0;
    tagDVT2D rawPoint_{};
    tagDVT2D snappedPoint_{};
    CFsDoc* document_ = nullptr;
    CFsView* view_ = nullptr;
    int32_t step_ = 0;
    int32_t busy_ = 0;
    tagDVT2D mousePoint_{};                        // unsnapped, of the last move
    double pickTolerance_ = kDefaultPickTolerance; // of the input being handled

    // --- Grips ---
    tagDVT2D gripDragStart_{}; // where the grip or selection drag started
    // 0 idle, 1 a grip pressed, 2 grips dragged, 3 the selection dragged
    int32_t gripDragState_ = 0;
    int32_t gripMoveMode_ = 0;
    std::vector<uint32_t> hitGrips_;    // indices into the document's grip list
    std::vector<uint32_t> hitEntities_; // the root-group index of each one's entity
    std::vector<std::unique_ptr<CKRsVt>> gripDragCopies_; // one per hit grip
};

// --- Grips ---
// Alt held at a grip drag's release, beside the mouse key flags.
inline constexpr uint32_t kGripAltKey = 0x20;

// --- Typed input and new entities ---
// Moves the mouse cursor to a client point of the window; the window takes
// the move as no mouse input of its own.
void WarpCursor(ViewWindow& window, DcPoint client);
