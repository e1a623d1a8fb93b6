// PDF pages written one after the other, each a 1-bit page picture.
//
//   PdfPagesWriter   a PDF of pages the size of their pictures
//
// Each page is exactly its picture's size at the picture's resolutions
// (width / x dpi x 72 points by height / y dpi x 72, written to the
// millionth of a point, never rounded to whole points, so that a reader
// rendering at the picture's resolution gets every row and column back).
// The picture is one image mask of 1-bit samples, Flate-compressed, that
// paints its black pixels: lossless, as a drawing's edges need. Pages are
// written as they come, so a file of many large pages never holds more
// than one of them in memory; the page tree, the cross-reference table and
// the trailer follow the last page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/programs/page_bitmap.h"

class PdfPagesWriter {
public:
    // Writes the file's header at the current position of `file`.
    explicit PdfPagesWriter(FILE* file);
    int32_t pages() const { return static_cast<int32_t>(pageObjects_.size()); }
    [[nodiscard]] bool Add(const PageBitmap& page);
    // False without pages, or when anything could not be written.
    [[nodiscard]] bool Finish();

private:
    // Starts object `number` at the end of the file.
    bool begin(int32_t number);
    int32_t newObject();
    bool put(const char* text, size_t size);
    bool put(const std::string& text) { return put(text.data(), text.size()); }

    FILE* file_;
    bool ok_ = true;
    std::vector<long> offsets_; // of object n at n - 1
    std::vector<int32_t> pageObjects_;
};
