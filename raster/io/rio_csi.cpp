// CSI-block Group 4 raster driver (format 34).
//
//   rioCsiOpen           codec states and reading defaults (400 dpi, MSB first)
//   rioCsiReadHeader     parses the blocks of the first 128 bytes
//   rioCsiWriteHeader    the 46-byte header, data length still 0
//   rioCsiReadLine       one Group 4 row, none beyond the header's rows
//   rioCsiWriteLine      one Group 4 row (bytes LSB first), none beyond the declared rows
//   rioCsiWriteTrailer   missing rows white, EOFB, the data length, the closing block
//
// Blocks: 0x9B, a code letter, four parameter bytes; the _ block has a
// 16-bit length byte pair, then (length 18) eight skipped bytes, or (any
// other length) at once, the columns and rows as 32-bit big-endian values,
// and zero bytes up to the next block. R gives 400 dpi when its last byte
// is non-zero, else 200: a file written at 300 dpi reads back at 400, as
// the format defines it. ] gives the bit order (0 to 3, mapped 1, 3, 0, 2:
// only 2 is most significant bit first) and the compression, which must be
// 7. Every block must lie within the 128 bytes read, and the _ block must
// be there: the picture's size has no default.
//
// The writer's closing block 9B 5D 00 02 00 00 starts two bytes before the
// end of the coded data and overwrites them; the data length leaves them
// out. Nothing outlives a transfer: the compression and bit order are
// parsed into locals, the header's offsets are constants.
#include "raster/io/rio_csi.h"

#include "raster/io/rio_driver_support.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr int scanBytes = 128;
constexpr int headerLength = 46;
constexpr int dataLengthOffset = 42;
constexpr uint8_t csi = 0x9B;

int parseBlocks(RCB* rcb, const uint8_t* b, int n, int& dataStart)
{
    static const int lsbOfBitOrder[4] = {1, 3, 0, 2};
    int compression = 0;
    bool sized = false;
    int pos = 0;
    while (pos < n && b[pos] == csi) {
        const int k = pos + 1;
        if (k >= n)
            return RIO_EHEADER;
        const uint8_t code = b[k];
        if (code == 'N' || code == '^' || code == 'R' || code == '\\' || code == ']') {
            if (k + 4 >= n)
                return RIO_EHEADER;
            if (code == 'R') {
                const double dpi = b[k + 4] ? 400 : 200;
                rioSetColumnDPI(rcb, dpi);
                rioSetRowDPI(rcb, dpi);
            } else if (code == ']') {
                if (b[k + 3] > 3)
                    return RIO_EHEADER;
                rcb->inCodec->lsbFirst = lsbOfBitOrder[b[k + 3]] != 0;
                compression = b[k + 4];
            }
            pos = k + 5;
        } else if (code == '_') {
            if (k + 2 >= n)
                return RIO_EHEADER;
            int p = k + 3;
            if (b[k + 2] == 18)
                p += 8;
            if (p + 8 > n)
                return RIO_EHEADER;
            const uint32_t columns = rioGetBE32(b + p);
            const uint32_t rows = rioGetBE32(b + p + 4);
            if (columns < 1 || columns > RIO_CSI_MAX_COLUMNS)
                return RIO_ECOLUMNS;
            if (rows < 1 || rows > 0x7fffffff)
                return RIO_EROWS;
            rioSetColumns(rcb, static_cast<int>(columns));
            rioSetRows(rcb, static_cast<int>(rows));
            sized = true;
            p += 8;
            while (p < n && b[p] == 0)
                ++p;
            pos = p;
        } else {
            return RIO_EHEADER;
        }
    }
    if (!sized)
        return RIO_EHEADER;
    if (compression != 7)
        return RIO_ENOTIMPL;
    dataStart = pos;
    return 0;
}

int readHeader(RCB* rcb)
{
    rioStream* in = rcb->inStream;
    if (rioMakeStreamSeekable(in) != 0 || rioSeekStream(in, 0) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    if (rcb->lookAhead) {
        ToolboxFree(rcb->lookAhead);
        rcb->lookAhead = nullptr;
        rcb->lookAheadCount = 0;
    }
    uint8_t b[scanBytes];
    const int n = rioReadStream(b, scanBytes, in);
    int dataStart = 0;
    if (int code = parseBlocks(rcb, b, n, dataStart))
        return code;
    if (rioSeekStream(in, dataStart) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

bool putBytes(RCB* rcb, const uint8_t* bytes, int n)
{
    return rioWriteStream(bytes, n, rcb->outStream) == n;
}

} // namespace

int rioCsiOpen(RCB* rcb)
{
    // Open runs again for the output of a conversion: the defaults are set
    // only before the header is read.
    if (rcb->reading && rcb->inFormat == 34 && !rcb->inCodec) {
        if (rioNeedCodec(rcb->inCodec) != 0)
            return RIO_ENOMEM;
        rcb->columnDPI = rcb->rowDPI = 400;
        rcb->inCodec->lsbFirst = 0;
    }
    if (rcb->writing && rcb->outFormat == 34) {
        if (rioNeedCodec(rcb->outCodec) != 0)
            return RIO_ENOMEM;
        rcb->outCodec->freeBit = 31;
        rcb->outCodec->lsbFirst = 1;
    }
    return 0;
}

int rioCsiReadHeader(RCB* rcb)
{
    if (!rcb->inCodec)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    return readHeader(rcb);
}

int rioCsiWriteHeader(RCB* rcb)
{
    rioStream* out = rcb->outStream;
    if (rioMakeStreamSeekable(out) != 0 || rioSeekStream(out, 0) != 0)
        return rioSetStatus(rcb, RIO_EIO);
    uint8_t h[headerLength] = {csi, 'N', 0, 2, '0', '1', csi, 'R', 0, 2, 0, 0, csi, '_', 0, 18};
    h[11] = rcb->columnDPI > 200 ? 1 : 0;
    rioPutBE32(h + 20, static_cast<uint32_t>(rcb->rows));
    rioPutBE32(h + 24, static_cast<uint32_t>(rcb->columns));
    rioPutBE32(h + 28, static_cast<uint32_t>(rcb->rows));
    const uint8_t tail[] = {csi, ']', 0, 2, 0, 7, csi, '\\'};
    for (int i = 0; i < 8; ++i)
        h[34 + i] = tail[i];
    if (!putBytes(rcb, h, headerLength))
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

int rioCsiReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, rioG4ReadLine);
}

int rioCsiWriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, rioG4WriteLine);
}

int rioCsiWriteTrailer(RCB* rcb)
{
    if (int code = rioPadDeclaredRows(rcb, rioCsiWriteHeader, rioCsiWriteLine))
        return code;
    if (rcb->status != 0 && rcb->status != RIO_EOP)
        return rioG4WriteTrailer(rcb);
    if (int code = rioG4WriteTrailer(rcb))
        return code;
    rioStream* out = rcb->outStream;
    // A write-mode seek clears the stream's error flag: a short write of the
    // data must be caught before it.
    if (!out->ok)
        return rioSetStatus(rcb, RIO_EIO);
    const int32_t end = rioTellStream(out);
    uint8_t length[4];
    rioPutBE32(length, static_cast<uint32_t>(end - headerLength - 2));
    static const uint8_t closing[6] = {csi, ']', 0, 2, 0, 0};
    if (rioSeekStream(out, dataLengthOffset) != 0 || !putBytes(rcb, length, 4) ||
        rioSeekStream(out, end - 2) != 0 || !putBytes(rcb, closing, 6))
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}
