/*
 * Labels the connected black runs of a picture into objects with shape measures, and takes chosen
 * objects out of a picture again. The grabber reads a box row by row; the row step extends,
 * creates, merges and forks objects while the open runs carry over to the next row, and a closing
 * pass turns the running counters into final fields. The picker works separately, flooding from
 * seeds with a stack of spans; erasing an object feeds it that object's box and seed. Its spans
 * come from one pool that outlives the call until it is reset.
 */
#include "cleantool/sc_object.h"

#include "raster/picture/picture_boolean.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cstring>

namespace {

// Clamps only from above, so callers must pass values that are not negative; 40000 gives 32767.
int16_t saturated16(int64_t v)
{
    return static_cast<int16_t>(std::min<int64_t>(v, INT16_MAX));
}

// An open run of the row above (while grabbing).
struct ActiveRun {
    ActiveRun* next;
    scObject* object;
    int32_t start, end; // end exclusive
    int32_t chain;      // rows continued without a fork
};

// Working state of one grab. After a failed allocation the lists are left half built, and the
// caller drops both pools whole instead of unwinding them.
struct Grab {
    scObjectSet* set = nullptr;
    BlockPool* runPool = nullptr;
    int32_t* sline = nullptr;
    // Address of the null link ending the object list, so appending needs no walk; unlinking the
    // last object must move it back.
    scObject** tail = nullptr;
    bool failed = false;

    ActiveRun* newRun(scObject* object, int32_t s, int32_t e)
    {
        auto* run = static_cast<ActiveRun*>(BlockPoolAlloc(runPool));
        if (!run) {
            failed = true;
            return nullptr;
        }
        *run = ActiveRun{nullptr, object, s, e, 1};
        return run;
    }

    // Closes a run that nothing in the next row touches: its whole underside is an edge, so its
    // full length joins the perimeter.
    void retire(ActiveRun* run)
    {
        scObject* o = run->object;
        o->perimeter += run->end - run->start;
        if (run->chain > 1)
            ++o->chains;
        --o->width;
        BlockPoolFree(runPool, run);
    }

    // Until the closing pass, height counts runs and not rows: two runs of one object in the same
    // row add two.
    void addRunTo(scObject* o, int32_t s, int32_t e)
    {
        ++o->height;
        o->mass += e - s;
        if (e - s < 3)
            ++o->shortRuns;
    }

    void unlink(scObject* o)
    {
        *o->prevLink = o->next;
        if (o->next)
            o->next->prevLink = o->prevLink;
        else
            tail = o->prevLink;
    }

    // K joins G; K's open runs (other than the one being absorbed) move over.
    void merge(scObject* g, scObject* k, ActiveRun* absorbed, ActiveRun* rows[2])
    {
        g->xmin = std::min(g->xmin, k->xmin);
        g->xmax = std::max(g->xmax, k->xmax);
        g->ymax = std::max(g->ymax, k->ymax);
        // (seedx, ymin) must stay a black pixel, so the seed moves together with ymin; on a tie
        // g's own seed is still valid.
        if (k->ymin < g->ymin) {
            g->ymin = k->ymin;
            g->seedx = k->seedx;
        }
        g->mass += k->mass;
        g->perimeter += k->perimeter;
        g->chains += k->chains;
        g->shortRuns += k->shortRuns;
        g->height += k->height;
        // The two lists are the new row built so far and the rest of the row above. Between them
        // they hold the open runs that may still point at k, which is freed below; a run left out
        // would keep a dangling object pointer.
        for (int32_t i = 0; i < 2; ++i)
            for (ActiveRun* r = rows[i]; r; r = r->next)
                if (r->object == k && r != absorbed) {
                    r->object = g;
                    ++g->width;
                }
        unlink(k);
        BlockPoolFree(set->pool, k);
    }

    scObject* newObject(int32_t s, int32_t e, int32_t y)
    {
        auto* o = static_cast<scObject*>(BlockPoolAlloc(set->pool));
        if (!o) {
            failed = true;
            return nullptr;
        }
        std::memset(o, 0, sizeof(*o));
        o->xmin = s;
        o->xmax = e;
        o->ymin = o->ymax = y;
        o->seedx = s;
        o->mass = e - s;
        // A first run exposes its whole top plus its two ends. Its underside is settled by the
        // next row or on retirement.
        o->perimeter = e - s + 2;
        o->height = 1;
        o->width = 1;
        o->shortRuns = e - s < 3 ? 1 : 0;
        o->next = nullptr;
        o->prevLink = tail;
        *tail = o;
        tail = &o->next;
        return o;
    }

    // One row: the runs of `sline` against the open runs `above`; returns
    // the new open runs, left to right.
    ActiveRun* row(ActiveRun* above, int32_t y)
    {
        ActiveRun* head = nullptr;
        ActiveRun** out = &head;
        ActiveRun* p = above;
        auto append = [&](ActiveRun* r) {
            r->next = nullptr;
            *out = r;
            out = &r->next;
        };
        const int32_t* c = sline;
        while (c[0] >= 0) {
            int32_t s = c[0], e = c[1];
            c += 2;
            // Ends are exclusive, so end == s is a corner touch and still connects; only end < s
            // closes the run. Both lists are sorted, so no later run of this row could reach it
            // either.
            while (p && p->end < s) {
                ActiveRun* next = p->next;
                retire(p);
                p = next;
            }
            ActiveRun* item;
            scObject* g;
            int32_t reach; // end of the last run above this chain touched
            if (p && p->start <= e) {
                item = p;
                p = p->next;
                g = item->object;
                addRunTo(g, s, e);
                // The differing ends are the uncovered edges between the two rows. Above 10..20
                // and now 12..25 gives 2 + 5 + 2 = 9.
                g->perimeter += std::abs(item->start - s) + std::abs(item->end - e) + 2;
                g->xmin = std::min(g->xmin, s);
                g->xmax = std::max(g->xmax, e);
                g->ymax = y;
                ++item->chain;
                reach = item->end;
                // The same record moves down a row, keeping its object and chain; its old bounds
                // had to be read for the perimeter and reach first.
                item->start = s;
                item->end = e;
                append(item);
            } else {
                g = newObject(s, e, y);
                item = g ? newRun(g, s, e) : nullptr;
                // The runs still in p are simply abandoned here, since the caller frees the whole
                // pool on failure.
                if (!item)
                    return head;
                append(item);
                continue;
            }
            // Absorbing and forking alternate: an absorbed run may overhang to the right and fork,
            // and the forked run may in turn reach further runs above.
            for (;;) {
                // Absorb the further runs above that this run reaches.
                while (e > reach && p && p->start <= e) {
                    ActiveRun* p2 = p;
                    p = p->next;
                    // The absorbed run's chain ends here. It must be counted before the merge,
                    // which frees the object it belongs to.
                    if (p2->chain > 1)
                        ++p2->object->chains;
                    if (p2->object != g) {
                        ActiveRun* rows[2] = {head, p};
                        merge(g, p2->object, p2, rows);
                    }
                    --g->width;
                    // The gap up to e was already charged as uncovered, so the part under p2 is
                    // taken back and any overhang added. Above 0..10 and 15..20 with 0..18 below:
                    // 10 at first, then -3 and +2, giving 9.
                    g->perimeter += p2->start - std::min(p2->end, e);
                    if (p2->end > e)
                        g->perimeter += p2->end - e;
                    reach = p2->end;
                    BlockPoolFree(runPool, p2);
                }
                // Fork: the next runs of this row under the last run above.
                if (!(reach > e && c[0] >= 0 && c[0] <= reach))
                    break;
                s = c[0];
                e = c[1];
                c += 2;
                ActiveRun* fork = newRun(g, s, e);
                if (!fork)
                    return head;
                ++g->width;
                addRunTo(g, s, e);
                // The overhang up to reach was charged with the previous run, so the part this run
                // covers is taken back. Above 0..20 with 0..5 and 8..12 below: 17 at first, then 8
                // - 12 + 2 = -2, giving 15.
                g->perimeter += s - std::min(reach, e) + 2;
                if (e > reach)
                    g->perimeter += e - reach;
                g->xmax = std::max(g->xmax, e);
                append(fork);
            }
        }
        while (p) {
            ActiveRun* next = p->next;
            retire(p);
            p = next;
        }
        return head;
    }
};

} // namespace

// Clips the box to the picture. An empty box gives a set without objects; null means a missing
// picture or a failed allocation.
scObjectSet* scObjectGrabber(const TPicture* picture, int32_t x0, int32_t y0, int32_t x1,
                             int32_t y1, double resolution)
{
    if (!picture)
        return nullptr;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min<int64_t>(x1, int64_t(picture->columns) - 1);
    y1 = std::min<int64_t>(y1, int64_t(picture->rows) - 1);
    Grab grab;
    grab.set = static_cast<scObjectSet*>(ToolboxCalloc(1, sizeof(scObjectSet)));
    if (!grab.set)
        return nullptr;
    scObjectSet* set = grab.set;
    set->x0 = x0;
    set->x1 = x1;
    set->y0 = y0;
    set->y1 = y1;
    set->resolution = resolution;
    set->pool = AllocBlockPool(sizeof(scObject), "scObjectGrabber");
    grab.runPool = AllocBlockPool(sizeof(ActiveRun), "scObjectGrabber");
    grab.sline = x1 >= x0 ? alloc_sline(x1 - x0 + 1) : nullptr;
    grab.tail = &set->objects;
    grab.failed = !set->pool || !grab.runPool || (x1 >= x0 && !grab.sline);
    ActiveRun* open = nullptr;
    if (x1 >= x0)
        for (int32_t y = y0; y <= y1 && !grab.failed; ++y) {
            ReadSlineTPicture(picture, uint32_t(y), grab.sline, uint32_t(x0), uint32_t(x1),
                              nullptr);
            open = grab.row(open, y);
        }
    // Runs still open after the last row have yet to add their underside and chain.
    if (!grab.failed)
        for (ActiveRun* r = open; r;) {
            ActiveRun* next = r->next;
            grab.retire(r);
            r = next;
        }
    if (grab.sline)
        free_sline(grab.sline);
    FreeBlockPool(grab.runPool);
    if (grab.failed) {
        FreeBlockPool(set->pool);
        ToolboxFree(set);
        return nullptr;
    }
    // The perimeter holds at least 2 per run, so the division below never meets zero. A 10 by 10
    // square collects 12, then nine times 2, then 10 on retirement: 40, a ratio of 250. A lone
    // pixel has perimeter 4 and ratio 25.
    for (scObject* o = set->objects; o; o = o->next) {
        ++set->count;
        // The 16-bit measures saturate: a solid area of a large page has a
        // ratio above 32767, a dense hatch more columns, and a wrapped
        // negative value would classify it as the smallest of specks.
        o->mpRatio = saturated16(int64_t(o->mass) * 100 / o->perimeter);
        // Here height is still the run count and xmax still exclusive, so this share and the width
        // must be taken before both are rewritten.
        o->pctShort = saturated16(int64_t(o->shortRuns) * 100 / o->height);
        // An object one row high has no chain and reports one column.
        o->numcols = saturated16(std::max(o->chains, 1));
        o->width = o->xmax - o->xmin;
        o->height = o->ymax - o->ymin + 1;
        o->xmax -= 1;
        o->transposed = 0;
        o->type = 0;
    }
    return set;
}

// The bounds are cut to whole pixels; a failed bounds query gives null.
scObjectSet* scGrabPicture(const TPicture* picture)
{
    double xmin, ymin, xmax, ymax;
    if (!rastGetImageBounds(picture, &xmin, &ymin, &xmax, &ymax))
        return nullptr;
    return scObjectGrabber(picture, int32_t(xmin), int32_t(ymin), int32_t(xmax), int32_t(ymax),
                           rastGetImageColumnDPI(picture));
}

// The objects live in the set's pool, so every pointer to one of them dies here. Null is accepted.
void scFreeObjectSet(scObjectSet* set)
{
    if (!set)
        return;
    FreeBlockPool(set->pool);
    ToolboxFree(set);
}

// A second call restores the object. seedx is not exchanged, so it pairs with ymin only while the
// object is untransposed.
void scTransposeObject(scObject* o)
{
    std::swap(o->xmin, o->ymin);
    std::swap(o->xmax, o->ymax);
    std::swap(o->width, o->height);
    o->transposed ^= 1;
}

// ---------------------------------------------------------------------------
// Picking: a stack of pending spans; each run found is whitened at once, so
// it is met only once, and both neighbour rows are searched from it.

namespace {

struct PickItem {
    PickItem* next;
    int32_t row, start, end; // end exclusive; a seed has start == end
};

// Made by the first pick and kept between calls, so picking many objects does not set up a pool
// each time.
BlockPool* gPickPool = nullptr;

} // namespace

void scPickReset()
{
    FreeBlockPool(gPickPool);
    gPickPool = nullptr;
}

// Gives 1 also when the window misses the picture or no seed meets black, and 0 for missing
// arguments or a failed step. Runs are clipped to the window, so black beyond it stays in the
// source.
int PickAndMoveObject(TPicture* source, TPicture* target, const scWindow* window,
                      const scSeedList* seeds, const scRunCollector* runs, int32_t rowOffset,
                      int32_t restore)
{
    if (!source || !window || !seeds)
        return 0;
    const int32_t xmin = std::max(window->xmin, 0), ymin = std::max(window->ymin, 0);
    const int32_t xmax = int32_t(std::min<int64_t>(window->xmax, int64_t(source->columns) - 1));
    const int32_t ymax = int32_t(std::min<int64_t>(window->ymax, int64_t(source->rows) - 1));
    if (xmax < xmin || ymax < ymin)
        return 1;
    if (!gPickPool && !(gPickPool = AllocBlockPool(sizeof(PickItem), "PickAndMoveObject")))
        return 0;
    int32_t* sline = alloc_sline(xmax - xmin + 1);
    if (!sline)
        return 0;
    PickItem* stack = nullptr;
    PickItem* done = nullptr; // runs taken, for the restore
    bool ok = true;
    auto push = [&](PickItem*& list, int32_t row, int32_t s, int32_t e) {
        auto* item = static_cast<PickItem*>(BlockPoolAlloc(gPickPool));
        if (!item)
            return false;
        *item = PickItem{list, row, s, e};
        list = item;
        return true;
    };
    for (int32_t k = 0; k < seeds->count && ok; ++k) {
        const int32_t sx = seeds->points[2 * k], sy = seeds->points[2 * k + 1];
        if (sx < xmin || sx > xmax || sy < ymin || sy > ymax)
            continue;
        // With start == end == sx, the touch test below accepts a run a..b with a <= sx <= b, so a
        // run ending just before the seed is taken too.
        ok = push(stack, sy, sx, sx);
        while (ok && stack) {
            PickItem* span = stack;
            stack = span->next;
            const int32_t row = span->row, s = span->start, e = span->end;
            BlockPoolFree(gPickPool, span);
            if (row < ymin || row > ymax)
                continue;
            // The row is read afresh for each span, because earlier spans may have whitened runs
            // in it.
            ReadSlineTPicture(source, uint32_t(row), sline, uint32_t(xmin), uint32_t(xmax),
                              nullptr);
            for (const int32_t* r = sline; r[0] >= 0 && ok; r += 2) {
                const int32_t a = r[0], b = r[1];
                if (b < s || a > e)
                    continue; // not touching, corners included
                // The target first: whatever the walk has taken out of the
                // source is then in the target when a later write fails.
                if (target)
                    ok = FillSpanTPicture(target, uint32_t(row), uint32_t(a), uint32_t(b - 1), 1) !=
                         0;
                if (ok)
                    ok = FillSpanTPicture(source, uint32_t(row), uint32_t(a), uint32_t(b - 1), 0) !=
                         0;
                // The collector gets rows relative to rowOffset: a run 12..20 on row 105 with
                // offset 100 arrives as x 12, row 5, length 8.
                if (ok && runs)
                    ok = runs->addRun(runs->context, a, row - rowOffset, b - a) != 0;
                if (ok && restore == 1 && runs)
                    ok = push(done, row, a, b);
                if (ok)
                    ok = push(stack, row - 1, a, b) && push(stack, row + 1, a, b);
            }
        }
    }
    free_sline(sline);
    // Repainting has to wait until all seeds are walked: a run turned black earlier would be met
    // again and handed over twice.
    if (ok && restore == 1 && runs)
        for (PickItem* d = done; d && ok; d = d->next)
            ok = FillSpanTPicture(source, uint32_t(d->row), uint32_t(d->start),
                                  uint32_t(d->end - 1), 1) != 0;
    // The pool outlives this call, so spans left by a failure and the runs kept for the restore
    // must go back to it.
    for (PickItem* lists[2] = {stack, done}; PickItem * list : lists)
        while (list) {
            PickItem* next = list->next;
            BlockPoolFree(gPickPool, list);
            list = next;
        }
    if (!ok && target)
        (void)TPictureOrTPicture(source, target, 1); // best effort: the walk already failed
    return ok ? 1 : 0;
}

// Other objects reaching into the box stay, since only runs connected to the seed are followed.
// The object must be in the picture's own frame, untransposed.
int scEraseObject(TPicture* picture, TPicture* target, const scObject* object)
{
    const scWindow window{object->xmin, object->ymin, object->xmax, object->ymax};
    const int32_t seed[2] = {object->seedx, object->ymin};
    const scSeedList seeds{1, seed};
    return PickAndMoveObject(picture, target, &window, &seeds, nullptr, 0, 0);
}
