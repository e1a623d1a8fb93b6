// Scaling: a picture, or a window of it, to another size.
//
//   BitmapStringWords   32-bit words that hold n bits
#pragma once

#include "raster/picture/tpicture.h"

#include <cstdint>

constexpr uint32_t BitmapStringWords(uint32_t n)
{
    return n / 32 + (n % 32 != 0);
}
