// The trainable character classifier: the open training files, the search
// orientations and the workers of the classifier's raster commands.
//
//   TextICRInit      search orientations (and the tables, once)
//   TextICROpen      reads a training file and gives it an id
//   TextICRTrain     switches training on for one file (off for the rest)
//   TextICRSave      writes a file's patterns back
//   TextICRClose     forgets a file
//   TextTrain        offers the training file's patterns for review
//   TextDrawPattern  draws the pattern under review
//   IcrMatchGlyph    best label of a query glyph over every file,
//                    pattern and orientation
//   IcrMatchGlyphAt  the same in the orientations of one angle
//   IcrMatchGlyphInFull  the same, every candidate scored in full
//   IcrAddPattern    stores a confirmed glyph in the training file
//   IcrTrainingOn    whether an open file trains
//   IcrReleaseAll    closes everything and frees the tables
//
// The open files are held newest first, and each file's patterns newest
// first; matching walks both in that order and keeps the earlier candidate
// on a tie. At most one file trains at a time.
//
// Orientations are compared modulo 360: a pattern confirmed in text at 360
// degrees (an old default search angle) matches in the 0 degree search.
//
// A file keeps a mark once one of its patterns was deleted in review, so
// that saving writes the file even when nothing is left in it; otherwise a
// file without patterns is not written (a zero-byte file stays empty).
//
// Single-threaded and not re-entrant: everything here is module state. The
// verify function runs inside TextTrain and may show modal dialogs.
#pragma once

#include "recognition/icr_glyph.h"

#include <cstdint>
#include <memory>

using IcrLineFunction = void (*)(int32_t x0, int32_t x1, int32_t y);
using IcrDrawFunction = void (*)(int32_t width, int32_t height, IcrLineFunction line);
// (mode, label buffer, its size, size, orientation in degrees, confidence,
// draw the surroundings, draw the character, train flag): 0 cancels, a
// negative answer drops (in review: deletes), a positive one accepts.
using IcrVerifyFunction = int32_t (*)(int32_t mode, char* label, int32_t labelSize, double* size,
                                      double* orientation, int32_t confidence,
                                      IcrDrawFunction context, IcrDrawFunction shape,
                                      int32_t* train);

// Results of the workers.
constexpr int32_t ICR_OPEN_REFUSED = 19;
constexpr int32_t ICR_OPEN_NO_MEMORY = 27;

// 1 done; 0 out of memory (the previous orientations stay).
int32_t TextICRInit(const int16_t* orientations, int32_t count);
// 0 opened; 19 refused (`*openError`: 16 unreadable or wrong kind, 32 cut
// short, 64 malformed); 27 out of memory. The name is UTF-8.
int32_t TextICROpen(int32_t loadAnyFile, const char* fileName, int32_t* fileID, int32_t* numOfChars,
                    int32_t* openError);
void TextICRTrain(int32_t fileID, int32_t trainOn);
// 0 written or nothing to write; else the writer's 6 or 19.
int32_t TextICRSave(const char* fileName, int32_t fileID, int32_t* numOfChars);
// 1 closed (`*fileID` becomes -1); 0 when no open file has the id.
int32_t TextICRClose(int32_t* fileID);
void TextTrain(int32_t numOrients, const int16_t* searchOrientations, int32_t numChars,
               const char* const* searchChars, IcrVerifyFunction verify);
void TextDrawPattern(int32_t width, int32_t height, IcrLineFunction line);

struct IcrMatch {
    char label[ICR_LABEL_BYTES];
    int32_t confidence; // 0..100
    int32_t orientation;
    int32_t size;
};
IcrMatch IcrMatchGlyph(const IcrPattern& glyph);
// As IcrMatchGlyph, searching only the orientations of `angle` degrees
// and, with `accept`, only the patterns whose label it accepts.
IcrMatch IcrMatchGlyphAt(const IcrPattern& glyph, int32_t angle,
                         bool (*accept)(const char* label) = nullptr);

// As IcrMatchGlyphAt, every candidate scored in full: a pattern whose
// coarse cells correlate worse than the best so far is not passed over.
// Slower: for a second look at a character. With `moreConfidentThan` (0 to
// 100) only a match more confident than that is looked for, and where none
// is, the result is one no more confident than it.
IcrMatch IcrMatchGlyphInFull(const IcrPattern& glyph, int32_t angle,
                             bool (*accept)(const char* label) = nullptr,
                             int32_t moreConfidentThan = -1);

// Stores the glyph with the confirmed label (one byte per slot), size and
// orientation in the file that trains; without one it is dropped.
void IcrAddPattern(std::unique_ptr<IcrPattern> glyph, const char* label, int32_t size,
                   int32_t orientation);
bool IcrTrainingOn();
// The search orientations in force, in order.
int32_t IcrOrientationCount();
int32_t IcrOrientationAngle(int32_t index);

void IcrReleaseAll();
