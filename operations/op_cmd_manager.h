// The operation manager: each document owns one (the program installs the
// factory that makes it, installOperationFactory). It keeps the document's
// main operation, the command the user works in, and the transient one
// that interrupts it without ending it (the zoom rectangle, the raster
// eraser), and routes the view's input to the current one: the transient
// operation when there is one, else the main one.
//
//   COpCmdManager         the manager: creation and installation of
//                         operations, routing of commands, mouse messages
//                         and keys, the right button, Alt+Space; the
//                         document's DocumentOperations
//                         (op_cmd_manager.cpp); the menu and toolbar
//                         commands that start operations and their update
//                         rules (op_cmd_handlers.cpp)
//   MakeOperationManager  the factory the program installs
//   AltSpaceSwitch        the Alt+Space switch (document/drawing_transform.h):
//                         while on, the document is drawn where the move or
//                         copy in progress puts it
//
// Operations come from the factory table (op_factory.h): an id the table
// does not hold, or whose class is not built yet, makes none.
//
// Commands whose operations need more than the factory gives (arguments
// of their constructors, dialogs before them) come as handler rows from
// the folders that build those operations (CommandHandlerRow); the
// program joins the lists as it joins the makers. A row is asked before
// the manager's own handlers and rules.
//
// The right button's press comes to the manager itself: the current
// operation steps back first (the base always takes the click); only an
// operation that declines it ends a transient operation at its step 0, or
// opens the context menu through the view's window. A left press reaches
// the operation only with a non-zero last snap result, which the view
// checks.
//
// An operation's Begin may install another main operation, which deletes
// the one being begun: after Begin the manager reads its members again and
// never touches the operation it started.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "document/doc_operations.h"
#include "document/drawing_transform.h"
#include "operations/op_factory.h"
#include "operations/operate.h"

class COpCmdManager;

// One command handled from outside the manager: `handle` runs the
// command, `update` gives its rule (null: enabled, never checked).
struct CommandHandlerRow {
    uint32_t command;
    void (*handle)(COpCmdManager& manager);
    DocumentOperations::CommandUpdate (*update)(COpCmdManager& manager) = nullptr;
};

class COpCmdManager : public DocumentOperations {
public:
    explicit COpCmdManager(CFsDoc& document);
    // Deletes the transient operation, then the main one, without End.
    ~COpCmdManager() override;
    COpCmdManager(const COpCmdManager&) = delete;
    COpCmdManager& operator=(const COpCmdManager&) = delete;

    // Makes the operation of `command` (the factory table) and installs it
    // as the main operation, or with `transient` as the transient one.
    // 0 when no operation was made; the main frame's last command then
    // stays as it was.
    int CreateOperation(uint32_t command, int transient);
    // The table operations are made from: the program's unless tests give
    // their own makers.
    void UseFactoryTable(std::span<const FactoryRow> table) { factory_ = table; }
    // The handler rows asked before the manager's own; none at first.
    void UseCommandHandlers(std::span<const CommandHandlerRow> rows) { handlers_ = rows; }
    CFsDoc& Document() const { return document_; }
    // Makes `operation` current under `command` with the cursor `cursor`;
    // the main one ends and replaces both, a transient one only the
    // transient one. 0 for a null operation, else 1.
    int InstallOperation(std::unique_ptr<VCKOperate> operation, uint32_t command, uint32_t cursor,
                         int transient);
    // Ends and deletes the transient operation; the main one shows its
    // prompts again.
    void EndTransientOperation();
    // The transient operation when there is one, else the main one; null
    // without either.
    VCKOperate* CurrentOp() const;
    VCKOperate* MainOperation() const { return mainOp_.get(); }
    VCKOperate* TransientOperation() const { return transientOp_.get(); }
    // The right button's press from the view, with the view's pick
    // tolerance: 0 without an operation, else 1 (taken).
    int OnRButtonDown(uint32_t flags, DcPoint point, double pickTolerance, CFsView& view);
    // Alt+Space from the view, with its prepared client context.
    void OnAltSpace(DeviceContext& dc);
    // Switches between raster and vector selection; an operation in the
    // middle of its input keeps the mode unless it restarts. An open
    // speckle selection ends on the way to vector selection.
    void ToggleSelectMode();
    // The cursor resource the document shows over its views (0 none).
    uint32_t DocumentCursor() const { return documentCursor_; }
    // An operation that changes its cursor as it goes (0: the arrow).
    void SetDocumentCursor(uint32_t cursor) { documentCursor_ = cursor; }
    // Whether the current operation runs under `command` (never for 0).
    bool IsCurrentCommand(uint32_t command) const { return checkCurrent(command); }
    // The document's view activated last, while it is still one of its
    // views; else its first view; null without views.
    CFsView* ActiveView() const;

    // --- Commands (op_cmd_handlers.cpp) ------------------------------------------
    // The manager's own handler of `command`; false when it has none.
    bool OnManagerCommand(uint32_t command);
    // The manager's update rule of `command`; none when it has none. A rule
    // may replace a main operation that lost what it works on.
    std::optional<CommandUpdate> OnManagerUpdate(uint32_t command);
    // The layer move of raster selection mode, once the layer is chosen:
    // the active layer's selection goes to `layer` at the same place, which
    // becomes the active layer, in one undo record. A paste that fails puts
    // the raster back and leaves no record; 1 when moved.
    int MoveRasterToLayer(int32_t layer);
    // Commands 33783 (move) and 33784 (copy): the selection to the layer
    // the layer dialog names (op_cmd_layers.cpp). The views are redrawn,
    // also after Cancel.
    void LayerMoveCopy(uint32_t command);
    // Vector selection mode: the selected entities take the layer's index
    // and colour, and the layer becomes active; 1 when moved.
    int MoveEntitiesToLayer(int32_t layer);
    // Vector selection mode: clones of the selected entities with the
    // layer's index and colour are added and selected, the originals
    // stay; 1 when any was copied.
    int CopyEntitiesToLayer(int32_t layer);
    // Raster selection mode: the active layer's selection is copied into
    // `layer` at the same place, which becomes the active layer; the
    // source keeps its pixels. 1 when pasted.
    int CopyRasterToLayer(int32_t layer);
    // Enabled with more than one layer, outside the multi-point
    // correction, when a selected entity is not a guide line (vector) or
    // the active layer has a raster selection (raster).
    CommandUpdate OnUpdateLayerMoveCopy() const;
    // Command 33785: the image layer settings dialog on the document's
    // layers (op_cmd_layers.cpp). After OK the layers take its visible
    // flags, colours and names under one undo record, which also holds
    // the entities recoloured and the active layer the dialog chose;
    // without a change nothing is recorded and only the active layer
    // moves. Enabled with a layer table.
    void LayerImage();
    CommandUpdate OnUpdateLayerImage() const;

    // The result of the last cursor snapping; 0 refuses left presses.
    // Without snapping every point is taken.
    int32_t lastSnapResult = 1;

    // --- DocumentOperations -----------------------------------------------------
    uint32_t CurrentOperation() const override;
    bool RouteToOperations(uint32_t command) override;
    std::optional<CommandUpdate> UpdateCommand(uint32_t command) override;
    void StartOperation(uint32_t command) override;
    void RefreshTracker() override;
    void ShowSelectionGrips() override;
    void ClearOperationGrips() override;
    int32_t CurrentOperationStep() const override;
    double CurrentOperationOffset() const override;
    void RebuildOperationGrips() override;
    std::optional<DBox> OperationGripBox() const override;
    void StepPlacedDimensions(int steps) override;
    void SetOffsetDistance(double distance) override;
    int32_t LastSnapResult() const override { return lastSnapResult; }
    bool ToOperation(CFsView& view, const OperationInput& input) override;
    bool KeyToOperation(CFsView& view, uint32_t command) override;
    bool OperationSetCursor(CFsView& view) override;
    void OperationViewActivate(CFsView& view, int state) override;
    void UpdatePrompt(int which) override;
    void RefreshCommandBarForNoOperation() override;
    void OperationAltSpace(CFsView& view, DeviceContext& dc) override;
    void OperationShiftKey(CFsView& view, uint32_t keys, int32_t down) override;
    void DrawOperationFeedback(CKDrawContext& ctx) override;
    void DrawOperationMarks(CKDrawContext& ctx) override;

private:
    // The context menu of the current selection mode at a client point.
    void showContextMenu(DcPoint point, CFsView& view);
    // Commands that start operations.
    int start(uint32_t command);
    int startVector(uint32_t command);
    void pointMove(uint32_t command);
    // The speckle selection (the document's filter flag).
    void filter();
    void endFilterSelection();
    // Update rules.
    bool selectionItem(uint32_t command);
    bool checkCurrent(uint32_t command) const;
    void fallBack(uint32_t command);

    CFsDoc& document_;
    std::span<const FactoryRow> factory_ = FactoryTable();
    std::span<const CommandHandlerRow> handlers_;
    uint32_t documentCursor_ = 0;
    uint32_t mainCommand_ = 0;
    uint32_t transientCommand_ = 0;
    uint32_t mainCursor_ = 0;
    uint32_t transientCursor_ = 0;
    std::unique_ptr<VCKOperate> mainOp_;
    std::unique_ptr<VCKOperate> transientOp_;
    CFsView* activeView_ = nullptr; // checked against the views before use
};

std::unique_ptr<DocumentOperations> MakeOperationManager(CFsDoc& document);
