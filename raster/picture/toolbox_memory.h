// Toolbox memory: the four allocators of the raster toolbox, each chosen for
// a lifetime.
//
//   Toolbox heap   short-lived working memory of one outermost raster command
//     ToolboxHeapBegin, ToolboxHeapEnd      lifetime hook around a command
//     ToolboxAlloc, ToolboxCalloc, ToolboxFree
//   Private heaps  one per long-lived object, freed in one step
//     CreatePrivateHeap, DestroyPrivateHeap
//   Block pools    fixed-size items carved from 4096-byte blocks
//     InitBlockPool, BlockPoolAlloc, BlockPoolFree, GrowBlockPool,
//     ResetBlockPool, AllocBlockPool, FreeBlockPool, BlockPoolReserve,
//     BlockPoolAllocReserved, BlockPoolReleaseReserve
//   OGMM pool      process-wide arena of large blocks, released as a whole
//     QOV_initOGMMPool, OGMMPoolAlloc, OGMMPoolCalloc, OGMMPoolFree,
//     OGMMHeapCalloc, OGMMHeapFree, OGMMReleaseBlocks, OGMMResetPool,
//     OGMMDestroyHeap, OGMMMarkPool, OGMMReleaseToMark
//   Tile words     FillTileWords, CopyTileWords, StreamTileWords,
//                  StreamedTileWordsDone
//
// The toolbox heap exists only between ToolboxHeapBegin and the matching
// ToolboxHeapEnd of the outermost raster command; nested commands share it
// through a depth counter. Outside a command ToolboxAlloc returns null.
//
// Block pool layout: a block starts with an 8-byte link to the next block of
// the chain; its floor(4088 / item size) slots follow from the first 64-byte
// boundary after the link, so that a 128-byte tile fills two cache lines
// rather than straddling three (the block is allocated 64 bytes longer to
// make room for the alignment). Freed blocks stay with the process for the
// next pool (heapReuseBlocksOf). A freed item holds the link to the next
// free item in its first 8 bytes. A freed item is reused only once the
// current block is full, so allocation stays a bump in the common case.
//
// The OGMM arena hands out 16-byte aligned chunks of 256,000-byte blocks.
// A request that does not fit a block gets a block of its own, linked into
// the same chain so that OGMMReleaseBlocks frees it with the rest.
// As OGMMPoolFree keeps nothing, a caller that repeats a piece of work
// (one object after another) marks the pool before it and releases back to
// the mark after it: everything taken since is given back at once, blocks
// and the used part of the block current at the mark alike.
//
// Nothing here is thread-safe: the toolbox runs on the one UI thread.
#pragma once

#include "platform/heap.h"

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Toolbox heap.
[[nodiscard]] int ToolboxHeapBegin();
void ToolboxHeapEnd();
HeapHandle ToolboxHeapHandle();
[[nodiscard]] void* ToolboxAlloc(uint64_t bytes);
[[nodiscard]] void* ToolboxCalloc(uint64_t count, uint64_t size);
void ToolboxFree(void* block);

// Private heaps.
[[nodiscard]] HeapHandle CreatePrivateHeap(int32_t initialSize, const char* context);
void DestroyPrivateHeap(HeapHandle heap);

// Block pools.
constexpr int32_t BLOCK_POOL_BLOCK_SIZE = 4096;
constexpr int32_t BLOCK_POOL_LINK_SIZE = 8;
constexpr int32_t BLOCK_POOL_SLOT_ALIGN = 64;
constexpr int32_t BLOCK_POOL_ALLOCATION = BLOCK_POOL_BLOCK_SIZE + BLOCK_POOL_SLOT_ALIGN;

struct BlockPool {
    HeapHandle heap;    // holds the blocks; null = the toolbox heap
    void* firstBlock;   // head of the block chain
    void* currentBlock; // last block of the chain, the one being filled
    int32_t nextSlot;   // next slot of the current block not handed out
    int32_t slotsPerBlock;
    int32_t itemSize;
    void* freeList;      // items given back
    int32_t freeCount;   // items on the free list
    uint64_t blockCount; // blocks in the chain, each BLOCK_POOL_ALLOCATION bytes
};

int InitBlockPool(BlockPool* pool, int32_t itemSize);
[[nodiscard]] void* BlockPoolAlloc(BlockPool* pool);
void BlockPoolFree(BlockPool* pool, void* item);
[[nodiscard]] void* GrowBlockPool(BlockPool* pool);
void ResetBlockPool(BlockPool* pool);
[[nodiscard]] BlockPool* AllocBlockPool(int32_t itemSize, const char* context);
void FreeBlockPool(BlockPool* pool);
inline char* BlockPoolFirstSlot(void* block)
{
    const auto at = reinterpret_cast<uintptr_t>(block) + BLOCK_POOL_LINK_SIZE;
    return reinterpret_cast<char*>((at + BLOCK_POOL_SLOT_ALIGN - 1) &
                                   ~uintptr_t(BLOCK_POOL_SLOT_ALIGN - 1));
}

// Reservation: an operation that must not fail halfway first makes sure
// that its next `count` allocations will succeed. The items already at hand
// (the current block's slots and the free list) count; the blocks still
// missing are promised by the pool's heap from the freed blocks it keeps,
// or else taken from it at once and kept aside until the pool needs them.
struct BlockPoolReservation {
    void* spareBlocks;       // blocks taken in advance, chained through their link
    void* lastSpare;         // the last of them: blocks are used in the order taken
    uint64_t promisedBlocks; // blocks the heap promised, not yet taken
};
[[nodiscard]] int BlockPoolReserve(BlockPool* pool, uint64_t count, BlockPoolReservation* reserve);
[[nodiscard]] void* BlockPoolAllocReserved(BlockPool* pool, BlockPoolReservation* reserve);
// BlockPoolAllocReserved with its common case inline (the next slot of the
// current block), for loops that take an item per step.
[[nodiscard]] inline void* BlockPoolTakeReserved(BlockPool* pool, BlockPoolReservation* reserve)
{
    if (pool->nextSlot < pool->slotsPerBlock)
        return BlockPoolFirstSlot(pool->currentBlock) +
               static_cast<size_t>(pool->nextSlot++) * static_cast<size_t>(pool->itemSize);
    return BlockPoolAllocReserved(pool, reserve);
}
void BlockPoolReleaseReserve(BlockPool* pool, BlockPoolReservation* reserve);

// Tile words: a tile is 32 words of 32 bits.
inline void FillTileWords(uint32_t* tile, int32_t value)
{
    // Unrolled: as a loop its counting cost more than its stores.
#pragma GCC unroll 32
    for (int k = 0; k < 32; ++k)
        tile[k] = static_cast<uint32_t>(value);
}

inline void CopyTileWords(const uint32_t* source, uint32_t* target)
{
    __builtin_memcpy(target, source, 32 * sizeof(uint32_t));
}

// A tile copy written around the cache (non-temporal stores of whole
// lines), for copies too large to stay in it. StreamedTileWordsDone orders
// the streamed stores before the stores that follow it.
inline void StreamTileWords(const uint32_t* source, uint32_t* target)
{
#if defined(__SSE2__)
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + 4 * i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i)));
#else
    CopyTileWords(source, target);
#endif
}

inline void StreamedTileWordsDone()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// OGMM pool.
constexpr uint32_t OGMM_BLOCK_SIZE = 256000;

[[nodiscard]] int QOV_initOGMMPool();
[[nodiscard]] void* OGMMPoolAlloc(uint64_t bytes);
[[nodiscard]] void* OGMMPoolCalloc(uint64_t count, uint64_t size);
int OGMMPoolFree(void* block);
[[nodiscard]] void* OGMMHeapCalloc(uint64_t count, uint64_t size);
int OGMMHeapFree(void* block);
int OGMMReleaseBlocks(int32_t key);
void OGMMResetPool();
void OGMMDestroyHeap();
uint32_t OGMMBlockCount(); // of both chains
// The pool keeps a second chain of blocks in the same heap, for work
// memory that is done with before what is made beside it: while the side
// chain is selected, allocations, marks and releases to a mark concern it.
// A release of the pool frees both.
void OGMMSelectSideChain(bool side);

struct OGMMPoolMark {
    void* chain;      // newest block at the mark
    char* position;   // next free byte of the current block
    char* end;        // end of the current block
    uint32_t blocks;  // block count at the mark
    uint64_t release; // OGMMReleaseBlocks, OGMMResetPool or OGMMDestroyHeap calls so far
};
OGMMPoolMark OGMMMarkPool();
// Frees every block taken since the mark and makes the rest of the block
// current at the mark free again. A mark from before a release, reset or
// destruction of the pool is stale and ignored.
void OGMMReleaseToMark(const OGMMPoolMark& mark);
