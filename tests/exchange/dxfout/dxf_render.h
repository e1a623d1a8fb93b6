// Pages rendered by an outside program, compared pixel by pixel: a PDF
// rasterised by pdftoppm and read back as grey pixels.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"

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

// LibreCAD run headless with a home of its own under `folder`: the
// environment its runs take; empty, with `why`, when it cannot start.
inline std::vector<std::string> HeadlessLibreCad(const std::filesystem::path& folder,
                                                 std::string& why)
{
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home);
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.string()};
    const ProcessResult probe = runProcess(
        {"/usr/bin/env", environment[0], environment[1], "librecad", "dxf2pdf", "--version"});
    if (!probe.exitedWith(0)) {
        why = describe(probe);
        return {};
    }
    return environment;
}

// The DXF file as LibreCAD prints it on one A3 sheet at scale 1 (its
// dxf2pdf in `environment`, "VAR=value" entries), rasterised in grey at
// 100 dpi by pdftoppm beside the file as <stem>.pgm; a failure of any step
// fails the test that calls it.
inline void PrintedByLibreCad(const std::vector<std::string>& environment,
                              const std::filesystem::path& dxf, const std::string& stem, Page& page)
{
    const std::filesystem::path folder = dxf.parent_path();
    const std::filesystem::path pdf = folder / (stem + ".pdf");
    std::vector<std::string> argv = {"/usr/bin/env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    for (const char* arg :
         {"librecad", "dxf2pdf", "-m", "-p", "420x297", "-s", "1", "-f", "0,0,0,0", "-o"})
        argv.push_back(arg);
    argv.push_back(pdf.string());
    argv.push_back(dxf.string());
    const ProcessResult print = runProcess(argv);
    ASSERT_TRUE(print.exitedWith(0) && std::filesystem::exists(pdf)) << describe(print);
    const ProcessResult raster = runProcess(
        {"pdftoppm", "-gray", "-r", "100", "-singlefile", pdf.string(), (folder / stem).string()});
    ASSERT_TRUE(raster.exitedWith(0)) << describe(raster);
    ASSERT_TRUE(ReadPgm(folder / (stem + ".pgm"), page));
}

// Two pages of one size compared both ways: the share of each one's ink
// with no ink of the other within `reach` pixels, and each one's ink.
struct InkComparison {
    double unmatched[2] = {1, 1};
    int inked[2] = {};
};
inline InkComparison CompareInk(const Page (&pages)[2], int reach)
{
    InkComparison c;
    EXPECT_EQ(pages[0].width, pages[1].width);
    EXPECT_EQ(pages[0].height, pages[1].height);
    if (pages[0].width != pages[1].width || pages[0].height != pages[1].height)
        return c;
    c.unmatched[0] = UnmatchedInk(pages[0], pages[1], reach, c.inked[0]);
    c.unmatched[1] = UnmatchedInk(pages[1], pages[0], reach, c.inked[1]);
    return c;
}
