// What the document and its views need of the operations above them. The
// document folder builds without a display and below operations/: each
// document owns one DocumentOperations, made when the document is
// constructed by the factory the program installs (the operation
// manager); without one it gets the headless default, which records every
// call so that tests can see them.
//
//   DocumentOperations          the interface
//   OperationFactory            makes a document's instance
//   installOperationFactory     installs another factory; returns the previous
//   makeDocumentOperations      an instance through the installed factory
//   HeadlessDocumentOperations  the default: records calls, answers scripted
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/dvt2d.h"

class CFsDoc;
class CFsView;
class DeviceContext;
struct CKDrawContext;

class DocumentOperations {
public:
    virtual ~DocumentOperations() = default;

    // The current operation's command id (the transient one when present,
    // else the main one; 0 none).
    virtual uint32_t CurrentOperation() const = 0;
    // Offers a command to the operations' own routing; true when taken.
    virtual bool RouteToOperations(uint32_t command) = 0;
    // The operations' rule for a command's menu item and button: whether it
    // is enabled and checked; none when they have no rule for it.
    struct CommandUpdate {
        bool enabled = false;
        bool checked = false;
    };
    virtual std::optional<CommandUpdate> UpdateCommand(uint32_t command) = 0;
    // Ends the running operations and creates `command` anew.
    virtual void StartOperation(uint32_t command) = 0;
    // The move-and-resize tracker takes the selection's bounds again.
    virtual void RefreshTracker() = 0;

    // Selection commands: hands the current operation the active view,
    // rebuilds its grips and redraws every view over the grip box.
    virtual void ShowSelectionGrips() = 0;
    // The current operation drops its grips and invalidates their area.
    virtual void ClearOperationGrips() = 0;
    // The current operation's step and its stored offset distance (the
    // offset input keeps one); 0 without an operation.
    virtual int32_t CurrentOperationStep() const = 0;
    virtual double CurrentOperationOffset() const = 0;
    // The current operation rebuilds its grips (redraw and invalidate on).
    virtual void RebuildOperationGrips() = 0;
    // The box of the current operation's grips in mm; none without grips.
    virtual std::optional<DBox> OperationGripBox() const = 0;

    // Undo and redo of input operations: the current operation's own
    // counters. The dimension input's placed-dimension counter moves by
    // `steps` and its running total by that many of its steps.
    virtual void StepPlacedDimensions(int steps) = 0;
    // The offset input's running offset distance.
    virtual void SetOffsetDistance(double distance) = 0;

    // --- The view's input ----------------------------------------------------
    // Mouse messages the view hands to the operations.
    enum class ViewInput {
        LeftDown,
        LeftUp,
        LeftDoubleClick,
        RightDown, // to the operation manager
        RightUp,
        Move,
    };
    // The last snap result of the operations' cursor snapping; a left
    // button press reaches the operation only when it is non-zero.
    virtual int32_t LastSnapResult() const = 0;
    // A mouse message as the view hands it on: its key state, client point
    // and the view's pick tolerance (mm), which the operation picks with.
    struct OperationInput {
        ViewInput input;
        uint32_t keys;
        int32_t x, y;
        double pickTolerance;
    };
    // Hands a mouse message and its view to the current operation (the
    // right button's press to the manager, which offers it to the operation
    // or opens the context menu); false without one.
    virtual bool ToOperation(CFsView& view, const OperationInput& input) = 0;
    // Ctrl+arrow (the command id) and Enter for the current operation.
    virtual bool KeyToOperation(CFsView& view, uint32_t command) = 0;
    // The current operation's own cursor over the view; false when it
    // leaves the cursor to the view (or there is none).
    virtual bool OperationSetCursor(CFsView& view) = 0;
    // The current operation learns that the view was activated (5) or
    // deactivated (0).
    virtual void OperationViewActivate(CFsView& view, int state) = 0;
    // The current operation shows its prompts again.
    virtual void UpdatePrompt(int which) = 0;
    // The command bar shows what it shows without an operation.
    virtual void RefreshCommandBarForNoOperation() = 0;
    // Alt+Space for the current operation, with a client context prepared
    // by the view.
    virtual void OperationAltSpace(CFsView& view, DeviceContext& dc) = 0;
    // Shift went down (1) or up (0) with these keys.
    virtual void OperationShiftKey(CFsView& view, uint32_t keys, int32_t down) = 0;

    // --- Select feedback -------------------------------------------------------
    // The current operation draws its select feedback, grips or rubber
    // band, into `ctx`.
    virtual void DrawOperationFeedback(CKDrawContext& ctx) = 0;
    // The current operation's marks over the entities (the measured-
    // parameter operation's influence points); none by default.
    virtual void DrawOperationMarks(CKDrawContext& ctx) { (void)ctx; }
};

// Makes the operations of a document under construction: only its
// address may be kept, nothing of it read yet.
using OperationFactory = std::function<std::unique_ptr<DocumentOperations>(CFsDoc&)>;
// Installs `factory` (empty restores the headless default) for documents
// made from now on and returns the previous one.
OperationFactory installOperationFactory(OperationFactory factory);
std::unique_ptr<DocumentOperations> makeDocumentOperations(CFsDoc& doc);

class HeadlessDocumentOperations : public DocumentOperations {
public:
    // The document's operations, which must be headless ones.
    static HeadlessDocumentOperations& Of(CFsDoc& doc);

    std::vector<uint32_t> started;
    int trackerRefreshes = 0;
    uint32_t operation = 0;
    std::vector<uint32_t> operationCommands; // the operations take these
    uint32_t CurrentOperation() const override { return operation; }
    bool RouteToOperations(uint32_t command) override;
    std::optional<CommandUpdate> UpdateCommand(uint32_t) override { return std::nullopt; }
    void StartOperation(uint32_t command) override;
    void RefreshTracker() override { ++trackerRefreshes; }

    int gripRebuilds = 0;
    void ShowSelectionGrips() override { ++gripRebuilds; }
    int gripClears = 0;
    void ClearOperationGrips() override { ++gripClears; }
    int32_t operationStep = 0;
    double operationOffset = 0;
    int32_t CurrentOperationStep() const override { return operationStep; }
    double CurrentOperationOffset() const override { return operationOffset; }
    int operationGripRebuilds = 0;
    void RebuildOperationGrips() override { ++operationGripRebuilds; }
    std::optional<DBox> gripBox;
    std::optional<DBox> OperationGripBox() const override { return gripBox; }

    // Undo of input operations.
    std::vector<int> placedDimensionSteps;
    std::vector<double> offsetDistances;
    void StepPlacedDimensions(int steps) override { placedDimensionSteps.push_back(steps); }
    void SetOffsetDistance(double distance) override { offsetDistances.push_back(distance); }

    // --- The view's input ----------------------------------------------------
    std::vector<OperationInput> operationInputs;
    std::vector<uint32_t> operationKeys;
    int32_t snapResult = 1;
    int32_t LastSnapResult() const override { return snapResult; }
    bool ToOperation(CFsView& view, const OperationInput& input) override;
    bool KeyToOperation(CFsView& view, uint32_t command) override;
    bool operationSetsCursor = false; // the operation's answer
    int operationCursorQueries = 0;
    bool OperationSetCursor(CFsView&) override
    {
        ++operationCursorQueries;
        return operation != 0 && operationSetsCursor;
    }
    struct ViewActivation {
        const CFsView* view;
        int state;
    };
    std::vector<ViewActivation> viewActivations;
    void OperationViewActivate(CFsView& view, int state) override
    {
        viewActivations.push_back({&view, state});
    }
    std::vector<int> promptUpdates;
    void UpdatePrompt(int which) override { promptUpdates.push_back(which); }
    int noOperationRefreshes = 0;
    void RefreshCommandBarForNoOperation() override { ++noOperationRefreshes; }
    // The viewport origins of the contexts Alt+Space was handed.
    std::vector<std::pair<int32_t, int32_t>> altSpaces;
    void OperationAltSpace(CFsView& view, DeviceContext& dc) override;
    struct ShiftKey {
        uint32_t keys;
        int32_t down;
    };
    std::vector<ShiftKey> shiftKeys;
    void OperationShiftKey(CFsView&, uint32_t keys, int32_t down) override
    {
        if (operation != 0)
            shiftKeys.push_back({keys, down});
    }

    // --- Select feedback -------------------------------------------------------
    struct FeedbackDraw {
        const DeviceContext* dc;
        int32_t drawPass;
    };
    std::vector<FeedbackDraw> feedbackDraws;
    // What the operation draws, when set.
    std::function<void(CKDrawContext&)> feedbackPainter;
    void DrawOperationFeedback(CKDrawContext& ctx) override;
};
