// TIFF reader: open, begin and close of the TIFF driver, the header, the
// image file directory (IFD) of the chosen page and the page selection.
//
//   rioTiffOpen, rioTiffOpenReader, rioTiffBegin, rioTiffClose
//   rioTiffReadHeader           header, page walk, directory, tile set-up
//   rioTiffReadShort, rioTiffReadLong
//   rioTiffAllocState, rioTiffFreeState, rioTiffFreeStates
//
// Bilevel pictures only (one sample of one bit): uncompressed, PackBits,
// Modified Huffman, T.4 (one- and two-dimensional) and T.6, in strips or
// tiles, either byte order, any page. The file is outside input: the IFD
// chain is walked at most (file size / 6) steps so a cyclic chain ends in
// -11; arrays and sizes are checked against the file size and the widest
// supported row before anything is allocated, and the rows claimed against
// what the bytes the strips or tiles reach can hold (-15 beyond that).
//
// A palette page (PhotometricInterpretation 3) reads as the colour map
// shows it: the darker of its two colours is black, so a map whose entry 0
// is the darker one reads like BlackIsZero. WhitePoint and
// PrimaryChromaticities, which say nothing about one-bit samples, are
// passed over on such a page and refuse only one of another colour model.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "raster/io/rio_ccitt.h"
#include "raster/io/rio_tiff.h"
#include "raster/io/tiff_tags.h"
#include "raster/picture/bitmap_string.h"
#include "raster/picture/toolbox_memory.h"

static bool isTiffFormat(int format)
{
    return format == 10 || format == 15 || format == 17 || format == 22 || format == 23 ||
           format == 27;
}

rioTiffState* rioTiffAllocState()
{
    return static_cast<rioTiffState*>(ToolboxCalloc(1, sizeof(rioTiffState)));
}

static void freeTileColumns(RCB* rcb, rioTiffState* t)
{
    if (!t->tileColumns)
        return;
    for (int i = 0; i < t->tilesAcross; ++i) {
        rioTileColumn& c = t->tileColumns[i];
        // A column buffer may be lent to the RCB at the moment of a failure;
        // the RCB must not free it a second time.
        if (c.sline && c.sline == rcb->sline)
            rcb->sline = nullptr;
        if (c.refSline && c.refSline == rcb->refSline)
            rcb->refSline = nullptr;
        if (c.codec && c.codec == rcb->inCodec)
            rcb->inCodec = nullptr;
        rioFreeLineBuffer(c.sline);
        rioFreeLineBuffer(c.refSline);
        rioFreeCodecState(c.codec);
    }
    ToolboxFree(t->tileColumns);
    t->tileColumns = nullptr;
}

void rioTiffFreeState(RCB* rcb, rioTiffState* t)
{
    if (!t)
        return;
    freeTileColumns(rcb, t);
    if (t->stripOffsets)
        ToolboxFree(t->stripOffsets);
    if (t->stripByteCounts)
        ToolboxFree(t->stripByteCounts);
    if (t->tileOffsets)
        ToolboxFree(t->tileOffsets);
    if (t->tileByteCounts)
        ToolboxFree(t->tileByteCounts);
    if (t->rowBits)
        FreeBitmapString(t->rowBits);
    if (t->band)
        ToolboxFree(t->band);
    if (t->bandSline && t->bandSline != rcb->sline)
        rioFreeLineBuffer(t->bandSline);
    if (t->bandRefSline && t->bandRefSline != rcb->refSline)
        rioFreeLineBuffer(t->bandRefSline);
    if (t->documentName)
        ToolboxFree(t->documentName);
    if (t->pageName)
        ToolboxFree(t->pageName);
    ToolboxFree(t);
}

void rioTiffFreeStates(RCB* rcb)
{
    rioTiffFreeState(rcb, rcb->tiffIn);
    rioTiffFreeState(rcb, rcb->tiffOut);
    rcb->tiffIn = nullptr;
    rcb->tiffOut = nullptr;
}

int rioTiffOpenReader(RCB* rcb)
{
    if (!rcb->tiffIn) {
        rioTiffState* t = rioTiffAllocState();
        if (!t)
            return rioSetStatus(rcb, RIO_ENOMEM);
        t->byteOrder = 0x4D4D;
        t->rowsPerStrip = -1;
        t->resolutionUnit = 2;
        rcb->tiffIn = t;
    }
    if (rioNeedCodec(rcb->inCodec) != 0)
        return rioSetStatus(rcb, RIO_ENOMEM);
    return 0;
}

int rioTiffOpen(RCB* rcb)
{
    if (rcb->writing && isTiffFormat(rcb->outFormat)) {
        int code = rioTiffOpenWriter(rcb);
        if (code != 0 || !rcb->reading || rcb->tiffIn)
            return code;
    }
    return rioTiffOpenReader(rcb);
}

static int beginFor(RCB* rcb, int compression)
{
    switch (compression) {
    case 1:
    case 32773: return rioAllocSline(rcb);
    case 2:
    case 3: return rioBeginG3(rcb);
    case 4: return rioBeginG4(rcb);
    default: return rioSetStatus(rcb, RIO_ENOTIMPL);
    }
}

int rioTiffBegin(RCB* rcb)
{
    if (rcb->writing && isTiffFormat(rcb->outFormat) && rcb->tiffOut)
        return beginFor(rcb, rcb->tiffOut->compression);
    rioTiffState* t = rcb->tiffIn;
    if (!t)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (t->tileCount == 0)
        return beginFor(rcb, t->compression);
    // A row of tiles is assembled before it is clipped to the picture, so
    // the buffers hold the full width of the tile columns.
    int columns = rcb->columns;
    rcb->columns = t->tilesAcross * t->tileWidth;
    int code = beginFor(rcb, t->compression);
    rcb->columns = columns;
    return code;
}

int rioTiffClose(RCB* rcb)
{
    if (rcb->writing && !rcb->reading)
        rioTiffCloseExisting(rcb);
    rioTiffFreeStates(rcb);
    return rioCloseCheckRows(rcb);
}

// Field access ------------------------------------------------------------------

int rioTiffReadShort(RCB* rcb, rioStream* in, const rioTiffState* t, uint32_t* value)
{
    uint8_t b[2];
    *value = 0;
    if (rioReadStream(b, 2, in) != 2)
        return rioSetStatus(rcb, RIO_EIO);
    *value = t->byteOrder == 0x4949 ? (b[0] | b[1] << 8) : (b[0] << 8 | b[1]);
    return 0;
}

int rioTiffReadLong(RCB* rcb, rioStream* in, const rioTiffState* t, uint32_t* value)
{
    uint8_t b[4];
    *value = 0;
    if (rioReadStream(b, 4, in) != 4)
        return rioSetStatus(rcb, RIO_EIO);
    if (t->byteOrder == 0x4949)
        *value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    else
        *value = static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    return 0;
}

namespace {

struct Reader {
    RCB* rcb;
    rioStream* in;
    rioTiffState* t;
    int64_t fileSize;
    bool palette = false; // PhotometricInterpretation 3
    // WhitePoint or PrimaryChromaticities seen, and a PhotometricInterpretation
    // other than the bilevel ones (0, 1) and a palette (3): the colour tags
    // mean something only on such a page.
    bool colourTags = false;
    bool colourPhotometric = false;
    int darkerEntry = -1; // the colour map's darker entry (0 or 1), -1 unknown

    int seek(int64_t offset)
    {
        if (offset < 0 || offset > fileSize)
            return rioSetStatus(rcb, RIO_EHEADER);
        int code = rioSeekStream(in, static_cast<int32_t>(offset));
        return code ? rioSetStatus(rcb, RIO_EIO) : 0;
    }
    int u16(uint32_t* v) { return rioTiffReadShort(rcb, in, t, v); }
    int u32(uint32_t* v) { return rioTiffReadLong(rcb, in, t, v); }
};

// Reads `count` SHORT or LONG values of an entry whose value field is at
// `valuePos` into a new array.
int readArray(Reader& r, TiffType type, uint32_t count, int64_t valuePos, int32_t** out)
{
    // Large counts are caught by the file-size check, not by overflow here.
    const uint64_t size = static_cast<uint64_t>(tiffTypeSize(type)) * count;
    if (count == 0 || size > static_cast<uint64_t>(r.fileSize))
        return rioSetStatus(r.rcb, RIO_EHEADER);
    auto* values = static_cast<int32_t*>(ToolboxAlloc(4 * uint64_t{count}));
    if (!values)
        return rioSetStatus(r.rcb, RIO_ENOMEM);
    int code = r.seek(valuePos);
    if (code == 0 && size > 4) {
        uint32_t offset;
        code = r.u32(&offset);
        if (code == 0)
            code = r.seek(offset);
    }
    for (uint32_t i = 0; code == 0 && i < count; ++i) {
        uint32_t v;
        code = type == TiffType::Short ? r.u16(&v) : r.u32(&v);
        values[i] = static_cast<int32_t>(v);
    }
    if (code != 0) {
        ToolboxFree(values);
        return code;
    }
    *out = values;
    return 0;
}

// A single SHORT or LONG value from the entry's value field.
int readScalar(Reader& r, TiffType type, int64_t valuePos, uint32_t* value)
{
    int code = r.seek(valuePos);
    if (code == 0)
        code = type == TiffType::Short ? r.u16(value) : r.u32(value);
    return code;
}

int rioTiffReadRational(Reader& r, int64_t valuePos, double* value)
{
    uint32_t offset, num, den;
    int code = r.seek(valuePos);
    if (code == 0)
        code = r.u32(&offset);
    if (code == 0)
        code = r.seek(offset);
    if (code == 0)
        code = r.u32(&num);
    if (code == 0)
        code = r.u32(&den);
    if (code != 0)
        return code;
    if (den == 0)
        return rioSetStatus(r.rcb, RIO_EHEADER);
    *value = static_cast<double>(num) / static_cast<double>(den);
    return 0;
}

int rioTiffReadAscii(Reader& r, uint32_t count, int64_t valuePos, char** text)
{
    if (count > r.fileSize)
        return RIO_EHEADER;
    auto* buffer = static_cast<char*>(ToolboxCalloc(uint64_t{count} + 1, 1));
    if (!buffer)
        return RIO_ENOMEM;
    int code = r.seek(valuePos);
    if (code == 0 && count > 4) {
        uint32_t offset;
        code = r.u32(&offset);
        if (code == 0)
            code = r.seek(offset);
    }
    if (code == 0 &&
        rioReadStream(buffer, static_cast<int>(count), r.in) != static_cast<int>(count))
        code = RIO_EIO;
    if (code != 0) {
        ToolboxFree(buffer);
        return code;
    }
    *text = buffer;
    return 0;
}

bool shortOrLong(TiffType type)
{
    return type == TiffType::Short || type == TiffType::Long;
}

int rioTiffReadEntry(Reader& r, int64_t position)
{
    RCB* rcb = r.rcb;
    rioTiffState* t = r.t;
    uint32_t tagValue, typeValue, count;
    int code = r.seek(position);
    if (code == 0)
        code = r.u16(&tagValue);
    if (code == 0)
        code = r.u16(&typeValue);
    if (code == 0)
        code = r.u32(&count);
    if (code != 0)
        return code;
    const auto tag = static_cast<TiffTag>(tagValue);
    const auto type = static_cast<TiffType>(typeValue);
    const int64_t valuePos = position + 8;
    auto bad = [&] { return rioSetStatus(rcb, RIO_EHEADER); };
    auto scalar = [&](uint32_t* v, bool allowLong) -> int {
        if (count != 1 || !(type == TiffType::Short || (allowLong && type == TiffType::Long)))
            return bad();
        return readScalar(r, type, valuePos, v);
    };
    uint32_t v = 0;
    switch (tag) {
    case TiffTag::NewSubfileType:
        if ((code = scalar(&v, true)) != 0)
            return code;
        if ((v & 7) && rcb->warning == 0)
            rcb->warning = RIO_ESUBFILE;
        return 0;
    case TiffTag::SubfileType:
        if ((code = scalar(&v, false)) != 0)
            return code;
        if (v == 1)
            return 0;
        if (v == 2 || v == 3) {
            if (rcb->warning == 0)
                rcb->warning = RIO_ESUBFILE;
            return 0;
        }
        return bad();
    case TiffTag::ImageWidth:
        if ((code = scalar(&v, true)) != 0)
            return code;
        if (v < static_cast<uint32_t>(rcb->columns))
            rcb->columns = static_cast<int>(v);
        t->seenImageWidth = 1;
        return 0;
    case TiffTag::ImageLength:
        if ((code = scalar(&v, true)) != 0)
            return code;
        if (v < static_cast<uint32_t>(rcb->rows))
            rcb->rows = static_cast<int>(v);
        t->seenImageLength = 1;
        return 0;
    case TiffTag::BitsPerSample:
    case TiffTag::SamplesPerPixel:
    case TiffTag::PlanarConfiguration:
        if ((code = scalar(&v, false)) != 0)
            return code;
        return v == 1 ? 0 : bad();
    case TiffTag::MinSampleValue:
        if ((code = scalar(&v, false)) != 0)
            return code;
        return v == 0 ? 0 : bad();
    case TiffTag::Compression: {
        if ((code = scalar(&v, false)) != 0)
            return code;
        rioCodecState* c = rcb->inCodec;
        switch (v) {
        case 1:
        case 32773: break;
        case 2:
            c->kFactor = 1;
            c->noEol = 1;
            c->byteAligned = 1;
            break;
        case 3:
        case 4:
            c->kFactor = 1;
            c->byteAligned = 0;
            break;
        case 5: return rioSetStatus(rcb, RIO_ENOTIMPL);
        default: return bad();
        }
        if (v >= 2 && v <= 4 && rcb->writing && rioNeedCodec(rcb->outCodec) != 0)
            return rioSetStatus(rcb, RIO_ENOMEM);
        t->compression = static_cast<int>(v);
        t->seenCompression = 1;
        return 0;
    }
    case TiffTag::PhotometricInterpretation:
        if ((code = scalar(&v, false)) != 0)
            return code;
        if (v == 2 || v == 4)
            return rioSetStatus(rcb, RIO_ENOTIMPL);
        if (v <= 1)
            t->photometric = static_cast<int>(v);
        r.palette = v == 3;
        r.colourPhotometric = v > 1 && v != 3;
        return r.colourPhotometric && r.colourTags ? rioSetStatus(rcb, RIO_ENOTIMPL) : 0;
    case TiffTag::CellWidth:
    case TiffTag::CellLength:
    case TiffTag::GrayResponseUnit:
    case TiffTag::GrayResponseCurve:
    case TiffTag::TransferFunction: return rioSetStatus(rcb, RIO_ENOTIMPL);
    case TiffTag::WhitePoint:
    case TiffTag::PrimaryChromaticities:
        // Writers leave them on pages that passed through a grey stage;
        // one sample of one bit has no colour for them to describe.
        if (r.colourPhotometric)
            return rioSetStatus(rcb, RIO_ENOTIMPL);
        r.colourTags = true;
        return 0;
    case TiffTag::FillOrder:
        if (!t->seenCompression)
            return bad();
        if ((code = scalar(&v, false)) != 0)
            return code;
        if (v == 1) {
            t->fillOrderLsb = 0;
        } else if (v == 2) {
            t->fillOrderLsb = 1;
            rcb->inCodec->lsbFirst = 1;
        } else {
            return bad();
        }
        return 0;
    case TiffTag::DocumentName:
    case TiffTag::PageName: {
        if (type != TiffType::Ascii)
            return 0;
        char* text = nullptr;
        if (rioTiffReadAscii(r, count, valuePos, &text) != 0)
            return 0; // unreadable texts are ignored
        char*& field = tag == TiffTag::DocumentName ? t->documentName : t->pageName;
        if (field)
            ToolboxFree(field);
        field = text;
        return 0;
    }
    case TiffTag::StripOffsets:
        if (!shortOrLong(type))
            return bad();
        if (t->stripOffsets)
            return bad();
        if ((code = readArray(r, type, count, valuePos, &t->stripOffsets)) != 0)
            return code;
        t->stripCount = static_cast<int>(count);
        t->seenStripOffsets = 1;
        return 0;
    case TiffTag::RowsPerStrip:
        if ((code = scalar(&v, true)) != 0)
            return code;
        t->rowsPerStrip = v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v);
        return 0;
    case TiffTag::StripByteCounts:
        if (!shortOrLong(type))
            return bad();
        if (!t->seenStripOffsets || static_cast<int>(count) != t->stripCount || t->stripByteCounts)
            return bad();
        if ((code = readArray(r, type, count, valuePos, &t->stripByteCounts)) != 0)
            return code;
        t->seenStripByteCounts = 1;
        return 0;
    case TiffTag::XResolution:
    case TiffTag::YResolution: {
        if (type != TiffType::Rational)
            return bad();
        double value;
        if ((code = rioTiffReadRational(r, valuePos, &value)) != 0)
            return code;
        if (t->resolutionUnit == 3)
            value *= 2.54;
        if (tag == TiffTag::XResolution) {
            rcb->columnDPI = value;
            t->seenXResolution = 1;
        } else {
            rcb->rowDPI = value;
            t->seenYResolution = 1;
        }
        return 0;
    }
    case TiffTag::XPosition:
    case TiffTag::YPosition: {
        if (type != TiffType::Rational)
            return bad();
        double value;
        return rioTiffReadRational(r, valuePos, &value);
    }
    case TiffTag::T4Options:
        if (type != TiffType::Long || count != 1)
            return bad();
        if (t->compression != 3)
            return 0;
        if ((code = readScalar(r, TiffType::Long, valuePos, &v)) != 0)
            return code;
        if (v > 7)
            return bad();
        if (v & 2)
            return rioSetStatus(rcb, RIO_ENOTIMPL);
        rcb->inCodec->twoD = (v & 1) ? 1 : 0;
        t->t4Options = static_cast<int>(v);
        t->seenT4Options = 1;
        return 0;
    case TiffTag::T6Options:
        if (type != TiffType::Long || count != 1)
            return bad();
        if (t->compression != 4)
            return 0;
        if ((code = readScalar(r, TiffType::Long, valuePos, &v)) != 0)
            return code;
        return v > 3 ? bad() : 0;
    case TiffTag::ResolutionUnit:
        if ((code = scalar(&v, false)) != 0)
            return code;
        if (v == 1 || v == 2) {
            t->resolutionUnit = 2;
        } else if (v == 3) {
            if (t->resolutionUnit != 3) {
                rcb->columnDPI *= 2.54;
                rcb->rowDPI *= 2.54;
            }
            t->resolutionUnit = 3;
        } else {
            return bad();
        }
        return 0;
    case TiffTag::PageNumber: {
        if (type != TiffType::Short || count == 0)
            return bad();
        uint32_t first = 0, second = 0;
        if ((code = r.seek(valuePos)) != 0)
            return code;
        if ((code = r.u16(&first)) != 0)
            return code;
        if (count >= 2) {
            if ((code = r.u16(&second)) != 0)
                return code;
            t->pageNumber = static_cast<uint16_t>(first);
            t->pageCount = static_cast<uint16_t>(second);
        } else {
            t->pageCount = static_cast<uint16_t>(first);
        }
        return 0;
    }
    case TiffTag::ColorMap: {
        // ColorMap of a one-bit page: red, green and blue (16 bits) of
        // entries 0 and 1. Any other shape, or one outside the file, says
        // nothing about the ink.
        uint32_t offset, map[6];
        if (type != TiffType::Short || count != 6)
            return 0;
        if ((code = r.seek(valuePos)) != 0 || (code = r.u32(&offset)) != 0)
            return code;
        if (int64_t{offset} + 12 > r.fileSize)
            return 0;
        if ((code = r.seek(offset)) != 0)
            return code;
        for (uint32_t& value : map)
            if ((code = r.u16(&value)) != 0)
                return code;
        int64_t luma[2];
        for (int i = 0; i < 2; ++i)
            luma[i] = 299 * int64_t{map[i]} + 587 * int64_t{map[2 + i]} + 114 * int64_t{map[4 + i]};
        r.darkerEntry = luma[0] < luma[1] ? 0 : luma[1] < luma[0] ? 1 : -1;
        return 0;
    }
    case TiffTag::TileWidth:
    case TiffTag::TileLength: {
        if ((code = scalar(&v, true)) != 0)
            return code;
        if (v == 0 || v > RIO_TIFF_MAX_COLUMNS)
            return bad();
        if (tag == TiffTag::TileWidth) {
            t->tileWidth = static_cast<int>(v);
        } else {
            t->tileLength = static_cast<int>(v);
        }
        return 0;
    }
    case TiffTag::TileOffsets:
        if (!shortOrLong(type) || count == 0 || t->tileOffsets)
            return bad();
        if ((code = readArray(r, type, count, valuePos, &t->tileOffsets)) != 0)
            return code;
        t->tileCount = static_cast<int>(count);
        return 0;
    case TiffTag::TileByteCounts:
        if (!shortOrLong(type) || !t->tileOffsets || static_cast<int>(count) != t->tileCount ||
            t->tileByteCounts)
            return bad();
        return readArray(r, type, count, valuePos, &t->tileByteCounts);
    default: return 0;
    }
}

// Offset of the IFD of `page` (1 = first); also counts pages when page is 0.
int walkPages(Reader& r, int page, int64_t* ifd, int* pageCount)
{
    const int64_t maxVisits = r.fileSize / 6 + 1;
    int64_t linkPos = 4;
    int n = 0;
    for (;;) {
        uint32_t offset;
        int code = r.seek(linkPos);
        if (code == 0)
            code = r.u32(&offset);
        if (code != 0)
            return code;
        if (offset == 0)
            break;
        if (offset + int64_t{6} > r.fileSize)
            return rioSetStatus(r.rcb, RIO_EHEADER);
        if (++n > maxVisits)
            return rioSetStatus(r.rcb, RIO_EHEADER); // a cyclic chain
        if (n == page) {
            *ifd = offset;
            return 0;
        }
        uint32_t entries;
        if ((code = r.seek(offset)) != 0 || (code = r.u16(&entries)) != 0)
            return code;
        linkPos = offset + 2 + int64_t{12} * entries;
    }
    if (page == 0) {
        *pageCount = n;
        return 0;
    }
    return rioSetStatus(r.rcb, RIO_EHEADER);
}

int buildExtension(RCB* rcb, rioTiffState* t)
{
    const char* doc = t->documentName;
    const char* page = t->pageName ? t->pageName : "";
    char number[16], count[16];
    snprintf(number, sizeof number, "%d", t->pageNumber);
    snprintf(count, sizeof count, "%d", t->pageCount);
    size_t size = 5 + strlen(doc) + 1 + strlen(page) + 1 + strlen(number) + 1 + strlen(count) + 1;
    auto* block = static_cast<uint8_t*>(malloc(size));
    if (!block)
        return rioSetStatus(rcb, RIO_ENOMEM);
    uint8_t* p = block;
    for (const char* s :
         {"Tiff", doc, page, static_cast<const char*>(number), static_cast<const char*>(count)}) {
        size_t n = strlen(s) + 1;
        memcpy(p, s, n);
        p += n;
    }
    if (rcb->extension && rcb->reading && rcb->writing)
        free(rcb->extension);
    rcb->extension = block;
    rcb->extensionSize = size;
    return 0;
}

// Bytes of the file that the strips (or tiles) reach: the union of their
// ranges cut at the end of the file, so that pieces sharing bytes count
// them once and bytes a count claims beyond the end count not at all.
int64_t reachedBytes(const rioTiffState* t, int64_t fileSize)
{
    struct Range {
        uint64_t start, end;
        bool operator<(const Range& o) const { return start < o.start; }
    };
    const bool tiled = t->tileCount > 0;
    const int n = tiled ? t->tileCount : t->stripCount;
    const int32_t* offsets = tiled ? t->tileOffsets : t->stripOffsets;
    const int32_t* counts = tiled ? t->tileByteCounts : t->stripByteCounts;
    const uint64_t fileEnd = static_cast<uint64_t>(fileSize);
    auto range = [&](int i) {
        const uint64_t start = std::min<uint64_t>(static_cast<uint32_t>(offsets[i]), fileEnd);
        return Range{start, std::min(start + static_cast<uint32_t>(counts[i]), fileEnd)};
    };
    Range* sorted = nullptr;
    if (!std::is_sorted(offsets, offsets + n, [](int32_t a, int32_t b) {
            return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
        })) {
        sorted = static_cast<Range*>(ToolboxAlloc(sizeof(Range) * static_cast<uint64_t>(n)));
        if (!sorted)
            return -1;
        for (int i = 0; i < n; ++i)
            sorted[i] = range(i);
        std::sort(sorted, sorted + n);
    }
    uint64_t total = 0, covered = 0;
    for (int i = 0; i < n; ++i) {
        const Range r = sorted ? sorted[i] : range(i);
        const uint64_t start = std::max(r.start, covered);
        if (r.end > start)
            total += r.end - start;
        covered = std::max(covered, r.end);
    }
    if (sorted)
        ToolboxFree(sorted);
    return static_cast<int64_t>(total);
}

// Whether the bytes the page's pieces reach can hold its rows: a header may
// claim any size, and the picture that receives the rows is sized from it.
// Each decoder consumes a least amount per row of a piece w pixels wide
// (the width, or the tile width for each tile column): PackBits 2 bytes for
// every 128 bytes of the row (no control byte yields more); Modified
// Huffman 1 byte (its rows start on byte boundaries and hold a code); T.4
// 2 bits (a two-dimensional row after an EOL: tag bit and V0); T.6 1 bit
// (V0). Uncompressed rows take ceil(w / 8) bytes each, an exact count that
// would refuse a file cut short by a single row; they are held to half of
// it, or to the PackBits amount where that is less, so that such a file
// reads up to its cut (the rows after it white, with the reader's
// end-of-data status) like a packed one, while the picture still takes no
// more per byte of data than a packed page may (half the exact count alone
// is the lesser for pages of 16 pixels or fewer, where the PackBits amount
// would refuse a whole file). The row the bytes end in counts, so that a file cut
// short inside its last row still reads up to the cut. RIO_EROWS when they
// cannot.
int checkRowsHaveData(RCB* rcb, const rioTiffState* t, int64_t fileSize)
{
    uint64_t width = static_cast<uint64_t>(rcb->columns), pieces = 1;
    if (t->tileCount > 0) {
        if (t->tileWidth <= 0 || !t->tileOffsets || !t->tileByteCounts)
            return 0; // refused by the tile set-up
        width = static_cast<uint64_t>(t->tileWidth);
        pieces = (static_cast<uint64_t>(rcb->columns) + width - 1) / width;
    }
    uint64_t bits;
    switch (t->compression) {
    case 1: bits = std::min(4 * ((width + 7) / 8), 16 * (((width + 7) / 8 + 127) / 128)); break;
    case 32773: bits = 16 * (((width + 7) / 8 + 127) / 128); break;
    case 2: bits = 8; break;
    case 3: bits = 2; break;
    case 4: bits = 1; break;
    default: return 0; // refused when the decoder is chosen
    }
    const int64_t bytes = reachedBytes(t, fileSize);
    if (bytes < 0)
        return rioSetStatus(rcb, RIO_ENOMEM);
    const uint64_t rowBits = bits * pieces;
    const uint64_t rowsHeld = (8 * static_cast<uint64_t>(bytes) + rowBits - 1) / rowBits;
    return static_cast<uint64_t>(rcb->rows) > rowsHeld ? rioSetStatus(rcb, RIO_EROWS) : 0;
}

// Gives every tile column its read window, line buffers and decoder.
int setupTiles(RCB* rcb, rioTiffState* t)
{
    if (t->tileWidth == 0 || t->tileLength == 0 || !t->tileByteCounts)
        return rioSetStatus(rcb, RIO_EHEADER);
    t->tilesAcross = static_cast<int>((int64_t{rcb->columns} + t->tileWidth - 1) / t->tileWidth);
    t->tilesDown = static_cast<int>((int64_t{rcb->rows} + t->tileLength - 1) / t->tileLength);
    if (int64_t{t->tilesAcross} * t->tilesDown != t->tileCount)
        return rioSetStatus(rcb, RIO_EHEADER);
    // Every tile column keeps a read window, two line buffers and a decoder.
    if (t->tilesAcross > RIO_TIFF_MAX_TILE_COLUMNS)
        return rioSetStatus(rcb, RIO_EHEADER);
    t->tileColumns = static_cast<rioTileColumn*>(
        ToolboxCalloc(static_cast<uint64_t>(t->tilesAcross), sizeof(rioTileColumn)));
    if (!t->tileColumns)
        return rioSetStatus(rcb, RIO_ENOMEM);
    if (!rioSplitStream(rcb->inStream, t->tilesAcross, 512))
        return rioSetStatus(rcb, RIO_ENOMEM);
    int32_t* sline = rcb->sline;
    int32_t* refSline = rcb->refSline;
    int slineCount = rcb->slineCount;
    uint64_t slineBytes = rcb->slineBytes;
    int columns = rcb->columns;
    int code = 0;
    for (int i = 0; i < t->tilesAcross && code == 0; ++i) {
        rioTileColumn& c = t->tileColumns[i];
        c.windowOffset = t->tileOffsets[i];
        if (!rioSetWindowOffset(rcb->inStream, i, c.windowOffset)) {
            code = rioSetStatus(rcb, RIO_EIO);
            break;
        }
        rcb->sline = rcb->refSline = nullptr;
        rcb->slineCount = 0;
        rcb->columns = t->tileWidth;
        code = beginFor(rcb, t->compression);
        c.sline = rcb->sline;
        c.refSline = rcb->refSline;
        t->tileSlineBytes = rcb->slineBytes;
        t->tileSlineCount = rcb->slineCount;
        if (code == 0) {
            c.codec = rioNewCodec();
            if (!c.codec)
                code = rioSetStatus(rcb, RIO_ENOMEM);
            else
                rioCodecCopySettings(c.codec, rcb->inCodec);
        }
    }
    rcb->sline = sline;
    rcb->refSline = refSline;
    rcb->slineCount = slineCount;
    rcb->slineBytes = slineBytes;
    rcb->columns = columns;
    t->rowsPerStrip = t->tileLength;
    t->stripRow = t->tileLength; // the first row opens a row of tiles
    t->tileRow = -1;
    return code;
}

int readHeader(RCB* rcb)
{
    rioTiffState* t = rcb->tiffIn;
    if (!t)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    rioStream* in = rcb->inStream;
    if (rioMakeStreamSeekable(in) != 0 || rioSeekStream(in, 0) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    Reader r{rcb, in, t, rioStreamFileSize(in)};
    if (r.fileSize < 8)
        return rioSetStatus(rcb, RIO_EIO);
    if (r.fileSize > 0x7fffffff)
        r.fileSize = 0x7fffffff;
    uint8_t order[2];
    if (rioReadStream(order, 2, in) != 2)
        return rioSetStatus(rcb, RIO_EIO);
    if (order[0] != order[1] || (order[0] != 'I' && order[0] != 'M'))
        return rioSetStatus(rcb, RIO_EHEADER);
    t->byteOrder = order[0] == 'I' ? 0x4949 : 0x4D4D;
    uint32_t magic;
    int code = r.u16(&magic);
    if (code != 0)
        return code;
    if (magic != 42)
        return rioSetStatus(rcb, RIO_EHEADER);

    int page = 1;
    if (rcb->readCallback) {
        page = rcb->readCallback(0);
        if (page == 0) {
            int n = 0;
            int64_t unused;
            if ((code = walkPages(r, 0, &unused, &n)) != 0)
                return code;
            page = rcb->readCallback(n);
            if (page < 1 || page > n)
                return rioSetStatus(rcb, RIO_EHEADER);
        }
    }
    if (page < 1)
        return rioSetStatus(rcb, RIO_EHEADER);
    int64_t ifd = 0;
    if ((code = walkPages(r, page, &ifd, nullptr)) != 0)
        return code;

    uint32_t entries;
    if ((code = r.seek(ifd)) != 0 || (code = r.u16(&entries)) != 0)
        return code;
    int count = static_cast<int16_t>(entries);
    for (int i = 0; i < count; ++i)
        if ((code = rioTiffReadEntry(r, ifd + 2 + int64_t{12} * i)) != 0)
            return rioSetStatus(rcb, code);

    if (r.palette)
        t->photometric = r.darkerEntry == 0 ? 1 : 0;
    if (!t->seenCompression || !t->seenImageLength || !t->seenImageWidth)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (rcb->columns < 1 || rcb->columns > RIO_TIFF_MAX_COLUMNS)
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    if (rcb->rows < 1)
        return rioSetStatus(rcb, RIO_EROWS);
    if (t->tileCount == 0) {
        if (!t->seenStripOffsets || !t->seenStripByteCounts)
            return rioSetStatus(rcb, RIO_EHEADER);
        if (t->rowsPerStrip == 0 && t->stripCount == 1)
            t->rowsPerStrip = rcb->rows;
        if (t->rowsPerStrip == 0)
            return rioSetStatus(rcb, RIO_EHEADER);
        if (t->rowsPerStrip == -1 || t->rowsPerStrip > rcb->rows) {
            // Missing (or larger than the picture): the whole picture is one
            // strip; any further strips are never read.
            t->rowsPerStrip = rcb->rows;
            t->stripCount = 1;
        }
        uint32_t strips =
            static_cast<uint32_t>((int64_t{rcb->rows} + t->rowsPerStrip - 1) / t->rowsPerStrip);
        if (static_cast<uint32_t>(t->stripCount) != strips)
            return rioSetStatus(rcb, RIO_EHEADER);
    }
    if ((code = checkRowsHaveData(rcb, t, r.fileSize)) != 0)
        return code;
    int widest = rcb->columns;
    if (t->tileCount > 0 && t->tileWidth > widest)
        widest = t->tileWidth;
    t->wordsPerRow = static_cast<uint32_t>((widest + 31) / 32);
    t->bytesPerRow = static_cast<uint32_t>((rcb->columns + 7) / 8);
    t->rowBits = AllocBitmapString(static_cast<int32_t>(t->wordsPerRow));
    if (!t->rowBits)
        return rioSetStatus(rcb, RIO_ENOMEM);
    if (t->tileCount > 0) {
        if ((code = setupTiles(rcb, t)) != 0)
            return code;
    } else {
        t->stripRow = t->rowsPerStrip; // the first row opens strip 0
    }
    // Last, so that a failing open leaves no block behind: the caller only
    // receives (and frees) the block of an open that succeeded.
    if (t->documentName && (code = buildExtension(rcb, t)) != 0)
        return code;
    if (t->documentName) {
        ToolboxFree(t->documentName);
        t->documentName = nullptr;
    }
    if (t->pageName) {
        ToolboxFree(t->pageName);
        t->pageName = nullptr;
    }
    return 0;
}

} // namespace

int rioTiffReadHeader(RCB* rcb)
{
    int code = readHeader(rcb);
    if (code != 0) {
        rioSetStatus(rcb, code);
        rioTiffFreeStates(rcb);
    }
    return code;
}
