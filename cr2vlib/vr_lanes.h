// Eight 16-bit values of a dense row side by side: the raster stages
// (distances, centres, thinning) read and write their rows eight pixels a
// step.
#pragma once

#include "platform/vector_memory.h"

#include <cstdint>

namespace vrlanes {

typedef int16_t Lanes __attribute__((vector_size(16)));
constexpr int32_t kLanes = 8;

inline Lanes lanesAt(const int16_t* p)
{
    return loadVector<Lanes>(p);
}

inline void storeLanes(int16_t* p, Lanes v)
{
    storeVector(p, v);
}

} // namespace vrlanes
