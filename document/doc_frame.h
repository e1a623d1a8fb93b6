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
//   NewFileSettings        what the new-file dialog edits
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/dvt2d.h"

class CFsDoc;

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

// The page values the new-file dialog shows and returns.
struct NewFileSettings {
    double dpi = 200;
    int32_t paperIndex = 1;
    int32_t userWidth = 0;
    int32_t userHeight = 0;
    int32_t orientation = 1;
    double margins[4] = {};
    int32_t scaleNumerator = 1;
    int32_t scaleDenominator = 1;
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

    // The new-file dialog; false on Cancel.
    virtual bool RunNewFileDialog(NewFileSettings& settings) = 0;

    // Undo and redo of input operations: the current operation's own
    // counters (the transient operation when present, else the main one).
    // The dimension input's placed-dimension counter moves by `steps` and
    // its running total by that many of its steps.
    virtual void StepPlacedDimensions(int steps) = 0;
    // The offset input's running offset distance.
    virtual void SetOffsetDistance(double distance) = 0;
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
    std::vector<uint32_t> operationCommands;      // the manager takes these
    std::optional<NewFileSettings> newFileAnswer; // none: Cancel
    int newFileDialogs = 0;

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
    bool RunNewFileDialog(NewFileSettings& settings) override;

    // Undo of input operations.
    std::vector<int> placedDimensionSteps;
    std::vector<double> offsetDistances;
    void StepPlacedDimensions(int steps) override { placedDimensionSteps.push_back(steps); }
    void SetOffsetDistance(double distance) override { offsetDistances.push_back(distance); }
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
};
DocumentApp& docApp();
