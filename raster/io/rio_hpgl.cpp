// HP-GL/2 family of device streams (formats 8, 19, 21 and 29).
//
//   rioPclRasterOpen ... WriteTrailer   formats 8 and 19: PCL raster rows
//   rioPackBitsOpen ... WriteTrailer    format 21: PackBits rows
//   rioStrokeOpen ... WriteTrailer      format 29: pen strokes
//   rioCodePclRow, rioCodePackBitsRow, rioEncodePeNumber   the row coders
//
// PCL method 1 codes stretches of equal bytes as (count - 1, byte), at most
// 255 bytes a pair. White and black stretches run as far as they go; a
// byte that is part white and part black is a pair of its own even when
// its neighbour has the same value, as the run walk of the format sends
// it. White bytes after the last black pixel are not sent.
//
// The stroke stream plots the row index as x and the column as y, in
// pixels. Its pen position (the last row with runs and the column where the
// last stroke ended) belongs to the transfer, not to the library.
#include "raster/io/rio_hpgl.h"

#include "platform/c_numbers.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

struct PclRasterBlock {
    uint8_t* rowBuffer; // coded row: 2 x the packed row, the worst case
    uint8_t* rowEnd;
    uint32_t* rowBits;
    int rowWords;
    int rowBytes;
};

struct StrokeState {
    long lastRow;
    long lastColumn;
};

int writeTexts(RCB* rcb, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        if (int code = rioDeviceWriteText(rcb, t))
            return code;
    return 0;
}

long plotUnits(int pixels, double dpi)
{
    return static_cast<long>((pixels - 1.0) * 1016.0 / rioDeviceDPI(dpi));
}

} // namespace

size_t rioCodePclRow(const uint8_t* row, size_t n, uint8_t* to)
{
    while (n > 0 && row[n - 1] == 0)
        --n;
    uint8_t* out = to;
    for (size_t i = 0; i < n;) {
        const uint8_t v = row[i];
        size_t len = 1;
        if (v == 0x00 || v == 0xFF)
            while (len < 255 && i + len < n && row[i + len] == v)
                ++len;
        *out++ = static_cast<uint8_t>(len - 1);
        *out++ = v;
        i += len;
    }
    return static_cast<size_t>(out - to);
}

size_t rioCodePackBitsRow(const uint8_t* row, size_t n, uint8_t* to)
{
    uint8_t* out = to;
    size_t litStart = 0, litLen = 0;
    auto flush = [&] {
        while (litLen > 0) {
            const size_t piece = litLen < 128 ? litLen : 128;
            *out++ = static_cast<uint8_t>(piece - 1);
            memcpy(out, row + litStart, piece);
            out += piece;
            litStart += piece;
            litLen -= piece;
        }
    };
    for (size_t j = 0; j < n;) {
        size_t repeat = 1;
        while (repeat < 128 && j + repeat < n && row[j + repeat] == row[j])
            ++repeat;
        if (repeat < 3) {
            if (litLen == 0)
                litStart = j;
            litLen += repeat;
        } else {
            flush();
            *out++ = static_cast<uint8_t>(1 - static_cast<int>(repeat));
            *out++ = row[j];
        }
        j += repeat;
    }
    flush();
    return static_cast<size_t>(out - to);
}

size_t rioEncodePeNumber(long v, char* to)
{
    unsigned long a =
        v >= 0 ? 2ul * static_cast<unsigned long>(v) : 1ul + 2ul * static_cast<unsigned long>(-v);
    size_t n = 0;
    while (a > 31) {
        to[n++] = static_cast<char>(a % 32 + 63);
        a >>= 5;
    }
    to[n++] = static_cast<char>(a + 95);
    return n;
}

// Formats 8 and 19 -----------------------------------------------------------

int rioPclRasterOpen(RCB* rcb)
{
    const int format = rcb->reading && (rcb->inFormat == 8 || rcb->inFormat == 19) ? rcb->inFormat
                                                                                   : rcb->outFormat;
    const size_t bytes = rcb->writing ? (static_cast<size_t>(rcb->columns) + 7) / 8 : 0;
    const size_t words = (bytes + 3) / 4;
    void* row = nullptr;
    if (int code = rioDeviceOpen(rcb, format, sizeof(PclRasterBlock), 4 * words + 2 * bytes, &row))
        return code;
    auto* b = rioDeviceBlock<PclRasterBlock>(rcb);
    if (!b)
        return 0;
    b->rowBits = static_cast<uint32_t*>(row);
    b->rowWords = static_cast<int>(words);
    b->rowBytes = static_cast<int>(bytes);
    b->rowBuffer = reinterpret_cast<uint8_t*>(b->rowBits + words);
    b->rowEnd = b->rowBuffer;
    return 0;
}

int rioPclRasterWriteHeader(RCB* rcb)
{
    if (rcb->outFormat == 8) {
        if (int code = writeTexts(rcb, {"\x1b"
                                        "E",
                                        "\x1b%0B", "BP5,1;"}))
            return code;
        const long w = plotUnits(rcb->columns, rcb->columnDPI);
        const long h = plotUnits(rcb->rows, rcb->rowDPI);
        const bool taller = (rcb->rows - 1.0) / rioDeviceDPI(rcb->rowDPI) >
                            (rcb->columns - 1.0) / rioDeviceDPI(rcb->columnDPI);
        char size[64];
        snprintf(size, sizeof size, "PS%ld,%ld;", taller ? h : w + 1, w);
        if (int code = writeTexts(rcb, {size, "PUPA0,0;", "\x1b%1A", "\x1b&a1N"}))
            return code;
    } else if (int code = rioDeviceWriteText(rcb, "\x1b"
                                                  "E")) {
        return code;
    }
    if (int code = rioDeviceWriteNumber(rcb, "\x1b*r#S", rcb->columns))
        return code;
    if (int code = rioDeviceWriteNumber(rcb, "\x1b*t#R",
                                        static_cast<long>(rioDeviceDPI(rcb->columnDPI) + 0.5)))
        return code;
    if (rcb->outFormat == 8) {
        if (int code = writeTexts(rcb, {"\x1bv0a0b0c1I", "\x1b*b1M", "\x1b*r1A"}))
            return code;
        return 0;
    }
    return rioDeviceWriteText(rcb, "\x1b*b1M");
}

int rioPclRasterWriteLine(RCB* rcb)
{
    auto* b = rioDeviceBlock<PclRasterBlock>(rcb);
    if (!b)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    rioDevicePaintRow(rcb, b->rowBits, b->rowWords, rcb->columns);
    const size_t n = rioCodePclRow(reinterpret_cast<const uint8_t*>(b->rowBits),
                                   static_cast<size_t>(b->rowBytes), b->rowBuffer);
    b->rowEnd = b->rowBuffer + n;
    if (int code = rioDeviceWriteNumber(rcb, "\x1b*b#W", static_cast<long>(n)))
        return code;
    return rioDeviceWrite(rcb, b->rowBuffer, n);
}

static int pclRasterTrailer(RCB* rcb)
{
    if (rcb->outFormat == 8)
        return writeTexts(rcb, {"\x1b*rC", "\x1b%0B", "PG;",
                                "\x1b"
                                "E"});
    return rioDeviceWriteText(rcb, "\x1b"
                                   "E");
}

int rioPclRasterWriteTrailer(RCB* rcb)
{
    return rioDeviceFinish(rcb, rioPclRasterWriteHeader, pclRasterTrailer);
}

// Format 21 -----------------------------------------------------------------

int rioPackBitsOpen(RCB* rcb)
{
    // Reading is refused by readHeader.
    if (!rcb->writing || rcb->outFormat != 21)
        return 0;
    if (rcb->columns > RIO_PACKBITS_MAX_COLUMNS)
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    const size_t bytes = static_cast<size_t>(rcb->columns) / 8 + 1;
    const size_t words = (bytes + 3) / 4;
    void* row = nullptr;
    if (int code = rioDeviceOpen(rcb, 21, sizeof(rioPackBitsState),
                                 4 * words + bytes + bytes / 128 + 1, &row))
        return code;
    auto* s = rioDeviceBlock<rioPackBitsState>(rcb);
    s->rowBits = static_cast<uint32_t*>(row);
    s->rowWords = static_cast<uint16_t>(words);
    s->rowBytes = static_cast<uint16_t>(bytes);
    return 0;
}

int rioPackBitsWriteHeader(RCB* rcb)
{
    uint8_t h[76] = {};
    memcpy(h, "PG;XR", 5);
    h[5] = rioDeviceDPI(rcb->columnDPI) < 400 ? '0' : '1';
    memcpy(h + 6, ";IN;ZN", 6);
    h[12] = 1;
    h[13] = 1;
    for (int i = 0; i < 4; ++i) {
        h[24 + i] = static_cast<uint8_t>(static_cast<uint32_t>(rcb->columns) >> (8 * i));
        h[28 + i] = static_cast<uint8_t>(static_cast<uint32_t>(rcb->rows) >> (8 * i));
    }
    return rioDeviceWrite(rcb, h, sizeof h);
}

static int packBitsRow(RCB* rcb)
{
    auto* s = rioDeviceBlock<rioPackBitsState>(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    rioDevicePaintRow(rcb, s->rowBits, s->rowWords, rcb->columns);
    uint8_t* coded = reinterpret_cast<uint8_t*>(s->rowBits + s->rowWords);
    const size_t n =
        rioCodePackBitsRow(reinterpret_cast<const uint8_t*>(s->rowBits), s->rowBytes, coded);
    return rioDeviceWrite(rcb, coded, n);
}

int rioPackBitsWriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, packBitsRow);
}

int rioPackBitsWriteTrailer(RCB* rcb)
{
    // The header states the rows: the ones never written go out white.
    return rioPadDeclaredRows(rcb, rioPackBitsWriteHeader, packBitsRow);
}

// Format 29 -----------------------------------------------------------------

int rioStrokeOpen(RCB* rcb)
{
    return rioDeviceOpen(rcb, 29, sizeof(StrokeState), 0, nullptr);
}

int rioStrokeWriteHeader(RCB* rcb)
{
    auto* s = rioDeviceBlock<StrokeState>(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    const long lx0 = plotUnits(rcb->columns, rcb->columnDPI);
    long ly = plotUnits(rcb->rows, rcb->rowDPI);
    long r = rcb->rows;
    if (lx0 > ly) {
        ly = lx0;
        r = rcb->columns;
    }
    const long lx = lx0;
    char text[256];
    const int n =
        snprintfC(text, sizeof text - 2,
                  "%c%%-1BBPINPS%ld,%ldNP2IP%ld,%ld,%ld,%ld;SC%ld,%ld,%ld,%ld;PW%1.2fSP1PE7<=", 27,
                  ly, lx, 0L, 0L, ly, lx, 0L, r, 0L, static_cast<long>(rcb->columns),
                  25.4 / rioDeviceDPI(rcb->rowDPI) + 0.005);
    if (n < 0 || n >= static_cast<int>(sizeof text) - 2)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    size_t len = static_cast<size_t>(n);
    len += rioEncodePeNumber(0, text + len);
    len += rioEncodePeNumber(0, text + len);
    s->lastRow = 0;
    s->lastColumn = 0;
    return rioDeviceWrite(rcb, text, len);
}

int rioStrokeWriteLine(RCB* rcb)
{
    auto* s = rioDeviceBlock<StrokeState>(rcb);
    if (!s)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    const long row = rcb->linesWritten;
    rioClipSline(rcb->sline, rcb->columns);
    bool first = true;
    for (const int32_t* run = rcb->sline; run[0] != -1; run += 2) {
        char text[64];
        size_t n = 0;
        text[n++] = '<';
        n += rioEncodePeNumber(first ? row - s->lastRow : 0, text + n);
        n += rioEncodePeNumber(run[0] - s->lastColumn, text + n);
        n += rioEncodePeNumber(0, text + n);
        n += rioEncodePeNumber(static_cast<long>(run[1]) - run[0], text + n);
        if (int code = rioDeviceWrite(rcb, text, n))
            return code;
        s->lastColumn = run[1];
        first = false;
    }
    if (!first)
        s->lastRow = row;
    return 0;
}

static int strokeTrailer(RCB* rcb)
{
    return rioDeviceWriteText(rcb, ";PUSP0PG;");
}

int rioStrokeWriteTrailer(RCB* rcb)
{
    return rioDeviceFinish(rcb, rioStrokeWriteHeader, strokeTrailer);
}
