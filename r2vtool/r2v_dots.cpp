// Filled dots as circles; see r2v_dots.h.
#include "r2vtool/r2v_dots.h"

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr double kUnit = 1024;
constexpr int kRays = 32;
constexpr int kLeastRays = 20;
constexpr double kStep = 0.5; // pixels along a ray
constexpr double kLeastRadius = 3;
constexpr double kMostRadius = 48;
constexpr double kRoundness = 0.75; // RMS pixels
constexpr double kNick = 1.5;       // pixels of white a ray steps over
constexpr double kOutlier = 1.25;   // pixels off the first circle

struct Vec {
    double x, y;
};

struct Candidate {
    Vec centre;
    double radius; // pixels, as the fill records say
};

bool black(const R2vInk& p, double x, double y)
{
    return p.Black(x, y);
}

std::vector<Candidate> candidatesOf(VrDatabaseHandle* handle)
{
    std::vector<Candidate> out;
    vrIterateBegin(handle, uint16_t(1u << V_BLOB));
    while (V_record* r = vrIterateNext()) {
        for (const V_fill* f = r->blob.fillList; f; f = f->next) {
            const uint16_t* v = V_Fill_values(f);
            if (V_Fill_is_disc(f)) {
                out.push_back({{double(v[0]), double(v[1])}, double(v[2])});
            } else if (f->vertexCount > 0) {
                Vec c{0, 0};
                for (int i = 0; i < f->vertexCount; ++i) {
                    c.x += v[2 * i] / double(f->vertexCount);
                    c.y += v[2 * i + 1] / double(f->vertexCount);
                }
                double r2 = 0;
                for (int i = 0; i < f->vertexCount; ++i)
                    r2 = std::max(r2, std::hypot(v[2 * i] - c.x, v[2 * i + 1] - c.y));
                out.push_back({c, r2});
            }
        }
    }
    V_Iterate_end();
    return out;
}

// Kåsa's circle through the points that `use` keeps; false when too few.
bool fitCircle(const std::vector<Vec>& points, const std::vector<bool>& use, double& cx, double& cy,
               double& radius)
{
    double m[3][4] = {};
    int used = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        if (!use[k])
            continue;
        const Vec e = points[k];
        const double row[3] = {2 * e.x, 2 * e.y, 1};
        const double rhs = e.x * e.x + e.y * e.y;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i][j] += row[i] * row[j];
            m[i][3] += row[i] * rhs;
        }
        ++used;
    }
    if (used < kLeastRays)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(m[i][i]) < 1e-9)
            return false;
        for (int j = 0; j < 3; ++j) {
            if (j == i)
                continue;
            const double f = m[j][i] / m[i][i];
            for (int k = i; k < 4; ++k)
                m[j][k] -= f * m[i][k];
        }
    }
    cx = m[0][3] / m[0][0];
    cy = m[1][3] / m[1][1];
    const double c2 = m[2][3] / m[2][2] + cx * cx + cy * cy;
    if (c2 <= 0)
        return false;
    radius = std::sqrt(c2);
    return true;
}

// The dot at a candidate: its centre and outer radius, or false.
bool measureDot(const R2vInk& p, Vec c, double& cx, double& cy, double& radius, int& runOut)
{
    // Most places are a thin stroke's end or crossing: ink all round at
    // most of the least radius, or no dot.
    int round = 0;
    for (int k = 0; k < 8; ++k) {
        const double a = std::numbers::pi / 4 * k;
        round += black(p, c.x + (kLeastRadius - 1) * std::cos(a),
                       c.y + (kLeastRadius - 1) * std::sin(a));
    }
    if (round < 7 || !black(p, c.x, c.y))
        return false;
    std::vector<double> reach(kRays);
    std::vector<Vec> ends(kRays);
    for (int k = 0; k < kRays; ++k) {
        const double a = 2 * std::numbers::pi * k / kRays;
        const Vec u{std::cos(a), std::sin(a)};
        const auto inkAt = [&](double s) { return black(p, c.x + s * u.x, c.y + s * u.y); };
        double s = kStep / 2;
        for (;;) {
            while (s < kMostRadius && inkAt(s))
                s += kStep;
            // A pinhole or a nick a pixel deep is no edge: ink goes on.
            double t = s + kStep;
            while (t < s + kNick && !inkAt(t))
                t += kStep;
            if (t >= s + kNick || s >= kMostRadius)
                break;
            s = t;
        }
        reach[size_t(k)] = s - kStep / 2;
        ends[size_t(k)] = {c.x + reach[size_t(k)] * u.x, c.y + reach[size_t(k)] * u.y};
    }
    std::vector<double> sorted = reach;
    std::nth_element(sorted.begin(), sorted.begin() + kRays / 2, sorted.end());
    const double median = sorted[kRays / 2];
    // The rays that stay in the dot; then without those whose ends lie off
    // the first circle by more than a bump or a nick.
    std::vector<bool> use(kRays);
    runOut = 0;
    for (int k = 0; k < kRays; ++k) {
        use[size_t(k)] = reach[size_t(k)] <= median + 1;
        runOut += !use[size_t(k)];
    }
    if (!fitCircle(ends, use, cx, cy, radius))
        return false;
    for (int k = 0; k < kRays; ++k)
        use[size_t(k)] =
            use[size_t(k)] && std::fabs(std::hypot(ends[size_t(k)].x - cx, ends[size_t(k)].y - cy) -
                                        radius) <= kOutlier;
    if (!fitCircle(ends, use, cx, cy, radius))
        return false;
    double sum = 0;
    int used = 0;
    for (int k = 0; k < kRays; ++k) {
        if (!use[size_t(k)])
            continue;
        const double d = std::hypot(ends[size_t(k)].x - cx, ends[size_t(k)].y - cy);
        sum += (d - radius) * (d - radius);
        ++used;
    }
    return std::sqrt(sum / used) <= kRoundness && radius >= kLeastRadius;
}

double toSegment(Vec p, Vec a, Vec b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

struct Line {
    V_record* r;
    Vec a, b;
};

class Lines {
public:
    explicit Lines(VrDatabaseHandle* handle)
    {
        vrIterateBegin(handle, V_MASK_LINES | V_MASK_ARCS);
        while (V_record* r = vrIterateNext()) {
            if (!V_Is_extended(r) || r->snapMark == R2V_SNAP_REPLACED)
                continue;
            const Line l{r,
                         {r->ext.startX / kUnit, r->ext.startY / kUnit},
                         {r->ext.endX / kUnit, r->ext.endY / kUnit}};
            // Every cell the line's box covers.
            const auto x0 = int64_t(std::floor(std::min(l.a.x, l.b.x) / kCell)),
                       x1 = int64_t(std::floor(std::max(l.a.x, l.b.x) / kCell));
            const auto y0 = int64_t(std::floor(std::min(l.a.y, l.b.y) / kCell)),
                       y1 = int64_t(std::floor(std::max(l.a.y, l.b.y) / kCell));
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t x = x0; x <= x1; ++x)
                    cells_[cellKey(x, y)].push_back(int32_t(lines_.size()));
            lines_.push_back(l);
        }
        V_Iterate_end();
    }
    const std::vector<Line>& all() const { return lines_; }

    // Where two lines cross, each crossing once per cell the two share.
    template <class F>
    void crossings(F&& f) const
    {
        for (const auto& [cell, list] : cells_)
            for (size_t i = 0; i < list.size(); ++i)
                for (size_t j = i + 1; j < list.size(); ++j) {
                    const Line& p = lines_[size_t(list[i])];
                    const Line& q = lines_[size_t(list[j])];
                    const double rx = p.b.x - p.a.x, ry = p.b.y - p.a.y;
                    const double sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
                    const double d = rx * sy - ry * sx;
                    if (std::fabs(d) < 1e-9)
                        continue;
                    const double t = ((q.a.x - p.a.x) * sy - (q.a.y - p.a.y) * sx) / d;
                    const double u = ((q.a.x - p.a.x) * ry - (q.a.y - p.a.y) * rx) / d;
                    if (t > 0 && t < 1 && u > 0 && u < 1)
                        f(Vec{p.a.x + t * rx, p.a.y + t * ry});
                }
    }
    // The lines passing within `radius` of c.
    std::vector<int32_t> near(Vec c, double radius) const
    {
        std::vector<int32_t> out;
        const auto x0 = int64_t(std::floor((c.x - radius) / kCell)),
                   x1 = int64_t(std::floor((c.x + radius) / kCell));
        const auto y0 = int64_t(std::floor((c.y - radius) / kCell)),
                   y1 = int64_t(std::floor((c.y + radius) / kCell));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                if (auto it = cells_.find(cellKey(x, y)); it != cells_.end())
                    for (int32_t i : it->second) {
                        const Line& l = lines_[size_t(i)];
                        if (toSegment(c, l.a, l.b) <= radius &&
                            std::find(out.begin(), out.end(), i) == out.end())
                            out.push_back(i);
                    }
        return out;
    }

private:
    static constexpr double kCell = 32;
    static int64_t cellKey(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }
    std::vector<Line> lines_;
    std::unordered_map<int64_t, std::vector<int32_t>> cells_;
};

// Lines that end inside the dot and run towards its centre end there: a
// wire ending in a dot (a terminal) stopped at its edge.
void endAtCentre(const Line& l, double cx, double cy, double radius)
{
    V_record* r = l.r;
    if (V_Get_type(r) != V_LINE && V_Get_type(r) != V_JOINED_LINE)
        return;
    const double length = std::hypot(l.b.x - l.a.x, l.b.y - l.a.y);
    const double off =
        std::fabs((cx - l.a.x) * (l.b.y - l.a.y) - (cy - l.a.y) * (l.b.x - l.a.x)) / length;
    if (off > std::max(1.5, r->width / 10.0))
        return;
    const auto x = int32_t(std::lround(cx * kUnit)), y = int32_t(std::lround(cy * kUnit));
    if (std::hypot(l.a.x - cx, l.a.y - cy) < radius)
        V_Set_start(r, x, y);
    else
        V_Set_end(r, x, y);
}

} // namespace

int r2vReportDots(VrDatabaseHandle* handle, const R2vInk& picture)
{
    if (!handle || !handle->objects || !picture)
        return 0;
    const Lines lines(handle);
    std::vector<Candidate> candidates = candidatesOf(handle);
    for (const Line& l : lines.all())
        for (const Vec e : {l.a, l.b})
            candidates.push_back({e, 0});
    lines.crossings([&](Vec p) { candidates.push_back({p, 0}); });
    std::vector<Vec> found;
    std::unordered_map<int64_t, bool> tried;
    for (const Candidate& c : candidates) {
        const int64_t place = (int64_t(std::lround(c.centre.x / 2)) << 32) ^
                              (int64_t(std::lround(c.centre.y / 2)) & 0xffffffff);
        if (!tried.emplace(place, true).second)
            continue;
        double cx, cy, radius;
        int runOut;
        // Measured again from the centre found, where rays are even.
        if (!measureDot(picture, c.centre, cx, cy, radius, runOut) ||
            !measureDot(picture, {cx, cy}, cx, cy, radius, runOut))
            continue;
        const bool twice = std::any_of(found.begin(), found.end(), [&](Vec f) {
            return std::hypot(f.x - cx, f.y - cy) < radius;
        });
        if (twice)
            continue;
        // Lines wholly inside the dot are its own skeleton; those leaving
        // it are wires, which must be thinner than it, and only wires may
        // take rays out of it.
        std::vector<int32_t> inside, wires;
        double widest = 0;
        bool passing = false;
        for (int32_t i : lines.near({cx, cy}, radius + 1)) {
            const Line& l = lines.all()[size_t(i)];
            const bool a = std::hypot(l.a.x - cx, l.a.y - cy) <= radius + 1;
            const bool b = std::hypot(l.b.x - cx, l.b.y - cy) <= radius + 1;
            if (l.r->snapMark == R2V_SNAP_REPLACED)
                continue;
            if (a && b) {
                inside.push_back(i);
            } else {
                widest = std::max(widest, l.r->width / 10.0);
                if (a || b)
                    wires.push_back(i); // ends in the dot; a line through it stays
                else
                    passing = true;
            }
        }
        if (radius < 1.5 * widest + 1 || (wires.empty() && !passing && runOut > 2))
            continue;
        found.push_back({cx, cy});
        for (int32_t i : inside)
            lines.all()[size_t(i)].r->snapMark = R2V_SNAP_REPLACED;
        for (int32_t i : wires)
            endAtCentre(lines.all()[size_t(i)], cx, cy, radius + 1);
        V_record* saved = V_Get_current_object();
        V_Set_current_object(handle->objects);
        V_record* circle = V_Create_record(V_CIRCLE);
        if (!circle) { // the error hook returned instead of unwinding
            V_Set_current_object(saved);
            throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
        }
        circle->typeWord |= V_EXTENDED;
        circle->ext.centreX = int32_t(std::lround(cx * kUnit));
        circle->ext.centreY = int32_t(std::lround(cy * kUnit));
        circle->ext.radius = int32_t(std::lround(radius * kUnit));
        // The wires' pen, or a quarter of the dot's width alone.
        const double pen = widest > 0 ? 2 * widest : radius / 2;
        circle->width = uint16_t(std::lround(std::min(pen, 13000.0) * 5));
        V_Link_record(circle);
        V_Set_current_object(saved);
    }
    return int(found.size());
}
