// The window bases between Qt's frames and the program's own.
//
//   CkExMDIFrameWnd   the main frame's base: a QMainWindow over a QMdiArea
//                     with the embedded menu bar, the frame title, the
//                     visual-style number, the bar redraw after size
//                     changes, full screen, the pane helpers, the panes
//                     list in popup menus, the windows dialog and help
//   CkExMDIChildWnd   a child window of the MDI area; it ignores size
//                     changes once it is being destroyed
//
// Qt has no visual managers: the style number is kept, stored and handed
// back, and the look stays Qt's own.
//
// Help: every request ends in HtmlHelp (data, HTML help command), which
// hands it to `helpSink` or, without one, opens the help file
// (HelpFilePath) with the desktop's viewer; a missing file or a viewer that
// does not start is reported. Help contexts: a command's is 0x10000 plus
// its id, a pane's 0x20000 plus its control id (CkExDockablePane);
// kNoHelpContext means that nothing under the point has help.
//   F1        OnHelp: with a popup menu open, the help of its item under
//             the cursor (or highlighted); otherwise the focus widget's
//             pane, else the help contents
//   Shift+F1  OnContextHelp: help mode; the next click asks help for what
//             it hits (a menu's item, a toolbar's button, a pane) instead
//             of acting on it; a click on the menu bar opens its menu and
//             the mode goes on; Escape leaves without help
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include "app/frame/ck_ex_bars.h"
#include "resources/command_ids.h"

class QDialog;
class QMdiArea;
class QMenu;

inline constexpr uint32_t kHelpCommandBase = 0x10000;
inline constexpr uint32_t kNoHelpContext = 0xFFFFFFFF;
// Help commands of WinHelp and their HTML help counterparts.
inline constexpr uint32_t kHelpCommandContext = 1;
inline constexpr uint32_t kHelpCommandContents = 3;
inline constexpr uint32_t kHelpCommandFinder = 11;
inline constexpr uint32_t kHtmlHelpDisplayTopic = 0;
inline constexpr uint32_t kHtmlHelpTableOfContents = 1;
inline constexpr uint32_t kHtmlHelpContext = 15;
uint32_t HtmlHelpCommandOf(uint32_t winHelpCommand);

class CkExMDIFrameWnd : public QMainWindow {
public:
    // Timer ids of the frame.
    static constexpr int kBarRedrawTimer = 8001;
    static constexpr int kLastLook = 11;

    explicit CkExMDIFrameWnd(QWidget* parent = nullptr);
    ~CkExMDIFrameWnd() override;

    // Non-zero: the frame embeds its menu bar.
    int32_t menuBarFlag = 1;

    CkExMFCMenuBar& MenuBar() { return *menuBar_; }
    QMdiArea& MdiArea() { return *mdiArea_; }

    // The product title followed by " LT", " Ver11" and " Rev1"; the
    // single-instance search relies on its beginning.
    static std::u16string FrameTitle(std::u16string_view productTitle);
    // Applies the stored style and sets the window title.
    bool LoadFrame(std::u16string_view productTitle);

    // "AppLook" of "LastState" in the application profile; 0 when missing.
    static int32_t LoadAppLook();
    [[nodiscard]] static bool SaveAppLook(const CkExMDIFrameWnd& frame);
    int32_t LookNumber() const { return look_; }
    // Looks above 11 become 0.
    virtual void SetAppLook(int32_t look, int redraw);
    virtual void SetLargeIcons(bool large);

    // Panes are found by their "paneId" property.
    static QWidget* GetFramePane(QMainWindow& frame, uint32_t id);
    // Shows a hidden pane, hides a shown one; nothing for an unknown id.
    static void ToggleFramePane(QMainWindow& frame, uint32_t id);
    // Panes may dock on all four sides, side by side or as tabs; false
    // when `frame` is not a main window.
    static bool EnableFrameDocking(QWidget* frame);
    // Docks a dock widget on its own side (a CkExDockablePane's alignment,
    // else the first side it allows of left, right, top and bottom) or a
    // toolbar at the top; nothing when `frame` is not a main window.
    static void DockFramePane(QWidget* frame, QWidget* pane);
    void OnViewFullScreen();

    // The frame's own commands: help, context help, the help contents and
    // the windows dialog. False for any other command.
    bool OnFrameCommand(uint32_t command);

    // --- Popup menus ----------------------------------------------------------
    // True: the panes list shows toolbars only.
    bool viewMenuShowsToolbarsOnly = false;
    // Menus of the menu bar are watched from the start; other popups that
    // should get the panes list are handed in here.
    void WatchPopupMenu(QMenu& menu);
    // Called as a watched popup opens.
    void OnInitMenuPopup(QMenu& menu);
    QMenu* PanesMenu() const { return panesMenu_; }
    // The list of the MDI windows to activate or close; it deletes itself
    // when closed.
    QDialog* OnWindowManager();

    // --- Help -----------------------------------------------------------------
    // Where help requests go instead of the help file (tests record them).
    std::function<void(uintptr_t helpData, uint32_t htmlCommand)> helpSink;
    // The help context of an open message box; 0 for none.
    uint32_t promptContext = 0;
    // The help file: Help/TessmarlineLT.chm in the folder above the
    // program's.
    static std::filesystem::path HelpFilePath();
    // The help context of a point: asked of `widget`, then of its parents
    // up to its window; kNoHelpContext when none answers.
    static uint32_t HelpHitTest(QWidget* widget, QPoint globalPos);

    void OnHelp();
    void OnContextHelp();
    bool InHelpMode() const { return helpMode_; }
    // The help notice that follows F1 in a popup menu; true when OnHelp has
    // answered it already.
    bool OnHelpInfo();
    static bool HelpInfoFlag() { return helpInfo_; }
    // WinHelp and HtmlHelp with data 0 while help mode is on (the help
    // contents asked for a click on what has no help) start the mode again.
    void WinHelp(uint32_t helpData, uint32_t command);
    // Maps the help command to its HTML help command for HtmlHelp.
    virtual void WinHelpInternal(uintptr_t helpData, uint32_t command);
    virtual void HtmlHelp(uintptr_t helpData, uint32_t command);

    bool BarRedrawPending() const { return barRedraw_.isActive(); }

protected:
    // The close question: false keeps the frame open (the documents
    // refused); the frame can be closed again later.
    virtual bool OnClose() { return true; }
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restartBarRedraw();
    void redrawBars();
    bool ownsWidget(const QWidget* widget) const;
    void defaultHelp();
    bool helpModeEvent(QWidget* target, QEvent* event);
    void endHelpMode(uint32_t context);
    void setMessageText(std::u16string_view text);
    std::u16string messageText() const;

    static inline bool helpInfo_ = false;
    bool contextHelp_ = false;
    bool helpMode_ = false;
    std::u16string savedMessage_;
    QPointer<QMenu> panesMenu_;

    int32_t look_ = 0;
    bool largeIcons_ = false;
    CkExMFCMenuBar* menuBar_ = nullptr; // owned by the window
    QMdiArea* mdiArea_ = nullptr;
    QTimer barRedraw_;
};

class CkExMDIChildWnd : public QMdiSubWindow {
public:
    explicit CkExMDIChildWnd(QWidget* parent = nullptr);

    // Marks the window as going away: size changes from now on are ignored.
    void MarkDestroying() { destroying_ = true; }
    bool Destroying() const { return destroying_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool destroying_ = false;
};
