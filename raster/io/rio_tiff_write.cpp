// TIFF writer: one bilevel page, WhiteIsZero, in the format's layout.
//
//   rioTiffOpenWriter      writer state, compression and strip rows by format
//   rioTiffWriteHeader     file header (or the copied pages before a replaced
//                          one) and the page's IFD with reserved entries
//   rioTiffWriteLine       one row into the current strip or band of tiles
//   rioTiffWriteTrailer    ends the last strip or band, fills the reserved
//                          entries, completes a page replacement
//   rioTiffWriteShort, rioTiffWriteLong
//
// Format 10 writes one Group 4 strip; 15 and 17 Group 4 strips, 22
// uncompressed strips, 23 one-dimensional Group 3 strips, all of
// QOV_STRIPS rows (strtol base 0; 0 or negative: one strip; unset: 200);
// 27 writes Group 4 tiles of 512 x 512 (a short picture: its row count
// rounded up to a multiple of 16, as TIFF wants, the rows below it white).
// The IFD stands before the image data; entries that depend on the data are
// reserved and filled at the trailer, and values longer than 4 bytes go to
// the end of the file at that moment. Every strip and tile is coded on its
// own from an empty reference line. Tiles are painted into a band of
// tileLength bitmap rows and coded when the band is full; a band left
// partial by the caller is coded at the trailer with the rest white.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "raster/io/rio_ccitt.h"
#include "raster/io/rio_tiff.h"
#include "raster/io/tiff_tags.h"
#include "raster/picture/bitmap_string.h"
#include "raster/picture/toolbox_memory.h"

namespace {

int rioTiffWriteBytes(RCB* rcb, const void* data, int count)
{
    rioTiffState* t = rcb->tiffOut;
    if (rioWriteStream(data, count, rcb->outStream) != count || !rcb->outStream->ok)
        return rioSetStatus(rcb, RIO_EIO);
    int32_t here = rioTellStream(rcb->outStream);
    if (here > t->fileEnd)
        t->fileEnd = here;
    return 0;
}

int seekOut(RCB* rcb, int32_t offset)
{
    return rioSeekStream(rcb->outStream, offset) ? rioSetStatus(rcb, RIO_EIO) : 0;
}

int32_t tellOut(RCB* rcb)
{
    return rioTellStream(rcb->outStream);
}

// A value of at most 4 bytes, left-aligned in the value field.
int writeInline(RCB* rcb, TiffType type, uint32_t count, const uint32_t* values)
{
    int code = 0;
    if (type == TiffType::Short) {
        for (uint32_t i = 0; i < 2 && code == 0; ++i)
            code = rioTiffWriteShort(rcb, i < count ? values[i] : 0);
    } else {
        code = rioTiffWriteLong(rcb, count ? values[0] : 0);
    }
    return code;
}

int rioTiffWriteEntry(RCB* rcb, TiffTag tag, TiffType type, uint32_t count, uint32_t value)
{
    int code = rioTiffWriteShort(rcb, static_cast<uint32_t>(tag));
    if (code == 0)
        code = rioTiffWriteShort(rcb, static_cast<uint32_t>(type));
    if (code == 0)
        code = rioTiffWriteLong(rcb, count);
    if (code == 0)
        code = writeInline(rcb, type, count, &value);
    return code;
}

// Writes tag and type; the count and value stay zero until filled. Returns
// the position of the count field in *position.
int rioTiffReserveEntry(RCB* rcb, TiffTag tag, TiffType type, int32_t* position)
{
    int code = rioTiffWriteShort(rcb, static_cast<uint32_t>(tag));
    if (code == 0)
        code = rioTiffWriteShort(rcb, static_cast<uint32_t>(type));
    *position = tellOut(rcb);
    if (code == 0)
        code = rioTiffWriteLong(rcb, 0);
    if (code == 0)
        code = rioTiffWriteLong(rcb, 0);
    return code;
}

// Fills a reserved entry: count and value, or the value at the end of the
// file and its offset; then returns to where the writer was.
int rioTiffFillEntry(RCB* rcb, int32_t position, TiffType type, uint32_t count, const void* values)
{
    rioTiffState* t = rcb->tiffOut;
    int32_t here = tellOut(rcb);
    if (here > t->fileEnd)
        t->fileEnd = here; // coded data does not pass rioTiffWriteBytes
    uint64_t size = uint64_t{count} * static_cast<uint64_t>(tiffTypeSize(type));
    int code = seekOut(rcb, position);
    if (code == 0)
        code = rioTiffWriteLong(rcb, count);
    if (code != 0)
        return code;
    if (size <= 4) {
        if (type == TiffType::Ascii) {
            uint8_t bytes[4] = {0, 0, 0, 0};
            memcpy(bytes, values, size);
            code = rioTiffWriteBytes(rcb, bytes, 4);
        } else {
            code = writeInline(rcb, type, count, static_cast<const uint32_t*>(values));
        }
        if (code == 0)
            code = seekOut(rcb, here);
        return code;
    }
    int32_t at = t->fileEnd;
    code = rioTiffWriteLong(rcb, static_cast<uint32_t>(at));
    if (code == 0)
        code = seekOut(rcb, at);
    if (type == TiffType::Ascii) {
        if (code == 0)
            code = rioTiffWriteBytes(rcb, values, static_cast<int>(count));
    } else {
        auto* v = static_cast<const uint32_t*>(values);
        uint32_t n = type == TiffType::Rational ? 2 * count : count;
        for (uint32_t i = 0; i < n && code == 0; ++i)
            code = type == TiffType::Short ? rioTiffWriteShort(rcb, v[i])
                                           : rioTiffWriteLong(rcb, v[i]);
    }
    if (code == 0)
        code = seekOut(rcb, here == at ? tellOut(rcb) : here);
    return code;
}

// The RATIONAL written for x: numerator and denominator as large as 32
// bits allow (300.5 becomes 2147483584 / 7146368); exact quotients are
// reduced (200 becomes 200/1).
int rationalOf(RCB* rcb, double x, uint32_t out[2])
{
    if (x > 2147483647.0)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (x == 0 || std::fabs(x) < 2.2250738585072014e-308) {
        out[0] = 0;
        out[1] = 1;
        return 0;
    }
    double c = std::trunc(2147483647.0 / x);
    double num = std::trunc(c * x), den = std::fabs(c);
    if (den >= 1 && std::fmod(num, den) == 0) {
        num /= den;
        den = 1;
    }
    out[0] = static_cast<uint32_t>(static_cast<int64_t>(num));
    out[1] = static_cast<uint32_t>(static_cast<int64_t>(den));
    return 0;
}

int rioTiffSetupTiles(RCB* rcb, rioTiffState* t)
{
    if (rcb->rows < 1)
        return rioSetStatus(rcb, RIO_EROWS);
    t->tileWidth = 512;
    // TIFF wants tile sizes in multiples of 16; rows below the picture are white.
    t->tileLength = rcb->rows < 512 ? (rcb->rows + 15) & ~15 : 512;
    t->tilesAcross = (rcb->columns + 511) / 512;
    t->tilesDown = static_cast<int>((int64_t{rcb->rows} + t->tileLength - 1) / t->tileLength);
    t->tileCount = t->tilesAcross * t->tilesDown;
    t->bandRows = rcb->rows < t->tileLength ? rcb->rows : t->tileLength;
    uint64_t count = t->tileCount > 0 ? static_cast<uint64_t>(t->tileCount) : 1;
    t->tileOffsets = static_cast<int32_t*>(ToolboxCalloc(count, 4));
    t->tileByteCounts = static_cast<int32_t*>(ToolboxCalloc(count, 4));
    t->band = static_cast<uint32_t*>(
        ToolboxCalloc(uint64_t{t->wordsPerRow} * static_cast<uint64_t>(t->tileLength), 4));
    t->bandSline = rioAllocLineBuffer(4 * 512 + 20);
    t->bandRefSline = rioAllocLineBuffer(4 * 512 + 20);
    if (!t->tileOffsets || !t->tileByteCounts || !t->band || !t->bandSline || !t->bandRefSline)
        return rioSetStatus(rcb, RIO_ENOMEM);
    return 0;
}

// A failure recorded before this step. The end of the input of a
// conversion (-1) is no failure; for a writer alone -1 is one (a page to
// replace beyond the last page of the existing file).
bool failedBefore(const RCB* rcb)
{
    return rcb->status != 0 && !(rcb->status == RIO_EOP && rcb->reading);
}

} // namespace

int rioTiffWriteShort(RCB* rcb, uint32_t value)
{
    uint8_t b[2];
    if (rcb->tiffOut->byteOrder == 0x4949) {
        b[0] = static_cast<uint8_t>(value);
        b[1] = static_cast<uint8_t>(value >> 8);
    } else {
        b[0] = static_cast<uint8_t>(value >> 8);
        b[1] = static_cast<uint8_t>(value);
    }
    return rioTiffWriteBytes(rcb, b, 2);
}

int rioTiffWriteLong(RCB* rcb, uint32_t value)
{
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) {
        int shift = rcb->tiffOut->byteOrder == 0x4949 ? 8 * i : 24 - 8 * i;
        b[i] = static_cast<uint8_t>(value >> shift);
    }
    return rioTiffWriteBytes(rcb, b, 4);
}

int rioTiffOpenWriter(RCB* rcb)
{
    if (!rcb->tiffOut) {
        rcb->tiffOut = rioTiffAllocState();
        if (!rcb->tiffOut)
            return rioSetStatus(rcb, RIO_ENOMEM);
    }
    if (rioNeedCodec(rcb->outCodec) != 0)
        return rioSetStatus(rcb, RIO_ENOMEM);
    rioTiffState* t = rcb->tiffOut;
    if (rcb->columns > RIO_TIFF_MAX_COLUMNS)
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    t->byteOrder = 0x4949;
    t->resolutionUnit = 2;
    switch (rcb->outFormat) {
    case 22: t->compression = 1; break;
    case 23: t->compression = 3; break;
    default: t->compression = 4; break;
    }
    if (rcb->outFormat == 10) {
        t->rowsPerStrip = rcb->rows;
    } else {
        const std::optional<std::string> text = environmentValue("QOV_STRIPS");
        long n = text ? strtol(text->c_str(), nullptr, 0) : 200;
        t->rowsPerStrip = (n <= 0 || n > rcb->rows) ? rcb->rows : static_cast<int>(n);
    }
    t->wordsPerRow = static_cast<uint32_t>((rcb->columns + 31) / 32);
    t->bytesPerRow = static_cast<uint32_t>((rcb->columns + 7) / 8);
    t->rowBits = AllocBitmapString(static_cast<int32_t>(t->wordsPerRow ? t->wordsPerRow : 1));
    if (!t->rowBits)
        return rioSetStatus(rcb, RIO_ENOMEM);
    if (rcb->outFormat == 27) {
        int code = rioTiffSetupTiles(rcb, t);
        if (code != 0)
            return code;
    } else {
        t->stripCapacity = 1000;
        t->stripOffsets = static_cast<int32_t*>(ToolboxCalloc(1000, 4));
        t->stripByteCounts = static_cast<int32_t*>(ToolboxCalloc(1000, 4));
        if (!t->stripOffsets || !t->stripByteCounts)
            return rioSetStatus(rcb, RIO_ENOMEM);
    }
    rioCodecStartBlock(rcb->outCodec);
    return 0;
}

// Reads DocumentName, PageName, page number and count from a "Tiff"
// extension block, never past its size.
static int takeExtension(RCB* rcb, rioTiffState* t)
{
    const uint8_t* p = rcb->extension;
    if (!p || rcb->extensionSize < 5 || memcmp(p, "Tiff", 5) != 0)
        return 0;
    const uint8_t* end = p + rcb->extensionSize;
    p += 5;
    const char* texts[4] = {"", "", "", ""};
    for (int i = 0; i < 4 && p < end; ++i) {
        const void* nul = memchr(p, 0, static_cast<size_t>(end - p));
        if (!nul)
            break;
        texts[i] = reinterpret_cast<const char*>(p);
        p = static_cast<const uint8_t*>(nul) + 1;
    }
    for (int i = 0; i < 2; ++i) {
        size_t n = strlen(texts[i]);
        auto* copy = static_cast<char*>(ToolboxAlloc(n + 1));
        if (!copy)
            return rioSetStatus(rcb, RIO_ENOMEM);
        memcpy(copy, texts[i], n + 1);
        (i == 0 ? t->documentName : t->pageName) = copy;
    }
    int number = 0, count = 0;
    if (texts[2][0])
        sscanf(texts[2], "%d", &number);
    if (texts[3][0])
        sscanf(texts[3], "%d", &count);
    t->pageNumber = static_cast<uint16_t>(number);
    t->pageCount = static_cast<uint16_t>(count);
    return 0;
}

int rioTiffWriteHeader(RCB* rcb)
{
    rioTiffState* t = rcb->tiffOut;
    if (!t)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    int code = takeExtension(rcb, t);
    if (code == 0)
        code = rioTiffStartFile(rcb);
    if (code != 0)
        return rioSetStatus(rcb, code);

    const bool tiles = t->tileCount > 0;
    t->ifdPosition = tellOut(rcb);
    code = rioTiffWriteShort(rcb, 0);
    auto entry = [&](TiffTag tag, TiffType type, uint32_t value) {
        if (code == 0)
            code = rioTiffWriteEntry(rcb, tag, type, 1, value);
    };
    auto reserve = [&](TiffTag tag, TiffType type, int32_t* position) {
        if (code == 0)
            code = rioTiffReserveEntry(rcb, tag, type, position);
    };
    entry(TiffTag::NewSubfileType, TiffType::Long, 0);
    entry(TiffTag::ImageWidth, TiffType::Long, static_cast<uint32_t>(rcb->columns));
    reserve(TiffTag::ImageLength, TiffType::Long, &t->imageLengthEntry);
    entry(TiffTag::BitsPerSample, TiffType::Short, 1);
    entry(TiffTag::Compression, TiffType::Short, static_cast<uint32_t>(t->compression));
    entry(TiffTag::PhotometricInterpretation, TiffType::Short, 0);
    if (t->documentName)
        reserve(TiffTag::DocumentName, TiffType::Ascii, &t->documentNameEntry);
    if (!tiles) {
        reserve(TiffTag::StripOffsets, TiffType::Long, &t->stripOffsetsEntry);
        reserve(TiffTag::RowsPerStrip, TiffType::Long, &t->rowsPerStripEntry);
        reserve(TiffTag::StripByteCounts, TiffType::Long, &t->stripByteCountsEntry);
    }
    reserve(TiffTag::XResolution, TiffType::Rational, &t->resolutionEntries[0]);
    reserve(TiffTag::YResolution, TiffType::Rational, &t->resolutionEntries[1]);
    if (t->pageName)
        reserve(TiffTag::PageName, TiffType::Ascii, &t->pageNameEntry);
    reserve(TiffTag::XPosition, TiffType::Rational, &t->resolutionEntries[2]);
    reserve(TiffTag::YPosition, TiffType::Rational, &t->resolutionEntries[3]);
    if (t->compression == 4)
        entry(TiffTag::T6Options, TiffType::Long, 0);
    entry(TiffTag::ResolutionUnit, TiffType::Short, 2);
    if (t->pageNumber || t->pageCount)
        reserve(TiffTag::PageNumber, TiffType::Short, &t->pageNumberEntry);
    if (tiles) {
        entry(TiffTag::TileWidth, TiffType::Long, static_cast<uint32_t>(t->tileWidth));
        entry(TiffTag::TileLength, TiffType::Long, static_cast<uint32_t>(t->tileLength));
        reserve(TiffTag::TileOffsets, TiffType::Long, &t->tileOffsetsEntry);
        reserve(TiffTag::TileByteCounts, TiffType::Long, &t->tileByteCountsEntry);
    }
    if (code != 0)
        return code;
    t->nextIfdEntry = tellOut(rcb);
    if ((code = rioTiffWriteLong(rcb, 0)) != 0)
        return code;
    int32_t after = tellOut(rcb);
    uint32_t entries = static_cast<uint32_t>((after - t->ifdPosition - 4) / 12);
    if ((code = seekOut(rcb, t->ifdPosition)) != 0 ||
        (code = rioTiffWriteShort(rcb, entries)) != 0 || (code = seekOut(rcb, after)) != 0)
        return code;

    if (rcb->columnDPI == 0)
        rcb->columnDPI = 200;
    if (rcb->rowDPI == 0)
        rcb->rowDPI = 200;
    uint32_t values[4][2] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    if ((code = rationalOf(rcb, rcb->columnDPI, values[0])) != 0)
        return code;
    if ((code = rationalOf(rcb, rcb->rowDPI, values[1])) != 0)
        return code;
    for (int i = 0; i < 4 && code == 0; ++i)
        code = rioTiffFillEntry(rcb, t->resolutionEntries[i], TiffType::Rational, 1, values[i]);
    // ASCII values carry their NUL, as TIFF requires.
    if (code == 0 && t->documentName)
        code =
            rioTiffFillEntry(rcb, t->documentNameEntry, TiffType::Ascii,
                             static_cast<uint32_t>(strlen(t->documentName) + 1), t->documentName);
    if (code == 0 && t->pageName)
        code = rioTiffFillEntry(rcb, t->pageNameEntry, TiffType::Ascii,
                                static_cast<uint32_t>(strlen(t->pageName) + 1), t->pageName);
    if (code == 0 && (t->pageNumber || t->pageCount)) {
        uint32_t page[2] = {t->pageNumber, t->pageCount};
        code = rioTiffFillEntry(rcb, t->pageNumberEntry, TiffType::Short, 2, page);
    }
    if (code == 0)
        code = seekOut(rcb, t->fileEnd);
    return code;
}

// Codes one row of a strip or tile; `row` is its index in the block and
// `blockRows` the block's row count (the last row ends the coded data).
static int rioTiffWriteCodedRow(RCB* rcb, int row, int blockRows)
{
    rioTiffState* t = rcb->tiffOut;
    if (row == 0) {
        rioEmptySline(rcb->refSline);
        rioCodecStartBlock(rcb->outCodec);
    }
    int code = t->compression == 4 ? rioG4WriteLine(rcb) : rioG3WriteLine(rcb);
    if (code == 0 && !rcb->outStream->ok)
        code = rioSetStatus(rcb, RIO_EIO);
    if (code == 0 && row + 1 == blockRows)
        code = t->compression == 4 ? rioG4WriteTrailer(rcb) : rioG3WriteTrailer(rcb);
    if (code == 0 && !rcb->outStream->ok)
        code = rioSetStatus(rcb, RIO_EIO);
    return code;
}

static int rioTiffWriteRawRow(RCB* rcb)
{
    rioTiffState* t = rcb->tiffOut;
    memset(t->rowBits, 0, 4 * size_t{t->wordsPerRow});
    SlineToBitmapString(t->rowBits, rcb->sline, 1);
    return rioTiffWriteBytes(rcb, t->rowBits, static_cast<int>(t->bytesPerRow));
}

static int growStrips(RCB* rcb, rioTiffState* t)
{
    uint64_t capacity = static_cast<uint64_t>(t->stripCapacity) + 1000;
    auto* offsets = static_cast<int32_t*>(ToolboxCalloc(capacity, 4));
    auto* counts = static_cast<int32_t*>(ToolboxCalloc(capacity, 4));
    if (!offsets || !counts) {
        if (offsets)
            ToolboxFree(offsets);
        if (counts)
            ToolboxFree(counts);
        return rioSetStatus(rcb, RIO_ENOMEM);
    }
    memcpy(offsets, t->stripOffsets, 4 * static_cast<size_t>(t->stripCapacity));
    memcpy(counts, t->stripByteCounts, 4 * static_cast<size_t>(t->stripCapacity));
    ToolboxFree(t->stripOffsets);
    ToolboxFree(t->stripByteCounts);
    t->stripOffsets = offsets;
    t->stripByteCounts = counts;
    t->stripCapacity = static_cast<int>(capacity);
    return 0;
}

// Codes the band of tiles: every tile column from its band rows, the rows
// below the picture white.
static int flushBand(RCB* rcb)
{
    rioTiffState* t = rcb->tiffOut;
    int32_t* sline = rcb->sline;
    int32_t* refSline = rcb->refSline;
    int columns = rcb->columns, slineCount = rcb->slineCount;
    rcb->sline = t->bandSline;
    rcb->refSline = t->bandRefSline;
    rcb->columns = 512;
    rcb->slineCount = 2;
    int code = 0;
    for (int i = 0; i < t->tilesAcross && code == 0; ++i) {
        int j = t->tileRow * t->tilesAcross + i;
        uint32_t x0 = 512u * static_cast<uint32_t>(i);
        uint32_t x1 = x0 + 511 < static_cast<uint32_t>(columns - 1)
                          ? x0 + 511
                          : static_cast<uint32_t>(columns - 1);
        t->tileOffsets[j] = tellOut(rcb);
        for (int r = 0; r < t->tileLength && code == 0; ++r) {
            BitmapStringToSline(t->band + static_cast<size_t>(r) * t->wordsPerRow, rcb->sline, x0,
                                x1);
            for (int32_t* p = rcb->sline; *p != -1; ++p)
                *p -= static_cast<int32_t>(x0);
            code = rioTiffWriteCodedRow(rcb, r, t->tileLength);
            rioNextSline(rcb);
        }
        t->tileByteCounts[j] = tellOut(rcb) - t->tileOffsets[j];
    }
    t->bandSline = rcb->sline;
    t->bandRefSline = rcb->refSline;
    rcb->sline = sline;
    rcb->refSline = refSline;
    rcb->columns = columns;
    rcb->slineCount = slineCount;
    ++t->tileRow;
    t->stripRow = 0;
    memset(t->band, 0, 4 * size_t{t->wordsPerRow} * static_cast<size_t>(t->tileLength));
    return code;
}

static int rioTiffWriteTiledRow(RCB* rcb)
{
    rioTiffState* t = rcb->tiffOut;
    if (t->tileRow >= t->tilesDown)
        return rioSetStatus(rcb, RIO_EROWS);
    SlineToBitmapString(t->band + static_cast<size_t>(t->stripRow) * t->wordsPerRow, rcb->sline, 1);
    if (++t->stripRow < t->bandRows)
        return 0;
    int code = flushBand(rcb);
    int left = rcb->rows - rcb->linesWritten - 1;
    if (left < t->tileLength)
        t->bandRows = left;
    return code;
}

int rioTiffWriteLine(RCB* rcb)
{
    rioTiffState* t = rcb->tiffOut;
    if (!t)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    // Rows after a failed header would land in a file without a directory.
    if (failedBefore(rcb))
        return rcb->status;
    // The coders trust their slines; keep every run inside the row.
    rioClipSline(rcb->sline, rcb->columns);
    if (t->tileCount > 0)
        return rioTiffWriteTiledRow(rcb);
    if (t->stripRow == 0)
        t->stripOffsets[t->strip] = tellOut(rcb);
    int code;
    switch (t->compression) {
    case 1: code = rioTiffWriteRawRow(rcb); break;
    case 3:
    case 4: code = rioTiffWriteCodedRow(rcb, t->stripRow, t->rowsPerStrip); break;
    default: return rioSetStatus(rcb, RIO_ENOTIMPL);
    }
    if (code != 0)
        return code;
    if (++t->stripRow == t->rowsPerStrip) {
        t->stripByteCounts[t->strip] = tellOut(rcb) - t->stripOffsets[t->strip];
        t->stripRow = 0;
        if (++t->strip == t->stripCapacity)
            code = growStrips(rcb, t);
    }
    return code;
}

static int stripTrailer(RCB* rcb, rioTiffState* t)
{
    int code = 0;
    if (t->stripRow > 0) {
        if (t->compression == 3 || t->compression == 4) {
            code = t->compression == 4 ? rioG4WriteTrailer(rcb) : rioG3WriteTrailer(rcb);
            if (code == 0 && !rcb->outStream->ok)
                code = rioSetStatus(rcb, RIO_EIO);
            if (code != 0)
                return code;
        }
        t->stripByteCounts[t->strip] = tellOut(rcb) - t->stripOffsets[t->strip];
    }
    uint32_t rps = static_cast<uint32_t>(t->rowsPerStrip);
    uint32_t strips = rps == 0 ? 1 : (static_cast<uint32_t>(rcb->linesWritten) + rps - 1) / rps;
    if (strips < 2) {
        t->rowsPerStrip = rcb->linesWritten;
        code = rioTiffFillEntry(rcb, t->stripByteCountsEntry, TiffType::Long, 1,
                                reinterpret_cast<uint32_t*>(t->stripByteCounts));
        if (code == 0)
            code = rioTiffFillEntry(rcb, t->stripOffsetsEntry, TiffType::Long, 1,
                                    reinterpret_cast<uint32_t*>(t->stripOffsets));
    } else {
        code = rioTiffFillEntry(rcb, t->stripByteCountsEntry, TiffType::Long, strips,
                                reinterpret_cast<uint32_t*>(t->stripByteCounts));
        if (code == 0)
            code = rioTiffFillEntry(rcb, t->stripOffsetsEntry, TiffType::Long, strips,
                                    reinterpret_cast<uint32_t*>(t->stripOffsets));
    }
    uint32_t rows = static_cast<uint32_t>(t->rowsPerStrip);
    if (code == 0)
        code = rioTiffFillEntry(rcb, t->rowsPerStripEntry, TiffType::Long, 1, &rows);
    return code;
}

static int tileTrailer(RCB* rcb, rioTiffState* t)
{
    int code = 0;
    // A band the caller left partial is coded with its missing rows white.
    if (t->stripRow > 0)
        code = flushBand(rcb);
    if (code != 0)
        return code;
    // Only the rows of tiles actually written are described, so the tile
    // arrays agree with ImageLength.
    uint32_t written = static_cast<uint32_t>(t->tileRow * t->tilesAcross);
    if (written == 0)
        return rioSetStatus(rcb, RIO_EROWS);
    code = rioTiffFillEntry(rcb, t->tileOffsetsEntry, TiffType::Long, written,
                            reinterpret_cast<uint32_t*>(t->tileOffsets));
    if (code == 0)
        code = rioTiffFillEntry(rcb, t->tileByteCountsEntry, TiffType::Long, written,
                                reinterpret_cast<uint32_t*>(t->tileByteCounts));
    return code;
}

int rioTiffWriteTrailer(RCB* rcb)
{
    rioTiffState* t = rcb->tiffOut;
    if (!t)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    // A transfer that already failed is not completed into a file that
    // looks valid; the first failure is the result.
    if (failedBefore(rcb))
        return rcb->status;
    if (!rcb->headerWritten || rcb->linesWritten == 0)
        return rioSetStatus(rcb, RIO_EROWS);
    if (tellOut(rcb) > t->fileEnd)
        t->fileEnd = tellOut(rcb);
    int code = t->tileCount > 0 ? tileTrailer(rcb, t) : stripTrailer(rcb, t);
    uint32_t rows = static_cast<uint32_t>(rcb->linesWritten);
    if (code == 0)
        code = rioTiffFillEntry(rcb, t->imageLengthEntry, TiffType::Long, 1, &rows);
    if (code == 0)
        code = rioTiffFinishFile(rcb);
    if (code == 0) {
        (void)rioFlushStream(rcb->outStream); // its failure is the ok flag read next
        if (!rcb->outStream->ok)
            code = RIO_EIO;
    }
    return rioSetStatus(rcb, code);
}
