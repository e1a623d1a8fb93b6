// Private heaps: growable memory regions whose blocks are freed one by one
// or all at once by destroying the heap. The raster toolbox gives every
// long-lived object a heap of its own so that freeing it is one step.
//
//   heapCreate           new empty heap (initial size is a hint only)
//   heapDestroy          frees every block and the heap; null is ignored
//   heapAlloc            block of n bytes, not zeroed; null on failure
//   heapAllocZeroed      block of n bytes, zero-filled; null on failure
//   heapReAlloc          resizes a block, keeping its bytes; null on failure
//                        (the old block then stays valid)
//   heapFree             returns one block to its heap
//   heapBlockSize        usable size of a block
//   heapBlockCount       blocks currently held by a heap
//
// Reused blocks: heapReuseBlocksOf(n) makes freed blocks of exactly n bytes
// (one size, the last one named) stay with the process rather than go back
// to the C library, and the next request of that size, from any heap, takes
// one of them. Long-lived objects made of many equal blocks (the tile pools
// of pictures) are freed and made again all the time; a block the C library
// got back would be given to the kernel once the heap top passes its trim
// threshold, and every page of the next one faulted in again. What is kept
// is never more than the blocks of that size held at once before, and
// heapReleaseReusedBlocks gives it all back to the system (the program
// calls it as a document window closes).
//
// Fresh blocks of the reused size (up to 128 KB) are carved from 2 MiB
// regions of their own, whose pages the system fills in 256 KB at a time
// ahead of the carving rather than one fault for each as blocks are
// written. A release gives back each region none of whose blocks is in
// use; the pages of the other freed blocks go back too, and those blocks
// are taken again after the kept ones and before fresh ones (they do not
// count in heapReusedBlockCount).
//
// Promises: heapPromiseReusedBlocks(n) sets n kept blocks of the reused
// size aside for the next n requests of that size, which then cannot fail:
// 1 when it did, 0 when fewer are kept (nothing is promised), -1 when the
// promise, a request itself, fails by injection. An operation that must
// not fail halfway then takes its blocks as it goes instead of all at once
// beforehand: taking a block writes its header, and thousands of those
// writes in a row wait on one cache miss after another.
// heapForgoPromisedBlocks(n) gives back n promised blocks not taken; a
// release of the reused blocks ends every promise.
//
// Large blocks: a freed block of kHeapLargeBlockBytes or more (up to half
// of kHeapKeptLargeBytes) is kept too, the oldest given back once the kept
// ones would pass kHeapKeptLargeBytes, and the next request of exactly its
// size takes it: a picture's directory (1.9 MB for an A0 page at 400 dpi),
// asked for again by every copy or new result of the same size. The C
// library maps blocks that large on their own and gives them to the kernel
// when freed, so that every page of the next one is faulted in again; a
// kept one is cleared in one pass when a zeroed block is asked for.
// heapReleaseReusedBlocks gives these back too.
//
// Failure injection: heapFailNthAllocation(n) makes the n-th following
// request (heap creation, allocation or reallocation, counted across all
// heaps) fail, so tests can reach out-of-memory paths; 0 switches it off.
// heapFailEveryAllocationFrom(n) fails the n-th and every later request.
//
// Blocks are aligned to 16 bytes. Nothing here is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatformHeap;
using HeapHandle = PlatformHeap*;

[[nodiscard]] HeapHandle heapCreate(size_t initialSize);
void heapDestroy(HeapHandle heap);

[[nodiscard]] void* heapAlloc(HeapHandle heap, size_t bytes);
[[nodiscard]] void* heapAllocZeroed(HeapHandle heap, size_t bytes);
[[nodiscard]] void* heapReAlloc(HeapHandle heap, void* block, size_t bytes);
void heapFree(HeapHandle heap, void* block);

size_t heapBlockSize(const void* block);
size_t heapBlockCount(HeapHandle heap);

constexpr size_t kHeapLargeBlockBytes = size_t(256) << 10;
constexpr size_t kHeapKeptLargeBytes = size_t(64) << 20;

void heapReuseBlocksOf(size_t bytes);
[[nodiscard]] int heapPromiseReusedBlocks(size_t count);
void heapForgoPromisedBlocks(size_t count);
void heapReleaseReusedBlocks();
size_t heapReusedBlockCount(); // blocks kept for reuse
size_t heapKeptLargeBytes();   // bytes of large blocks kept

void heapFailNthAllocation(long n);
void heapFailEveryAllocationFrom(long n);
