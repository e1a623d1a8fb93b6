// Drawing-mode conversion driver, object search, framing and object
// grabbing; see vr_driver.h.
#include "cr2vlib/vr_driver.h"

#include "cr2vlib/vr_arrow.h"

#include "cr2vlib/vr_analyze.h"
#include "cr2vlib/vr_centre.h"
#include "cr2vlib/vr_dist.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_holes.h"
#include "cr2vlib/vr_loops.h"
#include "cr2vlib/vr_raster_status.h"
#include "cr2vlib/vr_thin.h"
#include "cr2vlib/vr_trace.h"
#include "cr2vlib/vr_vectorize.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Turns rows of black runs into vector records, one connected object at a time. The grabber links
// runs of neighbouring rows into objects made of strands, and the search sorts those objects by
// size into normal, small and discarded. Each remaining object is rebuilt as a frame of black
// slices, passed through the raster stages, tracer, analyzer and vectorizer, and its record is
// added to a database handle; the normal and small handles come back as a pair. Work in progress
// hangs on the single global gWork, so conversions must not overlap, and vrCadFreeWorkState can
// release it after a failure. Post-processing is a separate call on a finished handle.
constexpr const char* kGrabberSource = "cr2vlib/source/vrobjgb";
constexpr const char* kSearchSource = "cr2vlib/source/vrobjsch";
constexpr const char* kFrameSource = "cr2vlib/source/vrframcr";

// The logged line number is the one inside this function whoever calls it, so source and message
// are what identify the failure.
[[noreturn]] void fail(const char* source, int code, const char* message)
{
    LogToolboxError(source, __LINE__, VR_LOG_FATAL, code, message, nullptr, 0);
    throw VrFatalError(VR_LOG_FATAL, code); // when a hook returns
}

// Gives zeroed pool memory or does not return, so callers need no null check. No constructor runs:
// T must be usable as all zero bytes.
template <class T>
T* poolNew(const char* source, const char* message, uint64_t count = 1)
{
    auto* p = static_cast<T*>(OGMMPoolCalloc(count, sizeof(T)));
    if (!p)
        fail(source, VR_CODE_NO_MEMORY, message);
    return p;
}

void poolFree(void* p)
{
    if (p)
        (void)OGMMPoolFree(p); // always 1
}

// The driver's work state, for the trap.
struct WorkState {
    VrGrabbedObject* left = nullptr; // objects not yet framed
    VrDatabaseHandle* handle = nullptr;
    VrDatabasePair* pair = nullptr;
    double done = 0;
    double total = 0;
};
// Each entry point that takes a picture or a whole record resets this by plain assignment, which
// frees nothing. After a failure vrCadFreeWorkState has to run before the next conversion, or the
// pointers held here are lost.
WorkState gWork;

// Has the untyped signature that vrSetRawObjectFree takes, so that a handle can dispose of raw
// objects without knowing their type.
void freeRawObjects(void* raw)
{
    vrFreeGrabbedObjects(static_cast<VrGrabbedObject*>(raw));
}

// --- Grabbing ------------------------------------------------------------------

struct RowRun {
    int32_t start, end; // inclusive
    // Null until labelRow has tied the run to an object; that null is its test for a run not yet
    // labelled.
    VrGrabbedObject* object;
    VrStrand* strand;
};

// State of one labelling sweep. lists[0] holds the previous row's runs and lists[1] the current
// row's; labelRow swaps them when a row is done, so only two rows are held at a time. room is the
// capacity of each list.
struct Grabber {
    VrGrabbedObjects* record = nullptr;
    VrGrabbedObject* lastObject = nullptr;
    RowRun* lists[2] = {nullptr, nullptr};
    int32_t room = 0;
    int32_t counts[2] = {0, 0};
};

[[noreturn]] void grabberNoMemory()
{
    fail(kGrabberSource, VR_CODE_NO_MEMORY, "VrObjectGrabber - Insufficient memory");
}

// Stores a run as the strand's entry for lastRow, so the caller must have set lastRow to the new
// row first. Entries have no row number of their own: the position in the block chain gives it.
void putRun(VrStrand* strand, int32_t start, int32_t length)
{
    const int32_t k = strand->lastRow - strand->firstRow; // the entry of the new row
    const int32_t place = k % VR_RUN_BLOCK_ENTRIES;
    // The k > 0 test keeps the first entry from being taken for a full block. With blocks of N
    // entries, rows k = 0 to N - 1 fill the first block and k = N opens the second at place 0.
    if (!strand->current || (place == 0 && k > 0)) {
        // The zeroed lengths matter: nextEntry takes a length of 0 as an entry that was not
        // filled.
        auto* block = static_cast<VrRunBlock*>(OGMMPoolCalloc(1, sizeof(VrRunBlock)));
        if (!block)
            grabberNoMemory();
        block->prev = strand->current;
        if (strand->current)
            strand->current->next = block;
        else
            strand->first = block;
        strand->current = block;
    }
    strand->current->start[place] = start;
    strand->current->length[place] = length;
}

// Appends a strand to the object's list and stores its first run. It leaves the object's pixel
// count and bounds alone; startObject and joinObject keep those up to date.
VrStrand* newStrand(VrGrabbedObject* object, int32_t row, int32_t start, int32_t length)
{
    auto* strand = static_cast<VrStrand*>(OGMMPoolCalloc(1, sizeof(VrStrand)));
    if (!strand)
        grabberNoMemory();
    strand->firstRow = strand->lastRow = row;
    strand->prev = object->last;
    if (object->last)
        object->last->next = strand;
    else
        object->first = strand;
    object->last = strand;
    putRun(strand, start, length);
    return strand;
}

// Used for a run that touches nothing in the previous row. The object goes to the end of the
// record's list, and its bounds start as those of this one run.
void startObject(Grabber& g, RowRun& r, int32_t row)
{
    auto* object = static_cast<VrGrabbedObject*>(OGMMPoolCalloc(1, sizeof(VrGrabbedObject)));
    if (!object)
        grabberNoMemory();
    object->prev = g.lastObject;
    if (g.lastObject)
        g.lastObject->next = object;
    else
        g.record->objects = object;
    g.lastObject = object;
    ++g.record->count;
    r.object = object;
    r.strand = newStrand(object, row, r.start, r.end - r.start + 1);
    object->pixelCount = r.end - r.start + 1;
    object->xmin = r.start;
    object->xmax = r.end;
    object->ymin = object->ymax = row;
}

// Ties run r to the object of q, a touching run of the previous row. The object's ymax can simply
// be set to row because rows arrive top to bottom.
void joinObject(RowRun& r, const RowRun& q, int32_t row)
{
    VrGrabbedObject* object = q.object;
    const int32_t length = r.end - r.start + 1;
    // A strand holds one run per row. The first run below it extends it; when the shape forks, the
    // second run finds lastRow already equal to row and starts a strand of its own in the same
    // object.
    if (q.strand->lastRow < row) {
        q.strand->lastRow = row;
        putRun(q.strand, r.start, length);
        r.strand = q.strand;
    } else {
        r.strand = newStrand(object, row, r.start, length);
    }
    r.object = object;
    object->pixelCount += length;
    object->xmin = std::min(object->xmin, r.start);
    object->xmax = std::max(object->xmax, r.end);
    object->ymax = row;
}

// Joins two objects that a run of the current row has shown to be one. The strands are moved, not
// copied, so strand pointers held in the row lists stay valid while the object shell is freed.
void mergeObjects(Grabber& g, VrGrabbedObject* keep, VrGrabbedObject* gone)
{
    if (gone->first) {
        gone->first->prev = keep->last;
        if (keep->last)
            keep->last->next = gone->first;
        else
            keep->first = gone->first;
        keep->last = gone->last;
    }
    keep->pixelCount += gone->pixelCount;
    keep->xmin = std::min(keep->xmin, gone->xmin);
    keep->ymin = std::min(keep->ymin, gone->ymin);
    keep->xmax = std::max(keep->xmax, gone->xmax);
    keep->ymax = std::max(keep->ymax, gone->ymax);
    // Both rows can still refer to the object about to be freed: the previous row through runs not
    // yet visited, the current one through runs already labelled. Each reference is redirected
    // before the free.
    for (int l = 0; l < 2; ++l)
        for (int32_t i = 0; i < g.counts[l]; ++i)
            if (g.lists[l][i].object == gone)
                g.lists[l][i].object = keep;
    if (gone->prev)
        gone->prev->next = gone->next;
    else
        g.record->objects = gone->next;
    if (gone->next)
        gone->next->prev = gone->prev;
    else
        g.lastObject = gone->prev;
    poolFree(gone);
    --g.record->count;
}

// One row's runs against the previous row's; false for an illegal row.
bool labelRow(Grabber& g, const int32_t* sline, int32_t row, bool adjacent)
{
    RowRun* cur = g.lists[1];
    int32_t n = 0;
    // A row is a list of pairs ended by -1, -1. Each pair is a first column and the column after
    // the last, so 3, 8 becomes the run 3 to 7 with 5 pixels.
    for (const int32_t* p = sline; p[0] != -1 || p[1] != -1; p += 2) {
        if (p[0] < 0 || p[1] < 1 || n == g.room)
            return false;
        const int32_t start = p[0], end = p[1] - 1;
        // Overlapping pairs are folded into one run, so that no pixel is counted twice and the
        // sweep below can rely on ascending, disjoint runs.
        if (n > 0 && start <= cur[n - 1].end) {
            cur[n - 1].end = std::max(cur[n - 1].end, end);
            continue;
        }
        cur[n++] = RowRun{start, end, nullptr, nullptr};
    }
    g.counts[1] = n;
    // An empty row in between separates objects, so the older row's runs must not be matched
    // against this one.
    if (!adjacent)
        g.counts[0] = 0;
    RowRun* prev = g.lists[0];
    const int32_t m = g.counts[0];
    int32_t qi = 0;
    for (int32_t ri = 0; ri < n; ++ri) {
        RowRun& r = cur[ri];
        // Diagonal contact counts as touching. A previous run ending at column 4 is kept for a run
        // starting at 5, but passed over for one starting at 6, since 4 < 5.
        while (qi < m && prev[qi].end < r.start - 1)
            ++qi;
        int32_t j = qi;
        while (j < m && prev[j].start <= r.end + 1) {
            const RowRun& q = prev[j];
            if (!r.object)
                joinObject(r, q, row);
            else if (q.object != r.object)
                mergeObjects(g, r.object, q.object);
            // A previous run that reaches as far as this run or farther may also touch the next
            // one, so it stays current. One that ends earlier cannot, and the sweep moves on; this
            // keeps the matching linear in the runs of both rows.
            if (q.end < r.end)
                ++j;
            else
                break;
        }
        qi = j;
        if (!r.object)
            startObject(g, r, row);
    }
    // The current row becomes the previous one for the next call; the old list is overwritten
    // then.
    std::swap(g.lists[0], g.lists[1]);
    std::swap(g.counts[0], g.counts[1]);
    return true;
}

struct PictureRows {
    TPicture* picture;
    int32_t* sline;
    uint32_t row;
};

// Row source for VrObjectGrabber: gives the next picture row, or null after the last. Every row is
// read into the same buffer, so a returned row is valid only until the next call.
const int32_t* readPictureRow(void* context)
{
    auto* rows = static_cast<PictureRows*>(context);
    if (rows->row >= rows->picture->rows)
        return nullptr;
    ReadSlineTPicture(rows->picture, rows->row, rows->sline, 0, rows->picture->columns - 1,
                      nullptr);
    ++rows->row;
    return rows->sline;
}

// --- Frames --------------------------------------------------------------------

[[noreturn]] void frameFail(int code, const char* message)
{
    fail(kFrameSource, code, message);
}

// The raster stages' memory (the frame, its value lists, the stages' work
// lists) comes from the pool's side chain and is given back once the
// tracer has made its chains from the frame: the vectorizer then reuses it
// rather than memory never touched before.
class SideChain {
public:
    SideChain()
    {
        // The side chain has to be selected before the mark is taken, because close selects it
        // again before releasing to that mark.
        OGMMSelectSideChain(true);
        mark_ = OGMMMarkPool();
    }
    ~SideChain() { close(); }
    SideChain(const SideChain&) = delete;
    SideChain& operator=(const SideChain&) = delete;

    // Back to the main chain, the side chain's memory kept.
    void leave() { OGMMSelectSideChain(false); }
    // Runs at most once, and through the destructor also on early returns and exceptions. It
    // leaves the main chain selected, which the callers rely on when they release their own main
    // chain mark.
    void close()
    {
        if (closed_)
            return;
        closed_ = true;
        OGMMSelectSideChain(true);
        OGMMReleaseToMark(mark_);
        OGMMSelectSideChain(false);
    }

private:
    OGMMPoolMark mark_{};
    bool closed_ = false;
};

// The raster stages and the vectorizer on one frame.
V_record* frameStages(VrFrame* frame, vrRecogParam* param, SideChain& side,
                      const VrDriverMode& mode)
{
    // Pinholes are ink in both modes: around one a contour line split in
    // two and came back as a small loop beside the stroke.
    vrFillFrameHoles(frame);
    // Each stage takes over the frame and returns the one to go on with. A null from any stage
    // ends this object without a record, and the caller then adds nothing to the handle.
    frame = VrDistTransform(frame);
    if (!frame)
        return nullptr;
    frame = VrCenterLocate(frame);
    if (frame)
        frame = vrConnect(frame);
    if (frame)
        frame = VrThinning(frame);
    if (!frame)
        return nullptr;
    // The tracer's result outlives the frame, so it must be allocated on the main chain. Only
    // after the tracer has read the frame may the side chain be released.
    side.leave();
    VrAnalysedObject* object = VrTracer(frame);
    side.close();
    if (!object)
        return nullptr;
    object = VrAnalyzer(object, param);
    if (!object)
        return nullptr;
    return mode.vectorizer(object, param);
}

// Frees the strands and their run blocks but keeps the object itself, with an empty list.
void freeStrands(VrGrabbedObject* object)
{
    for (VrStrand* s = object->first; s;) {
        VrStrand* next = s->next;
        for (VrRunBlock* b = s->first; b;) {
            VrRunBlock* after = b->next;
            poolFree(b);
            b = after;
        }
        poolFree(s);
        s = next;
    }
    object->first = object->last = nullptr;
}

// Converts the normal objects into the pair's first handle and the small ones into its second.
// Takes over the search result and both its records.
VrDatabasePair* convertSearched(VrSearchResult* search, vrRecogParam* param,
                                VrProgressAdapter progress, const VrDriverMode& mode)
{
    // Progress is weighed by pixels over both records together, so it runs on from the normal
    // objects into the small ones. Raw objects are not converted and are left out of the total.
    if (progress) {
        gWork.total = 0;
        for (VrGrabbedObject* o = search->normal->objects; o; o = o->next)
            gWork.total += o->pixelCount;
        for (VrGrabbedObject* o = search->small->objects; o; o = o->next)
            gWork.total += o->pixelCount;
        gWork.done = 0;
    }
    // The pair comes from the heap rather than the pool, so releasing pool marks during the
    // conversion does not touch it.
    auto* pair = static_cast<VrDatabasePair*>(OGMMHeapCalloc(1, sizeof(VrDatabasePair)));
    if (!pair)
        fail(mode.source, VR_CODE_NO_MEMORY, mode.noMemory);
    gWork.pair = pair;
    // vrConvertObjects frees the record it is given, so each pointer is taken out of the search
    // result instead of being left dangling there.
    VrGrabbedObjects* small = search->small;
    search->small = nullptr;
    pair->first = vrConvertObjects(search->normal, param, progress, mode);
    search->normal = nullptr;
    pair->second = vrConvertObjects(small, param, progress, mode);
    poolFree(search);
    return pair;
}

} // namespace

// --- Public --------------------------------------------------------------------------

void vrFreeGrabbedObject(VrGrabbedObject* object)
{
    if (!object)
        return;
    freeStrands(object);
    poolFree(object);
}

void vrFreeGrabbedObjects(VrGrabbedObject* list)
{
    while (list) {
        VrGrabbedObject* next = list->next;
        vrFreeGrabbedObject(list);
        list = next;
    }
}

// Disposes of a record that was not converted, including its raw objects and its frame.
void vrFreeGrabbedRecord(VrGrabbedObjects* record)
{
    if (!record)
        return;
    vrFreeGrabbedObjects(record->objects);
    vrFreeGrabbedObjects(record->rawObjects);
    vrFreeFrame(record->frame);
    poolFree(record);
}

// Pulls rows from source until it returns null and numbers them from 0. Returns a record the
// caller owns, or null if no row holds a run; throws on an illegal row or when memory runs out.
VrGrabbedObjects* VrObjectGrabber(VrRowSource source, void* context, int32_t xmin, int32_t ymin,
                                  int32_t xmax, int32_t ymax, double resolution)
{
    Grabber g;
    g.record = static_cast<VrGrabbedObjects*>(OGMMPoolCalloc(1, sizeof(VrGrabbedObjects)));
    if (!g.record)
        grabberNoMemory();
    g.record->xmin = xmin;
    g.record->xmax = xmax;
    g.record->ymin = ymin;
    g.record->ymax = ymax;
    g.record->resolution = resolution;
    // A row of w pixels holds at most (w + 1) / 2 runs.
    g.room = std::max(1, (xmax - xmin + 2) / 2 + 1);
    // An illegal row is only noted inside the try block and reported after it. Failing inside
    // would send the record through the catch block as well as the cleanup below.
    bool legal = true;
    try {
        for (int l = 0; l < 2; ++l) {
            g.lists[l] = static_cast<RowRun*>(OGMMPoolCalloc(uint64_t(g.room), sizeof(RowRun)));
            if (!g.lists[l])
                grabberNoMemory();
        }
        // A value that is not the row before row 0, so the first row is not matched against
        // anything.
        int32_t lastNonEmpty = -2;
        for (int32_t row = 0;; ++row) {
            const int32_t* sline = source(context);
            if (!sline)
                break;
            if (sline[0] == -1 && sline[1] == -1)
                continue;
            if (!labelRow(g, sline, row, lastNonEmpty == row - 1)) {
                legal = false;
                break;
            }
            lastNonEmpty = row;
        }
    } catch (...) {
        poolFree(g.lists[0]);
        poolFree(g.lists[1]);
        vrFreeGrabbedRecord(g.record);
        throw;
    }
    poolFree(g.lists[0]);
    poolFree(g.lists[1]);
    if (!legal) {
        vrFreeGrabbedRecord(g.record);
        fail(kGrabberSource, VR_CODE_ILLEGAL_RASTER,
             "VrObjectGrabber - Indecipherable or illegal raster file");
    }
    if (!g.record->objects) {
        poolFree(g.record);
        return nullptr;
    }
    return g.record;
}

// Grabs all objects of a picture, taking its column resolution for the record. Returns null for a
// missing picture, empty bounds or a picture with no black runs.
VrGrabbedObjects* vrGrabImageObjects(TPicture* picture)
{
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    if (!picture || !rastGetImageBounds(picture, &x0, &y0, &x1, &y1) || x1 < x0 || y1 < y0)
        return nullptr;
    PictureRows rows{picture, alloc_sline(int32_t(picture->columns)), 0};
    if (!rows.sline)
        grabberNoMemory();
    VrGrabbedObjects* record = nullptr;
    try {
        record = VrObjectGrabber(readPictureRow, &rows, int32_t(x0), int32_t(y0), int32_t(x1),
                                 int32_t(y1), picture->columnDPI);
    } catch (...) {
        free_sline(rows.sline);
        throw;
    }
    free_sline(rows.sline);
    return record;
}

// Splits the record by object size. The record itself becomes the normal part of the result, so
// the caller must not free it separately; specks are freed here.
VrSearchResult* vrObjectSearch(VrGrabbedObjects* record, const vrRecogParam* param)
{
    auto* result = poolNew<VrSearchResult>(kSearchSource, "vrobjsch - Insufficient memory");
    result->xmin = record->xmin;
    result->xmax = record->xmax;
    result->ymin = record->ymin;
    result->ymax = record->ymax;
    result->resolution = record->resolution;
    result->normal = record;
    auto* small = static_cast<VrGrabbedObjects*>(OGMMPoolCalloc(1, sizeof(VrGrabbedObjects)));
    if (!small) {
        poolFree(result);
        fail(kSearchSource, VR_CODE_NO_MEMORY, "vrobjsch - Insufficient memory");
    }
    small->xmin = result->xmin;
    small->xmax = result->xmax;
    small->ymin = result->ymin;
    small->ymax = result->ymax;
    small->resolution = record->resolution;
    result->small = small;

    const int32_t a = param->speckMinSize, b = param->speckSize;
    const int32_t d = param->smallObjectMinSize, e = param->smallObjectSize;
    const int32_t c = param->smallObjectMode;
    // Clears the object's own links too, so the loops below have to read next before calling it.
    auto unlink = [&](VrGrabbedObject* o) {
        if (o->prev)
            o->prev->next = o->next;
        else
            record->objects = o->next;
        if (o->next)
            o->next->prev = o->prev;
        o->prev = o->next = nullptr;
        --record->count;
    };
    for (VrGrabbedObject* o = record->objects; o;) {
        VrGrabbedObject* next = o->next;
        // These are one less than the width and height. Thus w < b admits widths up to b: with a =
        // 2 and b = 5, w runs from 1 to 4 and the widths from 2 to 5.
        const int32_t w = o->xmax - o->xmin, h = o->ymax - o->ymin;
        // An object is dropped if it has too few pixels, if both sides lie within the speck range,
        // or, in mode 0, if both lie within the small object range.
        const bool speck = o->pixelCount < VR_SPECK_PIXELS ||
                           (w < b && h < b && w + 1 >= a && h + 1 >= a) ||
                           (w < e && h < e && w + 1 >= d && h + 1 >= d && c == 0);
        if (speck) {
            unlink(o);
            vrFreeGrabbedObject(o);
        }
        o = next;
    }
    VrGrabbedObject* rawTail = nullptr;
    VrGrabbedObject* objectsTail = nullptr;
    for (VrGrabbedObject* o = record->objects; o;) {
        VrGrabbedObject* next = o->next;
        if (o->xmax - o->xmin < e && o->ymax - o->ymin < e) {
            unlink(o);
            ++small->count;
            // Mode 1 sets small objects aside unconverted, to be handed to the handle as raw
            // objects; mode 2 puts them among those to convert; any other mode frees them.
            // Appending at the tail keeps their order.
            VrGrabbedObject** head = c == 1 ? &small->rawObjects : &small->objects;
            VrGrabbedObject*& tail = c == 1 ? rawTail : objectsTail;
            if (c == 1 || c == 2) {
                o->prev = tail;
                if (tail)
                    tail->next = o;
                else
                    *head = o;
                tail = o;
            } else {
                vrFreeGrabbedObject(o);
            }
        }
        o = next;
    }
    return result;
}

namespace {

// A frame row of n runs, left to right: run(k) gives the k-th as its first
// and last columns.
template <class Runs>
VrFrameRow* newFrameRow(int32_t n, Runs&& run)
{
    auto* frameRow = poolNew<VrFrameRow>(kFrameSource, "VrFrameCreator - Insufficient memory");
    frameRow->sliceCount = n;
    VrSliceBlock* block = nullptr;
    for (int32_t k = 0; k < n; ++k) {
        VrBlackSlice* slice;
        // The first slices sit in the row itself and the rest in a chain of blocks, so a row with
        // few slices needs one allocation.
        if (k < VR_FRAME_ROW_SLICES) {
            slice = &frameRow->slices[k];
        } else {
            const int32_t place = (k - VR_FRAME_ROW_SLICES) % VR_SLICE_BLOCK_SLICES;
            if (place == 0) {
                auto* b = static_cast<VrSliceBlock*>(OGMMPoolCalloc(1, sizeof(VrSliceBlock)));
                if (!b) {
                    frameRow->sliceCount = k; // what is there can be freed
                    frameFail(VR_CODE_NO_MEMORY, "VrFrameCreator - Insufficient memory");
                }
                b->prev = block;
                if (block)
                    block->next = b;
                else
                    frameRow->more = b;
                block = b;
            }
            slice = &block->slices[place];
        }
        // Called once per k in ascending order. CreateFrameRecd depends on this: its callback
        // ignores k and steps along a linked list.
        const auto [first, last] = run(k);
        slice->first = first;
        slice->length = uint16_t(last - first + 1);
    }
    return frameRow;
}

struct Span {
    uint16_t first, last; // inclusive
};

// Where a strand's next filled entry is.
struct StrandCursor {
    const VrRunBlock* block;
    int32_t index;
};

// Gives the next filled entry and moves the cursor past it, going on to the next block as needed;
// false once the strand is used up.
bool nextEntry(StrandCursor& c, int32_t& start, int32_t& length)
{
    for (; c.block; c.block = c.block->next, c.index = 0)
        for (; c.index < VR_RUN_BLOCK_ENTRIES; ++c.index)
            if (c.block->length[c.index]) {
                start = c.block->start[c.index];
                length = c.block->length[c.index];
                ++c.index;
                return true;
            }
    return false;
}

} // namespace

// Builds a frame row from one raster row. The row must exist and hold at least one run, otherwise
// it fails. The runs are counted first because newFrameRow needs the number in advance.
VrFrameRow* CreateFrameRecd(VrRaster* raster, int32_t row)
{
    if (row < 0 || row >= raster->rowCount || !raster->rowTable[row])
        frameFail(VR_CODE_LOGIC, "VrFrameCreator - illegal offset in CreateFrameRecd");
    int32_t n = 0;
    for (VrRun* r = raster->rowTable[row]; r; r = r->next)
        ++n;
    VrRun* r = raster->rowTable[row];
    return newFrameRow(n, [&](int32_t) {
        const Span span{r->first, r->last};
        r = r->next;
        return span;
    });
}

// The object's rows are made in one sweep down its strands, each giving its
// rows' runs in turn (the n-th filled entry is row firstRow + n), sorted and
// joined where they touch: the runs a raster of the strands would hold,
// without a raster that would stay in the pool until the object is done.
VrFrame* VrFrameCreator(const VrGrabbedObject* object)
{
    auto* frame = poolNew<VrFrame>(kFrameSource, "VrFrameCreator - Insufficient memory");
    frame->pixelCount = object->pixelCount;
    frame->xmin = uint16_t(object->xmin);
    frame->xmax = uint16_t(object->xmax);
    frame->ymin = uint16_t(object->ymin);
    frame->ymax = uint16_t(object->ymax);
    const int32_t rows = object->ymax - object->ymin + 1;
    const int32_t columns = object->xmax + 1;
    try {
        if (rows < 0 || columns < 0 || rows > VR_RASTER_MAX_SIDE || columns > VR_RASTER_MAX_SIDE)
            vrStageFail(VR_STAGE_ILLEGAL_RASTER, "VrRaster - Raster beyond 65535 rows or columns");
        std::vector<const VrStrand*> strands;
        for (const VrStrand* s = object->first; s; s = s->next)
            strands.push_back(s);
        // With the strands ordered by first row, one index is enough to tell which of them start
        // at the row being made.
        std::stable_sort(strands.begin(), strands.end(), [](const VrStrand* a, const VrStrand* b) {
            return a->firstRow < b->firstRow;
        });
        std::vector<StrandCursor> active;
        std::vector<Span> spans;
        size_t waiting = 0;
        bool badRun = false, emptyRow = false;
        VrFrameRow* previous = nullptr;
        for (int32_t row = 0; row < rows; ++row) {
            for (; waiting < strands.size() && strands[waiting]->firstRow - object->ymin <= row;
                 ++waiting) {
                if (strands[waiting]->firstRow - object->ymin < row)
                    badRun = true; // rows above the object's first
                else
                    active.push_back(StrandCursor{strands[waiting]->first, 0});
            }
            spans.clear();
            for (size_t i = 0; i < active.size();) {
                int32_t start, length;
                // A finished strand is replaced by the last active one, and i stays put so that
                // the moved strand is read for this row too. The order this upsets is restored by
                // sorting the spans.
                if (!nextEntry(active[i], start, length)) {
                    active[i] = active.back();
                    active.pop_back();
                    continue;
                }
                ++i;
                // Values are narrowed first and then checked. With 100 columns, x = 50 and n =
                // 65500 give 65549, which wraps to 13; last < x catches it.
                const auto x = uint16_t(start);
                const auto n = uint16_t(length);
                const auto last = uint16_t(x + n - 1);
                if (n == 0 || x >= columns || last >= columns || last < x) {
                    badRun = true;
                    continue;
                }
                spans.push_back(Span{x, last});
            }
            // After a failure no more rows are built, but the strands are still read: a bad run
            // found later takes precedence over an empty row in the error reported.
            if (badRun || emptyRow)
                continue; // only the sweep's end tells which failure it is
            if (spans.empty()) {
                emptyRow = true;
                continue;
            }
            std::sort(spans.begin(), spans.end(),
                      [](const Span& a, const Span& b) { return a.first < b.first; });
            // Index of the last joined span; the list is compacted in place. Spans 2-5, 6-9 and
            // 12-14 become 2-9 and 12-14: 6 <= 5 + 1 extends the first, 12 > 9 + 1 starts the
            // second, and joined + 1 = 2 slices result.
            size_t joined = 0;
            for (size_t i = 1; i < spans.size(); ++i) {
                if (spans[i].first <= spans[joined].last + 1)
                    spans[joined].last = std::max(spans[joined].last, spans[i].last);
                else
                    spans[++joined] = spans[i];
            }
            VrFrameRow* r = newFrameRow(int32_t(joined + 1), [&](int32_t k) { return spans[k]; });
            r->prev = previous;
            if (previous)
                previous->next = r;
            else
                frame->firstRow = r;
            previous = r;
        }
        frame->lastRow = previous;
        // Entries left over lie below the object's last row.
        int32_t start, length;
        for (StrandCursor& c : active)
            if (nextEntry(c, start, length))
                badRun = true;
        // Strands still waiting begin below the object's last row, so its bounds do not agree with
        // its strands.
        if (waiting < strands.size())
            badRun = true;
        if (badRun)
            frameFail(VR_CODE_LOGIC, "VrFrameCreator - BlackSlice");
        if (emptyRow)
            frameFail(VR_CODE_LOGIC, "VrFrameCreator - illegal offset in CreateFrameRecd");
    } catch (...) {
        vrFreeFrame(frame);
        throw;
    }
    return frame;
}

const VrDriverMode kDrawingDriver{"cr2vlib/source/vrcadr2v", "vrCadR2v - Insuffient memory", 1,
                                  true, vrCadVectorizer};

VrDatabaseHandle* vrCadConvertObjects(VrGrabbedObjects* record, vrRecogParam* param,
                                      VrProgressAdapter progress)
{
    return vrConvertObjects(record, param, progress, kDrawingDriver);
}

// Converts a record into a new handle and frees the record. While it runs, gWork holds the handle
// and the objects not yet begun, so both can be reached if a stage throws.
VrDatabaseHandle* vrConvertObjects(VrGrabbedObjects* record, vrRecogParam* param,
                                   VrProgressAdapter progress, const VrDriverMode& mode)
{
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    if (!handle)
        fail(mode.source, VR_CODE_NO_MEMORY, mode.noMemory);
    gWork.handle = handle;
    if (mode.mode == 1)
        handle->drawing = 1;
    else
        handle->contour = 1;
    handle->mode = mode.mode;
    handle->minX = uint16_t(record->xmin);
    handle->minY = uint16_t(record->ymin);
    handle->maxX = uint16_t(record->xmax);
    handle->maxY = uint16_t(record->ymax);
    handle->rawObjects = record->rawObjects;
    record->rawObjects = nullptr;
    // The handle now owns the raw objects and needs a function to free them with.
    vrSetRawObjectFree(freeRawObjects);

    // The stages' work memory comes from the pool, whose free keeps nothing:
    // each object's is given back once its record is made, so the pool holds
    // no more than the largest object needs however many there are.
    // Only the drawing mode converts the record's frame.
    if (VrFrame* frame = mode.convertFrame ? record->frame : nullptr) {
        record->frame = nullptr;
        const OGMMPoolMark mark = OGMMMarkPool();
        V_record* object;
        {
            SideChain side;
            object = frameStages(frame, param, side, mode);
        }
        OGMMReleaseToMark(mark);
        if (object)
            vrAddObjectToHandle(object, handle);
    }
    // The list moves to gWork so that it has one owner; each object is detached before it is
    // framed and freed right after, whether framing succeeds or throws.
    gWork.left = record->objects;
    record->objects = nullptr;
    while (VrGrabbedObject* grabbed = gWork.left) {
        gWork.done += grabbed->pixelCount;
        gWork.left = grabbed->next;
        if (gWork.left)
            gWork.left->prev = nullptr;
        grabbed->next = nullptr;
        const OGMMPoolMark mark = OGMMMarkPool();
        // The inner scope ends the side chain before the main chain is released to its mark. The
        // record is used after that release, so a vectorizer must not return one that lives in
        // this pool memory.
        V_record* object;
        {
            SideChain side;
            VrFrame* frame;
            try {
                frame = VrFrameCreator(grabbed);
            } catch (...) {
                vrFreeGrabbedObject(grabbed);
                throw;
            }
            vrFreeGrabbedObject(grabbed);
            object = frameStages(frame, param, side, mode);
        }
        OGMMReleaseToMark(mark);
        if (object)
            vrAddObjectToHandle(object, handle);
        // Called after the object is finished, even if it gave no record. Two objects of 300 and
        // 100 pixels report 300 and then 400 of 400.
        if (progress)
            progress(gWork.done, gWork.total);
    }
    poolFree(record);
    // From here the caller owns the handle, so the cleanup must no longer see it.
    gWork.handle = nullptr;
    return handle;
}

VrDatabasePair* vrCadR2v(TPicture* picture, vrRecogParam* param, VrProgressAdapter progress)
{
    return vrConvertPicture(picture, param, progress, kDrawingDriver);
}

// The whole path from picture to pair in the given mode. Null means there was nothing to convert;
// failures arrive as exceptions.
VrDatabasePair* vrConvertPicture(TPicture* picture, vrRecogParam* param, VrProgressAdapter progress,
                                 const VrDriverMode& mode)
{
    gWork = WorkState{};
    VrGrabbedObjects* record = vrGrabImageObjects(picture);
    if (!record)
        return nullptr;
    VrSearchResult* search = vrObjectSearch(record, param);
    if (!search)
        return nullptr;
    return convertSearched(search, param, progress, mode);
}

// Same as vrCadR2v for objects already grabbed. The record is taken over and must not be used
// afterwards.
VrDatabasePair* vrCadR2vObjects(VrGrabbedObjects* record, vrRecogParam* param,
                                VrProgressAdapter progress)
{
    gWork = WorkState{};
    if (!record)
        return nullptr;
    return convertSearched(vrObjectSearch(record, param), param, progress, kDrawingDriver);
}

// For use after a failed conversion. A successful one leaves its pair in gWork until the next
// begins, so calling this then would free the pair the caller has been given.
void vrCadFreeWorkState()
{
    vrFreeGrabbedObjects(gWork.left);
    // The handle being filled is not yet in the pair.
    if (gWork.pair && gWork.handle != gWork.pair->first && gWork.handle != gWork.pair->second)
        vrFreeVrDatabaseHandle(gWork.handle);
    else if (!gWork.pair)
        vrFreeVrDatabaseHandle(gWork.handle);
    vrFreeVrDatabasePair(gWork.pair);
    gWork = WorkState{};
}

// Remove_small_loops takes no arguments and works on the current database and object, so both are
// pointed at this handle's objects for the call and put back afterwards.
void vrRemoveSmallLoops(VrDatabaseHandle* handle)
{
    V_record* database = V_Get_current_database();
    V_record* object = V_Get_current_object();
    V_Set_current_database(handle->objects);
    V_Set_current_object(handle->objects);
    Remove_small_loops();
    V_Set_current_database(database);
    V_Set_current_object(object);
}

// Refines a finished handle in place, step by step, each working on what the one before left. The
// percentages start at 91 and end at 97, leaving the rest of the scale to the caller; progress may
// be null.
void vrCadPostProcess(VrDatabaseHandle* handle, vrRecogParam* param, VrPercentProgress progress)
{
    auto report = [&](int32_t percent) {
        if (progress)
            progress(percent);
    };
    vrRemoveSmallLoops(handle);
    report(91);
    VrCadTopoDeseg(handle, param);
    report(93);
    vrCadPromoteFillets(handle);
    report(94);
    vrCadFindArrowheads(handle, param);
    vrCadOutlineArrowheads(handle, param);
    report(95);
    VrCadSpatialDeseg(handle, param);
    report(97);
}
