// The quality kit of the drawing-mode conversion: pages of real drawings
// with exact truth, rendered to 1-bit as a scanner sees them, and a scorer
// of any converter's DXF output against the truth.
//
//   KitPage          a page's truth: lines, arcs, circles and filled dots
//                    in page millimetres (y up, origin at the lower left)
//                    with pen widths, and boxes not scored (a dot's r is
//                    its ink's radius, its pen the circle's it is drawn as)
//   ReadKitPage      a truth file of bench/r2v_kit_pages.py
//   TurnKitPage      the page's truth turned about its centre
//   KitBitmap        a 1-bit page, one byte a pixel, row 0 at the top
//   RenderKitPage    the truth drawn: a pixel is ink when its centre lies
//                    within half the pen of an entity (inside a dot)
//   Ragged, Speckle, BlurThreshold, DitherDisc, DitherBand
//                    a scanner's faults on the bitmap
//   ReadDxfPieces    the lines, arcs, circles and polylines of a DXF file
//   ScoreKit         recall, precision and the counts of each known fault;
//                    the true entities missed and the results off the truth
//   ScoreKitOnInk    the check that needs no truth: how much of each
//                    result lies over blank paper of the scan itself
//
// Pixel convention: pixel (column i, row j) covers [i, i+1) x [j, j+1)
// pixels from the picture's upper left; its centre is (i + 0.5, j + 0.5),
// in millimetres x = (i + 0.5) / s, y = (rows - j - 0.5) / s with s pixels
// per millimetre: the picture's lower left corner is the origin, as for
// any reader of the file (rows is the page's height in whole pixels).
//
// Scoring, tolerance 0.25 mm: a true entity is sampled every 0.1 mm; a
// sample is covered when a result piece passes within the tolerance with a
// direction within 30 degrees of the entity's there; the entity is found
// when 95 % of its samples are covered, so a chain of pieces along it
// counts; it is found by its own kind when pieces of its kind (arcs and
// circles for arcs and circles) alone cover 95 %. A result piece is
// precise when every one of its samples lies within the tolerance of some
// true entity (inside a dot's disc counts).
// Pieces and entities touching an unscored box are left out, and so are
// entities not wholly on the page (a turned sheet's corners).
//
// Some true entities no stroke of their own can show: the inner circles of
// a disc drawn as concentric circles, the sides of an arrowhead smaller
// than its pen is wide, the lines of a hatch drawn solid. They are counted
// (and still scored) as hidden: a line, arc or circle whose ink has, along
// at least three quarters of its length, other ink right beside it on one
// side or both (a point a pixel and a half beyond its pen's edge lies
// within some entity's pen), so that neither its edge nor its middle shows
// there.
// Recall is given over all entities and over those that show.
//
// Precision by kind: a result line is a line, an arc an arc, a circle a
// circle, and an arc or circle centred within the tolerance of a true
// dot and no larger than it (with the tolerance) a dot.
//
// The check without truth (ScoreKitOnInk) looks only at the scan the
// converter read: its ink grown by one pixel (the eight neighbours) is
// "on ink", the rest blank paper; each result is sampled at a fifth of a
// pixel and its length over blank paper summed. A result more than 0.3 mm
// over blank paper is a plain fault, whatever the truth says; so is an arc
// or circle of radius under half a pixel (radius 0).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct KitPoint {
    double x = 0, y = 0;
};

struct KitBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool Touches(const KitBox& o) const
    {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
};

// A truth entity or a result piece. Angles in radians, counter-clockwise
// with y up; an arc runs from a0 to a1 counter-clockwise.
struct KitShape {
    enum Kind { Line, Arc, Circle, Dot };
    Kind kind = Line;
    KitPoint a{}, b{}; // line ends
    KitPoint c{};      // centre
    double r = 0;      // radius
    double a0 = 0, a1 = 0;
    double pen = 0;    // truth: pen width, mm
    std::string tag;   // truth: frame, text, part, thin, dim, hatch, dot
    int polyline = -1; // result: the polyline it came from
    bool closing = false;

    // Truth shapes as the tests draw them: angles in radians, pens in mm.
    static KitShape MakeLine(KitPoint from, KitPoint to, double pen, std::string tag)
    {
        KitShape s;
        s.a = from;
        s.b = to;
        s.pen = pen;
        s.tag = std::move(tag);
        return s;
    }
    static KitShape MakeRound(Kind kind, KitPoint centre, double radius, double pen,
                              std::string tag, double from = 0, double to = 0)
    {
        KitShape s;
        s.kind = kind;
        s.c = centre;
        s.r = radius;
        s.a0 = from;
        s.a1 = to;
        s.pen = pen;
        s.tag = std::move(tag);
        return s;
    }

    double Sweep() const
    {
        double s = std::fmod(a1 - a0, 2 * std::numbers::pi);
        return s <= 0 ? s + 2 * std::numbers::pi : s;
    }
    double Length() const
    {
        switch (kind) {
        case Line: return std::hypot(b.x - a.x, b.y - a.y);
        case Arc: return r * Sweep();
        default: return 2 * std::numbers::pi * r;
        }
    }
    KitPoint At(double t) const // t in [0, 1] along the shape
    {
        if (kind == Line)
            return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        const double g = kind == Arc ? a0 + Sweep() * t : 2 * std::numbers::pi * t;
        return {c.x + r * std::cos(g), c.y + r * std::sin(g)};
    }
    KitBox Box() const
    {
        if (kind == Line)
            return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (kind != Arc)
            return {c.x - r, c.y - r, c.x + r, c.y + r};
        // An arc's ends and the points of its circle at 0°, 90°, 180° and
        // 270° that it passes.
        const KitPoint e0 = At(0), e1 = At(1);
        KitBox box{std::min(e0.x, e1.x), std::min(e0.y, e1.y), std::max(e0.x, e1.x),
                   std::max(e0.y, e1.y)};
        const double sweep = Sweep();
        for (int k = 0; k < 4; ++k) {
            const double g = k * std::numbers::pi / 2;
            double d = std::fmod(g - a0, 2 * std::numbers::pi);
            if (d < 0)
                d += 2 * std::numbers::pi;
            if (d > sweep)
                continue;
            const KitPoint p{c.x + r * std::cos(g), c.y + r * std::sin(g)};
            box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
                   std::max(box.maxY, p.y)};
        }
        return box;
    }
};

struct KitPage {
    std::string name, set;
    std::string source = "own-0", kind = "mixed"; // the hand that drew it, what it is
    double widthMm = 0, heightMm = 0;
    std::vector<KitShape> shapes;
    std::vector<KitBox> ignore;
};

namespace r2v_kit_detail {

constexpr double kPi = std::numbers::pi;

inline double angleIn(double g, double a0, double sweep)
{
    double d = std::fmod(g - a0, 2 * kPi);
    if (d < 0)
        d += 2 * kPi;
    return d <= sweep;
}

// Distance from p to the shape's centre line (a dot: to its disc) and the
// unit tangent at the nearest point (zero for a point-like shape).
struct Near {
    double d;
    double tx, ty;
};

inline Near nearest(const KitShape& s, KitPoint p)
{
    switch (s.kind) {
    case KitShape::Line: {
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
        const double len2 = dx * dx + dy * dy;
        if (len2 <= 1e-18)
            return {std::hypot(p.x - s.a.x, p.y - s.a.y), 0, 0};
        const double t = std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2, 0.0, 1.0);
        const double len = std::sqrt(len2);
        return {std::hypot(p.x - s.a.x - t * dx, p.y - s.a.y - t * dy), dx / len, dy / len};
    }
    case KitShape::Dot: {
        const double d = std::hypot(p.x - s.c.x, p.y - s.c.y);
        return {std::max(0.0, d - s.r), 0, 0};
    }
    case KitShape::Circle:
    case KitShape::Arc: {
        const double vx = p.x - s.c.x, vy = p.y - s.c.y;
        const double d = std::hypot(vx, vy);
        const double g = std::atan2(vy, vx);
        if (s.kind == KitShape::Circle || angleIn(g, s.a0, s.Sweep()))
            return {std::fabs(d - s.r), -std::sin(g), std::cos(g)};
        const KitPoint e0 = s.At(0), e1 = s.At(1);
        const double d0 = std::hypot(p.x - e0.x, p.y - e0.y),
                     d1 = std::hypot(p.x - e1.x, p.y - e1.y);
        const double ge = d0 <= d1 ? s.a0 : s.a0 + s.Sweep();
        return {std::min(d0, d1), -std::sin(ge), std::cos(ge)};
    }
    }
    return {1e300, 0, 0};
}

// The shape's tangent at parameter t.
inline KitPoint tangentAt(const KitShape& s, double t)
{
    if (s.kind == KitShape::Line) {
        const double len = s.Length();
        return len > 0 ? KitPoint{(s.b.x - s.a.x) / len, (s.b.y - s.a.y) / len} : KitPoint{};
    }
    if (s.kind == KitShape::Dot)
        return {};
    const double g = s.kind == KitShape::Arc ? s.a0 + s.Sweep() * t : 2 * kPi * t;
    return {-std::sin(g), std::cos(g)};
}

// A bucket grid over the page holding shape indices near each cell.
class Grid {
public:
    Grid(double widthMm, double heightMm, double cell) : cell_(cell)
    {
        columns_ = std::max(1, int(std::ceil(widthMm / cell)) + 2);
        rows_ = std::max(1, int(std::ceil(heightMm / cell)) + 2);
        cells_.resize(size_t(columns_) * rows_);
    }
    // Registers the shape in the cells around its samples.
    void Add(const KitShape& s, int index)
    {
        const int n = std::max(2, int(std::ceil(s.Length() / (cell_ / 4))) + 1);
        int lastKey = -1;
        for (int k = 0; k < n; ++k) {
            const KitPoint p = s.kind == KitShape::Dot ? s.c : s.At(double(k) / (n - 1));
            const int key = cellOf(p);
            if (key == lastKey)
                continue;
            lastKey = key;
            const int ci = key % columns_, cj = key / columns_;
            const int reach = s.kind == KitShape::Dot ? 1 + int(s.r / cell_) : 1;
            for (int j = cj - reach; j <= cj + reach; ++j)
                for (int i = ci - reach; i <= ci + reach; ++i)
                    if (i >= 0 && j >= 0 && i < columns_ && j < rows_) {
                        std::vector<int>& v = cells_[size_t(j) * columns_ + i];
                        if (v.empty() || v.back() != index)
                            v.push_back(index);
                    }
        }
    }
    const std::vector<int>& Near(KitPoint p) const { return cells_[size_t(cellOf(p))]; }

private:
    int cellOf(KitPoint p) const
    {
        const int i = std::clamp(int(std::floor(p.x / cell_)) + 1, 0, columns_ - 1);
        const int j = std::clamp(int(std::floor(p.y / cell_)) + 1, 0, rows_ - 1);
        return j * columns_ + i;
    }
    double cell_;
    int columns_ = 1, rows_ = 1;
    std::vector<std::vector<int>> cells_;
};

} // namespace r2v_kit_detail

// Reads a truth file; false when it cannot be read.
inline bool ReadKitPage(const std::string& path, KitPage& page)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    page = KitPage{};
    constexpr double degree = std::numbers::pi / 180;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        KitShape s;
        if (kind == "page") {
            f >> page.name >> page.set >> page.widthMm >> page.heightMm;
            std::string source, what;
            if (f >> source >> what) {
                page.source = source;
                page.kind = what;
            }
            continue;
        }
        if (kind == "L") {
            s.kind = KitShape::Line;
            f >> s.a.x >> s.a.y >> s.b.x >> s.b.y >> s.pen >> s.tag;
        } else if (kind == "A") {
            s.kind = KitShape::Arc;
            f >> s.c.x >> s.c.y >> s.r >> s.a0 >> s.a1 >> s.pen >> s.tag;
            s.a0 *= degree;
            s.a1 *= degree;
        } else if (kind == "C") {
            s.kind = KitShape::Circle;
            f >> s.c.x >> s.c.y >> s.r >> s.pen >> s.tag;
        } else if (kind == "D") {
            // A dot drawn as a circle in a pen and filled: its ink reaches
            // half the pen past the circle (no pen: the disc as given).
            s.kind = KitShape::Dot;
            f >> s.c.x >> s.c.y >> s.r >> s.tag;
            double pen = 0;
            if (f && f >> pen) {
                s.pen = pen;
                s.r += pen / 2;
            } else if (!s.tag.empty()) {
                f.clear();
            }
        } else if (kind == "X") {
            KitBox b;
            f >> b.minX >> b.minY >> b.maxX >> b.maxY;
            page.ignore.push_back(b);
            continue;
        } else {
            continue;
        }
        if (!f)
            return false;
        page.shapes.push_back(s);
    }
    return page.widthMm > 0 && page.heightMm > 0;
}

// The truth turned by `degrees` counter-clockwise about the page's centre,
// as a sheet lies turned on the scanner; the page keeps its size.
inline KitPage TurnKitPage(const KitPage& page, double degrees)
{
    const double g = degrees * std::numbers::pi / 180, cs = std::cos(g), sn = std::sin(g);
    const KitPoint m{page.widthMm / 2, page.heightMm / 2};
    const auto turn = [&](KitPoint p) {
        return KitPoint{m.x + (p.x - m.x) * cs - (p.y - m.y) * sn,
                        m.y + (p.x - m.x) * sn + (p.y - m.y) * cs};
    };
    KitPage out = page;
    for (KitShape& s : out.shapes) {
        s.a = turn(s.a);
        s.b = turn(s.b);
        s.c = turn(s.c);
        s.a0 += g;
        s.a1 += g;
    }
    return out;
}

struct KitBitmap {
    int width = 0, height = 0;
    double dpi = 400;
    std::vector<uint8_t> ink; // 1 ink, 0 paper; row-major from the top

    double PxPerMm() const { return dpi / 25.4; }
    uint8_t& At(int x, int y) { return ink[size_t(y) * width + x]; }
    uint8_t At(int x, int y) const { return ink[size_t(y) * width + x]; }
};

// Draws the truth: each pixel whose centre lies within half the pen of an
// entity's centre line (within a dot's disc) is ink.
inline KitBitmap RenderKitPage(const KitPage& page, double dpi)
{
    using namespace r2v_kit_detail;
    KitBitmap bm;
    bm.dpi = dpi;
    const double s = bm.PxPerMm();
    bm.width = int(std::lround(page.widthMm * s));
    bm.height = int(std::lround(page.heightMm * s));
    // The picture's lower edge is y = 0, as any reader of the file takes
    // it: its upper edge lies within half a pixel of the page's.
    const double top = bm.height / s;
    bm.ink.assign(size_t(bm.width) * bm.height, 0);
    for (const KitShape& shape : page.shapes) {
        const double half = shape.kind == KitShape::Dot ? 0 : shape.pen / 2;
        const KitBox box = shape.Box();
        // Rows of the box; in each row only the columns the shape can reach.
        const int j0 = std::max(0, int(std::floor((top - box.maxY - half) * s)) - 1);
        const int j1 = std::min(bm.height - 1, int(std::ceil((top - box.minY + half) * s)) + 1);
        for (int j = j0; j <= j1; ++j) {
            const double y = top - (j + 0.5) / s;
            double xs[4];
            int spans = 0;
            if (shape.kind == KitShape::Line) {
                // Columns where the stroke's band meets this row.
                const double dy = shape.b.y - shape.a.y, dx = shape.b.x - shape.a.x;
                if (std::fabs(dy) < 1e-12) {
                    xs[0] = std::min(shape.a.x, shape.b.x) - half;
                    xs[1] = std::max(shape.a.x, shape.b.x) + half;
                } else {
                    const double len = std::hypot(dx, dy);
                    const double reach = half * len / std::fabs(dy);
                    const double x = shape.a.x + dx * (y - shape.a.y) / dy;
                    xs[0] = std::max(std::min(shape.a.x, shape.b.x) - half, x - reach);
                    xs[1] = std::min(std::max(shape.a.x, shape.b.x) + half, x + reach);
                }
                spans = 1;
            } else {
                const double outer = shape.r + half, inner = shape.r - half;
                const double ey = y - shape.c.y;
                if (std::fabs(ey) > outer + 1 / s)
                    continue;
                const double wo = std::sqrt(std::max(0.0, outer * outer - ey * ey)) + 1 / s;
                xs[0] = shape.c.x - wo;
                xs[1] = shape.c.x + wo;
                spans = 1;
                if (shape.kind != KitShape::Dot && std::fabs(ey) < inner - 1 / s) {
                    const double wi = std::sqrt(inner * inner - ey * ey) - 1 / s;
                    xs[1] = shape.c.x - wi;
                    xs[2] = shape.c.x + wi;
                    xs[3] = shape.c.x + wo;
                    spans = 2;
                }
            }
            for (int k = 0; k < spans; ++k) {
                const int i0 = std::max(0, int(std::floor(xs[2 * k] * s - 0.5)) - 1);
                const int i1 = std::min(bm.width - 1, int(std::ceil(xs[2 * k + 1] * s)) + 1);
                for (int i = i0; i <= i1; ++i) {
                    const KitPoint p{(i + 0.5) / s, y};
                    if (nearest(shape, p).d <= half)
                        bm.At(i, j) = 1;
                }
            }
        }
    }
    return bm;
}

// One-pixel ragged edges: each edge pixel (ink beside paper) is taken
// away, and each paper pixel beside ink is inked, with probability `rate`.
inline void Ragged(KitBitmap& bm, double rate, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const KitBitmap before = bm;
    for (int y = 1; y + 1 < bm.height; ++y)
        for (int x = 1; x + 1 < bm.width; ++x) {
            const uint8_t v = before.At(x, y);
            const bool edge = before.At(x - 1, y) != v || before.At(x + 1, y) != v ||
                              before.At(x, y - 1) != v || before.At(x, y + 1) != v;
            if (edge && unit(rng) < rate)
                bm.At(x, y) = v ^ 1;
        }
}

// Specks of one or two pixels on the paper, and pin-holes of one pixel in
// the ink, so many per square centimetre.
inline void Speckle(KitBitmap& bm, double specksPerCm2, double holesPerCm2, unsigned seed)
{
    std::mt19937 rng(seed);
    const double cm2 = bm.width * bm.height / (bm.PxPerMm() * bm.PxPerMm() * 100);
    std::uniform_int_distribution<int> col(1, bm.width - 3), row(1, bm.height - 3);
    for (int k = 0; k < int(specksPerCm2 * cm2); ++k) {
        const int x = col(rng), y = row(rng);
        bm.At(x, y) = 1;
        if (k % 2)
            bm.At(x + 1, y) = 1;
    }
    // Pin-holes go only into ink, so count the tries.
    for (int k = 0, tries = 0; k < int(holesPerCm2 * cm2) && tries < 100'000'000; ++tries) {
        const int x = col(rng), y = row(rng);
        if (bm.At(x, y) && bm.At(x - 1, y) && bm.At(x + 1, y) && bm.At(x, y - 1) &&
            bm.At(x, y + 1)) {
            bm.At(x, y) = 0;
            ++k;
        }
    }
}

// Optics and threshold: a Gaussian blur of `sigma` pixels, grey noise of
// `noise` (share of full scale), then the threshold at half.
inline void BlurThreshold(KitBitmap& bm, double sigma, double noise, unsigned seed)
{
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> kernel(size_t(2 * reach + 1));
    float sum = 0;
    for (int k = -reach; k <= reach; ++k)
        sum += kernel[size_t(k + reach)] = float(std::exp(-k * k / (2 * sigma * sigma)));
    for (float& k : kernel)
        k /= sum;
    std::mt19937 rng(seed);
    std::normal_distribution<float> grain(0, float(noise));
    // Row by row: horizontal pass into a band of rows, then vertical.
    std::vector<float> horizontal(size_t(bm.width) * bm.height);
    for (int y = 0; y < bm.height; ++y)
        for (int x = 0; x < bm.width; ++x) {
            float v = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int xx = std::clamp(x + k, 0, bm.width - 1);
                v += kernel[size_t(k + reach)] * bm.At(xx, y);
            }
            horizontal[size_t(y) * bm.width + x] = v;
        }
    for (int y = 0; y < bm.height; ++y)
        for (int x = 0; x < bm.width; ++x) {
            float v = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int yy = std::clamp(y + k, 0, bm.height - 1);
                v += kernel[size_t(k + reach)] * horizontal[size_t(yy) * bm.width + x];
            }
            bm.At(x, y) = v + grain(rng) >= 0.5f ? 1 : 0;
        }
}

// A disc of grey shading from light to dark, Floyd-Steinberg dithered, at
// the emptiest place of the page (centre and radius in millimetres); the
// box around it is added to the page's unscored boxes.
inline KitBox DitherDisc(KitBitmap& bm, KitPage& page, double radiusMm)
{
    const double s = bm.PxPerMm();
    const int rp = int(radiusMm * s);
    // The emptiest square (with a margin) among candidate centres, by a
    // summed-area table of the ink.
    const int rowLength = bm.width + 1;
    std::vector<uint32_t> sum(size_t(rowLength) * (bm.height + 1), 0);
    for (int y = 0; y < bm.height; ++y)
        for (int x = 0; x < bm.width; ++x)
            sum[size_t(y + 1) * rowLength + x + 1] = sum[size_t(y) * rowLength + x + 1] +
                                                     sum[size_t(y + 1) * rowLength + x] -
                                                     sum[size_t(y) * rowLength + x] + bm.At(x, y);
    const int m = rp + int(2 * s); // 2 mm clear around the disc
    int bestX = bm.width / 2, bestY = bm.height / 2;
    long best = -1;
    const int step = std::max(1, rp / 4);
    for (int cy = m + 1; cy + m + 1 < bm.height; cy += step)
        for (int cx = m + 1; cx + m + 1 < bm.width; cx += step) {
            const size_t x0 = size_t(cx - m), x1 = size_t(cx + m + 1), y0 = size_t(cy - m),
                         y1 = size_t(cy + m + 1);
            const long inkCount = long(sum[y1 * rowLength + x1]) - long(sum[y0 * rowLength + x1]) -
                                  long(sum[y1 * rowLength + x0]) + long(sum[y0 * rowLength + x0]);
            if (best < 0 || inkCount < best) {
                best = inkCount;
                bestX = cx;
                bestY = cy;
            }
        }
    std::vector<float> grey(size_t(2 * rp + 3) * (2 * rp + 3), 0);
    const int side = 2 * rp + 3;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x - rp - 1, dy = y - rp - 1;
            if (dx * dx + dy * dy <= double(rp) * rp)
                grey[size_t(y) * side + x] = float(0.1 + 0.8 * x / side);
        }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float& g = grey[size_t(y) * side + x];
            const float v = g >= 0.5f ? 1.f : 0.f;
            const float e = g - v;
            const auto spread = [&](int xx, int yy, float w) {
                if (xx >= 0 && xx < side && yy < side) {
                    float& t = grey[size_t(yy) * side + xx];
                    const double dx = xx - rp - 1, dy = yy - rp - 1;
                    if (dx * dx + dy * dy <= double(rp) * rp)
                        t += e * w;
                }
            };
            spread(x + 1, y, 7 / 16.f);
            spread(x - 1, y + 1, 3 / 16.f);
            spread(x, y + 1, 5 / 16.f);
            spread(x + 1, y + 1, 1 / 16.f);
            const int px = bestX - rp - 1 + x, py = bestY - rp - 1 + y;
            const double dx = x - rp - 1, dy = y - rp - 1;
            if (dx * dx + dy * dy <= double(rp) * rp && px >= 0 && py >= 0 && px < bm.width &&
                py < bm.height)
                bm.At(px, py) = v > 0 ? 1 : 0;
        }
    const double mx = (bestX + 0.5) / s, my = (bm.height - bestY - 0.5) / s;
    const KitBox box{mx - radiusMm - 0.5, my - radiusMm - 0.5, mx + radiusMm + 0.5,
                     my + radiusMm + 0.5};
    page.ignore.push_back(box);
    return box;
}

// A band of grey shading from light to dark, Floyd-Steinberg dithered,
// over the top `bandMm` of the page (a margin of 5 mm left clear on each
// side); the box is added to the page's unscored boxes. The caller makes
// the page taller by the band first, so that no drawing lies under it.
inline KitBox DitherBand(KitBitmap& bm, KitPage& page, double bandMm)
{
    const double s = bm.PxPerMm();
    const int margin = int(5 * s), rows = int((bandMm - 5) * s);
    const int columns = bm.width - 2 * margin;
    std::vector<float> grey(size_t(columns) * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            grey[size_t(y) * columns + x] = float(0.1 + 0.8 * x / columns);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const float g = grey[size_t(y) * columns + x];
            const float v = g >= 0.5f ? 1.f : 0.f;
            const float e = g - v;
            if (x + 1 < columns)
                grey[size_t(y) * columns + x + 1] += e * 7 / 16.f;
            if (y + 1 < rows) {
                if (x > 0)
                    grey[size_t(y + 1) * columns + x - 1] += e * 3 / 16.f;
                grey[size_t(y + 1) * columns + x] += e * 5 / 16.f;
                if (x + 1 < columns)
                    grey[size_t(y + 1) * columns + x + 1] += e * 1 / 16.f;
            }
            bm.At(margin + x, margin + y) = v > 0 ? 1 : 0;
        }
    const KitBox box{0, page.heightMm - bandMm, page.widthMm, page.heightMm};
    page.ignore.push_back(box);
    return box;
}

// The pieces of a DXF file (ASCII): LINE, ARC, CIRCLE, and LWPOLYLINE or
// POLYLINE/VERTEX split into their segments (bulges as arcs). Coordinates
// are multiplied by `scale` (to millimetres). Also counts, for contour
// output, the polylines' zero-length segments and repeated vertices.
struct KitDxf {
    std::vector<KitShape> pieces;
    int polylines = 0;
    int polylineVertices = 0;
    int repeatedVertices = 0; // consecutive vertices at one place
    bool read = false;
};

namespace r2v_kit_detail {

inline void addSegment(KitDxf& out, KitPoint p, double bulge, KitPoint q, int polyline)
{
    KitShape s;
    s.polyline = polyline;
    if (std::fabs(bulge) < 1e-12 || std::hypot(q.x - p.x, q.y - p.y) < 1e-12) {
        s.kind = KitShape::Line;
        s.a = p;
        s.b = q;
    } else {
        const double chord = std::hypot(q.x - p.x, q.y - p.y);
        const double theta = 4 * std::atan(bulge);
        const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
        const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
        const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
        const double nx = -(q.y - p.y) / chord, ny = (q.x - p.x) / chord;
        const double sign = (bulge > 0) == (std::fabs(theta) < kPi) ? 1 : -1;
        s.kind = KitShape::Arc;
        s.c = {mx + sign * h * nx, my + sign * h * ny};
        s.r = r;
        const double g1 = std::atan2(p.y - s.c.y, p.x - s.c.x),
                     g2 = std::atan2(q.y - s.c.y, q.x - s.c.x);
        s.a0 = bulge > 0 ? g1 : g2;
        s.a1 = bulge > 0 ? g2 : g1;
    }
    out.pieces.push_back(s);
}

} // namespace r2v_kit_detail

inline KitDxf ReadDxfPieces(const std::string& path, double scale)
{
    using namespace r2v_kit_detail;
    KitDxf out;
    std::ifstream in(path);
    if (!in)
        return out;
    std::vector<std::pair<int, std::string>> pairs;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        pairs.emplace_back(std::atoi(code.c_str()), value);
    }
    out.read = true;
    constexpr double degree = kPi / 180;
    bool inEntities = false;
    for (size_t i = 0; i < pairs.size();) {
        if (pairs[i].first != 0) {
            ++i;
            continue;
        }
        const std::string type = pairs[i].second;
        if (type == "SECTION" && i + 1 < pairs.size())
            inEntities = pairs[i + 1].second == "ENTITIES";
        // The group codes up to the next entity.
        size_t j = i + 1;
        std::map<int, double> g;
        std::vector<std::array<double, 3>> vertices; // LWPOLYLINE: x, y, bulge
        for (; j < pairs.size() && pairs[j].first != 0; ++j) {
            const int c = pairs[j].first;
            const double v = std::atof(pairs[j].second.c_str());
            if (type == "LWPOLYLINE") {
                if (c == 10)
                    vertices.push_back({v, 0, 0});
                else if (c == 20 && !vertices.empty())
                    vertices.back()[1] = v;
                else if (c == 42 && !vertices.empty())
                    vertices.back()[2] = v;
                else
                    g[c] = v;
            } else {
                g[c] = v;
            }
        }
        const auto at = [&](int c) { return g.count(c) ? g[c] * scale : 0.0; };
        if (!inEntities) {
            i = j;
            continue;
        }
        if (type == "LINE") {
            KitShape s;
            s.a = {at(10), at(20)};
            s.b = {at(11), at(21)};
            out.pieces.push_back(s);
        } else if (type == "ARC" || type == "CIRCLE") {
            KitShape s;
            s.kind = type == "ARC" ? KitShape::Arc : KitShape::Circle;
            s.c = {at(10), at(20)};
            s.r = at(40);
            s.a0 = g[50] * degree;
            s.a1 = g[51] * degree;
            if (g.count(230) && g[230] < 0) { // seen from below: mirrored
                s.c.x = -s.c.x;
                const double a0 = kPi - s.a1, a1 = kPi - s.a0;
                s.a0 = a0;
                s.a1 = a1;
            }
            out.pieces.push_back(s);
        } else if (type == "LWPOLYLINE" || type == "POLYLINE") {
            std::vector<std::array<double, 3>> v = vertices;
            const bool closed = (int(g[70]) & 1) != 0;
            if (type == "POLYLINE") {
                // VERTEX records up to SEQEND.
                while (j < pairs.size() && pairs[j].first == 0 && pairs[j].second == "VERTEX") {
                    size_t k = j + 1;
                    std::array<double, 3> p{0, 0, 0};
                    for (; k < pairs.size() && pairs[k].first != 0; ++k) {
                        const double x = std::atof(pairs[k].second.c_str());
                        if (pairs[k].first == 10)
                            p[0] = x;
                        else if (pairs[k].first == 20)
                            p[1] = x;
                        else if (pairs[k].first == 42)
                            p[2] = x;
                    }
                    v.push_back(p);
                    j = k;
                }
            }
            for (auto& p : v) {
                p[0] *= scale;
                p[1] *= scale;
            }
            const int id = out.polylines++;
            out.polylineVertices += int(v.size());
            const size_t n = v.size();
            for (size_t k = 0; k + 1 < n || (closed && k < n && n > 1); ++k) {
                const auto& p = v[k];
                const auto& q = v[(k + 1) % n];
                if (std::hypot(q[0] - p[0], q[1] - p[1]) < 1e-9)
                    ++out.repeatedVertices;
                addSegment(out, {p[0], p[1]}, p[2], {q[0], q[1]}, id);
                if (k + 1 == n)
                    out.pieces.back().closing = true;
            }
        }
        i = j;
    }
    return out;
}

// A fillet: a true arc tangent to a true line at both ends, its end on the
// line within kKitFilletTouchMm and its tangent along it within
// kKitFilletTangentDegrees (the truth is written to 0.00001 mm, the
// LibreCAD sheets' corners to about 0.001 mm).
constexpr double kKitFilletTouchMm = 0.01;
constexpr double kKitFilletTangentDegrees = 1.0;

// One true arc's radius against the result arc matched to it: of the
// result arcs whose middle lies nearer it than any other true entity, the
// one whose centre is nearest the true one within 0.25 mm, else the one
// whose middle lies on the true arc's ink nearest its centre line.
struct KitArcRadius {
    double r = 0;        // mm, the truth's
    bool fillet = false; // tangent to a true line at both ends
    bool lettering = false;
    bool matched = false;
    double error = 0; // (result - truth) / truth
};

// The median of the values (0 when there are none).
inline double KitMedian(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const size_t h = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + long(h), v.end());
    if (v.size() % 2)
        return v[h];
    return (v[h] + *std::max_element(v.begin(), v.begin() + long(h))) / 2;
}

// The figures of one conversion of one page (or several pages added up).
struct KitScore {
    // Truth and recall, by kind: line, arc, circle, dot.
    std::array<int, 4> truth{}, found{};
    int results = 0, precise = 0;
    double truthLength = 0, resultLength = 0; // mm, scored ones
    int coveringPieces = 0;                   // pieces counted on found entities
    int foundSameKind = 0;                    // found entities whose pieces are of their kind
    // Faults.
    int smallCircles = 0, truthSmallCircles = 0; // radius under 0.5 mm
    int fragments = 0;                           // lines under 0.3 mm
    int duplicates = 0, zeroLength = 0;
    int leftOut = 0; // entities the output named as not written
    // Truth and found by what the entity is (frame, text, part, wire,
    // plates, square, groove, hatch, dim, thin, dot).
    // Truth, found and found by pieces of its own kind.
    std::map<std::string, std::array<int, 3>> byTag;
    int ends = 0, shortEnds = 0; // ends of lines and arcs met, and left bare over 0.3 mm
    double offsetDownSum = 0, offsetRightSum = 0; // px, lines along x and y
    int offsetDownCount = 0, offsetRightCount = 0;
    double radiusErrorSum = 0, radiusErrorAbsSum = 0; // relative, arcs
    int radiusErrorCount = 0;
    std::vector<KitArcRadius> arcRadii; // each true arc's
    // Contour output.
    int polylineSegments = 0, zeroSegments = 0, shortSegments = 0, repeatedVertices = 0;
    // True entities that no stroke of their own can show (see ScoreKit),
    // by kind, and of them found.
    std::array<int, 4> hidden{}, hiddenFound{};
    // Results and precise results by kind (line, arc, circle, dot).
    std::array<int, 4> resultsByKind{}, preciseByKind{};
    // Arcs and circles of radius under half a pixel.
    int zeroRadius = 0;
    // The check without truth (ScoreKitOnInk): results more than 0.3 mm
    // over blank paper, the length over blank paper and the length looked
    // at (mm), and the most any result lies there.
    int offInk = 0;
    double offInkLength = 0, inkCheckedLength = 0, offInkMost = 0;

    int Truth() const { return truth[0] + truth[1] + truth[2] + truth[3]; }
    int Found() const { return found[0] + found[1] + found[2] + found[3]; }
    double Recall() const { return Truth() ? 100.0 * Found() / Truth() : 100; }
    int Hidden() const { return hidden[0] + hidden[1] + hidden[2] + hidden[3]; }
    int HiddenFound() const
    {
        return hiddenFound[0] + hiddenFound[1] + hiddenFound[2] + hiddenFound[3];
    }
    // Recall over the entities a stroke can show.
    double ShownRecall() const
    {
        const int shown = Truth() - Hidden();
        return shown ? 100.0 * (Found() - HiddenFound()) / shown : 100;
    }
    double Precision() const { return results ? 100.0 * precise / results : 100; }
    double RecallOf(KitShape::Kind k) const
    {
        return truth[size_t(k)] ? 100.0 * found[size_t(k)] / truth[size_t(k)] : 100;
    }
    double PrecisionOf(KitShape::Kind k) const
    {
        return resultsByKind[size_t(k)]
                   ? 100.0 * preciseByKind[size_t(k)] / resultsByKind[size_t(k)]
                   : 100;
    }
    // Recall of one kind over its entities a stroke can show.
    double ShownRecallOf(KitShape::Kind k) const
    {
        const int shown = truth[size_t(k)] - hidden[size_t(k)];
        return shown ? 100.0 * (found[size_t(k)] - hiddenFound[size_t(k)]) / shown : 100;
    }
    // The share of the results' length over blank paper, per cent.
    double OffInkShare() const
    {
        return inkCheckedLength > 0 ? 100.0 * offInkLength / inkCheckedLength : 0;
    }

    KitScore& operator+=(const KitScore& o)
    {
        for (int k = 0; k < 4; ++k) {
            truth[size_t(k)] += o.truth[size_t(k)];
            found[size_t(k)] += o.found[size_t(k)];
            hidden[size_t(k)] += o.hidden[size_t(k)];
            hiddenFound[size_t(k)] += o.hiddenFound[size_t(k)];
            resultsByKind[size_t(k)] += o.resultsByKind[size_t(k)];
            preciseByKind[size_t(k)] += o.preciseByKind[size_t(k)];
        }
        zeroRadius += o.zeroRadius;
        offInk += o.offInk;
        offInkLength += o.offInkLength;
        inkCheckedLength += o.inkCheckedLength;
        offInkMost = std::max(offInkMost, o.offInkMost);
        results += o.results;
        truthLength += o.truthLength;
        resultLength += o.resultLength;
        precise += o.precise;
        coveringPieces += o.coveringPieces;
        foundSameKind += o.foundSameKind;
        smallCircles += o.smallCircles;
        truthSmallCircles += o.truthSmallCircles;
        fragments += o.fragments;
        duplicates += o.duplicates;
        zeroLength += o.zeroLength;
        leftOut += o.leftOut;
        ends += o.ends;
        shortEnds += o.shortEnds;
        for (const auto& [tag, counts] : o.byTag) {
            byTag[tag][0] += counts[0];
            byTag[tag][1] += counts[1];
            byTag[tag][2] += counts[2];
        }
        offsetDownSum += o.offsetDownSum;
        offsetRightSum += o.offsetRightSum;
        offsetDownCount += o.offsetDownCount;
        offsetRightCount += o.offsetRightCount;
        radiusErrorSum += o.radiusErrorSum;
        radiusErrorAbsSum += o.radiusErrorAbsSum;
        radiusErrorCount += o.radiusErrorCount;
        arcRadii.insert(arcRadii.end(), o.arcRadii.begin(), o.arcRadii.end());
        polylineSegments += o.polylineSegments;
        zeroSegments += o.zeroSegments;
        shortSegments += o.shortSegments;
        repeatedVertices += o.repeatedVertices;
        return *this;
    }
};

// A true entity not found, with the share of it that was covered and how
// much of it lies bare before the first and after the last covered sample
// (mm; the whole length when nothing covers it).
struct KitMiss {
    const KitShape* shape;
    double covered;
    double bareStart = 0, bareEnd = 0;
    bool hidden = false; // no stroke of its own can show it
};

inline KitScore ScoreKit(const KitPage& page, const KitDxf& dxf, double dpi,
                         std::vector<KitMiss>* misses = nullptr,
                         std::vector<const KitShape*>* strays = nullptr)
{
    using namespace r2v_kit_detail;
    constexpr double tolerance = 0.25, step = 0.1;
    const double cosLimit = std::cos(30 * kPi / 180);
    const double pxPerMm = dpi / 25.4;
    KitScore score;
    const auto ignored = [&](const KitBox& b) {
        return std::any_of(page.ignore.begin(), page.ignore.end(),
                           [&](const KitBox& i) { return i.Touches(b); });
    };
    // A turned sheet's corners may leave the page: what is not wholly on
    // it cannot be found.
    const auto onPage = [&](const KitBox& b) {
        return b.minX >= 0.3 && b.minY >= 0.3 && b.maxX <= page.widthMm - 0.3 &&
               b.maxY <= page.heightMm - 0.3;
    };
    std::vector<const KitShape*> truth, pieces;
    for (const KitShape& s : page.shapes)
        if (!ignored(s.Box()) && onPage(s.Box()))
            truth.push_back(&s);
    for (const KitShape& s : dxf.pieces)
        if (!ignored(s.Box()))
            pieces.push_back(&s);
    Grid truthGrid(page.widthMm, page.heightMm, 1.0), pieceGrid(page.widthMm, page.heightMm, 1.0);
    for (size_t i = 0; i < truth.size(); ++i)
        truthGrid.Add(*truth[i], int(i));
    for (size_t i = 0; i < pieces.size(); ++i)
        pieceGrid.Add(*pieces[i], int(i));

    // Whether the entity's stroke has other ink right beside it, on one
    // side or both, along at least three quarters of its length.
    const double beyond = 1.5 / pxPerMm;
    const auto inked = [&](KitPoint q) {
        for (int i : truthGrid.Near(q)) {
            const KitShape& e = *truth[size_t(i)];
            if (nearest(e, q).d <= (e.kind == KitShape::Dot ? 0 : e.pen / 2))
                return true;
        }
        return false;
    };
    const auto hiddenByInk = [&](const KitShape& t) {
        if (t.kind == KitShape::Dot)
            return false;
        const int n = std::max(5, int(std::ceil(t.Length() / step)) + 1);
        int beside = 0;
        for (int k = 0; k < n; ++k) {
            const double u = double(k) / (n - 1);
            const KitPoint p = t.At(u), tt = tangentAt(t, u);
            const double off = t.pen / 2 + beyond;
            beside += inked({p.x - tt.y * off, p.y + tt.x * off}) ||
                              inked({p.x + tt.y * off, p.y - tt.x * off})
                          ? 1
                          : 0;
        }
        return 4 * beside >= 3 * n;
    };

    // Recall.
    for (const KitShape* t : truth) {
        const int kind = int(t->kind);
        ++score.truth[size_t(kind)];
        std::array<int, 3>& tagCount = score.byTag[t->tag];
        ++tagCount[0];
        if (t->kind != KitShape::Dot)
            score.truthLength += t->Length();
        if (t->kind == KitShape::Circle && t->r < 0.5)
            ++score.truthSmallCircles;
        if (t->kind == KitShape::Dot) {
            // Found as a round result centred on it, no larger than it.
            for (int i : pieceGrid.Near(t->c)) {
                const KitShape& p = *pieces[size_t(i)];
                if ((p.kind == KitShape::Circle || p.kind == KitShape::Arc) &&
                    std::hypot(p.c.x - t->c.x, p.c.y - t->c.y) <= tolerance &&
                    p.r <= t->r + tolerance) {
                    ++score.found[size_t(kind)];
                    ++tagCount[1];
                    break;
                }
            }
            continue;
        }
        const int n = std::max(5, int(std::ceil(t->Length() / step)) + 1);
        const bool isHidden = hiddenByInk(*t);
        if (isHidden)
            ++score.hidden[size_t(kind)];
        // Covered by any piece, and by a piece of the entity's own kind
        // (arcs and circles for round ones): a fillet found as an arc keeps
        // its kind even where the tangent lines beside it also pass.
        const bool round = t->kind != KitShape::Line;
        int covered = 0, coveredSameKind = 0, firstCovered = -1, lastCovered = -1;
        std::vector<int> used;
        for (int k = 0; k < n; ++k) {
            const double u = double(k) / (n - 1);
            const KitPoint p = t->At(u);
            const KitPoint tt = tangentAt(*t, u);
            bool any = false, same = false;
            for (int i : pieceGrid.Near(p)) {
                const bool ofKind = (pieces[size_t(i)]->kind != KitShape::Line) == round;
                if (any && !ofKind)
                    continue;
                const Near nr = nearest(*pieces[size_t(i)], p);
                if (nr.d > tolerance || std::fabs(nr.tx * tt.x + nr.ty * tt.y) < cosLimit)
                    continue;
                if (!any && std::find(used.begin(), used.end(), i) == used.end())
                    used.push_back(i);
                any = true;
                same = same || ofKind;
                if (same)
                    break;
            }
            if (any) {
                ++covered;
                if (firstCovered < 0)
                    firstCovered = k;
                lastCovered = k;
            }
            coveredSameKind += same ? 1 : 0;
        }
        // The ends of a line or arc left bare: strokes stopping short.
        if (t->kind != KitShape::Circle && covered > 0) {
            const double sampleStep = t->Length() / (n - 1);
            score.shortEnds += (firstCovered * sampleStep > 0.3 ? 1 : 0) +
                               ((n - 1 - lastCovered) * sampleStep > 0.3 ? 1 : 0);
            score.ends += 2;
        }
        if (covered < 0.95 * n && misses) {
            const double sampleStep = t->Length() / (n - 1);
            misses->push_back(
                {t, double(covered) / n, covered ? firstCovered * sampleStep : t->Length(),
                 covered ? (n - 1 - lastCovered) * sampleStep : t->Length(), isHidden});
        }
        if (covered >= 0.95 * n) {
            ++score.found[size_t(kind)];
            if (isHidden)
                ++score.hiddenFound[size_t(kind)];
            ++tagCount[1];
            score.coveringPieces += int(used.size());
            const bool sameKind = coveredSameKind >= 0.95 * n;
            score.foundSameKind += sameKind ? 1 : 0;
            tagCount[2] += sameKind ? 1 : 0;
            if (t->kind == KitShape::Arc)
                for (int i : used)
                    if (pieces[size_t(i)]->kind != KitShape::Line) {
                        // Arcs of about its radius: a polyline's short
                        // bulges say nothing of the fit.
                        const double e = (pieces[size_t(i)]->r - t->r) / t->r;
                        if (std::fabs(e) >= 0.5)
                            continue;
                        score.radiusErrorSum += e;
                        score.radiusErrorAbsSum += std::fabs(e);
                        ++score.radiusErrorCount;
                    }
        }
    }

    // Each true arc's radius against the result arc matched to it.
    const double tangentSine = std::sin(kKitFilletTangentDegrees * kPi / 180);
    const auto tangentToALine = [&](const KitShape& t, double u) {
        const KitPoint e = t.At(u), te = tangentAt(t, u);
        for (int i : truthGrid.Near(e)) {
            const KitShape& l = *truth[size_t(i)];
            if (l.kind != KitShape::Line || nearest(l, e).d > kKitFilletTouchMm)
                continue;
            const KitPoint tl = tangentAt(l, 0);
            if (std::fabs(tl.x * te.y - tl.y * te.x) <= tangentSine)
                return true;
        }
        return false;
    };
    for (const KitShape* t : truth) {
        if (t->kind != KitShape::Arc)
            continue;
        KitArcRadius a;
        a.r = t->r;
        a.fillet = tangentToALine(*t, 0) && tangentToALine(*t, 1);
        a.lettering = t->tag == "text";
        // Result arcs beside it whose middle lies nearer it than any other
        // true entity: a wall's outer arc about the same centre is not its
        // inner fillet's.
        const auto nearestIsIt = [&](KitPoint q) {
            const double own = nearest(*t, q).d;
            for (int i : truthGrid.Near(q))
                if (truth[size_t(i)] != t && nearest(*truth[size_t(i)], q).d < own)
                    return false;
            return true;
        };
        std::vector<int> near, looked;
        const int n = std::max(5, int(std::ceil(t->Length() / step)) + 1);
        for (int k = 0; k < n; ++k)
            for (int i : pieceGrid.Near(t->At(double(k) / (n - 1))))
                if (pieces[size_t(i)]->kind == KitShape::Arc &&
                    std::find(looked.begin(), looked.end(), i) == looked.end()) {
                    looked.push_back(i);
                    if (nearestIsIt(pieces[size_t(i)]->At(0.5)))
                        near.push_back(i);
                }
        const KitShape *byCentre = nullptr, *byInk = nullptr;
        double bestCentre = tolerance, bestMiddle = t->pen / 2;
        for (int i : near) {
            const KitShape& p = *pieces[size_t(i)];
            if (const double d = std::hypot(p.c.x - t->c.x, p.c.y - t->c.y); d <= bestCentre) {
                bestCentre = d;
                byCentre = &p;
            }
            if (const double d = nearest(*t, p.At(0.5)).d; d <= bestMiddle) {
                bestMiddle = d;
                byInk = &p;
            }
        }
        if (const KitShape* m = byCentre ? byCentre : byInk) {
            a.error = (m->r - t->r) / t->r;
            a.matched = true;
        }
        score.arcRadii.push_back(a);
    }

    // Precision, and the faults of the pieces.
    std::map<std::array<long long, 7>, int> seen;
    const auto key = [](double v) { return (long long)std::llround(v * 1e5); };
    for (const KitShape* p : pieces) {
        ++score.results;
        const double length = p->Length();
        score.resultLength += length;
        if (p->kind == KitShape::Line && length < 0.3)
            ++score.fragments;
        if (p->kind == KitShape::Circle && p->r < 0.5)
            ++score.smallCircles;
        if (length < 1e-4 || (p->kind != KitShape::Line && p->r < 1e-4))
            ++score.zeroLength;
        if (p->kind != KitShape::Line && p->r * pxPerMm < 0.5)
            ++score.zeroRadius;
        // The kind it counts as: a round piece on a true dot is a dot.
        KitShape::Kind resultKind = p->kind == KitShape::Dot ? KitShape::Circle : p->kind;
        if (p->kind != KitShape::Line)
            for (int i : truthGrid.Near(p->c)) {
                const KitShape& t = *truth[size_t(i)];
                if (t.kind == KitShape::Dot &&
                    std::hypot(p->c.x - t.c.x, p->c.y - t.c.y) <= tolerance &&
                    p->r <= t.r + tolerance) {
                    resultKind = KitShape::Dot;
                    break;
                }
            }
        ++score.resultsByKind[size_t(resultKind)];
        if (p->polyline < 0) {
            KitPoint a = p->a, b = p->b;
            if (std::make_pair(b.x, b.y) < std::make_pair(a.x, a.y))
                std::swap(a, b);
            const std::array<long long, 7> k =
                p->kind == KitShape::Line
                    ? std::array<long long, 7>{0, key(a.x), key(a.y), key(b.x), key(b.y), 0, 0}
                    : std::array<long long, 7>{int(p->kind),
                                               key(p->c.x),
                                               key(p->c.y),
                                               key(p->r),
                                               key(p->a0),
                                               key(p->a1),
                                               0};
            if (seen[k]++)
                ++score.duplicates;
        } else {
            ++score.polylineSegments;
            if (length < 1e-9)
                ++score.zeroSegments;
            if (length < 0.3)
                ++score.shortSegments;
        }
        const int n = std::max(3, int(std::ceil(length / step)) + 1);
        bool precise = true;
        for (int k = 0; k < n && precise; ++k) {
            const KitPoint q = p->At(double(k) / (n - 1));
            bool near = false;
            for (int i : truthGrid.Near(q))
                if (nearest(*truth[size_t(i)], q).d <= tolerance) {
                    near = true;
                    break;
                }
            precise = near;
        }
        score.precise += precise ? 1 : 0;
        score.preciseByKind[size_t(resultKind)] += precise ? 1 : 0;
        if (!precise && strays)
            strays->push_back(p);
        // The offset of a line along x or y from the stroke's centre line:
        // lines of at least 1 mm lying along one true line.
        if (p->kind == KitShape::Line && p->polyline < 0 && length >= 1 && precise) {
            const KitPoint m = p->At(0.5);
            const double ux = (p->b.x - p->a.x) / length, uy = (p->b.y - p->a.y) / length;
            for (int i : truthGrid.Near(m)) {
                const KitShape& t = *truth[size_t(i)];
                if (t.kind != KitShape::Line)
                    continue;
                const Near nr = nearest(t, m);
                if (nr.d > tolerance || std::fabs(nr.tx * ux + nr.ty * uy) < 0.9999)
                    continue;
                // Signed distance from the true line, along the page's
                // downward (or rightward) normal, in pixels.
                const double side = (m.x - t.a.x) * -nr.ty + (m.y - t.a.y) * nr.tx;
                if (std::fabs(nr.tx) >= std::fabs(nr.ty)) {
                    const double down = nr.tx > 0 ? -side : side; // normal (-ty, tx) is up
                    score.offsetDownSum += down * pxPerMm;
                    ++score.offsetDownCount;
                } else {
                    const double right = nr.ty > 0 ? -side : side; // normal points left
                    score.offsetRightSum += right * pxPerMm;
                    ++score.offsetRightCount;
                }
                break;
            }
        }
    }
    score.repeatedVertices = dxf.repeatedVertices;
    return score;
}

// A result lying over blank paper: how much of it, and the longest run.
struct KitOffInk {
    const KitShape* piece;
    double offLength, longestRun; // mm
    KitPoint longestAt;           // the middle of the longest run
};

// The check without truth: each result against the scan's own ink grown
// by one pixel. Adds to the score the results more than 0.3 mm over blank
// paper, the length over blank paper and the length looked at; results
// touching the page's unscored boxes are left out. `worst`, when given,
// receives every result more than 0.3 mm over blank paper.
inline void ScoreKitOnInk(KitScore& score, const KitPage& page, const KitBitmap& scan,
                          const KitDxf& dxf, std::vector<KitOffInk>* worst = nullptr)
{
    const double s = scan.PxPerMm();
    // On ink: the pixel or one of its eight neighbours is ink.
    const auto onInk = [&](KitPoint p) {
        const int i = int(std::floor(p.x * s)), j = int(std::floor(scan.height - p.y * s));
        for (int y = std::max(0, j - 1); y <= std::min(scan.height - 1, j + 1); ++y)
            for (int x = std::max(0, i - 1); x <= std::min(scan.width - 1, i + 1); ++x)
                if (scan.At(x, y))
                    return true;
        return false; // off the picture is no ink
    };
    const double step = 0.2 / s;
    for (const KitShape& p : dxf.pieces) {
        if (std::any_of(page.ignore.begin(), page.ignore.end(),
                        [&](const KitBox& b) { return b.Touches(p.Box()); }))
            continue;
        const double length = p.Length();
        const int n = std::max(2, int(std::ceil(length / step)) + 1);
        const double each = length / (n - 1);
        double off = 0, run = 0, longest = 0;
        int runStart = 0, longestFrom = 0, longestTo = 0;
        for (int k = 0; k < n; ++k) {
            if (onInk(p.At(double(k) / (n - 1)))) {
                run = 0;
                continue;
            }
            // The samples stand for a step each, the two ends for half.
            const double w = k == 0 || k == n - 1 ? each / 2 : each;
            if (run == 0)
                runStart = k;
            off += w;
            run += w;
            if (run > longest) {
                longest = run;
                longestFrom = runStart;
                longestTo = k;
            }
        }
        score.inkCheckedLength += length;
        score.offInkLength += off;
        score.offInkMost = std::max(score.offInkMost, off);
        if (off > 0.3) {
            ++score.offInk;
            if (worst)
                worst->push_back(
                    {&p, off, longest, p.At(0.5 * (longestFrom + longestTo) / (n - 1))});
        }
    }
}
