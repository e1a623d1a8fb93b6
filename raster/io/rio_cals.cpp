// CALS Type 1 raster driver (format 6).
//
//   rioCalsOpen          codec states of the directions that are format 6
//   rioCalsReadHeader    the sixteen records; the "Cals" extension block
//   rioCalsWriteHeader   the sixteen records, texts from the extension block
//                        when one is given, else from the RCB's CALS fields
//   rioCalsReadLine      one Group 4 row, none beyond rpelcnt's rows
//   rioCalsWriteLine     one Group 4 row, none beyond the declared rows
//   rioCalsWriteTrailer  missing rows white, then EOFB
//
// Records are taken by position: the value is what follows the first colon
// and one blank, whatever the keyword says. Numbers are scanned with their
// field widths (the density with strtol, which saturates) and never
// overflow. Each record is formatted into a larger buffer and written as
// exactly 128 bytes, so values too long for their field (a density
// of five digits, an orientation the caller made up) cannot move the
// records after them; sizes of more than six digits are refused instead,
// since they would be read back cut.
//
// Extension block: "Cals", NUL, then records 1 to 6 and 11 as read, trailing
// blanks removed, each NUL-terminated; malloc'ed, the caller keeps it. The
// writer reads it only within extensionSize and only when all seven strings
// are there; otherwise it writes the RCB's fields.
#include "raster/io/rio_cals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "raster/io/rio_driver_support.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr int recordBytes = 128;
constexpr int textRecords = 7;
constexpr char extensionTag[] = "Cals";

// Scans an optionally signed decimal of at most `width` characters (the
// sign counts), after leading blanks, as scanf's "%<width>d" does.
bool scanNumber(const char*& p, int width, long& value)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* q = p;
    bool negative = false;
    if ((*q == '-' || *q == '+') && width > 1) {
        negative = *q == '-';
        ++q;
        --width;
    }
    long v = 0;
    int digits = 0;
    while (digits < width && *q >= '0' && *q <= '9') {
        v = v * 10 + (*q - '0');
        ++q;
        ++digits;
    }
    if (digits == 0)
        return false;
    value = negative ? -v : v;
    p = q;
    return true;
}

// Two numbers "a,b" of `width` characters each.
bool scanPair(const char* text, int width, long& a, long& b)
{
    const char* p = text;
    if (!scanNumber(p, width, a))
        return false;
    if (*p != ',')
        return false;
    ++p;
    return scanNumber(p, width, b);
}

struct Extension {
    char* block = nullptr;
    uint64_t used = 0;
};

void appendRecord(Extension& e, const char* record)
{
    size_t n = strnlen(record, recordBytes);
    while (n > 0 && record[n - 1] == ' ')
        --n;
    memcpy(e.block + e.used, record, n);
    e.used += n;
    e.block[e.used++] = 0;
}

int (*const textSetters[textRecords])(RCB*, const char*) = {
    rioSetCalsSrcDocId, rioSetCalsDstDocId, rioSetCalsTxtFilId, rioSetCalsFigId,
    rioSetCalsSrcGph,   rioSetCalsDocCls,   rioSetCalsNotes};

const char* const keywords[textRecords] = {"srcdocid", "dstdocid", "txtfilid", "figid",
                                           "srcgph",   "doccls",   "notes"};

// Interprets record `index` (1 to 11) from its value.
int takeRecord(RCB* rcb, int index, const char* value)
{
    switch (index) {
    case 7: return value[0] == '1' ? 0 : RIO_EFORMAT;
    case 8: {
        long a = 0, b = 0;
        if (!scanPair(value, 3, a, b)) {
            a = 0;
            b = 90;
        }
        bool known = (a == 0 || a == 90 || a == 180 || a == 270) && (b == 90 || b == 270);
        if (!known && rcb->warning == 0)
            rcb->warning = RIO_EHEADER;
        rioSetCalsOrient1(rcb, static_cast<int>(a));
        rioSetCalsOrient2(rcb, static_cast<int>(b));
        return 0;
    }
    case 9: {
        long columns = 0, rows = 0;
        if (!scanPair(value, 6, columns, rows))
            return RIO_EHEADER;
        if (columns < 1)
            return RIO_ECOLUMNS;
        if (rows < 1)
            return RIO_EROWS;
        if (columns % 8 != 0 && rcb->warning == 0)
            rcb->warning = RIO_ECOLUMNS;
        rioSetColumns(rcb, static_cast<int>(columns));
        rioSetRows(rcb, static_cast<int>(rows));
        return 0;
    }
    case 10: {
        char* end = nullptr;
        long dpi = strtol(value, &end, 10);
        if (end == value)
            return RIO_EHEADER;
        bool known =
            dpi == 200 || dpi == 240 || dpi == 300 || dpi == 400 || dpi == 600 || dpi == 1200;
        if (!known && rcb->warning == 0)
            rcb->warning = RIO_EHEADER;
        rioSetColumnDPI(rcb, static_cast<double>(dpi));
        rioSetRowDPI(rcb, static_cast<double>(dpi));
        return 0;
    }
    default: return 0;
    }
}

int readHeader(RCB* rcb, Extension& e)
{
    // Room for the tag and seven records with their terminators.
    e.block = static_cast<char*>(malloc(sizeof extensionTag + textRecords * (recordBytes + 1)));
    if (!e.block)
        return RIO_ENOMEM;
    memcpy(e.block, extensionTag, sizeof extensionTag);
    e.used = sizeof extensionTag;
    char record[recordBytes + 1];
    for (int index = 1; index <= 16; ++index) {
        if (rioReadHeaderBytes(rcb, reinterpret_cast<uint8_t*>(record), recordBytes) < recordBytes)
            return RIO_EIO;
        if (index > 11)
            continue;
        record[recordBytes] = 0;
        const char* colon = static_cast<const char*>(memchr(record, ':', recordBytes));
        if (!colon)
            return RIO_EHEADER;
        const char* value = colon + 1;
        if (*value == ' ')
            ++value;
        int text = index <= 6 ? index - 1 : index == 11 ? 6 : -1;
        if (text >= 0) {
            appendRecord(e, record);
            textSetters[text](rcb, value);
        } else if (int code = takeRecord(rcb, index, value)) {
            return code;
        }
    }
    return 0;
}

// The seven strings of a "Cals" block, when it holds all of them within
// its size.
bool extensionTexts(const RCB* rcb, const char* (&texts)[textRecords])
{
    const auto* block = reinterpret_cast<const char*>(rcb->extension);
    const uint64_t size = rcb->extensionSize;
    if (!block || size < sizeof extensionTag ||
        memcmp(block, extensionTag, sizeof extensionTag) != 0)
        return false;
    uint64_t at = sizeof extensionTag;
    for (auto& text : texts) {
        if (at >= size)
            return false;
        const void* end = memchr(block + at, 0, size - at);
        if (!end)
            return false;
        text = block + at;
        at = static_cast<uint64_t>(static_cast<const char*>(end) - block) + 1;
    }
    return true;
}

int writeRecord(RCB* rcb, const char* record)
{
    return rioWriteStream(reinterpret_cast<const uint8_t*>(record), recordBytes, rcb->outStream) ==
                   recordBytes
               ? 0
               : RIO_EIO;
}

} // namespace

int rioCalsOpen(RCB* rcb)
{
    if (rcb->reading && rcb->inFormat == 6 && !rcb->inCodec) {
        rcb->inCodec = rioNewCodec();
        if (!rcb->inCodec)
            return rioSetStatus(rcb, RIO_ENOMEM);
    }
    if (rcb->writing && rcb->outFormat == 6) {
        if (rcb->columns > RIO_CALS_MAX_SIDE)
            return rioSetStatus(rcb, RIO_ECOLUMNS);
        if (rcb->rows > RIO_CALS_MAX_SIDE)
            return rioSetStatus(rcb, RIO_EROWS);
        if (!rcb->outCodec) {
            rcb->outCodec = rioNewCodec();
            if (!rcb->outCodec)
                return rioSetStatus(rcb, RIO_ENOMEM);
        }
        rcb->outCodec->freeBit = 31;
    }
    return 0;
}

int rioCalsReadHeader(RCB* rcb)
{
    Extension e;
    int code = readHeader(rcb, e);
    if (code != 0) {
        free(e.block);
        return rioSetStatus(rcb, code);
    }
    if (void* shrunk = realloc(e.block, e.used))
        e.block = static_cast<char*>(shrunk);
    rcb->extension = reinterpret_cast<uint8_t*>(e.block);
    rcb->extensionSize = e.used;
    return 0;
}

int rioCalsWriteHeader(RCB* rcb)
{
    // Room for any int in the numeric records; 128 bytes are written.
    char record[2 * recordBytes];
    const char* texts[textRecords];
    const bool fromBlock = extensionTexts(rcb, texts);
    if (!fromBlock) {
        // The getters give "NONE" for an empty field.
        const char* const fields[textRecords] = {rioGetCalsSrcDocId(rcb), rioGetCalsDstDocId(rcb),
                                                 rioGetCalsTxtFilId(rcb), rioGetCalsFigId(rcb),
                                                 rioGetCalsSrcGph(rcb),   rioGetCalsDocCls(rcb),
                                                 rioGetCalsNotes(rcb)};
        for (int i = 0; i < textRecords; ++i)
            texts[i] = fields[i];
    }
    auto text = [&](int i) {
        if (fromBlock) {
            snprintf(record, sizeof record, "%-128.128s", texts[i]);
        } else {
            const int width = recordBytes - 2 - static_cast<int>(strlen(keywords[i]));
            snprintf(record, sizeof record, "%s: %-*.*s", keywords[i], width, width, texts[i]);
        }
        return writeRecord(rcb, record);
    };
    for (int i = 0; i < 6; ++i)
        if (int code = text(i))
            return rioSetStatus(rcb, code);

    snprintf(record, sizeof record, "%-128.128s", "rtype: 1");
    if (int code = writeRecord(rcb, record))
        return rioSetStatus(rcb, code);

    if (rcb->calsOrient2 == 0) {
        rcb->calsOrient2 = 270;
        if (rcb->warning == 0)
            rcb->warning = RIO_EHEADER;
    }
    snprintf(record, sizeof record, "rorient: %3.3d,%3.3d %-111.111s", rcb->calsOrient1,
             rcb->calsOrient2, "");
    if (int code = writeRecord(rcb, record))
        return rioSetStatus(rcb, code);

    snprintf(record, sizeof record, "rpelcnt: %6.6ld,%6.6ld %-105.105s", long{rcb->columns},
             long{rcb->rows}, "");
    if (int code = writeRecord(rcb, record))
        return rioSetStatus(rcb, code);

    // NaN and sub-0.1 both mean "no resolution"; a density beyond int is cut
    // to what the record can show.
    if (!(rcb->columnDPI >= 0.1)) {
        rcb->columnDPI = 400;
        if (rcb->warning == 0)
            rcb->warning = RIO_EHEADER;
    }
    const int dpi = rcb->columnDPI < 99999 ? static_cast<int>(rcb->columnDPI) : 99999;
    snprintf(record, sizeof record, "rdensty: %4.4d %-114.114s", dpi, "");
    if (int code = writeRecord(rcb, record))
        return rioSetStatus(rcb, code);

    if (int code = text(6))
        return rioSetStatus(rcb, code);
    memset(record, ' ', recordBytes);
    for (int i = 0; i < 5; ++i)
        if (int code = writeRecord(rcb, record))
            return rioSetStatus(rcb, code);
    return 0;
}

int rioCalsReadLine(RCB* rcb)
{
    return rioReadDeclaredRow(rcb, rioG4ReadLine);
}

int rioCalsWriteLine(RCB* rcb)
{
    return rioWriteDeclaredRow(rcb, rioG4WriteLine);
}

int rioCalsWriteTrailer(RCB* rcb)
{
    if (int code = rioPadDeclaredRows(rcb, rioCalsWriteHeader, rioCalsWriteLine))
        return code;
    return rioG4WriteTrailer(rcb);
}
