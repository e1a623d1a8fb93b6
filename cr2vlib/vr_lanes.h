// Eight 16-bit values of a dense row side by side: the raster stages
// (distances, centres, thinning) read and write their rows eight pixels a
// step.
#pragma once

#include <cstdint>
#include <cstring>

namespace vrlanes {

typedef int16_t Lanes __attribute__((vector_size(16)));
constexpr int32_t kLanes = 8;

inline Lanes lanesAt(const int16_t* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeLanes(int16_t* p, Lanes v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace vrlanes
