// Native headered raster: formats 3 (run pairs), 4 (Group 3) and 5 (Group 4).
//
//   rioNativeOpen, rioNativeOpenG3, rioNativeOpenG4       codec states
//   rioNativeReadHeader, rioNativeWriteHeader,
//   rioNativeWriteHeaderG3                                the 128-byte header
//   rioNativeRunsReadLine, rioNativeRunsWriteLine,
//   rioNativeRunsTrailer, rioNativeRunsClose              run-pair rows
//   rioNativeG3ReadLine, rioNativeG4ReadLine, rioNativeG3WriteLine,
//   rioNativeG4WriteLine, rioNativeG3Trailer, rioNativeG4Trailer   coded rows
//
// Header, big-endian: 0 "QOV ", 4 compression (0 run pairs, 1 Group 3,
// 2 Group 4), 5..7 the bytes 1 3 2, 10 header length (128 as written),
// 18 rows per inch x 10, 22 columns per inch x 10, 26 rows, 30 columns,
// 41 a code byte, 42 and 46 two parameters, 50 T.4 K factor, 53 rows byte
// aligned, 54 bits least significant first; from 90 to the header length an
// extension block that the caller gets. The rows follow the header.
//
// Run pairs: every black run is 4 bytes, its last column and its length in
// 15 bits each; bit 15 of the length ends the row, bit 15 of the column on
// a row's last pair ends the picture. A row that does not end in a run at
// the last column ends with an empty pair (columns - 1, 0). The writer holds
// each row's last pair back, so that the trailer can flag the last pair of
// the file as the end of the picture.
//
// Files are outside input. A header must give at least one column and may
// not ask for more than RIO_FILE_MAX_COLUMNS; its extension block is read as its bytes
// arrive, so a header claiming gigabytes takes no more memory than the file
// holds. Run pairs that leave the row, overlap or touch are cut and joined
// into the row (warning -12) and never stored beyond the line buffer; rows
// beyond the header's count are not read. Widths that 15 bits cannot hold
// are refused when writing run pairs (-14), not cut.
#include "raster/io/rio_native.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "raster/io/rio_ccitt.h"
#include "raster/io/rio_driver_support.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr uint32_t endFlag = 0x8000; // bit 15: end of row (length), end of picture (column)
constexpr uint32_t fieldMask = 0x7fff;

bool isNative(int format)
{
    return format >= RIO_NATIVE_C0 && format <= RIO_NATIVE_C2;
}

void warn(RCB* rcb, int code)
{
    if (rcb->warning == 0)
        rcb->warning = code;
}

int allocCodec(RCB* rcb, rioCodecState** codec)
{
    return rioNeedCodec(*codec) == 0 ? 0 : rioSetStatus(rcb, RIO_ENOMEM);
}

// Resolution x 10, rounded half away from zero, within the 32-bit field.
uint32_t tenths(double dpi)
{
    const double v = dpi * 10;
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return 0x7fffffff;
    if (v <= -2147483648.0)
        return 0x80000000u;
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v)));
}

// The extension block grows as its bytes arrive, so a header that claims a
// huge block costs at most about twice what the file really holds.
int readExtension(RCB* rcb, uint32_t size)
{
    uint64_t capacity = size < 65536 ? size : 65536;
    auto* block = static_cast<uint8_t*>(malloc(capacity));
    if (!block)
        return rioSetStatus(rcb, RIO_ENOMEM);
    uint64_t got = 0;
    while (got < size) {
        if (got == capacity) {
            capacity = capacity * 2 < size ? capacity * 2 : size;
            auto* larger = static_cast<uint8_t*>(realloc(block, capacity));
            if (!larger) {
                free(block);
                return rioSetStatus(rcb, RIO_ENOMEM);
            }
            block = larger;
        }
        const int want = static_cast<int>(capacity - got);
        const int n = rioReadStream(block + got, want, rcb->inStream);
        got += static_cast<uint64_t>(n);
        if (n < want) {
            free(block);
            return rioSetStatus(rcb, RIO_EIO);
        }
    }
    rcb->extension = block;
    rcb->extensionSize = size;
    return 0;
}

bool putPair(RCB* rcb, uint32_t column, uint32_t length)
{
    uint8_t p[4];
    rioPutBE16(p, column);
    rioPutBE16(p + 2, length);
    return rioPutBytes(rcb->outStream, p, 4);
}

// The empty pair that ends a row without a run at its last column.
uint32_t emptyPairColumn(const RCB* rcb)
{
    return static_cast<uint32_t>(rcb->columns - 1) & fieldMask;
}

} // namespace

// Header ----------------------------------------------------------------------

int rioNativeOpen(RCB* rcb)
{
    if (rcb->writing && isNative(rcb->outFormat)) {
        const int widest = rcb->outFormat == RIO_NATIVE_C0 ? int{RIO_NATIVE_RUNS_MAX_COLUMNS}
                                                           : int{RIO_FILE_MAX_COLUMNS};
        if (rcb->columns < 1 || rcb->columns > widest)
            return rioSetStatus(rcb, RIO_ECOLUMNS);
        if (int code = allocCodec(rcb, &rcb->outCodec))
            return code;
    }
    if (rcb->reading && isNative(rcb->inFormat)) {
        if (int code = allocCodec(rcb, &rcb->inCodec))
            return code;
    }
    return 0;
}

int rioNativeOpenG3(RCB* rcb)
{
    if (int code = rioNativeOpen(rcb))
        return code;
    if (rcb->writing && rcb->outFormat == RIO_NATIVE_C1)
        rcb->outCodec->freeBit = 31;
    return 0;
}

int rioNativeOpenG4(RCB* rcb)
{
    if (int code = rioNativeOpen(rcb))
        return code;
    if (rcb->writing && rcb->outFormat == RIO_NATIVE_C2)
        rcb->outCodec->freeBit = 31;
    return 0;
}

int rioNativeReadHeader(RCB* rcb)
{
    const int format = rcb->inFormat;
    rioCodecState* c = rcb->inCodec;
    if (!c)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    uint8_t h[90];
    if (rioReadHeaderBytes(rcb, h, 5) < 5)
        return rioSetStatus(rcb, RIO_EIO);
    memcpy(rcb->magic, h, 4);
    if (memcmp(h, "QOV ", 4) != 0)
        warn(rcb, RIO_EHEADER);
    if (h[4] != format - RIO_NATIVE_C0)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (rioReadHeaderBytes(rcb, h + 5, 85) < 85)
        return rioSetStatus(rcb, RIO_EIO);
    if (format == RIO_NATIVE_C0 && h[5] != 1)
        return rioSetStatus(rcb, RIO_EHEADER);
    if (format != RIO_NATIVE_C0 && h[6] != 2 && h[6] != 3)
        warn(rcb, RIO_EHEADER);
    if (h[7] != 2)
        return rioSetStatus(rcb, RIO_EHEADER);

    const uint32_t headerLength = rioGetBE32(h + 10);
    rcb->rowDPI = static_cast<int32_t>(rioGetBE32(h + 18)) / 10.0;
    rcb->columnDPI = static_cast<int32_t>(rioGetBE32(h + 22)) / 10.0;
    const uint32_t rows = rioGetBE32(h + 26), columns = rioGetBE32(h + 30);
    if (rows < static_cast<uint32_t>(rcb->rows))
        rcb->rows = static_cast<int>(rows);
    if (columns < static_cast<uint32_t>(rcb->columns))
        rcb->columns = static_cast<int>(columns);
    // Rows of no columns would be complete before they begin: a coded reader
    // would take endless rows out of nothing.
    if (rcb->columns < 1 || rcb->columns > RIO_FILE_MAX_COLUMNS)
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    rcb->nativeCode = h[41];
    rcb->nativeParam2 = static_cast<int>(rioGetBE32(h + 42));
    rcb->nativeParam1 = static_cast<int>(rioGetBE32(h + 46));
    c->kFactor = static_cast<int32_t>(rioGetBE16(h + 50));
    c->byteAligned = h[53] == 1;
    c->lsbFirst = h[54] == 1;

    if (headerLength > 90) {
        // Offsets are 32-bit: no file holds a longer header.
        if (headerLength > 0x7fffffffu)
            return rioSetStatus(rcb, RIO_EHEADER);
        return readExtension(rcb, headerLength - 90);
    }
    return 0;
}

int rioNativeWriteHeader(RCB* rcb)
{
    const rioCodecState* c = rcb->outCodec;
    if (!c)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (rcb->columnDPI == 0)
        rcb->columnDPI = 200;
    if (rcb->rowDPI == 0)
        rcb->rowDPI = 200;
    uint8_t h[RIO_NATIVE_HEADER_BYTES] = {};
    memcpy(h, "QOV ", 4);
    h[4] = static_cast<uint8_t>(rcb->outFormat - RIO_NATIVE_C0);
    h[5] = 1;
    h[6] = 3;
    h[7] = 2;
    rioPutBE32(h + 10, RIO_NATIVE_HEADER_BYTES);
    rioPutBE32(h + 18, tenths(rcb->rowDPI));
    rioPutBE32(h + 22, tenths(rcb->columnDPI));
    rioPutBE32(h + 26, static_cast<uint32_t>(rcb->rows));
    rioPutBE32(h + 30, static_cast<uint32_t>(rcb->columns));
    h[41] = static_cast<uint8_t>(rcb->nativeCode);
    if (rcb->outFormat != RIO_NATIVE_C0) {
        rioPutBE16(h + 50, static_cast<uint32_t>(c->kFactor));
        h[53] = c->byteAligned == 1;
        h[54] = c->lsbFirst != 0;
    }
    if (!rioPutBytes(rcb->outStream, h, sizeof h))
        return rioSetStatus(rcb, RIO_EIO);
    return 0;
}

int rioNativeWriteHeaderG3(RCB* rcb)
{
    rioCodecState* c = rcb->outCodec;
    if (!c)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    c->kFactor = 1;
    c->byteAligned = 1;
    c->lsbFirst = 1;
    return rioNativeWriteHeader(rcb);
}

// Run-pair rows ----------------------------------------------------------------

int rioNativeRunsReadLine(RCB* rcb)
{
    rioCodecState* c = rcb->inCodec;
    if (!c || !rcb->sline)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (c->endOfPicture || rcb->linesRead >= rcb->rows)
        return rioSetStatus(rcb, RIO_EOP);
    const int columns = rcb->columns;
    rioRunRow row(rcb->sline, columns);
    int64_t previousLast = -2;
    bool bad = false;
    for (;;) {
        uint8_t p[4];
        if (!rioTakeBytes(rcb->inStream, p, 4)) {
            row.finish();
            if (bad)
                warn(rcb, RIO_EDATA);
            return rioSetStatus(rcb, RIO_EIO);
        }
        const uint32_t w1 = rioGetBE16(p), w2 = rioGetBE16(p + 2);
        const int64_t last = w1 & fieldMask, length = w2 & fieldMask;
        if (length > 0) {
            const int64_t start = last - length + 1;
            if (last >= columns || start < 0) {
                bad = true;
                warn(rcb, RIO_ECOLUMNS);
            }
            if (start <= previousLast + 1)
                bad = true;
            row.add(start, last + 1);
            previousLast = last;
        }
        if (w2 & endFlag) {
            row.finish();
            if (bad)
                warn(rcb, RIO_EDATA);
            if (w1 & endFlag)
                c->endOfPicture = 1;
            return 0;
        }
    }
}

namespace {

// Kinds of the elements of a row being written, and what each pair of
// (kind before, kind now) does.
enum RunKind { ROW_START = 0, RUN_INSIDE = 1, RUN_AT_LAST_COLUMN = 2, ROW_END = 3 };
enum RunAction : uint8_t { FLUSH = 1, WRITE = 2, HOLD = 4, HOLD_EMPTY = 8, DONE = 16, FAIL = 32 };

constexpr uint8_t rioRunPairActions[3][4] = {
    {0, FLUSH | WRITE, FLUSH | HOLD, FLUSH | HOLD_EMPTY | DONE},
    {0, WRITE, HOLD, HOLD_EMPTY | DONE},
    {0, FAIL, FAIL, DONE},
};

bool flushPending(RCB* rcb, rioCodecState* c)
{
    if (!c->pendingValid)
        return true;
    c->pendingValid = 0;
    return putPair(rcb, c->pendingPair[0], c->pendingPair[1]);
}

void holdPair(rioCodecState* c, uint32_t column, uint32_t length)
{
    c->pendingPair[0] = static_cast<uint16_t>(column);
    c->pendingPair[1] = static_cast<uint16_t>(length | endFlag);
    c->pendingValid = 1;
}

} // namespace

int rioNativeRunsWriteLine(RCB* rcb)
{
    rioCodecState* c = rcb->outCodec;
    if (!c || !rcb->sline)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (rcb->linesWritten >= rcb->rows) {
        warn(rcb, RIO_EROWS);
        return 0;
    }
    const int columns = rcb->columns;
    int previousKind = ROW_START;
    int64_t previousLast = -2;
    for (const int32_t* s = rcb->sline;; s += 2) {
        const int64_t start = s[0];
        int64_t last = int64_t{s[1]} - 1;
        int kind;
        if (start == -1) {
            kind = ROW_END;
        } else if (last == columns - 1) {
            kind = RUN_AT_LAST_COLUMN;
        } else if (last < columns - 1) {
            kind = RUN_INSIDE;
        } else {
            if (start > last || start <= previousLast + 1) {
                warn(rcb, RIO_EDATA);
                continue;
            }
            warn(rcb, RIO_ECOLUMNS);
            if (start < columns) {
                last = columns - 1;
                kind = RUN_AT_LAST_COLUMN;
            } else {
                kind = ROW_END;
            }
        }
        previousLast = last;
        const uint8_t actions = rioRunPairActions[previousKind][kind];
        const uint32_t column = static_cast<uint32_t>(last) & fieldMask;
        const uint32_t length = static_cast<uint32_t>(last - start + 1) & fieldMask;
        if (actions & FAIL)
            return rioSetStatus(rcb, RIO_EINTERNAL);
        if ((actions & FLUSH) && !flushPending(rcb, c))
            return rioSetStatus(rcb, RIO_EIO);
        if ((actions & WRITE) && !putPair(rcb, column, length))
            return rioSetStatus(rcb, RIO_EIO);
        if (actions & HOLD)
            holdPair(c, column, length);
        if (actions & HOLD_EMPTY)
            holdPair(c, emptyPairColumn(rcb), 0);
        if (actions & DONE)
            return 0;
        previousKind = kind;
    }
}

int rioNativeRunsTrailer(RCB* rcb)
{
    rioCodecState* c = rcb->outCodec;
    if (!c)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (!rcb->headerWritten) {
        rcb->headerWritten = 1;
        if (int code = rioNativeWriteHeader(rcb))
            return code;
    }
    const int written = rcb->linesWritten, rows = rcb->rows;
    if (written > rows)
        warn(rcb, RIO_EROWS);
    if (written < rows) {
        // The rows never written are empty; the last of them ends the picture.
        if (!flushPending(rcb, c))
            return rioSetStatus(rcb, RIO_EIO);
        for (int y = written; y < rows; ++y) {
            const uint32_t column = emptyPairColumn(rcb) | (y == rows - 1 ? endFlag : 0);
            if (!putPair(rcb, column, endFlag))
                return rioSetStatus(rcb, RIO_EIO);
        }
        rcb->linesWritten = rows;
        return 0;
    }
    if (c->pendingValid) {
        c->pendingValid = 0;
        if (!putPair(rcb, c->pendingPair[0] | endFlag, c->pendingPair[1]))
            return rioSetStatus(rcb, RIO_EIO);
        return 0;
    }
    if (!putPair(rcb, emptyPairColumn(rcb) | endFlag, endFlag))
        return rioSetStatus(rcb, RIO_EIO);
    ++rcb->linesWritten;
    return 0;
}

int rioNativeRunsClose(RCB* rcb)
{
    const bool readMismatch =
        rcb->reading && rcb->inFormat == RIO_NATIVE_C0 && rcb->rows != rcb->linesRead;
    const bool writeMismatch =
        rcb->writing && rcb->outFormat == RIO_NATIVE_C0 && rcb->rows != rcb->linesWritten;
    if (readMismatch || writeMismatch)
        warn(rcb, RIO_EROWS);
    return 0;
}

// Coded rows ---------------------------------------------------------------------

int rioNativeG3ReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, rioG3ReadLine);
}

int rioNativeG4ReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, rioG4ReadLine);
}

int rioNativeG3WriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, rioG3WriteLine);
}

int rioNativeG4WriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, rioG4WriteLine);
}

int rioNativeG3Trailer(RCB* rcb)
{
    const int padded = rioPadDeclaredRows(rcb, rioNativeWriteHeaderG3, rioG3WriteLine);
    const int ended = rioG3WriteTrailer(rcb);
    return padded != 0 ? padded : ended;
}

int rioNativeG4Trailer(RCB* rcb)
{
    const int padded = rioPadDeclaredRows(rcb, rioNativeWriteHeader, rioG4WriteLine);
    const int ended = rioG4WriteTrailer(rcb);
    return padded != 0 ? padded : ended;
}
