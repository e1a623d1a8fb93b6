// Reduced object levels, the object grid and the histogram helpers that the
// page cleaning passes share.
//
//   scPageDpi              the page's column dpi as the passes use it
//   scBuildLevels          level 0 (the page's objects) and one reduced level
//   scMakeLevel            a level of the chain, made when missing
//   scFindLevel            a level, or the nearest one in the walking direction
//   scFreeLevels           the whole chain, from any member
//   scRelinkLevel          the level's object list again from its array
//   scClassifyPage         text-size against large objects: chosen level,
//                          tall text, graphics
//   scBinObjects           objects into square cells of a fifth of an inch
//   scFreeGrid             the grid's cells
//   scSmoothAndMarkPeaks   box sum of a histogram, its plateau middles kept
//   scTakeMaximum          the largest entry, taken out
//
// A chain of levels (the object pyramid) is a doubly linked list ordered by
// level; level k holds the page reduced by 2^k (a reduced pixel is black
// when any of its source pixels is) and the objects grabbed from it, with
// their boxes scaled back to page coordinates. Level 0 points at the page
// itself and owns only its objects. Records, arrays and cells come from the
// toolbox heap of the running raster command.
//
// Resolution: every size threshold is written for 300 dpi and scaled by the
// page's dpi. A picture read from a file without a resolution reports 0; it
// is measured as a 300 dpi page rather than dividing by zero.
#pragma once

#include "cleantool/sc_object.h"

#include <cstdint>

struct TPicture;

constexpr int32_t SC_NOMINAL_DPI = 300;

struct scObjectLevel {
    scObjectLevel* next; // next coarser level
    scObjectLevel* prev; // next finer level
    TPicture* picture;   // level 0: the page (not owned); others: owned
    int32_t level;       // the picture is the page reduced by 2^level
    int32_t kind;        // 0 both axes reduced, 1 columns only, 2 rows only
    scObjectSet* objects;
    int32_t count;
    scObject* list;   // emptied by grid binning
    scObject** array; // every object, in list order
    scObject* large;  // too large for the grid
    int32_t chosenLevel;
    int32_t tall;     // tall text-size objects outnumber wide ones
    int32_t graphics; // large line-like or sparse objects outweigh text
};

struct scGridCell {
    scObject* head;
    int16_t tiny;
    int16_t noisy;
};

struct scObjectGrid {
    int32_t cellWidth, cellHeight;
    int32_t across, down, total;
    scGridCell* cells;
};

// (int) of the column dpi, SC_NOMINAL_DPI when it is missing (below 1 or
// not a number), at most 65535.
int32_t scPageDpi(const TPicture* picture);

[[nodiscard]] scObjectLevel* scBuildLevels(TPicture* picture, int32_t level, int32_t kind);
[[nodiscard]] scObjectLevel* scMakeLevel(scObjectLevel* chain, int32_t level, int32_t kind);
scObjectLevel* scFindLevel(scObjectLevel* chain, int32_t level);
void scFreeLevels(scObjectLevel* chain);
void scRelinkLevel(scObjectLevel* level);
int32_t scClassifyPage(scObjectLevel* chain, int32_t level);

// Objects lower than minHeight are left out; those with both sides below
// maxSize go into the cell of their top-left corner, the others onto the
// level's large list. `transposed` says the objects are in the transposed
// frame (the page's sides exchanged). 0 when the cells cannot be allocated.
[[nodiscard]] int scBinObjects(scObjectLevel* level, int32_t transposed, int32_t minHeight,
                               int32_t maxSize, scObjectGrid* grid);
void scFreeGrid(scObjectGrid* grid);

void scSmoothAndMarkPeaks(int32_t* hist, int32_t* work, int32_t n, int32_t r);
int32_t scTakeMaximum(int32_t* array, int32_t n, int32_t r, int32_t* value);

// List helpers: objects are linked through next and prevLink.
void scPushObject(scObject** head, scObject* object);
void scUnlinkObject(scObject* object);
