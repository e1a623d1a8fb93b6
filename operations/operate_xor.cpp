// The operations' ghosts in sheet coordinates: segments, rectangles and
// crosses of the rubber band, and entity outlines, mapped through the
// view's transform (device = page origin + T(scale × sheet + 0.5)) and
// drawn by the primitives of xor_draw.h. Outlines are the cheapest figure
// of each kind: texts, dimensions and sketches reduce to boxes, ellipses
// to 5° chords, so a ghost can be drawn twice on every mouse move.
#include <algorithm>
#include <utility>
#include <vector>

#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/operate.h"
#include "operations/xor_draw.h"

namespace {

// An outline drawn a second time beside the first sits this many pixels
// right and down.
constexpr int32_t kOffsetPixels = 2;

// The colour of a pen number; numbers beyond the pens take the colour of
// the index entry kept for them.
Color penColor(int32_t pen)
{
    const auto& table = Options().PenColorTable;
    if (pen < 0 || pen >= kPenCount)
        pen = static_cast<int32_t>(table[kEntryDefaultIndex]);
    if (pen < 0 || pen >= kPenCount)
        pen = 0;
    return table[static_cast<size_t>(pen)];
}

DcPoint shifted(DcPoint p, int32_t d)
{
    return {p.x + d, p.y + d};
}

tagDVT2D toDouble(DcPoint p)
{
    return {double(p.x), double(p.y)};
}

} // namespace

void VCKOperate::DrawXorLine(DeviceContext& dc, tagDVT2D p, tagDVT2D q) const
{
    if (!view_)
        return;
    const CKDrawContext& ctx = view_->Context();
    DrawLineRop(dc, ctx.ToDevice(p), ctx.ToDevice(q), Rop2::NotXorPen, RubberBandPen());
}

void VCKOperate::DrawXorRect(DeviceContext& dc, tagDVT2D p, tagDVT2D q) const
{
    if (!view_)
        return;
    const CKDrawContext& ctx = view_->Context();
    DrawRectRop(dc, ctx.ToDevice(p), ctx.ToDevice(q), Rop2::NotXorPen, RubberBandPen());
}

void VCKOperate::DrawXorCross(DeviceContext& dc, tagDVT2D p) const
{
    if (!view_)
        return;
    const DcPoint c = view_->Context().ToDevice(p);
    // The end pixel is not drawn: 9 pixels a diagonal.
    DrawLineRop(dc, {c.x - 4, c.y - 4}, {c.x + 5, c.y + 5}, Rop2::NotXorPen, GripPen());
    DrawLineRop(dc, {c.x + 4, c.y - 4}, {c.x - 5, c.y + 5}, Rop2::NotXorPen, GripPen());
}

void VCKOperate::DrawXorEntity(DeviceContext& dc, CKRsVt& entity, int32_t colour, int offset) const
{
    if (!view_)
        return;
    // Over the background b a pen of colour b ^ c shows c and vanishes when
    // drawn again.
    const Color background = Options().PenColorTable[kEntryBackground];
    Pen pen;
    if (entity.GetType() == kTypeCline)
        pen = {PenStyle::DashDot, 1,
               background ^ penColor(Options().DrawColors.constructionColorIndex)};
    else
        pen = Pen::solid(background ^ penColor(colour < 0 ? entity.pen : colour), 1);
    DrawEntityOutline(dc, entity, Rop2::XorPen, &pen, offset);
}

void VCKOperate::DrawEntityOutline(DeviceContext& dc, CKRsVt& entity, Rop2 rop, const Pen* pen,
                                   int offset) const
{
    if (!view_)
        return;
    const CKDrawContext& ctx = view_->Context();
    const Pen& usePen = pen ? *pen : RubberBandPen();
    const int32_t d = offset != 0 ? kOffsetPixels : 0;
    const auto device = [&](tagDVT2D p) { return shifted(ctx.ToDevice(p), d); };
    const auto boxOutline = [&](const DBox& box, int32_t shift) {
        if (box.minX > box.maxX || box.minY > box.maxY)
            return;
        DrawRectRop(dc, shifted(ctx.ToDevice({box.minX, box.minY}), shift),
                    shifted(ctx.ToDevice({box.maxX, box.maxY}), shift), rop, usePen);
    };
    // Radii scale with x for both axes.
    const auto radius = [&](double r) { return double(TruncToInt(ctx.scaleX * r + 0.5)); };

    switch (entity.GetType()) {
    case kTypeLine: {
        const auto& line = static_cast<const CKRVLine&>(entity);
        DrawLineRop(dc, device(line.start), device(line.end), rop, usePen);
        break;
    }
    case kTypeCline: {
        const auto& line = static_cast<const CKRVCline&>(entity);
        DrawLineRop(dc, device(line.first), device(line.second), rop, usePen);
        break;
    }
    case kTypeArc: {
        // The device arc runs counter-clockwise on the screen, as a clear
        // direction flag does from the start.
        const auto& arc = static_cast<const CKRVArc&>(entity);
        const DcRect r = ctx.CircleSquare(arc.centre, arc.radius);
        DcPoint from = device(arc.start), to = device(arc.end);
        if (arc.direction != 0)
            std::swap(from, to);
        const Pen old = dc.selectPen(usePen);
        const Rop2 oldRop = dc.setRop2(rop);
        (void)dc.arc(r.left + d, r.top + d, r.right + d, r.bottom + d, from.x, from.y, to.x, to.y);
        (void)dc.setRop2(oldRop);
        (void)dc.selectPen(old);
        break;
    }
    case kTypeCircle: {
        const auto& circle = static_cast<const CKRVCircle&>(entity);
        const DcRect r = ctx.CircleSquare(circle.centre, circle.radius);
        const int32_t midY = (r.top + r.bottom) / 2 + d;
        const Pen old = dc.selectPen(usePen);
        const Rop2 oldRop = dc.setRop2(rop);
        (void)dc.arc(r.left + d, r.top + d, r.right + d, r.bottom + d, r.right + d, midY,
                     r.right + d, midY);
        (void)dc.setRop2(oldRop);
        (void)dc.selectPen(old);
        break;
    }
    case kTypeText: {
        DBox box = DBox::Empty();
        (void)entity.GetBoundingBox(box);
        boxOutline(box, d);
        break;
    }
    case kTypePolyLine: {
        const auto& polyline = static_cast<const CKRVPolyLine&>(entity);
        const size_t n = polyline.vertices.size();
        for (size_t i = 0; i + 1 < n; ++i)
            DrawLineRop(dc, device(polyline.vertices[i]), device(polyline.vertices[i + 1]), rop,
                        usePen);
        if (polyline.open == 0 && n > 1)
            DrawLineRop(dc, device(polyline.vertices[n - 1]), device(polyline.vertices[0]), rop,
                        usePen);
        break;
    }
    case kTypeOval: {
        const auto& oval = static_cast<const CKRVOval&>(entity);
        const tagDVT2D c = toDouble(device(oval.centre));
        const double rx = radius(oval.a), ry = radius(oval.b);
        const tagDVT2D axisEnd{c.x + rx, c.y};
        DrawEllipseArcRop(dc, c, axisEnd, axisEnd, rx, ry, oval.rot, rop, usePen);
        break;
    }
    case kTypeEarc: {
        // Chords run through increasing eccentric angles, as a set
        // direction flag does from the start.
        const auto& earc = static_cast<const CKRVEarc&>(entity);
        tagDVT2D from = toDouble(device(earc.start)), to = toDouble(device(earc.end));
        if (earc.direction == 0)
            std::swap(from, to);
        DrawEllipseArcRop(dc, toDouble(device(earc.centre)), from, to, radius(earc.a),
                          radius(earc.b), earc.rot, rop, usePen);
        break;
    }
    case kTypeNurbs: {
        const auto& curve = static_cast<const CKRVNurbs&>(entity);
        const size_t n =
            std::min(curve.fitPoints.size(), static_cast<size_t>(std::max(curve.fitCount, 0)));
        CKTVt2Ds samples;
        if (n > 2) {
            // Through its own points, as the curve is rebuilt when edited.
            CKRVPolyLine through;
            through.vertices.assign(curve.fitPoints.begin(), curve.fitPoints.begin() + n);
            through.open = curve.IsClosed() ? 0 : 1;
            CKRVNurbs rebuilt;
            (void)rebuilt.SetFromPolyLine(through);
            (void)rebuilt.Tessellate(samples, 0);
        } else if (n == 0) {
            (void)curve.Tessellate(samples, 0);
        } else if (n == 2) {
            DrawLineRop(dc, device(curve.fitPoints[0]), device(curve.fitPoints[1]), rop, usePen);
            break;
        }
        std::vector<DcPoint> points;
        points.reserve(static_cast<size_t>(samples.GetSize()));
        for (int64_t i = 0; i < samples.GetSize(); ++i)
            points.push_back(device(samples[i]));
        DrawPolylineRop(dc, points, rop, usePen);
        break;
    }
    case kTypeDimLinear:
    case kTypeDimDiameter:
    case kTypeDimRadius:
    case kTypeDimAngular: {
        DBox box = DBox::Empty();
        entity.GetExtent(&box, document_ ? document_->RootGroup() : nullptr);
        boxOutline(box, offset != 0 ? kOffsetPixels : -1);
        break;
    }
    case kTypePenSketch: {
        const auto& sketch = static_cast<const CKRVPenSketch&>(entity);
        DBox box = DBox::Empty();
        (void)sketch.GetBoundingBox(box); // its strokes and half its pen
        boxOutline(box, sketch.deviceWidth);
        break;
    }
    default: break;
    }
}
