#include "entities/entity_arena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/large_pages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TM_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TM_POISON(p, n) ((void)(p), (void)(n))
#define TM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// The head of a slab, at its start: entities follow it.
struct EntitySlab {
    // Live entities, and one more while an arena fills the slab.
    std::atomic<int64_t> holds{1};
};

namespace {

constexpr size_t kSlabBytes = 8 * kLargePageBytes;
constexpr size_t kAlign = 16;
constexpr size_t kHeadBytes = (sizeof(EntitySlab) + kAlign - 1) & ~(kAlign - 1);
// Larger objects take heap blocks: a slab holds thousands of entities.
constexpr size_t kLargestEntity = 4096;

// Emptied slabs kept for the next bulk read (a session opens one drawing
// after another), their pages left for the system to take back when it
// needs them.
constexpr size_t kKeptSlabs = 8;

thread_local EntityArena* currentArena = nullptr;

// The slabs mapped, by address. Entities may be deleted on any thread;
// the bounds let a block outside every slab pass without the lock.
std::mutex slabsMutex;
std::vector<uintptr_t> slabs;
std::atomic<uintptr_t> lowest{0}, highest{0};
std::vector<void*> kept; // under slabsMutex

EntitySlab* SlabHolding(const void* p)
{
    const auto at = reinterpret_cast<uintptr_t>(p);
    if (at < lowest.load(std::memory_order_acquire) ||
        at >= highest.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard lock(slabsMutex);
    auto it = std::upper_bound(slabs.begin(), slabs.end(), at);
    if (it == slabs.begin() || at >= *(it - 1) + kSlabBytes)
        return nullptr;
    return reinterpret_cast<EntitySlab*>(*(it - 1));
}

EntitySlab* MapSlab()
{
    void* region = nullptr;
    {
        std::lock_guard lock(slabsMutex);
        if (!kept.empty()) {
            region = kept.back();
            kept.pop_back();
        }
    }
    if (!region)
        region = mapLargePageRegion(kSlabBytes);
    if (!region)
        return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(region);
    try {
        std::lock_guard lock(slabsMutex);
        slabs.insert(std::upper_bound(slabs.begin(), slabs.end(), at), at);
        lowest.store(slabs.front(), std::memory_order_release);
        highest.store(slabs.back() + kSlabBytes, std::memory_order_release);
    } catch (const std::bad_alloc&) {
        unmapLargePageRegion(region, kSlabBytes);
        return nullptr;
    }
    return new (region) EntitySlab;
}

void Release(EntitySlab* slab)
{
    if (slab->holds.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const auto at = reinterpret_cast<uintptr_t>(slab);
    slab->~EntitySlab();
    // The region is filled again, or may be mapped again for anything:
    // nothing of it stays marked as freed.
    TM_UNPOISON(slab, kSlabBytes);
    // Released before it is kept: once kept, another read may fill it.
    releaseLargePageRegionLazily(slab, kSlabBytes);
    bool keep = false;
    {
        std::lock_guard lock(slabsMutex);
        slabs.erase(std::lower_bound(slabs.begin(), slabs.end(), at));
        lowest.store(slabs.empty() ? 0 : slabs.front(), std::memory_order_release);
        highest.store(slabs.empty() ? 0 : slabs.back() + kSlabBytes, std::memory_order_release);
        if (kept.size() < kKeptSlabs && kept.capacity() >= kKeptSlabs) {
            kept.push_back(slab);
            keep = true;
        }
    }
    if (!keep)
        unmapLargePageRegion(slab, kSlabBytes);
}

} // namespace

EntityArena::EntityArena() : outer_(currentArena)
{
    currentArena = this;
    std::lock_guard lock(slabsMutex);
    try {
        kept.reserve(kKeptSlabs); // so that keeping a slab never allocates
    } catch (const std::bad_alloc&) {}
}

EntityArena::~EntityArena()
{
    currentArena = outer_;
    if (slab_)
        Release(slab_);
}

void* EntityArena::Allocate(size_t bytes) noexcept
{
    return currentArena ? currentArena->Take(bytes) : nullptr;
}

void* EntityArena::Take(size_t bytes) noexcept
{
    if (bytes == 0 || bytes > kLargestEntity)
        return nullptr;
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (static_cast<size_t>(end_ - next_) < bytes) {
        EntitySlab* fresh = MapSlab();
        if (!fresh)
            return nullptr;
        if (slab_)
            Release(slab_);
        slab_ = fresh;
        next_ = reinterpret_cast<char*>(fresh) + kHeadBytes;
        end_ = reinterpret_cast<char*>(fresh) + kSlabBytes;
    }
    void* p = next_;
    next_ += bytes;
    slab_->holds.fetch_add(1, std::memory_order_relaxed);
    return p;
}

bool EntityArena::Free(void* entity, size_t bytes) noexcept
{
    EntitySlab* slab = SlabHolding(entity);
    if (!slab)
        return false;
    TM_POISON(entity, bytes);
    Release(slab);
    return true;
}

size_t EntityArena::SlabCount() noexcept
{
    std::lock_guard lock(slabsMutex);
    return slabs.size();
}
