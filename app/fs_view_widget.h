// The document's view on the screen: a scroll area whose viewport the view
// paints through a raster device context, whose scroll bars hold the view's
// scroll sizes, and whose mouse, wheel and key events reach the view as its
// plain input records.
//
// The whole viewport is drawn into an image of its size, clipped to what
// needs painting, and the image is put on the screen; the view itself
// never touches Qt.
#pragma once

#include <memory>

#include <QAbstractScrollArea>

#include "document/fs_view.h"

class CFsDoc;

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
    void ShowStopMessage(uint32_t id, std::u16string_view text) override;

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

private:
    void applyScrollRanges();

    std::unique_ptr<CFsView> view_;
    DcSize total_, page_, line_;
};
