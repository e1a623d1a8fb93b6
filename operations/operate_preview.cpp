// The move and copy preview: the selection's copies and their ghosts.
//
//   ClonePreviewCopies     one copy per selected entity, in group order
//   ClearPreviewCopies     the copies go; none left
//   PreviewTransformPoint  a point turned in the current command's sense
//   DrawPreviewEntity      one entity's ghost under the transform in progress
//   EllipseArcPoints       an elliptic arc's points at 5° steps
//   EllipseArcBounds       an elliptic arc's bounding box
//
// A pen sketch is shown by lines, one per pair of consecutive points of
// each stroke: its strokes cannot follow a transform as one entity does.
//
// The ghost maps every defining point by translate, scale about q, turn
// about q, mirror in the axis through q; radii scale, the arc and the
// elliptic arc exchange their ends under the mirror. Texts and dimensions
// show their text box; a dimension also draws its parts from a clone
// transformed by its own methods. Ghosts are drawn with NotXorPen, so a
// second pass takes them away.
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/dimensions/dimension.h"
#include "entities/draw/draw_context.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "operations/operate.h"
#include "operations/xor_draw.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"

namespace {

constexpr double kTwoPi = 2 * kPi;
constexpr double kEllipseStep = 0.08726646259971647; // 5°
// The colour-table entry of the preview pen.
constexpr size_t kPreviewColourEntry = 2;

tagDVT2D rotated(tagDVT2D v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The parametric angle of p on the ellipse about `centre`, as the ghost
// primitive DrawEllipseArcRop reads it.
double parametricAngle(tagDVT2D p, tagDVT2D centre, double rx, double ry, double rotation)
{
    const tagDVT2D v = rotated({p.x - centre.x, p.y - centre.y}, -rotation);
    return std::atan2(rx * v.y, ry * v.x);
}

tagDVT2D ellipsePoint(tagDVT2D centre, double rx, double ry, double rotation, double t)
{
    const tagDVT2D v = rotated({rx * std::cos(t), ry * std::sin(t)}, rotation);
    return {centre.x + v.x, centre.y + v.y};
}

} // namespace

void VCKOperate::ClearPreviewCopies()
{
    previewCopies_.clear();
    previewCopies_.shrink_to_fit();
}

void VCKOperate::ClonePreviewCopies()
{
    ClearPreviewCopies();
    if (!document_)
        return;
    const CKRsVtGrp& root = *document_->RootGroup();
    previewCopies_.reserve(static_cast<size_t>(document_->selection.total) + 1);
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt& entity = *root.At(i);
        if (!entity.IsSelected())
            continue;
        const auto* sketch = dynamic_cast<const CKRVPenSketch*>(&entity);
        if (!sketch) {
            if (std::unique_ptr<CKRsVt> copy = entity.Clone())
                previewCopies_.push_back(std::move(copy));
            continue;
        }
        for (const std::vector<tagDVT2D>& stroke : sketch->strokes)
            for (size_t k = 1; k < stroke.size(); ++k) {
                auto line = std::make_unique<CKRVLine>();
                line->start = stroke[k - 1];
                line->end = stroke[k];
                ApplyCurrentAttributes(line.get());
                line->lineType = 0;
                line->widthClass = 1;
                line->pen = static_cast<int32_t>(Options().PenColorTable[kEntrySelectionIndex]);
                previewCopies_.push_back(std::move(line));
            }
    }
}

tagDVT2D VCKOperate::PreviewTransformPoint(tagDVT2D q, double c, double s, tagDVT2D point) const
{
    const double d = point.x - q.x, e = point.y - q.y;
    if (s == 0 && (c == 1 || c == -1))
        return {q.x + c * d, q.y + c * e};
    const auto* manager =
        document_ ? dynamic_cast<const COpCmdManager*>(&document_->Operations()) : nullptr;
    const VCKOperate* current = manager ? manager->CurrentOp() : nullptr;
    const int32_t command = current ? current->GetCommandId() : commandId_;
    if (command == ID_EDIT_COPY_2P || command == ID_EDIT_MOVE_2P)
        return {q.x + d * c + e * s, q.y + e * c - d * s};
    return {q.x + d * c - e * s, q.y + e * c + d * s};
}

int VCKOperate::EllipseArcPoints(tagDVT2D centre, tagDVT2D start, tagDVT2D end, tagDVT2D* out,
                                 double rx, double ry, double rotation)
{
    if (!out)
        return 0;
    double a0 = parametricAngle(start, centre, rx, ry, rotation);
    double a1 = parametricAngle(end, centre, rx, ry, rotation);
    if (a0 >= kTwoPi)
        a0 -= kTwoPi;
    if (a1 > kTwoPi)
        a1 -= kTwoPi;
    if (a0 >= a1)
        a1 += kTwoPi;
    // Steps counted from a0 rather than summed, and an end within rounding
    // of a step taken as reached: a full turn is 72 steps, never a sliver
    // more.
    int count = 0;
    out[count++] = ellipsePoint(centre, rx, ry, rotation, a0);
    for (int k = 1; count < kEllipseArcPointsMax; ++k) {
        double a = a0 + k * kEllipseStep;
        if (a > a1 - 1e-9)
            a = a1;
        out[count++] = ellipsePoint(centre, rx, ry, rotation, a);
        if (a == a1)
            break;
    }
    return count;
}

void VCKOperate::EllipseArcBounds(tagDVT2D centre, tagDVT2D start, tagDVT2D end, DBox& out,
                                  double rx, double ry, double rotation, int direction)
{
    if (direction == 0)
        std::swap(start, end);
    out = DBox::Empty();
    out.Add(start);
    out.Add(end);
    // The sweep from the start angle, in [0, 2π), to the end angle raised
    // past it.
    double a0 = parametricAngle(start, centre, rx, ry, rotation);
    double a1 = parametricAngle(end, centre, rx, ry, rotation);
    a0 = std::fmod(a0, kTwoPi);
    if (a0 < 0)
        a0 += kTwoPi;
    while (a1 <= a0)
        a1 += kTwoPi;
    // Where the turned ellipse has a horizontal or a vertical tangent.
    const double sn = std::sin(rotation), cs = std::cos(rotation);
    const double extremes[4] = {std::atan2(ry * sn, -rx * cs), std::atan2(ry * cs, rx * sn),
                                std::atan2(-ry * sn, rx * cs), std::atan2(-ry * cs, -rx * sn)};
    for (double t : extremes) {
        while (t < a0)
            t += kTwoPi;
        while (t >= a0 + kTwoPi)
            t -= kTwoPi;
        if (t <= a1)
            out.Add(ellipsePoint(centre, rx, ry, rotation, t));
    }
}

void VCKOperate::DrawPreviewEntity(DeviceContext& dc, const CKRsVt& entity, tagDVT2D t,
                                   double angle, double scale, tagDVT2D q, tagDVT2D m, int mirror)
{
    if (!view_)
        return;
    const CKDrawContext& ctx = view_->Context();
    const Pen pen = Pen::solid(Options().PenColorTable[kPreviewColourEntry], 1);
    constexpr Rop2 rop = Rop2::NotXorPen;

    const double ca = std::cos(angle), sa = std::sin(angle);
    tagDVT2D u{0, 0};
    if (mirror) {
        const double len = std::hypot(m.x - q.x, m.y - q.y);
        if (len > 0)
            u = {(m.x - q.x) / len, (m.y - q.y) / len};
    }
    const auto map = [&](tagDVT2D p) {
        p = p + t;
        if (scale != 1)
            p = {q.x + scale * (p.x - q.x), q.y + scale * (p.y - q.y)};
        if (angle != 0)
            p = PreviewTransformPoint(q, ca, sa, p);
        if (mirror) {
            p = PreviewTransformPoint(q, u.x, -u.y, p);
            p.y = 2 * q.y - p.y;
            p = PreviewTransformPoint(q, u.x, u.y, p);
        }
        return p;
    };
    DBox bounds = DBox::Empty();
    const auto segment = [&](tagDVT2D a, tagDVT2D b) {
        DrawLineRop(dc, ctx.ToDevice(a), ctx.ToDevice(b), rop, pen);
        bounds.Add(a);
        bounds.Add(b);
    };
    const auto polyline = [&](std::span<const tagDVT2D> points) {
        std::vector<DcPoint> device;
        device.reserve(points.size());
        for (const tagDVT2D& p : points) {
            device.push_back(ctx.ToDevice(p));
            bounds.Add(p);
        }
        DrawPolylineRop(dc, device, rop, pen);
    };
    const auto closedBox = [&](const tagDVT2D corners[4]) {
        const tagDVT2D ring[5] = {map(corners[0]), map(corners[1]), map(corners[2]),
                                  map(corners[3]), map(corners[0])};
        polyline(ring);
    };
    const auto gdiArc = [&](tagDVT2D centre, double r, DcPoint from, DcPoint to) {
        const DcRect square = ctx.CircleSquare(centre, r);
        const Pen old = dc.selectPen(pen);
        const Rop2 oldRop = dc.setRop2(rop);
        (void)dc.arc(square.left, square.top, square.right, square.bottom, from.x, from.y, to.x,
                     to.y);
        (void)dc.setRop2(oldRop);
        (void)dc.selectPen(old);
        bounds.Add(tagDVT2D{centre.x - r, centre.y - r});
        bounds.Add(tagDVT2D{centre.x + r, centre.y + r});
    };
    // The ellipse or elliptic arc of centre c, semi-axes a and b turned by
    // rot, from `from` to `to` (equal for the whole ellipse).
    const auto ellipse = [&](tagDVT2D c, double a, double b, double rot, tagDVT2D from, tagDVT2D to,
                             bool whole) {
        if (scale != 1 && angle != 0) {
            // Chords of the untransformed arc, each point mapped.
            std::vector<tagDVT2D> points(kEllipseArcPointsMax);
            const int n = EllipseArcPoints(c, from, to, points.data(), a, b, rot);
            points.resize(static_cast<size_t>(n));
            for (tagDVT2D& p : points)
                p = map(p);
            polyline(points);
            return;
        }
        const tagDVT2D c2 = map(c);
        const tagDVT2D axis = map(ellipsePoint(c, a, b, rot, 0));
        const double rot2 = std::atan2(axis.y - c2.y, axis.x - c2.x);
        const double a2 = a * scale, b2 = b * scale;
        tagDVT2D f = map(from), e = map(to);
        if (mirror)
            std::swap(f, e);
        if (whole) {
            double hx = 0, hy = 0;
            EllipseHalfExtents(a2, b2, rot2, hx, hy);
            bounds.Add(tagDVT2D{c2.x - hx, c2.y - hy});
            bounds.Add(tagDVT2D{c2.x + hx, c2.y + hy});
        } else {
            DBox arcBox;
            EllipseArcBounds(c2, f, e, arcBox, a2, b2, rot2, 1);
            bounds.Add(arcBox);
        }
        const tagDVT2D cd = ctx.ToDeviceDouble(c2);
        const auto device = [&](tagDVT2D p) { return ctx.ToDeviceDouble(p); };
        const tagDVT2D fd = whole ? tagDVT2D{cd.x + ctx.scaleX * a2 * std::cos(rot2),
                                             cd.y + ctx.scaleX * a2 * std::sin(rot2)}
                                  : device(f);
        const tagDVT2D ed = whole ? fd : device(e);
        DrawEllipseArcRop(dc, cd, fd, ed, ctx.scaleX * a2, ctx.scaleX * b2, rot2, rop, pen);
    };

    switch (entity.GetType()) {
    case kTypeLine: {
        const auto& line = static_cast<const CKRVLine&>(entity);
        segment(map(line.start), map(line.end));
        break;
    }
    case kTypeCline: {
        const auto& line = static_cast<const CKRVCline&>(entity);
        segment(map(line.first), map(line.second));
        break;
    }
    case kTypeArc: {
        const auto& arc = static_cast<const CKRVArc&>(entity);
        const tagDVT2D c = map(arc.centre);
        DcPoint from = ctx.ToDevice(map(arc.start)), to = ctx.ToDevice(map(arc.end));
        if ((arc.direction != 0) != (mirror != 0))
            std::swap(from, to);
        gdiArc(c, arc.radius * scale, from, to);
        break;
    }
    case kTypeCircle: {
        const auto& circle = static_cast<const CKRVCircle&>(entity);
        const tagDVT2D c = map(circle.centre);
        const double r = circle.radius * scale;
        const DcRect square = ctx.CircleSquare(c, r);
        const int32_t midY = (square.top + square.bottom) / 2;
        gdiArc(c, r, {square.right, midY}, {square.right, midY});
        break;
    }
    case kTypeText: {
        tagDVT2D corners[4];
        static_cast<const CKRVText&>(entity).GetTextBox(corners);
        closedBox(corners);
        break;
    }
    case kTypePolyLine: {
        const auto& poly = static_cast<const CKRVPolyLine&>(entity);
        const size_t n = poly.vertices.size();
        if (n < 2)
            break;
        std::vector<tagDVT2D> points;
        points.reserve(n + 1);
        for (const tagDVT2D& v : poly.vertices)
            points.push_back(map(v));
        if (poly.open == 0)
            points.push_back(points.front());
        polyline(points);
        break;
    }
    case kTypeOval: {
        const auto& oval = static_cast<const CKRVOval&>(entity);
        const tagDVT2D axis = ellipsePoint(oval.centre, oval.a, oval.b, oval.rot, 0);
        ellipse(oval.centre, oval.a, oval.b, oval.rot, axis, axis, true);
        break;
    }
    case kTypeEarc: {
        const auto& earc = static_cast<const CKRVEarc&>(entity);
        tagDVT2D from = earc.start, to = earc.end;
        if (earc.direction == 0)
            std::swap(from, to);
        ellipse(earc.centre, earc.a, earc.b, earc.rot, from, to, false);
        break;
    }
    case kTypeNurbs: {
        CKTVt2Ds samples;
        (void)static_cast<const CKRVNurbs&>(entity).Tessellate(samples, 0);
        std::vector<tagDVT2D> points;
        points.reserve(static_cast<size_t>(samples.GetSize()));
        for (int64_t i = 0; i < samples.GetSize(); ++i)
            points.push_back(map(samples[i]));
        polyline(points);
        break;
    }
    case kTypeDimLinear:
    case kTypeDimDiameter:
    case kTypeDimRadius:
    case kTypeDimAngular: {
        const auto& dim = static_cast<const CKRVDim&>(entity);
        closedBox(dim.m_ptTextBox);
        std::unique_ptr<CKRsVt> clone = dim.Clone();
        if (!clone)
            break;
        clone->Move(t.x, t.y);
        if (scale != 1)
            clone->Scale(q, scale);
        if (angle != 0) {
            // Rotate turns as the two-point commands do; the others the
            // other way.
            const tagDVT2D probe = PreviewTransformPoint({0, 0}, ca, sa, {1, 0});
            clone->Rotate(q, probe.x, -probe.y);
        }
        if (mirror && (u.x != 0 || u.y != 0))
            clone->MirrorAboutLine(q, u.x, u.y);
        DBox extent = DBox::Empty();
        clone->GetExtent(&extent, document_ ? document_->RootGroup() : nullptr);
        bounds.Add(extent);
        CKDrawContext draw = ctx;
        draw.dc = &dc;
        draw.externalPen = 1;
        const Pen old = dc.selectPen(pen);
        const Rop2 oldRop = dc.setRop2(rop);
        (void)static_cast<CKRVDim&>(*clone).DrawSubElements(draw);
        (void)dc.setRop2(oldRop);
        (void)dc.selectPen(old);
        break;
    }
    case kTypePenSketch: {
        // Where it is: the operations preview the line copies instead.
        const auto& sketch = static_cast<const CKRVPenSketch&>(entity);
        const Pen blue = Pen::solid(Color{0xFF0000}, 1);
        for (const std::vector<tagDVT2D>& stroke : sketch.strokes)
            for (size_t k = 1; k < stroke.size(); ++k) {
                DrawLineRop(dc, ctx.ToDevice(stroke[k - 1]), ctx.ToDevice(stroke[k]), Rop2::CopyPen,
                            blue);
                bounds.Add(stroke[k - 1]);
                bounds.Add(stroke[k]);
            }
        break;
    }
    default: break;
    }
    if (bounds.minX <= bounds.maxX)
        previewBounds_.Add(bounds);
}
