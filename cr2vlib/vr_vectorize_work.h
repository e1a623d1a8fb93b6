// The work area and steps that the drawing-mode and the contour-mode
// vectorizers share (vr_vectorize.cpp, vr_map_vectorize.cpp); not for other
// modules.
//
//   vrvec::Flavour      what one vectorizer does its own way: the
//                       small-object rule and partition tolerance, the
//                       merging and records of one thin piece, curves
//   vrvec::vectorize    the whole run for one analysed object
//   vrvec::mergeLines   the line-only merging of the drawing mode
//   vrvec::makeLinkRecord, linkAtStart, linkAtEnd
//                       a record from a fit item, joined to the piece's
//                       junctions with node records between records
//
// Allocation failures name the running flavour's module and message; the
// partition and run-table helpers name their own.
#pragma once

#include "cr2vlib/vr_analyze.h"
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_param.h"
#include "cr2vlib/vr_vectorize.h"

#include <cstdint>
#include <vector>

namespace vrvec {

// A set of addresses, fixed when made, asked in constant time: a tracer
// node's slot holds a chain or a record, told apart by the records made,
// and a dithered area's blob asks it of hundreds of thousands of slots (a
// search of the sorted records cost their logarithm each).
class AddressSet {
public:
    AddressSet(const void* const* items, int32_t count)
    {
        int bits = 1;
        while ((int64_t(1) << bits) < 2 * int64_t(count))
            ++bits;
        shift_ = 64 - bits;
        slots_.assign(size_t(1) << bits, nullptr);
        for (int32_t i = 0; i < count; ++i) {
            if (!items[i])
                continue;
            size_t k = home(items[i]);
            while (slots_[k] && slots_[k] != items[i])
                k = (k + 1) & (slots_.size() - 1);
            slots_[k] = items[i];
        }
    }
    bool has(const void* p) const
    {
        if (!p)
            return false;
        for (size_t k = home(p);; k = (k + 1) & (slots_.size() - 1)) {
            if (slots_[k] == p)
                return true;
            if (!slots_[k])
                return false;
        }
    }

private:
    size_t home(const void* p) const
    {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15u) >> shift_);
    }
    std::vector<const void*> slots_; // open addressing, at most half full
    int shift_ = 63;
};

struct Segment {
    int32_t x0, y0, x1, y1;
};

struct FitItem {
    int kind; // 0 empty (merged away), 1 line, 2 flat arc, 3 arc
    V_fit_result fit;
    V_regres sums;
    int32_t firstSegment, lastSegment;
    bool curveStart;  // contour mode: this item and those after it form one curve
    bool barMeetsBow; // drawing mode: a straight bar and a bow tangent to it meet at its start
    bool bar;         // drawing mode: that bar (straight: its other bow needs no more proof)
};

inline V_record* nodeRef(VrTraceNode* node)
{
    // Tracer nodes stand in junction references until phase 3 replaces them.
    return reinterpret_cast<V_record*>(node);
}

// A piece's start: a tracer node or a node record made between records.
struct Junction {
    VrTraceNode* tracer = nullptr;
    V_record* node = nullptr;
    V_record* ref() const { return node ? node : nodeRef(tracer); }
    bool empty() const { return !tracer && !node; }
};

struct Piece {
    Junction start;
    VrTraceNode* end = nullptr; // null: the chain goes on in another piece
    int32_t meanWidth = 0;
};

struct Work;

struct Flavour {
    const char* source;   // module name in the error log
    const char* noMemory; // allocation failure message
    bool curves;          // curve records exist: their tangents follow their junctions
    // Sets `small` and `tolerance` for the object.
    void (*setUp)(Work& w, const VrAnalysedObject& input, const vrRecogParam* param);
    // Merges the fit items of the piece just partitioned, makes its records.
    void (*piece)(Work& w, Piece& piece);
};

struct Work {
    const Flavour* flavour;
    VrAnalysedObject* input;
    V_record* object;
    V_record* tails[V_TYPE_LISTS];
    VrTraceChain* chain; // being walked
    int32_t tolerance;
    int32_t meanWidth; // of the piece whose items merge (drawing mode)
    bool small;
    int32_t segmentCount;
    // Link records made.
    V_record** made;
    int32_t madeCount, madeRoom;
    int32_t edgeCount[2];
    // Scratch arrays from x on (175 KB), not cleared for each object: every
    // element read is written first for the same piece or run stack. The
    // walk writes x, y 0 .. n - 1 before partitioning them; PRTITION
    // writes the indices it returns; segments and items are written up to
    // segmentCount before they are read; vrNextRunStack writes the rows it
    // returns; and partitionEdge writes both sides' edges and counts before
    // FILLRCG reads them.
    int32_t x[VR_VEC_MAX_VERTICES + 1], y[VR_VEC_MAX_VERTICES + 1];
    int32_t indices[VR_VEC_MAX_VERTICES + 2];
    Segment segments[VR_VEC_MAX_VERTICES];
    FitItem items[VR_VEC_MAX_VERTICES];
    // Run stacks.
    int32_t left[VR_VEC_MAX_STACK_ROWS + 1], right[VR_VEC_MAX_STACK_ROWS + 1];
    int32_t rows[VR_VEC_MAX_STACK_ROWS + 1];
    int32_t edgeX[2][VR_VEC_MAX_STACK_ROWS + 1], edgeY[2][VR_VEC_MAX_STACK_ROWS + 1];
};

[[noreturn]] void failMemory(const char* message);
[[nodiscard]] V_record* newRecord(int type);
// A regres block holding `sums`.
[[nodiscard]] V_regres* copyRegres(const V_regres& sums);
uint16_t clip16(int64_t v);
// Appends to the object's list of the record's type.
void append(Work& w, V_record* r);
// Records that may stand in tracer nodes' link slots.
void remember(Work& w, V_record* r);

// The next item left after item i, or -1.
int32_t nextItem(const Work& w, int32_t i);
// Line fits for every line item, then lines absorb their successors while
// a line fits within a pixel; without the small-object flag, arcs first.
// Nothing merges across a bar's tangent point with its bow.
void mergeLines(Work& w);

// Joins r, the piece's next record, to the piece's current start.
void linkAtStart(Work& w, Piece& piece, V_record* r);
// Ends r at (x, y): at the piece's end node when it is the piece's last
// record there, else at a new node record, which becomes the piece's start.
void linkAtEnd(Work& w, Piece& piece, V_record* r, int32_t x, int32_t y, bool last);
// A line, flat arc or arc from one item (of the item's kind), joined at
// both ends; not yet appended to the object.
V_record* makeLinkRecord(Work& w, Piece& piece, const FitItem& item, bool last);

// Runs the flavour on the analysed object; frees the input.
[[nodiscard]] V_record* vectorize(VrAnalysedObject* input, const vrRecogParam* param,
                                  const Flavour& flavour);

} // namespace vrvec
