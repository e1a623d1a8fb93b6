// TIFF reader: strips, tiles and row decoding.
//
//   rioTiffReadLine      next row of the picture into the RCB's sline
//   rioTiffReadRow       next row of the current strip or tile column
//   rioTiffReadByteRow   one uncompressed or PackBits row
//
// Strips are read one after another from their offsets. A row of tiles is
// decoded side by side: every tile column has its own read window of the
// one stream, its own line buffers and its own decoder, and the row is
// assembled from the columns' pieces (rioAppendSline) and clipped to the
// picture width. Each strip or tile restarts the decoder.
//
// PhotometricInterpretation applies to every compression, as in TIFF: with
// BlackIsZero the decoded samples are inverted so that the sline holds the
// black pixels. The CCITT decoder keeps the rows as coded for its own
// reference, so the inversion touches only the rows handed out.
#include <cstring>

#include "raster/io/rio_ccitt.h"
#include "raster/io/rio_tiff.h"
#include "raster/picture/bitmap_string.h"

// Complements an sline within [0, columns).
static void invertSline(int32_t* s, int columns)
{
    int n = 0;
    while (s[n] != -1)
        ++n;
    if (n > 0 && s[0] == 0) {
        memmove(s, s + 1, sizeof(int32_t) * static_cast<size_t>(n - 1));
        --n;
    } else {
        memmove(s + 1, s, sizeof(int32_t) * static_cast<size_t>(n));
        s[0] = 0;
        ++n;
    }
    if (n > 0 && s[n - 1] == columns)
        --n;
    else
        s[n++] = columns;
    if (n == 2 && s[0] == s[1])
        n = 0; // an empty picture row of width 0
    s[n] = -1;
    s[n + 1] = -1;
}

// Reads bytes of the strip, bit-reversed when the file stores its bytes
// least significant bit first (libtiff reverses the coded bytes, so
// PackBits control bytes are reversed too).
static bool readData(RCB* rcb, uint8_t* to, int count)
{
    if (rioReadStream(to, count, rcb->inStream) != count)
        return false;
    if (rcb->tiffIn->fillOrderLsb)
        for (int i = 0; i < count; ++i)
            to[i] = rioBitReverseTable[to[i]];
    return true;
}

int rioTiffReadByteRow(RCB* rcb)
{
    rioTiffState* t = rcb->tiffIn;
    const int bytes = (rcb->columns + 7) / 8;
    auto* row = reinterpret_cast<uint8_t*>(t->rowBits);
    memset(row, 0, static_cast<size_t>(bytes));
    if (t->compression == 1) {
        if (!readData(rcb, row, bytes))
            return rioSetStatus(rcb, RIO_EEOF);
    } else {
        int done = 0;
        while (done < bytes) {
            uint8_t control;
            if (!readData(rcb, &control, 1))
                return rioSetStatus(rcb, RIO_EEOF);
            int n = static_cast<int8_t>(control);
            if (n >= 0) {
                int take = n + 1;
                int keep = take < bytes - done ? take : bytes - done;
                if (!readData(rcb, row + done, keep))
                    return rioSetStatus(rcb, RIO_EEOF);
                for (int i = keep; i < take; ++i) { // a literal run past the row end is cut
                    uint8_t skip;
                    if (!readData(rcb, &skip, 1))
                        return rioSetStatus(rcb, RIO_EEOF);
                }
                done += keep;
            } else if (n != -128) {
                uint8_t value;
                if (!readData(rcb, &value, 1))
                    return rioSetStatus(rcb, RIO_EEOF);
                int take = 1 - n;
                if (take > bytes - done)
                    take = bytes - done;
                memset(row + done, value, static_cast<size_t>(take));
                done += take;
            }
        }
    }
    // A tiled row is inverted once it is assembled.
    if (t->photometric == 1 && t->tileCount == 0)
        for (int i = 0; i < bytes; ++i)
            row[i] = static_cast<uint8_t>(~row[i]);
    // A tile's row goes into the assembled row as runs.
    if (rcb->bitmapRowsWanted && t->tileCount == 0) {
        rcb->rowBitmap = t->rowBits;
        return 0;
    }
    BitmapStringToSline(t->rowBits, rcb->sline, 0, static_cast<uint32_t>(rcb->columns - 1));
    return 0;
}

int rioTiffReadRow(RCB* rcb)
{
    rioTiffState* t = rcb->tiffIn;
    if (rcb->linesRead >= rcb->rows)
        return rioSetStatus(rcb, RIO_EOP);
    if (t->stripRow >= t->rowsPerStrip) {
        t->stripRow = 0;
        if (t->tileCount == 0) {
            if (t->strip >= t->stripCount)
                return rioSetStatus(rcb, RIO_EHEADER);
            int code = rioSeekStream(rcb->inStream, t->stripOffsets[t->strip]);
            if (code != 0)
                return rioSetStatus(rcb, RIO_EIO);
        }
        switch (t->compression) {
        case 1:
        case 32773: break;
        case 2:
        case 3:
        case 4: rioCodecRestartInput(rcb->inCodec); break;
        default: return rioSetStatus(rcb, RIO_EINTERNAL);
        }
        ++t->strip;
    }
    ++t->stripRow;
    switch (t->compression) {
    case 1:
    case 32773: return rioTiffReadByteRow(rcb);
    case 2:
    case 3:
    case 4: {
        int code = t->compression == 4 ? rioG4ReadLine(rcb) : rioG3ReadLine(rcb);
        if (code != 0)
            return code;
        // A tiled row is inverted once it is assembled.
        if (t->photometric == 1 && t->tileCount == 0)
            invertSline(rcb->sline, rcb->columns);
        return 0;
    }
    default: return rioSetStatus(rcb, RIO_ENOTIMPL);
    }
}

static int readTiledLine(RCB* rcb)
{
    rioTiffState* t = rcb->tiffIn;
    rioStream* in = rcb->inStream;
    int32_t* row = rcb->sline;
    int32_t* refSline = rcb->refSline;
    rioCodecState* codec = rcb->inCodec;
    const int columns = rcb->columns;
    const int slineCount = rcb->slineCount;
    const uint64_t slineBytes = rcb->slineBytes;
    row[0] = row[1] = -1;
    int32_t* last = row + 1;

    bool newTileRow = t->stripRow >= t->rowsPerStrip;
    if (newTileRow)
        ++t->tileRow;
    const int strip = t->strip, stripRow = t->stripRow;
    int code = 0;
    rcb->columns = t->tileWidth;
    rcb->slineBytes = t->tileSlineBytes;
    rcb->slineCount = t->tileSlineCount;
    for (int i = 0; i < t->tilesAcross && code == 0; ++i) {
        rioTileColumn& c = t->tileColumns[i];
        int j = t->tileRow * t->tilesAcross + i;
        t->strip = strip;
        t->stripRow = stripRow;
        t->tileBytes = t->tileByteCounts[j];
        if (newTileRow && !rioSetWindowOffset(in, i, t->tileOffsets[j])) {
            code = rioSetStatus(rcb, RIO_EIO);
            break;
        }
        rcb->sline = c.sline;
        rcb->refSline = c.refSline;
        rcb->inCodec = c.codec;
        if (!rioSelectWindow(in, i)) {
            code = rioSetStatus(rcb, RIO_EIO);
            break;
        }
        code = rioTiffReadRow(rcb);
        if (code == 0) {
            last = rioAppendSline(last, c.sline, i * t->tileWidth);
            if (c.refSline) { // the row just decoded is the column's next reference
                c.sline = c.refSline;
                c.refSline = rcb->sline;
            }
        }
    }
    rcb->columns = columns;
    rcb->sline = row;
    rcb->refSline = refSline;
    rcb->inCodec = codec;
    rcb->slineCount = slineCount;
    rcb->slineBytes = slineBytes;
    if (code != 0)
        return code;
    rioClipSline(row, columns);
    if (t->photometric == 1)
        invertSline(row, columns);
    return 0;
}

int rioTiffReadLine(RCB* rcb)
{
    rioTiffState* t = rcb->tiffIn;
    if (!t)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (rcb->linesRead >= rcb->rows) {
        rioSetStatus(rcb, RIO_EOP);
        return RIO_EOP;
    }
    if (t->tileCount == 0)
        return rioTiffReadRow(rcb);
    return readTiledLine(rcb);
}
