// Counting replacements of every form of the global operator new and
// delete, over malloc: while armed, the n-th allocation fails. Linked only
// into executables that test failing allocations, since it replaces the
// operators for the whole program.
#include "tests/support/counting_new.h"

#include <cstdlib>
#include <new>

// Each form of new ends in allocate or allocateAligned, which ask failNow before they request
// memory. The throwing forms turn a null result into std::bad_alloc, while the nothrow forms hand
// it back. The two atomics are the only state: failingAllocation is 0 when disarmed and otherwise
// the number of the allocation to fail, counted from 1, and allocationsSeen advances only while
// armed. It must therefore be 0 when a run is armed for the number to count from that run's start.
std::atomic<long> allocationsSeen{0};
std::atomic<long> failingAllocation{0};

namespace {

// True for the allocation that is to fail.
bool failNow()
{
    const long at = failingAllocation.load(std::memory_order_relaxed);
    if (at == 0)
        return false;
    // fetch_add returns the count before this call, hence the + 1: with at = 3, the third
    // allocation reads 2 and fails. Later ones succeed again but are still counted.
    return allocationsSeen.fetch_add(1, std::memory_order_relaxed) + 1 == at;
}

void* allocate(std::size_t size)
{
    if (failNow())
        return nullptr;
    // malloc(0) may return null, which the callers would take for a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t align)
{
    if (failNow())
        return nullptr;
    const auto a = static_cast<std::size_t>(align);
    // Rounds up to a multiple of the alignment for aligned_alloc: 20 bytes at 16 become 35 / 16 *
    // 16 = 32. A size of 0 stays 0 and gets one whole unit below.
    const std::size_t rounded = (size + a - 1) / a * a;
    return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}

void* allocateOrThrow(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t align)
{
    if (void* p = allocateAligned(size, align))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
// Must not go through allocateOrThrow, as an exception leaving a noexcept function ends the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return allocateAlignedOrThrow(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAlignedOrThrow(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
// The nothrow forms of delete are called when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
// Memory from aligned_alloc is released by plain free, so the alignment can be ignored.
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
