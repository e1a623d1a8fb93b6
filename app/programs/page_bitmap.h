// One page of a 1-bit raster file as the auxiliary programs hold it, and
// the TIFF files they read and write page by page.
//
//   PageBitmap        a 1-bit DIB (palette entry 0 white, 1 black; rows
//                     bottom-up, padded to 32 bits) with its resolutions
//   IsTiffFile        the file starts with a TIFF header
//   CountTiffPages    the pages of a TIFF file; 0 when it is none
//   ReadTiffPage      one page, decoded by the raster file library
//   TiffPagesWriter   pages written one after the other as a 1-bit G4 TIFF
//                     (the application's page writer) into a replacement
//                     of the target, which takes its place on Commit
//   PageImage         a page as a QImage (thumbnails, PDF pages)
//
// Pages travel one at a time, so a file of many large pages never needs
// more than one of them in memory. A page whose file states no resolution
// is given kDefaultPageResolution.
#pragma once

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/programs/program_files.h"
#include "platform/dib.h"

inline constexpr double kDefaultPageResolution = 400;

#pragma pack(push, 1)
struct PageBitmapInfo {
    BitmapInfoHeader header;
    RgbQuad palette[2]; // follows the header, as the writers expect
};
#pragma pack(pop)

struct PageBitmap {
    PageBitmapInfo info{};
    std::vector<uint8_t> bits;
    double xDpi = 0;
    double yDpi = 0;

    int32_t width() const { return info.header.width; }
    int32_t height() const { return info.header.height; }
    uint32_t stride() const { return ((static_cast<uint32_t>(width()) + 31) / 32) * 4; }
    // (x, y) counted from the top-left corner.
    bool black(int32_t x, int32_t y) const
    {
        const uint8_t* row = bits.data() + size_t(stride()) * size_t(height() - 1 - y);
        return (row[x / 8] >> (7 - x % 8)) & 1;
    }
};

[[nodiscard]] bool IsTiffFile(const std::filesystem::path& path);
[[nodiscard]] int32_t CountTiffPages(const std::filesystem::path& path);
// `page` from 1. False with `*error` set when the page cannot be read.
[[nodiscard]] bool ReadTiffPage(const std::filesystem::path& path, int32_t page, PageBitmap* out,
                                std::string* error);

class TiffPagesWriter {
public:
    explicit TiffPagesWriter(const std::filesystem::path& target);
    bool ok() const { return file_.ok(); }
    int32_t pages() const { return pages_; }
    // Each page is linked to the chain only once it is complete.
    [[nodiscard]] bool Add(const PageBitmap& page);
    // False (the target untouched) without pages or when the file cannot
    // be completed and renamed.
    [[nodiscard]] bool Commit();

private:
    ReplacementFile file_;
    long link_ = 4; // where the next page's offset is written
    int32_t pages_ = 0;
};

QImage PageImage(const PageBitmap& page);
