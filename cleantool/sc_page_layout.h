// The page-layout context: what one cleaning run knows of the page it
// cleans, made once and read and filled by every analysis pass.
//
//   scOpenPageLayout    the context of a page under a cleaning mode word
//   scClosePageLayout   frees it and gives the page back in its own frame
//   scMarginOnly, scBorderOnly   the run's module flags
//
// The context and its buffers come from a private layout heap that the
// context owns; the object pyramid lives on the toolbox heap of the raster
// command. A page of the 10 to 15 inch class in landscape is transposed in
// place for the analysis (its undo recording is dropped first) and
// transposed back on close. One page is analysed at a time: the graphics
// context and the two flags are module state.
#pragma once

#include "cleantool/sc_levels.h"
#include "platform/heap.h"
#include "raster/picture/rast_image.h"

#include <cstdint>

// The cleaning mode word.
constexpr int32_t SC_MODE_SMALL_FLOOR = 1;   // smallest object at least 10 pixels
constexpr int32_t SC_MODE_MARGIN_ONLY = 2;   // only what reaches out of the active area
constexpr int32_t SC_MODE_BORDER_ONLY = 4;   // level 0 only, border objects, margin-only
constexpr int32_t SC_MODE_NO_DESKEW = 8;     // no deskew, no broken-line protection
constexpr int32_t SC_MODE_TEXT_EXTRACT = 16; // keep only the text rows

struct scRow;
struct scResultList;
struct scRegion;
struct scColumn;
struct scCrease;

// Character-size thresholds of the text rows.
struct scCharSizes {
    int32_t charSize, charSizeMin, charSizeMax;
    int32_t bigSize, bigMin, bigMax;
    int32_t third, thirdMin, thirdMax;
    int32_t half, halfMin, halfMax;
};

struct scPageLayout {
    int32_t xmin, ymin, xmax, ymax; // active area
    int32_t columns, rows;
    int32_t verticalReserve;
    TPicture* picture;
    TPicture* workPicture; // freed on close
    scObject* objects;     // level-0 list
    scObject** objectArray;
    scObject* pictureObjects;
    int32_t objectCount;
    scObjectLevel* levels;
    scObjectLevel* rowMaskLevels;
    scObjectGrid grid;
    scRow* rowList; // newest first
    scRow** rowArray;
    int32_t rowCount;
    scRegion* regions;
    int32_t regionCount;
    scColumn* columnList;
    int32_t columnCount;
    int32_t* heightHistogram; // 2 x dpi entries
    int32_t* smoothed;        // 2 x dpi entries
    scObjectSet* levelObjectSet;
    int32_t minObjectSize;
    int32_t dpi;
    int32_t lineGap;
    scCharSizes sizes;
    rastGC* graphicsContext;
    int32_t graphicsPage;
    int32_t dpi2;
    scObject** rowWords;
    int32_t rowWordsCapacity;
    int32_t threeQuarterInch;
    int32_t sizeClass; // 0 .. 5 by the larger side in inches
    int32_t mpRatioKeep;
    int32_t fifthInch;
    int32_t smallFloor;
    scCrease* crease;
    double contentBox[4];      // x0, y0, x1, y1 of the larger objects
    double minCreaseLength[2]; // across and down the page
    int32_t transposed;
    int32_t activeAreaCopy[4]; // the active area set from the page outline
    int32_t textExtract;
    int32_t noDeskew;
    scResultList* resultLists; // pooled for the grid queries
    HeapHandle heap;           // holds the context, its buffers, rows and lists
};

extern int32_t scMarginOnly;
extern int32_t scBorderOnly;

// 0 .. 5: the first of 9, 15, 20, 31 and 40 inches not below the larger
// side (whole inches), 5 above 40.
int32_t scSizeClass(uint32_t rows, uint32_t columns, int32_t dpi);

[[nodiscard]] scPageLayout* scOpenPageLayout(TPicture* picture, int32_t mode);
// 0 when a crease object's content could not go back into the page; the
// page is always given back in its own frame.
int scClosePageLayout(scPageLayout* layout);
// Transposes a picture that records no undo back into its own frame; when
// the transpose cannot have its work buffer, the tile directory is
// permuted in place instead, so the page is never left in the analysis
// frame. 0 only for a picture that records undo.
int scTransposeBack(TPicture* picture);
