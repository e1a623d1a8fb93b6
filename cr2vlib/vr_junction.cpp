// Junction processing: the driver, the conversion to 1/1024 pixel, the
// per-junction work lists and the refits; see vr_junction.h.
#include "cr2vlib/vr_junction.h"

#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr const char* kSource = "cr2vlib/source/juncproc";
// One bit for each record type, the form vrForEachRecord takes; maskOf builds the same kind of
// mask from a list of types.
constexpr uint16_t kJunctions = (1u << V_BLOB) | (1u << V_NODE);

// The single work area of the junction passes. collect_junction_links refills its link lists for
// one junction at a time, so whatever a pass needs from them must be used before the next
// collection.
VrJunctionWork gWork;

int32_t shifted(int32_t v)
{
    // The shift is done on the unsigned value so that a negative coordinate has a defined result
    // too: 3 becomes 3072, -1 becomes -1024.
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 10);
}

int32_t mean(int32_t a, int32_t b)
{
    // The sum is taken in 64 bits because two large coordinates could overflow 32; the division
    // rounds toward zero.
    return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2);
}

int32_t clamp(int32_t v)
{
    return v < 0 ? 0 : (v > VR_COORDINATE_MAX ? VR_COORDINATE_MAX : v);
}

VrPoint clamped(VrPoint p)
{
    return {clamp(p.x), clamp(p.y)};
}

bool contains(V_record* const* list, int n, const V_record* r)
{
    for (int i = 0; i < n; ++i)
        if (list[i] == r)
            return true;
    return false;
}

void removeAt(V_record** list, int& n, int i)
{
    // The later entries move down one place, so the order is kept and the next entry now stands at
    // index i. A caller walking upward must not advance after a removal.
    for (int k = i; k + 1 < n; ++k)
        list[k] = list[k + 1];
    --n;
}

void removeAll(V_record** list, int& n, const V_record* r)
{
    // Walking from the back means that the entries shifted down by removeAt have been tested
    // already, so none is skipped.
    for (int i = n - 1; i >= 0; --i)
        if (list[i] == r)
            removeAt(list, n, i);
}

// A compact link becomes extended: ends, centre and (radius form) radius in
// 1/1024 pixel, the first owner kept.
void convertLink(V_record* r, bool radiusForm)
{
    if (V_Is_extended(r))
        return;
    // The compact body is copied out before r->ext is cleared, since the fields below are filled
    // from it.
    const V_link_body c = r->link;
    r->ext = V_link_ext_body{};
    V_link_ext_body& e = r->ext;
    e.startJunction = c.startJunction;
    e.endJunction = c.endJunction;
    e.startX = shifted(c.startX);
    e.startY = shifted(c.startY);
    e.endX = shifted(c.endX);
    e.endY = shifted(c.endY);
    e.centreX = shifted(c.centreX);
    e.centreY = shifted(c.centreY);
    if (radiusForm) {
        e.radius = shifted(c.radius);
    } else {
        e.dirX = c.dirX;
        e.dirY = c.dirY;
    }
    e.regres = c.regres;
    // The other owners are dropped here, which is why keep_heaviest_owner has to move the chosen
    // one to the first place before the conversion.
    e.owner = c.owners[0];
    e.listLink = c.listLink;
    e.polylineOwner = c.polylineOwner;
    e.lineStyleOwner = c.lineStyleOwner;
    // The flag makes a second call return at once; without it the coordinates would be multiplied
    // by 1024 again.
    r->typeWord |= V_EXTENDED;
}

// Centre and direction from the ends: a connector's own fit is its chord.
void chordGeometry(V_record* r)
{
    r->ext.centreX = mean(r->ext.startX, r->ext.endX);
    r->ext.centreY = mean(r->ext.startY, r->ext.endY);
    const VrDirection d = vrUnitDirection(r->ext.startX - r->ext.endX, r->ext.startY - r->ext.endY);
    r->ext.dirX = d.x;
    r->ext.dirY = d.y;
}

void convertConnector(V_record* r)
{
    // An extended connector is left alone entirely, so geometry set since its conversion is not
    // replaced by the chord.
    if (V_Is_extended(r))
        return;
    convertLink(r, false);
    chordGeometry(r);
}

void convertJunction(V_record* j)
{
    // Null is accepted, and so is a junction met twice: crossovers pass the ends of their inner
    // link here whether or not the junction loop has converted them already.
    if (!j || V_Is_extended(j))
        return;
    j->typeWord |= V_EXTENDED;
    j->blob.centreX = shifted(j->blob.centreX);
    j->blob.centreY = shifted(j->blob.centreY);
}

uint16_t maskOf(std::initializer_list<int> types)
{
    // Type t sets bit t, so types 1 and 3 give 2 + 8 = 10. Type numbers fill the top four bits of
    // the type word, so 16 bits are enough.
    uint16_t m = 0;
    for (int t : types)
        m = static_cast<uint16_t>(m | (1u << t));
    return m;
}

// Pass A: a junction whose links are all pieces of composed records that
// end at it is placed with the composed records in their stead.
void placeComposed(V_record* j)
{
    VrJunctionWork& w = gWork;
    // Junctions with crossovers or links that return to the same junction are left to the later
    // passes.
    if (!collect_junction_links(j) || w.otherCount != 0 || w.linkCount < 1)
        return;
    int replaced = 0;
    for (int i = 0; i < w.linkCount; ++i) {
        V_record* owner = w.links[i]->ext.owner;
        if (!owner || V_Get_type(w.links[i]) == V_CURVE)
            continue;
        // One owner that runs on through this junction rules out the whole junction. The list may
        // be half replaced by then, which does no harm because the next collection builds it anew.
        if (owner->ext.startJunction != j && owner->ext.endJunction != j)
            return;
        // Curves and links without an owner stay in the list as they are, so composed and plain
        // records can meet here.
        w.links[i] = owner;
        ++replaced;
    }
    if (replaced == 0)
        return;
    if (w.linkCount == 2)
        meet_two_links(j, w.links[0], w.links[1]);
    else if (w.linkCount > 2)
        meet_several_links(j);
}

// Pass B.
void placePlain(V_record* j)
{
    VrJunctionWork& w = gWork;
    if (!collect_junction_links(j))
        return;
    w.landingCount = 0;
    // With more than six links no common point is sought. Each end is settled by itself and its
    // placed flag is taken off again, so a later refit or pass still treats that end as free. This
    // comes before the test for others and so applies with crossovers present too.
    if (w.linkCount > 6) {
        for (int i = 0; i < w.linkCount; ++i) {
            settle_end_on_link(j, w.links[i]);
            vrClearPlaced(w.links[i], j);
        }
        return;
    }
    if (w.otherCount != 0)
        return;
    if (w.linkCount == 1)
        settle_end_on_link(j, w.links[0]);
    else if (w.linkCount == 2)
        meet_two_links(j, w.links[0], w.links[1]);
    else if (w.linkCount >= 3)
        meet_several_links(j);
}

// Pass C.
void placeWithCrossings(V_record* j)
{
    VrJunctionWork& w = gWork;
    w.landingCount = 0;
    w.newJunctions = nullptr;
    // This takes the junctions that placePlain passed over because something other than a simple
    // link end is there.
    if (!collect_junction_links(j) || w.otherCount == 0 || w.linkCount == 0)
        return;
    if (w.otherCount == 1 && w.linkCount == 1)
        return;
    make_crossing_junctions(j);
    if (w.otherCount == 1) {
        extend_fixed_to_crossings(j);
        snap_to_landing_points(j);
        extend_to_crossings(j);
        average_landings(j);
        // The links are refitted here instead of waiting for refit_moved_links, so that
        // join_crossing_pairs works on geometry that agrees with the ends just moved.
        for (int i = 0; i < w.linkCount; ++i)
            vrRefitListed(w.links[i]);
        join_crossing_pairs(j);
    } else {
        gather_at_crossing_junction(j);
    }
    make_landing_junctions(j);
}

// A segment takes the geometry of the composed record it was a piece of.
void take_owner_geometry(V_record* segment)
{
    V_record* owner = segment->ext.owner;
    // Mark and owner are cleared before anything else. The segment may change to a type that a
    // later loop of place_junctions visits, and that loop then skips it.
    segment->typeWord &= static_cast<uint16_t>(~V_MARK_MASK);
    segment->ext.owner = nullptr;
    const int type = V_Get_type(segment);
    const int ownerType = V_Get_type(owner);
    if (type == V_ARC && (ownerType == V_JOINED_ARC || ownerType == V_JOINED_CIRCLE) &&
        owner->ext.radius / 10240 > segment->ext.radius)
        return;
    // The owner decides the new type: a joined line gives a line, a joined straight run a flat
    // arc, and the joined arcs and circles an arc.
    int newType;
    if (ownerType == V_JOINED_LINE) {
        newType = V_LINE;
    } else if (ownerType == V_JOINED_STRAIGHT_RUN) {
        newType = V_FLAT_ARC;
    } else {
        V_Orient_line(segment, owner->ext.centreX, owner->ext.centreY, segment->ext.startX,
                      segment->ext.startY, segment->ext.endX, segment->ext.endY);
        newType = V_ARC;
    }
    if (newType != type)
        vrChangeTypeInIteration(segment, newType);
    segment->ext.centreX = owner->ext.centreX;
    segment->ext.centreY = owner->ext.centreY;
    segment->ext.radius = owner->ext.radius;
    // The sums are copied by value into a body of the segment's own, because place_junctions frees
    // the lists of the composed types soon afterwards.
    if (owner->ext.regres) {
        if (!segment->ext.regres) {
            segment->ext.regres = V_Create_regres();
            if (!segment->ext.regres)
                throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
        }
        *segment->ext.regres = *owner->ext.regres;
    }
    segment->typeWord |= VR_J_FIXED;
}

// How far a refit moved an arc off where it lay: the largest distance from
// the new circle of the old circle's points along the arc's span, 1/1024
// pixel. The span is the way round from start to end on which the arc's own
// pixels lie (their centroid's side); a nearly whole ring is taken whole.
double arcMovedBy(const V_regres& own, VrPoint oldCentre, double oldRadius, VrPoint start,
                  VrPoint end, VrPoint centre, double radius)
{
    constexpr double turn = 2 * 3.14159265358979323846;
    const auto angleOf = [&](double x, double y) {
        return std::atan2(y - oldCentre.y, x - oldCentre.x);
    };
    double from = angleOf(start.x, start.y);
    double sweep = turn;
    // Without pixel sums there is no telling which way round the arc runs, so the whole turn is
    // sampled.
    if (own.count > 0) {
        const double gx = 1024.0 * own.sumX / own.count, gy = 1024.0 * own.sumY / own.count;
        // A centroid within a twentieth of the radius from the centre means that the ink goes
        // nearly all the way round; its angle would say little, and the full turn is kept.
        if (std::hypot(gx - oldCentre.x, gy - oldCentre.y) > 0.05 * oldRadius) {
            const auto ccw = [&](double a, double b) { // from a to b counter-clockwise
                const double d = std::fmod(b - a, turn);
                return d < 0 ? d + turn : d;
            };
            const double to = angleOf(end.x, end.y);
            sweep = ccw(from, to);
            // If the centroid is not met between start and end going counter-clockwise, the arc is
            // the other part of the circle. With the start at 10 degrees, the end at 100 and the
            // centroid at 200, the way to the centroid is 190, more than 90, so the span becomes
            // 270 degrees starting from 100.
            if (ccw(from, angleOf(gx, gy)) > sweep) {
                from = to;
                sweep = turn - sweep;
            }
        }
    }
    double moved = 0;
    constexpr int samples = 32;
    // Both ends of the span are sampled, so there are 33 points; each is measured along the radius
    // of the new circle.
    for (int i = 0; i <= samples; ++i) {
        const double a = from + sweep * i / samples;
        const double x = oldCentre.x + oldRadius * std::cos(a);
        const double y = oldCentre.y + oldRadius * std::sin(a);
        moved = std::max(moved, std::fabs(std::hypot(x - centre.x, y - centre.y) - radius));
    }
    return moved;
}

double offCircle(VrPoint p, VrPoint centre, double radius)
{
    return std::fabs(std::hypot(double(p.x) - centre.x, double(p.y) - centre.y) - radius);
}

} // namespace

VrJunctionWork& vrJunctionWork()
{
    return gWork;
}

// --- Shared helpers -----------------------------------------------------------

bool vrInRange(VrPoint p)
{
    // As unsigned numbers, negative coordinates become very large, so one comparison tests both
    // ends of the range.
    return static_cast<uint32_t>(p.x) <= static_cast<uint32_t>(VR_COORDINATE_MAX) &&
           static_cast<uint32_t>(p.y) <= static_cast<uint32_t>(VR_COORDINATE_MAX);
}

VrPoint vrJunctionCentre(const V_record* junction)
{
    return {junction->blob.centreX, junction->blob.centreY};
}

bool vrStartsAt(const V_record* a, const V_record* junction)
{
    // The field is read through the compact body for extended records as well, so both bodies must
    // keep it in the same place. A link with both ends at the junction counts as starting there,
    // and the helpers below then reach only its start. They also take the end without a check when
    // the start is elsewhere.
    return a->link.startJunction == junction;
}

VrPoint vrEndAt(const V_record* a, const V_record* junction)
{
    return vrStartsAt(a, junction) ? vrStartOf(a) : vrEndOf(a);
}

bool vrEndPlaced(const V_record* a, const V_record* junction)
{
    return (a->typeWord & (vrStartsAt(a, junction) ? VR_J_START_PLACED : VR_J_END_PLACED)) != 0;
}

bool vrFixed(const V_record* a)
{
    return (a->typeWord & VR_J_FIXED) != 0;
}

void vrWriteEnd(V_record* a, const V_record* junction, VrPoint p, bool move)
{
    // The placed flag tells a refit to leave this end where it is; the moved flag asks for that
    // refit. With move false the end is fixed, but the link's centre and direction are not
    // recomputed on its account.
    if (vrStartsAt(a, junction)) {
        V_Set_start(a, p.x, p.y);
        a->typeWord |= move ? VR_J_START_PLACED | VR_J_START_MOVED : VR_J_START_PLACED;
    } else {
        V_Set_end(a, p.x, p.y);
        a->typeWord |= move ? VR_J_END_PLACED | VR_J_END_MOVED : VR_J_END_PLACED;
    }
}

void vrClearPlaced(V_record* a, const V_record* junction)
{
    a->typeWord &=
        static_cast<uint16_t>(~(vrStartsAt(a, junction) ? VR_J_START_PLACED : VR_J_END_PLACED));
}

int32_t vrLinkLength(const V_record* link)
{
    const int type = V_Get_type(link);
    if (type == V_CURVE || type == V_POLYLINE)
        return link->weight;
    // A curve's tangent has the curve itself as its start junction, which is how it is told from
    // an ordinary link.
    const V_record* start = link->ext.startJunction;
    if (start && V_Get_type(start) == V_CURVE)
        return link->weight;
    // A connector is measured from end to end in whole pixels: differences of 3072 and 4096 give 3
    // and 4, hence a length of 5.
    if (type == V_CONNECTOR) {
        const int64_t dx =
            std::llabs((static_cast<int64_t>(link->ext.startX) - link->ext.endX) / 1024);
        const int64_t dy =
            std::llabs((static_cast<int64_t>(link->ext.startY) - link->ext.endY) / 1024);
        return static_cast<int32_t>(vrRoundSqrt(static_cast<uint32_t>(dx * dx + dy * dy)));
    }
    return link->ext.regres ? link->ext.regres->count : 0;
}

void vrRefitListed(V_record* link)
{
    const int type = V_Get_type(link);
    // Curves, circles and joined circles are not refitted; everything that is not an arc goes by
    // the straight form.
    if (type == V_ARC || type == V_JOINED_ARC)
        refit_arc_ends(link);
    else if (type != V_CURVE && type != V_CIRCLE && type != V_JOINED_CIRCLE)
        refit_line_ends(link);
}

void vrChangeTypeInIteration(V_record* record, int type)
{
    // The type change is made with the object being iterated as the current one, and the caller's
    // current object is put back afterwards. Outside an iteration the current object is used as it
    // is.
    V_record* saved = V_Get_current_object();
    V_record* object = V_Get_iteration_object();
    if (object)
        V_Set_current_object(object);
    V_Change_type(record, type);
    V_Set_current_object(saved);
}

V_record* vrNewRecord(int type)
{
    V_record* r = V_Create_record(type);
    if (!r) // the error hook returned instead of unwinding
        throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
    return r;
}

// --- Driver -------------------------------------------------------------------

int VrProcessJunctions(VrDatabaseHandle* handle)
{
    if (handle->junctionsDone) {
        LogToolboxError(kSource, __LINE__, VR_LOG_FATAL, VR_CODE_LOGIC,
                        "VR - VrProcessJunctions: Junction processing already done", nullptr, 0);
        return 0;
    }
    if (handle->extendedDone) {
        LogToolboxError(kSource, __LINE__, VR_LOG_FATAL, VR_CODE_LOGIC,
                        "VR - VrProcessJunctions: Database already converted to extended integer",
                        nullptr, 0);
        return 0;
    }
    // Both flags are set before the work starts, so a run that ends in an exception is not started
    // again on records already partly converted.
    handle->junctionsDone = 1;
    handle->extendedDone = 1;
    V_record* database = V_Get_current_database();
    V_record* object = V_Get_current_object();
    V_Set_current_database(handle->objects);
    V_Set_current_object(handle->objects);
    // The order is fixed: the owners are compared while the records are still compact and hold
    // several of them, and the placing needs all coordinates in 1/1024 pixel.
    keep_heaviest_owner();
    convert_to_extended();
    process_junctions();
    V_Set_current_database(database);
    V_Set_current_object(object);
    return 1;
}

void keep_heaviest_owner()
{
    for (int type : {V_LINE, V_FLAT_ARC, V_ARC}) {
        vrForEachRecord(maskOf({type}), [](V_record* r) {
            V_record** owners = r->link.owners;
            if (!(r->typeWord & V_MARK_MASK) || !owners[1])
                return;
            // Only a larger count replaces the choice, so equal owners keep the earlier one:
            // counts 12, 40, 40 select the second. If no owner has sums, the first stays.
            int best = 0;
            int32_t bestCount = 0;
            for (int k = 0; k < V_MAX_OWNERS && owners[k]; ++k) {
                const int32_t count = owners[k]->link.regres ? owners[k]->link.regres->count : 0;
                if (count > bestCount) {
                    bestCount = count;
                    best = k;
                }
            }
            owners[0] = owners[best];
            for (int k = 1; k < V_MAX_OWNERS; ++k)
                owners[k] = nullptr;
        });
    }
}

void convert_to_extended()
{
    vrForEachRecord(kJunctions, convertJunction);
    vrForEachRecord(maskOf({V_LINE, V_JOINED_LINE}), [](V_record* r) { convertLink(r, false); });
    vrForEachRecord(maskOf({V_CONNECTOR}), convertConnector);
    vrForEachRecord(V_MASK_RADIUS_FORM, [](V_record* r) { convertLink(r, true); });
    vrForEachRecord(maskOf({V_CURVE}), [](V_record* c) {
        if (V_Is_extended(c))
            return;
        const auto ends = c->curve.compact;
        c->curve.extended = {shifted(ends.startX), shifted(ends.startY), shifted(ends.endX),
                             shifted(ends.endY)};
        c->typeWord |= V_EXTENDED;
        // Tangents are in no type list, so no other loop reaches them and they are converted
        // through their curve. A straight tangent takes its chord as centre and direction, any
        // other is converted with its radius.
        for (V_record* t : {c->curve.tangent1, c->curve.tangent2}) {
            if (!t)
                continue;
            if (V_Get_type(t) == V_LINE)
                convertConnector(t);
            else
                convertLink(t, true);
        }
    });
    vrForEachRecord(maskOf({V_POLYLINE}), [](V_record* p) {
        if (V_Is_extended(p))
            return;
        const auto ends = p->group.compact;
        p->group.extended = {shifted(ends.startX), shifted(ends.startY), shifted(ends.endX),
                             shifted(ends.endY)};
        p->typeWord |= V_EXTENDED;
    });
    vrForEachRecord(maskOf({V_CROSSOVER}), [](V_record* x) {
        // The inner link and its two junctions are reached through the crossover. Those converted
        // by the loops above are recognised by their flag and left alone.
        V_record* intvec = x->crossover.intvec;
        if (!intvec)
            return;
        convertJunction(intvec->link.startJunction);
        convertJunction(intvec->link.endJunction);
        convertConnector(intvec);
    });
    // The unit is switched only after every loop has run, as the conversion itself reads pixel
    // coordinates.
    vrSetGeometryUnit(1024);
}

void process_junctions()
{
    place_junctions();
    split_lines_at_junctions();
    // This runs last because placing and splitting can both move ends. An arc whose ends are at
    // most one pixel apart in x and in y becomes a line.
    vrForEachRecord(maskOf({V_ARC, V_JOINED_ARC}), [](V_record* arc) {
        if (std::llabs(static_cast<int64_t>(arc->ext.startX) - arc->ext.endX) <= 1024 &&
            std::llabs(static_cast<int64_t>(arc->ext.startY) - arc->ext.endY) <= 1024)
            demote_arc_to_line(arc);
    });
}

void place_junctions()
{
    // refit_line_ends works from a centre and a direction, so flat arcs and straight runs get both
    // from a line fit before the first refit. A record without sums, or whose fit fails, keeps
    // what it has.
    vrForEachRecord(maskOf({V_FLAT_ARC, V_JOINED_STRAIGHT_RUN}), [](V_record* r) {
        if (!r->ext.regres)
            return;
        V_fit_result fit{};
        if (V_Line_fit_regres(r->ext.regres, VR_FIT_FINE_UNITS, &fit) == VR_FIT_FAILED)
            return;
        r->ext.centreX = fit.centreX;
        r->ext.centreY = fit.centreY;
        r->ext.dirX = fit.dirX;
        r->ext.dirY = fit.dirY;
    });
    vrForEachRecord(maskOf({V_CROSSOVER}), [](V_record* x) {
        // The inner link joins link1, at its start junction, to link2, at its end junction. All
        // these ends count as placed, and the two links are marked as moved so that the refit
        // below brings their geometry into line with them.
        V_record* intvec = x->crossover.intvec;
        intvec->typeWord |= VR_J_START_PLACED | VR_J_END_PLACED;
        V_record* l1 = x->crossover.link1;
        V_record* l2 = x->crossover.link2;
        l1->typeWord |= l1->ext.startJunction == intvec->ext.startJunction
                            ? VR_J_START_PLACED | VR_J_START_MOVED
                            : VR_J_END_PLACED | VR_J_END_MOVED;
        l2->typeWord |= l2->ext.startJunction == intvec->ext.endJunction
                            ? VR_J_START_PLACED | VR_J_START_MOVED
                            : VR_J_END_PLACED | VR_J_END_MOVED;
    });
    refit_moved_links();
    // The composed records are placed and refitted before their pieces copy from them, so the
    // pieces inherit the final geometry. Only after that copy may the composed lists be freed.
    vrForEachRecord(kJunctions, placeComposed);
    refit_moved_links();
    for (int type : {V_LINE, V_FLAT_ARC, V_ARC}) {
        vrForEachRecord(maskOf({type}), [](V_record* r) {
            if ((r->typeWord & V_MARK_MASK) && r->ext.owner)
                take_owner_geometry(r);
        });
    }
    for (int type : {V_JOINED_LINE, V_JOINED_STRAIGHT_RUN, V_JOINED_ARC, V_JOINED_CIRCLE})
        V_Free_type_lists(type);
    vrForEachRecord(kJunctions, placePlain);
    refit_moved_links();
    vrForEachRecord(kJunctions, placeWithCrossings);
    refit_moved_links();
    vrForEachRecord(kJunctions, [](V_record* j) {
        // Junctions that were made during the passes carry this flag and are not settled again.
        if (!(j->typeWord & VR_J_NEW_JUNCTION))
            settle_junction(j);
    });
    refit_moved_links();
}

int collect_junction_links(V_record* junction)
{
    VrJunctionWork& w = gWork;
    // The result is 0 when a list is full. The lists are then incomplete, and the passes leave the
    // junction as it is.
    w.linkCount = 0;
    w.otherCount = 0;
    bool curveSeen = false;
    bool crossoverSeen = false;
    const int n = V_Topo_ref_count(junction);
    for (int i = 0; i < n; ++i) {
        V_record* r = V_Get_topo_ref(junction, i);
        if (!r)
            continue;
        if (V_Get_type(r) == V_CROSSOVER) {
            crossoverSeen = true;
            if (!contains(w.others, w.otherCount, r)) {
                if (w.otherCount == VR_J_MAX_OTHERS)
                    return 0;
                w.others[w.otherCount++] = r;
            }
            continue;
        }
        // A record changes lists at each further reference: the first puts it among the links, the
        // second among the others, a third back among the links. An even number of references thus
        // ends in others.
        curveSeen = curveSeen || V_Get_type(r) == V_CURVE;
        if (contains(w.links, w.linkCount, r)) {
            // The second reference: both ends at this junction.
            removeAll(w.links, w.linkCount, r);
            if (w.otherCount == VR_J_MAX_OTHERS)
                return 0;
            w.others[w.otherCount++] = r;
        } else {
            removeAll(w.others, w.otherCount, r);
            if (w.linkCount == VR_J_MAX_LINKS)
                return 0;
            w.links[w.linkCount++] = r;
        }
    }
    for (int i = 0; i < w.linkCount;) {
        V_record* r = w.links[i];
        // A link that is referred to here but has neither end here is no candidate for placing.
        // The index stays after the removal because the next link has moved into its place.
        if (r->link.startJunction != junction && r->link.endJunction != junction) {
            if (w.otherCount == VR_J_MAX_OTHERS)
                return 0;
            w.others[w.otherCount++] = r;
            removeAt(w.links, w.linkCount, i);
        } else {
            ++i;
        }
    }
    // The placing functions work on tangents, not on curves, so a curve is replaced by the tangent
    // that ends at this junction.
    if (curveSeen) {
        for (int i = 0; i < w.linkCount; ++i) {
            V_record* c = w.links[i];
            if (V_Get_type(c) != V_CURVE)
                continue;
            if (c->curve.tangent1 && c->curve.tangent1->link.endJunction == junction)
                w.links[i] = c->curve.tangent1;
            else if (c->curve.tangent2 && c->curve.tangent2->link.endJunction == junction)
                w.links[i] = c->curve.tangent2;
        }
        for (int i = 0; i < w.otherCount;) {
            V_record* c = w.others[i];
            if (V_Get_type(c) != V_CURVE) {
                ++i;
                continue;
            }
            // A curve among the others gives up its place there, and both its tangents join the
            // links, since each has an end of its own to be placed.
            removeAt(w.others, w.otherCount, i);
            for (V_record* t : {c->curve.tangent1, c->curve.tangent2}) {
                if (w.linkCount == VR_J_MAX_LINKS)
                    return 0;
                w.links[w.linkCount++] = t;
            }
        }
    }
    // A crossover stands for the two links that cross in it, so they are taken out of the links
    // and not placed a second time.
    if (crossoverSeen) {
        for (int i = 0; i < w.otherCount; ++i) {
            const V_record* x = w.others[i];
            if (V_Get_type(x) != V_CROSSOVER)
                continue;
            removeAll(w.links, w.linkCount, x->crossover.link1);
            removeAll(w.links, w.linkCount, x->crossover.link2);
        }
    }
    return 1;
}

// --- Refits -------------------------------------------------------------------

void refit_moved_links()
{
    vrForEachRecord(maskOf({V_LINE, V_FLAT_ARC, V_JOINED_LINE, V_JOINED_STRAIGHT_RUN}),
                    refit_line_ends);
    vrForEachRecord(maskOf({V_ARC, V_JOINED_ARC}), refit_arc_ends);
    // Tangents are in no list and have to be refitted through their curve.
    vrForEachRecord(maskOf({V_CURVE}), [](V_record* c) {
        for (V_record* t : {c->curve.tangent1, c->curve.tangent2})
            if (t)
                refit_line_ends(t);
    });
}

void refit_line_ends(V_record* link)
{
    const uint16_t f = link->typeWord;
    if (!(f & (VR_J_START_MOVED | VR_J_END_MOVED)))
        return;
    V_link_ext_body& e = link->ext;
    const VrPoint centre{e.centreX, e.centreY};
    const VrDirection d{e.dirX, e.dirY};
    VrPoint p{};
    // A free end is first dropped onto the old line, and only then is the chord taken. On a line
    // at y 2048, with the start placed at (0, 3072) and the end free at (10240, 2300), the end
    // goes to (10240, 2048) and the new centre to (5120, 2560). With both ends placed, neither
    // moves; with neither placed, the start is the one projected.
    if ((f & VR_J_START_PLACED) && !(f & VR_J_END_PLACED)) {
        (void)vrFootOnLine({e.endX, e.endY}, centre, d, &p); // range handled by the clamp
        p = clamped(p);
        e.endX = p.x;
        e.endY = p.y;
    } else if (!(f & VR_J_START_PLACED)) {
        (void)vrFootOnLine({e.startX, e.startY}, centre, d, &p);
        p = clamped(p);
        e.startX = p.x;
        e.startY = p.y;
    }
    chordGeometry(link);
    // The placed flags stay, so later passes still know which ends are settled.
    link->typeWord &= static_cast<uint16_t>(~(VR_J_START_MOVED | VR_J_END_MOVED));
}

void refit_arc_ends(V_record* link)
{
    const uint16_t f = link->typeWord;
    if (!(f & (VR_J_START_MOVED | VR_J_END_MOVED)))
        return;
    V_link_ext_body& e = link->ext;
    const VrPoint oldCentre{e.centreX, e.centreY};
    const int32_t oldRadius = e.radius;
    VrPoint p{};
    // The free end is brought onto the old circle before the fit, as the fit will weigh it
    // heavily. If no nearest point is found, it stays where it is.
    if ((f & VR_J_START_PLACED) && !(f & VR_J_END_PLACED)) {
        if (vrNearestCirclePoint({e.endX, e.endY}, oldCentre, e.radius, &p) != 0) {
            p = clamped(p);
            e.endX = p.x;
            e.endY = p.y;
        }
    } else if (!(f & VR_J_START_PLACED)) {
        if (vrNearestCirclePoint({e.startX, e.startY}, oldCentre, e.radius, &p) != 0) {
            p = clamped(p);
            e.startX = p.x;
            e.startY = p.y;
        }
    }
    // The ends weigh as much as the rest of the arc's pixels together, so
    // the refitted circle passes (nearly) through them.
    V_regres own{};
    if (e.regres)
        own = *e.regres;
    // Pixels and ends together make at most 32767: an arc of 767 pixels gives each end a weight of
    // 16000.
    const uint32_t weight = static_cast<uint32_t>(32767 - own.count) / 2;
    V_regres startPoint{}, endPoint{}, partial{}, all{};
    // The ends enter the fit in whole pixels, so the fitted circle can miss their exact places by
    // a fraction; the centre is corrected for this below.
    V_Set_point_regres(static_cast<uint16_t>(e.startX / 1024),
                       static_cast<uint16_t>(e.startY / 1024), weight, &startPoint);
    V_Set_point_regres(static_cast<uint16_t>(e.endX / 1024), static_cast<uint16_t>(e.endY / 1024),
                       weight, &endPoint);
    V_Add_regres(&own, &startPoint, &partial);
    V_Add_regres(&partial, &endPoint, &all);
    V_fit_result fit{};
    if (V_Circle_fit_regres(&all, VR_FIT_FINE_UNITS, &fit) == VR_FIT_FAILED) {
        demote_arc_to_line(link);
        return;
    }
    const VrPoint start{e.startX, e.startY};
    const VrPoint end{e.endX, e.endY};
    const double chord = std::sqrt(vrPointDistance2(start, end));
    // No circle of the fitted radius reaches both ends when they are farther apart than its
    // diameter. The half circle over the chord is taken instead: a chord of 10240 with a fitted
    // radius of 5000 gives radius 5120 about the midpoint.
    if (chord > 2.0 * fit.radius) {
        e.radius = static_cast<int32_t>((chord + 1) * 0.5);
        e.centreX = static_cast<int32_t>((static_cast<int64_t>(e.startX) + e.endX + 1) / 2);
        e.centreY = static_cast<int32_t>((static_cast<int64_t>(e.startY) + e.endY + 1) / 2);
    } else {
        e.radius = fit.radius;
        const VrPoint fitted{fit.centreX, fit.centreY};
        VrPoint first{}, second{};
        // A circle of the fitted radius through both ends must have its centre at that distance
        // from each of them, so the candidates are where the circles around the two ends meet.
        // With two candidates the fitted centre decides; with none it is used itself.
        const int code =
            vrCircleCircleIntersect(start, fit.radius, end, fit.radius, &first, &second);
        if (code == 1 || code == 2)
            e.centreX = first.x, e.centreY = first.y;
        else if (code >= 3)
            (vrFartherPoint(fitted, first, second) ? (e.centreX = first.x, e.centreY = first.y)
                                                   : (e.centreX = second.x, e.centreY = second.y));
        else
            e.centreX = fitted.x, e.centreY = fitted.y;
    }
    link->typeWord &= static_cast<uint16_t>(~(VR_J_START_MOVED | VR_J_END_MOVED));
    // The refitted circle passes through the placed ends; with the ends
    // close together (a nearly closed arc: a chord shorter than the radius)
    // it is free to turn about them, and a ragged end pulls any arc. A refit
    // that moves the arc along its span by more than half a pixel beyond
    // what its ends asked for has left the arc's own ink: the arc stays
    // where it was, its ends where they were placed. Arcs of up to two and a
    // half stroke widths' radius with an open chord (a small square's
    // rounded corner) keep the refit, which may demote them to their chord.
    if (oldRadius > 0 && (chord < oldRadius || oldRadius / 1024.0 > link->width / 2.0)) {
        // The ends' distance from the old circle is movement that the placing itself demands, so
        // it is allowed on top of the half pixel. With ends 300 units off, the arc may move by 812
        // units before the old circle is restored.
        const double need =
            std::max(offCircle(start, oldCentre, oldRadius), offCircle(end, oldCentre, oldRadius));
        if (arcMovedBy(own, oldCentre, oldRadius, start, end, {e.centreX, e.centreY}, e.radius) >
            need + 512) {
            e.centreX = oldCentre.x;
            e.centreY = oldCentre.y;
            e.radius = oldRadius;
        }
    }
    const VrPoint centre{e.centreX, e.centreY};
    const double r = e.radius;
    // A centre that has moved by a full radius or more no longer describes this arc. The second
    // test catches a centre lying on the chord with a radius, in pixels, above the link's weight.
    // A restored circle with a radius above zero passes the first test, its centre not having
    // moved.
    if (vrPointDistance2(centre, oldCentre) >= r * r ||
        (vrSideOfLine(centre, start, end) == 0 && e.radius / 1024 > link->weight))
        demote_arc_to_line(link);
}

void demote_arc_to_line(V_record* arc)
{
    chordGeometry(arc);
    const int type = V_Get_type(arc) == V_JOINED_ARC ? V_JOINED_LINE : V_LINE;
    const V_record* start = arc->ext.startJunction;
    if (start && V_Get_type(start) == V_CURVE) {
        // A curve's tangent is in no list.
        arc->typeWord = static_cast<uint16_t>((arc->typeWord & 0x0FFF) | (type << 12));
        return;
    }
    // A listed record changes type through the database, so that it is found under its new type
    // afterwards.
    vrChangeTypeInIteration(arc, type);
}
