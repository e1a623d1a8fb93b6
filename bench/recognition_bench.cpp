// Character recognition of drawn text: title blocks in Latin and in
// Japanese and A4 pages at 200 dpi, read by our recognizer with the
// program's first training file (default.icr, made at build time), every
// search orientation the program sets and the fields a user's recognition
// starts with, beside the Tesseract program (a rival only, started as its
// own process with an argument vector, one thread, eng for Latin text and
// jpn for Japanese) on the same image.
//
// The pages of capitals, digits and the marks of dimensions are drawn in
// faces the training file learned (at sizes it did not) and in faces it
// never saw, so that the accuracy says what a user with another lettering
// face gets: BM_Page/<face>/<em pixels>.
//
// Each row times both in alternation (ours first on even iterations) and
// reports the first round (ours_cold_ms, tesseract_cold_ms), the mean of
// the others (ours_ms, tesseract_ms) and each one's character accuracy (one minus
// the edit distance to the drawn text over its length, white space aside,
// full-width forms folded). The two cannot give equal results; the
// accuracies say what each one's time bought. Tesseract's time includes its
// start and its model loading, which a program that starts it per
// recognition pays as well; ours excludes opening the training file, which
// the program does once at start.
#include "platform/process.h"
#include "platform/qt_raster_dc.h"
#include "platform/text.h"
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
#include <span>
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

const char16_t* const kGothic = u"ＭＳ ゴシック";
constexpr double kDpi = 200;

struct Page {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> black; // row by row
    std::u16string text;        // what was drawn
};

Page drawPage(int32_t width, int32_t height, int32_t pixels,
              const std::vector<std::u16string>& lines, const char16_t* face = kGothic)
{
    (void)application();
    QtRasterDC dc(width, height);
    LogFont font;
    font.height = -pixels;
    font.setFaceName(face);
    dc.selectFont(font);
    Page page;
    page.width = width;
    page.height = height;
    for (size_t i = 0; i < lines.size(); ++i) {
        dc.textOut(40, 40 + static_cast<int32_t>(i) * pixels * 3 / 2, lines[i]);
        page.text += lines[i];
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

// Full-width ASCII folded to ASCII, white space of every kind dropped.
std::u16string folded(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c >= u'！' && c <= u'～')
            c = char16_t(c - 0xFEE0);
        if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t' && c != u'\f' && c != u'　')
            out += c;
    }
    return out;
}

double accuracyOf(const std::u16string& read, const std::u16string& drawn)
{
    const std::u16string a = folded(read), b = folded(drawn);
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

// The upright pass's strings (code page 932), in row order.
std::string gRead;
int32_t collect(int32_t count, char** strings, double*, double*, int32_t orientation, int32_t)
{
    if (orientation == 0)
        for (int32_t i = 0; i < count; ++i)
            gRead += std::string(strings[i]) + " ";
    return 0;
}

// The program's search orientations and its first training file, once.
void openDefaultTraining()
{
    static bool opened = false;
    if (opened)
        return;
    opened = true;
    const int16_t orientations[] = {0, 45, 90, 135, 180, 225, 270, 315};
    (void)TextICRInit(orientations, 8);
    int32_t id = 0, count = 0, reason = 0;
    (void)TextICROpen(1, TM_DEFAULT_ICR, &id, &count, &reason);
}

std::vector<std::u16string> textLines(int count, int length, unsigned seed)
{
    static const std::vector<std::u16string> words = {
        u"DWG-NO.1234", u"SCALE", u"1:50", u"REV.C",   u"2024.12.15", u"A3",
        u"SHEET",       u"2/5",   u"PART", u"M12X1.5", u"QTY.4",      u"STEEL",
        u"SS400",       u"NOTE",  u"R10",  u"PHI.20"};
    std::mt19937 random(seed);
    std::vector<std::u16string> lines;
    for (int i = 0; i < count; ++i) {
        std::u16string line;
        while (int(line.size()) < length)
            line += words[random() % words.size()] + u" ";
        lines.push_back(line.substr(0, line.find_last_of(u' ', size_t(length))));
    }
    return lines;
}

void compareWithTesseract(benchmark::State& state, const Page& page, const char* language)
{
    openDefaultTraining();
    Picture picture = pictureOf(page);
    const fs::path folder =
        fs::temp_directory_path() / ("bench_recognition_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path image = folder / "page.pbm", output = folder / "page";
    writePbm(page, image);
    setenv("OMP_THREAD_LIMIT", "1", 1);

    // The options' defaults: no alignment needed, a space a character
    // wide, one space at most, characters from 1.016 mm to 10.16 mm.
    TextConvertFields f;
    f.callback = collect;
    f.spacesize = 1;
    f.maxSpaces = 1;
    f.char_alignment = 0;
    f.minCharSize = int32_t(1.016 * kDpi / 25.399999);
    f.maxCharSize = int32_t(10.16 * kDpi / 25.399999);
    auto ours = [&] {
        gRead.clear();
        if (TextConvert(picture.get(), f) != 1)
            state.SkipWithError("recognition failed");
    };
    bool rivalRan = true;
    auto rival = [&] {
        const ProcessResult r =
            runProcess({"tesseract", image.string(), output.string(), "-l", language, "--psm", "6"},
                       {}, {folder / "out.log", folder / "err.log"});
        rivalRan = r.exitedWith(0);
    };
    using Clock = std::chrono::steady_clock;
    // The first round apart (cold: first reading of the image, first use of
    // the training file's patterns and of Tesseract's model files), the
    // others averaged (warm).
    double oursMs = 0, rivalMs = 0, oursColdMs = 0, rivalColdMs = 0;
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
            if (n == 0)
                (runOurs ? oursColdMs : rivalColdMs) = ms;
            else
                (runOurs ? oursMs : rivalMs) += ms;
        }
        ++n;
    }
    std::ifstream in(output.string() + ".txt", std::ios::binary);
    const std::string tesseract((std::istreambuf_iterator<char>(in)), {});
    std::u16string ourText, rivalText;
    (void)cp932ToUtf16(gRead, ourText, Unconvertible::Replace);
    (void)utf8ToUtf16(tesseract, rivalText, Unconvertible::Replace);
    const double warm = double(std::max<int64_t>(n - 1, 1));
    state.counters["ours_cold_ms"] = oursColdMs;
    state.counters["tesseract_cold_ms"] = rivalRan ? rivalColdMs : -1;
    state.counters["ours_ms"] = oursMs / warm;
    state.counters["tesseract_ms"] = rivalRan ? rivalMs / warm : -1;
    state.counters["ours_accuracy"] = accuracyOf(ourText, page.text);
    state.counters["tesseract_accuracy"] = rivalRan ? accuracyOf(rivalText, page.text) : -1;
    state.counters["characters"] = double(folded(page.text).size());
    fs::remove_all(folder);
}

void BM_TitleBlock(benchmark::State& state)
{
    static const Page page = drawPage(
        640, 200, 28, {u"DWG-NO.1234  REV.C", u"SCALE 1:50  A3", u"2024.12.15  SHEET 2/5"});
    compareWithTesseract(state, page, "eng");
}

void BM_TitleBlockJapanese(benchmark::State& state)
{
    static const Page page = drawPage(
        640, 260, 28,
        {u"図面番号 部品名称 尺度", u"日付 承認 設計 製図", u"材質 数量 単位 備考", u"株式会社"});
    compareWithTesseract(state, page, "jpn");
}

void BM_A4Page(benchmark::State& state)
{
    // A4 at 200 dpi, 45 lines of 60 characters in 28-pixel type.
    static const Page page = drawPage(1654, 2339, 28, textLines(45, 60, 7));
    compareWithTesseract(state, page, "eng");
}

// Lines of the words of dimensions and title blocks in capitals, digits
// and their marks.
std::vector<std::u16string> capitalLines(int count, int length, unsigned seed)
{
    static const std::vector<std::u16string> words = {
        u"DWG-NO.4711", u"SCALE",   u"1:20",   u"REV.B", u"2025.03.08", u"A1",   u"SHEET", u"3/7",
        u"ITEM",        u"M8X1.25", u"QTY.12", u"S45C",  u"R2.5",       u"45°",  u"φ30",   u"±0.05",
        u"NOTE",        u"BOLT",    u"WELD",   u"C0.5",  u"PLATE",      u"HOLE", u"DEPTH", u"THRU"};
    std::mt19937 random(seed);
    std::vector<std::u16string> lines;
    for (int i = 0; i < count; ++i) {
        std::u16string line;
        while (int(line.size()) < length)
            line += words[random() % words.size()] + u" ";
        lines.push_back(line.substr(0, line.find_last_of(u' ', size_t(length))));
    }
    return lines;
}

// A page of capitals in `face` at `pixels` (em); the training file learned
// the faces marked trained at 14, 20, 28 and 40 pixels only.
void BM_Page(benchmark::State& state, const char16_t* face, int32_t pixels)
{
    const Page page =
        drawPage(1654, 1200, pixels, capitalLines(1100 / (pixels * 3 / 2), 50, 11), face);
    compareWithTesseract(state, page, "eng");
}

struct PageFace {
    const char* name;
    const char16_t* face;
};
const PageFace kTrainedFaces[] = {{"DejaVuSans", u"DejaVu Sans"},
                                  {"LiberationSans", u"Liberation Sans"},
                                  {"DejaVuSansMono", u"DejaVu Sans Mono"},
                                  {"LiberationSerif", u"Liberation Serif"},
                                  {"IPAGothic", kGothic}};
const PageFace kUntrainedFaces[] = {{"DejaVuSerif", u"DejaVu Serif"},
                                    {"LiberationMono", u"Liberation Mono"},
                                    {"NimbusSans", u"Nimbus Sans"},
                                    {"URWGothic", u"URW Gothic"}};

void registerPages(const char* group, std::span<const PageFace> faces)
{
    for (const PageFace& f : faces)
        for (const int32_t pixels : {24, 34}) {
            const std::string name =
                std::string("BM_Page/") + group + "/" + f.name + "/" + std::to_string(pixels);
            benchmark::RegisterBenchmark(name.c_str(), BM_Page, f.face, pixels)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
}

const bool kPagesRegistered = [] {
    registerPages("trained", kTrainedFaces);
    registerPages("untrained", kUntrainedFaces);
    return true;
}();

} // namespace

BENCHMARK(BM_TitleBlock)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_TitleBlockJapanese)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_A4Page)->Unit(benchmark::kMillisecond)->Iterations(2);
