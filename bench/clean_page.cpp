// The page cleaning as a program of its own, for timing from outside beside
// programs that clean scans (bench_clean_unpaper): reads a PBM, does one
// piece of work, writes the result as a PBM.
//
//   clean_page deskew <in.pbm> <out.pbm>
//                          measures the skew and turns the page
//                          (Deskew); prints the angle applied in radians,
//                          rows descending to the right positive
//   clean_page despeckle <in.pbm> <out.pbm>
//                          the page cleaning (Despeckle, mode 0: skew
//                          measured and the page turned when it is
//                          skewed, layout analysed, dirt erased); prints
//                          the number of black pixels removed
//
// One thread. The exit status is 0 only when reading, the work and writing
// all succeeded.
#include "cleantool/sc_deskew.h"
#include "cleantool/sc_despeckle.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the header's next number, skipping white space and comments.
bool headerNumber(std::FILE* f, uint32_t& value)
{
    int c = std::fgetc(f);
    while (c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = std::fgetc(f);
        c = std::fgetc(f);
    }
    if (c < '0' || c > '9')
        return false;
    uint64_t v = 0;
    while (c >= '0' && c <= '9' && v < (1u << 30)) {
        v = v * 10 + uint64_t(c - '0');
        c = std::fgetc(f);
    }
    value = uint32_t(v);
    return v > 0 && v < (1u << 30); // the single white space after it is read
}

TPicture* readPbm(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    uint32_t columns = 0, rows = 0;
    char magic[2] = {};
    TPicture* p = nullptr;
    if (std::fread(magic, 1, 2, f) == 2 && magic[0] == 'P' && magic[1] == '4' &&
        headerNumber(f, columns) && headerNumber(f, rows))
        p = AllocTPicture(rows, columns);
    std::vector<unsigned char> row((columns + 7) / 8);
    bool ok = p != nullptr;
    for (uint32_t y = 0; ok && y < rows; ++y) {
        ok = std::fread(row.data(), 1, row.size(), f) == row.size();
        for (uint32_t x = 0; ok && x < columns;) {
            if (!(row[x >> 3] & (0x80 >> (x & 7)))) {
                ++x;
                continue;
            }
            const uint32_t start = x;
            while (x < columns && (row[x >> 3] & (0x80 >> (x & 7))))
                ++x;
            ok = FillSpanTPicture(p, y, start, x - 1, 1) != 0;
        }
    }
    std::fclose(f);
    if (!ok && p) {
        FreeTPicture(p);
        p = nullptr;
    }
    if (p)
        p->rowDPI = p->columnDPI = 300; // PBM keeps no resolution; the pages are 300 dpi
    return p;
}

bool writePbm(const TPicture* p, const char* path)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fprintf(f, "P4\n%u %u\n", p->columns, p->rows) > 0;
    std::vector<int32_t> sline(size_t(p->columns) + 5);
    std::vector<unsigned char> row((p->columns + 7) / 8);
    for (uint32_t y = 0; ok && y < p->rows; ++y) {
        std::memset(row.data(), 0, row.size());
        ReadSlineTPicture(p, y, sline.data(), 0, p->columns - 1, nullptr);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2)
            for (int32_t x = r[0]; x < r[1]; ++x)
                row[size_t(x) >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

uint64_t blackPixels(const TPicture* p)
{
    std::vector<int32_t> sline(size_t(p->columns) + 5);
    uint64_t n = 0;
    for (uint32_t y = 0; y < p->rows; ++y) {
        ReadSlineTPicture(p, y, sline.data(), 0, p->columns - 1, nullptr);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2)
            n += uint64_t(r[1] - r[0]);
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 ||
        (std::strcmp(argv[1], "deskew") != 0 && std::strcmp(argv[1], "despeckle") != 0)) {
        std::fprintf(stderr, "usage: clean_page deskew|despeckle <in.pbm> <out.pbm>\n");
        return 2;
    }
    if (ToolboxHeapBegin() != 1)
        return 1;
    TPicture* page = readPbm(argv[2]);
    if (!page) {
        std::fprintf(stderr, "clean_page: cannot read %s\n", argv[2]);
        return 1;
    }
    TPicture* result = nullptr;
    if (std::strcmp(argv[1], "deskew") == 0) {
        double angle = 0;
        result = Deskew(page, &angle);
        if (result)
            std::printf("%.6f\n", angle);
    } else {
        const uint64_t before = blackPixels(page);
        result = Despeckle(page, nullptr, 0);
        if (result)
            std::printf("%llu\n", static_cast<unsigned long long>(before - blackPixels(result)));
    }
    const bool written = result && writePbm(result, argv[3]);
    FreeTPicture(result ? result : page); // a new result has freed the page already
    ToolboxHeapEnd();
    if (!written)
        std::fprintf(stderr, "clean_page: the work or writing %s failed\n", argv[3]);
    return written ? 0 : 1;
}
