// Pages rendered by an outside program, compared pixel by pixel: a PDF
// rasterised by pdftoppm and read back as grey pixels.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// One page as grey pixels, from a PDF through pdftoppm.
struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> grey;
    bool Ink(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height &&
               grey[size_t(y) * size_t(width) + size_t(x)] < 128;
    }
};

inline bool ReadPgm(const std::filesystem::path& file, Page& page)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> page.width >> page.height >> maximum;
    in.get();
    if (magic != "P5" || maximum != 255 || page.width <= 0 || page.height <= 0)
        return false;
    page.grey.resize(size_t(page.width) * size_t(page.height));
    in.read(reinterpret_cast<char*>(page.grey.data()), std::streamsize(page.grey.size()));
    return bool(in);
}

// The share of `a`'s ink pixels with no ink of `b` within `reach` pixels.
inline double UnmatchedInk(const Page& a, const Page& b, int reach, int& inked)
{
    int unmatched = 0;
    inked = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!a.Ink(x, y))
                continue;
            ++inked;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx)
                    near = b.Ink(x + dx, y + dy);
            if (!near)
                ++unmatched;
        }
    return inked ? double(unmatched) / inked : 1.0;
}
