// Contour-mode polyline composition; see vr_map_polyline.h.
#include "cr2vlib/vr_map_polyline.h"

#include "cr2vlib/vr_deseg_reset.h"
#include "cr2vlib/vr_dir.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_map_deseg.h"
#include "cr2vlib/vr_map_links.h"
#include "cr2vlib/vr_quad.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Links lines, curves, joined lines and existing polylines into new polyline records.
// VrMapTopoDesegPolyline runs VrMapBasic, which follows members through their junctions object by
// object, and then vrMapSpatialDesegPolyline, which bridges gaps between free ends. Both use
// vrComposePolylines: it grows a chain from a seed with vrTracePolylineChain, cuts it where
// Adjacent_snap_values sees a change of width, and turns each run of two or more into a ring with
// vrMakePolyline. The width classes and the read type mask are shared state and must be set before
// chains are traced and cut.
constexpr const char* kSource = "cr2vlib/source/vrmapds";
constexpr uint16_t kMarks = 0x0C00;
constexpr uint16_t kMark = 0x0400;
constexpr int32_t kMaxWeight = 32767;

// Shared by snap_val and Adjacent_snap_values. The classes must be in ascending order; a count of
// 0 turns snapping and width cuts off.
uint8_t gClasses[VR_WIDTH_CLASS_MAX];
int gClassCount = 0;

void logLogic(long line, int level, const char* message)
{
    LogToolboxError(kSource, line, level, VR_CODE_LOGIC, message, nullptr, 0);
}

V_record* junctionAt(const V_record* r, int atStart)
{
    return atStart ? r->link.startJunction : r->link.endJunction;
}

// Caps the sum at 32767 so that it fits the 16-bit weight of the finished polyline: 30000 + 5000
// gives 32767.
int32_t addWeight(int32_t a, int32_t b)
{
    return a + b > kMaxWeight ? kMaxWeight : a + b;
}

// Integer division: a width of 14 gives 2, and one below 5 gives 0, which callers must exclude
// before dividing by it.
int32_t strokeWidth(const V_record* r)
{
    return r->width / 5;
}

bool inChain(const VrPolylineChain* chain, const V_record* r)
{
    for (int32_t i = 0; i < chain->count; ++i)
        if (chain->members[i] == r)
            return true;
    return false;
}

bool isPolyline(const V_record* r)
{
    return V_Get_type(r) == V_POLYLINE;
}

bool polylineMember(V_record* r)
{
    return !isPolyline(r) && vrPolylineOwnerOf(r) != nullptr;
}

bool freeEnd(const V_record* j)
{
    return j && V_Get_type(j) == V_BLOB && j->blob.linkCount == 1;
}

// Squared distance of p from the line through a and b, truncated.
int64_t lineDistance2(VrPoint p, VrPoint a, VrPoint b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double px = static_cast<double>(p.x) - a.x;
    const double py = static_cast<double>(p.y) - a.y;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0)
        return static_cast<int64_t>(px * px + py * py);
    // The cross product over the length, squared: p = (3, 4) against the x axis from 0 to 10 gives
    // c = -40 and 1600 / 100 = 16.
    const double c = px * dy - py * dx;
    return static_cast<int64_t>(c * c / l2);
}

} // namespace

// --- Width classes ------------------------------------------------------------

void vrLoadWidthClasses(const uint8_t* list)
{
    gClassCount = 0;
    while (gClassCount < VR_WIDTH_CLASS_MAX && list[gClassCount] != 255) {
        gClasses[gClassCount] = list[gClassCount];
        ++gClassCount;
    }
}

void vrLoadWidthClassesFrom(const vrRecogParam* param)
{
    uint8_t list[VR_WIDTH_CLASSES + 1];
    int n = 0;
    for (int i = 0; i < VR_WIDTH_CLASSES && n < VR_WIDTH_CLASS_MAX; ++i) {
        if (param->widthClasses[i] == -1)
            break;
        list[n++] = static_cast<uint8_t>(param->widthClasses[i] & 0xFF);
    }
    list[n] = 255;
    vrLoadWidthClasses(list);
}

int snap_val(int width)
{
    if (gClassCount == 0)
        return width;
    if (width <= gClasses[0])
        return gClasses[0];
    if (width >= gClasses[gClassCount - 1])
        return gClasses[gClassCount - 1];
    // The two tests above guarantee a class above width, so the loop stops inside the table. Ties
    // go up: with classes 4 and 10, width 6 gives 4 and width 7 gives 10.
    int i = 1;
    while (width >= gClasses[i])
        ++i;
    const int below = gClasses[i - 1], above = gClasses[i];
    return width - below < above - width ? below : above;
}

// Answers 1 where a chain has to be cut between two neighbours. Different classes alone do not
// suffice: the wider record must be at least ten stroke widths long, and two widths lying between
// neighbouring classes must differ by more than half the distance of those classes.
int Adjacent_snap_values(const V_record* a, const V_record* b)
{
    const int wa = strokeWidth(a), wb = strokeWidth(b);
    const int sa = snap_val(wa), sb = snap_val(wb);
    if (sa == sb)
        return 0;
    const V_record* wider = wa >= wb ? a : b;
    const int w = wa >= wb ? wa : wb, sW = wa >= wb ? sa : sb;
    const int n = wa >= wb ? wb : wa, sN = wa >= wb ? sb : sa;
    if (gClassCount == 0 || w == 0 || wider->weight / w < 10)
        return 0; // too short to tell its width
    if (w >= sW || n <= sN)
        return 1;
    // The wider lies below its class, the narrower above its own: a cut
    // only between classes that are not neighbours, or far enough apart.
    int k = 0;
    while (k < gClassCount && gClasses[k] != sN)
        ++k;
    if (k + 1 >= gClassCount || gClasses[k + 1] != sW)
        return 1;
    // For classes 4 and 10, widths 6 and 8 differ by 2, not above 3, and stay together; 5 and 9
    // differ by 4 and are cut.
    return (w - n) > (sW - sN) * 0.5 ? 1 : 0;
}

// --- Candidates ---------------------------------------------------------------

int vrCandidateBefore(const V_record* a, int aNearIsStart, const V_record* b, int bNearIsStart,
                      int32_t x, int32_t y)
{
    if (isPolyline(a) || (V_Get_type(a) == V_CURVE && a->weight > 10))
        return 0;
    const VrPoint p{x, y};
    // a comes first when it ends no farther from the point than b begins, so that it fills the
    // stretch before b. With a reaching 5 and b starting at 8, 64 >= 25 holds.
    return vrPointDistance2(vrEndOfSide(b, bNearIsStart), p) >=
                   vrPointDistance2(vrEndOfSide(a, !aNearIsStart), p)
               ? 1
               : 0;
}

// Decides whether the last record and the candidate can be drawn through their junction, judging
// by where the lines of their two ends meet. *nearIsStart is set even when the answer is 0.
int vrPolylineJoinOk(V_record* junction, V_record* last, int lastAtStart, V_record* candidate,
                     int* nearIsStart)
{
    const VrPoint endR = vrEndOfSide(last, lastAtStart);
    // Both ends of a loop touch the junction, so the nearer one is taken, the end on ties.
    int near;
    if (candidate->link.startJunction == candidate->link.endJunction)
        near = vrPointDistance2(vrStartOf(candidate), endR) <
                       vrPointDistance2(vrEndOf(candidate), endR)
                   ? 1
                   : 0;
    else
        near = candidate->link.startJunction == junction ? 1 : 0;
    *nearIsStart = near;
    const VrDirectionVector r = Set_direction_vector(lastAtStart, last);
    const VrDirectionVector c = Set_direction_vector(near, candidate);
    // Mean stroke width of the two, since a stroke is width / 5: widths 20 and 30 give 5, so t =
    // 25. The line tests allow 5 * t = 125, a distance of about 11.
    const int64_t widths = (static_cast<int64_t>(last->width) + candidate->width) / 10;
    const int64_t t = widths * widths;
    const auto testA = [&] {
        return vrDirectionAngle(last, lastAtStart, candidate, near) > VR_ANGLE_150;
    };
    const auto testR = [&] { return lineDistance2(r.end, c.end, c.inward) <= 5 * t; };
    const auto testC = [&] { return lineDistance2(c.end, r.end, r.inward) <= 5 * t; };
    VrPoint x{};
    if (vrLine4PIntersect(r.inward, r.end, c.end, c.inward, &x) == 0)
        return testA() && (testR() || testC()) ? 1 : 0;
    if (r.end == c.end)
        return 1;
    // True when x lies beyond the end, away from the inward point. With i at 0 and e at 10, x = 14
    // gives 196 > 100 and 16 < 196, true; x = 6 fails, as 36 is not above 100.
    const auto ahead = [&](VrPoint e, VrPoint i) {
        return vrPointDistance2(x, i) > vrPointDistance2(e, i) &&
               vrPointDistance2(x, e) < vrPointDistance2(x, i);
    };
    const bool aheadR = ahead(r.end, r.inward);
    const bool aheadC = ahead(c.end, c.inward);
    const double dR = vrPointDistance2(x, r.end);
    const double dC = vrPointDistance2(x, c.end);
    const auto td = static_cast<double>(t);
    // Both ends can be lengthened to the meeting point. If just one can, the other end must lie
    // within a mean stroke width of that point, or the two must run nearly straight with that end
    // close to the other's line.
    if (aheadR && aheadC)
        return 1;
    if (aheadC)
        return dR <= td || (testA() && testR()) ? 1 : 0;
    if (aheadR)
        return dC <= td || (testA() && testC()) ? 1 : 0;
    return dR <= td && dC <= td ? 1 : 0;
}

// Two sets of entry rules, for gaps and for junctions, share the scoring. The score is the angle
// between the two records, larger meaning straighter; both outputs are set on success alone.
int vrPolylineCandidateOk(V_record* last, int lastAtStart, V_record* junction, V_record* candidate,
                          int spatial, int32_t turnLimit, int32_t* score, int* nearIsStart)
{
    int near = 1;
    if (spatial) {
        const int64_t e = static_cast<int64_t>(last->width) + candidate->width;
        // The gap may reach the sum of the stroke widths or the diagonal of their mean plus 2,
        // whichever is larger. Widths 20 and 30 give a = 10, b = 7 and 100 against 98; two widths
        // of 10 give 4 and 4, so 32 wins over 16.
        const int64_t a = e / 5, b = e / 10 + 2;
        const double limit = static_cast<double>(a * a > 2 * b * b ? a * a : 2 * b * b);
        const VrPoint d = vrEndOfSide(last, lastAtStart);
        const double g = vrPointDistance2(vrStartOf(candidate), d);
        const double l = vrPointDistance2(vrEndOf(candidate), d);
        if (g > limit && l > limit)
            return 0;
        near = g > limit ? 0 : (g <= l ? 1 : 0);
        if (!freeEnd(junctionAt(candidate, near)))
            return 0;
    } else {
        if (!vrPolylineJoinOk(junction, last, lastAtStart, candidate, &near))
            return 0;
        // An end with a partner is promised to that record; the partner itself is reached through
        // its slot, without coming here.
        if (vrPartnerAt(candidate, near))
            return 0;
        // With only two links there is no rival to weigh, so the turn limit is waived and the
        // score is 0.
        if (V_Get_type(junction) == V_NODE || junction->blob.linkCount == 2) {
            *score = 0;
            *nearIsStart = near;
            return 1;
        }
    }
    const int32_t s = vrDirectionAngle(last, lastAtStart, candidate, near);
    if (s < turnLimit)
        return 0;
    *score = s;
    *nearIsStart = near;
    return 1;
}

namespace {

// The candidates of a search: the records of the read's type mask ending
// at the junction, or near the end point across a gap.
int gatherCandidates(V_record* junction, VrPoint end, int spatial, const VrPolylineChain* chain,
                     V_record* last, V_record** out)
{
    int n = 0;
    const auto take = [&](V_record* r) {
        if (!r || r == last || inChain(chain, r) || n == VR_POLYLINE_MAX_CANDIDATES)
            return;
        for (int i = 0; i < n; ++i)
            if (out[i] == r)
                return;
        out[n++] = r;
    };
    if (spatial) {
        VrClipPoint square[VR_SQUARE_WINDOW_POINTS + 1];
        int32_t count = 0;
        (void)vrSquareWindow(end.x, end.y, square, &count, 4 * strokeWidth(last));
        (void)Open_locational_read(nullptr, square, count, 1, 1, nullptr);
        while (V_record* r = vrNextLocationalRead())
            if (!(r->typeWord & kMarks))
                take(r);
        vrCloseLocationalRead();
        return n;
    }
    (void)Open_locational_read(junction, nullptr, 0, 1, 0, nullptr);
    while (V_record* r = vrNextLocationalRead()) {
        // Records already in a polyline stay in the list: if one is the best continuation,
        // vrFindPolylineCandidate reports it as taken instead of settling for a worse one.
        if (!(r->typeWord & kMarks) || polylineMember(r)) {
            take(r);
            continue;
        }
        if (V_Get_type(r) == V_CURVE)
            continue;
        // A marked piece is replaced by its owner at this junction. With two such owners it is
        // unclear which one is meant, and the piece is passed over.
        V_record* owner = nullptr;
        int owning = 0;
        for (V_record* o : r->link.owners)
            if (o && (o->link.startJunction == junction || o->link.endJunction == junction)) {
                owner = o;
                ++owning;
            }
        if (owning == 1)
            take(owner);
    }
    vrCloseLocationalRead();
    return n;
}

} // namespace

// Returns 1 for a clear choice, 2 when there is nothing to examine, 3 when no candidate passes or
// the best one at a junction already belongs to a polyline, and 4 when the choice is too close.
// Only 1 and 4 fill the outputs.
int vrFindPolylineCandidate(V_record* junction, VrPoint end, int spatial,
                            const VrPolylineChain* chain, V_record* last, int32_t turnLimit,
                            int32_t margin, V_record** best, int* nearIsStart)
{
    if (spatial && !freeEnd(junction))
        return 2;
    V_record* candidates[VR_POLYLINE_MAX_CANDIDATES];
    const int n = gatherCandidates(junction, end, spatial, chain, last, candidates);
    if (n == 0)
        return 2;
    const int lastAtStart = vrStartOf(last) == end ? 1 : 0;
    V_record* chosen = nullptr;
    int chosenNear = 0;
    int32_t chosenScore = 0;
    bool ambiguous = false;
    // A candidate lying wholly before another wins regardless of angle; otherwise the larger angle
    // wins. With a margin of 20 degrees, 170 and 155 are ambiguous, 170 and 140 are not.
    for (int i = 0; i < n; ++i) {
        V_record* c = candidates[i];
        int32_t s = 0;
        int e = 0;
        if (!vrPolylineCandidateOk(last, lastAtStart, junction, c, spatial, turnLimit, &s, &e))
            continue;
        if (!chosen) {
            chosen = c, chosenNear = e, chosenScore = s;
            ambiguous = false;
        } else if (vrCandidateBefore(c, e, chosen, chosenNear, end.x, end.y)) {
            chosen = c, chosenNear = e, chosenScore = s;
        } else if (!vrCandidateBefore(chosen, chosenNear, c, e, end.x, end.y)) {
            ambiguous = std::abs(static_cast<int64_t>(s) - chosenScore) <= margin;
            if (s > chosenScore)
                chosen = c, chosenNear = e, chosenScore = s;
        }
    }
    if (!chosen)
        return 3;
    if (!spatial && polylineMember(chosen))
        return 3;
    *best = chosen;
    *nearIsStart = chosenNear;
    return ambiguous ? 4 : 1;
}

// A partner set by the 4-way pairing takes precedence: if it is already used, the chain stops here
// and no search follows. *forward is 1 when the next record is entered at its start.
int vrNextPolylineMember(V_record* junction, VrPoint end, VrPoint inward, int spatial,
                         const VrPolylineChain* chain, V_record* last, int32_t turnLimit,
                         int32_t margin, V_record** next, int* forward)
{
    (void)inward; // the end point tells the end
    if (!spatial) {
        V_record* partner = vrPartnerAt(last, vrStartOf(last) == end ? 1 : 0);
        if (partner) {
            if (partner == last || inChain(chain, partner) || polylineMember(partner))
                return 2;
            *next = partner;
            *forward = partner->link.startJunction == junction ? 1 : 0;
            return 1;
        }
    }
    V_record* d = nullptr;
    int dNear = 0;
    if (vrFindPolylineCandidate(junction, end, spatial, chain, last, turnLimit, margin, &d,
                                &dNear) != 1)
        return 2;
    // The choice must be mutual: seen from the candidate, the last record
    // is its best continuation too.
    VrPolylineChain alone{};
    // The search back must not get the real chain: it contains last, which would then be filtered
    // out and could not be the answer.
    alone.count = 1;
    alone.members[0] = d;
    alone.forward[0] = 1;
    V_record* back = nullptr;
    int backNear = 0;
    if (vrFindPolylineCandidate(junctionAt(d, dNear), vrEndOfSide(d, dNear), spatial, &alone, d,
                                turnLimit, margin, &back, &backNear) != 1 ||
        back != last)
        return 2;
    *next = d;
    *forward = dNear;
    return 1;
}

// Grows the chain from the seed outward, first past its start, then past its end. Seed S with A, B
// on the start side and C on the end side is stored as S, A, B, C with firstSideCount 3; the
// caller reverses the first three to get B, A, S, C.
void vrTracePolylineChain(V_record* seed, VrPolylineChain* chain, int spatial, int32_t turnLimit,
                          int32_t margin)
{
    chain->startJunction = seed->link.startJunction;
    chain->endJunction = seed->link.endJunction;
    chain->width = seed->width;
    chain->start = vrStartOf(seed);
    chain->end = vrEndOf(seed);
    chain->weight = seed->weight > kMaxWeight ? kMaxWeight : seed->weight;
    chain->count = 1;
    chain->members[0] = seed;
    chain->forward[0] = 1;
    for (int side = 0; side < 2; ++side) {
        const bool atStart = side == 0;
        V_record* last = seed;
        int lastAtStart = atStart ? 1 : 0;
        while (chain->count < VR_POLYLINE_MAX_MEMBERS) {
            const VrDirectionVector d = Set_direction_vector(lastAtStart, last);
            // A reference, so that moving j on also updates the chain's outer junction.
            V_record*& j = atStart ? chain->startJunction : chain->endJunction;
            V_record* next = nullptr;
            int e = 0;
            if (vrNextPolylineMember(j, d.end, d.inward, spatial, chain, last, turnLimit, margin,
                                     &next, &e) != 1)
                break;
            j = junctionAt(next, !e);
            chain->weight = addWeight(chain->weight, next->weight);
            chain->members[chain->count] = next;
            // Flags describe the final order from start to end. On the start side, a record
            // entered at its start runs towards the chain's start, hence backward.
            chain->forward[chain->count] = atStart ? !e : e;
            ++chain->count;
            last = next;
            lastAtStart = !e;
        }
        if (atStart)
            chain->firstSideCount = chain->count;
    }
}

// --- Making polylines ---------------------------------------------------------

V_record* Get_blob_ref_corr_to_entity(V_record* junction, V_record* record)
{
    // The record itself is looked for in all references before any piece of it, since a junction
    // may name an owner only through a piece that it owns.
    const int n = V_Topo_ref_count(junction);
    for (int i = 0; i < n; ++i)
        if (V_Get_topo_ref(junction, i) == record)
            return record;
    for (int i = 0; i < n; ++i) {
        V_record* r = V_Get_topo_ref(junction, i);
        if (!r || !V_Type_in_mask(r, V_MASK_NODE_LINKS) || V_Get_type(r) == V_CURVE)
            continue;
        for (V_record* o : r->link.owners)
            if (o == record)
                return r;
    }
    Err_Rtn("Get_blob_ref_corr_to_entity()", VR_CORRESPONDING_REF_ERROR);
}

namespace {

bool sharedWithOthers(const V_record* piece, const V_record* owner)
{
    for (const V_record* o : piece->link.owners)
        if (o && o != owner)
            return true;
    return false;
}

// A line record and its sums for the copy of a shared piece.
V_record* pieceCopyBlock(const V_record* piece)
{
    // Made ahead of the change, with a sums block only if the piece has one, so that unshareInto
    // finds everything it needs.
    V_record* copy = V_Create_record(V_LINE);
    if (piece->link.regres)
        copy->link.regres = V_Create_regres();
    return copy;
}

// The copy keeps the piece's other owners and joins its junctions; the
// piece is the owner's alone. Allocates nothing.
void unshareInto(V_record* piece, V_record* owner, V_record* copy)
{
    V_regres* regres = copy->link.regres;
    const uint16_t work = copy->work;
    // Takes over the body from work onward; the copy's own work value and sums block are put back
    // afterwards. Otherwise both records would point to one sums block.
    std::memcpy(&copy->work, &piece->work, sizeof(V_record) - offsetof(V_record, work));
    copy->work = work;
    copy->link.regres = regres;
    if (regres)
        *regres = *piece->link.regres;
    copy->link.listLink = nullptr;
    copy->link.polylineOwner = nullptr;
    V_Remove_owner(copy, owner);
    V_Link_record(copy);
    // Each junction now gets one more link. A node names just two, so it becomes a blob first; a
    // piece that starts and ends at one junction is entered once.
    for (V_record* j : {piece->link.startJunction, piece->link.endJunction}) {
        if (!j)
            continue;
        if (V_Get_type(j) == V_NODE)
            V_Node_to_blob(j);
        (void)V_Add_topo_ref(j, copy); // always 1 for a blob
        if (piece->link.startJunction == piece->link.endJunction)
            break;
    }
    piece->link.owners[0] = owner;
    for (int i = 1; i < V_MAX_OWNERS; ++i)
        piece->link.owners[i] = nullptr;
}

} // namespace

void vrUnsharePiece(V_record* junction, V_record* piece, V_record* owner)
{
    (void)junction; // a node there turns into a blob in place
    if (sharedWithOthers(piece, owner))
        unshareInto(piece, owner, pieceCopyBlock(piece));
}

namespace {

// A member's end, as the ring runs: the record that carries it there (the
// polyline's own member for a polyline) and whether that record's start
// is this end.
struct MemberEnd {
    V_record* record;
    int atStart;
};

MemberEnd memberEnd(V_record* m, int forward, bool nearEnd)
{
    const int atStart = nearEnd ? forward : !forward;
    if (!isPolyline(m))
        return {m, atStart};
    // A polyline starts at its first ring link and ends at the one before it in the circle. Bit 0
    // of the flags tells whether that member runs forward, so the end of a polyline whose last
    // member runs backward is that member's start.
    V_listlink* l = m->group.ring;
    if (!atStart)
        l = l->prev;
    const int flag = l->flags & 1;
    return {l->member, atStart ? flag : !flag};
}

// Sequence of list links of the new ring, built before the ring is closed.
struct RingBuilder {
    std::vector<V_listlink*> links;
    V_record* polyline;

    void add(V_record* member, int forward, V_listlink* l)
    {
        l->member = member;
        l->flags = forward ? 1 : 0;
        vrListLinkOf(member) = l;
        vrPolylineOwnerOf(member) = polyline;
        links.push_back(l);
    }
    // A polyline member's ring goes over, reversed when it runs backward.
    void take(V_record* group, int forward)
    {
        // Collected first, as the order may be turned round and close rewrites the pointers.
        // Turning round also flips each member's flag: A forward, B backward becomes B forward, A
        // backward.
        std::vector<V_listlink*> ring;
        V_listlink* first = group->group.ring;
        for (V_listlink* l = first; l; l = l->next) {
            ring.push_back(l);
            if (l->next == first || static_cast<int32_t>(ring.size()) >= group->group.memberCount)
                break;
        }
        if (!forward)
            std::reverse(ring.begin(), ring.end());
        for (V_listlink* l : ring) {
            if (!forward)
                l->flags ^= 1;
            vrPolylineOwnerOf(l->member) = polyline;
            links.push_back(l);
        }
        // The group gives up its members, so that deleting it later leaves the links and members
        // to the new ring.
        group->group.ring = nullptr;
        group->group.memberCount = 0;
    }
    void close()
    {
        const size_t n = links.size();
        for (size_t i = 0; i < n; ++i) {
            links[i]->next = links[(i + 1) % n];
            links[(i + 1) % n]->prev = links[i];
        }
        polyline->group.ring = n ? links[0] : nullptr;
        polyline->group.memberCount = static_cast<int32_t>(n);
    }
};

void setChord(V_record* r, VrPoint s, VrPoint e)
{
    V_Set_start(r, s.x, s.y);
    V_Set_end(r, e.x, e.y);
    r->link.centreX = (s.x + e.x) / 2;
    r->link.centreY = (s.y + e.y) / 2;
    const VrDirection d = vrUnitDirection(s.x - e.x, s.y - e.y);
    r->link.dirX = d.x;
    r->link.dirY = d.y;
}

// The end of a record at a junction moves to a new junction: the record,
// the piece the junction names for it, and a curve's tangent there.
void moveEnd(const MemberEnd& m, V_record* piece, V_record* node)
{
    V_record* r = m.record;
    // Read before the record changes, as the piece is matched by its old junction. On a curve, the
    // tangent at this end has to move along.
    V_record* old = junctionAt(r, m.atStart);
    (m.atStart ? r->link.startJunction : r->link.endJunction) = node;
    if (V_Get_type(r) == V_CURVE) {
        if (V_record* t = m.atStart ? r->curve.tangent1 : r->curve.tangent2)
            t->link.endJunction = node;
    }
    if (piece != r) {
        if (piece->link.startJunction == old)
            piece->link.startJunction = node;
        else if (piece->link.endJunction == old)
            piece->link.endJunction = node;
    }
}

V_record* crossLink(const MemberEnd& m)
{
    if (V_Get_type(m.record) != V_CURVE)
        return m.record;
    return m.atStart ? m.record->curve.tangent1 : m.record->curve.tangent2;
}

// What joins member i - 1 to member i: nothing, a connector across a gap,
// or a crossover in the junction G where their ends differ, with the intvec
// between two new nodes. Every block is had before the database changes.
struct Bridge {
    MemberEnd from, to;
    V_record* link = nullptr; // connector or intvec; null: none
    V_record* crossover = nullptr;
    V_record* node1 = nullptr;
    V_record* node2 = nullptr;
    V_record* junction = nullptr;
    V_record* refFrom = nullptr;
    V_record* refTo = nullptr;
    V_record* copyFrom = nullptr;
    V_record* copyTo = nullptr;
};

// Only looks up and allocates. Coinciding ends at a junction leave link null, so no crossover is
// built; a gap always gets a connector.
void prepareBridge(Bridge& b, int spatial)
{
    const VrPoint p = vrEndOfSide(b.from.record, b.from.atStart);
    const VrPoint q = vrEndOfSide(b.to.record, b.to.atStart);
    if (spatial) {
        b.link = V_Create_record(V_CONNECTOR);
        return;
    }
    if (p == q)
        return;
    b.junction = junctionAt(b.from.record, b.from.atStart);
    b.refFrom = Get_blob_ref_corr_to_entity(b.junction, b.from.record);
    b.refTo = Get_blob_ref_corr_to_entity(b.junction, b.to.record);
    // A piece that other records own as well needs a copy for them, or moving its end would move
    // theirs too.
    if (b.refFrom != b.from.record && sharedWithOthers(b.refFrom, b.from.record))
        b.copyFrom = pieceCopyBlock(b.refFrom);
    if (b.refTo != b.to.record && sharedWithOthers(b.refTo, b.to.record))
        b.copyTo = pieceCopyBlock(b.refTo);
    b.crossover = V_Create_record(V_CROSSOVER);
    b.link = V_Create_record(V_LINE);
    b.node1 = V_Create_record(V_NODE);
    b.node2 = V_Create_record(V_NODE);
}

void buildConnector(const Bridge& b)
{
    V_record* c = b.link;
    c->width = 10;
    c->typeWord |= kMark;
    c->link.startJunction = junctionAt(b.from.record, b.from.atStart);
    c->link.endJunction = junctionAt(b.to.record, b.to.atStart);
    setChord(c, vrEndOfSide(b.from.record, b.from.atStart), vrEndOfSide(b.to.record, b.to.atStart));
    V_Link_record(c);
    (void)V_Add_topo_ref(c->link.startJunction, c);
    if (c->link.endJunction != c->link.startJunction)
        (void)V_Add_topo_ref(c->link.endJunction, c);
}

void buildCrossover(const Bridge& b)
{
    // Unsharing has to come before the ends move: the copy takes its junctions from the piece and
    // must stay at G.
    if (b.copyFrom)
        unshareInto(b.refFrom, b.from.record, b.copyFrom);
    if (b.copyTo)
        unshareInto(b.refTo, b.to.record, b.copyTo);
    V_record* g = b.junction;
    if (V_Get_type(g) == V_NODE)
        V_Node_to_blob(g);
    const VrPoint p = vrEndOfSide(b.from.record, b.from.atStart);
    const VrPoint q = vrEndOfSide(b.to.record, b.to.atStart);
    V_record* intvec = b.link;
    for (V_record* r : {b.crossover, intvec, b.node1, b.node2})
        r->width = 10;
    b.node1->node.centreX = p.x;
    b.node1->node.centreY = p.y;
    b.node1->node.firstLink = b.refFrom;
    b.node1->node.secondLink = intvec;
    b.node2->node.centreX = q.x;
    b.node2->node.centreY = q.y;
    b.node2->node.firstLink = intvec;
    b.node2->node.secondLink = b.refTo;
    intvec->link.startJunction = b.node1;
    intvec->link.endJunction = b.node2;
    setChord(intvec, p, q);
    intvec->typeWord |= kMark;
    moveEnd(b.from, b.refFrom, b.node1);
    moveEnd(b.to, b.refTo, b.node2);
    // G stops naming the two pieces and names the crossover in their place, since both pieces now
    // end at the new nodes.
    V_Replace_topo_references(g, b.refFrom, b.crossover, 0);
    V_Replace_topo_references(g, b.refTo, b.crossover, 0);
    b.crossover->crossover.link1 = crossLink(b.from);
    b.crossover->crossover.link2 = crossLink(b.to);
    b.crossover->crossover.intvec = intvec;
    b.crossover->crossover.blob = g;
    // Only the crossover is listed: the intvec and its nodes hang from it
    // until junction processing dissolves it and lists them. Listed here
    // too, they would be linked a second time there.
    V_Link_record(b.crossover);
}

} // namespace

// Expects the members in order from the chain's start to its end. Polylines among them are emptied
// and deleted, so the caller must not use them again. Returns the number of ring members,
// connectors and intvecs included.
int32_t vrMakePolyline(V_record* const* members, int32_t count, const int* forward,
                       const VrPolylineChain* chain, int spatial)
{
    // Every block first, so that running out of memory leaves the database
    // as it was.
    std::vector<Bridge> bridges(static_cast<size_t>(count));
    for (int32_t i = 1; i < count; ++i) {
        Bridge& b = bridges[static_cast<size_t>(i)];
        // Must be found before any ring is taken over, because take empties the ring that
        // memberEnd reads.
        b.from = memberEnd(members[i - 1], forward[i - 1], false);
        b.to = memberEnd(members[i], forward[i], true);
        prepareBridge(b, spatial);
    }
    // Polyline members bring their own list links. Three members, one of them a polyline, with one
    // bridge need 2 + 1 = 3 new ones.
    int32_t links = 0;
    for (int32_t i = 0; i < count; ++i)
        links += (isPolyline(members[i]) ? 0 : 1) + (bridges[static_cast<size_t>(i)].link ? 1 : 0);
    V_record* polyline = V_Create_record(V_POLYLINE);
    std::vector<V_listlink*> spare;
    spare.reserve(static_cast<size_t>(links));
    for (int32_t i = 0; i < links; ++i)
        spare.push_back(V_Create_listlink());
    const auto nextLink = [&spare] {
        V_listlink* l = spare.back();
        spare.pop_back();
        return l;
    };

    polyline->width = static_cast<uint16_t>(vrMeanWidth(members, count));
    polyline->weight = static_cast<uint16_t>(chain->weight);
    polyline->group.startJunction = chain->startJunction;
    polyline->group.endJunction = chain->endJunction;
    const VrPoint s = vrEndOfSide(members[0], forward[0]);
    const VrPoint e = vrEndOfSide(members[count - 1], !forward[count - 1]);
    V_Set_start(polyline, s.x, s.y);
    V_Set_end(polyline, e.x, e.y);
    V_Link_record(polyline);

    RingBuilder ring{{}, polyline};
    ring.links.reserve(static_cast<size_t>(links) + 16);
    const auto append = [&](V_record* m, int f) {
        if (isPolyline(m)) {
            ring.take(m, f);
            return;
        }
        m->typeWord = static_cast<uint16_t>((m->typeWord | kMark) & ~0x0800);
        ring.add(m, f, nextLink());
    };
    append(members[0], forward[0]);
    for (int32_t i = 1; i < count; ++i) {
        const Bridge& b = bridges[static_cast<size_t>(i)];
        if (b.link) {
            if (spatial)
                buildConnector(b);
            else
                buildCrossover(b);
            ring.add(b.link, 1, nextLink());
        }
        append(members[i], forward[i]);
    }
    ring.close();
    // Polyline members gave their rings away; nothing names them any more.
    for (int32_t i = 0; i < count; ++i) {
        V_record* m = members[i];
        if (!isPolyline(m))
            continue;
        // Both ends leave the tree before the record goes, or a later gap search could come upon a
        // deleted polyline.
        if (spatial) {
            if (VrQuadtree* tree = vrCurrentQuadtree()) {
                const VrPoint a = vrStartOf(m), b = vrEndOf(m);
                vrQuadtreeRemove(m, vrQuadtreeKey(tree, a.x, a.y), tree);
                vrQuadtreeRemove(m, vrQuadtreeKey(tree, b.x, b.y), tree);
            }
        }
        V_Delete_record(m);
    }
    return polyline->group.memberCount;
}

void vrComposePolylines(int spatial, int32_t minimumRatio, int32_t turnLimit, int32_t margin,
                        const VrPolylinePass& pass)
{
    vrSetReadTypeMask(pass.candidateMask);
    std::vector<VrPolylineChain> chainStore(1);
    VrPolylineChain& chain = chainStore[0];
    V_Iterate_begin(static_cast<uint16_t>(1u << pass.seedType), 1);
    while (V_record* seed = V_Iterate_next()) {
        const int32_t w = strokeWidth(seed);
        // Seeds must be long for their stroke: at ratio 3 a width of 20, stroke 4, needs weight
        // 12. The zero test guards the division.
        if (w == 0 || seed->weight / w < minimumRatio)
            continue;
        vrTracePolylineChain(seed, &chain, spatial, turnLimit, margin);
        if (chain.count < 2)
            continue;
        vrReverseMembers(chain.members, chain.forward, chain.firstSideCount);
        int32_t from = 0;
        const int32_t n = chain.count;
        // Closes a run at each cut and at the chain's end. Five members with a cut after the
        // second give runs 0 to 1 and 2 to 4; a run of one stays as it is.
        for (int32_t k = 0; k < n; ++k) {
            const bool cut =
                k == n - 1 || Adjacent_snap_values(chain.members[k], chain.members[k + 1]);
            if (!cut)
                continue;
            if (k - from + 1 >= 2) {
                VrPolylineChain run = chain;
                // A part of the chain ends at other junctions than the whole, so they are read
                // from its outer members.
                if (from > 0 || k < n - 1) {
                    run.startJunction = junctionAt(chain.members[from], chain.forward[from]);
                    run.endJunction = junctionAt(chain.members[k], !chain.forward[k]);
                }
                (void)vrMakePolyline(chain.members + from, k - from + 1, chain.forward + from, &run,
                                     spatial);
            }
            from = k + 1;
        }
    }
    V_Iterate_end();
}

// --- Passes -------------------------------------------------------------------

void VrMapBasic(VrDatabaseHandle* handle, vrRecogParam* param)
{
    if (param->type != 2) {
        logLogic(__LINE__, VR_LOG_FATAL, "VR - VrMapBasic: vrRecogParam structure not of MAP type");
        return;
    }
    if (handle->contourPasses[VR_MAP_PASS_BASIC])
        logLogic(__LINE__, VR_LOG_WARNING,
                 "VR - VrMapTopoDesegPolyline: Attempting to deseg polylines when already done");
    handle->contourPasses[VR_MAP_PASS_BASIC] = 1;
    constexpr uint16_t lineOrCurve = (1u << V_LINE) | (1u << V_CURVE);
    constexpr uint16_t any = lineOrCurve | (1u << V_JOINED_LINE) | (1u << V_POLYLINE);
    // Curves and lines are first joined among themselves; polylines and joined lines come in from
    // the third pass on, so the later passes can extend polylines already made.
    const VrPolylinePass passes[] = {{V_CURVE, lineOrCurve}, {V_LINE, lineOrCurve},
                                     {V_POLYLINE, any},      {V_CURVE, any},
                                     {V_JOINED_LINE, any},   {V_LINE, any}};
    for (V_record* object = handle->objects; object; object = object->next) {
        VrObjectScope scope(object);
        if (param->type != 2) {
            logLogic(__LINE__, VR_LOG_FATAL,
                     "VR - VrMapTopoDesegObject: Recognition parameter structure not of MAP type");
            return;
        }
        vrLoadWidthClassesFrom(param);
        vrMergeShortLinks((1u << V_LINE) | (1u << V_CURVE), VR_ANGLE_30, VR_ANGLE_20);
        for (const VrPolylinePass& pass : passes)
            vrComposePolylines(0, 3, VR_ANGLE_30, VR_ANGLE_20, pass);
        V_Clear_work_flags((1u << V_LINE) | (1u << V_CURVE) | (1u << V_JOINED_LINE));
    }
}

void vrMapSpatialDesegPolyline(VrDatabaseHandle* handle, vrRecogParam* param)
{
    if (param->type != 2) {
        logLogic(__LINE__, VR_LOG_FATAL,
                 "VR - vrMapSpatialDesegPolyline: vrRecogParam structure not of MAP type");
        return;
    }
    handle->contourPasses[VR_MAP_PASS_SPATIAL_POLYLINE] = 1;
    vrResetDesegPerObject(handle);
    if (!handle->objects)
        return;
    VrMapNewObjectScope scope(handle);
    vrLoadWidthClassesFrom(param);
    constexpr uint16_t candidates = (1u << V_LINE) | (1u << V_CURVE) | (1u << V_POLYLINE);
    // Across a gap the rules are stricter than at a junction: ratio 50 instead of 3 and 100
    // degrees instead of 30. A stroke of 4 needs weight 200 to be a seed.
    for (int seed : {V_POLYLINE, V_CURVE, V_LINE})
        vrComposePolylines(1, 50, VR_ANGLE_100, VR_ANGLE_20, {seed, candidates});
    V_Clear_work_flags(candidates);
}

void VrMapTopoDesegPolyline(VrDatabaseHandle* handle, vrRecogParam* param)
{
    if (param->type != 2) {
        logLogic(__LINE__, VR_LOG_FATAL,
                 "VR - VrMapTopoDeseg: Recognition parameter structure not of MAP type");
        return;
    }
    handle->contourPasses[VR_MAP_PASS_POLYLINE] = 1;
    // Junction chains come first, so that the gap pass can start from finished polylines and join
    // those whose ends are still free.
    VrMapBasic(handle, param);
    vrResetDesegPerObject(handle);
    vrMapSpatialDesegPolyline(handle, param);
}
