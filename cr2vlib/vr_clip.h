// Clipping against a rectangular window and the point-in-polygon test, for
// the search polygons of the spatial read.
//
//   vrSetClipWindow            the one clip window (module state)
//   vrClipToEdge, vrClipSegment   Cohen-Sutherland on a segment
//   vrClipPolygon              a polygon clipped to the window, corners kept
//   vrPolygonOrientation       which way a polygon runs on the screen
//   vrClippedPolygonBox        the box of the last polygon clipped
//   vrPointInPolygon           inside, outside or on the border
//
// Points are 32-bit; y grows downwards, so "counter-clockwise" is as seen
// on the screen. Winding is counted without angles: the eight regions
// around the window (or around a tested point) are numbered 1-8 in the
// polygon's direction of travel, and an edge adds the difference of its
// ends' regions reduced to one step around. A polygon that winds once
// around in its own direction sums to 8. Only an edge between opposite
// corner regions is ambiguous (±4); the side it passes on decides.
//
// Coordinate differences reach 2^32, so their products reach 2^64 and are
// formed in 128 bits.
//
// Not re-entrant: the window, the orientation of the last clip and the
// last input polygon's box are module state. At load the window is
// 0, 0 .. 2147483647, 2147483647.
#pragma once

#include <cstdint>

struct VrClipPoint {
    int32_t x;
    int32_t y;
};

// Clip results of vrClipPolygon.
constexpr int VR_CLIP_INSIDE = 0;
constexpr int VR_CLIP_CLIPPED = 1;
constexpr int VR_CLIP_AROUND = 2;
constexpr int VR_CLIP_MISSED = 255;

// Room vrClipPolygon needs in its output for an input of `count` points:
// per edge at most two points and the four corners, and the end entry.
constexpr int32_t vrClipOutputRoom(int32_t count)
{
    return 6 * count + 5;
}

void vrSetClipWindow(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);

// Outcodes: 1 x < x min, 2 x > x max, 4 y < y min, 8 y > y max.
// The point where the segment meets the window edge named by `outcode`
// (y edges first, then x edges); returns that edge's side number 1-4.
int vrClipToEdge(const VrClipPoint segment[2], int outcode, VrClipPoint* out);

// 0 inside, -1 crossing (`out` the clipped segment, `entry` / `exit` the
// sides, 0 for an end already inside), else the segment misses: the result
// is its start's outcode when clipping gave up, `entry` / `exit` the
// regions of its two ends.
[[nodiscard]] int vrClipSegment(const VrClipPoint segment[2], VrClipPoint out[2], int* entry,
                                int* exit);

// `points` needs room for count + 1 entries (it is closed in place); `out`
// for vrClipOutputRoom(count). The output ends with an entry of x = -1,
// not counted in `outCount`. A zero hint lets the orientation be computed.
[[nodiscard]] int vrClipPolygon(VrClipPoint* points, int32_t count, int orientationHint,
                                VrClipPoint* out, int32_t* outCount);

// -1 counter-clockwise on the screen, 1 otherwise.
int vrPolygonOrientation(const VrClipPoint* points, int32_t count);

void vrClippedPolygonBox(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax);

// 1 inside, 0 outside, -1 on a vertex or on an edge passing diagonally
// around the point. `points` needs room for count + 1 entries.
int vrPointInPolygon(int32_t x, int32_t y, VrClipPoint* points, int32_t count, int orientationHint);
