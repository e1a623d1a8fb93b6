// Each block carries a header linking it into its heap's list, so that
// destroying the heap can free everything without a separate index.
#include "platform/heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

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
        std::free(b);
        b = next;
    }
    delete heap;
}

static void* allocate(HeapHandle heap, size_t bytes, bool zero)
{
    if (!heap || bytes > kMaxRequest || injectedFailure())
        return nullptr;
    void* raw = std::aligned_alloc(16, (sizeof(BlockHeader) + bytes + 15) & ~size_t(15));
    if (!raw)
        return nullptr;
    auto* h = static_cast<BlockHeader*>(raw);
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
    std::free(h);
}

size_t heapBlockSize(const void* block)
{
    return block ? headerOf(block)->size : 0;
}

size_t heapBlockCount(HeapHandle heap)
{
    return heap ? heap->count : 0;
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
