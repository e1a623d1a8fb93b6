// Filled dots as circles; see r2v_dots.h.
#include "r2vtool/r2v_dots.h"

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr double kUnit = 1024;
constexpr int kRays = 32;
constexpr int kLeastRays = 20;
constexpr double kStep = 0.25; // pixels along a ray
constexpr double kLeastRadius = 3;
constexpr double kMostRadius = 200;
constexpr double kRoundness = 0.75; // RMS pixels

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

// The dot at a candidate: its centre and outer radius, or false.
bool measureDot(const R2vInk& p, Vec c, double& cx, double& cy, double& radius)
{
    if (!black(p, c.x, c.y))
        return false;
    std::vector<double> reach(kRays);
    std::vector<Vec> ends(kRays);
    for (int k = 0; k < kRays; ++k) {
        const double a = 2 * std::numbers::pi * k / kRays;
        const Vec u{std::cos(a), std::sin(a)};
        double s = kStep / 2;
        while (s < kMostRadius && black(p, c.x + s * u.x, c.y + s * u.y))
            s += kStep;
        reach[size_t(k)] = s - kStep / 2;
        ends[size_t(k)] = {c.x + reach[size_t(k)] * u.x, c.y + reach[size_t(k)] * u.y};
    }
    std::vector<double> sorted = reach;
    std::nth_element(sorted.begin(), sorted.begin() + kRays / 2, sorted.end());
    const double median = sorted[kRays / 2];
    // Kåsa's fit on the ends of the rays that stay in the dot.
    double m[3][4] = {};
    int used = 0;
    for (int k = 0; k < kRays; ++k) {
        if (reach[size_t(k)] > median + 1)
            continue;
        const Vec e = ends[size_t(k)];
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
    // A ray ends halfway between its last black sample and its first
    // white one: on the dot's edge within a quarter step.
    radius = std::sqrt(c2);
    double sum = 0;
    for (int k = 0; k < kRays; ++k) {
        if (reach[size_t(k)] > median + 1)
            continue;
        const double d = std::hypot(ends[size_t(k)].x - cx, ends[size_t(k)].y - cy);
        sum += (d - radius) * (d - radius);
    }
    return std::sqrt(sum / used) <= kRoundness && radius >= kLeastRadius;
}

// The widest half stroke among the lines that end within the dot.
double widestLineEnding(VrDatabaseHandle* handle, double cx, double cy, double radius)
{
    double widest = 0;
    vrIterateBegin(handle, V_MASK_LINES | V_MASK_ARCS);
    while (V_record* r = vrIterateNext()) {
        if (!V_Is_extended(r) || r->snapMark == R2V_SNAP_REPLACED)
            continue;
        for (const auto& [x, y] :
             {std::pair{r->ext.startX, r->ext.startY}, std::pair{r->ext.endX, r->ext.endY}})
            if (std::hypot(x / kUnit - cx, y / kUnit - cy) <= radius)
                widest = std::max(widest, r->width / 10.0);
    }
    V_Iterate_end();
    return widest;
}

// Lines that end inside the dot and run towards its centre end there: a
// wire ending in a dot (a terminal) stopped at its edge.
void endLinesAtCentre(VrDatabaseHandle* handle, double cx, double cy, double radius)
{
    vrIterateBegin(handle, V_MASK_LINES);
    while (V_record* r = vrIterateNext()) {
        if (!V_Is_extended(r) || r->snapMark == R2V_SNAP_REPLACED)
            continue;
        const Vec a{r->ext.startX / kUnit, r->ext.startY / kUnit};
        const Vec b{r->ext.endX / kUnit, r->ext.endY / kUnit};
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length <= radius)
            continue;
        const double off = std::fabs((cx - a.x) * (b.y - a.y) - (cy - a.y) * (b.x - a.x)) / length;
        if (off > std::max(1.5, r->width / 10.0))
            continue;
        const auto x = int32_t(std::lround(cx * kUnit)), y = int32_t(std::lround(cy * kUnit));
        if (std::hypot(a.x - cx, a.y - cy) < radius && std::hypot(b.x - cx, b.y - cy) >= radius)
            V_Set_start(r, x, y);
        else if (std::hypot(b.x - cx, b.y - cy) < radius &&
                 std::hypot(a.x - cx, a.y - cy) >= radius)
            V_Set_end(r, x, y);
    }
    V_Iterate_end();
}

} // namespace

int r2vReportDots(VrDatabaseHandle* handle, const R2vInk& picture)
{
    if (!handle || !handle->objects || !picture)
        return 0;
    std::vector<Vec> found;
    for (const Candidate& c : candidatesOf(handle)) {
        double cx, cy, radius;
        if (!measureDot(picture, c.centre, cx, cy, radius))
            continue;
        const double wires = widestLineEnding(handle, cx, cy, radius);
        if (radius < 1.5 * wires + 1)
            continue;
        const bool twice = std::any_of(found.begin(), found.end(), [&](Vec f) {
            return std::hypot(f.x - cx, f.y - cy) < radius;
        });
        if (twice)
            continue;
        found.push_back({cx, cy});
        endLinesAtCentre(handle, cx, cy, radius);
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
        const double pen = wires > 0 ? 2 * wires : radius / 2;
        circle->width = uint16_t(std::lround(std::min(pen, 13000.0) * 5));
        V_Link_record(circle);
        V_Set_current_object(saved);
    }
    return int(found.size());
}
