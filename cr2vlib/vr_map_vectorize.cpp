// Contour-mode vectorizer; see vr_map_vectorize.h. The walk, partition,
// blobs and fills are the drawing mode's (vr_vectorize_work.h); this file
// holds what contour mode does its own way.
#include "cr2vlib/vr_map_vectorize.h"

#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_vectorize_work.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>

namespace {

using vrvec::FitItem;
using vrvec::Piece;
using vrvec::Segment;
using vrvec::Work;

constexpr int32_t kWholeResidual = 255; // one pixel, in 1/256 pixel
constexpr int32_t kStepResidual = 127;  // half a pixel

// With a null param the small-object size is 0 and the smoothing 2, so only the built-in extent
// makes a frame small and a larger one gets tolerance 2.
void setUpContour(Work& w, const VrAnalysedObject& input, const vrRecogParam* param)
{
    // Plain extents, unlike the drawing mode's pixel counts.
    const int32_t dx = int32_t(input.xmax) - input.xmin;
    const int32_t dy = int32_t(input.ymax) - input.ymin;
    const int32_t size = param ? param->smallObjectSize : 0;
    // Both extents must stay below the same limit, so in effect the larger extent is held against
    // the larger limit. With size 0, xmin 10 and xmax 59 give dx 49, which can still be small;
    // xmax 60 gives 50, which cannot.
    w.small = (dx < size && dy < size) || (dx < VR_MAP_SMALL_EXTENT && dy < VR_MAP_SMALL_EXTENT);
    // A smoothing below 1 would never end a partition range.
    const int32_t smoothing = param ? param->smoothing : 2;
    w.tolerance = w.small ? 1 : std::max<int32_t>(smoothing, 1);
}

// Item `into` takes the fit and the sums of itself and `from` when a line
// fits them within half a pixel, and ends where `from` ends.
bool absorbLine(FitItem& into, FitItem& from, const V_regres& intoSums)
{
    // Summed into a local, so a refused fit leaves both items as they were. The caller passes
    // into.sums itself as intoSums, which is why into is written only after the last read.
    V_regres sums;
    V_Add_regres(&intoSums, &from.sums, &sums);
    V_fit_result fit{};
    if (V_Line_fit_regres(&sums, VR_FIT_RESIDUAL, &fit) > kStepResidual)
        return false;
    into.kind = 1;
    into.fit = fit;
    into.sums = sums;
    into.lastSegment = from.lastSegment;
    // Kind 0 marks an item as absorbed. Items keep their places in the array, and later loops skip
    // these.
    from.kind = 0;
    return true;
}

void vrMapMergeSegments(Work& w)
{
    const int32_t n = w.segmentCount;
    if (n == 0)
        return;
    // An item that no merge touches keeps this fit, and tangentLine later reads its centre and
    // direction.
    for (int32_t i = 0; i < n; ++i) {
        V_fit_result fit{};
        (void)V_Line_fit_regres(&w.items[i].sums, 0, &fit); // no residual asked
        w.items[i].fit = fit;
    }
    FitItem& first = w.items[0];
    V_regres all = first.sums;
    for (int32_t i = 1; i < n; ++i) {
        V_regres sum;
        V_Add_regres(&all, &w.items[i].sums, &sum);
        all = sum;
    }
    V_fit_result whole{};
    if (V_Line_fit_regres(&all, VR_FIT_RESIDUAL, &whole) <= kWholeResidual) {
        first.kind = 1;
        first.fit = whole;
        first.sums = all;
        first.lastSegment = w.items[n - 1].lastSegment;
    }
    // Stops at the first refusal, so the absorbed items form one unbroken run after the first.
    // Each success widens first.sums for the next try.
    for (int32_t s = 1; s < n; ++s)
        if (!absorbLine(first, w.items[s], first.sums))
            break;
    int32_t left = 0;
    for (int32_t i = 0; i < n; ++i)
        left += w.items[i].kind != 0;
    // With two items left, the only possible join is the one the loop above has just refused.
    if (left >= 3) {
        int32_t c = n - 1;
        while (c > 0 && !w.items[c].kind)
            --c;
        while (c > 0) {
            int32_t p = c - 1;
            while (p > 0 && !w.items[p].kind)
                --p;
            FitItem& previous = w.items[p];
            const V_regres sums = previous.sums;
            // p takes c: c's sums added to p's, c's end as p's end.
            V_regres joined;
            V_Add_regres(&w.items[c].sums, &sums, &joined);
            V_fit_result fit{};
            if (V_Line_fit_regres(&joined, VR_FIT_RESIDUAL, &fit) > kStepResidual)
                break;
            previous.kind = 1;
            previous.fit = fit;
            previous.sums = joined;
            previous.lastSegment = w.items[c].lastSegment;
            w.items[c].kind = 0;
            // The grown item is the next to be absorbed: with 0, 3, 4 and 5 left, 5 goes into 4,
            // then 4 into 3, until a fit is refused.
            c = p;
        }
    }
    // Set only if another item survives; a piece merged down to one item stays a line.
    if (vrvec::nextItem(w, 0) >= 0)
        first.curveStart = true;
}

// The end points are partition vertices while centre and direction come from the fit, so the ends
// need not lie exactly on the fitted line.
V_record* tangentLine(V_record* curve, V_record* junction, const FitItem& item, int32_t fromX,
                      int32_t fromY, int32_t toX, int32_t toY)
{
    V_record* t = vrvec::newRecord(V_LINE);
    t->width = curve->width;
    t->weight = uint16_t(std::min<int32_t>(item.sums.count, 65535));
    t->link.startJunction = curve;
    t->link.endJunction = junction;
    t->link.startX = vrvec::clip16(fromX);
    t->link.startY = vrvec::clip16(fromY);
    t->link.endX = vrvec::clip16(toX);
    t->link.endY = vrvec::clip16(toY);
    t->link.centreX = item.fit.centreX;
    t->link.centreY = item.fit.centreY;
    t->link.dirX = item.fit.dirX;
    t->link.dirY = item.fit.dirY;
    t->link.regres = vrvec::copyRegres(item.sums);
    return t;
}

struct ChainBuilder {
    V_record* curve;
    V_pointblock* last = nullptr;
    int32_t count = 0;

    void put(int32_t x, int32_t y)
    {
        // With 18 entries to a block, point 18 (counting from 0) gives place 0 and opens a new
        // block; point 19 goes to place 1 of it.
        const int32_t place = count % V_POINT_BLOCK_ENTRIES;
        if (place == 0) {
            auto* block = static_cast<V_pointblock*>(OGMMHeapCalloc(1, sizeof(V_pointblock)));
            if (!block)
                vrvec::failMemory("vrMapVectorizer - Insufficient memory");
            if (last) {
                block->prev = last;
                last->next = block;
            } else {
                // The first block leads back to its curve.
                block->prev = reinterpret_cast<V_pointblock*>(curve);
                curve->curve.pointChain = block;
            }
            last = block;
        }
        // For example, x 3 and y 2 pack to 0x00020003. The shift is done unsigned so that a large
        // y cannot overflow a signed value.
        last->entries[place] =
            int32_t(uint32_t(vrvec::clip16(x)) | uint32_t(vrvec::clip16(y)) << 16);
        ++count;
    }
};

// One curve from item `from` and every item left after it.
void makeCurve(Work& w, Piece& piece, int32_t from)
{
    int32_t to = from;
    for (int32_t i = from; i >= 0; i = vrvec::nextItem(w, i))
        to = i;
    const FitItem& head = w.items[from];
    const FitItem& tail = w.items[to];
    const Segment& a0 = w.segments[head.firstSegment];
    const Segment& a1 = w.segments[head.lastSegment];
    const Segment& b0 = w.segments[tail.firstSegment];
    const Segment& b1 = w.segments[tail.lastSegment];

    V_record* c = vrvec::newRecord(V_CURVE);
    c->width = uint16_t(piece.meanWidth);
    c->curve.startJunction = piece.start.ref();
    c->curve.compact.startX = vrvec::clip16(a0.x0);
    c->curve.compact.startY = vrvec::clip16(a0.y0);
    // Spans the whole head item: if it absorbed segments 0 to 2, the tangent runs from the end of
    // segment 2 back to the start of segment 0.
    c->curve.tangent1 = tangentLine(c, c->curve.startJunction, head, a1.x1, a1.y1, a0.x0, a0.y0);

    ChainBuilder chain{c};
    int64_t weight = 0;
    int32_t segments = 0;
    // Only the start of each surviving item is kept, so vertices inside a merged item drop out.
    // Three items give three starts plus the final end, four points.
    for (int32_t i = from; i >= 0; i = vrvec::nextItem(w, i)) {
        const Segment& s = w.segments[w.items[i].firstSegment];
        chain.put(s.x0, s.y0);
        weight += w.items[i].sums.count;
        ++segments;
    }
    chain.put(b1.x1, b1.y1);
    c->weight = uint16_t(std::min<int64_t>(weight, 65535));
    c->curve.pointCount = segments + 1;
    c->curve.compact.endX = vrvec::clip16(b1.x1);
    c->curve.compact.endY = vrvec::clip16(b1.y1);

    vrvec::remember(w, c);
    vrvec::linkAtStart(w, piece, c);
    vrvec::linkAtEnd(w, piece, c, b1.x1, b1.y1, true);
    // Has to follow linkAtEnd: the end junction read here is not set earlier in this function.
    c->curve.tangent2 = tangentLine(c, c->curve.endJunction, tail, b0.x0, b0.y0, b1.x1, b1.y1);
    vrvec::append(w, c);
}

void contourPiece(Work& w, Piece& piece)
{
    if (w.segmentCount == 0)
        return;
    // Cleared before merging, since the loop below reads it and only vrMapMergeSegments sets it
    // here.
    w.items[0].curveStart = false;
    if (w.small)
        vrvec::mergeLines(w);
    else
        vrMapMergeSegments(w);
    // makeLinkRecord is told which item is the piece's last, so that item must be known before any
    // record is made.
    int32_t last = -1;
    for (int32_t i = 0; i < w.segmentCount; ++i)
        if (w.items[i].kind)
            last = i;
    bool first = true;
    for (int32_t i = 0; i < w.segmentCount; ++i) {
        const FitItem& item = w.items[i];
        if (!item.kind)
            continue;
        // Only the first surviving item can open a curve, and makeCurve consumes all the items
        // after it, hence the return.
        if (first && item.curveStart && vrvec::nextItem(w, i) >= 0) {
            makeCurve(w, piece, i);
            return;
        }
        first = false;
        vrvec::append(w, vrvec::makeLinkRecord(w, piece, item, i == last));
    }
}

const vrvec::Flavour kContour{"cr2vlib/source/vrmapvtr", "vrMapVectorizer - Insufficient memory",
                              true, setUpContour, contourPiece};

} // namespace

V_record* vrMapVectorizer(VrAnalysedObject* object, const vrRecogParam* param)
{
    return vrvec::vectorize(object, param, kContour);
}
