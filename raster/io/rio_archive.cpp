// Tiled Group 4 archive raster, formats 25 and 26 (one driver; detection
// names a file by its first byte).
//
//   rioArchiveOpen          read and write states of the transfer
//   rioArchiveReadHeader    type-2 or type-3 header, tile directory, every tile's strip records
//   rioArchiveWriteHeader   type-3 header and image header; fixes the tiling
//   rioArchiveReadLine      one row from one row of each tile of the tile row
//   rioArchiveWriteLine     gathers a band, codes its tiles when it is full
//   rioArchiveWriteTrailer  white rows for what was not written, image length, directory
//   rioArchiveClose         frees both states, then the row check
//
// Layout (big-endian). Type 2: type byte 2, flags (bits 4-6: resolution
// index into 200, 200, 300, 400, 100), record count, columns, rows (16-bit
// signed), then the strip records of the one tile. Type 3: type byte 3 and
// three zeros, an entry count and 12-byte tagged entries (tag 2: columns,
// rows; tag 1: image header offset, image length); the 40-byte image header
// (magic 12345678, layout at 14, dpi at 16, columns, rows, tile width and
// height at 24..36) is followed by the tile directory (offset from the
// image header, length). A tile block is the magic "323I", a record count,
// 4-byte strip records (kind, rows, 16-bit length) and the strips' data in
// record order. Kinds: 0 white, 1/3/4 uncompressed rows, 2/5 modified
// Huffman, 6 Group 4; each strip is coded by itself.
//
// Reading checks what sizes memory or indexes a table before use: the
// resolution index (5 to 7 are bad), entry, tile and record counts against
// the bytes the file holds, tile width and height of at least 1, the tile
// columns against RIO_TILED_MAX_ACROSS and the width against
// RIO_TILED_MAX_COLUMNS, and the rows against what the strip records can
// hold. A header without tag 1 or tag 2 is bad (-11); the image header's
// columns and rows are the ones used.
//
// Writing: tiles of 1024 columns, bands of min(rows, 1024) rows, strips of
// 64 rows, kind 6; a strip whose code would not fit the reader's signed
// 16-bit length is stored uncompressed (kind 1) instead. Every band is
// coded, the last one white-padded by the trailer when the caller wrote
// fewer rows than declared. Rows beyond the declared ones are dropped.
// Both format numbers write the type-3 header.
//
// The states hang off the RCB (reading driverState 4, writing 5).
#include "raster/io/rio_archive.h"

#include <cstring>

#include "raster/io/rio_tile_bands.h"
#include "raster/io/rio_tile_windows.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

namespace {

enum { stateIn = 4, stateOut = 5 };
constexpr uint32_t imageMagic = 0x12345678;
constexpr uint32_t tileMagic = 0x33323349;
constexpr int imageHeaderOffset = 1024;
constexpr int imageHeaderBytes = 40;
constexpr int writeTileWidth = 1024;
constexpr int stripRows = 64;
constexpr int maxStrips = writeTileWidth / stripRows;

struct Strip {
    int32_t offset;
    uint8_t kind;
    uint8_t rows;
};

struct Column {
    const Strip* strip;
    int left; // records of the tile, the current one counted
    int done; // rows of the current record already decoded
    bool first;
};

struct ReadState {
    int tileWidth, tileHeight, tilesAcross, tilesDown, tiles;
    int narrowWidth;
    bool narrowFirst, narrowLast;
    Strip** lists;
    int* counts;
    Column* columns;
    uint32_t* rowBits;
    rioTileWindows windows;
    int tileRow, rowsInBand;
};

struct WriteState {
    rioTileBand band; // its sizes are the tile blocks' lengths
    int32_t nextTilePos;
};

constexpr int directoryPos = imageHeaderOffset + imageHeaderBytes;

ReadState*& readState(RCB* rcb)
{
    return rioDriverState<ReadState>(rcb, stateIn);
}
WriteState*& writeState(RCB* rcb)
{
    return rioDriverState<WriteState>(rcb, stateOut);
}

bool isArchive(int format)
{
    return format == 25 || format == 26;
}

void freeRead(RCB* rcb)
{
    ReadState*& s = readState(rcb);
    if (!s)
        return;
    rioFreeTileWindows(s->windows);
    if (s->lists) {
        for (int t = 0; t < s->tiles; ++t)
            if (s->lists[t])
                ToolboxFree(s->lists[t]);
        ToolboxFree(s->lists);
    }
    if (s->counts)
        ToolboxFree(s->counts);
    if (s->columns)
        ToolboxFree(s->columns);
    if (s->rowBits)
        ToolboxFree(s->rowBits);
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

int get32(RCB* rcb, uint32_t& v)
{
    uint8_t b[4];
    if (int code = rioReadExact(rcb, b, 4))
        return code;
    v = rioGetBE32(b);
    return 0;
}

int seekIn(RCB* rcb, int64_t offset)
{
    if (offset < 0 || offset > INT32_MAX)
        return rioSetStatus(rcb, RIO_EHEADER);
    return rioSeekStream(rcb->inStream, static_cast<int32_t>(offset)) == 0
               ? 0
               : rioSetStatus(rcb, RIO_EIO);
}

// Reading ---------------------------------------------------------------------

// The strip records of one tile, read from the stream's position; their
// data follow the record table.
int readStrips(RCB* rcb, ReadState* s, int t, int n, int64_t& recordsLeft)
{
    if (n < 1 || n > recordsLeft)
        return rioSetStatus(rcb, RIO_EHEADER);
    recordsLeft -= n;
    s->lists[t] = static_cast<Strip*>(ToolboxAlloc(static_cast<uint64_t>(n) * sizeof(Strip)));
    if (!s->lists[t])
        return rioSetStatus(rcb, RIO_ENOMEM);
    s->counts[t] = n;
    int64_t at = rioTellStream(rcb->inStream) + 4 * int64_t{n};
    for (int i = 0; i < n; ++i) {
        uint8_t r[4];
        if (int code = rioReadExact(rcb, r, 4))
            return code;
        const auto length = static_cast<int16_t>(rioGetBE16(r + 2));
        if (length < 0 || at > INT32_MAX)
            return rioSetStatus(rcb, RIO_EHEADER);
        s->lists[t][i] = Strip{static_cast<int32_t>(at), r[0], r[1]};
        at += length;
    }
    return 0;
}

int allocTables(RCB* rcb, ReadState* s)
{
    const auto n = static_cast<uint64_t>(s->tiles);
    s->lists = static_cast<Strip**>(ToolboxCalloc(n, sizeof(Strip*)));
    s->counts = static_cast<int*>(ToolboxCalloc(n, sizeof(int)));
    return s->lists && s->counts ? 0 : rioSetStatus(rcb, RIO_ENOMEM);
}

int readType2(RCB* rcb, ReadState* s, int64_t& recordsLeft)
{
    static const int dpiOfIndex[5] = {200, 200, 300, 400, 100};
    uint8_t h[7];
    if (int code = rioReadExact(rcb, h, 7))
        return code;
    const int dpiIndex = h[0] >> 4 & 7;
    const int count = static_cast<int16_t>(rioGetBE16(h + 1));
    const int columns = static_cast<int16_t>(rioGetBE16(h + 3));
    const int rows = static_cast<int16_t>(rioGetBE16(h + 5));
    if (dpiIndex > 4 || columns < 1 || rows < 1)
        return rioSetStatus(rcb, RIO_EHEADER);
    rcb->columns = columns;
    rcb->rows = rows;
    rcb->columnDPI = rcb->rowDPI = dpiOfIndex[dpiIndex];
    s->tileWidth = s->narrowWidth = columns;
    s->tileHeight = rows;
    s->tilesAcross = s->tilesDown = s->tiles = 1;
    if (int code = allocTables(rcb, s))
        return code;
    return readStrips(rcb, s, 0, count, recordsLeft);
}

int readType3(RCB* rcb, ReadState* s, int64_t fileSize, int64_t& recordsLeft)
{
    if (int code = seekIn(rcb, 4))
        return code;
    uint32_t entries = 0;
    if (int code = get32(rcb, entries))
        return code;
    if (entries > fileSize / 12)
        return rioSetStatus(rcb, RIO_EHEADER);
    bool sized = false, placed = false;
    uint32_t imageOffset = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t e[12];
        if (int code = rioReadExact(rcb, e, 12))
            return code;
        const uint32_t tag = rioGetBE32(e);
        if (tag == 1) {
            imageOffset = rioGetBE32(e + 4);
            placed = true;
        } else if (tag == 2) {
            sized = true;
        }
    }
    if (!sized || !placed)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (int code = seekIn(rcb, imageOffset))
        return code;
    uint8_t h[imageHeaderBytes];
    if (int code = rioReadExact(rcb, h, imageHeaderBytes))
        return code;
    if (rioGetBE32(h) != imageMagic)
        return rioSetStatus(rcb, RIO_EHEADER);
    const uint32_t layout = rioGetBE16(h + 14);
    const uint32_t dpi = rioGetBE32(h + 16);
    const uint32_t columns = rioGetBE32(h + 24);
    const uint32_t rows = rioGetBE32(h + 28);
    const uint32_t tileWidth = rioGetBE32(h + 32);
    const uint32_t tileHeight = rioGetBE32(h + 36);
    if (columns < 1 || columns > RIO_TILED_MAX_COLUMNS)
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    if (rows < 1 || rows > INT32_MAX)
        return rioSetStatus(rcb, RIO_EROWS);
    if (tileWidth < 1 || tileWidth > INT32_MAX || tileHeight < 1 || tileHeight > INT32_MAX)
        return rioSetStatus(rcb, RIO_EHEADER);
    rcb->columns = static_cast<int>(columns);
    rcb->rows = static_cast<int>(rows);
    rcb->columnDPI = rcb->rowDPI = dpi;
    // A tile wider or higher than the picture holds the whole of it.
    s->tileWidth = static_cast<int>(tileWidth < columns ? tileWidth : columns);
    s->tileHeight = static_cast<int>(tileHeight < rows ? tileHeight : rows);
    s->narrowWidth = static_cast<int>(columns % s->tileWidth);
    s->tilesAcross = static_cast<int>(columns / s->tileWidth) + (s->narrowWidth ? 1 : 0);
    s->tilesDown = static_cast<int>(rows / s->tileHeight) + (rows % s->tileHeight ? 1 : 0);
    const int64_t tiles = int64_t{s->tilesAcross} * s->tilesDown;
    if (s->tilesAcross > RIO_TILED_MAX_ACROSS || tiles > (fileSize - imageOffset) / 8)
        return rioSetStatus(rcb, RIO_EHEADER);
    s->tiles = static_cast<int>(tiles);
    if (s->narrowWidth) {
        s->narrowFirst = layout == 1 || layout == 3;
        s->narrowLast = !s->narrowFirst;
    }
    if (int code = allocTables(rcb, s))
        return code;
    auto* directory = static_cast<uint8_t*>(ToolboxAlloc(8 * static_cast<uint64_t>(tiles)));
    if (!directory)
        return rioSetStatus(rcb, RIO_ENOMEM);
    int code = rioReadExact(rcb, directory, static_cast<int>(8 * tiles));
    for (int t = 0; code == 0 && t < s->tiles; ++t) {
        code = seekIn(rcb, int64_t{imageOffset} + rioGetBE32(directory + 8 * t));
        uint32_t magic = 0, count = 0;
        if (code == 0)
            code = get32(rcb, magic);
        if (code == 0 && magic != tileMagic)
            code = rioSetStatus(rcb, RIO_EHEADER);
        if (code == 0)
            code = get32(rcb, count);
        if (code == 0)
            code = readStrips(rcb, s, t, count > INT32_MAX ? -1 : static_cast<int>(count),
                              recordsLeft);
    }
    ToolboxFree(directory);
    return code;
}

int readHeader(RCB* rcb)
{
    ReadState* s = readState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (int code = rioTiledSetup(rcb))
        return code;
    const int64_t fileSize = rioStreamFileSize(rcb->inStream);
    if (fileSize < 0)
        return rioSetStatus(rcb, RIO_EIO);
    // Every strip record takes four bytes of the file.
    int64_t recordsLeft = fileSize / 4;
    const int64_t records = recordsLeft;
    uint8_t type = 0;
    if (int code = rioReadExact(rcb, &type, 1))
        return code;
    int code = RIO_EHEADER;
    if (type == 2) {
        code = readType2(rcb, s, recordsLeft);
    } else if (type == 3) {
        code = readType3(rcb, s, fileSize, recordsLeft);
    } else {
        rioSetStatus(rcb, code);
    }
    if (code != 0)
        return code;
    // A strip holds at most 255 rows: more rows than the records can hold
    // would only ask the caller for a picture the file cannot fill.
    if (rcb->rows > 255 * (records - recordsLeft))
        return rioSetStatus(rcb, RIO_EROWS);
    s->columns =
        static_cast<Column*>(ToolboxCalloc(static_cast<uint64_t>(s->tilesAcross), sizeof(Column)));
    s->rowBits =
        static_cast<uint32_t*>(ToolboxCalloc(static_cast<uint64_t>(s->tileWidth) / 32 + 1, 4));
    if (!s->columns || !s->rowBits)
        return rioSetStatus(rcb, RIO_ENOMEM);
    return rioOpenTileWindows(rcb, s->windows, s->tilesAcross, s->tileWidth);
}

struct Piece {
    ReadState* state;
    int kind;
};

int decodeStripRow(RCB* rcb, void* context)
{
    const Piece& p = *static_cast<Piece*>(context);
    switch (p.kind) {
    case 0: rcb->sline[0] = rcb->sline[1] = -1; return 0;
    case 2:
    case 5: return rioG3ReadLine(rcb);
    case 6: return rioG4ReadLine(rcb);
    default: {
        const int bytes = (rcb->columns + 7) / 8;
        memset(p.state->rowBits, 0, static_cast<size_t>(bytes + 3) / 4 * 4);
        if (rioReadStream(p.state->rowBits, bytes, rcb->inStream) != bytes)
            return rioSetStatus(rcb, RIO_EEOF);
        rioByteRowToSline(p.state->rowBits, rcb->columns, rcb->sline);
        return 0;
    }
    }
}

int readLine(RCB* rcb)
{
    ReadState* s = readState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    rioEmptySline(rcb->sline);
    int32_t* last = rcb->sline + 1;
    if (s->rowsInBand == s->tileHeight) {
        ++s->tileRow;
        s->rowsInBand = 0;
    }
    const bool bandStart = s->rowsInBand == 0;
    int x = 0;
    for (int j = 0; j < s->tilesAcross; ++j) {
        const bool narrow =
            (j == 0 && s->narrowFirst) || (j == s->tilesAcross - 1 && s->narrowLast);
        const int width = narrow ? s->narrowWidth : s->tileWidth;
        Column& c = s->columns[j];
        bool restart = bandStart;
        if (bandStart) {
            const int t = s->tileRow * s->tilesAcross + j;
            c = Column{s->lists[t], s->counts[t], 0, true};
        }
        while (c.done >= c.strip->rows) {
            if (--c.left <= 0)
                return rioSetStatus(rcb, RIO_EEOF);
            ++c.strip;
            c.done = 0;
            c.first = false;
            restart = true;
        }
        ++c.done;
        if (restart) {
            if (c.strip->kind > 6)
                return rioSetStatus(rcb, s->tileRow == 0 && c.first ? RIO_ENOTIMPL : RIO_EINTERNAL);
            if (!rioSetWindowOffset(rcb->inStream, j, c.strip->offset))
                return rioSetStatus(rcb, RIO_EIO);
            rioCodecRestartInput(s->windows.windows[j].codec);
        }
        Piece piece{s, c.strip->kind};
        if (int code = rioTileRowPiece(rcb, s->windows, j, width, x, decodeStripRow, &piece, last))
            return code;
        x += width;
    }
    ++s->rowsInBand;
    return 0;
}

// Writing ---------------------------------------------------------------------

int openWrite(RCB* rcb)
{
    if (rcb->columns < 1)
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    if (rcb->rows < 1)
        return rioSetStatus(rcb, RIO_EROWS);
    WriteState*& s = writeState(rcb);
    if (!s)
        s = static_cast<WriteState*>(ToolboxCalloc(1, sizeof(WriteState)));
    if (!s)
        return rioSetStatus(rcb, RIO_ENOMEM);
    if (rioNeedCodec(rcb->outCodec) != 0)
        return rioSetStatus(rcb, RIO_ENOMEM);
    rioCodecStartBlock(rcb->outCodec);
    return 0;
}

bool put(RCB* rcb, const void* bytes, int n)
{
    return rioWriteStream(bytes, n, rcb->outStream) == n;
}

bool put32(RCB* rcb, uint32_t v)
{
    uint8_t b[4];
    rioPutBE32(b, v);
    return put(rcb, b, 4);
}

int writeHeader(RCB* rcb)
{
    WriteState* s = writeState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    const int columns = rcb->columns, rows = rcb->rows;
    const int tileHeight = rows < writeTileWidth ? rows : writeTileWidth;
    if (!rioOpenTileBand(rcb, s->band, writeTileWidth, tileHeight))
        return rioSetStatus(rcb, RIO_ENOMEM);
    rioStream* out = rcb->outStream;
    if (rioMakeStreamSeekable(out) != 0 || rioSeekStream(out, 0) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    uint8_t h[imageHeaderOffset] = {3};
    const uint32_t fields[] = {2, 2, uint32_t(columns), uint32_t(rows), 1, imageHeaderOffset};
    for (int i = 0; i < 6; ++i)
        rioPutBE32(h + 4 + 4 * i, fields[i]);
    uint8_t image[imageHeaderBytes] = {};
    rioPutBE32(image, imageMagic);
    rioPutBE32(image + 4, 3);
    rioPutBE32(image + 8, 2);
    rioPutBE32(image + 16, rcb->columnDPI > 0 && rcb->columnDPI < 4e9
                               ? static_cast<uint32_t>(rcb->columnDPI)
                               : 0);
    rioPutBE32(image + 24, uint32_t(columns));
    rioPutBE32(image + 28, uint32_t(rows));
    rioPutBE32(image + 32, writeTileWidth);
    rioPutBE32(image + 36, uint32_t(tileHeight));
    if (!put(rcb, h, imageHeaderOffset) || !put(rcb, image, imageHeaderBytes))
        return rioSetStatus(rcb, RIO_EIO);
    // The directory, filled in by the trailer.
    for (int t = 0; t < 2 * s->band.tiles; ++t)
        if (!put32(rcb, 0))
            return rioSetStatus(rcb, RIO_EIO);
    s->nextTilePos = rioTellStream(out);
    return 0;
}

// One strip of band rows r0 .. r1 - 1, columns x0 .. x1: Group 4, or
// uncompressed rows when the code is too long for the record.
int codeStrip(RCB* rcb, WriteState* s, int r0, int r1, int x0, int x1, uint8_t* record)
{
    rioStream* out = rcb->outStream;
    const int32_t start = rioTellStream(out);
    if (int code = rioG4CodeBandRows(rcb, s->band.picture, r0, r1, x0, x1))
        return code;
    int32_t length = rioTellStream(out) - start;
    uint8_t kind = 6;
    if (length > INT16_MAX) {
        kind = 1;
        if (rioSeekStream(out, start) != 0)
            return rioSetStatus(rcb, RIO_EIO);
        const int bytes = (x1 - x0 + 8) / 8;
        uint8_t row[writeTileWidth / 8];
        for (int y = r0; y < r1; ++y) {
            rioBandRowBytes(s->band.picture, y, x0, x1, rcb->sline, row, sizeof row);
            if (!put(rcb, row, bytes))
                return rioSetStatus(rcb, RIO_EIO);
        }
        length = bytes * (r1 - r0);
    }
    record[0] = kind;
    record[1] = uint8_t(r1 - r0);
    rioPutBE16(record + 2, static_cast<uint32_t>(length));
    return 0;
}

// The last tile column is coded at its own width.
int codeTile(RCB* rcb, void* context, int t, int x0, int x1)
{
    auto* s = static_cast<WriteState*>(context);
    rioStream* out = rcb->outStream;
    rcb->columns = x1 - x0 + 1;
    const int32_t entry = s->nextTilePos;
    const int strips = (s->band.height + stripRows - 1) / stripRows;
    uint8_t head[8 + 4 * maxStrips] = {};
    const int headBytes = 8 + 4 * strips;
    if (rioSeekStream(out, entry) != 0 || !put(rcb, head, headBytes))
        return rioSetStatus(rcb, RIO_EIO);
    for (int k = 0; k < strips; ++k) {
        const int r0 = k * stripRows;
        const int r1 = r0 + stripRows < s->band.height ? r0 + stripRows : s->band.height;
        if (int code = codeStrip(rcb, s, r0, r1, x0, x1, head + 8 + 4 * k))
            return code;
    }
    const int32_t end = rioTellStream(out);
    rioPutBE32(head, tileMagic);
    rioPutBE32(head + 4, static_cast<uint32_t>(strips));
    if (rioSeekStream(out, entry) != 0 || !put(rcb, head, headBytes) ||
        rioSeekStream(out, end) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    s->band.offsets[t] = entry;
    s->band.sizes[t] = end - entry;
    s->nextTilePos = end;
    return 0;
}

int writeLine(RCB* rcb)
{
    WriteState* s = writeState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    return rioTileBandRow(rcb, s->band, codeTile, s);
}

} // namespace

int rioArchiveOpen(RCB* rcb)
{
    if (rcb->writing && isArchive(rcb->outFormat) && !writeState(rcb))
        if (int code = openWrite(rcb))
            return code;
    if (rcb->reading && isArchive(rcb->inFormat) && !readState(rcb)) {
        ReadState*& s = readState(rcb);
        s = static_cast<ReadState*>(ToolboxCalloc(1, sizeof(ReadState)));
        const bool coded = rioNeedCodec(rcb->inCodec) == 0;
        if (!s || !coded)
            return rioSetStatus(rcb, RIO_ENOMEM);
    }
    return 0;
}

int rioArchiveReadHeader(RCB* rcb)
{
    const int code = readHeader(rcb);
    if (code != 0)
        freeRead(rcb);
    return code;
}

int rioArchiveWriteHeader(RCB* rcb)
{
    return writeHeader(rcb);
}

int rioArchiveReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, readLine);
}

int rioArchiveWriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, writeLine);
}

int rioArchiveWriteTrailer(RCB* rcb)
{
    WriteState* s = writeState(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (int code = rioPadDeclaredRows(rcb, rioArchiveWriteHeader, rioArchiveWriteLine))
        return code;
    if (rcb->status != 0 && rcb->status != RIO_EOP)
        return rcb->status;
    rioStream* out = rcb->outStream;
    if (rioSeekStream(out, 28) != 0 ||
        !put32(rcb, static_cast<uint32_t>(s->nextTilePos - imageHeaderOffset)) ||
        rioSeekStream(out, directoryPos) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    for (int t = 0; t < s->band.tiles; ++t)
        if (!put32(rcb, static_cast<uint32_t>(s->band.offsets[t] - imageHeaderOffset)) ||
            !put32(rcb, static_cast<uint32_t>(s->band.sizes[t])))
            return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

int rioArchiveClose(RCB* rcb)
{
    freeRead(rcb);
    freeWrite(rcb);
    return rioCloseCheckRows(rcb);
}
