// VrRaster: the vectorizer's small 1-bit raster, a rectangle of rows, each
// row a sorted list of black runs, with the painting primitives that the
// frame creator, the object picker and the arrowhead check use on it.
//
//   VrRasterCreate, VrRasterFree            life of a raster
//   VrRasterAddRun, VrRasterRemoveRun       black or white one run
//   VrRasterRewind, VrRasterNextRun         runs in row order
//   VrRasterToTPicture                      writes the runs into a picture
//   VrRasterFillRect, VrRasterDisc, VrRasterPolygon, VrRasterLine,
//   VrRasterArc                             painting; colour 0 white, else black
//   vrWindowCreate, vrWindowFree, vrWindowPolygon, vrWindowAdd,
//   vrWindowAddTo, vrWindowSubtract, vrWindowPixelCount, vrWindowDrawRecord
//                                           verification windows
//   vrPointsRowRange, vrRecordRowRange, vrArcBox
//                                           row ranges and arc boxes
//
// Coordinates are 16-bit: a raster has at most 65535 rows and 65535
// columns, and VrRasterCreate refuses anything larger (illegal raster)
// instead of wrapping. A negative coordinate handed to the 16-bit
// interfaces wraps to a large one and fails the bounds tests, so painting
// that spills over the left or top edge is clipped run by run.
//
// Invariant: the runs of a row are in increasing column order and never
// touch (one white pixel at least between two runs); adding merges and
// removing cuts, so every operation keeps it. A row is a linked list, so
// an operation costs the run count of its row, except adding to the right
// of everything, which the first run's link to the last makes constant.
//
// Memory: header, row table and runs come from the OGMM pool. Running out
// frees the raster being changed and fails the stage with
// "VrRaster - Insufficient memory" (vr_raster_status.h).
#pragma once

#include <cstdint>

struct TPicture;
struct V_record;

struct VrRun {
    VrRun* prev; // the row's last run for its first run
    VrRun* next;
    uint16_t first;
    uint16_t last; // inclusive
};

struct VrRaster {
    uint16_t rowCount;
    uint16_t columnCount;
    uint16_t iterationRow; // 65535 before the first row
    uint16_t empty;        // 1 until the first run is added
    VrRun* iterationRun;
    VrRun** rowTable;
};

constexpr int32_t VR_RASTER_MAX_SIDE = 65535;
constexpr int32_t VR_POLYGON_MAX_VERTICES = 256;

[[nodiscard]] VrRaster* VrRasterCreate(int32_t rows, int32_t columns);
void VrRasterFree(VrRaster* raster);
int VrRasterAddRun(VrRaster* raster, uint16_t x, uint16_t row, uint16_t length);
int VrRasterRemoveRun(VrRaster* raster, uint16_t x, uint16_t row, uint16_t length);
void VrRasterRewind(VrRaster* raster);
// 1 with the next run, 0 at the end.
[[nodiscard]] int VrRasterNextRun(VrRaster* raster, uint16_t* x, uint16_t* row, uint16_t* length);
[[nodiscard]] int VrRasterToTPicture(TPicture* picture, VrRaster* raster, int32_t rowOffset);

int VrRasterFillRect(int colour, VrRaster* raster, uint16_t x0, uint16_t y0, uint16_t x1,
                     uint16_t y1);
int VrRasterDisc(int colour, VrRaster* raster, uint16_t cx, uint16_t cy, uint16_t diameter);
// At most VR_POLYGON_MAX_VERTICES (x, y) pairs; a longer list paints nothing
// and gives 0.
int VrRasterPolygon(int colour, VrRaster* raster, const uint16_t* vertices, int32_t count);
int VrRasterLine(int colour, VrRaster* raster, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                 uint16_t width);
int VrRasterArc(int colour, VrRaster* raster, uint16_t cx, uint16_t cy, uint16_t x1, uint16_t y1,
                uint16_t x2, uint16_t y2, uint16_t diameter);

// Verification window: image columns are raster columns, image rows are
// shifted by the first row.
struct VrWindow {
    int32_t firstRow;
    int32_t columnOrigin;
    int32_t rowOrigin; // the object's y origin minus the first row
    VrRaster* raster;  // (last row - first row + 1) rows, 65535 columns
};

[[nodiscard]] VrWindow* vrWindowCreate(int32_t firstRow, int32_t lastRow, int32_t columnOrigin,
                                       int32_t yOrigin);
void vrWindowFree(VrWindow* window);
int vrWindowPolygon(const uint16_t* vertices, int32_t count, VrWindow* window);
void vrWindowAdd(VrWindow* a, VrWindow* b);
void vrWindowAddTo(VrWindow* a, VrWindow* b);
void vrWindowSubtract(VrWindow* a, VrWindow* b);
int64_t vrWindowPixelCount(VrWindow* window);
// Paints a record of the compact layout black, rows shifted by the first
// row, with its stroke width (`width` / 5 pixels): a blob's fill records
// or a disc for a junction, the arc for arcs and circles, the line for the
// straight kinds; nothing for curves, polylines, line styles and types
// 13-15. 0 for no record or window, else 1.
int vrWindowDrawRecord(const V_record* record, VrWindow* window);

void vrPointsRowRange(const uint16_t* points, int32_t count, int32_t* first, int32_t* last);
// The image rows a record covers, widened by its stroke width except for a
// filled blob, within 0 .. 65535.
void vrRecordRowRange(const V_record* record, int32_t* first, int32_t* last);
void vrArcBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cx, int32_t cy, int32_t* xmin,
              int32_t* ymin, int32_t* xmax, int32_t* ymax, int32_t radius);
