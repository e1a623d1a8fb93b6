/*
 * Cuts segments and polygons to one shared window, and tests points against polygons, by counting
 * steps between numbered regions. vrClipPolygon returns a plain copy when the polygon's box fits
 * the window; otherwise it fixes the direction of travel, runs the edges through vrClipSegment and
 * adds window corners where the path went round outside. The window must be set beforehand, and
 * the direction stored by the last clip also decides the side and region numbers that direct
 * callers of vrClipToEdge and vrClipSegment get. vrPointInPolygon numbers regions the same way
 * around a one-point window and leaves the shared state alone.
 */
#include "cr2vlib/vr_clip.h"

#include <algorithm>
#include <climits>

namespace {

using Wide = __int128;

struct ClipWindow {
    int32_t xmin, ymin, xmax, ymax;
};

ClipWindow window = {0, 0, INT32_MAX, INT32_MAX};
int clipOrientation = -1; // of the last polygon clipped; names the y sides
int32_t boxXmin = 0, boxXmax = 0, boxYmin = 0, boxYmax = 0;
int lastResult = 1;

constexpr int OUT_LEFT = 1, OUT_RIGHT = 2, OUT_ABOVE = 4, OUT_BELOW = 8;

int outcodeAgainst(int32_t x, int32_t y, const ClipWindow& w)
{
    // The comparisons are strict, so a point exactly on a limit has code 0 and counts as inside.
    int code = 0;
    if (x < w.xmin)
        code |= OUT_LEFT;
    else if (x > w.xmax)
        code |= OUT_RIGHT;
    if (y < w.ymin)
        code |= OUT_ABOVE;
    else if (y > w.ymax)
        code |= OUT_BELOW;
    return code;
}

// Regions 1-8 by outcode, numbered in the direction of travel.
int regionOf(int code, int orientation)
{
    // Sides get odd numbers and corners even ones, with left as 1 in both tables: code 9, lower
    // left, is region 2 counter-clockwise and 8 clockwise. Codes 3 and 7 cannot occur and hold 0.
    static constexpr int counterClockwise[11] = {0, 1, 5, 0, 7, 8, 6, 0, 3, 2, 4};
    static constexpr int clockwise[11] = {0, 1, 5, 0, 3, 2, 4, 0, 7, 8, 6};
    if (code < 0 || code > 10)
        return 0;
    return orientation < 0 ? counterClockwise[code] : clockwise[code];
}

// num / den rounded half away from zero.
Wide divideRounded(Wide num, Wide den)
{
    // Works on magnitudes because integer division truncates: -5 / 2 becomes (10 + 2) / 4 = 3,
    // then -3. The divisor must not be 0.
    const bool negative = (num < 0) != (den < 0);
    const Wide a = num < 0 ? -num : num, b = den < 0 ? -den : den;
    const Wide q = (2 * a + b) / (2 * b);
    return negative ? -q : q;
}

int orientationFrom(int hint, const VrClipPoint* points, int32_t count)
{
    // Only the sign of a hint counts. It has to match the real direction, since the opposite one
    // numbers the regions backwards and turns a winding of 8 into -8.
    if (hint != 0)
        return hint < 0 ? -1 : 1;
    return vrPolygonOrientation(points, count);
}

// What a missing edge adds to the winding sum: its ends' region
// difference reduced to -3 .. 4. Between opposite corners the start as
// clipped tells the way round: next to the end's region going forwards.
int missStep(int startCode, int startRegion, int endRegion)
{
    // From region 8 to region 1 the raw difference -7 becomes 1, one step forwards across the end
    // of the numbering.
    int d = endRegion - startRegion;
    if (d < -3)
        d += 8;
    if (d >= 5)
        d -= 8;
    // Counter-clockwise from region 2 to 6: a start clipped to a point right of the window has
    // region 5, and 6 = 5 + 1 gives 4; one clipped to a point above it has region 7 and gives -4.
    if (d == 4)
        d = endRegion == regionOf(startCode, clipOrientation) + 1 ? 4 : -4;
    return d;
}

} // namespace

void vrSetClipWindow(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
{
    window = {xmin, ymin, xmax, ymax};
}

int vrClipToEdge(const VrClipPoint segment[2], int outcode, VrClipPoint* out)
{
    const VrClipPoint a = segment[0], b = segment[1];
    const Wide dx = Wide(b.x) - a.x, dy = Wide(b.y) - a.y;
    if (outcode & (OUT_ABOVE | OUT_BELOW)) {
        const int32_t edge = (outcode & OUT_ABOVE) ? window.ymin : window.ymax;
        // From (0, 0) to (10, 4) with the edge at y 3 this is 30 / 4, rounded to 8. A level
        // segment would divide by 0, so it keeps its x.
        const Wide x = dy == 0 ? a.x : divideRounded(a.x * dy + dx * (Wide(edge) - a.y), dy);
        *out = {static_cast<int32_t>(x), edge};
        // Left is side 1 and right side 3 in both directions; top and bottom swap 4 and 2 so that
        // sides count up along the direction of travel.
        if (outcode & OUT_ABOVE)
            return clipOrientation < 0 ? 4 : 2;
        return clipOrientation < 0 ? 2 : 4;
    }
    const int32_t edge = (outcode & OUT_LEFT) ? window.xmin : window.xmax;
    const Wide y = dx == 0 ? a.y : divideRounded(a.y * dx + dy * (Wide(edge) - a.x), dx);
    *out = {edge, static_cast<int32_t>(y)};
    return (outcode & OUT_LEFT) ? 1 : 3;
}

int vrClipSegment(const VrClipPoint segment[2], VrClipPoint out[2], int* entry, int* exit)
{
    VrClipPoint cur[2] = {segment[0], segment[1]};
    int c1 = outcodeAgainst(cur[0].x, cur[0].y, window);
    int c2 = outcodeAgainst(cur[1].x, cur[1].y, window);
    *entry = *exit = 0;
    // Each move lands on an edge line, so a few suffice; the cap only
    // guards against rounding bouncing a point between two edges.
    for (int moves = 0; moves < 16; ++moves) {
        if ((c1 | c2) == 0) {
            out[0] = cur[0];
            out[1] = cur[1];
            return moves == 0 ? 0 : -1;
        }
        // A shared bit puts both ends beyond the same edge, so nothing of the segment can be
        // visible.
        if (c1 & c2)
            break;
        VrClipPoint moved;
        // The start is brought inside before the end is touched. A later move overwrites the side,
        // so the last edge met is the one reported.
        if (c1) {
            *entry = vrClipToEdge(cur, c1, &moved);
            cur[0] = moved;
            c1 = outcodeAgainst(moved.x, moved.y, window);
        } else {
            *exit = vrClipToEdge(cur, c2, &moved);
            cur[1] = moved;
            c2 = outcodeAgainst(moved.x, moved.y, window);
        }
    }
    out[0] = cur[0];
    out[1] = cur[1];
    *entry = regionOf(outcodeAgainst(segment[0].x, segment[0].y, window), clipOrientation);
    *exit = regionOf(outcodeAgainst(segment[1].x, segment[1].y, window), clipOrientation);
    // This is the code of the start as moved so far, which missStep needs to tell the way round;
    // the regions above come from the original ends.
    return c1;
}

int vrPolygonOrientation(const VrClipPoint* points, int32_t count)
{
    if (count < 1)
        return 1;
    int32_t k = 0;
    for (int32_t i = 1; i < count; ++i)
        if (points[i].x < points[k].x)
            k = i;
    const VrClipPoint v = points[k], p = points[(k + count - 1) % count],
                      s = points[(k + 1) % count];
    // At a leftmost point dp and ds cannot be negative, so the slopes can be compared by
    // cross-multiplying.
    const Wide c = v.y, dp = Wide(p.x) - v.x, ds = Wide(s.x) - v.x;
    if (p.y < c)
        return (s.y < c && (c - s.y) * dp > (c - p.y) * ds) ? 1 : -1;
    // For (0, 0), (0, 10), (10, 10), (10, 0) the first point is leftmost: 10 * 10 > 0 * 0 gives
    // -1, as the path runs down the left side.
    return (c < s.y && (s.y - c) * dp > (p.y - c) * ds) ? -1 : 1;
}

int vrClipPolygon(VrClipPoint* points, int32_t count, int orientationHint, VrClipPoint* out,
                  int32_t* outCount)
{
    int32_t n = 0;
    if (count < 1) {
        out[0].x = -1;
        *outCount = 0;
        return lastResult = VR_CLIP_MISSED;
    }
    boxXmin = boxXmax = points[0].x;
    boxYmin = boxYmax = points[0].y;
    for (int32_t i = 0; i < count; ++i) {
        // This copy is already the answer for a polygon inside the window; otherwise clipping
        // overwrites it from entry 0.
        out[i] = points[i];
        boxXmin = std::min(boxXmin, points[i].x);
        boxXmax = std::max(boxXmax, points[i].x);
        boxYmin = std::min(boxYmin, points[i].y);
        boxYmax = std::max(boxYmax, points[i].y);
    }
    if (boxXmin >= window.xmin && boxXmax <= window.xmax && boxYmin >= window.ymin &&
        boxYmax <= window.ymax) {
        out[count].x = -1;
        *outCount = count;
        return lastResult = VR_CLIP_INSIDE;
    }

    points[count] = points[0];
    // Must precede the corner table and the first vrClipSegment call, which both depend on the
    // direction.
    clipOrientation = orientationFrom(orientationHint, points, count);
    // Corner w lies between side w and side w + 1, in the direction of travel.
    VrClipPoint corners[4];
    if (clipOrientation < 0) {
        corners[0] = {window.xmin, window.ymax};
        corners[1] = {window.xmax, window.ymax};
        corners[2] = {window.xmax, window.ymin};
        corners[3] = {window.xmin, window.ymin};
    } else {
        corners[0] = {window.xmin, window.ymin};
        corners[1] = {window.xmax, window.ymin};
        corners[2] = {window.xmax, window.ymax};
        corners[3] = {window.xmin, window.ymax};
    }

    int left = 0;    // side where the polygon last left the window
    int winding = 0; // of the outside edges since then
    // The corners passed outside between leaving at `left` and entering at
    // `entered`; a full turn when it comes back on the same side.
    const auto addCorners = [&](int entered) {
        // Leaving at side 3 and entering at side 1 gives -2 + 4 = 2 corners, corners[2] and
        // corners[3].
        int many = entered - left;
        if (entered < left)
            many += 4;
        else if (entered == left)
            many = winding > 4 ? 4 : 0;
        for (int k = 0; k < many; ++k)
            out[n++] = corners[(left - 1 + k) % 4];
    };

    VrClipPoint seg[2];
    int a, b;
    for (int32_t i = 0; i < count; ++i) {
        const int r = vrClipSegment(&points[i], seg, &a, &b);
        if (r == 0) {
            out[n++] = points[i];
        } else if (r == -1) {
            // At the first entry `left` is still 0; its corners are left to the closing pass.
            if (left > 0 && a > 0)
                addCorners(a);
            left = b;
            out[n++] = seg[0];
            // With b at 0 the edge ends inside, and the next edge writes that point as its own
            // start.
            if (b > 0)
                out[n++] = seg[1];
            winding = 0;
        } else {
            winding += missStep(r, a, b);
        }
    }

    int result = VR_CLIP_CLIPPED;
    if (n == 0) {
        // No edge touched the window, so it is either wholly enclosed, with a full turn of 8, or
        // missed.
        if (winding >= 8) {
            for (int k = 0; k < 4; ++k)
                out[n++] = corners[k];
            result = VR_CLIP_AROUND;
        } else {
            result = VR_CLIP_MISSED;
        }
    } else {
        // Close the ring: the corners between the last exit and the first
        // entry go at the end.
        for (int32_t i = 0; i < count; ++i) {
            // `winding` still holds the misses after the last crossing, and this pass adds those
            // before the first one.
            const int r = vrClipSegment(&points[i], seg, &a, &b);
            if (r == 0)
                break;
            if (r == -1) {
                if (left > 0 && a > 0)
                    addCorners(a);
                break;
            }
            winding += missStep(r, a, b);
        }
    }
    out[n].x = -1;
    *outCount = n;
    return lastResult = result;
}

void vrClippedPolygonBox(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax)
{
    *xmin = boxXmin;
    *ymin = boxYmin;
    *xmax = boxXmax;
    *ymax = boxYmax;
    // VR_CLIP_INSIDE is 0 and leaves the input polygon's box as it is.
    if (lastResult > 0) {
        *xmin = std::max(*xmin, 0);
        *ymin = std::max(*ymin, 0);
        *xmax = std::min(*xmax, window.xmax);
        *ymax = std::min(*ymax, window.ymax);
    }
}

int vrPointInPolygon(int32_t x, int32_t y, VrClipPoint* points, int32_t count, int orientationHint)
{
    if (count < 1)
        return 0;
    points[count] = points[0];
    const int orientation = orientationFrom(orientationHint, points, count);
    const ClipWindow around = {x, y, x, y};
    int sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const VrClipPoint v1 = points[i], v2 = points[i + 1];
        const int c1 = outcodeAgainst(v1.x, v1.y, around);
        const int c2 = outcodeAgainst(v2.x, v2.y, around);
        // Code 0 against a one-point window means the vertex is the point itself.
        if (c1 == 0 || c2 == 0)
            return -1;
        int d = regionOf(c2, orientation) - regionOf(c1, orientation);
        if (d < -4)
            d += 8;
        if (d > 4)
            d -= 8;
        Wide cross = 1;
        // Only opposite corners combine to 15. The cross product is 0 when the point lies on the
        // edge, otherwise its sign tells the side.
        if ((c1 | c2) == 15) {
            cross = (Wide(v2.y) - y) * (Wide(v2.x) - v1.x) - (Wide(v2.y) - v1.y) * (Wide(v2.x) - x);
            if (cross == 0)
                return -1;
        }
        if (d == 4 || d == -4) {
            // Counter-clockwise, (0, 10) to (10, 0) around (8, 8) has cross -80 + 20 = -60, so it
            // passes the upper left and counts -4.
            if (orientation < 0)
                d = cross < 0 ? -4 : 4;
            else
                d = cross > 0 ? -4 : 4;
        }
        sum += d;
    }
    return sum > 7 ? 1 : 0;
}
