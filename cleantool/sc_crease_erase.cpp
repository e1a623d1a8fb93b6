/*
 * Sorts the crease objects by their first crease line and, for irregular ones, works out which of
 * the object's ink is dropped and which returns to the page. A mask starts as the ink under the
 * bands and from then on is only cleared: where attached content, wide corners or protrusions meet
 * a band, and over bands that are no crease lines. What the mask leaves uncovered is painted back
 * in one last step, so an earlier failure leaves the page untouched and the object can still go
 * back whole. The candidates' done marks carry state from the carving to the final clearing.
 */
#include "cleantool/sc_crease_erase.h"

#include "cleantool/sc_rows.h"
#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// All four edges are inclusive, unlike scStrip::end, so a width is x2 - x1 + 1.
struct Rect {
    int32_t x1, y1, x2, y2;
};

bool oddKind(int32_t kind)
{
    return kind == SC_BAND_CREASE || kind == SC_BAND_STRAIGHT;
}

// Wider than oddKind: a rejected band is filled into the mask and carved too, and the closing loop
// of erase_crease_bands then clears its box unless it is marked done.
bool carved(int32_t kind)
{
    return kind != SC_BAND_NONE && kind != SC_BAND_HOLES;
}

struct Extremes {
    const scStrip* thinnest = nullptr;
    const scStrip* thickest = nullptr;
    int32_t minFirst = 0, maxFirst = 0, minEnd = 0, maxEnd = 0;
    int32_t empty = 0;
};

// Fails when no strip is usable. Strips with a negated width, inside a crossing band's span, are
// passed over like empty ones, so a junction does not distort the thickness. Of equal widths the
// earliest strip is kept.
bool band_extremes(const scCreaseCandidate* c, Extremes& e)
{
    e = Extremes{};
    for (int32_t k = 0; k < c->stripCount; ++k) {
        const scStrip& s = c->strips[k];
        // A strip that met no black (past the object's ends within the
        // band's tile box) says nothing of the band's edges.
        if (s.width <= 0 || s.first < 0) {
            ++e.empty;
            continue;
        }
        if (!e.thinnest) {
            e.thinnest = e.thickest = &s;
            e.minFirst = e.maxFirst = s.first;
            e.minEnd = e.maxEnd = s.end;
            continue;
        }
        if (s.width < e.thinnest->width)
            e.thinnest = &s;
        if (s.width > e.thickest->width)
            e.thickest = &s;
        e.minFirst = std::min(e.minFirst, s.first);
        e.maxFirst = std::max(e.maxFirst, s.first);
        e.minEnd = std::min(e.minEnd, s.end);
        e.maxEnd = std::max(e.maxEnd, s.end);
    }
    return e.thinnest != nullptr;
}

// The work of one object: the mask, and whether anything was cut out.
struct Eraser {
    scPageLayout* l;
    scCreaseObject* co;
    TPicture* mask;
    bool cut = false;
    // Stays set once a step fails; the loops then stop and erase_crease_bands returns 0.
    bool failed = false;

    // The clamping lets callers pass rectangles that run past the picture; one turned inside out
    // by trimming paints nothing.
    void fill(Rect r, int32_t colour)
    {
        r.x1 = std::max(r.x1, 0);
        r.y1 = std::max(r.y1, 0);
        r.x2 = std::min<int32_t>(r.x2, int32_t(mask->columns) - 1);
        r.y2 = std::min<int32_t>(r.y2, int32_t(mask->rows) - 1);
        for (int32_t y = r.y1; y <= r.y2 && r.x1 <= r.x2 && !failed; ++y)
            if (!FillSpanTPicture(mask, uint32_t(y), uint32_t(r.x1), uint32_t(r.x2), colour))
                failed = true;
    }
    void cutOut(const Rect& r)
    {
        fill(r, 0);
        cut = true;
    }

    // The rectangle starts after the band's thinnest strip when the strip
    // lies before its centre, else ends at it.
    bool trimByThinnest(Rect& r, const scCreaseCandidate* c)
    {
        Extremes e;
        if (!band_extremes(c, e)) {
            failed = true;
            return false;
        }
        const scStrip* t = e.thinnest;
        if (c->vertical) {
            // For x from 0 to 300 and a strip from 20 to 50, 20 lies before the centre 150, so x1
            // becomes 50, the first pixel past the band. The rectangle can end up inverted, so
            // callers swap its edges or check its size.
            if (t->first < (r.x1 + r.x2) / 2)
                r.x1 = t->end;
            else
                r.x2 = t->first;
        } else {
            if (t->first < (r.y1 + r.y2) / 2)
                r.y1 = t->end;
            else
                r.y2 = t->first;
        }
        return true;
    }

    static Rect box(const scCreaseCandidate* c) { return Rect{c->x1, c->y1, c->x2, c->y2}; }
    static bool overlap(const Rect& a, const Rect& b)
    {
        return a.x1 <= b.x2 && a.x2 >= b.x1 && a.y1 <= b.y2 && a.y2 >= b.y1;
    }

    // Keeps the content hanging on band c: each crossing band that is no crease line is taken as a
    // block, trimmed back to c's thinnest thickness and cut out of the mask.
    void carvePartnerRegions(scCreaseCandidate* c)
    {
        for (scCreasePair* p = co->pairs; p && !failed; p = p->next) {
            if (p->h != c && p->v != c)
                continue;
            scCreaseCandidate* partner = p->h == c ? p->v : p->h;
            if (oddKind(partner->kind) || partner->done)
                continue;
            // Marked before the tests below, so neither another band nor the closing loop of
            // erase_crease_bands handles this partner again.
            partner->done = 1;
            Rect region = box(partner);
            // The block grows by the unclassified bands crossing the partner, one step only: bands
            // crossing those are not followed.
            for (scCreasePair* q = co->pairs; q; q = q->next) {
                if (q->h != partner && q->v != partner)
                    continue;
                scCreaseCandidate* other = q->h == partner ? q->v : q->h;
                if (other->kind != SC_BAND_NONE || other->done)
                    continue;
                other->done = 1;
                region.x1 = std::min(region.x1, other->x1);
                region.y1 = std::min(region.y1, other->y1);
                region.x2 = std::max(region.x2, other->x2);
                region.y2 = std::max(region.y2, other->y2);
            }
            Extremes e;
            if (!band_extremes(c, e)) {
                failed = true;
                return;
            }
            const int32_t lo = c->vertical ? region.x1 : region.y1;
            const int32_t hi = c->vertical ? region.x2 : region.y2;
            if (e.thinnest->end <= lo || e.thinnest->first > hi)
                continue;
            if (!trimByThinnest(region, c))
                return;
            if (region.x1 > region.x2)
                std::swap(region.x1, region.x2);
            if (region.y1 > region.y2)
                std::swap(region.y1, region.y2);
            // The block may reach under other carved bands as well; trimming by each keeps their
            // shadow in the mask.
            for (scCreaseCandidate* o = co->candidates; o; o = o->next)
                if (o != c && carved(o->kind) && overlap(box(o), region) &&
                    !trimByThinnest(region, o))
                    return;
            cutOut(region);
        }
    }

    // Works from the vertical band only, so a corner is not cut twice, once from either side.
    void carveJunctions(scCreaseCandidate* c)
    {
        if (!c->vertical)
            return;
        const int32_t half = l->dpi / 2;
        for (scCreasePair* p = co->pairs; p && !failed; p = p->next) {
            if (p->v != c || !oddKind(p->h->kind))
                continue;
            Rect r{std::max(c->x1, p->h->x1), std::max(c->y1, p->h->y1), std::min(c->x2, p->h->x2),
                   std::min(c->y2, p->h->y2)};
            if (r.x2 - r.x1 + 1 < half || r.y2 - r.y1 + 1 < half)
                continue;
            // The size is tested again after trimming. At 300 dpi a corner of 200 by 180 with
            // thinnest strips ending 30 and 20 pixels in leaves 170 by 160 and is cut out; a strip
            // ending at 60 would leave 140, under the limit of 150, and the corner stays in the
            // mask.
            if (!trimByThinnest(r, c) || !trimByThinnest(r, p->h))
                return;
            if (r.x2 - r.x1 + 1 >= half && r.y2 - r.y1 + 1 >= half)
                cutOut(r);
        }
    }

    // Cuts out the run of strips a to b but leaves the thinnest strip's width w in the mask, on
    // the side away from the protrusion. With a thinnest strip from 0 to 20 and a run from 0 to
    // 200, the run's centre 100 lies beyond 10, so 19 to 200 is cut.
    void protrusionRect(const scCreaseCandidate* c, const scStrip& a, const scStrip& b,
                        int32_t meanWidth, const Extremes& e)
    {
        const int32_t lo = std::min(a.first, b.first), hi = std::max(a.end, b.end);
        const int32_t w = e.thinnest->width;
        const int32_t L = std::max(hi - lo + 1, meanWidth);
        const int32_t centre = (e.thinnest->first + e.thinnest->end) / 2;
        int32_t c1, c2;
        if ((hi + lo) / 2 > centre) {
            c1 = lo + w - 1;
            c2 = hi;
        } else {
            c1 = lo;
            c2 = lo + L - w + 1;
        }
        // Each strip stands for half a spacing either way: strips at 300 and 390 with a spacing of
        // 30 cover 285 to 405.
        const int32_t half = co->stripSpacing / 2;
        const int32_t a1 = std::max(a.position - half, 0), a2 = b.position + half;
        cutOut(c->vertical ? Rect{c1, a1, c2, a2} : Rect{a1, c1, a2, c2});
    }

    // Looks for runs of strips whose edge on one side stands out by at least depth from the
    // innermost edge found on that side. A smaller spread ends the search early, as no strip could
    // then pass the threshold.
    void carveProtrusions(const scCreaseCandidate* c, bool endSide, int32_t depth, int32_t minRun)
    {
        Extremes e;
        if (!band_extremes(c, e)) {
            failed = true;
            return;
        }
        const int32_t spread = endSide ? e.maxEnd - e.minEnd : e.maxFirst - e.minFirst;
        if (spread < depth)
            return;
        const int32_t threshold = endSide ? e.minEnd + depth : e.maxFirst - depth;
        const auto in = [&](const scStrip& s) {
            return s.width >= 1 && s.first >= 0 &&
                   (endSide ? s.end >= threshold : s.first <= threshold);
        };
        // A single strip never makes a protrusion, however small minRun comes out at coarse
        // spacings.
        const int32_t enough = std::max(minRun, 2);
        const scStrip* remembered = nullptr;
        const scStrip* start = nullptr;
        const scStrip* last = nullptr;
        int32_t count = 0, widths = 0;
        for (int32_t k = 0; k < c->stripCount && !failed; ++k) {
            const scStrip& s = c->strips[k];
            if (in(s)) {
                if (!start) {
                    start = &s;
                    count = widths = 0;
                }
                last = &s;
                ++count;
                widths += s.width;
                continue;
            }
            if (start) {
                if (count >= enough)
                    protrusionRect(c, *start, *last, widths / count, e);
                start = nullptr;
            } else {
                remembered = s.width < 1 || s.first < 0 ? nullptr : &s;
            }
        }
        // A run reaching the last strip has no later strip to show the band narrowing again, so
        // its mean width must exceed the remembered strip's by more than half an inch, unless none
        // is remembered.
        if (start && count >= enough &&
            (!remembered || widths / count - remembered->width > int32_t(l->dpi * 0.5)))
            protrusionRect(c, *start, *last, widths / count, e);
    }

    // A side facing the nearby page edge is not searched: a band starting in the first third of
    // the content is examined on its end side only. A band in the middle, or one reaching both
    // outer thirds, is examined on both.
    void carveInnerSides(const scCreaseCandidate* c)
    {
        const double* b = l->contentBox;
        const double dx = (b[2] - b[0]) / 3, dy = (b[3] - b[1]) / 3;
        bool startSide = true, endSide = true;
        if (dx > 0 && dy > 0) {
            if (c->vertical) {
                startSide = !(c->x1 < b[0] + dx);
                endSide = !(c->x2 > b[2] - dx);
            } else {
                startSide = !(c->y1 < b[1] + dy);
                endSide = !(c->y2 > b[3] - dy);
            }
        }
        if (!startSide && !endSide)
            startSide = endSide = true;
        const int32_t depth = l->dpi / 2 - 1;
        // The division is a whole one: 300 dpi and a spacing of 30 give 301 / 30 = 10, then 7
        // strips.
        const int32_t minRun = int32_t(((l->dpi + 1) / std::max(co->stripSpacing, 1)) * 0.75);
        if (startSide)
            carveProtrusions(c, false, depth, minRun);
        if (endSide && !failed)
            carveProtrusions(c, true, depth, minRun);
    }
};

// Back into the page as it was.
bool putBack(scPageLayout* l, scCreaseObject* co)
{
    return scEraseObject(co->picture, l->picture, co->object) != 0;
}

} // namespace

int erase_crease_bands(scPageLayout* l, scCreaseObject* co)
{
    Eraser er{l, co, AllocSameTPicture(co->picture)};
    if (!er.mask)
        return 0;
    const auto done = [&](int result) {
        FreeTPicture(er.mask);
        return result;
    };
    bool allLines = true;
    for (scCreaseCandidate* c = co->candidates; c; c = c->next) {
        c->done = 0;
        allLines = allLines && oddKind(c->kind);
    }
    // With crease lines alone the whole object is marked for erasing, including ink outside the
    // band boxes.
    if (allLines) {
        if (!TPictureOrTPicture(er.mask, co->picture, 0))
            return done(0);
    } else {
        const double* b = l->contentBox;
        const double dx = (b[2] - b[0]) / 3, dy = (b[3] - b[1]) / 3;
        for (scCreaseCandidate* c = co->candidates; c; c = c->next) {
            if (!carved(c->kind))
                continue;
            // Boxes near the content's border are stretched to the page edge so that ink outside
            // the band goes too. For content from 300 to 2700 a third is 800, so a band with x1 =
            // 350, below 1100, starts at 0. The AND below limits the mask to the object's own ink.
            Rect r{c->x1, c->y1, c->x2, c->y2};
            if (r.y1 < b[1] + dy)
                r.y1 = 0;
            if (r.y2 > b[3] - dy)
                r.y2 = l->rows - 1;
            if (r.x1 < b[0] + dx)
                r.x1 = 0;
            if (r.x2 > b[2] - dx)
                r.x2 = l->columns - 1;
            er.fill(r, 1);
        }
        if (er.failed || !TPictureAndTPicture(er.mask, co->picture, 0))
            return done(0);
    }
    const int32_t half = l->dpi / 2;
    for (scCreaseCandidate* c = co->candidates; c && !er.failed; c = c->next) {
        if (!carved(c->kind))
            continue;
        if (co->pairs)
            er.carvePartnerRegions(c);
        const bool narrow =
            oddKind(c->kind) && (c->x2 - c->x1 + 1 <= half || c->y2 - c->y1 + 1 <= half);
        if (!narrow && !er.failed) {
            if (co->pairCount > 1)
                er.carveJunctions(c);
            if (!er.failed)
                er.carveInnerSides(c);
        }
    }
    bool found = false;
    // Even kinds are the bands that are no crease lines. Clearing their boxes returns their ink to
    // the page, including where they overlap a crease line.
    for (scCreaseCandidate* c = co->candidates; c && !er.failed; c = c->next)
        if (c->kind % 2 == 0 && !c->done) {
            er.fill(Rect{c->x1, c->y1, c->x2, c->y2}, 0);
            c->done = 1;
            found = true;
        }
    if (er.failed)
        return done(0);
    if (er.cut || found) {
        // Works on a copy because the caller still needs the object's picture whole if a step here
        // fails.
        TPicture* rest = CopyTPicture(co->picture);
        if (!rest)
            return done(0);
        const bool ok =
            TPictureAndNotTPicture(rest, er.mask, 0) && TPictureOrTPicture(l->picture, rest, 0);
        FreeTPicture(rest);
        if (!ok)
            return done(0);
    }
    return done(1);
}

// Returns 0 only when no crease record exists; an object whose erasing fails does not change the
// result.
int clean_crease_objects(scPageLayout* l)
{
    if (!l->crease)
        return 0;
    for (scCreaseObject* co = l->crease->objects; co; co = co->next) {
        scObject* o = co->object;
        if (!o || o->type != SC_TYPE_CREASE || !co->picture)
            continue;
        // No outcome below restores SC_TYPE_CREASE, so a second call passes over objects already
        // handled.
        o->type = 0;
        scCreaseCandidate* line = nullptr;
        // The first crease line decides for the whole object, and horizontal candidates come first
        // in the list.
        for (scCreaseCandidate* c = co->candidates; c && !line; c = c->next)
            if (oddKind(c->kind))
                line = c;
        if (!line) {
            o->type = SC_TYPE_NOT_TEXT;
        } else if (line->kind == SC_BAND_STRAIGHT) {
            // The crease object itself reaches into its own middle third, so
            // a straight uniform band always frames the content.
            o->type = SC_TYPE_FRAMING;
            line->kind = SC_BAND_HOLES;
        } else {
            o->type = SC_TYPE_ROW;
        }
        // With noDeskew set the object keeps SC_TYPE_ROW but goes back whole.
        if (o->type == SC_TYPE_ROW && !l->noDeskew) {
            if (erase_crease_bands(l, co))
                continue;
            // Not completed: the object goes back whole.
            o->type = SC_TYPE_NOT_TEXT;
        }
        (void)putBack(l, co); // a failed pick paints back what it took
    }
    return 1;
}
