// What the document needs of the windows above it. The document folder
// builds without a display: the main frame, its views and the operation
// manager reach it through DocumentFrame, which the application installs;
// the headless default records every call so that tests can see them.
//
//   DocumentFrame          the interface
//   documentFrame          the installed frame (a headless one by default)
//   installDocumentFrame   installs another one; returns the previous
//   HeadlessDocumentFrame  the default: records calls, answers scripted
//   DocumentApp            application-wide flags the document reads
//
// The dialogs the document opens are models shown through dialogHost()
// (dialogs/model/dialog_host.h), not through the frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/dvt2d.h"

class CFsDoc;
class CFsView;
class DeviceContext;
struct CKDrawContext;

// Command ids the document sends, posts or records.
enum DocCommand : uint32_t {
    CMD_SELECT = 33451,
    CMD_SELECT_OBJECTS = 33457,
    CMD_ESCAPE_SELECTION = 33482,
    CMD_FILTER_SETTINGS = 33491,
    CMD_OPEN_FILTER = 33492,
    CMD_RASTER_ERASER = 33388,
    CMD_MULTI_POINT_CORRECTION = 33763,
    CMD_GRID_CORRECTION = 33765,
    CMD_ZOOM_ALL = 33850,
    CMD_TOGGLE_COLOR_R = 33885,
    CMD_SELECT_DIMENSIONS = 34027,
    CMD_CLOSE = 57602,
};

class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;

    // Views: hint 0 redraws everything, hint 1 the box (mm) when given.
    virtual void UpdateAllViews(const CFsDoc& doc, int hint, const DBox* box) = 0;
    // Places the document's child frames and sends each view `command`.
    virtual void PlaceViews(const CFsDoc& doc, uint32_t command) = 0;

    // Main frame.
    virtual void RefreshLayerCombo() = 0;
    virtual void SetLastCommand(uint32_t command) = 0;
    // Posting runs the command after the current message; sending at once.
    virtual void PostCommand(uint32_t command) = 0;
    virtual void SendCommand(uint32_t command) = 0;
    virtual void RefreshCommandBar() = 0;

    // Operation manager: the current operation's command id (the transient
    // one when present, else the main one; 0 none).
    virtual uint32_t CurrentOperation() const = 0;
    // Offers a command to the operation manager's own routing; true when
    // it took it.
    virtual bool RouteToOperations(uint32_t command) = 0;
    // Ends the running operations and creates `command` anew.
    virtual void StartOperation(uint32_t command) = 0;
    virtual void RefreshTracker() = 0;

    // Selection commands: hands the current operation the active view,
    // rebuilds its grips and redraws every view over the grip box.
    virtual void ShowSelectionGrips(const CFsDoc& doc) = 0;
    // The current operation drops its grips and invalidates their area.
    virtual void ClearOperationGrips() = 0;
    // The command bar refuses typed input while a command runs.
    virtual void LockCommandBar(std::u16string_view message) = 0;
    virtual void UnlockCommandBar() = 0;
    // The current operation's step and its stored offset distance (the
    // offset input keeps one); 0 without an operation.
    virtual int32_t CurrentOperationStep() const = 0;
    virtual double CurrentOperationOffset() const = 0;
    // The current operation rebuilds its grips (redraw and invalidate on).
    virtual void RebuildOperationGrips() = 0;
    // The box of the current operation's grips in mm; none without grips.
    virtual std::optional<DBox> OperationGripBox() const = 0;

    // Undo and redo of input operations: the current operation's own
    // counters (the transient operation when present, else the main one).
    // The dimension input's placed-dimension counter moves by `steps` and
    // its running total by that many of its steps.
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
    // The main frame's last command, which the wheel leaves as it found it.
    virtual uint32_t LastCommand() const = 0;
    // The last snap result of the operations' cursor snapping; a left
    // button press reaches the operation only when it is non-zero.
    virtual int32_t LastSnapResult() const = 0;
    // Hands a mouse message, its key state, client point and view to the
    // current operation (the right button's press to the manager, which
    // offers it to the operation or opens the context menu); false without
    // one.
    virtual bool ToOperation(CFsView& view, ViewInput input, uint32_t keys, int32_t x,
                             int32_t y) = 0;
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

    // --- Open, save and backup -------------------------------------------------
    // The application's recent-file list.
    virtual void AddToRecentFiles(const std::filesystem::path& path) = 0;
    // The open documents in the order of the document template.
    virtual std::vector<CFsDoc*> OpenDocuments() = 0;
    // A new visible window with a new document; null when it cannot be made.
    virtual CFsDoc* CreateDocumentWindow() = 0;
    // The application's wait-cursor count: Save As waits while it is not 0.
    virtual int WaitCursorCount() const = 0;

    // --- Select feedback -------------------------------------------------------
    // The current operation (the transient one when present, else the main
    // one) draws its select feedback, grips or rubber band, into `ctx`.
    virtual void DrawOperationFeedback(CKDrawContext& ctx) = 0;
};

class HeadlessDocumentFrame : public DocumentFrame {
public:
    struct ViewUpdate {
        int hint;
        std::optional<DBox> box;
    };
    std::vector<ViewUpdate> viewUpdates;
    std::vector<uint32_t> placedViews; // commands sent with PlaceViews
    int layerComboRefreshes = 0;
    uint32_t lastCommand = 0;
    std::vector<uint32_t> posted;
    std::vector<uint32_t> sent;
    std::vector<uint32_t> started;
    int commandBarRefreshes = 0;
    int trackerRefreshes = 0;
    uint32_t operation = 0;
    std::vector<uint32_t> operationCommands; // the manager takes these

    void UpdateAllViews(const CFsDoc&, int hint, const DBox* box) override;
    void PlaceViews(const CFsDoc&, uint32_t command) override;
    void RefreshLayerCombo() override { ++layerComboRefreshes; }
    void SetLastCommand(uint32_t command) override { lastCommand = command; }
    void PostCommand(uint32_t command) override { posted.push_back(command); }
    void SendCommand(uint32_t command) override { sent.push_back(command); }
    void RefreshCommandBar() override { ++commandBarRefreshes; }
    uint32_t CurrentOperation() const override { return operation; }
    bool RouteToOperations(uint32_t command) override;
    void StartOperation(uint32_t command) override;
    void RefreshTracker() override { ++trackerRefreshes; }

    int gripRebuilds = 0;
    void ShowSelectionGrips(const CFsDoc&) override { ++gripRebuilds; }
    int gripClears = 0;
    void ClearOperationGrips() override { ++gripClears; }
    std::vector<std::u16string> commandBarLocks;
    bool commandBarLocked = false;
    void LockCommandBar(std::u16string_view message) override
    {
        commandBarLocks.emplace_back(message);
        commandBarLocked = true;
    }
    void UnlockCommandBar() override { commandBarLocked = false; }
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
    struct OperationInput {
        ViewInput input;
        uint32_t keys;
        int32_t x, y;
        double pickTolerance; // as the operation saw it
    };
    std::vector<OperationInput> operationInputs;
    std::vector<uint32_t> operationKeys;
    int32_t snapResult = 1;
    uint32_t LastCommand() const override { return lastCommand; }
    int32_t LastSnapResult() const override { return snapResult; }
    bool ToOperation(CFsView& view, ViewInput input, uint32_t keys, int32_t x, int32_t y) override;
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

    // --- Open, save and backup -------------------------------------------------
    std::vector<std::filesystem::path> recentFiles;
    void AddToRecentFiles(const std::filesystem::path& path) override
    {
        recentFiles.push_back(path);
    }
    // The open documents; windows the frame creates are added and owned.
    std::vector<CFsDoc*> documents;
    std::vector<std::unique_ptr<CFsDoc>> createdDocuments;
    bool failDocumentWindows = false;
    std::vector<CFsDoc*> OpenDocuments() override { return documents; }
    CFsDoc* CreateDocumentWindow() override;
    int waitCursors = 0;
    int WaitCursorCount() const override { return waitCursors; }

    // --- Select feedback -------------------------------------------------------
    struct FeedbackDraw {
        const DeviceContext* dc;
        int32_t drawPass;
    };
    std::vector<FeedbackDraw> feedbackDraws;
    // What the operation draws, when set.
    std::function<void(CKDrawContext&)> feedbackPainter;
    void DrawOperationFeedback(CKDrawContext& ctx) override;

    HeadlessDocumentFrame();
    ~HeadlessDocumentFrame() override;
};

DocumentFrame& documentFrame();
// Installs `frame` (not owned; null restores the headless default) and
// returns the previous one.
DocumentFrame* installDocumentFrame(DocumentFrame* frame);

// Application-wide state the document reads and the application sets.
struct DocumentApp {
    bool silentOpen = false;    // copy the active document's page, ask nothing
    bool backupRunning = false; // a backup is saved or restored
    bool plainSave = false;     // single-page TIFF and PDF targets in place
    bool firstNewDone = false;  // the start-up's New has been swallowed
    CFsDoc* active = nullptr;   // the active child frame's document
    uint16_t pointMode = 2;     // 1 free, 2 existing, 4 intersections, 8 on elements
    // What paste takes: 0 nothing yet, 1 the raster cut work file, 2 the
    // vector paste group. Shared by every document.
    int32_t clipboardKind = 0;
    // The text dialog's fixed height, which every edited text takes while
    // it is on.
    bool textFixedHeight = false;
    double textFixedHeightMm = 0;
};
DocumentApp& docApp();
// Makes `doc` (may be null) the active document, also for the code below
// the document that asks through ActiveDocumentServices.
void SetActiveDocument(CFsDoc* doc);
