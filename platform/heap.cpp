// Each block carries a header linking it into its heap's list, so that
// destroying the heap can free everything without a separate index.
#include "platform/heap.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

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
    size_t size;
    PlatformHeap* owner;
};
static_assert(sizeof(BlockHeader) % 16 == 0);

constexpr size_t kMaxRequest = SIZE_MAX / 2 - sizeof(BlockHeader);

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

void poison(BlockHeader* h, bool on)
{
#if defined(TM_HEAP_POISON)
    if (on)
        ASAN_POISON_MEMORY_REGION(h + 1, h->size);
    else
        ASAN_UNPOISON_MEMORY_REGION(h + 1, h->size);
#else
    (void)h;
    (void)on;
#endif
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
    if (gReusedBytes == 0 || h->size != gReusedBytes)
        return keepLarge(h);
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
    return true;
}

void release(BlockHeader* h)
{
    if (!keep(h))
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
    if (gReusedCount != 0 && bytes == gReusedBytes) {
        gPromised -= promised;
        h = gReused[--gReusedCount];
        poison(h, false);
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
    h->size = bytes;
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
    size_t old = headerOf(block)->size;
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
    return block ? headerOf(block)->size : 0;
}

size_t heapBlockCount(HeapHandle heap)
{
    return heap ? heap->count : 0;
}

void heapReuseBlocksOf(size_t bytes)
{
    if (bytes == gReusedBytes)
        return;
    heapReleaseReusedBlocks();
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
    gPromised = 0;
    while (gKeptLargeCount > 0)
        dropOldestLarge();
    if (!gReused)
        return;
    for (size_t i = 0; i < gReusedCount; ++i)
        std::free(gReused[i]);
    std::free(gReused);
    gReused = nullptr;
    gReusedCount = 0;
    gReusedCapacity = 0;
    // Freed blocks below the C library's top stay with the process until
    // asked for: a large drawing's tiles are a gigabyte.
    (void)malloc_trim(0);
}

size_t heapReusedBlockCount()
{
    return gReusedCount;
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
