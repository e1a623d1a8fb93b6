// Allocation failure on demand for the executables that link
// counting_new.cpp: while armed, the n-th allocation through any form of
// operator new throws std::bad_alloc (or, asked without exceptions,
// answers null). Leaks show under the address sanitizer, whose malloc
// stays underneath.
#pragma once

#include <atomic>

extern std::atomic<long> allocationsSeen;
extern std::atomic<long> failingAllocation; // 0: not armed

// Counts the allocations of `body`, failing the n-th of them (0: none).
template <class Body>
long armed(long n, Body&& body)
{
    allocationsSeen = 0;
    failingAllocation = n;
    body();
    failingAllocation = 0;
    return allocationsSeen;
}
