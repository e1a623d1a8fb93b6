// Resolution of pieces with two owners; see vr_deseg_shared.h.
#include "cr2vlib/vr_deseg_shared.h"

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

} // namespace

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

void vrResolveSharedPieces()
{
    dropOwnedLoops();
    V_Iterate_begin(kMaskSimple, 0);
    while (V_record* r = V_Iterate_next()) {
        for (int i = 0; i < V_MAX_OWNERS && r->link.owners[i]; ++i) {
            for (int j = i + 1; j < V_MAX_OWNERS && r->link.owners[j]; ++j) {
                V_record* a = r->link.owners[i];
                V_record* b = r->link.owners[j];
                if (vrDropCoveredOwner(a, b) || vrDropCoveredOwner(b, a)) {
                    j = i; // the pair loop starts again at the same i
                    if (!r->link.owners[i])
                        break;
                }
            }
        }
    }
    V_Iterate_end();
}
