// The records of the page layout: regions (rows that belong together) and
// columns (regions above one another), held by the page-layout context on
// its layout heap.
#pragma once

#include "cleantool/sc_rows.h"

#include <cstdint>

struct scRegion {
    scRegion* next;
    scRegion* previous;
    int32_t xmin, ymin, xmax, ymax; // inclusive
    int32_t width, height;          // xmax - xmin - 1, ymax - ymin - 1
    uint8_t transposed;             // its rows run down the page
    scRow* members;                 // top to bottom, linked through the rows' next
    int32_t rowCount;
    int32_t area; // width x height
    int32_t direction;
};

struct scColumn {
    scColumn* next;
    scColumn* previous;
    int32_t xmin, ymin, xmax, ymax;
    int32_t width, height;
    uint8_t transposed;
    scRegion* members;
    int32_t regionCount;
};

// Page layout analysis and final erase: what of a page is content (text
// rows, pictures, frames and rules, broken lines) and what is dirt, and the
// dirt erased from the page picture.
//
//   scAnalysePage     the passes in order, then the final step
//   scFindPictures    solid photographs (the objects inside them are kept)
//                     and large frames
//   scOrderRows       rows top to bottom, the rows across the page first
//   scBuildRegions    rows that follow one another into regions
//   scRefineRegion    the region's rows over their ascenders, descenders and
//                     common height
//   scBuildColumns    regions above one another into columns
//   scFindMargins     the active area narrowed to the text columns
//   BorderObjects     what lies at and beyond the margins
//   scRowContinues    a row sticking out that continues a row inside
//   scTextStep        text modes: keep, or remove, exactly the rows' members
//   scFinalErase      objects of type 0, 2 and 0x40 erased
//
// Erasing works on the page in the context's frame: an object stored
// transposed (the member of a row read down the page) is turned back
// first. An allocation failure in the grid, the rows, regions, columns or
// margins ends the analysis with 0 before anything is erased.
[[nodiscard]] int scAnalysePage(scPageLayout* layout, TPicture* page, int32_t pageNumber);
void scFindPictures(scPageLayout* layout);
void scOrderRows(scPageLayout* layout);
[[nodiscard]] int scBuildRegions(scPageLayout* layout);
[[nodiscard]] int scRefineRegion(scPageLayout* layout, scRegion* region);
[[nodiscard]] int scBuildColumns(scPageLayout* layout);
[[nodiscard]] int scFindMargins(scPageLayout* layout);
int BorderObjects(scPageLayout* layout);
bool scRowContinues(scPageLayout* layout, const scRow* row);
int scTextStep(scPageLayout* layout);
int scFinalErase(scPageLayout* layout);
