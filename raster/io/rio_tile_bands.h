// Write bands of the tiled formats (archive and tiled Group 4): the rows
// of one band of tiles are gathered in a picture, then coded tile by tile
// with line buffers of a tile's width in the RCB's place.
//
//   rioOpenTileBand     the tiling over the RCB's picture, the tile
//                       directory, the band picture and the tiles' line
//                       buffers
//   rioFreeTileBand     frees what rioOpenTileBand made
//   rioTileBandRow      takes the RCB's row; codes the band once it is full
//   rioG4CodeBandRows   band rows r0 .. r1 - 1 of one tile as one Group 4 block
//   rioBandRowBytes     one band row of a tile as bytes, first pixel in bit 7
//
// Bands are tileHeight rows high but the last, which holds what is left.
#pragma once

#include <cstdint>

#include "raster/io/rio.h"

struct TPicture;

struct rioTileBand {
    int tileWidth, tileHeight, tilesAcross, tilesDown, tiles;
    // The tile directory: each tile's place and size in the file, by tile
    // number, set as the tiles are coded (one entry to spare).
    int32_t* offsets;
    int32_t* sizes;
    TPicture* picture;
    int32_t* sline;
    int32_t* refSline;
    int height;  // rows of the band being gathered
    int rows;    // of those, gathered so far
    int tileRow; // bands coded so far
};

// false when memory ran out (what was made is freed by rioFreeTileBand).
[[nodiscard]] bool rioOpenTileBand(const RCB* rcb, rioTileBand& b, int tileWidth, int tileHeight);
void rioFreeTileBand(rioTileBand& b);

// Codes tile t (in file order) of the band, columns x0 .. x1 of the
// picture, with the tile's line buffers in the RCB; the coder sets the
// RCB's columns to the width it codes. The RCB's own buffers and columns
// are back in place once the band is coded.
using rioTileCoder = int (*)(RCB* rcb, void* context, int t, int x0, int x1);

int rioTileBandRow(RCB* rcb, rioTileBand& b, rioTileCoder coder, void* context);

int rioG4CodeBandRows(RCB* rcb, const TPicture* band, int r0, int r1, int x0, int x1);

// `count` bytes, cleared, then the row's black runs set.
void rioBandRowBytes(const TPicture* band, int y, int x0, int x1, int32_t* sline, uint8_t* bytes,
                     int count);
