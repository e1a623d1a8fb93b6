// Drawing-mode conversion driver: the connected black objects of a picture
// are grabbed, sorted (specks dropped, small objects set apart) and, one at
// a time, framed and taken through the raster stages and the vectorizer,
// each giving one object record of the result.
//
//   vrCadR2v, vrCadR2vObjects     picture, or grabbed objects -> handle pair
//   vrCadConvertObjects           grabbed objects -> handle
//   vrConvertPicture, vrConvertObjects
//                                 the same for a mode's own vectorizer and
//                                 handle flags (the contour driver's base)
//   vrGrabImageObjects            the objects of a picture
//   VrObjectGrabber               8-connected labelling of runs, row by row
//   vrObjectSearch                specks and small objects
//   VrFrameCreator, CreateFrameRecd
//                                 a grabbed object as a frame
//   vrFreeGrabbedObject(s), vrFreeGrabbedRecord
//   vrCadFreeWorkState            what the entry's trap frees after a failure
//   vrRemoveSmallLoops            the small-loop clean-up on a handle
//   vrCadPostProcess              the passes on the database after the driver:
//                                 small loops, topological desegmentation,
//                                 flat-arc promotion, arrowheads, spatial
//                                 desegmentation (progress 91 .. 97)
//
// A grabbed object keeps its runs as strands: vertical sequences of one run
// per row, stored in blocks of 18 so that labelling needs no allocation per
// run. Objects are framed and converted one at a time, and each grabbed
// object is freed as soon as its frame exists, so only one frame's distance
// values and skeleton are held at a time.
//
// Work state (module globals, not re-entrant): the grabbed objects still to
// convert, the handle being filled and the result pair, so that a failure
// anywhere in the stages can be cleaned up by the entry point.
//
// Memory: grabbed objects, frames and records from the OGMM pool and heap;
// failures are logged at the fatal level ("vrCadR2v - Insuffient memory",
// "vrobjsch - Insufficient memory", "VrObjectGrabber - ...",
// "VrFrameCreator - ...") and unwind to the entry point.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_deseg.h"
#include "cr2vlib/vr_param.h"
#include "cr2vlib/vr_raster.h"
#include "cr2vlib/vr_raster_frame.h"

#include <cstdint>

struct TPicture;

constexpr int32_t VR_RUN_BLOCK_ENTRIES = 18;
constexpr int32_t VR_SPECK_PIXELS = 4; // fewer pixels: always a speck

struct VrRunBlock {
    int32_t start[VR_RUN_BLOCK_ENTRIES];
    int32_t length[VR_RUN_BLOCK_ENTRIES]; // 0: not filled
    VrRunBlock* prev;
    VrRunBlock* next;
};

struct VrStrand {
    VrStrand* prev;
    VrStrand* next;
    int32_t firstRow, lastRow;
    VrRunBlock* first;
    VrRunBlock* current;
};

struct VrGrabbedObject {
    VrGrabbedObject* prev;
    VrGrabbedObject* next;
    VrStrand* first;
    VrStrand* last;
    int32_t pixelCount;
    int32_t xmin, xmax, ymin, ymax; // inclusive
};

struct VrGrabbedObjects {
    int32_t xmin, xmax, ymin, ymax; // the window
    int32_t count;
    double resolution;           // dots per inch
    VrGrabbedObject* objects;    // to convert
    VrGrabbedObject* rawObjects; // kept unconverted
    VrFrame* frame;              // converted first, or null
};

struct VrSearchResult {
    int32_t xmin, xmax, ymin, ymax;
    double resolution;
    VrGrabbedObjects* normal;
    VrGrabbedObjects* small;
};

struct VrAnalysedObject;

// What a conversion mode's driver does its own way.
struct VrDriverMode {
    const char* source;   // module name in the error log
    const char* noMemory; // message when the pair or a handle cannot be had
    uint8_t mode;         // the handles' mode: 1 drawing (drawing flag), 2 contour (contour flag)
    bool convertFrame;    // a grabbed-objects record's frame is converted before its objects
    V_record* (*vectorizer)(VrAnalysedObject* object, const vrRecogParam* param);
};

// Work done and total work, in pixels.
using VrProgressAdapter = void (*)(double done, double total);
// The next row as an sline (start, end exclusive, ..., -1, -1), or null
// after the last row.
using VrRowSource = const int32_t* (*)(void* context);

[[nodiscard]] VrDatabasePair* vrCadR2v(TPicture* picture, vrRecogParam* param,
                                       VrProgressAdapter progress);
// Takes the record over; null when none is given.
[[nodiscard]] VrDatabasePair* vrCadR2vObjects(VrGrabbedObjects* record, vrRecogParam* param,
                                              VrProgressAdapter progress);
[[nodiscard]] VrDatabaseHandle* vrCadConvertObjects(VrGrabbedObjects* record, vrRecogParam* param,
                                                    VrProgressAdapter progress);

// Grab, search and convert with the mode's vectorizer; null when the
// picture holds no black object.
[[nodiscard]] VrDatabasePair* vrConvertPicture(TPicture* picture, vrRecogParam* param,
                                               VrProgressAdapter progress,
                                               const VrDriverMode& mode);
// One handle with an object record per converted object; frees the record.
[[nodiscard]] VrDatabaseHandle* vrConvertObjects(VrGrabbedObjects* record, vrRecogParam* param,
                                                 VrProgressAdapter progress,
                                                 const VrDriverMode& mode);

[[nodiscard]] VrGrabbedObjects* vrGrabImageObjects(TPicture* picture);
[[nodiscard]] VrGrabbedObjects* VrObjectGrabber(VrRowSource source, void* context, int32_t xmin,
                                                int32_t ymin, int32_t xmax, int32_t ymax,
                                                double resolution);
[[nodiscard]] VrSearchResult* vrObjectSearch(VrGrabbedObjects* record, const vrRecogParam* param);

[[nodiscard]] VrFrame* VrFrameCreator(const VrGrabbedObject* object);
[[nodiscard]] VrFrameRow* CreateFrameRecd(VrRaster* raster, int32_t row);

void vrFreeGrabbedObject(VrGrabbedObject* object);
void vrFreeGrabbedObjects(VrGrabbedObject* list);
// The record, its two lists and its frame.
void vrFreeGrabbedRecord(VrGrabbedObjects* record);

void vrCadFreeWorkState();

// Percent progress of a conversion entry; null reports nothing.
using VrPercentProgress = void (*)(int32_t percent);

// Runs on the handle, after each pass reporting 91, 93, 94, 95 and 97.
// The arrowhead pass works only when the parameters' findArrowheads is set.
void vrCadPostProcess(VrDatabaseHandle* handle, vrRecogParam* param, VrPercentProgress progress);

// Small-loop removal on the handle's database, with the current database
// and object put back afterwards.
void vrRemoveSmallLoops(VrDatabaseHandle* handle);
