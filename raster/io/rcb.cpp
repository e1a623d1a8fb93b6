// Raster control block: opening a transfer, moving slines through the
// format's driver, line buffers and the field accessors (function index in
// rio.h).
//
// The driver of a format is one row of rioFormatTable; the RCB calls its
// entry points in the order open, readHeader, begin (reading) or open,
// begin, writeHeader with the first line (writing), then readLine or
// writeLine per row, and writeTrailer, close at the end.
#include "raster/io/rio.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "raster/io/rio_ccitt.h"
#include "raster/io/rio_driver_support.h"
#include "raster/io/rio_tiff.h"
#include "raster/picture/toolbox_memory.h"

int rioSetStatus(RCB* rcb, int code)
{
    if (rcb && code != 0 && rcb->status == 0)
        rcb->status = code;
    return code;
}

int rioNotImplemented(RCB* rcb)
{
    return rioSetStatus(rcb, RIO_ENOTIMPL);
}

int rioReturnZero(RCB*)
{
    return 0;
}

RCB* rioAllocRCB(int* status)
{
    auto* rcb = static_cast<RCB*>(ToolboxCalloc(1, sizeof(RCB)));
    if (!rcb) {
        if (status)
            *status = RIO_ENOMEM;
        return nullptr;
    }
    rcb->columns = RIO_UNKNOWN_SIZE;
    rcb->rows = RIO_UNKNOWN_SIZE;
    memcpy(rcb->magic, "QOV ", 4);
    rcb->nativeCode = 126;
    if (status)
        *status = 0;
    return rcb;
}

void rioFreeRCB(RCB* rcb)
{
    if (!rcb)
        return;
    // A failed open leaves the TIFF driver's state behind (close is never
    // called then); it goes before the slines, which it may share.
    rioTiffFreeStates(rcb);
    rioFreeSlines(rcb);
    rioFreeCodecState(rcb->inCodec);
    if (rcb->outCodec != rcb->inCodec)
        rioFreeCodecState(rcb->outCodec);
    if (rcb->driverBlock)
        ToolboxFree(rcb->driverBlock);
    if (rcb->lookAhead)
        ToolboxFree(rcb->lookAhead);
    if (rcb->reading && rcb->writing && rcb->extension)
        free(rcb->extension);
    ToolboxFree(rcb);
}

static const rioFormatDriver& driverOf(int format)
{
    return rioFormatTable[format];
}

// Fails the open: frees the RCB and hands the status to the caller.
static RCB* failOpen(RCB* rcb, int code, int* status)
{
    if (status)
        *status = code;
    // A reader's extension block goes to the caller only with an open RCB.
    if (rcb->reading && !rcb->writing && rcb->extension) {
        free(rcb->extension);
        rcb->extension = nullptr;
    }
    rioFreeRCB(rcb);
    return nullptr;
}

static int openInput(RCB* rcb, rioStream* in, int format)
{
    if (format < 0 || format >= RIO_FORMAT_COUNT)
        return rioSetStatus(rcb, RIO_EFORMAT);
    if (!in || in->mode != 0)
        return rioSetStatus(rcb, RIO_ESTREAM);
    rcb->inStream = in;
    rcb->reading = 1;
    if (format == 0) {
        int code = 0;
        format = rioDetectFormat(rcb, &code);
        if (format == 0)
            return rioSetStatus(rcb, code ? code : RIO_EFORMAT);
    }
    rcb->inFormat = format;
    const rioFormatDriver& d = driverOf(format);
    int code = d.open(rcb);
    if (code == 0)
        code = d.readHeader(rcb);
    if (code == 0)
        code = d.begin(rcb);
    return rioSetStatus(rcb, code);
}

RCB* rioOpenRasterRead(rioStream* in, int format, int* status, rioReadCallback callback)
{
    int code = 0;
    RCB* rcb = rioAllocRCB(&code);
    if (!rcb) {
        if (status)
            *status = code;
        return nullptr;
    }
    rcb->readCallback = callback;
    code = openInput(rcb, in, format);
    if (code != 0)
        return failOpen(rcb, code, status);
    if (status)
        *status = 0;
    return rcb;
}

static int openOutput(RCB* rcb, int format)
{
    if (format < 1 || format >= RIO_FORMAT_COUNT)
        return rioSetStatus(rcb, RIO_EFORMAT);
    rcb->outFormat = format;
    const rioFormatDriver& d = driverOf(format);
    int code = d.open(rcb);
    if (code == 0)
        code = d.begin(rcb);
    return rioSetStatus(rcb, code);
}

RCB* rioOpenRasterWrite(rioStream* out, int columns, int rows, int format, int* status,
                        rioWriteCallback callback)
{
    int code = 0;
    RCB* rcb = rioAllocRCB(&code);
    if (!rcb) {
        if (status)
            *status = code;
        return nullptr;
    }
    rcb->writeCallback = callback;
    if (!out || out->mode != 1)
        return failOpen(rcb, rioSetStatus(rcb, RIO_ESTREAM), status);
    if (columns < 0)
        return failOpen(rcb, rioSetStatus(rcb, RIO_ECOLUMNS), status);
    if (rows < 0)
        return failOpen(rcb, rioSetStatus(rcb, RIO_EROWS), status);
    rcb->outStream = out;
    rcb->writing = 1;
    rcb->columns = columns;
    rcb->rows = rows;
    code = openOutput(rcb, format);
    if (code != 0)
        return failOpen(rcb, code, status);
    if (status)
        *status = 0;
    return rcb;
}

RCB* rioOpenRasterConvert(rioStream* in, int inFormat, rioStream* out, int outFormat, int* status)
{
    int code = 0;
    RCB* rcb = rioAllocRCB(&code);
    if (!rcb) {
        if (status)
            *status = code;
        return nullptr;
    }
    if (!in || in->mode != 0 || !out || out->mode != 1)
        return failOpen(rcb, rioSetStatus(rcb, RIO_ESTREAM), status);
    rcb->writing = 1;
    rcb->outStream = out;
    code = openInput(rcb, in, inFormat);
    if (code == 0)
        code = openOutput(rcb, outFormat);
    if (code != 0)
        return failOpen(rcb, code, status);
    if (status)
        *status = 0;
    return rcb;
}

int32_t* rioReadRasterSline(RCB* rcb)
{
    if (!rcb)
        return nullptr;
    if (rcb->inFormat == 0) {
        rioSetStatus(rcb, RIO_EFORMAT);
        return nullptr;
    }
    if (!rcb->reading) {
        rioSetStatus(rcb, RIO_EMODE);
        return nullptr;
    }
    if (rcb->status != 0 && rcb->status != RIO_EOP)
        return nullptr;
    rcb->rowBitmap = nullptr;
    int code = driverOf(rcb->inFormat).readLine(rcb);
    if (code == 0) {
        if (rcb->linesRead >= rcb->rows) {
            rioSetStatus(rcb, RIO_EROWS);
            return nullptr;
        }
        ++rcb->linesRead;
        return rcb->sline;
    }
    if (code == RIO_EOP) {
        if (rcb->linesRead < rcb->rows) {
            rcb->status = RIO_EROWS;
            rcb->warning = 0;
        } else {
            rioSetStatus(rcb, RIO_EOP);
        }
        return nullptr;
    }
    rioSetStatus(rcb, code);
    return nullptr;
}

int rioWriteRasterSline(RCB* rcb)
{
    if (!rcb)
        return RIO_ERCB;
    if (!rcb->writing)
        return rioSetStatus(rcb, RIO_EMODE);
    if (rcb->outFormat == 0)
        return RIO_EFORMAT;
    const rioFormatDriver& d = driverOf(rcb->outFormat);
    int code = 0;
    if (!rcb->headerWritten) {
        code = d.writeHeader(rcb);
        rcb->headerWritten = 1;
    }
    if (code == 0)
        code = d.writeLine(rcb);
    ++rcb->linesWritten;
    return rioSetStatus(rcb, code);
}

int rioNextSline(RCB* rcb)
{
    if (!rcb)
        return RIO_ERCB;
    if (rcb->slineCount == 2) {
        int32_t* t = rcb->sline;
        rcb->sline = rcb->refSline;
        rcb->refSline = t;
    }
    return 0;
}

int rioCloseRaster(RCB* rcb)
{
    if (!rcb)
        return RIO_ERCB;
    int result = 0;
    if (rcb->writing && rcb->outFormat) {
        const rioFormatDriver& d = driverOf(rcb->outFormat);
        int code = d.writeTrailer(rcb);
        if (result == 0)
            result = code;
        code = d.close(rcb);
        if (result == 0)
            result = code;
    }
    if (rcb->reading && rcb->inFormat && rcb->inFormat != rcb->outFormat) {
        int code = driverOf(rcb->inFormat).close(rcb);
        if (result == 0)
            result = code;
    }
    rioFreeRCB(rcb);
    return result;
}

// Line buffers --------------------------------------------------------------

void rioEmptySline(int32_t* sline)
{
    sline[-2] = 0;
    sline[-1] = 0;
    sline[0] = -1;
    sline[1] = -1;
}

int32_t* rioAllocLineBuffer(uint64_t bytes)
{
    if (bytes < 16)
        bytes = 16;
    auto* buffer = static_cast<int32_t*>(ToolboxAlloc(bytes));
    if (!buffer)
        return nullptr;
    rioEmptySline(buffer + 2);
    return buffer + 2;
}

void rioFreeLineBuffer(int32_t* sline)
{
    if (sline)
        ToolboxFree(sline - 2);
}

int rioAllocSline(RCB* rcb)
{
    if (rcb->slineCount >= 1)
        return 0;
    rcb->slineBytes = 4 * static_cast<uint64_t>(rcb->columns < 0 ? 0 : rcb->columns) + 20;
    rcb->sline = rioAllocLineBuffer(rcb->slineBytes);
    if (!rcb->sline)
        return rioSetStatus(rcb, RIO_ENOMEM);
    rcb->slineCount = 1;
    return 0;
}

int rioAllocSlines2(RCB* rcb)
{
    if (rcb->slineCount == 2)
        return 0;
    int code = rioAllocSline(rcb);
    if (code != 0)
        return code;
    rcb->refSline = rioAllocLineBuffer(rcb->slineBytes);
    if (!rcb->refSline) {
        rioFreeSlines(rcb);
        return rioSetStatus(rcb, RIO_ENOMEM);
    }
    rcb->slineCount = 2;
    return 0;
}

void rioFreeSlines(RCB* rcb)
{
    rioFreeLineBuffer(rcb->sline);
    rioFreeLineBuffer(rcb->refSline);
    rcb->sline = nullptr;
    rcb->refSline = nullptr;
    rcb->slineCount = 0;
}

int32_t* rioClipSline(int32_t* sline, int limit)
{
    // In place: what is kept never overtakes what is read.
    rioRunRow row(sline, limit);
    for (const int32_t* in = sline; in[0] != -1 && !row.stopped; in += 2)
        row.add(in[0], in[1]);
    row.finish();
    return row.out + 1;
}

int32_t* rioAppendSline(int32_t* last, const int32_t* sline, int offset)
{
    // `last` addresses the end value of the last run, or the second int of
    // the terminator while the line is still empty (it then reads -1).
    bool hasRuns = *last != -1;
    int32_t* out = hasRuns ? last + 1 : last - 1;
    for (const int32_t* in = sline; in[0] != -1; in += 2) {
        int32_t start = in[0] + offset, end = in[1] + offset;
        if (hasRuns && out[-1] >= start) {
            if (end > out[-1])
                out[-1] = end; // joins a run across the piece border
        } else {
            out[0] = start;
            out[1] = end;
            out += 2;
        }
        hasRuns = true;
    }
    out[0] = -1;
    out[1] = -1;
    return hasRuns ? out - 1 : out + 1;
}

// Accessors -------------------------------------------------------------------

namespace {

// A field of the RCB: its zero without an RCB.
template <class T>
T fieldOf(const RCB* rcb, T RCB::*field)
{
    return rcb ? rcb->*field : T{};
}

// Sets a field of the RCB: RIO_ERCB without one.
template <class T>
int setField(RCB* rcb, T RCB::*field, std::type_identity_t<T> value)
{
    if (!rcb)
        return RIO_ERCB;
    rcb->*field = value;
    return 0;
}

} // namespace

int rioGetStatus(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::status);
}
int rioClearStatus(RCB* rcb)
{
    if (!rcb)
        return RIO_ERCB;
    rcb->status = 0;
    rcb->warning = 0;
    return 0;
}
int rioGetWarning(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::warning);
}
int rioGetFormat(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::inFormat);
}
int rioGetColumns(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::columns);
}
int rioSetColumns(RCB* rcb, int columns)
{
    return setField(rcb, &RCB::columns, columns);
}
int rioGetRows(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::rows);
}
int rioSetRows(RCB* rcb, int rows)
{
    return setField(rcb, &RCB::rows, rows);
}
int32_t* rioGetSline(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::sline);
}
void rioPreferBitmapRows(RCB* rcb, int wanted)
{
    if (rcb)
        rcb->bitmapRowsWanted = wanted != 0;
}
const uint32_t* rioGetRowBitmap(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::rowBitmap);
}
double rioGetColumnDPI(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::columnDPI);
}
int rioSetColumnDPI(RCB* rcb, double dpi)
{
    return setField(rcb, &RCB::columnDPI, dpi);
}
double rioGetRowDPI(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::rowDPI);
}
int rioSetRowDPI(RCB* rcb, double dpi)
{
    return setField(rcb, &RCB::rowDPI, dpi);
}
uint8_t* rioGetExtension(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::extension);
}
int rioSetExtension(RCB* rcb, uint8_t* extension)
{
    return setField(rcb, &RCB::extension, extension);
}
uint64_t rioGetExtensionSize(const RCB* rcb)
{
    return fieldOf(rcb, &RCB::extensionSize);
}
int rioSetExtensionSize(RCB* rcb, uint64_t size)
{
    return setField(rcb, &RCB::extensionSize, size);
}
int rioCopyExtension(RCB* rcb, uint64_t size, const void* data)
{
    if (!rcb)
        return RIO_ERCB;
    if (rcb->extension)
        free(rcb->extension);
    rcb->extension = nullptr;
    rcb->extensionSize = 0;
    auto* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (!copy)
        return rioSetStatus(rcb, RIO_ENOMEM);
    if (size)
        memcpy(copy, data, size);
    rcb->extension = copy;
    rcb->extensionSize = size;
    return 0;
}

const char* rioGetMagic(const RCB* rcb)
{
    static char text[5];
    memcpy(text, rcb ? rcb->magic : "    ", 4);
    text[4] = 0;
    return text;
}
int rioSetMagic(RCB* rcb, const char* magic)
{
    if (!rcb)
        return RIO_ERCB;
    memcpy(rcb->magic, magic, 4);
    return 0;
}

#define RIO_INT_FIELD(Name, field)                                                                 \
    int rioGet##Name(const RCB* rcb)                                                               \
    {                                                                                              \
        return rcb ? rcb->field : 0;                                                               \
    }                                                                                              \
    int rioSet##Name(RCB* rcb, int value)                                                          \
    {                                                                                              \
        if (!rcb)                                                                                  \
            return RIO_ERCB;                                                                       \
        rcb->field = value;                                                                        \
        return 0;                                                                                  \
    }
RIO_INT_FIELD(NativeCode, nativeCode)
RIO_INT_FIELD(NativeParam1, nativeParam1)
RIO_INT_FIELD(NativeParam2, nativeParam2)
RIO_INT_FIELD(CalsOrient1, calsOrient1)
RIO_INT_FIELD(CalsOrient2, calsOrient2)
#undef RIO_INT_FIELD

#define RIO_TEXT_FIELD(Name, field)                                                                \
    const char* rioGet##Name(const RCB* rcb)                                                       \
    {                                                                                              \
        return rcb && rcb->field[0] ? rcb->field : "NONE";                                         \
    }                                                                                              \
    int rioSet##Name(RCB* rcb, const char* text)                                                   \
    {                                                                                              \
        if (!rcb)                                                                                  \
            return RIO_ERCB;                                                                       \
        size_t n = strnlen(text, sizeof rcb->field - 1);                                           \
        memcpy(rcb->field, text, n);                                                               \
        rcb->field[n] = 0;                                                                         \
        return 0;                                                                                  \
    }
RIO_TEXT_FIELD(CalsSrcDocId, calsSrcDocId)
RIO_TEXT_FIELD(CalsDstDocId, calsDstDocId)
RIO_TEXT_FIELD(CalsTxtFilId, calsTxtFilId)
RIO_TEXT_FIELD(CalsFigId, calsFigId)
RIO_TEXT_FIELD(CalsSrcGph, calsSrcGph)
RIO_TEXT_FIELD(CalsDocCls, calsDocCls)
RIO_TEXT_FIELD(CalsNotes, calsNotes)
#undef RIO_TEXT_FIELD

int rioSetOutputLsbFirst(RCB* rcb)
{
    if (!rcb)
        return RIO_ERCB;
    if (!rcb->outCodec)
        return rioSetStatus(rcb, RIO_EMODE);
    rcb->outCodec->lsbFirst = 1;
    return 0;
}
