// The notice pop-up: a short text next to a control, with no button, that
// never takes the focus, stays on top, and closes itself after three
// seconds or when clicked.
//
//   ShowNotice     the one entry point: shows a notice beside `anchor`
//                  (centred on the main window without one) and gives the
//                  focus back to the widget that had it
//   CjxMessageBox  the pop-up window; it deletes itself when it closes
//
// The window is a frameless tool-tip window owned by the main window, so it
// has no entry among the desktop's windows and is never activated: what
// the program's small floating frames (CKMiniFrameWnd) give their windows,
// set here on the window itself since the frames live above this folder.
#pragma once

#include <string>
#include <string_view>

#include <QIcon>
#include <QTimer>
#include <QWidget>

#include "platform/dc.h"

class CjxMessageBox : public QWidget {
public:
    // `mainWindow` owns the notice and centres one without an anchor; may
    // be null.
    explicit CjxMessageBox(QWidget* mainWindow);

    // Sizes the notice for `text`, places it beside `anchor` (screen
    // coordinates; empty: centred) and shows it without activating it.
    bool Show(std::u16string_view text, const DcRect& anchor);

    const std::u16string& Text() const { return text_; }
    // Runs kNoticeLifeMs from creation; its end closes the notice.
    QTimer& LifeTimer() { return life_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QFont noticeFont() const;

    QWidget* mainWindow_;
    std::u16string text_;
    QIcon icon_; // none until shown
    QTimer life_;
};

// Null when the notice could not be shown.
CjxMessageBox* ShowNotice(std::u16string_view text, QWidget* anchor);
