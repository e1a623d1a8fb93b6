#include "entities/group/draw_place_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace {

// The group's cull tolerance (group_draw.cpp).
constexpr double kTolerance = 1e-6;
// Beyond this no window reaches; boxes of entities without points sit at
// ±3.4e38 and are never drawn.
constexpr double kFar = 1e30;
constexpr int32_t kMaxSide = 4096;
// A place that would fill more cells is found for every window instead.
constexpr int64_t kMaxCellsPerPlace = 64;
// Places that may move before a build is asked for, however few the places.
constexpr size_t kMinMoved = 64;

bool Finite(const DBox& b)
{
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
           std::isfinite(b.maxY);
}

// The span of one axis that the cull test can let through: it draws when
// min − tol ≤ window max and window min ≤ max + tol, which for either
// order of min and max needs the window to meet [lo, hi].
void Span(double min, double max, double& lo, double& hi)
{
    lo = std::min(min, max) - kTolerance;
    hi = std::max(min, max) + kTolerance;
}

// One grid dimension: the cells along a side of `length` for cells of
// side `cell`.
int32_t Cells(double length, double cell)
{
    if (!(length > 0) || !(cell > 0))
        return 1;
    return static_cast<int32_t>(std::clamp(std::ceil(length / cell), 1.0, double(kMaxSide)));
}

int32_t Clamped(double c, int32_t n)
{
    if (!(c > 0))
        return 0;
    if (c >= n - 1)
        return n - 1;
    return static_cast<int32_t>(c);
}

} // namespace

int32_t DrawPlaceIndex::Column(double x) const
{
    return Clamped(std::floor((x - x0_) * perCellX_), columns_);
}

int32_t DrawPlaceIndex::Row(double y) const
{
    return Clamped(std::floor((y - y0_) * perCellY_), rows_);
}

void DrawPlaceIndex::Build()
{
    always_.clear();
    moved_ = 0;
    cellStart_.clear();
    cellPlaces_.clear();
    const uint32_t n = static_cast<uint32_t>(places_.size());

    // Sort the places: 0 never drawn, 1 always found, 2 on the grid.
    std::vector<uint8_t>& kind = kind_;
    kind.assign(n, 2);
    DBox bounds = DBox::Empty();
    uint32_t gridded = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const Place& p = places_[k];
        if (p.live || !Finite(p.box)) {
            kind[k] = 1;
            continue;
        }
        double lx, hx, ly, hy;
        Span(p.box.minX, p.box.maxX, lx, hx);
        Span(p.box.minY, p.box.maxY, ly, hy);
        if (lx > kFar || hx < -kFar || ly > kFar || hy < -kFar) {
            kind[k] = 0;
            continue;
        }
        bounds.Add(tagDVT2D{lx, ly});
        bounds.Add(tagDVT2D{hx, hy});
        ++gridded;
    }

    // About two places a cell, cells as square as the bounds allow.
    x0_ = gridded ? bounds.minX : 0;
    y0_ = gridded ? bounds.minY : 0;
    const double w = gridded ? bounds.maxX - bounds.minX : 0;
    const double h = gridded ? bounds.maxY - bounds.minY : 0;
    const double target = std::max(1.0, gridded / 2.0);
    const double cell = w > 0 && h > 0 ? std::sqrt(w * h / target) : std::max(w, h) / target;
    columns_ = Cells(w, cell);
    rows_ = Cells(h, cell);
    perCellX_ = w > 0 ? columns_ / w : 0;
    perCellY_ = h > 0 ? rows_ / h : 0;

    // Count, then place, each gridded place in its cells in draw order, so
    // every cell's list is ascending.
    cellStart_.assign(static_cast<size_t>(columns_) * rows_ + 1, 0);
    struct Range {
        int32_t c0, c1, r0, r1;
    };
    const auto rangeOf = [&](const DBox& b) {
        double lx, hx, ly, hy;
        Span(b.minX, b.maxX, lx, hx);
        Span(b.minY, b.maxY, ly, hy);
        return Range{Column(lx), Column(hx), Row(ly), Row(hy)};
    };
    for (uint32_t k = 0; k < n; ++k) {
        if (kind[k] != 2)
            continue;
        const Range r = rangeOf(places_[k].box);
        if (int64_t(r.c1 - r.c0 + 1) * (r.r1 - r.r0 + 1) > kMaxCellsPerPlace) {
            kind[k] = 1;
            continue;
        }
        for (int32_t row = r.r0; row <= r.r1; ++row)
            for (int32_t c = r.c0; c <= r.c1; ++c)
                ++cellStart_[static_cast<size_t>(row) * columns_ + c + 1];
    }
    for (size_t i = 1; i < cellStart_.size(); ++i)
        cellStart_[i] += cellStart_[i - 1];
    cellPlaces_.resize(cellStart_.back());
    std::vector<uint32_t>& fill = fill_;
    fill.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (uint32_t k = 0; k < n; ++k) {
        if (kind[k] == 1)
            always_.push_back(k);
        if (kind[k] != 2)
            continue;
        const Range r = rangeOf(places_[k].box);
        for (int32_t row = r.r0; row <= r.r1; ++row)
            for (int32_t c = r.c0; c <= r.c1; ++c)
                cellPlaces_[fill[static_cast<size_t>(row) * columns_ + c]++] = k;
    }
}

bool DrawPlaceIndex::Move(uint32_t k, const DBox& box)
{
    Place& p = places_[k];
    if (p.live)
        return true; // its box is asked each frame
    const auto at = std::lower_bound(always_.begin(), always_.end(), k);
    if (at == always_.end() || *at != k) {
        // A place found for every window costs each frame a box test.
        if (moved_ >= std::max<size_t>(kMinMoved, places_.size() / 256))
            return false;
        always_.insert(at, k);
        ++moved_;
    }
    p.box = box;
    return true;
}

bool DrawPlaceIndex::Find(const DBox& window, std::vector<uint32_t>& out) const
{
    out.clear();
    if (!Finite(window) || window.minX > window.maxX || window.minY > window.maxY ||
        window.minX < -kFar || window.maxX > kFar || window.minY < -kFar || window.maxY > kFar)
        return false;
    if (cellPlaces_.empty()) {
        out.insert(out.end(), always_.begin(), always_.end());
        return true;
    }
    const int32_t c0 = Column(window.minX), c1 = Column(window.maxX);
    const int32_t r0 = Row(window.minY), r1 = Row(window.maxY);
    const auto cells = [&](int32_t row) {
        const size_t first = static_cast<size_t>(row) * columns_;
        return std::pair(cellPlaces_.begin() + cellStart_[first + c0],
                         cellPlaces_.begin() + cellStart_[first + c1 + 1]);
    };
    size_t candidates = always_.size();
    for (int32_t row = r0; row <= r1; ++row) {
        const auto [from, to] = cells(row);
        candidates += static_cast<size_t>(to - from);
    }
    // A few places are sorted; a window over a good part of the drawing
    // (tens of thousands of places at a moderate zoom) marks them in a
    // bit per place instead, which orders them and drops those found in
    // two cells in one pass over the bits.
    if (candidates < places_.size() / 1024) {
        out.reserve(candidates);
        out.insert(out.end(), always_.begin(), always_.end());
        for (int32_t row = r0; row <= r1; ++row) {
            const auto [from, to] = cells(row);
            out.insert(out.end(), from, to);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return true;
    }
    std::vector<uint64_t>& seen = seen_;
    seen.assign((places_.size() + 63) / 64, 0);
    const auto mark = [&](uint32_t k) { seen[k / 64] |= uint64_t(1) << (k % 64); };
    for (const uint32_t k : always_)
        mark(k);
    for (int32_t row = r0; row <= r1; ++row) {
        const auto [from, to] = cells(row);
        std::for_each(from, to, mark);
    }
    out.reserve(candidates);
    for (size_t w = 0; w < seen.size(); ++w)
        for (uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
            out.push_back(
                static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
    return true;
}
