// Arcs of a width: see arc.h.
//
// Method: the angles are turned into picture orientation (rows down, angles
// clockwise on screen), where the arc covers A = 2 pi - end up to
// B = 2 pi - start, and the arc is drawn an octant at a time. An octant the
// arc touches is drawn whole, from its start to B, from A to its end, from
// A to B, or, when A and B share it with B before A, from its start to B
// and from A to its end. Each octant is drawn in the frame of octant 0
// (flat: 0 <= row <= x) or octant 1 (steep: 0 <= x <= row), mirrored into
// place, as rows whose left and right ends come from four walkers: the
// hole's circle (radius ri = radius - width / 2 - 1), the outer circle
// (ro = ri + width), and the two radial edges, lines from their points on
// the hole's circle to their points on the outer circle (both truncated
// toward zero). Flat octants walk the circles row by row like the disc of
// circle.cpp; steep ones walk them from the top down, widening a row's
// half-width until the decision value turns positive. The diagonal rows
// belong to both neighbouring octants. Every span is cut to the picture,
// and an octant whose box lies outside it is skipped.
#include "raster/draw/arc.h"

#include "platform/math_constants.h"
#include "raster/draw/figure_spans.h"
#include "raster/picture/rast_error.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 2 * kPi;
constexpr double kQuarterPi = kPi / 4;
constexpr double kHalfSqrt2 = 0.7071067811865476;

// A radial edge in an octant's frame: its points on the hole's circle
// (ix, iy) and on the outer circle (ox, oy).
struct Edge {
    int64_t ix, iy, ox, oy;
};

// Octant codes: what part of an octant the arc covers.
enum : int { kNone = 0, kToEnd = 1, kWhole = 2, kFromStart = 3, kBetween = 4, kBothEnds = 5 };

// Flat octants: a circle walked one row at a time away from the centre;
// x is the half-width of the current row.
struct RowWalker {
    int64_t x, row, e;
    void start(int64_t radius)
    {
        x = radius;
        row = 0;
        e = -radius - 1;
    }
    void step()
    {
        e += 2 * row + 1;
        if (e > 0) {
            e -= 2 * x - 2;
            --x;
        }
        ++row;
    }
    void advanceTo(int64_t t)
    {
        while (row < t)
            step();
    }
};

// Steep octants: a circle walked one row at a time towards the centre; a
// step widens x to the half-width of the current row, then moves to the
// next row with x one past it.
struct ColumnWalker {
    int64_t x, row, e;
    void start(int64_t radius)
    {
        x = 0;
        row = radius;
        e = -radius - 1;
    }
    void step()
    {
        e += 2 * x + 1;
        while (e <= 0) {
            ++x;
            e += 2 * x + 1;
        }
        e -= 2 * row - 2;
        --row;
        ++x;
    }
    void advanceDownTo(int64_t t)
    {
        while (row > t)
            step();
    }
};

// A radial edge walked one row at a time (Bresenham): x-major edges move
// several columns a row, y-major ones at most one. An edge within one row
// has no walk of its own: the octant's outer circle stands in for it.
struct EdgeWalker {
    int64_t x, dx, dy, sx, accX, accY, column;
    bool onOneRow;
    void start(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        x = x0;
        dx = x1 > x0 ? x1 - x0 : x0 - x1;
        dy = y1 > y0 ? y1 - y0 : y0 - y1;
        sx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0;
        accX = accY = 0;
        column = x0 < 0 ? -x0 : x0;
        onOneRow = dy == 0;
    }
    int64_t next()
    {
        if (dx == 0)
            return column;
        const int64_t v = x;
        if (dx >= dy) {
            while (accX < dx) {
                x += sx;
                accX += dy;
            }
            accX -= dx;
        } else {
            accY += dx;
            if (accY >= dy) {
                accY -= dy;
                x += sx;
            }
        }
        return v;
    }
};

enum class Bound { Inner, Outer, EdgeA, EdgeB };

// One octant being drawn: its frame, its walkers and the span writer.
struct Octant {
    Octant(const FigureSpans& s, int64_t x, int64_t y, bool goesUp, bool mirrored, bool isSteep,
           int64_t innerRadius, int64_t outerRadius)
        : spans(s), xc(x), yc(y), up(goesUp), mirror(mirrored), steep(isSteep), inner(innerRadius),
          outer(outerRadius), innerDiagonal(int64_t(double(innerRadius) * kHalfSqrt2)),
          outerDiagonal(int64_t(double(outerRadius) * kHalfSqrt2))
    {}

    const FigureSpans& spans;
    int64_t xc, yc;
    bool up;     // local rows go up the picture
    bool mirror; // local x goes left
    bool steep;
    int64_t inner, outer, innerDiagonal, outerDiagonal;
    RowWalker rowInner{}, rowOuter{};
    ColumnWalker columnInner{}, columnOuter{};
    EdgeWalker a{}, b{};
    int64_t cap = 0; // steep octants: the outer circle never reaches past edge A's outer end

    int64_t outerValue()
    {
        if (!steep) {
            const int64_t v = rowOuter.x;
            rowOuter.step();
            return v;
        }
        columnOuter.step();
        return std::min(columnOuter.x - 1, cap);
    }

    // The bound of the current row; every request moves its walker on.
    int64_t value(Bound k)
    {
        switch (k) {
        case Bound::Inner:
            if (!steep) {
                const int64_t v = rowInner.x + 1;
                rowInner.step();
                return v;
            }
            columnInner.step();
            return columnInner.x;
        case Bound::Outer: return outerValue();
        case Bound::EdgeA: return a.onOneRow ? outerValue() : a.next();
        case Bound::EdgeB: return b.onOneRow ? outerValue() : b.next();
        }
        return 0;
    }

    // Rows from `first` towards `stop` (excluded), a step of +1 or -1.
    bool run(int64_t first, int64_t stop, int64_t step, Bound left, Bound right)
    {
        for (int64_t row = first; step > 0 ? row < stop : row > stop; row += step) {
            const int64_t l = value(left);
            const int64_t r = value(right);
            const int64_t y = up ? yc - row : yc + row;
            const bool ok = mirror ? spans.fill(y, xc - r, xc - l) : spans.fill(y, xc + l, xc + r);
            if (!ok)
                return false;
        }
        return true;
    }

    bool flat(int code, Edge ea, Edge eb)
    {
        if (code == kBothEnds) {
            if (!flat(kFromStart, ea, eb))
                return false;
            code = kToEnd;
        }
        const Edge axis{inner, 0, outer, 0};
        const Edge diagonal{innerDiagonal, innerDiagonal, outerDiagonal, outerDiagonal};
        if (code == kToEnd) {
            eb = diagonal;
        } else if (code == kWhole) {
            ea = axis;
            eb = diagonal;
        } else if (code == kFromStart) {
            ea = axis;
        }
        rowInner.start(inner);
        rowOuter.start(outer);
        rowInner.advanceTo(ea.iy);
        rowOuter.advanceTo(ea.oy);
        a.start(rowInner.x + 1, ea.iy, ea.ox, ea.oy);
        if (eb.iy < ea.oy) {
            if (!run(ea.iy, eb.iy, 1, Bound::Inner, Bound::EdgeA))
                return false;
            b.start(rowInner.x + 1, eb.iy, eb.ox, eb.oy);
            return run(eb.iy, ea.oy, 1, Bound::EdgeB, Bound::EdgeA) &&
                   run(ea.oy, eb.oy + 1, 1, Bound::EdgeB, Bound::Outer);
        }
        if (!run(ea.iy, ea.oy, 1, Bound::Inner, Bound::EdgeA) ||
            !run(ea.oy, eb.iy, 1, Bound::Inner, Bound::Outer))
            return false;
        b.start(rowInner.x + 1, eb.iy, eb.ox, eb.oy);
        return run(eb.iy, eb.oy + 1, 1, Bound::EdgeB, Bound::Outer);
    }

    bool steepFill(int code, Edge ea, Edge eb)
    {
        if (code == kBothEnds) {
            if (!steepFill(kFromStart, ea, eb))
                return false;
            code = kToEnd;
        }
        const Edge axis{0, inner, 0, outer};
        const Edge diagonal{innerDiagonal, innerDiagonal, outerDiagonal, outerDiagonal};
        if (code == kToEnd) {
            eb = axis;
        } else if (code == kWhole) {
            eb = axis;
            ea = diagonal;
        } else if (code == kFromStart) {
            ea = diagonal;
        }
        cap = ea.ox + 1;
        columnInner.start(inner);
        columnOuter.start(outer);
        columnInner.advanceDownTo(eb.iy);
        columnOuter.advanceDownTo(eb.oy);
        b.start(eb.ox, eb.oy, columnInner.x + 1, eb.iy);
        if (eb.iy > ea.oy) {
            if (!run(eb.oy, eb.iy, -1, Bound::EdgeB, Bound::Outer) ||
                !run(eb.iy, ea.oy, -1, Bound::Inner, Bound::Outer))
                return false;
            a.start(ea.ox, ea.oy, ea.ix + 1, ea.iy);
            return run(ea.oy, ea.iy - 1, -1, Bound::Inner, Bound::EdgeA);
        }
        if (!run(eb.oy, ea.oy, -1, Bound::EdgeB, Bound::Outer))
            return false;
        a.start(ea.ox, ea.oy, ea.ix + 1, ea.iy);
        return run(ea.oy, eb.iy, -1, Bound::EdgeB, Bound::EdgeA) &&
               run(eb.iy, ea.iy - 1, -1, Bound::Inner, Bound::EdgeA);
    }
};

// An angle brought into 0 .. 2 pi (2 pi itself becomes 0).
double intoOneTurn(double t)
{
    t = std::fmod(t, kTwoPi);
    if (t < 0)
        t += kTwoPi;
    return t >= kTwoPi ? 0.0 : t;
}

} // namespace

int DrawArcTPicture(TPicture* picture, int32_t x, int32_t y, int32_t radius, int32_t width,
                    double start, double end, int32_t colour)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "DrawArcTPicture");
    if (!std::isfinite(start) || !std::isfinite(end))
        return 1; // no arc to draw
    const bool wholeTurn = end - start >= kTwoPi;
    start = intoOneTurn(start);
    end = intoOneTurn(end);

    // Picture orientation: A up to B, clockwise on screen.
    double angleA = end == 0 ? 0 : kTwoPi - end;
    double angleB = start == 0 ? 0 : kTwoPi - start;
    int octantA = int(angleA / kQuarterPi), octantB = int(angleB / kQuarterPi);
    if (octantA >= 8) {
        octantA = 0;
        angleA = 0;
    }
    if (octantB >= 8) {
        octantB = 0;
        angleB = 0;
    }

    int code[8] = {};
    if (wholeTurn || angleA == angleB) {
        // Start and end meet: the arc goes once round.
        std::fill(code, code + 8, int(kWhole));
    } else if (octantA == octantB && angleB >= angleA) {
        code[octantA] = kBetween;
    } else {
        code[octantA] = kToEnd;
        code[octantB] = octantA == octantB ? kBothEnds : kFromStart;
        for (int k = (octantA + 1) % 8; k != octantB; k = (k + 1) % 8)
            code[k] = kWhole;
    }

    int64_t inner = int64_t(radius) - width / 2 - 1;
    const int64_t outer = inner + width;
    if (inner < 0)
        inner = 0;
    const double ri = double(inner), ro = double(outer);
    const Edge pointsA{int64_t(ri * std::cos(angleA)), int64_t(ri * std::sin(angleA)),
                       int64_t(ro * std::cos(angleA)), int64_t(ro * std::sin(angleA))};
    const Edge pointsB{int64_t(ri * std::cos(angleB)), int64_t(ri * std::sin(angleB)),
                       int64_t(ro * std::cos(angleB)), int64_t(ro * std::sin(angleB))};

    const FigureSpans spans{picture, colour};
    const int64_t xc = x, yc = y;
    for (int k = 0; k < 8; ++k) {
        if (code[k] == kNone)
            continue;
        const bool up = k >= 4, mirror = k >= 2 && k <= 5;
        // In octants 2, 3, 6 and 7 the frame's mirror reverses the arc's
        // direction: its edges change places, and so do its two part codes.
        const bool reversed = k == 2 || k == 3 || k == 6 || k == 7;
        const int64_t sx = mirror ? -1 : 1, sy = up ? -1 : 1;
        const Edge& first = reversed ? pointsB : pointsA;
        const Edge& second = reversed ? pointsA : pointsB;
        const Edge ea{sx * first.ix, sy * first.iy, sx * first.ox, sy * first.oy};
        const Edge eb{sx * second.ix, sy * second.iy, sx * second.ox, sy * second.oy};
        int c = code[k];
        if (reversed && (c == kToEnd || c == kFromStart))
            c = c == kToEnd ? kFromStart : kToEnd;

        const int64_t nearX = mirror ? xc - outer - 1 : xc - 1,
                      farX = mirror ? xc + 1 : xc + outer + 1;
        const int64_t nearY = up ? yc - outer - 1 : yc - 1, farY = up ? yc + 1 : yc + outer + 1;
        if (FigureMissesPicture(picture, nearX, nearY, farX, farY))
            continue;

        const bool steep = k == 1 || k == 2 || k == 5 || k == 6;
        Octant o(spans, xc, yc, up, mirror, steep, inner, outer);
        if (!(steep ? o.steepFill(c, ea, eb) : o.flat(c, ea, eb)))
            return 0;
    }
    return 1;
}
