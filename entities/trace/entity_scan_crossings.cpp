#include "entities/trace/entity_scan_crossings.h"

#include <cmath>
#include <utility>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "geometry/ellipses.h"
#include "geometry/scan_crossings.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

constexpr double kBand = 1e-10;    // circle band, angle slack
constexpr double kArcClamp = 1e-6; // a line this close to an arc's top or bottom touches it
constexpr double kArcEnd = 1e-5;   // end-point acceptance of arc crossings
constexpr double kWholeCircle = 8.726646259971648e-5; // 0.005°

// Raises a by whole turns until it is no longer below lo. Bounded so that a
// non-finite angle cannot loop.
double RaiseAbove(double a, double lo)
{
    for (int i = 0; i < 4 && a < lo; ++i)
        a += 2 * kPi;
    return a;
}

bool NearEnd(const tagDVT2DMN& r, tagDVT2D p)
{
    return std::fabs(r.x - p.x) < kArcEnd && std::fabs(r.y - p.y) < kArcEnd;
}

// Moves the taken records of the two to the front; returns how many.
int KeepTaken(tagDVT2DMN out[2], bool take0, bool take1)
{
    if (take0)
        return take1 ? 2 : 1;
    if (take1) {
        out[0] = out[1];
        return 1;
    }
    return 0;
}

// Same edge rule as a straight line, without the 1e-8 slack of point lists:
// v must lie in the closed y range; a horizontal line has no crossing.
int LineScanCrossing(tagDVT2D a, tagDVT2D b, double v, tagDVT2DMN out[2])
{
    if (a.y == b.y)
        return 0;
    const bool rising = a.y < b.y;
    if (rising ? (v < a.y || v > b.y) : (v < b.y || v > a.y))
        return 0;
    out[0] = {a.x + (b.x - a.x) / (b.y - a.y) * (v - a.y), v, 0, rising ? -1 : 1};
    return 1;
}

// The circle runs counter-clockwise: down on the left, up on the right.
int CircleScanCrossings(const CKRVCircle& c, double v, tagDVT2DMN out[2])
{
    const double cx = c.centre.x, cy = c.centre.y, r = c.radius;
    const double d = v - cy;
    if (d > r + kBand || d < -r - kBand)
        return 0;
    if (d == r) {
        out[0] = {cx, v, 0, -2};
        return 1;
    }
    if (d == -r) {
        out[0] = {cx, v, 0, 2};
        return 1;
    }
    double q = r * r - d * d, y = v;
    if (q < 0) {
        q = 0;
        y = d < 0 ? cy - r : cy + r;
    }
    const double g = std::sqrt(q);
    out[0] = {cx - g, y, 0, 1};
    out[1] = {cx + g, y, 0, -1};
    return 2;
}

int OvalScanCrossings(const CKRVOval& e, double v, tagDVT2DMN out[2])
{
    tagDVT2D p[2];
    const int n = IntersectLineDirEllipse({0.0, v}, {1.0, 0.0}, e.Shape(), p);
    if (n == 1) {
        out[0] = {p[0].x, v, 0, 2};
        return 1;
    }
    if (n != 2)
        return 0;
    if (p[1].x < p[0].x)
        std::swap(p[0], p[1]);
    out[0] = {p[0].x, v, 0, 1};
    out[1] = {p[1].x, v, 0, -1};
    return 2;
}

void CopyOut(const tagDVT2DMN* found, int32_t count, CKVt2DMNAr& records)
{
    records.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        records[i].x = found[i].x;
        records[i].y = found[i].y;
        records[i].direction = found[i].direction;
    }
}

// The straight connection a → b of a chain, tagged, merged into out.
void AddConnection(tagDVT2D a, tagDVT2D b, double v, int32_t tag, CKVt2DMNAr& out)
{
    tagDVT2DMN r;
    if (SegmentScanCrossing(a, b, v, tag, r))
        InsertCrossingsSorted(out, 1, &r);
}

} // namespace

int ArcScanCrossings(const CKRVArc& arc, double v, tagDVT2DMN out[2])
{
    const double cx = arc.centre.x, cy = arc.centre.y, r = arc.radius;
    double d = v - cy;
    if (d > r || d < -r) {
        if (std::fabs(std::fabs(d) - r) >= kArcClamp)
            return 0;
        d = d < 0 ? -r : r;
        v = cy + d;
    }
    const double g = std::sqrt(r * r - d * d);
    const int32_t left = arc.direction ? 1 : -1;
    out[0] = {cx - g, v, 0, left};
    out[1] = {cx + g, v, 0, -left};

    // The sweep in atan2 angles on the sheet: a non-zero flag runs from
    // the start through increasing angles.
    const double a = LineAngle(arc.centre, arc.start);
    const double b = LineAngle(arc.centre, arc.end);
    const double lo = arc.direction ? a : b;
    double hi = arc.direction ? b : a;
    if (hi < lo)
        hi += 2 * kPi;
    if (hi - lo < kWholeCircle)
        return 2;

    bool take[2];
    const double theta[2] = {std::atan2(d, -g), std::atan2(d, g)};
    for (int i = 0; i < 2; ++i)
        take[i] = RaiseAbove(theta[i], lo - kBand) <= hi + kBand || NearEnd(out[i], arc.start) ||
                  NearEnd(out[i], arc.end);
    return KeepTaken(out, take[0], take[1]);
}

int EllipticArcScanCrossings(const CKRVEarc& arc, double v, tagDVT2DMN out[2])
{
    tagDVT2D p[2];
    const int n = IntersectLineDirEllipse({0.0, v}, {1.0, 0.0}, arc.Shape(), p);
    if (n != 1 && n != 2)
        return 0;
    double from, to;
    arc.Sweep(from, to);

    if (n == 1) {
        // The run passes the bottom (v ≤ cy) rightwards with a non-zero flag.
        const bool below = v <= arc.centre.y;
        out[0] = {p[0].x, v, 0, below == (arc.direction != 0) ? 2 : -2};
    } else {
        if (p[1].x < p[0].x)
            std::swap(p[0], p[1]);
        const int32_t left = arc.direction ? 1 : -1;
        out[0] = {p[0].x, v, 0, left};
        out[1] = {p[1].x, v, 0, -left};
    }
    bool take[2] = {false, false};
    for (int i = 0; i < n; ++i)
        take[i] = RaiseAbove(EccentricAngle(arc.Shape(), {out[i].x, out[i].y}), from - kBand) <=
                  to + kBand;
    return KeepTaken(out, take[0], take[1]);
}

int32_t EntityScanCrossings(const CKRsVt& entity, double v, CKVt2DMNAr& records)
{
    tagDVT2DMN found[2];
    int32_t count = 0;
    switch (entity.GetType()) {
    case kTypeLine: {
        const auto& l = static_cast<const CKRVLine&>(entity);
        count = LineScanCrossing(l.start, l.end, v, found);
        break;
    }
    case kTypeCline: {
        const auto& l = static_cast<const CKRVCline&>(entity);
        count = LineScanCrossing(l.first, l.second, v, found);
        break;
    }
    case kTypeCircle:
        count = CircleScanCrossings(static_cast<const CKRVCircle&>(entity), v, found);
        break;
    case kTypeArc: count = ArcScanCrossings(static_cast<const CKRVArc&>(entity), v, found); break;
    case kTypeOval:
        count = OvalScanCrossings(static_cast<const CKRVOval&>(entity), v, found);
        break;
    case kTypeEarc:
        count = EllipticArcScanCrossings(static_cast<const CKRVEarc&>(entity), v, found);
        break;
    case kTypeNurbs: {
        const auto& curve = static_cast<const CKRVNurbs&>(entity);
        CKTVt2Ds points;
        const int32_t n = curve.Tessellate(points, 0);
        CKVt2DMNAr list;
        count =
            n > 0 ? PolylineScanCrossings(v, n, points.GetData(), list, curve.IsClosed() != 0) : 0;
        CopyOut(list.data(), count, records);
        return count;
    }
    default: break;
    }
    CopyOut(found, count, records);
    return count;
}

int32_t CollectCrossParams(int32_t tag, std::span<const CKRsVt* const> pieces, double v,
                           CKVt2DMNAr& out)
{
    out.clear();
    CKVt2DMNAr own;
    tagDVT2D first{}, last{};
    bool haveFirst = false, haveLast = false;
    for (const CKRsVt* piece : pieces) {
        const std::optional<EndPoints> ends = piece->GetEndPoints();
        // A piece without ends (see the header) leaves the open end where
        // it was, so the next connection starts from the last real end.
        if (ends && haveLast && pieces.size() > 1)
            AddConnection(last, ends->start, v, tag, out);
        const int32_t n = EntityScanCrossings(*piece, v, own);
        for (tagDVT2DMN& r : own)
            r.tag = tag;
        InsertCrossingsSorted(out, n, own.data());
        if (ends) {
            if (!haveFirst)
                first = ends->start;
            haveFirst = true;
            last = ends->end;
            haveLast = true;
        }
    }
    if (pieces.size() > 1 && haveFirst)
        AddConnection(last, first, v, tag, out);

    const auto total = static_cast<int32_t>(out.size());
    const int32_t count = total <= 1 ? 0 : ReduceCrossings(total, out.data());
    out.resize(static_cast<size_t>(count));
    return count;
}

int RayCrossingsRightOf(tagDVT2D p, std::span<CKRsVt* const> table,
                        std::span<const int32_t> indices, CKVt2DMNAr& out)
{
    CKVt2DMNAr found, kept;
    for (const int32_t index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= table.size() ||
            !table[static_cast<size_t>(index)])
            continue;
        const CKRsVt& e = *table[static_cast<size_t>(index)];
        DBox box;
        e.GetBoundingBox(box);
        if (!(p.x < box.maxX && box.minY < p.y && p.y < box.maxY))
            continue;
        EntityScanCrossings(e, p.y, found);
        kept.clear();
        for (tagDVT2DMN r : found) {
            // Touching marks bound nothing along the ray.
            if (r.x > p.x && (r.direction == 1 || r.direction == -1)) {
                r.tag = index;
                kept.push_back(r);
            }
        }
        InsertCrossingsSorted(out, static_cast<int32_t>(kept.size()), kept.data());
    }
    return out.empty() ? 0 : 1;
}
