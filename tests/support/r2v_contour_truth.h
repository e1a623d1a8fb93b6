// Drawings with known contours for measuring the contour-mode conversion:
// straight strokes, open wavy lines and closed curves (ellipses and
// lobed blobs), drawn into a 1-bit picture as polylines of short steps
// with the raster drawing primitives; a map-like page of nested closed
// contour lines around hills with wavy lines across; and a scorer that
// matches the conversion's lines and polylines to the drawn centre lines.
//
//   ContourShape       a centre line in sheet millimetres (y down), sampled
//                      every 0.1 mm, open or closed
//   MakeContourSheet   the standard sheet of single shapes
//   MakeContourMap     a page of contour lines
//   DrawContours       the picture (the caller frees it)
//   ScoreContours      matched shapes and spurious results
//
// A shape is matched by the lines and polylines found on it (every vertex
// within 0.25 mm of its centre line) when together they follow the whole
// shape (every sample of the centre line within 0.25 mm of one of them),
// reach the ends of an open shape and leave no gap in a closed one; a
// closed shape found as one polyline is one whose ends meet. Whether
// desegmentation joined the pieces of a shape into one result shows in the
// count of pieces, not in the match.
#pragma once

#include "raster/draw/rast_draw.h"
#include "raster/picture/rast_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

struct ContourPoint {
    double x = 0, y = 0;
};

struct ContourShape {
    enum Kind { Straight, Open, Closed };
    Kind kind = Open;
    std::vector<ContourPoint> line; // closed: the last sample equals the first
    int32_t widthPx = 4;
};

struct ContourTruth {
    double dpi = 400;
    double widthMm = 0, heightMm = 0;
    std::vector<ContourShape> shapes;
    double PxPerMm() const { return dpi / 25.4; }
};

struct ContourScore {
    int truth = 0;
    int matched = 0;
    int found = 0;
    int spurious = 0;
    int pieces = 0;          // results the matched shapes took
    std::vector<int> missed; // indices of the shapes not matched
};

namespace contour_truth_detail {

inline double segmentDistance(ContourPoint p, ContourPoint a, ContourPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

inline double polylineDistance(ContourPoint p, const std::vector<ContourPoint>& line)
{
    if (line.size() == 1)
        return std::hypot(p.x - line[0].x, p.y - line[0].y);
    double d = INFINITY;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        d = std::min(d, segmentDistance(p, line[i], line[i + 1]));
    return d;
}

inline double distance(ContourPoint p, ContourPoint q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

// The curve (x(t), y(t)), t in [0, 1], sampled every 0.1 mm or finer.
template <class F>
std::vector<ContourPoint> sampled(F&& at, double lengthHint, bool closed)
{
    const int n = std::max(8, static_cast<int>(lengthHint / 0.05));
    std::vector<ContourPoint> out;
    for (int i = 0; i <= n; ++i)
        out.push_back(at(static_cast<double>(i) / n));
    if (closed)
        out.back() = out.front();
    return out;
}

inline ContourShape straight(ContourPoint c, double angle, double half, int32_t width)
{
    ContourShape s;
    s.kind = ContourShape::Straight;
    const double ux = std::cos(angle), uy = -std::sin(angle);
    s.line = {{c.x - half * ux, c.y - half * uy}, {c.x + half * ux, c.y + half * uy}};
    s.widthPx = width;
    return s;
}

inline ContourShape wave(ContourPoint start, double length, double amplitude, double wavelength,
                         double phase, int32_t width)
{
    ContourShape s;
    s.kind = ContourShape::Open;
    s.line = sampled(
        [&](double t) {
            const double x = t * length;
            return ContourPoint{
                start.x + x,
                start.y + amplitude * std::sin(2 * std::numbers::pi * x / wavelength + phase)};
        },
        length * 1.5, false);
    s.widthPx = width;
    return s;
}

// r(θ) = r0 (1 + lobe cos(k θ + phase)) stretched by (sx, sy): ellipses with
// lobe 0, blobs with lobes.
inline ContourShape closedCurve(ContourPoint c, double r0, double sx, double sy, int k, double lobe,
                                double phase, int32_t width)
{
    ContourShape s;
    s.kind = ContourShape::Closed;
    s.line = sampled(
        [&](double t) {
            const double a = 2 * std::numbers::pi * t;
            const double r = r0 * (1 + lobe * std::cos(k * a + phase));
            return ContourPoint{c.x + sx * r * std::cos(a), c.y + sy * r * std::sin(a)};
        },
        2 * std::numbers::pi * r0 * std::max(sx, sy) * (1 + lobe * k), true);
    s.widthPx = width;
    return s;
}

} // namespace contour_truth_detail

// Single shapes in 30 mm cells: straight strokes at several angles and
// widths, wavy lines, ellipses and lobed blobs.
inline ContourTruth MakeContourSheet(double dpi = 400)
{
    using namespace contour_truth_detail;
    constexpr double pi = std::numbers::pi;
    ContourTruth t;
    t.dpi = dpi;
    t.widthMm = 180;
    t.heightMm = 150;
    for (int k = 0; k < 6; ++k)
        t.shapes.push_back(straight({15 + 30.0 * k, 15}, k * pi / 7 + 0.1, 11, 3 + k % 4));
    for (int k = 0; k < 3; ++k)
        t.shapes.push_back(wave({8 + 60.0 * k, 45}, 45, 3 + k, 18 + 4 * k, 0.5 * k, 4 + k % 2));
    for (int k = 0; k < 3; ++k)
        t.shapes.push_back(wave({8 + 60.0 * k, 70}, 45, 1.5, 30, 1.0 + k, 3 + k % 3));
    for (int k = 0; k < 3; ++k)
        t.shapes.push_back(closedCurve({30 + 60.0 * k, 100}, 9, 1.3, 0.8, 0, 0, 0, 4 + k % 2));
    for (int k = 0; k < 3; ++k)
        t.shapes.push_back(
            closedCurve({30 + 60.0 * k, 130}, 8, 1, 1, 3 + k, 0.12, 0.3 * k, 4 + k % 3));
    return t;
}

// A map-like page: a grid of hills, each a set of nested lobed closed
// contour lines 1.5 mm apart, and wavy lines between the rows of hills.
inline ContourTruth MakeContourMap(double widthMm, double heightMm, double dpi = 400)
{
    using namespace contour_truth_detail;
    ContourTruth t;
    t.dpi = dpi;
    t.widthMm = widthMm;
    t.heightMm = heightMm;
    constexpr double cell = 40;
    const int columns = static_cast<int>(widthMm / cell), rows = static_cast<int>(heightMm / cell);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const ContourPoint c{cell * column + cell / 2, cell * row + cell / 2 - 3};
            // Lobes of one height on every ring of a hill keep its rings
            // parallel, at least 1.5 × 0.85 mm apart.
            const int seed = row * 31 + column * 17;
            for (int ring = 0; ring < 8; ++ring) {
                const double r0 = 3 + 1.5 * ring;
                t.shapes.push_back(
                    closedCurve(c, r0, 1.1, 0.85, 2 + seed % 3, 0.6 / r0, 0.7 * seed, 3));
            }
        }
        t.shapes.push_back(wave({2, cell * (row + 1) - 2}, widthMm - 4, 1.2, 25 + row % 5, row, 4));
    }
    return t;
}

// The shapes' picture at the sheet's resolution; null when it cannot be
// made.
inline TPicture* DrawContours(const ContourTruth& t)
{
    const double s = t.PxPerMm();
    TPicture* picture = rastAllocImage(std::ceil(t.heightMm * s), std::ceil(t.widthMm * s));
    if (!picture)
        return nullptr;
    (void)rastSetImageDPI(picture, t.dpi, t.dpi); // a fresh picture takes any resolution
    for (const ContourShape& shape : t.shapes) {
        // Steps of about half a millimetre: shorter steps make ragged joins.
        std::vector<gPoint> vertices;
        const size_t step = shape.kind == ContourShape::Straight ? 1 : 10;
        for (size_t i = 0; i < shape.line.size(); i += step)
            vertices.push_back({shape.line[i].x * s, shape.line[i].y * s});
        if ((shape.line.size() - 1) % step != 0)
            vertices.push_back({shape.line.back().x * s, shape.line.back().y * s});
        const gPgon line{{}, static_cast<int32_t>(vertices.size()), 0, vertices.data()};
        const rastGC gc{1, shape.widthPx};
        (void)rastDrawPline(picture, &line, &gc); // inside the picture
    }
    return picture;
}

// Whether the pieces (found lines and polylines that each lie on the shape)
// together make the shape: they cover every sample of its centre line,
// reach both ends of an open shape, and, for a closed shape, every piece's
// end meets the end of a piece (itself included) so that no gap is left:
// within the tolerance, or within a stroke width more where pieces meet at
// a junction (curves keep their vertices, which end at the junction's
// blob rather than at its centre).
inline bool ContourCovered(const ContourShape& truth,
                           const std::vector<const std::vector<ContourPoint>*>& pieces,
                           double tolerance, double pxPerMm)
{
    using namespace contour_truth_detail;
    if (pieces.empty())
        return false;
    for (const ContourPoint& p : truth.line) {
        bool near = false;
        for (const auto* piece : pieces)
            near = near || polylineDistance(p, *piece) <= tolerance;
        if (!near)
            return false;
    }
    std::vector<ContourPoint> ends;
    for (const auto* piece : pieces) {
        ends.push_back(piece->front());
        ends.push_back(piece->back());
    }
    // Pieces meet at a junction of the stroke, whose blob is as wide as the
    // stroke: their ends may lie that far apart.
    const double meeting = tolerance + truth.widthPx / pxPerMm;
    const auto reached = [&](ContourPoint p, size_t except) {
        for (size_t i = 0; i < ends.size(); ++i)
            if (i != except && distance(p, ends[i]) <= meeting)
                return true;
        return false;
    };
    if (truth.kind != ContourShape::Closed)
        return reached(truth.line.front(), ends.size()) && reached(truth.line.back(), ends.size());
    for (size_t i = 0; i < ends.size(); ++i)
        if (!reached(ends[i], i))
            return false;
    return true;
}

// Each shape takes every result that lies on it (all vertices within the
// tolerance of its centre line); it is matched when they make it. Results
// that lie on no shape are spurious; `pieces` counts the results the
// matched shapes took, so that pieces == matched when each shape comes as
// one result.
inline ContourScore ScoreContours(const ContourTruth& t,
                                  const std::vector<std::vector<ContourPoint>>& found,
                                  double tolerance = 0.25)
{
    using namespace contour_truth_detail;
    ContourScore score;
    score.truth = static_cast<int>(t.shapes.size());
    score.found = static_cast<int>(found.size());
    std::vector<bool> taken(found.size(), false);
    for (size_t s = 0; s < t.shapes.size(); ++s) {
        std::vector<const std::vector<ContourPoint>*> pieces;
        std::vector<size_t> indices;
        for (size_t i = 0; i < found.size(); ++i) {
            if (taken[i] || found[i].size() < 2)
                continue;
            bool on = true;
            for (const ContourPoint& v : found[i])
                on = on && polylineDistance(v, t.shapes[s].line) <= tolerance;
            if (on) {
                pieces.push_back(&found[i]);
                indices.push_back(i);
            }
        }
        for (size_t i : indices)
            taken[i] = true;
        if (ContourCovered(t.shapes[s], pieces, tolerance, t.PxPerMm())) {
            ++score.matched;
            score.pieces += static_cast<int>(pieces.size());
        } else {
            score.missed.push_back(static_cast<int>(s));
        }
    }
    score.spurious = static_cast<int>(std::count(taken.begin(), taken.end(), false));
    return score;
}
