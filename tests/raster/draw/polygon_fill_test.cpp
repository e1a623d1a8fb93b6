/*
 * Checks that polygon outlines turn into the right row spans and pixels, for whole-number and for
 * double vertices. Vertices pass through an edge list that gives out spans one at a time, and
 * through the fills that paint a picture. What should come out is given by hand-written span
 * tables, by a BitModel painted with plain loops, or by separate geometry on the same vertices.
 * Further tests set the two fills against each other, shift a polygon into a larger picture, make
 * allocations fail and provoke refusals. The fills answer 1 or 0 and leave a last error code
 * behind when they refuse.
 */
#include "raster/draw/polygon_fill.h"

#include "platform/heap.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_fixture.h"
#include "raster/picture/tpicture_undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

class PolygonFill : public ToolboxTest {};

// Both end columns belong to the span, so 5..5 is one pixel wide. The defaulted comparison lets
// EXPECT_EQ work on whole vectors of spans.
struct Span {
    int32_t row, start, end;
    bool operator==(const Span&) const = default;
};

// Found by argument-dependent lookup when GoogleTest prints a mismatch, so it has to stay in the
// namespace of Span; otherwise a failing table shows up as raw bytes.
std::ostream& operator<<(std::ostream& os, const Span& s)
{
    return os << "row " << s.row << ": " << s.start << ".." << s.end;
}

using Vertices = std::vector<PolygonVertex>;

// Drains the list with NextEdgeListSpan and keeps the spans in the order they were handed out.
// That order counts in the comparison, so the tables list rows downwards and the spans of a row
// from left to right.
std::vector<Span> edgeListSpans(const Vertices& v)
{
    std::vector<Span> spans;
    EdgeList* list = AllocEdgeList(v.data(), int32_t(v.size()));
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns one. The empty result then fails the caller's comparison
    // as well.
    EXPECT_NE(list, nullptr);
    if (!list)
        return spans;
    Span s;
    while (NextEdgeListSpan(list, &s.row, &s.start, &s.end))
        spans.push_back(s);
    FreeEdgeList(list);
    return spans;
}

// Spans (row, first, last) painted into a model, cut to it.
void paintSpans(BitModel& m, const std::vector<Span>& spans, bool black)
{
    for (const Span& s : spans) {
        // The model's row count is cast to signed, so that a negative row is not turned into a
        // huge unsigned one by the comparison.
        if (s.row < 0 || s.row >= int32_t(m.rows))
            continue;
        // The end column is included. A span of -5..10 paints columns 0..10; one that ends left of
        // column 0 paints nothing, since x starts at 0, already past its end.
        for (int32_t x = std::max(s.start, 0); x <= s.end && x < int32_t(m.columns); ++x)
            m.at(uint32_t(x), uint32_t(s.row)) = black;
    }
}

// Rows first.. with one span each, ending at the listed columns.
std::vector<Span> rowsFromZero(std::initializer_list<std::pair<int32_t, int32_t>> startEnd)
{
    std::vector<Span> spans;
    // The position in the list is the row number, so this suits only shapes that start on row 0
    // and have exactly one span a row. The notch table, with two spans on some rows, writes its
    // rows out.
    int32_t row = 0;
    for (auto [s, e] : startEnd)
        spans.push_back({row++, s, e});
    return spans;
}

// ---------------------------------------------------------------------------
// Geometry of the test polygons, independent of the edge walk.

struct Point {
    double x, y;
};

// Swaps the order: vertices are given as (row, column), while the geometry below takes x from the
// column and y from the row.
Point at(const PolygonVertex& v)
{
    return {double(v.column), double(v.row)};
}

// Twice the signed area of the triangle o, a, b. Its sign tells on which side of the line from o
// to a the point b lies, and zero means the three are in line. For (0,0), (10,0), (0,10) it is
// 100.
double cross(Point o, Point a, Point b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Closed segments ab and cd share a point (coordinates are small whole
// numbers, so the products are exact).
bool segmentsMeet(Point a, Point b, Point c, Point d)
{
    // Only a bounding box test. It proves that r lies on the segment pq just when r is already
    // known to be on the line through p and q, which is why its uses below are paired with a zero
    // cross product.
    auto within = [](Point p, Point q, Point r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
               std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
    };
    // d1 and d2 place a and b against the line cd, d3 and d4 place c and d against the line ab.
    // The segments cross in their interiors when both pairs have opposite signs.
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // The remaining contacts have an end point lying on the other segment. This catches T-shaped
    // touches, shared ends and overlapping segments on one line.
    return (d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) ||
           (d3 == 0 && within(a, b, c)) || (d4 == 0 && within(a, b, d));
}

// Tests each pair of edges once, edge i running from vertex i to the next one and the last edge
// back to vertex 0. Edges that are not neighbours may not touch at all. With four or more vertices
// this also turns down a vertex repeated in succession, because the edges before and after it then
// meet.
bool isSimple(const Vertices& v)
{
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            // The first and the last edge are neighbours too: they share vertex 0.
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            const Point a = at(v[i]), b = at(v[(i + 1) % n]), c = at(v[j]), d = at(v[(j + 1) % n]);
            if (neighbours) {
                // Only the shared vertex: not folded back along each other.
                const Point far = j == i + 1 ? d : c;
                // The shared vertex is b when edge j follows edge i, but a when j is the closing
                // edge, which ends at vertex 0. The points other and far are the free ends of the
                // two edges.
                const Point mid = j == i + 1 ? b : a;
                const Point other = j == i + 1 ? a : b;
                // In line and with a positive dot product, both edges leave the shared vertex in
                // the same direction and overlap. From (0,0) to (10,0) and back to (5,0) gives
                // (-5)(-10) = 50, a fold; going on to (15,0) gives -50 and is accepted.
                if (cross(other, mid, far) == 0 &&
                    (far.x - mid.x) * (other.x - mid.x) + (far.y - mid.y) * (other.y - mid.y) > 0)
                    return false;
            } else if (segmentsMeet(a, b, c, d)) {
                return false;
            }
        }
    return true;
}

// Follows a ray from p towards larger x and flips the answer at each edge it crosses, so an odd
// number of crossings means inside.
bool insideEvenOdd(const Vertices& v, Point p)
{
    bool in = false;
    // The index j trails i by one and starts at the last vertex, which brings in the closing edge.
    // With no vertices the wrapped start value of j is never used.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const Point a = at(v[i]), b = at(v[j]);
        // Counting an end point as above only when its y is strictly greater makes a ray through a
        // vertex count consistently. The same test leaves out horizontal edges, so the division
        // behind it never has a zero divisor.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// Smallest distance from p to any edge, taken as a segment and not as an endless line. Without
// vertices the result stays at the largest double.
double distanceToOutline(const Vertices& v, Point p)
{
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < v.size(); ++i) {
        const Point a = at(v[i]), b = at(v[(i + 1) % v.size()]);
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // t is the place of the perpendicular foot along the edge, 0 at a and 1 at b. An edge of
        // no length takes t = 0, which gives the distance to that vertex instead of dividing by
        // zero.
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        // Beyond an end the nearest point is the end itself. For the edge (0,0)-(10,0) and p =
        // (13,4), t is 1.3, cut to 1, and the distance is 5.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

// A star-shaped polygon about (cx, cy): sorted angles, random radii.
Vertices starShaped(std::mt19937& rng, int32_t cx, int32_t cy, int n, double rmin, double rmax)
{
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), radius(rmin, rmax);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = angle(rng);
    // Taking the vertices in order of angle is what keeps the outline going round the centre
    // instead of crossing itself at random.
    std::sort(angles.begin(), angles.end());
    Vertices v;
    for (double a : angles) {
        const double r = radius(rng);
        // Rounding to whole numbers shifts vertices and may make two coincide or edges touch, so
        // the result is not sure to be simple. A test that needs a simple outline has to ask
        // isSimple.
        v.push_back({int32_t(std::lround(cy + r * std::sin(a))),
                     int32_t(std::lround(cx + r * std::cos(a)))});
    }
    return v;
}

// Both bounds can occur: for -4 and 44 the remainder runs over 49 values, 0..48. The braces fix
// the order of the draws, row before column, so a seed always yields the same vertices.
Vertices randomVertices(std::mt19937& rng, int n, int32_t lo, int32_t hi)
{
    Vertices v;
    for (int k = 0; k < n; ++k)
        v.push_back({lo + int32_t(rng() % uint32_t(hi - lo + 1)),
                     lo + int32_t(rng() % uint32_t(hi - lo + 1))});
    return v;
}

// Of two edges of the list with no point in common that share more than
// one row, the one further left on those rows must come first.
void expectLeftEdgesFirst(const EdgeList* list)
{
    // Works on the order of the edges array as it stands, taking pairs with i before j.
    for (int32_t i = 0; i < list->edgeCount; ++i)
        for (int32_t j = i + 1; j < list->edgeCount; ++j) {
            const PolyEdge &a = list->edges[i], &b = list->edges[j];
            const int32_t top = std::max(a.topRow, b.topRow),
                          bottom = std::min(a.bottomRow, b.bottomRow);
            // Edges that share a single row or none are passed over. What remains has top <
            // bottom, so neither edge is horizontal and the division in columnAt has a non-zero
            // divisor.
            if (top >= bottom)
                continue;
            const Point a0{double(a.topColumn), double(a.topRow)},
                a1{double(a.bottomColumn), double(a.bottomRow)};
            const Point b0{double(b.topColumn), double(b.topRow)},
                b1{double(b.bottomColumn), double(b.bottomRow)};
            // Edges that touch or cross may change sides, so no order is demanded of them.
            if (segmentsMeet(a0, a1, b0, b1))
                continue;
            // One row is enough: edges that do not meet cannot swap sides between the rows they
            // share. With shared rows 5..10 the columns are compared at 7.5.
            const double mid = (top + bottom) / 2.0;
            auto columnAt = [&](Point t, Point u) {
                return t.x + (mid - t.y) * (u.x - t.x) / (u.y - t.y);
            };
            EXPECT_LT(columnAt(a0, a1), columnAt(b0, b1)) << "edges " << i << " and " << j;
        }
}

} // namespace

// Each table is used twice, first against the spans taken straight from the edge list, then
// against the pixels painted by the fill. A failure in the first check points to the walk, one in
// the second alone to the painting.
TEST_F(PolygonFill, HandComputedSpanTables)
{
    struct Case {
        const char* name;
        Vertices vertices; // (row, column)
        std::vector<Span> spans;
    };
    // In the first triangle row 1 is crossed at 4.5 and 5.5, and the span is 4..6. The shallow
    // boundary moves 3 columns a row and ends its spans at 3r + 1 on row r, up to row 9 with 28;
    // row 10 stops at the vertex, 30. In the notch, row 7 is crossed at 6 and 14, and the spans
    // end at 7 and begin again at 13. Starts left of column 0 stay in the table, since the edge
    // list does not know the picture.
    const std::vector<Case> cases = {
        {"rectangle: both boundary rows and columns",
         {{0, 0}, {0, 10}, {5, 10}, {5, 0}},
         rowsFromZero({{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}})},
        {"triangle pointing up",
         {{0, 5}, {10, 0}, {10, 10}},
         rowsFromZero({{5, 5},
                       {4, 6},
                       {4, 6},
                       {3, 7},
                       {3, 7},
                       {2, 8},
                       {2, 8},
                       {1, 9},
                       {1, 9},
                       {0, 10},
                       {0, 10}})},
        {"shallow right boundary: half of its run on its top row",
         {{0, 0}, {10, 30}, {20, 0}},
         rowsFromZero({{0, 1},  {0, 4},  {0, 7},  {0, 10}, {0, 13}, {0, 16}, {0, 19},
                       {0, 22}, {0, 25}, {0, 28}, {0, 30}, {0, 28}, {0, 25}, {0, 22},
                       {0, 19}, {0, 16}, {0, 13}, {0, 10}, {0, 7},  {0, 4},  {0, 1}})},
        {"outline passing through a vertex",
         {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, -5}},
         rowsFromZero({{0, 10},
                       {-1, 10},
                       {-2, 10},
                       {-3, 10},
                       {-4, 10},
                       {-5, 10},
                       {-4, 10},
                       {-3, 10},
                       {-2, 10},
                       {-1, 10},
                       {0, 10}})},
        {"notch from below: its peak inside a span, then two spans a row",
         {{0, 0}, {0, 20}, {10, 20}, {5, 10}, {10, 0}},
         {{0, 0, 20},
          {1, 0, 20},
          {2, 0, 20},
          {3, 0, 20},
          {4, 0, 20},
          {5, 0, 20},
          {6, 0, 9},
          {6, 11, 20},
          {7, 0, 7},
          {7, 13, 20},
          {8, 0, 5},
          {8, 15, 20},
          {9, 0, 3},
          {9, 17, 20},
          {10, 0, 1},
          {10, 19, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edgeListSpans(c.vertices), c.spans);

        // The fill paints those spans, cut to the picture, and nothing else.
        BitModel model(24, 40);
        PictureHandle picture(pictureFromModel(model));
        ASSERT_EQ(
            FillPolygonTPicture(picture.get(), c.vertices.data(), int32_t(c.vertices.size()), 1),
            1);
        // The picture was made from the model before this, so painting the model now turns it into
        // the expected result.
        paintSpans(model, c.spans, true);
        EXPECT_EQ(modelFromPicture(picture.get()), model);
        EXPECT_EQ(blackOutsidePixels(picture.get()), 0u);
    }
}

// The tables hold whole pixel columns, not the fractional crossings, so they test the walk
// together with the conversion to pixels. The crossings themselves are checked at the end on a
// triangle with whole-number vertices.
TEST_F(PolygonFill, DoublePolygonsHandComputedRows)
{
    struct Case {
        const char* name;
        std::vector<dblPolygonVertex> vertices;
        std::vector<Span> pixels; // painted columns per row
    };
    // On row 1 the first triangle is crossed at 5.25 - 0.5 = 4.75 and 5.25 + 0.5 = 5.75, which
    // truncate to 4 and 5. The rectangle from 0.5 to 5.5 paints rows 0 to 5, as its rows are
    // truncated too. In the last case the slope would carry row 2 past the vertex, and the span
    // stops at 6.5, painted as 6.
    const std::vector<Case> cases = {
        // Slopes -0.5 and 0.5: crossings on quarter columns, truncated;
        // the top span 5.25 .. 5.25 paints two pixels.
        {"triangle pointing up",
         {{0, 5.25}, {10, 0.25}, {10, 10.25}},
         rowsFromZero({{5, 6},
                       {4, 5},
                       {4, 6},
                       {3, 6},
                       {3, 7},
                       {2, 7},
                       {2, 8},
                       {1, 8},
                       {1, 9},
                       {0, 9},
                       {0, 10}})},
        {"rows between whole numbers",
         {{0.5, 0.5}, {0.5, 10.5}, {5.5, 10.5}, {5.5, 0.5}},
         rowsFromZero({{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}})},
        // Vertical boundaries keep their columns on every row: the right
        // column of a whole-number rectangle and of a stem between columns.
        {"vertical right boundary on a whole column",
         {{0, 0}, {0, 10}, {5, 10}, {5, 0}},
         rowsFromZero({{0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 10}})},
        {"stem between columns",
         {{0, 2.3}, {0, 5.3}, {4, 5.3}, {4, 2.3}},
         rowsFromZero({{2, 5}, {2, 5}, {2, 5}, {2, 5}, {2, 5}})},
        // A shallow right boundary (slope 3) reaches one column further on
        // its top row, as in the integer walk: 0.5 + 1 on row 0, 4.5 on row 1.
        {"shallow right boundary",
         {{0, 0.5}, {2, 6.5}, {2, 0.5}},
         rowsFromZero({{0, 1}, {0, 4}, {0, 6}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitModel model(16, 16);
        PictureHandle picture(pictureFromModel(model));
        ASSERT_EQ(
            dblFillPolygonTPicture(picture.get(), c.vertices.data(), int32_t(c.vertices.size()), 1),
            1);
        paintSpans(model, c.pixels, true);
        EXPECT_EQ(modelFromPicture(picture.get()), model);
    }

    // The walk itself, on the triangle's top rows: slopes of magnitude
    // below 2 are not shifted on their top row.
    const std::vector<dblPolygonVertex> triangle = {{0, 5}, {10, 0}, {10, 10}};
    dblEdgeList* list = dblAllocEdgeList(triangle.data(), 3);
    ASSERT_NE(list, nullptr);
    double row, start, end;
    ASSERT_EQ(dblNextEdgeListSpan(list, &row, &start, &end), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 5);
    ASSERT_EQ(dblNextEdgeListSpan(list, &row, &start, &end), 1);
    EXPECT_EQ(row, 1);
    // Halves are exact in binary, so plain equality is enough here and no tolerance is needed.
    EXPECT_EQ(start, 4.5);
    EXPECT_EQ(end, 5.5);
    dblFreeEdgeList(list);
}

// The double fill of a polygon whose vertices are whole numbers paints
// exactly the pixels of the integer fill.
TEST_F(PolygonFill, DoubleFillOfWholeNumbersEqualsIntegerFill)
{
    // The fixed shapes bring together vertical, steep and shallow boundaries, a concave outline, a
    // self-crossing one and one that leaves the picture.
    std::vector<Vertices> shapes = {
        {{0, 0}, {0, 10}, {5, 10}, {5, 0}},                     // rectangle
        {{3, 40}, {3, 41}, {30, 41}, {30, 40}},                 // stem two columns wide
        {{2, 7}, {9, 7}, {9, 8}},                               // a sliver
        {{0, 5}, {10, 0}, {10, 10}},                            // triangle pointing up
        {{0, 0}, {10, 30}, {20, 0}},                            // shallow right boundary
        {{5, 60}, {25, 2}, {40, 61}},                           // shallow both ways
        {{0, 0}, {0, 20}, {10, 20}, {10, 8}, {30, 8}, {30, 0}}, // L shape
        {{0, 20}, {38, 32}, {14, 0}, {14, 40}, {38, 8}},        // five-pointed star
        {{-5, -7}, {20, 70}, {45, 30}},                         // partly outside
        {{1, 1}, {1, 50}, {20, 50}, {20, 30}, {8, 30}, {8, 20}, {20, 20}, {20, 1}}, // notch
    };
    std::mt19937 rng(17);
    // Three to ten vertices between -4 and 44, so some outlines begin above or left of the
    // picture. Nothing keeps them from crossing themselves.
    for (int k = 0; k < 60; ++k)
        shapes.push_back(randomVertices(rng, 3 + int(rng() % 8), -4, 44));
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Vertices& v = shapes[i];
        SCOPED_TRACE("shape " + std::to_string(i));
        std::vector<dblPolygonVertex> d;
        // Every int32_t has an exact double, so both fills receive the same polygon.
        for (const PolygonVertex& q : v)
            d.push_back({double(q.row), double(q.column)});
        PictureHandle integer(AllocTPicture(48, 80)), dbl(AllocTPicture(48, 80));
        const int a = FillPolygonTPicture(integer.get(), v.data(), int32_t(v.size()), 1);
        const int b = dblFillPolygonTPicture(dbl.get(), d.data(), int32_t(d.size()), 1);
        // A random outline may be refused. That is accepted as long as both fills refuse it, and
        // the pictures are then still compared.
        ASSERT_EQ(a, b);
        EXPECT_EQ(modelFromPicture(dbl.get()), modelFromPicture(integer.get()));
    }
}

// A refusal has to give result 0, the error code and the name of the function called, and must
// leave the picture as it was. The whole-number cases go through both fills.
TEST_F(PolygonFill, PolygonsWithoutAnEdgeListAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Vertices vertices;
    };
    // Two vertices make an outline that runs there and back, hence the same edge twice. In the
    // longer case the closing edge (10,5)-(0,0) is the first edge again in the other direction,
    // with only horizontal edges on row 10 between them.
    const std::vector<Case> cases = {
        {"all vertices on one row", {{4, 0}, {4, 10}, {4, 20}}},
        {"a single vertex", {{3, 3}}},
        {"no vertex", {}},
        {"the same edge twice", {{0, 0}, {10, 5}}},
        {"an edge repeated further on", {{0, 0}, {10, 5}, {10, 9}, {10, 5}}},
        {"a vertex beyond the coordinate range", {{0, 0}, {10, 5}, {1 << 30, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitModel model(16, 16);
        PictureHandle picture(pictureFromModel(model));
        // Clearing first makes sure that the code read below was set by this call and not left by
        // an earlier one.
        rastClearLastError();
        EXPECT_EQ(
            FillPolygonTPicture(picture.get(), c.vertices.data(), int32_t(c.vertices.size()), 1),
            0);
        EXPECT_EQ(rastGetLastError(), RAST_TOO_FEW_VERTICES);
        EXPECT_STREQ(rastLastErrorContext(), "FillPolygonTPicture");

        std::vector<dblPolygonVertex> d;
        for (const PolygonVertex& v : c.vertices)
            d.push_back({double(v.row), double(v.column)});
        rastClearLastError();
        EXPECT_EQ(dblFillPolygonTPicture(picture.get(), d.data(), int32_t(d.size()), 1), 0);
        EXPECT_EQ(rastGetLastError(), RAST_TOO_FEW_VERTICES);
        EXPECT_STREQ(rastLastErrorContext(), "dblFillPolygonTPicture");
        // One comparison after both calls covers the two refusals together.
        EXPECT_EQ(modelFromPicture(picture.get()), model);
    }
    // Stands outside the table because its vertices are whole numbers, which cannot hold a NaN.
    const std::vector<dblPolygonVertex> notANumber = {{0, 0}, {nan, 5}, {10, 0}};
    PictureHandle picture(AllocTPicture(16, 16));
    EXPECT_EQ(dblFillPolygonTPicture(picture.get(), notANumber.data(), 3, 1), 0);
    EXPECT_EQ(rastGetLastError(), RAST_TOO_FEW_VERTICES);
}

TEST_F(PolygonFill, RefusedWhileUndoIsRecorded)
{
    // This outline is filled without trouble in the span table test, so the undo recording is the
    // only reason left for a refusal.
    const Vertices v = {{0, 0}, {10, 30}, {20, 0}};
    const std::vector<dblPolygonVertex> d = {{0, 0}, {10, 30}, {20, 0}};
    PictureHandle picture(AllocTPicture(64, 64));
    ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
    ASSERT_EQ(UndoEnableTPicture(picture.get()), 1);
    rastClearLastError();
    EXPECT_EQ(FillPolygonTPicture(picture.get(), v.data(), 3, 1), 0);
    EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
    EXPECT_STREQ(rastLastErrorContext(), "FillPolygonTPicture");
    rastClearLastError();
    EXPECT_EQ(dblFillPolygonTPicture(picture.get(), d.data(), 3, 1), 0);
    EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
    // Here the double fill reports the name of the integer fill, unlike the refusal for a missing
    // edge list, where it reports its own. The expected text differs on purpose between the two
    // tests.
    EXPECT_STREQ(rastLastErrorContext(), "FillPolygonTPicture");
    ASSERT_EQ(UndoDisableTPicture(picture.get()), 1);
    // Recording is switched off first; the picture must then still be blank, so neither refused
    // call painted anything.
    EXPECT_EQ(modelFromPicture(picture.get()), BitModel(64, 64));
}

TEST_F(PolygonFill, OutOfMemoryFailsAtEveryAllocation)
{
    // The n-th allocation fails, for every n until the fill gets through:
    // the edge list (error 12) or a tile (error 1).
    const Vertices v = {{5, 5}, {60, 90}, {90, 20}};
    const std::vector<dblPolygonVertex> d = {{5, 5}, {60, 90}, {90, 20}};
    for (bool dbl : {false, true}) {
        SCOPED_TRACE(dbl ? "double" : "integer");
        bool listFailed = false, tileFailed = false;
        int result = 0;
        // Stops at the first n that the fill survives, which means it made fewer than n
        // allocations. The limit of 40 ends the loop if success never comes, and the check for
        // result 1 then fails.
        for (long n = 1; n < 40 && result == 0; ++n) {
            // A new picture for each n, so that tiles allocated by an earlier, failed attempt
            // cannot lower the number of allocations in the next one.
            PictureHandle picture(AllocTPicture(100, 100));
            rastClearLastError();
            // Armed only after the picture exists, so that n counts from the first allocation of
            // the fill itself.
            heapFailNthAllocation(n);
            result = dbl ? dblFillPolygonTPicture(picture.get(), d.data(), 3, 1)
                         : FillPolygonTPicture(picture.get(), v.data(), 3, 1);
            // Switched off at once, before the next picture has to be allocated.
            heapFailNthAllocation(0);
            if (result == 0) {
                const int32_t error = rastGetLastError();
                EXPECT_TRUE(error == RAST_TOO_FEW_VERTICES || error == RAST_OUT_OF_MEMORY) << error;
                // Both flags must be set in the end. This shows that the failures reached the
                // building of the list as well as the painting, and not just one of them.
                listFailed |= error == RAST_TOO_FEW_VERTICES;
                tileFailed |= error == RAST_OUT_OF_MEMORY;
            }
        }
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(listFailed);
        EXPECT_TRUE(tileFailed);
    }
}

TEST_F(PolygonFill, PartOutsideThePicturePaintsWhatALargerPictureHolds)
{
    // The same polygon, moved by (dx, dy), into a picture that holds it
    // whole: the small picture must equal that picture's window, over
    // random content and in both colours. Random vertices give crossing
    // outlines too.
    std::mt19937 rng(11);
    // Large enough to bring all vertices into the 300 x 300 picture. The lowest coordinate is -60,
    // from a centre at 0 and radius 60, which becomes row 10 and column 20; the highest is 78 + 60
    // = 138, which becomes row 208 and column 218.
    const int32_t dx = 80, dy = 70;
    for (int round = 0; round < 60; ++round) {
        const uint32_t rows = 20 + rng() % 60, columns = 20 + rng() % 60;
        const int32_t cx = int32_t(rng() % columns), cy = int32_t(rng() % rows);
        // Odd rounds take star shapes about a centre inside the small picture, even rounds take
        // arbitrary vertices that often lie outside it.
        const Vertices v = round % 2 ? starShaped(rng, cx, cy, 3 + int(rng() % 8), 10, 60)
                                     : randomVertices(rng, 3 + int(rng() % 6), -50, 120);
        Vertices moved = v;
        for (PolygonVertex& p : moved) {
            p.row += dy;
            p.column += dx;
        }
        const int32_t colour = int32_t(rng() % 2);
        BitModel small = randomModel(rows, columns, rng);
        // Only the window at (dx, dy) receives the content of the small picture. The rest does not
        // matter, since just that window is compared.
        BitModel large(300, 300);
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                large.at(x + dx, y + dy) = small.at(x, y);
        PictureHandle a(pictureFromModel(small)), b(pictureFromModel(large));
        const int ra = FillPolygonTPicture(a.get(), v.data(), int32_t(v.size()), colour);
        const int rb = FillPolygonTPicture(b.get(), moved.data(), int32_t(moved.size()), colour);
        // The shift must not change whether a polygon is accepted. Refused ones go on to the
        // comparison too, where both pictures should be untouched.
        ASSERT_EQ(ra, rb) << "round " << round;
        const BitModel big = modelFromPicture(b.get());
        BitModel window(rows, columns);
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                window.at(x, y) = big.at(x + dx, y + dy);
        ASSERT_EQ(modelFromPicture(a.get()), window) << "round " << round;
        ASSERT_EQ(blackOutsidePixels(a.get()), 0u);
    }
}

TEST_F(PolygonFill, SimplePolygonsOrderTheirEdgesAndCoverTheirInsideUpToOnePixelFromTheOutline)
{
    // Edges come left to right where they share rows. Pixel centres more
    // than a pixel from the outline are painted exactly when they lie
    // inside; nearer ones may go either way.
    std::mt19937 rng(5);
    int checked = 0;
    for (int round = 0; round < 80; ++round) {
        // Centre 60 and radius up to 55 keep the outline between 5 and 115, so nothing is cut off
        // in the 120 x 120 picture.
        const Vertices v = starShaped(rng, 60, 60, 3 + int(rng() % 12), 8, 55);
        // Even-odd inside and a left-to-right order are clear demands only for outlines that do
        // not touch themselves.
        if (!isSimple(v))
            continue;
        ++checked;
        EdgeList* list = AllocEdgeList(v.data(), int32_t(v.size()));
        ASSERT_NE(list, nullptr);
        // The edge order is read before any span has been taken from the list.
        expectLeftEdgesFirst(list);
        FreeEdgeList(list);
        PictureHandle picture(AllocTPicture(120, 120));
        ASSERT_EQ(FillPolygonTPicture(picture.get(), v.data(), int32_t(v.size()), 1), 1);
        const BitModel painted = modelFromPicture(picture.get());
        for (uint32_t y = 0; y < 120; ++y)
            for (uint32_t x = 0; x < 120; ++x) {
                const Point p{double(x), double(y)};
                // Painted pixels include the boundary and its rounding, so a centre this close may
                // be painted although it lies just outside.
                if (distanceToOutline(v, p) <= 1.0)
                    continue;
                ASSERT_EQ(bool(painted.at(x, y)), insideEvenOdd(v, p))
                    << "round " << round << " pixel " << x << "," << y;
            }
    }
    // Guards against a test that passes because nearly all outlines were skipped: more than 40 of
    // the 80 rounds must have been checked.
    EXPECT_GT(checked, 40);
}

TEST_F(PolygonFill, SelfIntersectingPolygonsEndAndPaintInsideTheirBox)
{
    // Edges a (0,0)-(10,10), b (0,5)-(10,-5) and c (5,3)-(10,3): a is left
    // of b where both start, b left of c where c starts, c left of a there:
    // precedence goes round, and an ordering that follows it never ends.
    // Only a and b cross: b, c and a keep the order of the pairs that do
    // not, as do the other edges that meet none.
    const Vertices cyclic = {{0, 0}, {10, 10}, {5, 3}, {10, 3}, {0, 5}, {10, -5}};
    // On row 0, a is at column 0 and b at 5. On row 5, b is at 0, c at 3 and a at 5, because a and
    // b have crossed at row 2.5. This closes the circle.
    EdgeList* list = AllocEdgeList(cyclic.data(), int32_t(cyclic.size()));
    ASSERT_NE(list, nullptr);
    expectLeftEdgesFirst(list);
    FreeEdgeList(list);

    std::vector<Vertices> polygons = {
        {{0, 0}, {20, 20}, {0, 20}, {20, 0}},            // bow-tie
        {{0, 20}, {38, 32}, {14, 0}, {14, 40}, {38, 8}}, // five-pointed star
        cyclic,
    };
    std::mt19937 rng(3);
    for (int k = 0; k < 150; ++k)
        polygons.push_back(randomVertices(rng, 4 + int(rng() % 12), 0, 40));

    for (size_t p = 0; p < polygons.size(); ++p) {
        const Vertices& v = polygons[p];
        // Lists the vertices as (row,column), so that a failing random polygon can be set up again
        // by hand.
        std::string trace = "polygon " + std::to_string(p) + ":";
        for (const PolygonVertex& q : v)
            trace += " (" + std::to_string(q.row) + "," + std::to_string(q.column) + ")";
        SCOPED_TRACE(trace);
        // The limits start the wrong way round, so the first vertex replaces all four.
        int32_t xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
        for (const PolygonVertex& q : v) {
            xmin = std::min(xmin, q.column);
            xmax = std::max(xmax, q.column);
            ymin = std::min(ymin, q.row);
            ymax = std::max(ymax, q.row);
        }
        std::vector<dblPolygonVertex> d;
        for (const PolygonVertex& q : v)
            d.push_back({double(q.row), double(q.column)});
        for (bool dbl : {false, true}) {
            PictureHandle picture(AllocTPicture(64, 64));
            const int result =
                dbl ? dblFillPolygonTPicture(picture.get(), d.data(), int32_t(d.size()), 1)
                    : FillPolygonTPicture(picture.get(), v.data(), int32_t(v.size()), 1);
            // Random vertices can repeat an edge, so a refusal is no failure here, provided it
            // carries this error code.
            if (result == 0) { // the same edge twice
                ASSERT_EQ(rastGetLastError(), RAST_TOO_FEW_VERTICES);
                continue;
            }
            // Double crossings may lie up to half a column beyond an edge
            // (the top-row shift of slopes between -1 and 0), and a span
            // whose ends truncate to one column paints the next one too.
            const int32_t slack = dbl ? 1 : 0;
            const BitModel m = modelFromPicture(picture.get());
            bool any = false;
            for (uint32_t y = 0; y < 64; ++y)
                for (uint32_t x = 0; x < 64; ++x)
                    if (m.at(x, y)) {
                        any = true;
                        // The pixel coordinates are cast to signed because xmin can be negative:
                        // the cyclic outline reaches column -5. The slack applies to columns only;
                        // rows must stay strictly within the box.
                        ASSERT_TRUE(int32_t(x) >= xmin - slack && int32_t(x) <= xmax + slack &&
                                    int32_t(y) >= ymin && int32_t(y) <= ymax)
                            << (dbl ? "double " : "") << "pixel " << x << "," << y;
                    }
            // Without this, a fill that returned 1 and painted nothing would pass the box check.
            EXPECT_TRUE(any);
        }
    }
}

// Uses the triangle from the span table with colour 0. The same spans must come out white, and the
// black around them must stay.
TEST_F(PolygonFill, WhiteFillClearsTheSpansOverBlack)
{
    const Vertices v = {{0, 5}, {10, 0}, {10, 10}};
    BitModel model(12, 40);
    // The model is blackened before the picture is made from it, so both start out fully black.
    for (uint8_t& px : model.px)
        px = 1;
    PictureHandle picture(pictureFromModel(model));
    ASSERT_EQ(FillPolygonTPicture(picture.get(), v.data(), 3, 0), 1);
    paintSpans(model,
               rowsFromZero({{5, 5},
                             {4, 6},
                             {4, 6},
                             {3, 7},
                             {3, 7},
                             {2, 8},
                             {2, 8},
                             {1, 9},
                             {1, 9},
                             {0, 10},
                             {0, 10}}),
               false);
    EXPECT_EQ(modelFromPicture(picture.get()), model);
}
