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
