// Draw of the line-like kinds: line, arc, circle, arrow, polyline, ellipse,
// elliptic arc, and the construction line.
//
// Each follows the shared skeleton (skip in the raster band pass, colour,
// ghost mix mode or pen width, geometry, colour restore). Lines are clipped
// to the clip box so off-screen dashes cost nothing; curves go through the
// line-type renderers.
#include <cmath>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/line_types.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "environment/option_values.h"

int CKRsVt::Draw(CKDrawContext&)
{
    return 1;
}

namespace {

tagDVT2D GhostOrSelf(const CKDrawContext& ctx, tagDVT2D p)
{
    return ctx.GhostDrawState.active ? GhostTransform(ctx, p) : p;
}

double GhostScale(const CKDrawContext& ctx)
{
    return ctx.GhostDrawState.scale >= 1e-12 ? ctx.GhostDrawState.scale : 1.0;
}

void SegmentWithLineType(const CKDrawContext& ctx, int32_t lineType, DcPoint p1, DcPoint p2)
{
    if (lineType == 0) {
        ctx.dc->moveTo(p1.x, p1.y);
        ctx.dc->lineTo(p2.x, p2.y);
    } else {
        DrawDashedSegment(ctx, lineType, p1, p2);
    }
}

} // namespace

int CKRVLine::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    DcPoint p1 = MapEntityPoint(ctx, start), p2 = MapEntityPoint(ctx, end);
    bool visible = true;
    if (!ctx.GhostDrawState.active) {
        DcRect box;
        ctx.dc->clipBox(box);
        // Ends strictly inside the clipping frame (and the range the
        // device coordinates saturate to) come back from the clip as they
        // are; most lines of a drawing have them.
        const auto inside = [&box](DcPoint p) {
            constexpr int64_t kLimit = 2'000'000'000;
            const auto within = [](int64_t v, int64_t lo, int64_t hi) {
                return v > lo && v < hi && v >= -kLimit && v <= kLimit;
            };
            return within(p.x, int64_t(box.left) - 1, box.right) &&
                   within(p.y, int64_t(box.top) - 1, box.bottom);
        };
        if (!inside(p1) || !inside(p2)) {
            tagDVT2D a{double(p1.x), double(p1.y)}, b{double(p2.x), double(p2.y)};
            visible = ClipToClipBox(box, a, b);
            p1 = {TruncToInt(a.x), TruncToInt(a.y)};
            p2 = {TruncToInt(b.x), TruncToInt(b.y)};
        }
    }
    if (visible)
        SegmentWithLineType(ctx, lineType, p1, p2);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVArc::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    const DcRect square = ctx.CircleSquare(GhostOrSelf(ctx, centre), radius);
    DcPoint p1 = MapEntityPoint(ctx, start), p2 = MapEntityPoint(ctx, end);
    if (direction != 0)
        std::swap(p1, p2);
    if (!(p1 == p2))
        DrawCurveWithLineType(ctx, lineType, square, p1, p2);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVCircle::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    const DcRect square = ctx.CircleSquare(GhostOrSelf(ctx, centre), radius);
    const DcPoint p =
        ctx.GhostDrawState.active
            ? MapEntityPoint(ctx, {centre.x + radius, centre.y})
            : DcPoint{square.right,
                      static_cast<int32_t>((int64_t{square.top} + square.bottom) / 2)};
    DrawCurveWithLineType(ctx, lineType, square, p, p);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVArrow::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, -1))
        return 1;
    // The arrow alone draws its line type with the platform's pen styles.
    if (!externalPen)
        SelectLineTypePen(ctx, lineType, PenWidthOfClass(widthClass, ctx.scaleX));
    const DcPoint p0 = MapEntityPoint(ctx, first), p1 = MapEntityPoint(ctx, tip),
                  p2 = MapEntityPoint(ctx, third);
    ctx.dc->moveTo(p1.x, p1.y);
    ctx.dc->lineTo(p0.x, p0.y);
    ctx.dc->moveTo(p1.x, p1.y);
    ctx.dc->lineTo(p2.x, p2.y);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVPolyLine::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, -1))
        return 1;
    // Also the ghost is brought to the solid pen of the entity's width.
    if (!externalPen)
        SelectPenWidth(ctx, PenWidthOfClass(widthClass, ctx.scaleX));
    const int32_t n = VertexCount();
    const int32_t segments = open == 1 ? n - 1 : n;
    for (int32_t i = 1; i <= segments && n >= 2; ++i) {
        const DcPoint p1 = MapEntityPoint(ctx, vertices[static_cast<size_t>(i - 1)]);
        const DcPoint p2 = MapEntityPoint(ctx, vertices[static_cast<size_t>(i % n)]);
        SegmentWithLineType(ctx, lineType, p1, p2);
    }
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVOval::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    const DcPoint c = MapEntityPoint(ctx, centre),
                  q = MapEntityPoint(ctx, {centre.x + a, centre.y});
    const double s = ctx.GhostDrawState.active ? GhostScale(ctx) : 1.0;
    const double phi = ctx.GhostDrawState.active ? rot + ctx.GhostDrawState.angle : rot;
    const tagDVT2D qd{double(q.x), double(q.y)};
    DrawEllipticArcWithLineType(ctx, lineType, {double(c.x), double(c.y)}, qd, qd,
                                a * s * ctx.scaleX + 0.5, b * s * ctx.scaleX + 0.5, phi);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVEarc::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    const DcPoint c = MapEntityPoint(ctx, centre);
    DcPoint p1 = MapEntityPoint(ctx, start), p2 = MapEntityPoint(ctx, end);
    if (direction != 0)
        std::swap(p1, p2);
    const double s = ctx.GhostDrawState.active ? GhostScale(ctx) : 1.0;
    const double phi = ctx.GhostDrawState.active ? rot + ctx.GhostDrawState.angle : rot;
    DrawEllipticArcWithLineType(ctx, lineType, {double(c.x), double(c.y)},
                                {double(p1.x), double(p1.y)}, {double(p2.x), double(p2.y)},
                                a * s * ctx.scaleX + 0.5, b * s * ctx.scaleX + 0.5, phi);
    EndEntityDraw(*this, ctx);
    return 1;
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
