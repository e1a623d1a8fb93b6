// Drawing of the spline through its sample table. The screen thins the
// table to the coarsest level whose recorded deviations stay below half a
// device unit; printing draws every sample. The curve has no drag preview
// of its own: it draws at its place with its pen whatever the ghost state.
#include "entities/draw/draw_context.h"
#include "entities/draw/line_types.h"
#include "entities/nurbs.h"

int CKRVNurbs::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, -1))
        return 1;
    if (!externalPen)
        SelectPenWidth(ctx, PenWidthOfClass(widthClass, ctx.scaleX));
    // Half a device unit, squared, in mm².
    const double tolerance = ctx.IsPrinting() ? 0.0 : (0.5 / ctx.scaleX) * (0.5 / ctx.scaleX);
    CKTVt2Ds points;
    const int32_t n = Tessellate(points, tolerance);
    if (n == 2) {
        // Two points go to the dash walker even for solid lines.
        tagDVT2D device[2];
        for (int i = 0; i < 2; ++i)
            device[i] = {double(TruncToInt(points[i].x * ctx.scaleX + 0.5) + ctx.page.left),
                         double(TruncToInt(points[i].y * ctx.scaleY + 0.5) + ctx.page.top)};
        DrawDashedPolyline(ctx, lineType, device, 2);
    } else if (n > 2) {
        DrawPolyline(ctx, n, points.GetData());
    }
    EndEntityDraw(*this, ctx);
    return 1;
}

void CKRVNurbs::DrawPolyline(const CKDrawContext& ctx, int32_t count, const tagDVT2D* points) const
{
    if (count < 2 || !ctx.dc)
        return;
    double period = 0, fractions[6];
    if (lineType != 0 && BuildDashPattern(lineType, period, fractions) >= 2) {
        std::vector<DcPoint> logical(static_cast<size_t>(count));
        ctx.DrawingToLogical(count, points, logical.data());
        std::vector<tagDVT2D> device(logical.size());
        for (size_t i = 0; i < logical.size(); ++i)
            device[i] = {double(logical[i].x), double(logical[i].y)};
        DrawDashedPolyline(ctx, lineType, device.data(), count);
        return;
    }
    std::vector<DcPoint> device(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        device[static_cast<size_t>(i)] = {RoundHalfAway(points[i].x * ctx.scaleX + ctx.page.left),
                                          RoundHalfAway(points[i].y * ctx.scaleY + ctx.page.top)};
    ctx.dc->polyline(device);
}
