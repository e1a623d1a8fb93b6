// Small pieces shared by the format drivers that read and write one stream
// with a header of their own (native, run-record, run-length, DI, CALS,
// PCX-style, fixed-page and CSI-block formats).
//
//   RIO_FILE_MAX_COLUMNS        widest row a header may ask line buffers for
//   rioGetBE16/32, rioGetLE16/32, rioPutBE16/32, rioPutLE16/32
//   rioTakeBytes, rioPutBytes   whole-or-nothing stream transfers
//   rioReadHeaderBytes          header bytes, format detection's first
//   rioRunRow                   a row assembled from a file's runs, bounded
//   rioReadDeclaredRow          stops a row reader at the declared rows
//   rioWriteDeclaredRow         drops rows written beyond the declared rows
//   rioPadDeclaredRows          codes the declared rows never written, white
//                               (warning -15), after the header
//   rioByteRowToSline           one row of packed bytes (first pixel in bit 7)
//   rioSpareEntry               a spare slot: -16, not recorded as the status
//   rioDriverState              a driver's state in its slot of the RCB
//
// Files are outside input. A header's width becomes the size of the line
// buffers (4 bytes per column, and the codec's change lists 16 more), so no
// header may ask for more than RIO_FILE_MAX_COLUMNS; the row readers store
// runs through rioRunRow, which cannot hold more runs than a line buffer
// has room for, however many a row claims.
#pragma once

#include <cstdint>
#include <cstring>

#include "raster/io/rio.h"

// The state a driver keeps in the RCB's driverState[slot], so that nothing
// outlives a transfer; the driver frees it at close.
template <class State>
State*& rioDriverState(RCB* rcb, int slot)
{
    return reinterpret_cast<State*&>(rcb->driverState[slot]);
}

// As wide as the TIFF driver takes: line buffers of 2 MB, codec lists of
// 8 MB. A B0 sheet at 1200 dpi is 68,787 pixels on its long side.
enum { RIO_FILE_MAX_COLUMNS = 524280 };

inline uint32_t rioGetBE16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}
inline uint32_t rioGetBE32(const uint8_t* p)
{
    return rioGetBE16(p) << 16 | rioGetBE16(p + 2);
}
inline uint32_t rioGetLE16(const uint8_t* p)
{
    return uint32_t(p[1]) << 8 | p[0];
}
inline uint32_t rioGetLE32(const uint8_t* p)
{
    return rioGetLE16(p + 2) << 16 | rioGetLE16(p);
}

inline void rioPutBE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void rioPutBE32(uint8_t* p, uint32_t v)
{
    rioPutBE16(p, v >> 16);
    rioPutBE16(p + 2, v);
}
inline void rioPutLE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void rioPutLE32(uint8_t* p, uint32_t v)
{
    rioPutLE16(p, v);
    rioPutLE16(p + 2, v >> 16);
}

// Reads n bytes; false when the input ends first. Small reads come straight
// from the buffer.
inline bool rioTakeBytes(rioStream* s, uint8_t* to, int n)
{
    if (s->end - s->cursor >= n) {
        memcpy(to, s->cursor, static_cast<size_t>(n));
        s->cursor += n;
        return true;
    }
    return rioReadStream(to, n, s) == n;
}

// Writes n bytes; false when the stream took fewer.
inline bool rioPutBytes(rioStream* s, const uint8_t* from, int n)
{
    if (s->end - s->cursor >= n) {
        memcpy(s->cursor, from, static_cast<size_t>(n));
        s->cursor += n;
        return true;
    }
    return rioWriteStream(from, n, s) == n;
}

// Reads the next n bytes of a header into `to`: the bytes that format
// detection kept come first (and are released once used), then the stream.
// Returns the number of bytes read.
int rioReadHeaderBytes(RCB* rcb, uint8_t* to, int n);

// A row assembled in place in the RCB's line buffer from runs as a file
// gives them, fitted to 0..limit as rioClipSline would fit the whole row
// afterwards: a run is cut at 0 and at the limit, an empty one dropped, one
// that starts at or before the end of the run kept before it joins that
// run, and once a run starts at or beyond the limit nothing more is kept.
// What is kept is ascending with a white pixel between runs, so a row holds
// at most (limit + 1) / 2 runs, whatever the file claims: within a line
// buffer of `limit` columns.
struct rioRunRow {
    int32_t* sline;
    int32_t* out;
    int64_t limit;
    bool stopped = false;

    rioRunRow(int32_t* line, int columns) : sline(line), out(line), limit(columns) {}

    void add(int64_t start, int64_t end)
    {
        if (stopped)
            return;
        if (start >= limit) {
            stopped = true;
            return;
        }
        if (end > limit)
            end = limit;
        if (start < 0)
            start = 0;
        if (end <= start)
            return;
        if (out > sline && start <= out[-1]) {
            if (end > out[-1])
                out[-1] = static_cast<int32_t>(end);
            return;
        }
        out[0] = static_cast<int32_t>(start);
        out[1] = static_cast<int32_t>(end);
        out += 2;
    }
    void finish() { out[0] = out[1] = -1; }
    // For runs added right to left in mirrored columns (limit - 1 - x):
    // turns the row back into ascending picture columns.
    void finishMirrored()
    {
        int32_t* a = sline;
        int32_t* b = out - 2;
        for (; a < b; a += 2, b -= 2) {
            int32_t s = a[0], e = a[1];
            a[0] = static_cast<int32_t>(limit - b[1]);
            a[1] = static_cast<int32_t>(limit - b[0]);
            b[0] = static_cast<int32_t>(limit - e);
            b[1] = static_cast<int32_t>(limit - s);
        }
        if (a == b) {
            int32_t s = a[0];
            a[0] = static_cast<int32_t>(limit - a[1]);
            a[1] = static_cast<int32_t>(limit - s);
        }
        finish();
    }
};

// Row step of a coded format: once the rows that the header declares are
// read, the picture is over (status -1), whatever else the file holds.
int rioReadDeclaredRow(RCB* rcb, rioDriverEntry readLine);
// Write step of a coded format: a row beyond the declared rows is dropped
// with warning -15, so that the file holds what its header says.
int rioWriteDeclaredRow(RCB* rcb, rioDriverEntry writeLine);
// Trailer help of a coded format: writes the header when no row came, and
// codes every declared row that was not written as a white row. 0 or the
// first failure.
int rioPadDeclaredRows(RCB* rcb, rioDriverEntry writeHeader, rioDriverEntry writeLine);

// Pixels 0 .. columns - 1 of `words` (a bitmap string: bytes in file order,
// first pixel in the top bit, 1 = black) as an sline.
void rioByteRowToSline(const uint32_t* words, int columns, int32_t* sline);

int rioSpareEntry(RCB* rcb);
