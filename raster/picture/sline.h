// Scan-line run lists and row access.
//
// An sline is one raster row as pairs (start, end) of 32-bit integers, the
// black runs of the row, end exclusive, ascending, ended by (-1, -1). A row
// of n pixels needs at most n + 3 integers; alloc_sline(n) gives n + 5.
//
// Row words are a row packed 32 pixels to a 32-bit word in tile-word order:
// word k of row y is word y % 32 of the tile in tile column k.
//
// Sline helpers
//   alloc_sline, free_sline, CopySline, OffsetSline, ScaleSlineFixed,
//   ScaleSlineClipped, NormalizeSline
// Rows of a TPicture
//   ReadSlineTPicture, WriteSlineTPicture, WriteSlineColumnTPicture,
//   FillSpanTPicture, GetRowWordsTPicture, GetRowsOrWordsTPicture,
//   OrTileRowGroupsTPicture, GetRowWordsShiftedTPicture,
//   GetRowWordsShiftedLeftTPicture, GetRowWordsShiftedRightTPicture,
//   PutRowWordsTPicture, OrRowWordsTPicture,
//   MaskRowWordsTPicture, MaskRowWordTPicture, ListNonZeroWordOffsets,
//   FindClosestBlackPixelTPicture, TPicturePixelIsWhite
//
// Row-level functions do not check their row, column or word indices: the
// public raster interface checks once. Writers record no undo and so must
// not be used on a picture that records it; a uniform entry they turn into
// a tile keeps its saved mark, so an entry is never recorded twice in one
// step. A writer that runs out of tiles
// returns 0 and leaves the picture as it was (rast error 1).
//
// Word offset lists hold signed 16-bit byte offsets (4 x word index) of the
// words that may hold black, ended by -1; rows of up to 262,112 pixels.
#pragma once

#include "raster/picture/tpicture.h"

#include <cstdint>

int32_t* alloc_sline(int32_t n);
void free_sline(int32_t* sline);
int32_t* CopySline(const int32_t* source, int32_t* destination);
int32_t* OffsetSline(int32_t* sline, int32_t d);
int32_t* ScaleSlineFixed(int32_t* sline, uint32_t k);
void ScaleSlineClipped(const int32_t* source, int32_t* destination, double scale, double offset,
                       int32_t limit);
int32_t* NormalizeSline(const int32_t* source, int32_t* destination);

void ReadSlineTPicture(const TPicture* picture, uint32_t y, int32_t* sline, uint32_t x0,
                       uint32_t x1, int32_t** lastEntry);
[[nodiscard]] int WriteSlineTPicture(TPicture* picture, uint32_t y, const int32_t* sline,
                                     int32_t colour);
[[nodiscard]] int WriteSlineColumnTPicture(TPicture* picture, uint32_t x, const int32_t* sline,
                                           int32_t colour);
[[nodiscard]] int FillSpanTPicture(TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                                   int32_t colour);

void GetRowWordsTPicture(const TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                         int16_t* offsets, uint32_t* words);
void GetRowsOrWordsTPicture(const TPicture* picture, uint32_t y0, uint32_t y1, uint32_t x0,
                            uint32_t x1, int16_t* offsets, uint32_t* words);
// Groups of rows of one tile row t at once: words[g] (g < n) is ORed with
// the rows first[g] .. last[g] of the tile row (0 .. 31, first <= last),
// columns x0 .. x1, as GetRowsOrWordsTPicture ORs them. Each tile is read
// once, for all the groups: a reduced display that reads a tile row group
// by group fetches its tiles' lines out of memory order, again and again.
void OrTileRowGroupsTPicture(const TPicture* picture, uint32_t t, uint32_t n, const uint32_t* first,
                             const uint32_t* last, uint32_t x0, uint32_t x1,
                             uint32_t* const* words);
void GetRowWordsShiftedTPicture(const TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                                int16_t* offsets, uint32_t* words, int32_t shift);
void GetRowWordsShiftedLeftTPicture(const TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                                    int16_t* offsets, uint32_t* words, uint32_t d);
void GetRowWordsShiftedRightTPicture(const TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                                     int16_t* offsets, uint32_t* words, uint32_t d);
[[nodiscard]] int PutRowWordsTPicture(TPicture* picture, uint32_t y, uint32_t t,
                                      const uint32_t* words, uint32_t n);
[[nodiscard]] int OrRowWordsTPicture(TPicture* picture, uint32_t y, uint32_t t,
                                     const uint32_t* words, uint32_t n);
const uint32_t* MaskRowWordsTPicture(const TPicture* picture, uint32_t y, uint32_t t,
                                     const uint32_t* masks, uint32_t* accumulators);
uint32_t MaskRowWordTPicture(const TPicture* picture, uint32_t y, uint32_t t, uint32_t mask,
                             uint32_t* accumulator);
void ListNonZeroWordOffsets(const uint32_t* words, int16_t* offsets, uint32_t n);

[[nodiscard]] int FindClosestBlackPixelTPicture(const TPicture* picture, int32_t x, int32_t y,
                                                int32_t* outX, int32_t* outY);
int TPicturePixelIsWhite(const TPicture* picture, uint32_t x, uint32_t y);
