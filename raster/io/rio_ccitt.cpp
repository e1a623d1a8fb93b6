// CCITT Group 3 and Group 4 row codec.
//
//   rioG3ReadLine, rioG4ReadLine        decode one row into the RCB's sline
//   rioG3StartBits, rioG4StartBytes     prime the decoder at the first row
//   rioCodecRestartInput                restart at an independent block
//   rioG3WriteLine, rioG4WriteLine      code the RCB's sline as one row
//   rioG3WriteTrailer, rioG4WriteTrailer  RTC / EOFB and the last word
//   rioCodecStartBlock                  start an independent output block
//   rioBeginG3, rioBeginG4, rioCloseCheckRows   shared driver steps
//
// Method. Decoding keeps up to 64 unread bits in a window (next bit in bit
// 63), refilled eight bytes at a time from the stream buffer; bytes stored
// least significant bit first go through a reversal table as they enter the
// window. Run codes are found with one direct lookup (12-bit index for white,
// 13-bit for black: 8 and 16 KiB of 16-bit entries, run | length << 12); mode
// codes with one 7-bit lookup. Past the end of the data the window is padded
// with zero bits; a code that reaches into the padding fails with -10, so a
// truncated file never reads as an end of picture.
//
// Decoded rows are lists of changing positions (even index: white to black).
// A position behind the previous one, or beyond the row, is an error. The
// decoder keeps each row's changes as coded, zero-length runs included
// (two changes at one place), because the next row is coded against exactly
// those; its two lists (the reference and the row being decoded) are
// allocated with the first row, 2 * columns + 8 changes each. The caller
// gets the runs: there a zero-length run cancels the change before it, so
// the sline stays strictly increasing and never holds more than columns + 1
// changes. A row that ends with an open black run is closed at the row end.
// Each row is bounded by 2 * columns + 4 codes, so garbage cannot spin on
// codes that do not advance.
//
// Encoding packs codes into a 32-bit word from bit 31 down and writes whole
// words (bit-reversed bytes when lsbFirst), so coded blocks are multiples of
// four bytes.
#include "raster/io/rio_ccitt.h"

#include <cstring>

#include "raster/picture/toolbox_memory.h"

namespace {

// ITU-T T.4 modified Huffman codes, as bit texts.
const char* const whiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};

const char* const blackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};

// Makeup codes for 64 .. 1728 (index run / 64 - 1).
const char* const whiteMakeup[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};

const char* const blackMakeup[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101"};

// Extended makeup codes for 1792 .. 2560, common to both colours.
const char* const extendedMakeup[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};

constexpr int whiteBits = 12, blackBits = 13;

rioRunCode parse(const char* text)
{
    rioRunCode c{0, 0};
    for (; *text; ++text) {
        c.code = static_cast<uint16_t>(c.code << 1 | (*text == '1'));
        ++c.length;
    }
    return c;
}

struct Tables {
    rioRunCode terminating[2][64];
    rioRunCode makeup[2][41];       // index run / 64, 1 .. 40
    uint16_t white[1 << whiteBits]; // run | length << 12; length 0: no code
    uint16_t black[1 << blackBits];
    uint8_t mode[128]; // mode | length << 4, indexed by the next 7 bits

    void fill(uint16_t* table, int bits, rioRunCode c, int run)
    {
        int free = bits - c.length;
        int first = c.code << free;
        for (int i = 0; i < (1 << free); ++i)
            table[first + i] = static_cast<uint16_t>(run | c.length << 12);
    }

    Tables()
    {
        memset(this, 0, sizeof *this);
        for (int r = 0; r < 64; ++r) {
            terminating[0][r] = parse(whiteTerminating[r]);
            terminating[1][r] = parse(blackTerminating[r]);
        }
        for (int k = 1; k <= 27; ++k) {
            makeup[0][k] = parse(whiteMakeup[k - 1]);
            makeup[1][k] = parse(blackMakeup[k - 1]);
        }
        for (int k = 28; k <= 40; ++k)
            makeup[0][k] = makeup[1][k] = parse(extendedMakeup[k - 28]);
        for (int colour = 0; colour < 2; ++colour) {
            uint16_t* table = colour ? black : white;
            int bits = colour ? blackBits : whiteBits;
            for (int r = 0; r < 64; ++r)
                fill(table, bits, terminating[colour][r], r);
            for (int k = 1; k <= 40; ++k)
                fill(table, bits, makeup[colour][k], 64 * k);
        }
        struct {
            const char* code;
            int mode;
        } const modes[] = {{"1", V0},    {"011", VR1},     {"000011", VR2},   {"0000011", VR3},
                           {"010", VL1}, {"000010", VL2},  {"0000010", VL3},  {"001", H},
                           {"0001", P},  {"0000001", EXT}, {"0000000", ZEROS}};
        for (const auto& m : modes) {
            rioRunCode c = parse(m.code);
            int free = 7 - c.length;
            for (int i = 0; i < (1 << free); ++i)
                mode[(c.code << free) + i] = static_cast<uint8_t>(m.mode | c.length << 4);
        }
    }

    enum { P = 1, H, V0, VR1, VR2, VR3, VL1, VL2, VL3, EXT, ZEROS };
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

// Input -----------------------------------------------------------------------

struct BitReader {
    uint64_t window;
    int nbits;
    int pad;
    int lsb;
    rioStream* stream;
};

void refill(BitReader& b)
{
    rioStream* s = b.stream;
    while (b.nbits <= 56) {
        if (s->cursor >= s->end) {
            if (b.pad || rioFillStream(s) == 0) {
                int add = (64 - b.nbits) & ~7;
                b.pad += add;
                b.nbits += add;
                return;
            }
        }
        if (!b.lsb && s->end - s->cursor >= 8) {
            uint64_t v;
            memcpy(&v, s->cursor, 8);
            v = __builtin_bswap64(v);
            int take = (64 - b.nbits) >> 3;
            b.window |= v >> b.nbits;
            b.nbits += take * 8;
            if (b.nbits < 64)
                b.window &= ~((uint64_t{1} << (64 - b.nbits)) - 1);
            s->cursor += take;
            return;
        }
        uint8_t byte = *s->cursor++;
        if (b.lsb)
            byte = rioBitReverseTable[byte];
        b.window |= uint64_t{byte} << (56 - b.nbits);
        b.nbits += 8;
    }
}

inline void need(BitReader& b)
{
    if (b.nbits <= 56)
        refill(b);
}

inline unsigned peek(const BitReader& b, int n)
{
    return static_cast<unsigned>(b.window >> (64 - n));
}

// Consumes n bits (n <= 64); false when they reach past the data.
inline bool consume(BitReader& b, int n)
{
    if (n > b.nbits - b.pad)
        return false;
    b.window = n < 64 ? b.window << n : 0;
    b.nbits -= n;
    return true;
}

BitReader openReader(const rioCodecState* c, rioStream* s)
{
    return BitReader{c->bitWindow, c->bitsValid, c->bitsPadded, c->lsbFirst, s};
}

void saveReader(rioCodecState* c, const BitReader& b)
{
    c->bitWindow = b.window;
    c->bitsValid = b.nbits;
    c->bitsPadded = b.pad;
}

// Skips bits up to and including the next 1 bit (the end of an EOL).
int skipToOne(BitReader& b)
{
    for (;;) {
        need(b);
        if (b.nbits - b.pad <= 0)
            return RIO_EEOF;
        if (b.window == 0) {
            if (!consume(b, b.nbits - b.pad))
                return RIO_EEOF;
            continue;
        }
        int zeros = __builtin_clzll(b.window);
        if (!consume(b, zeros + 1))
            return RIO_EEOF;
        return 0;
    }
}

// At eight zero bits: consumes the EOL (0001 after them, or zero fill up to
// the next 1 bit; any other four bits count as an EOL of 12 bits).
int consumeEol(BitReader& b)
{
    need(b);
    unsigned next = peek(b, 12) & 0xf;
    if (next == 0)
        return skipToOne(b);
    return consume(b, 12) ? 0 : RIO_EEOF;
}

// Reads one run (makeup codes and a terminating code) of a colour; `limit`
// bounds the run so sums cannot overflow. 1 when the next code is an EOL
// (eight zero bits) instead.
int readRun(BitReader& b, int colour, int limit, int& run)
{
    const Tables& t = tables();
    run = 0;
    for (;;) {
        need(b);
        if (peek(b, 8) == 0)
            return b.nbits - b.pad < 12 ? RIO_EEOF : 1;
        unsigned e = colour ? t.black[peek(b, blackBits)] : t.white[peek(b, whiteBits)];
        int length = static_cast<int>(e >> 12);
        if (length == 0)
            return RIO_EDATA;
        if (!consume(b, length))
            return RIO_EEOF;
        int v = static_cast<int>(e & 0xfff);
        run += v;
        if (run > limit)
            return RIO_EDATA;
        if (v < 64)
            return 0;
    }
}

// Changing positions of the row being decoded, as coded.
struct Changes {
    int32_t* out;
    int n;
    int columns;
    int capacity;

    // Appends a change. Positions behind the last one or beyond the row,
    // and more changes than the list holds, fail.
    bool add(int p)
    {
        if (p > columns || (n > 0 && p < out[n - 1]) || n >= capacity)
            return false;
        out[n++] = p;
        return true;
    }

    // Ends the list: an unpaired start closes at the row end, a start at
    // the row end is dropped.
    void finish()
    {
        if (n & 1) {
            if (out[n - 1] >= columns)
                --n;
            else
                out[n++] = columns;
        }
        out[n] = -1;
        out[n + 1] = -1;
    }

    // The runs for the caller: two changes at one place (a zero-length run)
    // cancel each other.
    void deliver(int32_t* sline) const
    {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            if (m > 0 && sline[m - 1] == out[i])
                --m;
            else
                sline[m++] = out[i];
        }
        sline[m] = -1;
        sline[m + 1] = -1;
    }
};

inline int refPos(const int32_t* ref, int i, int columns)
{
    return ref[i] < 0 ? columns : ref[i];
}

// Decodes one row of T.6 mode codes against `ref`. Result 0 (row complete),
// 1 (Group 3: an EOL ended the row, consumed), RIO_EOP, or an error.
int decode2D(BitReader& b, const int32_t* ref, Changes& ch, bool group3)
{
    const Tables& t = tables();
    const int columns = ch.columns;
    int a0 = -1, colour = 0, bi = 0, codes = 0;
    const int maxCodes = 2 * columns + 4;
    for (;;) {
        if (++codes > maxCodes)
            return RIO_EDATA;
        while (ref[bi] >= 0 && ref[bi] <= a0)
            bi += 2;
        int b1 = refPos(ref, bi, columns);
        need(b);
        unsigned e = t.mode[peek(b, 7)];
        int mode = static_cast<int>(e & 15), length = static_cast<int>(e >> 4);
        if (mode == Tables::ZEROS) {
            if (group3) {
                if (consumeEol(b) != 0)
                    return RIO_EEOF;
                ch.finish();
                return 1;
            }
            if (7 > b.nbits - b.pad)
                return RIO_EEOF;
            return RIO_EOP;
        }
        if (mode == Tables::EXT) {
            if (10 > b.nbits - b.pad)
                return RIO_EEOF;
            return (peek(b, 10) & 7) == 7 ? RIO_EEXTENSION : RIO_EDATA;
        }
        if (!consume(b, length))
            return RIO_EEOF;
        if (mode == Tables::P) {
            if (ref[bi] < 0)
                continue; // b1 at the row end: nothing to pass
            int b2 = refPos(ref, bi + 1, columns);
            a0 = b2;
            bi += 2;
            if (a0 >= columns)
                break;
        } else if (mode == Tables::H) {
            int start = a0 < 0 ? 0 : a0, run1, run2;
            int r = readRun(b, colour, columns - start, run1);
            if (r == 0)
                r = readRun(b, colour ^ 1, columns - start - run1, run2);
            if (r != 0)
                return r == 1 ? RIO_EDATA : r;
            int a1 = start + run1, a2 = a1 + run2;
            if (!ch.add(a1) || !ch.add(a2))
                return RIO_EDATA;
            a0 = a2;
            if (a0 >= columns)
                break;
        } else {
            static const int offsets[] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3};
            int a1 = b1 + offsets[mode];
            if (a1 < a0 || a1 < 0 || a1 > columns)
                return RIO_EDATA;
            if (!ch.add(a1))
                return RIO_EDATA;
            a0 = a1;
            colour ^= 1;
            if (a0 >= columns)
                break;
            bi = bi > 0 ? bi - 1 : bi + 1; // the list parity follows the colour
        }
    }
    ch.finish();
    return 0;
}

// Output ----------------------------------------------------------------------

struct BitWriter {
    uint32_t word;
    int freeBit;
    int lsb;
    rioStream* stream;
};

void writeWord(BitWriter& w)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(w.word >> 24), static_cast<uint8_t>(w.word >> 16),
                        static_cast<uint8_t>(w.word >> 8), static_cast<uint8_t>(w.word)};
    if (w.lsb)
        for (uint8_t& x : bytes)
            x = rioBitReverseTable[x];
    rioStream* s = w.stream;
    if (s->end - s->cursor >= 4) {
        memcpy(s->cursor, bytes, 4);
        s->cursor += 4;
    } else {
        (void)rioWriteStream(bytes, 4, s); // a failure stays in the stream's ok flag
    }
}

// Puts the n low bits of v (n <= 24).
inline void put(BitWriter& w, uint32_t v, int n)
{
    int d = w.freeBit - n + 1;
    if (d > 0) {
        w.word |= v << d;
        w.freeBit -= n;
    } else if (d == 0) {
        w.word |= v;
        writeWord(w);
        w.word = 0;
        w.freeBit = 31;
    } else {
        w.word |= v >> -d;
        writeWord(w);
        w.word = v << (32 + d);
        w.freeBit = 31 + d;
    }
}

void putRun(BitWriter& w, int colour, int run)
{
    const Tables& t = tables();
    while (run > 2559) {
        put(w, t.makeup[0][40].code, t.makeup[0][40].length);
        run -= 2560;
    }
    if (run >= 64) {
        const rioRunCode& m = t.makeup[colour][run >> 6];
        put(w, m.code, m.length);
    }
    const rioRunCode& c = t.terminating[colour][run & 63];
    put(w, c.code, c.length);
}

constexpr uint32_t eolCode = 1; // 000000000001
constexpr int eolLength = 12;

BitWriter openWriter(const rioCodecState* c, rioStream* s)
{
    return BitWriter{c->bitWord, c->freeBit, c->lsbFirst, s};
}

void saveWriter(rioCodecState* c, const BitWriter& w)
{
    c->bitWord = w.word;
    c->freeBit = static_cast<uint16_t>(w.freeBit);
}

} // namespace

const rioRunCode* rioTerminatingCodes(int colour)
{
    return tables().terminating[colour ? 1 : 0];
}

const rioRunCode* rioMakeupCodes(int colour)
{
    return tables().makeup[colour ? 1 : 0];
}

// Decoding --------------------------------------------------------------------

int rioG3StartBits(RCB* rcb)
{
    rioCodecState* c = rcb->inCodec;
    c->bitWindow = 0;
    c->bitsValid = 0;
    c->bitsPadded = 0;
    c->eolCount = 0;
    c->afterEol = 0;
    c->restart = 0;
    if (c->reference)
        c->reference[0] = c->reference[1] = -1;
    return 0;
}

int rioG4StartBytes(RCB* rcb)
{
    rioG3StartBits(rcb);
    if (rcb->refSline)
        rioEmptySline(rcb->refSline);
    return 0;
}

void rioFreeCodecState(rioCodecState* c)
{
    if (!c)
        return;
    if (c->reference)
        ToolboxFree(c->reference);
    if (c->coded)
        ToolboxFree(c->coded);
    ToolboxFree(c);
}

rioCodecState* rioNewCodec()
{
    return static_cast<rioCodecState*>(ToolboxCalloc(1, sizeof(rioCodecState)));
}

int rioNeedCodec(rioCodecState*& codec)
{
    if (!codec)
        codec = rioNewCodec();
    return codec ? 0 : RIO_ENOMEM;
}

void rioCodecRestartInput(rioCodecState* c)
{
    c->bitWindow = 0;
    c->bitsValid = 0;
    c->bitsPadded = 0;
    c->eolCount = 0;
    c->afterEol = 0;
    c->restart = 1;
}

void rioCodecCopySettings(rioCodecState* to, const rioCodecState* from)
{
    to->kFactor = from->kFactor;
    to->byteAligned = from->byteAligned;
    to->lsbFirst = from->lsbFirst;
    to->noEol = from->noEol;
    to->twoD = from->twoD;
}

// Gives the decoder its two change lists for rows of the RCB's width; a
// new reference is empty (an all-white row).
static int prepareLists(RCB* rcb, rioCodecState* c)
{
    const int64_t capacity = 2 * int64_t{rcb->columns} + 8;
    if (c->reference && c->coded && c->codedCapacity >= capacity)
        return 0;
    if (rcb->columns < 0 || capacity > 0x7ffffff0)
        return rioSetStatus(rcb, RIO_ECOLUMNS);
    if (c->reference)
        ToolboxFree(c->reference);
    if (c->coded)
        ToolboxFree(c->coded);
    // Room for a closing change and the end pair after a full list.
    const uint64_t bytes = sizeof(int32_t) * static_cast<uint64_t>(capacity + 4);
    c->reference = static_cast<int32_t*>(ToolboxAlloc(bytes));
    c->coded = static_cast<int32_t*>(ToolboxAlloc(bytes));
    if (!c->reference || !c->coded) {
        if (c->reference)
            ToolboxFree(c->reference);
        if (c->coded)
            ToolboxFree(c->coded);
        c->reference = c->coded = nullptr;
        c->codedCapacity = 0;
        return rioSetStatus(rcb, RIO_ENOMEM);
    }
    c->codedCapacity = static_cast<int32_t>(capacity);
    c->reference[0] = c->reference[1] = -1;
    c->coded[0] = c->coded[1] = -1;
    return 0;
}

// A decoded row: the caller gets its runs, the decoder keeps it as coded
// for the next row.
static void deliverRow(RCB* rcb, rioCodecState* c, const Changes& ch)
{
    ch.deliver(rcb->sline);
    int32_t* last = c->reference;
    c->reference = c->coded;
    c->coded = last;
}

static int failRow(RCB* rcb, int code)
{
    if (code == RIO_EOP) {
        rioSetStatus(rcb, RIO_EOP);
        return RIO_EOP;
    }
    return rioSetStatus(rcb, code);
}

int rioG3ReadLine(RCB* rcb)
{
    rioCodecState* c = rcb->inCodec;
    if (!c || !rcb->sline || !rcb->inStream)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (int code = prepareLists(rcb, c))
        return code;
    const int columns = rcb->columns;
    BitReader b;
    if (rcb->linesRead == 0 && !c->restart) {
        rioG3StartBits(rcb);
        b = openReader(c, rcb->inStream);
        if (!c->noEol) {
            int r = skipToOne(b);
            if (r != 0)
                return failRow(rcb, r);
            c->afterEol = 1;
        }
    } else {
        b = openReader(c, rcb->inStream);
        if (c->restart) {
            // A block may open with an EOL (always, when written by us or by
            // libtiff's Group 3 coder); no run code starts with eight zeros.
            c->restart = 0;
            c->reference[0] = c->reference[1] = -1;
            if (!c->noEol) {
                need(b);
                if (peek(b, 8) == 0) {
                    int r = consumeEol(b);
                    if (r != 0)
                        return failRow(rcb, r);
                    c->afterEol = 1;
                }
            }
        } else if (c->byteAligned) {
            consume(b, b.nbits & 7);
        }
    }

    Changes ch{c->coded, 0, columns, c->codedCapacity};
    if (c->twoD && c->afterEol) {
        need(b);
        unsigned tag = peek(b, 1);
        if (!consume(b, 1))
            return failRow(rcb, RIO_EEOF);
        c->afterEol = 0;
        if (tag == 0) {
            int r = decode2D(b, c->reference, ch, true);
            if (r < 0) {
                saveReader(c, b);
                return failRow(rcb, r);
            }
            c->eolCount = 0;
            if (r == 0) {
                need(b);
                // Zeros that end with the data are fill after the last row.
                if (peek(b, 8) == 0 && consumeEol(b) == 0) {
                    c->afterEol = 1;
                    c->eolCount = 1;
                }
            } else {
                c->afterEol = 1;
                c->eolCount = 1;
            }
            saveReader(c, b);
            deliverRow(rcb, c, ch);
            return 0;
        }
    }
    c->afterEol = 0;

    const Tables& t = tables();
    int p = 0, colour = 0, makeup = 0, changes = 0;
    for (;;) {
        if (p > columns)
            return failRow(rcb, RIO_ECOLUMNS);
        if (p == columns && c->noEol) {
            ++c->eolCount;
            break;
        }
        need(b);
        // A complete row is normally followed by its EOL; the last row of a
        // block written without RTC (as libtiff does) is followed by fill
        // and whatever comes next in the file, which may be the file's end
        // or zero bytes up to it.
        if (p == columns && peek(b, 8) != 0)
            break;
        if (peek(b, 8) == 0) {
            int r = consumeEol(b);
            if (r == RIO_EEOF && p == columns)
                break;
            if (r != 0)
                return failRow(rcb, r);
            if (c->eolCount > 0) {
                saveReader(c, b);
                return failRow(rcb, RIO_EOP);
            }
            c->eolCount = 1;
            c->afterEol = 1;
            break;
        }
        unsigned e = colour ? t.black[peek(b, blackBits)] : t.white[peek(b, whiteBits)];
        int length = static_cast<int>(e >> 12);
        if (length == 0)
            return failRow(rcb, RIO_EDATA);
        if (!consume(b, length))
            return failRow(rcb, RIO_EEOF);
        int v = static_cast<int>(e & 0xfff);
        c->eolCount = 0;
        if (v >= 64) {
            makeup += v;
            if (p + makeup > columns)
                return failRow(rcb, RIO_ECOLUMNS);
            continue;
        }
        p += makeup + v;
        makeup = 0;
        if (p > columns)
            return failRow(rcb, RIO_ECOLUMNS);
        if (++changes > columns + 1)
            return failRow(rcb, RIO_EDATA);
        if (p != columns || colour == 1) {
            if (!ch.add(p))
                return failRow(rcb, RIO_EDATA);
        }
        colour ^= 1;
    }
    ch.finish();
    saveReader(c, b);
    deliverRow(rcb, c, ch);
    return 0;
}

int rioG4ReadLine(RCB* rcb)
{
    rioCodecState* c = rcb->inCodec;
    if (!c || !rcb->sline || !rcb->inStream)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    if (int code = prepareLists(rcb, c))
        return code;
    if (rcb->linesRead == 0 && !c->restart) {
        rioG4StartBytes(rcb);
    } else if (c->restart) {
        c->restart = 0;
        c->reference[0] = c->reference[1] = -1; // the block's first row: an all-white reference
    }
    BitReader b = openReader(c, rcb->inStream);
    Changes ch{c->coded, 0, rcb->columns, c->codedCapacity};
    int r = decode2D(b, c->reference, ch, false);
    saveReader(c, b);
    if (r != 0)
        return failRow(rcb, r);
    deliverRow(rcb, c, ch);
    return 0;
}

// Encoding --------------------------------------------------------------------

void rioCodecStartBlock(rioCodecState* c)
{
    c->bitWord = 0;
    c->freeBit = 31;
    c->blockStart = 1;
}

int rioG3WriteLine(RCB* rcb)
{
    rioCodecState* c = rcb->outCodec;
    if (!c || !rcb->sline || !rcb->outStream)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    BitWriter w = openWriter(c, rcb->outStream);
    if (rcb->linesWritten == 0 || c->blockStart)
        put(w, eolCode, eolLength);
    c->blockStart = 0;
    const int columns = rcb->columns;
    const int32_t* s = rcb->sline;
    int p = 0, colour = 0;
    while (p < columns) {
        int change = *s < 0 ? columns : *s;
        if (change > columns)
            change = columns;
        if (change < p)
            change = p; // the encoder trusts slines; stay monotonic
        if (*s >= 0)
            ++s;
        putRun(w, colour, change - p);
        colour ^= 1;
        p = change;
    }
    // The EOL ends on a byte boundary: fill so that the free bits left are a
    // multiple of 8.
    int fill = (w.freeBit + 1 - eolLength) & 7;
    put(w, eolCode, eolLength + fill);
    saveWriter(c, w);
    return 0;
}

int rioG3WriteTrailer(RCB* rcb)
{
    rioCodecState* c = rcb->outCodec;
    if (!c || !rcb->outStream)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    BitWriter w = openWriter(c, rcb->outStream);
    for (int i = 0; i < 5; ++i)
        put(w, eolCode, eolLength);
    if (w.freeBit != 31)
        writeWord(w);
    return 0;
}

int rioG4WriteLine(RCB* rcb)
{
    rioCodecState* c = rcb->outCodec;
    if (!c || !rcb->sline || !rcb->refSline || !rcb->outStream)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    c->blockStart = 0;
    BitWriter w = openWriter(c, rcb->outStream);
    const int columns = rcb->columns;
    const int32_t* a = rcb->sline;
    const int32_t* ref = rcb->refSline;
    int a0 = -1, colour = 0, ai = 0, bi = 0;
    for (;;) {
        int a1 = a[ai] < 0 ? columns : a[ai];
        while (ref[bi] >= 0 && ref[bi] <= a0)
            bi += 2;
        int b1 = refPos(ref, bi, columns);
        int b2 = ref[bi] < 0 ? columns : refPos(ref, bi + 1, columns);
        if (b2 < a1) {
            put(w, 1, 4); // pass 0001
            a0 = b2;
            bi += 2;
            continue;
        }
        int d = a1 - b1;
        if (d >= -3 && d <= 3) {
            static const uint8_t code[7] = {2, 2, 2, 1, 3, 3, 3}; // VL3 VL2 VL1 V0 VR1 VR2 VR3
            static const uint8_t length[7] = {7, 6, 3, 1, 3, 6, 7};
            put(w, code[d + 3], length[d + 3]);
            a0 = a1;
            colour ^= 1;
            if (a0 >= columns)
                break;
            ++ai;
            bi = bi > 0 ? bi - 1 : bi + 1;
        } else {
            int a2 = a[ai] < 0 ? columns : (a[ai + 1] < 0 ? columns : a[ai + 1]);
            int start = a0 < 0 ? 0 : a0;
            put(w, 1, 3); // horizontal 001
            putRun(w, colour, a1 - start);
            putRun(w, colour ^ 1, a2 - a1);
            a0 = a2;
            if (a0 >= columns)
                break;
            ai += 2;
        }
    }
    saveWriter(c, w);
    return 0;
}

int rioG4WriteTrailer(RCB* rcb)
{
    rioCodecState* c = rcb->outCodec;
    if (!c || !rcb->outStream)
        return rioSetStatus(rcb, RIO_EINTERNAL);
    BitWriter w = openWriter(c, rcb->outStream);
    put(w, eolCode, eolLength);
    put(w, eolCode, eolLength);
    if (w.freeBit != 31)
        writeWord(w);
    return 0;
}

// Driver steps ----------------------------------------------------------------

int rioBeginG3(RCB* rcb)
{
    return rioAllocSlines2(rcb);
}

int rioBeginG4(RCB* rcb)
{
    return rioAllocSlines2(rcb);
}

int rioCloseCheckRows(RCB* rcb)
{
    bool mismatch = (rcb->reading && rcb->rows != rcb->linesRead) ||
                    (rcb->writing && rcb->rows != rcb->linesWritten);
    if (mismatch && rcb->warning == 0)
        rcb->warning = RIO_EROWS;
    return 0;
}
