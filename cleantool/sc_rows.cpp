/*
 * Finds the text rows of a page and measures them. find_rows drives the work in a fixed order: a
 * mask of character-sized boxes gives coarse areas, the areas and a size histogram give the
 * thresholds in l->sizes, and seeds inside the areas are grown into rows through the object grid.
 * The layout is the shared state: growRow leaves its members in l->rowWords, so make_row has to
 * use them before another growth overwrites them. Type bits tell free objects from picked and
 * owned ones, and an accepted member moves from its grid cell to the row's list. adjust_row works
 * on a finished row and relies on its measured lines.
 */
#include "cleantool/sc_rows.h"

#include "cleantool/sc_noise.h"

#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kResultStep = 1000;
constexpr int32_t kRowWordsStep = 100;

// An object's coordinates along a row's direction and across it.
struct Axis {
    // When set, the a coordinates (along the row) are y and the c coordinates (across it) are x;
    // otherwise the other way round. This lets one growth routine serve both directions.
    bool vertical;
    int32_t a1(const scObject* o) const { return vertical ? o->ymin : o->xmin; }
    int32_t a2(const scObject* o) const { return vertical ? o->ymax : o->xmax; }
    int32_t c1(const scObject* o) const { return vertical ? o->xmin : o->ymin; }
    int32_t c2(const scObject* o) const { return vertical ? o->xmax : o->ymax; }
    int32_t across(const scObject* o) const { return vertical ? o->width : o->height; }
    int32_t along(const scObject* o) const { return vertical ? o->height : o->width; }
};

// A row's extent while it grows, in its own frame.
struct Extent {
    int32_t a1, a2, c1, c2;
    int32_t acrossSize() const { return c2 - c1 + 1; }
};

// Outcome of one growRow call. The members themselves are the first entries of l->rowWords and
// hold good until the next growth.
struct Growth {
    bool vertical = false; // the axis it grew along
    Extent extent{};
    int32_t members = 0;
    int32_t full = 0;
    int32_t close = 0;
    bool failed = false;
};

// Stores o at position count and advances count. A full buffer is replaced by one 100 places
// longer; if that allocation fails, the old buffer, its contents and count stay as they were.
bool appendWord(scPageLayout* l, int32_t& count, scObject* o)
{
    if (count == l->rowWordsCapacity) {
        const int32_t capacity = l->rowWordsCapacity + kRowWordsStep;
        auto* words =
            static_cast<scObject**>(heapAlloc(l->heap, size_t(capacity) * sizeof(scObject*)));
        if (!words)
            return false;
        std::memcpy(words, l->rowWords, size_t(count) * sizeof(scObject*));
        heapFree(l->heap, l->rowWords);
        l->rowWords = words;
        l->rowWordsCapacity = capacity;
    }
    l->rowWords[count++] = o;
    return true;
}

bool listAppend(scResultList* list, scObject* o)
{
    // A new list has count and capacity 0, so its first append already comes through here and
    // allocates the first block.
    if (list->count == list->capacity) {
        const int32_t capacity = list->capacity + list->step;
        auto* objects =
            static_cast<scObject**>(heapAlloc(list->heap, size_t(capacity) * sizeof(scObject*)));
        if (!objects)
            return false;
        if (list->objects) {
            std::memcpy(objects, list->objects, size_t(list->count) * sizeof(scObject*));
            heapFree(list->heap, list->objects);
        }
        list->objects = objects;
        list->capacity = capacity;
    }
    list->objects[list->count++] = o;
    return true;
}

bool isFull(const scPageLayout* l, const scObject* o, int32_t full)
{
    return o->height >= full || o->width >= full || o->mpRatio >= l->mpRatioKeep;
}

// One side of a row's growth: `forward` grows towards larger coordinates.
void growSide(scPageLayout* l, const Axis& ax, scObject* seed, bool forward, int32_t gap,
              int32_t tall, int32_t full, int32_t solidMass, Growth& g, scResultList* list)
{
    Extent& e = g.extent;
    // Both windows reach one gap past the row's end on the growing side. The backward one runs on
    // to the seed's far edge, the forward one starts at the row's near edge, so objects beside the
    // row are found too.
    int32_t from = forward ? e.a1 : e.a1 - gap;
    int32_t to = forward ? e.a2 + gap : ax.a2(seed);
    // Slack across the row, 3 pixels at 300 dpi. It lets in marks that sit just off the row's
    // band, such as dots and accents.
    const int32_t reach = l->dpi / 100;
    for (;;) {
        list->count = 0;
        // The window starts a gap before the band on the low side. Objects that this lets in but
        // that lie further off than reach are dropped again below.
        const int32_t x1 = ax.vertical ? e.c1 - gap : from, x2 = ax.vertical ? e.c2 : to;
        const int32_t y1 = ax.vertical ? from : e.c1 - gap, y2 = ax.vertical ? to : e.c2;
        if (!query_object_grid(&l->grid, x1, y1, x2, y2, 0, list, 0, SC_TYPE_BROKEN_LINE)) {
            g.failed = true;
            return;
        }
        const scObject* lastFull = nullptr;
        for (int32_t pick = 0; pick < list->count; ++pick) {
            scObject* best = nullptr;
            for (int32_t i = 0; i < list->count; ++i) {
                scObject* o = list->objects[i];
                // The query returned no taken objects, so this skips those picked since then in
                // the same round.
                if (o->type & SC_TYPE_TAKEN)
                    continue;
                // The larger of the two differences is the distance across; it is negative when
                // object and band overlap. With a band of 100 to 130 and a reach of 3, an object
                // starting at 133 is considered and one starting at 134 is not.
                if (std::max(e.c1 - ax.c2(o), ax.c1(o) - e.c2) > reach)
                    continue;
                // Too tall for this row, so it is ruled out as text for later seeds and queries as
                // well. This happens before the test for nearness, so it also affects objects that
                // would not have been the next pick.
                if (ax.across(o) > tall) {
                    if (o->type != SC_TYPE_SPECKLE)
                        o->type = SC_TYPE_NOT_TEXT;
                    continue;
                }
                // Forward growth takes the smallest start beyond the row's start, backward growth
                // the largest end before the row's end. The strict comparison leaves out objects
                // that begin, or end, exactly where the row does.
                const bool nearer = forward ? ax.a1(o) > e.a1 && (!best || ax.a1(o) < ax.a1(best))
                                            : ax.a2(o) < e.a2 && (!best || ax.a2(o) > ax.a2(best));
                if (!nearer || (o->type & ~SC_TYPE_BROKEN_LINE) != 0)
                    continue;
                const int32_t overlap = std::min(e.c2, ax.c2(o)) - std::max(e.c1, ax.c1(o));
                // Small objects join without an overlap test, as punctuation may hang off the
                // line. Full-size ones must overlap the band by two fifths of their own size: with
                // a band of 100 to 130, an object at 120 to 160 overlaps by 10, needs 16 and is
                // refused.
                if (ax.across(o) < full ? o->type != SC_TYPE_SPECKLE
                                        : overlap >= 2 * ax.across(o) / 5)
                    best = o;
            }
            if (!best)
                break;
            int32_t count = g.members;
            if (!appendWord(l, count, best)) {
                g.failed = true;
                return;
            }
            g.members = count;
            // The bit is added rather than assigned, so that growRow can clear it and get back the
            // type the object had, including the broken-line bit.
            best->type |= SC_TYPE_TAKEN;
            const int32_t overlap = std::min(e.c2, ax.c2(best)) - std::max(e.c1, ax.c1(best));
            // Only full-size picks with enough overlap widen the band. If commas or accents did so
            // too, the band would creep into the neighbouring lines.
            if (overlap >= 2 * ax.across(best) / 5 && ax.across(best) >= full) {
                e.c1 = std::min(e.c1, ax.c1(best));
                e.c2 = std::max(e.c2, ax.c2(best));
            }
            e.a1 = std::min(e.a1, ax.a1(best));
            e.a2 = std::max(e.a2, ax.a2(best));
            // A pick also counts as full when it is long, or small but heavy and solid, so a dash
            // can carry the search onwards.
            if (ax.across(best) >= full || ax.along(best) >= full ||
                (best->mass >= solidMass && best->mpRatio >= l->mpRatioKeep))
                lastFull = best;
        }
        // Without a full pick in this round the side is finished, so a trail of specks cannot lead
        // the row away. The loop ends because a further round needs at least one newly taken
        // object.
        if (!lastFull)
            return;
        // The next window starts at the last full pick instead of at the row's beginning, and ends
        // a gap beyond the extent reached so far.
        if (forward) {
            from = ax.a1(lastFull);
            to = e.a2 + gap;
        } else {
            from = e.a1 - gap;
            to = ax.a2(lastFull);
        }
    }
}

// Grows a row from the seed along one axis into the row word buffer.
Growth growRow(scPageLayout* l, scObject* seed, bool vertical)
{
    const Axis ax{vertical};
    const scCharSizes& s = l->sizes;
    const int32_t f = ax.across(seed);
    // Two character sizes, at most a seventh of an inch: a seed 30 high at 300 dpi gets min(60,
    // 42) = 42 pixels.
    const int32_t gap = std::min(2 * f, l->dpi / 7);
    const int32_t tall = int32_t(3.5 * f);
    // The size from which a member counts as a whole character. With charSize 20, halfMax is 12
    // and charSizeMin 17, which gives 14; a seed 40 high raises it to 20.
    const int32_t full = std::max(f / 2, (s.halfMax + s.charSizeMin) / 2);
    const int32_t solidMass = 2 * s.thirdMin * s.thirdMin / 3;
    Growth g;
    g.vertical = vertical;
    g.extent = Extent{ax.a1(seed), ax.a2(seed), ax.c1(seed), ax.c2(seed)};
    // Written without a capacity check, so the buffer must have room for at least one entry before
    // any growth.
    l->rowWords[0] = seed;
    g.members = 1;
    seed->type |= SC_TYPE_TAKEN;
    scResultList* list = get_result_list(l);
    if (!list) {
        g.failed = true;
    } else {
        // The backward side goes first because its picks arrive in reverse. From seed S it appends
        // B and then A, giving S B A; the reversal makes A B S, and the forward side then appends
        // in reading order.
        growSide(l, ax, seed, false, gap, tall, full, solidMass, g, list);
        std::reverse(l->rowWords, l->rowWords + g.members);
        if (!g.failed)
            growSide(l, ax, seed, true, gap, tall, full, solidMass, g, list);
        release_result_list(list);
    }
    // The row's height (its width when grown down): the size across it.
    const int32_t size = g.extent.acrossSize();
    const scObject* previous = nullptr;
    for (int32_t i = 0; i < g.members; ++i) {
        scObject* o = l->rowWords[i];
        // The marks are cleared even after a failure, so the same objects can be picked again when
        // make_row tries the other direction.
        o->type &= uint8_t(~SC_TYPE_TAKEN);
        if (!isFull(l, o, full))
            continue;
        ++g.full;
        if (previous && o->ymin - previous->ymax < size)
            ++g.close;
        previous = o;
    }
    // A growth cut short by a failed allocation reports no full members, so make_row does not turn
    // its partial extent into a row.
    if (g.failed)
        g.full = g.close = 0;
    return g;
}

bool qualifiesForSize(int32_t size, int32_t minSize, int32_t maxSize)
{
    return size >= minSize && size <= maxSize;
}

void measureLines(scPageLayout* l, scRow* row)
{
    const int32_t d = l->dpi / 200;
    const int32_t n = row->box.height + 2 * d + 12;
    int32_t* hist = l->heightHistogram;
    int32_t* work = l->smoothed;
    int32_t* own = nullptr;
    // The layout's histogram buffers are used for heights up to the dpi value. A taller row gets
    // one block of its own, with the histogram in the first half and the smoothing work area in
    // the second.
    if (n > l->dpi) {
        own = static_cast<int32_t*>(
            heapAllocZeroed(l->heap, 2 * size_t(n + d + 1) * sizeof(int32_t)));
        if (!own)
            return; // the row keeps height and lines 0
        hist = own;
        work = own + (n + d + 1);
    }
    std::memset(hist, 0, size_t(n) * sizeof(int32_t));
    // Heights are weighted by width, so a wide character or a joined word counts for more than a
    // narrow stroke.
    for (const scObject* o = row->members; o; o = o->next)
        if (o->height >= l->minObjectSize && o->height < n)
            hist[o->height] += o->width;
    scSmoothAndMarkPeaks(hist, work, n, d);
    int32_t v0 = 0, v1 = 0;
    const int32_t p0 = scTakeMaximum(hist, n, d, &v0);
    const int32_t p1 = scTakeMaximum(hist, n, d, &v1);
    const scCharSizes& s = l->sizes;
    int32_t ch = p0;
    // The second height wins if it is lower than the first, but more than half of it and with over
    // a quarter of its weight, and if the first is too large for the box. With a box height of 60,
    // charSize 20 and charSizeMax 23, the bound is 23; peaks at 30 and 20 then give 20. The max
    // guards the division against a zero charSize.
    if (p1 < p0 && p0 > (row->box.height / std::max(2 * s.charSize, 1)) * s.charSizeMax &&
        p1 > p0 / 2 && v1 > v0 / 4)
        ch = p1;
    row->charHeight = ch;
    std::memset(hist, 0, size_t(n) * sizeof(int32_t));
    for (const scObject* o = row->members; o; o = o->next) {
        // Only members close to the common height vote for the lines; ascenders, descenders and
        // dots would spread the edge peaks.
        if (std::abs(o->height - ch) > d + 1)
            continue;
        // The shift by d + 2 leaves room below the first edge for smoothing and is taken off again
        // when the lines are stored. With d = 1 and a box top of 100, an edge at 104 lands in bin
        // 7, and 7 + 100 - 3 is 104 again.
        const int32_t i1 = o->ymin - row->box.ymin + d + 2, i2 = o->ymax - row->box.ymin + d + 2;
        if (i1 < 0 || i2 >= n)
            continue;
        hist[i1] += o->width;
        hist[i2] += o->width;
    }
    scSmoothAndMarkPeaks(hist, work, n, d + 1);
    int32_t value = 0;
    const int32_t a = scTakeMaximum(hist, n, d, &value);
    const int32_t b = scTakeMaximum(hist, n, d, &value);
    // Tops and bottoms share one histogram, so the order in which the two peaks come out says
    // nothing; the smaller position is the top line.
    row->topLine = std::min(a, b) + row->box.ymin - d - 2;
    row->baseLine = std::max(a, b) + row->box.ymin - d - 2;
    if (own)
        heapFree(l->heap, own);
}

} // namespace

// ---------------------------------------------------------------------------
// Result lists and grid queries

scResultList* get_result_list(scPageLayout* l)
{
    // A caller may hold one list while another is handed out, so the search takes the first one
    // not in use and a new one is made only when there is none.
    scResultList* list = l->resultLists;
    while (list && list->inUse)
        list = list->next;
    if (!list) {
        list = static_cast<scResultList*>(heapAllocZeroed(l->heap, sizeof(scResultList)));
        if (!list)
            return nullptr;
        list->step = kResultStep;
        list->heap = l->heap;
        list->next = l->resultLists;
        l->resultLists = list;
    }
    list->inUse = 1;
    // Only the count is reset. The pointer buffer and its capacity stay with the list, which
    // spares later queries the allocation.
    list->count = 0;
    return list;
}

void release_result_list(scResultList* list)
{
    if (list)
        list->inUse = 0;
}

int query_object_grid(const scObjectGrid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t margin, scResultList* list, int32_t inside, int32_t typemask)
{
    // An empty grid is a success with nothing found; 0 is returned only when the list could not
    // grow. Hits are appended, so a caller that reuses a list clears its count first.
    if (!grid->cells || grid->total == 0)
        return 1;
    // The margin widens the range of cells towards smaller coordinates, not the box test below.
    // With cells 60 wide, x1 = 130 and a margin of 20, column 1 is searched as well as column 2,
    // which catches objects filed there that reach into the window.
    const int32_t cx0 = std::clamp((x1 - margin) / grid->cellWidth, 0, grid->across - 1);
    const int32_t cx1 = std::clamp(x2 / grid->cellWidth, 0, grid->across - 1);
    const int32_t cy0 = std::clamp((y1 - margin) / grid->cellHeight, 0, grid->down - 1);
    const int32_t cy1 = std::clamp(y2 / grid->cellHeight, 0, grid->down - 1);
    for (int32_t cy = cy0; cy <= cy1; ++cy)
        for (int32_t cx = cx0; cx <= cx1; ++cx)
            for (scObject* o = grid->cells[cy * grid->across + cx].head; o; o = o->next) {
                // typemask holds the type bits that are tolerated; 0 lets through free objects
                // only.
                if (o->type & ~typemask)
                    continue;
                const bool in =
                    inside ? o->xmin >= x1 && o->xmax <= x2 && o->ymin >= y1 && o->ymax <= y2
                           : o->xmin <= x2 && o->xmax >= x1 && o->ymin <= y2 && o->ymax >= y1;
                if (in && !listAppend(list, o))
                    return 0;
            }
    return 1;
}

int32_t classify_area(const scPageLayout* l, const scObject* o)
{
    const scCharSizes& s = l->sizes;
    const int32_t mn = std::min(o->width, o->height), mx = std::max(o->width, o->height);
    const int64_t area = int64_t(o->width) * o->height;
    // Tested before text, because a frame would often pass as text too. With charSize 20, a 50 by
    // 200 box with a mass of 2000 is a frame: 100 < 200, 50 > 40 and 2000 < 2500.
    if (2 * mn < mx && mn > 2 * s.charSize && o->mass < area / 4)
        return SC_AREA_FRAME;
    // Text is small in both directions, or a strip of limited length, or sparsely filled. By the
    // strip test, with charSizeMin 17, a strip 17 thick may be up to 340 long.
    if (mx <= s.bigMax || (20 * mn >= mx && (mn >= s.charSizeMin || 5 * mn >= mx)) ||
        (2 * int64_t(o->mass) < area && mn > s.thirdMax))
        return SC_AREA_TEXT;
    return SC_AREA_OTHER;
}

// ---------------------------------------------------------------------------
// Character areas and size

int make_row_mask(scPageLayout* l)
{
    TPicture* mask = AllocSameTPicture(l->picture);
    if (!mask)
        return 0;
    for (int32_t i = 0; i < l->objectCount; ++i) {
        const scObject* o = l->objectArray[i];
        if (o->type != 0 && o->type != SC_TYPE_BROKEN_LINE)
            continue;
        // One suitable dimension is enough, so a word joined into one long object still enters the
        // mask by its height.
        if (!qualifiesForSize(o->height, l->minObjectSize, l->threeQuarterInch - 1) &&
            !qualifiesForSize(o->width, l->minObjectSize, l->threeQuarterInch - 1))
            continue;
        // Boxes are clipped to the page before filling. One that lies wholly beside it ends up
        // with x0 > x1 and draws nothing.
        const int32_t x0 = std::max(o->xmin, 0), x1 = std::min(o->xmax, l->columns - 1);
        for (int32_t y = std::max(o->ymin, 0); y <= std::min(o->ymax, l->rows - 1); ++y)
            if (x0 <= x1 && !FillSpanTPicture(mask, uint32_t(y), uint32_t(x0), uint32_t(x1), 1)) {
                FreeTPicture(mask);
                return 0;
            }
    }
    const int32_t level = l->dpi > 400 ? 4 : 3;
    scObjectLevel* chain = scBuildLevels(mask, level, 0);
    if (chain && !scMakeLevel(chain, level + 1, 0)) {
        scFreeLevels(chain);
        chain = nullptr;
    }
    if (chain) {
        // Only the objects are kept: the mask goes, and with it the pictures.
        for (scObjectLevel* c = chain; c; c = c->next) {
            // Level 0 is passed over because its picture is the mask itself, which is released
            // once, just below.
            if (c->level != 0 && c->picture)
                FreeTPicture(c->picture);
            c->picture = nullptr;
        }
    }
    FreeTPicture(mask);
    if (!chain)
        return 0;
    // The old levels go only after the new chain is complete, so a failure further up leaves the
    // layout's previous levels in place.
    scFreeLevels(l->rowMaskLevels);
    l->rowMaskLevels = chain;
    return 1;
}

scCharSizes scCharSizesFor(int32_t c, int32_t g)
{
    // t is the tolerance for whole characters and u the one for their fractions. A size of 20
    // gives t = 3 and u = 2, hence 17 to 23 for a character, 4 to 8 for a third and 8 to 12 for a
    // half; with g up to 60 the big size is 60, from 57 to 63. Below size 15, t is 2 and u is 0.
    const int32_t t = c + 15 < 30 ? 2 : (c + 15) / 10;
    const int32_t u = 2 * (t / 3);
    scCharSizes s{};
    s.charSize = c;
    s.charSizeMin = c - t;
    s.charSizeMax = c + t;
    s.bigSize = std::max(g, 3 * c);
    s.bigMin = s.bigSize - t;
    s.bigMax = s.bigSize + t;
    s.third = c / 3;
    s.thirdMin = c / 3 - u;
    s.thirdMax = c / 3 + u;
    s.half = c / 2;
    s.halfMin = c / 2 - u;
    s.halfMax = c / 2 + u;
    return s;
}

int estimate_char_size(scPageLayout* l)
{
    const scObjectLevel* areas = scFindLevel(l->rowMaskLevels, l->dpi > 400 ? 4 : 3);
    int32_t horizontal = 0, vertical = 0;
    for (int32_t i = 0; areas && i < areas->count; ++i) {
        const scObject* a = areas->array[i];
        if (a->width <= l->minObjectSize || a->height <= l->minObjectSize)
            continue;
        // An area votes for a direction only when one side is more than one and a half times the
        // other; squarer ones say nothing.
        if (2 * a->width > 3 * a->height)
            ++horizontal;
        else if (2 * a->height > 3 * a->width)
            ++vertical;
    }
    // Characters are measured across the prevailing direction, so widths are used when vertical
    // areas outnumber horizontal ones. A tie, or no areas at all, means heights.
    const bool widths = vertical > horizontal;
    const int32_t n = l->dpi + 1;
    int32_t* hist = l->heightHistogram;
    std::memset(hist, 0, size_t(n) * sizeof(int32_t));
    const auto count = [&](const scObject* o) {
        const int32_t size = widths ? o->width : o->height;
        if (size >= l->minObjectSize && size <= l->dpi)
            ++hist[size];
    };
    if (l->xmin == 0 && l->ymin == 0) {
        for (int32_t c = 0; c < l->grid.total; ++c)
            for (const scObject* o = l->grid.cells[c].head; o; o = o->next)
                count(o);
    } else {
        // For an active area that starts elsewhere, only free objects lying wholly inside it are
        // counted.
        scResultList* list = get_result_list(l);
        if (!list)
            return 0;
        const int ok =
            query_object_grid(&l->grid, l->xmin, l->ymin, l->xmax, l->ymax, 0, list, 1, 0);
        for (int32_t i = 0; ok && i < list->count; ++i)
            count(list->objects[i]);
        release_result_list(list);
        if (!ok)
            return 0;
    }
    scSmoothAndMarkPeaks(hist, l->smoothed, n, l->lineGap);
    int32_t p[5], v[5];
    for (int k = 0; k < 5; ++k)
        p[k] = scTakeMaximum(hist, n, l->lineGap, &v[k]);
    int32_t c = p[0], g = p[0];
    // The second peak counts as a character size of its own if it has at least half the first
    // one's strength. Peaks at 30 (100) and 20 (60) give c = 20 and g = 30.
    if (p[1] != 0 && 2 * v[1] >= v[0]) {
        c = std::min(p[0], p[1]);
        g = std::max(p[0], p[1]);
    }
    // Here g may still move up to the largest remaining peak below 3c: with c = 20 and g = 30, a
    // peak at 45 makes g 45. In the other case two small sizes lie far apart and c moves to their
    // middle: at 300 dpi, 10 and 24 give 17.
    if (g <= 2 * c || c > l->dpi / 20) {
        int32_t g2 = g <= 3 * c ? g : c;
        for (int k = 2; k < 5; ++k)
            if (g2 < p[k] && p[k] < 3 * c)
                g2 = p[k];
        g = g2;
    } else {
        c = (g + c) / 2;
    }
    // The size passed on is therefore at most 20. A larger character size can show up in g, which
    // counts in the thresholds once it exceeds 3c.
    if (c > 20 || c < l->minObjectSize)
        c = 20;
    l->sizes = scCharSizesFor(c, g);
    return 1;
}

// ---------------------------------------------------------------------------
// Rows

scRow* make_row(scPageLayout* l, scObject* seed, int32_t horizontal)
{
    const scCharSizes& s = l->sizes;
    const bool firstVertical = !horizontal;
    Growth g = growRow(l, seed, firstVertical);
    bool vertical = firstVertical;
    const int32_t seedAlong = firstVertical ? seed->height : seed->width;
    // The other direction is worth trying only if the seed is large enough along this one to be a
    // character there, and if this growth found nothing full, or found little and the seed is no
    // larger than a big character.
    if (seedAlong >= s.charSizeMin &&
        (g.full == 0 || ((g.full == 1 || g.close == 0) && seedAlong <= s.bigMax))) {
        const Growth other = growRow(l, seed, !firstVertical);
        if (other.full > 1) {
            g = other;
            vertical = !firstVertical;
        } else if (other.full == 0) {
            // The second attempt has overwritten the word buffer, so the first growth is repeated
            // to bring its members back.
            g = growRow(l, seed, firstVertical);
        } else {
            g = other; // its extent and members, the first direction's mark
        }
    }
    if (g.full == 0)
        return nullptr;
    auto* row = static_cast<scRow*>(heapAllocZeroed(l->heap, sizeof(scRow)));
    if (!row)
        return nullptr;
    // The extent of the growth that was kept, back in page coordinates.
    const Extent& e = g.extent;
    // This goes by the axis of the growth kept, not by the row's direction: the two differ when a
    // second attempt with a single full member was taken over under the first direction.
    row->box.xmin = g.vertical ? e.c1 : e.a1;
    row->box.xmax = g.vertical ? e.c2 : e.a2;
    row->box.ymin = g.vertical ? e.a1 : e.c1;
    row->box.ymax = g.vertical ? e.a2 : e.c2;
    row->box.width = row->box.xmax - row->box.xmin + 1;
    row->box.height = row->box.ymax - row->box.ymin + 1;
    row->direction = vertical ? 0 : 1;
    row->fullMembers = g.full;
    row->memberCount = g.members;
    scObject** link = &row->members;
    for (int32_t i = 0; i < g.members; ++i) {
        scObject* o = l->rowWords[i];
        // The object has to leave its grid cell before its links are reused for the member list.
        // link points at the pointer to be filled next, so the list keeps the order of the word
        // buffer.
        scUnlinkObject(o);
        o->type = SC_TYPE_ROW;
        o->prevLink = link;
        *link = o;
        o->next = nullptr;
        link = &o->next;
    }
    // Rows are pushed at the head, so rowList runs from the newest to the oldest. prevLink is the
    // address of the pointer that leads to the row, so the old head's must be redirected.
    row->next = l->rowList;
    if (row->next)
        row->next->prevLink = &row->next;
    row->prevLink = &l->rowList;
    l->rowList = row;
    ++l->rowCount;
    return row;
}

int scan_row_seeds(scPageLayout* l, scObject* area, int32_t horizontal)
{
    const scCharSizes& s = l->sizes;
    const scObjectGrid& grid = l->grid;
    const Axis ax{!horizontal};
    const int32_t relaxed = s.charSizeMin < 22 ? 10 : s.charSizeMin / 2;
    // The passes go from big characters to normal ones to small solid ones, so headings are grown
    // before their parts can be taken as small seeds. With charSize 20 and a big size of 60 the
    // limits are 57, 17 and 10; the last applies only with an mpRatio of 100 or more.
    const int32_t lower[3] = {s.bigMin, s.charSizeMin, s.charSizeMin};
    const int32_t loose[3] = {s.bigMin, s.charSizeMin, relaxed};
    const int32_t cx0 = std::clamp(area->xmin / grid.cellWidth, 0, grid.across - 1);
    const int32_t cx1 = std::clamp(area->xmax / grid.cellWidth, 0, grid.across - 1);
    const int32_t cy0 = std::clamp(area->ymin / grid.cellHeight, 0, grid.down - 1);
    const int32_t cy1 = std::clamp(area->ymax / grid.cellHeight, 0, grid.down - 1);
    for (int pass = 0; pass < 3; ++pass)
        for (int32_t cy = cy0; cy <= cy1; ++cy)
            for (int32_t cx = cx0; cx <= cx1; ++cx) {
                const scObject* previous = nullptr;
                for (;;) {
                    scObject* seed = nullptr;
                    for (scObject* o = grid.cells[cy * grid.across + cx].head; o; o = o->next) {
                        if (o->type != 0 || o->xmin < area->xmin || o->xmin >= area->xmax ||
                            o->ymin < area->ymin || o->ymin >= area->ymax)
                            continue;
                        const int32_t mn = std::min(o->width, o->height);
                        const int32_t mx = std::max(o->width, o->height);
                        // Objects too large across the row and hollow elongated frames are set
                        // aside for good, so later scans and queries for free objects pass over
                        // them.
                        if (ax.across(o) > 2 * s.bigMax ||
                            (mx > 2 * mn && mn > 2 * s.charSize &&
                             int64_t(o->mass) < int64_t(o->width) * o->height / 4)) {
                            o->type = SC_TYPE_NOT_TEXT;
                            continue;
                        }
                        const bool big = ax.across(o) >= lower[pass] ||
                                         (ax.across(o) >= loose[pass] && o->mpRatio >= 100);
                        // Long thin strokes make no seeds: at 10 across, a length of 159 passes
                        // and 160 does not. Among the rest, the one that starts first along the
                        // row wins.
                        if (big && ax.along(o) / 16 < ax.across(o) &&
                            (!seed || ax.a1(o) < ax.a1(seed)))
                            seed = o;
                    }
                    // A seed that made no row is still free and would be found again without end;
                    // meeting it twice running closes the cell for this pass.
                    if (!seed || seed == previous)
                        break;
                    previous = seed;
                    (void)make_row(l, seed, horizontal);
                }
            }
    return 1;
}

int find_rows_in_areas(scPageLayout* l)
{
    const int32_t level = l->dpi > 400 ? 4 : 3;
    scObjectLevel* directions = scFindLevel(l->rowMaskLevels, level);
    scObjectLevel* areas = scFindLevel(l->rowMaskLevels, level + 1);
    // Without the two mask levels there is nothing to search, which counts as success with no
    // rows.
    if (!directions || directions->level != level || !areas || areas->level != level + 1)
        return 1;
    scObjectGrid grid{};
    const int32_t cell = std::max(l->dpi / 5, 1);
    grid.cellWidth = grid.cellHeight = cell;
    grid.across = (l->columns + 199 + cell) / cell;
    grid.down = (l->rows + 199 + cell) / cell;
    grid.total = grid.across * grid.down;
    grid.cells = static_cast<scGridCell*>(ToolboxCalloc(uint64_t(grid.total), sizeof(scGridCell)));
    if (!grid.cells)
        return 0;
    scRelinkLevel(directions);
    for (int32_t i = 0; i < directions->count; ++i) {
        // The direction areas are filed by their top left corner. The cells under an area thus
        // hold those lying wholly inside it, and no margin is needed below.
        scObject* a = directions->array[i];
        scUnlinkObject(a);
        const int32_t cy = std::clamp(a->ymin / cell, 0, grid.down - 1);
        const int32_t cx = std::clamp(a->xmin / cell, 0, grid.across - 1);
        scPushObject(&grid.cells[cy * grid.across + cx].head, a);
    }
    // Areas are handled by falling mass. Setting the mass to 0 marks an area as done, and the loop
    // ends when the heaviest one left has none.
    for (;;) {
        scObject* area = nullptr;
        for (int32_t i = 0; i < areas->count; ++i)
            if (!area || areas->array[i]->mass > area->mass)
                area = areas->array[i];
        if (!area || area->mass == 0)
            break;
        // An area that ends less than 32 pixels short of the active area's edge is stretched to
        // it, so seeds near the edge are not lost: with edges at 2455 and 2479, 2455 becomes 2479.
        // One that ends beyond the edge is cut back to it.
        if (l->xmax - area->xmax < 32)
            area->xmax = l->xmax;
        if (l->ymax - area->ymax < 32)
            area->ymax = l->ymax;
        int64_t widths = 0, heights = 0;
        const int32_t cx0 = std::clamp(area->xmin / cell, 0, grid.across - 1);
        const int32_t cx1 = std::clamp(area->xmax / cell, 0, grid.across - 1);
        const int32_t cy0 = std::clamp(area->ymin / cell, 0, grid.down - 1);
        const int32_t cy1 = std::clamp(area->ymax / cell, 0, grid.down - 1);
        for (int32_t cy = cy0; cy <= cy1; ++cy)
            for (int32_t cx = cx0; cx <= cx1; ++cx)
                for (const scObject* d = grid.cells[cy * grid.across + cx].head; d; d = d->next)
                    if (d->xmin >= area->xmin && d->xmax <= area->xmax && d->ymin >= area->ymin &&
                        d->ymax <= area->ymax && d->width > l->minObjectSize &&
                        d->height > l->minObjectSize && classify_area(l, d) == SC_AREA_TEXT) {
                        widths += d->width;
                        heights += d->height;
                    }
        // Wide text areas speak for horizontal rows, tall ones for vertical rows, and a tie for
        // horizontal. The other direction is scanned afterwards for objects still free.
        const int32_t first = widths >= heights ? 1 : 0;
        if (!scan_row_seeds(l, area, first) || !scan_row_seeds(l, area, !first))
            break;
        area->mass = 0;
    }
    scRelinkLevel(directions); // out of the grid before it goes
    ToolboxFree(grid.cells);
    return 1;
}

int find_rows(scPageLayout* l)
{
    // The order matters: the size estimate reads the mask levels, and the row search needs the
    // thresholds from the estimate.
    if (!make_row_mask(l) || !estimate_char_size(l) || !find_rows_in_areas(l))
        return 0;
    if (l->rowCount == 0)
        return 1;
    l->rowArray = static_cast<scRow**>(heapAlloc(l->heap, size_t(l->rowCount) * sizeof(scRow*)));
    if (!l->rowArray)
        return 0;
    int32_t i = 0;
    for (scRow* row = l->rowList; row; row = row->next) {
        l->rowArray[i++] = row;
        // Box and members are transposed together, before measuring, so measureLines can work with
        // heights and y edges throughout. The members have already left the grid, which stays in
        // page coordinates.
        if (row->direction == 0) {
            scTransposeObject(&row->box);
            for (scObject* o = row->members; o; o = o->next)
                scTransposeObject(o);
        }
        measureLines(l, row);
    }
    return 1;
}

int adjust_row(scPageLayout* l, scRow* row, int32_t target)
{
    scObject& b = row->box;
    // The active area in the row's frame.
    const int32_t lo = b.transposed ? l->xmin : l->ymin;
    const int32_t hi = b.transposed ? l->xmax : l->ymax;
    if (target >= 1) {
        // Half the difference goes to either side: a row from 100 to 129 with a target of 40
        // becomes 95 to 134. A smaller target gives a negative h and shrinks the row.
        const int32_t h = (target - b.height) / 2;
        b.ymin = std::max(b.ymin - h, lo);
        b.ymax = std::min(b.ymax + h, hi);
        row->adjustKind = 3;
    } else {
        const int32_t ch = row->charHeight;
        // The larger of the spaces above the top line and below the base line. If it is three
        // quarters of the character height or more, the box already has room for ascenders or
        // descenders and stays as it is.
        int32_t g = std::max(row->topLine - b.ymin, b.ymax - row->baseLine);
        if (0.75 * ch > g) {
            const int32_t q = ch >> 2;
            // The measured lines are not believed if the characters are oversized with hardly any
            // space around them, or lower than three tenths of the box; the box edges then serve
            // as lines.
            if ((g < q && ch > l->sizes.charSizeMax + l->lineGap) || 0.3 * b.height > ch) {
                row->adjustKind = 4;
                row->topLine = b.ymin;
                row->baseLine = b.ymax;
            } else {
                // A side with less than a quarter of the character height gets the larger side's
                // space, at least that quarter. With a height of 20 and spaces of 2 above and 6
                // below, g is 6, so the top moves to 6 above the top line and the bottom stays.
                g = std::max(g, q);
                if (row->topLine - b.ymin < q) {
                    row->adjustKind = 1;
                    b.ymin = row->topLine - g;
                }
                if (b.ymax - row->baseLine < q) {
                    // Added to the 1 from above, this makes 3 for both sides, which relies on
                    // adjustKind being 0 on entry.
                    row->adjustKind += 2;
                    b.ymax = row->baseLine + g;
                }
            }
        }
    }
    b.height = b.ymax - b.ymin + 1;
    scResultList* list = get_result_list(l);
    if (!list)
        return 0;
    // The grid is in page coordinates, so a copy of the box is turned back for the query while the
    // row keeps its own frame.
    scObject page = b;
    if (page.transposed)
        scTransposeObject(&page);
    const int ok = query_object_grid(&l->grid, page.xmin, page.ymin, page.xmax, page.ymax,
                                     l->sizes.charSize, list, 0, 0);
    for (int32_t i = 0; ok && i < list->count; ++i) {
        scObject* o = list->objects[i];
        scUnlinkObject(o);
        // A joining object is brought into the row's frame before its xmin is compared with those
        // of the members.
        if (o->transposed != b.transposed)
            scTransposeObject(o);
        scObject** link = &row->members;
        // Inserted by left edge, after members with the same one, so the list stays in reading
        // order. The row's box is not widened for the newcomers.
        for (scObject* m = row->members; m && m->xmin <= o->xmin; m = m->next)
            link = &m->next;
        o->next = *link;
        if (o->next)
            o->next->prevLink = &o->next;
        o->prevLink = link;
        *link = o;
        o->type = SC_TYPE_ROW;
        ++row->memberCount;
    }
    release_result_list(list);
    return 1;
}
