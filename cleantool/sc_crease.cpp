/*
 * Finds long dark bands near the edges of the page's content and derives one or two page outlines
 * from them. detect_crease picks each long object out of the page picture into its own picture,
 * with a diagonally mirrored copy so that both directions can be read by rows. analyseObject then
 * finds bands, pairs crossing ones, samples strips across them and sets their kinds; the order
 * matters, as sampling needs the pairs and classifying needs the strips. After the last object,
 * prune, chooseGutter and makePageOutlines work on the shared scCrease, again in that order.
 */
#include "cleantool/sc_crease.h"

#include "raster/picture/mirror.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The memory is zeroed and no constructor runs, so this suits plain records only; a new record's
// links are null and its counts 0. Callers must test for null.
template <typename T>
T* layoutCalloc(scPageLayout* l, size_t count = 1)
{
    return static_cast<T*>(heapAllocZeroed(l->heap, count * sizeof(T)));
}

// The kinds that count as page edges or folds. Bands marked SC_BAND_HOLES or SC_BAND_REJECTED fail
// this test and so drop out of prune and the page outlines.
bool oddKind(int32_t kind)
{
    return kind == SC_BAND_CREASE || kind == SC_BAND_STRAIGHT;
}

// The band's coordinates along it and across it.
int32_t along1(const scCreaseCandidate* c)
{
    return c->vertical ? c->y1 : c->x1;
}
int32_t along2(const scCreaseCandidate* c)
{
    return c->vertical ? c->y2 : c->x2;
}
int32_t across1(const scCreaseCandidate* c)
{
    return c->vertical ? c->x1 : c->y1;
}
int32_t across2(const scCreaseCandidate* c)
{
    return c->vertical ? c->x2 : c->y2;
}

// Working state for one crease object. The vectors only point at candidates on the layout's heap,
// and their order must not change: a pair names its two bands by index into them.
struct Analysis {
    scPageLayout* l;
    scCreaseObject* co;
    int32_t G;
    std::vector<scCreaseCandidate*> horizontal, vertical; // in the order found
};

// Turns tile indices into pixels: c to d is the tile range along the run with d exclusive, e to b
// the tile rows with b inclusive. Tiles are 32 pixels, so c = 2, d = 5 gives 64 to 159. The upper
// ends are clipped because the last tile may stick out past the picture.
void addBand(Analysis& a, bool vertical, int32_t c, int32_t d, int32_t e, int32_t b,
             const TPicture* picture)
{
    auto* cand = layoutCalloc<scCreaseCandidate>(a.l);
    if (!cand)
        return;
    const int32_t x1 = c * 32, x2 = std::min<int32_t>(d * 32 - 1, int32_t(picture->columns) - 1);
    const int32_t y1 = e * 32, y2 = std::min<int32_t>(b * 32 + 31, int32_t(picture->rows) - 1);
    cand->vertical = vertical ? 1 : 0;
    // A vertical band was found in the mirrored picture, where rows are page columns, so the axes
    // are swapped back here. From now on each candidate is in page coordinates.
    if (vertical) {
        cand->x1 = y1;
        cand->x2 = y2;
        cand->y1 = x1;
        cand->y2 = x2;
        a.vertical.push_back(cand);
    } else {
        cand->x1 = x1;
        cand->x2 = x2;
        cand->y1 = y1;
        cand->y2 = y2;
        a.horizontal.push_back(cand);
    }
}

// Runs of non-white tiles of at least the threshold, grown into bands down
// the tile rows.
void findBands(Analysis& a, const TPicture* p, bool vertical, int32_t minRun)
{
    const int32_t rows = int32_t(p->tileRows), cols = int32_t(p->tileColumns);
    const int32_t dpi = p->rowDPI >= 1 ? int32_t(p->rowDPI) : SC_NOMINAL_DPI;
    // In tile rows of 32 pixels, this is about one inch: 9 rows at 300 dpi.
    const int32_t r = dpi / 32;
    int32_t threshold = minRun;
    // At most one band is open at a time: tiles c to d, rows e to b. As d is an exclusive end, d
    // == 0 can stand for no open band.
    int32_t c = 0, d = 0, e = 0, b = 0;
    for (int32_t row = 0; row < rows; ++row) {
        const uint64_t* entries = p->rowTable[row];
        bool joined = false;
        for (int32_t col = 0; col < cols;) {
            while (col < cols && TileEntryWhite(entries[col]))
                ++col;
            const int32_t start = col;
            while (col < cols && !TileEntryWhite(entries[col]))
                ++col;
            const int32_t length = col - start;
            // The length is 0 when the row ends in white tiles; the separate test matters because
            // minRun rounds down to 0 at very low resolutions.
            if (length == 0 || length < threshold)
                continue;
            // The first long enough run opens the band, and the rest of the row is left out.
            if (d == 0) {
                c = start;
                d = col;
                e = b = row;
                joined = true;
                break;
            }
            // Runs that merely touch the band's ends count as overlapping.
            const bool overlaps = start <= d && col >= c;
            if (overlaps) {
                // A run more than twice as wide as the band raises the bar for the rows below:
                // band 10 and run 30 give a threshold of 20. If the narrow part is already about
                // an inch tall, the band's top moves down to this row, which cuts that part off.
                if (length > 2 * (d - c)) {
                    threshold = ((d - c) + length) / 2;
                    if (b - e >= r)
                        e = row;
                }
            } else if (col != cols) {
                // A run beside the band is passed over, unless it reaches the last tile column, in
                // which case it is joined all the same.
                continue;
            }
            c = std::min(c, start);
            d = std::max(d, col);
            b = row;
            joined = true;
        }
        // A row that adds nothing closes the band. The raised threshold must go back to minRun, or
        // the next band would be held to the width of this one.
        if (d != 0 && !joined) {
            addBand(a, vertical, c, d, e, b, p);
            d = 0;
            threshold = minRun;
        }
    }
    if (d != 0)
        addBand(a, vertical, c, d, e, b, p);
}

// Marks the strips of cand that fall within the other band's extent. There the reading across
// would measure the crossing band, so the sign of the width carries the mark and later steps use
// positive widths only.
void samplePair(scCreaseCandidate* cand, const scCreaseCandidate* other)
{
    const int32_t lo = cand->vertical ? other->y1 : other->x1;
    const int32_t hi = cand->vertical ? other->y2 : other->x2;
    for (int32_t k = 0; k < cand->stripCount; ++k)
        if (cand->strips[k].position >= lo && cand->strips[k].position <= hi)
            cand->strips[k].width = -1;
}

// Measures the band's thickness at evenly spaced strips and takes the commonest width as its
// thickness. Needs the pairs of the object to be complete. Returns false when memory runs out,
// which makes analyseObject give up on the object.
bool sampleBand(Analysis& a, scCreaseCandidate* cand)
{
    scCreaseObject* co = a.co;
    const int32_t start = along1(cand), end = along2(cand);
    const int32_t s = std::max(co->stripSpacing, 1);
    // The count is made odd so that one strip sits in the middle, and is at least 1 for a short
    // band. A band from 0 to 3000 with spacing 30 gives n = 99 and g = 30, with strips from 29 to
    // 2969.
    int32_t n = std::min((end - start - s) / s, co->maxStrips);
    if (n % 2 == 0)
        --n;
    n = std::max(n, 1);
    const int32_t g = (end - start) / (n + 1);
    cand->strips = layoutCalloc<scStrip>(a.l, size_t(n));
    if (!cand->strips)
        return false;
    cand->stripCount = n;
    for (int32_t k = 0; k < n; ++k) {
        cand->strips[k].position = (start + end - 1) / 2 - g * (n / 2) + g * k;
        cand->strips[k].width = 1; // the sign, for now
    }
    for (scCreasePair* pr = co->pairs; pr; pr = pr->next) {
        scCreaseCandidate* h = a.horizontal[pr->horizontal];
        scCreaseCandidate* v = a.vertical[pr->vertical];
        if (h == cand)
            samplePair(cand, v);
        else if (v == cand)
            samplePair(cand, h);
    }
    const int32_t c1 = across1(cand), c2 = across2(cand);
    const int32_t extent = c2 - c1;
    int32_t* sline = alloc_sline(std::max(c2 - c1 + 1, 1));
    std::vector<int32_t> hist(size_t(extent) + 3, 0), work(size_t(extent) + 3, 0);
    if (!sline)
        return false;
    for (int32_t k = 0; k < n; ++k) {
        scStrip& st = cand->strips[k];
        // Take the sign before the width is overwritten below.
        const int32_t sign = st.width;
        // A strip runs across its band, so a vertical band is read along rows of the picture and a
        // horizontal one along rows of the mirrored copy.
        const TPicture* p = cand->vertical ? co->picture : co->transposed;
        const int32_t line = std::clamp<int32_t>(st.position, 0, int32_t(p->rows) - 1);
        st.first = st.end = -1;
        int32_t gaps = 0;
        if (c2 - 1 >= c1)
            ReadSlineTPicture(p, uint32_t(line), sline, uint32_t(c1), uint32_t(c2 - 1), nullptr);
        else
            sline[0] = sline[1] = -1;
        // The runs come as start and end pairs closed by a negative value. The strip spans from
        // the first start to the last end, and the white between runs adds up in gaps. With no run
        // at all, first and end stay -1 and the width works out as 1.
        for (const int32_t* rr = sline; rr[0] >= 0; rr += 2) {
            if (st.first < 0)
                st.first = rr[0];
            else
                gaps += rr[0] - st.end;
            st.end = rr[1];
        }
        st.gaps = int16_t(std::min(gaps, 32767));
        // Clamped before the cast because the field has 16 bits. Only positive widths enter the
        // histogram, so strips under a crossing band have no say in the thickness.
        st.width = int16_t(sign * std::min(st.end - st.first + 1, 32767));
        if (st.width > 0 && st.width < int32_t(hist.size()))
            ++hist[size_t(st.width)];
    }
    free_sline(sline);
    // The histogram tolerance grows with the band's box: 2 up to 149 pixels, then a fiftieth, so 4
    // at 200.
    const int32_t h = extent < 150 ? 2 : extent / 50;
    scSmoothAndMarkPeaks(hist.data(), work.data(), int32_t(hist.size()), h - 1);
    for (auto& peak : cand->peaks)
        peak[0] = scTakeMaximum(hist.data(), int32_t(hist.size()), h - 1, &peak[1]);
    cand->thickness = cand->peaks[0][0];
    cand->length = end - start;
    return true;
}

// Writes a strip as a flat section x1, y1, x2, y2 in page coordinates. The position is passed
// separately so that the section can be placed elsewhere than where it was measured.
void setSection(const scCreaseCandidate* cand, const scStrip& st, int32_t position, int32_t out[4])
{
    if (cand->vertical) {
        out[0] = st.first;
        out[1] = position;
        out[2] = st.end;
        out[3] = position;
    } else {
        out[0] = position;
        out[1] = st.first;
        out[2] = position;
        out[3] = st.end;
    }
}

// Sets kind, end sections, side and offset of one sampled band. A band that returns early keeps
// the kind it had and has no sections.
void classifyBand(Analysis& a, scCreaseCandidate* cand)
{
    const scPageLayout* l = a.l;
    const int32_t G = a.G, N = cand->thickness, n = cand->stripCount;
    const scStrip* s = cand->strips;
    const int32_t acrossExtent = across2(cand) - across1(cand) + 1;
    const int32_t K = acrossExtent < 150 ? 2 : acrossExtent / 50;
    int32_t solid = 0, other = 0, largest = 0;
    for (int32_t k = 0; k < n; ++k) {
        // A strip is solid when gaps fill less than half of it: width 40 with gaps of 19 is solid,
        // with 20 it is not. The band needs at least 7 solid strips and four times as many as the
        // others.
        if (s[k].width <= 0)
            continue;
        (s[k].gaps < s[k].width - s[k].gaps ? solid : other) += 1;
        largest = std::max<int32_t>(largest, s[k].width);
    }
    if (!(solid >= 7 && solid >= 4 * other))
        return;
    bool scored = false;
    const int32_t Kp = N < 15 ? 2 : N / 5;
    // Above the limit G the thickness alone makes a crease. Between G / 2 and G the band must also
    // be uneven, since an even line of that thickness may be a drawn rule.
    if (N > G) {
        cand->kind = SC_BAND_CREASE;
    } else if (N > G / 2) {
        scored = true;
        int32_t score = 0;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t w = s[k].width;
            // Strips close to N say nothing, moderately different ones speak for a crease, wild
            // ones against it. With N = 12 and Kp = 2, a width of 13 counts 0, 16 counts 1 and 40
            // counts -1.
            if (w > 0 && std::abs(w - N) > Kp)
                score += std::abs(w - N) > 2 * N ? -1 : 1;
        }
        if (score > 0)
            cand->kind = SC_BAND_CREASE;
    }
    if (cand->kind == SC_BAND_CREASE) {
        std::vector<int32_t> positive;
        for (int32_t k = 0; k < n; ++k)
            if (s[k].width > 0)
                positive.push_back(k);
        const int32_t K2 = N < 150 ? 2 : N / 50;
        // A thick band whose two outer strips at each end agree in width, with no strip notably
        // wider, may be straight instead. Four usable strips are needed for that comparison.
        if (positive.size() >= 4) {
            const int32_t Q = s[positive[0]].width;
            const int32_t ends[3] = {s[positive[1]].width, s[positive[positive.size() - 2]].width,
                                     s[positive.back()].width};
            bool steady = Q >= l->dpi / 12 && largest - Q <= K2;
            for (const int32_t w : ends)
                steady = steady && std::abs(w - Q) <= K2;
            if (steady) {
                int32_t below = 0, startJumps = 0, endJumps = 0;
                for (int32_t k = 0; k < n; ++k) {
                    below += s[k].width < 1 ? 1 : 0;
                    // Only strips narrower than the steady width are checked for a jump of an edge
                    // against the strip before.
                    if (k > 0 && s[k].width < Q - K2) {
                        startJumps += std::abs(s[k].first - s[k - 1].first) > K2 ? 1 : 0;
                        endJumps += std::abs(s[k].end - s[k - 1].end) > K2 ? 1 : 0;
                    }
                }
                // The band stays a crease if another band crosses any strip, which leaves a
                // negative width, or if both of its edges jump.
                if (below == 0 && !(startJumps > 0 && endJumps > 0)) {
                    cand->kind = SC_BAND_STRAIGHT;
                    int32_t holed = 0;
                    // Inner strips with gaps of a quarter of their width or more, such as 10 in
                    // 40, count as holed. Three of them, with few jumps, make the band
                    // SC_BAND_HOLES, which oddKind does not accept.
                    for (int32_t k = 1; k + 1 < n; ++k)
                        holed += s[k].width > 0 && s[k].gaps >= s[k].width / 4 ? 1 : 0;
                    if (std::max(startJumps, endJumps) < n / 2 && holed > 2)
                        cand->kind = SC_BAND_HOLES;
                }
            }
        }
    }
    // Sections: the first and the last strip of the band's thickness.
    int32_t T = cand->kind == SC_BAND_CREASE ? (N < 150 ? 2 : N / 50) : scored ? Kp : K;
    // Looks for a strip of about thickness N, doubling the tolerance until one fits, so that an
    // odd strip at the end does not define the edge.
    int32_t found = -1;
    for (; found < 0 && T <= 4 * std::max(acrossExtent, 1); T *= 2)
        for (int32_t k = 0; k < n && found < 0; ++k)
            if (s[k].width > 0 && std::abs(s[k].width - N) <= T)
                found = k;
    if (found < 0)
        return;
    // The loop doubles T once more after the match: when 4 matched, T is 8 here and goes back to
    // 4.
    T /= 2; // the tolerance that matched
    int32_t lastFound = found;
    for (int32_t k = found; k < n; ++k)
        if (s[k].width > 0 && std::abs(s[k].width - N) <= T)
            lastFound = k;
    // The sections are measured at the matching strips but placed at the outermost strip
    // positions, so they span the whole sampled length.
    setSection(cand, s[found], s[0].position, cand->first);
    setSection(cand, s[lastFound], s[n - 1].position, cand->last);

    // Side and offset.
    const int32_t top = cand->vertical ? std::min(cand->first[0], cand->last[0])
                                       : std::min(cand->first[1], cand->last[1]);
    const int32_t bottom = cand->vertical ? std::max(cand->first[2], cand->last[2])
                                          : std::max(cand->first[3], cand->last[3]);
    const int32_t centre = (top + bottom) / 2;
    const int32_t third = std::max((cand->vertical ? l->columns : l->rows) / 3, 1);
    // Which third of the page the band's centre lies in. With 2550 columns a third is 850, so
    // centre 1200 gives zone 1 and, for a vertical band, side 4. Sides 0 to 2 run from top to
    // bottom, 3 to 5 from left to right. The clamp covers a centre past the third multiple, which
    // rounding allows.
    const int32_t zone = std::clamp(centre / third, 0, 2);
    cand->side = zone + (cand->vertical ? 3 : 0);
    const int32_t c1 = across1(cand), c2 = across2(cand);
    // Measured within the band's own box: from its outer edge for zones 0 and 2, from its middle
    // for zone 1. chooseGutter prefers small values.
    cand->offset = zone == 0   ? top - c1
                   : zone == 1 ? std::abs(centre - (c1 + 1 + c2) / 2)
                               : c2 - bottom;

    // Ends well inside the content are no page edge.
    const double* box = l->contentBox;
    const double cs = cand->vertical ? box[1] : box[0], ce = cand->vertical ? box[3] : box[2];
    const double D = (ce - cs) / 10;
    const bool firstInside = s[0].position > cs + D;
    const bool lastInside = s[n - 1].position < ce - D;
    const int32_t firstThick =
        cand->vertical ? cand->first[2] - cand->first[0] : cand->first[3] - cand->first[1];
    const int32_t lastThick =
        cand->vertical ? cand->last[2] - cand->last[0] : cand->last[3] - cand->last[1];
    // An end counts as inside when it stops more than a tenth of the content's extent short. Both
    // ends inside reject the band; one inside end is accepted only if its section is at most 20
    // pixels thick.
    if ((firstInside && lastInside) || (firstInside && !lastInside && firstThick > 20) ||
        (lastInside && !firstInside && lastThick > 20))
        cand->kind = SC_BAND_REJECTED;
}

// Settles thin bands, those up to G, by the bands they meet at their ends: a thick crease confirms
// a thin partner, while two thin ones reject each other. Horizontal bands go first, and the second
// loop works on the kinds they leave behind.
void resolveBandPairs(Analysis& a)
{
    const int32_t G = a.G;
    const bool anyPairs = a.co->pairs != nullptr;
    for (size_t hi = 0; hi < a.horizontal.size(); ++hi) {
        scCreaseCandidate* h = a.horizontal[hi];
        if (h->kind != SC_BAND_CREASE)
            continue;
        // With no crossing anywhere in the object, nothing can confirm a thin band.
        if (!anyPairs && h->thickness <= G) {
            h->kind = SC_BAND_REJECTED;
            continue;
        }
        for (scCreasePair* p = a.co->pairs; p; p = p->next) {
            // Only pairs where the vertical band sits at the left (8) or right (16) end of this
            // one count; the second loop likewise takes the top (1) and bottom (3) ends.
            if (p->horizontal != hi || (p->xcode != 8 && p->xcode != 16))
                continue;
            scCreaseCandidate* v = a.vertical[p->vertical];
            if (h->thickness > G) {
                if (v->thickness <= G)
                    v->kind = SC_BAND_CREASE;
            } else if (!(v->kind == SC_BAND_CREASE && v->thickness > G)) {
                h->kind = v->kind = SC_BAND_REJECTED;
            }
        }
    }
    for (size_t vi = 0; vi < a.vertical.size(); ++vi) {
        scCreaseCandidate* v = a.vertical[vi];
        if (v->kind != SC_BAND_CREASE)
            continue;
        if (!anyPairs && v->thickness <= G) {
            v->kind = SC_BAND_REJECTED;
            continue;
        }
        for (scCreasePair* p = a.co->pairs; p; p = p->next) {
            if (p->vertical != vi || (p->ycode != 1 && p->ycode != 3))
                continue;
            scCreaseCandidate* h = a.horizontal[p->horizontal];
            if (v->thickness > G) {
                if (h->thickness <= G && h->kind != SC_BAND_CREASE)
                    h->kind = SC_BAND_CREASE;
            } else if (!(h->kind == SC_BAND_CREASE && h->thickness > G)) {
                v->kind = SC_BAND_REJECTED;
                if (h->kind != SC_BAND_REJECTED)
                    h->kind = SC_BAND_REJECTED;
            }
        }
    }
}

// True when at least one side of the band's box is within half an inch of the matching side of the
// content box. One side is enough, so a band through the middle that reaches the top passes.
bool nearEdge(const scPageLayout* l, const scCreaseCandidate* c)
{
    const double* b = l->contentBox;
    const double m = l->dpi / 2;
    return std::fabs(c->y1 - b[1]) <= m || std::fabs(b[3] - c->y2) <= m ||
           std::fabs(c->x1 - b[0]) <= m || std::fabs(b[2] - c->x2) <= m;
}

// Bands, pairs, samples and kinds of one crease object; its crease lines.
int32_t analyseObject(scPageLayout* l, scCreaseObject* co, int32_t G)
{
    Analysis a{l, co, G, {}, {}};
    const int32_t minRun = 3 * l->dpi / 64;
    // Runs must be at least 14 tiles long at 300 dpi, about an inch and a half. Vertical bands are
    // searched in the mirrored picture, where they run along the rows.
    findBands(a, co->transposed, true, minRun);
    findBands(a, co->picture, false, minRun);
    // Horizontal ones first, each group newest first.
    scCreaseCandidate** link = &co->candidates;
    for (auto it = a.horizontal.rbegin(); it != a.horizontal.rend(); ++it) {
        *link = *it;
        link = &(*it)->next;
    }
    // The verticals are chained behind the horizontals; firstVertical marks where they begin.
    for (auto it = a.vertical.rbegin(); it != a.vertical.rend(); ++it) {
        if (!co->firstVertical)
            co->firstVertical = *it;
        *link = *it;
        link = &(*it)->next;
    }
    *link = nullptr;
    co->horizontalCount = int32_t(a.horizontal.size());
    co->verticalCount = int32_t(a.vertical.size());
    co->candidateCount = co->horizontalCount + co->verticalCount;
    // Pairs store their band indices in 8 bits, hence the limit of 256 per direction.
    for (size_t hi = 0; hi < a.horizontal.size() && hi < 256; ++hi)
        for (size_t vi = 0; vi < a.vertical.size() && vi < 256; ++vi) {
            const scCreaseCandidate* h = a.horizontal[hi];
            const scCreaseCandidate* v = a.vertical[vi];
            if (h->x1 > v->x2 || h->x2 < v->x1 || h->y1 > v->y2 || h->y2 < v->y1)
                continue;
            auto* p = layoutCalloc<scCreasePair>(l);
            if (!p)
                continue;
            p->horizontal = uint8_t(hi);
            p->vertical = uint8_t(vi);
            p->h = a.horizontal[hi];
            p->v = a.vertical[vi];
            // The codes tell where the bands meet, ends being equal within 32 pixels: 8 left, 16
            // right, 12 between; 1 top, 3 bottom, 2 between. Their sum is unique for each
            // combination: a vertical band at the left end of a horizontal one that meets it
            // halfway down gives 8 + 2 = 10.
            p->xcode = std::abs(h->x1 - v->x1) <= 32 ? 8 : std::abs(h->x2 - v->x2) <= 32 ? 16 : 12;
            p->ycode = std::abs(h->y1 - v->y1) <= 32 ? 1 : std::abs(h->y2 - v->y2) <= 32 ? 3 : 2;
            p->code = uint8_t(p->xcode + p->ycode);
            p->next = co->pairs;
            co->pairs = p;
            ++co->pairCount;
        }
    for (scCreaseCandidate* c = co->candidates; c; c = c->next)
        if (!sampleBand(a, c))
            return 0;
    int32_t count = 0;
    for (scCreaseCandidate* c = co->candidates; c; c = c->next) {
        const int32_t length = c->vertical ? c->y2 - c->y1 + 1 : c->x2 - c->x1 + 1;
        const double minimum = c->vertical ? l->minCreaseLength[1] : l->minCreaseLength[0];
        if (!nearEdge(l, c) || length < minimum)
            continue;
        classifyBand(a, c);
        count += oddKind(c->kind) ? 1 : 0;
    }
    // An object with more than 10 bands is more likely a table or drawing, so only bands of a
    // tenth of an inch or more, 30 pixels at 300 dpi, are kept and the count starts afresh.
    if (co->candidateCount > 10) {
        count = 0;
        for (scCreaseCandidate* c = co->candidates; c; c = c->next)
            if (oddKind(c->kind)) {
                if (c->thickness >= l->dpi / 10)
                    ++count;
                else
                    c->kind = SC_BAND_NONE;
            }
    }
    if (count >= 1) {
        resolveBandPairs(a);
        // Adds to the count from above, so the result is not an exact number of bands;
        // detect_crease only tests whether the total is at least 1.
        for (scCreaseCandidate* c = co->candidates; c; c = c->next)
            count += c->kind == SC_BAND_CREASE ? 1 : 0;
    }
    return count;
}

// Leaves one band for each side across all objects, the one with the greatest thickness plus
// length; equal ones all stay. At most 20 bands a side are compared, and any beyond those keep
// their kind.
void prune(scPageLayout* l)
{
    for (int32_t side = 0; side < 6; ++side) {
        std::vector<scCreaseCandidate*> odd;
        for (scCreaseObject* co = l->crease->objects; co; co = co->next)
            for (scCreaseCandidate* c = co->candidates; c; c = c->next)
                if (oddKind(c->kind) && c->side == side && odd.size() < 20)
                    odd.push_back(c);
        if (odd.size() < 2)
            continue;
        int32_t best = 0;
        for (const scCreaseCandidate* c : odd)
            best = std::max(best, c->thickness + c->length);
        for (scCreaseCandidate* c : odd)
            if (c->thickness + c->length < best)
                c->kind = SC_BAND_NONE;
    }
}

// Judges direction by how far the middle of the section moves from the first to the last, not by
// the vertical flag. Equal movement counts as horizontal.
bool runsVertically(const scCreaseCandidate* c)
{
    const int32_t mx = (c->last[0] + c->last[2]) / 2 - (c->first[0] + c->first[2]) / 2;
    const int32_t my = (c->last[1] + c->last[3]) / 2 - (c->first[1] + c->first[3]) / 2;
    return std::abs(mx) < std::abs(my);
}

// Picks the fold between two pages, or null. A band that forms a T with another at the edge of the
// content comes first; failing that, a long band in the middle third.
scCreaseCandidate* chooseGutter(scPageLayout* l)
{
    const double* b = l->contentBox;
    const double nearLimit = l->dpi / 4, farLimit = l->dpi;
    std::vector<scCreaseCandidate*> junction;
    for (scCreaseObject* co = l->crease->objects; co; co = co->next) {
        std::vector<scCreaseCandidate*> hs, vs;
        for (scCreaseCandidate* c = co->candidates; c; c = c->next)
            (c->vertical ? vs : hs).push_back(c);
        // The records hold the order found; the list holds it newest first.
        std::reverse(hs.begin(), hs.end());
        // Without turning both lists back, the indices in the pairs would name the wrong bands.
        std::reverse(vs.begin(), vs.end());
        for (scCreasePair* p = co->pairs; p && junction.size() < 20; p = p->next) {
            scCreaseCandidate* c = nullptr;
            bool ok = false;
            // Codes 10 and 18 are a horizontal band whose left or right end meets a vertical one
            // partway along; 13 and 15 are a vertical band meeting a horizontal one at its top or
            // bottom. The joined end must lie within a quarter inch of the content box, the far
            // end within an inch.
            if (p->code == 10 || p->code == 18) {
                c = hs[p->horizontal];
                const double nearEnd =
                    p->code == 10 ? std::fabs(c->x1 - b[0]) : std::fabs(b[2] - c->x2);
                const double farEnd =
                    p->code == 10 ? std::fabs(b[2] - c->x2) : std::fabs(c->x1 - b[0]);
                ok = nearEnd <= nearLimit && farEnd <= farLimit;
            } else if (p->code == 13 || p->code == 15) {
                c = vs[p->vertical];
                const double nearEnd =
                    p->code == 13 ? std::fabs(c->y1 - b[1]) : std::fabs(b[3] - c->y2);
                const double farEnd =
                    p->code == 13 ? std::fabs(b[3] - c->y2) : std::fabs(c->y1 - b[1]);
                ok = nearEnd <= nearLimit && farEnd <= farLimit;
            }
            if (ok)
                junction.push_back(c);
        }
    }
    scCreaseCandidate* best = nullptr;
    for (scCreaseCandidate* c : junction)
        if ((c->side == 1 || c->side == 4) && (!best || c->offset < best->offset))
            best = c;
    if (best)
        return best;
    const bool landscape = l->columns > l->rows;
    // A wide page is more likely an open book with a vertical fold, so side 4 is tried first there
    // and side 1 first on a tall page.
    const int32_t order[2] = {landscape ? 4 : 1, landscape ? 1 : 4};
    for (const int32_t side : order) {
        scCreaseCandidate* band = nullptr;
        for (scCreaseObject* co = l->crease->objects; co; co = co->next)
            for (scCreaseCandidate* c = co->candidates; c; c = c->next)
                if (oddKind(c->kind) && c->side == side) {
                    band = c;
                    break;
                }
        if (!band)
            continue;
        const bool down = runsVertically(band);
        const double acrossExtent = down ? b[2] - b[0] : b[3] - b[1];
        const double alongExtent = down ? b[3] - b[1] : b[2] - b[0];
        // Without a T the band must prove itself: offset at most a tenth of the content's extent
        // across it, and length at least half the extent along it.
        if (band->offset <= acrossExtent / 10 && band->length >= alongExtent / 2)
            return band;
    }
    return nullptr;
}

// Builds the corners of one page or two from the surviving bands. Sides without a band keep the
// edge of the content box.
void makePageOutlines(scPageLayout* l)
{
    scCrease* cr = l->crease;
    const double* b = l->contentBox;
    double leftTop = b[0], leftBottom = b[0], rightTop = b[2], rightBottom = b[2];
    double topLeft = b[1], topRight = b[1], bottomLeft = b[3], bottomRight = b[3];
    double gutterA = 0, gutterB = 0; // y at left and right, or x at top and bottom
    cr->mode = SC_CREASE_ONE_PAGE;
    for (scCreaseObject* co = cr->objects; co; co = co->next)
        for (scCreaseCandidate* c = co->candidates; c; c = c->next) {
            if (!oddKind(c->kind))
                continue;
            switch (c->side) {
            case 0:
                // Each page edge is set 3 pixels inward from the inner edge of its band,
                // separately at both ends, so a slanted band gives a slanted page edge.
                topLeft = c->first[3] + 3;
                topRight = c->last[3] + 3;
                break;
            case 2:
                bottomLeft = c->first[1] - 3;
                bottomRight = c->last[1] - 3;
                break;
            case 3:
                leftTop = c->first[2] + 3;
                leftBottom = c->last[2] + 3;
                break;
            case 5:
                rightTop = c->first[0] - 3;
                rightBottom = c->last[0] - 3;
                break;
            case 1:
                // The fold line is the middle of the section at either end.
                gutterA = (c->first[1] + c->first[3]) / 2;
                gutterB = (c->last[1] + c->last[3]) / 2;
                if (c == cr->gutter)
                    cr->mode = SC_CREASE_HORIZONTAL_GUTTER;
                break;
            case 4:
                gutterA = (c->first[0] + c->first[2]) / 2;
                gutterB = (c->last[0] + c->last[2]) / 2;
                if (c == cr->gutter)
                    cr->mode = SC_CREASE_VERTICAL_GUTTER;
                break;
            default: break;
            }
        }
    gPoint* o = cr->corners[0];
    gPoint* t = cr->corners[1];
    const gPoint tl{leftTop, topLeft}, tr{rightTop, topRight};
    const gPoint br{rightBottom, bottomRight}, bl{leftBottom, bottomLeft};
    if (cr->mode == SC_CREASE_VERTICAL_GUTTER) {
        // The fold meets the page edge at the mean of its two corners: tops at 100 and 110 give
        // 105. Both pages share the two fold points, and corners run top left, top right, bottom
        // right, bottom left.
        const gPoint gt{gutterA, (topLeft + topRight) / 2},
            gb{gutterB, (bottomLeft + bottomRight) / 2};
        o[0] = tl, o[1] = gt, o[2] = gb, o[3] = bl;
        t[0] = gt, t[1] = tr, t[2] = br, t[3] = gb;
    } else if (cr->mode == SC_CREASE_HORIZONTAL_GUTTER) {
        const gPoint gl{(leftTop + leftBottom) / 2, gutterA},
            gr{(rightTop + rightBottom) / 2, gutterB};
        o[0] = tl, o[1] = tr, o[2] = gr, o[3] = gl;
        t[0] = gl, t[1] = gr, t[2] = br, t[3] = bl;
    } else {
        // With a single page only the first outline changes; the second keeps the corners
        // makeCrease gave it.
        o[0] = tl, o[1] = tr, o[2] = br, o[3] = bl;
    }
}

// Makes the shared crease record with both outlines set to the page's limits. Returns null with
// nothing left allocated if either allocation fails.
scCrease* makeCrease(scPageLayout* l)
{
    auto* cr = layoutCalloc<scCrease>(l);
    if (!cr)
        return nullptr;
    cr->rowBuffer = layoutCalloc<int32_t>(l, size_t(std::max(l->columns, l->rows)) + 8);
    if (!cr->rowBuffer) {
        heapFree(l->heap, cr);
        return nullptr;
    }
    for (int k = 0; k < 2; ++k) {
        gPoint* p = cr->corners[k];
        p[0] = {double(l->xmin), double(l->ymin)};
        p[1] = {double(l->xmax), double(l->ymin)};
        p[2] = {double(l->xmax), double(l->ymax)};
        p[3] = {double(l->xmin), double(l->ymax)};
        // The outline refers to the corner array inside the record, so corners written later show
        // through it, and the record must stay where it is in memory.
        cr->outlines[k] =
            gPgon{{double(l->xmin), double(l->ymin), double(l->xmax), double(l->ymax)},
                  4,
                  SC_OUTLINE_FLAGS,
                  p};
    }
    return cr;
}

} // namespace

// Thickness in pixels above which a band is a crease by itself: 15 below 320 dpi, then a twentieth
// of an inch, so 30 at 600. It doubles for pages under 7 inches on the shorter side or 9 on the
// longer.
int32_t scCreaseGutterLimit(int32_t dpi, int32_t columns, int32_t rows)
{
    int32_t G = dpi < 320 ? 15 : dpi / 20;
    const double shorter = double(std::min(columns, rows)) / dpi;
    const double longer = double(std::max(columns, rows)) / dpi;
    if (shorter < 7 || longer < 9)
        G *= 2;
    return G;
}

// The box around the objects, returning how many were used. An object is left out only if it is
// small in both directions, so a long thin line counts. With none used the box stays inverted
// (width, height, 0, 0), so test the result first.
int32_t content_box(scObject* const* objects, int32_t count, int32_t width, int32_t height,
                    int32_t minWidth, int32_t minHeight, double box[4])
{
    box[0] = width;
    box[1] = height;
    box[2] = box[3] = 0;
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        const scObject* o = objects[i];
        if (o->width < minWidth && o->height < minHeight)
            continue;
        box[0] = std::min(box[0], double(o->xmin));
        box[1] = std::min(box[1], double(o->ymin));
        box[2] = std::max(box[2], double(o->xmax));
        box[3] = std::max(box[3], double(o->ymax));
        ++used;
    }
    return used;
}

// Frees only the pictures; the crease objects and their bands stay. Clearing the pointers lets a
// second call pass over them.
void free_crease_pictures(scPageLayout* l)
{
    if (!l->crease)
        return;
    for (scCreaseObject* co = l->crease->objects; co; co = co->next) {
        if (co->picture)
            FreeTPicture(co->picture);
        if (co->transposed)
            FreeTPicture(co->transposed);
        co->picture = co->transposed = nullptr;
    }
}

// Returns 0 when the content is missing or under an inch either way, otherwise 1, even if no
// crease was found. The content box and minimum lengths must be set before the loop, since
// nearEdge and the kind tests read them.
int detect_crease(scPageLayout* l, int32_t mode)
{
    const int32_t minSide = l->dpi / 64 + 1;
    const int32_t used = content_box(l->objectArray, l->objectCount, l->columns, l->rows, minSide,
                                     minSide, l->contentBox);
    const double* b = l->contentBox;
    if (used == 0 || b[2] <= b[0] || b[3] <= b[1] || b[2] - b[0] < l->dpi || b[3] - b[1] < l->dpi)
        return 0;
    // The share of the content a band must span: a box 2400 wide asks for 960 pixels in mode 1 and
    // 1200 otherwise.
    const double share = mode == 1 ? 0.4 : 0.5;
    l->minCreaseLength[0] = share * (b[2] - b[0]);
    l->minCreaseLength[1] = share * (b[3] - b[1]);
    const int32_t G = scCreaseGutterLimit(l->dpi, l->columns, l->rows);
    const int32_t Q = l->threeQuarterInch, halfQ = Q / 2, inside = l->dpi / 2;
    int32_t total = 0;
    for (int32_t i = 0; i < l->objectCount; ++i) {
        scObject* o = l->objectArray[i];
        if (o->height < l->minCreaseLength[1] && o->width < l->minCreaseLength[0])
            continue;
        const bool big =
            (o->height >= Q && o->width >= halfQ) || (o->width >= Q && o->height >= halfQ);
        // More than half filled and less than four times as long as wide. The product is taken in
        // 64 bits because a page-sized box could overflow 32.
        if (big && int64_t(o->mass) > int64_t(o->height) * o->width / 2 &&
            std::max(o->width, o->height) < 4 * std::min(o->width, o->height))
            continue; // a solid picture
        // An object more than half an inch inside the content on all four sides cannot be a page
        // edge.
        if (o->xmin - b[0] > inside && b[2] - o->xmax > inside && o->ymin - b[1] > inside &&
            b[3] - o->ymax > inside)
            continue;
        // The record is made at the first object that needs it, so a page without one keeps a null
        // crease.
        if (!l->crease && !(l->crease = makeCrease(l)))
            continue;
        auto* co = layoutCalloc<scCreaseObject>(l);
        if (!co)
            continue;
        co->object = o;
        co->stripSpacing = std::max(l->dpi / 10, 1);
        co->maxStrips = std::max(l->columns, l->rows) / co->stripSpacing;
        co->picture = AllocSameTPicture(l->picture);
        if (!co->picture || !scEraseObject(l->picture, co->picture, o)) {
            // The pick put back whatever it had taken; the object stays.
            if (co->picture)
                FreeTPicture(co->picture);
            heapFree(l->heap, co);
            continue;
        }
        // The type changes only once the pick has succeeded, so a failed object keeps its old one.
        o->type = SC_TYPE_CREASE;
        co->next = l->crease->objects;
        l->crease->objects = co;
        co->transposed = CopyTPicture(co->picture);
        if (co->transposed && !MirrorDiagonalTPicture(co->transposed)) {
            FreeTPicture(co->transposed);
            co->transposed = nullptr;
        }
        // Without the mirrored copy the object stays in the list but has no bands, and the later
        // steps pass over it.
        if (co->transposed)
            total += analyseObject(l, co, G);
    }
    if (total >= 1) {
        prune(l);
        l->crease->gutter = chooseGutter(l);
        makePageOutlines(l);
    }
    return 1;
}
