// Database handle: the result of one conversion run, its object chain, the
// window it came from and one flag per pass so that each pass runs once.
//
//   vrCreateVrDatabaseHandle, vrFreeVrDatabaseHandle, vrFreeVrDatabasePair
//   vrAddObjectToHandle, vrRemoveFirstObject, vrVrObjectEmpty
//   vrIterateBegin, vrIterateNext (closed by V_Iterate_end)
//   vrSetRawObjectFree
//
// The handle and its records live in the OGMM heap. Freeing a handle frees
// the records of the types that own further blocks (junctions, links with
// regres blocks); the rest goes with the OGMM heap at the end of the raster
// command.
#pragma once

#include "cr2vlib/vr_db_record.h"

#include <cstdint>

struct VrDatabaseHandle {
    uint8_t mode; // 1 drawing, 2 contour
    V_record* objects;
    void* rawObjects; // grabbed objects kept unconverted
    uint16_t minX, minY, maxX, maxY;
    int32_t junctionsDone;
    int32_t extendedDone;
    int32_t contour;
    int32_t contourPasses[5];
    int32_t desegVectorsDone, desegArcsDone, spatialVectorsDone, spatialArcsDone;
    int32_t drawing;
    int32_t postProcessing[2];
};

// A conversion result: the objects converted in the normal way, and the
// small objects.
struct VrDatabasePair {
    VrDatabaseHandle* first;
    VrDatabaseHandle* second;
};

[[nodiscard]] VrDatabaseHandle* vrCreateVrDatabaseHandle();
void vrAddObjectToHandle(V_record* object, VrDatabaseHandle* handle);
void vrIterateBegin(VrDatabaseHandle* handle, uint16_t mask);
V_record* vrIterateNext();
int vrVrObjectEmpty(const V_record* object);
void vrRemoveFirstObject(VrDatabaseHandle* handle);
void vrFreeVrDatabaseHandle(VrDatabaseHandle* handle);
void vrFreeVrDatabasePair(VrDatabasePair* pair);

// The grabbed-object module frees the chain in `rawObjects`; it registers
// how here, so that this module needs no knowledge of grabbed objects.
using VrRawObjectFree = void (*)(void* rawObjects);
void vrSetRawObjectFree(VrRawObjectFree release);
