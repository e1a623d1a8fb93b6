// Raster stream: the one buffered byte stream every raster file passes
// through.
//
//   rioOpenStream, rioCloseStream        wrap the caller's FILE (never closed here)
//   rioReadStream, rioWriteStream        buffered block transfer
//   rioFillStream, rioFlushStream        one buffer of I/O
//   rioMakeStreamSeekable                spools a pipe through a temporary file
//   rioSeekStream, rioTellStream         absolute positions (32-bit)
//   rioStreamFileSize                    size of the file under the stream
//   rioDrainStream, rioCopyStream        discard or copy the rest of the input
//   rioSplitStream, rioSetWindowOffset,
//   rioSelectWindow                      independent read windows over one file
//   rioSetBitReverseLimit, rioSetBitReverseAll,
//   rioReverseStreamBits                 in-place bit reversal of buffered bytes
//   rioSetWriteFunction                  send output somewhere other than the FILE
//
// Byte-wise readers take bytes straight from `cursor`..`end` and call
// rioFillStream themselves. A seek inside the buffered range costs no I/O,
// which lets the TIFF reader hop between directory values cheaply; so does
// setting a window to an offset its buffer holds. Records and buffers live
// in the toolbox heap, so a stream lives within one raster command. Spool
// files are the platform's temporary files: unnamed, removed by the system
// even if the program dies.
//
// Reading after a jump: the first refill after a seek (or after a window
// is set to a new offset) reads RIO_STREAM_FIRST_READ bytes and each
// further refill twice as many as the last, up to the buffer. A piece of n
// bytes reached by a jump so costs at most about 2n + 64 bytes of reading,
// however small the pieces and however they lie in the file, rather than a
// buffer each (200,000 one-row strips stored back to front would otherwise
// read 3 GB). A jump to just before the buffered bytes reads the bytes
// before them instead, behindSize of them (at least up to the target),
// doubling while such jumps follow one another: pieces stored back to
// front are then read a buffer at a time, each byte once, instead of a
// seek and a read each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

using rioWriteFunction = size_t (*)(const void* data, size_t size, size_t count, void* context);

struct rioWindow {
    int32_t position;
    uint8_t* start;
    uint8_t* cursor;
    uint8_t* end;
    int readSize;
};

struct rioStream {
    uint8_t* buffer;
    uint8_t* cursor;
    uint8_t* end;
    FILE* file;
    int mode; // 0 read, 1 write
    int reverseAll;
    int reverseLimit;
    int ok;
    int seekable;
    int spooling;
    int32_t position;
    FILE* spoolFile;
    rioWriteFunction writeFunction;
    void* writeContext;
    int written;
    int window;
    int windowCount;
    int bufferSize;
    rioWindow* windows;
    int32_t lastReadEnd;
    int readSize;   // bytes the next refill asks for (at most bufferSize)
    int behindSize; // bytes a jump just before the buffer reads before it
};

enum { RIO_STREAM_BUFFER = 0x4000, RIO_STREAM_FIRST_READ = 64 };

[[nodiscard]] rioStream* rioOpenStream(FILE* file, const char* mode);
[[nodiscard]] int rioCloseStream(rioStream* stream);
[[nodiscard]] int rioReadStream(void* destination, int count, rioStream* stream);
[[nodiscard]] int rioWriteStream(const void* source, int count, rioStream* stream);
[[nodiscard]] int rioFillStream(rioStream* stream);
[[nodiscard]] int rioFlushStream(rioStream* stream);

[[nodiscard]] int rioMakeStreamSeekable(rioStream* stream);
[[nodiscard]] int rioSeekStream(rioStream* stream, int32_t offset);
int32_t rioTellStream(const rioStream* stream);
// Size of the file under the stream (its spool file once spooled); -1 when
// it cannot be told. The stream's own position is kept.
int64_t rioStreamFileSize(rioStream* stream);
void rioDrainStream(rioStream* stream);
[[nodiscard]] int rioCopyStream(rioStream* source, rioStream* destination, int count);

[[nodiscard]] int rioSplitStream(rioStream* stream, int count, int minSize);
int rioSetWindowOffset(rioStream* stream, int index, int32_t offset);
int rioSelectWindow(rioStream* stream, int index);

rioStream* rioSetBitReverseLimit(rioStream* stream, int count);
rioStream* rioSetBitReverseAll(rioStream* stream);
void rioReverseStreamBits(rioStream* stream);
int rioSetWriteFunction(rioStream* stream, rioWriteFunction function, void* context);

// 256-entry table: a byte with its bit order reversed.
extern const uint8_t rioBitReverseTable[256];
