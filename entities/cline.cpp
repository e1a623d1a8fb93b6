// Construction line (type 101): a guide through two points. It has no line
// type or width, takes its colour from the settings, is counted and drawn
// apart by the group and never mirrors.
#include "entities/cline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "entities/draw/draw_context.h"
#include "entities/draw/draw_text.h"
#include "entities/draw/line_types.h"
#include "entities/grips.h"
#include "entities/hit_test.h"
#include "entities/pick_helpers.h"
#include "entities/record_io.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/boxes.h"
#include "geometry/corners.h"
#include "geometry/ellipse_feet.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/pick_tolerance.h"
#include "geometry/point_search.h"
#include "geometry/segment_intersections.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

int CKRVCline::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.Point(first);
    w.Point(second);
    return w.Ok();
}

int CKRVCline::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    r.U32(status);
    r.Point(first);
    r.Point(second);
    return r.Ok();
}

std::unique_ptr<CKRsVt> CKRVCline::Clone() const
{
    auto copy = std::make_unique<CKRVCline>();
    CopyCommonTo(*copy);
    static_cast<tagRVCLINE&>(*copy) = *this;
    return copy;
}

int CKRVCline::GetBoundingBox(DBox& box) const
{
    const tagDVT2D pts[2] = {first, second};
    CalcPointsBox(2, pts, box);
    return 1;
}

int CKRVCline::GetKeyPoints(tagDVT2D* points) const
{
    if (points) {
        points[0] = first;
        points[1] = second;
    }
    return 2;
}

int CKRVCline::ProjectPoint(tagDVT2D p, tagDVT2D& foot) const
{
    return ProjectPointOnLine(p, first, second, foot);
}

int CKRVCline::Draw(CKDrawContext& ctx)
{
    // Construction lines keep their own colour and dash-dot look whatever
    // the pass or the caller's pen.
    if (!ctx.dc)
        return 1;
    const Color index = IsSelected()
                            ? Options().PenColorTable[kEntrySelectionIndex]
                            : static_cast<Color>(Options().DrawColors.constructionColorIndex);
    const Color color = index < static_cast<Color>(kPenColorEntries)
                            ? Options().PenColorTable[index]
                            : Options().PenColorTable[0];
    const Pen previous = ctx.dc->selectPen(Pen{PenStyle::DashDot, 0, color});
    const DcPoint p1 = ctx.ToDevice(first), p2 = ctx.ToDevice(second);
    ctx.dc->moveTo(p1.x, p1.y);
    ctx.dc->lineTo(p2.x, p2.y);
    ctx.dc->selectPen(previous);
    // The next entity that wants another pen must make one.
    ctx.PenState = {color, static_cast<int32_t>(PenStyle::DashDot), 0};
    return 1;
}

int CKRVCline::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, 0.5 * (first + second));
    Add(grips, first, 1, 1);
    Add(grips, second, 1, 2);
    return 3;
}

int CKRVCline::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    return MoveSegmentGrip(*this, first, second, p, n);
}

// Construction line: a little farther than it is, so that a drawn line
// through the same point wins the pick.

int CKRVCline::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsInPickBox(*this, p, tolerance))
        return 0;
    if (!PointSegmentDistance2(p, first, second, dist2))
        return 0;
    dist2 *= 1.1;
    part = 0;
    return 1;
}

int CKRVCline::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                            double& dist2) const
{
    return NearestOnSegment(this, first, second, p, entity, nearest, dist2);
}

int CKRVCline::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                               double& dist2) const
{
    return NearerEnd(this, first, second, p, entity, nearest, dist2);
}

int CKRVCline::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    return SegmentsMeet(p, q, first, second);
}
