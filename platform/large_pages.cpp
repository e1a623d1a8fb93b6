#include "platform/large_pages.h"

#include <cstdint>
#include <sys/mman.h>

void* mapLargePageRegion(size_t bytes)
{
    if (bytes == 0 || bytes % kLargePageBytes != 0 || bytes > SIZE_MAX - kLargePageBytes)
        return nullptr;
    // Mapped a large page longer and trimmed to an aligned start: the
    // system backs only aligned whole large pages with them.
    const size_t mapped = bytes + kLargePageBytes;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (at + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
    if (start > at)
        ::munmap(raw, start - at);
    if (const uintptr_t tail = at + mapped - (start + bytes); tail > 0)
        ::munmap(reinterpret_cast<void*>(start + bytes), tail);
    return reinterpret_cast<void*>(start);
}

void unmapLargePageRegion(void* region, size_t bytes)
{
    if (region)
        ::munmap(region, bytes);
}

void releaseLargePageRegionLazily(void* region, size_t bytes)
{
    if (region)
        (void)::madvise(region, bytes, MADV_FREE);
}
