// Drawing-mode vectorizer; see vr_vectorize.h.
#include "cr2vlib/vr_vectorize.h"

#include "cr2vlib/vr_vectorize_work.h"

#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_geom.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace vrvec {

namespace {

void setUpDrawing(Work& w, const VrAnalysedObject& input, const vrRecogParam* param);
void drawingPiece(Work& w, Piece& piece);
V_record* run(Work& w, VrAnalysedObject* input, const vrRecogParam* param);

} // namespace

const Flavour kDrawing{"cr2vlib/source/vrcadvtr", "vrCadVectorizer - Insufficient memory", false,
                       setUpDrawing, drawingPiece};
// The flavour running; PRTITION and the run table, called alone, log as the
// drawing mode.
const Flavour* gFlavour = &kDrawing;

const char* noMemory()
{
    return gFlavour->noMemory;
}
constexpr uint16_t kChainMarked = 0x0001;
constexpr int32_t kNoCode = -1;

const int32_t kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int32_t kStepY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

[[noreturn]] void failMemory(const char* message)
{
    LogToolboxError(gFlavour->source, __LINE__, VR_LOG_FATAL, VR_CODE_NO_MEMORY, message, nullptr,
                    0);
    throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY); // when a hook returns
}

void* poolAlloc(uint64_t bytes, const char* message)
{
    void* p = OGMMPoolCalloc(1, bytes);
    if (!p)
        failMemory(message);
    return p;
}

void poolFree(void* p)
{
    if (p)
        (void)OGMMPoolFree(p); // always 1
}

void* heapAlloc(uint64_t bytes, const char* message)
{
    void* p = OGMMHeapCalloc(1, bytes);
    if (!p)
        failMemory(message);
    return p;
}

uint16_t clip16(int64_t v)
{
    return uint16_t(std::clamp<int64_t>(v, 0, 65535));
}

// --- Tracer nodes ----------------------------------------------------------
// Once vectorized, a node's link slots may hold records; they stay opaque
// pointers here and are told apart through the set of records made.

using Slot = VrTraceChain*;

Slot& slotAt(VrTraceNode* node, int32_t i)
{
    return i < VR_NODE_INLINE_LINKS ? node->links[i] : node->moreLinks[i - VR_NODE_INLINE_LINKS];
}

void addSlot(VrTraceNode* node, Slot value)
{
    const int32_t count = node->linkCount;
    if (count >= VR_NODE_INLINE_LINKS && count - VR_NODE_INLINE_LINKS >= node->moreRoom) {
        const int32_t room = node->moreRoom ? 2 * node->moreRoom : VR_NODE_INLINE_LINKS;
        auto* grown = static_cast<Slot*>(poolAlloc(sizeof(Slot) * uint64_t(room), noMemory()));
        for (int32_t i = 0; i < node->moreRoom; ++i)
            grown[i] = node->moreLinks[i];
        poolFree(node->moreLinks);
        node->moreLinks = grown;
        node->moreRoom = uint16_t(std::min(room, 65535));
    }
    slotAt(node, count) = value;
    node->linkCount = uint16_t(count + 1);
}

void removeSlot(VrTraceNode* node, int32_t i)
{
    for (int32_t k = i + 1; k < node->linkCount; ++k)
        slotAt(node, k - 1) = slotAt(node, k);
    --node->linkCount;
}

// `value` takes `old`'s first place, or is appended.
void replaceSlot(VrTraceNode* node, Slot old, Slot value)
{
    for (int32_t i = 0; i < node->linkCount; ++i)
        if (slotAt(node, i) == old) {
            slotAt(node, i) = value;
            return;
        }
    addSlot(node, value);
}

Slot asSlot(V_record* r)
{
    return reinterpret_cast<Slot>(r);
}
V_record* asRecord(Slot s)
{
    return reinterpret_cast<V_record*>(s);
}

// --- Work area -------------------------------------------------------------

int gScratchFill = -1; // a test's byte for the scratch arrays; -1 leaves them

void append(Work& w, V_record* r)
{
    const int type = V_Get_type(r);
    V_record*& tail = w.tails[type];
    r->next = nullptr;
    r->prev = tail;
    if (tail)
        tail->next = r;
    else
        w.object->object.lists[type] = r;
    tail = r;
}

void unlinkFromObject(Work& w, V_record* r)
{
    const int type = V_Get_type(r);
    if (r->prev)
        r->prev->next = r->next;
    else
        w.object->object.lists[type] = r->next;
    if (r->next)
        r->next->prev = r->prev;
    else
        w.tails[type] = r->prev;
    r->prev = r->next = nullptr;
}

V_record* newRecord(int type)
{
    V_record* r = V_Create_record(type);
    if (!r)
        failMemory(noMemory());
    return r;
}

void remember(Work& w, V_record* r)
{
    if (w.madeCount == w.madeRoom) {
        const int32_t room = w.madeRoom ? 2 * w.madeRoom : 64;
        auto* grown =
            static_cast<V_record**>(poolAlloc(sizeof(V_record*) * uint64_t(room), noMemory()));
        if (w.madeCount)
            std::memcpy(grown, w.made, sizeof(V_record*) * uint64_t(w.madeCount));
        poolFree(w.made);
        w.made = grown;
        w.madeRoom = room;
    }
    w.made[w.madeCount++] = r;
}

// --- Chains ----------------------------------------------------------------

struct Cursor {
    VrCodeBlock* block;
    int32_t index;
    bool valid() const
    {
        return block && index < VR_CODE_BLOCK_ENTRIES && block->entries[index].width != 0;
    }
    VrCodeEntry& entry() const { return block->entries[index]; }
    void advance()
    {
        if (++index == VR_CODE_BLOCK_ENTRIES) {
            block = block->next;
            index = 0;
        }
    }
};

void freeChainBlocks(VrTraceChain* chain)
{
    for (VrCodeBlock* b = chain->first; b;) {
        VrCodeBlock* next = b->next;
        poolFree(b);
        b = next;
    }
    poolFree(chain);
}

void unlinkChain(VrAnalysedObject* object, VrTraceChain* chain)
{
    if (chain->prev)
        chain->prev->next = chain->next;
    else if (object->chains == chain)
        object->chains = chain->next;
    if (chain->next)
        chain->next->prev = chain->prev;
    chain->prev = chain->next = nullptr;
}

void freeNode(VrAnalysedObject* object, VrTraceNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else if (object->nodes == node)
        object->nodes = node->next;
    if (node->next)
        node->next->prev = node->prev;
    poolFree(node->moreLinks);
    poolFree(node);
}

void dropFromNode(VrAnalysedObject* object, VrTraceNode* node, Slot s, bool freeEmpty)
{
    if (!node)
        return;
    for (int32_t i = 0; i < node->linkCount;) {
        if (slotAt(node, i) == s)
            removeSlot(node, i);
        else
            ++i;
    }
    if (freeEmpty && node->linkCount == 0)
        freeNode(object, node);
}

void vrDeleteChain(Work& w, VrTraceChain* chain)
{
    VrTraceNode* start = chain->start;
    VrTraceNode* end = chain->end;
    dropFromNode(w.input, start, chain, true);
    if (end != start)
        dropFromNode(w.input, end, chain, true);
    unlinkChain(w.input, chain);
    freeChainBlocks(chain);
}

VrTraceNode* newTracerNode(Work& w, int32_t x, int32_t y, int16_t width)
{
    auto* node = static_cast<VrTraceNode*>(poolAlloc(sizeof(VrTraceNode), noMemory()));
    node->x = x;
    node->y = y;
    node->width = width;
    node->next = w.input->nodes;
    if (w.input->nodes)
        w.input->nodes->prev = node;
    w.input->nodes = node;
    return node;
}

struct ChainWriter {
    VrTraceChain* chain;
    void put(int16_t code, int16_t width)
    {
        if (!chain->last || chain->lastUsed == VR_CODE_BLOCK_ENTRIES) {
            auto* block = static_cast<VrCodeBlock*>(poolAlloc(sizeof(VrCodeBlock), noMemory()));
            block->prev = chain->last;
            if (chain->last)
                chain->last->next = block;
            else
                chain->first = block;
            chain->last = block;
            chain->lastUsed = 0;
        }
        chain->last->entries[chain->lastUsed++] = VrCodeEntry{code, width};
    }
};

// --- Partition ---------------------------------------------------------------

void partitionInto(Work& w, const int32_t* x, const int32_t* y, int32_t n, Segment* out,
                   int32_t* count)
{
    const int32_t m = PRTITION(w.indices, x, y, n, w.tolerance);
    int32_t k = 0;
    for (int32_t i = 0; i + 1 < m; ++i)
        out[k++] =
            Segment{x[w.indices[i]], y[w.indices[i]], x[w.indices[i + 1]], y[w.indices[i + 1]]};
    *count = k;
}

// Adds the pixels of the straight runs from vertex a to vertex b.
void addPixels(V_regres* sums, const int32_t* x, const int32_t* y, int32_t a, int32_t b)
{
    // The pixels go into the sums a batch at a time: unpacking and packing
    // the block for every pixel cost more than the adding.
    constexpr int32_t kBatch = 256;
    uint16_t batch[2 * kBatch];
    int32_t n = 0;
    const auto add = [&](int32_t px, int32_t py) {
        batch[2 * n] = clip16(px);
        batch[2 * n + 1] = clip16(py);
        if (++n == kBatch) {
            V_Add_points_regres(sums, batch, n);
            n = 0;
        }
    };
    for (int32_t v = a; v < b; ++v) {
        int32_t px = x[v], py = y[v];
        const int32_t sx = x[v + 1] > px ? 1 : x[v + 1] < px ? -1 : 0;
        const int32_t sy = y[v + 1] > py ? 1 : y[v + 1] < py ? -1 : 0;
        while (px != x[v + 1] || py != y[v + 1]) {
            add(px, py);
            if (px != x[v + 1])
                px += sx;
            if (py != y[v + 1])
                py += sy;
        }
    }
    add(x[b], y[b]);
    V_Add_points_regres(sums, batch, n);
}

// --- Merging -----------------------------------------------------------------

int32_t nextItem(const Work& w, int32_t i)
{
    for (++i; i < w.segmentCount; ++i)
        if (w.items[i].kind)
            return i;
    return -1;
}

void absorb(FitItem& r, FitItem& s, const V_regres& sums)
{
    r.sums = sums;
    r.lastSegment = s.lastSegment;
    s.kind = 0;
}

struct Vec2 {
    double x, y;
};

Vec2 chordOf(const Work& w, const FitItem& item)
{
    const Segment& a = w.segments[item.firstSegment];
    const Segment& b = w.segments[item.lastSegment];
    return {double(b.x1 - a.x0), double(b.y1 - a.y0)};
}

// Whether item s, after item r and before item t, is the chord of a
// rounded corner (a lettered C's or U's, a few pixels' radius at 300 dpi):
// the skeleton cuts such a corner with one diagonal piece between two
// straight runs. Taken into a side, it tilts the side off its stroke and
// the corner turns sharp; kept, the fillets' pass rounds it.
bool cornerChord(const Work& w, int32_t r, int32_t s, int32_t t)
{
    constexpr double kLeastChord = 4;                           // pixels
    constexpr double kHalfTurnLow = 0.55, kHalfTurnHigh = 0.85; // cosines: 32 to 57 degrees
    constexpr double kSquare = 0.35;          // cosine: the sides within 20 degrees of square
    constexpr double kLongerSides = 1.2;      // the sides at least so much longer than the chord
    constexpr double kWiderThanStroke = 1.2;  // a square corner's cut is about a stroke wide
    constexpr int32_t kStraightRun = 64;      // 1/4 pixel
    constexpr int32_t kBendingRun = 100;      // 0.39 pixel: the most a side may spread
    constexpr double kQuarterOfSpread = 0.07; // of 0.3 times the sagitta
    if (r < 0 || t < 0 || w.items[r].kind == 3 || w.items[t].kind == 3)
        return false;
    const Vec2 u = chordOf(w, w.items[r]), v = chordOf(w, w.items[s]), q = chordOf(w, w.items[t]);
    const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y), lq = std::hypot(q.x, q.y);
    if (lv < std::max(kLeastChord, kWiderThanStroke * w.meanWidth / 5) || lu < kLongerSides * lv ||
        lq < kLongerSides * lv)
        return false;
    // The sides are straight: a free arc's partition makes the same three
    // turns, its sides bending. Straight is within a quarter pixel of
    // their line, or within a quarter of what they would spread on the
    // circle of the quarter turn the chord cuts (radius lv / 2 sin 22.5°).
    const double radius = lv / (2 * std::sin(std::numbers::pi / 8));
    for (const int32_t side : {r, t}) {
        const double length = side == r ? lu : lq;
        const double spread = kQuarterOfSpread * length * length / (8 * radius) * 256;
        V_regres sums = w.items[side].sums;
        V_fit_result line{};
        if (V_Line_fit_regres(&sums, VR_FIT_RESIDUAL, &line) >
            std::max<double>(kStraightRun, std::min<double>(spread, kBendingRun)))
            return false;
    }
    const auto cosine = [](Vec2 a, double la, Vec2 b, double lb) {
        return (a.x * b.x + a.y * b.y) / (la * lb);
    };
    const double into = cosine(u, lu, v, lv), outOf = cosine(v, lv, q, lq);
    const double turnSense = (u.x * v.y - u.y * v.x) * (v.x * q.y - v.y * q.x);
    return turnSense > 0 && std::fabs(cosine(u, lu, q, lq)) < kSquare && into > kHalfTurnLow &&
           into < kHalfTurnHigh && outOf > kHalfTurnLow && outOf < kHalfTurnHigh;
}

// Whether item j, a bow's start past a bar, is all of the bow the piece
// holds (the piece ends there, at a junction): no arc takes it, and the
// bar does as before.
bool stub(const Work& w, int32_t j)
{
    return w.items[j].kind == 1 && nextItem(w, j) < 0;
}

// Line merging takes two straight pieces while one line fits them within
// kLineMergeRms: a ragged stroke's skeleton wanders that far. Two pieces
// the partition parted, each kBendLeastWidths stroke widths long at
// least, that fit their merged line more loosely than kBendRms and
// kBendLooser times the looser of their own fits stay apart: they bend
// at the boundary (a plan's chamfer of 8 pixels leaving its wall at 45
// degrees, a lettered bar and its corner's chord), where a wobble strays
// as much within each piece as across both.
constexpr int32_t kLineMergeRms = 255; // 1/256 pixel
constexpr double kBendLeastWidths = 2;
constexpr int32_t kBendRms = 128; // 1/256 pixel
constexpr int32_t kBendLooser = 2;

bool bendsBetween(const Work& w, const FitItem& a, const FitItem& b, int32_t merged)
{
    if (merged <= kBendRms)
        return false;
    for (const FitItem* item : {&a, &b}) {
        const Vec2 c = chordOf(w, *item);
        if (std::hypot(c.x, c.y) * 5 < kBendLeastWidths * w.meanWidth) // widths in fifths
            return false;
    }
    V_regres sa = a.sums, sb = b.sums;
    V_fit_result fit{};
    const int32_t own = std::max({V_Line_fit_regres(&sa, VR_FIT_RESIDUAL, &fit),
                                  V_Line_fit_regres(&sb, VR_FIT_RESIDUAL, &fit), int32_t(1)});
    return merged > kBendLooser * own;
}

void linePass(Work& w)
{
    int32_t before = -1;
    for (int32_t i = 0; i < w.segmentCount; ++i) {
        FitItem& r = w.items[i];
        if (!r.kind)
            continue;
        const int32_t previous = before;
        before = i;
        if (r.kind == 3)
            continue;
        for (int32_t j = nextItem(w, i);
             j >= 0 && w.items[j].kind != 3 && (!w.items[j].barMeetsBow || stub(w, j));
             j = nextItem(w, i)) {
            V_regres sums;
            V_Add_regres(&r.sums, &w.items[j].sums, &sums);
            V_fit_result fit{};
            const int32_t residual = V_Line_fit_regres(&sums, VR_FIT_RESIDUAL, &fit);
            if (residual > kLineMergeRms || bendsBetween(w, r, w.items[j], residual))
                break;
            const bool lone = r.firstSegment == r.lastSegment;
            if (!w.small &&
                (cornerChord(w, i, j, nextItem(w, j)) || (lone && cornerChord(w, previous, i, j))))
                break;
            r.kind = 1;
            r.fit = fit;
            absorb(r, w.items[j], sums);
        }
    }
}

// A ring of less than kLeastJudgedRing stroke widths' radius has a hole of
// a few pixels, and its skeleton's sides are straight whatever the ring
// was: neither its sides nor its bend are judged.
constexpr double kLeastJudgedRing = 1.4;

bool tooSmallToJudge(const Work& w, double radius)
{
    return radius * 5 < kLeastJudgedRing * w.meanWidth; // widths in fifths of a pixel
}

// Whether a segment is a straight side against the circle (see
// vrStraightAgainstCircle); a ring too small to judge has none.
bool straightAgainstCircle(const Work& w, int32_t segment, const V_regres& own, double radius)
{
    if (tooSmallToJudge(w, radius))
        return false;
    const Segment& g = w.segments[segment];
    return vrStraightAgainstCircle(&own, std::hypot(double(g.x1 - g.x0), double(g.y1 - g.y0)),
                                   radius);
}

// Whether arc item r, which a line fits within a pixel, bends clearly: a
// small arc of a few pixels' radius (a lettered bowl, the round end of an
// o) stands off its chord by two and a half pixels and more, its pixels
// fit its circle three times better than a line, and no two of its
// pieces meet at a corner (a small square's sides fit a circle as well).
// Called flat, it became a line and the bowl a polygon.
bool bendsClearly(const Work& w, const FitItem& r, int32_t onLine)
{
    constexpr double kLeastSagitta = 2.5;  // pixels
    constexpr int32_t kBetterThanLine = 3; // the circle's residual at most a third
    constexpr double kCornerCosine = 0.42; // pieces turning by 65 degrees and more
    const Segment& a = w.segments[r.firstSegment];
    const Segment& b = w.segments[r.lastSegment];
    const double chord = std::hypot(double(b.x1 - a.x0), double(b.y1 - a.y0));
    const double radius = r.fit.radius;
    if (tooSmallToJudge(w, radius) || chord >= 2 * radius ||
        radius - std::sqrt(radius * radius - chord * chord / 4) < kLeastSagitta)
        return false;
    V_regres sums = r.sums;
    V_fit_result circle{};
    if (onLine < kBetterThanLine * V_Circle_fit_regres(&sums, VR_FIT_RESIDUAL, &circle))
        return false;
    for (int32_t k = r.firstSegment; k < r.lastSegment; ++k) {
        const Segment& p = w.segments[k];
        const Segment& q = w.segments[k + 1];
        const double px = p.x1 - p.x0, py = p.y1 - p.y0, qx = q.x1 - q.x0, qy = q.y1 - q.y0;
        if (px * qx + py * qy < kCornerCosine * std::hypot(px, py) * std::hypot(qx, qy))
            return false;
    }
    return true;
}

// Whether a straight item would pull open the circle of the bend it
// meets: a lettered bar running into its bow fits the compromise circle
// of both within half a pixel, a circle nearly twice the bow's own. The
// bend's own circle is told only from a piece long enough and close to
// it; a flat run of a small ring's pixels, a third or so too short a
// radius beside it, still joins it (a coil's turn, where it ends at the
// cusp).
bool pullsOpen(const Work& w, const FitItem& straight, const FitItem& bend, const V_regres& both)
{
    constexpr double kLeastBar = 6;       // pixels of chord
    constexpr int32_t kStraight = 51;     // 0.2 pixel off its line
    constexpr double kOpened = 1.7;       // the compromise circle's radius to the bend's
    constexpr double kLeastBend = 8;      // pixels of chord: a shorter one's circle is noise
    constexpr int32_t kBendOnCircle = 77; // 0.3 pixel off its own circle
    const Vec2 c = chordOf(w, straight);
    if (std::hypot(c.x, c.y) < kLeastBar)
        return false;
    V_regres copy = straight.sums;
    V_fit_result fit{};
    const int32_t onLine = V_Line_fit_regres(&copy, VR_FIT_RESIDUAL, &fit);
    if (onLine == VR_FIT_FAILED || onLine > kStraight)
        return false;
    const Vec2 span = chordOf(w, bend);
    if (std::hypot(span.x, span.y) < kLeastBend)
        return false;
    copy = bend.sums;
    const int32_t own = V_Circle_fit_regres(&copy, VR_FIT_FINE_UNITS | VR_FIT_RESIDUAL, &fit);
    if (own == VR_FIT_FAILED || own > kBendOnCircle)
        return false;
    const double radius = fit.radius;
    copy = both;
    if (V_Circle_fit_regres(&copy, VR_FIT_FINE_UNITS, &fit) == VR_FIT_FAILED)
        return false;
    return fit.radius > kOpened * radius;
}

// --- Bars meeting their bows -------------------------------------------------
//
// A bow leaves the bar it is tangent to by d²/2r at d past the tangent
// point: a lettered bow of 10 to 30 pixels' radius stays within the
// partition's two pixels of the bar's line for 6 to 10 pixels, so the
// bar's piece ran on into the bow (or stopped short, and the bow's piece
// took the bar's end), and the merging then took bar and bow as one
// arc, or the bar with the bow's first chord as one line. Where a
// straight piece meets a bending one, the pixel where the chain best
// leaves the bar's line for a circle tangent to it is found (the pixels
// before it scored against the line, those after against the circle);
// no merging crosses the boundary there, and a larger bow's boundary
// moves to that pixel. The pieces of one arc fit one circle nearly the
// bow's own, a bar and its bow a compromise circle well beyond it; a
// straight side met at a slant or past a corner's chord does not bend
// within itself, or not at a bow's radius.

// A straight bar: a chord of kBarLeastChord pixels at least, its pixels
// within kBarStraight of the line through the kBarFitShare of them
// farthest from the bow (then through all those before the tangent
// point).
constexpr double kBarLeastChord = 6;
constexpr double kBarStraight = 0.6;
constexpr double kBarFitShare = 2.0 / 3;
constexpr size_t kBarLeastFitted = 5;
// A bar between two bows may run into the far one: its kBarFarBowShare of
// pixels at the far end may stray, and the line is fitted past them.
constexpr double kBarFarBowShare = 0.25;
// The bow: its pieces from the bar on while they turn the bar's way and
// span under kBowSpan pixels (kBowMostPieces at most); kBowLeastPixels at
// least kBowOff off the bar's line, straying kBowBends from their own
// line at least; within kBowRms of the tangent circle, of kBowLeastRadius
// to kBowMostRadius pixels and kBowLeastWidths stroke widths at least;
// the bar's far end kBarOffBow off it; the compromise circle of bar and
// bow kBowOpened times the bow's radius at least.
constexpr double kBowSpan = 16;
constexpr int32_t kBowMostPieces = 3;
constexpr double kBowOff = 1;
constexpr int32_t kBowLeastPixels = 4;
constexpr double kBowBends = 0.9;
constexpr double kBowRms = 0.45;
constexpr double kBowLeastRadius = 10, kBowMostRadius = 32;
constexpr double kBowLeastWidths = 2;
constexpr double kBarOffBow = 1.5;
constexpr double kBowOpened = 1.5;
// A lettered bar runs a few of its bow's radii; a part's side into its
// fillet runs on far beyond, and the fillets' pass fits it.
constexpr double kBarMostRadii = 4;
// The boundary moves to the tangent point when kLeastMove pixels off it
// and the bow's radius is kMoveLeastRadius pixels at least (a smaller
// bow's tangent point is found no closer than the partition's).
constexpr double kLeastMove = 2;
constexpr double kMoveLeastRadius = 11;
// A bar between two bows turning its way (the piece beyond turning under
// kSmoothTurn's angle into it, no corner) runs kBarBetweenBows radii at
// least.
constexpr double kBarBetweenBows = 1.5;
constexpr double kSmoothTurn = 0.5; // cosine: 60 degrees

struct ChainPixel {
    double x, y;
    int32_t vertex; // the vertex at or before it, walking forwards
    bool atVertex;
};

// The pixels of the chain from vertex a to vertex b (either way), both ends in.
void chainPixels(const Work& w, int32_t a, int32_t b, std::vector<ChainPixel>& out)
{
    out.clear();
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    for (int32_t v = lo; v < hi; ++v) {
        int32_t px = w.x[v], py = w.y[v];
        const int32_t sx = w.x[v + 1] > px ? 1 : w.x[v + 1] < px ? -1 : 0;
        const int32_t sy = w.y[v + 1] > py ? 1 : w.y[v + 1] < py ? -1 : 0;
        bool first = true;
        while (px != w.x[v + 1] || py != w.y[v + 1]) {
            out.push_back({double(px), double(py), v, first});
            first = false;
            if (px != w.x[v + 1])
                px += sx;
            if (py != w.y[v + 1])
                py += sy;
        }
    }
    out.push_back({double(w.x[hi]), double(w.y[hi]), hi, true});
    if (a > b)
        std::reverse(out.begin(), out.end());
}

// A line through points: their middle and the unit direction.
template <class Point>
void fitLine(const Point* p, size_t count, Vec2& middle, Vec2& way)
{
    double mx = 0, my = 0;
    for (size_t i = 0; i < count; ++i) {
        mx += p[i].x;
        my += p[i].y;
    }
    mx /= double(count);
    my /= double(count);
    double sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < count; ++i) {
        const double dx = p[i].x - mx, dy = p[i].y - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    middle = {mx, my};
    way = {std::cos(angle), std::sin(angle)};
}

// Whether points stray kBowBends from their own line at least: a bow's
// pixels off its bar bend within themselves, where a straight piece
// meeting the bar at a slant would fit a tangent circle as well.
bool bends(const std::vector<Vec2>& points)
{
    Vec2 middle{}, way{};
    fitLine(points.data(), points.size(), middle, way);
    double most = 0;
    for (const Vec2 p : points)
        most = std::max(most, std::fabs((p.y - middle.y) * way.x - (p.x - middle.x) * way.y));
    return most >= kBowBends;
}

// Where bar segment `bar` meets the bow on its `bow` side (bow = bar ± 1),
// the vertex index of its tangent point along the chain, or -1. The
// pixel may lie inside a run: then *inRun is true and the index is the
// run's first vertex, the pixel at (*px, *py).
int32_t bowTangent(const Work& w, int32_t bar, int32_t bow, int32_t* px, int32_t* py, bool* inRun,
                   double* radius)
{
    const bool ahead = bow > bar;
    const int32_t far = w.indices[ahead ? bar : bar + 1];
    const int32_t meet = w.indices[ahead ? bar + 1 : bar];
    const int32_t bowFar = w.indices[ahead ? bow + 1 : bow];
    const auto chord = [&](int32_t k) {
        const Segment& g = w.segments[k];
        return ahead ? Vec2{double(g.x1 - g.x0), double(g.y1 - g.y0)}
                     : Vec2{double(g.x0 - g.x1), double(g.y0 - g.y1)};
    };
    const auto length = [](Vec2 v) { return std::hypot(v.x, v.y); };
    const auto turn = [](Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; };
    const auto dot = [](Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; };
    if (length(chord(bar)) < kBarLeastChord)
        return -1;
    thread_local std::vector<ChainPixel> barPixels, bowPixels, more;
    chainPixels(w, far, meet, barPixels);
    size_t fitted = size_t(std::ceil(kBarFitShare * double(barPixels.size())));
    if (fitted < kBarLeastFitted)
        return -1;
    // The bow's pieces from the bar on, while they turn the way the
    // first turns from the bar and span under kBowSpan in all.
    chainPixels(w, meet, bowFar, bowPixels);
    const size_t firstCount = bowPixels.size();
    const double sense0 = turn(chord(bar), chord(bow));
    double span = length(chord(bow));
    for (int32_t k = bow, next = ahead ? bow + 1 : bow - 1, taken = 1;
         span < kBowSpan && taken < kBowMostPieces && next >= 0 && next < w.segmentCount;
         k = next, next += ahead ? 1 : -1, ++taken) {
        if (turn(chord(k), chord(next)) * sense0 <= 0)
            break;
        chainPixels(w, w.indices[ahead ? next : next + 1], w.indices[ahead ? next + 1 : next],
                    more);
        bowPixels.insert(bowPixels.end(), more.begin() + 1, more.end());
        span += length(chord(next));
    }
    // Twice: the bar's line through its pixels away from the bow, then
    // through all those before the tangent point found (a slanted bar's
    // steps tilt the line through part of it).
    thread_local std::vector<Vec2> seq;
    double bestR = 0, bestRms = 0, bestOff = 0;
    size_t bestAt = 0;
    size_t lead = 0;
    for (int round = 0; round < 2; ++round) {
        Vec2 middle{}, way{};
        fitLine(barPixels.data() + lead, fitted - lead, middle, way);
        if (way.x * (barPixels.back().x - barPixels.front().x) +
                way.y * (barPixels.back().y - barPixels.front().y) <
            0)
            way = {-way.x, -way.y};
        const Vec2 o{barPixels.front().x, barPixels.front().y};
        const double across = (middle.y - o.y) * way.x - (middle.x - o.x) * way.y;
        const auto uv = [&](const ChainPixel& p) {
            return Vec2{(p.x - o.x) * way.x + (p.y - o.y) * way.y,
                        (p.y - o.y) * way.x - (p.x - o.x) * way.y - across};
        };
        // A bar between two bows runs a little into the far one too: its
        // line is then fitted through the pixels after those.
        size_t straying = fitted;
        for (size_t i = lead; i < fitted && straying == fitted; ++i)
            if (std::fabs(uv(barPixels[i]).y) > kBarStraight)
                straying = i;
        if (straying < fitted) {
            if (straying >= size_t(kBarFarBowShare * double(barPixels.size())) ||
                fitted - straying - 1 < kBarLeastFitted)
                return -1;
            lead = straying + 1;
            --round; // the same round again, through the pixels after those
            continue;
        }
        double side = 0;
        for (const ChainPixel& p : bowPixels)
            side += uv(p).y;
        const double sense = side < 0 ? -1 : 1;
        seq.clear();
        for (const ChainPixel& p : barPixels)
            seq.push_back({uv(p).x, sense * uv(p).y});
        for (size_t i = 1; i < bowPixels.size(); ++i)
            seq.push_back({uv(bowPixels[i]).x, sense * uv(bowPixels[i]).y});
        // The tangent point: the pixel, on the bar or the bow's first
        // piece, where the chain best leaves the bar's line for a circle
        // tangent to it (the pixels before it scored against the line,
        // those after against the circle).
        const size_t lastSplit = barPixels.size() + firstCount - 3; // short of the piece's end
        double onLine = 0, bestSse = INFINITY;
        for (size_t k = 0; k <= lastSplit && k < seq.size(); onLine += seq[k].y * seq[k].y, ++k) {
            const double t = seq[k].x;
            if (t < kBarLeastChord / 2)
                continue;
            double av = 0, vv = 0;
            int32_t offLine = 0;
            for (size_t j = k; j < seq.size(); ++j) {
                const Vec2 q = seq[j];
                av += ((q.x - t) * (q.x - t) + q.y * q.y) * q.y;
                vv += q.y * q.y;
                offLine += q.y >= kBowOff;
            }
            if (offLine < kBowLeastPixels || av <= 0)
                continue;
            const double r = av / (2 * vv);
            double sq = 0;
            for (size_t j = k; j < seq.size(); ++j) {
                const double e = std::hypot(seq[j].x - t, seq[j].y - r) - r;
                sq += e * e;
            }
            if (onLine + sq < bestSse) {
                bestSse = onLine + sq;
                bestR = r;
                bestRms = std::sqrt(sq / double(seq.size() - k));
                bestOff = std::hypot(t, r) - r;
                bestAt = k;
            }
        }
        if (!std::isfinite(bestSse))
            return -1;
        fitted = std::max(fitted, std::min(bestAt, barPixels.size()));
    }
    *radius = bestR;
    const auto at = [&](size_t k) {
        const ChainPixel& p =
            k < barPixels.size() ? barPixels[k] : bowPixels[k - barPixels.size() + 1];
        *px = int32_t(p.x);
        *py = int32_t(p.y);
        *inRun = !p.atVertex;
        return p.vertex;
    };
    // The bow's pixels off the line bend within themselves.
    thread_local std::vector<Vec2> bowOff;
    bowOff.clear();
    for (size_t j = bestAt; j < seq.size(); ++j)
        if (seq[j].y >= kBowOff)
            bowOff.push_back(seq[j]);
    if (int32_t(bowOff.size()) < kBowLeastPixels || !bends(bowOff))
        return -1;
    // Taken back into the bar, the piece's old end lies clearly off its
    // line; or the tangent point is found within kLeastMove of it, the
    // partition's boundary within the pixels' noise, which stays and still
    // parts bar and bow.
    if (bestAt + 1 < barPixels.size() && seq[barPixels.size() - 1].y < kBowOff) {
        if (seq[barPixels.size() - 1].x - seq[bestAt].x >= kLeastMove)
            return -1;
        bestAt = barPixels.size() - 1;
    }
    if (bestRms > kBowRms || bestR < kBowLeastRadius || bestR > kBowMostRadius ||
        bestR * 5 < kBowLeastWidths * w.meanWidth || bestOff < kBarOffBow ||
        length(chord(bar)) > kBarMostRadii * bestR)
        return -1;
    // A bar between two bows turning its way (a slot's side between its
    // fillets) is kept by the arcs' joining only when it runs a radius at
    // least.
    const int32_t beyond = ahead ? bar - 1 : bar + 1;
    if (beyond >= 0 && beyond < w.segmentCount && turn(chord(beyond), chord(bar)) * sense0 > 0 &&
        dot(chord(beyond), chord(bar)) > kSmoothTurn * length(chord(beyond)) * length(chord(bar)) &&
        seq[bestAt].x < kBarBetweenBows * bestR)
        return -1;
    // A bar and its bow fit one compromise circle well beyond the bow's;
    // the pieces of one arc fit nearly the bow's own. A bar found meeting
    // a bow at its other end is straight already (a slot's short side
    // between its fillets, whose compromise circle is hardly larger).
    if (w.items[bar].bar)
        return at(bestAt);
    V_regres both;
    V_Add_regres(&w.items[bar].sums, &w.items[bow].sums, &both);
    V_fit_result compromise{};
    if (V_Circle_fit_regres(&both, VR_FIT_FINE_UNITS, &compromise) != VR_FIT_FAILED &&
        compromise.radius < kBowOpened * bestR * 1024)
        return -1;
    return at(bestAt);
}

// Marks each boundary between a bar and its bow, and moves it to the
// bow's tangent point where kLeastMove and kMoveLeastRadius say so (a
// vertex put in the run where it falls, while there is room); the
// pieces' sums follow.
void settleBarsOnBows(Work& w)
{
    int32_t n = w.indices[w.segmentCount] + 1;
    for (int32_t s = 0; s + 1 < w.segmentCount; ++s) {
        int32_t px = 0, py = 0;
        bool inRun = false;
        int32_t bar = s;
        double radius = 0;
        int32_t vertex = bowTangent(w, s, s + 1, &px, &py, &inRun, &radius);
        if (vertex < 0) {
            bar = s + 1;
            vertex = bowTangent(w, s + 1, s, &px, &py, &inRun, &radius);
        }
        if (vertex < 0)
            continue;
        const int32_t tx = inRun ? px : w.x[vertex], ty = inRun ? py : w.y[vertex];
        const int32_t was = w.indices[s + 1];
        w.items[s + 1].barMeetsBow = true;
        w.items[bar].bar = true;
        if (radius < kMoveLeastRadius ||
            std::hypot(double(tx - w.x[was]), double(ty - w.y[was])) < kLeastMove)
            continue; // the partition's boundary stays
        if (inRun) {
            if (n > VR_VEC_MAX_VERTICES)
                continue; // no room for another vertex
            ++vertex;
            for (int32_t k = n; k > vertex; --k) {
                w.x[k] = w.x[k - 1];
                w.y[k] = w.y[k - 1];
            }
            w.x[vertex] = px;
            w.y[vertex] = py;
            ++n;
            for (int32_t k = 0; k <= w.segmentCount; ++k)
                if (w.indices[k] >= vertex)
                    ++w.indices[k];
        }
        w.indices[s + 1] = vertex;
        for (const int32_t k : {s, s + 1}) {
            w.segments[k] = Segment{w.x[w.indices[k]], w.y[w.indices[k]], w.x[w.indices[k + 1]],
                                    w.y[w.indices[k + 1]]};
            V_Clear_regres(&w.items[k].sums);
            addPixels(&w.items[k].sums, w.x, w.y, w.indices[k], w.indices[k + 1]);
        }
    }
}

void mergeLines(Work& w)
{
    if (!w.small) {
        for (int32_t i = 0, before = -1; i < w.segmentCount; before = i, i = nextItem(w, i)) {
            FitItem& r = w.items[i];
            const V_regres first = r.sums; // r's own segment until it merges
            for (int32_t j = nextItem(w, i); j >= 0 && !w.items[j].barMeetsBow;
                 j = nextItem(w, i)) {
                V_regres sums;
                V_Add_regres(&r.sums, &w.items[j].sums, &sums);
                V_fit_result fit{};
                const int32_t residual = V_Circle_fit_regres(&sums, VR_FIT_RESIDUAL, &fit);
                if (residual < 1 || residual > 127)
                    break;
                if (r.kind == 1 &&
                    (cornerChord(w, i, j, nextItem(w, j)) || cornerChord(w, before, i, j)))
                    break;
                // Two sides of a small square fit a circle as closely as a
                // ragged arc does; their pixels do not bend.
                if (straightAgainstCircle(w, w.items[j].firstSegment, w.items[j].sums,
                                          fit.radius) ||
                    (r.kind == 1 && straightAgainstCircle(w, r.firstSegment, first, fit.radius)))
                    break;
                // A bar at the piece's end, running into its bow.
                if ((nextItem(w, j) < 0 && pullsOpen(w, w.items[j], r, sums)) ||
                    (before < 0 && r.kind == 1 && pullsOpen(w, r, w.items[j], sums)))
                    break;
                r.kind = 3;
                r.fit = fit;
                absorb(r, w.items[j], sums);
            }
            if (r.kind == 3) {
                V_fit_result line{};
                const int32_t onLine = V_Line_fit_regres(&r.sums, VR_FIT_RESIDUAL, &line);
                if (onLine <= 255 && !bendsClearly(w, r, onLine))
                    r.kind = 2;
            }
            if (nextItem(w, i) < 0)
                break;
        }
    }
    for (int32_t i = 0; i < w.segmentCount; ++i)
        if (w.items[i].kind == 1) {
            V_fit_result fit{};
            (void)V_Line_fit_regres(&w.items[i].sums, 0, &fit); // no residual asked
            w.items[i].fit = fit;
        }
    linePass(w);
}

// --- Records of one piece ----------------------------------------------------

void linkAtStart(Work& w, Piece& piece, V_record* r)
{
    if (piece.start.node) {
        piece.start.node->node.secondLink = r;
        piece.start.node->weight = 2;
    } else if (piece.start.tracer) {
        replaceSlot(piece.start.tracer, w.chain, asSlot(r));
    }
}

void linkAtEnd(Work& w, Piece& piece, V_record* r, int32_t x, int32_t y, bool last)
{
    if (last && piece.end) {
        r->link.endJunction = nodeRef(piece.end);
        replaceSlot(piece.end, w.chain, asSlot(r));
        return;
    }
    V_record* node = newRecord(V_NODE);
    node->node.centreX = x;
    node->node.centreY = y;
    node->width = uint16_t(piece.meanWidth);
    node->weight = 1;
    node->node.firstLink = r;
    append(w, node);
    r->link.endJunction = node;
    piece.start = Junction{nullptr, node};
}

V_regres* copyRegres(const V_regres& sums)
{
    V_regres* regres = V_Create_regres();
    if (!regres)
        failMemory(noMemory());
    *regres = sums;
    return regres;
}

V_record* makeLinkRecord(Work& w, Piece& piece, const FitItem& item, bool last)
{
    const Segment& first = w.segments[item.firstSegment];
    const Segment& end = w.segments[item.lastSegment];
    V_record* r = newRecord(item.kind);
    r->width = uint16_t(piece.meanWidth);
    r->weight = uint16_t(std::min<int32_t>(item.sums.count, 65535));
    r->link.startJunction = piece.start.ref();
    r->link.startX = clip16(first.x0);
    r->link.startY = clip16(first.y0);
    r->link.endX = clip16(end.x1);
    r->link.endY = clip16(end.y1);
    r->link.centreX = item.fit.centreX;
    r->link.centreY = item.fit.centreY;
    if (item.kind == 1) {
        r->link.dirX = item.fit.dirX;
        r->link.dirY = item.fit.dirY;
    } else {
        r->link.radius = item.fit.radius;
    }
    r->link.regres = copyRegres(item.sums);
    remember(w, r);
    linkAtStart(w, piece, r);
    linkAtEnd(w, piece, r, end.x1, end.y1, last);
    return r;
}

namespace {

void makeRecords(Work& w, Piece& piece)
{
    int32_t last = -1;
    for (int32_t i = 0; i < w.segmentCount; ++i)
        if (w.items[i].kind)
            last = i;
    for (int32_t i = 0; i < w.segmentCount; ++i) {
        FitItem& item = w.items[i];
        if (!item.kind)
            continue;
        V_record* r = makeLinkRecord(w, piece, item, i == last);
        if (item.kind != 1) {
            const int32_t n = item.lastSegment - item.firstSegment;
            const Segment& middle = w.segments[item.firstSegment + n / 2];
            const VrPoint centre{item.fit.centreX, item.fit.centreY};
            VrPoint p0{r->link.startX, r->link.startY}, p1{r->link.endX, r->link.endY},
                pm{middle.x1, middle.y1};
            (void)vrNearestCirclePoint(p0, centre, item.fit.radius, &p0);
            (void)vrNearestCirclePoint(p1, centre, item.fit.radius, &p1);
            (void)vrNearestCirclePoint(pm, centre, item.fit.radius, &pm);
            pm.x = std::clamp(pm.x, 0, 65535);
            pm.y = std::clamp(pm.y, 0, 65535);
            if (int64_t(p1.x - p0.x) * (pm.y - p0.y) < int64_t(pm.x - p0.x) * (p1.y - p0.y)) {
                std::swap(r->link.startX, r->link.endX);
                std::swap(r->link.startY, r->link.endY);
                std::swap(r->link.startJunction, r->link.endJunction);
            }
            if (item.kind == 3 && r->link.startJunction == r->link.endJunction)
                r->typeWord = uint16_t(V_CIRCLE << 12);
        }
        append(w, r);
    }
}

void drawingPiece(Work& w, Piece& piece)
{
    w.meanWidth = piece.meanWidth;
    if (!w.small)
        settleBarsOnBows(w);
    mergeLines(w);
    makeRecords(w, piece);
}

} // namespace

// --- Phase 1 -------------------------------------------------------------------

struct WalkState {
    Cursor pos;
    int32_t cx, cy;
    Junction current;
    int32_t sum = 0, count = 0, mean = -1; // mean -1: not set in this thin part
};

// One thin piece; the next state.
int walkThinPiece(Work& w, WalkState& s)
{
    Piece piece;
    piece.start = s.current;
    if (s.mean < 0 && s.count == 0) {
        const int32_t startWidth =
            s.current.node ? s.current.node->width : (s.current.tracer->width & 0x7FFF);
        s.sum = startWidth;
        s.count = 1;
    }
    int32_t k = 0, previous = kNoCode, lastX = s.cx, lastY = s.cy;
    int next = -1;
    bool continues = false;
    while (true) {
        const VrCodeEntry e = s.pos.entry();
        s.sum += e.width & 0x7FFF;
        ++s.count;
        const int32_t code = e.code & 0x7;
        if (code != previous) {
            w.x[k] = s.cx;
            w.y[k] = s.cy;
            ++k;
            previous = code;
        }
        lastX = s.cx;
        lastY = s.cy;
        s.cx += kStepX[code];
        s.cy += kStepY[code];
        s.pos.advance();
        if (e.code & 0x8000) {
            piece.end = newTracerNode(w, s.cx, s.cy, e.width);
            next = 1;
            break;
        }
        if (!s.pos.valid()) {
            piece.end = w.chain->end;
            break;
        }
        if (k == VR_VEC_WALK_LIMIT) {
            next = 2;
            continues = true;
            break;
        }
    }
    if (s.cx == w.x[0] && s.cy == w.y[0]) {
        w.x[k] = lastX;
        w.y[k] = lastY;
    } else {
        w.x[k] = s.cx;
        w.y[k] = s.cy;
    }
    const int32_t n = k + 1;
    if (continues) {
        if (s.mean < 0)
            s.mean = s.sum / s.count;
    } else {
        s.mean = s.sum / s.count;
    }
    piece.meanWidth = s.mean;

    partitionInto(w, w.x, w.y, n, w.segments, &w.segmentCount);
    for (int32_t i = 0; i < w.segmentCount; ++i) {
        FitItem& item = w.items[i];
        item = FitItem{};
        item.kind = 1;
        item.firstSegment = item.lastSegment = i;
        V_Clear_regres(&item.sums);
    }
    // Segment i runs from output index i to i + 1 of the partition.
    for (int32_t i = 0; i < w.segmentCount; ++i)
        addPixels(&w.items[i].sums, w.x, w.y, w.indices[i], w.indices[i + 1]);
    w.flavour->piece(w, piece);

    if (continues) {
        s.current = piece.start; // the node made after the last record
    } else {
        s.current = Junction{piece.end, nullptr};
        s.sum = s.count = 0;
        s.mean = -1;
    }
    return next;
}

// Copies a thick piece into a new class-0 chain; the next state.
int copyThickPiece(Work& w, WalkState& s)
{
    auto* chain = static_cast<VrTraceChain*>(poolAlloc(sizeof(VrTraceChain), noMemory()));
    chain->type = uint16_t(VR_CHAIN_THICK << 12);
    chain->next = w.input->chains;
    if (w.input->chains)
        w.input->chains->prev = chain;
    w.input->chains = chain;
    VrTraceNode* start = s.current.tracer;
    chain->start = start;
    ChainWriter out{chain};
    out.put(-1, start->width);
    replaceSlot(start, w.chain, chain);
    int next = -1;
    while (s.pos.valid()) {
        const VrCodeEntry e = s.pos.entry();
        const int32_t code = e.code & 0x7;
        s.cx += kStepX[code];
        s.cy += kStepY[code];
        s.pos.advance();
        if (e.code & 0x8000) {
            if (s.pos.valid()) {
                VrTraceNode* node = newTracerNode(w, s.cx, s.cy, e.width);
                chain->end = node;
                addSlot(node, chain);
                s.current = Junction{node, nullptr};
                return 2;
            }
            break;
        }
        out.put(int16_t(code), e.width);
        ++chain->steps;
        if (code % 2 == 0)
            ++chain->axisSteps;
    }
    chain->end = w.chain->end;
    if (chain->end)
        replaceSlot(chain->end, w.chain, chain);
    return next;
}

void walkChain(Work& w, VrTraceChain* chain)
{
    w.chain = chain;
    WalkState s;
    s.pos = Cursor{chain->first, 1};
    s.cx = chain->start->x;
    s.cy = chain->start->y;
    s.current = Junction{chain->start, nullptr};
    int state = vrChainClass(chain) == VR_CHAIN_THICK_FIRST ? 1 : 2;
    while (state > 0) {
        if (state == 2) {
            if (!s.pos.valid())
                break; // a thin chain without steps leaves nothing
            state = walkThinPiece(w, s);
        } else {
            state = copyThickPiece(w, s);
        }
    }
    // Whatever still names the walked chain lets go of it.
    dropFromNode(w.input, chain->start, chain, false);
    dropFromNode(w.input, chain->end, chain, false);
    unlinkChain(w.input, chain);
    freeChainBlocks(chain);
    w.chain = nullptr;
}

// --- Junction references ------------------------------------------------------

bool isCurve(const V_record* r)
{
    return V_Get_type(r) == V_CURVE;
}

// The record's reference to `from` names `to` instead: the start, then (or,
// with `both`, also) the end. A curve's tangent at that end follows, so that
// it keeps naming the curve's junction there.
void repoint(V_record* r, V_record* from, V_record* to, bool both)
{
    // Curves keep their junction references where links keep theirs.
    static_assert(offsetof(V_curve_body, startJunction) == offsetof(V_link_body, startJunction));
    static_assert(offsetof(V_curve_body, endJunction) == offsetof(V_link_body, endJunction));
    const bool curve = isCurve(r);
    bool done = false;
    if (r->link.startJunction == from) {
        r->link.startJunction = to;
        if (curve && r->curve.tangent1)
            r->curve.tangent1->link.endJunction = to;
        done = true;
    }
    if ((both || !done) && r->link.endJunction == from) {
        r->link.endJunction = to;
        if (curve && r->curve.tangent2)
            r->curve.tangent2->link.endJunction = to;
    }
}

// --- Phase 2 -------------------------------------------------------------------

template <class F>
void forEachPixel(VrTraceChain* chain, F&& f)
{
    int32_t x = chain->start->x, y = chain->start->y;
    bool marker = true; // entry 0 stands for the start node
    for (Cursor c{chain->first, 0}; c.valid(); c.advance()) {
        const VrCodeEntry e = c.entry();
        if (!marker) {
            const int32_t code = e.code & 0x7;
            x += kStepX[code];
            y += kStepY[code];
        }
        marker = false;
        f(x, y, e.width);
    }
}

void paintDisc(VrRunTable* table, int32_t x, int32_t y, int32_t radius)
{
    int32_t l = radius, e = -radius;
    for (int32_t i = 0;; ++i) {
        e += 2 * i - 1;
        if (e > 0) {
            e += 2 - 2 * l;
            --l;
        }
        PRTITION2(table, y + i, std::max(0, x - l), x + l);
        PRTITION2(table, y - i, std::max(0, x - l), x + l);
        PRTITION2(table, y + l, std::max(0, x - i), x + i);
        PRTITION2(table, y - l, std::max(0, x - i), x + i);
        if (l <= i + 1)
            break;
    }
}

void partitionEdge(Work& w, int side, const int32_t* x, int32_t rows)
{
    int32_t* ex = w.edgeX[side];
    int32_t* ey = w.edgeY[side];
    // The partition reads the stack's own arrays; indices map back.
    static_assert(VR_VEC_MAX_STACK_ROWS <= VR_VEC_MAX_VERTICES);
    const int32_t m = PRTITION(w.indices, x, w.rows, rows, w.tolerance);
    for (int32_t i = 0; i < m; ++i) {
        ex[i] = x[w.indices[i]];
        ey[i] = w.rows[w.indices[i]];
    }
    w.edgeCount[side] = m;
}

V_fill* FILLRCG(Work& w, V_record* blob, int32_t pixelCount)
{
    const int16_t kind = vrFillRecordKind(w.edgeX[0], w.edgeY[0], w.edgeCount[0], w.edgeX[1],
                                          w.edgeY[1], w.edgeCount[1], pixelCount);
    if (kind == V_FILL_DISC) {
        auto* f = static_cast<V_fill*>(
            heapAlloc(sizeof(V_fill) + 6 * sizeof(uint16_t), "FILLRCG - Insufficient memory"));
        f->kind = V_FILL_DISC;
        f->vertexCount = 1;
        uint16_t* v = V_Fill_values(f);
        v[0] = clip16(blob->blob.centreX);
        v[1] = clip16(blob->blob.centreY);
        v[2] = uint16_t((blob->width + 5) / 10);
        return f;
    }
    const int32_t count = w.edgeCount[0] + w.edgeCount[1];
    auto* f = static_cast<V_fill*>(
        heapAlloc(sizeof(V_fill) + (2 * uint64_t(count) + 1) * 2, "FILLRCG - Insufficient memory"));
    f->kind = V_FILL_POLYGON;
    f->vertexCount = int16_t(count);
    uint16_t* v = V_Fill_values(f);
    int32_t k = 0;
    for (int32_t i = 0; i < w.edgeCount[0]; ++i) {
        v[k++] = clip16(w.edgeX[0][i]);
        v[k++] = clip16(w.edgeY[0][i]);
    }
    for (int32_t i = w.edgeCount[1] - 1; i >= 0; --i) {
        v[k++] = clip16(w.edgeX[1][i]);
        v[k++] = clip16(w.edgeY[1][i]);
    }
    v[k] = 0xFFFF;
    return f;
}

void fillBlob(Work& w, V_record* blob, VrTraceChain** set, int32_t setCount, int32_t reference)
{
    int32_t first = INT32_MAX, last = INT32_MIN;
    for (int32_t c = 0; c < setCount; ++c)
        forEachPixel(set[c], [&](int32_t, int32_t y, int16_t width) {
            if (width < 0)
                return; // ramp mark
            const int32_t r = (width + 5) / 10;
            first = std::min(first, y - (r - 1));
            last = std::max(last, y + (r - 1));
        });
    if (first > last)
        return;
    VrRunTable* table = vrCreateRunTable(first, last);
    for (int32_t c = 0; c < setCount; ++c)
        forEachPixel(set[c], [&](int32_t x, int32_t y, int16_t width) {
            if (width < 0)
                return;
            const int32_t r = (width + 5) / 10;
            if (r - 1 > 0)
                paintDisc(table, x, y, r - 1);
        });
    int64_t painted = 0;
    for (int32_t row = 0; row <= table->lastRow - table->firstRow; ++row)
        for (VrTableRun* run = table->rows[row]; run; run = run->next)
            painted += run->x1 - run->x0 + 1;
    blob->weight = uint16_t(std::min<int64_t>(painted, 65535));

    int32_t widest = 0, narrowest = INT32_MAX;
    for (int32_t i = 0; i < blob->blob.linkCount; ++i) {
        const V_record* link = V_Get_topo_ref(blob, i);
        widest = std::max<int32_t>(widest, link->width);
        narrowest = std::min<int32_t>(narrowest, link->width);
    }
    const int32_t links = blob->blob.linkCount;
    bool slim = (links == 1 || links == 2) && 2 * widest >= reference;
    if (slim && links == 2)
        slim = narrowest > 0 && (reference + narrowest / 2) / narrowest < 2;

    V_fill** tail = &blob->blob.fillList;
    while (*tail)
        tail = &(*tail)->next;
    int32_t pixels = 0;
    while (int32_t rows = vrNextRunStack(table, w.left, w.right, w.rows, &pixels)) {
        if (rows < 2)
            continue;
        w.tolerance = 1;
        while (true) {
            partitionEdge(w, 0, w.left, rows);
            partitionEdge(w, 1, w.right, rows);
            if (w.edgeCount[0] + w.edgeCount[1] < VR_VEC_FILL_VERTEX_LIMIT)
                break;
            ++w.tolerance;
        }
        V_fill* f = FILLRCG(w, blob, pixels);
        if (slim)
            f->kind = f->kind == V_FILL_DISC ? V_FILL_SLIM_DISC : V_FILL_SLIM_POLYGON;
        *tail = f;
        tail = &f->next;
    }
    vrFreeRunTable(table);
}

void gatherBlobs(Work& w)
{
    const AddressSet made(reinterpret_cast<const void* const*>(w.made), w.madeCount);
    VrTraceChain** set = nullptr;
    int32_t room = 0;
    while (VrTraceChain* seed = w.input->chains) {
        int32_t count = 0;
        auto push = [&](VrTraceChain* c) {
            if (count == room) {
                // Doubling: a dithered area gathers hundreds of thousands
                // of chains into one blob, and steps of a fixed size would
                // copy and clear the set quadratically often.
                const int32_t grown = room ? 2 * room : 256;
                auto* bigger = static_cast<VrTraceChain**>(
                    poolAlloc(sizeof(VrTraceChain*) * uint64_t(grown), noMemory()));
                if (count)
                    std::memcpy(bigger, set, sizeof(VrTraceChain*) * uint64_t(count));
                poolFree(set);
                set = bigger;
                room = grown;
            }
            c->type |= kChainMarked;
            set[count++] = c;
        };
        push(seed);
        V_record* blob = newRecord(V_BLOB);
        append(w, blob);
        for (int32_t c = 0; c < count; ++c) {
            VrTraceNode* ends[2] = {set[c]->start, set[c]->end};
            for (int e = 0; e < 2; ++e) {
                VrTraceNode* node = ends[e];
                if (!node || (e == 1 && node == ends[0]))
                    continue;
                for (int32_t i = 0; i < node->linkCount;) {
                    Slot s = slotAt(node, i);
                    if (made.has(asRecord(s))) {
                        V_record* r = asRecord(s);
                        (void)V_Add_topo_ref(blob, r); // always 1
                        repoint(r, nodeRef(node), blob, false);
                        removeSlot(node, i);
                        continue;
                    }
                    if (!(s->type & kChainMarked))
                        push(s);
                    ++i;
                }
            }
        }
        blob->blob.chainCount = int16_t(std::min(count, 32767));
        int32_t width = 0;
        for (int32_t c = 0; c < count; ++c)
            forEachPixel(set[c], [&](int32_t, int32_t, int16_t sample) {
                if (sample >= 0)
                    width = std::max<int32_t>(width, sample);
            });
        blob->width = uint16_t(width);
        int32_t reference = width;
        const int32_t links = blob->blob.linkCount;
        if (links == 2 && !isCurve(V_Get_topo_ref(blob, 0)) && !isCurve(V_Get_topo_ref(blob, 1))) {
            V_regres sums;
            V_Add_regres(V_Get_topo_ref(blob, 0)->link.regres, V_Get_topo_ref(blob, 1)->link.regres,
                         &sums);
            V_fit_result fit{};
            if (V_Line_fit_regres(&sums, VR_FIT_RESIDUAL, &fit) >= 256)
                reference = width * 72 / 100;
        }
        int64_t sx = 0, sy = 0, n = 0;
        for (int32_t c = 0; c < count; ++c)
            forEachPixel(set[c], [&](int32_t x, int32_t y, int16_t sample) {
                if (sample == width) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            });
        if (n) {
            blob->blob.centreX = int32_t(sx / n);
            blob->blob.centreY = int32_t(sy / n);
        } else {
            blob->blob.centreX = seed->start->x;
            blob->blob.centreY = seed->start->y;
        }
        int32_t widest = 0;
        for (int32_t i = 0; i < links; ++i)
            widest = std::max<int32_t>(widest, V_Get_topo_ref(blob, i)->width);
        bool fill;
        if (links == 0 || links > 8)
            fill = width >= 15;
        else if (links <= 2)
            fill = widest + 10 < reference;
        else
            fill = 2 * widest < reference;
        if (fill)
            fillBlob(w, blob, set, count, reference);
        for (int32_t c = 0; c < count; ++c)
            vrDeleteChain(w, set[c]);
    }
    poolFree(set);
}

// --- Phases 3 and 4 --------------------------------------------------------------

void nodesToBlobs(Work& w)
{
    while (VrTraceNode* node = w.input->nodes) {
        V_record* blob = newRecord(V_BLOB);
        blob->blob.centreX = node->x;
        blob->blob.centreY = node->y;
        blob->width = uint16_t(node->width & 0x7FFF);
        append(w, blob);
        for (int32_t i = 0; i < node->linkCount; ++i) {
            V_record* r = asRecord(slotAt(node, i));
            (void)V_Add_topo_ref(blob, r); // always 1
            repoint(r, nodeRef(node), blob, true);
        }
        const int32_t radius = ((node->width & 0x7FFF) + 5) / 10;
        if (node->linkCount == 0 && radius > 1) {
            auto* f =
                static_cast<V_fill*>(heapAlloc(sizeof(V_fill) + 6 * sizeof(uint16_t), noMemory()));
            f->kind = V_FILL_DISC;
            f->vertexCount = 1;
            uint16_t* v = V_Fill_values(f);
            v[0] = clip16(node->x);
            v[1] = clip16(node->y);
            v[2] = uint16_t(radius);
            blob->blob.fillList = f;
        }
        freeNode(w.input, node);
    }
}

void closeArcs(Work& w)
{
    for (V_record* r = w.object->object.lists[V_ARC]; r;) {
        V_record* next = r->next;
        const auto& l = r->link;
        if (l.startJunction == l.endJunction &&
            int64_t(l.endX - l.startX) * (l.centreY - l.endY) -
                    int64_t(l.endY - l.startY) * (l.centreX - l.endX) >
                0) {
            unlinkFromObject(w, r);
            r->typeWord = uint16_t((r->typeWord & ~V_TYPE_MASK) | (V_CIRCLE << 12));
            append(w, r);
        }
        r = next;
    }
}

} // namespace vrvec

using namespace vrvec;

// --- Public ------------------------------------------------------------------------

int32_t PRTITION(int32_t* out, const int32_t* x, const int32_t* y, int32_t n, int32_t tolerance)
{
    if (n <= 0) {
        out[0] = -1;
        return 0;
    }
    // Below 1 no range would ever be accepted.
    tolerance = std::max(tolerance, 1);
    auto* stack = static_cast<int32_t*>(
        poolAlloc(sizeof(int32_t) * uint64_t(n + 1), "PRTITION - Insufficient memory"));
    int32_t top = 0, m = 0, s = 0;
    stack[top++] = n - 1;
    while (top > 0) {
        const int32_t e = stack[top - 1];
        const int64_t cx = x[e] - x[s], cy = y[e] - y[s];
        const double chord = std::sqrt(double(cx * cx + cy * cy));
        double largest = -1;
        int32_t far = s;
        for (int32_t i = s; i <= e; ++i) {
            double d;
            if (chord > 0) {
                d = double(std::llabs((y[i] - y[s]) * cx - (x[i] - x[s]) * cy)) / chord;
            } else {
                const double dx = x[i] - x[s], dy = y[i] - y[s];
                d = std::sqrt(dx * dx + dy * dy);
            }
            if (d >= largest) {
                largest = d;
                far = i;
            }
        }
        if (int64_t(largest) < tolerance || far == s || far == e) {
            out[m++] = s;
            s = e;
            --top;
        } else {
            stack[top++] = far;
        }
    }
    out[m++] = n - 1;
    out[m] = -1;
    poolFree(stack);
    return m;
}

VrRunTable* vrCreateRunTable(int32_t firstRow, int32_t lastRow)
{
    auto* table = static_cast<VrRunTable*>(poolAlloc(sizeof(VrRunTable), noMemory()));
    table->firstRow = firstRow;
    table->lastRow = lastRow;
    table->rows = static_cast<VrTableRun**>(
        poolAlloc(sizeof(VrTableRun*) * uint64_t(lastRow - firstRow + 1), noMemory()));
    return table;
}

void vrFreeRunTable(VrRunTable* table)
{
    if (!table)
        return;
    for (int32_t row = 0; row <= table->lastRow - table->firstRow; ++row)
        for (VrTableRun* run = table->rows[row]; run;) {
            VrTableRun* next = run->next;
            poolFree(run);
            run = next;
        }
    poolFree(table->rows);
    poolFree(table);
}

void PRTITION2(VrRunTable* table, int32_t row, int32_t x0, int32_t x1)
{
    const int32_t index = row - table->firstRow;
    if (index < 0 || row > table->lastRow)
        return;
    VrTableRun** link = &table->rows[index];
    while (*link && (*link)->x1 < x0 - 1)
        link = &(*link)->next;
    VrTableRun* at = *link;
    if (at && x1 >= at->x0 - 1) {
        at->x0 = std::min(at->x0, x0);
        at->x1 = std::max(at->x1, x1);
        while (at->next && at->next->x0 <= at->x1 + 1) {
            VrTableRun* gone = at->next;
            at->x1 = std::max(at->x1, gone->x1);
            at->next = gone->next;
            poolFree(gone);
        }
        return;
    }
    auto* run =
        static_cast<VrTableRun*>(poolAlloc(sizeof(VrTableRun), "PRTITION2 - Insufficient memory"));
    run->x0 = x0;
    run->x1 = x1;
    run->next = at;
    *link = run;
    table->firstFilled = std::min(table->firstFilled, index);
}

int32_t vrNextRunStack(VrRunTable* table, int32_t* left, int32_t* right, int32_t* rows,
                       int32_t* pixelCount)
{
    const int32_t rowCount = table->lastRow - table->firstRow + 1;
    int32_t r = std::max(table->firstFilled, 0);
    while (r < rowCount && !table->rows[r])
        ++r;
    table->firstFilled = r;
    int32_t taken = 0;
    *pixelCount = 0;
    int32_t previousX0 = 0, previousX1 = 0;
    for (; r < rowCount && taken < VR_VEC_MAX_STACK_ROWS; ++r) {
        VrTableRun** link = &table->rows[r];
        if (taken > 0)
            while (*link && (*link)->x1 < previousX0)
                link = &(*link)->next;
        VrTableRun* run = *link;
        if (!run || (taken > 0 && run->x0 > previousX1))
            break;
        left[taken] = run->x0;
        right[taken] = run->x1;
        rows[taken] = table->firstRow + r;
        *pixelCount += run->x1 - run->x0 + 1;
        previousX0 = run->x0;
        previousX1 = run->x1;
        *link = run->next;
        poolFree(run);
        ++taken;
    }
    left[taken] = right[taken] = rows[taken] = -1;
    return taken;
}

int16_t vrFillRecordKind(const int32_t* leftX, const int32_t* leftY, int32_t leftCount,
                         const int32_t* rightX, const int32_t* rightY, int32_t rightCount,
                         int32_t pixelCount)
{
    if (leftCount < 2 || rightCount < 2 || pixelCount <= 0)
        return V_FILL_POLYGON;
    int32_t minX = leftX[0], maxX = rightX[0];
    for (int32_t i = 0; i < leftCount; ++i)
        minX = std::min(minX, leftX[i]);
    for (int32_t i = 0; i < rightCount; ++i)
        maxX = std::max(maxX, rightX[i]);
    int64_t f = maxX - minX + 1;
    int64_t g = leftY[leftCount - 1] - leftY[0] + 1;
    if (f <= 0 || g <= 0)
        return V_FILL_POLYGON;
    const int64_t h = int64_t(pixelCount) * 100 / (f * g);
    if (f < g)
        std::swap(f, g);
    if (h < 75 || h > 85 || f * 10 / g >= 12)
        return V_FILL_POLYGON;
    const int32_t* xs[2] = {leftX, rightX};
    const int32_t* ys[2] = {leftY, rightY};
    const int32_t counts[2] = {leftCount, rightCount};
    int64_t perimeter = 0;
    for (int side = 0; side < 2; ++side) {
        const int32_t segments = counts[side] - 1;
        if (segments < 3)
            return V_FILL_POLYGON;
        const int32_t* x = xs[side];
        const int32_t* y = ys[side];
        const int32_t m = segments / 2;
        const int32_t l = counts[side] - 1;
        const int64_t turn =
            int64_t(y[m] - y[0]) * (x[l] - x[0]) - int64_t(y[l] - y[0]) * (x[m] - x[0]);
        if (side == 0 ? turn <= 0 : turn >= 0)
            return V_FILL_POLYGON;
        for (int32_t i = 0; i < segments; ++i) {
            const double dx = x[i + 1] - x[i], dy = y[i + 1] - y[i];
            perimeter += int64_t(std::sqrt(dx * dx + dy * dy));
        }
    }
    perimeter += (rightX[0] - leftX[0]) + (rightX[rightCount - 1] - leftX[leftCount - 1]);
    const int64_t p2 = perimeter * perimeter;
    int64_t ratio = p2 / pixelCount;
    if (2 * (p2 % pixelCount) >= pixelCount)
        ++ratio;
    return ratio >= 10 && ratio <= 13 ? V_FILL_DISC : V_FILL_POLYGON;
}

void vrSetVectorizerScratchFill(int byte)
{
    gScratchFill = byte;
}

V_record* vrCadVectorizer(VrAnalysedObject* input, const vrRecogParam* param)
{
    return vectorize(input, param, kDrawing);
}

namespace vrvec {

V_record* vectorize(VrAnalysedObject* input, const vrRecogParam* param, const Flavour& flavour)
{
    if (!input)
        return nullptr;
    gFlavour = &flavour;
    struct Restore {
        ~Restore() { gFlavour = &kDrawing; }
    } restore;
    auto* work = static_cast<Work*>(OGMMPoolAlloc(sizeof(Work)));
    if (!work)
        failMemory(noMemory());
    std::memset(work, 0, offsetof(Work, x));
    if (gScratchFill >= 0)
        std::memset(work->x, gScratchFill, sizeof(Work) - offsetof(Work, x));
    try {
        V_record* object = run(*work, input, param);
        poolFree(work->made);
        poolFree(work);
        return object;
    } catch (...) {
        // The half-built records stay in the OGMM heap, which goes with the
        // raster command; only the work area is given back here.
        poolFree(work->made);
        poolFree(work);
        throw;
    }
}

namespace {

void setUpDrawing(Work& w, const VrAnalysedObject& input, const vrRecogParam* param)
{
    w.tolerance = 2;
    const int32_t smallSize =
        param && param->smallObjectSize ? param->smallObjectSize : VR_VEC_DEFAULT_SMALL_OBJECT;
    if (int32_t(input.xmax) - input.xmin + 1 < smallSize &&
        int32_t(input.ymax) - input.ymin + 1 < smallSize) {
        w.small = true;
        w.tolerance = 1;
    }
}

V_record* run(Work& w, VrAnalysedObject* input, const vrRecogParam* param)
{
    w.flavour = gFlavour;
    w.input = input;
    w.object = newRecord(V_OBJECT);
    w.object->object.minX = input->xmin;
    w.object->object.minY = input->ymin;
    w.object->object.maxX = input->xmax;
    w.object->object.maxY = input->ymax;
    w.flavour->setUp(w, *input, param);

    for (VrTraceChain* chain = input->chains; chain;) {
        VrTraceChain* next = chain->next;
        if (vrChainClass(chain) != VR_CHAIN_THICK)
            walkChain(w, chain);
        chain = next;
    }
    gatherBlobs(w);
    nodesToBlobs(w);
    if (!w.flavour->curves)
        closeArcs(w); // contour mode makes no arcs

    poolFree(input);
    return w.object;
}

} // namespace

} // namespace vrvec
