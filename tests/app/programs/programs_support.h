// Fixtures of the auxiliary-program tests: pages as plain bit arrays with
// black rectangles, TIFF files written and read by libtiff (the
// independent reader), PDF files drawn with Qt's PDF writer, and the
// programs run as the document runs them.
#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/scratch_folder.h"
#include "tests/support/hand_made_pdf.h"

namespace programs_test {

using hand_made_pdf::InchRect;

// A page drawn from rectangles: its size in inches and its black parts.
struct Drawing {
    double widthInches, heightInches;
    std::vector<InchRect> black;
};

struct Page {
    uint32_t width = 0, height = 0;
    double xDpi = 0, yDpi = 0;
    uint16_t compression = 0, bitsPerSample = 0;
    std::vector<uint8_t> px; // 1 = black, row after row from the top

    uint8_t at(uint32_t x, uint32_t y) const { return px[size_t(y) * width + x]; }
    uint8_t& at(uint32_t x, uint32_t y) { return px[size_t(y) * width + x]; }
};

// The drawing at `dpi`: a pixel is black when its centre lies inside a
// rectangle.
inline Page rasterize(const Drawing& d, double dpi)
{
    Page p;
    p.width = uint32_t(std::lround(d.widthInches * dpi));
    p.height = uint32_t(std::lround(d.heightInches * dpi));
    p.xDpi = p.yDpi = dpi;
    p.px.assign(size_t(p.width) * p.height, 0);
    for (const InchRect& r : d.black)
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                const double cx = (x + 0.5) / dpi, cy = (y + 0.5) / dpi;
                if (cx >= r.x0 && cx < r.x1 && cy >= r.y0 && cy < r.y1)
                    p.at(x, y) = 1;
            }
    return p;
}

// Whether `got` shows `drawing` at `dpi` within one pixel: the sizes may
// differ by one, and only pixels more than a pixel from a rectangle's edge
// are compared.
inline ::testing::AssertionResult showsWithinAPixel(const Page& got, const Drawing& drawing,
                                                    double dpi)
{
    const double w = drawing.widthInches * dpi, h = drawing.heightInches * dpi;
    if (std::fabs(got.width - w) > 1 || std::fabs(got.height - h) > 1)
        return ::testing::AssertionFailure()
               << "size " << got.width << " x " << got.height << ", expected " << w << " x " << h;
    int wrong = 0;
    std::string first;
    for (uint32_t y = 0; y < got.height; ++y)
        for (uint32_t x = 0; x < got.width; ++x) {
            const double cx = (x + 0.5) / dpi, cy = (y + 0.5) / dpi, m = 1.5 / dpi;
            bool inside = false, near = false;
            for (const InchRect& r : drawing.black) {
                if (cx >= r.x0 + m && cx < r.x1 - m && cy >= r.y0 + m && cy < r.y1 - m)
                    inside = true;
                else if (cx >= r.x0 - m && cx < r.x1 + m && cy >= r.y0 - m && cy < r.y1 + m)
                    near = true;
            }
            if (near && !inside)
                continue;
            if (got.at(x, y) != (inside ? 1 : 0) && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    if (wrong)
        return ::testing::AssertionFailure() << wrong << " pixels differ, first at " << first;
    return ::testing::AssertionSuccess();
}

// Every page of a TIFF file as libtiff decodes it.
inline std::vector<Page> libtiffPages(const std::filesystem::path& file)
{
    std::vector<Page> pages;
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t)
        return pages;
    do {
        Page p;
        uint16_t photometric = 0;
        float xr = 0, yr = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &p.bitsPerSample);
        TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &p.compression);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr))
            p.xDpi = xr;
        if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr))
            p.yDpi = yr;
        p.px.assign(size_t(p.width) * p.height, 0);
        std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)));
        for (uint32_t y = 0; y < p.height && p.bitsPerSample == 1; ++y) {
            if (TIFFReadScanline(t, row.data(), y, 0) < 0)
                return {};
            for (uint32_t x = 0; x < p.width; ++x) {
                const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
                p.at(x, y) = uint8_t(photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit);
            }
        }
        pages.push_back(std::move(p));
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

// Writes the pages with libtiff, each with its own compression (1 none,
// 32773 PackBits, 3 Group 3, 4 Group 4) and photometric.
struct TiffPageSpec {
    Page page;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
};

inline bool libtiffWrite(const std::filesystem::path& file, const std::vector<TiffPageSpec>& pages)
{
    TIFF* t = TIFFOpen(file.c_str(), "w");
    if (!t)
        return false;
    bool ok = true;
    for (const TiffPageSpec& s : pages) {
        const Page& p = s.page;
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, pages.size() > 1 ? FILETYPE_PAGE : 0);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(p.xDpi));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(p.yDpi));
        std::vector<uint8_t> row((p.width + 7) / 8);
        for (uint32_t y = 0; y < p.height && ok; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < p.width; ++x) {
                const int bit = s.photometric == PHOTOMETRIC_MINISWHITE ? p.at(x, y) : !p.at(x, y);
                if (bit)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
            ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
        }
        ok = ok && TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return ok;
}

// Draws the pages into a PDF with Qt's PDF writer.
inline bool writePdf(const std::filesystem::path& file, const std::vector<Drawing>& drawings)
{
    constexpr int kUnits = 1200;
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(kUnits);
    QPainter painter;
    for (size_t i = 0; i < drawings.size(); ++i) {
        const Drawing& d = drawings[i];
        const QPageLayout layout(QPageSize(QSizeF(d.widthInches, d.heightInches), QPageSize::Inch,
                                           QString(), QPageSize::ExactMatch),
                                 QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        if (!writer.setPageLayout(layout))
            return false;
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
            return false;
        for (const InchRect& r : d.black)
            painter.fillRect(QRectF(r.x0 * kUnits, r.y0 * kUnits, (r.x1 - r.x0) * kUnits,
                                    (r.y1 - r.y0) * kUnits),
                             Qt::black);
    }
    return painter.end();
}

// A one-page PDF written by hand, for what Qt's writer never writes: a
// page of `width` x `height` points turned by `rotate` degrees, with a
// black rectangle given in the page's own (unturned, y up) points, and
// optionally a crop box (x0, y0, x1, y1 in the same points).
inline std::string handMadePdf(double width, double height, int rotate, double x, double y,
                               double w, double h, const std::vector<double>& cropBox = {})
{
    char content[128];
    std::snprintf(content, sizeof content, "0 0 0 rg %g %g %g %g re f", x, y, w, h);
    char crop[96] = "";
    if (cropBox.size() == 4)
        std::snprintf(crop, sizeof crop, "/CropBox [%g %g %g %g] ", cropBox[0], cropBox[1],
                      cropBox[2], cropBox[3]);
    char page[256];
    std::snprintf(page, sizeof page,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] %s/Rotate %d "
                  "/Contents 4 0 R >>",
                  width, height, crop, rotate);
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page,
        "<< /Length " + std::to_string(std::strlen(content)) + " >>\nstream\n" + content +
            "\nendstream",
    };
    return hand_made_pdf::pdfFile(objects, "1.4");
}

// A program run as the document runs it: argument vector, time limit;
// its error output is kept.
struct ProgramRun {
    int code = -1;
    std::string errors;
};

inline ProgramRun runProgram(const std::filesystem::path& program,
                             const std::vector<std::string>& args,
                             const std::filesystem::path& errorFile)
{
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.timeout = std::chrono::minutes(3);
    const ProcessResult r = runProcess(argv, options, ProcessRedirects{{}, errorFile});
    ProgramRun run;
    run.code = r.outcome == ProcessResult::Outcome::Exited ? r.exitCode : -1;
    run.errors = fileBytes(errorFile);
    return run;
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace programs_test
