// The tidying's grid of segments by the cells they pass, and its ends by
// their stroke's half width, checked against plain models: the distance
// from each question's point to every segment, to every end.

#include "r2vtool/r2v_tidy_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using r2v::Vec;
using r2v::tidy::EndsByHalf;
using r2v::tidy::Grid;
using r2v::tidy::kCell;

struct Segment {
    Vec a, b;
};

double distanceTo(Vec p, const Segment& s)
{
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

// Long slanting segments, short ones, level and upright ones and points,
// some outside the grid's table; questions at random points and radii.
// Every segment within the radius is found, and none found lies further
// than the margin and the diagonals of a cell each side beyond it.
TEST(R2vTidyGrid, SegmentsAlongTheirCellsMatchPlainDistances)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-40, 840);
    std::uniform_real_distribution<double> offset(-30, 30);
    std::uniform_int_distribution<int> kind(0, 4);
    std::vector<Segment> segments;
    for (int i = 0; i < 400; ++i) {
        const Vec a{coordinate(random), coordinate(random)};
        switch (kind(random)) {
        case 0: segments.push_back({a, {coordinate(random), coordinate(random)}}); break;
        case 1: segments.push_back({a, {a.x + offset(random), a.y + offset(random)}}); break;
        case 2: segments.push_back({a, {coordinate(random), a.y}}); break;
        case 3: segments.push_back({a, {a.x, coordinate(random)}}); break;
        default: segments.push_back({a, a}); break;
        }
    }
    const double margin = 1;
    Grid grid;
    grid.cover(0, 0, 800 / int64_t(kCell), 800 / int64_t(kCell)); // some cells beyond it
    for (size_t i = 0; i < segments.size(); ++i)
        grid.addAlong(segments[i].a, segments[i].b, margin, int32_t(i));

    std::uniform_real_distribution<double> radius(0, 12);
    int found = 0;
    for (int q = 0; q < 3000; ++q) {
        const Vec p{coordinate(random), coordinate(random)};
        const double r = radius(random);
        std::set<int32_t> near;
        grid.near(p, r, [&](int32_t i) { near.insert(i); });
        for (size_t i = 0; i < segments.size(); ++i) {
            const double d = distanceTo(p, segments[i]);
            if (d <= r) {
                EXPECT_TRUE(near.count(int32_t(i)))
                    << "segment " << i << " at " << d << " of (" << p.x << ", " << p.y << ")";
            } else if (d > r + margin + 2 * std::sqrt(2.0) * kCell) {
                EXPECT_FALSE(near.count(int32_t(i))) << "segment " << i << " at " << d;
            }
        }
        found += int(near.size());
    }
    EXPECT_GT(found, 3000); // the questions met segments
}

// The cell of a point alone holds every segment within the margin it was
// filed with, for margins from none to a cell: the spur removal asks the
// cell of a spur's end for the lines whose strokes could hold it.
TEST(R2vTidyGrid, CellOfAPointHoldsEverySegmentWithinTheMargin)
{
    for (const double margin : {0.0, 1.5, 5.6, 9.0, double(kCell)}) {
        SCOPED_TRACE(margin);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> coordinate(-40, 840);
        std::uniform_real_distribution<double> offset(-30, 30);
        std::vector<Segment> segments;
        for (int i = 0; i < 300; ++i) {
            const Vec a{coordinate(random), coordinate(random)};
            segments.push_back(i % 3 == 0
                                   ? Segment{a, {coordinate(random), coordinate(random)}}
                                   : Segment{a, {a.x + offset(random), a.y + offset(random)}});
        }
        Grid grid;
        grid.cover(0, 0, 800 / int64_t(kCell), 800 / int64_t(kCell));
        for (size_t i = 0; i < segments.size(); ++i)
            grid.addAlong(segments[i].a, segments[i].b, margin, int32_t(i));
        int within = 0;
        for (int q = 0; q < 3000; ++q) {
            const Vec p{coordinate(random), coordinate(random)};
            std::set<int32_t> held;
            grid.near(p, 0, [&](int32_t i) { held.insert(i); });
            for (size_t i = 0; i < segments.size(); ++i) {
                if (distanceTo(p, segments[i]) > margin)
                    continue;
                ++within;
                EXPECT_TRUE(held.count(int32_t(i)))
                    << "segment " << i << " of (" << p.x << ", " << p.y << ")";
            }
        }
        if (margin > 0)
            EXPECT_GT(within, 100); // the questions met segments
    }
}

// Ends of halves from the thinnest to twice the widest tier's bound, some
// on the bounds and some outside the table, filed, moved, widened and
// dropped at random between questions of random halves and caps. Each end
// within the reach of the wider half (capped) of where it stands now is
// answered once, at that point, and no other.
TEST(R2vTidyGrid, EndsByHalfMatchAPlainSearchOverAllEnds)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-40, 440);
    std::uniform_real_distribution<double> step(-12, 12);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto reach = [](double half) { return 6 * half + 3; };
    const double bounds[] = {1.5, 2.5, 4};
    const auto anyHalf = [&] {
        const double u = unit(random);
        if (u < 0.6)
            return 1.0;
        if (u < 0.7)
            return bounds[size_t(unit(random) * 3)];
        return 0.5 + unit(random) * 7.5;
    };
    struct End {
        Vec p;
        double half;
    };
    std::map<int32_t, End> live; // the model
    EndsByHalf ends;
    ends.cover(0, 0, 400 / int64_t(kCell), 400 / int64_t(kCell));
    const auto file = [&](int32_t id, Vec p, double half) {
        ends.file(id, p, half);
        live[id] = {p, half};
    };
    for (int32_t id = 0; id < 600; ++id)
        file(id, {coordinate(random), coordinate(random)}, anyHalf());

    int answered = 0;
    for (int q = 0; q < 4000; ++q) {
        // A change between questions: an end moved, widened or dropped,
        // or one filed anew.
        const auto changed = int32_t(unit(random) * 640);
        const double change = unit(random);
        const auto it = live.find(changed);
        if (change < 0.1) {
            ends.drop(changed);
            live.erase(changed);
        } else if (it != live.end() && change < 0.4) {
            file(changed, {it->second.p.x + step(random), it->second.p.y + step(random)},
                 change < 0.25 ? it->second.half : std::max(it->second.half, anyHalf()));
        } else if (it == live.end() && change < 0.5) {
            file(changed, {coordinate(random), coordinate(random)}, anyHalf());
        }

        const Vec at{coordinate(random), coordinate(random)};
        const double half = anyHalf(), most = unit(random) < 0.3 ? anyHalf() : 100;
        std::map<int32_t, int> times;
        ends.near(at, half, most, reach, [&](int32_t id, Vec p) {
            ++times[id];
            const auto found = live.find(id);
            ASSERT_NE(found, live.end()) << "end " << id << " was dropped";
            EXPECT_EQ(p.x, found->second.p.x);
            EXPECT_EQ(p.y, found->second.p.y);
        });
        for (const auto& [id, end] : live) {
            const double d = std::hypot(end.p.x - at.x, end.p.y - at.y);
            const double r = reach(std::min(most, std::max(half, end.half)));
            const int want = d <= r ? 1 : 0;
            EXPECT_EQ(times.count(id) ? times[id] : 0, want)
                << "end " << id << " at " << d << ", reach " << r;
        }
        answered += int(times.size());
    }
    EXPECT_GT(answered, 4000); // the questions met ends
}

} // namespace
