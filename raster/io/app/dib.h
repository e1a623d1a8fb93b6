// The in-memory device-independent bitmap the application hands to its
// raster writers: a 40-byte header directly followed by its colour table,
// and a separate pixel buffer of bottom-up rows padded to 4 bytes. All
// fields little-endian, as stored in BMP files.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct BitmapInfoHeader {
    uint32_t size;  // 40
    int32_t width;
    int32_t height;  // positive: rows stored bottom-up
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;  // bytes of pixel rows
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};

struct RgbQuad {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};
#pragma pack(pop)

static_assert(sizeof(BitmapInfoHeader) == 40 && sizeof(RgbQuad) == 4);

// The colour table that follows a header.
inline const RgbQuad* dibPalette(const BitmapInfoHeader* header) {
    return reinterpret_cast<const RgbQuad*>(header + 1);
}

// Bytes per stored row: whole 32-bit words.
inline uint32_t dibStride(const BitmapInfoHeader* header) {
    return ((static_cast<uint32_t>(header->width) * header->bitCount + 31) / 32) * 4;
}
