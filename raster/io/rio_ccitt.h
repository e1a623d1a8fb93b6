// CCITT Group 3 (T.4) and Group 4 (T.6) row codec between slines and coded
// data (function index and method notes in rio_ccitt.cpp).
#pragma once

#include <cstdint>

#include "raster/io/rio.h"

struct rioCodecState {
    int32_t pendingValid;    // native run-pair writer
    uint16_t pendingPair[2]; // native run-pair writer
    int32_t endOfPicture;    // native run-pair reader
    int32_t kFactor;         // T.4 K parameter carried by headers; not consulted
    int32_t byteAligned;     // Group 3 rows start on a byte boundary (decoder)
    uint32_t bitWord;        // encoder: output word, filled from bit 31 down
    int32_t lsbFirst;        // coded bytes carry their first bit in bit 0
    uint16_t freeBit;        // encoder: highest free bit of bitWord (31 = empty)
    int32_t eolCount;        // Group 3 decoder: EOLs since the last run code
    uint64_t bitWindow;      // decoder: unread bits, the next one in bit 63
    int32_t bitsValid;       // decoder: bits in bitWindow (0 = empty)
    int32_t bitsPadded;      // decoder: zero bits appended after the data ended
    int32_t noEol;           // Group 3 rows carry no EOL (TIFF compression 2)
    int32_t twoD;            // T.4 two-dimensional coding (TIFF T4Options bit 0)
    int32_t afterEol;        // Group 3 decoder: an EOL was just consumed
    int32_t restart;         // decoder: the next row opens an independent block
    int32_t blockStart;      // encoder: the next row opens an independent block
    // Decoder: the changes of the previous row as coded, zero-length runs
    // included (the reference of a two-dimensional row), and of the row
    // being decoded; each holds codedCapacity changes, a closing change
    // and (-1, -1).
    int32_t* reference;
    int32_t* coded;
    int32_t codedCapacity;
};

// Frees a codec state with the change lists it owns.
void rioFreeCodecState(rioCodecState* codec);

// Decoding.
[[nodiscard]] int rioG3ReadLine(RCB* rcb);
[[nodiscard]] int rioG4ReadLine(RCB* rcb);
int rioG3StartBits(RCB* rcb);
int rioG4StartBytes(RCB* rcb);
// Restarts a decoder at the start of an independent block (strip, tile):
// empties the bit window; the next Group 4 row is decoded against an empty
// reference, a Group 3 block may open with an EOL.
// A new codec state, zeroed; null when memory ran out.
rioCodecState* rioNewCodec();
// Makes `codec` when it is missing: 0, or RIO_ENOMEM (not recorded).
[[nodiscard]] int rioNeedCodec(rioCodecState*& codec);
void rioCodecRestartInput(rioCodecState* codec);
// Copies the coding settings read from a header into another decoder state.
void rioCodecCopySettings(rioCodecState* to, const rioCodecState* from);

// Encoding. A short write clears the stream's ok flag.
[[nodiscard]] int rioG3WriteLine(RCB* rcb);
[[nodiscard]] int rioG3WriteTrailer(RCB* rcb);
[[nodiscard]] int rioG4WriteLine(RCB* rcb);
[[nodiscard]] int rioG4WriteTrailer(RCB* rcb);
// Starts an independent block: empty output word; Group 3 opens it with an EOL.
void rioCodecStartBlock(rioCodecState* codec);

// Shared driver steps.
int rioBeginG3(RCB* rcb);
int rioBeginG4(RCB* rcb);
int rioCloseCheckRows(RCB* rcb);

// Code tables, for the tests: run codes of one colour (0 white, 1 black)
// indexed by run / 64 (makeup, 1..40) and run % 64 (terminating).
struct rioRunCode {
    uint16_t code;
    uint8_t length;
};
const rioRunCode* rioTerminatingCodes(int colour);
const rioRunCode* rioMakeupCodes(int colour);
