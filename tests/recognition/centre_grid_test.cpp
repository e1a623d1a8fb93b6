// The grid of box centres against a scan of every box: a look finds every
// component whose centre lies within the reach, in index order, once.
#include "recognition/centre_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Layout {
    const char* name;
    size_t count;
    double spread;     // centres within [-spread, spread] on both axes
    double largest;    // box sides up to this
    double emptyShare; // empty components among them
};

TEST(CentreGrid, FindsWhatAScanOfEveryBoxFinds)
{
    const Layout layouts[] = {
        {"small boxes on a page", 3000, 3000, 40, 0.0},
        {"sizes from specks to titles", 2000, 2000, 900, 0.1},
        {"spread wider than 1024 cells", 1500, 2e6, 10, 0.0},
        {"all about one point", 300, 0.5, 3, 0.2},
        {"one box", 1, 100, 20, 0.0},
        {"only empty ones", 50, 100, 20, 1.0},
    };
    std::mt19937 random(20261217);
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        std::uniform_real_distribution<double> at(-l.spread, l.spread), side(0, l.largest),
            share(0, 1);
        std::vector<TextComponentBox> boxes;
        for (size_t i = 0; i < l.count; ++i) {
            if (share(random) < l.emptyShare) {
                boxes.push_back({0, -1, 0, -1});
                continue;
            }
            const double x = std::round(at(random)), y = std::round(at(random));
            boxes.push_back({x, x + std::round(side(random)), y, y + std::round(side(random))});
        }
        const TextCentreGrid grid(boxes);
        std::uniform_real_distribution<double> reachOf(0, 3 * l.largest + 1);
        std::vector<size_t> near;
        for (int look = 0; look < 400; ++look) {
            const TextPoint c{at(random) * 1.2, at(random) * 1.2};
            const double reach = look % 50 == 0 ? 4 * l.spread : reachOf(random);
            grid.near(c, reach, near);
            ASSERT_TRUE(std::is_sorted(near.begin(), near.end()));
            ASSERT_EQ(std::adjacent_find(near.begin(), near.end()), near.end());
            for (const size_t i : near)
                ASSERT_LE(boxes[i].minX, boxes[i].maxX) << "an empty component filed";
            for (size_t i = 0; i < boxes.size(); ++i) {
                const TextComponentBox& b = boxes[i];
                if (b.maxX < b.minX)
                    continue;
                const TextPoint m = TextCentreGrid::centreOf(b);
                if (std::fabs(m.x - c.x) <= reach && std::fabs(m.y - c.y) <= reach)
                    ASSERT_TRUE(std::binary_search(near.begin(), near.end(), i))
                        << "box " << i << " at " << m.x << "," << m.y << " missed from " << c.x
                        << "," << c.y << " within " << reach;
            }
        }
    }
}

} // namespace
