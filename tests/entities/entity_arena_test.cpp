// Entities made while an arena lives: placed in its slabs, still owned and
// deleted one by one, in any order and on any thread, and the slabs given
// back once the arena has ended and their last entity is gone.
#include "entities/entity_arena.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "entities/circle.h"
#include "entities/factory.h"
#include "entities/line.h"
#include "entities/polyline.h"

namespace {

std::unique_ptr<CKRsVt> lineTo(double x)
{
    auto line = std::make_unique<CKRVLine>();
    line->end = {x, -x};
    line->width = x / 8;
    return line;
}

double endX(const CKRsVt& e)
{
    return static_cast<const CKRVLine&>(e).end.x;
}

} // namespace

TEST(EntityArena, EntitiesOutliveTheArenaAndAreDeletedOneByOne)
{
    ASSERT_EQ(EntityArena::SlabCount(), 0u);
    std::vector<std::unique_ptr<CKRsVt>> made;
    std::unique_ptr<CKRsVt> outside = lineTo(-1);
    {
        EntityArena arena;
        for (int i = 0; i < 200000; ++i) // more than one slab holds
            made.push_back(lineTo(i));
        std::unique_ptr<CKRsVt> nothrow(new (std::nothrow) CKRVCircle);
        ASSERT_NE(nothrow, nullptr);
        auto poly = std::make_unique<CKRVPolyLine>();
        poly->vertices.assign(50, tagDVT2D{1, 2});
        made.push_back(std::move(poly));
        EXPECT_GE(EntityArena::SlabCount(), 2u);
    }
    made.push_back(lineTo(200001)); // after the arena: a heap block
    const size_t slabs = EntityArena::SlabCount();
    outside.reset();
    // Every other one first, then the rest from the end.
    for (size_t i = 0; i < made.size(); i += 2)
        made[i].reset();
    for (size_t i = 1; i < made.size(); i += 2) {
        if (made[i]->GetType() == kTypeLine) {
            EXPECT_EQ(endX(*made[i]), double(i)) << i;
        }
    }
    EXPECT_EQ(EntityArena::SlabCount(), slabs);
    while (!made.empty())
        made.pop_back();
    EXPECT_EQ(EntityArena::SlabCount(), 0u);
}

TEST(EntityArena, ASlabStaysWhileItsArenaFillsIt)
{
    EntityArena arena;
    lineTo(1).reset();
    EXPECT_EQ(EntityArena::SlabCount(), 1u) << "the arena still fills it";
    std::unique_ptr<CKRsVt> kept = CreateEntityByType(kTypeLine);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(EntityArena::SlabCount(), 1u);
}

TEST(EntityArena, EntitiesAreDeletedOnAnyThread)
{
    std::vector<std::unique_ptr<CKRsVt>> made;
    {
        EntityArena arena;
        for (int i = 0; i < 20000; ++i)
            made.push_back(lineTo(i));
    }
    std::vector<std::unique_ptr<CKRsVt>> half(std::make_move_iterator(made.begin() + 10000),
                                              std::make_move_iterator(made.end()));
    made.resize(10000);
    std::thread other([&] { half.clear(); });
    made.clear();
    other.join();
    EXPECT_EQ(EntityArena::SlabCount(), 0u);
}

TEST(EntityArena, ArenasNestAndServeTheirThreadOnly)
{
    std::unique_ptr<CKRsVt> fromOtherThread;
    {
        EntityArena outer;
        {
            EntityArena inner;
            (void)lineTo(2);
        }
        std::thread other([&] { fromOtherThread = lineTo(3); });
        other.join();
        EXPECT_EQ(EntityArena::SlabCount(), 0u) << "the inner arena's slab went with it";
        std::unique_ptr<CKRsVt> here = lineTo(4);
        EXPECT_EQ(EntityArena::SlabCount(), 1u);
    }
    EXPECT_EQ(EntityArena::SlabCount(), 0u);
    ASSERT_NE(fromOtherThread, nullptr);
    EXPECT_EQ(endX(*fromOtherThread), 3);
}
