#include "platform/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct HeapTest : ::testing::Test {
    void TearDown() override { heapFailNthAllocation(0); }
};

TEST_F(HeapTest, BlocksAreAlignedZeroedOnRequestAndCounted)
{
    HeapHandle h = heapCreate(0);
    ASSERT_NE(h, nullptr);
    for (size_t n : {1u, 7u, 16u, 100u, 4096u}) {
        auto* p = static_cast<unsigned char*>(heapAllocZeroed(h, n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(heapBlockSize(p), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(p[i], 0) << "byte " << i << " of " << n;
    }
    EXPECT_EQ(heapBlockCount(h), 5u);
    heapDestroy(h); // frees all five; the sanitizer reports any leak
}

// A cleared block where a written one of the same size was just freed
// (the C library hands the same memory back), small and as large as a
// picture's directory.
TEST_F(HeapTest, ClearedBlockIsZeroWhereAWrittenOneWasFreed)
{
    HeapHandle h = heapCreate(0);
    for (size_t n : {48u, 4096u, 250'000u, 3u << 20}) {
        void* dirty = heapAlloc(h, n);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xA5, n);
        heapFree(h, dirty);
        auto* p = static_cast<unsigned char*>(heapAllocZeroed(h, n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(std::count(p, p + n, 0), std::ptrdiff_t(n)) << n << " bytes";
        heapFree(h, p);
    }
    heapDestroy(h);
}

TEST_F(HeapTest, FreeUnlinksOneBlockAnywhereInTheList)
{
    HeapHandle h = heapCreate(0);
    void* a = heapAlloc(h, 8);
    void* b = heapAlloc(h, 8);
    void* c = heapAlloc(h, 8);
    heapFree(h, b);
    heapFree(h, c);
    EXPECT_EQ(heapBlockCount(h), 1u);
    heapFree(h, a);
    EXPECT_EQ(heapBlockCount(h), 0u);
    heapFree(h, nullptr);
    heapDestroy(h);
    heapDestroy(nullptr);
}

TEST_F(HeapTest, ReAllocKeepsContentsAndOldBlockSurvivesFailure)
{
    HeapHandle h = heapCreate(0);
    auto* p = static_cast<char*>(heapAlloc(h, 6));
    std::memcpy(p, "hello", 6);
    p = static_cast<char*>(heapReAlloc(h, p, 1000));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "hello");

    heapFailNthAllocation(1);
    EXPECT_EQ(heapReAlloc(h, p, 5000), nullptr);
    EXPECT_STREQ(p, "hello");
    EXPECT_EQ(heapBlockCount(h), 1u);
    heapDestroy(h);
}

TEST_F(HeapTest, FailureInjectionHitsExactlyTheNthRequest)
{
    HeapHandle h = heapCreate(0);
    heapFailNthAllocation(3);
    EXPECT_NE(heapAlloc(h, 4), nullptr);
    EXPECT_NE(heapAlloc(h, 4), nullptr);
    EXPECT_EQ(heapAlloc(h, 4), nullptr);
    EXPECT_NE(heapAlloc(h, 4), nullptr);
    EXPECT_EQ(heapBlockCount(h), 3u);

    heapFailEveryAllocationFrom(2);
    EXPECT_NE(heapAlloc(h, 4), nullptr);
    EXPECT_EQ(heapAlloc(h, 4), nullptr);
    EXPECT_EQ(heapCreate(0), nullptr);
    EXPECT_EQ(heapAllocZeroed(h, 4), nullptr);
    heapFailNthAllocation(0);
    EXPECT_NE(heapAlloc(h, 4), nullptr);
    heapDestroy(h);
}

TEST_F(HeapTest, AbsurdRequestsFailInsteadOfWrapping)
{
    HeapHandle h = heapCreate(0);
    EXPECT_EQ(heapAlloc(h, SIZE_MAX), nullptr);
    EXPECT_EQ(heapAlloc(h, SIZE_MAX - 8), nullptr);
    EXPECT_EQ(heapAlloc(nullptr, 8), nullptr);
    heapDestroy(h);
}

} // namespace

namespace {

// Freed blocks of the reused size go to the next request of that size, from
// any heap; others go back to the C library. What is kept never exceeds the
// blocks of that size held at once.
TEST_F(HeapTest, FreedBlocksOfTheReusedSizeServeTheNextRequests)
{
    constexpr size_t kSize = 4160;
    heapReuseBlocksOf(kSize);
    heapReleaseReusedBlocks();
    struct Step {
        size_t take;  // blocks of kSize taken from a fresh heap
        bool destroy; // given back by destroying the heap, else one by one
    };
    const Step steps[] = {{5, true}, {3, false}, {8, true}, {1, false}, {8, false}};
    size_t peak = 0;
    for (const Step& step : steps) {
        const size_t keptBefore = heapReusedBlockCount();
        HeapHandle h = heapCreate(0);
        std::vector<void*> blocks;
        for (size_t i = 0; i < step.take; ++i) {
            blocks.push_back(heapAllocZeroed(h, kSize));
            ASSERT_NE(blocks.back(), nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 16, 0u);
            EXPECT_EQ(heapBlockSize(blocks.back()), kSize);
            const auto* bytes = static_cast<const unsigned char*>(blocks.back());
            for (size_t k = 0; k < kSize; ++k)
                ASSERT_EQ(bytes[k], 0) << "byte " << k;
            std::memset(blocks.back(), 0xA5, kSize);
        }
        void* other = heapAlloc(h, kSize - 16);
        ASSERT_NE(other, nullptr);
        // Kept blocks were taken first.
        EXPECT_EQ(heapReusedBlockCount(), keptBefore - std::min(keptBefore, step.take));
        peak = std::max(peak, step.take);
        if (step.destroy) {
            heapDestroy(h);
        } else {
            for (void* b : blocks)
                heapFree(h, b);
            heapFree(h, other);
            EXPECT_EQ(heapBlockCount(h), 0u);
            heapDestroy(h);
        }
        EXPECT_EQ(heapReusedBlockCount(), std::max(keptBefore, step.take));
        EXPECT_LE(heapReusedBlockCount(), peak);
    }
    heapReleaseReusedBlocks();
    EXPECT_EQ(heapReusedBlockCount(), 0u);
    heapReuseBlocksOf(0);
}

// More kept blocks than the store of kept blocks first has room for: every
// block freed is kept, and each is taken again exactly once.
TEST_F(HeapTest, ThousandsOfKeptBlocksAreEachTakenOnce)
{
    constexpr size_t kSize = 48;
    constexpr size_t kCount = 5000;
    heapReuseBlocksOf(kSize);
    HeapHandle h = heapCreate(0);
    std::set<void*> freed;
    for (size_t i = 0; i < kCount; ++i)
        freed.insert(heapAlloc(h, kSize));
    ASSERT_EQ(freed.count(nullptr), 0u);
    heapDestroy(h);
    EXPECT_EQ(heapReusedBlockCount(), kCount);
    h = heapCreate(0);
    std::set<void*> taken;
    for (size_t i = 0; i < kCount; ++i)
        taken.insert(heapAlloc(h, kSize));
    EXPECT_EQ(taken, freed);
    EXPECT_EQ(heapReusedBlockCount(), 0u);
    heapDestroy(h);
    heapReleaseReusedBlocks();
    EXPECT_EQ(heapReusedBlockCount(), 0u);
    heapReuseBlocksOf(0);
}

TEST_F(HeapTest, KeptBlocksAreTakenAgainInReverseOrderAndFailuresStillInjected)
{
    constexpr size_t kSize = 256;
    heapReuseBlocksOf(kSize);
    HeapHandle h = heapCreate(0);
    void* a = heapAlloc(h, kSize);
    void* b = heapAlloc(h, kSize);
    heapFree(h, a);
    heapFree(h, b);
    EXPECT_EQ(heapReusedBlockCount(), 2u);
    heapFailNthAllocation(1);
    EXPECT_EQ(heapAlloc(h, kSize), nullptr); // a kept block does not bypass the injection
    EXPECT_EQ(heapReusedBlockCount(), 2u);
    EXPECT_EQ(heapAlloc(h, kSize), b);
    EXPECT_EQ(heapAlloc(h, kSize), a);
    EXPECT_EQ(heapBlockCount(h), 2u);
    // Naming another size gives back what was kept for the old one.
    heapDestroy(h);
    EXPECT_EQ(heapReusedBlockCount(), 2u);
    heapReuseBlocksOf(kSize * 2);
    EXPECT_EQ(heapReusedBlockCount(), 0u);
    heapReuseBlocksOf(0);
}

// A promise sets kept blocks aside: the promised requests succeed whatever
// failure is injected, the promise itself being the request that fails;
// more than is kept is refused and promises nothing.
TEST_F(HeapTest, PromisedBlocksAreTakenWithoutFailAndTheRestForgone)
{
    constexpr size_t kSize = 4160;
    heapReuseBlocksOf(kSize);
    HeapHandle h = heapCreate(0);
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(heapAlloc(h, kSize));
    for (void* b : blocks)
        heapFree(h, b);
    ASSERT_EQ(heapReusedBlockCount(), 4u);

    heapFailNthAllocation(1);
    EXPECT_EQ(heapPromiseReusedBlocks(5), 0); // not a request: the failure is still to come
    EXPECT_EQ(heapPromiseReusedBlocks(1), -1);
    ASSERT_EQ(heapPromiseReusedBlocks(2), 1);
    EXPECT_EQ(heapPromiseReusedBlocks(3), 0); // two of the four are set aside
    heapFailEveryAllocationFrom(1);
    void* first = heapAlloc(h, kSize);
    void* second = heapAlloc(h, kSize);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(heapAlloc(h, kSize), nullptr) << "only the promised requests pass";
    heapFailNthAllocation(0);
    EXPECT_EQ(heapReusedBlockCount(), 2u);

    ASSERT_EQ(heapPromiseReusedBlocks(2), 1);
    EXPECT_NE(heapAlloc(h, kSize), nullptr);
    heapForgoPromisedBlocks(1); // one taken, one given back
    heapFailNthAllocation(1);
    EXPECT_EQ(heapAlloc(h, kSize), nullptr) << "no promise is left";
    heapFailNthAllocation(0);
    EXPECT_EQ(heapPromiseReusedBlocks(1), 1);
    heapReleaseReusedBlocks(); // ends the promise with the blocks
    heapFailNthAllocation(1);
    EXPECT_EQ(heapAlloc(h, kSize), nullptr);
    heapFailNthAllocation(0);
    heapDestroy(h);
    heapReleaseReusedBlocks();
    heapReuseBlocksOf(0);
}

} // namespace

namespace {

bool allZero(const void* block, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(block);
    return std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; });
}

// A freed large block goes to the next request of exactly its size, from
// any heap, and is cleared when a zeroed block is asked for; smaller blocks
// and other sizes are not served from it, and failures are still injected.
TEST_F(HeapTest, FreedLargeBlocksServeTheNextRequestOfTheirSize)
{
    constexpr size_t kSize = kHeapLargeBlockBytes + 48;
    heapReleaseReusedBlocks();
    HeapHandle first = heapCreate(0);
    void* block = heapAllocZeroed(first, kSize);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, kSize);
    ASSERT_NE(heapAlloc(first, kHeapLargeBlockBytes - 16), nullptr);
    heapDestroy(first);
    EXPECT_EQ(heapKeptLargeBytes(), kSize); // the small one went back

    HeapHandle second = heapCreate(0);
    void* other = heapAlloc(second, kSize + 16);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, block);
    EXPECT_EQ(heapKeptLargeBytes(), kSize);
    heapFailNthAllocation(1);
    EXPECT_EQ(heapAllocZeroed(second, kSize), nullptr);
    EXPECT_EQ(heapKeptLargeBytes(), kSize);
    void* again = heapAllocZeroed(second, kSize);
    EXPECT_EQ(again, block);
    EXPECT_EQ(heapBlockSize(again), kSize);
    EXPECT_TRUE(allZero(again, kSize));
    EXPECT_EQ(heapKeptLargeBytes(), 0u);
    EXPECT_EQ(heapBlockCount(second), 2u);

    heapFree(second, again);
    EXPECT_EQ(heapKeptLargeBytes(), kSize);
    EXPECT_EQ(heapAlloc(second, kSize), block); // not zeroed: taken as it is
    heapDestroy(second);
    heapReleaseReusedBlocks();
    EXPECT_EQ(heapKeptLargeBytes(), 0u);
}

// What is kept stays within its bound: once five blocks of a quarter of it
// are freed, the oldest has gone back, and a block of more than half of it
// is never kept.
TEST_F(HeapTest, KeptLargeBlocksStayWithinTheirBoundOldestGivenBackFirst)
{
    constexpr size_t kQuarter = kHeapKeptLargeBytes / 4;
    heapReleaseReusedBlocks();
    HeapHandle h = heapCreate(0);
    std::vector<size_t> sizes;
    std::vector<void*> blocks;
    for (size_t k = 0; k < 5; ++k) {
        sizes.push_back(kQuarter - 16 * (k + 1));
        blocks.push_back(heapAlloc(h, sizes.back()));
        ASSERT_NE(blocks.back(), nullptr);
    }
    void* huge = heapAlloc(h, kHeapKeptLargeBytes / 2 + 16);
    ASSERT_NE(huge, nullptr);
    heapFree(h, huge);
    EXPECT_EQ(heapKeptLargeBytes(), 0u);
    for (void* b : blocks)
        heapFree(h, b);
    EXPECT_EQ(heapKeptLargeBytes(), sizes[1] + sizes[2] + sizes[3] + sizes[4]);
    void* oldest = heapAlloc(h, sizes[0]); // a fresh block: nothing kept changes
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(heapKeptLargeBytes(), sizes[1] + sizes[2] + sizes[3] + sizes[4]);
    EXPECT_EQ(heapAlloc(h, sizes[2]), blocks[2]);
    EXPECT_EQ(heapKeptLargeBytes(), sizes[1] + sizes[3] + sizes[4]);
    heapDestroy(h);
    EXPECT_LE(heapKeptLargeBytes(), kHeapKeptLargeBytes);
    heapReleaseReusedBlocks();
    EXPECT_EQ(heapKeptLargeBytes(), 0u);
}

} // namespace

namespace {

// Whether every page of [from, from + bytes) is resident.
bool resident(const void* from, size_t bytes)
{
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<uintptr_t>(from);
    const uintptr_t start = at & ~uintptr_t(page - 1);
    const size_t pages = (at + bytes - start + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (mincore(reinterpret_cast<void*>(start), pages * page, in.data()) != 0)
        return false;
    return std::all_of(in.begin(), in.end(), [](unsigned char c) { return (c & 1) != 0; });
}

void fill(void* block, size_t bytes, unsigned seed)
{
    auto* p = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(seed * 31 + i * 7 + 1);
}

bool holds(const void* block, size_t bytes, unsigned seed)
{
    const auto* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i] != static_cast<unsigned char>(seed * 31 + i * 7 + 1))
            return false;
    return true;
}

// Fresh blocks of the reused size (a picture's tiles) come with their pages
// filled in ahead, in one call for many blocks rather than a fault each,
// but never far ahead of what was taken: the pages of the next few blocks
// are resident before they are taken, those a megabyte on are not.
// Whether this system fills in pages on request (Linux 5.14 and later);
// before, the heap leaves them to fault in one by one.
bool systemFillsInPages()
{
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    const bool filled = madvise(p, page, MADV_POPULATE_WRITE) == 0;
    munmap(p, page);
    return filled;
}

TEST_F(HeapTest, FreshBlocksOfTheReusedSizeComeWithTheirPagesFilledInAhead)
{
    if (!systemFillsInPages())
        GTEST_SKIP() << "this system cannot fill in pages ahead";
    constexpr size_t kSize = 4160;
    heapReuseBlocksOf(kSize);
    heapReleaseReusedBlocks();
    HeapHandle h = heapCreate(0);
    auto* first = static_cast<char*>(heapAlloc(h, kSize));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(resident(first, kSize));
    EXPECT_TRUE(resident(first + kSize, 8 * kSize)) << "the next blocks' pages";
    std::vector<char*> more;
    for (int i = 0; i < 8; ++i)
        more.push_back(static_cast<char*>(heapAlloc(h, kSize)));
    for (char* b : more) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(resident(b, kSize));
    }
    unsigned char far = 1;
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t ahead = (reinterpret_cast<uintptr_t>(first) + (size_t(1) << 20)) & ~(page - 1);
    if (mincore(reinterpret_cast<void*>(ahead), page, &far) == 0)
        EXPECT_EQ(far & 1, 0) << "a megabyte ahead is not filled in";
    heapDestroy(h);
    heapReleaseReusedBlocks();
    heapReuseBlocksOf(0);
}

// Blocks of the reused size taken by the thousand (several chunks of them)
// are distinct, aligned and each holds what was written to it; freed ones
// are taken again; a release while others are in use gives back only what
// is free, the blocks in use keep every byte, and what is taken afterwards
// is zero where asked for. The address sanitizer checks every access.
TEST_F(HeapTest, ManyBlocksOfTheReusedSizeStayApartAcrossFreesAndReleases)
{
    constexpr size_t kSize = 4160;
    constexpr size_t kCount = 1500;
    heapReuseBlocksOf(kSize);
    heapReleaseReusedBlocks();
    HeapHandle held = heapCreate(0);
    HeapHandle freed = heapCreate(0);
    std::vector<char*> blocks(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        blocks[i] = static_cast<char*>(heapAlloc(i % 3 == 0 ? held : freed, kSize));
        ASSERT_NE(blocks[i], nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
        ASSERT_EQ(heapBlockSize(blocks[i]), kSize);
        fill(blocks[i], kSize, unsigned(i));
    }
    std::vector<char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < kCount; ++i)
        ASSERT_GE(sorted[i] - sorted[i - 1], std::ptrdiff_t(kSize)) << "blocks overlap";
    for (size_t i = 0; i < kCount; ++i)
        ASSERT_TRUE(holds(blocks[i], kSize, unsigned(i))) << "block " << i;

    heapDestroy(freed);
    EXPECT_EQ(heapReusedBlockCount(), kCount - (kCount + 2) / 3);
    heapReleaseReusedBlocks();
    EXPECT_EQ(heapReusedBlockCount(), 0u);
    for (size_t i = 0; i < kCount; i += 3)
        ASSERT_TRUE(holds(blocks[i], kSize, unsigned(i)))
            << "held block " << i << " after a release";

    // Taken again: the freed places first, then fresh ones, all apart from
    // the held blocks and zero on request.
    HeapHandle again = heapCreate(0);
    std::set<char*> taken;
    for (size_t i = 0; i < kCount; ++i) {
        auto* b = static_cast<char*>(heapAllocZeroed(again, kSize));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(allZero(b, kSize)) << "block " << i << " taken again";
        fill(b, kSize, unsigned(kCount + i));
        taken.insert(b);
    }
    for (size_t i = 0; i < kCount; i += 3) {
        EXPECT_EQ(taken.count(blocks[i]), 0u);
        ASSERT_TRUE(holds(blocks[i], kSize, unsigned(i))) << "held block " << i;
    }
    size_t reused = 0;
    for (size_t i = 0; i < kCount; ++i)
        reused += i % 3 != 0 && taken.count(blocks[i]) != 0;
    EXPECT_EQ(reused, kCount - (kCount + 2) / 3) << "every freed place is taken again first";
    heapDestroy(again);
    heapDestroy(held);
    heapReleaseReusedBlocks();
    EXPECT_EQ(heapReusedBlockCount(), 0u);
    heapReuseBlocksOf(0);
}

// Blocks of a size no longer the reused one are still freed safely, one by
// one, and the size named again is served afresh.
TEST_F(HeapTest, BlocksOfAFormerReusedSizeAreFreedAfterTheSizeChanges)
{
    heapReuseBlocksOf(4160);
    HeapHandle h = heapCreate(0);
    std::vector<void*> blocks;
    for (unsigned i = 0; i < 600; ++i) {
        blocks.push_back(heapAlloc(h, 4160));
        ASSERT_NE(blocks.back(), nullptr);
        fill(blocks.back(), 4160, i);
    }
    heapFree(h, blocks[0]);
    heapReuseBlocksOf(256);
    EXPECT_EQ(heapReusedBlockCount(), 0u);
    void* small = heapAlloc(h, 256);
    ASSERT_NE(small, nullptr);
    for (unsigned i = 1; i < blocks.size(); ++i) {
        ASSERT_TRUE(holds(blocks[i], 4160, i));
        heapFree(h, blocks[i]);
    }
    EXPECT_EQ(heapReusedBlockCount(), 0u) << "none of the former size is kept";
    heapFree(h, small);
    EXPECT_EQ(heapReusedBlockCount(), 1u);
    heapReuseBlocksOf(4160);
    void* fresh = heapAllocZeroed(h, 4160);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(allZero(fresh, 4160));
    heapDestroy(h);
    heapReleaseReusedBlocks();
    heapReuseBlocksOf(0);
}

} // namespace
