// Tiled Group 4 files, formats 32 and 33.
//
//   rioTiledG4Open         read and write states of the transfer
//   rioTiledG4ReadHeader   header, extension block, index, one window per tile column
//   rioTiledG4WriteHeader  header; the index area is left for the trailer
//   rioTiledG4ReadLine     one row from one row of each tile of the band
//   rioTiledG4WriteLine    gathers a band, codes its tiles when it is full
//   rioTiledG4WriteTrailer white rows for what was not written, then the index
//   rioTiledG4Close        frees both states, then the row check
//
// Layout. Header of 128 bytes: index offset (LE 32: 0 or 128), rows and
// width in bytes (LE 16, signed), data offset (BE 32, format 33 only), the
// value 1 at 28 (BE 16), entry kind at 36 (format 32: 4, or 8 when the
// entries' numbers are not used), 80 text bytes at 41, the resolution at 38
// (format 32, LE 16) or 121 (format 33, BE 16). The index holds one entry
// per tile in file order: tile number (LE 16; format 32 keeps a raw flag in
// bit 15) and size (LE 16, 0: raw tile of 32,768 bytes). Tiles are 512 x
// 512, numbered band by band; a raw tile is 512 rows of 64 bytes.
//
// Reading: every tile must be named by exactly one entry, with a number
// below the tile count; anything else is a bad header (-11), so no table
// is written outside its bounds and no tile is read from an unset offset.
//
// Writing: every band is coded, the last one white-padded by the trailer
// when the caller wrote fewer rows than declared, so the index never holds
// a size 0 for a tile that was not written raw. A tile whose code exceeds
// the 16-bit size field is stored raw (size 0). Pictures beyond the 16-bit
// fields (32,768 rows, 32,768 bytes of width) are refused at open with -15
// or -14. Rows beyond the declared ones are dropped. Format 32 writes 0 in
// its resolution field whatever the picture's resolution, as the format
// defines it; format 33 writes the whole dots per inch, 200 for 0.
//
// The states hang off the RCB (reading driverState 6, writing 7), so
// nothing outlives a transfer.
#include "raster/io/rio_tiled_g4.h"

#include <cstdlib>
#include <cstring>

#include "raster/io/rio_tile_bands.h"
#include "raster/io/rio_tile_windows.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

namespace {

constexpr int tileSide = 512;
constexpr int tileRowBytes = tileSide / 8;
constexpr int rawTileBytes = tileSide * tileRowBytes;
constexpr int headerBytes = 128;
constexpr int extensionBytes = 83;
constexpr int textOffset = 41, textBytes = 80;
enum { stateIn = 6, stateOut = 7 };

struct ReadState {
    int tilesAcross, tilesDown, tileCount;
    int32_t* offsets; // by tile number
    uint8_t* raw;     // by tile number
    rioTileWindows windows;
    int tileRow, rowsInBand;
};

struct WriteState {
    rioTileBand band;
};

ReadState*& readState(RCB* rcb)
{
    return rioDriverState<ReadState>(rcb, stateIn);
}
WriteState*& writeState(RCB* rcb)
{
    return rioDriverState<WriteState>(rcb, stateOut);
}

bool readsThis(const RCB* rcb, int format)
{
    return rcb->reading && rcb->inFormat == format;
}
bool writesThis(const RCB* rcb, int format)
{
    return rcb->writing && rcb->outFormat == format;
}

void freeRead(RCB* rcb)
{
    ReadState*& s = readState(rcb);
    if (!s)
        return;
    rioFreeTileWindows(s->windows);
    if (s->offsets)
        ToolboxFree(s->offsets);
    if (s->raw)
        ToolboxFree(s->raw);
    ToolboxFree(s);
    s = nullptr;
}

void freeWrite(RCB* rcb)
{
    WriteState*& s = writeState(rcb);
    if (!s)
        return;
    rioFreeTileBand(s->band);
    ToolboxFree(s);
    s = nullptr;
}

int32_t getLE16s(const uint8_t* p)
{
    return static_cast<int16_t>(rioGetLE16(p));
}
int32_t getBE16s(const uint8_t* p)
{
    return static_cast<int16_t>(rioGetBE16(p));
}

// Reading ---------------------------------------------------------------------

int openRead(RCB* rcb)
{
    ReadState*& s = readState(rcb);
    if (!s)
        s = static_cast<ReadState*>(ToolboxCalloc(1, sizeof(ReadState)));
    if (!s)
        return rioSetStatus(rcb, RIO_ENOMEM);
    return rioNeedCodec(rcb->inCodec) == 0 ? 0 : rioSetStatus(rcb, RIO_ENOMEM);
}

int takeExtension(RCB* rcb, int format, const uint8_t* header)
{
    auto* block = static_cast<uint8_t*>(malloc(extensionBytes));
    if (!block)
        return rioSetStatus(rcb, RIO_ENOMEM);
    memcpy(block, format == 32 ? "C4" : "B4", 3);
    memcpy(block + 3, header + textOffset, textBytes);
    if (rcb->extension && !rcb->writing)
        free(rcb->extension);
    rcb->extension = block;
    rcb->extensionSize = extensionBytes;
    return 0;
}

int readIndex(RCB* rcb, ReadState* s, int format, uint32_t indexOffset, int32_t dataStart)
{
    const int n = s->tileCount;
    if (rioSeekStream(rcb->inStream, static_cast<int32_t>(indexOffset)) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    auto* index = static_cast<uint8_t*>(ToolboxAlloc(4 * static_cast<uint64_t>(n)));
    if (!index)
        return rioSetStatus(rcb, RIO_ENOMEM);
    int code = rioReadExact(rcb, index, 4 * n);
    // The numbers of format 32 are used unless the tile count is above 252
    // and the first ten entries all begin with a 0 byte.
    bool numbered = true;
    if (code == 0 && format == 32 && n > 252) {
        numbered = false;
        for (int i = 0; i < 10; ++i)
            numbered = numbered || index[4 * i] != 0;
    }
    auto* seen = static_cast<uint8_t*>(ToolboxCalloc(static_cast<uint64_t>(n), 1));
    if (code == 0 && !seen)
        code = rioSetStatus(rcb, RIO_ENOMEM);
    int64_t at = dataStart;
    for (int i = 0; code == 0 && i < n; ++i) {
        const uint8_t* e = index + 4 * i;
        const uint32_t field = rioGetLE16(e);
        int size = static_cast<int>(rioGetLE16(e + 2));
        int number = i;
        bool raw = size == 0;
        if (format == 32) {
            raw = raw || (field & 0x8000) != 0;
            if (numbered)
                number = static_cast<int>(field & 0x7fff);
        } else {
            number = static_cast<int>(field);
        }
        if (size == 0)
            size = rawTileBytes;
        if (number >= n || seen[number] || at > INT32_MAX) {
            code = rioSetStatus(rcb, RIO_EHEADER);
            break;
        }
        seen[number] = 1;
        s->offsets[number] = static_cast<int32_t>(at);
        s->raw[number] = raw;
        at += size;
    }
    if (seen)
        ToolboxFree(seen);
    ToolboxFree(index);
    return code;
}

int readHeader(RCB* rcb, int format)
{
    ReadState* s = readState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (int code = rioTiledSetup(rcb))
        return code;
    uint8_t h[headerBytes];
    if (int code = rioReadExact(rcb, h, headerBytes))
        return code;
    uint32_t indexOffset = rioGetLE32(h);
    const int32_t rows = getLE16s(h + 4);
    const int32_t widthBytes = getLE16s(h + 6);
    const uint32_t dataOffset = rioGetBE32(h + 8);
    const int entryKind = h[36]; // the reader decides the kind itself
    if (format == 32 && ((indexOffset != 0 && indexOffset != 128) || entryKind > 8))
        return rioSetStatus(rcb, RIO_EHEADER);
    if (format == 33 && getBE16s(h + 28) != 1)
        return rioSetStatus(rcb, RIO_ENOTIMPL);
    if (rows < 0 || widthBytes < 0)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (int code = takeExtension(rcb, format, h))
        return code;

    rcb->columns = 8 * widthBytes;
    rcb->rows = rows;
    s->tilesAcross = (widthBytes + tileRowBytes - 1) / tileRowBytes;
    s->tilesDown = (rows + tileSide - 1) / tileSide;
    s->tileCount = s->tilesAcross * s->tilesDown;
    const int n = s->tileCount;
    s->offsets =
        static_cast<int32_t*>(ToolboxCalloc(static_cast<uint64_t>(n) + 1, sizeof(int32_t)));
    s->raw = static_cast<uint8_t*>(ToolboxCalloc(static_cast<uint64_t>(n) + 1, 1));
    if (!s->offsets || !s->raw)
        return rioSetStatus(rcb, RIO_ENOMEM);

    if (indexOffset == 0)
        indexOffset = headerBytes;
    int64_t dataStart = headerBytes + 4 * int64_t{n};
    if (format == 33 && dataOffset != 0)
        dataStart = dataOffset;
    if (dataStart > INT32_MAX || indexOffset > INT32_MAX)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (n > 0) {
        if (int code = readIndex(rcb, s, format, indexOffset, static_cast<int32_t>(dataStart)))
            return code;
        if (int code = rioOpenTileWindows(rcb, s->windows, s->tilesAcross, tileSide))
            return code;
    }
    const int dpi = format == 32 ? getLE16s(h + 38) : getBE16s(h + 121);
    if (dpi > 0)
        rcb->columnDPI = rcb->rowDPI = dpi;
    return 0;
}

int decodeTileRow(RCB* rcb, void* raw)
{
    if (!*static_cast<bool*>(raw))
        return rioG4ReadLine(rcb);
    uint32_t words[tileRowBytes / 4];
    if (rioReadStream(words, tileRowBytes, rcb->inStream) != tileRowBytes)
        return rioSetStatus(rcb, RIO_EEOF);
    rioByteRowToSline(words, tileSide, rcb->sline);
    return 0;
}

int readLine(RCB* rcb)
{
    ReadState* s = readState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    rioEmptySline(rcb->sline);
    int32_t* last = rcb->sline + 1;
    if (s->rowsInBand == tileSide) {
        ++s->tileRow;
        s->rowsInBand = 0;
    }
    const bool bandStart = s->rowsInBand == 0;
    for (int j = 0; j < s->tilesAcross; ++j) {
        const int t = s->tileRow * s->tilesAcross + j;
        bool raw = s->raw[t] != 0;
        if (bandStart) {
            if (!rioSetWindowOffset(rcb->inStream, j, s->offsets[t]))
                return rioSetStatus(rcb, RIO_EIO);
            // Every tile is a code of its own, its first row against white.
            rioCodecRestartInput(s->windows.windows[j].codec);
        }
        if (int code = rioTileRowPiece(rcb, s->windows, j, tileSide, tileSide * j, decodeTileRow,
                                       &raw, last))
            return code;
    }
    ++s->rowsInBand;
    return 0;
}

// Writing ---------------------------------------------------------------------

int openWrite(RCB* rcb)
{
    if ((int64_t{rcb->columns} + 7) / 8 > INT16_MAX)
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    if (rcb->rows > INT16_MAX)
        return rioSetStatus(rcb, RIO_EROWS);
    WriteState*& s = writeState(rcb);
    if (!s)
        s = static_cast<WriteState*>(ToolboxCalloc(1, sizeof(WriteState)));
    if (!s)
        return rioSetStatus(rcb, RIO_ENOMEM);
    if (rioNeedCodec(rcb->outCodec) != 0)
        return rioSetStatus(rcb, RIO_ENOMEM);
    rioCodecStartBlock(rcb->outCodec);
    if (!rioOpenTileBand(rcb, s->band, tileSide, tileSide)) {
        freeWrite(rcb);
        return rioSetStatus(rcb, RIO_ENOMEM);
    }
    return 0;
}

bool put(RCB* rcb, const uint8_t* bytes, int n)
{
    return rioWriteStream(bytes, n, rcb->outStream) == n;
}

int writeHeader(RCB* rcb, int format)
{
    WriteState* s = writeState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    rioStream* out = rcb->outStream;
    if (rioMakeStreamSeekable(out) != 0 || rioSeekStream(out, 0) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    const int n = s->band.tiles;
    const bool numbered = n <= 252;
    uint8_t h[headerBytes] = {};
    rioPutLE32(h, headerBytes);
    rioPutLE16(h + 4, static_cast<uint32_t>(rcb->rows));
    rioPutLE16(h + 6, static_cast<uint32_t>((rcb->columns + 7) / 8));
    rioPutBE32(h + 8, static_cast<uint32_t>(headerBytes + 4 * n));
    rioPutBE16(h + 28, 1);
    if (format == 32) {
        h[12] = numbered ? uint8_t(n) : 0;
        h[36] = numbered ? 4 : 8;
    } else {
        rioPutLE16(h + 12, static_cast<uint32_t>(n % 256));
        h[36] = 4;
        const double d = rcb->columnDPI;
        const int dpi = d == 0 ? 200 : d > 0 && d < 65536 ? static_cast<int>(d) : 0;
        rioPutBE16(h + 121, static_cast<uint32_t>(dpi));
    }
    const char* tag = format == 32 ? "C4" : "B4";
    if (rcb->extension && rcb->extensionSize >= extensionBytes &&
        memcmp(rcb->extension, tag, 3) == 0)
        memcpy(h + textOffset, rcb->extension + 3, textBytes);
    if (!put(rcb, h, headerBytes))
        return rioSetStatus(rcb, RIO_EIO);
    // The index area, filled in by the trailer.
    static const uint8_t zeros[4] = {};
    for (int i = 0; i < n; ++i)
        if (!put(rcb, zeros, 4))
            return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

int writeRawTile(RCB* rcb, WriteState* s, int t, int x0, int x1)
{
    if (rioSeekStream(rcb->outStream, s->band.offsets[t]) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    uint8_t bytes[tileRowBytes];
    for (int y = 0; y < tileSide; ++y) {
        if (y < s->band.height) {
            rioBandRowBytes(s->band.picture, y, x0, x1, rcb->sline, bytes, tileRowBytes);
        } else {
            memset(bytes, 0, sizeof bytes);
        }
        if (!put(rcb, bytes, tileRowBytes))
            return rioSetStatus(rcb, RIO_EIO);
    }
    s->band.sizes[t] = 0;
    return 0;
}

// Every tile is coded 512 columns wide, white beyond the picture's edge.
int codeTile(RCB* rcb, void* context, int t, int x0, int x1)
{
    auto* s = static_cast<WriteState*>(context);
    rioStream* out = rcb->outStream;
    rcb->columns = tileSide;
    s->band.offsets[t] = rioTellStream(out);
    if (int code = rioG4CodeBandRows(rcb, s->band.picture, 0, s->band.height, x0, x1))
        return code;
    const int32_t size = rioTellStream(out) - s->band.offsets[t];
    if (size > 0xffff)
        return writeRawTile(rcb, s, t, x0, x1);
    s->band.sizes[t] = size;
    return 0;
}

int writeLine(RCB* rcb)
{
    WriteState* s = writeState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    return rioTileBandRow(rcb, s->band, codeTile, s);
}

int writeTrailer(RCB* rcb, int format)
{
    WriteState* s = writeState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    const int n = s->band.tiles;
    const bool numbered = format == 33 || n <= 252;
    if (rioSeekStream(rcb->outStream, headerBytes) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    for (int t = 0; t < n; ++t) {
        uint8_t e[4];
        rioPutLE16(e, numbered ? static_cast<uint32_t>(format == 32 ? t % 256 : t) : 0);
        rioPutLE16(e + 2, static_cast<uint32_t>(s->band.sizes[t]));
        if (!put(rcb, e, 4))
            return rioSetStatus(rcb, RIO_EIO);
    }
    return 0;
}

int currentFormat(const RCB* rcb, bool writing)
{
    return writing ? rcb->outFormat : rcb->inFormat;
}

} // namespace

int rioTiledG4Open(RCB* rcb)
{
    for (int format = 32; format <= 33; ++format) {
        if (writesThis(rcb, format) && !writeState(rcb))
            if (int code = openWrite(rcb))
                return code;
        if (readsThis(rcb, format) && !readState(rcb))
            if (int code = openRead(rcb))
                return code;
    }
    return 0;
}

int rioTiledG4ReadHeader(RCB* rcb)
{
    const int code = readHeader(rcb, currentFormat(rcb, false));
    if (code != 0)
        freeRead(rcb);
    return code;
}

int rioTiledG4WriteHeader(RCB* rcb)
{
    return writeHeader(rcb, currentFormat(rcb, true));
}

int rioTiledG4ReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, readLine);
}

int rioTiledG4WriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, writeLine);
}

int rioTiledG4WriteTrailer(RCB* rcb)
{
    if (!writeState(rcb))
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (int code = rioPadDeclaredRows(rcb, rioTiledG4WriteHeader, rioTiledG4WriteLine))
        return code;
    if (rcb->status != 0 && rcb->status != RIO_EOP)
        return rcb->status;
    return writeTrailer(rcb, currentFormat(rcb, true));
}

int rioTiledG4Close(RCB* rcb)
{
    // One close serves a conversion between formats 32 and 33: both states go.
    freeRead(rcb);
    freeWrite(rcb);
    return rioCloseCheckRows(rcb);
}
