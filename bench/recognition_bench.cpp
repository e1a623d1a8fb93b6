// Character recognition of drawn text: an A4 page of alphanumeric text at
// 200 dpi and a title block, read by our recognizer after training on the
// same font, beside the Tesseract program (a rival only, started as its own
// process with an argument vector, one thread) on the same image.
//
// Each row times both in alternation (ours first on even iterations) and
// reports ours_ms, tesseract_ms and each one's character accuracy (one minus
// the edit distance to the drawn text over its length, spaces aside). The
// two cannot give equal results; the accuracies say what each one's time
// bought. Tesseract's time includes its start and its model loading, which
// a program that starts it per recognition pays as well.
#include "platform/process.h"
#include "platform/qt_raster_dc.h"
#include "raster/picture/tpicture.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_recognition";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

const char16_t* const kFace = u"ＭＳ ゴシック";

struct Page {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> black; // row by row
    std::string text;           // what was drawn, lines joined by spaces
};

Page drawPage(int32_t width, int32_t height, int32_t pixels, const std::vector<std::string>& lines)
{
    (void)application();
    QtRasterDC dc(width, height);
    LogFont font;
    font.height = -pixels;
    font.setFaceName(kFace);
    dc.selectFont(font);
    Page page;
    page.width = width;
    page.height = height;
    for (size_t i = 0; i < lines.size(); ++i) {
        dc.textOut(40, 40 + static_cast<int32_t>(i) * pixels * 3 / 2,
                   std::u16string(lines[i].begin(), lines[i].end()));
        page.text += lines[i] + " ";
    }
    page.black.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            page.black[static_cast<size_t>(y) * width + x] = dc.pixel(x, y) == rgb(0, 0, 0);
    return page;
}

struct PictureFree {
    void operator()(TPicture* p) const { FreeTPicture(p); }
};
using Picture = std::unique_ptr<TPicture, PictureFree>;

Picture pictureOf(const Page& page)
{
    Picture p(AllocTPicture(uint32_t(page.height), uint32_t(page.width)));
    for (uint32_t tr = 0; tr < p->tileRows; ++tr)
        for (uint32_t tc = 0; tc < p->tileColumns; ++tc) {
            uint32_t words[32] = {};
            bool any = false;
            for (uint32_t k = 0; k < 32; ++k)
                for (uint32_t b = 0; b < 32; ++b) {
                    const uint32_t x = tc * 32 + b, y = tr * 32 + k;
                    if (x < uint32_t(page.width) && y < uint32_t(page.height) &&
                        page.black[size_t(y) * size_t(page.width) + x]) {
                        words[k] |= 1u << (8 * (b / 8) + 7 - b % 8);
                        any = true;
                    }
                }
            if (!any)
                continue;
            uint32_t* tile = AllocTPictureTile(p.get(), 0);
            std::copy(words, words + 32, tile);
            p->rowTable[tr][tc] = TileEntryFromPointer(tile);
        }
    return p;
}

void writePbm(const Page& page, const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << page.width << " " << page.height << "\n";
    const int32_t rowBytes = (page.width + 7) / 8;
    std::vector<char> row(static_cast<size_t>(rowBytes));
    for (int32_t y = 0; y < page.height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int32_t x = 0; x < page.width; ++x)
            if (page.black[static_cast<size_t>(y) * page.width + x])
                row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        out.write(row.data(), rowBytes);
    }
}

std::string withoutSpaces(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }),
            s.end());
    return s;
}

double accuracyOf(const std::string& read, const std::string& drawn)
{
    const std::string a = withoutSpaces(read), b = withoutSpaces(drawn);
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return 1.0 - double(row[b.size()]) / double(std::max<size_t>(1, b.size()));
}

std::string gRead;
int32_t collect(int32_t count, char** strings, double*, double*, int32_t, int32_t)
{
    for (int32_t i = 0; i < count; ++i)
        gRead += std::string(strings[i]) + " ";
    return 0;
}

const std::string kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-:./";

// The classifier, trained once on every character drawn alone at three
// sizes around the page's.
void trainOnce(int32_t pixels)
{
    static bool trained = false;
    if (trained)
        return;
    trained = true;
    const int16_t upright[] = {0};
    (void)TextICRInit(upright, 1);
    const fs::path file =
        fs::temp_directory_path() / ("bench_recognition_" + std::to_string(getpid()) + ".icr");
    std::ofstream(file, std::ios::binary) << "";
    int32_t id = 0, count = 0, reason = 0;
    (void)TextICROpen(1, file.string().c_str(), &id, &count, &reason);
    TextICRTrain(id, 1);
    fs::remove(file);
    for (int32_t size : {pixels - 4, pixels, pixels + 4})
        for (char c : kAlphabet) {
            const Page one = drawPage(3 * size, 3 * size, size, {std::string(1, c)});
            Picture p = pictureOf(one);
            TextComponentList components;
            (void)TextTraceComponents(p.get(), components);
            if (components.empty())
                continue;
            const auto largest =
                std::max_element(components.begin(), components.end(),
                                 [](const TextComponent& a, const TextComponent& b) {
                                     return a.points.size() < b.points.size();
                                 });
            auto glyph = std::make_unique<IcrPattern>();
            IcrGlyphBox box;
            if (IcrMakeGlyph(largest->points, 0, 1000, *glyph, box) == IcrGlyphStatus::Made)
                IcrAddPattern(std::move(glyph), std::string(1, c).c_str(), size, 0);
        }
}

std::vector<std::string> textLines(int count, int length, unsigned seed)
{
    static const std::vector<std::string> words = {
        "DWG-NO.1234", "SCALE",   "1:50",  "REV.C", "2024.12.15", "A3",   "SHEET", "2/5",
        "PART",        "M12X1.5", "QTY.4", "STEEL", "SS400",      "NOTE", "R10",   "PHI.20"};
    std::mt19937 random(seed);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        while (int(line.size()) < length)
            line += words[random() % words.size()] + " ";
        lines.push_back(line.substr(0, line.find_last_of(' ', size_t(length))));
    }
    return lines;
}

void compareWithTesseract(benchmark::State& state, const Page& page, int32_t pixels,
                          const char* psm)
{
    trainOnce(pixels);
    Picture picture = pictureOf(page);
    const fs::path folder =
        fs::temp_directory_path() / ("bench_recognition_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path image = folder / "page.pbm", output = folder / "page";
    writePbm(page, image);
    setenv("OMP_THREAD_LIMIT", "1", 1);

    TextConvertFields f;
    f.callback = collect;
    f.spacesize = 0.6;
    f.maxSpaces = 2;
    f.char_alignment = 20;
    f.minCharSize = 1;
    f.maxCharSize = 400;
    auto ours = [&] {
        gRead.clear();
        if (TextConvert(picture.get(), f) != 1)
            state.SkipWithError("recognition failed");
    };
    bool rivalRan = true;
    auto rival = [&] {
        const ProcessResult r =
            runProcess({"tesseract", image.string(), output.string(), "-l", "eng", "--psm", psm},
                       {}, {folder / "out.log", folder / "err.log"});
        rivalRan = r.exitedWith(0);
    };
    using Clock = std::chrono::steady_clock;
    double oursMs = 0, rivalMs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const bool oursFirst = n % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            const bool runOurs = (side == 0) == oursFirst;
            const auto start = Clock::now();
            if (runOurs)
                ours();
            else
                rival();
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            (runOurs ? oursMs : rivalMs) += ms;
        }
        ++n;
    }
    std::ifstream in(output.string() + ".txt");
    const std::string tesseract((std::istreambuf_iterator<char>(in)), {});
    state.counters["ours_ms"] = oursMs / double(std::max<int64_t>(n, 1));
    state.counters["tesseract_ms"] = rivalRan ? rivalMs / double(std::max<int64_t>(n, 1)) : -1;
    state.counters["ours_accuracy"] = accuracyOf(gRead, page.text);
    state.counters["tesseract_accuracy"] = rivalRan ? accuracyOf(tesseract, page.text) : -1;
    state.counters["characters"] = double(withoutSpaces(page.text).size());
    fs::remove_all(folder);
}

void BM_TitleBlock(benchmark::State& state)
{
    static const Page page =
        drawPage(640, 200, 28, {"DWG-NO.1234  REV.C", "SCALE 1:50  A3", "2024.12.15  SHEET 2/5"});
    compareWithTesseract(state, page, 28, "6");
}

void BM_A4Page(benchmark::State& state)
{
    // A4 at 200 dpi, 45 lines of 60 characters in 28-pixel type.
    static const Page page = drawPage(1654, 2339, 28, textLines(45, 60, 7));
    compareWithTesseract(state, page, 28, "6");
}

} // namespace

BENCHMARK(BM_TitleBlock)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_A4Page)->Unit(benchmark::kMillisecond)->Iterations(2);
