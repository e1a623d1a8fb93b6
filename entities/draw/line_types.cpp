#include "entities/draw/line_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "environment/option_values.h"
#include "environment/pen_tables.h"
#include "geometry/angles.h"
#include "geometry/ellipses.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

constexpr double kDeg = kPi / 180.0;
// Walks longer than this many elements skip whole periods where nothing
// shows, so that hostile coordinates cannot make a walk run for minutes.
constexpr double kLongWalk = 4096.0;
// Longer pieces of a curve are not walked at all (see DrawDashedPolyline).
constexpr double kMaxWalkLength = 1e9;

// The pattern of one line type at the context's scale.
class DashWalk {
public:
    DashWalk(const CKDrawContext& ctx, int32_t lineType)
    {
        // Types outside the table draw as continuous dashes of row 0.
        const bool known = lineType >= 1 && lineType <= 4;
        const int row = known ? lineType : 0;
        count_ = lineType == 1 || lineType == 2 ? 2 : lineType == 3 ? 4 : lineType == 4 ? 6 : 1;
        for (int k = 0; k < count_; ++k) {
            const double len = Options().CurrentLineTypePitches.pitch[row][k] * ctx.scaleX + 0.5;
            // Non-positive lengths from a damaged settings file would stall
            // the walk; half a device unit is the shortest element.
            len_[k] = len >= 0.5 ? len : 0.5;
            period_ += len_[k];
        }
    }
    double Length() const { return len_[index_]; }
    bool IsDash() const { return index_ % 2 == 0; }
    void Advance() { index_ = (index_ + 1) % count_; }
    double Period() const { return period_; }

private:
    double len_[6] = {};
    int count_ = 1;
    int index_ = 0;
    double period_ = 0.0;
};

int32_t T5(double v)
{
    return TruncToInt(v + 0.5);
}

// Parameter range (distances from a along u) in which the segment is
// inside the box; false when it misses it.
bool VisibleRange(tagDVT2D a, tagDVT2D u, double length, const DcRect& box, double& t0, double& t1)
{
    t0 = 0.0;
    t1 = length;
    const double lo[2] = {box.left - 2.0, box.top - 2.0},
                 hi[2] = {box.right + 2.0, box.bottom + 2.0};
    const double p[2] = {a.x, a.y}, d[2] = {u.x, u.y};
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) < 1e-12) {
            if (p[k] < lo[k] || p[k] > hi[k])
                return false;
            continue;
        }
        double e0 = (lo[k] - p[k]) / d[k], e1 = (hi[k] - p[k]) / d[k];
        if (e0 > e1)
            std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
    }
    return t0 <= t1;
}

DcRect ClipBoxOf(const CKDrawContext& ctx)
{
    DcRect box;
    ctx.dc->clipBox(box);
    return box;
}

} // namespace

namespace {

// Where a long walk needs to emit: the part of the piece inside the clip
// box (widened a little), [v0, v1] in distances from its start; an empty
// range for a piece that misses the box.
struct WalkWindow {
    double v0 = 0.0;
    double v1 = 0.0;
    bool skips = false; // the piece is long enough to skip through

    WalkWindow(tagDVT2D s, tagDVT2D u, double length, double period, const DcRect& box)
    {
        v1 = length;
        skips = length > kLongWalk * period / 8;
        if (skips && !VisibleRange(s, u, length, box, v0, v1))
            v0 = v1 = length;
    }
    // Whole periods to skip from t so that the walk resumes a period before
    // the visible part, or a period before the end once past it; 0 when
    // nothing is to be skipped. Whole periods keep the pattern's phase.
    double Skip(double t, double length, double period) const
    {
        if (!skips)
            return 0.0;
        double target = t < v0 - 2 * period                          ? v0
                        : t > v1 + period && length - t > 3 * period ? length
                                                                     : t;
        const double n = std::floor((target - t) / period) - 1.0;
        return n > 0 ? n * period : 0.0;
    }
};

} // namespace

void DrawDashedSegment(const CKDrawContext& ctx, int32_t lineType, DcPoint p1, DcPoint p2)
{
    if (!ctx.dc)
        return;
    DeviceContext& dc = *ctx.dc;
    const tagDVT2D a{double(p1.x), double(p1.y)}, b{double(p2.x), double(p2.y)};
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length =
        (std::fabs(dx) < 1e-200 && std::fabs(dy) < 1e-200) ? 0.0 : std::hypot(dx, dy);
    const tagDVT2D u = length > 0.0 ? tagDVT2D{dx / length, dy / length} : tagDVT2D{1.0, 0.0};
    DashWalk walk(ctx, lineType);
    const WalkWindow window(a, u, length, walk.Period(), ClipBoxOf(ctx));

    // The distance walked is accumulated rather than the position, so that
    // steps stay exact far from the origin.
    dc.moveTo(p1.x, p1.y);
    double t = 0.0;
    do {
        if (const double skip = window.Skip(t, length, walk.Period()); skip > 0) {
            t += skip;
            const tagDVT2D q = a + t * u;
            dc.moveTo(T5(q.x), T5(q.y));
        }
        t += walk.Length();
        const tagDVT2D q = t >= length ? b : a + t * u;
        if (walk.IsDash())
            dc.lineTo(T5(q.x), T5(q.y));
        else
            dc.moveTo(T5(q.x), T5(q.y));
        walk.Advance();
    } while (t < length);
}

void DrawDashedPolyline(const CKDrawContext& ctx, int32_t lineType, const tagDVT2D* points,
                        int count)
{
    if (!ctx.dc || count < 1)
        return;
    DeviceContext& dc = *ctx.dc;
    const DcRect box = ClipBoxOf(ctx);
    DashWalk walk(ctx, lineType);
    dc.moveTo(T5(points[0].x), T5(points[0].y));
    double carry = 0.0;
    for (int k = 0; k + 1 < count; ++k) {
        tagDVT2D s = points[k], e = points[k + 1];
        const bool inside = ClipToClipBox(box, s, e);
        const double length = PointDistance(s, e);
        if (!(length <= kMaxWalkLength)) {
            // Clipping keeps visible pieces within the clip box; a piece
            // this long lies beyond any device (or its points are not
            // numbers), and steps of a unit would vanish against it.
            dc.moveTo(T5(e.x), T5(e.y));
            carry = 0.0;
            continue;
        }
        const tagDVT2D u = UnitVectorBetween(s, e);
        const WalkWindow window(s, u, length, walk.Period(), box);
        double t = 0.0, r;
        do {
            if (carry == 0.0) {
                if (const double skip = window.Skip(t, length, walk.Period()); skip > 0) {
                    t += skip;
                    const tagDVT2D q = s + t * u;
                    dc.moveTo(T5(q.x), T5(q.y));
                }
            }
            t += carry != 0.0 ? carry : walk.Length();
            r = t;
            carry = 0.0;
            tagDVT2D q = s + t * u;
            if (r >= length) {
                // An element cut by the vertex runs on into the next piece.
                carry = r - length;
                q = e;
            }
            if (walk.IsDash() && inside)
                dc.lineTo(T5(q.x), T5(q.y));
            else
                dc.moveTo(T5(q.x), T5(q.y));
            if (carry == 0.0)
                walk.Advance();
        } while (r < length);
    }
}

int BuildDashPattern(int32_t lineType, double& period, double fractions[6])
{
    if (lineType < 1 || lineType > 4)
        return 0;
    const int count = lineType <= 2 ? 2 : lineType == 3 ? 4 : 6;
    const double* row = Options().CurrentLineTypePitches.pitch[lineType];
    period = 0.0;
    for (int k = 0; k < count; ++k)
        period += row[k];
    for (int k = 0; k < count; ++k)
        fractions[k] = (k % 2 == 0 ? row[k] : -row[k]) / period;
    return count;
}

double ChooseDashStepAngle(const CKDrawContext& ctx, double radius)
{
    const int32_t tech = ctx.DeviceTechnology();
    if (tech != Technology::Plotter && tech != Technology::RasterPrinter) {
        // The radius is already in device units.
        const double v = radius + 0.5;
        double deg;
        if (v <= 1)
            deg = 90;
        else if (v <= 2)
            deg = 45;
        else if (v <= 8)
            deg = 22.5;
        else if (v <= 16)
            deg = 18;
        else if (v <= 32)
            deg = 15;
        else if (v <= 102)
            deg = 10;
        else if (v <= 410)
            deg = 6;
        else if (v <= 1230)
            deg = 4.5;
        else if (v <= 4981)
            deg = 2.5;
        else if (v <= 9341)
            deg = 2;
        else if (v <= 18682)
            deg = 1.5;
        else
            deg = 1;
        return deg * kDeg;
    }
    const int32_t vertRes = ctx.dc->deviceCaps(DeviceCap::VertRes);
    const int32_t q = vertRes > 0 ? ctx.dc->deviceCaps(DeviceCap::VertSize) / vertRes : 0;
    const double r = radius == 0.0 ? 1e-8 : radius;
    const double step = q * 2 * kPi / r;
    return std::clamp(step, 0.5 * kDeg, 5 * kDeg);
}

namespace {

// The turns by k steps (entry k - 1) of each step lately used, kept for
// the next curve: a redraw cuts its thousands of curves with the few steps
// of the screen's table, and curves of neighbouring sizes alternate
// between two of them. A step beyond the slots takes the oldest one's.
constexpr int kKeptTurns = 2048;

std::vector<VectorTurn>& TurnsOfStep(double step)
{
    constexpr size_t kSlots = 16;
    struct Slot {
        double step = 0;
        std::vector<VectorTurn> turns;
    };
    thread_local std::array<Slot, kSlots> slots;
    thread_local size_t used = 0;
    for (size_t i = 0; i < std::min(used, kSlots); ++i)
        if (slots[i].step == step)
            return slots[i].turns;
    Slot& slot = slots[used++ % kSlots];
    slot.step = step;
    slot.turns.clear();
    return slot.turns;
}

void ArcPointsByStep(tagDVT2D centre, tagDVT2D start, tagDVT2D end, double step,
                     std::vector<tagDVT2D>& out)
{
    const double sweep = SweepAngle(centre, start, end);
    const int n = std::clamp(TruncToInt(sweep / step), 0, 1 << 16);
    out.clear();
    out.reserve(static_cast<size_t>(n) + 2);
    out.push_back(start);
    const tagDVT2D v = start - centre;
    const auto add = [&](const VectorTurn& turn) {
        const tagDVT2D p = centre + Turned(v, turn);
        if (!(p == out.back()))
            out.push_back(p);
    };
    if (n > kKeptTurns) { // finer than any table's step: not kept
        for (int k = 1; k < n; ++k)
            add(TurnOf(k * step));
    } else {
        std::vector<VectorTurn>& turns = TurnsOfStep(step);
        for (int k = static_cast<int>(turns.size()) + 1; k < n; ++k)
            turns.push_back(TurnOf(k * step));
        for (int k = 1; k < n; ++k)
            add(turns[static_cast<size_t>(k - 1)]);
    }
    if (!(end == out.back()))
        out.push_back(end);
}

} // namespace

std::vector<tagDVT2D> TessellateArcByStep(const CKDrawContext& ctx, tagDVT2D centre, tagDVT2D start,
                                          tagDVT2D end, double radius, double step)
{
    if (!(step >= 1e-5))
        step = ChooseDashStepAngle(ctx, radius);
    std::vector<tagDVT2D> out;
    ArcPointsByStep(centre, start, end, step, out);
    return out;
}

std::vector<tagDVT2D> TessellateArcForDraw(const CKDrawContext& ctx, tagDVT2D centre,
                                           tagDVT2D start, tagDVT2D end, double radius)
{
    return TessellateArcByStep(ctx, centre, start, end, radius, ChooseDashStepAngle(ctx, radius));
}

namespace {

// The eccentric angles of the walk from p1 down to p2: t1 above t2 by a
// full turn at most, p1 = p2 a full turn.
std::pair<double, double> EllipticWalkAngles(tagDVT2D centre, tagDVT2D p1, tagDVT2D p2, double a,
                                             double b, double phi)
{
    auto eccentric = [&](tagDVT2D p) {
        return WrapToTurn(EccentricAngle(RotateVector(p - centre, -phi), a, b));
    };
    double t1 = eccentric(p1);
    const double t2 = eccentric(p2);
    if (t1 <= t2)
        t1 += 2 * kPi;
    return {t1, t2};
}

std::vector<tagDVT2D> EllipticPoints(tagDVT2D centre, tagDVT2D p1, tagDVT2D p2, double a, double b,
                                     double phi, double step)
{
    const auto [t1, t2] = EllipticWalkAngles(centre, p1, p2, a, b, phi);
    const int n = std::clamp(TruncToInt(std::fabs(t2 - t1) / step), 0, 1 << 16);
    auto at = [&](double t) {
        return centre + RotateVector({a * std::cos(t), b * std::sin(t)}, phi);
    };
    std::vector<tagDVT2D> out;
    out.reserve(static_cast<size_t>(std::max(n, 1)) + 2);
    out.push_back(at(t1));
    for (int k = 1; k < n; ++k) {
        const tagDVT2D p = at(t1 - k * step);
        if (!(p == out.back()))
            out.push_back(p);
    }
    const tagDVT2D last = at(t2);
    if (!(last == out.back()))
        out.push_back(last);
    return out;
}

} // namespace

double EllipticArcSweep(tagDVT2D centre, tagDVT2D p1, tagDVT2D p2, double a, double b, double phi)
{
    const auto [t1, t2] = EllipticWalkAngles(centre, p1, p2, a, b, phi);
    return t1 - t2;
}

std::vector<tagDVT2D> TessellateEllipticArcForDraw(const CKDrawContext& ctx, tagDVT2D centre,
                                                   tagDVT2D p1, tagDVT2D p2, double a, double b,
                                                   double phi, double stepRadius)
{
    return EllipticPoints(centre, p1, p2, a, b, phi, ChooseDashStepAngle(ctx, stepRadius));
}

std::vector<tagDVT2D> TessellateEllipticArcByStep(const CKDrawContext& ctx, tagDVT2D centre,
                                                  tagDVT2D p1, tagDVT2D p2, double a, double b,
                                                  double phi, double step)
{
    if (!(step >= 1e-5))
        step = ChooseDashStepAngle(ctx, (a + b) / 2);
    return EllipticPoints(centre, p1, p2, a, b, phi, step);
}

namespace {

// Small solid curves, kept by shape. A redraw draws thousands of circles
// and arcs a few device units across, and their chord points, offsets
// from an integer centre, depend only on the radius, the step and the two
// end offsets: the sweep and the turns are computed once per shape, and a
// curve is its centre plus the shape's rounded offsets.
//
// The offsets are exactly what the chord points round to wherever the
// curve lies, provided that (checked when a shape is made) each point lies
// more than 2^-20 from a rounding boundary, consecutive points are either
// equal or more than 2^-20 apart, and (checked per curve) every point of
// the curve lies in [0, 2^24): there, adding the centre rounds by less
// than 2^-26 and rounding half up is truncation of v + 1/2. Shapes that
// miss a check, and curves that do, take the chord walk.
constexpr int64_t kKeptRadius = 128;
constexpr int64_t kKeptOffset = 4 * kKeptRadius;
constexpr int64_t kKeptLimit = int64_t(1) << 24;
constexpr double kKeptMargin = 1.0 / (1 << 20);
// At most this many shapes and points (a printer's step of half a degree
// gives 720 points a shape); past either, the kept shapes start afresh.
constexpr size_t kKeptShapes = 4096;
constexpr size_t kKeptPoints = size_t(1) << 20;

struct CurveKey {
    int32_t r = 0;
    int32_t sx = 0, sy = 0, ex = 0, ey = 0; // start and end less the centre
    double step = 0;
    friend bool operator==(const CurveKey&, const CurveKey&) = default;
};

struct CurveKeyHash {
    size_t operator()(const CurveKey& k) const
    {
        uint64_t h = uint64_t(uint32_t(k.r)) * 0x9E3779B97F4A7C15u;
        for (const int32_t v : {k.sx, k.sy, k.ex, k.ey})
            h = (h ^ uint32_t(v)) * 0x100000001B3u;
        return static_cast<size_t>(h ^ std::hash<double>{}(k.step));
    }
};

struct CurveShape {
    bool exact = false;
    int32_t reach = 0; // beyond every offset
    std::vector<DcPoint> offsets;
};

CurveShape MakeCurveShape(const CurveKey& key)
{
    std::vector<tagDVT2D> pts;
    ArcPointsByStep({0, 0}, {double(key.sx), double(key.sy)}, {double(key.ex), double(key.ey)},
                    key.step, pts);
    CurveShape shape;
    shape.offsets.reserve(pts.size());
    for (size_t k = 0; k < pts.size(); ++k) {
        if (k > 0 && std::fabs(pts[k].x - pts[k - 1].x) <= kKeptMargin &&
            std::fabs(pts[k].y - pts[k - 1].y) <= kKeptMargin)
            return {}; // kept apart by a hair: so near, adding a centre may join them
        DcPoint o;
        for (const auto& [v, out] : {std::pair{pts[k].x, &o.x}, std::pair{pts[k].y, &o.y}}) {
            const double h = v + 0.5, f = std::floor(h);
            if (h - f <= kKeptMargin || f + 1 - h <= kKeptMargin)
                return {}; // by a hair on one side of a rounding boundary
            *out = static_cast<int32_t>(f);
            shape.reach = std::max<int32_t>(shape.reach, std::abs(*out) + 1);
        }
        shape.offsets.push_back(o);
    }
    shape.exact = true;
    return shape;
}

// Draws the solid curve of centre (cx, cy) from `start` to `end` (the chord
// walk's order) from its kept shape; false, with nothing drawn, when the
// curve cannot be drawn so.
bool DrawKeptCurve(DeviceContext& dc, int64_t cx, int64_t cy, int64_t r, DcPoint start, DcPoint end,
                   double step)
{
    if (r < 0 || r > kKeptRadius)
        return false;
    const int64_t sx = start.x - cx, sy = start.y - cy, ex = end.x - cx, ey = end.y - cy;
    for (const int64_t v : {sx, sy, ex, ey})
        if (v < -kKeptOffset || v > kKeptOffset)
            return false;
    const CurveKey key{static_cast<int32_t>(r),  static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                       static_cast<int32_t>(ex), static_cast<int32_t>(ey), step};
    thread_local std::unordered_map<CurveKey, CurveShape, CurveKeyHash> shapes;
    thread_local size_t points = 0;
    auto it = shapes.find(key);
    if (it == shapes.end()) {
        CurveShape made = MakeCurveShape(key);
        if (shapes.size() >= kKeptShapes || points + made.offsets.size() > kKeptPoints) {
            shapes.clear();
            points = 0;
        }
        points += made.offsets.size();
        it = shapes.emplace(key, std::move(made)).first;
    }
    const CurveShape& shape = it->second;
    if (!shape.exact || shape.offsets.size() < 2 || cx < shape.reach || cy < shape.reach ||
        cx + shape.reach >= kKeptLimit || cy + shape.reach >= kKeptLimit)
        return false;
    thread_local std::vector<DcPoint> pts;
    pts.resize(shape.offsets.size());
    const auto x = static_cast<int32_t>(cx), y = static_cast<int32_t>(cy);
    for (size_t k = 0; k < pts.size(); ++k)
        pts[k] = {x + shape.offsets[k].x, y + shape.offsets[k].y};
    dc.lineChain(pts);
    return true;
}

} // namespace

void DrawCurveWithLineType(const CKDrawContext& ctx, int32_t lineType, const DcRect& square,
                           DcPoint p1, DcPoint p2)
{
    if (!ctx.dc)
        return;
    // In 64 bits: the bounds of a vast circle span more than 32 bits.
    const int64_t r = (int64_t{square.right} - square.left) / 2;
    const double step = ChooseDashStepAngle(ctx, double(r));
    if (lineType == 0 &&
        DrawKeptCurve(*ctx.dc, square.left + r, int64_t{square.top} + r, r, p2, p1, step))
        return;
    const tagDVT2D centre{double(square.left + r), double(square.top + r)};
    // One buffer for every curve of a redraw: most are a few chords long.
    thread_local std::vector<tagDVT2D> pts;
    ArcPointsByStep(centre, {double(p2.x), double(p2.y)}, {double(p1.x), double(p1.y)}, step, pts);
    if (lineType != 0) {
        DrawDashedPolyline(ctx, lineType, pts.data(), static_cast<int>(pts.size()));
        return;
    }
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        ctx.dc->moveTo(T5(pts[k].x), T5(pts[k].y));
        ctx.dc->lineTo(T5(pts[k + 1].x), T5(pts[k + 1].y));
    }
}

void DrawEllipticArcWithLineType(const CKDrawContext& ctx, int32_t lineType, tagDVT2D centre,
                                 tagDVT2D p1, tagDVT2D p2, double a, double b, double phi)
{
    const std::vector<tagDVT2D> pts =
        TessellateEllipticArcForDraw(ctx, centre, p1, p2, a, b, phi, a * 0.5);
    DrawDashedPolyline(ctx, lineType, pts.data(), static_cast<int>(pts.size()));
}
