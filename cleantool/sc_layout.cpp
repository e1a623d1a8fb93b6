/*
 * Groups a page's objects into rows, regions and columns, derives the margins from them and erases
 * what is left over as dirt. scAnalysePage sets the order: pictures and frames are claimed first,
 * rows are found and gathered into regions, the regions are cleaned and joined to columns, and
 * BorderObjects then judges what lies across or beyond the margins. The steps talk through the
 * type of the shared objects and through the lists and active area in the layout. The last step,
 * scTextStep or scFinalErase, reads those types to choose what to erase.
 */
#include "cleantool/sc_layout.h"

#include "cleantool/sc_broken.h"
#include "cleantool/sc_crease.h"
#include "cleantool/sc_noise.h"
#include "cleantool/sc_rowdots.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kTypeKept = 1; // text step: a member of a row
// Marks large hollow or elongated objects and rules close to the margins; being neither 0 nor a
// mark for removal, it carries them past scFinalErase.
constexpr uint8_t kTypeFrame = 0x10;

// The memory belongs to the layout's heap and is not freed here. It arrives zeroed and no
// constructor runs, so T must be a plain struct whose links and counts may start at zero.
template <typename T>
T* layoutCalloc(scPageLayout* l)
{
    return static_cast<T*>(heapAllocZeroed(l->heap, sizeof(T)));
}

// One side must reach L and the other half of it: with L = 225, a box of 225 by 112 passes and one
// of 1000 by 100 does not.
bool big(const scObject* o, int32_t L)
{
    return (o->height >= L && o->width >= L / 2) || (o->width >= L && o->height >= L / 2);
}

// Mostly inside the active area: no side sticks out by a quarter of the
// object's size.
bool mostlyInside(const scPageLayout* l, const scObject* o)
{
    // A width of 40 gives w4 = 10, so up to 9 pixels may stick out on a side. Below a width of 4
    // the quarter is 0, and the object must lie strictly within the edges.
    const int32_t w4 = o->width >> 2, h4 = o->height >> 2;
    return l->xmin - o->xmin < w4 && o->xmax - l->xmax < w4 && l->ymin - o->ymin < h4 &&
           o->ymax - l->ymax < h4;
}

// Objects of vertical rows may carry swapped coordinates. They must be turned back before they are
// compared with the margins or used to address the picture.
void toPage(scObject* o)
{
    if (o->transposed)
        scTransposeObject(o);
}

void rowToPage(scRow* r)
{
    if (!r->box.transposed)
        return;
    scTransposeObject(&r->box);
    for (scObject* m = r->members; m; m = m->next)
        toPage(m);
}

// Erases an object from the page: a line one pixel wide or high by its box,
// anything else by picking it from its seed.
void eraseObject(scPageLayout* l, scObject* o)
{
    toPage(o);
    if (o->width == 1 || o->height == 1) {
        for (int32_t y = std::max(o->ymin, 0); y <= std::min(o->ymax, l->rows - 1); ++y)
            (void)FillSpanTPicture(l->picture, uint32_t(y), uint32_t(std::max(o->xmin, 0)),
                                   uint32_t(std::min(o->xmax, l->columns - 1)), 0);
        return;
    }
    (void)scEraseObject(l->picture, nullptr, o); // a failed pick puts its pixels back
}

bool whollyInside(const scPageLayout* l, const scObject* o)
{
    return o->xmin >= l->xmin && o->xmax <= l->xmax && o->ymin >= l->ymin && o->ymax <= l->ymax;
}

bool whollyOutside(const scPageLayout* l, const scObject* o)
{
    return o->xmax < l->xmin || o->xmin > l->xmax || o->ymax < l->ymin || o->ymin > l->ymax;
}

void growBox(int32_t box[4], int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    box[0] = std::min(box[0], x1);
    box[1] = std::min(box[1], y1);
    box[2] = std::max(box[2], x2);
    box[3] = std::max(box[3], y2);
}

// Counts the pixels strictly between the edges, unlike the inclusive sizes of single objects:
// edges at 10 and 109 give a width of 98.
void setRegionSize(scRegion* r)
{
    r->width = r->xmax - r->xmin - 1;
    r->height = r->ymax - r->ymin - 1;
    r->area = r->width * r->height;
}

void setColumnSize(scColumn* c)
{
    c->width = c->xmax - c->xmin - 1;
    c->height = c->ymax - c->ymin - 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Pictures

void scFindPictures(scPageLayout* l)
{
    const int32_t L = l->threeQuarterInch;
    const double* b = l->contentBox;
    scObjectLevel* level = scFindLevel(l->levels, 1);
    bool levelZeroToo = true;
    // A solid object covering three quarters of the content box both ways would swallow everything
    // as one picture, so the search drops to the page's own objects. The separate pass over those
    // at the end is then not needed.
    if (level->level == 1)
        for (int32_t i = 0; i < level->count; ++i) {
            const scObject* o = level->array[i];
            if (o->type == 0 && o->height >= int32_t((b[3] - b[1]) * 0.75) &&
                o->width >= int32_t((b[2] - b[0]) * 0.75) &&
                int64_t(o->mass) > int64_t(o->width) * o->height / 2) {
                level = l->levels; // a page-filling picture: look at the page itself
                levelZeroToo = false;
                break;
            }
        }
    scObjectGrid& g = l->grid;
    for (int32_t i = 0; i < level->count; ++i) {
        scObject* o = level->array[i];
        if (o->type != 0 || !big(o, L) || !mostlyInside(l, o))
            continue;
        const int32_t mn = std::min(o->width, o->height), mx = std::max(o->width, o->height);
        // More than half full and less than 16 times as long as wide means a picture, and the
        // objects inside its box are claimed with it. A solid strip of 1920 by 120 just misses
        // this and becomes a frame.
        if (int64_t(o->mass) > int64_t(o->width) * o->height / 2 && mx < 16 * mn) {
            if (!g.cells)
                continue;
            const int32_t cy0 = std::max(0, o->ymin / g.cellHeight);
            const int32_t cy1 = std::min(o->ymax / g.cellHeight, g.down - 1);
            const int32_t cx0 = std::max(0, o->xmin / g.cellWidth);
            const int32_t cx1 = std::min(o->xmax / g.cellWidth, g.across - 1);
            for (int32_t cy = cy0; cy <= cy1; ++cy)
                for (int32_t cx = cx0; cx <= cx1; ++cx)
                    for (scObject* p = g.cells[cy * g.across + cx].head; p;) {
                        // Read before the object moves to the picture list, which changes its
                        // links.
                        scObject* next = p->next;
                        if (p->type == 0 && p->xmin >= o->xmin && p->xmax <= o->xmax &&
                            p->ymin >= o->ymin && p->ymax <= o->ymax) {
                            p->type = SC_TYPE_ROW;
                            scUnlinkObject(p);
                            scPushObject(&l->pictureObjects, p);
                        } else {
                            p->type = 0;
                        }
                        p = next;
                    }
        } else {
            o->type = kTypeFrame;
        }
    }
    // Large page objects not claimed by a picture above are marked as frames; the test for type 0
    // leaves the claimed ones alone.
    if (levelZeroToo)
        for (int32_t i = 0; i < l->objectCount; ++i) {
            scObject* o = l->objectArray[i];
            if (o->type == 0 && big(o, L) && mostlyInside(l, o))
                o->type = kTypeFrame;
        }
}

// ---------------------------------------------------------------------------
// Rows, regions and columns

void scOrderRows(scPageLayout* l)
{
    // Orders by repeated selection in two passes: first rows of direction 1 or with a single full
    // member, then the others. Within a pass the higher top comes first, then the smaller left
    // edge, which scBuildRegions relies on to stop early.
    std::vector<scRow*> left;
    for (scRow* r = l->rowList; r; r = r->next)
        left.push_back(r);
    std::vector<scRow*> ordered;
    for (int pass = 0; pass < 2; ++pass)
        for (;;) {
            scRow* best = nullptr;
            size_t at = 0;
            for (size_t i = 0; i < left.size(); ++i) {
                scRow* r = left[i];
                const bool across = r->direction == 1 || r->fullMembers == 1;
                if ((pass == 0) != across)
                    continue;
                if (!best || r->box.ymin < best->box.ymin ||
                    (r->box.ymin == best->box.ymin && r->box.xmin < best->box.xmin)) {
                    best = r;
                    at = i;
                }
            }
            if (!best)
                break;
            ordered.push_back(best);
            left.erase(left.begin() + long(at));
        }
    l->rowList = nullptr;
    scRow** link = &l->rowList;
    for (scRow* r : ordered) {
        // prevLink holds the address of the pointer leading to this row, be it the list head or
        // the previous row's next, so the head needs no special case.
        r->prevLink = link;
        *link = r;
        link = &r->next;
    }
    *link = nullptr;
}

int scRefineRegion(scPageLayout* l, scRegion* region)
{
    int32_t* hist = l->heightHistogram;
    std::memset(hist, 0, size_t(2 * l->dpi) * sizeof(int32_t));
    bool reset = false;
    for (scRow* r = region->members; r; r = r->next) {
        if (!adjust_row(l, r, 0))
            return 0;
        // The test keeps the index within the histogram, of which the first 2 * dpi entries were
        // cleared.
        if (r->box.height < l->dpi)
            ++hist[r->box.height];
        reset = reset || r->adjustKind == 4;
    }
    // Rows with adjustKind 4 get a second adjustment against a reference height. A lone row has no
    // neighbours to supply one and uses twice its own height; several rows use the strongest peak
    // of their heights.
    if (reset) {
        if (region->rowCount == 1) {
            scRow* r = region->members;
            if (r->fullMembers > 1 && !adjust_row(l, r, 2 * r->box.height))
                return 0;
        } else {
            scSmoothAndMarkPeaks(hist, l->smoothed, l->dpi, l->lineGap);
            int32_t v0 = 0, v1 = 0;
            const int32_t p0 = scTakeMaximum(hist, l->dpi, l->lineGap, &v0);
            (void)scTakeMaximum(hist, l->dpi, l->lineGap, &v1);
            // Rows are redone only when a second peak was found. With p0 = 40 and a lineGap of 3,
            // a row of kind 4 qualifies at a height below 37.
            if (v1 > 0)
                for (scRow* r = region->members; r; r = r->next)
                    if (r->adjustKind == 4 && r->box.height < p0 - l->lineGap &&
                        !adjust_row(l, r, p0))
                        return 0;
        }
    }
    // Adjusting may have changed the row boxes. Starting from the present region box means that it
    // can grow but not shrink.
    int32_t box[4] = {region->xmin, region->ymin, region->xmax, region->ymax};
    for (const scRow* r = region->members; r; r = r->next)
        growBox(box, r->box.xmin, r->box.ymin, r->box.xmax, r->box.ymax);
    region->xmin = box[0];
    region->ymin = box[1];
    region->xmax = box[2];
    region->ymax = box[3];
    setRegionSize(region);
    return 1;
}

int scBuildRegions(scPageLayout* l)
{
    if (!l->rowList)
        return 1;
    scOrderRows(l);
    std::vector<scRow*> left;
    for (scRow* r = l->rowList; r; r = r->next)
        left.push_back(r);
    l->rowList = nullptr;
    while (!left.empty()) {
        // Direction 1 is tried first, and a row with a single full member is accepted for it
        // whatever its own direction. A front row fitting neither direction ends the building.
        int32_t d = 1;
        while (d >= 0 && left.front()->direction != d && left.front()->fullMembers != 1)
            --d;
        if (d < 0)
            break;
        auto* region = layoutCalloc<scRegion>(l);
        if (!region)
            return 0;
        scRow* first = left.front();
        left.erase(left.begin());
        region->xmin = first->box.xmin;
        region->ymin = first->box.ymin;
        region->xmax = first->box.xmax;
        region->ymax = first->box.ymax;
        region->members = first;
        region->rowCount = 1;
        first->next = nullptr;
        const int32_t h = first->box.height;
        // The next row must start within one row height of the last one: a row 30 high with its
        // bottom at 200 allows starts up to 229. The limit moves on with each row added.
        int32_t limit = first->box.ymax + first->box.height;
        scRow* last = first;
        for (size_t i = 0; i < left.size();) {
            scRow* r = left[i];
            // The ordering by top edge makes it pointless to look further once a row of this
            // direction starts beyond the limit.
            if (r->direction != d || r->box.ymin >= limit)
                break;
            // Rows beside the region or of unlike height are passed over and stay available for
            // another region. With h = 30 and a lineGap of 3, heights from 12 to 63 are accepted.
            if (region->xmax <= r->box.xmin || r->box.xmax <= region->xmin ||
                r->box.height < h / 2 - l->lineGap || r->box.height > l->lineGap + 2 * h) {
                ++i;
                continue;
            }
            const int32_t overlap =
                std::min(r->box.xmax, last->box.xmax) - std::max(r->box.xmin, last->box.xmin);
            // A row sharing less than half of the narrower width with the last one ends the region
            // instead of being skipped.
            if (overlap < std::min(r->box.width, last->box.width) / 2)
                break;
            last->next = r;
            r->next = nullptr;
            last = r;
            ++region->rowCount;
            region->xmin = std::min(region->xmin, r->box.xmin);
            region->ymin = std::min(region->ymin, r->box.ymin);
            region->xmax = std::max(region->xmax, r->box.xmax);
            region->ymax = std::max(region->ymax, r->box.ymax);
            limit = r->box.ymax + r->box.height;
            left.erase(left.begin() + long(i));
        }
        setRegionSize(region);
        region->direction = d;
        region->transposed = d == 0 ? 1 : 0;
        region->next = l->regions;
        if (region->next)
            region->next->previous = region;
        l->regions = region;
        ++l->regionCount;
        if (!scRefineRegion(l, region))
            return 0;
    }
    return 1;
}

int scBuildColumns(scPageLayout* l)
{
    if (l->graphicsPage)
        return 1;
    std::vector<scRegion*> left;
    for (scRegion* r = l->regions; r; r = r->next)
        left.push_back(r);
    while (!left.empty()) {
        size_t at = 0;
        // The region with the most rows becomes the seed, the earliest one on a tie.
        for (size_t i = 1; i < left.size(); ++i)
            if (left[i]->rowCount > left[at]->rowCount)
                at = i;
        scRegion* seed = left[at];
        left.erase(left.begin() + long(at));
        auto* column = layoutCalloc<scColumn>(l);
        if (!column)
            return 0;
        column->xmin = seed->xmin;
        column->ymin = seed->ymin;
        column->xmax = seed->xmax;
        column->ymax = seed->ymax;
        column->width = seed->width;
        column->height = seed->height;
        column->transposed = seed->transposed;
        column->members = seed;
        column->regionCount = 1;
        // The links of the old region list are dropped, because the column chains its members
        // through the same fields.
        seed->next = seed->previous = nullptr;
        // The seed's average row height is the tolerance for side edges: 10 rows in a height of
        // 300 give 30 pixels. The window and w0 stay those of the seed, so a growing column cannot
        // drift sideways.
        const int32_t f = seed->rowCount > 0 ? seed->height / seed->rowCount : 0;
        const int32_t wx1 = seed->xmin - f, wx2 = seed->xmax + f, w0 = column->width;
        scRegion* tail = seed;
        for (;;) {
            scRegion *above = nullptr, *below = nullptr;
            // Finds the nearest fitting neighbour on each side. Regions of a single row or of the
            // other orientation never join, though they can become columns themselves.
            for (scRegion* r : left) {
                if (r->transposed != column->transposed || r->rowCount <= 1 ||
                    std::abs(r->width - column->width) >= w0 / 4 || r->xmin < wx1 ||
                    r->xmin > wx2 || r->xmax < wx1 || r->xmax > wx2)
                    continue;
                if (r->ymax < column->ymin && (!above || r->ymax > above->ymax))
                    above = r;
                if (r->ymin > column->ymax && (!below || r->ymin < below->ymin))
                    below = r;
            }
            bool joined = false;
            const int32_t height = column->height;
            // One region cannot be both above and below, so removing the first leaves the second
            // in place. Both distances are measured against the height from before the round, so
            // the first join does not extend the reach of the second.
            for (scRegion* r : {above, below}) {
                if (!r)
                    continue;
                const bool top = r == above;
                if (top ? column->ymin - r->ymax >= height : r->ymin - column->ymax >= height)
                    continue;
                left.erase(std::find(left.begin(), left.end(), r));
                if (top) {
                    r->next = column->members;
                    r->previous = nullptr;
                    column->members->previous = r;
                    column->members = r;
                } else {
                    tail->next = r;
                    r->previous = tail;
                    r->next = nullptr;
                    tail = r;
                }
                ++column->regionCount;
                column->xmin = std::min(column->xmin, r->xmin);
                column->ymin = std::min(column->ymin, r->ymin);
                column->xmax = std::max(column->xmax, r->xmax);
                column->ymax = std::max(column->ymax, r->ymax);
                setColumnSize(column);
                joined = true;
            }
            // Each further round has taken at least one region out of left, so the loop ends.
            if (!joined)
                break;
        }
        column->next = l->columnList;
        if (column->next)
            column->next->previous = column;
        l->columnList = column;
        ++l->columnCount;
    }
    l->regions = nullptr; // every region belongs to a column now
    return 1;
}

int scFindMargins(scPageLayout* l)
{
    const int32_t shorter = std::min(l->columns, l->rows), longer = std::max(l->columns, l->rows);
    if (l->graphicsPage || shorter < 7 * l->dpi || longer < 9 * l->dpi)
        return 1;
    // Areas of direction 1 count as positive and the others as negative, so s < 0 means that
    // vertical text prevails.
    int64_t s = 0;
    for (const scColumn* c = l->columnList; c; c = c->next)
        for (const scRegion* r = c->members; r; r = r->next)
            s += r->direction == 1 ? r->area : -int64_t(r->area);
    const int32_t m = shorter / 5;
    int32_t box[4] = {INT32_MAX, INT32_MAX, 0, 0};
    bool any = false;
    for (const scColumn* c = l->columnList; c; c = c->next) {
        int32_t x1 = c->xmin, y1 = c->ymin, x2 = c->xmax, y2 = c->ymax, width = c->width;
        // Transposed columns hold swapped coordinates, while the margins are in the page frame;
        // their page width is therefore the height field.
        if (c->transposed) {
            std::swap(x1, y1);
            std::swap(x2, y2);
            width = c->height;
        }
        // Vertical columns count on a mainly vertical page, and any column counts if it is a fifth
        // of the shorter side wide. A narrower one must show a horizontal row with at least three
        // solid members of character size.
        bool counts = (c->transposed && s < 0) || width >= m;
        for (const scRegion* r = c->members; r && !counts; r = r->next)
            for (const scRow* row = r->members; row && !counts; row = row->next) {
                if (row->direction != 1 || row->fullMembers <= 3)
                    continue;
                int32_t solid = 0;
                for (const scObject* o = row->members; o; o = o->next)
                    solid += o->height >= l->sizes.charSizeMin && o->mpRatio >= l->mpRatioKeep;
                counts = solid > 2;
            }
        if (counts) {
            growBox(box, x1, y1, x2, y2);
            any = true;
        }
    }
    const double* b = l->contentBox;
    // The text found must exceed a quarter of the content box, or the margins stay as they were.
    // Content of 2400 by 3200 asks for more than 1920000; 64 bits keep the products from
    // overflowing.
    const int64_t content = int64_t(int32_t(b[3] - b[1])) * int32_t(b[2] - b[0]) / 4;
    if (any && box[2] > 0 && int64_t(box[3] - box[1]) * (box[2] - box[0]) > content) {
        // The pad is 6 pixels at 300 dpi. The minima keep the right and bottom edges from passing
        // their former places, bottom reserve included.
        const int32_t pad = l->dpi / 50, reserve = l->verticalReserve;
        l->xmin = std::max(0, box[0] - pad);
        l->xmax = std::min(l->xmax, box[2] + pad);
        l->ymin = std::max(reserve, box[1] - pad);
        l->ymax = std::min(l->ymax - reserve, box[3] + pad);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Margins

bool scRowContinues(scPageLayout* l, const scRow* R)
{
    // Looks for the nearest row between the left and right margins that shares some height with R
    // and resembles it in size. R counts as its continuation if that row ends near the margin, the
    // gap is small and the two overlap well.
    const scCharSizes& s = l->sizes;
    const scObject& rb = R->box;
    if (rb.height < s.charSizeMin)
        return false;
    const int32_t u = 9 * s.charSize;
    const bool right = rb.xmax > l->xmax;
    const scRow* best = nullptr;
    int32_t bestGap = l->xmax;
    for (int32_t i = 0; i < l->rowCount; ++i) {
        const scRow* Q = l->rowArray[i];
        const scObject& qb = Q->box;
        if (Q == R || qb.xmin < l->xmin || qb.xmax > l->xmax || qb.ymin > rb.ymax ||
            qb.ymax < rb.ymin)
            continue;
        const int32_t larger = std::max(qb.height, rb.height);
        const int32_t diff = std::abs(qb.height - rb.height);
        // Heights of 42 and 30 differ by 12, between a quarter (10) and a third (14) of the
        // larger; such a pair is dropped only if both top and base lines are also more than u
        // apart.
        if (diff > larger / 3 || (diff > larger / 4 && std::abs(Q->topLine - R->topLine) > u &&
                                  std::abs(Q->baseLine - R->baseLine) > u))
            continue;
        const int32_t gap = right ? rb.xmin - qb.xmax : qb.xmin - rb.xmax;
        if (gap < bestGap) {
            bestGap = gap;
            best = Q;
        }
    }
    if (!best)
        return false;
    const scObject& qb = best->box;
    // The inner row must itself reach to within u of the margin that R crosses.
    if (right ? qb.xmax < l->xmax - u : qb.xmin > l->xmin + u)
        return false;
    if (bestGap > u)
        return false;
    const int32_t overlap = std::min(qb.ymax, rb.ymax) - std::max(qb.ymin, rb.ymin);
    return overlap > int32_t(rb.height * 0.75);
}

int BorderObjects(scPageLayout* l)
{
    if (l->xmax < l->xmin || l->ymax < l->ymin)
        return 0;
    const int32_t L = l->threeQuarterInch;
    for (int32_t i = 0; i < l->objectCount; ++i) {
        scObject* o = l->objectArray[i];
        if (o->type == 0 && (o->height > L || o->width > L) && mostlyInside(l, o))
            o->type = SC_TYPE_ROW;
    }
    if (!l->graphicsPage) {
        // All rows are turned before the first is judged, since scRowContinues compares a row with
        // the others in page coordinates.
        for (int32_t i = 0; i < l->rowCount; ++i)
            rowToPage(l->rowArray[i]);
        for (int32_t i = 0; i < l->rowCount; ++i) {
            scRow* row = l->rowArray[i];
            const scObject& b = row->box;
            // Out means that more than half of the row passes one edge: a row 200 wide is out at
            // 101 pixels.
            const bool out = l->xmin - b.xmin > b.width / 2 || b.xmax - l->xmax > b.width / 2 ||
                             l->ymin - b.ymin > b.height / 2 || b.ymax - l->ymax > b.height / 2;
            if (!out)
                continue;
            bool kept;
            // A tall row of several members, or one beside the text, must continue an inner row.
            // One above or below the text is judged by its own members first.
            if ((row->fullMembers > 1 && b.height > b.width) ||
                (l->ymin < b.ymax && b.ymin < l->ymax)) {
                kept = scRowContinues(l, row);
            } else {
                kept = false;
                bool solid = false;
                int32_t counted = 0, W = 0, G = 0;
                const scObject* previous = nullptr;
                for (const scObject* o = row->members; o; o = o->next) {
                    if (o->height >= l->sizes.charSizeMin) {
                        ++counted;
                        if (int64_t(o->mass) >= int64_t(o->width) * o->height / 2) {
                            solid = true;
                            break;
                        }
                    }
                    W += o->width;
                    G += previous ? o->xmin - previous->xmax : 0;
                    previous = o;
                }
                // One solid member of character size saves the row. Otherwise a row with gaps as
                // wide as its members together, or with next to no width for its height, must
                // continue an inner row.
                if (solid)
                    kept = true;
                else if (W <= G || (counted < 2 && W < b.height / 8))
                    kept = scRowContinues(l, row);
                else
                    kept = true;
            }
            if (kept)
                continue;
            bool strong = false;
            for (const scObject* o = row->members; o; o = o->next)
                strong = strong || o->mpRatio >= 200;
            // A single member with a ratio of 200 or more switches the whole row to the
            // mpRatioKeep threshold; members below the threshold are deleted singly.
            const int32_t threshold = strong ? l->mpRatioKeep : 200;
            for (scObject* o = row->members; o; o = o->next)
                if (o->mpRatio < threshold)
                    o->type = SC_TYPE_DELETED;
        }
    }
    // Beyond the margins: only pictures and frames of sensible shape, rules
    // hugging the text, and solid blots stay.
    const int32_t dpi = l->dpi;
    for (int32_t i = 0; i < l->objectCount; ++i) {
        scObject* o = l->objectArray[i];
        if (o->type == SC_TYPE_DELETED)
            continue;
        toPage(o);
        if (!whollyOutside(l, o))
            continue;
        const int32_t mn = std::max(std::min(o->width, o->height), 1);
        const int32_t mx = std::max(o->width, o->height);
        if (o->type == SC_TYPE_ROW && mx <= 10 * mn)
            continue;
        const uint8_t was = o->type;
        // Deletion is the default from here on, and the tests below put back a type that survives.
        o->type = SC_TYPE_DELETED;
        if (was != SC_TYPE_BROKEN_LINE) {
            // At 300 dpi a rule is over 300 pixels long, at most 15 thick and more than ten times
            // as long as thick; near then means a gap of 1 to 49 pixels.
            const bool across =
                o->width > 10 * o->height && o->width > dpi && o->height <= dpi / 20;
            const bool down = o->height > 10 * o->width && o->height > dpi && o->width <= dpi / 20;
            const auto near = [&](int32_t gap) { return gap > 0 && gap < dpi / 6; };
            if ((across && (near(l->ymin - o->ymax) || near(o->ymin - l->ymax))) ||
                (down && (near(l->xmin - o->xmax) || near(o->xmin - l->xmax))))
                o->type = kTypeFrame;
        }
        // Comes last so that a solid blot stays even if it was a broken line or matched no rule.
        if (o->mpRatio > 249)
            o->type = SC_TYPE_ROW;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The final step

int scTextStep(scPageLayout* l)
{
    for (int32_t i = 0; i < l->rowCount; ++i)
        for (scObject* o = l->rowArray[i]->members; o; o = o->next)
            o->type = kTypeKept;
    for (int32_t i = 0; i < l->objectCount; ++i) {
        scObject* o = l->objectArray[i];
        // Row membership has replaced all earlier marks of the members. Text extraction erases
        // everything else; without it the same test is reversed, and the text goes while the rest
        // stays.
        if (l->textExtract ? o->type != kTypeKept : o->type == kTypeKept)
            eraseObject(l, o);
    }
    return 1;
}

int scFinalErase(scPageLayout* l)
{
    for (int32_t i = 0; i < l->objectCount; ++i) {
        scObject* o = l->objectArray[i];
        // Type 0 means that no step claimed the object, so an earlier step has to set another type
        // to save it.
        if (o->type != 0 && o->type != SC_TYPE_DELETED && o->type != SC_TYPE_SPECKLE)
            continue;
        toPage(o);
        // Tested after toPage, as the margins are page coordinates; an object straddling an edge
        // is still erased.
        if (scMarginOnly && whollyInside(l, o))
            continue;
        eraseObject(l, o);
    }
    return 1;
}

int scAnalysePage(scPageLayout* l, TPicture*, int32_t)
{
    (void)scClassifyPage(l->levels, 0);
    l->graphicsPage = l->levels->graphics;
    bool rows = false;
    if (!scBorderOnly) {
        const int32_t minSide = l->dpi / 64 + 1;
        (void)content_box(l->objectArray, l->objectCount, l->columns, l->rows, minSide, minSide,
                          l->contentBox);
        // The content box and the grid must be ready before scFindPictures, which reads both.
        if (!scBinObjects(l->levels, 0, 1, std::max(l->xmax, l->ymax), &l->grid))
            return 0;
        scFindPictures(l);
        scCountTinyObjects(l);
        scMarkSpeckles(l, 1);
        if (!l->textExtract && !l->noDeskew) {
            (void)broken_line_pass_h(l);
            (void)broken_line_pass_v(l);
        }
        // Without its rows every letter would be erased as dirt: a row
        // finder out of memory ends the analysis before anything is erased.
        if (!find_rows(l))
            return 0;
        rows = true;
        {
            if (!scBuildRegions(l))
                return 0;
            if (!scMarginOnly) {
                // The row cleaning walks the regions before they join columns.
                clean_rows(l);
            }
            if (!scBuildColumns(l) || !scFindMargins(l))
                return 0;
        }
    }
    if (scBorderOnly || rows)
        (void)BorderObjects(l);
    // Both text modes erase by row membership alone, so the marks set at the margins no longer
    // count there.
    if (l->textExtract || l->noDeskew)
        return scTextStep(l);
    return scFinalErase(l);
}
