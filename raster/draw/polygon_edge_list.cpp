// Polygon edge lists: see polygon_edge_list.h.
//
// Edge order. Edge B precedes edge A (both spanning a common row) when,
// by the first rule that applies:
//   B starts on A's bottom row     B's top column < A's bottom column
//   B ends on A's top row          B's bottom column <= A's top column
//   B starts below A's top         B's top column < A's column there
//   B starts above A's top         B's column on A's top row < A's top column
//   same top row                   the smaller top column; from one top
//                                  point, the one further left where the
//                                  shorter edge ends.
// The order is a selection: position k takes the edge that no remaining
// edge precedes, found by walking the remaining edges cyclically from k + 1
// and switching to every edge that precedes the current choice until a
// whole round passes without a switch (orderEdges: what happens when
// precedence has a cycle).
#include "raster/draw/polygon_edge_list.h"

#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace {

constexpr double kCoordinateLimit = 1073741823.0; // 2^30 - 1

// Column of an edge on a row it spans, in double precision.
template <class Edge>
double columnAt(const Edge& e, double row)
{
    return double(e.topColumn) + (row - double(e.topRow)) *
                                     (double(e.bottomColumn) - double(e.topColumn)) /
                                     (double(e.bottomRow) - double(e.topRow));
}

template <class Edge>
bool precedes(const Edge& b, const Edge& a)
{
    if (b.topRow > a.bottomRow || a.topRow > b.bottomRow)
        return false; // no common row: never compared
    if (b.topRow == a.bottomRow)
        return b.topColumn < a.bottomColumn;
    if (b.bottomRow == a.topRow)
        return b.bottomColumn <= a.topColumn;
    if (b.topRow > a.topRow)
        return double(b.topColumn) < columnAt(a, double(b.topRow));
    if (b.topRow < a.topRow)
        return columnAt(b, double(a.topRow)) < double(a.topColumn);
    if (b.topColumn != a.topColumn)
        return b.topColumn < a.topColumn;
    if (b.bottomRow == a.bottomRow)
        return b.bottomColumn < a.bottomColumn;
    if (b.bottomRow > a.bottomRow)
        return columnAt(b, double(a.bottomRow)) < double(a.bottomColumn);
    return columnAt(a, double(b.bottomRow)) > double(b.bottomColumn);
}

template <class Edge>
bool sameEdge(const Edge& a, const Edge& b)
{
    return a.topRow == b.topRow && a.topColumn == b.topColumn && a.bottomRow == b.bottomRow &&
           a.bottomColumn == b.bottomColumn;
}

// Sign of the turn p -> q -> r, exactly for the integer edges.
inline int turn(int32_t px, int32_t py, int32_t qx, int32_t qy, int32_t rx, int32_t ry)
{
    const __int128 d = (__int128)(int64_t(qx) - px) * (int64_t(ry) - py) -
                       (__int128)(int64_t(qy) - py) * (int64_t(rx) - px);
    return (d > 0) - (d < 0);
}

inline int turn(double px, double py, double qx, double qy, double rx, double ry)
{
    const double d = (qx - px) * (ry - py) - (qy - py) * (rx - px);
    return (d > 0) - (d < 0);
}

// Do two edges have a point in common other than a vertex they share?
template <class Edge>
bool edgesCross(const Edge& a, const Edge& b)
{
    const auto ax0 = a.topColumn, ay0 = a.topRow, ax1 = a.bottomColumn, ay1 = a.bottomRow;
    const auto bx0 = b.topColumn, by0 = b.topRow, bx1 = b.bottomColumn, by1 = b.bottomRow;
    const int o1 = turn(ax0, ay0, ax1, ay1, bx0, by0), o2 = turn(ax0, ay0, ax1, ay1, bx1, by1);
    const int o3 = turn(bx0, by0, bx1, by1, ax0, ay0), o4 = turn(bx0, by0, bx1, by1, ax1, ay1);
    if (o1 == 0 && o2 == 0) {
        // On one line: rows overlap in more than one point. (Both are
        // non-horizontal, so rows order the points along the line.)
        return std::max(ay0, by0) < std::min(ay1, by1);
    }
    if (o1 * o2 > 0 || o3 * o4 > 0)
        return false;
    // They meet: at a vertex of both (a shared end point) that is all.
    const bool sharedTop = ax0 == bx0 && ay0 == by0, sharedBottom = ax1 == bx1 && ay1 == by1;
    const bool topOnBottom = ax0 == bx1 && ay0 == by1, bottomOnTop = ax1 == bx0 && ay1 == by0;
    return !(sharedTop || sharedBottom || topOnBottom || bottomOnTop);
}

// Selects the edge for position k (see the notes above), each edge being
// the choice at most once; `repeated` says whether an edge would have
// become the choice again. With `skipCrossing`, pairs of edges that cross
// are not compared.
template <class Edge>
int32_t selectEdge(const Edge* edges, int32_t n, int32_t k, uint32_t* chosen, uint32_t mark,
                   bool skipCrossing, bool* repeated)
{
    int32_t choice = k;
    chosen[k] = mark;
    *repeated = false;
    for (int32_t i = k + 1;; ++i) {
        if (i == n)
            i = k;
        if (i == choice)
            break;
        if (!precedes(edges[i], edges[choice]))
            continue;
        if (skipCrossing && edgesCross(edges[i], edges[choice]))
            continue;
        if (chosen[i] == mark) {
            *repeated = true;
            continue;
        }
        choice = i;
        chosen[i] = mark;
    }
    return choice;
}

// Orders the edges (see the notes above); false when two edges are the
// same or the scratch array cannot be had.
//
// An outline that crosses itself can make precedence cyclic: the selection
// of a position then comes back to an edge it has chosen before, and as
// the walk goes on from there as it did the first time, it would never
// end. Such a position is selected again comparing only edges that do not
// cross, so that a cycle through a crossing is broken at the crossing: of
// the edges a, b, c where a crosses b, a left of b where both start, b left
// of c where c starts and c left of a there, b comes first, then c, then a.
// (Edges that do not cross can still go round when others cross, and then
// no order keeps them all; the once-only rule makes every walk end.) Every
// position whose selection ends gets the edge described above.
template <class Edge>
bool orderEdges(Edge* edges, int32_t n)
{
    auto* scratch = static_cast<uint32_t*>(ToolboxAlloc(uint64_t(n) * sizeof(uint32_t)));
    if (!scratch)
        return false;

    // The same edge twice: sorted end points make copies neighbours.
    auto* index = reinterpret_cast<int32_t*>(scratch);
    for (int32_t i = 0; i < n; ++i)
        index[i] = i;
    std::sort(index, index + n, [&](int32_t i, int32_t j) {
        const Edge &a = edges[i], &b = edges[j];
        if (a.topRow != b.topRow)
            return a.topRow < b.topRow;
        if (a.topColumn != b.topColumn)
            return a.topColumn < b.topColumn;
        if (a.bottomRow != b.bottomRow)
            return a.bottomRow < b.bottomRow;
        return a.bottomColumn < b.bottomColumn;
    });
    for (int32_t i = 1; i < n; ++i)
        if (sameEdge(edges[index[i - 1]], edges[index[i]])) {
            ToolboxFree(scratch);
            return false;
        }

    // scratch[i] == mark: position i has been the choice in this selection.
    std::fill(scratch, scratch + n, 0u);
    for (int32_t k = 0; k + 1 < n; ++k) {
        bool repeated;
        int32_t choice = selectEdge(edges, n, k, scratch, 2 * uint32_t(k) + 1, false, &repeated);
        if (repeated)
            choice = selectEdge(edges, n, k, scratch, 2 * uint32_t(k) + 2, true, &repeated);
        std::swap(edges[k], edges[choice]);
    }
    ToolboxFree(scratch);
    return true;
}

// The outline's edges, horizontal ones left out, in the order above, and
// its top and bottom rows; null when a coordinate is out of range (or not
// a number), fewer than two edges remain, two are the same, or memory ran
// out.
template <class List, class Vertex>
List* gatherEdges(const Vertex* vertices, int32_t count, void (*freeList)(List*))
{
    using Edge = std::remove_pointer_t<decltype(List::edges)>;
    if (!vertices || count < 1)
        return nullptr;
    for (int32_t k = 0; k < count; ++k)
        if (!(std::abs(double(vertices[k].row)) <= kCoordinateLimit) ||
            !(std::abs(double(vertices[k].column)) <= kCoordinateLimit))
            return nullptr;

    auto* list = static_cast<List*>(ToolboxAlloc(sizeof(List)));
    if (!list)
        return nullptr;
    list->edges = static_cast<Edge*>(ToolboxAlloc(uint64_t(count) * sizeof(Edge)));
    if (!list->edges) {
        ToolboxFree(list);
        return nullptr;
    }
    list->vertexCount = count;
    list->topRow = list->bottomRow = vertices[0].row;
    int32_t n = 0;
    for (int32_t k = 1; k <= count; ++k) {
        const Vertex& a = vertices[k - 1];
        const Vertex& b = vertices[k == count ? 0 : k];
        list->topRow = std::min(list->topRow, a.row);
        list->bottomRow = std::max(list->bottomRow, a.row);
        if (a.row == b.row)
            continue;
        const Vertex& top = a.row < b.row ? a : b;
        const Vertex& bottom = a.row < b.row ? b : a;
        Edge& e = list->edges[n++];
        e.topColumn = top.column;
        e.topRow = top.row;
        e.bottomColumn = bottom.column;
        e.bottomRow = bottom.row;
    }
    list->edgeCount = n;
    if (n < 2 || !orderEdges(list->edges, n)) {
        freeList(list);
        return nullptr;
    }
    return list;
}

// The first span is the polygon's top point, on the first edge that
// starts there, moved left by halfLeft(edge): its half step when it runs
// left, else 0.
template <class List, class HalfLeft>
void startAtTop(List* list, HalfLeft halfLeft)
{
    list->currentRow = list->topRow;
    list->currentEdge = -1;
    list->pendingStart = list->pendingEnd = 0;
    for (int32_t k = 0; k < list->edgeCount; ++k) {
        const auto& e = list->edges[k];
        if (e.topRow != list->topRow)
            continue;
        list->pendingStart = list->pendingEnd = e.topColumn;
        list->pendingStart -= halfLeft(e);
        break;
    }
}

// A list over the outline (gatherEdges), each edge's walk set up by
// step(edge) from its top column, at its first span (startAtTop).
template <class List, class Vertex, class Step, class HalfLeft>
List* makeEdgeList(const Vertex* vertices, int32_t count, void (*freeList)(List*), Step step,
                   HalfLeft halfLeft)
{
    List* list = gatherEdges(vertices, count, freeList);
    if (!list)
        return nullptr;
    for (int32_t k = 0; k < list->edgeCount; ++k) {
        auto& e = list->edges[k];
        step(e);
        e.column = e.topColumn;
    }
    startAtTop(list, halfLeft);
    return list;
}

// The next edge that spans the current row, the rows taken in turn; null
// past the bottom row.
template <class List>
auto nextEdgeOnRow(List* list) -> decltype(list->edges)
{
    if (list->currentRow > list->bottomRow)
        return nullptr;
    for (;;) {
        if (++list->currentEdge >= list->edgeCount) {
            list->currentEdge = 0;
            list->currentRow += 1;
            if (list->currentRow > list->bottomRow)
                return nullptr;
        }
        auto* e = &list->edges[list->currentEdge];
        if (e->topRow <= list->currentRow && list->currentRow <= e->bottomRow)
            return e;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Integer edge list

EdgeList* AllocEdgeList(const PolygonVertex* vertices, int32_t count)
{
    return makeEdgeList(
        vertices, count, FreeEdgeList,
        [](PolyEdge& e) {
            const int32_t dx = e.bottomColumn - e.topColumn, dy = e.bottomRow - e.topRow;
            e.step = dx / dy;
            e.remainder = dx % dy;
            e.error = dx < 0 ? -(dy / 2) : dy / 2;
        },
        [](const PolyEdge& e) { return e.step < 0 ? std::abs(e.step) / 2 : 0; });
}

void FreeEdgeList(EdgeList* list)
{
    if (!list)
        return;
    ToolboxFree(list->edges);
    ToolboxFree(list);
}

int NextEdgeCrossing(EdgeList* list, int32_t* column, int32_t* hint)
{
    PolyEdge* e = nextEdgeOnRow(list);
    if (!e)
        return 0;
    const int32_t y = list->currentRow;
    int32_t x = e->column;
    int32_t status = 0;
    if (y == e->topRow) {
        // Half of the first run: the role the edge takes here (left or
        // right boundary) holds for all its rows, as the shift stays in
        // its column.
        const int32_t h = std::abs(e->step) / 2;
        if (*hint < 0) {
            e->column -= h;
            if (e->step < 0)
                x = e->column;
        } else {
            e->column += h;
            if (e->step >= 1)
                x = e->column;
        }
        status = -1;
    }
    if (y < e->bottomRow) {
        const int32_t dy = e->bottomRow - e->topRow;
        e->column += e->step;
        e->error += e->remainder;
        if (e->error <= -dy) {
            --e->column;
            e->error += dy;
        } else if (e->error >= dy) {
            ++e->column;
            e->error -= dy;
        }
    } else {
        x = e->step < 0 ? std::max(x, e->bottomColumn) : std::min(x, e->bottomColumn);
        status = 1;
    }
    *column = x;
    *hint = status;
    return 1;
}

namespace {

// The span walk of both lists; Value is their row and column type and
// crossing(list, column, hint) reads the next crossing.
template <class List, class Value, class Crossing>
int nextSpan(List* list, Value* row, Value* start, Value* end, Crossing crossing)
{
    if (list->currentRow > list->bottomRow)
        return 0;
    const Value resultRow = list->currentRow, resultStart = list->pendingStart;
    Value resultEnd = list->pendingEnd;
    for (;;) {
        int32_t status = -1;
        if (!crossing(list, &list->pendingStart, &status))
            break;
        bool searchRight = true;
        if (status != 0) {
            int32_t other = -status;
            if (!crossing(list, &list->pendingEnd, &other))
                break;
            if (other != status)
                list->pendingStart =
                    std::min(list->pendingStart, list->pendingEnd); // passing vertex
            else
                searchRight = false; // a turning vertex: the pair is the span
        }
        bool exhausted = false;
        while (searchRight) {
            int32_t right = 1;
            if (!crossing(list, &list->pendingEnd, &right)) {
                exhausted = true;
                break;
            }
            if (right == 0)
                break;
            // The end is a vertex: a turning one inside the span (both of
            // its edges here) is passed over, a passing one ends the span.
            Value scratch;
            int32_t next = right;
            if (!crossing(list, &scratch, &next)) {
                exhausted = true;
                break;
            }
            if (next != right) {
                list->pendingEnd = std::max(list->pendingEnd, scratch);
                break;
            }
        }
        if (exhausted)
            break;
        if (list->pendingStart > resultEnd + 1 || list->currentRow > resultRow)
            break;
        resultEnd = list->pendingEnd;
    }
    *row = resultRow;
    *start = resultStart;
    *end = resultEnd;
    return 1;
}

} // namespace

int NextEdgeListSpan(EdgeList* list, int32_t* row, int32_t* start, int32_t* end)
{
    return nextSpan(list, row, start, end, NextEdgeCrossing);
}

// ---------------------------------------------------------------------------
// Double edge list

dblEdgeList* dblAllocEdgeList(const dblPolygonVertex* vertices, int32_t count)
{
    return makeEdgeList(
        vertices, count, dblFreeEdgeList,
        [](dblPolyEdge& e) {
            const double dx = e.bottomColumn - e.topColumn, dy = e.bottomRow - e.topRow;
            e.slope = dy >= 1 ? dx / dy : dx;
        },
        [](const dblPolyEdge& e) { return e.slope < 0 ? std::floor(-e.slope / 2) : 0.0; });
}

void dblFreeEdgeList(dblEdgeList* list)
{
    if (!list)
        return;
    ToolboxFree(list->edges);
    ToolboxFree(list);
}

int dblNextEdgeCrossing(dblEdgeList* list, double* column, int32_t* hint)
{
    dblPolyEdge* e = nextEdgeOnRow(list);
    if (!e)
        return 0;
    const double y = list->currentRow, s = e->slope;
    double x = e->column;
    int32_t status = 0;
    if (y == e->topRow) {
        // Half of the first run, outwards only, as the integer walk does: a
        // steep edge (|s| < 2) keeps its column, so a vertical right
        // boundary is not pulled into the column left of it.
        const double h = std::floor(std::abs(s) / 2);
        if (*hint < 0) {
            e->column -= h;
            if (s < 0)
                x = e->column;
        } else {
            e->column += h;
            if (s > 0)
                x = e->column;
        }
        status = -1;
    }
    if (y == e->bottomRow) {
        x = s < 0 ? std::max(x, e->bottomColumn) : std::min(x, e->bottomColumn);
        status = 1;
    } else {
        e->column += s;
    }
    *column = x;
    *hint = status;
    return 1;
}

int dblNextEdgeListSpan(dblEdgeList* list, double* row, double* start, double* end)
{
    return nextSpan(list, row, start, end, dblNextEdgeCrossing);
}
