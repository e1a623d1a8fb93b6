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
// the program does once at start. With TM_BENCH_READINGS set each row
// writes what ours read to the error stream.
#include "platform/process.h"
#include "platform/qt_font.h"
#include "platform/qt_raster_dc.h"
#include "platform/text.h"
#include "raster/picture/tpicture.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <sys/resource.h>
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

// The edits that turn the drawn text into the read one (white space aside,
// full-width forms folded), by a backtrace of the edit distance: a
// substitution as its drawn and read character, a deletion with an empty
// read side, an insertion with an empty drawn side; the context is the
// drawn text around the edit, the drawn part in brackets.
struct Edit {
    std::u16string drawn, read, context;
};
std::vector<Edit> editsOf(const std::u16string& read, const std::u16string& drawn)
{
    const std::u16string a = folded(read), b = folded(drawn);
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<uint32_t>> d(n + 1, std::vector<uint32_t>(m + 1));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = uint32_t(i);
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = uint32_t(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + uint32_t(a[i - 1] != b[j - 1])});
    auto context = [&](size_t from, size_t to) {
        const size_t before = from >= 3 ? from - 3 : 0;
        return b.substr(before, from - before) + u"[" + b.substr(from, to - from) + u"]" +
               b.substr(to, 3);
    };
    std::vector<Edit> edits;
    for (size_t i = n, j = m; i > 0 || j > 0;) {
        if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + uint32_t(a[i - 1] != b[j - 1])) {
            if (a[i - 1] != b[j - 1])
                edits.push_back({b.substr(j - 1, 1), a.substr(i - 1, 1), context(j - 1, j)});
            --i;
            --j;
        } else if (j > 0 && d[i][j] == d[i][j - 1] + 1) {
            edits.push_back({b.substr(j - 1, 1), u"", context(j - 1, j)});
            --j;
        } else {
            edits.push_back({u"", a.substr(i - 1, 1), context(j, j)});
            --i;
        }
    }
    std::reverse(edits.begin(), edits.end());
    return edits;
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

// A page as a PBM file in this process's own folder, for Tesseract; the
// threads of Tesseract held to one.
struct RivalFiles {
    fs::path folder, image, output;
};

RivalFiles rivalFilesOf(const Page& page)
{
    RivalFiles files;
    files.folder = fs::temp_directory_path() / ("bench_recognition_" + std::to_string(getpid()));
    fs::create_directories(files.folder);
    files.image = files.folder / "page.pbm";
    files.output = files.folder / "page";
    writePbm(page, files.image);
    setenv("OMP_THREAD_LIMIT", "1", 1);
    return files;
}

void compareWithTesseract(benchmark::State& state, const Page& page, const char* language)
{
    openDefaultTraining();
    Picture picture = pictureOf(page);
    const RivalFiles files = rivalFilesOf(page);
    const fs::path &folder = files.folder, &image = files.image, &output = files.output;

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
    if (std::getenv("TM_BENCH_READINGS"))
        std::fprintf(stderr, "%s\n", gRead.c_str());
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

// Drawing text at the sizes of drawings: dimension strings, notes and
// title-block entries with capitals 2.5 to 5 mm high (capitals are about
// 0.72 of the em) scanned at 300 and 400 dpi, in each face the program is
// installed with, read with the user's default fields:
// BM_DrawingText/<set>/<face>/<tenths of mm>/<dpi>. The recognizer's
// rules were tuned on the "tune" set (3 and 3.5 mm at 400 dpi) and are
// checked on the "check" set, whose words, sizes and resolutions differ.
//
// Besides the character error rates (ours_cer, tesseract_cer: edit
// distance over the drawn length, white space aside) it reports how the
// word gaps were read (word_gaps_spaced: the share of word gaps between
// two characters read in order that got a space or a new string;
// letter_gaps_spaced: the same for gaps inside words), and the gaps
// themselves as the string builder sees them: the white between two
// characters' boxes over the larger of their sizes (the em the classifier
// estimates), letter gaps and word gaps apart, beside narrow characters
// (1, l, I, the marks) apart. Word gaps are drawn as one space. With
// TM_BENCH_GAPS set every gap is written to the error stream (face, size,
// resolution, line; word or letter gap, the pair, narrow, gap over the
// size, the widths over the size, the size, the two heights), and with
// TM_BENCH_READINGS set what was read, and with TM_BENCH_EDITS set the
// edits from the drawn text to ours, each with the drawn text around it.
const std::vector<std::u16string> kTuneLines = {
    u"M10x1.5 DEPTH 20 R12.5",
    u"φ25 ±0.05 45°",
    u"4-φ9 THRU",
    u"C1.5 BOTH SIDES",
    u"SCALE 1:2 SHEET 1 OF 3",
    u"DWG NO. A3-1024 REV. B",
    u"MATERIAL SS400 QTY 12",
    u"SURFACE Ra 3.2",
    u"BREAK ALL SHARP EDGES 0.5",
    u"UNLESS OTHERWISE SPECIFIED",
    u"TOLERANCE ±0.1 ANGLES ±0.5°",
    u"DATE 2024.05.17 DRAWN K. SATO",
    u"HEAT TREAT HRC 45-50",
    u"WELD ALL AROUND 6",
    u"R3 TYP. 8x45°",
    u"PCD 120 6-M8 EQUALLY SPACED",
};
const std::vector<std::u16string> kCheckLines = {
    u"M6x1.0 DEPTH 12",
    u"2-φ6.6 DRILL φ11 CBORE 6.5",
    u"R0.8 TYP 30°",
    u"CHAMFER C0.5 ALL",
    u"SCALE 1:5 A2",
    u"PART NO. 88-130 REV. D",
    u"MATERIAL A5052 FINISH ANODIZE",
    u"REMOVE BURRS",
    u"ALL DIMENSIONS IN mm",
    u"GENERAL TOL. ±0.2 60°",
    u"CHECKED T. ITO 2025.01.09",
    u"WEIGHT 2.4 kg",
    u"SHAFT φ40 h7 KEYWAY 12x5",
    u"SPRING PIN 4x20",
    u"THREAD 1/4-20 UNC",
    u"APPROVED Y. MORI",
};

struct DrawnLines {
    Page page;
    int32_t x = 0, top = 0, pitch = 0; // first line's origin, line pitch
    std::vector<std::u16string> lines;
    std::vector<std::vector<int32_t>> cells; // per line, each character's left x
};

int32_t emPixels(double capitalMm, double dpi)
{
    return int32_t(std::lround(capitalMm / 0.72 * dpi / 25.4));
}

DrawnLines drawLines(const std::vector<std::u16string>& lines, const char16_t* face, int32_t pixels)
{
    (void)application();
    LogFont font;
    font.height = -pixels;
    font.setFaceName(face);
    DrawnLines d;
    d.lines = lines;
    d.x = pixels;
    d.top = pixels;
    d.pitch = pixels * 8 / 5;
    int32_t width = 0;
    for (const std::u16string& line : lines) {
        const std::vector<int32_t> widths = qtFontMetrics().charWidths(font, line);
        std::vector<int32_t> cells;
        int32_t x = d.x;
        for (const int32_t w : widths) {
            cells.push_back(x);
            x += w;
        }
        cells.push_back(x);
        width = std::max(width, x + pixels);
        d.cells.push_back(cells);
    }
    const auto height = d.top + int32_t(lines.size()) * d.pitch + pixels;
    QtRasterDC dc(width, height);
    dc.selectFont(font);
    Page& page = d.page;
    page.width = width;
    page.height = height;
    for (size_t i = 0; i < lines.size(); ++i) {
        dc.textOut(d.x, d.top + int32_t(i) * d.pitch, lines[i]);
        page.text += lines[i] + u" ";
    }
    page.black.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            page.black[size_t(y) * size_t(width) + size_t(x)] = dc.pixel(x, y) == rgb(0, 0, 0);
    return d;
}

// The options' defaults at `dpi`: no alignment needed, a space a character
// wide, one space at most, characters from 1.016 mm to 10.16 mm.
TextConvertFields userDefaults(double dpi)
{
    TextConvertFields f;
    f.callback = collect;
    f.spacesize = 1;
    f.maxSpaces = 1;
    f.char_alignment = 0;
    f.minCharSize = int32_t(1.016 * dpi / 25.399999);
    f.maxCharSize = int32_t(10.16 * dpi / 25.399999);
    return f;
}

struct Gap {
    double ratio;
    bool word, narrow;
    char16_t before, after;
    double widthBefore, widthAfter, size;
    size_t line;
    double heightBefore, heightAfter;
};

// The gaps between the drawn characters as the string builder sees them:
// each character's components read upright, found by the cell their
// centre lies in.
std::vector<Gap> measureGaps(const DrawnLines& d, const TextConvertFields& f)
{
    Picture picture = pictureOf(d.page);
    TextComponentList components;
    std::vector<TextResult> results;
    if (TextTraceComponents(picture.get(), components) != 1 ||
        TextClassify(components, f, results) != TextClassifyStatus::Done)
        return {};
    TextMeasureResults(components, results);
    struct Char {
        double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
        int32_t size = 0;
        bool narrow = false, read = false;
    };
    std::vector<std::vector<Char>> chars(d.lines.size());
    for (size_t i = 0; i < d.lines.size(); ++i)
        chars[i].resize(d.lines[i].size());
    for (const TextResult& r : results) {
        if (!r.label[0] || r.orientation != 0)
            continue;
        const double cx = (r.minX + r.maxX) / 2, cy = (r.minY + r.maxY) / 2;
        const auto line = int64_t(std::floor((cy - d.top + 0.3 * d.pitch) / d.pitch));
        if (line < 0 || line >= int64_t(d.lines.size()))
            continue;
        const std::vector<int32_t>& cells = d.cells[size_t(line)];
        const auto at = std::upper_bound(cells.begin(), cells.end(), cx) - cells.begin() - 1;
        if (at < 0 || at >= int64_t(d.lines[size_t(line)].size()))
            continue;
        Char& c = chars[size_t(line)][size_t(at)];
        const TextResult& band = r.line >= 0 ? results[size_t(r.line)] : r;
        c.minX = std::min(c.minX, r.minX);
        c.maxX = std::max(c.maxX, r.maxX);
        c.minY = std::min(c.minY, band.minY);
        c.maxY = std::max(c.maxY, band.maxY);
        c.size = std::max(c.size, r.size);
        c.narrow = c.narrow || 0.3 * (band.maxY - band.minY) > r.maxX - r.minX;
        c.read = true;
    }
    std::vector<Gap> gaps;
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const std::u16string& line = d.lines[i];
        for (size_t j = 0; j + 1 < line.size(); ++j) {
            if (line[j] == u' ')
                continue;
            size_t k = j + 1;
            const bool word = line[k] == u' ';
            while (k < line.size() && line[k] == u' ')
                ++k;
            if (k == line.size())
                break;
            const Char &a = chars[i][j], &b = chars[i][k];
            if (!a.read || !b.read)
                continue;
            const double s = std::max(1, std::max(a.size, b.size));
            gaps.push_back({(b.minX - a.maxX) / s, word, a.narrow || b.narrow, line[j], line[k],
                            (a.maxX - a.minX) / s, (b.maxX - b.minX) / s, s, i, a.maxY - a.minY,
                            b.maxY - b.minY});
        }
    }
    return gaps;
}

// Of the gaps between characters read in order (a longest common
// subsequence of the texts without white space), the share of word gaps
// and of letter gaps that the reading has white space in.
struct Spacing {
    double words = 0, letters = 0;
};
Spacing spacingOf(const std::u16string& read, const std::u16string& drawn)
{
    auto split = [](const std::u16string& s, std::u16string& chars, std::vector<char>& white) {
        for (char16_t c : s) {
            if (c >= u'！' && c <= u'～')
                c = char16_t(c - 0xFEE0);
            if (c == u' ' || c == u'　' || c == u'\n') {
                if (!white.empty())
                    white.back() = 1;
                continue;
            }
            chars += c;
            white.push_back(0);
        }
    };
    std::u16string a, b;
    std::vector<char> wa, wb;
    split(read, a, wa);
    split(drawn, b, wb);
    std::vector<std::vector<uint16_t>> lcs(a.size() + 1, std::vector<uint16_t>(b.size() + 1));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            lcs[i][j] = a[i] == b[j] ? uint16_t(lcs[i + 1][j + 1] + 1)
                                     : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) {
            pairs.emplace_back(i++, j++);
        } else if (lcs[i + 1][j] >= lcs[i][j + 1])
            ++i;
        else
            ++j;
    }
    double words = 0, wordsSpaced = 0, letters = 0, lettersSpaced = 0;
    for (size_t k = 0; k + 1 < pairs.size(); ++k) {
        const auto [i, j] = pairs[k];
        if (pairs[k + 1].first != i + 1 || pairs[k + 1].second != j + 1)
            continue;
        (wb[j] ? words : letters) += 1;
        (wb[j] ? wordsSpaced : lettersSpaced) += wa[i] != 0;
    }
    return {words ? wordsSpaced / words : 0, letters ? lettersSpaced / letters : 0};
}

std::string toUtf8(const char16_t* text)
{
    std::string out;
    (void)utf16ToUtf8(text, out);
    std::replace(out.begin(), out.end(), ' ', '_');
    return out;
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// With TM_BENCH_READINGS set, what was read; with TM_BENCH_EDITS, each edit
// from the drawn text to ours, tagged with `tag`.
void dumpReadings(const std::u16string& ours, const std::u16string& drawnText,
                  const std::string& tag)
{
    if (std::getenv("TM_BENCH_READINGS"))
        std::fprintf(stderr, "%s\n", gRead.c_str());
    if (!std::getenv("TM_BENCH_EDITS"))
        return;
    for (const Edit& e : editsOf(ours, drawnText)) {
        std::string drawn, read, context;
        (void)utf16ToUtf8(e.drawn, drawn);
        (void)utf16ToUtf8(e.read, read);
        (void)utf16ToUtf8(e.context, context);
        std::fprintf(stderr, "edit %s %s -> %s in %s\n", tag.c_str(),
                     drawn.empty() ? "_" : drawn.c_str(), read.empty() ? "_" : read.c_str(),
                     context.c_str());
    }
}

// Milliseconds of recognition over the benchmark's rounds, the readings
// left in gRead.
double timedReadings(benchmark::State& state, TPicture* picture, const TextConvertFields& f)
{
    double ms = 0;
    for (auto _ : state) {
        gRead.clear();
        const auto start = std::chrono::steady_clock::now();
        if (TextConvert(picture, f) != 1)
            state.SkipWithError("recognition failed");
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
    }
    return ms;
}

void BM_DrawingText(benchmark::State& state, const std::vector<std::u16string>* lines,
                    const char16_t* face, double capitalMm, double dpi)
{
    openDefaultTraining();
    const DrawnLines d = drawLines(*lines, face, emPixels(capitalMm, dpi));
    const TextConvertFields f = userDefaults(dpi);
    Picture picture = pictureOf(d.page);
    const RivalFiles files = rivalFilesOf(d.page);
    const fs::path &folder = files.folder, &image = files.image, &output = files.output;
    const double oursMs = timedReadings(state, picture.get(), f);
    const std::string dpiText = std::to_string(int(dpi));
    const ProcessResult r = runProcess(
        {"tesseract", image.string(), output.string(), "--dpi", dpiText, "-l", "eng", "--psm", "6"},
        {}, {folder / "out.log", folder / "err.log"});
    std::ifstream in(output.string() + ".txt", std::ios::binary);
    const std::string tesseract((std::istreambuf_iterator<char>(in)), {});
    std::u16string ourText, rivalText;
    (void)cp932ToUtf16(gRead, ourText, Unconvertible::Replace);
    (void)utf8ToUtf16(tesseract, rivalText, Unconvertible::Replace);
    const bool rivalRan = r.exitedWith(0);
    state.counters["ours_ms"] = oursMs / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["ours_cer"] = 1 - accuracyOf(ourText, d.page.text);
    state.counters["tesseract_cer"] = rivalRan ? 1 - accuracyOf(rivalText, d.page.text) : -1;
    const Spacing ours = spacingOf(ourText, d.page.text);
    state.counters["word_gaps_spaced"] = ours.words;
    state.counters["letter_gaps_spaced"] = ours.letters;
    if (rivalRan)
        state.counters["tesseract_word_gaps_spaced"] = spacingOf(rivalText, d.page.text).words;

    std::vector<double> letter, word, narrowLetter, narrowWord;
    for (const Gap& g : measureGaps(d, f)) {
        if (std::getenv("TM_BENCH_GAPS")) {
            std::u16string pair{g.before, g.after};
            std::string utf8;
            (void)utf16ToUtf8(pair, utf8);
            std::fprintf(stderr, "gap %s/%g/%g/%zu %d %s %d %.3f %.3f %.3f %.0f %.0f %.0f\n",
                         toUtf8(face).c_str(), capitalMm, dpi, g.line, int(g.word), utf8.c_str(),
                         int(g.narrow), g.ratio, g.widthBefore, g.widthAfter, g.size,
                         g.heightBefore, g.heightAfter);
        }
        (g.word ? (g.narrow ? narrowWord : word) : (g.narrow ? narrowLetter : letter))
            .push_back(g.ratio);
    }
    state.counters["letter_gap_max"] = quantile(letter, 1);
    state.counters["letter_gap_p95"] = quantile(letter, 0.95);
    state.counters["word_gap_min"] = quantile(word, 0);
    state.counters["word_gap_p5"] = quantile(word, 0.05);
    state.counters["narrow_letter_gap_max"] = quantile(narrowLetter, 1);
    state.counters["narrow_word_gap_min"] = quantile(narrowWord, 0);
    state.counters["word_gaps"] = double(word.size() + narrowWord.size());
    char size[48];
    std::snprintf(size, sizeof size, "/%g/%g", capitalMm, dpi);
    dumpReadings(ourText, d.page.text, toUtf8(face) + size);
    fs::remove_all(folder);
}

// A full page of drawing words: A6 to A3 at 400 dpi (A4 3307 x 4677 pixels)
// filled with the words of both sets, shuffled and wrapped at the page's
// width, in 3 mm capitals (lines 1.6 em apart), read by both with the
// user's default fields: BM_DrawingPage/<face>/<paper>. The counters are those of
// BM_DrawingText; the reading is the upright pass's strings in the order
// they are handed over, so that strings out of line order count as errors,
// as they would for a user reading the page.
std::vector<std::u16string> pageOfWords(const char16_t* face, int32_t pixels, int32_t width,
                                        int32_t lineCount, unsigned seed)
{
    std::vector<std::u16string> words;
    for (const auto* set : {&kTuneLines, &kCheckLines})
        for (const std::u16string& line : *set)
            for (size_t at = 0; at < line.size();) {
                const size_t end = std::min(line.find(u' ', at), line.size());
                words.push_back(line.substr(at, end - at));
                at = end + 1;
            }
    (void)application();
    LogFont font;
    font.height = -pixels;
    font.setFaceName(face);
    std::mt19937 random(seed);
    std::vector<std::u16string> lines;
    std::u16string line;
    while (int32_t(lines.size()) < lineCount) {
        const std::u16string& word = words[random() % words.size()];
        const std::u16string longer = line.empty() ? word : line + u" " + word;
        const std::vector<int32_t> widths = qtFontMetrics().charWidths(font, longer);
        int32_t w = 0;
        for (const int32_t cw : widths)
            w += cw;
        if (w > width && !line.empty()) {
            lines.push_back(line);
            line = word;
        } else
            line = longer;
    }
    return lines;
}

struct Paper {
    const char* name;
    int32_t width, height; // pixels at 400 dpi
};
const Paper kPapers[] = {
    {"A6", 1654, 2331}, {"A5", 2331, 3307}, {"A4", 3307, 4677}, {"A3", 4677, 6614}};

// CPU milliseconds of this thread, and of the children waited for.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double childrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void BM_DrawingPage(benchmark::State& state, const char16_t* face, Paper paper)
{
    constexpr double kPageDpi = 400, kCapitalMm = 3;
    openDefaultTraining();
    const int32_t pixels = emPixels(kCapitalMm, kPageDpi);
    const int32_t lineCount = (paper.height - 2 * pixels) / (pixels * 8 / 5);
    const DrawnLines d =
        drawLines(pageOfWords(face, pixels, paper.width - 2 * pixels, lineCount, 3), face, pixels);
    const TextConvertFields f = userDefaults(kPageDpi);
    Picture picture = pictureOf(d.page);
    const RivalFiles files = rivalFilesOf(d.page);
    const fs::path &folder = files.folder, &image = files.image, &output = files.output;
    const double oursCpuStart = threadCpuMs();
    const double oursMs = timedReadings(state, picture.get(), f);
    const double oursCpuMs = threadCpuMs() - oursCpuStart;
    const auto rivalStart = std::chrono::steady_clock::now();
    const double rivalCpuStart = childrenCpuMs();
    const ProcessResult r = runProcess({"tesseract", image.string(), output.string(), "--dpi",
                                        std::to_string(int(kPageDpi)), "-l", "eng", "--psm", "6"},
                                       {}, {folder / "out.log", folder / "err.log"});
    const double rivalMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - rivalStart)
            .count();
    const double rivalCpuMs = childrenCpuMs() - rivalCpuStart;
    std::ifstream in(output.string() + ".txt", std::ios::binary);
    const std::string tesseract((std::istreambuf_iterator<char>(in)), {});
    std::u16string ourText, rivalText;
    (void)cp932ToUtf16(gRead, ourText, Unconvertible::Replace);
    (void)utf8ToUtf16(tesseract, rivalText, Unconvertible::Replace);
    const bool rivalRan = r.exitedWith(0);
    state.counters["ours_ms"] = oursMs / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["tesseract_ms"] = rivalRan ? rivalMs : -1;
    // On a loaded machine the CPU times compare where the wall times do not.
    state.counters["ours_cpu_ms"] = oursCpuMs / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["tesseract_cpu_ms"] = rivalRan ? rivalCpuMs : -1;
    state.counters["ours_cer"] = 1 - accuracyOf(ourText, d.page.text);
    state.counters["tesseract_cer"] = rivalRan ? 1 - accuracyOf(rivalText, d.page.text) : -1;
    state.counters["word_gaps_spaced"] = spacingOf(ourText, d.page.text).words;
    state.counters["characters"] = double(folded(d.page.text).size());
    dumpReadings(ourText, d.page.text, toUtf8(face));
    fs::remove_all(folder);
}

struct InstalledFace {
    const char* name;
    const char16_t* face;
};
const InstalledFace kInstalledFaces[] = {{"DejaVuSans", u"DejaVu Sans"},
                                         {"DejaVuSansMono", u"DejaVu Sans Mono"},
                                         {"LiberationSans", u"Liberation Sans"},
                                         {"LiberationSerif", u"Liberation Serif"},
                                         {"IPAGothic", kGothic},
                                         {"IPAMincho", u"ＭＳ 明朝"}};

void registerDrawingText(const char* set, const std::vector<std::u16string>* lines,
                         std::initializer_list<double> sizes, std::initializer_list<double> dpis)
{
    for (const InstalledFace& f : kInstalledFaces)
        for (const double mm : sizes)
            for (const double dpi : dpis) {
                const std::string name = std::string("BM_DrawingText/") + set + "/" + f.name + "/" +
                                         std::to_string(int(std::lround(mm * 10))) + "/" +
                                         std::to_string(int(dpi));
                benchmark::RegisterBenchmark(name.c_str(), BM_DrawingText, lines, f.face, mm, dpi)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            }
}

const bool kPagesRegistered = [] {
    registerPages("trained", kTrainedFaces);
    registerPages("untrained", kUntrainedFaces);
    registerDrawingText("tune", &kTuneLines, {3.0, 3.5}, {400});
    registerDrawingText("check", &kCheckLines, {2.5, 3.0, 5.0}, {300, 400});
    for (const InstalledFace& f : kInstalledFaces)
        for (const Paper& paper : kPapers)
            benchmark::RegisterBenchmark(
                (std::string("BM_DrawingPage/") + f.name + "/" + paper.name).c_str(),
                BM_DrawingPage, f.face, paper)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    return true;
}();

} // namespace

BENCHMARK(BM_TitleBlock)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_TitleBlockJapanese)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_A4Page)->Unit(benchmark::kMillisecond)->Iterations(2);
