// Segment selection: see segment_selection.h.
//
// Trackers keep positions in absolute coordinates of their frame: a main
// tracker's rows are source rows and its columns source columns; a cross
// tracker's rows are source columns and its columns source rows, its
// window being its bounds in that frame. So moving a window shifts no
// position, and a cross tracker reads a source column where the window
// would be transposed. Bounds include left and top and exclude right and
// bottom.
#include "raster/draw/segment_selection.h"

#include "raster/picture/picture_boolean.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int32_t REPORT_FAILED = -1;

// Two run lists: the row being traced and the one before.
struct ListPair {
    ListPair* nextFree; // the free list
    ListPair* nextAll;  // every pair of the call, for freeing
    int32_t* first;
    int32_t* second;
};

struct SegmentTracker {
    SegmentTracker* next; // every tracker of the call, for freeing
    bool cross;           // rows are source columns
    bool lookAhead;       // paints into the scratch picture of its kind
    int32_t left, top, right, bottom;
    int32_t start, end, row, targetRow, length;
    int32_t prevStart, prevEnd, prevLength;
    int32_t* current;
    int32_t* previous;
    const int32_t* cursor;
    int32_t direction;
    int32_t growth;
    int32_t bandFrom, bandTo;       // columns read on the rows of the row band
    int32_t bandRowFrom, bandRowTo; // -1, -1: none
    bool inUse;
    ListPair* lists;
};

// The state of one call.
struct SegmentCall {
    const TPicture* source;
    TPicture* destination;
    TPicture* crossOutput; // what cross trackers paint
    TPicture* mainScratch; // what look-aheads paint
    TPicture* crossScratch;
    int32_t x0, y0, x1, y1; // the window
    int32_t W, T;
    int32_t listCapacity;
    SegmentTracker* trackers;
    ListPair* pairs;     // every pair, for freeing
    ListPair* freePairs; // pairs not in use
    int32_t* rowBuffer;
    int32_t* setA;
    int32_t* setB;
    int64_t steps, stepLimit; // a bound on the rows traced in one call
    bool outOfMemory;         // a tracker could not be made: the call fails
};

SegmentCall g;

bool touches(int32_t s, int32_t e, int32_t cs, int32_t ce)
{
    return e >= cs && s <= ce;
}

// Black runs of source column x over rows y0..y1, as an sline of rows.
void readColumnRuns(const TPicture* p, int32_t x, int32_t y0, int32_t y1, int32_t* out)
{
    const uint32_t c = uint32_t(x) >> 5;
    const uint32_t bit = RunMask(uint32_t(x) & 31, 1);
    bool open = false;
    int32_t y = y0;
    while (y <= y1) {
        const uint64_t e = p->rowTable[uint32_t(y) >> 5][c];
        const int32_t stop = std::min(y1 + 1, int32_t((uint32_t(y) | 31) + 1));
        if (TileEntryWhite(e) || TileEntryBlack(e)) {
            const bool black = TileEntryBlack(e);
            if (black != open) {
                *out++ = y;
                open = black;
            }
            y = stop;
            continue;
        }
        const uint32_t* words = TileEntryPointer(e);
        for (; y < stop; ++y) {
            const bool black = (words[uint32_t(y) & 31] & bit) != 0;
            if (black != open) {
                *out++ = y;
                open = black;
            }
        }
    }
    if (open)
        *out++ = y1 + 1;
    out[0] = out[1] = -1;
}

// Pictures a tracker paints: the real target, or the scratch picture of its
// kind while it looks ahead.
TPicture* paintedPicture(const SegmentTracker* t)
{
    if (t->cross)
        return t->lookAhead ? g.crossScratch : g.crossOutput;
    return t->lookAhead ? g.mainScratch : g.destination;
}

// Runs of frame row `row`, frame columns c0..c1 (inside the picture).
void readFrameRow(const TPicture* p, bool cross, int32_t row, int32_t c0, int32_t c1, int32_t* out)
{
    if (c0 > c1) {
        out[0] = out[1] = -1;
        return;
    }
    if (cross)
        readColumnRuns(p, row, c0, c1, out);
    else
        ReadSlineTPicture(p, uint32_t(row), out, uint32_t(c0), uint32_t(c1), nullptr);
}

bool paintRun(const SegmentTracker* t, int32_t row, int32_t s, int32_t e)
{
    TPicture* p = paintedPicture(t);
    if (t->cross) {
        const int32_t run[4] = {s, e, -1, -1};
        return WriteSlineColumnTPicture(p, uint32_t(row), run, 1) != 0;
    }
    return FillSpanTPicture(p, uint32_t(row), uint32_t(s), uint32_t(e - 1), 1) != 0;
}

bool paintedHasBlack(const SegmentTracker* t, int32_t row, int32_t s, int32_t e)
{
    readFrameRow(paintedPicture(t), t->cross, row, s, e - 1, g.rowBuffer);
    return g.rowBuffer[0] != -1;
}

// The columns a tracker reads on a row: a cross tracker its whole window, a
// main tracker W / 2 around its run; on the rows of the row band only the
// column band.
void readRowFor(const SegmentTracker* t, int32_t row, int32_t* out)
{
    int32_t c0 = t->left, c1 = t->right - 1;
    if (!t->cross) {
        c0 = std::max(c0, t->start - g.W / 2);
        c1 = std::min(c1, t->end - 1 + g.W / 2);
    }
    if (t->bandRowFrom != -1 && row >= t->bandRowFrom && row <= t->bandRowTo) {
        c0 = std::max(c0, t->bandFrom);
        c1 = std::min(c1, t->bandTo);
    }
    readFrameRow(g.source, t->cross, row, c0, c1, out);
}

const int32_t* firstTouching(const int32_t* list, int32_t s, int32_t e)
{
    for (const int32_t* r = list; r[0] != -1; r += 2)
        if (touches(r[0], r[1], s, e))
            return r;
    return nullptr;
}

ListPair* takePair()
{
    if (ListPair* p = g.freePairs) {
        g.freePairs = p->nextFree;
        return p;
    }
    auto* p = static_cast<ListPair*>(ToolboxAlloc(sizeof(ListPair)));
    if (!p)
        return nullptr;
    p->first = alloc_sline(g.listCapacity);
    p->second = p->first ? alloc_sline(g.listCapacity) : nullptr;
    if (!p->second) {
        if (p->first)
            free_sline(p->first);
        ToolboxFree(p);
        return nullptr;
    }
    p->nextAll = g.pairs;
    g.pairs = p;
    return p;
}

SegmentTracker* newTracker()
{
    SegmentTracker* t = nullptr;
    for (SegmentTracker* u = g.trackers; u; u = u->next)
        if (!u->inUse) {
            t = u;
            break;
        }
    if (!t) {
        t = static_cast<SegmentTracker*>(ToolboxAlloc(sizeof(SegmentTracker)));
        if (!t) {
            g.outOfMemory = true;
            return nullptr;
        }
        t->next = g.trackers;
        g.trackers = t;
    }
    SegmentTracker* link = t->next;
    *t = SegmentTracker{};
    t->next = link;
    t->lists = takePair();
    if (!t->lists) {
        g.outOfMemory = true;
        return nullptr; // not in use: reused later
    }
    t->current = t->lists->first;
    t->previous = t->lists->second;
    t->current[0] = t->current[1] = t->previous[0] = t->previous[1] = -1;
    t->bandRowFrom = t->bandRowTo = -1;
    t->inUse = true;
    return t;
}

void releaseTracker(SegmentTracker* t)
{
    if (!t)
        return;
    t->inUse = false;
    ListPair* p = t->lists;
    p->nextFree = g.freePairs;
    g.freePairs = p;
    t->lists = nullptr;
}

SegmentTracker* cloneTracker(const SegmentTracker* t)
{
    SegmentTracker* c = newTracker();
    if (!c)
        return nullptr;
    SegmentTracker* link = c->next;
    ListPair* lists = c->lists;
    *c = *t;
    c->next = link;
    c->lists = lists;
    c->current = lists->first;
    c->previous = lists->second;
    CopySline(t->current, c->current);
    CopySline(t->previous, c->previous);
    c->cursor = nullptr; // each user finds its own
    c->inUse = true;
    return c;
}

void setRun(SegmentTracker* t, int32_t s, int32_t e)
{
    t->start = s;
    t->end = e;
    t->length = e - s;
}

// Step 5 of a tracker: read its row and take the run touching its run.
bool loadRun(SegmentTracker* t)
{
    readRowFor(t, t->row, t->current);
    const int32_t* r = firstTouching(t->current, t->start, t->end);
    if (!r)
        return false;
    t->cursor = r;
    setRun(t, r[0], r[1]);
    t->prevStart = t->start;
    t->prevEnd = t->end;
    t->prevLength = t->length;
    return true;
}

// A cross tracker's window in source coordinates is columns top..bottom-1
// and rows left..right-1; its origin stays within the call's window.
void placeWindow(SegmentTracker* t, int32_t originX, int32_t originY)
{
    originX = std::max(std::min(originX, g.x1 - g.W), g.x0);
    originY = std::max(std::min(originY, g.y1 - g.W), g.y0);
    t->top = originX;
    t->bottom = originX + g.W;
    t->left = originY;
    t->right = originY + g.W;
}

// Moves a cross tracker's window towards `row` (outside it) or a run
// touching a side (side -1 left, +1 right). Returns true when the origin
// in source rows changed, so the rows read must be read again.
bool moveWindow(SegmentTracker* t, int32_t row, int side, int32_t s, int32_t e)
{
    int32_t originY = t->left, originX = t->top;
    if (side < 0)
        originY = e - g.W;
    else if (side > 0)
        originY = s - 1;
    if (row < t->top)
        originX = row - g.W + 1;
    else if (row >= t->bottom)
        originX = row - 1;
    const int32_t oldX = t->top, oldY = t->left;
    placeWindow(t, originX, originY);
    if (t->top != oldX)
        t->bandRowFrom = t->bandRowTo = -1;
    return t->left != oldY;
}

// Step 9.
int32_t growthCode(const SegmentTracker* t)
{
    const int32_t tol = std::max(t->prevLength, g.T);
    const int32_t dl = t->length - t->prevLength;
    if (std::abs(dl) <= tol)
        return 0;
    int32_t ds = t->start - t->prevStart, de = t->end - t->prevEnd;
    if (std::abs(ds) <= tol)
        ds = 0;
    if (std::abs(de) <= tol)
        de = 0;
    if (dl > 0) {
        if (de > tol)
            return 2;
        if (ds < -tol)
            return 1;
        return 0;
    }
    if (!(de > tol))
        return 32;
    if (!(ds > tol))
        return 16;
    return 0;
}

// The check of a hand-over: walking back from the new tracker's first run,
// the stroke must end within |target - row| + 4 rows without spreading by
// more than max(2 x previous length, 3). A stroke that goes on backwards is
// a crossing, not a corner.
bool handOverChecks(const SegmentTracker* n, int32_t pixel)
{
    const int32_t s0 = n->start, e0 = n->end;
    const int64_t limit = std::max(2 * int64_t(n->prevLength), int64_t(3));
    const int32_t count = std::abs(n->targetRow - n->row) + 4;
    SegmentTracker w = *n;
    w.direction = -n->direction;
    int64_t F = s0, G = e0, E = std::min(s0, e0), D = std::max(s0, e0);
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t row = n->row + w.direction * i;
        if (row < w.top || row >= w.bottom)
            return true;
        readRowFor(&w, row, g.setA);
        const int32_t* r = firstTouching(g.setA, w.start, w.end);
        if (!r)
            return true;
        F += r[0] - pixel;
        G += r[1] - pixel - 1;
        E = std::min(E, F);
        D = std::max(D, G);
        if (std::max<int64_t>(0, D - e0) + std::max<int64_t>(0, s0 - E) > limit)
            return false;
        setRun(&w, r[0], r[1]);
    }
    return false;
}

// Step 12: a tracker of the other kind that goes on along the old run.
// Code 1 (the run grew to the left) walks it from its end backwards, any
// other code from its start onwards. Null when it finds no run or fails
// the check (or memory runs out).
SegmentTracker* handOver(const SegmentTracker* old, int32_t code, bool check)
{
    SegmentTracker* n = newTracker();
    if (!n)
        return nullptr;
    n->cross = !old->cross;
    n->lookAhead = old->lookAhead;
    if (n->cross) {
        const int32_t column = code == 1 ? old->end - 1 : old->start;
        placeWindow(n, column - g.W / 2, old->row - g.W / 2);
    } else {
        n->left = g.x0, n->top = g.y0, n->right = g.x1, n->bottom = g.y1;
    }
    const int32_t pixel = old->row;
    setRun(n, pixel, pixel + 1);
    if (code == 1) {
        n->row = old->end - 1;
        n->direction = -1;
        n->targetRow = old->start;
    } else {
        n->row = old->start;
        n->direction = 1;
        n->targetRow = old->end - 1;
    }
    if (check) {
        // The old stroke's last rows are not to be seen from the new frame.
        n->bandRowFrom = old->prevStart;
        n->bandRowTo = old->prevEnd - 1;
        if (old->direction > 0) {
            n->bandFrom = old->row;
            n->bandTo = n->right - 1;
        } else {
            n->bandFrom = n->left;
            n->bandTo = old->row;
        }
    }
    n->prevLength = old->prevLength;
    n->growth = old->growth;
    const bool inside = n->row >= n->top && n->row < n->bottom;
    const int32_t* r = nullptr;
    if (inside) {
        readRowFor(n, n->row, n->current);
        r = firstTouching(n->current, n->start, n->end);
    }
    if (!r) {
        releaseTracker(n);
        return nullptr;
    }
    setRun(n, r[0], r[1]);
    if (check && !handOverChecks(n, pixel)) {
        releaseTracker(n);
        return nullptr;
    }
    const int32_t prevLength = n->prevLength;
    if (!loadRun(n)) {
        releaseTracker(n);
        return nullptr;
    }
    n->prevLength = prevLength;
    return n;
}

int32_t traceTracker(SegmentTracker* t, int32_t a, bool painting);

// The runs of `in` that keep(run) accepts, into `out`, terminated.
template <class Keep>
void copyRunsWhere(int32_t* out, const int32_t* in, Keep keep)
{
    for (const int32_t* r = in; r[0] != -1; r += 2)
        if (keep(r)) {
            *out++ = r[0];
            *out++ = r[1];
        }
    out[0] = out[1] = -1;
}

// Step 10's branch: c, on its run start .. end, painted and traced on. 1
// when the branch is long (its report reaches a), 0 when it is not, or
// REPORT_FAILED.
int32_t traceBranch(SegmentTracker* c, int32_t start, int32_t end, int32_t a, bool painting)
{
    c->cursor = firstTouching(c->current, start, end);
    if (!paintRun(c, c->row, start, end)) {
        releaseTracker(c);
        return REPORT_FAILED;
    }
    const int32_t report = traceTracker(c, a, painting);
    if (report == REPORT_FAILED)
        return REPORT_FAILED;
    return report >= a ? 1 : 0;
}

// Step 10, behind: after a merge, the runs of the row before (but the one
// the trace came from) that touch the current run, each traced backwards.
// The number of long branches, or REPORT_FAILED.
int32_t branchesBehind(const SegmentTracker* t, int32_t a, bool painting)
{
    int32_t longBranches = 0;
    // Each branch's list is the row before without the run it came from
    // (the one over the previous run: a window move may have read it again
    // longer).
    auto cameFrom = [t](const int32_t* r) { return r[0] < t->prevEnd && r[1] > t->prevStart; };
    for (const int32_t* b = t->previous; b[0] != -1; b += 2) {
        if (cameFrom(b))
            continue;
        if (!touches(b[0], b[1], t->start, t->end))
            continue;
        SegmentTracker* c = cloneTracker(t);
        if (!c)
            return REPORT_FAILED;
        c->lookAhead = !painting;
        c->direction = -t->direction;
        c->row = t->row - t->direction;
        copyRunsWhere(c->current, t->previous, [&](const int32_t* r) { return !cameFrom(r); });
        CopySline(t->current, c->previous);
        setRun(c, b[0], b[1]);
        c->prevStart = b[0], c->prevEnd = b[1], c->prevLength = c->length;
        const int32_t branch = traceBranch(c, b[0], b[1], a, painting);
        if (branch == REPORT_FAILED)
            return REPORT_FAILED;
        longBranches += branch;
    }
    return longBranches;
}

// Step 10, ahead: after a split, the current run and the runs after it
// that touch the run before, each traced onwards with a list that keeps
// only its own run of them.
int32_t branchesAhead(const SegmentTracker* t, int32_t a, bool painting)
{
    int32_t longBranches = 0;
    for (const int32_t* b = t->cursor; b && b[0] != -1; b += 2) {
        if (b != t->cursor && b[0] > t->prevEnd)
            break;
        SegmentTracker* c = cloneTracker(t);
        if (!c)
            return REPORT_FAILED;
        c->lookAhead = !painting;
        copyRunsWhere(c->current, t->current, [&](const int32_t* r) {
            return r == b || !touches(r[0], r[1], t->prevStart, t->prevEnd);
        });
        setRun(c, b[0], b[1]);
        const int32_t branch = traceBranch(c, b[0], b[1], a, painting);
        if (branch == REPORT_FAILED)
            return REPORT_FAILED;
        longBranches += branch;
    }
    return longBranches;
}

// Step 8: traces one direction from the row after the tracker's run, which
// the caller has painted. Painting mode reports 0, or `a` at a junction it
// stops at; look-ahead mode reports the length measure m, or `a` at a
// junction. REPORT_FAILED when painting fails or memory runs out. The
// tracker (and any it hands over to) is released.
int32_t traceTracker(SegmentTracker* t, int32_t a, bool painting)
{
    const int32_t s0 = t->start, e0 = t->end;
    int32_t minStart = s0, maxEnd = e0, rowsTraced = 0, m = 0;
    int32_t report = 0;
    for (;;) {
        // Main and cross trackers paint into pictures of their own, so a
        // stroke handed back and forth is not always seen as painted: the
        // bound keeps such a trace finite.
        if (++g.steps > g.stepLimit)
            break;
        const int32_t next = t->row + t->direction;
        if (next < t->top || next >= t->bottom) {
            if (!t->cross)
                break;
            moveWindow(t, next, 0, 0, 0);
            if (next < t->top || next >= t->bottom)
                break;
        }
        std::swap(t->current, t->previous);
        readRowFor(t, next, t->current);
        const int32_t* r = firstTouching(t->current, t->start, t->end);
        if (!r)
            break;
        t->prevStart = t->start, t->prevEnd = t->end, t->prevLength = t->length;
        setRun(t, r[0], r[1]);
        t->row = next;
        t->cursor = r;
        if (t->start > t->prevEnd)
            break;
        if (t->cross && (t->start == t->left || t->end == t->right)) {
            const int side = t->start == t->left ? -1 : 1;
            if (moveWindow(t, t->row, side, t->start, t->end)) {
                // The window now covers other source rows: read both rows
                // again and take the run again.
                const int32_t s = t->start, e = t->end;
                setRun(t, t->prevStart, t->prevEnd);
                readRowFor(t, t->row - t->direction, t->previous);
                readRowFor(t, t->row, t->current);
                setRun(t, s, e);
                r = firstTouching(t->current, t->prevStart, t->prevEnd);
                if (!r)
                    break;
                setRun(t, r[0], r[1]);
                t->cursor = r;
            }
        }
        if (paintedHasBlack(t, t->row, t->start, t->end))
            break;
        t->growth = growthCode(t);
        if (painting && (t->growth == 1 || t->growth == 2)) {
            SegmentTracker* n = handOver(t, t->growth, true);
            if (!n)
                break;
            releaseTracker(t);
            t = n;
            if (!paintRun(t, t->row, t->start, t->end)) {
                report = REPORT_FAILED;
                break;
            }
            continue;
        }
        if (!painting) {
            minStart = std::min(minStart, t->start);
            maxEnd = std::max(maxEnd, t->end);
            m = std::max(0, maxEnd - e0) + std::max(0, s0 - minStart) + rowsTraced;
            if (m >= a) {
                report = m;
                break;
            }
        }
        int32_t merges = 0;
        for (const int32_t* p = t->previous; p[0] != -1; p += 2)
            merges += touches(p[0], p[1], t->start, t->end);
        int32_t behind = 0, ahead = 0;
        const bool merged = merges >= 2;
        if (merged) {
            behind = branchesBehind(t, a - m, false);
            if (behind == REPORT_FAILED) {
                report = REPORT_FAILED;
                break;
            }
            if (behind > 1) {
                report = a;
                break;
            }
        }
        const int32_t* following = t->cursor + 2;
        const bool split =
            (following[0] != -1 && following[0] <= t->prevEnd) || (merged && behind == 1);
        if (split) {
            ahead = branchesAhead(t, a - m, false);
            if (ahead == REPORT_FAILED) {
                report = REPORT_FAILED;
                break;
            }
            if (behind + ahead > 1) {
                report = a;
                break;
            }
        }
        const int32_t total = behind + ahead;
        if (!painting && total > 0) {
            report = a;
            break;
        }
        if (painting && total == 1) {
            if (merged && branchesBehind(t, a, true) == REPORT_FAILED) {
                report = REPORT_FAILED;
                break;
            }
            if (split) {
                if (branchesAhead(t, a, true) == REPORT_FAILED)
                    report = REPORT_FAILED;
                break;
            }
        }
        if (!paintRun(t, t->row, t->start, t->end)) {
            report = REPORT_FAILED;
            break;
        }
        ++rowsTraced;
    }
    if (report == 0 && !painting)
        report = m;
    releaseTracker(t);
    return report;
}

// Step 6: the column extent of what is connected to the tracker's run over
// its row and the five rows on either side.
int32_t connectedExtent(const SegmentTracker* t)
{
    int32_t lo = t->start, hi = t->end;
    for (int dir = -1; dir <= 1; dir += 2) {
        int32_t* set = g.setA;
        int32_t* next = g.setB;
        set[0] = t->start, set[1] = t->end, set[2] = set[3] = -1;
        for (int k = 1; k <= 5; ++k) {
            const int32_t row = t->row + dir * k;
            if (row < t->top || row >= t->bottom)
                break;
            readFrameRow(g.source, t->cross, row, t->left, t->right - 1, g.rowBuffer);
            int32_t* out = next;
            for (const int32_t* r = g.rowBuffer; r[0] != -1; r += 2) {
                bool connected = false;
                for (const int32_t* q = set; q[0] != -1 && !connected; q += 2)
                    connected = touches(r[0], r[1], q[0], q[1]);
                if (connected) {
                    *out++ = r[0];
                    *out++ = r[1];
                    lo = std::min(lo, r[0]);
                    hi = std::max(hi, r[1]);
                }
            }
            out[0] = out[1] = -1;
            if (next[0] == -1)
                break;
            std::swap(set, next);
        }
    }
    return hi - lo;
}

// Step 3: the black pixel nearest the point in |row| + |column|, rows
// searched top to bottom and runs left to right, a strictly nearer one
// replacing the best. The best starts above any distance, so that a
// search of a large W finds pixels however far inside its area they are.
bool findStartPixel(int32_t x, int32_t y, int32_t& sx, int32_t& sy)
{
    const int32_t q = g.W / 4, h = g.W / 2;
    const int32_t firstRow = std::max(y - q, g.y0);
    const int32_t c0 = std::max(std::max(x - q, g.x0) - h, g.x0);
    const int32_t c1 = std::min(std::min(x + q, g.x1 - 1) + h, g.x1 - 1);
    int64_t best = INT64_MAX;
    for (int32_t row = firstRow; row < firstRow + 2 * q && row < g.y1; ++row) {
        readFrameRow(g.source, false, row, c0, c1, g.rowBuffer);
        for (const int32_t* r = g.rowBuffer; r[0] != -1; r += 2) {
            const int32_t column = x < r[0] ? r[0] : (x >= r[1] ? r[1] - 1 : x);
            const int64_t d = std::llabs(int64_t(row) - y) + std::llabs(int64_t(column) - x);
            if (d < best) {
                best = d;
                sx = column;
                sy = row;
            }
        }
    }
    return best != INT64_MAX;
}

void freeCall()
{
    for (SegmentTracker* t = g.trackers; t;) {
        SegmentTracker* next = t->next;
        ToolboxFree(t);
        t = next;
    }
    for (ListPair* p = g.pairs; p;) {
        ListPair* next = p->nextAll;
        free_sline(p->first);
        free_sline(p->second);
        ToolboxFree(p);
        p = next;
    }
    for (int32_t* buffer : {g.rowBuffer, g.setA, g.setB})
        if (buffer)
            free_sline(buffer);
    for (TPicture* p : {g.crossOutput, g.mainScratch, g.crossScratch})
        if (p)
            FreeTPicture(p);
    g = SegmentCall{};
}

int traceSegment(int32_t x, int32_t y)
{
    if (x < g.x0 || x + 1 > g.x1 || y < g.y0 || y > g.y1)
        return 0;
    int32_t sx = 0, sy = 0;
    if (!findStartPixel(x, y, sx, sy))
        return 0;
    SegmentTracker* main = newTracker();
    if (!main)
        return 0;
    main->left = g.x0, main->top = g.y0, main->right = g.x1, main->bottom = g.y1;
    setRun(main, sx, sx + 1);
    main->row = sy;
    main->direction = 1;
    SegmentTracker* cross = handOver(main, 0, false);
    if (!cross || !loadRun(main))
        return 0;
    const SegmentTracker* chosen = connectedExtent(cross) < connectedExtent(main) ? cross : main;
    for (int32_t direction : {-1, 1}) {
        SegmentTracker* t = cloneTracker(chosen);
        if (!t)
            return 0;
        t->direction = direction;
        if (!paintRun(t, t->row, t->start, t->end))
            return 0;
        if (traceTracker(t, g.T, true) == REPORT_FAILED || g.outOfMemory)
            return 0;
    }
    return TPictureOrTPicture(g.destination, g.crossOutput, 1);
}

} // namespace

int SelectSegmentTPicture(const TPicture* source, TPicture* destination, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1, int32_t x, int32_t y)
{
    if (TPictureRecordsUndo(destination))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "SelectSegmentTPicture");
    g = SegmentCall{};
    g.source = source;
    g.destination = destination;
    // The window is kept inside the picture. Its last column x1 is traced,
    // as a click there must pick the stroke under it (the callers' windows
    // end on the image's last column); g.x1 is kept one beyond it, the
    // exclusive bound of the trackers. The bottom bound stays exclusive.
    const int32_t lastColumn = int32_t(std::min<int64_t>(x1, source->columns - 1));
    g.x0 = std::max(x0, 0);
    g.y0 = std::max(y0, 0);
    g.x1 = lastColumn + 1;
    g.y1 = int32_t(std::min<int64_t>(y1, source->rows - 1));
    const int32_t resolution = int32_t(source->rowDPI);
    g.W = std::min({resolution, lastColumn - g.x0, g.y1 - g.y0});
    g.T = g.W / 2 < resolution / 10.0 ? g.W / 2 : int32_t(resolution / 10.0);
    if (g.W < 1)
        return 0;
    g.listCapacity = int32_t(std::max(source->columns, source->rows));
    g.stepLimit = 64 * (int64_t(g.x1 - g.x0) + (g.y1 - g.y0) + 2) * 16;
    g.crossOutput = AllocSameTPicture(destination);
    g.mainScratch = g.crossOutput ? AllocSameTPicture(destination) : nullptr;
    g.crossScratch = g.mainScratch ? AllocSameTPicture(destination) : nullptr;
    g.rowBuffer = g.crossScratch ? alloc_sline(g.listCapacity) : nullptr;
    g.setA = g.rowBuffer ? alloc_sline(g.listCapacity) : nullptr;
    g.setB = g.setA ? alloc_sline(g.listCapacity) : nullptr;
    const int result = g.setB ? traceSegment(x, y) : 0;
    freeCall();
    return result;
}
