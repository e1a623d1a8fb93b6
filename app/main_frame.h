// The program's main window and its document windows.
//
//   CMainFrame      the MDI frame: menu bar, five-pane status bar and its
//                   indicators, the last command, the auto-backup timer,
//                   the stored window placement, command routing and the
//                   document windows
//   DocumentWindow  a child window owning one document and its view
//
// Commands go to the frame's own handlers first (windows, bars, backup),
// then to the active window's view, then to its document: the document's
// own routing (CFsDoc::OnCmdMsg) and the document handlers the menus and
// keys reach (edit, selection, point mode, rotate and mirror, image turn,
// invert, resize, vectorize) with their update rules; what none of them
// takes goes to the application (CFscApp: files, about, external
// programs). A key runs its command only while the rule enables it.
//
// Opening a file and the save question before a modified document closes
// are the document's; the frame reaches them through `openDocument` and
// `saveModified`, which the application sets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "app/frame/ck_ex_frame_wnd.h"
#include "document/fs_view.h"
#include "environment/keyboard_map.h"
#include "environment/recognizer_training.h"
#include "environment/startup_settings.h"

class CCommandBar;
class CFscApp;
class CFsDoc;
class CTmToolBarMgr;
class FsViewWidget;
class QAction;
class QMenu;

class DocumentWindow : public CkExMDIChildWnd {
public:
    DocumentWindow(class CMainFrame& frame, std::unique_ptr<CFsDoc> doc);
    ~DocumentWindow() override;

    CFsDoc& Document() { return *doc_; }
    FsViewWidget& ViewWidget() { return *view_; }
    // The document's title (its name and modified mark), or the file's
    // name while the document has no title.
    void UpdateTitle();

    // Position and size as the window is made, for `openDocuments` open
    // documents, this one included (child_frame.cpp).
    void PlaceAtCreation(int32_t openDocuments);
    // Every child window shows maximised; its placement is its restored
    // geometry. (Qt's own hide and show around a state change must not
    // maximise, so the program's show calls this rather than a show event.)
    void ShowMaximised();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The active view's scroll area follows the new size.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Closes the document once: its images and the locks on its files.
    void closeDocument();

    CMainFrame& frame_;
    std::unique_ptr<CFsDoc> doc_;
    FsViewWidget* view_ = nullptr; // the window's widget
    bool documentClosed_ = false;
};

// The restored geometry of a document's window: the next of four cascade
// slots, or hidden off screen while the program opens a document for its
// own processing. False when the window stays hidden.
bool PlaceChildFrame(DocumentWindow& frame);

class CMainFrame : public CkExMDIFrameWnd {
public:
    static constexpr int kAutoBackupTimer = 9998;
    static constexpr std::u16string_view kProductTitle = u"Tessmarline";

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Reads the stored placement and the settings of the frame, builds the
    // menus and the status bar, sets up the recognizer's training files and
    // fills the face-name list from the screen's scalable font families.
    // Shows nothing but a training file's failure.
    bool Create(const SettingsPaths& paths);

    // The recognizer the training files are opened in; not owned. Unset:
    // the raster command interface.
    RecognizerCommands* recognizer = nullptr;
    // How many font families the face-name list took at creation.
    int32_t systemFontCount = 0;

    CkExStatusBar& StatusBar() { return *statusBar_; }
    const SettingsPaths& Paths() const { return paths_; }
    // The command bar docked at the top; null before Create.
    CCommandBar* CommandBar() const;
    // The toolbars' manager; null before Create.
    CTmToolBarMgr* ToolBarManager() const { return toolbarMgr_.get(); }
    // Enables and checks command actions by the update rule, as the menus.
    void UpdateCommandActions(const QList<QAction*>& actions);
    // The message pane's text, painted at once: long work keeps the event
    // loop from painting it later.
    void SetMessageText(std::u16string_view text);

    // --- Documents ------------------------------------------------------------
    // 1 when a document stands; the default, until set, opens nothing.
    std::function<int(CFsDoc&, const std::filesystem::path&)> openDocument;
    // 1 goes on closing, 0 keeps the document open; unset: 1.
    std::function<int(CFsDoc&)> saveModified;
    // The command bar's layer combo follows the active document.
    std::function<void()> refreshLayerCombo;
    // Toolbar 144's layer combo lists the active document's layers with its
    // active one chosen; empty without a document.
    void RefreshLayerCombo();
    // Takes the commands nobody below took and answers the auto-backup's
    // question; not owned. Unset: no application commands, no backup.
    CFscApp* application = nullptr;

    // A window showing `doc`; it becomes the active one. A document without
    // name or title is titled "Tessmarline" with the next number.
    DocumentWindow* AddDocumentWindow(std::unique_ptr<CFsDoc> doc);
    // Opens `path` into a new window, or brings the window already showing
    // that file to the front; null when the document did not open. The
    // wait cursor shows while the file is read.
    DocumentWindow* OpenDocumentWindow(const std::filesystem::path& path);
    std::vector<DocumentWindow*> DocumentWindows() const;
    DocumentWindow* ActiveDocumentWindow() const;
    // The save question for every document; false when one said cancel.
    bool SaveAllModified();
    // Every window's title follows its document's; run after each command
    // and view update, since the document changes its title itself.
    void UpdateTitles();

    // The status-bar indicators (selection mode, conversion mode, unit,
    // scale) follow the active document and the options; run whenever the
    // program waits for input, after each command and as another window
    // becomes active.
    void UpdateIndicators();

    // --- Commands -------------------------------------------------------------
    // True when someone took the command.
    bool OnCommand(uint32_t command);
    // A key's command: as with a menu item, a command its update rule
    // disables does not run. True when it ran.
    bool OnKeyCommand(uint32_t command);
    // Whether the command can run now.
    bool IsCommandEnabled(uint32_t command);
    void OnStartupCommand();
    // A command the frame's own folder cannot reach (the program's entry
    // adds them): `run` takes it before the views and documents, `enabled`
    // is its update rule.
    void AddCommand(uint32_t command, std::function<void()> run, std::function<bool()> enabled);
    // Set once at the end of Create.
    bool started = false;

    uint32_t lastCommand = 0;
    // The keyboard map's records; the side buttons look their commands up.
    std::vector<AccelRecord> accelerators;
    int32_t autoBackupInterval = 0; // ms
    // Newest first; kept in the application profile, section "Recent File
    // List", keys "File1" to "File8", read when the frame is created and
    // written on every change.
    std::vector<std::filesystem::path> recentFiles;
    static constexpr size_t kRecentFileCount = 8;
    void AddToRecentFiles(const std::filesystem::path& path);
    void RemoveFromRecentFiles(const std::filesystem::path& path);

    bool AutoBackupRunning() const { return autoBackup_.isActive(); }
    // The backup options changed (`wasOn`: backup was on before): a new
    // period waits for the running timer's next backup; off stops it.
    void AutoBackupOptionsChanged(bool wasOn);

protected:
    // Asks for every modified drawing, then writes the settings and saves
    // and closes the recognizer's training files.
    bool OnClose() override;

private:
    void readPlacement();
    void readRecentFiles();
    void writeRecentFiles() const;
    // Keeps the document windows' own keys off the frame's accelerators.
    void releaseKeysTakenByFrame(DocumentWindow& window) const;
    bool dispatchCommand(uint32_t command);
    void startRecognizerTraining();
    void stopRecognizerTraining();
    void collectSystemFonts();
    void writeSettings();
    void startAutoBackup();
    void onAutoBackup();
    void updateMenu(QMenu& menu);
    std::optional<ViewCommandState> viewCommandState(uint32_t command);
    bool frameCommand(uint32_t command);

    struct AddedCommand {
        std::function<void()> run;
        std::function<bool()> enabled;
    };
    std::map<uint32_t, AddedCommand> addedCommands_;
    SettingsPaths paths_;
    CkExStatusBar* statusBar_ = nullptr;
    void createCommandBar();
    // The ウィンドウ menu's list of open drawings, and the keys that go
    // from one drawing to the next.
    void installWindowSwitching();
    QPointer<CCommandBar> commandBar_;
    std::unique_ptr<CTmToolBarMgr> toolbarMgr_;
    QTimer autoBackup_;
    friend class DocumentWindow;
    bool closingAll_ = false;
    int32_t untitledCount_ = 0;
};
