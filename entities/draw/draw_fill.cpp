// Fill region clipping and the sixteen pattern generators.
//
// Hatch directions: angle a points along (cos a, −sin a) on the y-down
// sheet. Line k of a line hatch passes through K − S_k·(sin a, cos a), K a
// corner of the box and S_k the sum of the first k spacings; the hatching
// stops at the first line that misses the box. The grid patterns work in a
// frame centred on the box, (u, v) → C + (u cos a + v sin a, v cos a − u sin a).
#include "entities/draw/draw_fill.h"

#include <algorithm>
#include <cmath>

#include "entities/fill.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

// Counts the strokes of one pattern and stops it at the cap.
class StrokeBudget {
public:
    bool Take() { return ++used_ <= kMaxFillLines; }

private:
    int64_t used_ = 0;
};

double Param(const double* params, int count, int i)
{
    return params && i < count ? params[i] : 0.0;
}

void Segment(const CKDrawContext& ctx, tagDVT2D a, tagDVT2D b)
{
    const DcPoint p = ctx.ToDevice(a), q = ctx.ToDevice(b);
    ctx.dc->moveTo(p.x, p.y);
    ctx.dc->lineTo(q.x, q.y);
}

bool IsPointOnBoxEdge(const DBox& box, tagDVT2D p)
{
    const tagDVT2D c0{box.minX, box.minY}, c1{box.maxX, box.minY}, c2{box.maxX, box.maxY},
        c3{box.minX, box.maxY};
    return IsPointOnSegment(c0, c1, p) || IsPointOnSegment(c1, c2, p) ||
           IsPointOnSegment(c2, c3, p) || IsPointOnSegment(c3, c0, p);
}

// Top, bottom, left, right; sides parallel to the line give nothing.
int IntersectLineWithBoxSides(const DBox& box, tagDVT2D p, tagDVT2D q, tagDVT2D out[4])
{
    const tagDVT2D sides[4][2] = {{{box.minX, box.minY}, {box.maxX, box.minY}},
                                  {{box.minX, box.maxY}, {box.maxX, box.maxY}},
                                  {{box.minX, box.minY}, {box.minX, box.maxY}},
                                  {{box.maxX, box.minY}, {box.maxX, box.maxY}}};
    int n = 0;
    for (const auto& s : sides) {
        tagDVT2D x;
        if (IntersectLines(p, q, s[0], s[1], x))
            out[n++] = x;
    }
    return n;
}

int RemoveRepeatedPoints(tagDVT2D* pts, int n)
{
    int w = n > 0 ? 1 : 0;
    for (int i = 1; i < n; ++i)
        if (PointDistance(pts[i], pts[w - 1]) >= 1e-6)
            pts[w++] = pts[i];
    return w;
}

// The chord of the box on the line through p along d; false when the line
// misses the box.
bool BoxChord(const DBox& box, tagDVT2D p, tagDVT2D d, tagDVT2D& a, tagDVT2D& b)
{
    tagDVT2D x[4];
    const int found = IntersectLineWithBoxSides(box, p, p + d, x);
    tagDVT2D on[4];
    int n = 0;
    for (int i = 0; i < found; ++i)
        if (IsPointOnBoxEdge(box, x[i]))
            on[n++] = x[i];
    if (n > 2)
        n = RemoveRepeatedPoints(on, n);
    if (n < 2)
        return false;
    a = on[0];
    b = on[1];
    return true;
}

tagDVT2D Direction(double a)
{
    return {std::cos(a), -std::sin(a)};
}
tagDVT2D Normal(double a)
{
    return {std::sin(a), std::cos(a)};
}

// Types 1, 3 and 14: the k-th spacing comes from `spacing(k)`, k from 0.
template <class Spacing>
void HatchLines(const CKDrawContext& ctx, const DBox& box, double angleDeg, Spacing spacing,
                StrokeBudget& budget)
{
    const double deg = FillReduceHalfTurn(angleDeg);
    const double a = deg * kPi / 180.0;
    const tagDVT2D k0 = deg <= 90 ? tagDVT2D{box.maxX, box.maxY} : tagDVT2D{box.maxX, box.minY};
    const tagDVT2D d = Direction(a), n = Normal(a);
    double s = 0.0;
    for (int k = 0; budget.Take(); ++k) {
        s += spacing(k);
        tagDVT2D p, q;
        if (!BoxChord(box, k0 - s * n, d, p, q))
            return;
        Segment(ctx, p, q);
    }
}

void HatchParallelLines(const CKDrawContext& ctx, const DBox& box, double angle, double spacing,
                        StrokeBudget& budget)
{
    const double sp = FillSafeSpacing(spacing);
    HatchLines(
        ctx, box, angle, [sp](int) { return sp; }, budget);
}

void HatchAlternatingLines(const CKDrawContext& ctx, const DBox& box, double angle, double spacing,
                           double gap, StrokeBudget& budget)
{
    const double sp = FillSafeSpacing(spacing), g = FillSafeSpacing(gap);
    HatchLines(
        ctx, box, angle, [sp, g](int k) { return k % 2 == 0 ? sp : g; }, budget);
}

void HatchTripleLines(const CKDrawContext& ctx, const DBox& box, double angle, double spacing,
                      double gap, StrokeBudget& budget)
{
    const double sp = FillSafeSpacing(spacing), g = FillSafeSpacing(gap);
    HatchLines(
        ctx, box, angle, [sp, g](int k) { return k % 3 == 0 ? sp : g; }, budget);
}

tagDVT2D RandomPoint(FillRandom& rnd, const DBox& box)
{
    const double w = box.maxX - box.minX, h = box.maxY - box.minY;
    const int32_t r1 = rnd.Next(), r2 = rnd.Next();
    return {box.minX + r1 * w / 32767, box.minY + r2 * h / 32767};
}

int64_t RandomCount(double factor, const DBox& box)
{
    const double n = factor * std::sqrt((box.maxX - box.minX) * (box.maxY - box.minY));
    return std::isfinite(n) ? static_cast<int64_t>(std::min(n, double(kMaxFillLines))) : 0;
}

void FillRandomDots(const CKDrawContext& ctx, const DBox& box, double factor, StrokeBudget& budget)
{
    FillRandom rnd(0);
    const int64_t n = RandomCount(factor, box);
    for (int64_t i = 0; i < n && budget.Take(); ++i) {
        const tagDVT2D p = RandomPoint(rnd, box);
        Segment(ctx, p, p + tagDVT2D{0.5, 0.5});
    }
}

void FillRandomStrokes(const CKDrawContext& ctx, const DBox& box, double factor,
                       StrokeBudget& budget)
{
    FillRandom rnd(0);
    const int64_t n = RandomCount(factor, box);
    for (int64_t i = 0; i < n && budget.Take(); ++i) {
        const tagDVT2D p = RandomPoint(rnd, box);
        const int32_t r3 = rnd.Next(), r4 = rnd.Next();
        // Whole millimetres 0, 1 or 2.
        Segment(ctx, p, p + tagDVT2D{double(2 * r3 / 32767), double(2 * r4 / 32767)});
    }
    for (int64_t i = 0; i < n / 10 && budget.Take(); ++i) {
        const tagDVT2D p = RandomPoint(rnd, box);
        const tagDVT2D c[5] = {p, p + tagDVT2D{1, 0}, p + tagDVT2D{1, 1}, p + tagDVT2D{0, 1}, p};
        DcPoint d[5];
        ctx.DrawingToLogical(5, c, d);
        ctx.dc->moveTo(d[0].x, d[0].y);
        for (int k = 1; k < 5; ++k)
            ctx.dc->lineTo(d[k].x, d[k].y);
    }
}

// The frame of the grid patterns. The angle turns it through the whole
// circle: a grid starts at one corner of the frame, so a half turn gives
// its point reflection about the centre, not the same grid.
struct GridFrame {
    tagDVT2D c;
    double cs = 1.0, sn = 0.0;
    double w = 0.0, h = 0.0; // extents along and across the direction

    GridFrame(const DBox& box, double angleDeg)
    {
        c = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
        const double a = std::isfinite(angleDeg) ? std::fmod(angleDeg, 360.0) * kPi / 180.0 : 0.0;
        cs = std::cos(a);
        sn = std::sin(a);
        // The box measured along and across the direction, so that the
        // grid covers it at every angle.
        const double bw = box.maxX - box.minX, bh = box.maxY - box.minY;
        w = bw * std::fabs(cs) + bh * std::fabs(sn);
        h = bw * std::fabs(sn) + bh * std::fabs(cs);
    }
    tagDVT2D At(double u, double v) const { return {c.x + u * cs + v * sn, c.y + v * cs - u * sn}; }
};

void HatchBasketWeave(const CKDrawContext& ctx, const DBox& box, double angle, double cell,
                      StrokeBudget& budget)
{
    const GridFrame f(box, angle);
    const double s = FillSafeSpacing(cell);
    bool rowVertical = true;
    int64_t row = 0;
    for (double v = f.h / 2; v >= -f.h / 2 && budget.Take(); v = f.h / 2 - double(++row) * s) {
        bool vertical = rowVertical;
        int64_t col = 0;
        for (double u = -f.w / 2; u < f.w / 2; u = -f.w / 2 + double(++col) * s) {
            for (int i = 0; i < 4; ++i) {
                if (!budget.Take())
                    return;
                if (vertical)
                    Segment(ctx, f.At(u + i * s / 4, v), f.At(u + i * s / 4, v - 0.75 * s));
                else
                    Segment(ctx, f.At(u, v - i * s / 4), f.At(u + 0.75 * s, v - i * s / 4));
            }
            vertical = !vertical;
        }
        rowVertical = !rowVertical;
    }
}

void BlockOutline(const CKDrawContext& ctx, const GridFrame& f, double u, double v, double wb,
                  double hb)
{
    const tagDVT2D c[5] = {f.At(u, v), f.At(u, v + hb), f.At(u + wb, v + hb), f.At(u + wb, v),
                           f.At(u, v)};
    DcPoint d[5];
    ctx.DrawingToLogical(5, c, d);
    ctx.dc->polyline(d);
}

// Tiles (type 12) and bricks (type 13, every second row shifted by half a
// block).
void HatchBlocks(const CKDrawContext& ctx, const DBox& box, const double* p, int count, bool bricks,
                 StrokeBudget& budget)
{
    const GridFrame f(box, Param(p, count, 0));
    const double hb = Param(p, count, 1), wb = Param(p, count, 2);
    const double du = FillSafeSpacing(wb + Param(p, count, 3)),
                 dv = FillSafeSpacing(hb + Param(p, count, 4));
    const double w = bricks ? f.w + wb : f.w;
    int64_t row = 0;
    for (double v = -f.h / 2; v < f.h / 2 && budget.Take(); v = -f.h / 2 + double(++row) * dv) {
        const double u0 = -w / 2 + (bricks && row % 2 == 1 ? wb / 2 : 0.0);
        int64_t col = 0;
        for (double u = u0; u < w / 2; u = u0 + double(++col) * du) {
            if (!budget.Take())
                return;
            BlockOutline(ctx, f, u, v, wb, hb);
        }
    }
}

// One wavy line along the horizontal chord at height y; false when the
// line misses the box. `drew` is set when it drew.
bool WavyLine(const CKDrawContext& ctx, const DBox& box, double y, double g, FillRandom& rnd,
              bool& drew, StrokeBudget& budget)
{
    tagDVT2D a, b;
    if (!BoxChord(box, {box.minX, y}, {1.0, 0.0}, a, b))
        return false;
    const double length = PointDistance(a, b);
    const double nd = length / g;
    if (!(nd >= 1.0))
        return true;
    const int64_t n = static_cast<int64_t>(std::min(nd, double(kMaxFillLines)));
    std::vector<DcPoint> pts;
    pts.reserve(static_cast<size_t>(n) + 1);
    for (int64_t j = 0; j <= n; ++j) {
        rnd.Next(); // drawn and unused, as the pattern was designed
        const double off = rnd.Next() * 6.0 / 32767;
        const double t = double(j) / double(n);
        pts.push_back(ctx.ToDevice({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t + off}));
        if (j > 0 && !budget.Take())
            break;
    }
    ctx.dc->polyline(pts);
    drew = true;
    return true;
}

void HatchWavyLines(const CKDrawContext& ctx, const DBox& box, StrokeBudget& budget)
{
    double spacing = 10.0, g = 25.0;
    for (int pass = 0; pass < 10000; ++pass) {
        FillRandom rnd(0);
        bool drew = false;
        for (int64_t k = 1; budget.Take(); ++k) {
            if (!WavyLine(ctx, box, box.maxY - double(k) * spacing, g, rnd, drew, budget))
                break;
        }
        if (drew || spacing == 0.0)
            return;
        spacing /= 2;
        g /= 2;
    }
}

void HatchGradedWavyLines(const CKDrawContext& ctx, const DBox& box,
                          const std::vector<tagDVT2D>& vertices, StrokeBudget& budget)
{
    // The top of the boundary where it meets the box's left edge.
    double c = box.maxY;
    for (const auto& v : vertices)
        c = std::min(c, v.y);
    double g = 25.0;
    for (int pass = 0; pass < 10000; ++pass) {
        FillRandom rnd(0);
        bool drew = false;
        double spacing = 1.6, y = c;
        while (budget.Take()) {
            y += spacing;
            if (!WavyLine(ctx, box, y, g, rnd, drew, budget))
                break;
            spacing *= 1.6;
        }
        if (drew || g == 0.0)
            return;
        g /= 2;
    }
}

void HatchGradedLines(const CKDrawContext& ctx, const DBox& box, const double* p, int count,
                      const std::vector<tagDVT2D>& vertices, StrokeBudget& budget)
{
    const double deg = FillReduceHalfTurn(Param(p, count, 0));
    const double a = deg * kPi / 180.0;
    const tagDVT2D d = Direction(a), n = Normal(a);
    tagDVT2D e1{box.minX, box.minY}, e2{box.minX, box.maxY};
    for (const auto& v : vertices) {
        tagDVT2D x[4];
        const int found = IntersectLineWithBoxSides(box, v, v + d, x);
        for (int i = 0; i < found; ++i) {
            if (!IsPointOnBoxEdge(box, x[i]))
                continue;
            if (x[i].x >= e1.x && x[i].y >= e1.y)
                e1 = x[i];
            if (x[i].x >= e2.x && x[i].y <= e2.y)
                e2 = x[i];
        }
    }
    const tagDVT2D start = deg <= 90 ? e1 : e2;
    // A growth factor below one makes the lines converge short of the box's
    // edge; the stroke budget ends them.
    const double first = FillSafeSpacing(Param(p, count, 1));
    const double factor = std::isfinite(Param(p, count, 2)) ? Param(p, count, 2) : 1.0;
    double s = 0.0, step = first;
    while (budget.Take()) {
        s += step;
        step *= factor;
        tagDVT2D q0, q1;
        if (!std::isfinite(s) || !BoxChord(box, start - s * n, d, q0, q1))
            return;
        Segment(ctx, q0, q1);
    }
}

void FillSolidPattern(CKDrawContext& ctx, const DBox& box, const double* params, int count)
{
    DeviceContext& dc = *ctx.dc;
    const DcPoint p0 = ctx.ToDevice({box.minX, box.minY}), p1 = ctx.ToDevice({box.maxX, box.maxY});
    const DcRect rect = DcRect{p0.x, p0.y, p1.x, p1.y}.normalized().inflated(2, 2);
    const Color pen = ctx.PenState.color;
    const Color background = Options().PenColorTable[kEntryBackground];
    const bool display = ctx.DeviceTechnology() == Technology::RasterDisplay;
    double t = Param(params, count, 0);
    if (!(ctx.vectorMode && params && count > 0 && t != 0.0)) {
        dc.fillRect(rect, Brush::solid(pen));
        return;
    }
    if (t >= 100.0)
        t = 99.999;
    const bool blackPage = background == rgb(0, 0, 0);
    Color base = display ? background : rgb(255, 255, 255);
    Color ink = pen;
    if (!display && blackPage && (pen == rgb(255, 255, 255) || pen == rgb(128, 128, 128)))
        ink = rgb(0, 0, 0);
    // A tint outside 0 … 100 (a damaged file) mixes beyond the two colours:
    // clamped, as the channel cannot hold more.
    auto mix = [t](int b, int c) {
        return static_cast<uint8_t>(std::clamp((b - c) * (1 - t / 100) + c, 0.0, 255.0));
    };
    const Color tint = rgb(mix(redOf(ink), redOf(base)), mix(greenOf(ink), greenOf(base)),
                           mix(blueOf(ink), blueOf(base)));
    dc.fillRect(rect, Brush::solid(tint));
    if (!ctx.rasterPresent || ctx.rasterRuns.empty())
        return;
    // The raster shows through: each drawn run again, mixed with the ink.
    Color l = pen;
    if (!display && blackPage && (pen == ctx.rasterRuns.front().color || pen == rgb(128, 128, 128)))
        l = rgb(0, 0, 0);
    // Only the runs under the fill: the others would be clipped away, and
    // a printing device would still carry each as an invisible stroke. As
    // raster runs a printing device gathers them into an image.
    const Pen saved = dc.pen();
    bool first = true;
    Color current = 0;
    dc.beginRasterRuns();
    for (const RasterRun& run : ctx.rasterRuns) {
        if (run.start.y < rect.top || run.start.y >= rect.bottom || run.endX < rect.left ||
            run.start.x >= rect.right)
            continue;
        const Color c = run.color == rgb(0, 255, 0) ? rgb(0, 255, 0) : MixColorsEven(run.color, l);
        if (first || c != current) {
            dc.selectPen(Pen::solid(c, ctx.PenState.width));
            current = c;
            first = false;
        }
        dc.moveTo(run.start.x, run.start.y);
        dc.lineTo(run.endX + 1, run.start.y);
    }
    dc.endRasterRuns();
    dc.selectPen(saved);
}

} // namespace

Color MixColorsEven(Color a, Color b)
{
    auto m = [](int x, int y) {
        return static_cast<uint8_t>(static_cast<int>((x / 255.0 * 0.5 + y / 255.0 * 0.5) * 255));
    };
    return rgb(m(redOf(a), redOf(b)), m(greenOf(a), greenOf(b)), m(blueOf(a), blueOf(b)));
}

void DrawFillPattern(CKDrawContext& ctx, const DBox& box, int32_t type, const double* p, int count,
                     const std::vector<tagDVT2D>& vertices)
{
    if (!ctx.dc)
        return;
    StrokeBudget budget;
    switch (type) {
    case 0: FillSolidPattern(ctx, box, nullptr, 0); break;
    case 15: FillSolidPattern(ctx, box, p, count); break;
    case 1: HatchParallelLines(ctx, box, Param(p, count, 0), Param(p, count, 1), budget); break;
    case 2:
        HatchParallelLines(ctx, box, Param(p, count, 0), Param(p, count, 2), budget);
        HatchParallelLines(ctx, box, Param(p, count, 1), Param(p, count, 3), budget);
        break;
    case 3:
        HatchAlternatingLines(ctx, box, Param(p, count, 0), Param(p, count, 1), Param(p, count, 2),
                              budget);
        break;
    case 14:
        HatchTripleLines(ctx, box, Param(p, count, 0), Param(p, count, 1), Param(p, count, 2),
                         budget);
        break;
    case 4: FillRandomDots(ctx, box, 5.0, budget); break;
    case 5: FillRandomDots(ctx, box, 1.0, budget); break;
    case 6: FillRandomStrokes(ctx, box, 4.0, budget); break;
    case 7: FillRandomStrokes(ctx, box, 1.0, budget); break;
    case 8: HatchBasketWeave(ctx, box, Param(p, count, 0), Param(p, count, 1), budget); break;
    case 9: HatchWavyLines(ctx, box, budget); break;
    case 10: HatchGradedLines(ctx, box, p, count, vertices, budget); break;
    case 11: HatchGradedWavyLines(ctx, box, vertices, budget); break;
    case 12: HatchBlocks(ctx, box, p, count, false, budget); break;
    case 13: HatchBlocks(ctx, box, p, count, true, budget); break;
    default: break;
    }
}

DBox BoxOf(const std::vector<tagDVT2D>& v)
{
    DBox b;
    CalcPointsBox(static_cast<int>(v.size()), v.data(), b);
    return b;
}

void DrawFillRegion(const CKRVFill& fill, CKDrawContext& ctx, int32_t type, const double* params,
                    int paramCount)
{
    if (!ctx.dc || fill.boundaries.empty())
        return;
    DeviceContext& dc = *ctx.dc;
    const SavedClip saved(dc);
    const CKRVFillSub& first = *fill.boundaries[0];
    std::optional<Region> region =
        ctx.RegionFromPolygon(static_cast<int>(first.vertices.size()), first.vertices.data());
    if (!region)
        return;
    DBox box = BoxOf(first.vertices);
    for (size_t i = 1; i < fill.boundaries.size(); ++i) {
        const CKRVFillSub& b = *fill.boundaries[i];
        std::optional<Region> r =
            ctx.RegionFromPolygon(static_cast<int>(b.vertices.size()), b.vertices.data());
        if (!r)
            continue;
        region->combineXor(*r);
        box.Add(BoxOf(b.vertices));
    }
    dc.selectClipRegion(&*region);
    if (saved.clipped && !saved.box.isEmpty())
        dc.intersectClipRect(saved.box.left, saved.box.top, saved.box.right, saved.box.bottom);
    // A selected translucent fill shows opaque in the selection colour.
    const bool opaque = type == 15 && fill.IsSelected();
    DrawFillPattern(ctx, box, type, opaque ? nullptr : params, opaque ? 0 : paramCount,
                    first.vertices);
    saved.Restore(dc);
}

double FillSafeSpacing(double v)
{
    return std::isfinite(v) && v >= kMinFillSpacing ? v : kMinFillSpacing;
}

double FillReduceHalfTurn(double deg)
{
    if (!std::isfinite(deg))
        return 0.0;
    if (deg > 180.0) {
        const double r = std::fmod(deg, 180.0);
        return r == 0.0 ? 180.0 : r;
    }
    if (deg < 0.0) {
        const double r = std::fmod(deg, 180.0);
        return r == 0.0 ? 0.0 : r + 180.0;
    }
    return deg;
}
