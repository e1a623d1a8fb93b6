// Read windows of the tiled formats (function index in rio_tile_windows.h).
#include "raster/io/rio_tile_windows.h"

#include <utility>

#include "raster/picture/toolbox_memory.h"

int rioOpenTileWindows(RCB* rcb, rioTileWindows& w, int count, int tileWidth)
{
    w = rioTileWindows{};
    if (!rioSplitStream(rcb->inStream, count, 512))
        return rioSetStatus(rcb, RIO_EIO);
    w.windows = static_cast<rioTileWindow*>(
        ToolboxCalloc(static_cast<uint64_t>(count), sizeof(rioTileWindow)));
    if (!w.windows)
        return rioSetStatus(rcb, RIO_ENOMEM);
    w.count = count;
    w.slineBytes = 4 * static_cast<uint64_t>(tileWidth) + 20;
    for (int j = 0; j < count; ++j) {
        rioTileWindow& t = w.windows[j];
        t.sline = rioAllocLineBuffer(w.slineBytes);
        t.refSline = rioAllocLineBuffer(w.slineBytes);
        t.codec = rioNewCodec();
        if (!t.sline || !t.refSline || !t.codec)
            return rioSetStatus(rcb, RIO_ENOMEM);
    }
    return 0;
}

void rioFreeTileWindows(rioTileWindows& w)
{
    if (w.windows) {
        for (int j = 0; j < w.count; ++j) {
            rioFreeLineBuffer(w.windows[j].sline);
            rioFreeLineBuffer(w.windows[j].refSline);
            rioFreeCodecState(w.windows[j].codec);
        }
        ToolboxFree(w.windows);
    }
    w = rioTileWindows{};
}

int rioTileRowPiece(RCB* rcb, rioTileWindows& w, int j, int width, int offset,
                    rioTileRowDecoder decode, void* context, int32_t*& last)
{
    rioTileWindow& t = w.windows[j];
    if (!rioSelectWindow(rcb->inStream, j))
        return rioSetStatus(rcb, RIO_EIO);
    int32_t* const out = rcb->sline;
    int32_t* const ref = rcb->refSline;
    rioCodecState* const codec = rcb->inCodec;
    const int columns = rcb->columns;
    const int count = rcb->slineCount;
    const uint64_t bytes = rcb->slineBytes;
    rcb->sline = t.sline;
    rcb->refSline = t.refSline;
    rcb->inCodec = t.codec;
    rcb->columns = width;
    rcb->slineCount = 2;
    rcb->slineBytes = w.slineBytes;
    const int code = decode(rcb, context);
    rcb->sline = out;
    rcb->refSline = ref;
    rcb->inCodec = codec;
    rcb->columns = columns;
    rcb->slineCount = count;
    rcb->slineBytes = bytes;
    if (code != 0)
        return code;
    // A tile may carry ink beyond the picture's last column; the assembled
    // row must fit the RCB's line buffer.
    rioClipSline(t.sline, columns - offset);
    last = rioAppendSline(last, t.sline, offset);
    std::swap(t.sline, t.refSline);
    return 0;
}

int rioReadExact(RCB* rcb, void* to, int n)
{
    return rioReadStream(to, n, rcb->inStream) == n ? 0 : rioSetStatus(rcb, RIO_EIO);
}

int rioTiledSetup(RCB* rcb)
{
    if (rcb->lookAhead) {
        ToolboxFree(rcb->lookAhead);
        rcb->lookAhead = nullptr;
        rcb->lookAheadCount = 0;
    }
    rioStream* in = rcb->inStream;
    if (rioMakeStreamSeekable(in) != 0 || rioSeekStream(in, 0) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}
