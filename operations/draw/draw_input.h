// What the drawing operations share beyond the operation base.
//
//   GetPolylineCloseMode   the command bar's open/closed list (option 103)
//   kOpenClosedList, kFinishButton   the option controls of the point lists
//   FixMovingPoint, DragMovingPoint  the point lists of the polyline, the
//                          parallel lines, the cloud and the free curve: the
//                          fixed points, then one point following the cursor
//   ClosesAtStart          a click on the first point that closes the shape
//   NearestElement         the element nearest to a point, anywhere
//   DrawsBand, HighlightElement   the rubber band's device and an element
//                          drawn in exclusive-or
//   ReadKeyInAngle         the command line as an angle in degrees
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/dvt2d.h"
#include "platform/dc.h"

class CFsDoc;
class CFsView;
struct CKDrawContext;
class CKRsVt;
class DeviceContext;
class VCKOperate;

inline constexpr int32_t kOpenClosedList = 103;
inline constexpr int32_t kFinishButton = 112;

// The selection of the open/closed list: 0 open ("開"), 1 closed ("閉"),
// -1 when the command bar does not show the list. A shape is closed for
// every value but 0.
int32_t GetPolylineCloseMode();

// Both take the point turned about the last fixed point onto the angle step
// while Ctrl is held, and need a list of at least two points.
// The moving point fixed at `p` and a new moving point behind it; false,
// with the list unchanged, when the point falls on the last fixed point.
bool FixMovingPoint(std::vector<tagDVT2D>& points, uint32_t flags, tagDVT2D p);
// Whether `p`, stepped as FixMovingPoint would fix it, falls on the first
// point while at least three points are fixed: the click that closes the
// shape, taken instead of fixing the start a second time.
bool ClosesAtStart(const std::vector<tagDVT2D>& points, uint32_t flags, tagDVT2D p);
// The moving point onto `p`; with Ctrl the mouse cursor follows it.
void DragMovingPoint(std::vector<tagDVT2D>& points, uint32_t flags, tagDVT2D p, CFsView* view,
                     DcPoint cursor);

// The element nearest to `p` and its nearest point; null when none. No
// distance limit: construction lines only while the guide lines are shown,
// other entities only on visible layers, the first of equals.
const CKRsVt* NearestElement(const CFsDoc& doc, tagDVT2D p, tagDVT2D& nearest);
// The band goes onto screens only, never onto paper.
bool DrawsBand(const CKDrawContext& ctx);
void HighlightElement(const VCKOperate& op, DeviceContext& dc, const CKRsVt& element);
// The command line as an angle in degrees, an expression within −360 … 360:
// 0, or the code the command bar's error tip shows for it (99 without a
// main frame, 1 an empty line, 2 no number, 5 out of range).
int ReadKeyInAngle(double& degrees);
