// A drawing with known geometry for measuring the vectorizer: a sheet of
// cells, each holding one pattern (a line at some angle and width, an arc,
// a circle, a dashed line, a crossing, a T-junction, a corner or text-like
// strokes), drawn into a 1-bit picture with the raster drawing primitives,
// optionally with speckle and ragged edges; and a scorer that matches the
// vectorizer's lines, arcs and circles to the known shapes.
//
//   R2vShape        a line, arc or circle in sheet millimetres (y down)
//   R2vTruth        the shapes of a sheet, and boxes of text-like strokes
//                   whose vectors are neither found nor spurious
//   MakeTruthSheet  the standard sheet
//   DrawTruth       its picture at the sheet's resolution, with noise
//   ScoreVectors    recall and spurious count against the truth
//
// A found shape matches a truth shape of its kind when its end points (in
// either order) and centre lie within 0.25 mm and its radius within 1 %;
// each truth shape takes at most one found shape. A line that another line
// crosses or ends on is cut there by junction processing, and whether the
// whole line or its two parts are reported depends on whether
// desegmentation joined it through the junction first; such a line has a
// split point and is found either whole or as both of its parts.
#pragma once

#include "raster/draw/rast_draw.h"
#include "raster/picture/rast_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

struct R2vPoint {
    double x = 0, y = 0;
};

struct R2vBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct R2vShape {
    enum Kind { Line, Arc, Circle };
    Kind kind = Line;
    R2vPoint a{}, b{}; // line ends; an arc's start and end
    R2vPoint centre{}; // arcs and circles
    double radius = 0; // mm
    double start = 0;  // arcs: radians, counter-clockwise as the sheet is seen
    double end = 0;
    double widthPx = 1;  // stroke width when drawn
    bool dashed = false; // drawn as dashes; found as one line
    bool split = false;  // lines: found whole or as a -> cut and cut -> b
    R2vPoint cut{};
};

struct R2vTruth {
    double dpi = 400;
    double widthMm = 0;
    double heightMm = 0;
    std::vector<R2vShape> shapes;
    std::vector<R2vBox> ignore; // text-like strokes

    double PxPerMm() const { return dpi / 25.4; }
};

struct R2vNoise {
    int specklesPer100Mm2 = 0; // isolated dots of 1 or 2 pixels
    double edgeRate = 0;       // share of edge samples nicked or bumped
    unsigned seed = 1;
};

struct R2vScore {
    int truth = 0;
    int matched = 0;
    int found = 0;    // found shapes outside the text boxes
    int spurious = 0; // of those, matched by no truth shape
    double Recall() const { return truth ? double(matched) / truth : 1; }
    double SpuriousRate() const { return found ? double(spurious) / found : 0; }
};

namespace r2v_truth_detail {

inline R2vPoint onCircle(R2vPoint c, double r, double angle)
{
    return {c.x + r * std::cos(angle), c.y - r * std::sin(angle)};
}

inline double distance(R2vPoint p, R2vPoint q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

inline R2vShape line(R2vPoint a, R2vPoint b, double widthPx, bool dashed = false)
{
    R2vShape s;
    s.kind = R2vShape::Line;
    s.a = a;
    s.b = b;
    s.widthPx = widthPx;
    s.dashed = dashed;
    return s;
}

inline R2vShape splitAt(R2vShape s, R2vPoint cut)
{
    s.split = true;
    s.cut = cut;
    return s;
}

inline R2vShape arc(R2vPoint c, double r, double start, double end, double widthPx)
{
    R2vShape s;
    s.kind = R2vShape::Arc;
    s.centre = c;
    s.radius = r;
    s.start = start;
    s.end = end;
    s.a = onCircle(c, r, start);
    s.b = onCircle(c, r, end);
    s.widthPx = widthPx;
    return s;
}

inline R2vShape circle(R2vPoint c, double r, double widthPx)
{
    R2vShape s;
    s.kind = R2vShape::Circle;
    s.centre = c;
    s.radius = r;
    s.widthPx = widthPx;
    return s;
}

// A round shape moved onto what the drawing primitives paint: they take
// the centre and radius in whole pixels, and a ring of even width lies
// half a pixel inside its radius (from radius - width / 2 to
// radius + width / 2 - 1), so that is where its centre line is.
inline R2vShape onPixels(R2vShape s, double pxPerMm)
{
    const bool even = static_cast<int>(s.widthPx) % 2 == 0;
    s.centre = {std::round(s.centre.x * pxPerMm) / pxPerMm,
                std::round(s.centre.y * pxPerMm) / pxPerMm};
    s.radius = (std::round(s.radius * pxPerMm) - (even ? 0.5 : 0)) / pxPerMm;
    if (s.kind == R2vShape::Arc) {
        s.a = onCircle(s.centre, s.radius, s.start);
        s.b = onCircle(s.centre, s.radius, s.end);
    }
    return s;
}

// The whole-pixel radius a round shape is drawn with (see onPixels).
inline double drawnRadius(const R2vShape& s, double pxPerMm)
{
    const bool even = static_cast<int>(s.widthPx) % 2 == 0;
    return std::round(s.radius * pxPerMm + (even ? 0.5 : 0));
}

inline bool matches(const R2vShape& truth, const R2vShape& found)
{
    constexpr double tolerance = 0.25;
    if (truth.kind != found.kind)
        return false;
    const auto endsMatch = [&] {
        return (distance(truth.a, found.a) <= tolerance &&
                distance(truth.b, found.b) <= tolerance) ||
               (distance(truth.a, found.b) <= tolerance && distance(truth.b, found.a) <= tolerance);
    };
    const auto roundMatch = [&] {
        return distance(truth.centre, found.centre) <= tolerance &&
               std::fabs(found.radius - truth.radius) <= 0.01 * truth.radius;
    };
    switch (truth.kind) {
    case R2vShape::Line: return endsMatch();
    case R2vShape::Arc: return roundMatch() && endsMatch();
    case R2vShape::Circle: return roundMatch();
    }
    return false;
}

inline R2vBox boxOf(const R2vShape& s)
{
    if (s.kind == R2vShape::Line)
        return {std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x),
                std::max(s.a.y, s.b.y)};
    return {s.centre.x - s.radius, s.centre.y - s.radius, s.centre.x + s.radius,
            s.centre.y + s.radius};
}

inline bool inside(const R2vBox& inner, const R2vBox& outer)
{
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY &&
           inner.maxY <= outer.maxY;
}

inline void point(TPicture* picture, double x, double y, int colour)
{
    const gPoint p{x, y};
    const rastGC gc{colour, 1};
    (void)rastPoint(picture, &p, &gc); // off the picture is no concern here
}

} // namespace r2v_truth_detail

// The standard sheet: 8 columns of 25 mm cells in rows of patterns.
inline R2vTruth MakeTruthSheet(double dpi = 400)
{
    using namespace r2v_truth_detail;
    constexpr double pi = std::numbers::pi;
    constexpr double cell = 25;
    R2vTruth t;
    t.dpi = dpi;
    t.widthMm = 8 * cell;
    int row = 0;
    const auto centreOf = [&](int column) {
        return R2vPoint{cell * column + cell / 2, cell * row + cell / 2};
    };
    // Lines at 7.5-degree steps through half a turn, widths 1 to 8 pixels.
    for (int k = 0; k < 24; ++k) {
        const int column = k % 8;
        if (k && column == 0)
            ++row;
        const double angle = k * 7.5 * pi / 180;
        const R2vPoint c = centreOf(column);
        const double half = 9;
        t.shapes.push_back(line({c.x - half * std::cos(angle), c.y + half * std::sin(angle)},
                                {c.x + half * std::cos(angle), c.y - half * std::sin(angle)},
                                1 + k % 8));
    }
    // Arcs of a quarter, a half and three quarters, and circles.
    ++row;
    for (int k = 0; k < 8; ++k) {
        const R2vPoint c = centreOf(k);
        const double span = (1 + k % 3) * pi / 2;
        const double start = k * pi / 5;
        t.shapes.push_back(
            onPixels(arc(c, 5 + k % 4 * 1.5, start, start + span, 1 + k % 6), t.PxPerMm()));
    }
    ++row;
    for (int k = 0; k < 8; ++k)
        t.shapes.push_back(onPixels(circle(centreOf(k), 3 + k, 1 + k % 5), t.PxPerMm()));
    // Dashed lines, crossings, T-junctions and corners.
    ++row;
    for (int k = 0; k < 8; ++k) {
        const R2vPoint c = centreOf(k);
        const double angle = k * pi / 8;
        const double half = 10;
        t.shapes.push_back(line({c.x - half * std::cos(angle), c.y + half * std::sin(angle)},
                                {c.x + half * std::cos(angle), c.y - half * std::sin(angle)},
                                2 + k % 3, true));
    }
    ++row;
    for (int k = 0; k < 8; ++k) {
        const R2vPoint c = centreOf(k);
        const double w = 2 + k % 4;
        if (k < 3) { // crossing
            const double a1 = (15 + 20 * k) * pi / 180, a2 = a1 + pi / 2;
            for (double a : {a1, a2})
                t.shapes.push_back(splitAt(line({c.x - 9 * std::cos(a), c.y + 9 * std::sin(a)},
                                                {c.x + 9 * std::cos(a), c.y - 9 * std::sin(a)}, w),
                                           c));
        } else if (k < 6) { // T-junction
            t.shapes.push_back(
                splitAt(line({c.x - 9, c.y - 4}, {c.x + 9, c.y - 4}, w), {c.x, c.y - 4}));
            t.shapes.push_back(line({c.x, c.y - 4}, {c.x, c.y + 9}, w));
        } else { // corner
            t.shapes.push_back(line({c.x - 8, c.y - 8}, {c.x - 8, c.y + 8}, w));
            t.shapes.push_back(line({c.x - 8, c.y + 8}, {c.x + 8, c.y + 8}, w));
        }
    }
    // Text-like strokes: short bars of a few letters, not scored.
    ++row;
    for (int k = 0; k < 8; ++k) {
        const R2vPoint c = centreOf(k);
        t.ignore.push_back({c.x - 6, c.y - 4, c.x + 6, c.y + 4});
    }
    t.heightMm = cell * (row + 1);
    return t;
}

// The strokes of the text boxes: an "E", an "F" and a "T" of 3 mm letters.
inline void drawTextLike(TPicture* picture, const R2vTruth& t, const R2vBox& box)
{
    const double s = t.PxPerMm();
    const rastGC gc{1, 3};
    const auto bar = [&](double x1, double y1, double x2, double y2) {
        const gLine l{x1 * s, y1 * s, x2 * s, y2 * s};
        (void)rastLine(picture, &l, &gc); // drawn inside the picture
    };
    const double x = box.minX + 1, y = box.minY + 2.5;
    bar(x, y, x, y + 3); // E
    bar(x, y, x + 2, y);
    bar(x, y + 1.5, x + 1.5, y + 1.5);
    bar(x, y + 3, x + 2, y + 3);
    bar(x + 4, y, x + 4, y + 3); // F
    bar(x + 4, y, x + 6, y);
    bar(x + 4, y + 1.5, x + 5.5, y + 1.5);
    bar(x + 7, y, x + 10, y); // T
    bar(x + 8.5, y, x + 8.5, y + 3);
}

// The sheet's picture (the caller frees it); null when it cannot be made.
inline TPicture* DrawTruth(const R2vTruth& t, const R2vNoise& noise = {})
{
    using namespace r2v_truth_detail;
    const double s = t.PxPerMm();
    TPicture* picture = rastAllocImage(std::ceil(t.heightMm * s), std::ceil(t.widthMm * s));
    if (!picture)
        return nullptr;
    (void)rastSetImageDPI(picture, t.dpi, t.dpi); // a fresh picture takes any resolution
    for (const R2vShape& shape : t.shapes) {
        const rastGC gc{1, static_cast<int32_t>(shape.widthPx)};
        switch (shape.kind) {
        case R2vShape::Line: {
            if (!shape.dashed) {
                const gLine l{shape.a.x * s, shape.a.y * s, shape.b.x * s, shape.b.y * s};
                (void)rastLine(picture, &l, &gc); // inside the picture
                break;
            }
            // Dashes of 3 mm with gaps of 1.5 mm, ending on a dash.
            const double length = distance(shape.a, shape.b);
            const double ux = (shape.b.x - shape.a.x) / length,
                         uy = (shape.b.y - shape.a.y) / length;
            for (double d = 0; d < length; d += 4.5) {
                const double e = std::min(d + 3, length);
                const gLine l{(shape.a.x + ux * d) * s, (shape.a.y + uy * d) * s,
                              (shape.a.x + ux * e) * s, (shape.a.y + uy * e) * s};
                (void)rastLine(picture, &l, &gc);
            }
            break;
        }
        case R2vShape::Arc: {
            const gArc a{std::round(shape.centre.x * s), std::round(shape.centre.y * s),
                         drawnRadius(shape, s), shape.start, shape.end};
            (void)rastDrawArc(picture, &a, &gc);
            break;
        }
        case R2vShape::Circle: {
            const gCirc c{std::round(shape.centre.x * s), std::round(shape.centre.y * s),
                          drawnRadius(shape, s)};
            (void)rastDrawCircle(picture, &c, &gc);
            break;
        }
        }
    }
    for (const R2vBox& box : t.ignore)
        drawTextLike(picture, t, box);

    std::mt19937 rng(noise.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const int speckles = static_cast<int>(noise.specklesPer100Mm2 * t.widthMm * t.heightMm / 100);
    for (int i = 0; i < speckles; ++i) {
        const double x = unit(rng) * t.widthMm * s, y = unit(rng) * t.heightMm * s;
        point(picture, x, y, 1);
        if (unit(rng) < 0.5)
            point(picture, x + 1, y, 1);
    }
    if (noise.edgeRate > 0) {
        // Samples along each stroke's two edges, every half millimetre.
        for (const R2vShape& shape : t.shapes) {
            if (shape.kind != R2vShape::Line)
                continue;
            const double length = distance(shape.a, shape.b);
            const double ux = (shape.b.x - shape.a.x) / length,
                         uy = (shape.b.y - shape.a.y) / length;
            const double off = shape.widthPx / 2 / s;
            for (double d = 0.5; d < length - 0.5; d += 0.5)
                for (int side : {-1, 1}) {
                    if (unit(rng) >= noise.edgeRate)
                        continue;
                    const bool bump = unit(rng) < 0.5;
                    const double o = side * (off + (bump ? 0.5 / s : -0.5 / s));
                    point(picture, (shape.a.x + ux * d - uy * o) * s,
                          (shape.a.y + uy * d + ux * o) * s, bump ? 1 : 0);
                }
        }
    }
    return picture;
}

inline R2vScore ScoreVectors(const R2vTruth& t, const std::vector<R2vShape>& found)
{
    using namespace r2v_truth_detail;
    R2vScore score;
    score.truth = static_cast<int>(t.shapes.size());
    std::vector<bool> taken(found.size(), false);
    // The first untaken found shape that matches, or -1.
    const auto take = [&](const R2vShape& truth) {
        for (size_t i = 0; i < found.size(); ++i)
            if (!taken[i] && matches(truth, found[i])) {
                taken[i] = true;
                return static_cast<int>(i);
            }
        return -1;
    };
    for (const R2vShape& truth : t.shapes) {
        if (take(truth) >= 0) {
            ++score.matched;
            continue;
        }
        if (!truth.split)
            continue;
        R2vShape first = truth, second = truth;
        first.b = truth.cut;
        second.a = truth.cut;
        const int i = take(first);
        if (i < 0)
            continue;
        if (take(second) >= 0)
            ++score.matched;
        else
            taken[size_t(i)] = false;
    }
    for (size_t i = 0; i < found.size(); ++i) {
        const R2vBox box = boxOf(found[i]);
        const bool inText = std::any_of(t.ignore.begin(), t.ignore.end(),
                                        [&](const R2vBox& ignore) { return inside(box, ignore); });
        if (inText)
            continue;
        ++score.found;
        if (!taken[i])
            ++score.spurious;
    }
    return score;
}
