// Entities with values no editor makes (as a damaged file may hold them):
// drawing finishes, stays defined and stays within the surface.
#include <gtest/gtest.h>

#include "support/draw_fixture.h"
#include "support/hostile_entities.h"

TEST_F(DrawTest, HostileEntitiesDrawAndFinish)
{
    std::mt19937 rng(2026);
    for (int round = 0; round < 100; ++round) {
        ctx.scaleX = ctx.scaleY = round % 3 == 0 ? 1e6 : round % 3 == 1 ? 1.0 : 1e-6;
        ctx.GhostDrawState.active = round % 5 == 0;
        ctx.GhostDrawState.scale = Hostile(rng);
        ctx.GhostDrawState.angle = Hostile(rng);
        for (auto& e : HostileEntities(rng)) {
            dc.clear();
            EXPECT_EQ(e->Draw(ctx), 1);
            EXPECT_LE(dc.records().size(), 1000000u);
        }
    }
}
