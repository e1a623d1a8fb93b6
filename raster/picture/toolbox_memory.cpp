// Toolbox memory.
//
//   ToolboxHeapBegin, ToolboxHeapEnd, ToolboxHeapHandle, ToolboxAlloc,
//   ToolboxCalloc, ToolboxFree
//   CreatePrivateHeap, DestroyPrivateHeap
//   InitBlockPool, BlockPoolAlloc, BlockPoolFree, GrowBlockPool,
//   ResetBlockPool, AllocBlockPool, FreeBlockPool, BlockPoolReserve,
//   BlockPoolAllocReserved, BlockPoolReleaseReserve
//   (FillTileWords and CopyTileWords are inline in the header)
//   QOV_initOGMMPool, OGMMPoolAlloc, OGMMPoolCalloc, OGMMPoolFree,
//   OGMMHeapCalloc, OGMMHeapFree, OGMMReleaseBlocks, OGMMResetPool,
//   OGMMDestroyHeap, OGMMBlockCount, OGMMSelectSideChain, OGMMMarkPool,
//   OGMMReleaseToMark
//
// Every size product is formed in 64 bits and checked, so a count times a
// size that does not fit is refused rather than wrapped to a small block.
#include "raster/picture/toolbox_memory.h"

#include "raster/picture/rast_error.h"

#include <algorithm>
#include <cstring>

namespace {

HeapHandle gToolboxHeap = nullptr;
int gToolboxDepth = 0;

// Reads and writes the 8-byte link at the start of a block or free item.
void* linkOf(const void* p)
{
    void* next;
    std::memcpy(&next, p, sizeof next);
    return next;
}

void setLink(void* p, void* next)
{
    std::memcpy(p, &next, sizeof next);
}

} // namespace

// ---------------------------------------------------------------------------
// Toolbox heap

int ToolboxHeapBegin()
{
    if (gToolboxDepth > 0) {
        ++gToolboxDepth;
        return 1;
    }
    gToolboxHeap = CreatePrivateHeap(0, "ToolboxHeap");
    if (!gToolboxHeap)
        return 0;
    if (!QOV_initOGMMPool()) {
        DestroyPrivateHeap(gToolboxHeap);
        gToolboxHeap = nullptr;
        return 0;
    }
    gToolboxDepth = 1;
    return 1;
}

void ToolboxHeapEnd()
{
    if (gToolboxDepth <= 0)
        return;
    if (--gToolboxDepth > 0)
        return;
    DestroyPrivateHeap(gToolboxHeap);
    gToolboxHeap = nullptr;
    OGMMDestroyHeap();
}

HeapHandle ToolboxHeapHandle()
{
    return gToolboxHeap;
}

void* ToolboxAlloc(uint64_t bytes)
{
    if (!gToolboxHeap || bytes > SIZE_MAX)
        return nullptr;
    return heapAlloc(gToolboxHeap, static_cast<size_t>(bytes));
}

void* ToolboxCalloc(uint64_t count, uint64_t size)
{
    uint64_t bytes;
    if (!gToolboxHeap || __builtin_mul_overflow(count, size, &bytes) || bytes > SIZE_MAX)
        return nullptr;
    return heapAllocZeroed(gToolboxHeap, static_cast<size_t>(bytes));
}

void ToolboxFree(void* block)
{
    if (gToolboxHeap && block)
        heapFree(gToolboxHeap, block);
}

// ---------------------------------------------------------------------------
// Private heaps

HeapHandle CreatePrivateHeap(int32_t initialSize, const char* context)
{
    HeapHandle heap = heapCreate(initialSize > 0 ? static_cast<size_t>(initialSize) : 0);
    if (!heap)
        rastReportError(RAST_OUT_OF_MEMORY, context);
    return heap;
}

void DestroyPrivateHeap(HeapHandle heap)
{
    heapDestroy(heap);
}

// ---------------------------------------------------------------------------
// Block pools

int InitBlockPool(BlockPool* pool, int32_t itemSize)
{
    // Pool blocks are freed and taken again by the thousand (a picture's
    // tiles): kept for reuse, they need not be faulted in anew each time.
    heapReuseBlocksOf(BLOCK_POOL_ALLOCATION);
    pool->heap = nullptr;
    pool->firstBlock = nullptr;
    pool->currentBlock = nullptr;
    pool->freeList = nullptr;
    pool->freeCount = 0;
    pool->blockCount = 0;
    pool->itemSize = itemSize;
    pool->slotsPerBlock =
        itemSize > 0 ? (BLOCK_POOL_BLOCK_SIZE - BLOCK_POOL_LINK_SIZE) / itemSize : 0;
    pool->nextSlot = pool->slotsPerBlock; // the first allocation takes a new block
    return 1;
}

namespace {

void* newPoolBlock(const BlockPool* pool)
{
    return pool->heap ? heapAlloc(pool->heap, BLOCK_POOL_ALLOCATION)
                      : ToolboxAlloc(BLOCK_POOL_ALLOCATION);
}

void freePoolBlock(const BlockPool* pool, void* block)
{
    if (pool->heap)
        heapFree(pool->heap, block);
    else
        ToolboxFree(block);
}

// Appends a block to the chain and makes it the current block.
void linkPoolBlock(BlockPool* pool, void* block)
{
    setLink(block, nullptr);
    if (pool->currentBlock)
        setLink(pool->currentBlock, block);
    else
        pool->firstBlock = block;
    pool->currentBlock = block;
    ++pool->blockCount;
}

// Steps 1 and 2 of an allocation: a slot of the current block, else a freed
// item; null when both are used up.
inline void* takeAtHand(BlockPool* pool)
{
    if (pool->nextSlot < pool->slotsPerBlock) {
        char* slot = BlockPoolFirstSlot(pool->currentBlock) +
                     static_cast<size_t>(pool->nextSlot) * pool->itemSize;
        ++pool->nextSlot;
        return slot;
    }
    if (pool->freeList) {
        void* item = pool->freeList;
        pool->freeList = linkOf(item);
        --pool->freeCount;
        return item;
    }
    return nullptr;
}

} // namespace

void* GrowBlockPool(BlockPool* pool)
{
    void* block = newPoolBlock(pool);
    if (block)
        linkPoolBlock(pool, block);
    return block;
}

void* BlockPoolAlloc(BlockPool* pool)
{
    if (void* item = takeAtHand(pool))
        return item;
    if (pool->slotsPerBlock <= 0)
        return nullptr; // items too large for a block are not supported
    void* block = GrowBlockPool(pool);
    if (!block)
        return nullptr;
    pool->nextSlot = 1;
    return BlockPoolFirstSlot(block);
}

void BlockPoolFree(BlockPool* pool, void* item)
{
    // Items of 8 bytes or less are only reclaimed by a reset, as the pools
    // of such items are short-lived and cleared as a whole.
    if (!item || pool->itemSize <= 8)
        return;
    setLink(item, pool->freeList);
    pool->freeList = item;
    ++pool->freeCount;
}

int BlockPoolReserve(BlockPool* pool, uint64_t count, BlockPoolReservation* reserve)
{
    reserve->spareBlocks = nullptr;
    reserve->lastSpare = nullptr;
    reserve->promisedBlocks = 0;
    const uint64_t atHand = uint64_t(pool->slotsPerBlock - pool->nextSlot) +
                            (pool->itemSize > 8 ? uint64_t(pool->freeCount) : 0);
    if (count <= atHand)
        return 1;
    if (pool->slotsPerBlock <= 0)
        return 0;
    const uint64_t slots = uint64_t(pool->slotsPerBlock);
    const uint64_t blocks = (count - atHand + slots - 1) / slots;
    if (pool->heap && blocks <= SIZE_MAX) {
        const int promised = heapPromiseReusedBlocks(size_t(blocks));
        if (promised < 0)
            return 0;
        if (promised > 0) {
            reserve->promisedBlocks = blocks;
            return 1;
        }
    }
    for (uint64_t missing = count - atHand; missing > 0;) {
        void* block = newPoolBlock(pool);
        if (!block) {
            BlockPoolReleaseReserve(pool, reserve);
            return 0;
        }
        // Appended, so that tiles taken later lie further on in memory.
        setLink(block, nullptr);
        if (reserve->lastSpare)
            setLink(reserve->lastSpare, block);
        else
            reserve->spareBlocks = block;
        reserve->lastSpare = block;
        missing -= std::min<uint64_t>(missing, uint64_t(pool->slotsPerBlock));
    }
    return 1;
}

void* BlockPoolAllocReserved(BlockPool* pool, BlockPoolReservation* reserve)
{
    if (void* item = takeAtHand(pool))
        return item;
    void* block = reserve->spareBlocks;
    if (block) {
        reserve->spareBlocks = linkOf(block);
    } else {
        if (reserve->promisedBlocks == 0)
            return nullptr; // more taken than reserved
        --reserve->promisedBlocks;
        block = newPoolBlock(pool);
    }
    linkPoolBlock(pool, block);
    pool->nextSlot = 1;
    return BlockPoolFirstSlot(block);
}

void BlockPoolReleaseReserve(BlockPool* pool, BlockPoolReservation* reserve)
{
    heapForgoPromisedBlocks(size_t(reserve->promisedBlocks));
    reserve->promisedBlocks = 0;
    while (void* block = reserve->spareBlocks) {
        reserve->spareBlocks = linkOf(block);
        freePoolBlock(pool, block);
    }
}

void ResetBlockPool(BlockPool* pool)
{
    if (pool->heap) {
        HeapHandle heap = pool->heap;
        int32_t size = pool->itemSize;
        InitBlockPool(pool, size); // before the destruction: the record may live in the heap
        DestroyPrivateHeap(heap);
        return;
    }
    for (void* block = pool->firstBlock; block;) {
        void* next = linkOf(block);
        ToolboxFree(block);
        block = next;
    }
    InitBlockPool(pool, pool->itemSize);
}

BlockPool* AllocBlockPool(int32_t itemSize, const char* context)
{
    HeapHandle heap = CreatePrivateHeap(itemSize, context);
    if (!heap)
        return nullptr;
    auto* pool = static_cast<BlockPool*>(heapAlloc(heap, sizeof(BlockPool)));
    if (!pool) {
        DestroyPrivateHeap(heap);
        return nullptr;
    }
    InitBlockPool(pool, itemSize);
    pool->heap = heap;
    return pool;
}

void FreeBlockPool(BlockPool* pool)
{
    if (pool)
        ResetBlockPool(pool);
}

// ---------------------------------------------------------------------------
// OGMM pool
//
// Each block starts with a 16-byte header whose first 8 bytes link to the
// block allocated before it; chunks follow, each rounded up to 16 bytes so
// that doubles and vector types placed in them are aligned.

namespace {

constexpr uint64_t kOgmmHeader = 16;
constexpr uint64_t kOgmmAlign = 16;

struct OgmmState {
    HeapHandle heap = nullptr;
    char* position = nullptr;
    char* end = nullptr;
    void* chain = nullptr;
    uint32_t blockCount = 0;
};
OgmmState gOgmm;
// The chain not selected (its heap field unused): the side chain while the
// main one is selected, and the other way round.
OgmmState gOgmmOther;
bool gOgmmSide = false;
uint64_t gOgmmReleases = 0; // dates marks: one taken before a release is stale

void ogmmClearState()
{
    HeapHandle heap = gOgmm.heap;
    gOgmm = OgmmState{};
    gOgmm.heap = heap;
    gOgmmOther = OgmmState{};
    gOgmmSide = false;
    ++gOgmmReleases;
}

void freeChain(void* block)
{
    while (block) {
        void* next = linkOf(block);
        heapFree(gOgmm.heap, block);
        block = next;
    }
}

// Links a fresh block in front of the chain.
void ogmmLink(void* block)
{
    setLink(block, gOgmm.chain);
    gOgmm.chain = block;
    ++gOgmm.blockCount;
}

} // namespace

int QOV_initOGMMPool()
{
    if (gOgmm.heap)
        return 1;
    HeapHandle heap = CreatePrivateHeap(0, "QOV_initOGMMPool");
    if (!heap)
        return 0;
    gOgmm = OgmmState{};
    gOgmm.heap = heap;
    return 1;
}

void* OGMMPoolAlloc(uint64_t bytes)
{
    if (!gOgmm.heap)
        return nullptr;
    if (bytes > SIZE_MAX / 2)
        return nullptr;
    const uint64_t n = (bytes + kOgmmAlign - 1) & ~(kOgmmAlign - 1);
    if (gOgmm.position && n <= static_cast<uint64_t>(gOgmm.end - gOgmm.position)) {
        char* p = gOgmm.position;
        gOgmm.position += n;
        return p;
    }
    if (n + kOgmmHeader > OGMM_BLOCK_SIZE) {
        // Larger than any block: a block of its own, so the current block
        // keeps serving small requests.
        void* block = heapAlloc(gOgmm.heap, static_cast<size_t>(n + kOgmmHeader));
        if (!block)
            return nullptr;
        ogmmLink(block);
        return static_cast<char*>(block) + kOgmmHeader;
    }
    uint64_t size = OGMM_BLOCK_SIZE;
    void* block;
    while (!(block = heapAlloc(gOgmm.heap, static_cast<size_t>(size)))) {
        if (size / 2 < n + kOgmmHeader)
            return nullptr;
        size /= 2;
    }
    ogmmLink(block);
    char* base = static_cast<char*>(block);
    gOgmm.end = base + size;
    gOgmm.position = base + kOgmmHeader + n;
    return base + kOgmmHeader;
}

void* OGMMPoolCalloc(uint64_t count, uint64_t size)
{
    uint64_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes))
        return nullptr;
    void* p = OGMMPoolAlloc(bytes);
    if (p)
        std::memset(p, 0, static_cast<size_t>(bytes));
    return p;
}

int OGMMPoolFree(void*)
{
    return 1;
}

void* OGMMHeapCalloc(uint64_t count, uint64_t size)
{
    uint64_t bytes;
    if (!gOgmm.heap || __builtin_mul_overflow(count, size, &bytes) || bytes > SIZE_MAX)
        return nullptr;
    return heapAllocZeroed(gOgmm.heap, static_cast<size_t>(bytes));
}

int OGMMHeapFree(void* block)
{
    if (gOgmm.heap && block)
        heapFree(gOgmm.heap, block);
    return 1;
}

int OGMMReleaseBlocks(int32_t key)
{
    if (key != 0)
        return 0;
    freeChain(gOgmm.chain);
    freeChain(gOgmmOther.chain);
    ogmmClearState();
    return 1;
}

void OGMMResetPool()
{
    ogmmClearState();
}

void OGMMDestroyHeap()
{
    if (gOgmm.heap)
        DestroyPrivateHeap(gOgmm.heap);
    gOgmm = OgmmState{};
    gOgmmOther = OgmmState{};
    gOgmmSide = false;
    ++gOgmmReleases;
}

uint32_t OGMMBlockCount()
{
    return gOgmm.blockCount + gOgmmOther.blockCount;
}

void OGMMSelectSideChain(bool side)
{
    if (side == gOgmmSide)
        return;
    std::swap(gOgmm.position, gOgmmOther.position);
    std::swap(gOgmm.end, gOgmmOther.end);
    std::swap(gOgmm.chain, gOgmmOther.chain);
    std::swap(gOgmm.blockCount, gOgmmOther.blockCount);
    gOgmmSide = side;
}

OGMMPoolMark OGMMMarkPool()
{
    return {gOgmm.chain, gOgmm.position, gOgmm.end, gOgmm.blockCount, gOgmmReleases};
}

void OGMMReleaseToMark(const OGMMPoolMark& mark)
{
    if (!gOgmm.heap || mark.release != gOgmmReleases)
        return;
    // Blocks are linked in front of the chain, so those taken since the
    // mark are the ones before its newest block.
    while (gOgmm.chain && gOgmm.chain != mark.chain) {
        void* next = linkOf(gOgmm.chain);
        heapFree(gOgmm.heap, gOgmm.chain);
        gOgmm.chain = next;
    }
    gOgmm.position = mark.position;
    gOgmm.end = mark.end;
    gOgmm.blockCount = mark.blocks;
}
