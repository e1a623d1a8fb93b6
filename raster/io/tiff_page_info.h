// What a multi-page TIFF file says about its pages without decoding them:
// the page count, and one page's size, bit depth, photometric and
// resolutions; and the appending of a page at the end of the file.
//
//   ReadTiffPageInfo   the page count and the description of one page
//   AppendTiffPage     a 1-bit DIB written as a further page (our writer)
//
// The file is outside input: the directory chain is walked at most
// (file size / 6) steps, so a cyclic chain ends in failure, and every
// offset is checked against the file size.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/dib.h"

struct TiffPageInfo {
    int32_t pageCount = 0; // counted up to kTiffPageCountLimit
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t photometric = 0;
    double xDpi = 0; // 0 when the page states none
    double yDpi = 0;
    bool dataInside = false; // every strip lies within the file
};

// Counting stops here: callers only need to know the count is too large.
constexpr int32_t kTiffPageCountLimit = 1 << 16;

// Fills `info` with the page count and the description of `page` (1 =
// first; 0 counts only). 0 when the file is no TIFF, the chain is broken
// or the page does not exist.
[[nodiscard]] int ReadTiffPageInfo(FILE* file, int32_t page, TiffPageInfo* info);

// Writes the bitmap as a new last page of the little-endian TIFF file
// (opened for update) and links it to the chain only after the page is
// complete, so a failure leaves the existing pages readable; a chain whose
// last link lies on the header or on another directory is refused, since
// writing it would change those. 1 on success.
[[nodiscard]] int AppendTiffPage(FILE* file, const BitmapInfoHeader* header, const uint8_t* pixels,
                                 double xDpi, double yDpi);
