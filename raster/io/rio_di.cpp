// DI raster driver (format 13).
//
//   rioDiOpen           codec states, most significant bit first
//   rioDiReadHeader     the header, read by absolute seeks
//   rioDiWriteHeader
//   rioDiReadLine, rioDiWriteLine     Group 4 rows, held to the declared rows
//   rioDiWriteTrailer   end of the coded data, then its length in the header
//
// Header, little-endian, 164 bytes as written: 0 "DI", 2 the number 1992,
// 4 the bytes 1 1 1 1, 8 1992, 10 1 1 1 1, 40 the resolution in dots per
// inch (signed 16-bit, one for both directions), 128 the length of the
// coded data, 132 the coding (4: Group 4), 134 columns, 138 rows. The u32
// values at 48, 64, 80, 96 and 112 are the lengths of blocks between the
// header and the coded data, which starts at 164 plus their sum. Both
// streams are made seekable, since the header is read and completed by
// seeks.
//
// Files are outside input: the block lengths are summed in 64 bits and a
// data offset beyond the 32-bit file range is a bad header (-11); a width
// of 0 or beyond RIO_FILE_MAX_COLUMNS is refused (-14) before any line
// buffer exists, a height of 0 or beyond 31 bits too (-15); rows beyond the
// header's count are not read.
#include "raster/io/rio_di.h"

#include <cmath>

#include "raster/io/rio_ccitt.h"
#include "raster/io/rio_driver_support.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr int groupFourCoding = 4;
constexpr int dataLengthOffset = 128;
constexpr int blockLengthOffsets[5] = {48, 64, 80, 96, 112};

int allocCodec(RCB* rcb, rioCodecState** codec)
{
    if (rioNeedCodec(*codec) != 0)
        return rioSetStatus(rcb, RIO_ENOMEM);
    (*codec)->lsbFirst = 0;
    return 0;
}

// Reads n bytes at an absolute offset; false on a failed seek or short read.
bool readAt(rioStream* in, int32_t offset, uint8_t* to, int n)
{
    return rioSeekStream(in, offset) == 0 && rioTakeBytes(in, to, n);
}

// The resolution field: rounded half away from zero, held within 16 bits.
uint32_t resolutionField(double dpi)
{
    if (dpi != dpi)
        return 0;
    if (dpi >= 32767)
        return 32767;
    if (dpi <= -32768)
        return 0x8000;
    return static_cast<uint32_t>(std::lround(dpi)) & 0xffff;
}

} // namespace

int rioDiOpen(RCB* rcb)
{
    if (rcb->reading && rcb->inFormat == RIO_DI) {
        if (int code = allocCodec(rcb, &rcb->inCodec))
            return code;
    }
    if (rcb->writing && rcb->outFormat == RIO_DI) {
        // What the reader refuses is not written.
        if (rcb->columns < 1 || rcb->columns > RIO_FILE_MAX_COLUMNS)
            return rioSetStatus(rcb, RIO_ECOLUMNS);
        if (rcb->rows < 1)
            return rioSetStatus(rcb, RIO_EROWS);
        if (int code = allocCodec(rcb, &rcb->outCodec))
            return code;
        rcb->outCodec->freeBit = 31;
    }
    return 0;
}

int rioDiReadHeader(RCB* rcb)
{
    rioStream* in = rcb->inStream;
    if (rioMakeStreamSeekable(in) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    uint8_t v[4];
    if (!readAt(in, 40, v, 2))
        return rioSetStatus(rcb, RIO_EIO);
    const double dpi = static_cast<int16_t>(rioGetLE16(v));
    rcb->columnDPI = dpi;
    rcb->rowDPI = dpi;
    uint64_t dataOffset = RIO_DI_HEADER_BYTES;
    for (int offset : blockLengthOffsets) {
        if (!readAt(in, offset, v, 4))
            return rioSetStatus(rcb, RIO_EIO);
        dataOffset += rioGetLE32(v);
    }
    if (!readAt(in, 132, v, 2))
        return rioSetStatus(rcb, RIO_EIO);
    if (rioGetLE16(v) != groupFourCoding)
        return rioSetStatus(rcb, RIO_ENOTIMPL);
    if (!readAt(in, 134, v, 4))
        return rioSetStatus(rcb, RIO_EIO);
    const uint32_t columns = rioGetLE32(v);
    if (!readAt(in, 138, v, 4))
        return rioSetStatus(rcb, RIO_EIO);
    const uint32_t rows = rioGetLE32(v);
    if (columns == 0 || columns > RIO_FILE_MAX_COLUMNS ||
        columns > static_cast<uint32_t>(rcb->columns))
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    if (rows == 0 || rows > static_cast<uint32_t>(rcb->rows))
        return rioSetStatus(rcb, RIO_EROWS);
    rcb->columns = static_cast<int>(columns);
    rcb->rows = static_cast<int>(rows);
    if (dataOffset > 0x7fffffff)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (rioSeekStream(in, static_cast<int32_t>(dataOffset)) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

int rioDiWriteHeader(RCB* rcb)
{
    rioStream* out = rcb->outStream;
    if (rioMakeStreamSeekable(out) != 0 || rioSeekStream(out, 0) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    uint8_t h[RIO_DI_HEADER_BYTES] = {};
    h[0] = 'D';
    h[1] = 'I';
    rioPutLE16(h + 2, 1992);
    h[4] = h[5] = h[6] = h[7] = 1;
    rioPutLE16(h + 8, 1992);
    h[10] = h[11] = h[12] = h[13] = 1;
    rioPutLE16(h + 40, resolutionField(rcb->columnDPI));
    rioPutLE16(h + 132, groupFourCoding);
    rioPutLE32(h + 134, static_cast<uint32_t>(rcb->columns));
    rioPutLE32(h + 138, static_cast<uint32_t>(rcb->rows));
    if (!rioPutBytes(out, h, sizeof h))
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

int rioDiReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, rioG4ReadLine);
}

int rioDiWriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, rioG4WriteLine);
}

int rioDiWriteTrailer(RCB* rcb)
{
    if (int code = rioPadDeclaredRows(rcb, rioDiWriteHeader, rioG4WriteLine))
        return code;
    if (int code = rioG4WriteTrailer(rcb))
        return rioSetStatus(rcb, code);
    rioStream* out = rcb->outStream;
    // The seeks below would clear a write failure that the stream holds.
    if (!out->ok)
        return rioSetStatus(rcb, RIO_EIO);
    const int32_t end = rioTellStream(out);
    uint8_t v[4];
    rioPutLE32(v, static_cast<uint32_t>(end - RIO_DI_HEADER_BYTES));
    if (rioSeekStream(out, dataLengthOffset) != 0 || !rioPutBytes(out, v, 4) ||
        rioSeekStream(out, end) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}
