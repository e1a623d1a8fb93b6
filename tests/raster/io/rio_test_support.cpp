#include "rio_test_support.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "raster/picture/toolbox_memory.h"

namespace riotest {

Picture randomPicture(int width, int height, uint32_t seed, double speckle)
{
    Picture p(width, height);
    std::mt19937 rng(seed);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int shapes = 3 + (width + height) / 16;
    for (int i = 0; i < shapes; ++i) {
        int kind = uni(0, 2);
        int x0 = uni(0, width - 1), y0 = uni(0, height - 1);
        if (kind == 0) { // filled rectangle
            int x1 = std::min(width - 1, x0 + uni(0, width / 3)),
                y1 = std::min(height - 1, y0 + uni(0, height / 4));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    p.at(x, y) = 1;
        } else if (kind == 1) { // horizontal line, possibly the full width
            int x1 = uni(0, 3) == 0 ? width - 1 : std::min(width - 1, x0 + uni(0, width));
            int thick = uni(1, 3);
            for (int y = y0; y < std::min(height, y0 + thick); ++y)
                for (int x = uni(0, 3) == 0 ? 0 : x0; x <= x1; ++x)
                    p.at(x, y) = 1;
        } else { // slanted line
            int len = uni(1, std::max(1, std::min(width, height)));
            int dx = uni(-2, 2);
            for (int k = 0; k < len; ++k) {
                int x = x0 + k * dx / 2, y = y0 + k;
                if (x >= 0 && x < width && y < height)
                    p.at(x, y) = 1;
            }
        }
    }
    std::bernoulli_distribution flip(speckle);
    for (auto& px : p.pixels)
        if (flip(rng))
            px ^= 1;
    return p;
}

std::vector<int32_t> rowSline(const Picture& p, int y)
{
    std::vector<int32_t> s;
    for (int x = 0; x < p.width;) {
        if (!p.at(x, y)) {
            ++x;
            continue;
        }
        int start = x;
        while (x < p.width && p.at(x, y))
            ++x;
        s.push_back(start);
        s.push_back(x);
    }
    s.push_back(-1);
    s.push_back(-1);
    return s;
}

bool paintSline(Picture& p, int y, const int32_t* s)
{
    int last = -1;
    for (; s[0] != -1; s += 2) {
        if (s[0] <= last || s[1] <= s[0] || s[1] > p.width)
            return false;
        for (int x = s[0]; x < s[1]; ++x)
            p.at(x, y) = 1;
        last = s[1];
    }
    return s[1] == -1;
}

ToolboxScope::ToolboxScope()
{
    (void)ToolboxHeapBegin(); // set-up; a failure shows in what follows
}

ToolboxScope::~ToolboxScope()
{
    ToolboxHeapEnd();
}

TempDir::TempDir()
{
    char pattern[] = "/tmp/rio_test_XXXXXX";
    dir_ = mkdtemp(pattern);
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

static int wantedPage = 1;
static int pageCallback(int count)
{
    (void)count;
    return wantedPage;
}

int rioRead(const std::string& file, Picture& out, int page, int format)
{
    ToolboxScope scope;
    FILE* f = fopen(file.c_str(), "rb");
    if (!f)
        return RIO_ESTREAM;
    rioStream* s = rioOpenStream(f, "rb");
    wantedPage = page;
    int status = 0;
    RCB* rcb = rioOpenRasterRead(s, format, &status, page ? pageCallback : nullptr);
    if (rcb) {
        out = Picture(rioGetColumns(rcb), rioGetRows(rcb));
        out.xDpi = rioGetColumnDPI(rcb);
        out.yDpi = rioGetRowDPI(rcb);
        int y = 0;
        while (int32_t* sline = rioReadRasterSline(rcb)) {
            if (!paintSline(out, y, sline)) {
                status = 1; // a malformed sline from the reader
                break;
            }
            ++y;
            rioNextSline(rcb);
        }
        if (status == 0)
            status = rioGetStatus(rcb);
        if (uint8_t* ext = rioGetExtension(rcb))
            free(ext);
        (void)rioCloseRaster(rcb); // closing is not under test
    }
    (void)rioCloseStream(s); // closing is not under test
    fclose(f);
    return status;
}

static const char* replaceWith = nullptr;
static int replacePageNumber = 0;
static int replaceCallback(int, char** path)
{
    *path = const_cast<char*>(replaceWith);
    return replacePageNumber;
}

int rioWrite(const std::string& file, const Picture& p, int format, const uint8_t* extension,
             uint64_t extensionSize, const char* replacePath, int replacePage)
{
    ToolboxScope scope;
    FILE* f = fopen(file.c_str(), "w+b");
    if (!f)
        return RIO_ESTREAM;
    rioStream* s = rioOpenStream(f, "wb");
    replaceWith = replacePath;
    replacePageNumber = replacePage;
    int status = 0;
    RCB* rcb = rioOpenRasterWrite(s, p.width, p.height, format, &status,
                                  replacePath ? replaceCallback : nullptr);
    if (rcb) {
        rioSetColumnDPI(rcb, p.xDpi);
        rioSetRowDPI(rcb, p.yDpi);
        if (extension) {
            rioSetExtension(rcb, const_cast<uint8_t*>(extension));
            rioSetExtensionSize(rcb, extensionSize);
        }
        for (int y = 0; y < p.height; ++y) {
            std::vector<int32_t> row = rowSline(p, y);
            memcpy(rioGetSline(rcb), row.data(), row.size() * sizeof(int32_t));
            (void)rioWriteRasterSline(rcb); // not under test here
            rioNextSline(rcb);
        }
        int closed = rioCloseRaster(rcb);
        if (status == 0)
            status = closed;
    }
    int ok = rioCloseStream(s);
    fclose(f);
    if (status == 0 && !ok)
        status = RIO_EIO;
    return status;
}

std::string TiffVariant::name() const
{
    std::string n = "c" + std::to_string(compression);
    if (group3Options)
        n += "o" + std::to_string(group3Options);
    if (tiled)
        n += "_tile" + std::to_string(tileWidth) + "x" + std::to_string(tileLength);
    if (rowsPerStrip)
        n += "_rps" + std::to_string(rowsPerStrip);
    n += bigEndian ? "_MM" : "_II";
    n += "_fill" + std::to_string(fillOrder);
    n += photometric ? "_minblack" : "_minwhite";
    if (whitePoint)
        n += "_white";
    if (chromaticities)
        n += "_primaries";
    return n;
}

static void silence(const char*, const char*, va_list) {}

bool libtiffWrite(const std::string& file, const std::vector<Picture>& pages, const TiffVariant& v)
{
    TIFFSetWarningHandler(silence);
    TIFF* t = TIFFOpen(file.c_str(), v.bigEndian ? "wb" : "wl");
    if (!t)
        return false;
    bool ok = true;
    for (size_t k = 0; k < pages.size() && ok; ++k) {
        const Picture& p = pages[k];
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, v.compression);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, v.photometric);
        TIFFSetField(t, TIFFTAG_FILLORDER, v.fillOrder);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(p.xDpi));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(p.yDpi));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (v.compression == 3)
            TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, v.group3Options);
        if (v.whitePoint) {
            float white[2] = {0.3127f, 0.329f};
            TIFFSetField(t, TIFFTAG_WHITEPOINT, white);
        }
        if (v.chromaticities) {
            float primaries[6] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
            TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
        }
        if (pages.size() > 1) {
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(k),
                         static_cast<uint16_t>(pages.size()));
        }
        auto sample = [&](int x, int y) {
            return static_cast<uint8_t>(p.at(x, y) ^ (v.photometric ? 1 : 0));
        };
        if (v.tiled) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, v.tileWidth);
            TIFFSetField(t, TIFFTAG_TILELENGTH, v.tileLength);
            tmsize_t size = TIFFTileSize(t);
            std::vector<uint8_t> tile(static_cast<size_t>(size));
            int rowBytes = (v.tileWidth + 7) / 8;
            for (int ty = 0; ty < p.height && ok; ty += v.tileLength)
                for (int tx = 0; tx < p.width && ok; tx += v.tileWidth) {
                    std::fill(tile.begin(), tile.end(), v.photometric ? 0xff : 0);
                    for (int y = 0; y < v.tileLength && ty + y < p.height; ++y)
                        for (int x = 0; x < v.tileWidth && tx + x < p.width; ++x) {
                            uint8_t& b = tile[static_cast<size_t>(y) * rowBytes + x / 8];
                            uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
                            b = sample(tx + x, ty + y) ? (b | bit) : (b & ~bit);
                        }
                    ok = TIFFWriteTile(t, tile.data(), static_cast<uint32_t>(tx),
                                       static_cast<uint32_t>(ty), 0, 0) >= 0;
                }
        } else {
            if (v.rowsPerStrip)
                TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, v.rowsPerStrip);
            std::vector<uint8_t> row(static_cast<size_t>((p.width + 7) / 8));
            for (int y = 0; y < p.height && ok; ++y) {
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < p.width; ++x)
                    if (sample(x, y))
                        row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
                ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) >= 0;
            }
        }
        if (ok)
            ok = TIFFWriteDirectory(t) != 0;
    }
    TIFFClose(t);
    return ok;
}

bool libtiffRead(const std::string& file, int page, Picture& out)
{
    TIFFSetWarningHandler(silence);
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t)
        return false;
    bool ok = TIFFSetDirectory(t, static_cast<tdir_t>(page - 1)) != 0;
    uint32_t w = 0, h = 0;
    uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
    out = Picture(static_cast<int>(w), static_cast<int>(h));
    float xr = 0, yr = 0;
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr))
        out.xDpi = xr;
    if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr))
        out.yDpi = yr;
    auto put = [&](int x, int y, const uint8_t* row, int i) {
        uint8_t s = (row[i / 8] >> (7 - i % 8)) & 1;
        out.at(x, y) = static_cast<uint8_t>(s ^ (photometric == 1 ? 1 : 0));
    };
    if (ok && TIFFIsTiled(t)) {
        uint32_t tw = 0, tl = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &tl);
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
        int rowBytes = static_cast<int>((tw + 7) / 8);
        for (uint32_t ty = 0; ty < h && ok; ty += tl)
            for (uint32_t tx = 0; tx < w && ok; tx += tw) {
                ok = TIFFReadTile(t, tile.data(), tx, ty, 0, 0) >= 0;
                for (uint32_t y = 0; y < tl && ty + y < h; ++y)
                    for (uint32_t x = 0; x < tw && tx + x < w; ++x)
                        put(static_cast<int>(tx + x), static_cast<int>(ty + y),
                            tile.data() + y * rowBytes, static_cast<int>(x));
            }
    } else if (ok) {
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)) + 8);
        for (uint32_t y = 0; y < h && ok; ++y) {
            ok = TIFFReadScanline(t, row.data(), y, 0) >= 0;
            for (uint32_t x = 0; x < w; ++x)
                put(static_cast<int>(x), static_cast<int>(y), row.data(), static_cast<int>(x));
        }
    }
    TIFFClose(t);
    return ok;
}

std::string tiffinfoErrors(const std::string& file)
{
    // tiffinfo inherits our standard streams: point them at a file for its
    // errors and at /dev/null for its listing while it runs.
    char errPath[] = "/tmp/rio_tiffinfo_XXXXXX";
    int errFd = mkstemp(errPath);
    int nullFd = open("/dev/null", O_WRONLY);
    if (errFd < 0 || nullFd < 0)
        return "cannot redirect tiffinfo";
    fflush(stdout);
    fflush(stderr);
    int savedOut = dup(1), savedErr = dup(2);
    dup2(nullFd, 1);
    dup2(errFd, 2);
    ProcessResult result = runProcess({"tiffinfo", "-D", file});
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(nullFd);
    close(errFd);
    std::ifstream err(errPath);
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    unlink(errPath);
    if (!result.exitedWith(0))
        text += " [" + describe(result) + "]";
    return text;
}

void saveFuzzSeed(const std::string& file, const std::string& name, const std::string& target)
{
    const char* dir = getenv("TM_FUZZ_SEEDS");
    if (!dir || !*dir)
        return;
    std::filesystem::path folder = std::filesystem::path(dir) / target;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::copy_file(file, folder / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
}

std::vector<uint8_t> bits(const std::string& text)
{
    std::vector<uint8_t> out;
    int n = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            continue;
        if (n % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

std::vector<uint8_t> readFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

void writeFile(const std::string& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace riotest
