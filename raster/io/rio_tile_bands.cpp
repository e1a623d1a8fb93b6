#include "raster/io/rio_tile_bands.h"

#include <cstring>

#include "raster/io/rio_ccitt.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

bool rioOpenTileBand(const RCB* rcb, rioTileBand& b, int tileWidth, int tileHeight)
{
    b.tileWidth = tileWidth;
    b.tileHeight = tileHeight;
    b.tilesAcross = (rcb->columns + tileWidth - 1) / tileWidth;
    b.tilesDown = (rcb->rows + tileHeight - 1) / tileHeight;
    b.tiles = b.tilesAcross * b.tilesDown;
    const uint64_t entries = static_cast<uint64_t>(b.tiles) + 1;
    b.offsets = static_cast<int32_t*>(ToolboxCalloc(entries, sizeof(int32_t)));
    b.sizes = static_cast<int32_t*>(ToolboxCalloc(entries, sizeof(int32_t)));
    b.height = rcb->rows < tileHeight ? rcb->rows : tileHeight;
    b.picture = AllocTPicture(static_cast<uint32_t>(tileHeight),
                              static_cast<uint32_t>(rcb->columns > 0 ? rcb->columns : 1));
    b.sline = rioAllocLineBuffer(4 * static_cast<uint64_t>(tileWidth) + 20);
    b.refSline = rioAllocLineBuffer(4 * static_cast<uint64_t>(tileWidth) + 20);
    return b.offsets && b.sizes && b.picture && b.sline && b.refSline;
}

void rioFreeTileBand(rioTileBand& b)
{
    if (b.offsets)
        ToolboxFree(b.offsets);
    if (b.sizes)
        ToolboxFree(b.sizes);
    if (b.picture)
        FreeTPicture(b.picture);
    rioFreeLineBuffer(b.sline);
    rioFreeLineBuffer(b.refSline);
    b.offsets = b.sizes = nullptr;
    b.picture = nullptr;
    b.sline = b.refSline = nullptr;
}

namespace {

int codeBand(RCB* rcb, rioTileBand& b, rioTileCoder coder, void* context)
{
    int32_t* const sline = rcb->sline;
    int32_t* const ref = rcb->refSline;
    const int count = rcb->slineCount;
    const int columns = rcb->columns;
    rcb->sline = b.sline;
    rcb->refSline = b.refSline;
    rcb->slineCount = 2;
    int code = 0;
    for (int i = 0; code == 0 && i < b.tilesAcross; ++i) {
        const int x0 = b.tileWidth * i;
        const int x1 = x0 + b.tileWidth - 1 < columns - 1 ? x0 + b.tileWidth - 1 : columns - 1;
        code = coder(rcb, context, b.tileRow * b.tilesAcross + i, x0, x1);
    }
    b.sline = rcb->sline;
    b.refSline = rcb->refSline;
    rcb->sline = sline;
    rcb->refSline = ref;
    rcb->slineCount = count;
    rcb->columns = columns;
    ClearTPicture(b.picture);
    ++b.tileRow;
    b.rows = 0;
    const int left = rcb->rows - b.tileHeight * b.tileRow;
    b.height = left < b.tileHeight ? left : b.tileHeight;
    return code;
}

} // namespace

int rioTileBandRow(RCB* rcb, rioTileBand& b, rioTileCoder coder, void* context)
{
    if (!b.picture)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (WriteSlineTPicture(b.picture, static_cast<uint32_t>(b.rows), rcb->sline, 1) != 1)
        return rioSetStatus(rcb, RIO_ENOMEM);
    if (++b.rows < b.height)
        return 0;
    return codeBand(rcb, b, coder, context);
}

int rioG4CodeBandRows(RCB* rcb, const TPicture* band, int r0, int r1, int x0, int x1)
{
    rioStream* out = rcb->outStream;
    for (int y = r0; y < r1; ++y) {
        ReadSlineTPicture(band, static_cast<uint32_t>(y), rcb->sline, static_cast<uint32_t>(x0),
                          static_cast<uint32_t>(x1), nullptr);
        OffsetSline(rcb->sline, -x0);
        // Every block is a code of its own, its first row against white.
        if (y == r0) {
            rioEmptySline(rcb->refSline);
            rioCodecStartBlock(rcb->outCodec);
        }
        if (int code = rioG4WriteLine(rcb))
            return code;
        if (!out->ok)
            return rioSetStatus(rcb, RIO_EIO);
        rioNextSline(rcb);
    }
    if (int code = rioG4WriteTrailer(rcb))
        return code;
    if (!out->ok)
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

void rioBandRowBytes(const TPicture* band, int y, int x0, int x1, int32_t* sline, uint8_t* bytes,
                     int count)
{
    memset(bytes, 0, static_cast<size_t>(count));
    ReadSlineTPicture(band, static_cast<uint32_t>(y), sline, static_cast<uint32_t>(x0),
                      static_cast<uint32_t>(x1), nullptr);
    for (const int32_t* r = sline; r[0] >= 0; r += 2)
        for (int x = r[0] - x0; x < r[1] - x0; ++x)
            bytes[x >> 3] |= uint8_t(0x80 >> (x & 7));
}
