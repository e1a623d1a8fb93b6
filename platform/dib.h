// Device-independent bitmaps and logical palettes made for a device context.
//
//   BitmapInfoHeader     the 40-byte header of a device-independent bitmap,
//   RgbQuad              and its colour-table entry, as BMP files store them
//   LogPalette           a logical palette: version 0x300 and its entries
//   CreateSystemPalette  a logical palette filled from the device's system
//                        palette
//   DibSection           a bitmap that owns its pixel rows
//   CreateDibSection     a section of the device's colour depth
//   CopyBitmapToDib      a packed bitmap (header, colour table, pixels) of a
//                        whole surface, as the clipboard takes pictures
//   CopyDCRectToDib      the same of a rectangle of a device context
//
// Packed bitmaps. The depth is the surface's bits per pixel × planes, 9 to
// 23 taken as 24; 1, 4, 8, 24 and 32 are stored. Depths up to 8 carry a
// colour table of 2^bits entries (a monochrome surface's is black and
// white, the others come from the palette) and give the number of colours
// used as 2^bits; pixels then hold the index of the nearest entry. 24 and
// 32 bits carry no table and 0 colours used. Rows are bottom-up and padded
// to 32-bit words; the image size field holds their bytes.
//
// All these objects belong to the caller. A section is made with palette-index
// colour usage: its colour table holds 16-bit indices into the palette in
// force when it is drawn, the identity 0 … 2^bits − 1 for up to 8 bits per
// pixel, none above. Rows are bottom-up and padded to 32-bit words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/dc.h"

#pragma pack(push, 1)
struct BitmapInfoHeader {
    uint32_t size; // 40
    int32_t width;
    int32_t height; // positive: rows stored bottom-up
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage; // bytes of pixel rows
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

struct LogPalette {
    uint16_t version = 0x300;
    std::vector<PaletteEntry> entries;
};

// `count` entries, the first taken from the device's system palette and
// the rest zero. A count of 0 asks for 2^(bits per pixel × planes mod 32)
// entries, kept in 16 bits (so 16 and 24 bits per pixel give none). Without
// a device context the screen's is used.
[[nodiscard]] std::unique_ptr<LogPalette> CreateSystemPalette(const DeviceContext* dc,
                                                              uint16_t count);

enum class DibColorUsage : uint32_t { RgbColors = 0, PaletteIndices = 1 };

class DibSection {
public:
    const BitmapInfoHeader& header() const { return header_; }
    DibColorUsage colorUsage() const { return DibColorUsage::PaletteIndices; }
    const std::vector<uint16_t>& colorIndices() const { return colorIndices_; }
    // Bytes per row.
    uint32_t stride() const { return stride_; }
    std::span<uint8_t> bits() { return bits_; }
    std::span<const uint8_t> bits() const { return bits_; }

private:
    friend std::unique_ptr<DibSection> CreateDibSection(const DeviceContext&, int32_t, int32_t);
    DibSection() = default;

    BitmapInfoHeader header_{};
    std::vector<uint16_t> colorIndices_;
    uint32_t stride_ = 0;
    std::vector<uint8_t> bits_;
};

// A section of width × height pixels at the device's bits per pixel
// (16 taken as 8), pixels zero; null when the platform refuses: a size not
// above zero, a depth other than 1, 4, 8, 24 or 32, rows beyond 2^31 − 1
// bytes, or no memory.
[[nodiscard]] std::unique_ptr<DibSection> CreateDibSection(const DeviceContext& dc, int32_t width,
                                                           int32_t height);

// The message shown when the memory for a packed bitmap cannot be had.
inline constexpr char16_t kDibOutOfMemory[] = u"エラー： メモリ不足！";

// The whole surface of `bitmap` as a packed bitmap. The colour table comes
// from `palette`, or, when it is null, from a system palette of the
// screen. Null for a null bitmap, a depth that cannot be stored, a surface
// without pixels to read, or more than 2^31 − 1 bytes, all silently; when
// the bytes cannot be obtained it says so (kDibOutOfMemory) and gives null.
[[nodiscard]] std::optional<std::vector<uint8_t>> CopyBitmapToDib(const DeviceContext* bitmap,
                                                                  const LogPalette* palette);

// The device rectangle `rect` of `dc` at the device's depth, its colour
// table from the device's system palette; pixels outside the surface are
// black. Null, silently, when no bitmap of the rectangle's size can be made
// (an empty rectangle among others), and as CopyBitmapToDib otherwise. The
// context's state is left as it was.
[[nodiscard]] std::optional<std::vector<uint8_t>> CopyDCRectToDib(DeviceContext& dc,
                                                                  const DcRect& rect);
