// Memory regions for many small objects made at once: mapped fresh,
// aligned to and sized in whole large pages, so that where the system
// backs memory with large pages of its own accord, filling one takes a
// fault for each 2 MiB instead of one for each 4 KiB. The system is not
// asked for them (madvise MADV_HUGEPAGE): with the usual setting that
// makes every fault it cannot serve at once compact memory while the
// program waits, and on a machine up for a while that cost the read of a
// million entities more than all the small faults it saved.
//
//   mapLargePageRegion     a zero-filled region of `bytes` (a multiple of
//                          kLargePageBytes); null when none can be mapped
//   unmapLargePageRegion   returns a region so mapped
//   releaseLargePageRegionLazily
//                          lets the system take back the region's pages
//                          when it needs them; the region stays mapped,
//                          and each page reads as it was or as zeros
//
// Nothing here keeps state; both are safe from any thread.
#pragma once

#include <cstddef>

inline constexpr size_t kLargePageBytes = size_t{2} << 20;

[[nodiscard]] void* mapLargePageRegion(size_t bytes);
void unmapLargePageRegion(void* region, size_t bytes);
void releaseLargePageRegionLazily(void* region, size_t bytes);
