/*
 * Decides for each chain of a large object where it runs as a line and where as a thick area, and
 * records this in the chain's class, in break marks on its codes and in ramp marks on its widths.
 * VrAnalyzer settles small objects by size alone and otherwise passes the chains that have an end
 * to analyseChain, which goes from width histogram to stretch scan, junction zones and ramps. The
 * order matters: the zones correct the marks left by the scan, and ramps turn widths negative that
 * earlier steps read as plain numbers. The parity of gMarks links these steps, so one chain is
 * handled at a time.
 */
#include "cr2vlib/vr_analyze.h"

#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kHistogramSize = 366;
// Bit 15 is the sign bit of codes and widths alike, so a marked value reads as negative; marked()
// relies on this.
constexpr int16_t kMark = int16_t(0x8000);

struct HistogramEntry {
    int16_t width; // rounded; -1 closes the table
    int32_t count;
};

int16_t gMarks = 0; // break marks of the chain being analysed

// An entry of a chain: block and index; a null block is past the end.
struct Pos {
    VrCodeBlock* block;
    int32_t i;
    VrCodeEntry& entry() const { return block->entries[i]; }
    // A zero width closes the chain within a block. A ramp-marked width is negative, not zero, so
    // it still counts as valid.
    bool valid() const { return block && block->entries[i].width != 0; }
    Pos next() const
    {
        if (i + 1 < VR_CODE_BLOCK_ENTRIES)
            return Pos{block, i + 1};
        return Pos{block->next, 0};
    }
    Pos prev() const
    {
        if (i > 0)
            return Pos{block, i - 1};
        return block->prev ? Pos{block->prev, VR_CODE_BLOCK_ENTRIES - 1} : Pos{nullptr, 0};
    }
    bool operator==(const Pos&) const = default;
};

int32_t rounded(int32_t width)
{
    // Tenths of a pixel to whole pixels, halves going up: 34 gives 3 and 35 gives 4.
    return (width + 5) / 10;
}

int32_t step(const VrCodeEntry& entry)
{
    // An odd code is a diagonal step, 1.4 pixels; an even one is 1 pixel. Lengths are therefore in
    // tenths, like the widths they are compared with.
    return (entry.code & 1) ? 14 : 10;
}

bool marked(const VrCodeEntry& entry)
{
    return entry.code < 0;
}

void setClass(VrTraceChain* chain, int32_t chainClass)
{
    chain->type = uint16_t((chain->type & 0x0fff) | (chainClass << 12));
}

void addToHistogram(HistogramEntry* table, int32_t width)
{
    int32_t k = 0;
    for (; k < kHistogramSize && table[k].width != -1; ++k)
        if (table[k].width == width) {
            ++table[k].count;
            return;
        }
    if (k == kHistogramSize)
        return; // full: not counted
    table[k] = HistogramEntry{int16_t(width), 1};
    // The closing -1 moves up behind the new entry. A full table has no room for it, so each loop
    // over the table tests the size as well.
    if (k + 1 < kHistogramSize)
        table[k + 1].width = -1;
}

// Marks a stretch's first entry, or the one after it when that is marked.
void markStretchStart(Pos p)
{
    // The entry may already hold the break that closed the previous stretch. Marking it twice
    // would leave one break where two are needed and swap thin and thick from there on.
    if (marked(p.entry()))
        p = p.next();
    if (p.block) {
        p.entry().code = int16_t(p.entry().code | kMark);
        ++gMarks;
    }
}

// Rounded widths a thin stretch keeps to, and the length it needs.
struct WidthWindow {
    int32_t lo = 0, hi = -1; // empty when hi < lo
    int32_t minLength = 0;   // tenths of a pixel
    bool holds(int32_t r) const { return r >= lo && r <= hi; }
};

void stretchScan(VrTraceChain* chain, WidthWindow line, WidthWindow band)
{
    const Pos origin{chain->first, 0};
    bool open = false, inBand = false;
    Pos first{}, last{};
    int32_t length = 0;
    auto close = [&](Pos closing, bool byEnd) {
        open = false;
        // A stretch of a single entry has length 0 and is dropped here, which also keeps the
        // division below from dividing by zero.
        if (length == 0 || length < (inBand ? band : line).minLength)
            return;
        const int32_t difference = std::abs(first.entry().width - last.entry().width);
        // Both values are in tenths, so this is a slope limit of 0.3: ends of 30 and 42 over a
        // length of 40 give 120 / 40 = 3 and the stretch is dropped as a taper; over 50 they give
        // 2 and it is kept.
        if (difference * 10 / length >= 3)
            return;
        // A chain that starts thin says so by its class; the first entry is never given a break.
        if (first == origin) {
            setClass(chain, VR_CHAIN_THIN_FIRST);
        } else {
            markStretchStart(first);
        }
        // A stretch that runs to the chain's end needs no closing break, as nothing thick follows
        // it.
        if (!byEnd) {
            Pos target = closing;
            if (closing.entry().code == 0 || marked(closing.entry()))
                target = last;
            target.entry().code = int16_t(target.entry().code | kMark);
            ++gMarks;
        }
    };
    Pos p = origin;
    for (; p.valid(); p = p.next()) {
        const int32_t r = rounded(p.entry().width);
        const bool inLine = line.holds(r);
        if (!inLine && !band.holds(r)) {
            if (open)
                close(p, false);
            continue;
        }
        // A stroke of the other width starts here: the entry between
        // the two stays thick, a junction of the widths.
        if (open && inBand == inLine)
            close(p, false);
        if (!open) {
            open = true;
            inBand = !inLine;
            first = p;
            length = 0;
        } else {
            // The step into an entry is held in that entry's own code, so the first entry of a
            // stretch adds nothing.
            length += step(p.entry());
        }
        last = p;
    }
    if (open)
        close(p, true);
}

void startZone(VrTraceChain* chain)
{
    // The zone's reach in tenths of a pixel: a node width of 50 gives 36, so three straight steps
    // lie inside and the fourth, at 40, ends the walk.
    const int32_t q = std::max(14, chain->start->width * 72 / 100);
    int32_t length = 0, cleared = 0;
    Pos before{chain->first, 0};
    for (Pos p = before.next(); p.valid(); before = p, p = p.next()) {
        length += step(p.entry());
        if (length > q)
            break;
        if (marked(p.entry())) {
            p.entry().code = int16_t(p.entry().code & 0x7fff);
            ++cleared;
            --gMarks;
        }
    }
    bool mark;
    // An odd number of cleared breaks means the chain was thin where the zone ends, so one break
    // must bring it back to thin there. For a chain that began thin the parity is reversed, and it
    // now begins thick.
    if (vrChainClass(chain) == VR_CHAIN_THICK_FIRST) {
        mark = cleared % 2 == 1;
    } else {
        setClass(chain, VR_CHAIN_THICK_FIRST);
        mark = cleared % 2 == 0;
    }
    if (mark && !(before == Pos{chain->first, 0})) {
        before.entry().code = int16_t(before.entry().code | kMark);
        ++gMarks;
    }
}

void endZone(VrTraceChain* chain)
{
    const int32_t chainClass = vrChainClass(chain);
    // Each break switches the part, so the class and the parity of the breaks tell how the chain
    // ends: thick first with three breaks ends thin.
    const bool thinEnd = (chainClass == VR_CHAIN_THICK_FIRST && gMarks % 2 != 0) ||
                         (chainClass == VR_CHAIN_THIN_FIRST && gMarks % 2 == 0);
    const int32_t q = std::max(14, chain->end->width * 72 / 100);
    const Pos origin{chain->first, 0};
    Pos p = origin;
    for (Pos n = p.next(); n.valid(); n = n.next())
        p = n;
    int32_t length = 0;
    bool oddCleared = false;
    for (; !(p == origin); p = p.prev()) {
        length += (p.entry().code & 1) * 4 + 10;
        if (length > q)
            break;
        if (marked(p.entry())) {
            p.entry().code = int16_t(p.entry().code & 0x7fff);
            oddCleared = !oddCleared;
        }
    }
    if (p == origin)
        return; // the start marker carries no break
    // In both cases the chain is thin just before the zone, so a break here makes it thick up to
    // the junction. gMarks is left as it is, since nothing reads it again before the next chain
    // resets it.
    if ((thinEnd && !oddCleared) || (!thinEnd && oddCleared))
        p.entry().code = int16_t(p.entry().code | kMark);
}

bool hasBreak(const VrTraceChain* chain)
{
    for (Pos p = Pos{chain->first, 0}.next(); p.valid(); p = p.next())
        if (marked(p.entry()))
            return true;
    return false;
}

void ramps(VrTraceChain* chain)
{
    // Tells whether the part ahead of the next break is thick, which decides the side the ramp
    // lies on. The ramp calls change widths only, so the codes tested by this loop stay as they
    // were.
    bool before = vrChainClass(chain) == VR_CHAIN_THICK_FIRST;
    for (Pos p = Pos{chain->first, 0}.next(); p.valid(); p = p.next()) {
        if (!marked(p.entry()))
            continue;
        if (before)
            (void)vrRampBeforeBreak(p.block, p.i); // the width is for the vectorizer
        else
            vrRampAfterBreak(p.block, p.i);
        before = !before;
    }
}

void analyseChain(VrTraceChain* chain, HistogramEntry* table, int32_t maxLineWidth)
{
    // The right side is the chain's length in tenths: 10 steps, 6 of them along an axis, give 140
    // - 24 = 116. End widths of 60 and 60 reach that, so nothing of the chain lies clear of its
    // ends.
    if (chain->start->width + chain->end->width >= 14 * chain->steps - 4 * chain->axisSteps) {
        setClass(chain, VR_CHAIN_THICK);
        return;
    }
    // The table is shared by all chains; closing it at the first entry empties it.
    table[0].width = -1;
    for (Pos p{chain->first, 0}; p.valid(); p = p.next())
        addToHistogram(table, rounded(p.entry().width));
    setClass(chain, VR_CHAIN_THICK_FIRST);
    gMarks = 0;
    int32_t h = 0, m = 0;
    for (int32_t k = 0; k < kHistogramSize && table[k].width != -1; ++k)
        if (table[k].count > m) {
            m = table[k].count;
            h = table[k].width;
        }
    if (m < 4 || maxLineWidth / 2 < h) {
        setClass(chain, VR_CHAIN_THICK);
        return;
    }
    const int32_t lo = std::max(0, h - 2), hi = h + 1;
    int32_t s = 0;
    for (int32_t k = 0; k < kHistogramSize && table[k].width != -1; ++k)
        if (table[k].width >= lo && table[k].width <= hi)
            s += table[k].count;
    // The window must hold at least twice as many entries as the line width: a width of 5 needs
    // 10.
    if (s / 2 < h) {
        setClass(chain, VR_CHAIN_THICK);
        return;
    }
    // A chain can run on through a stroke of a wider pen, or two close
    // strokes inked into one band (a closed outline with one double side):
    // a long stretch of steady width about the next most common width
    // above the line's is a line too, not a thick area.
    int32_t h2 = 0, m2 = 0;
    for (int32_t k = 0; k < kHistogramSize && table[k].width != -1; ++k)
        if (table[k].width > hi && table[k].count > m2) {
            m2 = table[k].count;
            h2 = table[k].width;
        }
    WidthWindow band;
    // Starting the band above hi keeps the two windows apart, which stretchScan needs to tell them
    // from each other. With h = 4 the line window is 2 to 5; h2 = 7 gives a band of 6 to 8 and a
    // least length of 4 * 2 * 7 * 10 = 560 tenths, or 56 pixels.
    if (m2 >= 4 && maxLineWidth / 2 >= h2)
        band =
            WidthWindow{std::max(hi + 1, h2 - 2), h2 + 1, VR_BAND_MIN_LENGTH_WIDTHS * 2 * h2 * 10};
    stretchScan(chain, WidthWindow{lo, hi, 0}, band);
    if (chain->start->linkCount != 2) {
        // The start zone goes first because it may change the class and the number of breaks, from
        // which endZone works out how the chain ends.
        if (chain->start->linkCount > 1)
            startZone(chain);
        if (chain->end->linkCount != 1)
            endZone(chain);
    }
    // Thick first without a break is thick throughout. Thin first without a break stays as it is:
    // a plain line.
    if (vrChainClass(chain) == VR_CHAIN_THICK_FIRST && !hasBreak(chain)) {
        setClass(chain, VR_CHAIN_THICK);
        return;
    }
    ramps(chain);
}

} // namespace

VrAnalysedObject* VrAnalyzer(VrAnalysedObject* object, const vrRecogParam* param)
{
    if (!object || !param)
        return object;
    const int32_t w = object->xmax - object->xmin, h = object->ymax - object->ymin;
    if (w < param->smallObjectSize && h < param->smallObjectSize) {
        for (VrTraceChain* chain = object->chains; chain; chain = chain->next)
            setClass(chain, VR_CHAIN_THIN_FIRST);
        return object;
    }
    if (w < 50 && h < 50) {
        for (VrTraceChain* chain = object->chains; chain; chain = chain->next) {
            const int32_t f = 10 * chain->steps;
            // Both end widths must be below the step count in pixels: with 8 steps the limit is
            // 80, so widths of 30 and 90 make the chain thick. A chain without an end is thick
            // too.
            const bool thin = chain->start->width < f && chain->end && chain->end->width < f;
            setClass(chain, thin ? VR_CHAIN_THIN_FIRST : VR_CHAIN_THICK);
        }
        return object;
    }
    auto* table =
        static_cast<HistogramEntry*>(OGMMPoolAlloc(sizeof(HistogramEntry) * kHistogramSize));
    if (!table)
        vrStageFail(VR_STAGE_NO_MEMORY, "VrAnalyzer - Insufficient memory");
    for (VrTraceChain* chain = object->chains; chain; chain = chain->next)
        if (chain->end)
            analyseChain(chain, table, param->maxLineWidth);
    (void)OGMMPoolFree(table); // always 1
    return object;
}

int32_t vrRampBeforeBreak(VrCodeBlock* block, int32_t index)
{
    const Pos b{block, index};
    // The width at the break also limits the ramp's length: at 30, no more than three straight
    // steps are marked.
    const int32_t a = b.entry().width;
    int32_t widest = 0;
    for (Pos p = b.prev(); p.block && !marked(p.entry()); p = p.prev())
        widest = std::max<int32_t>(widest, p.entry().width);
    int32_t length = 0;
    Pos after = b;
    for (Pos p = b.prev(); p.block; after = p, p = p.prev()) {
        // Going backwards, the step between two entries is held in the later one, hence after and
        // not p.
        length += step(after.entry());
        if (marked(p.entry()) || p.entry().width == widest || length > a)
            break;
        p.entry().width = int16_t(p.entry().width | kMark);
    }
    return widest;
}

void vrRampAfterBreak(VrCodeBlock* block, int32_t index)
{
    const Pos b{block, index};
    const Pos previous = b.prev();
    const int32_t a = previous.block ? previous.entry().width : 0;
    int32_t widest = b.entry().width;
    for (Pos p = b.next(); p.valid() && !marked(p.entry()); p = p.next())
        widest = std::max<int32_t>(widest, p.entry().width);
    // The part is at its widest right at the break, so there is no ramp to mark.
    if (b.entry().width == widest)
        return;
    b.entry().width = int16_t(b.entry().width | kMark);
    int32_t length = 0;
    Pos last = b, p = b.next();
    bool reached = false;
    for (; p.valid() && !marked(p.entry()); last = p, p = p.next()) {
        length += step(p.entry());
        if (p.entry().width == widest) {
            reached = true;
            break;
        }
        if (length > a)
            break;
        p.entry().width = int16_t(p.entry().width | kMark);
    }
    if (length <= a && !reached)
        last.entry().width = int16_t(last.entry().width & 0x7fff);
}
