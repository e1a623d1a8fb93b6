// Alignment promotion; see r2v_promote.h.
//
// A dash run is scanned with windows taken from its first dash D and gap G:
// dashes within D ∓ min(D / 2, 20) and gaps within G ∓ min(G / 2, 20) keep
// it going. Only a plausible first pair opens a run that can grow
// (10 ≤ D ≤ 250, 5 ≤ G ≤ 125, D ≤ 6G, G ≤ 2D); the longest run, of at least
// three dashes, sets the mean dash and gap. Rebuilding then calls every
// entry longer than D + 0.66 D long and every other entry of at least
// D − 0.66 D regular; each stretch of regular entries becomes one dashed
// record, widened by up to one period into the solid neighbours so that the
// pattern does not end in a visible hole.
#include "r2vtool/r2v_promote.h"

#include "cr2vlib/vr_deseg_reset.h"
#include "cr2vlib/vr_error.h"
#include "platform/math_constants.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Replaces the segments at each junction with the composed links that own them, then reads every
// owner's segments as a possible dash pattern. All steps work on the one current database, walked
// through the V_Iterate calls, and pass results on only through record links, topology references
// and `snapMark`. The segments are the sole source of both the junction swap and the dash
// analysis, so they are deleted only after both. The analysis copies them into a list that is
// ordered along the owner, scanned for its longest run and, when long entries interrupt the
// pattern, written back as alternating solid and dashed records.
constexpr const char* kSource = "r2vtool/source/r2vsnap";
constexpr long kLineListLine = 256;
constexpr long kOwnerListLine = 291;

// Plain and joined types are both listed because the type does not tell a segment from a parent
// here; walks over this mask use `firstOwner` to pick out the segments.
constexpr uint16_t kLinkTypes =
    (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC) | (1u << V_JOINED_LINE) | (1u << V_CIRCLE) |
    (1u << V_JOINED_STRAIGHT_RUN) | (1u << V_JOINED_ARC) | (1u << V_JOINED_CIRCLE);
constexpr double kTwoPi = 2 * kPi;

V_record* firstOwner(const V_record* r)
{
    return r->link.owners[0];
}

// A straight run is ordered and walked as a line: it has no centre or
// radius to measure arc lengths with.
bool straightOwner(const V_record* owner)
{
    const int type = V_Get_type(owner);
    return type == V_JOINED_LINE || type == V_JOINED_STRAIGHT_RUN;
}

// Halves round away from zero, so an offset and its opposite stay symmetrical: 2.5 gives 3 and
// -2.5 gives -3.
int32_t roundAway(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

int32_t roundedDistance(VrPoint a, VrPoint b)
{
    return roundAway(std::sqrt(vrPointDistance2(a, b)));
}

VrPoint startOf(const R2vDash& d)
{
    return {d.sx, d.sy};
}
VrPoint endOf(const R2vDash& d)
{
    return {d.ex, d.ey};
}
void reverse(R2vDash& d)
{
    std::swap(d.sx, d.ex);
    std::swap(d.sy, d.ey);
}

// Angle of a point about the owner's centre, y up, in [0, 2π).
double angleAbout(const V_record* owner, VrPoint p)
{
    return vrAngle({0, 0}, {p.x - owner->link.centreX, owner->link.centreY - p.y});
}

// Length along the owner's circle, not the chord. The absolute value makes the order of the two
// points irrelevant.
int32_t arcDistance(const V_record* owner, VrPoint a, VrPoint b)
{
    const double d = (angleAbout(owner, a) - angleAbout(owner, b)) * owner->link.radius;
    return std::abs(roundAway(d));
}

bool appendDash(R2vDashList& list, const V_record* segment)
{
    if (list.count == list.capacity) {
        // An empty list has count and capacity both 0, so the first append allocates. The old
        // block is freed only after its entries are copied, and a failed allocation returns with
        // the list unchanged and still usable.
        const int32_t capacity = list.capacity + R2V_DASH_STEP;
        auto* grown = static_cast<R2vDash*>(ToolboxAlloc(sizeof(R2vDash) * uint64_t(capacity)));
        if (!grown)
            return false;
        if (list.entries) {
            std::memcpy(grown, list.entries, sizeof(R2vDash) * size_t(list.count));
            ToolboxFree(list.entries);
        }
        list.entries = grown;
        list.capacity = capacity;
    }
    // Dash, gap and run start at 0: the ordering functions fill in the first two, `findDashRun`
    // the third.
    list.entries[list.count++] = {segment->link.startX,
                                  segment->link.startY,
                                  segment->link.endX,
                                  segment->link.endY,
                                  0,
                                  0,
                                  0};
    return true;
}

void deleteOwnedLinks()
{
    V_Iterate_begin(kLinkTypes, 0);
    while (V_record* r = V_Iterate_next()) {
        if (firstOwner(r))
            V_Delete_record(r);
    }
    V_Iterate_end();
}

// A link can stand in a junction's list more than once, so this counts entries rather than testing
// for presence.
int referencesTo(const V_record* junction, const V_record* link)
{
    int n = 0;
    const int refs = V_Topo_ref_count(junction);
    for (int i = 0; i < refs; ++i)
        n += V_Get_topo_ref(junction, i) == link ? 1 : 0;
    return n;
}

void turnNearlyClosedArcs()
{
    V_Iterate_begin(1u << V_JOINED_ARC, 0);
    while (V_record* arc = V_Iterate_next()) {
        const V_link_body& l = arc->link;
        // The angle from start to end about the centre, wrapped into [0, 2π), is taken as the
        // opening between the ends. Times the radius it is a length in pixels: at radius 50 an
        // angle of 1 gives 50 and the arc is closed, an angle of 3 gives 150 and it stays an arc.
        double sweep = std::atan2(double(l.endY) - l.centreY, double(l.endX) - l.centreX) -
                       std::atan2(double(l.startY) - l.centreY, double(l.startX) - l.centreX);
        if (sweep < 0)
            sweep += kTwoPi;
        if (l.radius * sweep > 100)
            continue;
        V_Change_type(arc, V_JOINED_CIRCLE);
        arc->link.endX = arc->link.startX;
        arc->link.endY = arc->link.startY;
        // The circle runs on through its old end: a junction there holds it
        // twice, as any junction a link passes through.
        V_record* const oldEnd = arc->link.endJunction;
        // Equal start and end junctions are what `promoteAtBlob` and `settleOwnerReferences` later
        // recognise as a closed link that needs two references.
        arc->link.endJunction = arc->link.startJunction;
        if (oldEnd && oldEnd != arc->link.startJunction && V_Get_type(oldEnd) == V_BLOB &&
            referencesTo(oldEnd, arc) % 2 == 1)
            (void)V_Add_topo_ref(oldEnd, arc); // always 1
    }
    V_Iterate_end();
}

// The later junction steps handle V_BLOB records only, so a node left unconverted would keep its
// references to the segments.
void nodesToBlobs()
{
    V_Iterate_begin(1u << V_NODE, 0);
    while (V_record* node = V_Iterate_next())
        V_Node_to_blob(node);
    V_Iterate_end();
}

template <typename T>
bool holds(T* const* list, int count, const T* item)
{
    return std::find(list, list + count, item) != list + count;
}

// The segments at the blob give way to their owners.
void promoteAtBlob(V_record* blob)
{
    V_record* segments[R2V_PROMOTE_LIST_MAX];
    V_record* owners[R2V_PROMOTE_LIST_MAX];
    int segmentCount = 0;
    int ownerCount = 0;
    // The references are first collected and only then removed, since removing them during this
    // loop would disturb the count and indexes it reads by. A segment referenced twice is listed
    // once.
    const int refs = V_Topo_ref_count(blob);
    for (int i = 0; i < refs; ++i) {
        V_record* link = V_Get_topo_ref(blob, i);
        if (!link || !firstOwner(link) || holds(segments, segmentCount, link))
            continue;
        if (segmentCount == R2V_PROMOTE_LIST_MAX) {
            LogToolboxError(kSource, kLineListLine, VR_LOG_FATAL, VR_CODE_LOGIC,
                            "promote alignments line list overflow", nullptr, 0);
            return; // only reached under a hook that does not unwind
        }
        segments[segmentCount++] = link;
    }
    for (int i = 0; i < segmentCount; ++i) {
        V_record* segment = segments[i];
        V_Remove_topo_references(blob, segment);
        // Each owner of the segment is taken, not just the first; the array ends at its first null
        // entry. Several segments here may share an owner, which is still added only once.
        for (V_record* owner : segment->link.owners) {
            if (!owner)
                break;
            if (holds(owners, ownerCount, owner))
                continue;
            if (ownerCount == R2V_PROMOTE_LIST_MAX) {
                LogToolboxError(kSource, kOwnerListLine, VR_LOG_FATAL, VR_CODE_LOGIC,
                                "promote alignments owner list overflow", nullptr, 0);
                return; // only reached under a hook that does not unwind
            }
            owners[ownerCount++] = owner;
        }
    }
    for (int i = 0; i < ownerCount; ++i) {
        V_record* owner = owners[i];
        // An owner that ends here gets one reference. One that passes through matches neither end,
        // and one closed on this blob matches both; in either case the flags are equal and it gets
        // a second reference.
        const bool atStart = owner->link.startJunction == blob;
        const bool atEnd = owner->link.endJunction == blob;
        (void)V_Add_topo_ref(blob, owner); // always 1
        if (atStart == atEnd)
            (void)V_Add_topo_ref(blob, owner);
    }
}

void promoteAtBlobs()
{
    // Adding references may grow a blob but never moves it between lists.
    V_Iterate_begin(1u << V_BLOB, 0);
    while (V_record* blob = V_Iterate_next())
        promoteAtBlob(blob);
    V_Iterate_end();
}

// A closed parent is referenced twice by its junction, any other once by
// each of its two.
void settleOwnerReferences()
{
    constexpr uint16_t mask = (1u << V_JOINED_LINE) | (1u << V_JOINED_STRAIGHT_RUN) |
                              (1u << V_JOINED_ARC) | (1u << V_JOINED_CIRCLE);
    V_Iterate_begin(mask, 0);
    while (V_record* p = V_Iterate_next()) {
        V_record* start = p->link.startJunction;
        V_record* end = p->link.endJunction;
        const bool closed = start == end;
        const int wanted = closed ? 2 : 1;
        // For a closed parent the second slot is null, so its single junction is not handled
        // twice. Null junctions are skipped below.
        V_record* junctions[] = {start, closed ? nullptr : end};
        for (V_record* j : junctions) {
            if (!j || V_Get_type(j) != V_BLOB || referencesTo(j, p) == wanted)
                continue;
            // A wrong count is not adjusted by the difference: the references are dropped and the
            // wanted number added afresh.
            V_Remove_topo_references(j, p);
            for (int k = 0; k < wanted; ++k)
                (void)V_Add_topo_ref(j, p); // always 1
        }
    }
    V_Iterate_end();
}

struct Run {
    int32_t start = 0;
    int32_t length = 0;
};

// Stamps the run's length on each of its entries. The comparison is strict, so of two equally long
// runs the earlier wins; the initial run of length 0 changes nothing.
void finishRun(R2vDashList& list, const Run& current, Run& best)
{
    if (current.length > best.length)
        best = current;
    for (int32_t i = current.start; i < current.start + current.length; ++i)
        list.entries[i].run = current.length;
}

// For example, dash 40 with gap 10 passes, dash 80 with gap 10 fails because 80 > 60, and dash 10
// with gap 25 fails because 25 > 20. The last entry's gap of 0 never passes.
bool plausibleFirstPair(int32_t d, int32_t g)
{
    return d >= 10 && d <= 250 && g >= 5 && g <= 125 && d <= 6 * g && g <= 2 * d;
}

} // namespace

void promoteAlignments(int dashSwitch)
{
    // The order matters: arcs are closed before owners are counted at the junctions, nodes become
    // blobs before the blobs are walked, and the dash step comes after the swap because it deletes
    // the segments the swap reads.
    turnNearlyClosedArcs();
    nodesToBlobs();
    promoteAtBlobs();
    promoteDashedOwners(dashSwitch);
    settleOwnerReferences();
    // Only the reset's last step: the junctions already name the parents
    // and the segments are gone.
    vrResetJoinedRecords();
}

void promoteDashedOwners(int dashSwitch)
{
    if (!dashSwitch) {
        deleteOwnedLinks();
        return;
    }
    // The number of owned links bounds the number of distinct first owners, so the array sized by
    // it cannot overflow in the second walk.
    int64_t owned = 0;
    V_Iterate_begin(kLinkTypes, 0);
    while (V_record* r = V_Iterate_next())
        owned += firstOwner(r) ? 1 : 0;
    V_Iterate_end();
    if (owned == 0)
        return;
    auto** owners = static_cast<V_record**>(ToolboxCalloc(uint64_t(owned), sizeof(V_record*)));
    if (!owners)
        return;
    int64_t ownerCount = 0;
    V_Iterate_begin(kLinkTypes, 0);
    while (V_record* r = V_Iterate_next()) {
        V_record* o = firstOwner(r);
        if (o && std::find(owners, owners + ownerCount, o) == owners + ownerCount)
            owners[ownerCount++] = o;
    }
    V_Iterate_end();

    R2vDashList list{};
    for (int64_t i = 0; i < ownerCount; ++i) {
        // Only the count is reset; the buffer is kept and reused for the next parent.
        list.count = 0;
        V_Iterate_begin(kLinkTypes, 0);
        while (V_record* r = V_Iterate_next()) {
            if (firstOwner(r) == owners[i])
                (void)appendDash(list, r); // a list that cannot grow leaves the segment out
        }
        // The walk is closed before the analysis, which may link new records into the same
        // database.
        V_Iterate_end();
        if (list.count > 0)
            (void)findDashRun(list, owners[i]); // 0: the parent stays as it is
    }
    if (list.entries)
        ToolboxFree(list.entries);
    ToolboxFree(owners);
    deleteOwnedLinks();
}

int findDashRun(R2vDashList& list, V_record* owner)
{
    if (list.count < 3)
        return 0;
    if (straightOwner(owner))
        orderDashesAlongLine(list);
    else
        orderDashesAlongArc(list, owner);

    Run best;
    Run current;
    bool broken = true;
    int32_t dmin = 0, dmax = 0, gmin = 0, gmax = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        const R2vDash& e = list.entries[i];
        // An entry whose dash fits still belongs to the run when its gap does not; the run just
        // ends after it. With dashes 40, 42, 38 and gaps 10, 12, 0 the windows are 20 to 60 and 5
        // to 15, so the third entry counts, its gap ends the run, and the length is 3.
        if (!broken && e.dash >= dmin && e.dash <= dmax) {
            ++current.length;
            if (e.gap < gmin || e.gap > gmax || gmin == 0 || gmax == 0)
                broken = true;
            continue;
        }
        // An entry that cannot open a growing run still forms a run of length 1, so after the last
        // `finishRun` each entry has a run of at least 1.
        finishRun(list, current, best);
        current = {i, 1};
        const int32_t d = e.dash;
        const int32_t g = e.gap;
        broken = !plausibleFirstPair(d, g);
        dmin = d - std::min(d / 2, 20);
        dmax = d + std::min(d / 2, 20);
        gmin = g - std::min(g / 2, 20);
        gmax = g + std::min(g / 2, 20);
    }
    finishRun(list, current, best);
    if (best.length < 3)
        return 0;

    int64_t dashes = 0;
    int64_t gaps = 0;
    for (int32_t i = best.start; i < best.start + best.length; ++i) {
        dashes += list.entries[i].dash;
        gaps += list.entries[i].gap;
    }
    // The last dash's gap leads out of the run and is left out, hence the divisor one smaller.
    // Dashes 40, 42, 38 average 40; gaps 10 and 12 average 11. At least three dashes keep both
    // divisors above zero.
    gaps -= list.entries[best.start + best.length - 1].gap;
    const auto meanDash = static_cast<int32_t>(dashes / best.length);
    const auto meanGap = static_cast<int32_t>(gaps / (best.length - 1));
    rebuildDashedOwner(list, meanDash, meanGap, owner);
    return 1;
}

void orderDashesAlongLine(R2vDashList& list)
{
    if (list.count == 0)
        return;
    int32_t minX = list.entries[0].sx, maxX = minX;
    int32_t minY = list.entries[0].sy, maxY = minY;
    for (int32_t i = 0; i < list.count; ++i) {
        const R2vDash& e = list.entries[i];
        minX = std::min({minX, e.sx, e.ex});
        maxX = std::max({maxX, e.sx, e.ex});
        minY = std::min({minY, e.sy, e.ey});
        maxY = std::max({maxY, e.sy, e.ey});
    }
    // The axis with the larger extent orders the dashes; on a tie it is x. Each dash is then
    // turned to run towards higher values, so that a gap is measured from one dash's end to the
    // next one's start.
    const bool alongY = maxX - minX < maxY - minY;
    const auto startAxis = [&](const R2vDash& e) { return alongY ? e.sy : e.sx; };
    const auto endAxis = [&](const R2vDash& e) { return alongY ? e.ey : e.ex; };
    for (int32_t i = 0; i < list.count; ++i) {
        if (endAxis(list.entries[i]) < startAxis(list.entries[i]))
            reverse(list.entries[i]);
    }
    for (int32_t i = 0; i + 1 < list.count; ++i) {
        int32_t lowest = i;
        for (int32_t j = i + 1; j < list.count; ++j) {
            if (startAxis(list.entries[j]) < startAxis(list.entries[lowest]))
                lowest = j;
        }
        std::swap(list.entries[i], list.entries[lowest]);
    }
    for (int32_t i = 0; i < list.count; ++i) {
        R2vDash& e = list.entries[i];
        e.dash = roundedDistance(startOf(e), endOf(e));
        e.gap = i + 1 < list.count ? roundedDistance(endOf(e), startOf(list.entries[i + 1])) : 0;
    }
}

void orderDashesAlongArc(R2vDashList& list, const V_record* owner)
{
    // An arc has no axis to sort by, so the dashes are chained. The chain begins at the dash
    // touching the owner's start exactly; if none does, the first entry stays in place.
    const VrPoint ownerStart{owner->link.startX, owner->link.startY};
    for (int32_t i = 0; i < list.count; ++i) {
        R2vDash& e = list.entries[i];
        const bool byEnd = endOf(e) == ownerStart;
        if (!byEnd && !(startOf(e) == ownerStart))
            continue;
        // The reversal has to precede the swap, because `e` names a slot in the list, not the dash
        // itself.
        if (byEnd)
            reverse(e);
        std::swap(list.entries[0], e);
        break;
    }
    for (int32_t i = 0; i + 1 < list.count; ++i) {
        const VrPoint from = endOf(list.entries[i]);
        int32_t nearest = -1;
        int32_t nearestDistance = 0;
        bool nearestByEnd = false;
        // The nearest remaining end continues the chain, and a dash met by its end is reversed.
        // Ties go to the dash's start and to the earlier entry.
        for (int32_t j = i + 1; j < list.count; ++j) {
            const int32_t ds = roundedDistance(from, startOf(list.entries[j]));
            const int32_t de = roundedDistance(from, endOf(list.entries[j]));
            const bool byEnd = de < ds;
            const int32_t d = byEnd ? de : ds;
            if (nearest < 0 || d < nearestDistance) {
                nearest = j;
                nearestDistance = d;
                nearestByEnd = byEnd;
            }
        }
        if (nearestByEnd)
            reverse(list.entries[nearest]);
        std::swap(list.entries[i + 1], list.entries[nearest]);
    }
    for (int32_t i = 0; i < list.count; ++i) {
        R2vDash& e = list.entries[i];
        e.dash = arcDistance(owner, startOf(e), endOf(e));
        e.gap = i + 1 < list.count ? arcDistance(owner, endOf(e), startOf(list.entries[i + 1])) : 0;
    }
}

void rebuildDashedOwner(R2vDashList& list, int32_t meanDash, int32_t meanGap, V_record* owner)
{
    // A mean dash of 40 gives x = 26, so entries from 14 to 66 are regular. The test covers the
    // whole list, not just the best run, and marks regular entries by a negative run.
    const int32_t x = roundAway(0.66 * meanDash);
    const int32_t hi = meanDash + x;
    const int32_t lo = meanDash - x;
    const int32_t period = meanDash + meanGap;
    bool anyLong = false;
    for (int32_t i = 0; i < list.count; ++i) {
        R2vDash& e = list.entries[i];
        if (e.dash > hi)
            anyLong = true;
        else if (e.dash >= lo)
            e.run = -std::max(1, std::abs(e.run)); // every entry has a run once scanned
    }
    const auto regular = [&](int32_t i) { return list.entries[i].run < 0; };
    // Entries that are only too short do not cause a rebuild; it takes a long one.
    if (!anyLong) {
        owner->snapMark = R2V_SNAP_DASHED;
        return;
    }

    // `cur` is where the last written record ended. Each pass writes the solid part up to `e`,
    // then the dashed part from `e` to the new `cur`, and consumes at least one regular entry, so
    // the loop ends.
    VrPoint cur = startOf(list.entries[0]);
    int32_t i = 0;
    for (;;) {
        const int32_t from = i;
        while (i < list.count && !regular(i))
            ++i;
        if (i == list.count)
            break;
        VrPoint e = startOf(list.entries[i]);
        if (i > from) {
            int64_t g = 0;
            // Adds up the irregular entries backwards until they reach `lo`, then caps the sum at
            // one period. With `lo` 14 and period 50, a neighbour of dash 200 and gap 10 gives
            // 210, and the pattern starts 50 pixels earlier.
            for (int32_t k = i - 1; k >= from && g < lo; --k)
                g += int64_t(list.entries[k].dash) + list.entries[k].gap;
            const int64_t m = std::min<int64_t>(g, period);
            if (m > 0)
                e = pointAlongOwner(cur, e, int32_t(m), -1, owner);
        }
        makeDashRecord(cur, e, 0, owner);
        while (i < list.count && regular(i))
            ++i;
        cur = endOf(list.entries[i - 1]);
        int64_t g2 = 0;
        // Entries used for widening are consumed here. What remains of a long one beyond the
        // period is covered by the next solid record, which starts at the moved `cur`.
        while (i < list.count && g2 < lo) {
            g2 += int64_t(list.entries[i - 1].gap) + list.entries[i].dash;
            ++i;
        }
        const int64_t m2 = std::min<int64_t>(g2, period);
        if (m2 > 0)
            cur = pointAlongOwner(e, cur, int32_t(m2), 1, owner);
        makeDashRecord(e, cur, R2V_SNAP_DASHED, owner);
    }
    makeDashRecord(cur, endOf(list.entries[list.count - 1]), 0, owner);
    owner->snapMark = R2V_SNAP_REPLACED;
}

void makeDashRecord(VrPoint a, VrPoint b, uint8_t value, const V_record* owner)
{
    // Empty stretches, such as the solid part before a pattern that begins the list, are dropped
    // here, so callers need not test for them.
    if (a == b)
        return;
    const int ownerType = V_Get_type(owner);
    const int type = ownerType == V_JOINED_ARC      ? V_ARC
                     : ownerType == V_JOINED_CIRCLE ? V_CIRCLE
                                                    : V_LINE;
    V_record* r = V_Create_record(type);
    V_Link_record(r);
    // The ends are stored as unsigned 16-bit values, so coordinates must lie between 0 and 65535.
    r->link.startX = static_cast<uint16_t>(a.x);
    r->link.startY = static_cast<uint16_t>(a.y);
    r->link.endX = static_cast<uint16_t>(b.x);
    r->link.endY = static_cast<uint16_t>(b.y);
    r->width = owner->width;
    r->snapMark = value;
    if (type == V_LINE) {
        r->link.centreX = static_cast<int32_t>((int64_t(a.x) + b.x) / 2);
        r->link.centreY = static_cast<int32_t>((int64_t(a.y) + b.y) / 2);
        const VrDirection d = vrUnitDirection(a.x - b.x, a.y - b.y);
        r->link.dirX = d.x;
        r->link.dirY = d.y;
    } else {
        r->link.centreX = owner->link.centreX;
        r->link.centreY = owner->link.centreY;
        r->link.radius = owner->link.radius;
    }
}

VrPoint pointAlongOwner(VrPoint a, VrPoint b, int32_t distance, int direction,
                        const V_record* owner)
{
    // Moves `b` on, away from `a`, for direction 1 and back towards `a` for -1: from (0, 0) to
    // (100, 0) with distance 50 the results are (150, 0) and (50, 0). Coinciding points give no
    // direction, so `b` is returned.
    if (straightOwner(owner)) {
        const double length = std::sqrt(vrPointDistance2(a, b));
        if (length == 0)
            return b;
        const double f = direction * double(distance) / length;
        return {b.x + roundAway(f * (double(b.x) - a.x)), b.y + roundAway(f * (double(b.y) - a.y))};
    }
    const int32_t r = owner->link.radius;
    if (r == 0)
        return b;
    // On a circle `a` plays no part: direction 1 raises the angle, by 0.5 for distance 50 at
    // radius 100. The sine is subtracted below because `angleAbout` measures with y up while
    // stored rows grow downwards.
    const double beta = angleAbout(owner, b) + direction * double(distance) / r;
    return {owner->link.centreX + roundAway(r * std::cos(beta)),
            owner->link.centreY - roundAway(r * std::sin(beta))};
}
