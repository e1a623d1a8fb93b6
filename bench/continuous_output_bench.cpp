// Continuous output of 100 A4 scans (200 dpi, G4) into DXF files, one core:
// the whole run of RunContinuousOutput, open, vectorize and write of each,
// with files per second as the counter. Each scan is a title block frame,
// a grid of lines and a row of circles, shifted from scan to scan; the
// run's progress goes to standard error as a user would watch it, and
// every output must have been written.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "environment/cnv_settings.h"
#include "exchange/continuous_output.h"
#include "platform/profile.h"

namespace {

constexpr int kScans = 100;
constexpr uint32_t kColumns = 1654; // A4 at 200 dpi
constexpr uint32_t kRows = 2339;

std::filesystem::path Folder(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    return folder;
}

void WriteScan(const std::filesystem::path& file, int shift)
{
    std::vector<uint8_t> bits(size_t(kRows) * ((kColumns + 7) / 8));
    const auto set = [&](uint32_t x, uint32_t y) {
        if (x < kColumns && y < kRows)
            bits[size_t(y) * ((kColumns + 7) / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
    };
    const auto hline = [&](uint32_t y, uint32_t x0, uint32_t x1) {
        for (uint32_t x = x0; x <= x1; ++x)
            for (uint32_t t = 0; t < 3; ++t)
                set(x, y + t);
    };
    const auto vline = [&](uint32_t x, uint32_t y0, uint32_t y1) {
        for (uint32_t y = y0; y <= y1; ++y)
            for (uint32_t t = 0; t < 3; ++t)
                set(x + t, y);
    };
    hline(60, 60, kColumns - 60);
    hline(kRows - 60, 60, kColumns - 60);
    vline(60, 60, kRows - 60);
    vline(kColumns - 60, 60, kRows - 60);
    for (uint32_t i = 0; i < 12; ++i) {
        hline(200 + i * 120 + uint32_t(shift), 200, 1400);
        vline(200 + i * 100 + uint32_t(shift), 200, 1560);
    }
    for (int c = 0; c < 5; ++c) {
        const double cx = 300 + c * 260 + shift, cy = 1900, r = 100;
        for (int a = 0; a < 2000; ++a) {
            const double t = a * 2 * M_PI / 2000;
            for (int w = 0; w < 3; ++w)
                set(uint32_t(cx + (r + w) * std::cos(t)), uint32_t(cy + (r + w) * std::sin(t)));
        }
    }
    TIFF* t = TIFFOpen(file.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kColumns);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kRows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kRows);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0f);
    for (uint32_t y = 0; y < kRows; ++y)
        TIFFWriteScanline(t, bits.data() + size_t(y) * ((kColumns + 7) / 8), y, 0);
    TIFFClose(t);
}

void BM_ContinuousOutput100A4(benchmark::State& state)
{
    const auto in = Folder("tm_bench_continuous_in");
    const auto out = Folder("tm_bench_continuous_out");
    setSettingsFolder(Folder("tm_bench_continuous_settings"));
    std::vector<std::filesystem::path> inputs;
    for (int i = 0; i < kScans; ++i) {
        inputs.push_back(in / ("scan" + std::to_string(i) + ".tif"));
        if (!std::filesystem::exists(inputs.back()))
            WriteScan(inputs.back(), i % 20);
    }
    CnvSettings settings;
    settings.dpi = 200;
    ResetLineWidths(settings, 200);
    const auto progress = [](size_t done, size_t total, const std::filesystem::path&) {
        std::fprintf(stderr, "\r%zu / %zu", done, total);
        if (done == total)
            std::fputc('\n', stderr);
        return true;
    };
    size_t written = 0;
    for (auto _ : state) {
        written = 0;
        for (const auto& e : RunContinuousOutput(inputs, out, settings, progress))
            written += e.written ? 1 : 0;
    }
    if (written != size_t(kScans))
        state.SkipWithError("not every scan was written");
    state.counters["files_per_second"] = benchmark::Counter(
        double(kScans) * double(state.iterations()), benchmark::Counter::kIsRate);
    setSettingsFolder({});
}
BENCHMARK(BM_ContinuousOutput100A4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
