// A rectangle with handles that the mouse moves and resizes: what the
// move-and-resize operation needs of a rectangle tracker, headless.
//
//   CRectTracker   the rectangle (device units), its style, hit test and
//                  handles; tracking fed by the view's press, move and
//                  release instead of a modal loop; the virtual steps a
//                  derived tracker adjusts (AdjustRect, DrawTrackerRect,
//                  OnChangedRect, GetHandleMask, GetHandleSize)
//
// Handles: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 top,
// 5 right, 6 bottom, 7 left, 8 the middle (a move); -1 nothing. A handle
// is a square of the handle size on the rectangle's outside (style
// resizeOutside) or inside; the edge handles show only where the side is
// longer than three handles.
//
// Tracking: BeginTrack at a press on a handle (or, for a rubber band,
// anywhere) remembers the rectangle; every TrackTo moves the edges the
// handle holds by the mouse's travel, lets AdjustRect correct the result
// and, when it changed, erases the old band and draws the new one through
// DrawTrackerRect (a reversible mix mode, so the second drawing erases);
// EndTrack erases the band, normalises the rectangle and tells whether it
// differs from the one tracking began with. CancelTrack puts it back.
#pragma once

#include <cstdint>

#include "platform/dc.h"

class CRectTracker {
public:
    enum Style : uint32_t {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum Hit : int {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };
    static constexpr int32_t kHandleSize = 4;

    CRectTracker() = default;
    CRectTracker(const DcRect& rect, uint32_t style) : rect_(rect), style_(style) {}
    virtual ~CRectTracker() = default;
    CRectTracker(const CRectTracker&) = delete;
    CRectTracker& operator=(const CRectTracker&) = delete;

    const DcRect& Rect() const { return rect_; }
    void SetRect(const DcRect& rect) { rect_ = rect; }
    uint32_t GetStyle() const { return style_; }
    void SetStyle(uint32_t style) { style_ = style; }

    // The handle or the middle under a point, or hitNothing; a line style
    // widens the middle by its outline.
    int HitTest(DcPoint point) const;
    // The normalised rectangle grown by the outside handles.
    DcRect GetTrueRect() const;
    // The square of handle `handle` (0 … 7) of the normalised rectangle.
    DcRect GetHandleRect(int handle) const;

    // Bit i: handle i is shown and hit.
    virtual uint32_t GetHandleMask() const;
    virtual int32_t GetHandleSize() const { return kHandleSize; }

    // --- Tracking -----------------------------------------------------------
    // A press at `point` on `handle` (HitTest's answer; hitNothing tracks a
    // rubber band from the point, as a resize of its bottom-right corner).
    // False for a handle that is neither.
    bool BeginTrack(int handle, DcPoint point, DeviceContext* dc);
    // A move with the button down.
    void TrackTo(DcPoint point, DeviceContext* dc);
    // The release: true when the rectangle differs from the one tracking
    // began with. The band is erased and the rectangle normalised.
    bool EndTrack(DcPoint point, DeviceContext* dc);
    // Puts the rectangle back as it was when tracking began.
    void CancelTrack(DeviceContext* dc);
    bool IsTracking() const { return tracking_; }
    int TrackedHandle() const { return handle_; }
    // Whether the mouse travelled at all since BeginTrack.
    bool Dragged() const { return dragged_; }

protected:
    // Draws the band of `rect` (device units); `erasing` tells that it
    // takes away the band drawn last. A dotted outline in NotXorPen.
    virtual void DrawTrackerRect(const DcRect& rect, DeviceContext& dc, bool erasing);
    // Corrects the rectangle that tracking of `handle` gives.
    virtual void AdjustRect(int handle, DcRect& rect);
    virtual void OnChangedRect(const DcRect& old) { (void)old; }

    DcRect rect_{};
    uint32_t style_ = 0;

private:
    bool tracking_ = false;
    bool dragged_ = false;
    bool drawn_ = false; // a band is on the screen
    int handle_ = hitNothing;
    DcRect start_{};    // the rectangle tracking began with
    DcPoint pressed_{}; // where the press came
    DcRect band_{};     // the band on the screen
};
