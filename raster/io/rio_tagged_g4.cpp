// Tagged-block tiled Group 4 raster, format 35 (read only).
//
//   rioTaggedG4Open        refuses writing (-16)
//   rioTaggedG4ReadHeader  walks the directory chain to the image description and its tile table
//   rioTaggedG4ReadLine    one row from one row of each tile of the band
//   rioTaggedG4Close       the row check, then the state goes
//
// Layout (big-endian, absolute offsets). File header: at 8 four characters
// ("0FD_" is refused), at 12 a non-zero number, at 16 the first directory
// block. A directory block holds its link (next block, 0 = none) at 0 and
// seven entry offsets at 32, 64, ... 224. An entry block: tag ("0AR_" is
// passed over), description offset (0: passed over), a skipped word, the
// units code. The description: tag ("6RI_" is refused), data type (4, 7,
// 8207, 40975: Group 4), resolution (double), then at 64 columns, rows,
// tile width and height, at 88 the orientation (not applied), at 92 the
// tile table of 12-byte entries (offset, byte count, two unused halves);
// a byte count of 0 or less is a white tile.
//
// The walk ends after as many directory blocks as the file has room for
// (at most 4096), so a cyclic chain is a bad header, not a loop. A tile
// width or height of 0, a width beyond RIO_TILED_MAX_COLUMNS, a tile height
// beyond 65,536, more tile columns than RIO_TILED_MAX_ACROSS and a tile
// table longer than the file are refused (-11) before anything is
// allocated.
//
// The state hangs off the RCB (driverState 8).
#include "raster/io/rio_tagged_g4.h"

#include <cstring>

#include "raster/io/rio_tile_windows.h"
#include "raster/picture/toolbox_memory.h"

namespace {

enum { stateIn = 8 };
constexpr int entriesPerBlock = 7;
constexpr int entryStride = 32;
constexpr int descriptionBytes = 92;
constexpr int tableEntryBytes = 12;
constexpr int64_t maxBlocks = 4096;
// Absent tiles cost no bytes: the tile height is what keeps a small file
// from asking for billions of white rows.
constexpr uint32_t maxTileHeight = 65536;

struct State {
    int tileWidth, tileHeight, tilesAcross, tilesDown, tileCount;
    int32_t* offsets; // 0: absent tile
    uint8_t* present; // by tile column, of the current band
    rioTileWindows windows;
    int rowsInBand, nextTile;
};

State*& stateOf(RCB* rcb)
{
    return rioDriverState<State>(rcb, stateIn);
}

void freeState(RCB* rcb)
{
    State*& s = stateOf(rcb);
    if (!s)
        return;
    rioFreeTileWindows(s->windows);
    if (s->offsets)
        ToolboxFree(s->offsets);
    if (s->present)
        ToolboxFree(s->present);
    ToolboxFree(s);
    s = nullptr;
}

bool seekTo(RCB* rcb, uint64_t offset)
{
    return offset <= INT32_MAX && rioSeekStream(rcb->inStream, static_cast<int32_t>(offset)) == 0;
}

bool word(RCB* rcb, uint32_t& v)
{
    uint8_t b[4];
    if (rioReadStream(b, 4, rcb->inStream) != 4)
        return false;
    v = rioGetBE32(b);
    return true;
}

// The first image entry of the chain: its description offset and units code.
int walkDirectory(RCB* rcb, uint32_t block, int64_t fileSize, uint32_t& description,
                  uint32_t& units)
{
    // A chain that returns to a block it has visited would never end; it
    // cannot hold more blocks than the file has room for, nor, in any file
    // worth reading, more than a few thousand.
    int64_t visitsLeft = fileSize / entryStride + 1;
    if (visitsLeft > maxBlocks)
        visitsLeft = maxBlocks;
    for (; visitsLeft > 0; --visitsLeft) {
        uint32_t link = 0;
        if (!seekTo(rcb, block) || !word(rcb, link)) {
            rioSetStatus(rcb, RIO_EIO);
            break;
        }
        for (int k = 1; k <= entriesPerBlock; ++k) {
            uint32_t entry = 0;
            if (!seekTo(rcb, uint64_t{block} + uint64_t{entryStride} * k))
                break;
            if (!word(rcb, entry)) {
                rioSetStatus(rcb, RIO_EIO);
                return rioSetStatus(rcb, RIO_EHEADER);
            }
            if (entry == 0)
                continue;
            uint8_t e[16];
            if (!seekTo(rcb, entry) || rioReadStream(e, 16, rcb->inStream) != 16) {
                rioSetStatus(rcb, RIO_EIO);
                continue;
            }
            if (memcmp(e, "0AR_", 4) == 0 || rioGetBE32(e + 4) == 0)
                continue;
            description = rioGetBE32(e + 4);
            units = rioGetBE32(e + 12);
            return 0;
        }
        if (link == 0)
            break;
        block = link;
    }
    return rioSetStatus(rcb, RIO_EHEADER);
}

double dpiOf(double resolution, uint32_t units)
{
    switch (units) {
    case 3: return resolution * 12;
    case 4: return resolution * 25.4;
    case 5: return resolution * 25.4 / 1000;
    case 6: return resolution * 25.4 / 10;
    default: return resolution;
    }
}

int readHeader(RCB* rcb)
{
    freeState(rcb);
    State*& s = stateOf(rcb);
    s = static_cast<State*>(ToolboxCalloc(1, sizeof(State)));
    if (!s)
        return rioSetStatus(rcb, RIO_ENOMEM);
    if (int code = rioTiledSetup(rcb))
        return code;
    const int64_t fileSize = rioStreamFileSize(rcb->inStream);
    uint8_t h[12];
    if (fileSize < 0 || !seekTo(rcb, 8) || rioReadStream(h, 12, rcb->inStream) != 12)
        return rioSetStatus(rcb, RIO_EIO);
    if (memcmp(h, "0FD_", 4) == 0 || rioGetBE32(h + 4) == 0)
        return rioSetStatus(rcb, RIO_EHEADER);
    uint32_t description = 0, units = 0;
    if (!seekTo(rcb, rioGetBE32(h + 8)))
        return rioSetStatus(rcb, RIO_EIO);
    if (int code = walkDirectory(rcb, rioGetBE32(h + 8), fileSize, description, units))
        return code;

    uint8_t d[descriptionBytes];
    if (!seekTo(rcb, description))
        return rioSetStatus(rcb, RIO_EIO);
    if (rioReadStream(d, 4, rcb->inStream) != 4)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (memcmp(d, "6RI_", 4) == 0)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (rioReadStream(d + 4, descriptionBytes - 4, rcb->inStream) != descriptionBytes - 4)
        return rioSetStatus(rcb, RIO_EHEADER);
    const uint32_t dataType = rioGetBE32(d + 4);
    const uint64_t bits = uint64_t{rioGetBE32(d + 8)} << 32 | rioGetBE32(d + 12);
    double resolution = 0;
    memcpy(&resolution, &bits, sizeof resolution);
    const uint32_t columns = rioGetBE32(d + 64), rows = rioGetBE32(d + 68);
    const uint32_t tileWidth = rioGetBE32(d + 72), tileHeight = rioGetBE32(d + 76);
    if (columns > RIO_TILED_MAX_COLUMNS || rows > INT32_MAX || tileWidth < 1 || tileHeight < 1 ||
        tileWidth > RIO_TILED_MAX_COLUMNS || tileHeight > maxTileHeight)
        return rioSetStatus(rcb, RIO_EHEADER);
    s->tileWidth = static_cast<int>(tileWidth);
    s->tileHeight = static_cast<int>(tileHeight);
    s->tilesAcross = static_cast<int>((columns + tileWidth - 1) / tileWidth);
    s->tilesDown = static_cast<int>((uint64_t{rows} + tileHeight - 1) / tileHeight);
    const int64_t tiles = int64_t{s->tilesAcross} * s->tilesDown;
    if (tiles == 0 || s->tilesAcross > RIO_TILED_MAX_ACROSS || tiles > fileSize / tableEntryBytes)
        return rioSetStatus(rcb, RIO_EHEADER);
    s->tileCount = static_cast<int>(tiles);

    const double dpi = dpiOf(resolution, units);
    rcb->columnDPI = rcb->rowDPI = dpi;
    rcb->columns = static_cast<int>(columns);
    rcb->rows = static_cast<int>(rows);
    if (dataType != 4 && dataType != 7 && dataType != 8207 && dataType != 40975)
        return rioSetStatus(rcb, RIO_ENOTIMPL);
    if (rioNeedCodec(rcb->inCodec) != 0)
        return rioSetStatus(rcb, RIO_ENOMEM);

    s->offsets =
        static_cast<int32_t*>(ToolboxCalloc(static_cast<uint64_t>(tiles), sizeof(int32_t)));
    s->present = static_cast<uint8_t*>(ToolboxCalloc(static_cast<uint64_t>(s->tilesAcross), 1));
    auto* table =
        static_cast<uint8_t*>(ToolboxAlloc(static_cast<uint64_t>(tiles) * tableEntryBytes));
    int code = 0;
    if (!s->offsets || !s->present || !table)
        code = rioSetStatus(rcb, RIO_ENOMEM);
    const int tableBytes = static_cast<int>(tiles * tableEntryBytes);
    if (code == 0 && rioReadStream(table, tableBytes, rcb->inStream) != tableBytes)
        code = rioSetStatus(rcb, RIO_EHEADER);
    for (int t = 0; code == 0 && t < s->tileCount; ++t) {
        const uint8_t* e = table + tableEntryBytes * t;
        const auto count = static_cast<int32_t>(rioGetBE32(e + 4));
        const uint32_t offset = rioGetBE32(e);
        if (count > 0 && offset > INT32_MAX)
            code = rioSetStatus(rcb, RIO_EHEADER);
        s->offsets[t] = count > 0 ? static_cast<int32_t>(offset) : 0;
    }
    if (table)
        ToolboxFree(table);
    if (code != 0)
        return code;
    return rioOpenTileWindows(rcb, s->windows, s->tilesAcross, s->tileWidth);
}

int decodeTileRow(RCB* rcb, void* present)
{
    if (*static_cast<bool*>(present))
        return rioG4ReadLine(rcb);
    rcb->sline[0] = rcb->sline[1] = -1;
    return 0;
}

int readLine(RCB* rcb)
{
    State* s = stateOf(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    rioEmptySline(rcb->sline);
    int32_t* last = rcb->sline + 1;
    if (rcb->linesRead == 0 || s->rowsInBand == s->tileHeight) {
        for (int i = 0; i < s->tilesAcross; ++i) {
            if (s->nextTile >= s->tileCount)
                return rioSetStatus(rcb, RIO_EHEADER);
            const int32_t offset = s->offsets[s->nextTile++];
            s->present[i] = offset != 0;
            if (!rioSetWindowOffset(rcb->inStream, i, offset))
                return rioSetStatus(rcb, RIO_EIO);
            rioCodecRestartInput(s->windows.windows[i].codec);
        }
        s->rowsInBand = 0;
    }
    for (int j = 0; j < s->tilesAcross; ++j) {
        bool present = s->present[j] != 0;
        if (int code = rioTileRowPiece(rcb, s->windows, j, s->tileWidth, s->tileWidth * j,
                                       decodeTileRow, &present, last))
            return code;
    }
    ++s->rowsInBand;
    return 0;
}

} // namespace

int rioTaggedG4Open(RCB* rcb)
{
    if (rcb->writing && rcb->outFormat == 35)
        return rioSetStatus(rcb, RIO_ENOTIMPL);
    return 0;
}

int rioTaggedG4ReadHeader(RCB* rcb)
{
    const int code = readHeader(rcb);
    if (code != 0)
        freeState(rcb);
    return code;
}

int rioTaggedG4ReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, readLine);
}

int rioTaggedG4Close(RCB* rcb)
{
    const int code = rioCloseCheckRows(rcb);
    freeState(rcb);
    return code;
}
