// A picture a dialog shows: rows top-down, one 0xRRGGBB word a pixel. The
// recognition dialogs take the glyph and area pictures their callers
// draw; the faces paint them stretched into their frames.
#pragma once

#include <cstdint>
#include <vector>

struct DialogPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    DialogPicture() = default;
    DialogPicture(int32_t w, int32_t h, uint32_t fill)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill)
    {}
    bool Empty() const { return width <= 0 || height <= 0; }
    uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
