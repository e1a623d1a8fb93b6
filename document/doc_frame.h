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
//   NewFileSettings        what the new-file dialog edits
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/dvt2d.h"
#include "platform/font.h"

class CFsDoc;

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

// What the size and resolution dialog shows and returns.
struct ResizeSettings {
    int32_t scaleNumerator = 1;
    int32_t scaleDenominator = 1;
    double widthPixels = 0; // the active layer's image
    double heightPixels = 0;
    double rowDpi = 0;
    double columnDpi = 0;
    int32_t paperIndex = 1;
    int32_t orientation = 1;
    bool keepAspect = true;
    double aspect = 1; // height over width
    // Answers.
    double dpi = 0;
    double widthMm = 0;
    double heightMm = 0;
};

// What the save dialog shows and returns.
struct SaveDialogRequest {
    std::filesystem::path startName;
    std::u16string defaultExtension; // with its dot
    std::u16string filters;          // "name|pattern|…||"
    int32_t filterIndex = 0;         // 1-based; 0 none
    std::filesystem::path chosen;    // the answer
};

// What the text dialog shows and returns.
struct TextDialogRequest {
    std::u16string text; // the one selected text's; empty with several
    LogFont font;        // height in device units of the screen
    bool fixedHeight = false;
    double fixedHeightMm = 0;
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

    // The new-file dialog; false on Cancel.
    virtual bool RunNewFileDialog(NewFileSettings& settings) = 0;

    // The command bar refuses typed input while a command runs.
    virtual void LockCommandBar(std::u16string_view message) = 0;
    virtual void UnlockCommandBar() = 0;
    // The size and resolution dialog; false on Cancel.
    virtual bool RunResizeDialog(ResizeSettings& settings) = 0;
    // The layer choice dialog: one flag per layer, on entry all set.
    virtual bool RunLayerChoiceDialog(std::array<int32_t, 255>& choice) = 0;

    // --- The view's input ----------------------------------------------------
    // The main frame's last command, which the wheel leaves as it found it.
    virtual uint32_t LastCommand() const = 0;
    // The text dialog; false on Cancel.
    virtual bool RunTextDialog(TextDialogRequest& request) = 0;

    // --- Open, save and backup -------------------------------------------------
    // The resolution dialog for converting PDF pages; false on Cancel.
    virtual bool RunInputDpiDialog(double& dpi) = 0;
    // The previewing save dialog; false on Cancel.
    virtual bool RunSaveDialog(SaveDialogRequest& request) = 0;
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
    std::optional<NewFileSettings> newFileAnswer; // none: Cancel
    int newFileDialogs = 0;

    void UpdateAllViews(const CFsDoc&, int hint, const DBox* box) override;
    void PlaceViews(const CFsDoc&, uint32_t command) override;
    void RefreshLayerCombo() override { ++layerComboRefreshes; }
    void SetLastCommand(uint32_t command) override { lastCommand = command; }
    void PostCommand(uint32_t command) override { posted.push_back(command); }
    void SendCommand(uint32_t command) override { sent.push_back(command); }
    void RefreshCommandBar() override { ++commandBarRefreshes; }
    bool RunNewFileDialog(NewFileSettings& settings) override;

    std::vector<std::u16string> commandBarLocks;
    bool commandBarLocked = false;
    void LockCommandBar(std::u16string_view message) override
    {
        commandBarLocks.emplace_back(message);
        commandBarLocked = true;
    }
    void UnlockCommandBar() override { commandBarLocked = false; }
    std::optional<ResizeSettings> resizeAnswer; // none: Cancel
    std::optional<ResizeSettings> resizeShown;
    bool RunResizeDialog(ResizeSettings& settings) override;
    std::optional<std::array<int32_t, 255>> layerChoiceAnswer; // none: Cancel
    bool RunLayerChoiceDialog(std::array<int32_t, 255>& choice) override;

    // --- The view's input ----------------------------------------------------
    uint32_t LastCommand() const override { return lastCommand; }
    std::vector<TextDialogRequest> textDialogs;  // as shown
    std::optional<TextDialogRequest> textAnswer; // none: Cancel
    bool RunTextDialog(TextDialogRequest& request) override;

    // --- Open, save and backup -------------------------------------------------
    std::optional<double> dpiAnswer; // none: Cancel
    int dpiDialogs = 0;
    bool RunInputDpiDialog(double& dpi) override;
    std::vector<SaveDialogRequest> saveDialogs; // as shown
    // The answer: the path and filter chosen; none: Cancel.
    std::optional<std::pair<std::filesystem::path, int32_t>> saveDialogAnswer;
    bool RunSaveDialog(SaveDialogRequest& request) override;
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
