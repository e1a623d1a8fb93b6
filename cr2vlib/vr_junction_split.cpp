// Junction replacement and link splitting: the placement decisions become
// records. New junctions (at crossings, at landing points, for detached
// ends) gather on the new-junction chain and replace the junction being
// processed; links that are landed on or crossed collect split markers.
// When every junction is done, each marked link is cut into pieces in the
// order of its markers along the link, the pieces take its place at its
// junctions, in its polyline and at its curve, and degenerate pieces go.
//
// A split marker is a record of the parent's piece type lying at its split
// point. The parent's `owner` holds the chain of markers (through prev and
// next, in no list); the first marker stands at the parent's start with
// both junction pointers naming the parent itself. After re-ordering each
// marker is a piece running to the next one's split point. A link carries
// a handful of markers, so they are sorted in place by insertion (stable:
// markers at one point keep the order they came in).
//
// A piece of no length makes its two junctions one, and every record
// naming the junction that goes must name the one kept. Finding them by a
// walk of the whole database for each merge is quadratic where a dithered
// area gives thousands of merges among thousands of objects; while the
// split lines are finished the records the walk reaches are therefore
// indexed by the junctions they name, built by that walk on the first
// merge and kept as merges, frees and relinking change it.
#include "cr2vlib/vr_junction.h"

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_error.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

VrJunctionWork& work()
{
    return vrJunctionWork();
}

int pieceTypeOf(const V_record* r)
{
    const int type = V_Get_type(r);
    if (type == V_LINE)
        return 1;
    if (type == V_ARC || type == V_CIRCLE)
        return 3;
    return 2;
}

int splitTypeOf(const V_record* r)
{
    switch (V_Get_type(r)) {
    case V_ARC: return V_JOINED_ARC;
    case V_FLAT_ARC: return V_JOINED_STRAIGHT_RUN;
    case V_LINE: return V_JOINED_LINE;
    default: return V_JOINED_CIRCLE;
    }
}

bool isCurve(const V_record* r)
{
    return r && V_Get_type(r) == V_CURVE;
}

// The parent's record at `point`, both junction pointers at `junction`.
V_record* makeMarker(V_record* parent, VrPoint point, V_record* junction)
{
    V_record* m = vrNewRecord(vrPieceType(parent));
    m->typeWord |= V_EXTENDED;
    m->ext.startX = m->ext.endX = point.x;
    m->ext.startY = m->ext.endY = point.y;
    m->ext.startJunction = m->ext.endJunction = junction;
    m->ext.centreX = parent->ext.centreX;
    m->ext.centreY = parent->ext.centreY;
    m->ext.radius = parent->ext.radius;
    return m;
}

// In `junction` the first reference to `old` becomes `replacement`; a
// junction that does not hold `old` is a broken database.
void takePlace(V_record* junction, V_record* old, V_record* replacement)
{
    const int n = V_Topo_ref_count(junction);
    for (int i = 0; i < n; ++i) {
        if (V_Get_topo_ref(junction, i) == old) {
            V_Set_topo_ref(junction, i, replacement);
            return;
        }
    }
    vrSetCheckErrorSlot(1, junction);
    Err_Rtn("counter overflow in re_order_split_line", VR_J_SPLIT_ERROR);
}

int64_t pieceKey(const V_record* parent, const V_record* piece)
{
    if (vrPieceType(const_cast<V_record*>(parent)) == 3) {
        const VrPoint centre{parent->ext.centreX, parent->ext.centreY};
        const int64_t reference = vrBinaryAngle(centre, vrStartOf(parent));
        int64_t key = reference - vrBinaryAngle(centre, vrStartOf(piece));
        if (key < 0)
            key += 0x7FFFFFFF;
        return key;
    }
    if (std::abs(parent->ext.dirX) > std::abs(parent->ext.dirY))
        return std::llabs(static_cast<int64_t>(piece->ext.startX) - parent->ext.startX);
    return std::llabs(static_cast<int64_t>(piece->ext.startY) - parent->ext.startY);
}

// Ascending by key, ties keeping their order.
V_record* sortChain(V_record* parent, V_record* head)
{
    V_record* sorted = nullptr;
    while (head) {
        V_record* r = head;
        head = head->next;
        const int64_t key = pieceKey(parent, r);
        V_record** at = &sorted;
        V_record* before = nullptr;
        while (*at && pieceKey(parent, *at) <= key) {
            before = *at;
            at = &(*at)->next;
        }
        r->next = *at;
        r->prev = before;
        if (*at)
            (*at)->prev = r;
        *at = r;
    }
    return sorted;
}

V_record* lastOf(V_record* head)
{
    while (head && head->next)
        head = head->next;
    return head;
}

void moveToHead(V_record** head, V_record* r)
{
    if (*head == r)
        return;
    r->prev->next = r->next;
    if (r->next)
        r->next->prev = r->prev;
    r->prev = nullptr;
    r->next = *head;
    (*head)->prev = r;
    *head = r;
}

void unlinkFromChain(V_record** head, V_record* r)
{
    if (r->prev)
        r->prev->next = r->next;
    else
        *head = r->next;
    if (r->next)
        r->next->prev = r->prev;
    r->prev = r->next = nullptr;
}

constexpr uint16_t bit(int type)
{
    return static_cast<uint16_t>(1u << type);
}

// Runs `work` with the current object set to the iteration's object.
template <typename Work>
void inIterationObject(Work&& work)
{
    V_record* saved = V_Get_current_object();
    if (V_record* object = V_Get_iteration_object())
        V_Set_current_object(object);
    work();
    V_Set_current_object(saved);
}

// A curve keeps no ring link or polyline owner of its own in this layout:
// the polyline that holds it is found by walking the rings.
V_listlink* curveRingLink(const V_record* curve, V_record** polyline)
{
    for (V_record* object = V_Get_current_database(); object; object = object->next) {
        for (V_record* p = object->object.lists[V_POLYLINE]; p; p = p->next) {
            V_listlink* l = p->group.ring;
            for (int32_t i = 0; l && i < p->group.memberCount; ++i, l = l->next) {
                if (l->member == curve) {
                    if (polyline)
                        *polyline = p;
                    return l;
                }
            }
        }
    }
    return nullptr;
}

// The parent a piece names. Only marked pieces are asked: an unmarked
// link's owner slot may still name a composed record freed by placement.
V_record* pieceParent(const V_record* s)
{
    if (!(s->typeWord & V_MARK_MASK) || !s->ext.owner || isCurve(s->ext.owner))
        return nullptr;
    return s->ext.owner;
}

void setEndsAt(V_record* r, V_record* keep, VrPoint p)
{
    if (r->link.startJunction == keep)
        V_Set_start(r, p.x, p.y);
    if (r->link.endJunction == keep)
        V_Set_end(r, p.x, p.y);
}

void rewriteJunctions(V_record* r, const V_record* gone, V_record* keep)
{
    if (!r)
        return;
    if (r->link.startJunction == gone)
        r->link.startJunction = keep;
    if (r->link.endJunction == gone)
        r->link.endJunction = keep;
}

int referencesTo(const V_record* junction, const V_record* link)
{
    int k = 0;
    const int count = V_Topo_ref_count(junction);
    for (int i = 0; i < count; ++i)
        k += V_Get_topo_ref(junction, i) == link ? 1 : 0;
    return k;
}

// Some link is named exactly once by each.
bool shareAnEnd(const V_record* n, const V_record* m)
{
    const int count = V_Topo_ref_count(m);
    for (int i = 0; i < count; ++i) {
        const V_record* s = V_Get_topo_ref(m, i);
        if (s && referencesTo(m, s) == 1 && referencesTo(n, s) == 1)
            return true;
    }
    return false;
}

bool holdsNoLinkTwice(const V_record* m)
{
    const int count = V_Topo_ref_count(m);
    for (int i = 0; i < count; ++i)
        if (referencesTo(m, V_Get_topo_ref(m, i)) > 1)
            return false;
    return true;
}

// Two new junctions at one point that each name a link once both claim that
// link's one end, which only one of them can get: the other would go on
// naming a link that does not end there. The later one is folded into the
// earlier; one holding a link twice carries that link's split marker and
// stays.
void foldCoincidentJunctions()
{
    for (V_record* n = work().newJunctions; n; n = n->next) {
        for (V_record* m = n->next; m;) {
            V_record* const next = m->next;
            if (vrJunctionCentre(m) == vrJunctionCentre(n) && holdsNoLinkTwice(m) &&
                shareAnEnd(n, m)) {
                const int count = V_Topo_ref_count(m);
                for (int i = 0; i < count; ++i) {
                    V_record* s = V_Get_topo_ref(m, i);
                    if (s && referencesTo(n, s) == 0)
                        (void)V_Add_topo_ref(n, s); // always 1
                }
                m->prev->next = next;
                if (next)
                    next->prev = m->prev;
                V_Free_record(m);
            }
            m = next;
        }
    }
}

// The new junction on the chain that stands at `point` and names `link`.
V_record* newJunctionAt(VrPoint point, const V_record* link)
{
    for (V_record* n = work().newJunctions; n; n = n->next) {
        if (!(vrJunctionCentre(n) == point))
            continue;
        for (int i = 0; i < V_Topo_ref_count(n); ++i)
            if (V_Get_topo_ref(n, i) == link)
                return n;
    }
    return nullptr;
}

// Calls `visit` on every record whose junctions a merge must rename: a
// line being split is no longer among its junctions' references (its
// pieces took its place), a line held by a polyline keeps its unlinked
// pieces, and a curve its tangents, so the walk takes every listed link
// with a curve's tangents and a split line's pieces. A record may come
// more than once.
template <typename Visit>
void forEachNamingRecord(Visit&& visit)
{
    const auto withPieces = [&](V_record* r) {
        visit(r);
        // Lines, arcs, circles and their joins split into pieces; groups
        // hold no work bytes.
        constexpr uint16_t kSplit = 0x05EE;
        if (isCurve(r) || !V_Type_in_mask(r, kSplit) || !V_Is_extended(r) || vrPieceType(r) == 0)
            return;
        for (V_record* q = r->ext.owner; q && !isCurve(q) && q != r; q = q->next)
            visit(q);
    };
    for (V_record* object = V_Get_anchor()->next; object; object = object->next)
        for (int type = 1; type < V_TYPE_LISTS; ++type) {
            if (type == V_CROSSOVER || type == V_NODE)
                continue;
            for (V_record* r = object->object.lists[type]; r; r = r->next) {
                withPieces(r);
                if (isCurve(r))
                    for (V_record* t : {r->curve.tangent1, r->curve.tangent2})
                        if (t)
                            withPieces(t);
            }
        }
}

bool names(const V_record* r, const V_record* junction)
{
    return r->link.startJunction == junction || r->link.endJunction == junction;
}

// The records forEachNamingRecord reaches, by the junctions they name.
// Only finish_split_line changes the database while it lives: it frees
// pieces and lines (forget), links pieces into the lists (add) and renames
// through merges (rename), so that the index reaches what the walk would.
class JunctionHolders {
public:
    JunctionHolders()
    {
        forEachNamingRecord([this](V_record* r) { add(r); });
    }

    void add(V_record* r)
    {
        if (!live_.insert(r).second)
            return;
        V_record* start = r->link.startJunction;
        V_record* end = r->link.endJunction;
        if (start)
            byJunction_[start].push_back(r);
        if (end && end != start)
            byJunction_[end].push_back(r);
    }

    void forget(const V_record* r)
    {
        live_.erase(r);
        byJunction_.erase(r);
    }

    // The live records indexed under `junction` that name it.
    std::vector<V_record*> naming(const V_record* junction) const
    {
        std::vector<V_record*> out;
        if (const auto found = byJunction_.find(junction); found != byJunction_.end())
            for (V_record* r : found->second)
                if (live_.count(r) && names(r, junction))
                    out.push_back(r);
        return out;
    }

    void rename(const V_record* gone, V_record* keep)
    {
        const auto found = byJunction_.find(gone);
        if (found == byJunction_.end())
            return;
        std::vector<V_record*> moved = std::move(found->second);
        byJunction_.erase(found);
        size_t n = 0;
        for (V_record* r : moved)
            if (live_.count(r) && names(r, gone)) {
                rewriteJunctions(r, gone, keep);
                moved[n++] = r;
            }
        moved.resize(n);
        // The shorter list goes into the longer: a blob of a dithered area
        // gathers thousands.
        std::vector<V_record*>& kept = byJunction_[keep];
        if (moved.size() > kept.size())
            std::swap(moved, kept);
        kept.insert(kept.end(), moved.begin(), moved.end());
    }

private:
    std::unordered_set<const V_record*> live_;
    std::unordered_map<const V_record*, std::vector<V_record*>> byJunction_;
};

// While split_lines_at_junctions finishes the split lines; built on its
// first merge.
struct HoldersScope {
    bool open = false;
    std::unique_ptr<JunctionHolders> holders;
};
HoldersScope gHolders;
VrHolderSearch gHolderSearch = VrHolderSearch::Indexed;
VrHolderCheck gHolderCheck;

// Each record once, in address order.
std::vector<V_record*> sortedUnique(std::vector<V_record*> records)
{
    std::sort(records.begin(), records.end(), std::less<>());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    return records;
}

// Opens the index's time for the scope, and closes it on every way out.
struct FinishingScope {
    FinishingScope() { gHolders.open = true; }
    ~FinishingScope()
    {
        gHolders.open = false;
        gHolders.holders.reset();
    }
    FinishingScope(const FinishingScope&) = delete;
    FinishingScope& operator=(const FinishingScope&) = delete;
};

JunctionHolders* holders()
{
    if (!gHolders.open || gHolderSearch == VrHolderSearch::Walked)
        return nullptr;
    if (!gHolders.holders)
        gHolders.holders = std::make_unique<JunctionHolders>();
    return gHolders.holders.get();
}

void forgetHolder(const V_record* r)
{
    if (gHolders.holders)
        gHolders.holders->forget(r);
}

} // namespace

// --- New junctions ------------------------------------------------------------

V_record* new_junction(VrPoint point, int references)
{
    V_record* n = vrNewRecord(V_BLOB);
    n->typeWord |= VR_J_NEW_JUNCTION | V_EXTENDED;
    n->blob.centreX = point.x;
    n->blob.centreY = point.y;
    if (references > V_BLOB_REFS)
        V_Expand_blob_record(n);
    if (references > V_BLOB_REFS && !n->blob.continuation)
        throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
    n->blob.linkCount = references;
    VrJunctionWork& w = work();
    n->next = w.newJunctions;
    if (w.newJunctions)
        w.newJunctions->prev = n;
    w.newJunctions = n;
    return n;
}

V_record* detach_link_end(V_record* junction, V_record* a)
{
    V_record* n = new_junction(vrEndAt(a, junction), 1);
    V_Set_topo_ref(n, 0, a);
    n->width = a->width;
    return n;
}

V_record* junction_of_two(VrPoint point, V_record* a, V_record* b)
{
    V_record* n = new_junction(point, 2);
    V_Set_topo_ref(n, 0, a);
    V_Set_topo_ref(n, 1, b);
    return n;
}

void add_split_marker(V_record* target, V_record* junction)
{
    if (V_Get_type(target) == V_CIRCLE && vrPieceType(target) == 0 && vrSeamSet(target) == 0) {
        // A circle crossed once is not cut: its seam moves to the crossing.
        const VrPoint c = vrJunctionCentre(junction);
        V_Set_start(target, c.x, c.y);
        V_Set_end(target, c.x, c.y);
        target->ext.startJunction = junction;
        target->ext.endJunction = junction;
        vrSeamSet(target) = 1;
        return;
    }
    if (vrPieceType(target) == 0) {
        target->ext.owner = nullptr;
        vrClearWorkBytes(target);
        vrPieceType(target) = static_cast<uint8_t>(pieceTypeOf(target));
        target->ext.owner = makeMarker(target, vrStartOf(target), target);
    }
    V_record* m = makeMarker(target, vrJunctionCentre(junction), junction);
    m->next = target->ext.owner;
    target->ext.owner->prev = m;
    target->ext.owner = m;
}

void pass_through_junction(V_record* a)
{
    for (V_record* n = work().newJunctions; n; n = n->next) {
        const int count = V_Topo_ref_count(n);
        int first = -1;
        bool later = false;
        for (int i = 0; i < count; ++i) {
            if (V_Get_topo_ref(n, i) != a)
                continue;
            if (first < 0)
                first = i;
            else
                later = true;
        }
        if (first < 0 || later)
            continue;
        (void)V_Add_topo_ref(n, a); // always 1
        add_split_marker(a, n);
        return;
    }
}

void make_landing_junctions(V_record* junction)
{
    VrJunctionWork& w = work();
    for (int i = 0; i < w.landingCount; ++i) {
        const VrLanding e = w.landings[i];
        if (!e.target)
            continue;
        // A landing on the very point where one of the target's own ends
        // at this junction already lies meets that end: cutting the target
        // there would leave a piece of no length that its one reference at
        // the new junction cannot carry. A target with both ends here is
        // asked about each; such a target has had each end detached to a
        // new junction already, and the link joins the one at the point
        // rather than leaving it to name an end that goes elsewhere.
        if (V_Get_type(e.target) != V_CIRCLE &&
            ((e.target->ext.startJunction == junction && vrStartOf(e.target) == e.point) ||
             (e.target->ext.endJunction == junction && vrEndOf(e.target) == e.point))) {
            if (V_record* at = newJunctionAt(e.point, e.target)) {
                (void)V_Add_topo_ref(at, e.link); // always 1
                continue;
            }
            V_record* n = new_junction(e.point, 2);
            V_Set_topo_ref(n, 0, e.target);
            V_Set_topo_ref(n, 1, e.link);
            continue;
        }
        V_record* n = new_junction(e.point, 3);
        V_Set_topo_ref(n, 0, e.target);
        V_Set_topo_ref(n, 1, e.target);
        V_Set_topo_ref(n, 2, e.link);
        add_split_marker(e.target, n);
        e.target->typeWord |= VR_J_FIXED;
    }
    replace_junction(junction);
}

void replace_junction(V_record* junction)
{
    VrJunctionWork& w = work();
    foldCoincidentJunctions();
    V_record* chain = w.newJunctions;
    if (!chain) {
        if (V_Get_type(junction) == V_NODE || !junction->blob.fillList) {
            V_Delete_record(junction);
        } else {
            for (int i = 0; i < w.otherCount; ++i)
                V_Remove_topo_references(junction, w.others[i]);
        }
        return;
    }
    if (V_Get_type(junction) == V_BLOB) {
        chain->blob.fillList = junction->blob.fillList;
        junction->blob.fillList = nullptr;
    }
    // A new junction also names the links that only pass through it (split
    // targets); a link's end goes first to the junction standing at that
    // end, and only what is left to the first junction that names it.
    for (const bool byPoint : {true, false}) {
        for (V_record* n = chain; n; n = n->next) {
            const int count = V_Topo_ref_count(n);
            const VrPoint centre = vrJunctionCentre(n);
            for (int i = 0; i < count; ++i) {
                V_record* s = V_Get_topo_ref(n, i);
                if (!s)
                    continue;
                bool repeated = false;
                for (int k = 0; k < i && !repeated; ++k)
                    repeated = V_Get_topo_ref(n, k) == s;
                if (repeated)
                    continue;
                bool atStart = s->link.startJunction == junction;
                bool atEnd = s->link.endJunction == junction;
                if (byPoint) {
                    atStart = atStart && vrStartOf(s) == centre;
                    atEnd = atEnd && vrEndOf(s) == centre;
                }
                bool endBecameN = false;
                if (atStart && !atEnd) {
                    s->link.startJunction = n;
                } else if (atEnd && !atStart) {
                    s->link.endJunction = n;
                    endBecameN = true;
                } else if (atStart && atEnd) {
                    if (vrStartOf(s) == centre) {
                        s->link.startJunction = n;
                    } else {
                        s->link.endJunction = n;
                        endBecameN = true;
                    }
                }
                if (endBecameN && isCurve(s->link.startJunction)) {
                    V_record* curve = s->link.startJunction;
                    if (curve->curve.tangent1 == s)
                        curve->curve.startJunction = n;
                    else
                        curve->curve.endJunction = n;
                }
            }
        }
    }
    for (V_record* n = chain; n; n = n->next) {
        n->width = 10;
    }
    for (V_record* n = chain; n; n = n->next) {
        const int count = V_Topo_ref_count(n);
        for (int i = 0; i < count; ++i) {
            const V_record* s = V_Get_topo_ref(n, i);
            if (s && (s->link.startJunction == junction || s->link.endJunction == junction)) {
                vrSetCheckErrorSlot(2, junction);
                Err_Rtn("juncproc in replace_junction", VR_J_SPLIT_ERROR);
            }
        }
    }
    inIterationObject([&] { V_Link_chain(chain, lastOf(chain)); });
    w.newJunctions = nullptr;
    V_Delete_record(junction);
}

// --- Splitting ----------------------------------------------------------------

namespace {

// Whether the record stands in a list of some object of the database.
bool listed(const V_record* r)
{
    if (r->prev)
        return true;
    for (const V_record* o = V_Get_anchor()->next; o; o = o->next)
        if (o->object.lists[V_Get_type(r)] == r)
            return true;
    return false;
}

} // namespace

void split_lines_at_junctions()
{
    V_record* saved = V_Get_current_object();
    V_Set_current_object(V_Get_current_database());
    vrForEachRecord(bit(V_CROSSOVER), [](V_record* x) {
        V_record* intvec = x->crossover.intvec;
        V_record* nodes[2] = {intvec->ext.startJunction, intvec->ext.endJunction};
        // A crossing's node that the junction passes made a blob is in the
        // blob list already: linked again it stood there twice and was
        // freed twice.
        for (V_record* r : {intvec, nodes[0], nodes[1]})
            if (!listed(r))
                V_Link_record(r);
        V_record* links[2] = {x->crossover.link1, x->crossover.link2};
        for (int k = 0; k < 2; ++k) {
            if (!isCurve(links[k]->ext.startJunction))
                continue;
            V_record* node = nodes[k];
            const int slot = V_Get_topo_ref(node, 0) != intvec ? 0 : 1;
            if (V_Get_topo_ref(node, slot) != intvec)
                V_Set_topo_ref(node, slot, links[k]);
        }
        V_Delete_record(x);
    });
    V_Set_current_object(saved);

    vrForEachRecord(bit(V_CIRCLE), [](V_record* c) {
        c->ext.workBytes[0] = 0;
        c->ext.workBytes[1] = 0;
    });
    vrForEachRecord(bit(V_LINE) | bit(V_FLAT_ARC) | bit(V_ARC) | bit(V_CIRCLE), [](V_record* r) {
        if (vrPieceType(r) != 0)
            re_order_split_line(r);
    });
    vrForEachRecord(bit(V_CURVE), [](V_record* c) {
        for (V_record* t : {c->curve.tangent1, c->curve.tangent2}) {
            if (!t)
                continue;
            if (vrPieceType(t) != 0)
                re_order_split_line(t);
            else
                attach_curve_end(c, t);
        }
    });
    {
        const FinishingScope finishing;
        vrForEachRecord(bit(V_JOINED_LINE) | bit(V_JOINED_STRAIGHT_RUN) | bit(V_JOINED_ARC) |
                            bit(V_JOINED_CIRCLE),
                        [](V_record* r) {
                            if (vrPieceType(r) != 0)
                                finish_split_line(r);
                        });
        vrForEachRecord(bit(V_POLYLINE), [](V_record* p) {
            // Finishing replaces ring members, so the ring is walked from a
            // snapshot of its members.
            const int32_t count = p->group.memberCount;
            V_listlink* l = p->group.ring;
            for (int32_t i = 0; l && i < count; ++i) {
                V_listlink* next = l->next;
                V_record* m = l->member;
                if (m && !isCurve(m) && vrPieceType(m) != 0)
                    finish_split_line(m);
                l = next;
            }
        });
        vrForEachRecord(bit(V_CURVE), [](V_record* c) {
            for (V_record* t : {c->curve.tangent1, c->curve.tangent2})
                if (t && vrPieceType(t) != 0)
                    finish_split_line(t);
        });
    }
    vrForEachRecord(bit(V_POLYLINE), [](V_record* p) {
        if (!p->group.ring)
            return;
        // The ring names the first member; the last is the one before it.
        V_record* first = V_Get_member(p, 0, 1);
        const V_listlink* firstLink = p->group.ring;
        const bool forward = (firstLink->flags & 1) != 0;
        const VrPoint s = forward ? vrStartOf(first) : vrEndOf(first);
        p->group.startJunction = forward ? first->link.startJunction : first->link.endJunction;
        V_Set_start(p, s.x, s.y);
        if (first->typeWord & (forward ? VR_J_START_PLACED : VR_J_END_PLACED))
            p->typeWord |= VR_J_START_PLACED;
        V_record* last = V_Get_member(p, 0, 0);
        const bool lastForward = (p->group.ring->prev->flags & 1) != 0;
        const VrPoint e = lastForward ? vrEndOf(last) : vrStartOf(last);
        p->group.endJunction = lastForward ? last->link.endJunction : last->link.startJunction;
        V_Set_end(p, e.x, e.y);
        if (last->typeWord & (lastForward ? VR_J_END_PLACED : VR_J_START_PLACED))
            p->typeWord |= VR_J_END_PLACED;
    });
}

void re_order_split_line(V_record* parent)
{
    if (!parent->ext.startJunction && !parent->ext.endJunction)
        return;
    V_record* head = sortChain(parent, parent->ext.owner);
    V_record* first = head;
    while (first && first->ext.startJunction != parent)
        first = first->next;
    if (first) {
        moveToHead(&head, first);
        first->ext.startX = parent->ext.startX;
        first->ext.startY = parent->ext.startY;
        first->ext.startJunction = parent->ext.startJunction;
    }
    V_record* curve = isCurve(parent->ext.startJunction) ? parent->ext.startJunction : nullptr;
    // A line running from a junction back to it may be held there once (a
    // knot of a dithered area leaves such loops of no length): its first
    // piece takes that place and its last piece's end then points back to
    // the junction as the line did, unheld.
    const bool heldOnce = parent->ext.startJunction &&
                          parent->ext.startJunction == parent->ext.endJunction &&
                          referencesTo(parent->ext.startJunction, parent) == 1;
    const bool held = parent->ext.polylineOwner != nullptr;
    const bool free = V_Get_type(parent) == V_LINESTYLE || !held;
    const bool unmarked = curve && !curveRingLink(curve, nullptr) && free;
    for (V_record* r = head; r; r = r->next) {
        r->width = parent->width;
        r->typeWord |= VR_J_START_PLACED | VR_J_END_PLACED;
        if (!unmarked) {
            r->typeWord = static_cast<uint16_t>((r->typeWord & ~V_MARK_MASK) | 0x0400);
            if (free && !curve)
                r->ext.owner = parent;
        }
        if (!(curve && r == head))
            takePlace(r->ext.startJunction, parent, r);
        V_record* next = r->next;
        if (next) {
            r->ext.endX = next->ext.startX;
            r->ext.endY = next->ext.startY;
            r->ext.endJunction = next->ext.startJunction;
        } else {
            r->ext.endX = parent->ext.endX;
            r->ext.endY = parent->ext.endY;
            r->ext.endJunction = parent->ext.endJunction;
            if (heldOnce)
                continue;
        }
        takePlace(r->ext.endJunction, parent, r);
    }
    V_record* last = lastOf(head);
    if (curve && head) {
        V_record* f = head;
        const bool isFirst = curve->curve.tangent1 == parent;
        if (isFirst) {
            curve->curve.startJunction = f->ext.endJunction;
            curve->curve.extended.startX = f->ext.endX;
            curve->curve.extended.startY = f->ext.endY;
            curve->typeWord |= VR_J_START_PLACED;
        } else {
            curve->curve.endJunction = f->ext.endJunction;
            curve->curve.extended.endX = f->ext.endX;
            curve->curve.extended.endY = f->ext.endY;
            curve->typeWord |= VR_J_END_PLACED;
        }
        parent->ext.endJunction = f->ext.endJunction;
        parent->ext.endX = f->ext.endX;
        parent->ext.endY = f->ext.endY;
        takePlace(f->ext.endJunction, f, curve);
        head = f->next;
        if (head)
            head->prev = nullptr;
        if (last == f)
            last = nullptr;
        V_Free_record(f);
        if (last && !(parent->typeWord & VR_J_END_PLACED))
            last->typeWord &= static_cast<uint16_t>(~VR_J_END_PLACED);
        parent->ext.owner = head;
        return;
    }
    if (free)
        vrChangeTypeInIteration(parent, splitTypeOf(parent));
    if (last && !(parent->typeWord & VR_J_END_PLACED))
        last->typeWord &= static_cast<uint16_t>(~VR_J_END_PLACED);
    if (head && !(parent->typeWord & VR_J_START_PLACED))
        head->typeWord &= static_cast<uint16_t>(~VR_J_START_PLACED);
    parent->ext.owner = head;
}

// Every record of the database that names `gone` names `keep` instead;
// none may keep naming a junction that is freed.
void renameJunctionEverywhere(const V_record* gone, V_record* keep)
{
    if (JunctionHolders* index = holders()) {
        if (gHolderSearch == VrHolderSearch::Checked) {
            std::vector<V_record*> walked;
            forEachNamingRecord([&](V_record* r) {
                if (names(r, gone))
                    walked.push_back(r);
            });
            ++gHolderCheck.merges;
            if (sortedUnique(std::move(walked)) != sortedUnique(index->naming(gone)))
                ++gHolderCheck.mismatches;
        }
        index->rename(gone, keep);
        return;
    }
    forEachNamingRecord([&](V_record* r) { rewriteJunctions(r, gone, keep); });
}

void vrSetJunctionHolderSearch(VrHolderSearch search)
{
    gHolderSearch = search;
    gHolderCheck = {};
}

VrHolderCheck vrJunctionHolderCheck()
{
    return gHolderCheck;
}

void merge_junctions_at_mean(V_record* keep, V_record* gone)
{
    if (V_Get_type(keep) == V_NODE)
        V_Node_to_blob(keep);
    if (V_Get_type(gone) == V_NODE)
        V_Node_to_blob(gone);
    keep->blob.chainCount = static_cast<int16_t>(keep->blob.chainCount + gone->blob.chainCount);
    for (int i = 0; i < gone->blob.linkCount; ++i)
        (void)V_Add_topo_ref(keep, V_Get_topo_ref(gone, i)); // always 1
    if (V_fill* fills = gone->blob.fillList) {
        gone->blob.fillList = nullptr;
        V_fill** tail = &keep->blob.fillList;
        while (*tail)
            tail = &(*tail)->next;
        *tail = fills;
    }
    renameJunctionEverywhere(gone, keep);
    forgetHolder(gone);
    V_Delete_record(gone);

    const int n = keep->blob.linkCount;
    int64_t sumX = 0, sumY = 0, count = 0;
    const auto add = [&](VrPoint p) {
        sumX += p.x;
        sumY += p.y;
        ++count;
    };
    for (int i = 0; i < n; ++i) {
        V_record* s = V_Get_topo_ref(keep, i);
        if (!s || V_Get_type(s) == V_CROSSOVER)
            continue;
        if (isCurve(s)) {
            if (s->curve.startJunction == gone) {
                s->curve.startJunction = keep;
                if (s->curve.tangent1)
                    s->curve.tangent1->ext.endJunction = keep;
            }
            if (s->curve.endJunction == gone) {
                s->curve.endJunction = keep;
                if (s->curve.tangent2)
                    s->curve.tangent2->ext.endJunction = keep;
            }
        } else {
            rewriteJunctions(s, gone, keep);
            if (V_record* parent = pieceParent(s))
                rewriteJunctions(parent, gone, keep);
            rewriteJunctions(s->ext.polylineOwner, gone, keep);
        }
        if (s->link.startJunction == keep)
            add(vrStartOf(s));
        if (s->link.endJunction == keep)
            add(vrEndOf(s));
    }
    if (count == 0)
        return;
    const VrPoint centre{static_cast<int32_t>(sumX / count), static_cast<int32_t>(sumY / count)};
    keep->blob.centreX = centre.x;
    keep->blob.centreY = centre.y;
    for (int i = 0; i < n; ++i) {
        V_record* s = V_Get_topo_ref(keep, i);
        if (!s || V_Get_type(s) == V_CROSSOVER)
            continue;
        setEndsAt(s, keep, centre);
        if (isCurve(s)) {
            for (V_record* t : {s->curve.tangent1, s->curve.tangent2})
                if (t && t->ext.endJunction == keep)
                    V_Set_end(t, centre.x, centre.y);
            continue;
        }
        if (V_record* parent = pieceParent(s))
            setEndsAt(parent, keep, centre);
        if (s->ext.polylineOwner)
            setEndsAt(s->ext.polylineOwner, keep, centre);
    }
}

void finish_split_line(V_record* parent)
{
    V_record* saved = V_Get_current_object();
    if (V_record* object = V_Get_iteration_object())
        V_Set_current_object(object);
    V_record* head = parent->ext.owner;
    for (V_record* r = head; r;) {
        V_record* next = r->next;
        if (vrStartOf(r) == vrEndOf(r)) {
            V_record* start = r->ext.startJunction;
            if (start != r->ext.endJunction)
                merge_junctions_at_mean(start, r->ext.endJunction);
            if (V_Get_type(start) == V_NODE)
                V_Node_to_blob(start);
            V_Remove_topo_references(start, r);
            unlinkFromChain(&head, r);
            parent->ext.owner = head; // a later merge walks the pieces left
            forgetHolder(r);
            V_Free_record(r);
        }
        r = next;
    }
    parent->ext.owner = head;
    bool deleted = false;
    if (head) {
        deleted = replace_line_in_polyline(parent) == nullptr;
        V_record* last = lastOf(head);
        V_Link_chain(head, last);
        if (gHolders.holders)
            for (V_record* r = head;; r = r->next) {
                gHolders.holders->add(r);
                if (r == last)
                    break;
            }
        if (V_Get_type(head) == V_ARC) {
            for (V_record* r = head; r;) {
                V_record* next = r->next;
                if (std::llabs(static_cast<int64_t>(r->ext.startX) - r->ext.endX) <= 3072 &&
                    std::llabs(static_cast<int64_t>(r->ext.startY) - r->ext.endY) <= 3072)
                    demote_arc_to_line(r);
                r = next;
            }
        }
    }
    V_Set_current_object(saved);
    if (!deleted) {
        parent->ext.owner = nullptr;
        vrClearWorkBytes(parent);
    }
}

V_record* replace_line_in_polyline(V_record* parent)
{
    V_record* head = parent->ext.owner;
    V_record* curve = isCurve(parent->ext.startJunction) ? parent->ext.startJunction : nullptr;
    V_record* polyline = nullptr;
    V_listlink* at = nullptr; // the ring link the pieces go next to
    int flag;
    bool before;
    if (curve) {
        at = curveRingLink(curve, &polyline);
        if (!at)
            return parent;
        const bool first = curve->curve.tangent1 == parent;
        if (at->flags & 1) {
            before = first;
            flag = first ? 0 : 1;
        } else {
            before = !first;
            flag = first ? 1 : 0;
        }
    } else {
        polyline = parent->ext.polylineOwner;
        if (V_Get_type(parent) == V_LINESTYLE || !polyline)
            return parent;
        at = parent->ext.listLink;
        flag = at->flags & 1;
        before = false;
    }
    // The pieces' links in ring order: chain order with orientation 1, the
    // last piece first with orientation 0.
    V_listlink* seqFirst = nullptr;
    V_listlink* seqLast = nullptr;
    int added = 0;
    for (V_record* r = head; r; r = r->next) {
        V_listlink* l = V_Create_listlink();
        if (!l)
            throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
        l->flags = flag;
        l->member = r;
        r->ext.listLink = l;
        r->ext.polylineOwner = polyline;
        if (!seqFirst) {
            seqFirst = seqLast = l;
        } else if (flag) {
            seqLast->next = l;
            l->prev = seqLast;
            seqLast = l;
        } else {
            l->next = seqFirst;
            seqFirst->prev = l;
            seqFirst = l;
        }
        ++added;
    }
    if (curve) {
        // Next to the curve's link, which stays.
        V_listlink* prev = before ? at->prev : at;
        V_listlink* next = before ? at : at->next;
        prev->next = seqFirst;
        seqFirst->prev = prev;
        seqLast->next = next;
        next->prev = seqLast;
        if (!flag && polyline->group.ring == at)
            polyline->group.ring = seqFirst;
        polyline->group.memberCount += added;
        return parent;
    }
    // In place of the parent's link.
    if (at->next == at || !at->next) {
        seqLast->next = seqFirst;
        seqFirst->prev = seqLast;
    } else {
        at->prev->next = seqFirst;
        seqFirst->prev = at->prev;
        seqLast->next = at->next;
        at->next->prev = seqLast;
    }
    if (polyline->group.ring == at)
        polyline->group.ring = seqFirst;
    polyline->group.memberCount += added - 1;
    (void)OGMMHeapFree(at);
    parent->ext.listLink = nullptr;
    forgetHolder(parent);
    V_Delete_record(parent);
    // A trace line for the debug log only: normal runs print nothing.
    char trace[96];
    std::snprintf(trace, sizeof trace, "%s : del line record: %p", "replace_line_in_polyline",
                  static_cast<void*>(parent));
    LogToolboxError(__FILE__, __LINE__, VR_LOG_DEBUG, 0, trace, nullptr, 0);
    return nullptr;
}

void attach_curve_end(V_record* curve, V_record* tangent)
{
    const VrPoint end = vrEndOf(tangent);
    const bool placed = (tangent->typeWord & VR_J_END_PLACED) != 0;
    if (curve->curve.tangent1 == tangent) {
        curve->curve.startJunction = tangent->ext.endJunction;
        curve->curve.extended.startX = end.x;
        curve->curve.extended.startY = end.y;
        if (placed)
            curve->typeWord |= VR_J_START_PLACED;
    } else {
        curve->curve.endJunction = tangent->ext.endJunction;
        curve->curve.extended.endX = end.x;
        curve->curve.extended.endY = end.y;
        if (placed)
            curve->typeWord |= VR_J_END_PLACED;
    }
    V_record* j = tangent->ext.endJunction;
    if (!j)
        return;
    const int n = V_Topo_ref_count(j);
    for (int i = 0; i < n; ++i) {
        if (V_Get_topo_ref(j, i) == tangent) {
            V_Set_topo_ref(j, i, curve);
            return;
        }
    }
}
