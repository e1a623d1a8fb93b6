// Lines and circles onto the middle of their strokes; see r2v_recentre.h.
#include "r2vtool/r2v_recentre.h"

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_plane.h"
#include "r2vtool/r2v_promote.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using namespace r2v;

constexpr int kPlaces = 32;          // around a circle
constexpr int kLinePlaces = 256;     // along a line at most
constexpr double kLargestMove = 1.5; // pixels
// A place's thickness is ordinary within this (pixels) of the median: no
// crossing, junction dot, bump or nick.
constexpr double kOrdinary = 1;
// A line measured at this many places or more needs only a quarter of them
// ordinary: a ragged edge makes many unordinary, and a quarter of a long
// line's still pins its middle down.
constexpr int kManyPlaces = 64;
// A plate's side between two fillets, both its ends on arcs alone, moves
// onto its ink with the arcs' ends (a pixel off, it fails the fillets' fit)
// when it is kSideLeastWidths stroke widths long at least (a lettering's
// bar between its bows is not a side), both arcs leave it on their tangent
// (the sine of the angle kSideTangent at most) with a radius of
// kSideArcLeastHalves half widths at least, its ink's middle is straight
// within kSideStraightRms (a ragged edge's noise is no offset), an end
// moves by kSideLeastMove at least (an even width's half pixel; less is
// the staircase's rounding) and the two ends' moves differ by
// kSideTurnMost at most (a side the ink would turn is left: its fillets'
// fit finds their radius short by a pixel once it turned). The fillets'
// centres follow the sides' offsets, their radii kept.
constexpr double kSideLeastWidths = 8;
constexpr double kSideTangent = 0.2;
constexpr double kSideArcLeastHalves = 2;
constexpr double kSideStraightRms = 0.25;
constexpr double kSideLeastMove = 0.45;
constexpr double kSideTurnMost = 0.5;

class Ink {
public:
    explicit Ink(const R2vInk& ink) : ink_(ink) {}

    bool black(double x, double y) const { return ink_.Black(x, y); }

    // Across the stroke at p along the unit normal n, at most `reach`
    // pixels each way: the middle of the black run through p and its
    // thickness, or false when p is white or the run goes beyond reach.
    bool across(Vec p, Vec n, double reach, double& middle, double& thickness) const
    {
        // A thin slanted stroke's staircase may leave p itself white.
        double from = 0;
        for (int k = 1; !black(p.x + from * n.x, p.y + from * n.y); ++k) {
            if (k > 8)
                return false;
            from = (k % 2 ? 1 : -1) * 0.25 * ((k + 1) / 2);
        }
        p = {p.x + from * n.x, p.y + from * n.y};
        double side[2];
        for (int k = 0; k < 2; ++k) {
            const double sign = k ? -1 : 1;
            side[k] = exit(p, {sign * n.x, sign * n.y}, reach);
            if (side[k] < 0)
                return false;
        }
        middle = from + (side[0] - side[1]) / 2;
        thickness = side[0] + side[1];
        return true;
    }

private:
    // How far from p along d the ray leaves the black pixels (each a whole
    // square about its centre), or -1 beyond reach: a walk from square to
    // square in the order the ray crosses their edges.
    double exit(Vec p, Vec d, double reach) const
    {
        // The squares' centres are whole: read as pixels, unless too far
        // off any page to be held as integers.
        if (!(std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9))
            return walk(p, d, reach, [&](double x, double y) { return black(x, y); });
        return walk(p, d, reach,
                    [&](double x, double y) { return ink_.BlackPixel(int64_t(x), int64_t(y)); });
    }

    template <class Black>
    double walk(Vec p, Vec d, double reach, Black&& black) const
    {
        double cx = std::floor(p.x + 0.5), cy = std::floor(p.y + 0.5);
        const double inf = 1e300;
        const double sx = d.x > 0 ? 1 : -1, sy = d.y > 0 ? 1 : -1;
        double nextX = d.x != 0 ? (cx + 0.5 * sx - p.x) / d.x : inf;
        double nextY = d.y != 0 ? (cy + 0.5 * sy - p.y) / d.y : inf;
        const double stepX = d.x != 0 ? 1 / std::fabs(d.x) : inf;
        const double stepY = d.y != 0 ? 1 / std::fabs(d.y) : inf;
        for (;;) {
            double t;
            if (nextX < nextY) {
                t = nextX;
                cx += sx;
                nextX += stepX;
            } else {
                t = nextY;
                cy += sy;
                nextY += stepY;
            }
            if (t > reach)
                return -1;
            if (!black(cx, cy))
                return t;
        }
    }

    const R2vInk& ink_;
};

struct Place {
    double t, middle, thickness;
};

// The places of ordinary thickness: within a pixel of the median, so that
// crossings, junction dots, bumps, nicks and pinholes do not count.
std::vector<Place> ordinary(const std::vector<Place>& places)
{
    std::vector<double> thick;
    thick.reserve(places.size());
    for (const Place& p : places)
        thick.push_back(p.thickness);
    std::nth_element(thick.begin(), thick.begin() + long(thick.size() / 2), thick.end());
    const double median = thick[thick.size() / 2];
    std::vector<Place> out;
    out.reserve(places.size());
    for (const Place& p : places)
        if (std::fabs(p.thickness - median) <= kOrdinary)
            out.push_back(p);
    return out;
}

// The least half width measured from: a pixel, so that the margins and
// reaches across a thin stroke take in its ragged edges.
constexpr double kLeastMeasuredHalf = 1;

double halfWidthOf(const V_record* r)
{
    return halfOf(r, kLeastMeasuredHalf);
}

struct LineMove {
    V_record* line;
    Vec normal;
    Vec start, end; // moves of the two ends, pixels
    double rms = 0; // of the middles about their line, pixels
};

// The middles' least-squares line along the line: the offsets at its two
// ends, so that a line fitted slightly askew straightens too.
bool measureLine(const Ink& ink, V_record* r, LineMove& out)
{
    const Vec a{r->ext.startX / kUnit, r->ext.startY / kUnit};
    const Vec b{r->ext.endX / kUnit, r->ext.endY / kUnit};
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double half = halfWidthOf(r);
    const double margin = half + 1.5;
    if (length < 2 * margin + 2)
        return false;
    const Vec u{(b.x - a.x) / length, (b.y - a.y) / length};
    const Vec n{-u.y, u.x};
    const int asked = std::min(kLinePlaces, int(length - 2 * margin) + 1);
    const double reach = 2 * half + kLargestMove + 1;
    std::vector<Place> places;
    places.reserve(size_t(asked));
    for (int k = 0; k < asked; ++k) {
        // Spread by the golden ratio within each step: evenly spaced places
        // would alias with the staircase of a slanted stroke.
        // (The fraction of a positive number: exactly its fmod by 1.)
        const double spread = 0.5 + k * 0.6180339887;
        const double jitter = spread - std::floor(spread);
        const double t = margin + (length - 2 * margin) * (k + jitter) / asked;
        double middle, thickness;
        if (ink.across({a.x + t * u.x, a.y + t * u.y}, n, reach, middle, thickness))
            places.push_back({t, middle, thickness});
    }
    const int least = std::max(3, asked / 2);
    if (int(places.size()) < least)
        return false;
    places = ordinary(places);
    if (int(places.size()) < (asked >= kManyPlaces ? asked / 4 : least))
        return false;
    double mt = 0, mm = 0;
    for (const Place& p : places) {
        mt += p.t / double(places.size());
        mm += p.middle / double(places.size());
    }
    double stt = 0, stm = 0;
    for (const Place& p : places) {
        stt += (p.t - mt) * (p.t - mt);
        stm += (p.t - mt) * (p.middle - mm);
    }
    // A line that angle snapping made exactly axial keeps its direction.
    const bool axial = r->ext.startX == r->ext.endX || r->ext.startY == r->ext.endY;
    const double slope = stt > 0 && !axial ? stm / stt : 0;
    const double atStart = mm - slope * mt, atEnd = mm + slope * (length - mt);
    if (std::fabs(atStart) > kLargestMove || std::fabs(atEnd) > kLargestMove)
        return false;
    double squares = 0;
    for (const Place& p : places)
        squares += std::pow(p.middle - (mm + slope * (p.t - mt)), 2);
    out = {r,
           n,
           {atStart * n.x, atStart * n.y},
           {atEnd * n.x, atEnd * n.y},
           std::sqrt(squares / double(places.size()))};
    return true;
}

void recentreCircle(const Ink& ink, V_record* r)
{
    const double cx = r->ext.centreX / kUnit, cy = r->ext.centreY / kUnit;
    const double radius = r->ext.radius / kUnit;
    const double half = halfWidthOf(r);
    if (radius < 2 * half + 2)
        return;
    const double reach = std::min(2 * half + kLargestMove + 1, radius * 0.75);
    struct Sample {
        double c, s, middle, thickness;
    };
    std::vector<Sample> places;
    places.reserve(kPlaces);
    for (int k = 0; k < kPlaces; ++k) {
        const double angle = 2 * std::numbers::pi * k / kPlaces;
        const double c = std::cos(angle), s = std::sin(angle);
        double middle, thickness;
        if (ink.across({cx + radius * c, cy + radius * s}, {c, s}, reach, middle, thickness))
            places.push_back({c, s, middle, thickness});
    }
    if (int(places.size()) < kPlaces * 3 / 4)
        return;
    std::vector<double> thick;
    thick.reserve(places.size());
    for (const Sample& p : places)
        thick.push_back(p.thickness);
    std::nth_element(thick.begin(), thick.begin() + long(thick.size() / 2), thick.end());
    const double median = thick[thick.size() / 2];
    // Least squares of middle = dr + dx cos + dy sin.
    LeastSquares3 fit;
    int used = 0;
    for (const Sample& p : places) {
        if (std::fabs(p.thickness - median) > kOrdinary)
            continue;
        fit.add({1, p.c, p.s}, p.middle);
        ++used;
    }
    double x[3];
    if (used < kPlaces * 3 / 4 || !fit.solve(x))
        return;
    const double dr = x[0], dx = x[1], dy = x[2];
    if (std::fabs(dr) > kLargestMove || std::hypot(dx, dy) > kLargestMove)
        return;
    r->ext.centreX += int32_t(std::lround(dx * kUnit));
    r->ext.centreY += int32_t(std::lround(dy * kUnit));
    r->ext.radius += int32_t(std::lround(dr * kUnit));
}

// The least-squares line through points: a point on it and its direction.
void fitLine(const std::vector<Vec>& points, Vec& at, Vec& dir)
{
    at = {0, 0};
    for (const Vec& p : points) {
        at.x += p.x / double(points.size());
        at.y += p.y / double(points.size());
    }
    double sxx = 0, syy = 0, sxy = 0;
    for (const Vec& p : points) {
        sxx += (p.x - at.x) * (p.x - at.x);
        syy += (p.y - at.y) * (p.y - at.y);
        sxy += (p.x - at.x) * (p.y - at.y);
    }
    const double a = 0.5 * std::atan2(2 * sxy, sxx - syy);
    dir = {std::cos(a), std::sin(a)};
}

double offLine(Vec p, Vec at, Vec dir)
{
    return std::fabs((p.x - at.x) * dir.y - (p.y - at.y) * dir.x);
}

// A closed loop fitted as a circle whose ring is no circle (a small square
// or triangle, its corners far out): its sides as lines. The ring's middle
// is measured along 64 rays from the centre; when those points lie off
// their best circle by more than half a pixel or a twentieth of its radius
// (RMS), the rays whose distance is the largest within 34 degrees either
// way, by half a pixel, are corners; 3 to 8 corners, each side's points
// within a pixel or a quarter of the pen of their least-squares line, make
// the polygon of the sides' crossings. True when it replaced the circle.
bool replaceByPolygon(const Ink& ink, V_record* r, VrDatabaseHandle* handle)
{
    constexpr int kRays = 64, kWindow = 6;
    const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
    const double radius = r->ext.radius / kUnit;
    const double half = halfWidthOf(r);
    if (radius < half + 2)
        return false;
    const double reach = 2 * half + radius;
    std::vector<Vec> points(kRays);
    std::vector<double> rho(kRays);
    for (int k = 0; k < kRays; ++k) {
        const double angle = 2 * std::numbers::pi * k / kRays;
        const Vec u{std::cos(angle), std::sin(angle)};
        double middle, thickness;
        if (!ink.across({c.x + radius * u.x, c.y + radius * u.y}, u, reach, middle, thickness))
            return false;
        rho[size_t(k)] = radius + middle;
        points[size_t(k)] = {c.x + rho[size_t(k)] * u.x, c.y + rho[size_t(k)] * u.y};
    }
    // How round: Kåsa's circle through the points.
    LeastSquares3 fit;
    for (const Vec& e : points)
        fit.add({2 * e.x, 2 * e.y, 1}, e.x * e.x + e.y * e.y);
    double x[3];
    if (!fit.solve(x))
        return false;
    const double fx = x[0], fy = x[1];
    const double fr = std::sqrt(std::max(0.0, x[2] + fx * fx + fy * fy));
    double sum = 0;
    for (const Vec& e : points)
        sum += std::pow(std::hypot(e.x - fx, e.y - fy) - fr, 2);
    if (std::sqrt(sum / kRays) <= std::max(0.5, fr / 20))
        return false;
    std::vector<int> corners;
    for (int k = 0; k < kRays; ++k) {
        bool top = true;
        double low = rho[size_t(k)];
        for (int d = -kWindow; d <= kWindow && top; ++d) {
            const double v = rho[size_t((k + d + kRays) % kRays)];
            top = d == 0 || v < rho[size_t(k)] || (v == rho[size_t(k)] && d > 0);
            low = std::min(low, v);
        }
        if (top && rho[size_t(k)] - low >= 0.5)
            corners.push_back(k);
    }
    const int n = int(corners.size());
    if (n < 3 || n > 8)
        return false;
    std::vector<Vec> at(static_cast<size_t>(n)), dir(static_cast<size_t>(n));
    const double tolerance = std::max(1.0, half / 2);
    for (int i = 0; i < n; ++i) {
        const int from = corners[size_t(i)], to = corners[size_t((i + 1) % n)];
        const int span = (to - from + kRays) % kRays;
        std::vector<Vec> side;
        for (int d = 2; d <= span - 2; ++d)
            side.push_back(points[size_t((from + d) % kRays)]);
        if (side.size() < 3)
            return false;
        fitLine(side, at[size_t(i)], dir[size_t(i)]);
        for (const Vec& p : side)
            if (offLine(p, at[size_t(i)], dir[size_t(i)]) > tolerance)
                return false;
    }
    // Corner i is where sides i - 1 and i cross.
    std::vector<Vec> vertices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Vec a = at[size_t((i + n - 1) % n)], u = dir[size_t((i + n - 1) % n)];
        const Vec b = at[size_t(i)], v = dir[size_t(i)];
        const double d = u.x * v.y - u.y * v.x;
        if (std::fabs(d) < 0.2)
            return false;
        const double t = ((b.x - a.x) * v.y - (b.y - a.y) * v.x) / d;
        vertices[size_t(i)] = {a.x + t * u.x, a.y + t * u.y};
        const Vec corner = points[size_t(corners[size_t(i)])];
        if (std::hypot(vertices[size_t(i)].x - corner.x, vertices[size_t(i)].y - corner.y) >
            2 * half + 2)
            return false;
    }
    for (int i = 0; i < n; ++i) {
        V_record* line = newPageRecord(handle, V_LINE);
        const Vec a = vertices[size_t(i)], b = vertices[size_t((i + 1) % n)];
        line->width = r->width;
        line->ext.centreX = int32_t(std::lround((a.x + b.x) / 2 * kUnit));
        line->ext.centreY = int32_t(std::lround((a.y + b.y) / 2 * kUnit));
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        line->ext.dirX = int16_t(std::lround((b.x - a.x) / l * 32767));
        line->ext.dirY = int16_t(std::lround((b.y - a.y) / l * 32767));
        V_Set_start(line, int32_t(std::lround(a.x * kUnit)), int32_t(std::lround(a.y * kUnit)));
        V_Set_end(line, int32_t(std::lround(b.x * kUnit)), int32_t(std::lround(b.y * kUnit)));
        linkPageRecord(handle, line);
    }
    r->snapMark = R2V_SNAP_REPLACED;
    return true;
}

using Point = std::pair<int32_t, int32_t>;

struct EndUse {
    int line = -1; // index into the moves, or -1 for an arc
    bool atStart = false;
    V_record* arc = nullptr;
};

// Whether the arc leaves the line at its end `at` on its tangent, its
// radius a fillet's of the line's stroke.
bool filletOf(const V_record* arc, const V_record* line, Point at)
{
    const Vec c{arc->ext.centreX / kUnit, arc->ext.centreY / kUnit};
    const Vec p{at.first / kUnit, at.second / kUnit};
    const double radius = std::hypot(p.x - c.x, p.y - c.y);
    const double length = std::hypot(double(line->ext.endX - line->ext.startX),
                                     double(line->ext.endY - line->ext.startY));
    if (radius < kSideArcLeastHalves * halfWidthOf(line) || length <= 0)
        return false;
    const double ux = (line->ext.endX - line->ext.startX) / length;
    const double uy = (line->ext.endY - line->ext.startY) / length;
    return std::fabs(((p.x - c.x) * ux + (p.y - c.y) * uy) / radius) <= kSideTangent;
}

} // namespace

void r2vRecentreOnStrokes(VrDatabaseHandle* handle, const R2vInk& source)
{
    if (!handle || !source)
        return;
    const Ink ink(source);
    std::vector<LineMove> moves;
    std::map<Point, std::vector<EndUse>> ends;
    vrIterateBegin(handle, V_MASK_LINES);
    while (V_record* r = vrIterateNext()) {
        if (!reported(r))
            continue;
        LineMove m;
        const bool moved = measureLine(ink, r, m);
        if (!moved)
            m = {r, {0, 0}, {0, 0}, {0, 0}};
        const int index = int(moves.size());
        moves.push_back(m);
        ends[{r->ext.startX, r->ext.startY}].push_back({index, true});
        ends[{r->ext.endX, r->ext.endY}].push_back({index, false});
    }
    V_Iterate_end();
    vrIterateBegin(handle, V_MASK_ARCS);
    while (V_record* r = vrIterateNext()) {
        if (!reported(r))
            continue;
        ends[{r->ext.startX, r->ext.startY}].push_back({-1, true, r});
        ends[{r->ext.endX, r->ext.endY}].push_back({-1, false, r});
    }
    V_Iterate_end();
    std::vector<V_record*> circles;
    vrIterateBegin(handle, V_MASK_CIRCLES);
    while (V_record* r = vrIterateNext())
        if (reported(r))
            circles.push_back(r);
    V_Iterate_end();
    for (V_record* r : circles)
        if (!replaceByPolygon(ink, r, handle))
            recentreCircle(ink, r);

    // The sides between two fillets: each end's move, with its line's.
    std::map<Point, Vec> sides;
    for (const LineMove& m : moves) {
        const V_record* r = m.line;
        const double length =
            std::hypot(double(r->ext.endX - r->ext.startX), double(r->ext.endY - r->ext.startY)) /
            kUnit;
        if (m.normal.x == 0 && m.normal.y == 0)
            continue;
        if (length < kSideLeastWidths * 2 * halfWidthOf(r) || m.rms > kSideStraightRms ||
            std::max(std::hypot(m.start.x, m.start.y), std::hypot(m.end.x, m.end.y)) <
                kSideLeastMove ||
            std::hypot(m.start.x - m.end.x, m.start.y - m.end.y) > kSideTurnMost)
            continue;
        const Point at[2] = {{r->ext.startX, r->ext.startY}, {r->ext.endX, r->ext.endY}};
        bool fillets = true;
        for (const Point& p : at) {
            const std::vector<EndUse>& uses = ends[p];
            const auto arcs =
                std::count_if(uses.begin(), uses.end(), [](const EndUse& e) { return e.line < 0; });
            fillets = fillets && uses.size() == 2 && arcs == 1;
            for (const EndUse& e : uses)
                fillets = fillets && (e.line >= 0 || filletOf(e.arc, r, p));
        }
        if (fillets && at[0] != at[1] && !sides.count(at[0]) && !sides.count(at[1])) {
            sides[at[0]] = m.start;
            sides[at[1]] = m.end;
        }
    }

    // A fillet keeps its radius and stays on the sides that moved: its
    // centre moves by their offsets along their normals (its ends go with
    // the sides' ends, sideways, so that the sides keep their lengths).
    std::map<V_record*, Vec> fillets;
    for (const auto& [point, move] : sides)
        for (const EndUse& e : ends[point])
            if (e.arc)
                fillets.emplace(e.arc, Vec{0, 0});
    for (auto& [arc, shift] : fillets) {
        double a = 0, b = 0, c = 0, p = 0, q = 0;
        Vec mean{0, 0};
        int count = 0;
        for (const Point& at :
             {Point{arc->ext.startX, arc->ext.startY}, Point{arc->ext.endX, arc->ext.endY}}) {
            const auto side = sides.find(at);
            if (side == sides.end())
                continue;
            const Vec m = side->second;
            const double d = std::hypot(m.x, m.y);
            if (d > 0) {
                const Vec n{m.x / d, m.y / d};
                a += n.x * n.x;
                b += n.x * n.y;
                c += n.y * n.y;
                p += n.x * d;
                q += n.y * d;
            }
            mean.x += m.x;
            mean.y += m.y;
            ++count;
        }
        const double det = a * c - b * b;
        shift = count == 2 && det > 0.05 ? Vec{(c * p - b * q) / det, (a * q - b * p) / det}
                                         : Vec{mean.x / count, mean.y / count};
    }

    // Where each end goes: alone, with its line; shared, where the moved
    // lines meet; at an arc, nowhere, but for a side between two fillets.
    std::map<Point, Vec> placed;
    for (const auto& [point, uses] : ends) {
        Vec to{0, 0};
        const bool atArc =
            std::any_of(uses.begin(), uses.end(), [](const EndUse& e) { return e.line < 0; });
        const auto moveOf = [&](const EndUse& e) {
            const LineMove& m = moves[size_t(e.line)];
            return e.atStart ? m.start : m.end;
        };
        if (const auto side = sides.find(point); side != sides.end()) {
            to = side->second;
        } else if (!atArc && uses.size() == 1) {
            to = moveOf(uses[0]);
        } else if (!atArc) {
            double a = 0, b = 0, c = 0, p = 0, q = 0;
            Vec mean{0, 0};
            for (const EndUse& e : uses) {
                const Vec n = moves[size_t(e.line)].normal;
                const Vec v = moveOf(e);
                const double d = n.x * v.x + n.y * v.y;
                a += n.x * n.x;
                b += n.x * n.y;
                c += n.y * n.y;
                p += n.x * d;
                q += n.y * d;
                mean.x += v.x / double(uses.size());
                mean.y += v.y / double(uses.size());
            }
            const double det = a * c - b * b;
            if (det > 0.05 * double(uses.size() * uses.size()))
                to = {(c * p - b * q) / det, (a * q - b * p) / det};
            else
                to = mean;
            if (std::hypot(to.x, to.y) > 2 * kLargestMove)
                to = mean;
        }
        placed[point] = to;
    }
    for (const LineMove& m : moves) {
        V_record* r = m.line;
        const Vec s = placed[{r->ext.startX, r->ext.startY}];
        const Vec e = placed[{r->ext.endX, r->ext.endY}];
        const auto shift = [](int32_t v, double d) { return v + int32_t(std::lround(d * kUnit)); };
        r->ext.centreX = shift(r->ext.centreX, (m.start.x + m.end.x) / 2);
        r->ext.centreY = shift(r->ext.centreY, (m.start.y + m.end.y) / 2);
        V_Set_start(r, shift(r->ext.startX, s.x), shift(r->ext.startY, s.y));
        V_Set_end(r, shift(r->ext.endX, e.x), shift(r->ext.endY, e.y));
    }
    // The fillets' centres and ends go with their sides.
    for (const auto& [arc, shift] : fillets) {
        arc->ext.centreX += int32_t(std::lround(shift.x * kUnit));
        arc->ext.centreY += int32_t(std::lround(shift.y * kUnit));
    }
    for (const auto& [point, move] : sides)
        for (const EndUse& e : ends[point]) {
            if (!e.arc)
                continue;
            const auto shift = [](int32_t v, double d) {
                return v + int32_t(std::lround(d * kUnit));
            };
            if (e.atStart)
                V_Set_start(e.arc, shift(e.arc->ext.startX, move.x),
                            shift(e.arc->ext.startY, move.y));
            else
                V_Set_end(e.arc, shift(e.arc->ext.endX, move.x), shift(e.arc->ext.endY, move.y));
        }
}

TPicture* r2vPictureOfObjects(const VrGrabbedObjects* record, R2vInk& ink)
{
    ink = R2vInk{};
    if (!record)
        return nullptr;
    int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = -1, ymax = -1;
    for (const VrGrabbedObject* o = record->objects; o; o = o->next) {
        xmin = std::min(xmin, o->xmin);
        ymin = std::min(ymin, o->ymin);
        xmax = std::max(xmax, o->xmax);
        ymax = std::max(ymax, o->ymax);
    }
    if (const VrFrame* f = record->frame) {
        xmin = std::min<int32_t>(xmin, f->xmin);
        ymin = std::min<int32_t>(ymin, f->ymin);
        xmax = std::max<int32_t>(xmax, f->xmax);
        ymax = std::max<int32_t>(ymax, f->ymax);
    }
    if (xmax < xmin || ymax < ymin)
        return nullptr;
    const int32_t rows = ymax - ymin + 1, columns = xmax - xmin + 1;
    TPicture* picture = rastAllocImage(rows, columns);
    if (!picture)
        return nullptr;
    const auto paint = [&](int32_t y, int32_t x, int32_t length) {
        y -= ymin;
        x -= xmin;
        if (length > 0 && y >= 0 && y < rows && x >= 0 && x + length <= columns)
            (void)FillSpanTPicture(picture, uint32_t(y), uint32_t(x), uint32_t(x + length - 1),
                                   1); // inside the picture
    };
    for (const VrGrabbedObject* o = record->objects; o; o = o->next)
        for (const VrStrand* s = o->first; s; s = s->next) {
            int32_t y = s->firstRow;
            for (const VrRunBlock* b = s->first; b; b = b->next)
                for (int32_t i = 0; i < VR_RUN_BLOCK_ENTRIES; ++i)
                    if (b->length[i])
                        paint(y++, b->start[i], b->length[i]);
        }
    if (VrFrame* f = record->frame) {
        int32_t y = f->ymin;
        for (VrFrameRow* r = f->firstRow; r; r = r->next, ++y)
            vrForEachSlice(r, [&](VrBlackSlice& slice) { paint(y, slice.first, slice.length); });
    }
    ink = R2vInk{picture, xmin, ymin};
    return picture;
}
