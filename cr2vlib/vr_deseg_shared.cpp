// Resolution of pieces with two owners; see vr_deseg_shared.h.
#include "cr2vlib/vr_deseg_shared.h"

#include "cr2vlib/vr_geom.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint16_t kMaskSimple = (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC);

bool ownedBoth(const V_record* r, const V_record* a, const V_record* b)
{
    return V_Type_in_mask(r, kMaskSimple) && V_Line_has_owner(r, a) && V_Line_has_owner(r, b);
}

int32_t pointsOf(const V_record* r)
{
    return r->link.regres ? r->link.regres->count : 0;
}

// A loop piece whose junction no owner starts at is a spur of ink, not a
// part of the joined stroke.
void dropOwnedLoops()
{
    V_Iterate_begin(kMaskSimple, 0);
    while (V_record* r = V_Iterate_next()) {
        V_record* j = r->link.startJunction;
        if (!r->link.owners[0] || !j || j != r->link.endJunction)
            continue;
        bool kept = false;
        for (const V_record* o : r->link.owners)
            kept = kept || (o && o->link.startJunction == j);
        if (kept)
            continue;
        if (V_Get_type(j) == V_NODE)
            V_Node_to_blob(j);
        V_Remove_topo_references(j, r);
        V_Delete_record(r);
    }
    V_Iterate_end();
}

bool sharesReference(const V_record* owner, const V_record* piece)
{
    for (const V_record* j : {owner->link.startJunction, owner->link.endJunction})
        if (j && (j == piece->link.startJunction || j == piece->link.endJunction))
            return true;
    return false;
}

bool sharesAnyReference(const V_record* a, const V_record* b)
{
    for (const V_record* j : {a->link.startJunction, a->link.endJunction})
        if (j && (j == b->link.startJunction || j == b->link.endJunction))
            return true;
    return false;
}

// The midpoint of the piece's ends, on its line or circle.
VrPoint splitPoint(const V_record* piece)
{
    int32_t sx, sy, ex, ey;
    V_Get_ends(piece, &sx, &sy, &ex, &ey);
    VrPoint m{(sx + ex) / 2, (sy + ey) / 2};
    const VrPoint c{piece->link.centreX, piece->link.centreY};
    if (V_Get_type(piece) == V_LINE)
        (void)vrFootOnLine(m, c, {piece->link.dirX, piece->link.dirY}, &m); // range not needed
    else
        (void)vrNearestCirclePoint(m, c, piece->link.radius, &m);
    return {std::clamp(m.x, 0, 65535), std::clamp(m.y, 0, 65535)};
}

// The owner's end at `junction` moves to the node.
void moveOwnerEnd(V_record* owner, const V_record* junction, V_record* node, VrPoint at)
{
    if (owner->link.startJunction == junction) {
        owner->link.startJunction = node;
        V_Set_start(owner, at.x, at.y);
    } else {
        owner->link.endJunction = node;
        V_Set_end(owner, at.x, at.y);
    }
}

// Cuts the piece at m: it ends at a new node (its links: the piece, then
// the copy) and a copy with the same owners and sums runs from there to its
// old end, whose junction names the copy in its place. The node.
V_record* cutPiece(V_record* piece, VrPoint m)
{
    // Everything is allocated before anything changes.
    V_regres* sums = V_Create_regres();
    V_record* copy = V_Create_record(V_Get_type(piece));
    V_record* node = V_Create_record(V_NODE);
    *copy = *piece; // owners, marks and body; its own list place and sums below
    copy->prev = nullptr;
    copy->next = nullptr;
    if (piece->link.regres)
        *sums = *piece->link.regres;
    copy->link.regres = sums;
    node->node.centreX = m.x;
    node->node.centreY = m.y;
    node->width = piece->width;
    node->node.firstLink = piece;
    node->node.secondLink = copy;
    V_record* end = piece->link.endJunction;
    piece->link.endJunction = node;
    V_Set_end(piece, m.x, m.y);
    copy->link.startJunction = node;
    V_Set_start(copy, m.x, m.y);
    V_Replace_topo_references(end, piece, copy, 0);
    V_Link_record(copy);
    V_Link_record(node);
    return node;
}

} // namespace

int vrSplitSharedPiece(V_record* piece, V_record* a, V_record* b)
{
    V_record* j1 = piece->link.startJunction;
    V_record* j2 = piece->link.endJunction;
    if (!j1 || !j2 || j1 == j2 || !sharesReference(a, piece) || !sharesReference(b, piece) ||
        sharesAnyReference(a, b) || V_Get_type(a) == V_JOINED_CIRCLE ||
        V_Get_type(b) == V_JOINED_CIRCLE)
        return 0;
    const VrPoint m = splitPoint(piece);
    V_record* node = cutPiece(piece, m);
    V_record* copy = node->node.secondLink;
    // An owner that ended at the piece's start covered it from the far
    // side: it keeps the copy and gives up the piece; the other way round
    // for one that ended at the piece's end.
    for (V_record* owner : {a, b}) {
        const bool atStart = owner->link.startJunction == j1 || owner->link.endJunction == j1;
        moveOwnerEnd(owner, atStart ? j1 : j2, node, m);
        V_Remove_owner(atStart ? piece : copy, owner);
    }
    return 1;
}

int vrDropCoveredOwner(V_record* inner, V_record* outer)
{
    V_record* from = inner->link.startJunction;
    V_record* to = inner->link.endJunction;
    if (!from || !to || !V_Line_owned_twice(outer, from) || !V_Line_owned_twice(outer, to))
        return 0;
    V_record* walked[VR_SHARED_WALK_MAX];
    int count = 0;
    int64_t points = 0;
    V_record* at = from;
    const V_record* previous = nullptr;
    while (at != to && count < VR_SHARED_WALK_MAX) {
        V_record* step = nullptr;
        for (int i = 0; i < V_Topo_ref_count(at) && !step; ++i) {
            V_record* r = V_Get_topo_ref(at, i);
            if (r && r != previous && ownedBoth(r, inner, outer))
                step = r;
        }
        if (!step)
            return 0;
        walked[count++] = step;
        points += pointsOf(step);
        previous = step;
        at = step->link.startJunction == at ? step->link.endJunction : step->link.startJunction;
    }
    if (at != to || points != pointsOf(inner))
        return 0;
    for (int i = 0; i < count; ++i)
        V_Remove_owner(walked[i], inner);
    V_Delete_record(inner);
    return 1;
}

namespace {

// The end junction of `owner` that `other` passes through, or null.
V_record* innerEnd(const V_record* owner, const V_record* other)
{
    for (V_record* j : {owner->link.startJunction, owner->link.endJunction})
        if (j && V_Line_owned_twice(other, j))
            return j;
    return nullptr;
}

VrPoint endPointAt(const V_record* r, const V_record* junction)
{
    int32_t sx, sy, ex, ey;
    V_Get_ends(r, &sx, &sy, &ex, &ey);
    return r->link.startJunction == junction ? VrPoint{sx, sy} : VrPoint{ex, ey};
}

// Another record at a passed junction that belongs to either owner makes
// the overlap more than a simple run.
bool strayOwnerAt(const V_record* j, const V_record* in, const V_record* out, const V_record* a,
                  const V_record* b)
{
    for (int i = 0; i < V_Topo_ref_count(j); ++i) {
        const V_record* r = V_Get_topo_ref(j, i);
        if (!r || r == in || r == out || !V_Type_in_mask(r, kMaskSimple))
            continue;
        if (V_Line_has_owner(r, a) || V_Line_has_owner(r, b))
            return true;
    }
    return false;
}

} // namespace

int vrShareChainBetweenOwners(V_record* a, V_record* b)
{
    if (V_Get_type(a) == V_JOINED_CIRCLE || V_Get_type(b) == V_JOINED_CIRCLE)
        return 0;
    V_record* aInner = innerEnd(a, b);
    V_record* bInner = innerEnd(b, a);
    if (!aInner || !bInner || aInner == bInner)
        return 0;
    // The overlap, walked from a's inner end to b's.
    V_record* walked[VR_SHARED_WALK_MAX];
    V_record* boundary[VR_SHARED_WALK_MAX]; // the junction after each walked piece
    int count = 0;
    V_record* at = aInner;
    V_record* previous = nullptr;
    while (at != bInner) {
        if (count == VR_SHARED_WALK_MAX)
            return 0;
        V_record* step = nullptr;
        for (int i = 0; i < V_Topo_ref_count(at) && !step; ++i) {
            V_record* r = V_Get_topo_ref(at, i);
            if (r && r != previous && ownedBoth(r, a, b))
                step = r;
        }
        if (!step || (previous && strayOwnerAt(at, previous, step, a, b)))
            return 0;
        walked[count] = step;
        at = step->link.startJunction == at ? step->link.endJunction : step->link.startJunction;
        boundary[count++] = at;
        previous = step;
    }
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += pointsOf(walked[i]);
    // The boundary nearest the middle of the overlap, at a junction of more
    // than two ways if one serves, as long as it leaves each side more than
    // a quarter.
    int chosen = -1;
    for (bool branching : {true, false}) {
        int best = -1;
        int64_t bestE = 0;
        int64_t upTo = 0;
        for (int k = 0; k + 1 < count; ++k) {
            upTo += pointsOf(walked[k]);
            const V_record* j = boundary[k];
            const bool isBranch = V_Get_type(j) == V_BLOB && j->blob.linkCount > 2;
            if (isBranch != branching)
                continue;
            const int64_t e = total - 2 * upTo;
            if (best < 0 || std::llabs(e) < std::llabs(bestE)) {
                best = k;
                bestE = e;
            }
        }
        if (best >= 0 && !(bestE >= total / 2)) {
            chosen = best;
            break;
        }
    }
    V_record* meeting;
    int firstOfA; // walked pieces from here on stay with a alone, those before with b
    if (chosen >= 0) {
        meeting = boundary[chosen];
        firstOfA = chosen + 1;
    } else {
        // No junction serves: the midpoint of the two inner ends, brought
        // onto a, cuts the walked piece that holds it.
        const VrPoint p = endPointAt(a, aInner), q = endPointAt(b, bInner);
        VrPoint m{(p.x + q.x) / 2, (p.y + q.y) / 2};
        const VrPoint c{a->link.centreX, a->link.centreY};
        if (V_Get_type(a) == V_JOINED_LINE)
            (void)vrFootOnLine(m, c, {a->link.dirX, a->link.dirY}, &m); // range not needed
        else
            (void)vrNearestCirclePoint(m, c, a->link.radius, &m);
        m = {std::clamp(m.x, 0, 65535), std::clamp(m.y, 0, 65535)};
        int k = 0;
        while (k + 1 < count && !vrPointOnLink(m, walked[k]))
            ++k;
        V_record* piece = walked[k];
        const VrPoint s = endPointAt(piece, piece->link.startJunction);
        const VrPoint e = endPointAt(piece, piece->link.endJunction);
        if (m == s || m == e || count == VR_SHARED_WALK_MAX)
            return 0;
        meeting = cutPiece(piece, m);
        V_record* copy = meeting->node.secondLink;
        // Of the two halves, the one towards a's inner end comes first.
        const bool forward = piece->link.startJunction != boundary[k];
        for (int i = count; i > k + 1; --i)
            walked[i] = walked[i - 1];
        walked[k] = forward ? piece : copy;
        walked[k + 1] = forward ? copy : piece;
        ++count;
        firstOfA = k + 1;
    }
    // Each owner keeps the part of the overlap next to its own stretch: a
    // runs up to the meeting junction from the side of b's inner end, b
    // from the side of a's inner end.
    const VrPoint at0 = endPointAt(walked[firstOfA - 1], meeting);
    for (int i = 0; i < count; ++i)
        V_Remove_owner(walked[i], i < firstOfA ? a : b);
    if (a->link.startJunction == aInner) {
        a->link.startJunction = meeting;
        V_Set_start(a, at0.x, at0.y);
    } else {
        a->link.endJunction = meeting;
        V_Set_end(a, at0.x, at0.y);
    }
    if (b->link.startJunction == bInner) {
        b->link.startJunction = meeting;
        V_Set_start(b, at0.x, at0.y);
    } else {
        b->link.endJunction = meeting;
        V_Set_end(b, at0.x, at0.y);
    }
    return 1;
}

void vrResolveSharedPieces()
{
    dropOwnedLoops();
    V_Iterate_begin(kMaskSimple, 0);
    while (V_record* r = V_Iterate_next()) {
        for (int i = 0; i < V_MAX_OWNERS && r->link.owners[i]; ++i) {
            for (int j = i + 1; j < V_MAX_OWNERS && r->link.owners[j]; ++j) {
                V_record* a = r->link.owners[i];
                V_record* b = r->link.owners[j];
                if (vrSplitSharedPiece(r, a, b) || vrDropCoveredOwner(a, b) ||
                    vrDropCoveredOwner(b, a) || vrShareChainBetweenOwners(a, b)) {
                    j = i; // the pair loop starts again at the same i
                    if (!r->link.owners[i])
                        break;
                }
            }
        }
    }
    V_Iterate_end();
}
