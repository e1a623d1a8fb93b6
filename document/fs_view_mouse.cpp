// The view's input: mouse messages to the document's current operation
// with the pick tolerance set, the middle button's pan, the wheel (zoom
// about the cursor, or scrolling), zoom and scroll commands and the keys.
//
// A zoom step puts the chosen point (the cursor for the wheel, else the
// window's centre) at the window's centre: the point becomes the centre
// fraction of the virtual size before the scroll sizes are rebuilt. A step
// the scroll sizes refuse leaves the zoom factor as it was.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_modify_text.h"
#include "dialogs/model/text_settings.h"
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/font_table.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "geometry/pick_tolerance.h"
#include "platform/recording_dc.h"
#include "platform/ui.h"

namespace {

constexpr int32_t kScrollStep = 32;
constexpr int32_t kWheelDelta = 120;
// Client pixels from the edge within which a drag scrolls the view.
constexpr int32_t kEdgeMargin = 8;
constexpr int32_t kUndoTextChange = 27;
constexpr char16_t kReady[] = u"レディ";

} // namespace

double CFsView::PickTolerance() const
{
    return ctx_.scaleX > 0 ? 8.0 / ctx_.scaleX : kDefaultPickTolerance;
}

void CFsView::OnMouse(const ViewMouseEvent& e)
{
    using In = DocumentOperations::ViewInput;
    DocumentOperations& operations = doc_.Operations();
    const auto toOperation = [&](In input) {
        (void)operations.ToOperation(*this, {input, e.keys, e.point.x, e.point.y,
                                             PickTolerance()}); // none: default handling
    };
    switch (e.kind) {
    case ViewMouse::LeftDown:
        // A press where the cursor snapping found nothing reaches no one.
        if (operations.LastSnapResult() != 0)
            toOperation(In::LeftDown);
        break;
    case ViewMouse::LeftUp: toOperation(In::LeftUp); break;
    case ViewMouse::LeftDoubleClick: toOperation(In::LeftDoubleClick); break;
    case ViewMouse::RightDown:
        toOperation(In::RightDown); // the manager's
        break;
    case ViewMouse::RightUp: toOperation(In::RightUp); break;
    case ViewMouse::RightDoubleClick: break;
    case ViewMouse::Move:
        if (e.keys & MK_MIDDLE) {
            panWithMiddleButton(e.point);
            break;
        }
        lastMouse = e.point;
        if (panning) {
            panning = 0;
            window_.SetPanCursor(false);
        }
        toOperation(In::Move);
        break;
    case ViewMouse::MiddleDown:
        window_.SetPanCursor(true);
        panning = 1;
        // The pan starts from the press even when no move came before it.
        lastMouse = e.point;
        break;
    case ViewMouse::MiddleUp:
        window_.SetPanCursor(false);
        panning = 0;
        break;
    }
}

// The content follows the mouse: the scroll position moves against it,
// never below 0 nor beyond the scroll range.
void CFsView::panWithMiddleButton(DcPoint p)
{
    const int32_t dx = p.x - lastMouse.x, dy = p.y - lastMouse.y;
    const DcPoint limit = window_.ScrollLimit();
    DcPoint position = window_.ScrollPosition();
    const DcPoint before = position;
    if (window_.HasScrollBar(true) && dx != 0)
        position.x = std::clamp(position.x - dx, 0, std::max(0, limit.x));
    if (window_.HasScrollBar(false) && dy != 0)
        position.y = std::clamp(position.y - dy, 0, std::max(0, limit.y));
    if (position != before)
        window_.ScrollTo(position);
    lastMouse = p;
}

int CFsView::OnMouseWheel(const ViewWheelEvent& e)
{
    DocumentFrame& frame = documentFrame();
    if (Options().General.wheelScrolls != 1) {
        wheelPoint = e.screenPoint;
        zoomAboutPoint = 1;
        // The repeat entry keeps offering the command used before the wheel.
        const uint32_t last = frame.LastCommand();
        if (e.delta < 0)
            OnZoomOut();
        else
            OnZoomIn();
        frame.SetLastCommand(last);
        return 1;
    }
    const bool horizontal = window_.HasScrollBar(true), vertical = window_.HasScrollBar(false);
    if (!horizontal && !vertical)
        return 0;
    const bool down = vertical && !(e.keys & MK_SHIFT);
    if (!down && !horizontal)
        return 0;
    const int32_t lines = window_.WheelScrollLines();
    const int32_t page = down ? window_.PageSize().cy : window_.PageSize().cx;
    const int32_t line = down ? window_.LineSize().cy : window_.LineSize().cx;
    // MulDiv: rounded half away from zero.
    const auto n =
        static_cast<int32_t>(std::lround(double(-e.delta) * lines / double(kWheelDelta)));
    int32_t displacement = 0;
    if (n == -1 || lines == -1)
        displacement = e.delta > 0 ? -page : page;
    else
        displacement = std::clamp(n * line, -page, page);
    const DcPoint before = window_.ScrollPosition();
    DcPoint target = before;
    if (down)
        target.y += displacement;
    else
        target.x += displacement;
    window_.ScrollTo(target);
    if (window_.ScrollPosition() == before)
        return 0;
    window_.UpdateNow();
    return 1;
}

void CFsView::OnKey(const ViewKeyEvent& e)
{
    switch (e.key) {
    case ViewKey::Up: (void)OnCommand(e.control ? CMD_CTRL_UP : ID_SCROLL_UP); break;
    case ViewKey::Down: (void)OnCommand(e.control ? CMD_CTRL_DOWN : ID_SCROLL_DOWN); break;
    case ViewKey::Left: (void)OnCommand(e.control ? CMD_CTRL_LEFT : ID_SCROLL_LEFT); break;
    case ViewKey::Right: (void)OnCommand(e.control ? CMD_CTRL_RIGHT : ID_SCROLL_RIGHT); break;
    case ViewKey::PageUp: OnZoomIn(); break;
    case ViewKey::PageDown: OnZoomOut(); break;
    case ViewKey::Home: OnZoomAll(); break;
    case ViewKey::Enter: (void)OnCommand(ID_ENTERKEY_DOWN); break;
    case ViewKey::Other: break;
    }
}

bool CFsView::OnCommand(uint32_t command)
{
    switch (command) {
    case CMD_ZOOM_RESET: OnZoomReset(); return true;
    case ID_ZOOM_ALL: OnZoomAll(); return true;
    case ID_ZOOM_IN: OnZoomIn(); return true;
    case ID_ZOOM_OUT: OnZoomOut(); return true;
    case ID_SCROLL_UP: scrollBy(0, -kScrollStep); return true;
    case ID_SCROLL_DOWN: scrollBy(0, kScrollStep); return true;
    case ID_SCROLL_LEFT: scrollBy(-kScrollStep, 0); return true;
    case ID_SCROLL_RIGHT: scrollBy(kScrollStep, 0); return true;
    case CMD_CTRL_LEFT:
    case CMD_CTRL_RIGHT:
    case CMD_CTRL_UP:
    case CMD_CTRL_DOWN:
    case ID_ENTERKEY_DOWN:
        (void)doc_.Operations().KeyToOperation(*this, command); // no operation: nothing to do
        return true;
    case CMD_SELECT_VIEWER_AREA: OnSelectViewerArea(); return true;
    case CMD_EDIT_VECTOR_TEXT: OnEditVectorText(); return true;
    case ID_VIEW_GUIDE: OnViewGuide(); return true;
    case CMD_ALT_SPACE: OnAltSpace(); return true;
    default: return false;
    }
}

void CFsView::scrollBy(int32_t dx, int32_t dy)
{
    const DcPoint p = window_.ScrollPosition();
    window_.ScrollTo({p.x + dx, p.y + dy}); // the window keeps it in range
}

void CFsView::OnZoomReset()
{
    zoom = 1.0;
    centerX = 0.5;
    centerY = 0.5;
    (void)UpdateScrollSizes(); // a whole sheet always fits unless it is degenerate
    documentFrame().UpdateAllViews(doc_, 0, nullptr);
}

void CFsView::OnZoomAll()
{
    documentFrame().SetLastCommand(ID_ZOOM_ALL);
    OnZoomReset();
}

void CFsView::OnZoomIn()
{
    zoomStep(ID_ZOOM_IN, true);
}

void CFsView::OnZoomOut()
{
    zoomStep(ID_ZOOM_OUT, false);
}

void CFsView::zoomStep(uint32_t command, bool in)
{
    if (preview)
        return;
    documentFrame().SetLastCommand(command);
    const double previous = zoom;
    const double step = Options().General.panZoomFactor;
    zoom = in ? zoom * step : zoom / step;
    DcPoint centre;
    if (zoomAboutPoint) {
        DeviceToLogical(window_.ScreenToClient(wheelPoint), centre);
        zoomAboutPoint = 0;
    } else {
        const DcSize client = window_.ClientSize();
        const DcPoint scroll = window_.ScrollPosition();
        centre = {static_cast<int32_t>((2 * int64_t{scroll.x} + client.cx) / 2),
                  static_cast<int32_t>((2 * int64_t{scroll.y} + client.cy) / 2)};
    }
    if (virtualWidth > 0 && virtualHeight > 0) {
        centerX = centre.x / virtualWidth;
        centerY = centre.y / virtualHeight;
    }
    if (!UpdateScrollSizes())
        zoom = previous;
    window_.Invalidate(nullptr, true);
    window_.UpdateNow();
}

void CFsView::ZoomToRect(tagDVT2D lower, tagDVT2D upper)
{
    int32_t w = 0, h = 0;
    doc_.GetSheetSize(w, h);
    const double dx = std::fabs(lower.x - upper.x), dy = std::fabs(lower.y - upper.y);
    // A click without a drag gives no rectangle to fit.
    if (!(dx > 0) || !(dy > 0) || w <= 0 || h <= 0)
        return;
    const double previousZoom = zoom, previousX = centerX, previousY = centerY;
    centerX = (dx * 0.5 + std::min(lower.x, upper.x)) / w;
    centerY = (dy * 0.5 + std::min(lower.y, upper.y)) / h;
    zoom = std::min(w / dx, h / dy);
    if (!UpdateScrollSizes()) {
        zoom = previousZoom;
        centerX = previousX;
        centerY = previousY;
    }
    window_.Invalidate(nullptr, true);
    window_.UpdateNow();
}

void CFsView::CenterOnRect(tagDVT2D lower, tagDVT2D upper)
{
    int32_t w = 0, h = 0;
    doc_.GetSheetSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    const double dx = std::fabs(lower.x - upper.x), dy = std::fabs(lower.y - upper.y);
    const double previousX = centerX, previousY = centerY;
    centerX = (dx * 0.5 + std::min(lower.x, upper.x)) / w;
    centerY = (dy * 0.5 + std::min(lower.y, upper.y)) / h;
    if (!UpdateScrollSizes()) {
        centerX = previousX;
        centerY = previousY;
    }
    window_.Invalidate(nullptr, true);
    window_.UpdateNow();
}

// ------------------------------------------------------------ scroll bars

// Dragging a thumb repaints the window as it goes; the other views of the
// document follow once the thumb has travelled more than 10 units from
// where they last were brought up to date.
void CFsView::OnScroll(bool horizontal, int32_t code, int32_t thumb)
{
    ScrollTracking& tracking = horizontal ? viewApp().trackX : viewApp().trackY;
    const bool thumbMessage = code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
    const DcPoint before = window_.ScrollPosition();
    const int32_t current = horizontal ? before.x : before.y;
    if (thumbMessage && !tracking.active) {
        tracking.active = true;
        tracking.start = current;
    }
    const DcSize page = window_.PageSize(), line = window_.LineSize();
    const int64_t pageStep = horizontal ? page.cx : page.cy;
    const int64_t lineStep = horizontal ? line.cx : line.cy;
    int64_t target = current;
    switch (code) {
    case SB_LINEUP: target = current - lineStep; break;
    case SB_LINEDOWN: target = current + lineStep; break;
    case SB_PAGEUP: target = current - pageStep; break;
    case SB_PAGEDOWN: target = current + pageStep; break;
    case SB_THUMBTRACK: target = thumb; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = INT32_MAX; break;
    default: break;
    }
    const int64_t difference = target - current;
    const DcPoint limit = window_.ScrollLimit();
    DcPoint position = before;
    if (horizontal)
        position.x = static_cast<int32_t>(std::clamp<int64_t>(target, 0, std::max(0, limit.x)));
    else
        position.y = static_cast<int32_t>(std::clamp<int64_t>(target, 0, std::max(0, limit.y)));
    if (position != before)
        window_.ScrollTo(position);
    const bool moved = window_.ScrollPosition() != before;
    if (moved && std::abs(difference) > 10)
        window_.UpdateNow();

    const auto farFromStart = [&] {
        return thumbMessage && std::abs(int64_t{thumb} - tracking.start) > 10;
    };
    if (horizontal) {
        if (moved) {
            tracking.active = false;
        } else if (tracking.active && farFromStart()) {
            documentFrame().UpdateAllViews(doc_, 0, nullptr);
            tracking.start = thumb;
        }
        if (code == SB_ENDSCROLL)
            tracking.active = false;
    } else if (tracking.active) {
        if (farFromStart()) {
            documentFrame().UpdateAllViews(doc_, 0, nullptr);
            tracking.start = thumb;
        }
        if (code == SB_ENDSCROLL) {
            documentFrame().UpdateAllViews(doc_, 0, nullptr);
            tracking.active = false;
        }
    }
}

// ------------------------------------------------------------ edge scrolling

// The edge band is compared in client units on both axes, so the choice
// of direction does not change with the scroll position.
int CFsView::AutoScrollAtEdge(DcPoint& point)
{
    const DcSize client = window_.ClientSize();
    const bool insideX = point.x > kEdgeMargin && point.x < client.cx - kEdgeMargin;
    const bool insideY = point.y > kEdgeMargin && point.y < client.cy - kEdgeMargin;
    if (insideX && insideY)
        return 0;
    DcPoint logical;
    DeviceToLogical(point, logical);
    const DcPoint limit = window_.ScrollLimit();
    DcPoint position = window_.ScrollPosition();
    // Near the top or bottom edge the view moves up or down; elsewhere,
    // corners included, left or right.
    if (insideX)
        position.y = std::clamp(position.y + (point.y > kEdgeMargin ? kScrollStep : -kScrollStep),
                                0, std::max(0, limit.y));
    else
        position.x = std::clamp(position.x + (point.x > kEdgeMargin ? kScrollStep : -kScrollStep),
                                0, std::max(0, limit.x));
    window_.ScrollTo(position);
    // The same drawing point stays under the cursor.
    LogicalToDevice(logical, point);
    window_.WarpCursor(point);
    return 1;
}

// ------------------------------------------------------------ cursor and activation

bool CFsView::OnSetCursor(bool inClient)
{
    if (panning && inClient) {
        if (window_.CurrentCursor() != ViewCursor::Pan)
            window_.SetViewCursor(ViewCursor::Pan);
        return true;
    }
    DocumentOperations& operations = doc_.Operations();
    if (operations.OperationSetCursor(*this))
        return true;
    if (inClient && operations.CurrentOperation() != 0) {
        if (window_.CurrentCursor() != ViewCursor::Arrow)
            window_.SetViewCursor(ViewCursor::Arrow);
        return true;
    }
    return false;
}

void CFsView::OnActivateView(bool activate, CFsView* activated, CFsView* deactivated)
{
    DocumentOperations& operations = doc_.Operations();
    const uint32_t operation = operations.CurrentOperation();
    if (activate) {
        documentFrame().RefreshLayerCombo();
        if (operation != 0) {
            operations.UpdatePrompt(0);
        } else {
            operations.RefreshCommandBarForNoOperation();
            ui().setStatusText(kReady);
        }
    }
    if (operation == 0)
        return;
    operations.OperationViewActivate(*this, activate ? 5 : 0);
    // The move-and-resize frame is drawn in the active view only.
    if (operation == ID_EDIT_TRACKER)
        for (CFsView* view : {activated, deactivated})
            if (view) {
                view->Window().Invalidate(nullptr, true);
                view->Window().UpdateNow();
            }
}

int CFsView::OnShiftKey(uint32_t keys, int64_t state)
{
    doc_.Operations().OperationShiftKey(*this, keys, state != 0 ? 1 : 0);
    return 1;
}

void CFsView::OnAltSpace()
{
    DocumentOperations& operations = doc_.Operations();
    if (operations.CurrentOperation() == ID_EDIT_TRACKER)
        return;
    const std::unique_ptr<DeviceContext> dc = window_.ClientDC();
    OnPrepareDC(*dc);
    operations.OperationAltSpace(*this, *dc);
}

std::unique_ptr<DeviceContext> ViewWindow::ClientDC() const
{
    return std::make_unique<RecordingDC>(ScreenCaps());
}

// ------------------------------------------------------------ view commands

void CFsView::OnSelectViewerArea()
{
    const DcSize client = window_.ClientSize();
    gPoint corner1{}, corner2{};
    DeviceToImagePixels({0, 0}, corner1.x, corner1.y);
    DeviceToImagePixels({client.cx, client.cy}, corner2.x, corner2.y);
    {
        const WaitCursor wait;
        (void)doc_.ClearSelection(0);
        if (doc_.HasLayerTable())
            // A window outside the image selects nothing; the views show that.
            (void)doc_.Layer(doc_.activeLayer)
                .SelectWindow(&corner1, &corner2, doc_.rasterRemoveMode);
    }
    documentFrame().UpdateAllViews(doc_, 0, nullptr);
}

namespace {

// Root-group indices of the selected entities when every one of them is a
// text; empty otherwise.
std::vector<int32_t> selectedTextsOnly(const CKRsVtGrp& root)
{
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt* entity = root.At(i);
        if (!entity || !entity->IsSelected())
            continue;
        if (entity->GetType() != kTypeText)
            return {};
        indices.push_back(i);
    }
    return indices;
}

} // namespace

void CFsView::OnEditVectorText()
{
    CKRsVtGrp& root = *doc_.RootGroup();
    const std::vector<int32_t> indices = selectedTextsOnly(root);
    if (indices.empty())
        return;
    const std::unique_ptr<DeviceContext> dc = window_.ClientDC();
    OnPrepareDC(*dc);
    CKDrawContext ctx;
    (void)BuildDrawContext(*dc, ctx);
    ctx.dc = nullptr;
    const double scale = ctx.scaleX;
    if (!(scale > 0))
        return; // no sheet to measure on

    const bool single = indices.size() == 1;
    const auto& first = static_cast<const CKRVText&>(*root.At(indices.front()));
    const int32_t shownHeight = std::max(1, TruncToInt(first.height * scale + 0.5));
    LogFont shownFont;
    (void)MakeLogFont(first.fontIndex, shownHeight, first.dir.x, first.dir.y, shownFont);
    // A lost index gives the current text font, which keeps its own height.
    shownFont.height = -shownHeight;
    CDlgModifyText dialog(single ? first.text : std::u16string(), shownFont);
    if (dialogHost().Show(dialog) != kIdOk)
        return;
    const bool fixedHeight = textSettings().fixedSize;
    const double fixedHeightMm = textSettings().fixedSizeMm;

    DocumentChange change(doc_); // no last command
    doc_.SetModifiedFlag(1);
    // The record keeps the texts as they are and trades them back on undo:
    // it holds all it needs once open.
    UndoParam param;
    param.indices = indices;
    if (!change.Open(kUndoTextChange, param, static_cast<int32_t>(indices.size())))
        return;
    change.Close(1);

    LogFont font = dialog.font;
    if (fixedHeight)
        font.height = TruncToInt(fixedHeightMm * scale + 0.5);
    (void)dc->selectFont(font);
    const int32_t fontIndex = FindOrAddFont(font);
    const int32_t deviceHeight = std::max(1, std::abs(font.height));
    for (const int32_t index : indices) {
        auto& text = static_cast<CKRVText&>(*root.At(index));
        if (single)
            text.text = dialog.text;
        text.fontIndex = fontIndex;
        DcSize size;
        (void)text.MeasureText(*dc, deviceHeight, size); // an empty text measures 0
        text.textWidth = size.cx / scale;
        text.height = fixedHeight ? fixedHeightMm : std::abs(font.height) / scale;
    }
    if (doc_.Operations().CurrentOperation() == ID_EDIT_TRACKER)
        doc_.Operations().RefreshTracker();
    change.Commit();
}

void CFsView::OnViewGuide()
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_VIEW_GUIDE);
    const uint32_t operation = doc_.Operations().CurrentOperation();
    // The guide-line operations need their lines on the screen.
    if (operation >= kFirstGuideLineOperation && operation <= kLastGuideLineOperation)
        return;
    CKRsVtGrp& root = *doc_.RootGroup();
    root.constructionShown = root.constructionShown ? 0 : 1;
    frame.UpdateAllViews(doc_, 0, nullptr);
}

std::optional<ViewCommandState> CFsView::OnUpdateCommand(uint32_t command)
{
    const uint32_t operation = doc_.Operations().CurrentOperation();
    switch (command) {
    case CMD_SELECT_VIEWER_AREA: {
        const CFsDoc::CommandState state = doc_.OnUpdateSelectCommand(command);
        return ViewCommandState{state.enabled, state.checked};
    }
    case CMD_EDIT_VECTOR_TEXT:
        return ViewCommandState{!selectedTextsOnly(*doc_.RootGroup()).empty(),
                                operation == CMD_EDIT_VECTOR_TEXT};
    case ID_VIEW_GUIDE: {
        const CKRsVtGrp& root = *doc_.RootGroup();
        return ViewCommandState{root.constructionCount > 0,
                                operation == CMD_GUIDE_INPUT || root.constructionShown != 0};
    }
    default: return std::nullopt;
    }
}
