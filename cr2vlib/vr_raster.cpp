/*
 * Holds a two-colour raster as linked runs of set pixels, row by row, and paints shapes and
 * database records into it. The shape painters reduce to horizontal spans, which are added or
 * removed as runs; bounds are tested there, and a run that does not fit is refused whole, not cut.
 * Within a row, runs ascend and neither overlap nor touch, which merging, counting and removal
 * rely on. The walk position is stored in the raster, so one walk can be under way at a time.
 * Windows wrap a raster whose row 0 stands for a chosen image row, and their origins let two of
 * them be combined.
 */
#include "cr2vlib/vr_raster.h"

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_raster_status.h"
#include "platform/math_constants.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Frees the raster being changed before it throws, so after a memory failure in a run operation
// that raster no longer exists. Creation failures pass null.
[[noreturn]] void noMemory(VrRaster* changed)
{
    VrRasterFree(changed);
    vrStageFail(VR_STAGE_NO_MEMORY, "VrRaster - Insufficient memory");
}

// Comes back unlinked; the caller must put it into a row at once.
VrRun* newRun(VrRaster* raster, uint16_t first, uint16_t last)
{
    auto* run = static_cast<VrRun*>(OGMMPoolAlloc(sizeof(VrRun)));
    if (!run)
        noMemory(raster);
    run->prev = run->next = nullptr;
    run->first = first;
    run->last = last;
    return run;
}

// A row's first run points back to its last one (prev), so that a run
// added after everything else, the common case when a row is filled from
// the left, is appended without walking the row.
VrRun*& headOf(VrRaster* raster, uint16_t row)
{
    return raster->rowTable[row];
}

// A lone run is its own prev. The last run's next stays null, so forward walks end there even
// though prev closes the circle.
void append(VrRaster* raster, uint16_t row, VrRun* run)
{
    VrRun*& head = headOf(raster, row);
    run->next = nullptr;
    if (!head) {
        run->prev = run;
        head = run;
        return;
    }
    VrRun* tail = head->prev;
    run->prev = tail;
    tail->next = run;
    head->prev = run;
}

// A new head takes over the old head's prev and with it the pointer to the row's last run, so no
// separate update is needed.
void linkBefore(VrRaster* raster, uint16_t row, VrRun* at, VrRun* run)
{
    VrRun*& head = headOf(raster, row);
    run->next = at;
    run->prev = at->prev;
    if (at == head)
        head = run;
    else
        at->prev->next = run;
    at->prev = run;
}

// Behind the last run the head's prev has to move too, which append takes care of.
void linkAfter(VrRaster* raster, uint16_t row, VrRun* at, VrRun* run)
{
    if (!at->next) {
        append(raster, row, run);
        return;
    }
    run->prev = at;
    run->next = at->next;
    at->next->prev = run;
    at->next = run;
}

// Keeps the head's pointer to the last run right in both edge cases: a new head inherits it, and
// removing the last run moves it back by one. The run is freed, so read its next beforehand.
void unlinkRun(VrRaster* raster, uint16_t row, VrRun* run)
{
    VrRun*& head = headOf(raster, row);
    if (run == head) {
        head = run->next;
        if (head)
            head->prev = run->prev;
    } else {
        run->prev->next = run->next;
        if (run->next)
            run->next->prev = run->prev;
        else
            head->prev = run->prev;
    }
    (void)OGMMPoolFree(run); // always 1
}

// The bounds tests of the single run operations, in 16-bit arithmetic so
// that a wrapped negative coordinate fails them.
bool runFits(const VrRaster* raster, uint16_t x, uint16_t row, uint16_t length)
{
    if (!raster || row >= raster->rowCount || length == 0 || x >= raster->columnCount)
        return false;
    // The second comparison catches wrapping: x 65530 with length 10 gives last = 3, which is
    // below x and is refused.
    const auto last = static_cast<uint16_t>(x + length - 1);
    return last < raster->columnCount && last >= x;
}

// One span x0 .. x1 inclusive of a row; nothing for x1 < x0.
void paintSpan(int colour, VrRaster* raster, int32_t x0, int32_t x1, int32_t row)
{
    if (x1 < x0)
        return;
    // Negative starts wrap here and are left for the run's own test to refuse. A span from -3 to 2
    // becomes x 65533 with length 6, whose last column wraps to 2.
    const auto x = static_cast<uint16_t>(x0);
    const auto length = static_cast<uint16_t>(x1 - x0 + 1);
    const auto y = static_cast<uint16_t>(row);
    if (colour)
        (void)VrRasterAddRun(raster, x, y, length); // refused runs are dropped
    else
        (void)VrRasterRemoveRun(raster, x, y, length);
}

} // namespace

VrRaster* VrRasterCreate(int32_t rows, int32_t columns)
{
    if (rows < 0 || columns < 0 || rows > VR_RASTER_MAX_SIDE || columns > VR_RASTER_MAX_SIDE)
        vrStageFail(VR_STAGE_ILLEGAL_RASTER, "VrRaster - Raster beyond 65535 rows or columns");
    auto* raster = static_cast<VrRaster*>(OGMMPoolAlloc(sizeof(VrRaster)));
    if (!raster)
        noMemory(nullptr);
    raster->rowCount = static_cast<uint16_t>(rows);
    raster->columnCount = static_cast<uint16_t>(columns);
    // Stands for "before row 0": the first step of VrRasterNextRun adds 1 and wraps to 0.
    raster->iterationRow = 65535;
    raster->empty = 1;
    raster->iterationRun = nullptr;
    // One entry even for zero rows, so a null table can only mean a failed allocation.
    raster->rowTable = static_cast<VrRun**>(OGMMPoolCalloc(rows ? rows : 1, sizeof(VrRun*)));
    if (!raster->rowTable) {
        (void)OGMMPoolFree(raster); // always 1
        noMemory(nullptr);
    }
    return raster;
}

void VrRasterFree(VrRaster* raster)
{
    if (!raster)
        return;
    if (raster->rowTable) {
        for (uint32_t row = 0; row < raster->rowCount; ++row)
            for (VrRun* run = raster->rowTable[row]; run;) {
                VrRun* next = run->next;
                (void)OGMMPoolFree(run); // always 1
                run = next;
            }
        (void)OGMMPoolFree(raster->rowTable); // always 1
    }
    (void)OGMMPoolFree(raster); // always 1
}

// Adds a run and merges it with those it overlaps or touches. With 0-4 and 10-14 in the row,
// adding 5-9 widens the first run to 0-9, then absorbs the second, leaving 0-14. Returns 0 with
// nothing changed when the run does not fit.
int VrRasterAddRun(VrRaster* raster, uint16_t x, uint16_t row, uint16_t length)
{
    if (!runFits(raster, x, row, length))
        return 0;
    const uint16_t s = x;
    const auto e = static_cast<uint16_t>(x + length - 1);
    VrRun* head = raster->rowTable[row];
    // When the row's last run ends short of touching the new one, the search is skipped and the
    // run is appended.
    VrRun* r = head && head->prev->last + 1 < s ? nullptr : head;
    while (r && r->last + 1 < s)
        r = r->next;
    if (!r) {
        append(raster, row, newRun(raster, s, e));
    } else if (e + 1 < r->first) {
        // At least one clear column lies before `r`, and the runs passed over end too early to
        // touch, so this one stands alone.
        linkBefore(raster, row, r, newRun(raster, s, e));
    } else {
        r->first = std::min(r->first, s);
        r->last = std::max(r->last, e);
        // The widened run may now reach several followers; each is taken in until a clear column
        // separates them.
        while (r->next && r->next->first <= r->last + 1) {
            r->last = std::max(r->last, r->next->last);
            unlinkRun(raster, row, r->next);
        }
    }
    // Cleared here and not set again by removals, so `empty` means nothing was ever added, not
    // that no runs are left.
    raster->empty = 0;
    return 1;
}

// Returns 1 whenever the range fits, even if no pixel was set there. Runs ascend, so the loop can
// stop at the first one starting beyond the range.
int VrRasterRemoveRun(VrRaster* raster, uint16_t x, uint16_t row, uint16_t length)
{
    if (!runFits(raster, x, row, length))
        return 0;
    const uint16_t s = x;
    const auto e = static_cast<uint16_t>(x + length - 1);
    for (VrRun* r = raster->rowTable[row]; r && r->first <= e;) {
        VrRun* next = r->next;
        if (r->last < s) {
            // passed
        } else if (r->first < s && r->last > e) {
            // A hole inside one run: removing 3-5 from 0-9 leaves 0-2 and 6-9. No other run can
            // meet the range, hence the break.
            VrRun* right = newRun(raster, static_cast<uint16_t>(e + 1), r->last);
            r->last = static_cast<uint16_t>(s - 1);
            linkAfter(raster, row, r, right);
            break;
        } else if (r->first < s) {
            r->last = static_cast<uint16_t>(s - 1);
        } else if (r->last > e) {
            r->first = static_cast<uint16_t>(e + 1);
        } else {
            // A walk standing on this run is moved to the next one, so pixels may be removed from
            // a raster while it is being walked.
            if (raster->iterationRun == r)
                raster->iterationRun = next;
            unlinkRun(raster, row, r);
        }
        r = next;
    }
    return 1;
}

void VrRasterRewind(VrRaster* raster)
{
    if (!raster)
        return;
    raster->iterationRun = nullptr;
    raster->iterationRow = 65535;
}

int VrRasterNextRun(VrRaster* raster, uint16_t* x, uint16_t* row, uint16_t* length)
{
    if (!raster || raster->empty)
        return 0;
    while (!raster->iterationRun) {
        if (raster->iterationRow != 65535 && raster->iterationRow >= raster->rowCount)
            return 0;
        raster->iterationRow = static_cast<uint16_t>(raster->iterationRow + 1);
        if (raster->iterationRow >= raster->rowCount)
            return 0; // stays at the end until rewound
        raster->iterationRun = raster->rowTable[raster->iterationRow];
    }
    VrRun* run = raster->iterationRun;
    *x = run->first;
    *row = raster->iterationRow;
    *length = static_cast<uint16_t>(run->last - run->first + 1);
    // Advances before returning, so the caller may remove the run it has just been given.
    raster->iterationRun = run->next;
    return 1;
}

// An empty raster succeeds even without a picture, because it is tested first. Rows are offset in
// 64 bits, and one that falls outside the unsigned 32-bit range stops the copy with 0, leaving the
// rows already written.
int VrRasterToTPicture(TPicture* picture, VrRaster* raster, int32_t rowOffset)
{
    if (!raster || raster->empty)
        return 1;
    if (!picture)
        return 0;
    for (uint32_t row = 0; row < raster->rowCount; ++row)
        for (VrRun* run = raster->rowTable[row]; run; run = run->next) {
            const int64_t y = int64_t(rowOffset) + row;
            if (y < 0 || y > UINT32_MAX)
                return 0;
            if (!FillSpanTPicture(picture, static_cast<uint32_t>(y), run->first, run->last, 1))
                return 0;
        }
    return 1;
}

// All four edges are inclusive. The first row must exist, but y1 may reach past the last one;
// those rows are refused singly and the result is still 1.
int VrRasterFillRect(int colour, VrRaster* raster, uint16_t x0, uint16_t y0, uint16_t x1,
                     uint16_t y1)
{
    if (!raster || y0 >= raster->rowCount || y1 < y0 || x1 < x0)
        return 0;
    for (int32_t y = y0; y <= y1; ++y)
        paintSpan(colour, raster, x0, x1, y);
    return 1;
}

// Midpoint circle stepping; every span is one column longer left of the
// centre than right of it (2h pixels from cx - h).
int VrRasterDisc(int colour, VrRaster* raster, uint16_t cx, uint16_t cy, uint16_t diameter)
{
    if (!raster)
        return 0;
    const int32_t x0 = cx, y0 = cy;
    // Diameters 0 and 1 both paint a single pixel.
    if (diameter < 2) {
        paintSpan(colour, raster, x0, x0, y0);
        return 1;
    }
    // For diameter 4 this paints five rows, from cy - 2 to cy + 2, of widths 2, 4, 4, 4 and 2.
    int32_t x = diameter / 2, e = -x, y = 0;
    int32_t xPrev = x, yPrev = 0;
    for (;;) {
        e += 2 * y - 1;
        if (e > 0) {
            --x;
            e -= 2 * x;
        }
        paintSpan(colour, raster, x0 - x, x0 + x - 1, y0 + y);
        paintSpan(colour, raster, x0 - x, x0 + x - 1, y0 - y);
        // The mirrored octant's rows at distance xPrev are painted when x is about to leave them,
        // by which time yPrev is their widest extent; painting them at every step would repeat the
        // same rows.
        if (y > 0 && x != xPrev) {
            paintSpan(colour, raster, x0 - yPrev, x0 + yPrev - 1, y0 + xPrev);
            paintSpan(colour, raster, x0 - yPrev, x0 + yPrev - 1, y0 - xPrev);
        }
        xPrev = x;
        yPrev = y;
        if (!(y + 1 < x))
            break;
        ++y;
    }
    // The loop ends before the last mirrored pair of rows is painted, so it is done here.
    paintSpan(colour, raster, x0 - y, x0 + y - 1, y0 + x);
    paintSpan(colour, raster, x0 - y, x0 + y - 1, y0 - x);
    return 1;
}

// One span per row between the outermost edge crossings: exact for shapes
// that are convex along rows, the only ones the callers pass. The edge
// table is fixed, so a longer vertex list is refused.
int VrRasterPolygon(int colour, VrRaster* raster, const uint16_t* vertices, int32_t count)
{
    if (!raster || !vertices || count <= 0 || count > VR_POLYGON_MAX_VERTICES)
        return 0;
    struct Edge {
        int32_t x0, y0, x1, y1;
    };
    Edge edges[VR_POLYGON_MAX_VERTICES];
    int32_t ymin = INT32_MAX, ymax = INT32_MIN;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t j = (i + 1) % count;
        Edge edge{vertices[2 * i], vertices[2 * i + 1], vertices[2 * j], vertices[2 * j + 1]};
        // Edges are stored top to bottom so that the row test and the interpolation below have one
        // case.
        if (edge.y1 < edge.y0)
            edge = Edge{edge.x1, edge.y1, edge.x0, edge.y0};
        edges[i] = edge;
        ymin = std::min(ymin, edge.y0);
        ymax = std::max(ymax, edge.y1);
    }
    for (int32_t c = ymin; c <= ymax; ++c) {
        int32_t lo = INT32_MAX, hi = INT32_MIN, crossings = 0;
        for (int32_t i = 0; i < count; ++i) {
            const Edge& edge = edges[i];
            // Horizontal edges give no single crossing; the edges joining them supply both ends of
            // that row.
            if (edge.y0 == edge.y1 || c < edge.y0 || c > edge.y1)
                continue;
            const int32_t x = edge.x0 + (edge.x1 - edge.x0) * (c - edge.y0) / (edge.y1 - edge.y0);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            ++crossings;
        }
        // For the triangle (0, 0), (10, 0), (5, 10), row 4 crosses at 8 and 2 and paints 2 to 8.
        // Both ends of an edge count, so row 10 still has two crossings and paints column 5.
        if (crossings >= 2)
            paintSpan(colour, raster, lo, hi, c);
    }
    return 1;
}

namespace {
// Odd values move one step away from zero, then halve.
int32_t evenHalf(int32_t v)
{
    // Rounds alike on both sides of zero: 7 gives 4 and -7 gives -4.
    if (v % 2 != 0)
        v += v > 0 ? 1 : -1;
    return v / 2;
}
} // namespace

int VrRasterLine(int colour, VrRaster* raster, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                 uint16_t width)
{
    if (!raster)
        return 0;
    const int32_t dx = int32_t(x2) - x1, dy = int32_t(y2) - y1;
    if (width < 2) {
        const int32_t m = std::max(std::abs(dx), std::abs(dy));
        // Starting near the pixel's middle makes the truncation below act as rounding. When both
        // points coincide, m is 0 and one pixel is painted.
        float x = float(x1) + 0.499f, y = float(y1) + 0.499f;
        const float sx = m ? float(dx) / float(m) : 0.0f, sy = m ? float(dy) / float(m) : 0.0f;
        for (int32_t k = 0; k <= m; ++k) {
            paintSpan(colour, raster, int32_t(x), int32_t(x), int32_t(y));
            x += sx;
            y += sy;
        }
        return 1;
    }
    (void)VrRasterDisc(colour, raster, x1, y1, width); // raster checked above
    (void)VrRasterDisc(colour, raster, x2, y2, width);
    // The bar covers 2h + 1 rows or columns, the same reach as the end discs: width 4 gives five.
    const int32_t h = std::max(1, width / 2);
    if (dy == 0) {
        for (int32_t y = int32_t(y1) - h; y <= int32_t(y1) + h; ++y)
            paintSpan(colour, raster, std::min(x1, x2), std::max(x1, x2), y);
        return 1;
    }
    if (dx == 0) {
        for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            paintSpan(colour, raster, int32_t(x1) - h, int32_t(x1) + h, y);
        return 1;
    }
    const auto length =
        std::max(int32_t(1), int32_t(std::floor(std::sqrt(double(dx) * dx + double(dy) * dy))));
    const int32_t half = width / 2;
    // (u, v) is the line's normal at half the width, computed doubled so that evenHalf can round
    // it. For dx 30, dy 40 and width 10, length is 50 and the offset is (-4, 3), which is 5 long.
    const int32_t u = evenHalf(dy * half * -2 / length);
    const int32_t v = evenHalf(dx * half * 2 / length);
    const uint16_t quad[8] = {
        uint16_t(x1 + u), uint16_t(y1 + v), uint16_t(x2 + u), uint16_t(y2 + v),
        uint16_t(x2 - u), uint16_t(y2 - v), uint16_t(x1 - u), uint16_t(y1 - v),
    };
    (void)VrRasterPolygon(colour, raster, quad, 4); // four vertices always fit
    return 1;
}

// Walks from the second point in the direction of growing image angle with
// two error accumulators, painting a disc wherever the position changes.
int VrRasterArc(int colour, VrRaster* raster, uint16_t cx, uint16_t cy, uint16_t x1, uint16_t y1,
                uint16_t x2, uint16_t y2, uint16_t diameter)
{
    if (!raster)
        return 0;
    double sweep = 0;
    // A point on the centre has no angle; the sweep stays 0 and a single disc is painted.
    // Coinciding points elsewhere give a full turn.
    if (!(x1 == cx && y1 == cy) && !(x2 == cx && y2 == cy)) {
        const double a1 = std::atan2(double(y1) - cy, double(x1) - cx);
        const double a2 = std::atan2(double(y2) - cy, double(x2) - cx);
        sweep = a1 > a2 ? a1 - a2 : 2 * kPi - (a2 - a1);
    }
    const int32_t v = std::abs(int32_t(y2) - cy) + std::abs(int32_t(x2) - cx);
    const auto steps = int64_t(std::floor(sweep * v * 3.2 + 0.5));
    // 51.2 is 16 x 3.2, matching the weight 16 below to the step count above. With the second
    // point 10 pixels right of the centre, a is 512 and a quarter turn takes 50 steps, each adding
    // 160 to acc2 at first, so y moves about every third step.
    const auto a = int64_t(std::floor(v * 51.2 + 0.5));
    int64_t acc1 = int64_t(std::floor(double(a) * 0.5)), acc2 = acc1;
    int32_t x = x2, y = y2;
    int32_t lastX = 0, lastY = 0;
    bool painted = false;
    for (int64_t k = 0; k <= steps; ++k) {
        acc1 += 16 * std::abs(int32_t(cy) - y);
        if (acc1 > a) {
            acc1 -= a;
            x += int32_t(cy) - y >= 1 ? 1 : -1;
        }
        // Uses the x just updated, not the old one, so the order of the two halves matters to the
        // path.
        acc2 += 16 * std::abs(x - int32_t(cx));
        if (acc2 > a) {
            acc2 -= a;
            y += x - int32_t(cx) >= 1 ? 1 : -1;
        }
        if (!painted || x != lastX || y != lastY) {
            (void)VrRasterDisc(colour, raster, uint16_t(x), uint16_t(y), diameter);
            lastX = x;
            lastY = y;
            painted = true;
        }
    }
    return 1;
}

// Both rows are inclusive image rows, and the raster always has the full 65535 columns. The caller
// releases the window with vrWindowFree.
VrWindow* vrWindowCreate(int32_t firstRow, int32_t lastRow, int32_t columnOrigin, int32_t yOrigin)
{
    if (lastRow < firstRow || int64_t(lastRow) - firstRow + 1 > VR_RASTER_MAX_SIDE)
        vrStageFail(VR_STAGE_ILLEGAL_RASTER, "vrWindowCreate - Window beyond 65535 rows");
    auto* window = static_cast<VrWindow*>(OGMMPoolAlloc(sizeof(VrWindow)));
    if (!window)
        noMemory(nullptr);
    window->firstRow = firstRow;
    window->columnOrigin = columnOrigin;
    // Lets windows with the same yOrigin line up whatever their first rows are.
    window->rowOrigin = yOrigin - firstRow;
    window->raster = nullptr;
    try {
        window->raster = VrRasterCreate(lastRow - firstRow + 1, VR_RASTER_MAX_SIDE);
    } catch (const VrStageFailure&) {
        (void)OGMMPoolFree(window); // always 1
        // The window is not yet known to the caller, so it is freed here before the failure goes
        // on.
        throw;
    }
    return window;
}

void vrWindowFree(VrWindow* window)
{
    if (!window)
        return;
    VrRasterFree(window->raster);
    (void)OGMMPoolFree(window); // always 1
}

// Vertices are in image rows and should not lie above firstRow, since the difference is kept in 16
// bits. Columns pass unchanged.
int vrWindowPolygon(const uint16_t* vertices, int32_t count, VrWindow* window)
{
    if (!window || !vertices || count <= 0 || count > VR_POLYGON_MAX_VERTICES)
        return 0;
    uint16_t shifted[2 * VR_POLYGON_MAX_VERTICES];
    for (int32_t i = 0; i < count; ++i) {
        shifted[2 * i] = vertices[2 * i];
        shifted[2 * i + 1] = static_cast<uint16_t>(vertices[2 * i + 1] - window->firstRow);
    }
    return VrRasterPolygon(1, window->raster, shifted, count);
}

namespace {
// A window row for an image row; rows above the window wrap to large
// values and fail the bounds tests.
uint16_t windowRow(int32_t y, const VrWindow* window)
{
    return static_cast<uint16_t>(y - window->firstRow);
}

// Record widths count fifths of a pixel: 22 gives 4. Values below 10 come out as 0 or 1, which the
// line painter draws one pixel wide.
int32_t strokeWidth(const V_record* record)
{
    return record->width / 5;
}

// Shared by drawing and row range so that both skip the same types. The last test relies on the
// numeric order of the type constants.
bool paintsNothing(int type)
{
    return type == V_CURVE || type == V_POLYLINE || type == V_LINESTYLE || type >= V_CROSSOVER;
}

bool isArcOrCircle(int type)
{
    return type == V_ARC || type == V_CIRCLE || type == V_JOINED_ARC || type == V_JOINED_CIRCLE;
}

void drawFill(const V_fill* fill, VrWindow* window)
{
    const uint16_t* v = V_Fill_values(fill);
    if (V_Fill_is_disc(fill)) {
        (void)VrRasterDisc(1, window->raster, v[0], windowRow(v[1], window),
                           static_cast<uint16_t>(2 * v[2])); // clipped run by run
        return;
    }
    const int32_t count = fill->vertexCount;
    if (count <= 0 || count > VR_POLYGON_MAX_VERTICES)
        return;
    // Unlike a wrapped row, a polygon vertex above the window is pulled
    // onto row 0, so the part inside still paints.
    uint16_t shifted[2 * VR_POLYGON_MAX_VERTICES];
    // With firstRow 100, a vertex at row 95 moves to window row 0.
    for (int32_t i = 0; i < count; ++i) {
        shifted[2 * i] = v[2 * i];
        shifted[2 * i + 1] =
            static_cast<uint16_t>(std::max<int32_t>(v[2 * i + 1] - window->firstRow, 0));
    }
    (void)VrRasterPolygon(1, window->raster, shifted, count);
}
} // namespace

// A blob with a fill list is drawn from its fills alone; without one it becomes a disc of its
// stroke width, like a node. The result is 1 even for types that paint nothing; 0 means a missing
// argument or raster.
int vrWindowDrawRecord(const V_record* record, VrWindow* window)
{
    if (!record || !window || !window->raster)
        return 0;
    const int type = V_Get_type(record);
    const auto w = static_cast<uint16_t>(strokeWidth(record));
    if (type == V_BLOB && record->blob.fillList) {
        for (const V_fill* f = record->blob.fillList; f; f = f->next)
            drawFill(f, window);
    } else if (type == V_BLOB || type == V_NODE) {
        const auto cx =
            static_cast<uint16_t>(type == V_BLOB ? record->blob.centreX : record->node.centreX);
        const int32_t cy = type == V_BLOB ? record->blob.centreY : record->node.centreY;
        (void)VrRasterDisc(1, window->raster, cx, windowRow(cy, window), w);
    } else if (isArcOrCircle(type)) {
        const V_link_body& l = record->link;
        // From the end point back to the start point.
        (void)VrRasterArc(1, window->raster, static_cast<uint16_t>(l.centreX),
                          windowRow(l.centreY, window), l.startX, windowRow(l.startY, window),
                          l.endX, windowRow(l.endY, window), w);
    } else if (!paintsNothing(type)) {
        const V_link_body& l = record->link;
        (void)VrRasterLine(1, window->raster, l.startX, windowRow(l.startY, window), l.endX,
                           windowRow(l.endY, window), w);
    }
    return 1;
}

namespace {
// The source is rewound before the walk, so an earlier unfinished one does not matter, and again
// after it. Its runs are not changed.
void shiftRuns(VrWindow* into, VrWindow* from, int32_t dx, int32_t dy, bool add)
{
    uint16_t x, row, length;
    VrRasterRewind(from->raster);
    while (VrRasterNextRun(from->raster, &x, &row, &length)) {
        const auto sx = static_cast<uint16_t>(x + dx), sy = static_cast<uint16_t>(row + dy);
        if (add)
            (void)VrRasterAddRun(into->raster, sx, sy, length); // runs outside are dropped
        else
            (void)VrRasterRemoveRun(into->raster, sx, sy, length);
    }
    VrRasterRewind(from->raster);
}
} // namespace

// Changes `a`. With equal yOrigin and first rows 100 and 120, the row shift is 20, so row 0 of `b`
// lands on row 20 of `a`, the same image row.
void vrWindowAdd(VrWindow* a, VrWindow* b)
{
    shiftRuns(a, b, a->columnOrigin - b->columnOrigin, a->rowOrigin - b->rowOrigin, true);
}

// The other direction: changes `b`, and runs keep their own row and column numbers, so the windows
// must share their origins for the pixels to match.
void vrWindowAddTo(VrWindow* a, VrWindow* b)
{
    shiftRuns(b, a, 0, 0, true);
}

void vrWindowSubtract(VrWindow* a, VrWindow* b)
{
    shiftRuns(a, b, a->columnOrigin - b->columnOrigin, a->rowOrigin - b->rowOrigin, false);
}

// Runs in a row are disjoint, so no pixel is counted twice.
int64_t vrWindowPixelCount(VrWindow* window)
{
    int64_t total = 0;
    const VrRaster* raster = window->raster;
    for (uint32_t row = 0; row < raster->rowCount; ++row)
        for (const VrRun* run = raster->rowTable[row]; run; run = run->next)
            total += run->last - run->first + 1;
    return total;
}

void vrPointsRowRange(const uint16_t* points, int32_t count, int32_t* first, int32_t* last)
{
    // Without points the result is the inverted range 65535 .. 0, which vrWindowCreate rejects.
    int32_t lo = 65535, hi = 0;
    for (int32_t i = 0; i < count; ++i) {
        lo = std::min<int32_t>(lo, points[2 * i + 1]);
        hi = std::max<int32_t>(hi, points[2 * i + 1]);
    }
    *first = lo;
    *last = hi;
}

void vrRecordRowRange(const V_record* record, int32_t* first, int32_t* last)
{
    const int type = V_Get_type(record);
    int32_t lo = 0, hi = 0;
    if (type == V_BLOB && record->blob.fillList) {
        lo = INT32_MAX;
        hi = INT32_MIN;
        for (const V_fill* f = record->blob.fillList; f; f = f->next) {
            const uint16_t* v = V_Fill_values(f);
            if (V_Fill_is_disc(f)) {
                // The third value is the radius, which drawFill doubles into a diameter. Fills
                // carry their full extent, so no stroke margin is added.
                lo = std::min<int32_t>(lo, v[1] - v[2]);
                hi = std::max<int32_t>(hi, v[1] + v[2]);
            } else {
                for (int32_t i = 0; i < f->vertexCount; ++i) {
                    lo = std::min<int32_t>(lo, v[2 * i + 1]);
                    hi = std::max<int32_t>(hi, v[2 * i + 1]);
                }
            }
        }
        *first = std::max(lo, 0);
        *last = std::min(hi, 65535);
        return;
    }
    if (type == V_BLOB) {
        lo = hi = record->blob.centreY;
    } else if (type == V_NODE) {
        lo = hi = record->node.centreY;
    } else if (type == V_ARC || type == V_JOINED_ARC) {
        const V_link_body& l = record->link;
        int32_t xmin, xmax;
        vrArcBox(l.startX, l.startY, l.endX, l.endY, l.centreX, l.centreY, &xmin, &lo, &xmax, &hi,
                 l.radius);
    } else if (type == V_CIRCLE || type == V_JOINED_CIRCLE) {
        lo = record->link.centreY - record->link.radius;
        hi = record->link.centreY + record->link.radius;
    } else if (!paintsNothing(type)) {
        lo = std::min(record->link.startY, record->link.endY);
        hi = std::max(record->link.startY, record->link.endY);
    }
    // Leaves the whole stroke width on either side, although painting reaches about half of it. A
    // line from row 100 to 140 with record width 50 has w = 10 and gives 90 .. 150.
    const int32_t w = strokeWidth(record);
    *first = std::max(lo - w, 0);
    *last = std::min(hi + w, 65535);
}

namespace {
// 0 is above left, 1 below left, 2 above right and 3 below right; points on an axis count as right
// or below.
int32_t quadrantOf(int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    return (x < cx ? 0 : 2) + (y < cy ? 0 : 1);
}
} // namespace

// The arc runs in the direction of decreasing image angle: from quadrant 0
// it passes x min into 1, y max into 3, x max into 2 and y min back into 0.
void vrArcBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cx, int32_t cy, int32_t* xmin,
              int32_t* ymin, int32_t* xmax, int32_t* ymax, int32_t radius)
{
    int32_t lx = std::min(x1, x2), ly = std::min(y1, y2), hx = std::max(x1, x2),
            hy = std::max(y1, y2);
    const int32_t q1 = quadrantOf(x1, y1, cx, cy), q2 = quadrantOf(x2, y2, cx, cy);
    bool full = x1 == x2 && y1 == y2;
    // With both ends in one quadrant, the arc is either a short piece inside it or nearly a whole
    // circle. It is short when the end lies onwards from the start in the running direction; in
    // quadrant 0 that is leftwards and down.
    if (!full && q1 == q2) {
        bool shortWay = false;
        switch (q1) {
        case 0: shortWay = x2 <= x1 && y2 >= y1; break;
        case 1: shortWay = x2 >= x1 && y2 >= y1; break;
        case 2: shortWay = x2 <= x1 && y2 <= y1; break;
        default: shortWay = x2 >= x1 && y2 <= y1; break;
        }
        full = !shortWay;
    }
    if (full) {
        lx = cx - radius;
        ly = cy - radius;
        hx = cx + radius;
        hy = cy + radius;
    } else if (q1 != q2) {
        static constexpr int32_t kNext[4] = {1, 3, 0, 2}; // quadrant passed into
        // Starts from the box of the two ends and adds the circle's extreme at each boundary
        // crossed. Centre (100, 100), radius 50, from (60, 70) to (140, 130) goes 0, 1, 3, so x
        // min becomes 50 and y max 150, while y min 70 and x max 140 stay.
        for (int32_t q = q1; q != q2; q = kNext[q]) {
            switch (q) {
            case 0: lx = std::min(lx, cx - radius); break;
            case 1: hy = std::max(hy, cy + radius); break;
            case 3: hx = std::max(hx, cx + radius); break;
            default: ly = std::min(ly, cy - radius); break;
            }
        }
    }
    *xmin = std::max(lx, 0);
    *ymin = std::max(ly, 0);
    *xmax = std::min(hx, 65535);
    *ymax = std::min(hy, 65535);
}
