// The document's view on the screen: a scroll area whose viewport the view
// paints through a raster device context, whose scroll bars hold the view's
// scroll sizes, and whose mouse, wheel and key events reach the view as its
// plain input records. The scroll bars' actions reach the view as its
// scroll requests: steps, pages and ends as they are, a dragged thumb as
// thumb tracking, its release as the thumb's position and the end. The
// move that a cursor warp makes the window system send is dropped.
//
// The viewport shows an image of its size that the widget keeps: what the
// view invalidates is drawn into it again, clipped to that, and the image
// is put on the screen. Client contexts draw into the same image, so the
// operations' exclusive-or ghosts reach the screen and a second drawing
// takes them off again; the view itself never touches Qt.
#pragma once

#include <memory>
#include <optional>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRegion>

#include "document/fs_view.h"

class CFsDoc;

// The view's key-state word (MK_ flags) of Qt's buttons and modifiers.
uint32_t MouseKeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

class FsViewWidget : public QAbstractScrollArea, public ViewWindow {
public:
    explicit FsViewWidget(CFsDoc& doc, QWidget* parent = nullptr);
    ~FsViewWidget() override;

    CFsView& View() { return *view_; }

    // --- ViewWindow ---------------------------------------------------------
    DcSize ClientSize() const override;
    DcPoint ScrollPosition() const override;
    void SetScrollSizes(DcSize total, DcSize page, DcSize line) override;
    DcSize PageSize() const override { return page_; }
    DcSize LineSize() const override { return line_; }
    DcPoint ScrollLimit() const override;
    void ScrollTo(DcPoint position) override;
    bool HasScrollBar(bool horizontal) const override;
    void Invalidate(const DcRect* rect, bool erase) override;
    void UpdateNow() override;
    DeviceCaps ScreenCaps() const override;
    int32_t WindowDpi() const override;
    DcPoint ScreenToClient(DcPoint screen) const override;
    int32_t WheelScrollLines() const override;
    void SetPanCursor(bool on) override;
    ViewCursor CurrentCursor() const override { return cursor_; }
    void SetViewCursor(ViewCursor cursor) override;
    void SetCursorResource(int32_t resource) override;
    void WarpCursor(DcPoint client) override;
    void ShowStopMessage(uint32_t id, std::u16string_view text) override;
    void ShowContextMenu(int32_t menu, uint32_t repeat, std::u16string_view repeatText,
                         DcPoint client) override;
    std::unique_ptr<DeviceContext> ClientDC() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void applyScrollRanges();
    // The cursor for the point the mouse is over now.
    void refreshCursor();
    // Shows `cursor_` unless a mouse move is being handled.
    void applyCursor();
    // A scroll bar's action as the view's scroll request.
    void scrollAction(bool horizontal, int action);

    friend class ScreenDC;

    std::unique_ptr<CFsView> view_;
    // What the viewport shows, and the parts of it the view must draw
    // again before they are shown. A client context holds the image while
    // it lives (`screenLent_`).
    mutable QImage screen_;
    mutable QRegion stale_;
    mutable bool screenLent_ = false;
    DcSize total_, page_, line_;
    ViewCursor cursor_ = ViewCursor::Default;
    int32_t cursorResource_ = 0;
    // The view sets the arrow and then the operation its own cursor in one
    // move; only the last one is shown.
    bool holdCursor_ = false;
    // The client point of the last warp until its move has come.
    std::optional<QPoint> warpedTo_;
};
