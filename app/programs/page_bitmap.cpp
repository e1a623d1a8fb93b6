// Reading goes through the raster file library's TIFF driver (format 10),
// which decodes every bilevel compression and photometric it knows into a
// tiled picture; the picture's tile words are copied row by row into the
// DIB, whose rows hold the same pixel order (first pixel in the most
// significant bit of the first byte). Writing goes through WriteTiffPage,
// one page at a time at the end of the file, each linked from the
// previous page's next-directory field when complete.
#include "app/programs/page_bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "raster/io/app_writers/tiff_page_writer.h"
#include "raster/io/rast_file.h"
#include "raster/io/tiff_page_info.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/toolbox_memory.h"

namespace {

// A page of more bytes is refused rather than half allocated.
constexpr uint64_t kMaxPageBytes = uint64_t(1) << 30;

// The page the TIFF driver is asked for; its callback has no context.
int32_t pageWanted = 1;
int choosePage(int)
{
    return pageWanted;
}

struct ToolboxHeapScope {
    bool ok = ToolboxHeapBegin() != 0;
    ToolboxHeapScope() = default;
    ~ToolboxHeapScope()
    {
        if (ok)
            ToolboxHeapEnd();
    }
    ToolboxHeapScope(const ToolboxHeapScope&) = delete;
    ToolboxHeapScope& operator=(const ToolboxHeapScope&) = delete;
};

void fillInfo(PageBitmapInfo& info, uint32_t width, uint32_t height, uint32_t stride)
{
    BitmapInfoHeader& h = info.header;
    h.size = sizeof(BitmapInfoHeader);
    h.width = static_cast<int32_t>(width);
    h.height = static_cast<int32_t>(height);
    h.planes = 1;
    h.bitCount = 1;
    h.compression = 0;
    h.sizeImage = stride * height;
    h.clrUsed = 2;
    h.clrImportant = 2;
    info.palette[0] = {255, 255, 255, 0};
    info.palette[1] = {0, 0, 0, 0};
}

bool pictureToBitmap(const TPicture* picture, PageBitmap* out)
{
    const uint32_t rows = picture->rows, columns = picture->columns;
    const uint32_t stride = picture->tileColumns * 4;
    if (uint64_t{stride} * rows > kMaxPageBytes)
        return false;
    out->bits.assign(size_t(stride) * rows, 0);
    fillInfo(out->info, columns, rows, stride);
    const uint32_t tail = columns & 31 ? TailMask(columns & 31) : 0;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* dst = out->bits.data() + size_t(stride) * (rows - 1 - y);
        const uint64_t* entries = picture->rowTable[y / 32];
        for (uint32_t tc = 0; tc < picture->tileColumns; ++tc) {
            const uint64_t e = entries[tc];
            uint32_t word = TileEntryWhite(e)   ? 0u
                            : TileEntryBlack(e) ? 0xFFFFFFFFu
                                                : TileEntryPointer(e)[y % 32];
            if (tc + 1 == picture->tileColumns)
                word &= ~tail; // the row's padding stays white
            std::memcpy(dst + 4 * tc, &word, 4);
        }
    }
    out->xDpi = picture->columnDPI > 0 ? picture->columnDPI : kDefaultPageResolution;
    out->yDpi = picture->rowDPI > 0 ? picture->rowDPI : kDefaultPageResolution;
    return true;
}

} // namespace

bool IsTiffFile(const std::filesystem::path& path)
{
    FileHandle f = openFile(path, "rb");
    unsigned char head[4] = {};
    if (!f || std::fread(head, 1, 4, f.get()) != 4)
        return false;
    return (head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
           (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42);
}

int32_t CountTiffPages(const std::filesystem::path& path)
{
    FileHandle f = openFile(path, "rb");
    TiffPageInfo info;
    if (!f || !ReadTiffPageInfo(f.get(), 0, &info))
        return 0;
    return info.pageCount;
}

bool ReadTiffPage(const std::filesystem::path& path, int32_t page, PageBitmap* out,
                  std::string* error)
{
    const std::string where = "page " + std::to_string(page) + " of " + path.string();
    FileHandle f = openFile(path, "rb");
    if (!f) {
        *error = "cannot open " + path.string();
        return false;
    }
    TiffPageInfo info;
    if (!ReadTiffPageInfo(f.get(), page, &info) || page < 1 || page > info.pageCount) {
        *error = "no " + where;
        return false;
    }
    if (info.bitsPerSample != 1 || info.samplesPerPixel != 1) {
        *error = where + " is not a 1-bit image";
        return false;
    }
    ToolboxHeapScope heap;
    if (!heap.ok || std::fseek(f.get(), 0, SEEK_SET) != 0) {
        *error = "no memory to read " + where;
        return false;
    }
    pageWanted = page;
    int32_t format = 0;
    uint8_t* extension = nullptr;
    TPicture* picture = rastImportImage(f.get(), 10, nullptr, &format, &extension, choosePage);
    std::free(extension);
    if (!picture) {
        *error = "cannot decode " + where;
        return false;
    }
    const bool ok = pictureToBitmap(picture, out);
    (void)rastFreeImage(picture); // a picture we made; nothing to report
    if (!ok)
        *error = where + " is too large";
    return ok;
}

TiffPagesWriter::TiffPagesWriter(const std::filesystem::path& target) : file_(target)
{
    static const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    if (file_.ok() && std::fwrite(header, 1, 8, file_.file()) != 8)
        (void)file_.Close(); // leaves no file to write to, so Add and Commit fail
}

bool TiffPagesWriter::Add(const PageBitmap& page)
{
    FILE* f = file_.file();
    if (!f || std::fseek(f, 0, SEEK_END) != 0)
        return false;
    long end = std::ftell(f);
    if (end < 8 || end > 0x7fff0000)
        return false;
    if (end & 1) { // directories start on a word boundary
        if (std::fputc(0, f) == EOF)
            return false;
        ++end;
    }
    auto position = static_cast<int32_t>(end);
    if (!WriteTiffPage(f, &position, &page.info.header, page.bits.data(), page.xDpi, page.yDpi))
        return false;
    const auto at = static_cast<uint32_t>(end);
    const uint8_t bytes[4] = {uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
    if (std::fseek(f, link_, SEEK_SET) != 0 || std::fwrite(bytes, 1, 4, f) != 4 ||
        std::fflush(f) != 0)
        return false;
    link_ = position;
    ++pages_;
    return true;
}

bool TiffPagesWriter::Commit()
{
    return pages_ > 0 && file_.file() && file_.Commit();
}

QImage PageImage(const PageBitmap& page)
{
    QImage image(page.width(), page.height(), QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const size_t rowBytes = (size_t(page.width()) + 7) / 8;
    for (int32_t y = 0; y < page.height(); ++y)
        std::memcpy(image.scanLine(y),
                    page.bits.data() + size_t(page.stride()) * size_t(page.height() - 1 - y),
                    rowBytes);
    // A file's resolution may be anything; dots per metre beyond an int
    // are left to the picture's default (Qt ignores 0).
    auto dotsPerMeter = [](double dpi) {
        const double dots = dpi / 0.0254 + 0.5;
        return dots >= 1 && dots < 2147483647.0 ? int(dots) : 0;
    };
    image.setDotsPerMeterX(dotsPerMeter(page.xDpi));
    image.setDotsPerMeterY(dotsPerMeter(page.yDpi));
    return image;
}
