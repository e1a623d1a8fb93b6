// The raster file library against libtiff on a synthetic A0 drawing at
// 400 dpi (13244 x 18724 pixels) stored as CCITT Group 4: decoding every
// row, encoding every row, and the compressed sizes of our Group 4 coder,
// libtiff's and the application's horizontal-only strip encoder. Also a
// page of 200,000 short rows, one uncompressed strip each, stored back to
// front: every strip is reached by a jump, so what reading costs per strip
// shows.
//
// Each side works in its own row form: rio decodes to and codes from
// slines (run lists), libtiff from and to packed bitmap rows
// (TIFFReadScanline / TIFFWriteScanline).
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raster/io/app/dib.h"
#include "raster/io/app/tiff_page_writer.h"
#include "raster/io/rio.h"
#include "raster/io/tileio.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr int kWidth = 13244, kHeight = 18724;
constexpr int kRowBytes = (kWidth + 7) / 8;

// Packed rows (first pixel in the most significant bit, 1 = black) of a
// drawing: border and title block, a grid of thin lines, dimension-like
// short strokes, circles and hatched areas.
struct Drawing {
    std::vector<uint8_t> bits;
    std::vector<std::vector<int32_t>> slines;

    void set(int x, int y) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) bits[static_cast<size_t>(y) * kRowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    void box(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y);
    }
    void line(double x0, double y0, double x1, double y1, int pen) {
        int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            int x = static_cast<int>(x0 + (x1 - x0) * i / steps), y = static_cast<int>(y0 + (y1 - y0) * i / steps);
            box(x, y, x + pen - 1, y + pen - 1);
        }
    }
    Drawing() : bits(static_cast<size_t>(kRowBytes) * kHeight, 0) {
        std::mt19937 rng(7);
        auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        box(200, 200, kWidth - 200, 215);
        box(200, kHeight - 215, kWidth - 200, kHeight - 200);
        box(200, 200, 215, kHeight - 200);
        box(kWidth - 215, 200, kWidth - 200, kHeight - 200);
        box(kWidth - 5000, kHeight - 2000, kWidth - 200, kHeight - 1990);
        for (int i = 0; i < 600; ++i) {  // straight lines of the drawing
            int x = uni(300, kWidth - 300), y = uni(300, kHeight - 300), len = uni(200, 6000), pen = uni(3, 9);
            if (i % 3 == 0)
                line(x, y, std::min(kWidth - 300, x + len), y, pen);
            else if (i % 3 == 1)
                line(x, y, x, std::min(kHeight - 300, y + len), pen);
            else
                line(x, y, x + len * 0.7, y + len * 0.5, pen);
        }
        for (int i = 0; i < 150; ++i) {  // circles
            int cx = uni(1000, kWidth - 1000), cy = uni(1000, kHeight - 1000), r = uni(50, 900);
            for (int a = 0; a < 8 * r; ++a) {
                double t = a * 2 * M_PI / (8 * r);
                box(static_cast<int>(cx + r * std::cos(t)), static_cast<int>(cy + r * std::sin(t)),
                    static_cast<int>(cx + r * std::cos(t)) + 3, static_cast<int>(cy + r * std::sin(t)) + 3);
            }
        }
        for (int i = 0; i < 40; ++i) {  // hatched areas
            int x = uni(500, kWidth - 2500), y = uni(500, kHeight - 2500), w = uni(300, 2000), h = uni(300, 2000);
            for (int k = 0; k < w + h; k += 40)  // 45-degree hatch clipped to the area
                line(x + std::max(0, k - h), y + std::min(h, k), x + std::min(w, k), y + std::max(0, k - w), 3);
        }
        for (int i = 0; i < 6000; ++i) {  // text-like marks
            int x = uni(300, kWidth - 400), y = uni(300, kHeight - 400);
            for (int k = 0; k < 6; ++k) box(x + k * 22, y, x + k * 22 + uni(2, 14), y + uni(10, 30));
        }
        slines.resize(kHeight);
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = bits.data() + static_cast<size_t>(y) * kRowBytes;
            auto& s = slines[static_cast<size_t>(y)];
            bool open = false;
            for (int x = 0; x < kWidth; ++x) {
                bool black = (row[x / 8] >> (7 - x % 8)) & 1;
                if (black != open) {
                    s.push_back(x);
                    open = black;
                }
            }
            if (open) s.push_back(kWidth);
            s.push_back(-1);
            s.push_back(-1);
        }
    }
};

const Drawing& drawing() {
    static const Drawing d;
    return d;
}

// Our Group 4 coding of the drawing as one-strip TIFF (format 10).
long writeOurs(FILE* f) {
    const Drawing& d = drawing();
    ToolboxHeapBegin();
    rioStream* s = rioOpenStream(f, "wb");
    int status = 0;
    RCB* rcb = rioOpenRasterWrite(s, kWidth, kHeight, 10, &status, nullptr);
    rioSetColumnDPI(rcb, 400);
    rioSetRowDPI(rcb, 400);
    for (int y = 0; y < kHeight; ++y) {
        const auto& row = d.slines[static_cast<size_t>(y)];
        memcpy(rioGetSline(rcb), row.data(), row.size() * sizeof(int32_t));
        rioWriteRasterSline(rcb);
        rioNextSline(rcb);
    }
    rioCloseRaster(rcb);
    rioCloseStream(s);
    ToolboxHeapEnd();
    fflush(f);
    return ftell(f);
}

long writeLibtiff(const char* path) {
    const Drawing& d = drawing();
    TIFF* t = TIFFOpen(path, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kHeight);
    std::vector<uint8_t> row(kRowBytes);
    for (int y = 0; y < kHeight; ++y) {
        memcpy(row.data(), d.bits.data() + static_cast<size_t>(y) * kRowBytes, kRowBytes);
        TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
    FILE* f = fopen(path, "rb");
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fclose(f);
    return size;
}

std::string storedPath() {
    static std::string path = [] {
        std::string p = "/tmp/rasterio_bench_a0.tif";
        writeLibtiff(p.c_str());
        return p;
    }();
    return path;
}

void BM_DecodeOurs(benchmark::State& state) {
    std::string path = storedPath();
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        ToolboxHeapBegin();
        rioStream* s = rioOpenStream(f, "rb");
        int status = 0;
        RCB* rcb = rioOpenRasterRead(s, 0, &status, nullptr);
        long runs = 0;
        while (int32_t* sline = rioReadRasterSline(rcb)) {
            while (sline[0] != -1) {
                ++runs;
                sline += 2;
            }
            rioNextSline(rcb);
        }
        if (rioGetStatus(rcb) != RIO_EOP) state.SkipWithError("decoding failed");
        rioCloseRaster(rcb);
        rioCloseStream(s);
        ToolboxHeapEnd();
        fclose(f);
        benchmark::DoNotOptimize(runs);
    }
}

void BM_DecodeLibtiff(benchmark::State& state) {
    std::string path = storedPath();
    std::vector<uint8_t> row(kRowBytes);
    for (auto _ : state) {
        TIFF* t = TIFFOpen(path.c_str(), "r");
        for (uint32_t y = 0; y < static_cast<uint32_t>(kHeight); ++y)
            if (TIFFReadScanline(t, row.data(), y, 0) < 0) state.SkipWithError("decoding failed");
        TIFFClose(t);
        benchmark::DoNotOptimize(row.data());
    }
}

void BM_EncodeOurs(benchmark::State& state) {
    drawing();
    long size = 0;
    for (auto _ : state) {
        FILE* f = fopen("/tmp/rasterio_bench_ours.tif", "w+b");
        size = writeOurs(f);
        fclose(f);
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_EncodeLibtiff(benchmark::State& state) {
    drawing();
    long size = 0;
    for (auto _ : state) size = writeLibtiff("/tmp/rasterio_bench_libtiff.tif");
    state.counters["bytes"] = static_cast<double>(size);
}

// The application's horizontal-only encoder, from a bottom-up DIB.
void BM_EncodeAppStrips(benchmark::State& state) {
    const Drawing& d = drawing();
    std::vector<uint8_t> head(48, 0);
    auto* h = reinterpret_cast<BitmapInfoHeader*>(head.data());
    h->size = 40;
    h->width = kWidth;
    h->height = kHeight;
    h->planes = 1;
    h->bitCount = 1;
    uint32_t stride = dibStride(h);
    h->sizeImage = stride * kHeight;
    head[40] = head[41] = head[42] = 255;  // entry 0 white
    std::vector<uint8_t> pixels(h->sizeImage, 0);
    for (int y = 0; y < kHeight; ++y)
        memcpy(pixels.data() + static_cast<size_t>(kHeight - 1 - y) * stride, d.bits.data() + static_cast<size_t>(y) * kRowBytes, kRowBytes);
    long size = 0;
    for (auto _ : state) {
        WriteTiffFile("/tmp/rasterio_bench_app.tif", h, pixels.data(), 400, 400, 0);
        FILE* f = fopen("/tmp/rasterio_bench_app.tif", "rb");
        fseek(f, 0, SEEK_END);
        size = ftell(f);
        fclose(f);
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// Whole pictures: the file read into a tiled picture (decoding plus
// painting the runs), read at half the resolution, and written back.
void BM_ImportPicture(benchmark::State& state) {
    std::string path = storedPath();
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        ToolboxHeapBegin();
        TPicture* p = ImportTPicture(f, 0, nullptr, nullptr, nullptr, nullptr);
        if (!p) state.SkipWithError("import failed");
        FreeTPicture(p);
        ToolboxHeapEnd();
        fclose(f);
    }
}

void BM_ImportPictureHalfResolution(benchmark::State& state) {
    std::string path = storedPath();
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        ToolboxHeapBegin();
        TPicture* p = ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 0, 200, 200, 0, 0, nullptr);
        if (!p) state.SkipWithError("import failed");
        FreeTPicture(p);
        ToolboxHeapEnd();
        fclose(f);
    }
}

void BM_ExportPicture(benchmark::State& state) {
    FILE* in = fopen(storedPath().c_str(), "rb");
    ToolboxHeapBegin();
    TPicture* p = ImportTPicture(in, 0, nullptr, nullptr, nullptr, nullptr);
    ToolboxHeapEnd();
    fclose(in);
    if (!p) {
        state.SkipWithError("import failed");
        return;
    }
    long size = 0;
    for (auto _ : state) {
        FILE* f = fopen("/tmp/rasterio_bench_picture.tif", "w+b");
        ToolboxHeapBegin();
        if (!ExportTPicture(f, p, 10, nullptr, nullptr, nullptr)) state.SkipWithError("export failed");
        ToolboxHeapEnd();
        size = ftell(f);
        fclose(f);
    }
    FreeTPicture(p);
    state.counters["bytes"] = static_cast<double>(size);
}

// 200,000 rows of 64 pixels, each an uncompressed strip of 8 bytes, the
// strips stored in the file last row first.
const std::vector<uint8_t>& backToFrontStrips() {
    static const std::vector<uint8_t> file = [] {
        constexpr uint32_t rows = 200000, entries = 9;
        std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        const uint32_t arrays = 8 + 2 + 12 * entries + 4, data = arrays + 8 * rows;
        const uint32_t tags[entries][3] = {  // tag, type, value
            {256, 4, 64}, {257, 4, rows}, {258, 3, 1}, {259, 3, 1}, {262, 3, 0},
            {273, 4, arrays}, {277, 3, 1}, {278, 4, 1}, {279, 4, arrays + 4 * rows}};
        put(entries, 2);
        for (const auto& t : tags) {
            put(t[0], 2);
            put(t[1], 2);
            put(t[0] == 273 || t[0] == 279 ? rows : 1, 4);
            put(t[2], 4);
        }
        put(0, 4);
        for (uint32_t y = 0; y < rows; ++y) put(data + 8 * (rows - 1 - y), 4);
        for (uint32_t y = 0; y < rows; ++y) put(8, 4);
        for (uint32_t y = rows; y-- > 0;)
            for (uint32_t i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(y * 13 + i * 101));
        return out;
    }();
    return file;
}

std::string backToFrontPath() {
    static const std::string path = [] {
        const std::vector<uint8_t>& bytes = backToFrontStrips();
        std::string p = "/tmp/rasterio_bench_strips.tif";
        FILE* f = fopen(p.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return p;
    }();
    return path;
}

void BM_ImportShortStripsBackToFront(benchmark::State& state) {
    const std::string path = backToFrontPath();
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        ToolboxHeapBegin();
        TPicture* p = ImportTPicture(f, 0, nullptr, nullptr, nullptr, nullptr);
        if (!p) state.SkipWithError("import failed");
        FreeTPicture(p);
        ToolboxHeapEnd();
        fclose(f);
    }
    state.counters["rows/s"] = benchmark::Counter(200000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeShortStripsBackToFrontLibtiff(benchmark::State& state) {
    const std::string path = backToFrontPath();
    std::vector<uint8_t> row(8);
    for (auto _ : state) {
        TIFF* t = TIFFOpen(path.c_str(), "r");
        for (uint32_t y = 0; y < 200000; ++y)
            if (TIFFReadScanline(t, row.data(), y, 0) < 0) state.SkipWithError("decoding failed");
        TIFFClose(t);
        benchmark::DoNotOptimize(row.data());
    }
    state.counters["rows/s"] = benchmark::Counter(200000.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ImportShortStripsBackToFront)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeShortStripsBackToFrontLibtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPictureHalfResolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLibtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLibtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeAppStrips)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
