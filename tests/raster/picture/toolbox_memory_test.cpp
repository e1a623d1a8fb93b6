#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_memory.h"

#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

TEST(RastError, StoresTheCodeUntilClearedAndSuccessDoesNotClear)
{
    rastClearLastError();
    EXPECT_EQ(rastGetLastError(), 0);
    EXPECT_EQ(rastReportError(RAST_IMAGE_MISSING, "rastFreeImage"), 0);
    EXPECT_EQ(rastGetLastError(), 7);
    EXPECT_EQ(rastTestLastError(7), 1);
    EXPECT_EQ(rastTestLastError(1), 0);
    EXPECT_STREQ(rastLastErrorContext(), "rastFreeImage");
    EXPECT_EQ(rastErrorTrap(9, "x"), 9); // the trap only passes the code through
    EXPECT_EQ(rastGetLastError(), 7);
    rastClearLastError();
    EXPECT_EQ(rastGetLastError(), 0);
}

TEST(ToolboxHeap, NestedCommandsShareOneHeapThatEndsWithTheOutermost)
{
    EXPECT_EQ(ToolboxAlloc(16), nullptr); // no command, no heap
    ASSERT_EQ(ToolboxHeapBegin(), 1);
    HeapHandle outer = ToolboxHeapHandle();
    ASSERT_EQ(ToolboxHeapBegin(), 1);
    EXPECT_EQ(ToolboxHeapHandle(), outer);
    void* p = ToolboxCalloc(3, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 15), 0);
    ToolboxHeapEnd();
    EXPECT_EQ(ToolboxHeapHandle(), outer);
    EXPECT_NE(OGMMPoolAlloc(8), nullptr);
    ToolboxHeapEnd();
    EXPECT_EQ(ToolboxHeapHandle(), nullptr);
    EXPECT_EQ(OGMMPoolAlloc(8), nullptr); // the arena went with the command
}

TEST(ToolboxHeap, BeginFailsCleanlyWhenTheArenaCannotStart)
{
    rastClearLastError();
    heapFailNthAllocation(2); // the toolbox heap is made, the arena's heap is not
    EXPECT_EQ(ToolboxHeapBegin(), 0);
    heapFailNthAllocation(0);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    EXPECT_EQ(ToolboxHeapHandle(), nullptr);
    ASSERT_EQ(ToolboxHeapBegin(), 1); // and a later command starts normally
    ToolboxHeapEnd();
}

TEST_F(ToolboxTest, CallocRefusesProductsThatOverflow)
{
    EXPECT_EQ(ToolboxCalloc(uint64_t(1) << 33, uint64_t(1) << 33), nullptr);
    EXPECT_EQ(OGMMPoolCalloc(uint64_t(1) << 40, uint64_t(1) << 30), nullptr);
    EXPECT_EQ(OGMMHeapCalloc(uint64_t(1) << 40, uint64_t(1) << 30), nullptr);
}

TEST_F(ToolboxTest, CreatePrivateHeapReportsOutOfMemoryWithItsLabel)
{
    heapFailNthAllocation(1);
    EXPECT_EQ(CreatePrivateHeap(0, "SomeLabel"), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    EXPECT_STREQ(rastLastErrorContext(), "SomeLabel");
}

TEST_F(ToolboxTest, BlockPoolHandsOutSlotsInOrderAndReusesFreedItemsOnlyWhenFull)
{
    struct Case {
        int32_t size, perBlock;
    };
    for (Case c : {Case{128, 31}, Case{16, 255}, Case{40, 102}}) {
        BlockPool* pool = AllocBlockPool(c.size, "pool");
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->slotsPerBlock, c.perBlock);
        EXPECT_EQ(pool->nextSlot, c.perBlock); // first allocation takes a block
        auto* a = static_cast<char*>(BlockPoolAlloc(pool));
        auto* b = static_cast<char*>(BlockPoolAlloc(pool));
        EXPECT_EQ(a, BlockPoolFirstSlot(pool->firstBlock));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
        EXPECT_GE(a, static_cast<char*>(pool->firstBlock) + 8);
        EXPECT_EQ(b, a + c.size);
        BlockPoolFree(pool, a);
        std::set<void*> seen{b};
        for (int i = 2; i < c.perBlock; ++i) // fills the first block
            EXPECT_TRUE(seen.insert(BlockPoolAlloc(pool)).second);
        EXPECT_EQ(BlockPoolAlloc(pool), a); // the freed item before a new block
        void* fresh = BlockPoolAlloc(pool);
        EXPECT_NE(pool->firstBlock, pool->currentBlock);
        EXPECT_EQ(fresh, BlockPoolFirstSlot(pool->currentBlock));
        FreeBlockPool(pool); // the sanitizer checks that nothing leaks
    }
}

TEST_F(ToolboxTest, SmallItemsAreNotReusedAndPoolsWithoutHeapUseTheToolboxHeap)
{
    BlockPool pool;
    InitBlockPool(&pool, 8);
    void* a = BlockPoolAlloc(&pool);
    ASSERT_NE(a, nullptr);
    BlockPoolFree(&pool, a);
    EXPECT_EQ(pool.freeList, nullptr);
    const size_t before = heapBlockCount(ToolboxHeapHandle());
    for (int i = 0; i < 600; ++i)
        ASSERT_NE(BlockPoolAlloc(&pool), nullptr);
    EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), before + 1); // 511 per block, 601 items
    ResetBlockPool(&pool);
    EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), before - 1);
    EXPECT_EQ(pool.firstBlock, nullptr);
}

TEST_F(ToolboxTest, BlockPoolFailureReturnsNullAndLeavesThePoolUsable)
{
    BlockPool* pool = AllocBlockPool(128, "pool");
    heapFailNthAllocation(1);
    EXPECT_EQ(BlockPoolAlloc(pool), nullptr);
    EXPECT_NE(BlockPoolAlloc(pool), nullptr);
    FreeBlockPool(pool);
}

TEST_F(ToolboxTest, ReservedItemsAreServedWithoutTheHeapAndUnusedBlocksGoBack)
{
    // Blocks an earlier picture kept for reuse would be promised instead of
    // made, and the counts below are of blocks made.
    heapReleaseReusedBlocks();
    BlockPool* pool = AllocBlockPool(128, "pool");
    void* a = BlockPoolAlloc(pool); // a block with 30 slots left
    BlockPoolFree(pool, a);         // and one freed item
    const size_t blocks = heapBlockCount(pool->heap);
    BlockPoolReservation r;
    ASSERT_EQ(BlockPoolReserve(pool, 31, &r), 1); // at hand already
    EXPECT_EQ(heapBlockCount(pool->heap), blocks);
    ASSERT_EQ(BlockPoolReserve(pool, 100, &r), 1); // 69 more: three blocks
    EXPECT_EQ(heapBlockCount(pool->heap), blocks + 3);
    heapFailEveryAllocationFrom(1);
    std::set<void*> items;
    for (int i = 0; i < 100; ++i) {
        void* item = BlockPoolAllocReserved(pool, &r);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_TRUE(items.insert(item).second);
    }
    heapFailNthAllocation(0);
    BlockPoolReleaseReserve(pool, &r);
    EXPECT_EQ(heapBlockCount(pool->heap), blocks + 3); // all three were used

    ASSERT_EQ(BlockPoolReserve(pool, 100, &r), 1);
    BlockPoolReleaseReserve(pool, &r); // unused blocks go back at once
    EXPECT_EQ(heapBlockCount(pool->heap), blocks + 3);

    heapFailNthAllocation(2); // the second of several blocks fails
    EXPECT_EQ(BlockPoolReserve(pool, 200, &r), 0);
    heapFailNthAllocation(0);
    EXPECT_EQ(heapBlockCount(pool->heap), blocks + 3);
    FreeBlockPool(pool);
}

TEST_F(ToolboxTest, OgmmChunksAreAlignedAndDisjoint)
{
    std::vector<std::pair<char*, size_t>> chunks;
    for (size_t n : {1u, 3u, 16u, 17u, 1000u, 5u, 200000u, 100000u}) {
        auto* p = static_cast<char*>(OGMMPoolAlloc(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
        std::memset(p, 0xAB, n);
        chunks.push_back({p, n});
    }
    for (size_t i = 0; i < chunks.size(); ++i)
        for (size_t j = i + 1; j < chunks.size(); ++j) {
            const bool apart = chunks[i].first + chunks[i].second <= chunks[j].first ||
                               chunks[j].first + chunks[j].second <= chunks[i].first;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    EXPECT_EQ(OGMMBlockCount(), 2u);
}

TEST_F(ToolboxTest, OgmmServesOversizedRequestsWithABlockOfTheirOwn)
{
    auto* small = static_cast<char*>(OGMMPoolAlloc(100));
    auto* big = static_cast<char*>(OGMMPoolAlloc(1000000));
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, 1000000); // the sanitizer catches an overrun
    auto* next = static_cast<char*>(OGMMPoolAlloc(100));
    EXPECT_EQ(next, small + 112); // the current block keeps serving
    EXPECT_EQ(OGMMBlockCount(), 2u);
    EXPECT_EQ(OGMMReleaseBlocks(0), 1);
    EXPECT_EQ(OGMMBlockCount(), 0u);
}

TEST_F(ToolboxTest, OgmmHalvesItsBlockWhenTheHeapRefusesAndRecovers)
{
    heapFailNthAllocation(1);
    void* p = OGMMPoolAlloc(1000); // 256,000 refused, 128,000 served
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(OGMMBlockCount(), 1u);
    heapFailEveryAllocationFrom(1);
    EXPECT_EQ(OGMMPoolAlloc(200000), nullptr); // cannot fit any halved block
    heapFailNthAllocation(0);
    EXPECT_NE(OGMMPoolAlloc(200000), nullptr); // the full size again
}

TEST_F(ToolboxTest, OgmmReleaseOnlyWithKeyZeroAndInitKeepsBlocks)
{
    ASSERT_NE(OGMMPoolAlloc(64), nullptr);
    EXPECT_EQ(QOV_initOGMMPool(), 1);
    EXPECT_EQ(OGMMBlockCount(), 1u);
    EXPECT_EQ(OGMMReleaseBlocks(3), 0);
    EXPECT_EQ(OGMMBlockCount(), 1u);
    EXPECT_EQ(OGMMPoolFree(nullptr), 1);
    void* h = OGMMHeapCalloc(4, 4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(OGMMHeapFree(h), 1);
    EXPECT_EQ(OGMMReleaseBlocks(0), 1);
    EXPECT_EQ(OGMMBlockCount(), 0u);
}

TEST_F(ToolboxTest, OgmmReleaseToMarkGivesBackWhatWasTakenSince)
{
    auto* kept = static_cast<char*>(OGMMPoolAlloc(100));
    ASSERT_NE(kept, nullptr);
    std::memset(kept, 0x5A, 100);
    for (int round = 0; round < 3; ++round) {
        const OGMMPoolMark mark = OGMMMarkPool();
        auto* first = static_cast<char*>(OGMMPoolAlloc(100));
        EXPECT_EQ(first, kept + 112); // the same bytes every round
        for (size_t n : {200000u, 200000u, 1000000u, 100u}) {
            auto* p = static_cast<char*>(OGMMPoolAlloc(n));
            ASSERT_NE(p, nullptr);
            std::memset(p, 1, n); // the sanitizer catches a block freed too early
        }
        EXPECT_EQ(OGMMBlockCount(), 3u); // the first 200,000 bytes still fit the first block
        OGMMReleaseToMark(mark);
        EXPECT_EQ(OGMMBlockCount(), 1u);
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(kept[i], 0x5A);
    // A mark from before a release is stale: releasing to it changes nothing.
    const OGMMPoolMark stale = OGMMMarkPool();
    EXPECT_EQ(OGMMReleaseBlocks(0), 1);
    auto* fresh = static_cast<char*>(OGMMPoolAlloc(100));
    ASSERT_NE(fresh, nullptr);
    OGMMReleaseToMark(stale);
    EXPECT_EQ(OGMMBlockCount(), 1u);
    EXPECT_NE(OGMMPoolAlloc(100), fresh);
}

// Work on the side chain is given back without touching what the main
// chain took meanwhile, interleaved with it, and the main chain goes on
// where it was; a release of the pool frees both chains.
TEST_F(ToolboxTest, OgmmSideChainIsReleasedApartFromTheMainChain)
{
    auto* before = static_cast<char*>(OGMMPoolAlloc(100));
    ASSERT_NE(before, nullptr);
    const OGMMPoolMark mainMark = OGMMMarkPool();
    OGMMSelectSideChain(true);
    const OGMMPoolMark sideMark = OGMMMarkPool();
    auto* side = static_cast<char*>(OGMMPoolAlloc(200000));
    ASSERT_NE(side, nullptr);
    std::memset(side, 2, 200000);
    EXPECT_EQ(OGMMBlockCount(), 2u);
    OGMMSelectSideChain(false);
    auto* made = static_cast<char*>(OGMMPoolAlloc(100));
    EXPECT_EQ(made, before + 112); // the main chain's block, where it was left
    std::memset(made, 0x5A, 100);
    for (size_t n : {200000u, 200000u}) {
        auto* p = static_cast<char*>(OGMMPoolAlloc(n));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, n);
    }
    EXPECT_EQ(OGMMBlockCount(), 3u); // the first 200,000 bytes still fit the main block
    OGMMSelectSideChain(true);
    OGMMReleaseToMark(sideMark);
    OGMMSelectSideChain(false);
    EXPECT_EQ(OGMMBlockCount(), 2u); // the side block alone went
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(made[i], 0x5A); // the sanitizer catches a main block freed
    OGMMReleaseToMark(mainMark);
    EXPECT_EQ(OGMMBlockCount(), 1u);
    OGMMSelectSideChain(true);
    ASSERT_NE(OGMMPoolAlloc(200000), nullptr);
    EXPECT_EQ(OGMMBlockCount(), 2u);
    EXPECT_EQ(OGMMReleaseBlocks(0), 1); // with the side chain selected
    EXPECT_EQ(OGMMBlockCount(), 0u);
    OGMMSelectSideChain(false); // after a release the main chain is selected already
    EXPECT_EQ(OGMMBlockCount(), 0u);
}

TEST(TileWords, FillAndCopy)
{
    uint32_t a[32], b[32];
    FillTileWords(a, -1);
    for (uint32_t w : a)
        EXPECT_EQ(w, 0xFFFFFFFFu);
    FillTileWords(b, 0);
    a[7] = 0x1234;
    CopyTileWords(a, b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

} // namespace
