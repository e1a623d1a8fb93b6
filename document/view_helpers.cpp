/*
 * Strokes a marker figure from ready device points, swapping in its own pen and mix mode until the
 * last stroke is drawn.
 */
#include "document/view_helpers.h"

void DrawMarkerFigure(DeviceContext& dc, const std::array<DcPoint, 21>& p, const Pen& pen)
{
    const Pen previousPen = dc.selectPen(pen);
    const Rop2 previousRop = dc.setRop2(Rop2::CopyPen);
    (void)dc.polyline(std::span(p.data(), 7));
    const auto segment = [&](size_t a, size_t b) {
        (void)dc.moveTo(p[a].x, p[a].y);
        (void)dc.lineTo(p[b].x, p[b].y);
    };
    segment(7, 8);
    segment(9, 10);
    // Copied because a span needs adjacent points, and p0 does not sit next to p11.
    const std::array<DcPoint, 7> second = {p[0], p[11], p[12], p[13], p[14], p[15], p[16]};
    (void)dc.polyline(second);
    (void)dc.polyline(std::span(p.data() + 17, 3));
    segment(18, 20);
    (void)dc.setRop2(previousRop);
    (void)dc.selectPen(previousPen);
}
