// The rio raster file library: one transfer between a raster file and the
// caller, one sline (run list of a row) at a time, through the raster
// control block RCB and the format table.
//
//   rioOpenRasterRead, rioOpenRasterWrite, rioOpenRasterConvert
//   rioReadRasterSline, rioWriteRasterSline, rioNextSline, rioCloseRaster
//   rioAllocRCB, rioFreeRCB
//   rioAllocSline, rioAllocSlines2, rioFreeSlines, rioEmptySline
//   rioClipSline, rioAppendSline
//   accessors rioGet* / rioSet*, rioCopyExtension, rioSetOutputLsbFirst
//   rioDetectFormat, rioStatusText, rioPrintStatus    (rio_format.cpp)
//
// An sline is a list of int32 pairs (first black column, column after the
// run) ascending, ended by (-1, -1). A line buffer puts a (0, 0) guard pair
// before it and holds columns + 5 ints, enough for the worst row.
//
// Status codes: 0 success, negative RIO_* codes; the first error of a
// transfer stays in the RCB. Not re-entrant: a transfer belongs to one
// thread, and every record lives in the toolbox heap of one raster command
// (the extension block alone is malloc'ed, because the caller keeps it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/io/rio_stream.h"

enum rioStatusCode {
    RIO_OK = 0,
    RIO_EOP = -1,
    RIO_EFORMAT = -2,
    RIO_ENOMEM = -3,
    RIO_EPARAM = -4,
    RIO_EMODE = -5,
    RIO_ESTREAM = -7,
    RIO_EIO = -8,
    RIO_ERCB = -9,
    RIO_EEOF = -10,
    RIO_EHEADER = -11,
    RIO_EDATA = -12,
    RIO_EEXTENSION = -13,
    RIO_ECOLUMNS = -14,
    RIO_EROWS = -15,
    RIO_ENOTIMPL = -16,
    RIO_ESUBFILE = -17, // warning only; has no text
    RIO_EINTERNAL = -18,
};

enum { RIO_FORMAT_COUNT = 36, RIO_UNKNOWN_SIZE = 0x7fffffff };

struct rioCodecState;
struct rioTiffState;
struct RCB;

// Page choice of the TIFF reader: called with 0 it returns the page to read
// (1 = first) or 0 to have the pages counted; called with the count n it
// returns a page from 1 to n.
using rioReadCallback = int (*)(int pageCount);
// Page replacement of the TIFF writer: called with 0, it points *path at
// the existing file's name (its own text) and returns the page to replace,
// or returns 0 for a new single-page file.
using rioWriteCallback = int (*)(int zero, char** path);
using rioDriverEntry = int (*)(RCB* rcb);

struct rioFormatDriver {
    rioDriverEntry open;
    rioDriverEntry readHeader;
    rioDriverEntry writeHeader;
    rioDriverEntry begin;
    rioDriverEntry readLine;
    rioDriverEntry writeLine;
    rioDriverEntry spare6;
    rioDriverEntry spare7;
    rioDriverEntry spare8;
    rioDriverEntry writeTrailer;
    rioDriverEntry close;
};

extern const rioFormatDriver rioFormatTable[RIO_FORMAT_COUNT];

struct RCB {
    int status;
    int warning;
    int writing;
    int reading;
    int inFormat;
    int outFormat;
    rioStream* inStream;
    rioStream* outStream;
    int columns;
    int rows;
    int linesRead;
    int linesWritten;
    int slineCount;
    uint64_t slineBytes;
    int32_t* sline;
    int32_t* refSline;
    int headerWritten;
    uint8_t* lookAhead;
    int64_t lookAheadCount;
    rioCodecState* inCodec;
    rioCodecState* outCodec;
    void* driverBlock;
    rioTiffState* tiffIn;
    rioTiffState* tiffOut;
    void* driverState[9];
    char magic[4];
    double columnDPI;
    double rowDPI;
    int nativeCode;
    int nativeParam1;
    int nativeParam2;
    int calsOrient1;
    int calsOrient2;
    uint8_t* extension;
    uint64_t extensionSize;
    char calsSrcDocId[119];
    char calsDstDocId[119];
    char calsTxtFilId[119];
    char calsFigId[122];
    char calsSrcGph[121];
    char calsDocCls[121];
    char calsNotes[122];
    rioReadCallback readCallback;
    rioWriteCallback writeCallback;
    int bitmapRowsWanted;
    const uint32_t* rowBitmap;
};

// Opening and transfer.
[[nodiscard]] RCB* rioOpenRasterRead(rioStream* in, int format, int* status,
                                     rioReadCallback callback);
[[nodiscard]] RCB* rioOpenRasterWrite(rioStream* out, int columns, int rows, int format,
                                      int* status, rioWriteCallback callback);
[[nodiscard]] RCB* rioOpenRasterConvert(rioStream* in, int inFormat, rioStream* out, int outFormat,
                                        int* status);
int32_t* rioReadRasterSline(RCB* rcb);
[[nodiscard]] int rioWriteRasterSline(RCB* rcb);
int rioNextSline(RCB* rcb);
[[nodiscard]] int rioCloseRaster(RCB* rcb);
[[nodiscard]] RCB* rioAllocRCB(int* status);
void rioFreeRCB(RCB* rcb);

// Records the first failure of a transfer; returns the code.
int rioSetStatus(RCB* rcb, int code);

// Line buffers.
[[nodiscard]] int rioAllocSline(RCB* rcb);
int rioAllocSlines2(RCB* rcb);
void rioFreeSlines(RCB* rcb);
int32_t* rioAllocLineBuffer(uint64_t bytes); // guard pair + empty line; sline address or null
void rioFreeLineBuffer(int32_t* sline);
void rioEmptySline(int32_t* sline);
int32_t* rioClipSline(int32_t* sline, int limit);
int32_t* rioAppendSline(int32_t* last, const int32_t* sline, int offset);

// Accessors.
int rioGetStatus(const RCB* rcb);
int rioClearStatus(RCB* rcb);
int rioGetWarning(const RCB* rcb);
int rioGetFormat(const RCB* rcb);
int rioGetColumns(const RCB* rcb);
int rioSetColumns(RCB* rcb, int columns);
int rioGetRows(const RCB* rcb);
int rioSetRows(RCB* rcb, int rows);
int32_t* rioGetSline(const RCB* rcb);
// A caller that paints whole rows may take a plain row as its bitmap and
// spare the reader the run list. Once asked for, a row the driver read as
// bytes (uncompressed or PackBits strips) comes as rioGetRowBitmap: bytes in
// file order, 1 = black, whole words, bits past the columns undefined; its
// sline is not made. Other rows give null and their sline as before.
void rioPreferBitmapRows(RCB* rcb, int wanted);
const uint32_t* rioGetRowBitmap(const RCB* rcb);
double rioGetColumnDPI(const RCB* rcb);
int rioSetColumnDPI(RCB* rcb, double dpi);
double rioGetRowDPI(const RCB* rcb);
int rioSetRowDPI(RCB* rcb, double dpi);
uint8_t* rioGetExtension(const RCB* rcb);
int rioSetExtension(RCB* rcb, uint8_t* extension);
uint64_t rioGetExtensionSize(const RCB* rcb);
int rioSetExtensionSize(RCB* rcb, uint64_t size);
[[nodiscard]] int rioCopyExtension(RCB* rcb, uint64_t size, const void* data);
const char* rioGetMagic(const RCB* rcb);
int rioSetMagic(RCB* rcb, const char* magic);
int rioGetNativeCode(const RCB* rcb);
int rioSetNativeCode(RCB* rcb, int value);
int rioGetNativeParam1(const RCB* rcb);
int rioSetNativeParam1(RCB* rcb, int value);
int rioGetNativeParam2(const RCB* rcb);
int rioSetNativeParam2(RCB* rcb, int value);
int rioGetCalsOrient1(const RCB* rcb);
int rioSetCalsOrient1(RCB* rcb, int value);
int rioGetCalsOrient2(const RCB* rcb);
int rioSetCalsOrient2(RCB* rcb, int value);
const char* rioGetCalsSrcDocId(const RCB* rcb);
const char* rioGetCalsDstDocId(const RCB* rcb);
const char* rioGetCalsTxtFilId(const RCB* rcb);
const char* rioGetCalsFigId(const RCB* rcb);
const char* rioGetCalsSrcGph(const RCB* rcb);
const char* rioGetCalsDocCls(const RCB* rcb);
const char* rioGetCalsNotes(const RCB* rcb);
int rioSetCalsSrcDocId(RCB* rcb, const char* text);
int rioSetCalsDstDocId(RCB* rcb, const char* text);
int rioSetCalsTxtFilId(RCB* rcb, const char* text);
int rioSetCalsFigId(RCB* rcb, const char* text);
int rioSetCalsSrcGph(RCB* rcb, const char* text);
int rioSetCalsDocCls(RCB* rcb, const char* text);
int rioSetCalsNotes(RCB* rcb, const char* text);
int rioSetOutputLsbFirst(RCB* rcb);

// Format detection and status texts.
[[nodiscard]] int rioDetectFormat(RCB* rcb, int* status);
const char* rioStatusText(int code);
void rioPrintStatus(const char* label, int code);

// Driver rows for entry points a format lacks.
int rioNotImplemented(RCB* rcb); // sets status -16, returns -16
int rioReturnZero(RCB* rcb);
