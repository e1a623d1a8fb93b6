// Object selection by seed fill: whole connected objects moved from a
// source picture into a destination picture of the same size.
//
//   SelectObjectTPicture           the objects at seed points
//   SelectObjectPolyLinesTPicture  the objects a polyline crosses
//
// Mode 1 (black objects): an object is an 8-connected set of black pixels;
// it is erased from the source and painted black into the destination.
// Any other mode (white regions): an object is an 8-connected set of white
// pixels, a hole or a background area; it is painted black in both
// pictures. The fill never leaves the window x0..x1, y0..y1 (both ends
// included): an object reaching beyond it is taken only inside it.
//
// Method: a fill a tile at a time. A tile's pixels of the colour inside the
// window are grown from its seeds by passes down and up its 32 rows, word
// by word (a row takes what touches the row before it, then its runs
// whole), until a pass adds nothing that touches the rows behind it. What
// was reached is painted into the destination and recoloured in the
// source (a tile whose colour the first pass took whole is painted from
// its stored words), so that it is never taken twice (a source tile black mode left
// white goes back to the pool); its first and last rows and
// columns seed the eight neighbouring tiles, which go on a stack of tiles
// with waiting seeds (a tile is on it once however many seeds wait). A
// tile all of the colour is taken whole without a pass and stays a
// uniform entry. Cost: a few word operations per row of each tile the
// object reaches, however many runs it holds; a tile is visited again only
// when a part of it joined to the object through other tiles arrives later.
//
// The destination is not cleared by the seed fill. When a tile cannot be
// painted or seeded (no memory for a tile or for the seeds' rows) the fill
// stops, the
// source gets back what the destination holds (black mode: the destination
// is ORed into it; white mode: it is whitened where the destination is
// black), the destination is emptied and the result is 0.
//
// Both calls refuse to run while the source or the destination records
// undo (error 3): the fill writes tile words, which record no undo.
#pragma once

#include "raster/picture/tpicture.h"

#include <cstdint>

struct SeedPoint {
    int32_t x;
    int32_t y;
};

struct SeedPointList {
    // Bounding box of what was selected, written on success. A call that
    // took nothing reports (x1 + 1, y1, x0, y0) of its window.
    int32_t xmin;
    int32_t ymin;
    int32_t xmax;
    int32_t ymax;
    int32_t count;
    SeedPoint* points;
};

// Fills from each seed in turn; a seed outside the window or on a pixel
// not of the mode's colour is passed over. 1 when the fill finished (also
// when no seed hit an object), 0 on failure. The window is cut to the
// pictures.
[[nodiscard]] int SelectObjectTPicture(TPicture* source, TPicture* destination, int32_t x0,
                                       int32_t y0, int32_t x1, int32_t y1, int32_t mode,
                                       SeedPointList* seeds);

// The polyline through the list's points (an open path: a closed figure
// repeats its first point) is drawn one pixel wide and cut to the window;
// every object it crosses is selected, the polyline's own pixels left out.
// The destination is emptied first. 1 when the destination holds a black
// pixel afterwards, else 0 (also when the polyline misses the window). The
// points and their count are given back unchanged; the box is written.
[[nodiscard]] int SelectObjectPolyLinesTPicture(TPicture* source, TPicture* destination, int32_t x0,
                                                int32_t y0, int32_t x1, int32_t y1, int32_t mode,
                                                SeedPointList* polyline);
