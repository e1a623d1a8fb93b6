// Raster stream (see rio_stream.h for the function index).
//
// Read mode: `position` is the file offset just after the buffer's last
// valid byte, so the buffer covers [position - (end - buffer), position).
// Write mode: `position` is the offset of the buffer's first byte.
// Split streams keep one area carved into `windowCount` windows; the stream's
// own buffer/cursor/end/position always describe the current window, and
// rioSelectWindow saves them back into its record.
#include "raster/io/rio_stream.h"

#include <cstring>

#include "platform/file.h"
#include "raster/picture/toolbox_memory.h"

static constexpr uint8_t reverseByte(unsigned b)
{
    unsigned r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= 0x80u >> i;
    return static_cast<uint8_t>(r);
}

static constexpr struct ReverseTable {
    uint8_t v[256];
    constexpr ReverseTable() : v{}
    {
        for (unsigned i = 0; i < 256; ++i)
            v[i] = reverseByte(i);
    }
} reverseTable;

const uint8_t rioBitReverseTable[256] = {
#define R(i) reverseTable.v[i]
#define R4(i) R(i), R(i + 1), R(i + 2), R(i + 3)
#define R16(i) R4(i), R4(i + 4), R4(i + 8), R4(i + 12)
#define R64(i) R16(i), R16(i + 16), R16(i + 32), R16(i + 48)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R16
#undef R4
#undef R
};

static size_t writeToFile(const void* data, size_t size, size_t count, void* context)
{
    return fwrite(data, size, count, static_cast<FILE*>(context));
}

rioStream* rioOpenStream(FILE* file, const char* mode)
{
    auto* s = static_cast<rioStream*>(ToolboxCalloc(1, sizeof(rioStream)));
    if (!s)
        return nullptr;
    s->buffer = static_cast<uint8_t*>(ToolboxAlloc(RIO_STREAM_BUFFER));
    if (!s->buffer) {
        ToolboxFree(s);
        return nullptr;
    }
    s->file = file;
    s->bufferSize = RIO_STREAM_BUFFER;
    s->reverseAll = 1;
    s->ok = 1;
    s->readSize = RIO_STREAM_BUFFER;
    if (mode && mode[0] == 'r') {
        s->mode = 0;
        s->cursor = s->end = s->buffer + RIO_STREAM_BUFFER;
    } else {
        s->mode = 1;
        s->cursor = s->buffer;
        s->end = s->buffer + RIO_STREAM_BUFFER;
        s->writeFunction = writeToFile;
        s->writeContext = file;
    }
    return s;
}

static void freeStreamBuffers(rioStream* s)
{
    // A split stream's buffer points into the windows' common area, which
    // starts at window 0.
    uint8_t* area = s->windowCount ? s->windows[0].start : s->buffer;
    ToolboxFree(area);
    if (s->windows)
        ToolboxFree(s->windows);
}

int rioCloseStream(rioStream* s)
{
    if (!s)
        return 0;
    if (s->mode == 0) {
        if (s->spooling && s->spoolFile)
            fclose(s->spoolFile);
    } else {
        (void)rioFlushStream(s); // a failure stays in s->ok
        if (s->spooling && s->spoolFile) {
            rewind(s->spoolFile);
            for (;;) {
                size_t n = fread(s->buffer, 1, RIO_STREAM_BUFFER, s->spoolFile);
                if (n == 0)
                    break;
                if (s->writeFunction(s->buffer, 1, n, s->writeContext) != n)
                    s->ok = 0;
            }
            fclose(s->spoolFile);
        }
    }
    int ok = s->ok;
    freeStreamBuffers(s);
    ToolboxFree(s);
    return ok;
}

int rioFillStream(rioStream* s)
{
    if (s->mode != 0)
        return 0;
    if (s->position != s->lastReadEnd) {
        // Another window or a seek moved the file; reposition before reading.
        FILE* f = s->spooling ? s->spoolFile : s->file;
        if (!s->seekable || fseek(f, s->position, SEEK_SET) != 0)
            return 0;
    }
    FILE* f = s->spooling ? s->spoolFile : s->file;
    const int ask = s->readSize < s->bufferSize ? s->readSize : s->bufferSize;
    size_t n = fread(s->buffer, 1, static_cast<size_t>(ask), f);
    s->readSize = ask < s->bufferSize / 2 ? 2 * ask : s->bufferSize;
    s->cursor = s->buffer;
    s->end = s->buffer + n;
    s->position += static_cast<int32_t>(n);
    s->lastReadEnd = s->position;
    return static_cast<int>(n);
}

int rioFlushStream(rioStream* s)
{
    if (s->mode != 1)
        return 0;
    size_t count = static_cast<size_t>(s->cursor - s->buffer);
    size_t n = 0;
    if (count) {
        if (s->spooling) {
            n = fwrite(s->buffer, 1, count, s->spoolFile);
        } else {
            n = s->writeFunction(s->buffer, 1, count, s->writeContext);
            s->written = 1;
        }
        if (n != count)
            s->ok = 0;
    }
    s->cursor = s->buffer;
    s->position += static_cast<int32_t>(n);
    return static_cast<int>(n);
}

int rioReadStream(void* destination, int count, rioStream* s)
{
    auto* out = static_cast<uint8_t*>(destination);
    int done = 0;
    while (done < count) {
        if (s->cursor >= s->end && rioFillStream(s) == 0)
            break;
        int take = static_cast<int>(s->end - s->cursor);
        if (take > count - done)
            take = count - done;
        memcpy(out + done, s->cursor, static_cast<size_t>(take));
        s->cursor += take;
        done += take;
    }
    return done;
}

int rioWriteStream(const void* source, int count, rioStream* s)
{
    auto* in = static_cast<const uint8_t*>(source);
    int done = 0;
    while (done < count) {
        if (s->cursor >= s->end) {
            if (rioFlushStream(s) == 0)
                break;
        }
        int take = static_cast<int>(s->end - s->cursor);
        if (take > count - done)
            take = count - done;
        memcpy(s->cursor, in + done, static_cast<size_t>(take));
        s->cursor += take;
        done += take;
    }
    return done;
}

int rioMakeStreamSeekable(rioStream* s)
{
    if (s->seekable)
        return 0;
    if (isTerminal(s->file))
        return 1;
    if (fseek(s->file, 0, SEEK_CUR) == 0) {
        s->seekable = 1;
        return 0;
    }
    if (s->mode == 0) {
        // Only what still sits in the buffer can be saved: the buffer must
        // start at offset 0 of the input.
        int32_t bufferStart = s->position - static_cast<int32_t>(s->end - s->buffer);
        if (bufferStart != 0 || s->windowCount)
            return 2;
    } else if (s->position != 0) {
        return 2;
    }
    FileHandle spool = openTemporaryFile();
    if (!spool)
        return 3;
    if (s->mode == 1) {
        s->spoolFile = spool.release(); // closed by rioCloseStream
        s->spooling = 1;
        s->seekable = 1;
        return 0;
    }
    size_t held = static_cast<size_t>(s->end - s->buffer);
    size_t cursorOffset = static_cast<size_t>(s->cursor - s->buffer);
    bool failed = held && fwrite(s->buffer, 1, held, spool.get()) != held;
    // The buffer still holds the start of the input, so the rest is copied
    // through a block of its own.
    uint8_t* block = failed ? nullptr : static_cast<uint8_t*>(ToolboxAlloc(RIO_STREAM_BUFFER));
    if (!failed && !block)
        failed = true;
    while (!failed) {
        size_t n = fread(block, 1, RIO_STREAM_BUFFER, s->file);
        if (n == 0)
            break;
        if (fwrite(block, 1, n, spool.get()) != n)
            failed = true;
    }
    if (block)
        ToolboxFree(block);
    if (!failed) {
        rewind(spool.get());
        size_t n = fread(s->buffer, 1, static_cast<size_t>(s->bufferSize), spool.get());
        // A pipe may deliver short reads, so the block read back may hold
        // more than the buffer did; less means the spool lost data.
        if (n < held)
            failed = true;
        if (!failed) {
            s->end = s->buffer + n;
            s->cursor = s->buffer + (cursorOffset < n ? cursorOffset : n);
            s->position = static_cast<int32_t>(n);
            s->lastReadEnd = s->position;
        }
    }
    if (failed)
        return 4;
    s->spoolFile = spool.release(); // closed by rioCloseStream
    s->spooling = 1;
    s->seekable = 1;
    return 0;
}

int rioSeekStream(rioStream* s, int32_t offset)
{
    if (!s->seekable)
        return 5;
    if (s->mode == 0) {
        int32_t start = s->position - static_cast<int32_t>(s->end - s->buffer);
        if (offset >= start && offset < s->position) {
            s->cursor = s->buffer + (offset - start);
            return 0;
        }
        if (offset < 0)
            return 6;
        FILE* f = s->spooling ? s->spoolFile : s->file;
        if (s->windowCount == 0 && s->end > s->buffer && offset < start &&
            offset >= start - s->bufferSize) {
            // Just before the buffered bytes: read the bytes before them.
            const int behind =
                s->behindSize < RIO_STREAM_FIRST_READ ? RIO_STREAM_FIRST_READ : s->behindSize;
            int32_t from = start - behind < offset ? start - behind : offset;
            if (from < 0)
                from = 0;
            if (fseek(f, from, SEEK_SET) != 0)
                return 6;
            const size_t n = fread(s->buffer, 1, static_cast<size_t>(start - from), f);
            s->end = s->buffer + n;
            s->position = from + static_cast<int32_t>(n);
            s->lastReadEnd = s->position;
            s->cursor =
                offset - from < static_cast<int32_t>(n) ? s->buffer + (offset - from) : s->end;
            s->readSize = RIO_STREAM_FIRST_READ;
            s->behindSize = behind < s->bufferSize / 2 ? 2 * behind : s->bufferSize;
            return 0;
        }
        s->behindSize = 0;
        if (fseek(f, offset, SEEK_SET) != 0)
            return 6;
        s->position = offset;
        s->lastReadEnd = offset;
        s->cursor = s->end = s->buffer; // empty: no stale range for the next seek
        s->readSize = RIO_STREAM_FIRST_READ;
        return 0;
    }
    s->ok = 1;
    int count = static_cast<int>(s->cursor - s->buffer);
    if (rioFlushStream(s) != count)
        return 7;
    if (offset < 0)
        return 6;
    FILE* f = s->spooling ? s->spoolFile : s->file;
    if (fseek(f, offset, SEEK_SET) != 0)
        return 6;
    s->position = offset;
    return 0;
}

int32_t rioTellStream(const rioStream* s)
{
    if (s->mode == 0)
        return s->position - static_cast<int32_t>(s->end - s->cursor);
    return s->position + static_cast<int32_t>(s->cursor - s->buffer);
}

void rioDrainStream(rioStream* s)
{
    s->cursor = s->end;
    while (rioFillStream(s) > 0)
        s->cursor = s->end;
}

int rioCopyStream(rioStream* source, rioStream* destination, int count)
{
    if (count == 0)
        return 0;
    int left = count;
    for (;;) {
        if (source->cursor >= source->end && rioFillStream(source) == 0)
            return -1;
        int take = static_cast<int>(source->end - source->cursor);
        if (count > 0 && take > left)
            take = left;
        int put = rioWriteStream(source->cursor, take, destination);
        source->cursor += put;
        if (put != take)
            return 4;
        if (count > 0) {
            left -= take;
            if (left == 0)
                return 0;
        }
    }
}

int rioSplitStream(rioStream* s, int count, int minSize)
{
    if (s->windowCount || count < 1)
        return 0;
    int size = s->bufferSize / count;
    uint8_t* area = s->buffer;
    if (size < minSize) {
        size = (minSize + 3) & ~3;
        area = static_cast<uint8_t*>(
            ToolboxAlloc(static_cast<uint64_t>(count) * static_cast<uint64_t>(size)));
        if (!area)
            return 0;
    }
    auto* windows =
        static_cast<rioWindow*>(ToolboxCalloc(static_cast<uint64_t>(count), sizeof(rioWindow)));
    if (!windows) {
        if (area != s->buffer)
            ToolboxFree(area);
        return 0;
    }
    if (area != s->buffer)
        ToolboxFree(s->buffer);
    for (int i = 0; i < count; ++i) {
        windows[i].start = area + static_cast<size_t>(i) * static_cast<size_t>(size);
        windows[i].cursor = windows[i].end = windows[i].start + size;
        windows[i].position = 0;
        windows[i].readSize = RIO_STREAM_FIRST_READ;
    }
    s->windows = windows;
    s->windowCount = count;
    s->bufferSize = size;
    s->window = 0;
    s->buffer = windows[0].start;
    s->cursor = s->end = windows[0].end;
    s->position = 0;
    s->readSize = RIO_STREAM_FIRST_READ;
    return 1;
}

int rioSetWindowOffset(rioStream* s, int index, int32_t offset)
{
    if (index < 0 || index >= s->windowCount)
        return 0;
    rioWindow& w = s->windows[index];
    const bool current = index == s->window;
    // The current window's live state is the stream's own.
    uint8_t*& cursor = current ? s->cursor : w.cursor;
    uint8_t*& end = current ? s->end : w.end;
    int32_t& position = current ? s->position : w.position;
    int& readSize = current ? s->readSize : w.readSize;
    const int32_t start = position - static_cast<int32_t>(end - w.start);
    if (offset >= start && offset < position) { // already buffered: no I/O
        cursor = w.start + (offset - start);
        return 1;
    }
    position = offset;
    cursor = end = w.start; // empty
    readSize = RIO_STREAM_FIRST_READ;
    return 1;
}

int rioSelectWindow(rioStream* s, int index)
{
    if (index < 0 || index >= s->windowCount)
        return 0;
    rioWindow& current = s->windows[s->window];
    current.cursor = s->cursor;
    current.end = s->end;
    current.position = s->position;
    current.readSize = s->readSize;
    rioWindow& w = s->windows[index];
    s->buffer = w.start;
    s->cursor = w.cursor;
    s->end = w.end;
    s->position = w.position;
    s->readSize = w.readSize;
    s->window = index;
    return 1;
}

rioStream* rioSetBitReverseLimit(rioStream* s, int count)
{
    s->reverseAll = 0;
    s->reverseLimit = count;
    return s;
}

rioStream* rioSetBitReverseAll(rioStream* s)
{
    s->reverseAll = 1;
    return s;
}

void rioReverseStreamBits(rioStream* s)
{
    for (uint8_t* p = s->cursor; p < s->end; ++p) {
        if (!s->reverseAll) {
            if (s->reverseLimit <= 0)
                break;
            --s->reverseLimit;
        }
        *p = rioBitReverseTable[*p];
    }
}

int rioSetWriteFunction(rioStream* s, rioWriteFunction function, void* context)
{
    if (s->mode != 1 || s->written)
        return 0;
    s->writeFunction = function;
    s->writeContext = context;
    return 1;
}

int64_t rioStreamFileSize(rioStream* stream)
{
    FILE* f = stream->spooling ? stream->spoolFile : stream->file;
    const long here = ftell(f);
    if (fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long size = ftell(f);
    if (here >= 0)
        fseek(f, here, SEEK_SET);
    return size;
}
