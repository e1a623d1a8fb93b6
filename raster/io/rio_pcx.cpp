// PCX-style raster driver (format 20).
//
//   rioPcxOpen           state of each direction that is format 20
//   rioPcxReadHeader     the 128-byte header; one plane of one bit only
//   rioPcxWriteHeader    the 128-byte header
//   rioPcxReadLine       one row of run bytes, none beyond the header's rows
//   rioPcxWriteLine      one row of run bytes, none beyond the declared rows
//   rioPcxWriteTrailer   header and white rows for what was never written
//   rioPcxClose          frees the states
//   rioReadPcxRunRow     the run-byte row decoder (also format 31's code 9)
//
// A row is columns / 8 + 1 bytes (one more than the pixels need when the
// width is a multiple of 8), first pixel in the top bit; the file holds the
// complement (1 = white). A byte 0xC0 + c repeats the next byte c times,
// any byte below 0xC0 stands for itself. The writer makes runs of 1 to 63
// bytes and writes a lone byte whose complement would read as a count as
// the pair 0xC1, complement. Header sizes are the counts themselves, not
// the last index, in 16-bit fields: larger pictures are refused at open.
//
// Each direction has its own state (a conversion from format 20 to 20 has
// two); close frees both.
#include "raster/io/rio_pcx.h"

#include <cstring>

#include "raster/io/rio_driver_support.h"
#include "raster/picture/bitmap_string.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr int headerBytes = 128;
enum { stateIn = 0, stateOut = 1 };

rioPcxState*& stateOf(RCB* rcb, int direction)
{
    return rioDriverState<rioPcxState>(rcb, direction);
}

void freeState(RCB* rcb, int direction)
{
    rioPcxState*& s = stateOf(rcb, direction);
    if (!s)
        return;
    if (s->rowBits)
        FreeBitmapString(s->rowBits);
    ToolboxFree(s);
    s = nullptr;
}

// Sizes the row for `columns` and allocates it.
int allocRow(rioPcxState* s, int columns)
{
    const int bytes = columns / 8 + 1;
    s->rowBytes = static_cast<uint16_t>(bytes);
    s->rowWords = static_cast<uint16_t>((bytes + 3) / 4);
    s->rowBits = AllocBitmapString(s->rowWords);
    return s->rowBits ? 0 : RIO_ENOMEM;
}

// A byte from the stream, or -1 at the end of the data.
inline int nextByte(rioStream* in)
{
    if (in->cursor >= in->end && rioFillStream(in) == 0)
        return -1;
    return *in->cursor++;
}

inline bool putByte(rioStream* out, uint8_t v)
{
    if (out->cursor < out->end) {
        *out->cursor++ = v;
        return true;
    }
    return rioWriteStream(&v, 1, out) == 1;
}

int readHeader(RCB* rcb, rioPcxState* s)
{
    uint8_t h[headerBytes];
    if (rioReadHeaderBytes(rcb, h, headerBytes) < headerBytes)
        return RIO_EIO;
    if (h[3] > 1 || h[65] > 1)
        return RIO_EHEADER;
    s->xMin = static_cast<uint16_t>(rioGetLE16(h + 4));
    s->yMin = static_cast<uint16_t>(rioGetLE16(h + 6));
    const int columns = static_cast<int>(rioGetLE16(h + 8));
    const int rows = static_cast<int>(rioGetLE16(h + 10));
    if (columns < 1)
        return RIO_ECOLUMNS;
    if (rows < 1)
        return RIO_EROWS;
    rioSetColumns(rcb, columns);
    rioSetRows(rcb, rows);
    rioSetColumnDPI(rcb, rioGetLE16(h + 12));
    rioSetRowDPI(rcb, rioGetLE16(h + 14));
    return allocRow(s, columns);
}

uint16_t dpiField(double dpi)
{
    if (!(dpi >= 0))
        return 0;
    return dpi >= 65535 ? 65535 : static_cast<uint16_t>(dpi);
}

int decodeRow(RCB* rcb)
{
    rioPcxState* s = stateOf(rcb, stateIn);
    if (!s || !s->rowBits)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    FillBitmapString(s->rowBits, s->rowWords, 0);
    auto* row = reinterpret_cast<uint8_t*>(s->rowBits);
    if (int code = rioReadPcxRunRow(rcb->inStream, row, s->rowBytes))
        return rioSetStatus(rcb, code);
    rioByteRowToSline(s->rowBits, rcb->columns, rcb->sline);
    return 0;
}

int encodeRow(RCB* rcb)
{
    rioPcxState* s = stateOf(rcb, stateOut);
    if (!s || !s->rowBits)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    FillBitmapString(s->rowBits, s->rowWords, 0);
    rioClipSline(rcb->sline, rcb->columns); // painting must stay inside the row
    SlineToBitmapString(s->rowBits, rcb->sline, 1);
    const auto* row = reinterpret_cast<const uint8_t*>(s->rowBits);
    const int bytes = s->rowBytes;
    rioStream* out = rcb->outStream;
    for (int i = 0; i < bytes;) {
        const uint8_t v = row[i];
        int e = 0;
        while (e < 62 && i + 1 + e < bytes && row[i + 1 + e] == v)
            ++e;
        const uint8_t data = static_cast<uint8_t>(~v);
        if ((e > 0 || data >= 0xC0) && !putByte(out, static_cast<uint8_t>(0xC1 + e)))
            return rioSetStatus(rcb, RIO_EIO);
        if (!putByte(out, data))
            return rioSetStatus(rcb, RIO_EIO);
        i += e + 1;
    }
    return 0;
}

} // namespace

int rioReadPcxRunRow(rioStream* in, uint8_t* row, int bytes)
{
    for (int i = 0; i < bytes;) {
        int b = nextByte(in);
        if (b < 0)
            return RIO_EEOF;
        int count = 1;
        if (b >= 0xC0) {
            count = b - 0xC0;
            b = nextByte(in);
            if (b < 0)
                return RIO_EEOF;
        }
        if (count > bytes - i)
            count = bytes - i;
        memset(row + i, static_cast<uint8_t>(~b), static_cast<size_t>(count));
        i += count;
    }
    return 0;
}

int rioPcxOpen(RCB* rcb)
{
    if (rcb->reading && rcb->inFormat == 20 && !stateOf(rcb, stateIn)) {
        stateOf(rcb, stateIn) = static_cast<rioPcxState*>(ToolboxCalloc(1, sizeof(rioPcxState)));
        if (!stateOf(rcb, stateIn))
            return rioSetStatus(rcb, RIO_ENOMEM);
    }
    if (rcb->writing && rcb->outFormat == 20 && !stateOf(rcb, stateOut)) {
        if (rcb->columns > RIO_PCX_MAX_SIDE)
            return rioSetStatus(rcb, RIO_ECOLUMNS);
        if (rcb->rows > RIO_PCX_MAX_SIDE)
            return rioSetStatus(rcb, RIO_EROWS);
        auto* s = static_cast<rioPcxState*>(ToolboxCalloc(1, sizeof(rioPcxState)));
        if (!s)
            return rioSetStatus(rcb, RIO_ENOMEM);
        stateOf(rcb, stateOut) = s;
        if (allocRow(s, rcb->columns) != 0) {
            freeState(rcb, stateOut);
            return rioSetStatus(rcb, RIO_ENOMEM);
        }
    }
    return 0;
}

int rioPcxReadHeader(RCB* rcb)
{
    rioPcxState* s = stateOf(rcb, stateIn);
    int code = s ? readHeader(rcb, s) : RIO_EINTERNAL;
    if (code != 0) {
        // The RCB goes without a close after a failed open.
        freeState(rcb, stateIn);
        freeState(rcb, stateOut);
        return rioSetStatus(rcb, code);
    }
    return 0;
}

int rioPcxWriteHeader(RCB* rcb)
{
    uint8_t h[headerBytes] = {};
    h[0] = 10;
    h[2] = 1;
    h[3] = 1;
    rioPutLE16(h + 8, static_cast<uint32_t>(rcb->columns));
    rioPutLE16(h + 10, static_cast<uint32_t>(rcb->rows));
    rioPutLE16(h + 12, dpiField(rcb->columnDPI));
    rioPutLE16(h + 14, dpiField(rcb->rowDPI));
    h[65] = 1;
    rioPutLE16(h + 66, static_cast<uint32_t>(rcb->columns / 8 + 1));
    h[68] = 2;
    if (rioWriteStream(h, headerBytes, rcb->outStream) != headerBytes)
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

int rioPcxReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, decodeRow);
}

int rioPcxWriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, encodeRow);
}

int rioPcxWriteTrailer(RCB* rcb)
{
    return rioPadDeclaredRows(rcb, rioPcxWriteHeader, rioPcxWriteLine);
}

int rioPcxClose(RCB* rcb)
{
    freeState(rcb, stateIn);
    freeState(rcb, stateOut);
    return 0;
}
