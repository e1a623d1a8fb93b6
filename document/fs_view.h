// The scrolling view of one document: the display transform that maps the
// sheet (millimetres, origin at its top-left, y down) to a device context,
// the drawing on the screen and on printers (raster printers in bands),
// the update hints, the scroll sizes, and the mouse, wheel and key input
// that zooms, pans and reaches the operations.
//
//   ViewWindow           what the window gives the view: client size,
//                        scroll position and sizes, invalidation, the
//                        screen's capabilities, cursors and messages
//   RecordingViewWindow  a headless window that records what it is told
//   CFsView              the view (fs_view.cpp; input in fs_view_mouse.cpp)
//   viewApp              flags shared by every view
//   DrawRectOutline      a rectangle's outline as one closed polyline
//   PrintBandHeight      rows per band of the raster printing
//
// Logical units are device pixels shifted by the scroll position (the
// window prepares every context with the viewport origin at minus the
// scroll position), so the sheet rectangle, held in logical units, does
// not move when the view scrolls. Zoom 1.0 fits the whole sheet into the
// client area; the centre fractions place a point of the scroll area,
// as a fraction of the virtual size, at the window's centre.
//
// Builds without a display; the Qt face is app/fs_view_widget.h.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entities/draw/draw_context.h"
#include "geometry/dvt2d.h"
#include "platform/dc.h"
#include "resources/command_ids.h"

class CFsDoc;
class CKRsVt;

inline constexpr uint32_t kMessageCannotZoomFurther = 50200;
inline constexpr char16_t kCannotZoomFurther[] = u"これ以上、ウィンドウを拡大できません";

// The guide-line operations, which the guide display leaves alone.
inline constexpr uint32_t kFirstGuideLineOperation = 33661;
inline constexpr uint32_t kLastGuideLineOperation = 33699;

// Scroll-bar request codes.
enum ScrollCode : int32_t {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// The cursors the view sets in its client area.
enum class ViewCursor {
    Default,  // the window class's arrow, or what the system shows
    Pan,      // while the middle button pans
    Arrow,    // the document's arrow while an operation runs
    Resource, // the cursor resource an operation asked for
};

// Enable and check state of a view command.
struct ViewCommandState {
    bool enabled = false;
    bool checked = false;
    friend bool operator==(const ViewCommandState&, const ViewCommandState&) = default;
};

// Update hints.
enum ViewHint : int {
    HINT_BOX = 1,    // the object is a box in mm
    HINT_ENTITY = 2, // the object is an entity
    HINT_PAINT_NOW = 0x20,
};

class ViewWindow {
public:
    virtual ~ViewWindow() = default;

    virtual DcSize ClientSize() const = 0;
    virtual DcPoint ScrollPosition() const = 0;
    // A total of 0 in a direction turns scrolling off there.
    virtual void SetScrollSizes(DcSize total, DcSize page, DcSize line) = 0;
    virtual DcSize PageSize() const = 0;
    virtual DcSize LineSize() const = 0;
    // The largest scroll position in each direction (0 without scrolling).
    virtual DcPoint ScrollLimit() const = 0;
    // Kept within 0 … ScrollLimit by the window.
    virtual void ScrollTo(DcPoint position) = 0;
    // Whether the window scrolls in that direction at all.
    virtual bool HasScrollBar(bool horizontal) const = 0;

    // Device units; null invalidates the whole client area.
    virtual void Invalidate(const DcRect* rect, bool erase) = 0;
    // Paints what is invalid now.
    virtual void UpdateNow() = 0;

    // The screen the window shows on (logical pixels per inch among them)
    // and the window's DPI.
    virtual DeviceCaps ScreenCaps() const = 0;
    virtual int32_t WindowDpi() const = 0;
    virtual DcPoint ScreenToClient(DcPoint screen) const = 0;
    // Wheel lines per notch; -1 scrolls by pages.
    virtual int32_t WheelScrollLines() const = 0;

    virtual void SetPanCursor(bool on) = 0;
    // The cursor shown over the client area, and setting it.
    virtual ViewCursor CurrentCursor() const = 0;
    virtual void SetViewCursor(ViewCursor cursor) = 0;
    // An operation's cursor resource (operations/operate.h names them); a
    // window without a shape for it shows the arrow.
    virtual void SetCursorResource(int32_t resource) = 0;
    // Moves the mouse cursor to a client point.
    virtual void WarpCursor(DcPoint client) = 0;
    // A stop message; `id` names it.
    virtual void ShowStopMessage(uint32_t id, std::u16string_view text) = 0;
    // Opens context menu `menu` at a client point, headed by `repeat` (0
    // none) with its short name; the chosen command goes through the
    // program's command routing.
    virtual void ShowContextMenu(int32_t menu, uint32_t repeat, std::u16string_view repeatText,
                                 DcPoint client) = 0;
    // A context on the client area for measuring and for the operations'
    // immediate drawing; not yet prepared. Headless: one that records.
    virtual std::unique_ptr<DeviceContext> ClientDC() const;
};

class RecordingViewWindow : public ViewWindow {
public:
    struct Invalidation {
        std::optional<DcRect> rect; // none: the whole client area
        bool erase = false;
    };
    DcSize client{400, 300};
    DcPoint scroll;
    DcSize total, page, line;
    DeviceCaps screen = DeviceCaps::forPixels(1280, 1024);
    int32_t dpi = 96;
    DcPoint screenOrigin; // the client area's top-left on the screen
    int32_t wheelLines = 3;
    bool panCursor = false;
    ViewCursor cursor = ViewCursor::Default;
    int32_t cursorResource = 0; // the last one set
    int cursorChanges = 0;
    std::vector<DcPoint> warps;
    std::vector<Invalidation> invalidations;
    int updates = 0;
    std::vector<uint32_t> messages;

    DcSize ClientSize() const override { return client; }
    DcPoint ScrollPosition() const override { return scroll; }
    void SetScrollSizes(DcSize t, DcSize p, DcSize l) override;
    DcSize PageSize() const override { return page; }
    DcSize LineSize() const override { return line; }
    DcPoint ScrollLimit() const override;
    void ScrollTo(DcPoint position) override;
    bool HasScrollBar(bool horizontal) const override
    {
        return horizontal ? total.cx > 0 : total.cy > 0;
    }
    void Invalidate(const DcRect* rect, bool erase) override;
    void UpdateNow() override { ++updates; }
    DeviceCaps ScreenCaps() const override { return screen; }
    int32_t WindowDpi() const override { return dpi; }
    DcPoint ScreenToClient(DcPoint p) const override
    {
        return {p.x - screenOrigin.x, p.y - screenOrigin.y};
    }
    int32_t WheelScrollLines() const override { return wheelLines; }
    void SetPanCursor(bool on) override
    {
        panCursor = on;
        SetViewCursor(on ? ViewCursor::Pan : ViewCursor::Default);
    }
    ViewCursor CurrentCursor() const override { return cursor; }
    void SetViewCursor(ViewCursor c) override
    {
        cursor = c;
        ++cursorChanges;
    }
    void SetCursorResource(int32_t resource) override
    {
        cursor = ViewCursor::Resource;
        cursorResource = resource;
        ++cursorChanges;
    }
    void WarpCursor(DcPoint p) override { warps.push_back(p); }
    void ShowStopMessage(uint32_t id, std::u16string_view) override { messages.push_back(id); }
    struct ContextMenu {
        int32_t menu;
        uint32_t repeat;
        std::u16string repeatText;
        DcPoint client;
    };
    std::vector<ContextMenu> contextMenus;
    void ShowContextMenu(int32_t menu, uint32_t repeat, std::u16string_view repeatText,
                         DcPoint at) override
    {
        contextMenus.push_back({menu, repeat, std::u16string(repeatText), at});
    }
};

// A scroll bar's thumb drag: where it started, one per direction for the
// whole application.
struct ScrollTracking {
    bool active = false;
    int32_t start = 0;
};

// Flags shared by every view.
struct ViewApp {
    bool drawing = false;     // a drawing runs; paints arriving meanwhile are dropped
    bool previewOpen = false; // a print preview is open
    bool actualSize = false;  // printing at 1:1 millimetres
    // Where the actual-size preview left the drawing on the paper (mm):
    // the print started from it prints there, then they are 0 again.
    double savedPrintOffsetX = 0;
    double savedPrintOffsetY = 0;
    ScrollTracking trackX, trackY;
};
ViewApp& viewApp();

// Mouse key state of an event.
enum MouseKeys : uint32_t {
    MK_LEFT = 0x01,
    MK_RIGHT = 0x02,
    MK_SHIFT = 0x04,
    MK_CONTROL = 0x08,
    MK_MIDDLE = 0x10,
};

enum class ViewMouse {
    LeftDown,
    LeftUp,
    LeftDoubleClick,
    RightDown,
    RightUp,
    RightDoubleClick,
    Move,
    MiddleDown,
    MiddleUp,
};

// One mouse message; the point in client device units.
struct ViewMouseEvent {
    ViewMouse kind = ViewMouse::Move;
    uint32_t keys = 0; // MouseKeys
    DcPoint point;
};

// One wheel message; the point in screen coordinates, 120 per notch.
struct ViewWheelEvent {
    int32_t delta = 0;
    uint32_t keys = 0;
    DcPoint screenPoint;
};

enum class ViewKey { Up, Down, Left, Right, PageUp, PageDown, Home, Enter, Other };

struct ViewKeyEvent {
    ViewKey key = ViewKey::Other;
    bool control = false;
};

// Rows per band when a w × h device page prints on a raster printer: the
// whole height up to 5,592,400 pixels, else as many rows as fit 699,050
// bytes of 1-bit rows, and never fewer than one. 0 for an empty page.
int32_t PrintBandHeight(int32_t width, int32_t height);

// The closed outline left-top, right-top, right-bottom, left-bottom with
// the selected pen.
void DrawRectOutline(DeviceContext& dc, const DcRect& rect);

class CFsView {
public:
    CFsView(CFsDoc& doc, ViewWindow& window);
    ~CFsView();
    CFsView(const CFsView&) = delete;
    CFsView& operator=(const CFsView&) = delete;

    CFsDoc& Document() const { return doc_; }
    ViewWindow& Window() const { return window_; }

    // --- Display transform (fs_view.cpp) --------------------------------
    // Fills `ctx` for `dc` (screen or printer) and returns the image pixels
    // per device unit in x.
    double BuildDrawContext(DeviceContext& dc, CKDrawContext& ctx);
    // Sets the viewport origin of a screen context at minus the scroll
    // position; printers are left alone.
    void OnPrepareDC(DeviceContext& dc) const;
    void DrawingToDevice(tagDVT2D p, DcPoint& out) const;
    void DeviceToDrawing(DcPoint p, tagDVT2D& out) const;
    void LogicalToDevice(DcPoint p, DcPoint& out) const;
    void DeviceToLogical(DcPoint p, DcPoint& out) const;
    void DeviceToImagePixels(DcPoint p, double& x, double& y) const;
    void DrawingRectToDevice(double x0, double y0, double x1, double y1, DcRect& out) const;
    // The part of the sheet in the window, mm; 1 when the whole sheet fits.
    int GetVisibleArea(const CKDrawContext& ctx, double& x0, double& y0, double& x1, double& y1);
    // 1 on success; 0 for a sheet under 2 device units or beyond the
    // 32-bit range (the latter says so).
    [[nodiscard]] int UpdateScrollSizes();
    // Invalidates what the hint names: `box` in mm with HINT_BOX, the
    // entity's box with HINT_ENTITY; the whole window without an object.
    void OnUpdate(int hint, const DBox* box, const CKRsVt* entity = nullptr);
    void OnInitialUpdate();
    void OnDraw(DeviceContext& dc);
    // Redraws the document inside `dc`'s clip box with the select
    // operation's feedback over it, without flicker: both are drawn off
    // the screen and copied in one transfer. `dc` is prepared as for
    // OnDraw. Returns 1.
    int DrawSelectFeedback(DeviceContext& dc);

    // --- Input and view commands (fs_view_mouse.cpp) ---------------------
    void OnMouse(const ViewMouseEvent& e);
    // 1 when the wheel was taken.
    int OnMouseWheel(const ViewWheelEvent& e);
    void OnKey(const ViewKeyEvent& e);
    // The view's commands; false for others.
    bool OnCommand(uint32_t command);
    void OnZoomReset();
    void OnZoomAll();
    void OnZoomIn();
    void OnZoomOut();
    // Corners in mm, lower first; an empty rectangle changes nothing.
    void ZoomToRect(tagDVT2D lower, tagDVT2D upper);
    void CenterOnRect(tagDVT2D lower, tagDVT2D upper);
    // Eight device pixels in mm at the view's zoom, which its mouse input
    // carries; the default without a sheet.
    double PickTolerance() const;
    // A scroll-bar request (ScrollCode); `thumb` is the thumb's position
    // for the thumb codes.
    void OnScroll(bool horizontal, int32_t code, int32_t thumb);
    // For an operation dragging `point` (client units) near the window's
    // edge: scrolls 32 units one way, moves the point and the mouse cursor
    // with the drawing and returns 1; 0 well inside the window.
    int AutoScrollAtEdge(DcPoint& point);
    // The cursor over the view; true when it was set here or by the
    // operation, false for the window's own.
    bool OnSetCursor(bool inClient);
    // `activate` for the view that becomes active; the other one is told
    // too (either may be null).
    void OnActivateView(bool activate, CFsView* activated, CFsView* deactivated);
    // Shift went down or up: the current operation is told; returns 1.
    int OnShiftKey(uint32_t keys, int64_t state);
    void OnSelectViewerArea();
    void OnEditVectorText();
    void OnViewGuide();
    void OnAltSpace();
    // The enable and check rule of a view command; none for others.
    std::optional<ViewCommandState> OnUpdateCommand(uint32_t command);

    // --- State ---------------------------------------------------------------
    double zoom = 1.0;
    double centerX = 0.5; // fractions of the virtual size
    double centerY = 0.5;
    double virtualWidth = 0; // device units; 0 until first set
    double virtualHeight = 0;
    int32_t wholeSheetVisible = 0;
    double visible[4] = {}; // mm: x0, y0, x1, y1
    DcPoint wheelPoint;     // screen coordinates
    int32_t zoomAboutPoint = 0;
    int32_t wheelBlocked = 0; // 1: the wheel does nothing anywhere in the frame
    int32_t panning = 0;
    DcPoint lastMouse;
    int32_t screenResX = 0; // logical pixels per inch at the last screen build
    int32_t screenResY = 0;
    int32_t preview = 0;
    double printerRatioY = 1.0; // the context holds the ratio in x
    double printOffsetX = 0;    // mm the sheet moves on the paper
    double printOffsetY = 0;
    double imagePixelsPerDeviceX = 1;
    double imagePixelsPerDeviceY = 1;
    const CKDrawContext& Context() const { return ctx_; }

    // What the last select feedback redraw worked on, and the document
    // image it keeps between redraws. Rectangles are in logical units,
    // their mm forms measured from the sheet's top-left.
    struct FeedbackBuffer {
        DcRect client;
        DcRect update; // the clip box grown by 1, within the client area
        DBox clientMm;
        DBox updateMm;
        DBox limitsMm; // -32000 … 32000 logical units
        DcSize bitmapSize;
        // The document image, client size; replaced when that changes.
        std::unique_ptr<DeviceContext> bitmap;
    };
    const FeedbackBuffer& Feedback() const { return feedback_; }

private:
    void drawDirect(DeviceContext& dc);
    void printInBands(DeviceContext& dc);
    void zoomStep(uint32_t command, bool in);
    void panWithMiddleButton(DcPoint p);
    void scrollBy(int32_t dx, int32_t dy);
    // The document on the background inside `update`, as the select
    // feedback redraw shows it.
    void paintFeedbackImage(DeviceContext& dc, const DcRect& update);
    // The select operation's feedback into `dc` at pass 3; other
    // operations draw none.
    void drawOperationFeedback(DeviceContext& dc);

    CFsDoc& doc_;
    ViewWindow& window_;
    CKDrawContext ctx_;
    DrawView drawView_;
    DrawView printView_; // what printing reads of the view: the whole page
    FeedbackBuffer feedback_;
};
