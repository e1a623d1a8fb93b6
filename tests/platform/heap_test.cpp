#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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
