// Tracer: turns the thinned centre pixels of a frame into a graph of
// tracer nodes (end points, branch points, isolated pixels) and traced
// chains between them, each chain a list of direction codes with the width
// sample of every pixel it reaches.
//
//   VrTracer            frame -> analysed object; frees the frame
//   vrTraceNode         makes a plain pixel of a run a node
//   vrTraceLink         one step of a chain between two pixels
//   vrNodeLink          the i-th chain in a node's links
//   vrNodeAddLink       adds a chain to a node's links
//   vrRemoveChainLinks  takes a chain out of its nodes' links, freeing
//                       nodes left without one
//
// Method: one raster pass with the pixel runs (maximal runs of centre
// pixels) of the previous, current and next row in view; rules on which
// neighbours of a run are present decide where nodes go and which steps
// link the run to the row above. Then short spurs at stroke ends and corners
// are pruned (chamfer length, in tenths of a pixel, at most 10 or 20 more
// than the width difference of the spur's ends), and chains meeting at
// nodes with exactly two links are merged into one.
//
// Direction codes (rows grow downwards): 0 E, 1 SE, 2 S, 3 SW, 4 W, 5 NW,
// 6 N, 7 NE; the reverse of c is (c + 4) mod 8. Entry 0 of a chain is the
// start marker (code -1, the start node's width); a width of 0 ends a
// chain. Bit 15 of a code and of a width is left for the analyser's marks.
//
// A node keeps its first 12 links inline and the rest in an overflow array
// that doubles as it fills; a node refuses a link beyond 65535 (a logic
// failure). Everything comes from the OGMM pool. Running out of memory
// fails the stage with "VrTracer - Insufficient memory" after freeing the
// frame, the work lists and the graph built so far.
#pragma once

#include "cr2vlib/vr_raster_frame.h"

#include <cstdint>

struct VrTraceChain;

constexpr int32_t VR_NODE_INLINE_LINKS = 12;
constexpr int32_t VR_CODE_BLOCK_ENTRIES = 18;
constexpr uint16_t VR_NODE_PRUNED = 1; // flag bit 0: a node of a pruned spur

struct VrTraceNode {
    VrTraceNode* prev;
    VrTraceNode* next;
    uint16_t flags;
    int32_t x; // image column
    int32_t y; // image row
    int16_t width;
    uint16_t linkCount;
    VrTraceChain* links[VR_NODE_INLINE_LINKS];
    VrTraceChain** moreLinks; // links beyond the inline ones
    uint16_t moreRoom;
};

struct VrCodeEntry {
    int16_t code;
    int16_t width;
};

struct VrCodeBlock {
    VrCodeEntry entries[VR_CODE_BLOCK_ENTRIES];
    VrCodeBlock* prev;
    VrCodeBlock* next;
};

struct VrTraceChain {
    VrTraceChain* prev;
    VrTraceChain* next;
    uint16_t type; // top four bits: the analyser's class
    VrTraceNode* start;
    VrTraceNode* end;
    int32_t steps;
    int32_t axisSteps; // steps with an even code
    VrCodeBlock* first;
    VrCodeBlock* last; // where the next entry goes
    int32_t lastUsed;  // entries used in the last block
};

struct VrAnalysedObject {
    VrAnalysedObject* prev;
    VrAnalysedObject* next;
    VrTraceChain* chains;
    VrTraceNode* nodes;
    int32_t pixelCount;
    uint16_t xmin, xmax, ymin, ymax;
};

// Work record of one centre pixel while the scan has its row in view.
constexpr uint8_t VR_PIXEL_PLAIN = 1;
constexpr uint8_t VR_PIXEL_NODE = 2;
constexpr uint8_t VR_PIXEL_CHAIN = 3;

struct VrPixelEntry {
    uint8_t state;
    int16_t width;
    int32_t x, y;
    VrTraceNode* node;
    VrTraceChain* chain;
};

// A row's runs end with one whose first column is 65535.
struct VrPixelRun {
    int32_t first, last;
    VrPixelEntry* pixels;
};

VrAnalysedObject* VrTracer(VrFrame* frame);
void vrTraceNode(VrPixelRun* run, int32_t offset, int32_t row);
void vrTraceLink(VrPixelEntry* from, VrPixelEntry* to, int32_t code);
VrTraceChain* vrNodeLink(const VrTraceNode* node, int32_t i);
void vrNodeAddLink(VrTraceNode* node, VrTraceChain* chain);
void vrRemoveChainLinks(VrAnalysedObject* object, VrTraceChain* chain);
