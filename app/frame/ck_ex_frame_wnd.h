// The window bases between Qt's frames and the program's own.
//
//   CkExMDIFrameWnd   the main frame's base: a QMainWindow over a QMdiArea
//                     with the embedded menu bar, the frame title, the
//                     visual-style number, the bar redraw after size
//                     changes, full screen and the pane helpers
//   CkExMDIChildWnd   a child window of the MDI area; it ignores size
//                     changes once it is being destroyed
//
// Qt has no visual managers: the style number is kept, stored and handed
// back, and the look stays Qt's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QTimer>

#include "app/frame/ck_ex_bars.h"

class QMdiArea;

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
    void OnViewFullScreen();

    bool BarRedrawPending() const { return barRedraw_.isActive(); }

protected:
    // The close question: false keeps the frame open (the documents
    // refused); the frame can be closed again later.
    virtual bool OnClose() { return true; }
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restartBarRedraw();
    void redrawBars();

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
