// Draw of the line-like kinds: line, arc, circle, arrow, polyline, ellipse,
// elliptic arc, and the construction line.
//
// Each follows the shared skeleton (skip in the raster band pass, colour,
// ghost mix mode or pen width, geometry, colour restore). Lines are clipped
// to the clip box so off-screen dashes cost nothing; curves go through the
// line-type renderers.
#include "entities/draw/draw_lines.h"

#include <cmath>

#include "entities/draw/draw_context.h"
#include "entities/draw/line_types.h"
#include "environment/option_values.h"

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
