// Cutting plain curves into pieces at a set of points: the points are
// ordered along the curve and each stretch between neighbours becomes a
// piece. Open curves also get the stretches out to their two ends.
#include "entities/sort_along.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "entities/trace/trace_path.h"
#include "platform/math_constants.h"

namespace {

constexpr double kTwoPi = 2 * kPi;
// The curve's own ends carry only the point flag; the extra kCut bit marks the ends made by
// cutting.
constexpr uint8_t kEnd = CMxPtrk::kHasPoint;
constexpr uint8_t kCutPoint = CMxPtrk::kHasPoint | CMxPtrk::kCut;

} // namespace

// Returns indices rather than sorted keys: {3, 1, 2} gives {1, 2, 0}. The stable sort keeps equal
// keys in input order. A NaN key would break the ordering the sort relies on.
std::vector<int> OrderByKey(const std::vector<double>& key)
{
    std::vector<int> order(key.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)];
    });
    return order;
}

namespace {

// Polar angles about the centre measured from `reference`, in [0, 2π].
std::vector<int> SortPointsByAngle(int n, const tagDVT2D* points, double reference, tagDVT2D centre)
{
    std::vector<double> key(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double k = std::atan2(points[i].y - centre.y, points[i].x - centre.x) - reference;
        // A point on the reference direction may come out a hair negative through rounding.
        // Without the snap to 0, -1e-9 would turn into nearly 2π and the point would sort last
        // instead of first.
        if (std::fabs(k) < 1e-6) {
            k = 0.0;
        } else {
            while (k < 0.0)
                k += kTwoPi;
            while (k > kTwoPi)
                k -= kTwoPi;
        }
        key[static_cast<size_t>(i)] = k;
    }
    return OrderByKey(key);
}

void Append(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, tagDVT2D a, uint8_t aFlags,
            tagDVT2D b, uint8_t bFlags, uint8_t reversed)
{
    CMxPtrk p;
    p.group = group;
    p.entityIndex = index;
    p.reversed = reversed;
    p.start = a;
    p.startFlags = aFlags;
    p.end = b;
    p.endFlags = bFlags;
    path.pieces.Add(p);
}

} // namespace

// Walks from one end to the other, each cut closing one piece and opening the next, so two cuts
// give three pieces. An empty order gives the whole curve as one piece without cut flags. Points
// are not merged: a cut lying on an end yields a piece of no length.
int AddOpenCurvePieces(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, EndPoints ends,
                       const std::vector<tagDVT2D>& points, const std::vector<int>& order,
                       bool reversed)
{
    const tagDVT2D first = reversed ? ends.end : ends.start;
    const tagDVT2D last = reversed ? ends.start : ends.end;
    const uint8_t r = reversed ? 1 : 0;
    tagDVT2D from = first;
    uint8_t fromFlags = kEnd;
    for (int i : order) {
        const tagDVT2D p = points[static_cast<size_t>(i)];
        Append(path, group, index, from, fromFlags, p, kCutPoint, r);
        from = p;
        fromFlags = kCutPoint;
    }
    Append(path, group, index, from, fromFlags, last, kEnd, r);
    return static_cast<int>(order.size()) + 1;
}

namespace {

int AddClosedCurvePieces(CMxTrackPath& path, CKRsVtGrp* group, int32_t index,
                         const tagDVT2D* points, const std::vector<int>& order)
{
    const size_t n = order.size();
    // The modulo joins the last point back to the first, so the number of pieces equals the number
    // of points: three points give 0–1, 1–2 and 2–0.
    for (size_t i = 0; i < n; ++i)
        Append(path, group, index, points[order[i]], kCutPoint, points[order[(i + 1) % n]],
               kCutPoint, 0);
    return static_cast<int>(n);
}

} // namespace

int SortAlongOpenArc(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                     const tagDVT2D* points, tagDVT2D centre, EndPoints ends, int32_t direction)
{
    // Without points nothing is added, not even the whole arc that AddOpenCurvePieces would append
    // for an empty order.
    if (n < 1)
        return 0;
    // The keys grow with the atan2 angle, so the walk must begin at the end from which the arc
    // runs that way. For direction 0 that is the end point, and the pieces are marked reversed.
    const tagDVT2D from = direction ? ends.start : ends.end;
    const double reference = std::atan2(from.y - centre.y, from.x - centre.x);
    const std::vector<int> order = SortPointsByAngle(n, points, reference, centre);
    return AddOpenCurvePieces(path, group, index, ends, std::vector<tagDVT2D>(points, points + n),
                              order, direction == 0);
}

int SortAlongClosed(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                    const tagDVT2D* points, tagDVT2D centre)
{
    // A single point cannot divide a closed curve; it would only give a piece from the point to
    // itself.
    if (n <= 1)
        return 0;
    // The reference 0 is arbitrary, since the pieces close into a ring wherever the order begins.
    return AddClosedCurvePieces(path, group, index, points,
                                SortPointsByAngle(n, points, 0.0, centre));
}
