/*
 * Files records in a quadtree by their end points and reads them back by polygon window or by
 * junction. A coordinate becomes a key, the key is turned back into a leaf cell, and insertion,
 * removal and descent follow the same child numbering from there. A query first lists the buckets
 * that meet its box and then hands out their records one by one. Locational reads sit on top and
 * add the exact polygon, stamp and type tests. Their state is a single module-wide record, and a
 * spatial read queries whichever tree is current when it is opened, so the tree must be set first.
 */
#include "cr2vlib/vr_quad.h"

#include "cr2vlib/vr_error.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSource = "cr2vlib/source/vrlcread";

VrQuadtree* gCurrent = nullptr;

// Does not return, which is why callers go on to use the pointer straight after their null test.
[[noreturn]] void outOfMemory(long line, const char* message)
{
    LogToolboxError(kSource, line, VR_LOG_FATAL, VR_CODE_NO_MEMORY, message, nullptr, 0);
    // A hook that returns must not let the caller go on.
    throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
}

template <typename T>
T* allocZeroed()
{
    return static_cast<T*>(ToolboxCalloc(1, sizeof(T)));
}

// Frees everything below a cell but not the cell itself, because the root is embedded in
// VrQuadtree and is not a heap block of its own. The child pointers are left dangling, so the cell
// must not be used again.
void freeCell(VrQuadCell* cell)
{
    for (VrQuadCell* child : cell->children)
        if (child) {
            freeCell(child);
            ToolboxFree(child);
        }
    for (VrQuadBucket* b = cell->buckets; b;) {
        VrQuadBucket* next = b->next;
        ToolboxFree(b);
        b = next;
    }
    cell->buckets = nullptr;
}

// Relative coordinates of the leaf cell named by a key.
void keyCell(const VrQuadtree* tree, uint32_t key, int32_t* x, int32_t* y)
{
    *x = static_cast<int32_t>(key >> 20) * tree->scale;
    *y = static_cast<int32_t>((key >> 8) & 0xFFF) * tree->scale;
    // Bits 32 and 16 both mean an odd leaf column, bits 64 and 16 an odd leaf row. With leaf size
    // 32 and scale 1, block (64, 0) with bit 16 gives the leaf at (96, 32); bit 128 adds nothing.
    if (key & (32 | 16))
        *x += tree->leafSize;
    if (key & (64 | 16))
        *y += tree->leafSize;
}

// The single-bit test works because cell sizes are powers of two. For the leaf at (96, 32), size
// 64 gives child 2 (x bit set) and size 32 then gives child 3 (both set).
int childIndex(int32_t x, int32_t y, int32_t size)
{
    return ((y & size) ? 1 : 0) + ((x & size) ? 2 : 0);
}

// Closes up the holes of a bucket.
void compact(VrQuadBucket* b)
{
    // `kept` never runs ahead of `i`, so no unread slot is overwritten and the records keep their
    // order: {A, null, C, D} becomes {A, C, D, null} with count 3.
    int16_t kept = 0;
    for (int i = 0; i < b->count; ++i)
        if (b->slots[i])
            b->slots[kept++] = b->slots[i];
    for (int i = kept; i < VR_QUAD_BUCKET_SLOTS; ++i)
        b->slots[i] = nullptr;
    b->count = kept;
    b->compacted = 1;
}

// Takes the first bucket with room, closing the holes of a full one before passing it by. An
// uncompacted bucket has at least one hole, so compacting it always yields a slot. Duplicates are
// not looked for: a record inserted twice is held twice.
void bucketInsert(VrQuadCell* cell, V_record* record)
{
    VrQuadBucket** link = &cell->buckets;
    for (VrQuadBucket* b = cell->buckets; b; b = b->next) {
        if (b->count == VR_QUAD_BUCKET_SLOTS && !b->compacted)
            compact(b);
        if (b->count < VR_QUAD_BUCKET_SLOTS) {
            b->slots[b->count++] = record;
            return;
        }
        link = &b->next;
    }
    // `link` now addresses the null pointer at the chain's end. The new bucket is filled before it
    // is linked, so a failed allocation leaves the chain as it was.
    auto* fresh = allocZeroed<VrQuadBucket>();
    if (!fresh)
        outOfMemory(__LINE__, "vrQuadtreeInsert - out of memory");
    fresh->count = 1;
    fresh->compacted = 1;
    fresh->slots[0] = record;
    *link = fresh;
}

// Clears the first match and leaves count and the other slots alone, so an open query's slot
// position still points at the same place. An absent record is ignored.
void bucketRemove(VrQuadCell* cell, const V_record* record)
{
    for (VrQuadBucket* b = cell->buckets; b; b = b->next)
        for (int i = 0; i < b->count; ++i)
            if (b->slots[i] == record) {
                b->slots[i] = nullptr;
                b->compacted = 0;
                return;
            }
}

// Lists the buckets themselves, not copies of their records, so a record removed before the query
// reaches it is no longer handed out. On failure the whole query is freed here, since the caller
// of vrQuadtreeQuery has not received it yet; code further up the recursion must not touch it.
void appendBuckets(VrQuadQuery* query, VrQuadCell* cell)
{
    for (VrQuadBucket* b = cell->buckets; b; b = b->next) {
        auto* node = allocZeroed<VrQuadQueryNode>();
        if (!node) {
            vrQuadtreeFreeQuery(query);
            outOfMemory(__LINE__, "vrQuadtreeQuery - out of memory");
        }
        node->bucket = b;
        if (query->last)
            query->last->next = node;
        else
            query->first = node;
        query->last = node;
    }
}

void appendSubtree(VrQuadQuery* query, VrQuadCell* cell)
{
    for (VrQuadCell* child : cell->children)
        if (child)
            appendSubtree(query, child);
    appendBuckets(query, cell);
}

// Relative to the tree's corner, with all four edges inclusive.
struct Box {
    int32_t xmin, ymin, xmax, ymax;
};

// `cell` has its origin at (x, y); its children have size `size`.
void queryCell(const VrQuadtree* tree, VrQuadQuery* query, VrQuadCell* cell, int32_t x, int32_t y,
               int level, const Box& box)
{
    // `level` picks the size of this cell's children, so a leaf arrives with levelIndex + 1 and
    // goes straight to its buckets.
    if (level <= tree->levelIndex) {
        const int32_t size = tree->cellSizes[level];
        for (int c = 0; c < 4; ++c) {
            VrQuadCell* child = cell->children[c];
            if (!child)
                continue;
            const int32_t cx = x + ((c & 2) ? size : 0);
            const int32_t cy = y + ((c & 1) ? size : 0);
            // Inclusive last coordinates: a cell at 64 of size 32 covers 64 to 95.
            const int32_t cx2 = cx + size - 1, cy2 = cy + size - 1;
            if (cx > box.xmax || cx2 < box.xmin || cy > box.ymax || cy2 < box.ymin)
                continue;
            // A child wholly inside the box needs no further tests below it; one that straddles
            // the border is descended into.
            if (cx >= box.xmin && cx2 <= box.xmax && cy >= box.ymin && cy2 <= box.ymax)
                appendSubtree(query, child);
            else if (size >= tree->leafSize)
                queryCell(tree, query, child, cx, cy, level + 1, box);
        }
    }
    // A leaf that only touches the box is listed whole, so a query can return records whose points
    // lie outside it. The exact test is left to the reader.
    appendBuckets(query, cell);
}

VrQuadtree* buildTree(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, uint16_t mask)
{
    // Created outside the try block: if this throws there is no tree to free and no iteration to
    // end.
    VrQuadtree* tree = vrQuadtreeCreate(xmin, ymin, xmax, ymax, 32);
    try {
        V_Iterate_begin(mask, 1);
        while (V_record* r = V_Iterate_next()) {
            int32_t sx, sy, ex, ey;
            V_Get_ends(r, &sx, &sy, &ex, &ey);
            const uint32_t start = vrQuadtreeKey(tree, sx, sy);
            const uint32_t end = vrQuadtreeKey(tree, ex, ey);
            // Both ends in one leaf share a key and the record is filed once; for example (10, 10)
            // and (20, 20) from the corner with leaf size 32. An end outside the tree is skipped
            // by the insertion.
            vrQuadtreeInsert(r, start, tree);
            if (end != start)
                vrQuadtreeInsert(r, end, tree);
        }
        V_Iterate_end();
    } catch (...) {
        // The iteration has to be closed on this path as well, before the half-built tree goes.
        V_Iterate_end();
        vrQuadtreeFree(tree);
        throw;
    }
    return tree;
}

} // namespace

VrQuadtree* vrQuadtreeCreate(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
                             int32_t smallestCell)
{
    const int32_t width = xmax - xmin, height = ymax - ymin;
    int32_t f = 32768;
    // Stops at the first power of two that no longer exceeds the larger side, or at the smallest
    // cell. A 3000 x 2000 area gives f = 2048, and the root then spans 0 to 4095. With smallest
    // cell 32 the level sizes run 2048, 1024 and so on to 32, so levelIndex is 6.
    while (f > 1 && f > smallestCell && f > width && f > height)
        f /= 2;
    auto* tree = allocZeroed<VrQuadtree>();
    if (!tree)
        outOfMemory(__LINE__, "vrQuadtreeCreate - out of memory");
    tree->rootSize = f;
    int levels = 0;
    for (int32_t size = f; levels < VR_QUAD_MAX_LEVELS && size >= smallestCell && size > 0;
         size /= 2)
        tree->cellSizes[levels++] = size;
    if (levels == 0)
        tree->cellSizes[levels++] = f;
    tree->levelIndex = levels - 1;
    // Keeps block coordinates within the key's 12 bits. For f = 32768 the scale is 16, and the
    // last block of 32-pixel leaves starts at 65472, stored as 4092.
    tree->scale = 2 * (f / 4095);
    if (tree->scale == 0)
        tree->scale = 1;
    tree->leafSize = smallestCell > f / 2048 ? smallestCell : f / 2048;
    if (tree->leafSize < 1)
        tree->leafSize = 1;
    tree->xmin = xmin;
    tree->xmax = xmax;
    tree->ymin = ymin;
    tree->ymax = ymax;
    tree->width = width;
    tree->height = height;
    return tree;
}

// Accepts null. The current tree is dropped first so that later spatial reads do not query freed
// memory. Queries over this tree must not be advanced afterwards.
void vrQuadtreeFree(VrQuadtree* tree)
{
    if (!tree)
        return;
    if (gCurrent == tree)
        gCurrent = nullptr;
    freeCell(&tree->root);
    ToolboxFree(tree);
}

// Works in 64 bits so the subtraction cannot overflow, and counts the far edges as inside. With
// leaf size 32 and scale 1, the relative point (100, 40) is leaf (3, 1): both odd, so quadrant 16
// and block (64, 0). Real keys carry a bit of 16 or above and cannot equal VR_QUAD_OUTSIDE.
uint32_t vrQuadtreeKey(const VrQuadtree* tree, int32_t x, int32_t y)
{
    const int64_t rx = static_cast<int64_t>(x) - tree->xmin;
    const int64_t ry = static_cast<int64_t>(y) - tree->ymin;
    if (rx < 0 || ry < 0 || rx > tree->width || ry > tree->height)
        return VR_QUAD_OUTSIDE;
    const int64_t a = rx / tree->leafSize, b = ry / tree->leafSize;
    const uint32_t quadrant = (a % 2) ? ((b % 2) ? 16 : 32) : ((b % 2) ? 64 : 128);
    const auto blockX = static_cast<uint32_t>(tree->leafSize * (a - a % 2) / tree->scale);
    const auto blockY = static_cast<uint32_t>(tree->leafSize * (b - b % 2) / tree->scale);
    return static_cast<uint32_t>(tree->levelIndex) | quadrant | (blockY & 0xFFF) << 8 |
           (blockX & 0xFFF) << 20;
}

void vrQuadtreeInsert(V_record* record, uint32_t key, VrQuadtree* tree)
{
    if (key == VR_QUAD_OUTSIDE)
        return;
    int32_t x, y;
    keyCell(tree, key, &x, &y);
    VrQuadCell* cell = &tree->root;
    for (int level = 0; level <= tree->levelIndex; ++level) {
        // A reference to the parent's slot, so a new cell is linked in the moment it is allocated
        // and is freed with the tree even if a later step fails.
        VrQuadCell*& child = cell->children[childIndex(x, y, tree->cellSizes[level])];
        if (!child) {
            child = allocZeroed<VrQuadCell>();
            if (!child)
                outOfMemory(__LINE__, "vrQuadtreeInsert - out of memory");
        }
        cell = child;
    }
    bucketInsert(cell, record);
}

// Needs the key the record was filed under; one filed at both ends takes two calls. The descent
// stops at the first missing cell, and emptied cells stay in place.
void vrQuadtreeRemove(V_record* record, uint32_t key, VrQuadtree* tree)
{
    if (key == VR_QUAD_OUTSIDE)
        return;
    int32_t x, y;
    keyCell(tree, key, &x, &y);
    VrQuadCell* cell = &tree->root;
    for (int level = 0; level <= tree->levelIndex && cell; ++level)
        cell = cell->children[childIndex(x, y, tree->cellSizes[level])];
    if (cell)
        bucketRemove(cell, record);
}

// The corners may come in either order. Null means the box misses the tree, while a hit on empty
// cells still returns a query; test for null before vrQuadtreeNext, which dereferences it.
VrQuadQuery* vrQuadtreeQuery(VrQuadtree* tree, int32_t xmin, int32_t ymin, int32_t xmax,
                             int32_t ymax)
{
    Box box{xmin - tree->xmin, ymin - tree->ymin, xmax - tree->xmin, ymax - tree->ymin};
    if (box.xmin > box.xmax)
        std::swap(box.xmin, box.xmax);
    if (box.ymin > box.ymax)
        std::swap(box.ymin, box.ymax);
    if (box.xmax < 0 || box.ymax < 0 || box.xmin > tree->width || box.ymin > tree->height)
        return nullptr;
    auto* query = allocZeroed<VrQuadQuery>();
    if (!query)
        outOfMemory(__LINE__, "vrQuadtreeQuery - out of memory");
    queryCell(tree, query, &tree->root, 0, 0, 0, box);
    query->node = query->first;
    return query;
}

// Re-reads count on each call and steps over the null slots left by removals. Once the list is
// used up it keeps returning null.
V_record* vrQuadtreeNext(VrQuadQuery* query)
{
    while (query->node) {
        VrQuadBucket* b = query->node->bucket;
        while (query->slot < b->count) {
            if (V_record* r = b->slots[query->slot++])
                return r;
        }
        query->node = query->node->next;
        query->slot = 0;
    }
    return nullptr;
}

// Frees the list nodes and the query; the buckets belong to the tree. Null is accepted.
void vrQuadtreeFreeQuery(VrQuadQuery* query)
{
    if (!query)
        return;
    for (VrQuadQueryNode* n = query->first; n;) {
        VrQuadQueryNode* next = n->next;
        ToolboxFree(n);
        n = next;
    }
    ToolboxFree(query);
}

// The caller owns the tree and must still make it current before spatial reads can use it.
VrQuadtree* vrBuildCadQuadtree(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
{
    return buildTree(xmin, ymin, xmax, ymax, (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC));
}

VrQuadtree* vrBuildMapQuadtree(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
{
    return buildTree(xmin, ymin, xmax, ymax,
                     (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC) | (1u << V_CURVE) |
                         (1u << V_JOINED_LINE) | (1u << V_JOINED_STRAIGHT_RUN) |
                         (1u << V_JOINED_ARC) | (1u << V_POLYLINE));
}

// Takes no ownership. With a null tree, a spatial read opens normally but finds nothing.
void vrSetCurrentQuadtree(VrQuadtree* tree)
{
    gCurrent = tree;
}

VrQuadtree* vrCurrentQuadtree()
{
    return gCurrent;
}

namespace {

// One read's state together with settings that outlive it: filter, typeMask and stamp are not
// reset by closing.
struct LocationalRead {
    int mode = 0; // 0 closed, 1 spatial, 2 topological
    bool filter = false;
    uint16_t typeMask = 0xFFFF;
    bool stamped = false;
    uint16_t stamp = 0;
    V_record* junction = nullptr;
    int reference = 0;
    VrQuadQuery* query = nullptr;
    VrEndsCallback ends = nullptr;
    std::vector<VrClipPoint> polygon; // closed by x = -1
    int32_t count = 0;
    int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};
LocationalRead gRead;

// Has a side effect: the stamp is written before the type is checked, so a record refused for its
// type is also used up for this read. Call it last, after the tests of position.
bool passesFilters(V_record* r)
{
    if (gRead.stamped) {
        if (r->work >= gRead.stamp)
            return false;
        r->work = gRead.stamp;
    }
    return !gRead.filter || V_Type_in_mask(r, gRead.typeMask);
}

bool inReadPolygon(int32_t x, int32_t y)
{
    // The box rejects most far points before the costlier walk round the polygon.
    if (x < gRead.xmin || x > gRead.xmax || y < gRead.ymin || y > gRead.ymax)
        return false;
    return vrPointInPolygon(x, y, gRead.polygon.data(), gRead.count, -1) != 0;
}

} // namespace

void vrSetReadTypeMask(uint16_t mask)
{
    gRead.typeMask = mask;
}

void vrRecordEnds(const V_record* record, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    V_Get_ends(record, x1, y1, x2, y2);
}

// Clears the records but not the stamp counter, which Open_locational_read restarts itself.
void vrResetVisitStamps()
{
    V_Iterate_begin(0x7FFF, 0);
    while (V_record* r = V_Iterate_next())
        r->work = 0;
    V_Iterate_end();
}

// Can be called repeatedly, since a null query is accepted.
void vrCloseLocationalRead()
{
    vrQuadtreeFreeQuery(gRead.query);
    gRead.query = nullptr;
    gRead.mode = 0;
}

namespace {

// The window goes on the head of the first blob's fill list, so that a
// drawing of the database shows where the passes looked.
void recordReadPolygon()
{
    V_record* object = V_Get_current_object();
    V_record* blob = object ? object->object.lists[V_BLOB] : nullptr;
    if (!blob)
        return;
    const int32_t n = gRead.count;
    // Two values for each vertex and one for the terminator: four vertices take nine values, with
    // 0xFFFF in v[8].
    const uint64_t values = 2 * static_cast<uint64_t>(n) + 1;
    auto* fill =
        static_cast<V_fill*>(OGMMHeapCalloc(1, sizeof(V_fill) + values * sizeof(uint16_t)));
    if (!fill)
        outOfMemory(__LINE__, "Open_locational_read() - out of memory");
    fill->kind = V_FILL_POLYGON;
    fill->vertexCount = static_cast<int16_t>(n);
    uint16_t* v = V_Fill_values(fill);
    for (int32_t i = 0; i < n; ++i) {
        v[2 * i] = static_cast<uint16_t>(gRead.polygon[static_cast<size_t>(i)].x);
        v[2 * i + 1] = static_cast<uint16_t>(gRead.polygon[static_cast<size_t>(i)].y);
    }
    v[2 * n] = 0xFFFF;
    fill->next = blob->blob.fillList;
    blob->blob.fillList = fill;
}

} // namespace

int Open_locational_read(V_record* junction, const VrClipPoint* polygon, int32_t count, int filter,
                         int stamp, VrEndsCallback ends)
{
    if (filter)
        gRead.filter = true;
    if (count > 0) {
        // Window, clipping and box must follow in this order: the box call takes no polygon and
        // reports on the clipping just done.
        vrSetClipWindow(0, 0, 65535, 65535);
        vrCloseLocationalRead();
        gRead.mode = 1;
        std::vector<VrClipPoint> input(polygon, polygon + count);
        // Clips a copy, because the caller's polygon need not have room for the closing -1.
        input.push_back({-1, -1});
        std::vector<VrClipPoint> clipped(static_cast<size_t>(vrClipOutputRoom(count)));
        int32_t clippedCount = 0;
        (void)vrClipPolygon(input.data(), count, -1, clipped.data(), &clippedCount); // box below
        vrClippedPolygonBox(&gRead.xmin, &gRead.ymin, &gRead.xmax, &gRead.ymax);
        clipped.resize(static_cast<size_t>(clippedCount));
        if (gRead.xmax - gRead.xmin >= 65535) {
            // A polygon around the whole range: read its own box instead.
            int32_t x1 = polygon[0].x, x2 = x1, y1 = polygon[0].y, y2 = y1;
            for (int32_t i = 1; i < count; ++i) {
                x1 = std::min(x1, polygon[i].x);
                x2 = std::max(x2, polygon[i].x);
                y1 = std::min(y1, polygon[i].y);
                y2 = std::max(y2, polygon[i].y);
            }
            const auto clamp = [](int32_t v) { return std::clamp<int32_t>(v, 0, 65535); };
            x1 = clamp(x1), x2 = clamp(x2), y1 = clamp(y1), y2 = clamp(y2);
            // Same winding as vrSquareWindow: down the left side, then right, then up.
            clipped = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
            gRead.xmin = x1, gRead.ymin = y1, gRead.xmax = x2, gRead.ymax = y2;
        }
        // Counted before the terminator is appended, so count covers the vertices alone.
        gRead.count = static_cast<int32_t>(clipped.size());
        clipped.push_back({-1, -1});
        gRead.polygon = std::move(clipped);
        recordReadPolygon();
        gRead.ends = ends ? ends : vrRecordEnds;
        if (gCurrent && gRead.count > 0)
            gRead.query = vrQuadtreeQuery(gCurrent, gRead.xmin, gRead.ymin, gRead.xmax, gRead.ymax);
    } else {
        gRead.mode = 2;
        gRead.junction = junction;
        gRead.reference = 0;
    }
    gRead.stamped = stamp != 0;
    if (gRead.stamped) {
        // Restarts at 1, not 0: cleared records hold 0 and must be below the stamp to be handed
        // out.
        if (gRead.stamp == 65535) {
            vrResetVisitStamps();
            gRead.stamp = 1;
        } else {
            ++gRead.stamp;
        }
    }
    return gRead.stamp;
}

V_record* vrNextLocationalRead()
{
    if (gRead.mode == 2) {
        V_record* j = gRead.junction;
        while (j && gRead.reference < V_Topo_ref_count(j)) {
            // The position moves on before the tests, so a refused reference is not looked at
            // again.
            V_record* r = V_Get_topo_ref(j, gRead.reference++);
            if (r && (r->link.startJunction == j || r->link.endJunction == j) && passesFilters(r))
                return r;
        }
        return nullptr;
    }
    if (gRead.mode != 1 || !gRead.query)
        return nullptr;
    while (V_record* r = vrQuadtreeNext(gRead.query)) {
        int32_t x1, y1, x2, y2;
        gRead.ends(r, &x1, &y1, &x2, &y2);
        // One end inside is enough. Without stamping, a record filed in two cells can be returned
        // twice.
        if ((inReadPolygon(x1, y1) || inReadPolygon(x2, y2)) && passesFilters(r))
            return r;
    }
    return nullptr;
}

int vrSquareWindow(int32_t x, int32_t y, VrClipPoint* points, int32_t* count, int32_t h)
{
    points[0] = {x - h, y - h};
    points[1] = {x - h, y + h};
    points[2] = {x + h, y + h};
    points[3] = {x + h, y - h};
    points[4] = {-1, -1};
    *count = VR_SQUARE_WINDOW_POINTS;
    return VR_SQUARE_WINDOW_POINTS;
}

int vrLineEndWindow(const V_record* line, int atStart, VrClipPoint* points, int32_t* count,
                    int32_t length)
{
    int32_t sx, sy, ex, ey;
    V_Get_ends(line, &sx, &sy, &ex, &ey);
    const int32_t px = atStart ? sx : ex, py = atStart ? sy : ey; // the end E
    const int32_t ox = atStart ? ex : sx, oy = atStart ? ey : sy; // the other end
    // The direction turned to point from the other end to E.
    int64_t ux = std::abs(static_cast<int32_t>(line->link.dirX));
    // Magnitudes come from the stored direction and signs from the two ends, so the way the
    // direction was stored does not matter.
    int64_t uy = std::abs(static_cast<int32_t>(line->link.dirY));
    if (px < ox)
        ux = -ux;
    if (py < oy)
        uy = -uy;
    const int64_t nx = uy, ny = -ux;
    const auto ten = [](int64_t c) { return static_cast<int32_t>(10 * c / 32767); };
    const auto full = [&](int64_t c) { return static_cast<int32_t>(length * c / 32767); };
    // 163835 is 5 x 32767. For a horizontal line ending rightwards at (500, 300) with length 100,
    // the band runs from x 490, y 290 to 310, out to x 580, y 280 to 320.
    const auto fifth = [&](int64_t c) { return static_cast<int32_t>(length * c / 163835); };
    const int32_t aheadX = full(ux) - fifth(ux), aheadY = full(uy) - fifth(uy);
    points[0] = {px - ten(ux) + ten(nx), py - ten(uy) + ten(ny)};
    points[1] = {px - ten(ux) - ten(nx), py - ten(uy) - ten(ny)};
    points[2] = {px + aheadX - fifth(nx), py + aheadY - fifth(ny)};
    points[3] = {px + aheadX + fifth(nx), py + aheadY + fifth(ny)};
    points[4] = {-1, -1};
    *count = 4;
    return 4;
}

int vrArcEndWindow(const V_record* arc, int atStart, VrClipPoint* points, int32_t* count,
                   int32_t length)
{
    int32_t sx, sy, ex, ey;
    V_Get_ends(arc, &sx, &sy, &ex, &ey);
    const double cx = arc->link.centreX, cy = arc->link.centreY;
    const double r = arc->link.radius;
    if (r <= 0) {
        // No circle to follow: the square of the band's first half width
        // about the end, as the four points of one step.
        const int32_t x = atStart ? sx : ex, y = atStart ? sy : ey;
        points[0] = {x - 10, y - 10};
        points[1] = {x - 10, y + 10};
        points[2] = {x + 10, y + 10};
        points[3] = {x + 10, y - 10};
        *count = 4;
        return 4;
    }
    // Sines stand in for small angles; beyond 0.42 rad the difference matters.
    double s = 10.0 / r;
    if (s > 0.42)
        s = std::sin(s);
    s = std::min(s, 1.0);
    const double c = std::sqrt(1.0 - s * s);
    // Into the arc is towards decreasing image angle at the start, so each
    // step outwards turns the other way.
    const double back = atStart ? -1.0 : 1.0;
    double dx = (atStart ? sx : ex) - cx, dy = (atStart ? sy : ey) - cy;
    {
        // Turns the radius vector 10 pixels back along the arc, so the band starts inside it.
        const double bs = back * s;
        const double nx = dx * c - dy * bs, ny = dx * bs + dy * c;
        dx = nx;
        dy = ny;
    }
    const double h = (length - 10) / r;
    // The factor is 12 / pi, so k counts the whole 15-degree steps in h, held to 1 .. 12; twelve
    // steps give the 26 points callers make room for.
    const int k = static_cast<int>(std::clamp(std::floor(h * 3.819718634205488), 1.0, 12.0));
    double t = h / k;
    if (h > 0.42)
        t = std::sin(t);
    t = std::clamp(t, -1.0, 1.0);
    const double tc = std::sqrt(1.0 - t * t), ts = -back * t;
    double w = std::min(r, 10.0);
    const auto rounded = [](double v) { return static_cast<int32_t>(std::round(v)); };
    // Start windows run out along the inner side, end windows along the
    // outer one, and both come back along the other.
    const double first = atStart ? -1.0 : 1.0;
    // Fills both sides in one pass, one from the front and one from the back, so the points form a
    // closed outline. With k = 2, indices 0, 1, 2 pair with 5, 4, 3 at half widths 10, 20 and 30,
    // capped at the radius.
    for (int i = 0; i <= k; ++i) {
        const double f = w / r;
        points[i] = {rounded(cx + dx + first * f * dx), rounded(cy + dy + first * f * dy)};
        points[2 * k + 1 - i] = {rounded(cx + dx - first * f * dx),
                                 rounded(cy + dy - first * f * dy)};
        const double nx = dx * tc - dy * ts, ny = dx * ts + dy * tc;
        dx = nx;
        dy = ny;
        w = std::min(w + 20.0 / k, r);
    }
    *count = 2 * k + 2;
    return 2 * k + 2;
}
