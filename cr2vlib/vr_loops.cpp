#include "cr2vlib/vr_loops.h"

#include "cr2vlib/vr_error.h"
#include "platform/heap.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSource = "cr2vlib/source/vrfilhol";
constexpr size_t kFirstRoom = 250;

constexpr uint16_t kMaskSimple = (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC);

// The removed-owner list of the phase under way. Its places by address
// let a record find the entries naming its own few owners: a dithered
// area removes thousands of owners in a phase, and every record with an
// owner reading the whole list made the phase quadratic.
struct RemovedOwners {
    V_record** items = nullptr;
    size_t count = 0;
    size_t room = 0;
    // The first and last place of each address; nextSame chains the places
    // of one address in ascending order (an address freed may come again).
    std::unordered_map<const V_record*, std::pair<size_t, size_t>> places;
    std::vector<size_t> nextSame;
};
RemovedOwners gRemoved;
constexpr size_t kNoPlace = SIZE_MAX;

[[noreturn]] void outOfMemory(long line)
{
    LogToolboxError(kSource, line, VR_LOG_FATAL, VR_CODE_NO_MEMORY,
                    "Merge_adjacent_blobs - Insufficient memory", nullptr, 0);
    // A hook that returns must not let the pass go on.
    throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
}

void freeRemoved()
{
    if (gRemoved.items)
        heapFree(ToolboxHeapHandle(), gRemoved.items);
    gRemoved = {};
}

void restartRemoved()
{
    gRemoved.count = 0;
    gRemoved.places.clear();
    gRemoved.nextSame.clear();
}

// The owner's place at the list's end, taken with its room before the
// owner is deleted: running out of memory then leaves no freed owner
// unlisted.
void placeRemoved(const V_record* owner)
{
    const size_t at = gRemoved.count;
    gRemoved.nextSame.resize(at + 1, kNoPlace);
    gRemoved.nextSame[at] = kNoPlace;
    const auto [found, fresh] = gRemoved.places.try_emplace(owner, at, at);
    if (!fresh && found->second.second != at) {
        gRemoved.nextSame[found->second.second] = at;
        found->second.second = at;
    }
}

// Room for one more entry, taken before the owner is deleted.
void reserveRemoved()
{
    if (gRemoved.count < gRemoved.room)
        return;
    const size_t room = gRemoved.room ? 2 * gRemoved.room : kFirstRoom;
    void* grown = gRemoved.items
                      ? heapReAlloc(ToolboxHeapHandle(), gRemoved.items, room * sizeof(V_record*))
                      : ToolboxAlloc(room * sizeof(V_record*));
    if (!grown)
        outOfMemory(__LINE__);
    gRemoved.items = static_cast<V_record**>(grown);
    gRemoved.room = room;
}

void clearMarks(V_record* r)
{
    r->typeWord &= static_cast<uint16_t>(~V_MARK_MASK);
}

int ownerCount(const V_record* r)
{
    if (V_Is_extended(r))
        return r->ext.owner ? 1 : 0;
    int n = 0;
    while (n < V_MAX_OWNERS && r->link.owners[n])
        ++n;
    return n;
}

V_record* ownerAt(const V_record* r, int i)
{
    if (V_Is_extended(r))
        return i == 0 ? r->ext.owner : nullptr;
    return r->link.owners[i];
}

uint16_t capWeight(int64_t weight)
{
    return static_cast<uint16_t>(weight > 32767 ? 32767 : weight);
}

int64_t ink(const V_record* r)
{
    return static_cast<int64_t>(r->width) * r->weight;
}

bool joinsBlobs(const V_record* r, const V_record* a, const V_record* b)
{
    const V_record* s = r->link.startJunction;
    const V_record* e = r->link.endJunction;
    return (s == a && e == b) || (s == b && e == a);
}

// Loops whose references still stand in their blob. A dithered area makes
// blobs of thousands of references with thousands of loops each, and a pass
// over the blob per loop would be quadratic; one pass for all of a blob's
// loops leaves the same references in the same order. A blob's loops go
// before anything else reads the blob. The addresses only serve to find the
// references: the loops themselves are already freed, and this pass makes
// no records that could take their place.
class PendingLoops {
public:
    void add(V_record* blob, V_record* loop) { byBlob_[blob].push_back(loop); }
    // Whether the blob keeps more references than a small loop's blob may
    // have once its pending loops are gone (each referenced at most twice).
    bool staysLarge(const V_record* blob) const
    {
        const auto found = byBlob_.find(const_cast<V_record*>(blob));
        const int64_t pendingRefs = found == byBlob_.end() ? 0 : 2 * int64_t(found->second.size());
        return blob->blob.linkCount - pendingRefs > VR_SMALL_LOOP_MAX_LINKS;
    }
    void flush(V_record* blob)
    {
        const auto found = byBlob_.find(blob);
        if (found == byBlob_.end())
            return;
        remove(blob, found->second);
        byBlob_.erase(found);
    }
    void flushAll()
    {
        for (auto& [blob, loops] : byBlob_)
            remove(blob, loops);
        byBlob_.clear();
    }

private:
    static void remove(V_record* blob, std::vector<const V_record*>& loops)
    {
        std::sort(loops.begin(), loops.end(), std::less<>());
        V_Remove_topo_reference_set(blob, loops.data(), static_cast<int>(loops.size()));
    }
    std::unordered_map<V_record*, std::vector<const V_record*>> byBlob_;
};

// One short line against the start blob's references: a loop of two.
void removeLoopPair(V_record* line, PendingLoops& pending)
{
    V_record* a = line->link.startJunction;
    V_record* b = line->link.endJunction;
    if (!a || !b || V_Get_type(a) != V_BLOB || V_Get_type(b) != V_BLOB ||
        a->blob.linkCount > VR_SMALL_LOOP_MAX_LINKS)
        return;
    V_record* partner = nullptr;
    for (int i = 0; i < a->blob.linkCount && !partner; ++i) {
        V_record* r = V_Get_topo_ref(a, i);
        if (r && r != line && V_Type_in_mask(r, V_MASK_NODE_LINKS) &&
            r->weight <= VR_SHORT_LINE_WEIGHT && joinsBlobs(r, a, b))
            partner = r;
    }
    if (!partner)
        return;
    a->weight = capWeight(ink(partner) + ink(line) + a->weight);
    V_Remove_topo_references(a, line);
    V_Remove_topo_references(a, partner);
    if (!pending.staysLarge(b)) {
        V_Remove_topo_references(b, line);
        V_Remove_topo_references(b, partner);
        V_Merge_blobs(a, b);
    } else {
        // A blob of a dithered area: its references lose the loop in the
        // pass over all its loops, and the small blob merges into it, not
        // it into the small one, each merge costing the small one's size.
        pending.add(b, line);
        pending.add(b, partner);
        V_Merge_blobs_unjoined(b, a); // small loops go before any joining
    }
    V_Delete_record(line);
    V_Delete_record(partner);
}

// V_Join_at_node makes the line's two junctions one blob and renames the
// junction in the owners of every record linked at either: those records
// shed the owners this phase deleted before their slots are read.
void dropRemovedOwnersAround(const V_record* line)
{
    for (const V_record* j : {line->link.startJunction, line->link.endJunction})
        for (int k = 0; j && k < V_Topo_ref_count(j); ++k) {
            V_record* r = V_Get_topo_ref(j, k);
            if (r && V_Type_in_mask(r, V_MASK_BLOB_LINKS) && V_Get_type(r) != V_CURVE &&
                V_Get_type(r) != V_CROSSOVER)
                Drop_removed_owners(r);
        }
}

// The whole list in its order, for an owner freed and listed many times.
void dropRemovedOwnersFromAll(V_record* record)
{
    for (size_t k = 0; k < gRemoved.count && ownerCount(record) > 0; ++k)
        if (V_Line_has_owner(record, gRemoved.items[k]))
            V_Remove_owner(record, gRemoved.items[k]); // clears the marks with the last owner
}

} // namespace

void Remove_small_loops()
{
    PendingLoops pending;
    try {
        vrForEachRecord(1u << V_LINE, [&pending](V_record* line) {
            if (line->weight > VR_SHORT_LINE_WEIGHT)
                return;
            V_record* j = line->link.startJunction;
            if (j && j == line->link.endJunction) {
                if (V_Get_type(j) != V_BLOB)
                    V_Remove_topo_references(j, line); // refused
                pending.add(j, line);
                j->weight = capWeight(ink(line) + j->weight);
                V_Delete_record(line);
                return;
            }
            // A pair reads its small blobs whole; a blob that stays large
            // when its loops are gone is never read (it starts no pair) and
            // only takes a small one's references.
            for (V_record* k : {line->link.startJunction, line->link.endJunction})
                if (k && (V_Get_type(k) != V_BLOB || !pending.staysLarge(k)))
                    pending.flush(k);
            removeLoopPair(line, pending);
        });
    } catch (...) {
        // No blob keeps a reference to a freed loop.
        pending.flushAll();
        throw;
    }
    pending.flushAll();
}

void Remove_duplicate_owners(V_record* line)
{
    int32_t lsx, lsy, lex, ley;
    V_Get_ends(line, &lsx, &lsy, &lex, &ley);
    for (int i = 0; i < V_MAX_OWNERS;) {
        V_record* owner = ownerAt(line, i);
        if (!owner)
            break;
        int32_t sx, sy, ex, ey;
        V_Get_ends(owner, &sx, &sy, &ex, &ey);
        const bool same = (sx == lsx && sy == lsy && ex == lex && ey == ley) ||
                          (sx == lex && sy == ley && ex == lsx && ey == lsy);
        if (!same) {
            ++i;
            continue;
        }
        reserveRemoved();
        placeRemoved(owner);
        V_Remove_owner(line, owner);
        V_Delete_record(owner);
        gRemoved.items[gRemoved.count++] = owner;
        if (ownerCount(line) == 0) {
            clearMarks(line);
            return;
        }
    }
}

void Drop_removed_owners(V_record* record)
{
    if (ownerCount(record) == 0)
        return;
    // The list's places that name one of the record's owners, ascending:
    // the others would find no owner to remove, and the record gains none
    // on the way, so these alone in the list's order remove the same.
    size_t found[4 * V_MAX_OWNERS];
    size_t n = 0;
    const V_record* seen[V_MAX_OWNERS] = {};
    for (int i = 0; i < V_MAX_OWNERS; ++i) {
        const V_record* o =
            V_Is_extended(record) ? (i == 0 ? record->ext.owner : nullptr) : record->link.owners[i];
        if (!o || std::find(seen, seen + i, o) != seen + i)
            continue;
        seen[i] = o;
        const auto places = gRemoved.places.find(o);
        if (places == gRemoved.places.end())
            continue;
        for (size_t k = places->second.first; k != kNoPlace && k < gRemoved.count;
             k = gRemoved.nextSame[k]) {
            if (n == std::size(found)) {
                dropRemovedOwnersFromAll(record);
                return;
            }
            found[n++] = k;
        }
    }
    std::sort(found, found + n);
    for (size_t i = 0; i < n && ownerCount(record) > 0; ++i)
        if (V_Line_has_owner(record, gRemoved.items[found[i]]))
            V_Remove_owner(record,
                           gRemoved.items[found[i]]); // clears the marks with the last owner
}

void Move_owner_ends_off_loop(V_record* loop)
{
    int32_t qsx, qsy, qex, qey;
    V_Get_ends(loop, &qsx, &qsy, &qex, &qey);
    V_record* j = loop->link.startJunction;
    for (int i = 0; i < V_MAX_OWNERS; ++i) {
        V_record* owner = ownerAt(loop, i);
        if (!owner)
            break;
        int32_t sx, sy, ex, ey;
        V_Get_ends(owner, &sx, &sy, &ex, &ey);
        bool movesStart;
        if ((sx == qsx && sy == qsy) || (sx == qex && sy == qey))
            movesStart = true;
        else if ((ex == qsx && ey == qsy) || (ex == qex && ey == qey))
            movesStart = false;
        else
            continue;
        for (int k = 0; j && k < V_Topo_ref_count(j); ++k) {
            V_record* r = V_Get_topo_ref(j, k);
            if (!r || r == loop || !V_Type_in_mask(r, V_MASK_NODE_LINKS) ||
                V_Get_type(r) == V_CURVE || r->link.startJunction == r->link.endJunction ||
                !V_Line_has_owner(r, owner))
                continue;
            int32_t rsx, rsy, rex, rey;
            V_Get_ends(r, &rsx, &rsy, &rex, &rey);
            const bool atStart = r->link.startJunction == j;
            if (movesStart)
                V_Set_start(owner, atStart ? rsx : rex, atStart ? rsy : rey);
            else
                V_Set_end(owner, atStart ? rsx : rex, atStart ? rsy : rey);
        }
    }
}

void Merge_adjacent_blobs()
{
    freeRemoved();
    try {
        reserveRemoved();
        // Phase A: short thick lines shared by two joined records.
        vrForEachRecord(1u << V_LINE, [](V_record* line) {
            if (ownerCount(line) < 2)
                return;
            Drop_removed_owners(line);
            Remove_duplicate_owners(line);
            if (ownerCount(line) >= 2 && line->width >= 2 * line->weight &&
                line->link.startJunction != line->link.endJunction) {
                dropRemovedOwnersAround(line);
                V_Join_at_node(line);
            }
        });
        // Joined records own flat arcs and arcs too.
        vrForEachRecord(kMaskSimple, [](V_record* r) { Drop_removed_owners(r); });

        // Phase B: loop pieces that still have an owner.
        restartRemoved();
        vrForEachRecord(kMaskSimple, [](V_record* r) {
            Drop_removed_owners(r);
            V_record* j = r->link.startJunction;
            if (j && j == r->link.endJunction && ownerCount(r) > 0) {
                Move_owner_ends_off_loop(r);
                V_Remove_topo_references(j, r);
                V_Delete_record(r);
            } else if (ownerCount(r) >= 2) {
                Remove_duplicate_owners(r);
            }
        });
        vrForEachRecord(kMaskSimple, [](V_record* r) { Drop_removed_owners(r); });

        // Phase C: joined records closed at a junction that no longer
        // holds any of their pieces.
        vrForEachRecord(V_MASK_JOINED, [](V_record* joined) {
            V_record* j = joined->group.startJunction;
            if (!j || j != joined->group.endJunction)
                return;
            for (int k = 0; k < V_Topo_ref_count(j); ++k) {
                const V_record* r = V_Get_topo_ref(j, k);
                if (r && V_Type_in_mask(r, V_MASK_NODE_LINKS) && V_Get_type(r) != V_CURVE &&
                    V_Line_has_owner(r, joined))
                    return;
            }
            int simple = V_LINE;
            switch (V_Get_type(joined)) {
            case V_JOINED_STRAIGHT_RUN: simple = V_FLAT_ARC; break;
            case V_JOINED_ARC: simple = V_ARC; break;
            case V_JOINED_CIRCLE: simple = V_CIRCLE; break;
            default: break;
            }
            V_Change_type(joined, simple);
            // A node holds two links only; it takes these as a blob.
            if (V_Get_type(j) == V_NODE)
                V_Node_to_blob(j);
            (void)V_Add_topo_ref(j, joined); // always 1
            (void)V_Add_topo_ref(j, joined);
        });
    } catch (...) {
        // The owners deleted so far still sit in owner slots.
        V_Iterate_end();
        vrForEachRecord(kMaskSimple, [](V_record* r) { Drop_removed_owners(r); });
        freeRemoved();
        throw;
    }
    freeRemoved();
}
