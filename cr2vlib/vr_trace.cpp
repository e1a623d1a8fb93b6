/*
 * Turns a thinned frame into a graph of nodes joined by chains of direction codes and widths.
 * VrTracer slides a three-row window down the frame; for the middle row scanRow picks the pixels
 * that become nodes, then links them along the row and to the row above. pruneSpurs next drops
 * short side branches, and mergeChains joins chains that meet at a two-link node. The state of the
 * call sits in gTrace, through which helpers append and fail() frees, so only one trace can run at
 * a time. The frame is used up whether the call succeeds or fails.
 */
#include "cr2vlib/vr_trace.h"

#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <cstdlib>

namespace {

// Ends a row's run list. Searches compare a run's first column with it before reading the rest of
// the run, so real columns must stay below it.
constexpr int32_t kEndOfRow = 65535;

// The call in progress: what a failure has to free.
struct TraceState {
    VrAnalysedObject* object = nullptr;
    // Tails of the object's node and chain lists, so appending needs no walk. Whoever unlinks a
    // tail has to move these back.
    VrTraceNode* lastNode = nullptr;
    VrTraceChain* lastChain = nullptr;
    VrFrame* frame = nullptr;
    // One block that holds the runs and pixel entries of all three rows.
    void* lists = nullptr;
    VrTraceChain** walked = nullptr; // chains collected for one merge
    int32_t walkedRoom = 0;
};
TraceState gTrace;

// Frees the blocks and the chain itself, nothing that points to it: unless the whole graph goes,
// the nodes' links and the object's list must have let go of it first.
void freeChain(VrTraceChain* chain)
{
    for (VrCodeBlock* block = chain->first; block;) {
        VrCodeBlock* next = block->next;
        (void)OGMMPoolFree(block); // always 1
        block = next;
    }
    (void)OGMMPoolFree(chain); // always 1
}

void freeNode(VrTraceNode* node)
{
    if (node->moreLinks)
        (void)OGMMPoolFree(node->moreLinks); // always 1
    (void)OGMMPoolFree(node);                // always 1
}

void freeGraph(VrAnalysedObject* object)
{
    for (VrTraceChain* chain = object->chains; chain;) {
        VrTraceChain* next = chain->next;
        freeChain(chain);
        chain = next;
    }
    for (VrTraceNode* node = object->nodes; node;) {
        VrTraceNode* next = node->next;
        freeNode(node);
        node = next;
    }
    (void)OGMMPoolFree(object); // always 1
}

// Frees what gTrace holds, then throws. The reset comes before vrStageFail because that call does
// not return, and the next trace must not find stale pointers. New memory therefore has to be
// reachable from gTrace before the next allocation that can fail.
[[noreturn]] void fail(int32_t code, const char* message)
{
    if (gTrace.object)
        freeGraph(gTrace.object);
    vrFreeFrame(gTrace.frame);
    if (gTrace.lists)
        (void)OGMMPoolFree(gTrace.lists); // always 1
    if (gTrace.walked)
        (void)OGMMPoolFree(gTrace.walked); // always 1
    gTrace = TraceState{};
    vrStageFail(code, message);
}

[[noreturn]] void failMemory()
{
    fail(VR_STAGE_NO_MEMORY, "VrTracer - Insufficient memory");
}

// The zeroing is relied on: list pointers start null, counts start at 0, and an unused code entry
// has width 0, which copyEntries takes as the end.
template <class T>
T* allocZeroed(uint64_t count = 1)
{
    auto* p = static_cast<T*>(OGMMPoolCalloc(count, sizeof(T)));
    if (!p)
        failMemory();
    return p;
}

VrTraceNode* makeNode(int32_t x, int32_t y, int16_t width)
{
    auto* node = allocZeroed<VrTraceNode>();
    node->x = x;
    node->y = y;
    node->width = width;
    node->prev = gTrace.lastNode;
    if (gTrace.lastNode)
        gTrace.lastNode->next = node;
    else
        gTrace.object->nodes = node;
    gTrace.lastNode = node;
    return node;
}

// lastUsed counts the entries of the last block only; a new block is opened just when that one is
// full, so the blocks before it are full.
void appendEntry(VrTraceChain* chain, int16_t code, int16_t width)
{
    if (!chain->last || chain->lastUsed == VR_CODE_BLOCK_ENTRIES) {
        auto* block = allocZeroed<VrCodeBlock>();
        block->prev = chain->last;
        if (chain->last)
            chain->last->next = block;
        else
            chain->first = block;
        chain->last = block;
        chain->lastUsed = 0;
    }
    chain->last->entries[chain->lastUsed++] = VrCodeEntry{code, width};
}

// The chain joins the object's list before appendEntry allocates, so a failure there still frees
// it. Its first entry is a marker with code -1 and the start node's width, so a chain of 3 steps
// has 4 entries. Entering the chain in the start node's links is left to the caller.
VrTraceChain* newChain(VrTraceNode* start, bool atHead)
{
    auto* chain = allocZeroed<VrTraceChain>();
    chain->start = start;
    VrAnalysedObject* object = gTrace.object;
    if (atHead) {
        chain->next = object->chains;
        if (object->chains)
            object->chains->prev = chain;
        else
            gTrace.lastChain = chain;
        object->chains = chain;
    } else {
        chain->prev = gTrace.lastChain;
        if (gTrace.lastChain)
            gTrace.lastChain->next = chain;
        else
            object->chains = chain;
        gTrace.lastChain = chain;
    }
    appendEntry(chain, -1, start->width);
    return chain;
}

// Gives the slot by reference so that callers can overwrite it; i must lie within the room the
// node has.
VrTraceChain*& linkSlot(VrTraceNode* node, int32_t i)
{
    return i < VR_NODE_INLINE_LINKS ? node->links[i] : node->moreLinks[i - VR_NODE_INLINE_LINKS];
}

// Leaves the chain's own prev and next as they were and touches no node; freeing it is a separate
// step.
void unlinkChain(VrTraceChain* chain)
{
    if (chain->prev)
        chain->prev->next = chain->next;
    else
        gTrace.object->chains = chain->next;
    if (chain->next)
        chain->next->prev = chain->prev;
    else
        gTrace.lastChain = chain->prev;
}

// Removes one occurrence of the chain from the node's links.
void dropLink(VrTraceNode* node, VrTraceChain* chain)
{
    for (int32_t i = 0; i < node->linkCount; ++i)
        if (linkSlot(node, i) == chain) {
            // Later links move down one slot, so the used slots stay contiguous and keep their
            // order.
            for (int32_t k = i + 1; k < node->linkCount; ++k)
                linkSlot(node, k - 1) = linkSlot(node, k);
            --node->linkCount;
            return;
        }
}

// Changes only the first match, in place. When a closed line starts and ends at one node,
// mergeChains calls this twice with different old chains, and each call fills one of the two
// slots.
void replaceLink(VrTraceNode* node, VrTraceChain* old, VrTraceChain* chain)
{
    for (int32_t i = 0; i < node->linkCount; ++i)
        if (linkSlot(node, i) == old) {
            linkSlot(node, i) = chain;
            return;
        }
}

// Pixel runs of one frame row: maximal runs of centre pixels (value > 0).
// The row is freed once read.
void unpackRow(VrFrameRow* row, int32_t y, VrPixelRun* runs, VrPixelEntry* pixels)
{
    int32_t n = 0, used = 0;
    if (row)
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            if (!s.values)
                return;
            for (int32_t i = 0; i < s.length;) {
                // Values of 0 or less split runs, so each entry kept has a width above 0.
                if (s.values[i] <= 0) {
                    ++i;
                    continue;
                }
                VrPixelRun& run = runs[n++];
                run.first = s.first + i;
                run.pixels = pixels + used;
                for (; i < s.length && s.values[i] > 0; ++i)
                    pixels[used++] =
                        VrPixelEntry{VR_PIXEL_PLAIN, s.values[i], s.first + i, y, nullptr, nullptr};
                run.last = s.first + i - 1;
            }
        });
    // Written even when there is no row, which makes a missing row read as an empty one.
    runs[n] = VrPixelRun{kEndOfRow, kEndOfRow, nullptr};
}

void freeSliceValues(VrBlackSlice* slices, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        if (slices[k].length && slices[k].values)
            (void)OGMMPoolFree(slices[k].values); // always 1
}

// Takes the first row off the frame and frees it.
void freeFirstRow(VrFrame* frame)
{
    VrFrameRow* row = frame->firstRow;
    if (!row)
        return;
    // The row leaves the list before it is freed, so the frame stays a valid, shorter frame and a
    // later failure frees only the rows that remain.
    frame->firstRow = row->next;
    if (row->next)
        row->next->prev = nullptr;
    else
        frame->lastRow = nullptr;
    freeSliceValues(row->slices, VR_FRAME_ROW_SLICES);
    for (VrSliceBlock* block = row->more; block;) {
        VrSliceBlock* next = block->next;
        freeSliceValues(block->slices, VR_SLICE_BLOCK_SLICES);
        (void)OGMMPoolFree(block); // always 1
        block = next;
    }
    (void)OGMMPoolFree(row); // always 1
}

// The pixel at column x of a row's runs, or null.
VrPixelEntry* pixelAt(VrPixelRun* runs, int32_t x)
{
    for (VrPixelRun* run = runs; run->first != kEndOfRow; ++run) {
        // Runs are in column order, so once one starts beyond x no later run can hold it.
        if (x < run->first)
            return nullptr;
        if (x <= run->last)
            return &run->pixels[x - run->first];
    }
    return nullptr;
}

// The leftmost pixel of a row's runs in k .. n, or null.
VrPixelEntry* leftmostIn(VrPixelRun* runs, int32_t k, int32_t n)
{
    for (VrPixelRun* run = runs; run->first != kEndOfRow; ++run) {
        if (run->last < k)
            continue;
        if (run->first > n)
            return nullptr;
        // A run that begins left of k is entered at k: for k = 5 and a run 3 .. 6 the index is 5 -
        // 3 = 2, the pixel at column 5.
        return &run->pixels[(run->first > k ? run->first : k) - run->first];
    }
    return nullptr;
}

// The first of a row's runs from `from` on that reaches column x, or its
// end marker.
VrPixelRun* reaching(VrPixelRun* from, int32_t x)
{
    while (from->first != kEndOfRow && from->last < x)
        ++from;
    return from;
}

// Traces one row against its neighbours. A pixel that is not a node belongs to a single chain and
// hands it on, so it needs one way in and one way out; ends, branches and meeting points must be
// nodes. The tests below decide this and also the direction in which a run is linked.
void scanRow(VrPixelRun* aboveRow, VrPixelRun* current, VrPixelRun* belowRow, int32_t y)
{
    // A run asks its neighbour rows about columns K - 1 and on, and runs
    // come left to right at least two columns apart: the neighbour rows
    // are searched from the first run reaching K - 1, found from where the
    // run before left off (a row across many strokes has many runs).
    VrPixelRun* above = aboveRow;
    VrPixelRun* below = belowRow;
    for (VrPixelRun* run = current; run->first != kEndOfRow; ++run) {
        const int32_t K = run->first, N = run->last;
        above = reaching(above, K - 1);
        below = reaching(below, K - 1);
        VrPixelEntry* const nw = pixelAt(above, K - 1);
        VrPixelEntry* const a = leftmostIn(above, K, N);
        VrPixelEntry* const ne = pixelAt(above, N + 1);
        // Presence is enough for the row below: its links are made when it is scanned itself, with
        // this row as the one above, so each connection is entered once.
        const bool sw = pixelAt(below, K - 1) != nullptr;
        const bool b = leftmostIn(below, K, N) != nullptr;
        const bool se = pixelAt(below, N + 1) != nullptr;
        VrPixelEntry* const px = run->pixels;
        const int32_t last = N - K;
        // Nodes have to be made before the links that reach them: a link turns a plain pixel into
        // a chain pixel, and vrTraceNode then leaves it alone.
        auto node = [&](int32_t offset) { vrTraceNode(run, offset, y); };
        auto rightToLeft = [&] {
            for (int32_t i = last; i > 0; --i)
                vrTraceLink(&px[i], &px[i - 1], 4);
        };
        auto leftToRight = [&] {
            for (int32_t i = 0; i < last; ++i)
                vrTraceLink(&px[i], &px[i + 1], 0);
        };
        if (K == N) {
            // Two chains come down from separate sides and meet here, so both end at a node.
            if (nw && ne && !a) {
                node(0);
                vrTraceLink(nw, px, 1);
                vrTraceLink(ne, px, 3);
            } else if (nw || a || ne) {
                // With one way in, a node is needed only where the line ends or forks to both
                // lower corners. Otherwise the pixel carries the chain on to the row below.
                if ((!sw && !b && !se) || (sw && se && !b))
                    node(0);
                // A pixel straight above is in one run with any above-left or above-right pixel,
                // and that run is already linked along its own row; a diagonal link as well would
                // close a tiny triangle.
                if (a)
                    vrTraceLink(a, px, 2);
                else if (nw)
                    vrTraceLink(nw, px, 1);
                else
                    vrTraceLink(ne, px, 3);
            } else {
                node(0);
            }
        } else if (a || b) {
            // The run touches a neighbour row somewhere between its ends. Its links all go left to
            // right, so the first pixel must be a node unless exactly one chain enters it, from
            // the upper left, and can run on to the right.
            if (VrPixelEntry* up = pixelAt(above, K)) {
                node(0);
                vrTraceLink(up, px, 2);
            } else if (pixelAt(below, K)) {
                node(0);
                if (nw)
                    vrTraceLink(nw, px, 1);
            } else if (nw && sw) {
                node(0);
                vrTraceLink(nw, px, 1);
            } else if (nw) {
                vrTraceLink(nw, px, 1);
            } else {
                node(0);
            }
            // The last pixel can stay a chain pixel only when its sole way on is the lower right.
            // A pixel straight above it gets its link in the loop below, not here.
            if (pixelAt(above, N)) {
                node(last);
            } else if (pixelAt(below, N)) {
                node(last);
                if (ne)
                    vrTraceLink(ne, &px[last], 3);
            } else if (ne && se) {
                node(last);
                vrTraceLink(ne, &px[last], 3);
            } else if (!ne && !se) {
                node(last);
            } else if (ne) {
                // One chain arrives along the run and another from the upper right. Both point at
                // this pixel, so neither can continue the other; they end at a two-link node,
                // which mergeChains later removes.
                node(last);
                vrTraceLink(ne, &px[last], 3);
            }
            // Each pixel's node is made before the link from its left neighbour, so the chain
            // along the run ends there and a new one starts on the next step.
            for (int32_t i = 1; i <= last; ++i) {
                if (VrPixelEntry* up = pixelAt(above, K + i)) {
                    node(i);
                    vrTraceLink(up, &px[i], 2);
                } else if (pixelAt(below, K + i)) {
                    node(i);
                }
                vrTraceLink(&px[i - 1], &px[i], 0);
            }
        } else {
            // The run touches other rows only at its corners. The left end is a node when the line
            // stops there or forks there. The third case has lines entering from both upper
            // corners and nothing below: the two chains meet head on, and the left end is where
            // they stop.
            if ((!nw && !sw) || (nw && sw) || (nw && ne && !sw && !se))
                node(0);
            // The mirror case with both lower corners and nothing above: no chain comes in, so the
            // right end is the node from which one chain leaves along the run to the lower left
            // and another to the lower right.
            if ((!ne && !se) || (ne && se) || (sw && se && !nw && !ne))
                node(last);
            // Links must start at a node or at a pixel a chain has already reached, so the run is
            // followed from the end where a chain enters or starts towards the one where it leaves
            // or stops.
            if (!nw && !ne) {
                if (sw)
                    rightToLeft();
                else
                    leftToRight();
            } else if (!nw) {
                vrTraceLink(ne, &px[last], 3);
                rightToLeft();
            } else {
                vrTraceLink(nw, px, 1);
                if (ne)
                    vrTraceLink(ne, &px[last], 3);
                // With both upper corners and no lower right, the right end is a mere chain pixel,
                // so its chain must be carried left to the node at the left end.
                if (ne && !se)
                    rightToLeft();
                else
                    leftToRight();
            }
        }
    }
}

// Counts 10 for a step along an axis and 14 for a diagonal one: 3 steps of which 2 are along an
// axis give 42 - 8 = 34.
int32_t chamferLength(const VrTraceChain* chain)
{
    return 14 * chain->steps - 4 * chain->axisSteps;
}

// Removes short chains with one free end whose other end has other than one link; a line with both
// ends free stays, however short. The width difference of the ends is taken off the length: a
// diagonal step between widths 2 and 7 counts 14 - 5 = 9, within the limit of 10.
void pruneSpurs(VrAnalysedObject* object)
{
    const int32_t limit =
        (object->xmax - object->xmin < 50 && object->ymax - object->ymin < 50) ? 10 : 20;
    auto freeEnd = [](const VrTraceNode* n) { return n->linkCount == 1 && !(n->flags & 0x3ff); };
    for (VrTraceChain* chain = object->chains; chain;) {
        // Read now, since the chain may be freed below.
        VrTraceChain* next = chain->next;
        VrTraceNode *s = chain->start, *e = chain->end;
        const bool candidate =
            e && ((freeEnd(s) && e->linkCount != 1) || (freeEnd(e) && s->linkCount != 1));
        if (candidate && chamferLength(chain) - std::abs(s->width - e->width) <= limit) {
            // The mark goes into the low ten bits that freeEnd tests, so a junction left with one
            // link is not taken for a free end and pruning does not eat on along the line. It is
            // set before the links go, because removing them can free a node.
            s->flags = uint16_t((s->flags & ~0x3ffu) | VR_NODE_PRUNED);
            e->flags = uint16_t((e->flags & ~0x3ffu) | VR_NODE_PRUNED);
            vrRemoveChainLinks(object, chain);
            unlinkChain(chain);
            freeChain(chain);
        }
        chain = next;
    }
}

// The chain at a two-link node other than `from` (from itself when the
// node's two links are both from).
VrTraceChain* otherLink(const VrTraceNode* node, const VrTraceChain* from)
{
    VrTraceChain* first = vrNodeLink(node, 0);
    return first != from ? first : vrNodeLink(node, 1);
}

void collect(int32_t& count, VrTraceChain* chain)
{
    if (count == gTrace.walkedRoom) {
        // Grows in steps of 256 chains.
        const int32_t room = gTrace.walkedRoom + 256;
        // The old array stays in gTrace until the copy is done, so a failed allocation still frees
        // it.
        auto* grown = static_cast<VrTraceChain**>(OGMMPoolAlloc(sizeof(VrTraceChain*) * room));
        if (!grown)
            failMemory();
        for (int32_t i = 0; i < count; ++i)
            grown[i] = gTrace.walked[i];
        if (gTrace.walked)
            (void)OGMMPoolFree(gTrace.walked); // always 1
        gTrace.walked = grown;
        gTrace.walkedRoom = room;
    }
    gTrace.walked[count++] = chain;
}

// Copies a chain's entries after the merged chain's start marker, in its
// own direction or reversed.
void copyEntries(VrTraceChain* target, const VrTraceChain* source, bool forward)
{
    if (forward) {
        bool marker = true;
        for (const VrCodeBlock* block = source->first; block; block = block->next)
            for (int32_t i = 0; i < VR_CODE_BLOCK_ENTRIES && block->entries[i].width; ++i) {
                // Skips the piece's own start marker: the pixel it stands for is the one where the
                // merged chain already is. Entries end at the first width of 0.
                if (marker) {
                    marker = false;
                    continue;
                }
                appendEntry(target, block->entries[i].code, block->entries[i].width);
            }
        return;
    }
    // Backwards: each step reversed, arriving at the pixel the entry before
    // it arrived at.
    const VrCodeBlock* block = source->last;
    // Example: entries (-1, w0), (0, w1), (2, w2) come out as (6, w1), (4, w0). The start marker
    // supplies the last width but no step of its own.
    int32_t i = source->lastUsed - 1;
    while (block && !(block == source->first && i == 0)) {
        const VrCodeEntry& entry = block->entries[i];
        const VrCodeBlock* beforeBlock = block;
        int32_t before = i - 1;
        if (before < 0) {
            beforeBlock = block->prev;
            before = VR_CODE_BLOCK_ENTRIES - 1;
        }
        // Adding 4 modulo 8 gives the opposite direction: 1, down right, becomes 5, up left.
        appendEntry(target, int16_t((entry.code + 4) & 7), beforeBlock->entries[before].width);
        block = beforeBlock;
        i = before;
    }
}

// Joins each sequence of chains that hang together at two-link nodes into one chain. From a chain
// it walks back past its start, then forward past its end, copies the pieces in order and removes
// them. Nodes with another link count stop the walk.
void mergeChains(VrAnalysedObject* object)
{
    for (VrTraceChain* chain = object->chains; chain;) {
        int32_t count = 0;
        bool closed = false;
        VrTraceNode* start = chain->start;
        if (chain->end && start->linkCount == 2) {
            VrTraceChain* from = chain;
            for (VrTraceNode* node = start;;) {
                VrTraceChain* other = otherLink(node, from);
                // Back at the chain it set out from: the line is a closed loop and its other
                // chains have been collected, so the forward walk is skipped.
                if (other == chain) {
                    closed = true;
                    break;
                }
                collect(count, other);
                node = other->end == node ? other->start : other->end;
                from = other;
                start = node;
                if (node->linkCount != 2)
                    break;
            }
            // In a loop the walk back ends at the far end of this chain. With A from p to q and B
            // from q to p, starting at A, the order is B, A and the merged chain runs from q to q.
            if (closed)
                start = chain->end;
            // The walk back found the nearest chain first; reversed, the farthest one leads.
            for (int32_t i = 0, k = count - 1; i < k; ++i, --k) {
                VrTraceChain* t = gTrace.walked[i];
                gTrace.walked[i] = gTrace.walked[k];
                gTrace.walked[k] = t;
            }
        }
        collect(count, chain);
        VrTraceNode* end = chain->end;
        if (!closed && end) {
            VrTraceChain* from = chain;
            while (end->linkCount == 2) {
                VrTraceChain* other = otherLink(end, from);
                if (other == from || other == chain)
                    break;
                collect(count, other);
                end = other->start == end ? other->end : other->start;
                from = other;
            }
        }
        if (count < 2) {
            chain = chain->next;
            continue;
        }
        VrTraceChain* merged = newChain(start, true);
        // Read after the merged chain went to the head, so even the first chain has a predecessor.
        // Earlier chains have been walked already, so the predecessor is not among the pieces and
        // survives their removal; the merged chain, being at the head, is not visited again.
        VrTraceChain* const predecessor = chain->prev;
        VrTraceNode* at = start;
        for (int32_t i = 0; i < count; ++i) {
            VrTraceChain* piece = gTrace.walked[i];
            // A piece that does not start where the last one ended was traced the other way and is
            // copied reversed.
            const bool forward = piece->start == at;
            merged->steps += piece->steps;
            merged->axisSteps += piece->axisSteps;
            copyEntries(merged, piece, forward);
            at = forward ? piece->end : piece->start;
        }
        merged->end = at;
        // Done before the pieces are removed: the two end nodes then keep a link and survive,
        // while the nodes in between lose both of theirs and are freed with the pieces.
        replaceLink(start, gTrace.walked[0], merged);
        replaceLink(at, gTrace.walked[count - 1], merged);
        for (int32_t i = 0; i < count; ++i) {
            VrTraceChain* piece = gTrace.walked[i];
            vrRemoveChainLinks(object, piece);
            unlinkChain(piece);
            freeChain(piece);
        }
        chain = predecessor->next;
    }
}

} // namespace

VrTraceChain* vrNodeLink(const VrTraceNode* node, int32_t i)
{
    if (i < 0 || i >= node->linkCount)
        return nullptr;
    return i < VR_NODE_INLINE_LINKS ? node->links[i] : node->moreLinks[i - VR_NODE_INLINE_LINKS];
}

// Appends a link; a chain that starts and ends at the same node is entered twice. Beyond the
// inline slots the extra array doubles when full, capped so that the total fits the 16-bit count.
void vrNodeAddLink(VrTraceNode* node, VrTraceChain* chain)
{
    const int32_t count = node->linkCount;
    if (count == UINT16_MAX)
        fail(VR_STAGE_LOGIC, "VrTracer - Too many links at a node");
    if (count >= VR_NODE_INLINE_LINKS && count - VR_NODE_INLINE_LINKS == node->moreRoom) {
        int32_t room = node->moreRoom ? 2 * node->moreRoom : VR_NODE_INLINE_LINKS;
        if (room > UINT16_MAX - VR_NODE_INLINE_LINKS)
            room = UINT16_MAX - VR_NODE_INLINE_LINKS;
        auto* grown = static_cast<VrTraceChain**>(OGMMPoolAlloc(sizeof(VrTraceChain*) * room));
        if (!grown)
            failMemory();
        for (int32_t i = 0; i < node->moreRoom; ++i)
            grown[i] = node->moreLinks[i];
        if (node->moreLinks)
            (void)OGMMPoolFree(node->moreLinks); // always 1
        node->moreLinks = grown;
        node->moreRoom = uint16_t(room);
    }
    linkSlot(node, count) = chain;
    node->linkCount = uint16_t(count + 1);
}

// Has an effect only on a plain pixel, so scanRow may ask for the same node twice, as it does for
// the last pixel of a run.
void vrTraceNode(VrPixelRun* run, int32_t offset, int32_t row)
{
    VrPixelEntry& pixel = run->pixels[offset];
    if (pixel.state != VR_PIXEL_PLAIN)
        return;
    pixel.node = makeNode(run->first + offset, row, pixel.width);
    pixel.state = VR_PIXEL_NODE;
}

// Adds one step from a traced pixel to the next. The scan uses codes 0 right, 1 down right, 2
// down, 3 down left and 4 left; even codes are steps along an axis. A node as source starts a new
// chain, a node as target ends it.
void vrTraceLink(VrPixelEntry* from, VrPixelEntry* to, int32_t code)
{
    if (from->state == VR_PIXEL_PLAIN) { // cannot happen on a thinned set
        from->node = makeNode(from->x, from->y, from->width);
        from->state = VR_PIXEL_NODE;
    }
    VrTraceChain* chain;
    if (from->state == VR_PIXEL_NODE) {
        chain = newChain(from->node, false);
        vrNodeAddLink(from->node, chain);
    } else {
        // The source hands on the chain that reached it. A second link out of such a pixel would
        // mix two lines in one chain, which is why forks must be nodes.
        chain = from->chain;
    }
    ++chain->steps;
    if (code % 2 == 0)
        ++chain->axisSteps;
    int16_t width;
    if (to->state == VR_PIXEL_NODE) {
        chain->end = to->node;
        vrNodeAddLink(to->node, chain);
        width = to->node->width;
    } else {
        to->state = VR_PIXEL_CHAIN;
        to->chain = chain;
        width = to->width;
    }
    appendEntry(chain, int16_t(code), width);
}

// Takes the chain off its end nodes and frees a node left without links. The chain itself stays in
// the object's list; callers then unlink and free it.
void vrRemoveChainLinks(VrAnalysedObject* object, VrTraceChain* chain)
{
    VrTraceNode* ends[2] = {chain->start, chain->end};
    // A chain with both ends at one node has two links there, and the two rounds remove one each.
    for (VrTraceNode* node : ends)
        if (node)
            dropLink(node, chain);
    for (int32_t k = 0; k < 2; ++k) {
        VrTraceNode* node = ends[k];
        if (!node || node->linkCount || (k == 1 && node == ends[0]))
            continue;
        if (node->prev)
            node->prev->next = node->next;
        else
            object->nodes = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else if (gTrace.lastNode == node)
            gTrace.lastNode = node->prev;
        freeNode(node);
    }
}

// Takes over the frame and returns a graph that belongs to the caller; a null frame gives null.
VrAnalysedObject* VrTracer(VrFrame* frame)
{
    if (!frame)
        return nullptr;
    gTrace = TraceState{};
    gTrace.frame = frame;
    // One entry for each column and one for the end marker: columns 10 to 14 give 6, while at most
    // 3 separate runs fit there.
    const int32_t entries = int32_t(frame->xmax) - int32_t(frame->xmin) + 2;
    // Three rows of pixel runs and three of pixel entries.
    const uint64_t rowBytes = (sizeof(VrPixelRun) + sizeof(VrPixelEntry)) * uint64_t(entries);
    gTrace.lists = OGMMPoolAlloc(3 * rowBytes);
    if (!gTrace.lists)
        failMemory();
    VrPixelRun* runs[3];
    VrPixelEntry* pixels[3];
    for (int32_t k = 0; k < 3; ++k) {
        runs[k] = reinterpret_cast<VrPixelRun*>(static_cast<char*>(gTrace.lists) + k * rowBytes);
        pixels[k] = reinterpret_cast<VrPixelEntry*>(runs[k] + entries);
    }
    gTrace.object = allocZeroed<VrAnalysedObject>();
    VrAnalysedObject* object = gTrace.object;
    object->pixelCount = frame->pixelCount;
    object->xmin = frame->xmin;
    object->xmax = frame->xmax;
    object->ymin = frame->ymin;
    object->ymax = frame->ymax;

    // Nothing lies above the first row, so its list is just the end marker.
    runs[0][0].first = kEndOfRow;
    int32_t y = frame->ymin;
    unpackRow(frame->firstRow, y, runs[1], pixels[1]);
    // The widths have been copied into the entries, so the row can go before it is scanned.
    freeFirstRow(frame);
    while (true) {
        unpackRow(frame->firstRow, y + 1, runs[2], pixels[2]);
        // Has to be read before freeFirstRow moves firstRow on. The last row is still scanned,
        // against an empty row below.
        const bool more = frame->firstRow != nullptr;
        freeFirstRow(frame);
        scanRow(runs[0], runs[1], runs[2], y);
        if (!more)
            break;
        // Rotate: the current row becomes the previous one.
        VrPixelRun* r = runs[0];
        // Runs point into their own row's entries, so both buffers must move together. The entries
        // keep their node or chain, which the next scan reads as the row above.
        VrPixelEntry* p = pixels[0];
        runs[0] = runs[1];
        pixels[0] = pixels[1];
        runs[1] = runs[2];
        pixels[1] = pixels[2];
        runs[2] = r;
        pixels[2] = p;
        ++y;
    }
    vrFreeFrame(frame);
    // Cleared so that a failure while pruning or merging does not free the frame a second time;
    // the same holds for the lists.
    gTrace.frame = nullptr;
    (void)OGMMPoolFree(gTrace.lists); // always 1
    gTrace.lists = nullptr;

    // Pruning goes first: a junction that loses a spur may drop from three links to two, and
    // mergeChains can then join the line through it.
    pruneSpurs(object);
    mergeChains(object);
    if (gTrace.walked)
        (void)OGMMPoolFree(gTrace.walked); // always 1
    // Lets go of the object, which is now the caller's.
    gTrace = TraceState{};
    return object;
}
