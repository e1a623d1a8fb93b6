// Noise analysis: scanner noise is many tiny, ragged objects packed
// together. Grid cells crowded with tiny objects are grown into noisy
// areas, and the speckle-like objects of those areas are marked with type
// SC_TYPE_SPECKLE for the final erase.
//
//   scTinyObjectSize     the side below which an object is tiny
//   scCountTinyObjects   every cell's count of tiny objects
//   flagNoisyGrids       noisy areas: seeds of 30 tiny objects grown over
//                        neighbouring cells (diagonals too) of 15
//   scMarkSpeckles       the speckles of the noisy cells
//
// A noisy cell is judged by its tiny objects: when single pixels do not
// dominate (fewer than five times the other tiny ones), an object is a
// speckle when its mass-to-perimeter ratio is below a limit (higher for
// heavier objects), or at the limit with the shape of a short ragged
// stroke; an object thicker than 2 pixels only when it is not elongated
// (longer side / shorter side below 4), so broken strokes stay. When
// single pixels dominate, everything below 6 pixels goes. The thresholds
// are written for scans below 300 dpi and from 300 dpi up.
//
// Runs on the level-0 objects binned into the context's grid by the
// layout analysis; objects are tested in the cell of their top-left
// corner.
#pragma once

#include "cleantool/sc_page_layout.h"

#include <cstdint>

constexpr uint8_t SC_TYPE_SPECKLE = 0x40;

// 5 below 360 dpi, else dpi / 60.
int32_t scTinyObjectSize(int32_t dpi);
void scCountTinyObjects(scPageLayout* layout);
// The number of cells flagged; when the work stack cannot be had, the count
// flagged so far.
int32_t flagNoisyGrids(scPageLayout* layout);
void scMarkSpeckles(scPageLayout* layout, int32_t mode);
