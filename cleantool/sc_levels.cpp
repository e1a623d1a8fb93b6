/*
 * Builds a chain of reduced copies of a page, each with the objects grabbed from it, and offers
 * the measurements made on them. scBuildLevels makes the finest level around the caller's page and
 * scMakeLevel inserts a coarser one in level order, with boxes in page pixels so that size tests
 * apply to it unchanged. Every level keeps its objects in a fixed array and threads them on lists;
 * binning moves them from the level's list to grid cells or the large list, and scRelinkLevel
 * restores the list from the array. The histogram helpers work as a pair: one leaves only peaks,
 * the other takes them out one by one.
 */
#include "cleantool/sc_levels.h"

#include "raster/draw/rectangle_fill.h"
#include "raster/picture/rast_transform.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t scPageDpi(const TPicture* picture)
{
    const double dpi = picture ? double(picture->columnDPI) : 0.0;
    // The negated test also sends a NaN to the nominal value, which a plain dpi < 1.0 would let
    // through to the integer conversion.
    if (!(dpi >= 1.0))
        return SC_NOMINAL_DPI;
    return dpi >= 65535.0 ? 65535 : int32_t(dpi);
}

// prevLink holds the address of the pointer that leads to the object, either the list head or the
// predecessor's next. An object can so be unlinked without knowing its list, but the head must
// stay at its address while objects hang on it.
void scPushObject(scObject** head, scObject* o)
{
    o->next = *head;
    if (o->next)
        o->next->prevLink = &o->next;
    o->prevLink = head;
    *head = o;
}

// The object must be on a list, as prevLink is followed untested; objects that scBinObjects left
// out have it null.
void scUnlinkObject(scObject* o)
{
    *o->prevLink = o->next;
    if (o->next)
        o->next->prevLink = o->prevLink;
    o->next = nullptr;
    o->prevLink = nullptr;
}

namespace {

scObjectLevel* headOf(scObjectLevel* chain)
{
    while (chain && chain->prev)
        chain = chain->prev;
    return chain;
}

// Also used on a half-built level, whose picture, objects or array may still be null. Level 0 only
// borrows the page, so its picture is left to the caller.
void freeLevel(scObjectLevel* l)
{
    if (l->level != 0 && l->picture)
        FreeTPicture(l->picture);
    scFreeObjectSet(l->objects);
    ToolboxFree(l->array);
    ToolboxFree(l);
}

// The objects of `picture` as the level's set, list and array; the boxes
// scaled by 2^level along the reduced axes.
bool grabLevel(scObjectLevel* l)
{
    l->objects = scGrabPicture(l->picture);
    if (!l->objects)
        return false;
    l->count = l->objects->count;
    // At least one entry is requested, so an empty page does not become a zero-sized allocation
    // whose null would read as failure.
    l->array =
        static_cast<scObject**>(ToolboxCalloc(uint64_t(std::max(l->count, 1)), sizeof(scObject*)));
    if (!l->array)
        return false;
    const int32_t s = int32_t(1) << l->level;
    const bool scaleX = l->kind != 2, scaleY = l->kind != 1;
    int32_t i = 0;
    for (scObject* o = l->objects->objects; o; o = o->next) {
        l->array[i++] = o;
        if (l->level == 0)
            continue;
        // Boxes are inclusive, so the right edge is the last page column of its reduced pixel: at
        // level 2, reduced column 3 becomes columns 12 to 15.
        if (scaleX) {
            o->xmin *= s;
            o->xmax = (o->xmax + 1) * s - 1;
        }
        if (scaleY) {
            o->ymin *= s;
            o->ymax = (o->ymax + 1) * s - 1;
        }
        // At level 2 a mass of 10 becomes 160. Level 16 shifts by 32 bits, hence the 64-bit
        // product and the cap.
        o->mass = int32_t(std::min<int64_t>(int64_t(o->mass) << (2 * l->level), INT32_MAX));
        o->width = o->xmax - o->xmin + 1;
        o->height = o->ymax - o->ymin + 1;
    }
    // Relinking overwrites the next pointers the loop above walks, so it has to come after the
    // array is filled.
    scRelinkLevel(l);
    return true;
}

// Level 2 is made from the boxes of the text-size objects of the finer
// level rather than from their pixels: letters become solid blocks, so
// that a row of them reduces to one object per word. `reduced` paints them
// straight into the page reduced by 4 as the scaler reduces: target pixel
// (X, Y) is black when any of columns 4X .. 4X + 3 in rows 4Y .. 4Y + 4 is
// (a row of overlap), so a box of columns x0 .. x1 and rows y0 .. y1
// covers columns x0 / 4 .. x1 / 4 and rows (y0 + 3) / 4 - 1 .. y1 / 4. The
// page is then never painted at full size.
TPicture* boxPicture(const scObjectLevel* finer, const TPicture* page, bool reduced)
{
    TPicture* p = reduced ? AllocTPicture(page->rows / 4 + 1, page->columns / 4 + 1)
                          : AllocSameTPicture(page);
    if (!p)
        return nullptr;
    p->columnDPI = page->columnDPI;
    p->rowDPI = page->rowDPI;
    const int32_t half = int32_t(double(scPageDpi(page)) * 0.5);
    for (int32_t i = 0; i < finer->count; ++i) {
        const scObject* o = finer->array[i];
        if (o->type != 0)
            continue;
        // One side in range is enough: at 300 dpi, with half = 150, a dash 40 wide and 3 high is
        // painted through its width. Specks with both sides below 10 are dropped.
        const bool h = o->height > 9 && o->height<half, w = o->width> 9 && o->width < half;
        if (!h && !w)
            continue;
        int32_t x0 = std::max(o->xmin, 0);
        int32_t x1 = std::min<int32_t>(o->xmax, int32_t(page->columns) - 1);
        int32_t y0 = std::max(o->ymin, 0);
        int32_t y1 = std::min<int32_t>(o->ymax, int32_t(page->rows) - 1);
        if (x0 > x1 || y0 > y1)
            continue;
        if (reduced) {
            x0 /= 4;
            x1 /= 4;
            // Row 4 is the overlap row of target row 0, so y0 = 4 gives 0 while y0 = 5 gives 1.
            // For y0 = 0 the formula gives -1, hence the clamp.
            y0 = std::max((y0 + 3) / 4 - 1, 0);
            y1 /= 4;
        }
        // A box at once: its inner tiles become uniform black.
        if (!FillRectangleTPicture(p, uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1), 1)) {
            FreeTPicture(p);
            return nullptr;
        }
    }
    return p;
}

} // namespace

// With level 0 in the chain this ends at the coarsest level not above the wanted one: asked for 1
// in a chain of 0 and 2, it steps to 2 and back to 0. A caller that needs the exact level must
// check the result.
scObjectLevel* scFindLevel(scObjectLevel* chain, int32_t level)
{
    scObjectLevel* l = chain;
    if (!l)
        return nullptr;
    while (l->level < level && l->next)
        l = l->next;
    while (l->level > level && l->prev)
        l = l->prev;
    return l;
}

scObjectLevel* scMakeLevel(scObjectLevel* chain, int32_t level, int32_t kind)
{
    scObjectLevel* c = headOf(chain);
    if (!c || level < 0 || level > 16)
        return nullptr;
    // Stops at the coarsest level not above the wanted one, which is both the source of the
    // reduction and the place to insert after.
    while (c->next && c->next->level <= level)
        c = c->next;
    if (c->level == level)
        return c;
    const TPicture* page = headOf(chain)->picture;
    // The factor is relative to the source level: from level 1 to level 3 it is 0.25.
    const double f = std::ldexp(1.0, -(level - c->level));
    const double fx = kind == 2 ? 1.0 : f, fy = kind == 1 ? 1.0 : f;

    auto* l = static_cast<scObjectLevel*>(ToolboxCalloc(1, sizeof(scObjectLevel)));
    if (!l)
        return nullptr;
    l->level = level;
    l->kind = kind;
    if (level == 2 && c->level == 0 && kind == 0 && page->columns >= 8 && page->rows >= 4) {
        // The scaler's rule holds from 8 columns on (checked against it).
        l->picture = boxPicture(c, page, true);
    } else if (level == 2 && c->level == 0) {
        TPicture* boxes = boxPicture(c, page, false);
        if (!boxes) {
            ToolboxFree(l);
            return nullptr;
        }
        // The reduction consumes the box picture when it succeeds.
        l->picture = rastScaleImage(boxes, fy, fx, 0);
        if (!l->picture)
            FreeTPicture(boxes);
    } else {
        // The source still belongs to its own level, so this call passes 1 where the one above,
        // whose source is consumed, passes 0.
        l->picture = rastScaleImage(c->picture, fy, fx, 1);
    }
    // The new level is linked only after everything succeeded, so a failure leaves the chain as it
    // was.
    if (!l->picture || !grabLevel(l)) {
        freeLevel(l);
        return nullptr;
    }
    l->next = c->next;
    if (l->next)
        l->next->prev = l;
    l->prev = c;
    c->next = l;
    return l;
}

// Returns level 0, even when a coarser level was made, or null with everything built so far
// released. The page stays the caller's in each case.
scObjectLevel* scBuildLevels(TPicture* picture, int32_t level, int32_t kind)
{
    if (!picture)
        return nullptr;
    auto* l0 = static_cast<scObjectLevel*>(ToolboxCalloc(1, sizeof(scObjectLevel)));
    if (!l0)
        return nullptr;
    l0->picture = picture;
    l0->chosenLevel = 1;
    if (!grabLevel(l0)) {
        freeLevel(l0);
        return nullptr;
    }
    if (level > 0 && !scMakeLevel(l0, level, kind)) {
        scFreeLevels(l0);
        return nullptr;
    }
    return l0;
}

void scFreeLevels(scObjectLevel* chain)
{
    for (scObjectLevel* l = headOf(chain); l;) {
        scObjectLevel* next = l->next;
        freeLevel(l);
        l = next;
    }
}

// Pushing at the head from the last entry back gives the list in array order. Objects that binning
// left out return too, and since next is rewritten, a grid filled earlier must no longer be
// walked.
void scRelinkLevel(scObjectLevel* l)
{
    l->list = nullptr;
    l->large = nullptr;
    for (int32_t i = l->count; i-- > 0;)
        scPushObject(&l->list, l->array[i]);
}

// The results are stored in the record passed in, not in the chain's head. At 300 dpi, e = 15, f =
// 30 and g = 150 pixels.
int32_t scClassifyPage(scObjectLevel* chain, int32_t level)
{
    chain->chosenLevel = 1;
    chain->tall = 0;
    const scObjectLevel* l = scFindLevel(chain, level);
    const int32_t dpi = scPageDpi(headOf(chain)->picture);
    const int32_t e = int32_t(dpi / 20), f = 2 * e, g = dpi / 2;
    int64_t large = 0, text = 0;
    int32_t wide = 0, tall = 0, square = 0;
    for (int32_t i = 0; i < l->count; ++i) {
        const scObject* o = l->array[i];
        if (o->type != 0 && o->type != 0x10)
            continue;
        const int32_t w = o->width, h = o->height;
        if (w >= g || h >= g) {
            const int32_t lo = std::max(std::min(w, h), 1);
            // Only thin or sparse large objects count: a 200 x 20 rule has ratio 10 and does, a
            // solid 200 x 200 block adds to neither sum.
            if (std::max(w, h) / lo > 8 || int64_t(o->mass) < int64_t(w) * h / 2)
                large += o->mass;
        } else if (w >= e && h >= e) {
            text += o->mass;
            // With e = 15, a 60 x 20 object is wide (35 < 60), a 20 x 60 one tall and a 40 x 30
            // one square. One of 20 x 20 adds its mass but no shape, both sides being under f.
            if (e + h < w)
                ++wide;
            else if (e + w < h)
                ++tall;
            else if (!(w < f && h < f))
                ++square;
        }
    }
    chain->graphics = text / 2 < large ? 1 : 0;
    if (level == 2) {
        // Squares must outnumber both other shapes; a tie or an empty page keeps level 1.
        if (tall < square && wide < square)
            chain->chosenLevel = 2;
        chain->tall = wide < tall ? 1 : 0;
    }
    return chain->chosenLevel;
}

// On success the level's list is empty and each object sits in one cell, on the large list or on
// none. If the cells cannot be allocated, the list is untouched.
int scBinObjects(scObjectLevel* l, int32_t transposed, int32_t minHeight, int32_t maxSize,
                 scObjectGrid* grid)
{
    const TPicture* page = headOf(l)->picture;
    const int32_t cell = std::max(scPageDpi(page) / 5, 1);
    int64_t width = page->columns, height = page->rows;
    if (transposed)
        std::swap(width, height);
    *grid = scObjectGrid{};
    grid->cellWidth = grid->cellHeight = cell;
    // Rounded up so that a partial cell covers the page's edge: 2550 columns in cells of 60 give
    // 43.
    grid->across = int32_t((width + cell - 1) / cell);
    grid->down = int32_t((height + cell - 1) / cell);
    grid->total = grid->across * grid->down;
    grid->cells =
        static_cast<scGridCell*>(ToolboxCalloc(uint64_t(grid->total), sizeof(scGridCell)));
    if (!grid->cells) {
        *grid = scObjectGrid{};
        return 0;
    }
    scObject* o = l->list;
    l->list = nullptr;
    l->large = nullptr;
    while (o) {
        // Read first, because pushing the object elsewhere overwrites its next.
        scObject* next = o->next;
        if (o->height < minHeight) {
            o->next = nullptr;
            o->prevLink = nullptr;
        } else if (o->height < maxSize && o->width < maxSize) {
            // Cells lie row by row: with cells of 60, a corner at x = 130, y = 70 goes to column 2
            // of row 1. Corners outside the grid go to the nearest edge cell.
            const int32_t cy = std::clamp(o->ymin / cell, 0, grid->down - 1);
            const int32_t cx = std::clamp(o->xmin / cell, 0, grid->across - 1);
            scPushObject(&grid->cells[cy * grid->across + cx].head, o);
        } else {
            scPushObject(&l->large, o);
        }
        o = next;
    }
    return 1;
}

// The objects live on in their level, but the first one of each cell still has its prevLink
// pointing into the freed cells. Relink the level before unlinking any of them.
void scFreeGrid(scObjectGrid* grid)
{
    ToolboxFree(grid->cells);
    *grid = scObjectGrid{};
}

// Both arrays hold n entries. Sums span 2r + 1 entries, and positions closer than r to either end
// get 0.
void scSmoothAndMarkPeaks(int32_t* hist, int32_t* work, int32_t n, int32_t r)
{
    for (int32_t k = 0; k < n; ++k) {
        int32_t sum = 0;
        if (k >= r && k <= n - 1 - r)
            for (int32_t j = k - r; j <= k + r; ++j)
                sum += hist[j];
        work[k] = sum;
    }
    std::memset(hist, 0, size_t(n) * sizeof(int32_t));
    int32_t previous = -1, length = 0;
    bool rising = false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = work[i];
        if (v > previous) {
            rising = true;
            length = 1;
        } else if (v == previous) {
            // A plateau reached on the way down is counted too but never marked, as rising is
            // false there.
            ++length;
        } else if (rising) {
            // The plateau's middle, the later one for an even length.
            hist[i - (length + 1) / 2] = previous;
            rising = false;
        }
        previous = v;
    }
}

// On a tie the later index wins. Clearing the entry lets repeated calls walk down the peaks: 0 5 0
// 5 yields index 3, then 1, then value 0, which tells that nothing is left.
int32_t scTakeMaximum(int32_t* array, int32_t n, int32_t, int32_t* value)
{
    int32_t best = 0;
    for (int32_t i = 1; i < n; ++i)
        if (array[i] >= array[best])
            best = i;
    *value = n > 0 ? array[best] : 0;
    if (n > 0)
        array[best] = 0;
    return *value == 0 ? 0 : best;
}
