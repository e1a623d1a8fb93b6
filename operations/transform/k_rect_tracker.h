// The tracker of the move-and-resize operation: a rectangle tracker whose
// box lives in sheet millimetres.
//
//   CKRectTracker   the box as tracked (mm), the box it started from, the
//                   aspect ratio it keeps, the fixed corner of a resize
//                   and whether the last tracking moved the whole box
//
// AdjustRect: the dragged rectangle's width b and height a (device units
// over the view's scale in x, mm) set the box by the handle, k the aspect
// ratio:
//   corners         the opposite corner stays; width b, height b·k
//   left, right     the opposite side stays; width b, height b·k about
//                   the centre line
//   top, bottom     the opposite side stays; height a, width a / k about
//                   the centre line
//   middle          the box moves by the rectangle's top-left corner
// and the rectangle becomes the box's device rectangle again, so that it
// always lies on the device units of the millimetre box and repeated
// adjustments do not drift. A box without width (or, for the top and
// bottom, without height) has no ratio to keep: it moves but does not
// resize.
//
// While tracking, the selection is drawn as a ghost moved and scaled with
// the rectangle through the document's drawing transform.
#pragma once

#include <cstdint>

#include "geometry/dvt2d.h"
#include "operations/transform/rect_tracker.h"

class CFsView;

class CKRectTracker : public CRectTracker {
public:
    CKRectTracker() : CRectTracker({}, dottedLine | resizeOutside) {}

    // The view it tracks in and the selection's box it starts from.
    void Start(CFsView* trackView, const DBox& selection);
    // The box as tracked becomes the selection's box again.
    void Reset(const DBox& selection);
    // The rectangle of the box in the view's device units.
    void PlaceOnView();

    // Paints the rectangle and its handles with the program's resources.
    void Draw(DeviceContext& dc) const;

    CFsView* view = nullptr;
    double aspectRatio = 0; // height / width of the starting box; 0 without width
    int32_t moving = 0;     // the last tracking moved the whole box
    tagDVT2D anchor{};      // the fixed point of the last resize, mm
    DBox start{};           // the selection's box when tracking began
    DBox box{};             // the box as tracked

protected:
    void AdjustRect(int handle, DcRect& rect) override;
    void DrawTrackerRect(const DcRect& rect, DeviceContext& dc, bool erasing) override;

private:
    double ghostScale_ = 1; // the ghost's scale as last drawn
    DcRect lastDrawn_{};    // the rectangle the last ghost was drawn for
};
