/*
 * Finds small objects that together form a broken line and retypes them. A pass lays a grid of
 * long thin cells over the page, adds up how far thin objects cover each cell, and weakens cells
 * whose neighbours across the line are covered too. Cells still above the threshold are queried
 * for their objects, and those near a common axis become SC_TYPE_BROKEN_LINE. The table is
 * file-wide state, so passes cannot overlap, and marking must use the cell sizes the table was
 * built with.
 */
#include "cleantool/sc_broken.h"

#include "cleantool/sc_noise.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kRemembered = 500;
constexpr int32_t kAnyType = 0xFF;

// The feature table of the running pass.
int16_t* gTable = nullptr;
int32_t gColumns = 0, gRows = 0;

int16_t& cell(int32_t column, int32_t row)
{
    return gTable[size_t(row) * size_t(gColumns) + size_t(column)];
}

void addCoverage(int32_t column, int32_t row, int32_t amount)
{
    if (column < 0 || row < 0 || column >= gColumns || row >= gRows)
        return;
    int16_t& c = cell(column, row);
    // Saturates, since a crowded cell would otherwise wrap to a negative coverage and fall below
    // the threshold.
    c = int16_t(std::clamp<int32_t>(c + amount, INT16_MIN, INT16_MAX));
}

bool allocTable(const scPageLayout* l, int32_t xsize, int32_t ysize)
{
    // Freed first, so that after any failure below the table is null and both counts are 0, and
    // loops over the cells do nothing.
    scFreeFeatureTable();
    if (xsize < 1 || ysize < 1)
        return false;
    // The extra cell takes the remainder: 1000 columns in cells of 320 give 4, and pixel 999 falls
    // in cell 3.
    gColumns = l->columns / xsize + 1;
    gRows = l->rows / ysize + 1;
    gTable =
        static_cast<int16_t*>(ToolboxCalloc(uint64_t(gColumns) * uint64_t(gRows), sizeof(int16_t)));
    if (!gTable)
        gColumns = gRows = 0;
    return gTable != nullptr;
}

// Coverage of [a1, a2] (inclusive) over cells of `size` along one axis:
// the first cell up to its end, whole cells between, the last from its
// start.
template <typename Add>
void spread(int32_t a1, int32_t a2, int32_t size, int32_t extent, Add add)
{
    const int32_t first = a1 / size, last = a2 / size;
    // Within a single cell the caller's own extent is added, not one computed from the ends.
    if (first == last) {
        add(first, extent);
        return;
    }
    add(first, size * (first + 1) - a1);
    for (int32_t k = first + 1; k < last; ++k)
        add(k, size);
    add(last, a2 - size * last);
}

// v[k] - (v[k-3] + v[k-2] + v[k+2] + v[k+3]) / 4, at least 0, for k from 3 to
// n - 4; all from the old values.
template <typename At>
void filterLine(int32_t n, At at)
{
    if (n < 7)
        return;
    // The copy is needed because cells k-3 and k-2 are already overwritten when k is reached.
    std::vector<int16_t> old(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        old[size_t(k)] = at(k);
    // An even texture cancels itself (all 40 gives 40 - 40 = 0), while a lone 90 between empty
    // cells stays 90. The cells next to k are left out of the mean, so a line straddling two cells
    // does not weaken itself. The three cells at either end keep their raw values.
    for (int32_t k = 3; k <= n - 4; ++k) {
        const int32_t mean =
            (old[size_t(k - 3)] + old[size_t(k - 2)] + old[size_t(k + 2)] + old[size_t(k + 3)]) / 4;
        at(k) = int16_t(std::max(old[size_t(k)] - mean, 0));
    }
}

// The marking of one cell; `vertical` exchanges the roles of x and y.
int markCell(scPageLayout* l, bool vertical, int32_t i, int32_t j, int32_t xsize, int32_t ysize,
             int32_t ext, double varthresh, int32_t linetol, int32_t minmeanmass)
{
    // Along: the line's direction; across: the cell's thin side.
    const int32_t alongSize = vertical ? ysize : xsize;
    const int32_t acrossSize = vertical ? xsize : ysize;
    const int32_t alongPage = vertical ? l->rows : l->columns;
    const int32_t along0 = (vertical ? j : i) * alongSize;
    const int32_t across0 = (vertical ? i : j) * acrossSize;
    const int32_t w1 = std::max(0, along0 - ext);
    const int32_t w2 = std::min(alongPage - 1, along0 + ext + alongSize);
    const int32_t c1 = across0, c2 = across0 + acrossSize + 3;
    scResultList* list = get_result_list(l);
    if (!list)
        return 0;
    const int ok = vertical
                       ? query_object_grid(&l->grid, c1, w1, c2, w2, acrossSize, list, 0, kAnyType)
                       : query_object_grid(&l->grid, w1, c1, w2, c2, acrossSize, list, 0, kAnyType);
    if (!ok) {
        release_result_list(list);
        return 0;
    }
    // Candidates past this limit still count in the statistics below but are not retyped.
    scObject* remembered[kRemembered];
    int32_t candidates = 0, count = 0;
    int64_t massSum = 0;
    double sw = 0, swc = 0, swc2 = 0;
    for (int32_t k = 0; k < list->count; ++k) {
        scObject* o = list->objects[k];
        const int32_t a1 = vertical ? o->ymin : o->xmin, a2 = vertical ? o->ymax : o->xmax;
        const int32_t b1 = vertical ? o->xmin : o->ymin, b2 = vertical ? o->xmax : o->ymax;
        const int32_t thickness = vertical ? o->width : o->height;
        // Keeps objects that are thin, close to the cell and wholly inside the window along the
        // line. With a thin side of 8, thickness may reach 12 and the object may stick out by 8 on
        // either side.
        if (thickness > 3 * acrossSize / 2 || b1 < across0 - acrossSize ||
            b2 > across0 + 2 * acrossSize || a1 < w1 || a2 > w2)
            continue;
        ++count;
        massSum += o->mass;
        // Objects of other types add to the count and mass above, but neither shift the axis nor
        // get retyped. That includes those an earlier cell has just marked.
        if (o->type != 0 && o->type != SC_TYPE_SPECKLE)
            continue;
        if (candidates < kRemembered)
            remembered[candidates++] = o;
        // Tiny specks would only blur the axis; they can still be marked below.
        if (o->mass > 7) {
            const double w = o->mass, c = (b1 + b2) / 2 - across0;
            sw += w;
            swc += w * c;
            swc2 += w * c * c;
        }
    }
    release_result_list(list);
    // Mass-weighted mean and variance of the centre offsets from the cell's edge. Two equal masses
    // at offsets 0 and 8 give mean 4 and variance 16; at 2 and 8, mean 5 and variance 9. With no
    // weight both are 0, and only the mean mass decides.
    const double mean = sw > 0 ? swc / sw : 0.0;
    const double variance = sw > 0 ? swc2 / sw - mean * mean : 0.0;
    const int64_t meanMass = count > 0 ? massSum / count : 0;
    // A scattered or too light cell is a normal outcome, hence 1; 0 is kept for a failed list or
    // query and stops the caller's scan.
    if (variance > varthresh || meanMass < minmeanmass)
        return 1;
    const int32_t M = int32_t(std::lround(mean)); // half away from zero
    for (int32_t k = 0; k < candidates; ++k) {
        scObject* o = remembered[k];
        const int32_t b1 = (vertical ? o->xmin : o->ymin) - across0;
        const int32_t b2 = (vertical ? o->xmax : o->ymax) - across0;
        if (o->width < 3 || o->height < 3)
            continue;
        // The object's span must touch the band around the axis: with M = 4 and a tolerance of 2,
        // a span of 5 to 9 passes and 7 to 10 does not. Tolerance 0 turns the test off.
        if (linetol != 0 && !(b1 <= M + linetol && b2 >= M - linetol))
            continue;
        o->type = SC_TYPE_BROKEN_LINE;
    }
    return 1;
}

int32_t scaled(int32_t value, int32_t dpi)
{
    // Truncates: 320 at 400 dpi becomes 426, and 2 becomes 0 below 150 dpi.
    return value * dpi / 300;
}

} // namespace

const int16_t* scFeatureTable(int32_t* columns, int32_t* rows)
{
    *columns = gColumns;
    *rows = gRows;
    // The table stays owned here; the pointer is dead after the next build or free.
    return gTable;
}

void scFreeFeatureTable()
{
    ToolboxFree(gTable);
    gTable = nullptr;
    gColumns = gRows = 0;
}

scBrokenParams scBrokenParamsFor(int32_t dpi, bool horizontal)
{
    scBrokenParams p{horizontal ? 320 : 8, horizontal ? 8 : 320, 80, 3, 0, 32, 12.2, 2, 2};
    // Below 100 dpi the 300 dpi values are used unscaled.
    if (dpi < 100)
        return p;
    p.xsize = scaled(p.xsize, dpi);
    p.ysize = scaled(p.ysize, dpi);
    p.ext = scaled(p.ext, dpi);
    p.minsize = scaled(p.minsize, dpi);
    p.linetol = scaled(p.linetol, dpi);
    // Variance and mass grow with the square of the resolution, so the factor is applied twice.
    p.varthresh = dpi * (p.varthresh * dpi / 300) / 300;
    p.minmeanmass = dpi * (p.minmeanmass * dpi / 300) / 300;
    return p;
}

void make_ftab_h(scPageLayout* l, int32_t xsize, int32_t ysize, int32_t, int32_t minsize,
                 int32_t countsave)
{
    if (!allocTable(l, xsize, ysize))
        return;
    for (int32_t k = 0; k < l->objectCount; ++k) {
        const scObject* o = l->objectArray[k];
        if (!countsave && o->type != 0)
            continue;
        if (o->height > ysize)
            continue;
        if (l->smallFloor && o->width < minsize && o->height < minsize)
            continue;
        // The height limit above lets the whole object be booked in the row of its top edge.
        const int32_t row = o->ymin / ysize;
        spread(o->xmin, o->xmax, xsize, o->width,
               [&](int32_t column, int32_t amount) { addCoverage(column, row, amount); });
    }
    // Filtered down each column, across the line's direction, so stacked rows of text weaken each
    // other.
    for (int32_t c = 0; c < gColumns; ++c)
        filterLine(gRows, [&](int32_t r) -> int16_t& { return cell(c, r); });
}

void make_ftab_v(scPageLayout* l, int32_t xsize, int32_t ysize, int32_t, int32_t minsize,
                 int32_t countsave)
{
    if (!allocTable(l, xsize, ysize))
        return;
    for (int32_t k = 0; k < l->objectCount; ++k) {
        const scObject* o = l->objectArray[k];
        if (!countsave && o->type != 0)
            continue;
        if (o->width > xsize || o->height < minsize)
            continue;
        if (l->smallFloor && o->width < minsize)
            continue;
        // Booked by its left edge; the filter below then runs along each row, again across the
        // line.
        const int32_t column = o->xmin / xsize;
        spread(o->ymin, o->ymax, ysize, o->height,
               [&](int32_t row, int32_t amount) { addCoverage(column, row, amount); });
    }
    for (int32_t r = 0; r < gRows; ++r)
        filterLine(gColumns, [&](int32_t c) -> int16_t& { return cell(c, r); });
}

int save_ftab_h(scPageLayout* l, int32_t xsize, int32_t ysize, int32_t xext, int32_t lthresh,
                double varthresh, int32_t linetol, int32_t minmeanmass)
{
    for (int32_t i = 0; i < gColumns; ++i)
        for (int32_t j = 0; j < gRows; ++j)
            if (cell(i, j) > lthresh &&
                !markCell(l, false, i, j, xsize, ysize, xext, varthresh, linetol, minmeanmass))
                return 0;
    return 1;
}

int save_ftab_v(scPageLayout* l, int32_t xsize, int32_t ysize, int32_t yext, int32_t lthresh,
                double varthresh, int32_t linetol, int32_t minmeanmass)
{
    for (int32_t i = 0; i < gColumns; ++i)
        for (int32_t j = 0; j < gRows; ++j)
            if (cell(i, j) > lthresh &&
                !markCell(l, true, i, j, xsize, ysize, yext, varthresh, linetol, minmeanmass))
                return 0;
    return 1;
}

int broken_line_pass_h(scPageLayout* l)
{
    const scBrokenParams p = scBrokenParamsFor(l->dpi, true);
    make_ftab_h(l, p.xsize, p.ysize, p.ext, p.minsize, p.countsave);
    // A failed scan is ignored: objects marked before it keep their new type, and the pass still
    // returns 1.
    if (gTable)
        (void)save_ftab_h(l, p.xsize, p.ysize, p.ext, p.lthresh, p.varthresh, p.linetol,
                          p.minmeanmass);
    scFreeFeatureTable();
    return 1;
}

int broken_line_pass_v(scPageLayout* l)
{
    const scBrokenParams p = scBrokenParamsFor(l->dpi, false);
    make_ftab_v(l, p.xsize, p.ysize, p.ext, p.minsize, p.countsave);
    if (gTable)
        (void)save_ftab_v(l, p.xsize, p.ysize, p.ext, p.lthresh, p.varthresh, p.linetol,
                          p.minmeanmass);
    scFreeFeatureTable();
    return 1;
}
