// Fixed-page raster (format 30) and 1024-byte-header raster (format 31).
//
//   rioFmt30Open, rioFmt30ReadHeader, rioFmt30ReadLine
//   rioFmt31Open, rioFmt31ReadHeader, rioFmt31WriteHeader, rioFmt31ReadLine,
//   rioFmt31WriteLine, rioFmt31WriteTrailer
//   rioFixedPageClose    frees the states of both formats
//
// Format 30 has no size fields: bytes 839 and 840 both 0xFF mean the large
// page (6976 x 4524, rows from 869), anything else the small one (6736 x
// 4500, rows from 839); rows are plain bytes, 1 = black, no resolution. A
// small page whose first two data bytes are FF FF therefore reads as the
// large page: the layout says so. A file that ends before a row is whole
// fails with -10 (the rows before it are delivered).
//
// Format 31: four 256-byte blocks, 16-bit little-endian fields; the data
// offset is the word at 2 times 2 plus 4; the resolution is stored negated.
// Data code 24 is one Group 4 stream, bytes least significant bit first;
// code 9 rows of PCX run bytes; 65 is refused; any other code has no data
// and reads as white rows. Written files use code 24.
//
// State lives per transfer and per direction (driverState 2 and 3), never
// in the module: transfers of these formats may run side by side.
#include "raster/io/rio_fixed_page.h"

#include <cstring>

#include "raster/io/rio_driver_support.h"
#include "raster/io/rio_pcx.h"
#include "raster/picture/bitmap_string.h"
#include "raster/picture/toolbox_memory.h"

namespace {

enum { stateIn = 2, stateOut = 3 };
constexpr int fmt31BlockBytes = 256;
constexpr int fmt31HeaderBytes = 1024;

rioFixedPageState*& stateOf(RCB* rcb, int direction)
{
    return rioDriverState<rioFixedPageState>(rcb, direction);
}

void freeState(RCB* rcb, int direction)
{
    rioFixedPageState*& s = stateOf(rcb, direction);
    if (!s)
        return;
    if (s->rowBits)
        FreeBitmapString(s->rowBits);
    ToolboxFree(s);
    s = nullptr;
}

int newState(RCB* rcb, int direction)
{
    if (stateOf(rcb, direction))
        return 0;
    stateOf(rcb, direction) =
        static_cast<rioFixedPageState*>(ToolboxCalloc(1, sizeof(rioFixedPageState)));
    return stateOf(rcb, direction) ? 0 : RIO_ENOMEM;
}

int allocRow(rioFixedPageState* s, int columns)
{
    s->rowBytes = (columns + 7) / 8;
    s->rowWords = (s->rowBytes + 3) / 4;
    s->rowBits = AllocBitmapString(s->rowWords);
    return s->rowBits ? 0 : RIO_ENOMEM;
}

// Header failures free what open allocated: a failed open is not closed.
int failHeader(RCB* rcb, int code)
{
    freeState(rcb, stateIn);
    return rioSetStatus(rcb, code);
}

int seekTo(RCB* rcb, int offset)
{
    if (rioMakeStreamSeekable(rcb->inStream) != 0)
        return RIO_EIO;
    if (rioSeekStream(rcb->inStream, offset) != 0)
        return RIO_EIO;
    // Detection's bytes are the file's first; reading resumes at `offset`.
    if (rcb->lookAhead) {
        ToolboxFree(rcb->lookAhead);
        rcb->lookAhead = nullptr;
        rcb->lookAheadCount = 0;
    }
    return 0;
}

int fmt30Header(RCB* rcb)
{
    if (int code = seekTo(rcb, 839))
        return code;
    uint8_t mark[2];
    if (rioReadStream(mark, 2, rcb->inStream) != 2)
        return RIO_EIO;
    const bool large = mark[0] == 0xFF && mark[1] == 0xFF;
    rioSetColumns(rcb, large ? 6976 : 6736);
    rioSetRows(rcb, large ? 4524 : 4500);
    if (int code = seekTo(rcb, large ? 869 : 839))
        return code;
    return allocRow(stateOf(rcb, stateIn), rcb->columns);
}

int fmt30Row(RCB* rcb)
{
    rioFixedPageState* s = stateOf(rcb, stateIn);
    if (!s || !s->rowBits)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    FillBitmapString(s->rowBits, s->rowWords, 0);
    if (rioReadStream(reinterpret_cast<uint8_t*>(s->rowBits), s->rowBytes, rcb->inStream) !=
        s->rowBytes)
        return rioSetStatus(rcb, RIO_EEOF);
    rioByteRowToSline(s->rowBits, rcb->columns, rcb->sline);
    return 0;
}

int fmt31Header(RCB* rcb)
{
    rioFixedPageState* s = stateOf(rcb, stateIn);
    uint8_t h[fmt31BlockBytes];
    if (rioReadHeaderBytes(rcb, h, fmt31BlockBytes) < fmt31BlockBytes)
        return RIO_EIO;
    s->dataCode = h[4];
    rcb->inCodec->lsbFirst = 1;
    const int columns = static_cast<int>(rioGetLE16(h + 184));
    const int rows = static_cast<int>(rioGetLE16(h + 188));
    if (columns < 1)
        return RIO_ECOLUMNS;
    if (rows < 1)
        return RIO_EROWS;
    rioSetColumns(rcb, columns);
    rioSetRows(rcb, rows);
    const int dpi = static_cast<int16_t>(rioGetLE16(h + 192));
    if (dpi < 0) {
        rioSetColumnDPI(rcb, -dpi);
        rioSetRowDPI(rcb, -dpi);
    }
    if (int code = seekTo(rcb, static_cast<int>(rioGetLE16(h + 2)) * 2 + 4))
        return code;
    return allocRow(s, columns);
}

int fmt31Row(RCB* rcb)
{
    rioFixedPageState* s = stateOf(rcb, stateIn);
    if (!s || !s->rowBits)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (s->dataCode == 24)
        return rioG4ReadLine(rcb);
    if (s->dataCode == 65)
        return rioSetStatus(rcb, RIO_ENOTIMPL);
    if (s->dataCode != 9) { // no data: a white row
        rcb->sline[0] = rcb->sline[1] = -1;
        return 0;
    }
    FillBitmapString(s->rowBits, s->rowWords, 0);
    auto* row = reinterpret_cast<uint8_t*>(s->rowBits);
    if (int code = rioReadPcxRunRow(rcb->inStream, row, s->rowBytes))
        return rioSetStatus(rcb, code);
    rioByteRowToSline(s->rowBits, rcb->columns, rcb->sline);
    return 0;
}

} // namespace

int rioFmt30Open(RCB* rcb)
{
    if (rcb->writing && rcb->outFormat == 30)
        return rioSetStatus(rcb, RIO_ENOTIMPL);
    if (rcb->reading && rcb->inFormat == 30 && newState(rcb, stateIn) != 0)
        return rioSetStatus(rcb, RIO_ENOMEM);
    return 0;
}

int rioFmt30ReadHeader(RCB* rcb)
{
    if (!stateOf(rcb, stateIn))
        return rioSetStatus(rcb, RIO_EINTERNAL);
    int code = fmt30Header(rcb);
    return code ? failHeader(rcb, code) : 0;
}

int rioFmt30ReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, fmt30Row);
}

int rioFmt31Open(RCB* rcb)
{
    if (rcb->reading && rcb->inFormat == 31) {
        if (newState(rcb, stateIn) != 0 || rioNeedCodec(rcb->inCodec) != 0)
            return rioSetStatus(rcb, RIO_ENOMEM);
    }
    if (rcb->writing && rcb->outFormat == 31) {
        if (rcb->columns > RIO_FMT31_MAX_SIDE)
            return rioSetStatus(rcb, RIO_ECOLUMNS);
        if (rcb->rows > RIO_FMT31_MAX_SIDE)
            return rioSetStatus(rcb, RIO_EROWS);
        if (newState(rcb, stateOut) != 0 || rioNeedCodec(rcb->outCodec) != 0)
            return rioSetStatus(rcb, RIO_ENOMEM);
        stateOf(rcb, stateOut)->dataCode = 24;
        rcb->outCodec->lsbFirst = 1;
        rcb->outCodec->freeBit = 31;
    }
    return 0;
}

int rioFmt31ReadHeader(RCB* rcb)
{
    if (!stateOf(rcb, stateIn) || !rcb->inCodec)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    int code = fmt31Header(rcb);
    return code ? failHeader(rcb, code) : 0;
}

int rioFmt31WriteHeader(RCB* rcb)
{
    uint8_t h[fmt31HeaderBytes] = {};
    h[0] = 8;
    h[1] = 9;
    rioPutLE16(h + 2, 510);
    h[4] = 24;
    h[6] = 3;
    rioPutLE16(h + 184, static_cast<uint32_t>(rcb->columns));
    rioPutLE16(h + 188, static_cast<uint32_t>(rcb->rows));
    const double dpi = rcb->columnDPI;
    const int whole = !(dpi >= 0) ? 0 : dpi >= 32768 ? 32768 : static_cast<int>(dpi);
    rioPutLE16(h + 192, static_cast<uint32_t>(-whole));
    h[511] = 3;
    if (rioWriteStream(h, fmt31HeaderBytes, rcb->outStream) != fmt31HeaderBytes)
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

int rioFmt31ReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, fmt31Row);
}

int rioFmt31WriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, rioG4WriteLine);
}

int rioFmt31WriteTrailer(RCB* rcb)
{
    if (int code = rioPadDeclaredRows(rcb, rioFmt31WriteHeader, rioFmt31WriteLine))
        return code;
    return rioG4WriteTrailer(rcb);
}

int rioFixedPageClose(RCB* rcb)
{
    freeState(rcb, stateIn);
    freeState(rcb, stateOut);
    return 0;
}
