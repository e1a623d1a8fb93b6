// Connected black objects of a picture: the object record of the page
// cleaning, the one-pass labeller and the picker that takes one object out
// of a picture again.
//
//   scObjectGrabber    every 8-connected object inside a box, with its
//                      shape measures (mass, perimeter, columns, short runs)
//   scGrabPicture      the same for a whole picture's black bounds
//   scFreeObjectSet    frees a set and every object of it
//   PickAndMoveObject  removes the objects at some seeds from a picture,
//                      optionally painting them into a second picture and
//                      handing their runs to a collector
//   scEraseObject      picks one object away by its seed
//   scPickReset        frees the picker's item pool
//   scTransposeObject  exchanges an object's x and y fields
//
// Grabbing walks the rows once, matching each row's runs against the open
// runs of the row above (left to right, both sorted). Runs touching at a
// corner are connected. A run continuing an open run inherits its object; a
// run reaching several open runs merges their objects, re-pointing only the
// open runs of the absorbed one; an open run reaching several runs forks.
// Objects and open runs come from block pools, so no per-object heap call
// is made. The perimeter is 2 per run plus every horizontal black/white edge
// along the rows.
//
// Nothing here divides by the resolution; a picture of 0 dpi is grabbed as
// any other and its set reports 0.
#pragma once

#include <cstdint>

struct TPicture;
struct BlockPool;

struct scObject {
    scObject* next;
    scObject** prevLink;            // the pointer that points here
    int32_t xmin, ymin, xmax, ymax; // inclusive
    int32_t width;                  // while grabbing: open runs
    int32_t height;                 // while grabbing: runs
    uint8_t transposed;
    uint8_t type;
    int16_t mpRatio;   // 100 * mass / perimeter, at most 32767
    int32_t mass;      // black pixels
    int32_t perimeter; // 2 per run + horizontal edges
    int16_t numcols;   // run chains lasting more than one row, 1 .. 32767
    int16_t pctShort;  // 100 * runs shorter than 3 / runs
    int32_t seedx;     // (seedx, ymin) is black
    int32_t shortRuns; // while grabbing: runs shorter than 3 pixels
    int32_t chains;    // while grabbing: numcols, before it is bounded
};

struct scObjectSet {
    int32_t x0, x1, y0, y1;
    int32_t count;
    double resolution; // column dpi
    scObject* objects;
    BlockPool* pool; // holds the objects
};

// Picks up the runs of a picked object (the frame creator passes its run
// raster here). addRun returns 0 when it cannot take the run.
struct scRunCollector {
    int (*addRun)(void* context, int32_t x, int32_t row, int32_t length);
    void* context;
};

struct scSeedList {
    int32_t count;
    const int32_t* points; // (x, y) pairs
};

struct scWindow {
    int32_t xmin, ymin, xmax, ymax; // inclusive
};

[[nodiscard]] scObjectSet* scObjectGrabber(const TPicture* picture, int32_t x0, int32_t y0,
                                           int32_t x1, int32_t y1, double resolution);
[[nodiscard]] scObjectSet* scGrabPicture(const TPicture* picture);
void scFreeObjectSet(scObjectSet* set);

[[nodiscard]] int PickAndMoveObject(TPicture* source, TPicture* target, const scWindow* window,
                                    const scSeedList* seeds, const scRunCollector* runs,
                                    int32_t rowOffset, int32_t restore);
[[nodiscard]] int scEraseObject(TPicture* picture, TPicture* target, const scObject* object);
void scPickReset();
void scTransposeObject(scObject* object);
