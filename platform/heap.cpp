// Each block carries a header linking it into its heap's list, so that
// destroying the heap can free everything without a separate index.
#include "platform/heap.h"

#include "platform/large_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TM_HEAP_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TM_HEAP_POISON 1
#endif
#endif
#if defined(TM_HEAP_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct alignas(16) BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    size_t size; // the block's bytes, with kFromChunk when a chunk holds it
    PlatformHeap* owner;
};
static_assert(sizeof(BlockHeader) % 16 == 0);

constexpr size_t kMaxRequest = SIZE_MAX / 2 - sizeof(BlockHeader);
constexpr size_t kFromChunk = ~(SIZE_MAX >> 1); // above every size a request may have

size_t sizeOf(const BlockHeader* h)
{
    return h->size & ~kFromChunk;
}

long gFailCountdown = 0;   // requests left before the injected failure; 0 = off
bool gFailForever = false; // keep failing once the countdown has fired
bool gFailing = false;

// True when the current request must fail by injection.
bool injectedFailure()
{
    if (gFailing)
        return true;
    if (gFailCountdown <= 0)
        return false;
    if (--gFailCountdown > 0)
        return false;
    if (gFailForever)
        gFailing = true;
    return true;
}

// Freed blocks of the reused size, on a stack of their addresses rather
// than linked through their headers: taking one then reads no block, so
// taking thousands at once (a picture's tiles) is not one cache miss after
// another. A kept block stays poisoned for the address sanitizer, so a use
// after free is still reported.
size_t gReusedBytes = 0;
BlockHeader** gReused = nullptr;
size_t gReusedCount = 0;
size_t gReusedCapacity = 0;
size_t gPromised = 0; // kept blocks set aside for requests promised to succeed
// The bottom of the stack: blocks of chunks whose pages went back to the
// system at the last release (their chunks still hold blocks in use),
// lowest address on top, their headers perhaps cleared with the pages.
// They are taken after the kept ones, and do not count as kept.
size_t gReleasedCount = 0;
const char* gFilledFrom = nullptr; // the released blocks last filled in
const char* gFilledTo = nullptr;

void poisonRange(void* at, size_t bytes, bool on)
{
#if defined(TM_HEAP_POISON)
    if (on)
        ASAN_POISON_MEMORY_REGION(at, bytes);
    else
        ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
    (void)at;
    (void)bytes;
    (void)on;
#endif
}

void poison(BlockHeader* h, bool on)
{
#if defined(TM_HEAP_POISON)
    if (on)
        ASAN_POISON_MEMORY_REGION(h + 1, sizeOf(h));
    else
        ASAN_UNPOISON_MEMORY_REGION(h + 1, sizeOf(h));
#else
    (void)h;
    (void)on;
#endif
}

// Chunks: blocks of the reused size are carved one after another from
// regions of kChunkBytes mapped for them, not taken from the C library one
// by one. A fresh block there is a fresh page, and faulting the pages in
// one at a time as blocks are written costs several microseconds each on a
// virtual machine (1,700 of them for the new tiles of one operation on a
// dense A0 page); the pages a carving reaches are instead filled in by the
// system in one call for kPopulateBytes at a time (MADV_POPULATE_WRITE),
// never more ahead of the blocks carved. A chunk goes back to the system at
// a release when none of its blocks is in use; the kept blocks of the other
// chunks give their own pages back and wait at the bottom of the stack.
struct alignas(64) ChunkHead {
    ChunkHead* prev;
    ChunkHead* next;
    size_t bytes;     // of every block it holds
    size_t slotBytes; // header and block
    size_t carved;    // slots handed out from the start, in use or not
    size_t inUse;     // blocks held by heaps
    size_t populated; // bytes from the chunk's start filled in already
};

constexpr size_t kChunkBytes = kLargePageBytes;
constexpr size_t kPopulateBytes = size_t(256) << 10;

ChunkHead* gChunks = nullptr;  // every chunk mapped
ChunkHead* gCarving = nullptr; // the chunk blocks are carved from, or null

size_t slotBytesFor(size_t bytes)
{
    return (sizeof(BlockHeader) + bytes + 15) & ~size_t(15);
}

// Whether blocks of this size are carved from chunks: small enough that a
// chunk holds many.
bool chunked(size_t bytes)
{
    return bytes != 0 && slotBytesFor(bytes) <= kChunkBytes / 16;
}

ChunkHead* chunkOf(const BlockHeader* h)
{
    return reinterpret_cast<ChunkHead*>(reinterpret_cast<uintptr_t>(h) &
                                        ~uintptr_t(kChunkBytes - 1));
}

size_t pageBytes()
{
    static const size_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? size_t(p) : size_t(4096);
    }();
    return page;
}

// Fills in the pages of [from, to) of a chunk, or leaves them to fault in
// where the system cannot (before Linux 5.14).
void populate(ChunkHead* c, size_t from, size_t to)
{
    if (to > from)
        (void)::madvise(reinterpret_cast<char*>(c) + from, to - from, MADV_POPULATE_WRITE);
}

// Gives the whole pages inside [from, to) of a chunk back to the system;
// they read as zeros when next touched.
void giveBack(ChunkHead* c, size_t from, size_t to)
{
    const size_t page = pageBytes();
    from = (from + page - 1) & ~(page - 1);
    to &= ~(page - 1);
    if (to > from)
        (void)::madvise(reinterpret_cast<char*>(c) + from, to - from, MADV_DONTNEED);
}

void unmapChunk(ChunkHead* c)
{
    if (c->prev)
        c->prev->next = c->next;
    else
        gChunks = c->next;
    if (c->next)
        c->next->prev = c->prev;
    if (gCarving == c)
        gCarving = nullptr;
    // The range may be mapped again for anything: nothing of it stays
    // marked as freed.
    poisonRange(c, kChunkBytes, false);
    unmapLargePageRegion(c, kChunkBytes);
}

// A fresh block of `bytes` from the chunk being carved, or from a new one;
// null when no chunk can be mapped. Its memory is zero.
BlockHeader* carve(size_t bytes)
{
    const size_t slot = slotBytesFor(bytes);
    ChunkHead* c = gCarving;
    if (!c || c->bytes != bytes || sizeof(ChunkHead) + (c->carved + 1) * slot > kChunkBytes) {
        void* region = mapLargePageRegion(kChunkBytes);
        if (!region)
            return nullptr;
        c = new (region) ChunkHead{nullptr, gChunks, bytes, slot, 0, 0, 0};
        if (gChunks)
            gChunks->prev = c;
        gChunks = c;
        gCarving = c;
        poisonRange(c + 1, kChunkBytes - sizeof(ChunkHead), true);
    }
    const size_t at = sizeof(ChunkHead) + c->carved * slot;
    if (at + slot > c->populated) {
        const size_t to =
            std::min(kChunkBytes, (at + slot + kPopulateBytes - 1) & ~(kPopulateBytes - 1));
        populate(c, c->populated, to);
        c->populated = to;
    }
    ++c->carved;
    ++c->inUse;
    auto* h = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(c) + at);
    poisonRange(h, slot, false);
    return h;
}

// A chunk's block no heap holds and the stack does not keep.
void dropChunkBlock(BlockHeader* h)
{
    ChunkHead* c = chunkOf(h);
    poison(h, true);
    // Once its size is no longer the reused one, none of the chunk's blocks
    // is kept: it goes back as its last block is freed.
    if (--c->inUse == 0 && c->bytes != gReusedBytes)
        unmapChunk(c);
}

// Freed large blocks, oldest first, kept for the next request of exactly
// their size: at most kHeapKeptLargeBytes in all.
constexpr size_t kMaxKeptLarge = 16;
BlockHeader* gKeptLarge[kMaxKeptLarge];
size_t gKeptLargeCount = 0;
size_t gKeptLargeBytes = 0;

void dropOldestLarge()
{
    BlockHeader* h = gKeptLarge[0];
    gKeptLargeBytes -= h->size;
    std::memmove(gKeptLarge, gKeptLarge + 1, --gKeptLargeCount * sizeof *gKeptLarge);
    poison(h, false);
    std::free(h);
}

bool keepLarge(BlockHeader* h)
{
    if (h->size < kHeapLargeBlockBytes || h->size > kHeapKeptLargeBytes / 2)
        return false;
    while (gKeptLargeCount == kMaxKeptLarge || gKeptLargeBytes + h->size > kHeapKeptLargeBytes)
        dropOldestLarge();
    h->next = nullptr;
    h->prev = nullptr;
    h->owner = nullptr;
    poison(h, true);
    gKeptLarge[gKeptLargeCount++] = h;
    gKeptLargeBytes += h->size;
    return true;
}

// The newest kept large block of exactly this size, taken off the list;
// null when there is none.
BlockHeader* takeLarge(size_t bytes)
{
    for (size_t i = gKeptLargeCount; i-- > 0;) {
        BlockHeader* h = gKeptLarge[i];
        if (h->size != bytes)
            continue;
        std::memmove(gKeptLarge + i, gKeptLarge + i + 1,
                     (--gKeptLargeCount - i) * sizeof *gKeptLarge);
        gKeptLargeBytes -= bytes;
        poison(h, false);
        return h;
    }
    return nullptr;
}

// Keeps a block for reuse when it has the reused size and the stack has
// room or can grow, or when it is large; anything else goes back to the C
// library.
bool keep(BlockHeader* h)
{
    if (gReusedBytes == 0 || sizeOf(h) != gReusedBytes)
        return (h->size & kFromChunk) == 0 && keepLarge(h);
    if (gReusedCount == gReusedCapacity) {
        const size_t capacity = gReusedCapacity ? 2 * gReusedCapacity : 1024;
        auto* grown =
            static_cast<BlockHeader**>(std::realloc(gReused, capacity * sizeof(BlockHeader*)));
        if (!grown)
            return false;
        gReused = grown;
        gReusedCapacity = capacity;
    }
    h->next = nullptr;
    h->prev = nullptr;
    h->owner = nullptr;
    poison(h, true);
    gReused[gReusedCount++] = h;
    if (h->size & kFromChunk)
        --chunkOf(h)->inUse;
    return true;
}

void release(BlockHeader* h)
{
    if (keep(h))
        return;
    if (h->size & kFromChunk)
        dropChunkBlock(h);
    else
        std::free(h);
}

BlockHeader* headerOf(const void* block)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                          sizeof(BlockHeader));
}

} // namespace

struct PlatformHeap {
    BlockHeader* first = nullptr;
    size_t count = 0;
};

HeapHandle heapCreate(size_t)
{
    if (injectedFailure())
        return nullptr;
    return new (std::nothrow) PlatformHeap;
}

void heapDestroy(HeapHandle heap)
{
    if (!heap)
        return;
    for (BlockHeader* b = heap->first; b;) {
        BlockHeader* next = b->next;
        release(b);
        b = next;
    }
    delete heap;
}

// calloc's blocks must keep the 16-byte alignment aligned_alloc gives.
static_assert(alignof(std::max_align_t) >= 16);

static void* allocate(HeapHandle heap, size_t bytes, bool zero)
{
    const bool promised = gPromised != 0 && bytes == gReusedBytes;
    if (!heap || bytes > kMaxRequest || (!promised && injectedFailure()))
        return nullptr;
    BlockHeader* h;
    size_t chunkFlag = 0;
    if (gReusedCount != 0 && bytes == gReusedBytes) {
        gPromised -= promised;
        h = gReused[--gReusedCount];
        if (gReusedCount < gReleasedCount) {
            // Its pages were given back, its header with them perhaps: fill
            // in those of the released blocks that follow it in memory,
            // taken next, in one call.
            gReleasedCount = gReusedCount;
            h->size = bytes | kFromChunk;
            const char* at = reinterpret_cast<const char*>(h);
            if (!(at >= gFilledFrom && at < gFilledTo)) {
                ChunkHead* c = chunkOf(h);
                const auto slot = ptrdiff_t(c->slotBytes);
                size_t k = gReusedCount;
                char* end = reinterpret_cast<char*>(h) + slot;
                while (k > 0 && reinterpret_cast<char*>(gReused[k - 1]) == end &&
                       end + slot - reinterpret_cast<char*>(h) <= ptrdiff_t(kPopulateBytes))
                    end += slot, --k;
                const auto* base = reinterpret_cast<const char*>(c);
                populate(c, size_t(at - base), size_t(end - base));
                gFilledFrom = at;
                gFilledTo = end;
            }
        }
        chunkFlag = h->size & kFromChunk;
        if (chunkFlag)
            ++chunkOf(h)->inUse;
        poison(h, false);
    } else if (bytes == gReusedBytes && chunked(bytes) && (h = carve(bytes)) != nullptr) {
        chunkFlag = kFromChunk;
        zero = false;
    } else if (bytes >= kHeapLargeBlockBytes && (h = takeLarge(bytes)) != nullptr) {
        // Cleared by one pass here rather than faulted in again page by page.
    } else {
        // calloc rather than a clear of our own: the C library knows which
        // of its memory is fresh from the system, and zero already.
        const size_t total = (sizeof(BlockHeader) + bytes + 15) & ~size_t(15);
        void* raw = zero ? std::calloc(1, total) : std::aligned_alloc(16, total);
        if (!raw)
            return nullptr;
        h = static_cast<BlockHeader*>(raw);
        zero = false;
    }
    h->prev = nullptr;
    h->next = heap->first;
    h->size = bytes | chunkFlag;
    h->owner = heap;
    if (heap->first)
        heap->first->prev = h;
    heap->first = h;
    ++heap->count;
    void* block = h + 1;
    if (zero)
        std::memset(block, 0, bytes);
    return block;
}

void* heapAlloc(HeapHandle heap, size_t bytes)
{
    return allocate(heap, bytes, false);
}

void* heapAllocZeroed(HeapHandle heap, size_t bytes)
{
    return allocate(heap, bytes, true);
}

void* heapReAlloc(HeapHandle heap, void* block, size_t bytes)
{
    if (!block)
        return heapAlloc(heap, bytes);
    void* fresh = heapAlloc(heap, bytes);
    if (!fresh)
        return nullptr;
    size_t old = sizeOf(headerOf(block));
    std::memcpy(fresh, block, old < bytes ? old : bytes);
    heapFree(heap, block);
    return fresh;
}

void heapFree(HeapHandle heap, void* block)
{
    if (!heap || !block)
        return;
    BlockHeader* h = headerOf(block);
    if (h->owner != heap)
        std::abort(); // freeing into the wrong heap corrupts both
    if (h->prev)
        h->prev->next = h->next;
    else
        heap->first = h->next;
    if (h->next)
        h->next->prev = h->prev;
    --heap->count;
    release(h);
}

size_t heapBlockSize(const void* block)
{
    return block ? sizeOf(headerOf(block)) : 0;
}

size_t heapBlockCount(HeapHandle heap)
{
    return heap ? heap->count : 0;
}

namespace {

// Gives back what is kept: blocks of the C library to it, chunks none of
// whose blocks is in use to the system, and the pages of the other kept
// blocks, which stay on the stack as released blocks unless `all` (the
// reused size changes) drops them too.
void releaseKept(bool all)
{
    gPromised = 0;
    while (gKeptLargeCount > 0)
        dropOldestLarge();
    size_t stays = 0;
    for (size_t i = 0; i < gReusedCount; ++i) {
        BlockHeader* h = gReused[i];
        // A released block's header may read as zeros.
        if (i >= gReleasedCount && !(h->size & kFromChunk))
            std::free(h);
        else if (!all && chunkOf(h)->inUse != 0)
            gReused[stays++] = h;
    }
    for (ChunkHead* c = gChunks; c;) {
        ChunkHead* next = c->next;
        if (c->inUse == 0)
            unmapChunk(c);
        c = next;
    }
    if (all)
        gCarving = nullptr;
    else if (ChunkHead* c = gCarving) {
        // The pages filled in ahead of the carving.
        const size_t carved = sizeof(ChunkHead) + c->carved * c->slotBytes;
        giveBack(c, carved, c->populated);
        c->populated = std::min(c->populated, carved);
    }
    // The lowest address on top, so that the released blocks are taken
    // again in order of address and those of one run filled in at once.
    std::sort(gReused, gReused + stays, std::greater<>());
    for (size_t i = 0; i < stays;) {
        ChunkHead* c = chunkOf(gReused[i]);
        size_t j = i + 1;
        while (j < stays && chunkOf(gReused[j]) == c &&
               reinterpret_cast<char*>(gReused[j]) + c->slotBytes ==
                   reinterpret_cast<char*>(gReused[j - 1]))
            ++j;
        const auto* base = reinterpret_cast<const char*>(c);
        giveBack(c, size_t(reinterpret_cast<const char*>(gReused[j - 1]) - base),
                 size_t(reinterpret_cast<const char*>(gReused[i]) - base) + c->slotBytes);
        i = j;
    }
    gReusedCount = stays;
    gReleasedCount = stays;
    gFilledFrom = gFilledTo = nullptr;
    if (stays == 0) {
        std::free(gReused);
        gReused = nullptr;
        gReusedCapacity = 0;
    }
    // Freed blocks below the C library's top stay with the process until
    // asked for: a large drawing's tiles are a gigabyte.
    (void)malloc_trim(0);
}

} // namespace

void heapReuseBlocksOf(size_t bytes)
{
    if (bytes == gReusedBytes)
        return;
    releaseKept(true);
    gReusedBytes = bytes;
}

int heapPromiseReusedBlocks(size_t count)
{
    if (count == 0)
        return 1;
    if (gReusedCount - gPromised < count)
        return 0;
    if (injectedFailure())
        return -1;
    gPromised += count;
    return 1;
}

void heapForgoPromisedBlocks(size_t count)
{
    gPromised -= count < gPromised ? count : gPromised;
}

void heapReleaseReusedBlocks()
{
    releaseKept(false);
}

size_t heapReusedBlockCount()
{
    return gReusedCount - gReleasedCount;
}

size_t heapKeptLargeBytes()
{
    return gKeptLargeBytes;
}

void heapFailNthAllocation(long n)
{
    gFailCountdown = n > 0 ? n : 0;
    gFailForever = false;
    gFailing = false;
}

void heapFailEveryAllocationFrom(long n)
{
    heapFailNthAllocation(n);
    gFailForever = n > 0;
}
