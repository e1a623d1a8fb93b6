// Drawing-mode desegmentation and line joining; see vr_deseg.h.
#include "cr2vlib/vr_deseg.h"

#include "cr2vlib/vr_deseg_arc.h"
#include "cr2vlib/vr_deseg_reset.h"
#include "cr2vlib/vr_deseg_shared.h"
#include "cr2vlib/vr_dir.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_loops.h"
#include "cr2vlib/vr_quad.h"
#include "platform/math_constants.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <utility>

namespace {

// Joins the broken straight pieces of a drawing into joined-line records and drives the line and
// arc passes over a database. A pass takes each seed record, grows a chain from both its ends by
// repeatedly asking for the best continuation, and adds up least-squares sums on the way; a chain
// long enough for its width becomes a new record that its pieces name as owner. At join distance 0
// candidates come from the references of the shared junction, above 0 from a window read around
// the open end. The residual limit, the reference cache and the current quadtree are module state
// that must be set before a pass runs. Right-angled flat arcs are promoted and record lists sorted
// here too.
constexpr const char* kSource = "cr2vlib/source/vrcadds";
constexpr uint16_t kMaskSimple = (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC);
constexpr uint16_t kMaskLineCandidates = (1u << V_LINE) | (1u << V_FLAT_ARC);
// One whole turn in binary angle units, so a quarter turn is about 536870911. Differences of two
// angles are taken in 64 bits and brought back into range by adding this value when negative.
constexpr int32_t kFullTurn = 2147483647;

// Largest fit residual a join may have. It also scales the candidates' scores, so it has to stay
// the same while one continuation is being chosen.
int32_t gResidualLimit = 256;
// Not owned, and null except during a line pass at distance 0. vrFindLineContinuation reads the
// database when it is null or was built for another type mask.
VrJunctionReferences* gReferences = nullptr;

void logLogic(long line, int level, const char* message)
{
    LogToolboxError(kSource, line, level, VR_CODE_LOGIC, message, nullptr, 0);
}

int64_t manhattan(VrPoint a, VrPoint b)
{
    // Widened before subtracting, because the difference of two 32-bit coordinates may not fit in
    // 32 bits.
    return std::llabs(static_cast<int64_t>(a.x) - b.x) +
           std::llabs(static_cast<int64_t>(a.y) - b.y);
}

VrPoint centroidOf(const V_fit_result& line)
{
    return {line.centreX, line.centreY};
}

VrDirection directionOf(const V_fit_result& line)
{
    return {line.dirX, line.dirY};
}

// A junction a chain may start from: a node, or a blob that is not the
// meeting place of a hatch.
bool seedJunction(const V_record* j)
{
    if (!j)
        return false;
    if (V_Get_type(j) == V_NODE)
        return true;
    return V_Get_type(j) == V_BLOB && j->blob.linkCount < VR_JOIN_MAX_BLOB_LINKS;
}

bool inChain(const VrLineChain* chain, const V_record* r)
{
    for (int32_t i = 0; i < chain->count; ++i)
        if (chain->pieces[i] == r)
            return true;
    return false;
}

int ownerCount(const V_record* r)
{
    int n = 0;
    // The four owner slots exist in the compact layout only; an extended link has one owner and
    // work bytes in that place, so the record must be compact.
    for (const V_record* o : r->link.owners)
        n += o != nullptr;
    return n;
}

bool ownerEndsAt(const V_record* r, VrPoint p)
{
    for (const V_record* o : r->link.owners)
        if (o && (vrStartOf(o) == p || vrEndOf(o) == p))
            return true;
    return false;
}

void addOwner(V_record* piece, V_record* owner)
{
    // Takes the first empty slot. With all four in use nothing is written, so vrJoinLinePass
    // refuses beforehand a chain in which some piece has its last slot filled.
    for (V_record*& slot : piece->link.owners) {
        if (!slot) {
            slot = owner;
            return;
        }
    }
}

// Reads the locational candidates of one search; the read is closed on
// every way out and the type mask given back to "all".
struct ReadScope {
    ~ReadScope()
    {
        vrCloseLocationalRead();
        vrSetReadTypeMask(0xFFFF);
    }
};

int32_t isqrt(double d2)
{
    // The fraction is cut off, which makes the limits compared with it a little wider: a distance
    // of 5.9 becomes 5 and still passes a limit of 5.
    return static_cast<int32_t>(std::sqrt(d2));
}

// One accepted continuation. near2 and far2 are the squared distances of its two ends from the
// chain's open end, and contact is the nearer end; fit is the line through chain and candidate
// together, kept so that the winner need not be fitted again.
struct Candidate {
    V_record* record = nullptr;
    V_fit_result fit{};
    int64_t score = 0;
    double near2 = 0;
    double far2 = 0;
    VrPoint contact{};
    int nearIsStart = 0;
};

} // namespace

bool vrMeetsAcross(const V_record* r, VrDirection d)
{
    const VrPoint a = vrStartOf(r), b = vrEndOf(r);
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Widths are in fifths of a pixel.
    if (length * 5 <= VR_GAP_JOIN_STUB_WIDTHS * r->width)
        return false;
    const double dl = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y);
    // The cosine test is multiplied out rather than divided, and the absolute value makes the
    // sense of either direction irrelevant. A direction of zero length counts as met across.
    return dl == 0 || std::fabs(dx * d.x + dy * d.y) < VR_GAP_JOIN_ALONG_COSINE * length * dl;
}

bool vrGapCrossable(VrPoint g, bool gFree, const V_record* c, const V_record* at, VrPoint n,
                    VrDirection d, uint32_t width)
{
    // Widths are in fifths of a pixel.
    const double narrow = VR_GAP_JOIN_NARROW_WIDTHS * width / 5;
    // A narrow gap is crossed whether or not the ends are free, so this comes before the test for
    // free ends.
    if (vrPointDistance2(n, g) <= narrow * narrow)
        return true;
    // Both sides must be free. The predicate picks out the candidate itself at its own junction,
    // just as vrFindLineContinuation picks out the chain's own pieces at the open end.
    return gFree && vrFreeForGap(at, d, [c](const V_record* r) { return r == c; });
}

// --- Residual limit and small tests ------------------------------------------

void vrSetJoinResidualLimit(int32_t limit)
{
    gResidualLimit = limit;
}

int32_t vrJoinResidualLimit()
{
    return gResidualLimit;
}

int vrEndsNearLine(const V_record* record, VrPoint linePoint, VrDirection direction,
                   int32_t distance)
{
    const double limit = static_cast<double>(distance) * distance;
    return vrPointLineDistance2(vrStartOf(record), linePoint, direction) <= limit &&
                   vrPointLineDistance2(vrEndOf(record), linePoint, direction) <= limit
               ? 1
               : 0;
}

int vrJoinAngleOk(int32_t reach, VrDirection chain, VrDirection combined)
{
    // reach is the length of the extended chain in lengths of the new piece. The shorter the piece
    // is in proportion, the less it can turn the fitted line, so the demand rises with reach: a
    // reach of 15 needs a cosine of 0.999847, about 1 degree, and a reach of 30 needs 0.999986,
    // about 0.3 degrees.
    if (reach <= 10)
        return 1;
    // Directions are scaled to 32767, so a component of that value lies along an axis. With one in
    // either direction the cosine is not tested.
    if (chain.x == 32767 || chain.y == 32767 || combined.x == 32767 || combined.y == 32767)
        return 1;
    const float ax = chain.x, ay = chain.y, bx = combined.x, by = combined.y;
    // A fitted line has no sense of travel, so opposite directions must count as equal; hence the
    // absolute value.
    const float cosine = std::fabs(ax * bx + ay * by) /
                         (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
    float needed;
    if (reach <= 20)
        needed = 0.999847f;
    else if (reach <= 40)
        needed = 0.999986f;
    else if (reach <= 100)
        needed = 0.9999999f;
    else
        needed = 0.999999999f;
    return cosine >= needed ? 1 : 0;
}

int vrFarFromLine(VrPoint p, const V_fit_result& line, int32_t limit)
{
    return isqrt(vrPointLineDistance2(p, centroidOf(line), directionOf(line))) > limit ? 1 : 0;
}

// --- Line continuation --------------------------------------------------------

const std::vector<VrJunctionReference>& VrJunctionReferences::of(V_record* junction)
{
    // The list is built on the first request for a junction and returned unchanged afterwards. A
    // null junction gets an empty list.
    const auto [at, fresh] = lists_.try_emplace(junction);
    std::vector<VrJunctionReference>& list = at->second;
    if (!fresh || !junction)
        return list;
    const int n = V_Topo_ref_count(junction);
    for (int i = 0; i < n; ++i) {
        V_record* r = V_Get_topo_ref(junction, i);
        // Keeps links that really end at this junction, are of a candidate type and carry
        // regression sums, so the user of the list need not test these again.
        if (!r || (r->link.startJunction != junction && r->link.endJunction != junction) ||
            !V_Type_in_mask(r, mask_) || !r->link.regres)
            continue;
        // The end points are copied, so they hold only while links do not move. That is so at
        // distance 0, where vrJoinLinePass does not combine pieces.
        VrJunctionReference entry{r, {}, {}};
        V_Get_ends(r, &entry.start.x, &entry.start.y, &entry.end.x, &entry.end.y);
        list.push_back(entry);
    }
    return list;
}

void vrSetJunctionReferences(VrJunctionReferences* references)
{
    gReferences = references;
}

V_record* vrFindLineContinuation(VrLineChain* chain, int atStart, uint16_t candidateMask,
                                 int32_t distance, int* nearIsStart)
{
    // G is the open end being extended and O the opposite end of the chain. On success the chain's
    // sums and line already include the returned piece, but its ends, width and piece list are
    // left to the caller; on null the chain is unchanged.
    const VrPoint g = atStart ? chain->start : chain->end;
    const VrPoint o = atStart ? chain->end : chain->start;
    V_record* gRef = atStart ? chain->startRef : chain->endRef;
    // Coinciding ends give no line to extend, and the squared length divided by in offLine would
    // be zero.
    if (g == o)
        return nullptr;

    ReadScope scope;
    vrSetReadTypeMask(candidateMask);
    if (distance > 0) {
        // The band ahead of G along the chain's direction, opening to a fifth
        // of the join distance on each side.
        double dx = chain->line.dirX / 32767.0, dy = chain->line.dirY / 32767.0;
        // The fitted direction may point either way along the line; it is turned to run from O to
        // G so that positive offsets lie ahead of the chain.
        if ((static_cast<double>(g.x) - o.x) * dx + (static_cast<double>(g.y) - o.y) * dy < 0) {
            dx = -dx;
            dy = -dy;
        }
        const double px = dy, py = -dx, s = distance;
        const auto at = [&](double a, double b) {
            // Offsets truncated, so the band reaches as far either way.
            return VrClipPoint{g.x + static_cast<int32_t>(a * dx + b * px),
                               g.y + static_cast<int32_t>(a * dy + b * py)};
        };
        // For a distance of 100 the window starts 10 units behind G, 10 to either side, and ends
        // 80 units ahead, 20 to either side. Starting behind G also catches pieces that overlap
        // the chain slightly.
        const VrClipPoint window[] = {at(-10, 10), at(-10, -10), at(0.8 * s, -0.2 * s),
                                      at(0.8 * s, 0.2 * s)};
        (void)Open_locational_read(nullptr, window, 4, 1, 0, nullptr); // unstamped
    } else {
        if (!gRef)
            return nullptr;
        (void)Open_locational_read(gRef, nullptr, 0, 1, 0, nullptr); // unstamped
    }

    // A gap is crossed only between free ends, or a narrow one: a broken
    // or dashed line's pieces end free at their gaps, while a bar that ends
    // on another stroke (a letter's bar on its stem) is no broken line, and
    // the bar in line with it beyond the paper belongs to another figure.
    const VrDirection along = directionOf(chain->line);
    const bool gFree = distance > 0 && vrFreeForGap(gRef, along, [&](const V_record* r) {
                           return inChain(chain, r);
                       });

    // Progress along the chain is measured on the axis in which it extends further, so the sign
    // tests below never depend on the flatter axis, where the difference may be zero.
    const bool xAxis =
        std::llabs(static_cast<int64_t>(o.x) - g.x) > std::llabs(static_cast<int64_t>(o.y) - g.y);
    const uint32_t m = chain->width;
    // Widths are in fifths of a pixel: a width of 14 gives 2 whole pixels. A chain narrower than
    // one pixel gives 0, which rules out the second chance below.
    const int32_t w = static_cast<int32_t>(m / 5);
    const int32_t lastWidth = chain->pieces[chain->count - 1]->width / 5;
    Candidate best;
    bool haveBest = false;
    // The cheap refusal first, in the reading loop: a halftone's junctions
    // hold many references, nearly all of them with the far end off the
    // chain's line (squared distance from the line through G and O, the far
    // end told by vrPointDistance2's sums).
    const double lineDx = static_cast<double>(o.x) - g.x, lineDy = static_cast<double>(o.y) - g.y;
    const double lineLength2 = lineDx * lineDx + lineDy * lineDy;
    const auto offLine = [&](VrPoint cs, VrPoint ce) {
        const auto toG2 = [&](VrPoint p) {
            const double dx = static_cast<double>(static_cast<int64_t>(p.x) - g.x);
            const double dy = static_cast<double>(static_cast<int64_t>(p.y) - g.y);
            return dx * dx + dy * dy;
        };
        const VrPoint f = toG2(cs) <= toG2(ce) ? ce : cs;
        const double c =
            (static_cast<double>(f.x) - g.x) * lineDy - (static_cast<double>(f.y) - g.y) * lineDx;
        // The cross product squared over the squared length is the squared distance from the line,
        // so a far end 50 units off is refused. With O at (0,0) and G at (100,0), a far end at
        // (200,50) gives 5000 squared over 10000, or 2500, and fails; (200,49) gives 2401 and goes
        // on.
        return c * c / lineLength2 >= 2500;
    };
    const auto consider = [&](V_record* c, VrPoint cs, VrPoint ce) {
        const bool startNear = vrPointDistance2(cs, g) <= vrPointDistance2(ce, g);
        const VrPoint n = startNear ? cs : ce;
        const VrPoint f = startNear ? ce : cs;
        if (distance == 0 && !vrAttachedAt(0, gRef, c, n.x, n.y))
            return;
        // A candidate attached to the chain's own end junction has no gap to cross and skips the
        // gap test.
        if (distance > 0 && !(gRef && vrAttachedAt(0, gRef, c, n.x, n.y)) &&
            !vrGapCrossable(g, gFree, c, startNear ? c->link.startJunction : c->link.endJunction, n,
                            along, m))
            return;
        const VrPoint foot = vrProjectOnLine(f, g, o);
        const int64_t ahead =
            xAxis ? static_cast<int64_t>(foot.x) - g.x : static_cast<int64_t>(foot.y) - g.y;
        const int64_t outward =
            xAxis ? static_cast<int64_t>(g.x) - o.x : static_cast<int64_t>(g.y) - o.y;
        // The far end, projected on the chain's line, must lie beyond G. With O at x 0 and G at x
        // 100, a foot at 150 extends the chain, one at 90 folds back over it, and one at 100 adds
        // nothing; the last two are refused.
        if (ahead == 0 || (ahead > 0) != (outward > 0))
            return;
        const int64_t length = manhattan(f, n);
        if (length == 0)
            return;
        // For example, a chain that would measure 1200 from O to the new far end with a piece of
        // length 100 has a reach of 12, so the far end must then lie within the last piece's width
        // of the line.
        const int32_t reach = static_cast<int32_t>(manhattan(o, f) / length);
        if (reach > 10 && vrFarFromLine(f, chain->line, lastWidth))
            return;

        V_regres combined;
        // Summed into a local, since several candidates are tried against the same chain; the
        // chain's own sums change only once the winner is known.
        V_Add_regres(&chain->sums, c->link.regres, &combined);
        V_fit_result fit{};
        int32_t r = V_Line_fit_regres(&combined, VR_FIT_RESIDUAL, &fit);
        bool secondChance = false;
        // A thick chain may miss the residual limit merely through ragged edges. If it is more
        // than 20 times as heavy as its width, and both the candidate and the chain's ends stay
        // within one width of the fitted line, a residual below 800 can still be accepted.
        if (gResidualLimit < r && r < 800 && w > 0 && chain->sums.count / w > 20 &&
            vrEndsNearLine(c, centroidOf(chain->line), directionOf(chain->line), w) &&
            vrEndsNearLine(c, centroidOf(fit), directionOf(fit), w) &&
            vrPointLineDistance2(chain->start, centroidOf(fit), directionOf(fit)) <=
                static_cast<double>(w) * w &&
            vrPointLineDistance2(chain->end, centroidOf(fit), directionOf(fit)) <=
                static_cast<double>(w) * w)
            secondChance = true;

        if (r >= 32768)
            return; // a failed fit
        // The first candidate may reach the limit exactly, while later ones must stay below it. A
        // second chance is therefore entered as the limit itself or as 255, which is under the
        // drivers' limit of 256; the replaced value also goes into the score.
        if (!haveBest) {
            if (secondChance)
                r = gResidualLimit;
            if (r > gResidualLimit)
                return;
        } else {
            if (secondChance)
                r = 255;
            if (r >= gResidualLimit)
                return;
        }
        if (!vrJoinAngleOk(reach, directionOf(chain->line), directionOf(fit)))
            return;

        int64_t length2 = static_cast<int64_t>(vrPointDistance2(cs, ce));
        // Long candidates with small residuals win, and residuals under 64 all count as 64. With a
        // limit of 256, a candidate 100 long scores 10000 * 256 / 128 = 20000 at residual 128 and
        // 40000 at residual 64. Large squared lengths are divided first to keep the product small.
        const int64_t divisor = std::max<int32_t>(r, 64);
        const int64_t score = length2 > 8388608 ? length2 / divisor * gResidualLimit
                                                : length2 * gResidualLimit / divisor;
        Candidate next{
            c, fit, score, vrPointDistance2(n, g), vrPointDistance2(f, g), n, startNear ? 1 : 0};
        // A candidate whose far end is no farther from G than the best one's near end lies in
        // front of it and replaces it whatever the score, so that a long piece does not cause a
        // short one before it to be jumped over.
        if (!haveBest || score > best.score || next.far2 <= best.near2) {
            best = next;
            haveBest = true;
        }
    };
    if (distance == 0 && gReferences && gReferences->mask() == candidateMask) {
        for (const VrJunctionReference& c : gReferences->of(gRef))
            if (!offLine(c.start, c.end) && !inChain(chain, c.record))
                consider(c.record, c.start, c.end);
    } else {
        while (V_record* c = vrNextLocationalRead()) {
            if (inChain(chain, c) || !c->link.regres)
                continue;
            VrPoint cs, ce;
            V_Get_ends(c, &cs.x, &cs.y, &ce.x, &ce.y);
            if (!offLine(cs, ce))
                consider(c, cs, ce);
        }
    }
    if (!haveBest)
        return nullptr;
    // Checked on the winner only: if it fails, the chain stops here and no runner-up is tried.
    // Refusing three owners leaves a slot for the new line, and an owner that already ends at the
    // contact point marks a place where another join stopped.
    if (ownerCount(best.record) >= 3 || ownerEndsAt(best.record, best.contact))
        return nullptr;
    V_Add_regres(&chain->sums, best.record->link.regres, &chain->sums);
    chain->line = best.fit;
    *nearIsStart = best.nearIsStart;
    return best.record;
}

// --- Chain building -----------------------------------------------------------

void vrBuildLineJoin(V_record* seed, VrLineChain* chain, uint16_t candidateMask, int32_t distance)
{
    // The seed must carry regression sums, as the chain's sums start as a copy of them. Every
    // field of the chain that the search reads is set afresh, so one chain object can serve many
    // seeds.
    chain->startRef = seed->link.startJunction;
    chain->endRef = seed->link.endJunction;
    chain->start = vrStartOf(seed);
    chain->end = vrEndOf(seed);
    chain->width = seed->width;
    chain->sums = *seed->link.regres;
    const int type = V_Get_type(seed);
    // Only these types store a direction. A flat arc keeps its radius in the same storage, so its
    // line has to be fitted from the sums instead.
    if (type == V_LINE || type == V_JOINED_LINE) {
        chain->line.centreX = seed->link.centreX;
        chain->line.centreY = seed->link.centreY;
        chain->line.dirX = seed->link.dirX;
        chain->line.dirY = seed->link.dirY;
    } else {
        (void)V_Line_fit_regres(&chain->sums, 0, &chain->line); // no residual asked
    }
    chain->pieces[0] = seed;
    // startsFirst is 1 when the piece's own start faces the chain's start. A piece added at the
    // start side that touches with its start therefore gets 0, because its end now faces outwards.
    chain->startsFirst[0] = 1;
    chain->count = 1;
    chain->firstSideCount = 1;

    // The start side is grown as far as it goes before the end side, and firstSideCount marks
    // where the second begins. Until the first part is reversed, the pieces up to there run from
    // the seed outwards. Both sides share one limit on the number of pieces.
    for (int atStart : {1, 0}) {
        while (chain->count < VR_JOIN_MAX_PIECES) {
            int nearIsStart = 0;
            V_record* piece =
                vrFindLineContinuation(chain, atStart, candidateMask, distance, &nearIsStart);
            if (!piece)
                break;
            // The end away from the contact becomes the chain's open end.
            const VrPoint far = nearIsStart ? vrEndOf(piece) : vrStartOf(piece);
            V_record* farRef = nearIsStart ? piece->link.endJunction : piece->link.startJunction;
            if (atStart) {
                chain->start = far;
                chain->startRef = farRef;
                chain->startsFirst[chain->count] = nearIsStart ? 0 : 1;
            } else {
                chain->end = far;
                chain->endRef = farRef;
                chain->startsFirst[chain->count] = nearIsStart ? 1 : 0;
            }
            chain->pieces[chain->count++] = piece;
            // The mean width is renewed after each piece, since the next search takes its gap and
            // second-chance limits from it.
            chain->width = vrMeanWidth(chain->pieces, chain->count);
        }
        if (atStart)
            chain->firstSideCount = chain->count;
    }
}

void vrCombineJoinPieces(VrLineChain* chain)
{
    // The pieces must already run from the chain's start to its end. Neighbours that share a
    // junction are merged into the earlier one and the array is closed up in place: if A and B
    // share a junction and C lies across a gap, A (now holding B) and C remain and the count
    // becomes 2.
    int32_t kept = 0;
    int swapped = 0;
    for (int32_t i = 1; i < chain->count; ++i) {
        V_record* k = chain->pieces[kept];
        V_record* a = chain->pieces[i];
        // The facing ends: k's end towards the chain's end, a's towards its
        // start.
        V_record* kEnd = chain->startsFirst[kept] ? k->link.endJunction : k->link.startJunction;
        V_record* aStart = chain->startsFirst[i] ? a->link.startJunction : a->link.endJunction;
        // Two null junctions are not a shared one, so the null test has to come first.
        if (kEnd && kEnd == aStart) {
            // Passed in as the orientation of k and read back after the call, because combining
            // may turn k round.
            swapped = chain->startsFirst[kept] ? 0 : 1;
            (void)Combine_recs(k, a, kEnd, 1, &swapped); // always 1
            chain->startsFirst[kept] = swapped ? 0 : 1;
            continue;
        }
        ++kept;
        chain->pieces[kept] = a;
        chain->startsFirst[kept] = chain->startsFirst[i];
    }
    chain->count = kept + 1;
    // The chain's ends are read again from the outermost pieces, whose orientation and end points
    // may have changed in the merging.
    const V_record* first = chain->pieces[0];
    const V_record* last = chain->pieces[chain->count - 1];
    chain->startRef = chain->startsFirst[0] ? first->link.startJunction : first->link.endJunction;
    chain->start = chain->startsFirst[0] ? vrStartOf(first) : vrEndOf(first);
    const int lastFirst = chain->startsFirst[chain->count - 1];
    chain->endRef = lastFirst ? last->link.endJunction : last->link.startJunction;
    chain->end = lastFirst ? vrEndOf(last) : vrStartOf(last);
}

namespace {

// Mode 1 joins only chains that pass a junction of three or more ways.
bool onlyTwoWayJunctions(const VrLineChain* chain, int32_t seedIndex)
{
    const auto twoWay = [](const V_record* j) {
        return !j || V_Get_type(j) == V_NODE || (V_Get_type(j) == V_BLOB && j->blob.linkCount == 2);
    };
    const V_record* seed = chain->pieces[seedIndex];
    if (!twoWay(seed->link.startJunction) || !twoWay(seed->link.endJunction))
        return false;
    for (int32_t i = 0; i < chain->count; ++i) {
        if (i == seedIndex)
            continue;
        const V_record* p = chain->pieces[i];
        // The end towards the chain's end: on the first side the junction
        // shared with the piece nearer the seed, on the second the far one.
        const V_record* j = chain->startsFirst[i] ? p->link.endJunction : p->link.startJunction;
        if (!twoWay(j))
            return false;
    }
    return true;
}

void makeJoinedLine(const VrLineChain* chain, uint32_t meanWidth)
{
    // The line takes its junctions, ends and fitted direction from the chain and owns a separate
    // copy of the sums. The pieces stay in the database and point to it through their owner slots.
    V_regres* sums = V_Create_regres();
    V_record* joined = V_Create_record(V_JOINED_LINE);
    *sums = chain->sums;
    joined->width = static_cast<uint16_t>(std::min<uint32_t>(meanWidth, 65535));
    // The weight field saturates: a count of 40000 is stored as 32767, while the copied sums keep
    // the full count.
    joined->weight = static_cast<uint16_t>(std::min<int32_t>(chain->sums.count, 32767));
    joined->link.startJunction = chain->startRef;
    joined->link.endJunction = chain->endRef;
    V_Set_start(joined, chain->start.x, chain->start.y);
    V_Set_end(joined, chain->end.x, chain->end.y);
    joined->link.centreX = chain->line.centreX;
    joined->link.centreY = chain->line.centreY;
    joined->link.dirX = chain->line.dirX;
    joined->link.dirY = chain->line.dirY;
    joined->link.regres = sums;
    V_Link_record(joined);
    for (int32_t i = 0; i < chain->count; ++i) {
        addOwner(chain->pieces[i], joined);
        vrMarkLinePiece(chain->pieces[i]);
    }
}

} // namespace

void vrJoinLinePass(int startType, uint16_t candidateMask, int32_t distance, int32_t chainFactor,
                    int32_t pieceFactor, int mode)
{
    VrLineChain chain;
    // A topological pass reads each junction's references once.
    VrJunctionReferences references(candidateMask);
    struct ReferencesScope {
        explicit ReferencesScope(VrJunctionReferences* r) { vrSetJunctionReferences(r); }
        ~ReferencesScope() { vrSetJunctionReferences(nullptr); }
    } referencesScope(distance == 0 ? &references : nullptr);
    V_Iterate_begin(static_cast<uint16_t>(1u << startType), 1);
    while (V_record* r = V_Iterate_next()) {
        // Both ends must be at a usable junction, though the chain may grow from only one of them.
        if (!seedJunction(r->link.startJunction) || !seedJunction(r->link.endJunction))
            continue;
        // The zero test protects the division. Weight times 5 over width is the length in widths:
        // weight 30 at width 15, which is 3 pixels, gives 10 and passes a pieceFactor of 3.
        if (r->width == 0 || !r->link.regres || r->weight * 5 / r->width < pieceFactor)
            continue;
        if (r->typeWord & VR_FLAG_MODE1_SEEN)
            continue;
        vrBuildLineJoin(r, &chain, candidateMask, distance);
        // Three pieces are the least worth joining. The comparison of junctions drops closed
        // chains, and also chains with no junction at either end, as two nulls are equal.
        if (chain.count <= 2 || chain.startRef == chain.endRef)
            continue;
        const uint32_t m = vrMeanWidth(chain.pieces, chain.count);
        if (m == 0 || static_cast<int64_t>(chain.sums.count) * 5 / m < chainFactor)
            continue;
        // Junction merges find a joined record through its pieces: a piece
        // with no owner slot left could not name the line, which would go
        // on naming junctions freed under it. Candidates have fewer than
        // three owners; a seed whose mark was cleared may have four.
        if (std::any_of(chain.pieces, chain.pieces + chain.count, [](const V_record* piece) {
                return piece->link.owners[V_MAX_OWNERS - 1] != nullptr;
            }))
            continue;
        // Pieces run from the chain's start: those of the first side came in
        // from the seed outwards.
        const int32_t seedIndex = chain.firstSideCount - 1;
        vrReverseMembers(chain.pieces, chain.startsFirst, chain.firstSideCount);
        if (mode == 1 && onlyTwoWayJunctions(&chain, seedIndex)) {
            // Flagging all the pieces keeps each of them from being tried as a seed again for the
            // same refused chain.
            for (int32_t i = 0; i < chain.count; ++i)
                chain.pieces[i]->typeWord |= VR_FLAG_MODE1_SEEN;
            continue;
        }
        if (distance > 0)
            vrCombineJoinPieces(&chain);
        // Merging may have left a single record that already covers the whole chain and needs no
        // owner.
        if (chain.count >= 2)
            makeJoinedLine(&chain, m);
    }
    V_Iterate_end();
    if (distance > 0)
        vrRemoveCombinedRecords(candidateMask);
}

// --- Pass drivers ---------------------------------------------------------------

void VrCadTopoDesegObject(V_record* object, vrRecogParam* param)
{
    (void)object; // the current database holds it alone
    // A parameter block of another type ends the call before its fields are used; with neither
    // kind of joining asked for, the object is left as it is.
    if (param->type != 1) {
        logLogic(__LINE__, VR_LOG_FATAL,
                 "VR - VrCadTopoDesegObject: Recognition parameter structure not of CAD type");
        return;
    }
    if (!param->DesegVec && !param->DesegArc) {
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrCadTopoDesegObject: Neither DesegVec nor DesegArc set in recognition "
                 "parameter structure");
        return;
    }
    constexpr uint16_t arcCandidates = kMaskSimple;
    // Each pair is the least chain length and the least seed length, both in widths. The strict
    // round runs first so that long, clear lines claim their pieces before the short ones of the
    // second round.
    const int32_t factors[2][2] = {{10, 3}, {2, 1}};
    for (const auto& f : factors) {
        vrSetJoinResidualLimit(256);
        if (param->DesegVec)
            vrJoinLinePass(V_LINE, kMaskLineCandidates, 0, f[0], f[1], 0);
        if (param->DesegArc) {
            vrJoinArcPass(V_ARC, arcCandidates, 0, f[0], f[1]);
            vrJoinArcPass(V_FLAT_ARC, arcCandidates, 0, f[0], f[1]);
            vrJoinRingPass(arcCandidates, 0, f[0], f[1]);
        }
    }
    if (param->DesegArc && !param->DesegVec) {
        // Arc chains may have taken joined lines apart; without line joining
        // asked for, no joined line may stay.
        V_Iterate_begin(kMaskLineCandidates, 0);
        while (V_record* r = V_Iterate_next()) {
            if (!(r->typeWord & 0x0C00))
                continue;
            // The remaining owners are moved to the front, so an empty first slot means that the
            // piece has no owner left.
            V_record** owners = r->link.owners;
            int kept = 0;
            for (int i = 0; i < V_MAX_OWNERS; ++i)
                if (owners[i] && V_Get_type(owners[i]) != V_JOINED_LINE)
                    owners[kept++] = owners[i];
            for (int i = kept; i < V_MAX_OWNERS; ++i)
                owners[i] = nullptr;
            if (owners[0])
                r->typeWord &= static_cast<uint16_t>(~0x0400);
        }
        V_Iterate_end();
        // The joined lines are deleted only after the marked pieces have dropped them, so that
        // those pieces do not keep pointers to freed records.
        V_Iterate_begin(1u << V_JOINED_LINE, 0);
        while (V_record* r = V_Iterate_next())
            V_Delete_record(r);
        V_Iterate_end();
    }
    // This clears V_EXTENDED along with the work bits, so the driver may run on compact records
    // only.
    V_Clear_work_flags(kMaskSimple);
    Merge_adjacent_blobs();
    vrResolveSharedPieces();
}

void VrCadTopoDeseg(VrDatabaseHandle* handle, vrRecogParam* param)
{
    if (param->type != 1) {
        logLogic(__LINE__, VR_LOG_FATAL,
                 "VR - VrCadTopoDeseg: Recognition parameter structure not of CAD type");
        return;
    }
    if (param->DesegArc && !param->DesegVec && !handle->desegVectorsDone)
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrCadTopoDeseg: Attempting to deseg arcs without desegmenting vectors");
    if (!param->DesegVec && !param->DesegArc)
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrCadTopoDeseg: Neither DesegVec set nor DesegArc set");
    if (param->DesegVec && handle->desegVectorsDone)
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrCadTopoDeseg: DesegVec set when DesegVec already done");
    if (param->DesegArc && handle->desegArcsDone)
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrCadTopoDeseg: DesegArc set when DesegArc already done");
    // The flags are set before the work starts. A repeated request only logs a warning and the
    // pass runs again.
    if (param->DesegVec)
        handle->desegVectorsDone = 1;
    if (param->DesegArc)
        handle->desegArcsDone = 1;
    for (V_record* object = handle->objects; object; object = object->next) {
        VrObjectScope scope(object);
        VrCadTopoDesegObject(object, param);
    }
}

namespace {

// The quadtree of a spatial pass, freed on every way out.
struct QuadtreeScope {
    VrQuadtree* tree = nullptr;
    VrQuadtree* previous = vrCurrentQuadtree();
    ~QuadtreeScope()
    {
        // The previous tree is made current again before this one is freed, so the module does not
        // point to a freed tree.
        vrSetCurrentQuadtree(previous);
        vrQuadtreeFree(tree);
    }
};

} // namespace

void VrCadSpatialDeseg(VrDatabaseHandle* handle, vrRecogParam* param)
{
    if (param->type != 1) {
        logLogic(__LINE__, VR_LOG_FATAL,
                 "VR - VrCadSpatialDeseg: Recognition parameter structure not of CAD type");
        return;
    }
    if (!param->DesegVec && !param->DesegArc)
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrCadSpatialDeseg: Neither DesegVec nor DesegArc set");
    if (param->DesegVec && handle->spatialVectorsDone)
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrCadSpatialDeseg: DesegVec set and DesegVec already done");
    if (param->DesegArc && handle->spatialArcsDone)
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrCadSpatialDeseg: DesegArc set and DesegArc already done");
    if (param->DesegVec)
        handle->spatialVectorsDone = 1;
    if (param->DesegArc)
        handle->spatialArcsDone = 1;

    // Earlier per-object joining is reset first, because the pieces are now joined across all
    // objects of the handle.
    vrResetDesegPerObject(handle);

    V_record* const savedDatabase = V_Get_current_database();
    V_record* const savedObject = V_Get_current_object();
    V_Set_current_database(handle->objects);
    // The database spans the whole chain, but new records go to the current object, so lines that
    // cross object borders gather in this extra one.
    V_record* fresh = V_Create_object(); // at the head of the chain
    handle->objects = fresh;
    V_Set_current_object(fresh);
    {
        // The inner block ends the tree's life before the extra object may be removed below.
        QuadtreeScope quad;
        quad.tree = vrBuildCadQuadtree(handle->minX, handle->minY, handle->maxX, handle->maxY);
        vrSetCurrentQuadtree(quad.tree);

        const int32_t distance = param->joinDistance;
        vrSetJoinResidualLimit(256);
        if (param->DesegVec)
            vrJoinLinePass(V_LINE, kMaskLineCandidates, distance, 20, 5, 0);
        if (param->DesegArc) {
            vrJoinArcPass(V_ARC, kMaskSimple, distance, 20, 5);
            vrJoinArcPass(V_FLAT_ARC, kMaskSimple, distance, 20, 5);
            if (distance > 0)
                vrFindDashedArcs(distance, 20, 5);
        }
        V_Clear_work_flags(kMaskSimple);
    }
    // If nothing was joined, the extra object is taken out again and the handle returns to its
    // former first object.
    if (vrVrObjectEmpty(handle->objects))
        vrRemoveFirstObject(handle);
    V_Set_current_database(savedDatabase == fresh ? handle->objects : savedDatabase);
    V_Set_current_object(savedObject == fresh ? handle->objects : savedObject);
}

namespace {

// The handle's first object as current database and current object for
// the scope, as every handle-wide pass has it; both restored on every way
// out.
struct FirstObjectScope {
    // Member initialisers run before the constructor body, so these two hold the caller's state
    // and not the handle's.
    V_record* database = V_Get_current_database();
    V_record* object = V_Get_current_object();
    explicit FirstObjectScope(VrDatabaseHandle* handle)
    {
        V_Set_current_database(handle->objects);
        V_Set_current_object(handle->objects);
    }
    ~FirstObjectScope()
    {
        // The iteration is closed before the database is switched back, which also covers a pass
        // left early in mid-iteration.
        V_Iterate_end();
        V_Set_current_database(database);
        V_Set_current_object(object);
    }
    FirstObjectScope(const FirstObjectScope&) = delete;
    FirstObjectScope& operator=(const FirstObjectScope&) = delete;
};

} // namespace

void vrCadPromoteFillets(VrDatabaseHandle* handle)
{
    handle->postProcessing[1] = 1;
    FirstObjectScope scope(handle);
    vrPromoteFlatArcs();
}

// --- Flat-arc promotion -----------------------------------------------------------

int vrNeighbourLineAngles(const V_record* junction, VrPoint centre, int32_t* angle)
{
    if (!junction)
        return 0;
    const VrPoint at{junction->node.centreX, junction->node.centreY}; // same place in a blob
    // Angles are compared as turns from the direction towards the arc's centre. The line with the
    // smallest turn wins; with no line at the junction the result is 0 and the output angle stays
    // unset.
    const int32_t base = vrBinaryAngle(at, centre);
    bool found = false;
    int64_t bestTurn = 0;
    const int n = V_Topo_ref_count(junction);
    // The references met so far: a blob of a dithered area has thousands.
    std::unordered_set<const V_record*> met;
    for (int i = 0; i < n; ++i) {
        const V_record* line = V_Get_topo_ref(junction, i);
        const bool metBefore = !met.insert(line).second;
        if (!line || V_Get_type(line) != V_LINE)
            continue;
        const VrPoint far =
            metBefore || line->link.startJunction == junction ? vrEndOf(line) : vrStartOf(line);
        const int32_t direction = vrBinaryAngle(at, far);
        int64_t turn = static_cast<int64_t>(direction) - base;
        // With a base of 1900000000 and a direction of 100000000 the difference is -1800000000;
        // adding a whole turn gives 347483647, about 58 degrees.
        if (turn < 0)
            turn += kFullTurn;
        if (!found || turn < bestTurn) {
            found = true;
            bestTurn = turn;
            *angle = direction;
        }
    }
    return found ? 1 : 0;
}

void vrPromoteFlatArcs()
{
    // 80 and 100 degrees in binary angle units.
    constexpr int64_t low = static_cast<int64_t>(kFullTurn) * 80 / 360;
    // The product is about 2.1e11, so it must be formed in 64 bits.
    constexpr int64_t high = static_cast<int64_t>(kFullTurn) * 100 / 360;
    V_Iterate_begin(1u << V_FLAT_ARC, 1);
    while (V_record* arc = V_Iterate_next()) {
        const VrPoint centre{arc->link.centreX, arc->link.centreY};
        // A flat arc is the short arc along its nearly straight run, but a
        // join's refitted circle may lie on either side of the ends it
        // took: read it from its end to its start the short way round, as
        // every arc runs, so that it never becomes the rest of its circle.
        const bool reversed = vrSweepAngle(centre, vrStartOf(arc), vrEndOf(arc)) > kPiFloat;
        V_record* const from = reversed ? arc->link.endJunction : arc->link.startJunction;
        V_record* const to = reversed ? arc->link.startJunction : arc->link.endJunction;
        int32_t startAngle = 0, endAngle = 0;
        // An arc without a straight line at each end cannot be a rounded corner and stays a flat
        // arc.
        if (!vrNeighbourLineAngles(from, centre, &startAngle) ||
            !vrNeighbourLineAngles(to, centre, &endAngle))
            continue;
        int64_t turn = static_cast<int64_t>(endAngle) - startAngle;
        if (turn < 0)
            turn += kFullTurn;
        // The order of the ends matters: line directions of 10 and 100 degrees give a turn of 90
        // and pass, while 100 and 10 give 270 and do not.
        if (turn < low || turn > high)
            continue;
        if (reversed) {
            int32_t sx = 0, sy = 0, ex = 0, ey = 0;
            // Both points are read before either is written. Junctions and points must be
            // exchanged together, or each junction would name the wrong end.
            V_Get_ends(arc, &sx, &sy, &ex, &ey);
            std::swap(arc->link.startJunction, arc->link.endJunction);
            V_Set_start(arc, ex, ey);
            V_Set_end(arc, sx, sy);
        }
        V_Change_type(arc, V_ARC);
    }
    V_Iterate_end();
}

// --- List sorting -------------------------------------------------------------

int vrCompareKeys(int32_t a, int32_t b)
{
    // Compared rather than subtracted, because the difference of two distant keys would overflow
    // and reverse the order.
    return a < b ? -1 : a > b ? 1 : 0;
}

namespace {

struct KeyedRecord {
    V_record* record;
    int32_t key;
};

// qsort hands its comparison function no context, so the caller's comparison is passed through
// this variable. A sort must not be started from inside a comparison.
VrKeyCompare gCompare = vrCompareKeys;

int compareKeyed(const void* a, const void* b)
{
    return gCompare(static_cast<const KeyedRecord*>(a)->key,
                    static_cast<const KeyedRecord*>(b)->key);
}

} // namespace

V_record* vrSortListByKey(V_record* head, VrListKey key, VrKeyCompare compare)
{
    // Returns the new head, which the caller has to store: the record or list that pointed to the
    // old head is not updated here.
    if (!head || !head->next)
        return head;
    if (!head->next->next) {
        V_record* second = head->next;
        // A pair with equal keys keeps its order. Longer lists go through qsort, which promises no
        // order among equal keys.
        if (compare(key(head), key(second)) <= 0)
            return head;
        // The link before the head is copied first, since head->prev is overwritten two lines on.
        second->prev = head->prev;
        second->next = head;
        head->prev = second;
        head->next = nullptr;
        return second;
    }
    size_t n = 0;
    for (V_record* r = head; r; r = r->next)
        ++n;
    // Lists of up to 128 records are sorted on the stack; longer ones need a heap block, and if
    // that fails the list is returned unsorted but intact.
    constexpr size_t kFixed = 128;
    KeyedRecord fixed[kFixed];
    KeyedRecord* items = fixed;
    if (n > kFixed) {
        items = static_cast<KeyedRecord*>(OGMMHeapCalloc(n, sizeof(KeyedRecord)));
        if (!items) {
            LogToolboxError(kSource, __LINE__, VR_LOG_FATAL, VR_CODE_NO_MEMORY,
                            "vrSortListByKey - Insufficient memory", nullptr, 0);
            return head;
        }
    }
    size_t i = 0;
    // Each key is computed once here, so the cost of the key function does not grow with the
    // number of comparisons.
    for (V_record* r = head; r; r = r->next)
        items[i++] = {r, key(r)};
    // Saved before relinking, because the old head may end up anywhere in the sorted list.
    V_record* before = head->prev;
    gCompare = compare;
    std::qsort(items, n, sizeof(KeyedRecord), compareKeyed);
    for (i = 0; i < n; ++i) {
        items[i].record->prev = i == 0 ? before : items[i - 1].record;
        items[i].record->next = i + 1 < n ? items[i + 1].record : nullptr;
    }
    // Read before the array is freed, since the new head is known only from its first entry.
    V_record* first = items[0].record;
    if (items != fixed)
        (void)OGMMHeapFree(items); // always 1
    return first;
}
