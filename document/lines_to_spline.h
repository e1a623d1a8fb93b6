// Lines to free curves: the selected lines of the root group are joined
// end to end into chains, and every chain of two or more lines becomes one
// free curve through its points, in one undo record (type 51).
//
//   SplineChain                one chain: its lines and points
//   SplineConversion           the work of one conversion
//   ConvertPolylinesToSplines  the conversion of the document's selection
//   FreeChainPoints            empties a chain
//
// Method: the first line of the work list starts a chain; the chain grows
// at its head, then at its tail, each time by the first line of the work
// list with an end point on the chain's end (within 1e-6 in x and in y),
// whose other end point becomes the chain's new end. Lines may therefore
// be selected in any order and either direction. A chain whose first and
// last points coincide gives a closed curve without the repeated point.
// The curves take the draw-order place right after the first chain's
// starting line and the attributes of their chain's starting line.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/dvt2d.h"

class CFsDoc;

struct SplineChain {
    std::vector<int32_t> lines;   // root-group line indices in chain order
    std::vector<tagDVT2D> points; // one more than the lines
    int32_t startLine = -1;       // the line the chain began with
};

struct SplineConversion {
    CFsDoc& doc;
    std::vector<SplineChain> chains;
    std::vector<int32_t> work; // root-group indices not yet chained
};

// 1 when it ran, 0 (nothing done) when fewer than two lines are selected.
// Lines left out of every chain, and selected entities that are not lines,
// stay selected and the views are redrawn; when no chain forms, nothing
// changes but the selection, which is cleared. The curves go in chain by
// chain: when one cannot (out of memory), its chain and the chains after
// it keep their lines, selected, and the record holds only what changed;
// nothing changes without the record.
int ConvertPolylinesToSplines(SplineConversion& conversion);
void FreeChainPoints(SplineChain& chain);
