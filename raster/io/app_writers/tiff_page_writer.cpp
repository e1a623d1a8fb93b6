// The application's TIFF page and file writers (see tiff_page_writer.h).
//
// Layout of a page at position P (all offsets absolute, little-endian):
// entry count, 13 entries, next-IFD offset (0; the caller chains pages),
// X and Y resolution rationals, then, for two or more strips, the strip
// offset and byte count tables, then the strips. A one-page file puts the
// 8-byte header before it (P = 8).
#include "raster/io/app_writers/tiff_page_writer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/file.h"
#include "platform/ui.h"
#include "raster/io/app_writers/g4_strip_encoder.h"

namespace {

const char16_t* const unsupportedRaster = u"サポートされていないラスターデータです"; // 50029
const char16_t* const cannotSave = u"ファイルを保存することができません";            // 50016

void errorBox(const char16_t* text)
{
    ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error);
}

// The page carries whole dots per inch over 1. A read file may hold any
// resolution; one a 32-bit numerator cannot carry is pinned to its limits.
uint32_t wholeResolution(double dpi)
{
    if (!(dpi > 0))
        return 0;
    if (dpi >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(dpi);
}

bool supported(const BitmapInfoHeader* h)
{
    return h && h->bitCount == 1 && h->width > 0 && h->height > 0;
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Size of the directory block before the strips: IFD, rationals, tables.
uint32_t pageHeadSize(const TiffImageInfo& info)
{
    return 2 + 12 * TIFF_PAGE_ENTRIES + 4 + 16 + (info.stripCount > 1 ? 8 * info.stripCount : 0);
}

// Writes one page at the file's current position P; `base` is P. On
// success `*nextLink` is the position of the page's next-IFD field.
bool writePage(FILE* f, int32_t base, const BitmapInfoHeader* header, const uint8_t* pixels,
               double xDpi, double yDpi, int reverse, bool inFile, int32_t* nextLink,
               bool* encoderFailed)
{
    TiffImageInfo info;
    FillTiffImageInfo(header, xDpi, yDpi, &info, reverse);
    const uint32_t n = info.stripCount;
    const uint32_t headSize = pageHeadSize(info);
    const uint32_t firstStrip = static_cast<uint32_t>(base) + headSize;

    std::vector<uint32_t> offsets(n), counts(n);
    // Encode first: one-strip pages carry the byte count in their entries.
    CG4Encode encoder;
    uint32_t width = info.width;
    uint32_t minSide = info.width < info.height ? info.width : info.height;
    if (!encoder.Reserve(minSide / 8 * info.rowsPerStrip / 55)) {
        *encoderFailed = true;
        return false;
    }
    const uint32_t stride = dibStride(header);
    const uint8_t* stripEnd =
        pixels + static_cast<size_t>(stride) * info.height; // one past the top row
    std::vector<uint8_t> strips;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t rows = i + 1 == n ? info.lastStripRows : info.rowsPerStrip;
        uint32_t bytes = encoder.EncodeStrip(stripEnd, width, rows);
        if (bytes == 0) {
            *encoderFailed = true;
            return false;
        }
        offsets[i] = firstStrip + static_cast<uint32_t>(strips.size());
        counts[i] = bytes;
        strips.insert(strips.end(), encoder.buffer.begin(), encoder.buffer.begin() + bytes);
        stripEnd -= static_cast<size_t>(stride) * info.rowsPerStrip;
    }

    TiffIfdEntry entries[TIFF_PAGE_ENTRIES];
    BuildTiffIfdEntries(&info, entries, inFile ? 1 : 0, base);
    if (n == 1) { // a single value stands in the entry
        entries[6].value = offsets[0];
        entries[9].value = counts[0];
    }
    std::vector<uint8_t> head(headSize, 0);
    put16(head.data(), TIFF_PAGE_ENTRIES);
    for (int i = 0; i < TIFF_PAGE_ENTRIES; ++i) {
        uint8_t* e = head.data() + 2 + 12 * i;
        put16(e, static_cast<uint16_t>(entries[i].tag));
        put16(e + 2, static_cast<uint16_t>(entries[i].type));
        put32(e + 4, entries[i].count);
        put32(e + 8, entries[i].value);
    }
    // next-IFD offset stays 0 at 2 + 156
    put32(head.data() + 162, wholeResolution(xDpi));
    put32(head.data() + 166, 1);
    put32(head.data() + 170, wholeResolution(yDpi));
    put32(head.data() + 174, 1);
    if (n > 1)
        for (uint32_t i = 0; i < n; ++i) {
            put32(head.data() + 178 + 4 * i, offsets[i]);
            put32(head.data() + 178 + 4 * n + 4 * i, counts[i]);
        }
    if (fwrite(head.data(), 1, head.size(), f) != head.size())
        return false;
    if (!strips.empty() && fwrite(strips.data(), 1, strips.size(), f) != strips.size())
        return false;
    if (fflush(f) != 0)
        return false;
    *nextLink = base + 2 + 12 * TIFF_PAGE_ENTRIES;
    return true;
}

} // namespace

void FillTiffImageInfo(const BitmapInfoHeader* header, double, double, TiffImageInfo* info,
                       int reverse)
{
    const uint32_t width = static_cast<uint32_t>(header->width);
    const uint32_t height = static_cast<uint32_t>(header->height);
    const uint64_t rowBytes = (uint64_t{width} * header->bitCount + 7) / 8;
    const uint64_t imageBytes = rowBytes * height;
    const RgbQuad& first = dibPalette(header)[0];
    bool firstIsWhite = first.red > 128 && first.green > 128 && first.blue > 128;
    uint16_t photometric = firstIsWhite ? 0 : 1;
    if (reverse)
        photometric = photometric ? 0 : 1;

    uint32_t rowsPerStrip;
    if (imageBytes > 32768) {
        uint64_t r = rowBytes ? 32768 / rowBytes : 1;
        rowsPerStrip = r ? static_cast<uint32_t>(r) : 1;
    } else {
        rowsPerStrip = (height + 1) / 2;
    }
    if (rowsPerStrip == 0)
        rowsPerStrip = 1;
    // As many strips as the rows need: a one-row picture has one strip, not
    // an empty second one.
    uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    if (strips == 0)
        strips = 1;

    info->entryCount = TIFF_PAGE_ENTRIES;
    info->stripCount = strips;
    info->photometric = photometric;
    info->width = width;
    info->height = height;
    info->bitsPerSample = 1;
    info->samplesPerPixel = 1;
    info->compression = 4;
    info->resolutionUnit = 2;
    info->lastStripRows = height - rowsPerStrip * (strips - 1);
    info->rowsPerStrip = static_cast<uint16_t>(rowsPerStrip);
    info->directorySize = 2 + 12 * TIFF_PAGE_ENTRIES + 4;
    info->extraSize = 8 * strips + 16;
    info->newSubfileType = 0;
}

void BuildTiffIfdEntries(const TiffImageInfo* info, TiffIfdEntry* entries, int inFile,
                         int32_t position)
{
    // Stand-alone file: the page starts at 8.
    const uint32_t p = inFile ? static_cast<uint32_t>(position) : 8;
    const uint32_t n = info->stripCount;
    const uint32_t xRational = p + 162, yRational = p + 170;
    const uint32_t offsetsTable = p + 178, countsTable = p + 178 + 4 * n;
    const TiffIfdEntry table[TIFF_PAGE_ENTRIES] = {
        {TiffTag::NewSubfileType, TiffType::Long, 1, info->newSubfileType},
        {TiffTag::ImageWidth, TiffType::Long, 1, info->width},
        {TiffTag::ImageLength, TiffType::Long, 1, info->height},
        {TiffTag::BitsPerSample, TiffType::Short, 1, info->bitsPerSample},
        {TiffTag::Compression, TiffType::Short, 1, info->compression},
        {TiffTag::PhotometricInterpretation, TiffType::Short, 1, info->photometric},
        {TiffTag::StripOffsets, TiffType::Long, n, offsetsTable},
        {TiffTag::SamplesPerPixel, TiffType::Short, 1, info->samplesPerPixel},
        {TiffTag::RowsPerStrip, TiffType::Long, 1, info->rowsPerStrip},
        {TiffTag::StripByteCounts, TiffType::Long, n, countsTable},
        {TiffTag::XResolution, TiffType::Rational, 1, xRational},
        {TiffTag::YResolution, TiffType::Rational, 1, yRational},
        {TiffTag::ResolutionUnit, TiffType::Short, 1, info->resolutionUnit},
    };
    memcpy(entries, table, sizeof table);
}

int WriteTiffFile(const std::filesystem::path& path, const BitmapInfoHeader* header,
                  const uint8_t* pixels, double xDpi, double yDpi, int reverse)
{
    if (!supported(header)) {
        errorBox(unsupportedRaster);
        return 0;
    }
    FileHandle f = openFile(path, "wb");
    if (!f) {
        errorBox(cannotSave);
        return 0;
    }
    const uint8_t fileHeader[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    int32_t link = 0;
    bool encoderFailed = false;
    bool ok =
        fwrite(fileHeader, 1, 8, f.get()) == 8 &&
        writePage(f.get(), 8, header, pixels, xDpi, yDpi, reverse, false, &link, &encoderFailed);
    ok = closeFile(std::move(f)) && ok;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(path, ec); // never leave a partial file behind
        if (!encoderFailed)
            errorBox(cannotSave);
        return 0;
    }
    return 1;
}

int WriteTiffPage(FILE* file, int32_t* position, const BitmapInfoHeader* header,
                  const uint8_t* pixels, double xDpi, double yDpi)
{
    if (!supported(header)) {
        errorBox(unsupportedRaster);
        return 0;
    }
    int32_t link = 0;
    bool encoderFailed = false;
    if (!file || fseek(file, *position, SEEK_SET) != 0 ||
        !writePage(file, *position, header, pixels, xDpi, yDpi, 0, true, &link, &encoderFailed)) {
        if (!encoderFailed)
            errorBox(cannotSave);
        return 0; // the caller's file stays open
    }
    *position = link;
    fseek(file, 0, SEEK_END);
    return 1;
}
