/*
 * Finds the parts of a page crowded with tiny objects and retypes the speckle-like objects there.
 * It works on the layout's grid, which must be filled first; scCountTinyObjects then stores the
 * counts that flagNoisyGrids reads to flag cells, and scMarkSpeckles judges the objects of flagged
 * cells. Objects only change type and stay in their cells.
 */
#include "cleantool/sc_noise.h"

#include "raster/picture/toolbox_memory.h"

#include <algorithm>

namespace {

constexpr int32_t kSeedTiny = 30;
constexpr int32_t kGrowTiny = 15;

struct NoiseLimits {
    int32_t minSide;
    int32_t lightRatio, heavyRatio;
    int32_t pctShortMin;
    int32_t areaPerColumn;
    int32_t massLimit;
};

NoiseLimits limitsFor(int32_t dpi)
{
    NoiseLimits l =
        dpi < 300 ? NoiseLimits{10, 50, 66, 40, 33, 0} : NoiseLimits{15, 75, 100, 35, 50, 0};
    // Grows with the resolution: 40 at 200 dpi, 50 at 300, 80 at 600.
    l.massLimit = int32_t((double(dpi) - 100.0) / 10.0 + 30.0);
    return l;
}

bool isTiny(const scObject* o, int32_t size)
{
    return std::max(o->width, o->height) < size;
}

struct StackItem {
    StackItem* next;
    int32_t cell;
};

bool isSpeckle(const scObject* o, const NoiseLimits& l, bool pixelsDominate)
{
    // Heavier objects get the looser ratio: at 300 dpi a mass of 60 is held to 100, a mass of 40
    // to 75.
    const int32_t limit = o->mass > l.massLimit ? l.heavyRatio : l.lightRatio;
    if (o->mpRatio > limit)
        return false;
    // Among mostly single pixels, mass alone decides and the shape tests are skipped.
    if (pixelsDominate)
        return o->mass < 6;
    const int32_t shorter = std::min(o->width, o->height);
    const int32_t longer = std::max(o->width, o->height);
    // A ragged stroke: many short runs in few, short columns.
    const bool stroke =
        shorter >= l.minSide &&
        int64_t(o->width) * o->height / std::max<int32_t>(o->numcols, 1) < l.areaPerColumn &&
        o->pctShort >= l.pctShortMin;
    // Larger ratios have already left, so the stroke test decides only when the ratio equals the
    // limit.
    if (!(o->mpRatio < limit || stroke))
        return false;
    // Long shapes are kept: 3 x 11 passes (11 / 3 = 3), 3 x 12 does not. Testing for 2 or less
    // first also keeps a zero side out of the division.
    return shorter <= 2 || longer / shorter < 4;
}

} // namespace

int32_t scTinyObjectSize(int32_t dpi)
{
    return dpi < 360 ? 5 : dpi / 60;
}

void scCountTinyObjects(scPageLayout* layout)
{
    const int32_t size = scTinyObjectSize(layout->dpi);
    scObjectGrid& g = layout->grid;
    for (int32_t c = 0; c < g.total; ++c) {
        int32_t n = 0;
        for (const scObject* o = g.cells[c].head; o; o = o->next)
            n += isTiny(o, size) ? 1 : 0;
        g.cells[c].tiny = int16_t(std::min(n, 32767));
    }
}

// A flood fill over the eight neighbours: a cell with 30 tiny objects starts an area, and cells
// with at least 15 extend it. Returns the number of newly flagged cells. If an allocation fails,
// filling stops and the flags set so far stand.
int32_t flagNoisyGrids(scPageLayout* layout)
{
    scObjectGrid& g = layout->grid;
    BlockPool* pool = nullptr;
    StackItem* stack = nullptr;
    int32_t flagged = 0;
    bool failed = false;
    const auto push = [&](int32_t cell) {
        auto* item = static_cast<StackItem*>(BlockPoolAlloc(pool));
        if (!item) {
            failed = true;
            return;
        }
        *item = StackItem{stack, cell};
        stack = item;
    };
    for (int32_t seed = 0; seed < g.total && !failed; ++seed) {
        if (g.cells[seed].noisy || g.cells[seed].tiny < kSeedTiny)
            continue;
        if (!pool && !(pool = AllocBlockPool(sizeof(StackItem), "flagNoisyGrids")))
            break;
        push(seed);
        while (stack && !failed) {
            StackItem* top = stack;
            stack = top->next;
            // Copied out before the item goes back to the pool.
            const int32_t cell = top->cell;
            BlockPoolFree(pool, top);
            // Several neighbours may push the same cell before it is popped, so it is tested again
            // to count it once.
            if (g.cells[cell].noisy)
                continue;
            g.cells[cell].noisy = 1;
            ++flagged;
            const int32_t cy = cell / g.across, cx = cell % g.across;
            for (int32_t y = std::max(cy - 1, 0); y <= std::min(cy + 1, g.down - 1); ++y)
                for (int32_t x = std::max(cx - 1, 0); x <= std::min(cx + 1, g.across - 1); ++x) {
                    const scGridCell& n = g.cells[y * g.across + x];
                    if (!n.noisy && n.tiny >= kGrowTiny && !failed)
                        push(y * g.across + x);
                }
        }
    }
    FreeBlockPool(pool); // the stack's items with it
    return flagged;
}

void scMarkSpeckles(scPageLayout* layout, int32_t)
{
    if (flagNoisyGrids(layout) == 0)
        return;
    const NoiseLimits limits = limitsFor(layout->dpi);
    const int32_t size = scTinyObjectSize(layout->dpi);
    scObjectGrid& g = layout->grid;
    for (int32_t c = 0; c < g.total; ++c) {
        if (!g.cells[c].noisy)
            continue;
        int32_t pixels = 0, others = 0;
        for (const scObject* o = g.cells[c].head; o; o = o->next)
            if (isTiny(o, size)) {
                if (o->width == 1 && o->height == 1)
                    ++pixels;
                else
                    ++others;
            }
        // Needs the totals of the whole cell, hence two passes: 20 single pixels against 4 other
        // tiny objects just qualify.
        const bool pixelsDominate = pixels >= 5 * others;
        for (scObject* o = g.cells[c].head; o; o = o->next)
            if (o->type == 0 && isSpeckle(o, limits, pixelsDominate))
                o->type = SC_TYPE_SPECKLE;
    }
}
