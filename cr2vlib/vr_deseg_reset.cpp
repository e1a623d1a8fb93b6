// Reset of joins and record combination; see vr_deseg_reset.h.
#include "cr2vlib/vr_deseg_reset.h"

#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_geom.h"
#include "cr2vlib/vr_quad.h"

namespace {

// The masks nest: kLowBits is kWorkBits and kMarks together. Junctions lose all twelve bits at a
// reset, while links lose the low ten first, because kMarks still decides whether a link stays.
constexpr uint16_t kLowBits = 0x0FFF;
constexpr uint16_t kWorkBits = 0x03FF;
constexpr uint16_t kMarks = 0x0C00;

bool hasOwner(const V_record* r)
{
    return r->link.owners[0] != nullptr;
}

// Each reference to an owned piece names the piece's owners instead: the
// first in its place, the others appended.
void expandReferences(V_record* junction)
{
    if (!junction)
        return;
    // The count is taken before any owner is appended, so new references are not expanded in turn.
    // With references p, q and p owned by A and B, the junction ends as A, q, B.
    const int n = V_Topo_ref_count(junction);
    for (int i = 0; i < n; ++i) {
        V_record* r = V_Get_topo_ref(junction, i);
        if (!r || V_Get_type(r) == V_CURVE || V_Get_type(r) == V_CROSSOVER || !hasOwner(r))
            continue;
        V_Set_topo_ref(junction, i, r->link.owners[0]);
        for (int k = 1; k < V_MAX_OWNERS && r->link.owners[k]; ++k)
            (void)V_Add_topo_ref(junction, r->link.owners[k]); // always 1
    }
}

// A junction inside a joined record, left naming that record twice.
bool dropLoopJunction(V_record* junction)
{
    // Meaningful only after expandReferences, when two pieces of one join have become the same
    // record in both slots. A blob must have exactly two links and no fill list.
    const bool node = V_Get_type(junction) == V_NODE;
    if (!node && (junction->blob.linkCount != 2 || junction->blob.fillList))
        return false;
    V_record* a = V_Get_topo_ref(junction, 0);
    if (!a || a != V_Get_topo_ref(junction, 1))
        return false;
    // A joined circle that starts or ends at this junction still needs it, so the junction goes
    // only when it lies elsewhere on the circle.
    const int type = V_Get_type(a);
    const bool inner = type == V_JOINED_LINE || type == V_JOINED_STRAIGHT_RUN ||
                       type == V_JOINED_ARC ||
                       (type == V_JOINED_CIRCLE && a->link.startJunction != junction &&
                        a->link.endJunction != junction);
    if (!inner)
        return false;
    V_Delete_record(junction);
    return true;
}

// A node has room for two links, so a second owner on either one would need a third reference. The
// conversion must therefore come before expandReferences.
bool turnsNodeToBlob(const V_record* node)
{
    for (const V_record* r : {node->node.firstLink, node->node.secondLink})
        if (r && V_Get_type(r) != V_CURVE && r->link.owners[1])
            return true;
    return false;
}

// Junctions and coordinates change places together, so each junction stays with its point. The
// quadtree needs no update, since the two points themselves are the same.
void swapEnds(V_record* r)
{
    int32_t sx, sy, ex, ey;
    V_Get_ends(r, &sx, &sy, &ex, &ey);
    V_record* j = r->link.startJunction;
    r->link.startJunction = r->link.endJunction;
    r->link.endJunction = j;
    V_Set_start(r, ex, ey);
    V_Set_end(r, sx, sy);
}

// The key is computed from the point, so pass the coordinates the record was filed under, before
// its end is moved. Without a current quadtree nothing happens.
void quadRemove(V_record* r, int32_t x, int32_t y)
{
    if (VrQuadtree* tree = vrCurrentQuadtree())
        vrQuadtreeRemove(r, vrQuadtreeKey(tree, x, y), tree);
}

void quadInsert(V_record* r, int32_t x, int32_t y)
{
    if (VrQuadtree* tree = vrCurrentQuadtree())
        vrQuadtreeInsert(r, vrQuadtreeKey(tree, x, y), tree);
}

} // namespace

// Works on a copy cut out of the object list, so that iteration sees this object alone. Changes
// made directly to the original meanwhile are overwritten when the scope closes.
VrObjectScope::VrObjectScope(V_record* object)
    : object_(object), work_(*object), savedDatabase_(V_Get_current_database()),
      savedObject_(V_Get_current_object())
{
    work_.prev = nullptr;
    work_.next = nullptr;
    V_Set_current_database(&work_);
    V_Set_current_object(&work_);
}

VrObjectScope::~VrObjectScope()
{
    V_Iterate_end(); // an unwinding pass may leave its cursor on the copy
    // The neighbours are taken from the live record because the copy's are null; writing those
    // back would cut the object list.
    V_record* prev = object_->prev;
    V_record* next = object_->next;
    *object_ = work_;
    object_->prev = prev;
    object_->next = next;
    V_Set_current_database(savedDatabase_);
    V_Set_current_object(savedObject_);
}

// Keeps the joined records and discards the pieces they were built from. Junctions go first, while
// pieces still exist to name their owners and joined types can still be told apart. Joined records
// turn plain last, or the marked-link deletion could take them too.
void vrResetDesegObject()
{
    V_Iterate_begin(1u << V_BLOB, 0);
    while (V_record* b = V_Iterate_next()) {
        b->typeWord &= static_cast<uint16_t>(~kLowBits);
        expandReferences(b);
        (void)dropLoopJunction(b);
    }
    V_Iterate_end();
    V_Iterate_begin(1u << V_NODE, 0);
    while (V_record* n = V_Iterate_next()) {
        n->typeWord &= static_cast<uint16_t>(~kLowBits);
        if (turnsNodeToBlob(n))
            V_Node_to_blob(n);
        expandReferences(n);
        (void)dropLoopJunction(n);
    }
    V_Iterate_end();
    V_Iterate_begin(1u << V_CROSSOVER, 0);
    while (V_record* x = V_Iterate_next()) {
        x->typeWord &= static_cast<uint16_t>(~kLowBits);
        // The junctions at the intvec's ends are only expanded here, not tested for dropping; a
        // null end is skipped.
        if (V_record* intvec = x->crossover.intvec) {
            expandReferences(intvec->link.startJunction);
            expandReferences(intvec->link.endJunction);
        }
    }
    V_Iterate_end();
    constexpr uint16_t links =
        (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC) | (1u << V_CURVE) | (1u << V_CIRCLE);
    V_Iterate_begin(links, 0);
    while (V_record* r = V_Iterate_next()) {
        // A curve keeps its polyline owner where a link does.
        const bool member = r->link.polylineOwner != nullptr;
        // A polyline member survives even when marked, and keeps its marks: low bits 0x0411 become
        // 0x0400.
        if ((r->typeWord & kMarks) && !member)
            V_Delete_record(r);
        else
            r->typeWord &= static_cast<uint16_t>(~kWorkBits);
    }
    V_Iterate_end();
    vrResetJoinedRecords();
}

void vrResetJoinedRecords()
{
    const int joined[][2] = {{V_JOINED_LINE, V_LINE},
                             {V_JOINED_STRAIGHT_RUN, V_FLAT_ARC},
                             {V_JOINED_ARC, V_ARC},
                             {V_JOINED_CIRCLE, V_CIRCLE}};
    for (const auto& [from, to] : joined) {
        V_Iterate_begin(static_cast<uint16_t>(1u << from), 0);
        while (V_record* r = V_Iterate_next()) {
            r->work = 0; // visit stamps of earlier reads mean nothing to the plain record
            r->typeWord &= static_cast<uint16_t>(~kWorkBits);
            if (!r->link.polylineOwner)
                r->typeWord &= static_cast<uint16_t>(~kMarks);
        }
        V_Iterate_end();
        // The lists move only once the walk over the joined type has ended; a straight run comes
        // back as a flat arc.
        V_Move_type_lists(from, to);
    }
}

void vrResetDesegPerObject(VrDatabaseHandle* handle)
{
    V_record* const savedDatabase = V_Get_current_database();
    V_Set_current_database(handle->objects);
    V_Iterate_begin(0x0520, 0);
    // One hit in the whole database is enough; without one, no object is copied or reset.
    const bool any = V_Iterate_next() != nullptr;
    V_Iterate_end();
    V_Set_current_database(savedDatabase);
    if (!any)
        return;
    // The scope closes before the loop steps on, and its destructor has put the object's own next
    // pointer back by then.
    for (V_record* object = handle->objects; object; object = object->next) {
        VrObjectScope scope(object);
        vrResetDesegObject();
    }
}

// Extends `kept` over `absorbed` across their shared `junction`, as a line (kind 1) or an arc
// (kind 3). For arcs `swapped` is read and written: it flips with each reversal of the kept ends,
// so a caller passing 0 gets 1 when the record now runs the other way.
int Combine_recs(V_record* kept, V_record* absorbed, V_record* junction, int kind, int* swapped)
{
    if (kind != 1 && kind != 3)
        Err_Rtn("Combine_recs()", VR_COMBINE_ERROR);
    // Owners that end at the junction are dropped and the rest close up, since readers stop at the
    // first null slot. With no owner left the marks go too, or a reset would delete the record.
    V_record** owners = kept->link.owners;
    int n = 0;
    for (int i = 0; i < V_MAX_OWNERS; ++i) {
        V_record* o = owners[i];
        if (o && o->link.startJunction != junction && o->link.endJunction != junction)
            owners[n++] = o;
    }
    for (int i = n; i < V_MAX_OWNERS; ++i)
        owners[i] = nullptr;
    if (n == 0)
        kept->typeWord &= static_cast<uint16_t>(~kMarks);

    if (kind == 3) {
        if (V_Get_type(kept) != V_ARC) {
            if (*swapped == 0) {
                swapEnds(kept);
                *swapped = 1;
            }
            V_Change_type(kept, V_ARC);
        }
        // Skipped if the block above has just reversed the ends, as the flag is then 1; the ends
        // turn at most once before the fit.
        if (*swapped == 0) {
            swapEnds(kept);
            *swapped = 1;
        }
    } else if (V_Get_type(kept) != V_LINE) {
        V_Change_type(kept, V_LINE);
    }

    // Adding the sums lets the fit cover both pieces without going back to their pixels.
    V_Add_regres(kept->link.regres, absorbed->link.regres, kept->link.regres);
    V_fit_result fit{};
    if (kind == 1) {
        (void)V_Line_fit_regres(kept->link.regres, 0, &fit); // no residual asked
        kept->link.centreX = fit.centreX;
        kept->link.centreY = fit.centreY;
        kept->link.dirX = fit.dirX;
        kept->link.dirY = fit.dirY;
    } else if (V_Circle_fit_regres(kept->link.regres, 0, &fit) != VR_FIT_FAILED) {
        kept->link.centreX = fit.centreX;
        kept->link.centreY = fit.centreY;
        kept->link.radius = fit.radius;
    }
    // Two straight pieces of a bent chain fit no circle of their own: the
    // kept record stays on its circle rather than take radius 0 about the
    // origin.

    int32_t ksx, ksy, kex, key;
    V_Get_ends(kept, &ksx, &ksy, &kex, &key);
    int32_t asx, asy, aex, aey;
    V_Get_ends(absorbed, &asx, &asy, &aex, &aey);
    // Tested after any reversal above, so it refers to the current ends. If kept is (0,0)-(10,0)
    // and absorbed (10,0)-(18,1), joined at (10,0), then b is (10,0) and kept's end moves to
    // (18,1).
    const bool atKeptStart = kept->link.startJunction == junction;
    const VrPoint b = atKeptStart ? VrPoint{ksx, ksy} : VrPoint{kex, key};
    const bool absorbedStartAtJ = absorbed->link.startJunction == junction;
    V_record* far = absorbedStartAtJ ? absorbed->link.endJunction : absorbed->link.startJunction;
    const VrPoint farPoint = absorbedStartAtJ ? VrPoint{aex, aey} : VrPoint{asx, asy};
    // Only the joined end is refiled: out under the old point before the change, in under the new
    // one after it.
    quadRemove(kept, b.x, b.y);
    if (atKeptStart) {
        kept->link.startJunction = far;
        V_Set_start(kept, farPoint.x, farPoint.y);
    } else {
        kept->link.endJunction = far;
        V_Set_end(kept, farPoint.x, farPoint.y);
    }
    quadInsert(kept, farPoint.x, farPoint.y);
    if (far)
        V_Replace_topo_references(far, absorbed, kept, 1);
    if (junction)
        V_Replace_topo_references(junction, absorbed, kept, 1);

    // Both values set 0x0010, which vrRemoveCombinedRecords looks for, and 0x0400, one of kMarks.
    // The first owner slot becomes the forwarding pointer to the record that took this one in.
    absorbed->typeWord |= kind == 1 ? 0x0411 : 0x0414;
    absorbed->link.owners[0] = kept;
    for (int i = 1; i < V_MAX_OWNERS; ++i)
        absorbed->link.owners[i] = nullptr;

    if (kind == 3) {
        const VrPoint c{kept->link.centreX, kept->link.centreY};
        const int32_t r = kept->link.radius;
        V_Get_ends(kept, &ksx, &ksy, &kex, &key);
        VrPoint s{ksx, ksy}, e{kex, key}, m = b;
        (void)vrNearestCirclePoint(s, c, r, &s); // range code not needed
        (void)vrNearestCirclePoint(e, c, r, &e);
        (void)vrNearestCirclePoint(b, c, r, &m);
        // The sign tells on which side of the chord the old joint lies, and so which way the arc
        // runs. With s (10,0), e (-10,0) and m (0,10) it is 200 and the ends are reversed; with m
        // (0,-10) it is -200 and they stay. The 64-bit factors keep the products from overflowing.
        const int64_t side = (static_cast<int64_t>(s.x) - e.x) * (static_cast<int64_t>(m.y) - s.y) +
                             (static_cast<int64_t>(e.y) - s.y) * (static_cast<int64_t>(m.x) - s.x);
        if (side > 0) {
            swapEnds(kept);
            *swapped = 0;
        }
    }
    quadRemove(absorbed, asx, asy);
    quadRemove(absorbed, aex, aey);
    return 1;
}

// Blob references are redirected before the deletion, which would otherwise leave them pointing at
// deleted records. `mask` limits the types deleted, not the redirection.
void vrRemoveCombinedRecords(uint16_t mask)
{
    const auto absorber = [](V_record* r) {
        // A record may be absorbed by one that was itself absorbed later: from A into B into C,
        // this returns C. The guard ends the walk after 1000 steps should the owners form a loop.
        for (int guard = 0; r && (r->typeWord & 0x0010) && guard < 1000; ++guard)
            r = r->link.owners[0];
        return r;
    };
    V_Iterate_begin(1u << V_BLOB, 0);
    while (V_record* b = V_Iterate_next()) {
        for (int i = 0; i < b->blob.linkCount; ++i) {
            V_record* r = V_Get_topo_ref(b, i);
            if (r && V_Type_in_mask(r, 0x45FE) && V_Get_type(r) != V_CURVE &&
                (r->typeWord & 0x0010))
                V_Replace_topo_references(b, r, absorber(r), 1);
        }
    }
    V_Iterate_end();
    V_Iterate_begin(mask, 0);
    while (V_record* r = V_Iterate_next())
        if (r->typeWord & 0x0010)
            V_Delete_record(r);
    V_Iterate_end();
}
