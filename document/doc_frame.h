// What the document needs of the windows above it. The document folder
// builds without a display: the main frame and its views reach it through
// DocumentFrame, which the application installs; the headless default
// records every call so that tests can see them.
//
//   DocumentFrame          the interface (the operations are the
//                          document's own: doc_operations.h)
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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/dvt2d.h"

class CFsDoc;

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
    // With `focus` the command line takes the focus, so that the next
    // point can be typed at once.
    virtual void RefreshCommandBar(bool focus) = 0;
    // The command bar's command line as typed; none without a command bar.
    virtual std::optional<std::u16string> CommandLineText() const = 0;
    // The selection of the command bar's coordinate-mode combo: 0 absolute,
    // 1 relative, 2 survey; -1 without the combo.
    virtual int32_t CoordinateModeSelection() const = 0;

    // The command bar refuses typed input while a command runs.
    virtual void LockCommandBar(std::u16string_view message) = 0;
    virtual void UnlockCommandBar() = 0;

    // --- Command bar ---------------------------------------------------------
    // The error tip of an input error kind (the key-in readers' codes, 4 a
    // radius, 5 an angle out of range), then the bar refreshed, which
    // empties the command line; kind 1 shows no tip. 0 when no tip could
    // be made.
    virtual int ShowInputError(int kind) = 0;
    // The option control of the command bar the user used last, which
    // command CMD_COMMAND_BAR_OPTION reports to the current operation.
    virtual int32_t CommandBarLastOption() const = 0;
    // The selection of the command bar's drop-down option list `id`; -1
    // when the bar does not show it or it has no selection.
    virtual int32_t OptionListSelection(int32_t /*id*/) const { return -1; }
    // The check mark of the command bar's check box `id`: 1 or 0, -1 when
    // the bar does not show it.
    virtual int32_t OptionCheckState(int32_t /*id*/) const { return -1; }
    // The operation's own changes of the bar's option controls (a list's
    // selection, a check mark with the switch the bar keeps for it, a
    // control greyed out or not); nothing is posted back. Controls the bar
    // does not show are left alone.
    virtual void SetOptionListSelection(int32_t /*id*/, int32_t /*index*/) {}
    virtual void SetOptionCheck(int32_t /*id*/, bool /*checked*/) {}
    virtual void EnableOption(int32_t /*id*/, bool /*enabled*/) {}

    // --- The view's input ----------------------------------------------------
    // The main frame's last command, which the wheel leaves as it found it.
    virtual uint32_t LastCommand() const = 0;

    // --- Open, save and backup -------------------------------------------------
    // The application's recent-file list.
    virtual void AddToRecentFiles(const std::filesystem::path& path) = 0;
    // The open documents in the order of the document template.
    virtual std::vector<CFsDoc*> OpenDocuments() = 0;
    // A new visible window with a new document; null when it cannot be made.
    virtual CFsDoc* CreateDocumentWindow() = 0;
    // The application's wait-cursor count: Save As waits while it is not 0.
    virtual int WaitCursorCount() const = 0;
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
    int commandBarRefreshes = 0;
    int commandBarFocusRefreshes = 0;

    void UpdateAllViews(const CFsDoc&, int hint, const DBox* box) override;
    void PlaceViews(const CFsDoc&, uint32_t command) override;
    void RefreshLayerCombo() override { ++layerComboRefreshes; }
    void SetLastCommand(uint32_t command) override { lastCommand = command; }
    void PostCommand(uint32_t command) override { posted.push_back(command); }
    void SendCommand(uint32_t command) override { sent.push_back(command); }
    void RefreshCommandBar(bool focus) override
    {
        ++commandBarRefreshes;
        if (focus)
            ++commandBarFocusRefreshes;
    }
    std::optional<std::u16string> commandLine = std::u16string(); // a bar, its line empty
    int32_t coordinateMode = 0;
    std::optional<std::u16string> CommandLineText() const override { return commandLine; }
    int32_t CoordinateModeSelection() const override { return coordinateMode; }

    std::vector<std::u16string> commandBarLocks;
    bool commandBarLocked = false;
    void LockCommandBar(std::u16string_view message) override
    {
        commandBarLocks.emplace_back(message);
        commandBarLocked = true;
    }
    void UnlockCommandBar() override { commandBarLocked = false; }

    // --- Command bar ---------------------------------------------------------
    std::vector<int> inputErrors; // kinds shown
    int32_t lastOption = 0;
    int ShowInputError(int kind) override
    {
        inputErrors.push_back(kind);
        return 1;
    }
    int32_t CommandBarLastOption() const override { return lastOption; }
    // The option lists shown, by id, with their selections.
    std::map<int32_t, int32_t> optionLists;
    int32_t OptionListSelection(int32_t id) const override
    {
        const auto it = optionLists.find(id);
        return it == optionLists.end() ? -1 : it->second;
    }
    // The check boxes shown, by id, with their marks, and those greyed out.
    std::map<int32_t, bool> optionChecks;
    std::map<int32_t, bool> optionEnabled;
    int32_t OptionCheckState(int32_t id) const override
    {
        const auto it = optionChecks.find(id);
        return it == optionChecks.end() ? -1 : (it->second ? 1 : 0);
    }
    void SetOptionListSelection(int32_t id, int32_t index) override
    {
        if (const auto it = optionLists.find(id); it != optionLists.end())
            it->second = index;
    }
    void SetOptionCheck(int32_t id, bool checked) override
    {
        if (const auto it = optionChecks.find(id); it != optionChecks.end())
            it->second = checked;
    }
    void EnableOption(int32_t id, bool enabled) override
    {
        if (optionLists.count(id) || optionChecks.count(id))
            optionEnabled[id] = enabled;
    }

    // --- The view's input ----------------------------------------------------
    uint32_t LastCommand() const override { return lastCommand; }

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

    HeadlessDocumentFrame();
    ~HeadlessDocumentFrame() override;
};

DocumentFrame& documentFrame();
// Installs `frame` (not owned; null restores the headless default) and
// returns the previous one.
DocumentFrame* installDocumentFrame(DocumentFrame* frame);

// Application-wide state the document reads and the application sets.
struct DocumentApp {
    bool silentOpen = false; // copy the active document's page, ask nothing
    // The open only feeds the file dialog's preview: of a PDF the first
    // page alone is converted, at kPreviewPdfResolution.
    bool firstPageOnly = false;
    bool backupRunning = false; // a backup is saved or restored
    bool plainSave = false;     // single-page TIFF and PDF targets in place
    bool firstNewDone = false;  // the start-up's New has been swallowed
    CFsDoc* active = nullptr;   // the active child frame's document
    uint16_t pointMode = 2;     // 1 free, 2 existing, 4 intersections, 8 on elements
    // What paste takes: 0 nothing yet, 1 the raster cut work file, 2 the
    // vector paste group. Shared by every document.
    int32_t clipboardKind = 0;
    // The program opens or makes a document for its own processing: its
    // window stays hidden.
    bool backgroundOpen = false;
    // Every placement of a child frame counts here (NextPlacementSlot).
    int32_t placementCounter = 0;
};
DocumentApp& docApp();
// Makes `doc` (may be null) the active document, also for the code below
// the document that asks through ActiveDocumentServices.
void SetActiveDocument(CFsDoc* doc);
