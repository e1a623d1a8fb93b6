// The document window as a child frame: where it opens, that it shows
// maximised, and what its size changes do to the active view. The
// arithmetic is document/child_frame_layout's; here it meets the window
// system's measures (caption height and sizing frame from the style).
#include <algorithm>

#include <QMdiArea>
#include <QStyle>

#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "document/child_frame_layout.h"
#include "document/doc_frame.h"
#include "document/fs_view.h"

namespace {

int32_t captionHeight(const QWidget& window)
{
    return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
}

QRect toQRect(const DcRect& r)
{
    // Qt has no window narrower than a pixel.
    return {r.left, r.top, std::max(r.width(), 1), std::max(r.height(), 1)};
}

} // namespace

void DocumentWindow::PlaceAtCreation(int32_t openDocuments)
{
    const QSize client = frame_.size();
    setGeometry(toQRect(ChildFrameCreateRect({client.width(), client.height()}, openDocuments,
                                             captionHeight(*this))));
}

bool PlaceChildFrame(DocumentWindow& frame)
{
    const int32_t slot = NextPlacementSlot(docApp().placementCounter);
    const QMdiArea* area = frame.mdiArea();
    const QSize parent = area ? area->viewport()->size() : frame.size();
    const int32_t step =
        frame.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &frame) +
        captionHeight(frame);
    const ChildFramePlacement p = ChildFramePlacementOf(slot, {parent.width(), parent.height()},
                                                        step, docApp().backgroundOpen);
    if (!p.shown)
        frame.hide();
    frame.setGeometry(toQRect(p.restored));
    return p.shown;
}

void DocumentWindow::ShowMaximised()
{
    showMaximized();
}

void DocumentWindow::resizeEvent(QResizeEvent* event)
{
    if (!Destroying())
        if (DocumentWindow* active = frame_.ActiveDocumentWindow())
            OnChildFrameSize(&active->ViewWidget().View(), *doc_);
    CkExMDIChildWnd::resizeEvent(event);
}
