// Junction placement rules: where the link ends of one junction J go. Onto
// the crossing of two links, onto a weighted mean of several crossings,
// onto a link another link runs into (a landing, which makes the landed-on
// link split there), or onto the link's own geometry when no partner is
// found. See vr_junction.h for the work state.
//
// Every tolerance is a distance in 1/1024 pixel compared by its square.
// A rule that finds no point leaves the ends where they are; the pairwise
// step and the last pass detach what stays unplaced. No rule reports an
// error, and no point out of range is written, apart from the clamped
// projection of settle_end_on_link.
#include "cr2vlib/vr_junction.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// Extended units per whole pixel. Link lengths are whole pixels and width/10 is a stroke width in
// pixels, so both are multiplied by this before they meet a coordinate distance.
constexpr double kUnit = 1024.0;

VrJunctionWork& work()
{
    return vrJunctionWork();
}

// The junction the crossing construction made last, and how many it made.
V_record* gLastCrossing = nullptr;
int gCrossingsMade = 0;

// Integer stroke width in pixels: a width of 47 gives 4, and one below 10 gives 0. A tolerance
// built on 0 accepts exact coincidence at most.
int32_t w10(const V_record* r)
{
    return r->width / 10;
}
// Twice the stroke width in pixels, cut off after the division: a width of 47 gives 9 here, not
// twice the 4 that w10 returns.
int32_t w5(const V_record* r)
{
    return r->width / 5;
}

double sq(double v)
{
    return v * v;
}

// Within `pixels` whole pixels, as a squared distance in 1/1024 pixel.
bool within(double distance2, double pixels)
{
    // The bound itself is accepted. The caller passes a squared distance, so the pixel count is
    // scaled first and squared after: 5 pixels become 5120, compared as 26214400.
    return distance2 <= sq(pixels * kUnit);
}

bool straightLink(const V_record* r)
{
    return V_Get_basic_line_type(r) == 1;
}
bool circularLink(const V_record* r)
{
    return V_Get_basic_line_type(r) == 6;
}

VrPoint meanPoint(VrPoint a, VrPoint b)
{
    // The sum is taken in 64 bits because two int32 coordinates can overflow 32; the halved result
    // fits again. Fractions are cut toward zero.
    return {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
            static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2)};
}

VrPoint clampedPoint(VrPoint p)
{
    // The axes are limited independently, so a clamped point need not lie on the link it was
    // projected to. settle_end_on_link therefore flags such an end as moved.
    const auto c = [](int32_t v) {
        return v < 0 ? 0 : (v > VR_COORDINATE_MAX ? VR_COORDINATE_MAX : v);
    };
    return {c(p.x), c(p.y)};
}

// P is on J's side of A: the junction at A's end nearer to P is J.
bool onSide(VrPoint p, const V_record* a, const V_record* j)
{
    return vrNearestJunction(p, a) == j;
}

bool withinReach(VrPoint p, const V_record* a)
{
    // The tolerance belongs to the link being tested, so a point shared by two links has to be
    // tested against both.
    return vrPointRecordDistance2(p, a) <= sq(end_reach(a));
}

VrPoint centreOfLink(const V_record* r)
{
    return {r->ext.centreX, r->ext.centreY};
}

// The crossing of A with the other record x (a crossover or a link taken
// within its span): the point and the record to be split there.
V_record* crossingWithOther(V_record* j, V_record* a, V_record* x, VrPoint* p)
{
    // A crossover has no geometry of its own to intersect; the routine picks one of its links, and
    // that link is what gets split. For an ordinary link the crossing must lie on x itself, while
    // A may still fall short of it. How far A may be extended is left to extensionAllowed.
    if (V_Get_type(x) == V_CROSSOVER)
        return vrCrossoverLinkIntersection(a, x, p);
    if (vrIntersectLinks(j, a, x, p) != 0 && vrPointOnLink(*p, x))
        return x;
    return nullptr;
}

bool extensionAllowed(VrPoint p, V_record* a, V_record* x, V_record* j, double pixels,
                      double* distance2)
{
    // The distance is written only after the side and range tests have passed, so callers may use
    // it only when the result is true.
    if (!onSide(p, a, j) || !vrInRange(p))
        return false;
    *distance2 = vrEndAtJunctionDistance2(p, a, j);
    // Both caps apply and the smaller one decides. A link 30 pixels long with a width of 40 and a
    // cap of 20 stroke widths could go 80 pixels by the first test, but extension_limit holds it
    // to 30, or to 60 against a steep straight partner.
    return within(*distance2, pixels) && *distance2 <= sq(extension_limit(a, x));
}

// Contribution of link s to the mean crossing point.
struct Contribution {
    // Weighted sums, not a mean: dividing x and y by w gives the point. A w of 0 means the link
    // found no usable crossing and does not count as a participant.
    double x = 0, y = 0, w = 0;
};

Contribution contributionOf(V_record* j, V_record* s, V_record* reference)
{
    Contribution c;
    const VrJunctionWork& w = work();
    // Crossings that fall at the wrong end of t or away from the junction add nothing, so one
    // stray intersection of nearly parallel links cannot drag the mean away.
    const auto add = [&](V_record* t, double weight) {
        VrPoint p{};
        if (vrIntersectLinks(j, s, t, &p) == 0 || !onSide(p, t, j) || !point_near_junction(p, j))
            return;
        c.x += weight * p.x;
        c.y += weight * p.y;
        c.w += weight;
    };
    // With a reference link, the crossing with that link alone counts, weighted by the length of
    // s. The reference itself yields an empty contribution, which is why mean_crossing_point
    // counts it as a participant separately.
    if (reference) {
        if (s != reference)
            add(reference, vrLinkLength(s) * kUnit);
        return c;
    }
    for (int i = 0; i < w.linkCount; ++i) {
        V_record* t = w.links[i];
        // The weight is the geometric mean of the two lengths, so it is the same from either side
        // of the pair: 100 and 25 pixels give 50 pixels, or 51200 units. Long links, whose
        // direction is better determined, pull harder.
        if (t != s)
            add(t, std::sqrt(vrLinkLength(s) * kUnit * vrLinkLength(t) * kUnit));
    }
    return c;
}

void clearFlag(uint16_t flag)
{
    // Clears a flag on all listed links. mean_crossing_point needs this on success and on failure,
    // because other steps use the same bit with their own meaning.
    VrJunctionWork& w = work();
    for (int i = 0; i < w.linkCount; ++i)
        w.links[i]->typeWord &= static_cast<uint16_t>(~flag);
}

// Several links meet at the weighted mean of their crossings (with the
// reference link only, when one is given); links too far from the mean,
// or a mean too far from J, are taken out one round at a time.
void mean_crossing_point(V_record* j, V_record* reference)
{
    VrJunctionWork& w = work();
    Contribution part[VR_J_MAX_LINKS];
    Contribution sum;
    // The reference contributes no weight but does take part, so with a reference one other link
    // with a usable crossing is enough to reach the minimum of two.
    int participants = reference ? 1 : 0;
    for (int i = 0; i < w.linkCount; ++i) {
        part[i] = contributionOf(j, w.links[i], reference);
        sum.x += part[i].x;
        sum.y += part[i].y;
        sum.w += part[i].w;
        participants += part[i].w != 0;
    }
    // The mean may lie at most one stroke width of the junction from its centre. When it lies
    // farther off, the test below fails for all links still in, whatever their reach, and the
    // round ends the attempt.
    const double limit = sq(w10(j) * kUnit);
    const VrPoint centre = vrJunctionCentre(j);
    VrPoint m{};
    bool formed = false;
    // Each round computes one mean and judges all remaining links against it; the sums change for
    // the next round only. The loop ends because a round that excludes nobody breaks out and any
    // other round marks at least one more link.
    while (participants >= 2 && sum.w != 0) {
        m = {static_cast<int32_t>(sum.x / sum.w), static_cast<int32_t>(sum.y / sum.w)};
        formed = true;
        bool excluded = false;
        for (int i = 0; i < w.linkCount; ++i) {
            V_record* q = w.links[i];
            if (q->typeWord & VR_J_EXCLUDED)
                continue;
            if (withinReach(m, q) && vrPointDistance2(centre, m) <= limit)
                continue;
            // Nothing has moved yet, so the recomputed contribution equals the one added above and
            // the subtraction cancels it. Crossings that other links counted with q remain in
            // their own contributions.
            const Contribution c = contributionOf(j, q, reference);
            sum.x -= c.x;
            sum.y -= c.y;
            sum.w -= c.w;
            participants -= c.w != 0;
            q->typeWord |= VR_J_EXCLUDED;
            excluded = true;
        }
        if (!excluded)
            break;
    }
    // Without a usable mean no end is touched; the links stay open for the later rules. The flags
    // still have to go, since rounds may have set them.
    if (!formed || participants < 2 || sum.w == 0 || !vrInRange(m)) {
        clearFlag(VR_J_EXCLUDED);
        return;
    }
    for (int i = 0; i < w.linkCount; ++i) {
        V_record* q = w.links[i];
        if (q->typeWord & VR_J_EXCLUDED)
            continue;
        // The reference is a fixed link, so its end is placed without the moved flag. The others
        // are flagged because the mean generally lies off their geometry and they must be refitted
        // through it.
        vrWriteEnd(q, j, m, q != reference);
        vrLanding(m, q, nullptr);
    }
    clearFlag(VR_J_EXCLUDED);
}

// An end settled on its own link that stays unplaced gets a junction of
// its own.
void settleAndDetach(V_record* j, V_record* a)
{
    // Settling sets the placed flag through vrWriteEnd. It is cleared again before the end is
    // detached, because the end has found no partner at this junction.
    settle_end_on_link(j, a);
    vrClearPlaced(a, j);
    (void)detach_link_end(j, a); // the new junction is on the chain
}

V_record* detachAt(VrPoint p, V_record* a)
{
    // The junction has a single reference, filled at index 0, and takes the link's width. It
    // serves closed links whose start and end each get a junction.
    V_record* n = new_junction(p, 1);
    V_Set_topo_ref(n, 0, a);
    n->width = a->width;
    return n;
}

void linkIntoIterationObject(V_record* r)
{
    // Linking goes by the current object, so that is switched to the object being iterated for
    // this one call and then put back; otherwise the caller's later records would land in the
    // wrong object. Without an iteration object the current one is used.
    V_record* saved = V_Get_current_object();
    if (V_record* object = V_Get_iteration_object())
        V_Set_current_object(object);
    V_Link_record(r);
    V_Set_current_object(saved);
}

// The crossing point of a pair of other records and the two records that
// cross there.
bool crossingOfOthers(V_record* j, V_record* x, V_record* y, V_record** a, V_record** b, VrPoint* p)
{
    const bool xc = V_Get_type(x) == V_CROSSOVER;
    const bool yc = V_Get_type(y) == V_CROSSOVER;
    // Three cases: two crossovers, a crossover with a link, and two links. In each of them a comes
    // from x and b from y, and both are real links, never the crossover record, so that split
    // markers can be hung on them.
    if (xc && yc)
        return vrCrossoverPairIntersection(x, y, a, b, p) != 0;
    if (xc || yc) {
        V_record* member =
            xc ? vrCrossoverLinkIntersection(y, x, p) : vrCrossoverLinkIntersection(x, y, p);
        if (!member)
            return false;
        *a = xc ? member : x;
        *b = xc ? y : member;
        return true;
    }
    // For two plain links the point must lie within both spans, since both are going to be split
    // there. Extending either one is not considered.
    if (vrIntersectLinks(j, x, y, p) == 0 || !vrPointOnLink(*p, x) || !vrPointOnLink(*p, y))
        return false;
    *a = x;
    *b = y;
    return true;
}

bool isLong(const V_record* r)
{
    // The ratio is taken against width/5, cut to whole pixels, and 400 is 20 squared. With a width
    // of 50 the unit is 10 pixels: a length of 200 gives exactly 400 and is not long, 201 is. A
    // zero unit is handled apart to avoid dividing by zero.
    const double length = vrLinkLength(r);
    const double width = w5(r);
    if (width == 0)
        return length > 0;
    return sq(length * kUnit) / sq(width * kUnit) > 400;
}

void joinAt(V_record* j, V_record* a, V_record* b, VrPoint p)
{
    // Both ends get the same point and the moved flag, as it may lie off either link. The null
    // landings cancel a target that an earlier step may have recorded for them, so neither still
    // counts as running into another link.
    vrWriteEnd(a, j, p, true);
    vrWriteEnd(b, j, p, true);
    vrLanding(p, a, nullptr);
    vrLanding(p, b, nullptr);
    (void)junction_of_two(p, a, b); // on the chain
}

// Whether moving straight link A's end at J on to P takes it out through
// the stroke of another arc at J onto the paper beyond: the end and P on
// either side of the arc's circle, P clear of its stroke, the circle
// crossed where the arc runs or within reach of its end at J. (A slashed
// 0's side and slash end in its bow's ink; their lines cross outside it.)
bool leavesThroughArc(V_record* j, const V_record* a, VrPoint p)
{
    if (!straightLink(a))
        return false;
    // e is the end at the junction and f the far end, so the vector from f to e points outward.
    // The dot product with the move is positive only when p lies beyond the end.
    const VrPoint e = vrEndAt(a, j);
    const VrPoint f = vrStartsAt(a, j) ? vrEndOf(a) : vrStartOf(a);
    // Only a move on past the end; one back along the link stays in its ink.
    if ((double(p.x) - e.x) * (double(e.x) - f.x) + (double(p.y) - e.y) * (double(e.y) - f.y) <= 0)
        return false;
    const VrJunctionWork& w = work();
    for (int i = 0; i < w.linkCount; ++i) {
        const V_record* c = w.links[i];
        if (c == a || !circularLink(c) || c->ext.radius <= 0)
            continue;
        const VrPoint centre = centreOfLink(c);
        const double r = c->ext.radius;
        const double offE = std::sqrt(vrPointDistance2(e, centre)) - r;
        const double offP = std::sqrt(vrPointDistance2(p, centre)) - r;
        // Two reasons to pass over an arc: end and target are on the same side of its circle, or
        // the target is still within half a stroke width of it, hence in ink. A width of 40 makes
        // that half width 2 pixels, 2048 units.
        if ((offE < 0) == (offP < 0) || std::fabs(offP) <= c->width / 20.0 * kUnit)
            continue;
        // Where the way from e to p crosses the circle: e + t (p - e).
        const double dx = double(p.x) - e.x, dy = double(p.y) - e.y;
        // Inserting e + t (p - e) into the circle's equation gives qa t² + qb t + qc = 0, with fx
        // and fy the end relative to the centre.
        const double fx = double(e.x) - centre.x, fy = double(e.y) - centre.y;
        const double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy),
                     qc = fx * fx + fy * fy - r * r;
        const double disc = qb * qb - 4 * qa * qc;
        if (qa == 0 || disc < 0)
            continue;
        const double root = std::sqrt(disc);
        // The smaller root is the first crossing on the way. When the end lies inside the circle
        // that root is negative, behind the end, and the larger one is the way out. From the
        // centre of a circle of radius 1000 to a point 2000 away the roots are -0.5 and 0.5.
        double t = (-qb - root) / (2 * qa);
        if (t < 0)
            t = (-qb + root) / (2 * qa);
        if (t < 0 || t > 1)
            continue;
        // A fitted circle is complete but the arc is not. The crossing counts only where the arc
        // is drawn, or close enough to its end at this junction that the stroke can be taken to
        // continue there.
        const VrPoint q{int32_t(std::lround(e.x + t * dx)), int32_t(std::lround(e.y + t * dy))};
        if (vrPointOnLink(q, c) || vrPointDistance2(q, vrEndAt(c, j)) <= sq(end_reach(c)))
            return true;
    }
    return false;
}

// A straight link runs on smoothly into an arc at J when the arc's tangent
// at its end there lies within this angle of the line (a lettering S or B
// bowl leaving its stem). Their crossing is then a poor meeting point: a
// fitted circle a little too large or off centre crosses the line well
// past the tangent point, and the line's end overshoots into the bowl.
constexpr double kSmoothJoinDegrees = 20.0;
// Up to this radius in stroke widths (lettering's bows); a larger fillet's
// crossing stays where its long, well fitted arc puts it.
constexpr double kSmoothJoinMaxRadiusWidths = 16.0;

// Whether straight link A and circular link B join smoothly at J.
bool smoothLineArcJoin(const V_record* j, const V_record* a, const V_record* b)
{
    // The radius is compared in pixels with 16 stroke widths of the arc: a width of 30 is 3
    // pixels, so arcs up to a radius of 48 pixels qualify.
    if (!straightLink(a) || !circularLink(b) || b->ext.radius <= 0 ||
        b->ext.radius / kUnit > kSmoothJoinMaxRadiusWidths * b->width / 10.0)
        return false;
    const VrPoint end = vrEndAt(b, j);
    const VrPoint centre = centreOfLink(b);
    const double rx = double(end.x) - centre.x, ry = double(end.y) - centre.y;
    const double dx = a->ext.dirX, dy = a->ext.dirY;
    // A zero radius vector or direction has no angle and would divide by zero below, so it counts
    // as no smooth join.
    const double rl = std::hypot(rx, ry), dl = std::hypot(dx, dy);
    if (rl == 0 || dl == 0)
        return false;
    // The tangent is square to the radius: the line leaves the tangent by
    // the angle whose sine is the radius' share along the line.
    return std::fabs(rx * dx + ry * dy) / (rl * dl) <=
           std::sin(kSmoothJoinDegrees * std::numbers::pi / 180.0);
}

// The tangent meeting point of a smooth join of A and B at J.
bool smoothJoinPoint(const V_record* j, V_record* a, V_record* b, VrPoint* point)
{
    // The tangent point lies off the fitted geometry and needs a refit, which a fixed link must
    // not get.
    if (vrFixed(a) || vrFixed(b))
        return false;
    const bool lineFirst = smoothLineArcJoin(j, a, b);
    if (!lineFirst && !smoothLineArcJoin(j, b, a))
        return false;
    VrPoint p{};
    VrDirection d{};
    // The output is written only after all tests have passed. meet_two_links relies on this: it
    // passes in its crossing point and keeps it when no tangent point is accepted.
    if (vrJunctionOfLinks(a, b, &p, &d) == 0 || !vrInRange(p) || !withinReach(p, a) ||
        !withinReach(p, b))
        return false;
    *point = p;
    return true;
}

// Whether P lies past the end of whichever of A and B is straight, that
// line being no longer than the arc: a bar into a bow of its own size. A
// long side's fit is sure and a short fillet's circle follows it, so their
// crossing stands.
bool ranPastLineEnd(const V_record* a, const V_record* b, VrPoint p)
{
    // When both links are straight, A is the one examined and B stands in for the arc. That does
    // no harm to the caller, since smoothJoinPoint then refuses the pair for want of a circular
    // link.
    const V_record* line = straightLink(a) ? a : (straightLink(b) ? b : nullptr);
    return line && !vrPointOnLink(p, line) && vrLinkLength(line) <= vrLinkLength(line == a ? b : a);
}
} // namespace

// --- Tolerances ---------------------------------------------------------------

double end_reach(const V_record* a)
{
    // Reach of an end: the stroke width in pixels, unrounded, plus a bonus for short links, whose
    // fitted direction is less certain. The bonuses add up. With a width of 30 and a length of 12,
    // n is 4, so 3 + 2 + 1 gives 6 pixels, or 6144 units. A zero width makes n zero and leaves the
    // full bonus of 4 pixels.
    double w = a->width / 10.0;
    const double n = w > 0 ? std::floor(vrLinkLength(a) / w) : 0;
    if (n < 10)
        w += 2;
    if (n < 6)
        w += 1;
    if (n < 3)
        w += 1;
    return w * kUnit;
}

double extension_limit(const V_record* a, const V_record* b)
{
    // A link may be extended by at most its own length, or twice that when two straight links
    // cross at more than 50 degrees, whose sine is 0.766. At a steep angle a small error in
    // direction shifts the crossing little. A 40 pixel link meeting another squarely may thus go
    // 80 pixels.
    double length = vrLinkLength(a);
    if (V_Get_type(b) != V_CROSSOVER && straightLink(a) && straightLink(b)) {
        const double cross = static_cast<double>(a->ext.dirX) * b->ext.dirY -
                             static_cast<double>(a->ext.dirY) * b->ext.dirX;
        if (std::fabs(cross / (32767.0 * 32767.0)) > 0.766044443)
            length = std::trunc(length * 2);
    }
    return length * kUnit;
}

// A point counts as near when it is within one stroke width of the centre, or on a link that ends
// here. The second test lets a crossing lie some way along a link. It goes through the junction's
// own references, not the work lists, so it also works for records that were not collected.
bool point_near_junction(VrPoint p, const V_record* junction)
{
    if (within(vrPointDistance2(p, vrJunctionCentre(junction)), w10(junction)))
        return true;
    const int n = V_Topo_ref_count(junction);
    for (int i = 0; i < n; ++i) {
        const V_record* k = V_Get_topo_ref(junction, i);
        if (!k || V_Get_type(k) == V_CROSSOVER)
            continue;
        // A curve is judged by one of its tangent links: the first if that one ends at this
        // junction, otherwise the second.
        if (V_Get_type(k) == V_CURVE) {
            const V_record* t1 = k->curve.tangent1;
            k = t1 && t1->link.endJunction == junction ? t1 : k->curve.tangent2;
            if (!k)
                continue;
        }
        if (withinReach(p, k) && vrPointOnLink(p, k))
            return true;
    }
    return false;
}

void vrLanding(VrPoint p, V_record* a, V_record* target)
{
    // There is at most one entry for a link, and a later call replaces the earlier point and
    // target. A null target never adds an entry, it only strips the target from an existing one,
    // so callers can report any placement without first checking whether the link had landed.
    VrJunctionWork& w = work();
    for (int i = 0; i < w.landingCount; ++i) {
        if (w.landings[i].link == a) {
            w.landings[i].point = p;
            w.landings[i].target = target;
            return;
        }
    }
    if (target && w.landingCount < VR_J_MAX_LANDINGS)
        w.landings[w.landingCount++] = {p, a, target};
}

// --- Pass A and B rules -------------------------------------------------------

void settle_end_on_link(V_record* junction, V_record* a)
{
    // Puts the end on the nearest point of the link's own geometry. With code 0 nothing is
    // written, not even the placed flag. With code 2 the point is clamped into range and the end
    // is flagged for a refit.
    VrPoint p{};
    const int code = vrNearestPointOnRecord(vrEndAt(a, junction), a, &p);
    if (code == 0)
        return;
    if (code == 2)
        p = clampedPoint(p);
    vrWriteEnd(a, junction, p, code == 2);
    vrLanding(p, a, nullptr);
}

int crossing_of_pair(V_record* junction, V_record* a, V_record* b, VrPoint* point)
{
    VrPoint p{};
    const int kind = vrIntersectLinks(junction, a, b, &p);
    // The crossing must be at this junction's end of both links. Two links can also cross near
    // their far ends, and writing that point here would turn them around.
    if (kind == 0 || !onSide(p, a, junction) || !onSide(p, b, junction) || !vrInRange(p))
        return 0;
    // A point of kind 2 is one the callers treat as needing a refit. Two fixed links cannot be
    // refitted, so it is refused for them. With one fixed link the point is moved onto that link,
    // and the other one has to follow.
    if (kind == 2) {
        const bool fa = vrFixed(a);
        const bool fb = vrFixed(b);
        if (fa && fb)
            return 0;
        if (fa || fb) {
            VrPoint q{};
            if (vrNearestPointOnRecord(p, fa ? a : b, &q) != 0)
                p = q;
        }
    }
    // Away from the junction the point is still accepted if, for both links, the end here is the
    // nearer one and lies within twice width/5 pixels: 16 pixels for a width of 40. Failing for
    // either link rejects the pair, and the output is left as it was.
    if (!point_near_junction(p, junction)) {
        for (const V_record* r : {a, b}) {
            const VrPoint end = vrEndAt(r, junction);
            if (!(vrNearestEnd(p, r) == end) || !within(vrPointDistance2(p, end), 2.0 * w5(r)))
                return 0;
        }
    }
    *point = p;
    return kind;
}

bool meeting_point_near(V_record* a, V_record* b, VrPoint q, VrPoint* point)
{
    // Looks for a point near q that both links can reach. Free links meet midway between their
    // projections of q; with one fixed link the point has to be on that link, so its projection
    // alone is used. Two fixed links cannot be brought together here.
    const bool fa = vrFixed(a);
    const bool fb = vrFixed(b);
    if (fa && fb)
        return false;
    VrPoint candidate{};
    bool have = false;
    bool bothProjected = false;
    if (!fa && !fb) {
        VrPoint pa{}, pb{};
        bothProjected =
            vrNearestPointOnRecord(q, a, &pa) != 0 && vrNearestPointOnRecord(q, b, &pb) != 0;
        if (bothProjected) {
            candidate = meanPoint(pa, pb);
            have = vrInRange(candidate);
        }
    } else {
        have = vrNearestPointOnRecord(q, fa ? a : b, &candidate) != 0 && vrInRange(candidate);
    }
    if (have && withinReach(candidate, a) && withinReach(candidate, b)) {
        *point = candidate;
        return true;
    }
    // If the midpoint is out of reach, q itself may serve. This is limited to two free links,
    // because q need not lie on a fixed one.
    if (bothProjected && vrInRange(q) && withinReach(q, a) && withinReach(q, b)) {
        *point = q;
        return true;
    }
    return false;
}

bool meeting_point_on_line(V_record* junction, V_record* a, V_record* b, VrPoint p0, VrDirection d,
                           VrPoint* point)
{
    // Squared distances, so the factor 16 allows four times the reach from the nearest end. It
    // guards the first candidate, which is half determined by p0, and p0 may lie far from this
    // junction.
    const auto nearEnds = [&](VrPoint m) {
        return vrEndDistance2(m, a) <= 16 * sq(end_reach(a)) &&
               vrEndDistance2(m, b) <= 16 * sq(end_reach(b));
    };
    const auto accepted = [&](VrPoint m) {
        return vrInRange(m) && withinReach(m, a) && withinReach(m, b);
    };
    // All three candidates lie on the line through p0 along d, up to rounding: the midpoint of p0
    // and the foot of the junction centre, then that foot alone, then the mean of the feet of the
    // two ends. The first one accepted is taken.
    VrPoint q{};
    (void)vrFootOnLine(vrJunctionCentre(junction), p0, d, &q); // range tested below
    const VrPoint m = meanPoint(p0, q);
    if (accepted(m) && nearEnds(m)) {
        *point = m;
        return true;
    }
    if (accepted(q)) {
        *point = q;
        return true;
    }
    VrPoint pa{}, pb{};
    // One end without a foot does not spoil the last attempt; the other foot is then used alone.
    const bool ha = vrFootOnLine(vrEndAt(a, junction), p0, d, &pa) != 0;
    const bool hb = vrFootOnLine(vrEndAt(b, junction), p0, d, &pb) != 0;
    if (!ha && !hb)
        return false;
    const VrPoint mean = ha && hb ? meanPoint(pa, pb) : (ha ? pa : pb);
    if (!accepted(mean))
        return false;
    *point = mean;
    return true;
}

bool meeting_point_fixed(V_record* junction, V_record* a, V_record* b, VrPoint* point)
{
    const bool fa = vrFixed(a);
    const bool fb = vrFixed(b);
    if (fa && fb)
        return false;
    VrPoint p0{};
    VrDirection d{};
    // With two free links the line comes from the pair itself. With one fixed link the search is
    // bound to that link instead: to its own line if straight, to its circle if not, because its
    // geometry may not change.
    if (!fa && !fb) {
        if (vrJunctionOfLinks(a, b, &p0, &d) == 0)
            return false;
        return meeting_point_on_line(junction, a, b, p0, d, point);
    }
    V_record* f = fa ? a : b;
    V_record* o = fa ? b : a;
    if (straightLink(f))
        return meeting_point_on_line(junction, f, o, centreOfLink(f), {f->ext.dirX, f->ext.dirY},
                                     point);
    const VrPoint centre = centreOfLink(f);
    const auto accepted = [&](VrPoint m) {
        return vrInRange(m) && withinReach(m, f) && withinReach(m, o);
    };
    VrPoint m{};
    // The pair's joint point is projected onto the fixed circle and must also lie within four
    // reaches of the nearest end of both links. If that fails, the junction centre is projected
    // instead, tested for range and reach alone.
    if (vrJunctionOfLinks(a, b, &p0, &d) != 0 &&
        vrNearestCirclePoint(p0, centre, f->ext.radius, &m) != 0 && accepted(m) &&
        vrEndDistance2(m, f) <= 16 * sq(end_reach(f)) &&
        vrEndDistance2(m, o) <= 16 * sq(end_reach(o))) {
        *point = m;
        return true;
    }
    if (vrNearestCirclePoint(vrJunctionCentre(junction), centre, f->ext.radius, &m) != 0 &&
        accepted(m)) {
        *point = m;
        return true;
    }
    return false;
}

void meet_two_links(V_record* junction, V_record* a, V_record* b)
{
    // Tries the true crossing first and falls back on constructed points. A crossing of a kind
    // other than 2 already lies on both links, so their ends move along their own geometry and no
    // refit is asked for. Anything constructed sets the moved flag on the links that are not
    // fixed.
    VrPoint p{};
    bool move = true;
    bool found = false;
    int kind = crossing_of_pair(junction, a, b, &p);
    // The tangent point lies off the fitted circle: the arc is refitted.
    if (kind != 0 && ranPastLineEnd(a, b, p) && smoothJoinPoint(junction, a, b, &p))
        kind = 2;
    if (kind != 0) {
        found = true;
        move = kind == 2;
    } else {
        // The order of the two searches depends on the pair: two arcs first look near the junction
        // centre, other pairs first use the line or circle of meeting_point_fixed. The midpoint
        // between the two current ends is the last resort for both.
        const VrPoint centre = vrJunctionCentre(junction);
        if (circularLink(a) && circularLink(b))
            found = meeting_point_near(a, b, centre, &p) || meeting_point_fixed(junction, a, b, &p);
        else
            found = meeting_point_fixed(junction, a, b, &p) || meeting_point_near(a, b, centre, &p);
        if (!found)
            found =
                meeting_point_near(a, b, meanPoint(vrEndAt(a, junction), vrEndAt(b, junction)), &p);
    }
    if (!found) {
        // Without a meeting point the ends still go onto their own links, but the placed flag is
        // taken back so that later steps treat them as open.
        for (V_record* r : {a, b}) {
            settle_end_on_link(junction, r);
            vrClearPlaced(r, junction);
        }
        return;
    }
    vrWriteEnd(a, junction, p, move && !vrFixed(a));
    vrWriteEnd(b, junction, p, move && !vrFixed(b));
    vrLanding(p, a, nullptr);
    vrLanding(p, b, nullptr);
}

void meet_several_links(V_record* junction)
{
    // The number of fixed links decides. None: a mean of all crossings. One: a mean of the
    // crossings with that link. Two: their crossing is the only point both can keep. With three or
    // more nothing is written and the ends stay open for later steps.
    VrJunctionWork& w = work();
    V_record* fixed[VR_J_MAX_LINKS];
    int fixedCount = 0;
    for (int i = 0; i < w.linkCount; ++i)
        if (vrFixed(w.links[i]))
            fixed[fixedCount++] = w.links[i];
    if (fixedCount == 0) {
        mean_crossing_point(junction, nullptr);
    } else if (fixedCount == 1) {
        mean_crossing_point(junction, fixed[0]);
    } else if (fixedCount == 2) {
        VrPoint p{};
        if (crossing_of_pair(junction, fixed[0], fixed[1], &p) == 0)
            return;
        for (V_record* f : {fixed[0], fixed[1]}) {
            vrWriteEnd(f, junction, p, false);
            vrLanding(p, f, nullptr);
        }
        // The remaining links join the crossing of the fixed pair if it is within their reach, and
        // are then refitted. Those out of reach stay unplaced.
        for (int i = 0; i < w.linkCount; ++i) {
            V_record* r = w.links[i];
            if (r == fixed[0] || r == fixed[1] || !withinReach(p, r))
                continue;
            vrWriteEnd(r, junction, p, true);
            vrLanding(p, r, nullptr);
        }
    }
}

// --- Pass C steps -------------------------------------------------------------

void make_crossing_junctions(V_record* junction)
{
    // Resets the record of the last crossing made. gather_at_crossing_junction reads both values,
    // so it must run after this for the same junction, with no other junction handled in between.
    VrJunctionWork& w = work();
    gLastCrossing = nullptr;
    gCrossingsMade = 0;
    for (int i = 0; i < w.otherCount; ++i) {
        for (int k = i + 1; k < w.otherCount; ++k) {
            V_record* a = nullptr;
            V_record* b = nullptr;
            VrPoint p{};
            if (!crossingOfOthers(junction, w.others[i], w.others[k], &a, &b, &p) || !vrInRange(p))
                continue;
            // Four references, two to each record: both are split at the point, so two pieces of
            // each will end there. The markers tell the later splitting where to cut.
            V_record* n = new_junction(p, 4);
            V_Set_topo_ref(n, 0, a);
            V_Set_topo_ref(n, 1, a);
            V_Set_topo_ref(n, 2, b);
            V_Set_topo_ref(n, 3, b);
            add_split_marker(a, n);
            add_split_marker(b, n);
            // The flag goes on the listed record, which may be a crossover, while the references
            // and markers above go on the links that really cross.
            w.others[i]->typeWord |= VR_J_FIXED;
            w.others[k]->typeWord |= VR_J_FIXED;
            gLastCrossing = n;
            ++gCrossingsMade;
        }
    }
    for (int i = 0; i < w.otherCount; ++i) {
        V_record* x = w.others[i];
        if (V_Get_type(x) == V_CROSSOVER) {
            // A crossover's links may themselves end at this junction; those ends are given a
            // junction of their own. Either link may be null.
            for (V_record* l : {x->crossover.link1, x->crossover.link2}) {
                if (l && (l->ext.startJunction == junction || l->ext.endJunction == junction))
                    (void)detach_link_end(junction, l); // on the chain
            }
            continue;
        }
        // From here on the record has both its ends at this junction, a closed link. Others merely
        // pass through and need no new ends.
        if (x->ext.startJunction != junction || x->ext.endJunction != junction)
            continue;
        const int type = V_Get_type(x);
        // A full circle, or a joined circle whose seam has not been set, gets one blob on its
        // circumference, referenced twice because start and end coincide there. Other closed links
        // get two separate junctions, one at each end.
        if (type == V_CIRCLE || (type == V_JOINED_CIRCLE && vrSeamSet(x) == 0)) {
            VrPoint p = vrStartOf(x);
            VrPoint q{};
            // The stored start is moved onto the circle. When the projection fails the start is
            // used as it stands.
            if (vrNearestCirclePoint(p, centreOfLink(x), x->ext.radius, &q) != 0)
                p = q;
            V_record* blob = vrNewRecord(V_BLOB);
            blob->typeWord |= VR_J_NEW_JUNCTION | V_EXTENDED;
            blob->width = x->width;
            blob->blob.centreX = p.x;
            blob->blob.centreY = p.y;
            (void)V_Add_topo_ref(blob, x); // always 1
            (void)V_Add_topo_ref(blob, x);
            x->ext.startJunction = blob;
            x->ext.endJunction = blob;
            V_Set_start(x, p.x, p.y);
            V_Set_end(x, p.x, p.y);
            linkIntoIterationObject(blob);
        } else {
            (void)detachAt(vrStartOf(x), x);
            (void)detachAt(vrEndOf(x), x);
        }
        x->typeWord |= VR_J_FIXED;
    }
}

void gather_at_crossing_junction(V_record* junction)
{
    VrJunctionWork& w = work();
    // Exactly one crossing between exactly two records gives an unambiguous place to gather. Free
    // links within reach of it are attached directly and marked landed and joined, so the steps
    // below do not average them or treat them as open.
    if (w.otherCount == 2 && gCrossingsMade == 1) {
        V_record* n = gLastCrossing;
        const VrPoint centre = vrJunctionCentre(n);
        for (int i = 0; i < w.linkCount; ++i) {
            V_record* a = w.links[i];
            if (vrFixed(a) || !withinReach(centre, a))
                continue;
            vrWriteEnd(a, junction, centre, true);
            vrLanding(centre, a, nullptr);
            (void)V_Add_topo_ref(n, a); // always 1
            a->typeWord |= VR_J_LANDED | VR_J_JOINED;
        }
    }
    // The order matters. Fixed links land first because they cannot adapt; free links then snap to
    // those landings; what is still open is extended to crossings; landings on the same record are
    // averaged. The refit comes before the pairwise step so that it intersects the links as they
    // now run.
    extend_fixed_to_crossings(junction);
    snap_to_landing_points(junction);
    extend_to_crossings(junction);
    average_landings(junction);
    for (int i = 0; i < w.linkCount; ++i)
        vrRefitListed(w.links[i]);
    join_crossing_pairs(junction);
}

void extend_fixed_to_crossings(V_record* junction)
{
    VrJunctionWork& w = work();
    for (int i = 0; i < w.linkCount; ++i) {
        V_record* a = w.links[i];
        if (vrEndPlaced(a, junction) || !vrFixed(a))
            continue;
        // Chooses the crossing nearest to the current end. The end is written without the moved
        // flag, as a fixed link may only be lengthened or shortened along itself. The recorded
        // target is the link that will be split there.
        double best = 0;
        VrPoint bestPoint{};
        V_record* bestTarget = nullptr;
        for (int k = 0; k < w.otherCount; ++k) {
            VrPoint p{};
            V_record* target = crossingWithOther(junction, a, w.others[k], &p);
            double d2 = 0;
            if (!target || !extensionAllowed(p, a, w.others[k], junction, 20.0 * w10(a), &d2))
                continue;
            if (!bestTarget || d2 < best) {
                best = d2;
                bestPoint = p;
                bestTarget = target;
            }
        }
        if (bestTarget) {
            vrWriteEnd(a, junction, bestPoint, false);
            vrLanding(bestPoint, a, bestTarget);
        }
    }
}

void snap_to_landing_points(V_record* junction)
{
    VrJunctionWork& w = work();
    for (int i = 0; i < w.linkCount; ++i) {
        V_record* a = w.links[i];
        if (vrEndPlaced(a, junction) || vrFixed(a))
            continue;
        int nearest = -1;
        double best = 0;
        // The distance is measured from the landing point to the link, not to its end, so a link
        // that runs through the point qualifies even if its end is farther off. The tolerance is
        // one stroke width, exclusive.
        for (int k = 0; k < w.landingCount; ++k) {
            const double d2 = vrPointRecordDistance2(w.landings[k].point, a);
            if (nearest < 0 || d2 < best) {
                nearest = k;
                best = d2;
            }
        }
        if (nearest < 0 || best >= sq(w10(a) * kUnit))
            continue;
        // Copied because vrLanding may change the list. The link also takes over the entry's
        // target, so both count as running into the same record. Marking the two as landed keeps
        // average_landings from moving them apart again.
        const VrLanding entry = w.landings[nearest];
        vrWriteEnd(a, junction, entry.point, true);
        vrLanding(entry.point, a, entry.target);
        a->typeWord |= VR_J_LANDED;
        entry.link->typeWord |= VR_J_LANDED;
    }
}

void extend_to_crossings(V_record* junction)
{
    VrJunctionWork& w = work();
    for (int i = 0; i < w.linkCount; ++i) {
        V_record* a = w.links[i];
        if (vrEndPlaced(a, junction))
            continue;
        // Twice the stroke width, so the extension allowed below is twice that of
        // extend_fixed_to_crossings: a width of 40 gives 8, hence 160 pixels, still subject to
        // extension_limit. Fixed links that found nothing in the earlier step get this second
        // chance.
        const double m = w5(a);
        double best = 0;
        VrPoint bestPoint{};
        V_record* bestTarget = nullptr;
        bool bestMove = false;
        for (int k = 0; k < w.otherCount; ++k) {
            V_record* x = w.others[k];
            VrPoint p{};
            V_record* target = nullptr;
            bool move = false;
            if (V_Get_type(x) == V_CROSSOVER) {
                target = vrCrossoverLinkIntersection(a, x, &p);
            } else if (vrIntersectLinks(junction, a, x, &p) != 0) {
                if (vrPointOnLink(p, x) && vrInRange(p)) {
                    target = x;
                } else if (!vrFixed(a)) {
                    // The crossing misses x, but the end of x may be close to A's line. If it lies
                    // within m pixels, A is bent to that end, which requires a refit. A fixed link
                    // cannot be bent and is left out.
                    const VrPoint q = vrNearestEnd(p, x);
                    if (within(vrPointRecordDistance2(q, a), m) && vrInRange(q)) {
                        p = q;
                        target = x;
                        move = true;
                    }
                }
            }
            double d2 = 0;
            if (!target || !extensionAllowed(p, a, x, junction, 20.0 * m, &d2))
                continue;
            if (!bestTarget || d2 < best) {
                best = d2;
                bestPoint = p;
                bestTarget = target;
                bestMove = move;
            }
        }
        if (bestTarget) {
            vrWriteEnd(a, junction, bestPoint, bestMove);
            vrLanding(bestPoint, a, bestTarget);
        }
    }
}

void average_landings(V_record* junction)
{
    VrJunctionWork& w = work();
    V_record* seen[VR_J_MAX_LANDINGS];
    int seenCount = 0;
    // Handles each target once. Links that run into the same record at slightly different points
    // are brought to one point, so that the record is split there once. Entries without a target
    // are mere notes and are skipped.
    for (int e = 0; e < w.landingCount; ++e) {
        V_record* r = w.landings[e].target;
        bool repeated = !r;
        for (int k = 0; k < seenCount && !repeated; ++k)
            repeated = seen[k] == r;
        if (repeated)
            continue;
        seen[seenCount++] = r;

        V_record* group[VR_J_MAX_LINKS];
        int groupCount = 0;
        for (int i = 0; i < w.linkCount; ++i) {
            V_record* a = w.links[i];
            if (vrFixed(a) || (a->typeWord & VR_J_LANDED))
                continue;
            for (int k = 0; k < w.landingCount; ++k)
                if (w.landings[k].link == a && w.landings[k].target == r)
                    group[groupCount++] = a;
        }
        // The weight is the squared length, so long links dominate. Lengths of 30 and 10 weigh 9
        // to 1: ends at x = 1000 and x = 2000 meet at 1100. An unplaced end has no position to
        // offer and weighs nothing.
        const auto weightOf = [&](V_record* a) {
            return vrEndPlaced(a, junction) ? sq(vrLinkLength(a) * kUnit) : 0.0;
        };
        int count = 0;
        double sw = 0, sx = 0, sy = 0;
        for (int i = 0; i < groupCount; ++i) {
            const double wt = weightOf(group[i]);
            if (wt == 0)
                continue;
            const VrPoint p = vrEndAt(group[i], junction);
            ++count;
            sw += wt;
            sx += wt * p.x;
            sy += wt * p.y;
        }
        VrPoint m{};
        // Rounds as in mean_crossing_point: links that cannot reach the mean drop out with their
        // share, and the mean is formed again. With fewer than two left the landings stay where
        // they were.
        while (count >= 2 && sw != 0) {
            m = {static_cast<int32_t>(sx / sw), static_cast<int32_t>(sy / sw)};
            bool excluded = false;
            for (int i = 0; i < groupCount; ++i) {
                V_record* a = group[i];
                if ((a->typeWord & VR_J_EXCLUDED) || withinReach(m, a))
                    continue;
                a->typeWord |= VR_J_EXCLUDED;
                excluded = true;
                const double wt = weightOf(a);
                if (wt != 0) {
                    const VrPoint p = vrEndAt(a, junction);
                    --count;
                    sw -= wt;
                    sx -= wt * p.x;
                    sy -= wt * p.y;
                }
            }
            if (!excluded)
                break;
        }
        if (count >= 2 && sw != 0) {
            for (int i = 0; i < groupCount; ++i) {
                V_record* a = group[i];
                if ((a->typeWord & VR_J_EXCLUDED) || !withinReach(m, a))
                    continue;
                vrWriteEnd(a, junction, m, true);
                vrLanding(m, a, r);
                a->typeWord |= VR_J_LANDED;
            }
        }
        // join_crossing_pairs uses the same bit to mark ends placed before it began, so none may
        // be left over from here.
        for (int i = 0; i < groupCount; ++i)
            group[i]->typeWord &= static_cast<uint16_t>(~VR_J_EXCLUDED);
    }
}

VrPairDecision decide_crossing_pair(const VrPairTerms& t)
{
    using O = VrPairOutcome;
    // Matches the four main terms exactly: A placed, B placed, P on A, P on B. The patterns below
    // differ from one another, so when the extra condition of one fails, no later pattern applies
    // and the result is Nothing.
    const auto is = [&](bool pA, bool pB, bool iA, bool iB) {
        return t.pA == pA && t.pB == pB && t.iA == iA && t.iB == iB;
    };
    if (is(0, 0, 1, 1))
        return {!t.hB ? O::Join : O::Nothing, false, false};
    // B is already placed and P lies on B but beyond A. A is extended: the two join when B is
    // short and not yet joined here, otherwise A lands on B. Joining a long or already joined link
    // would pull its end back, landing on it leaves its end alone.
    if (is(0, 1, 0, 1) && t.xA)
        return {t.nB10 && !t.LB ? O::Join : O::AOntoB, false, false};
    if (is(0, 1, 1, 1)) {
        if (t.nB10 && !t.LB)
            return {!t.hB ? O::Join : O::Nothing, false, false};
        return {O::AOntoB, false, false};
    }
    if (is(1, 0, 1, 0) && t.xB) {
        if (t.nA10 && !t.LA)
            return {O::Join, false, false};
        return {!t.hB ? O::BOntoA : O::Nothing, false, false};
    }
    if (is(1, 0, 1, 1) && !t.hB)
        return {t.nA10 && !t.LA ? O::Join : O::BOntoA, false, false};
    // Both ends are placed, yet A can still run on to P. A therefore leaves the junction that
    // holds its end, which aPasses tells the caller. The next case is the same with the roles
    // exchanged.
    if (is(1, 1, 0, 1) && t.xA && t.nB10)
        return {!t.LB ? O::Join : O::AOntoB, true, false};
    if (is(1, 1, 1, 0) && t.xB && t.nA10) {
        if (!t.LA)
            return {O::Join, false, true};
        if (!t.hB)
            return {O::BOntoA, false, true};
        return {O::Nothing, false, false};
    }
    if (is(1, 1, 1, 1)) {
        if (!t.nA10 && t.nB10 && !t.LB && !t.hB)
            return {O::BOntoA, false, false};
        if (t.nA10 && !t.nB10 && !t.LA)
            return {O::AOntoB, false, false};
        // Both are placed, neither has been joined, and P lies on both. Two short links join, a
        // short one lands on a long one, and between two long ones farB decides. A B that has
        // already landed is not moved again.
        if (t.nA10 && t.nB10) {
            if (!t.LA && !t.LB && !t.hB)
                return {O::Join, false, false};
            if (!t.LA && t.LB)
                return {O::AOntoB, false, false};
            if (t.LA && !t.LB && !t.hB)
                return {O::BOntoA, false, false};
            if (t.LA && t.LB && t.farB && !t.hB)
                return {O::BOntoA, false, false};
            if (t.LA && t.LB && !t.farB)
                return {O::AOntoB, false, false};
        }
    }
    return {O::Nothing, false, false};
}

void join_crossing_pairs(V_record* junction)
{
    VrJunctionWork& w = work();
    // Here the bit marks ends that were placed before this step. It is removed from a link once
    // the step settles it, so decide_crossing_pair can tell old placements from new ones.
    for (int i = 0; i < w.linkCount; ++i)
        if (vrEndPlaced(w.links[i], junction))
            w.links[i]->typeWord |= VR_J_EXCLUDED;
    for (int i = 0; i < w.linkCount; ++i) {
        for (int k = i + 1; k < w.linkCount; ++k) {
            V_record* a = w.links[i];
            V_record* b = w.links[k];
            // A landed link has its place, so no further partners are tried for it as A.
            if (a->typeWord & VR_J_LANDED)
                break;
            VrPoint p{};
            // Without a crossing, a lone pair with at least one arc can still meet at a
            // constructed point. With more links at the junction this is left to the fallback
            // below, after the real crossings have been used.
            if (vrIntersectLinks(junction, a, b, &p) == 0 || !vrInRange(p)) {
                if (w.linkCount == 2 && !(b->typeWord & VR_J_LANDED) &&
                    (circularLink(a) || circularLink(b)) && !vrFixed(a) && !vrFixed(b) &&
                    meeting_point_fixed(junction, a, b, &p))
                    joinAt(junction, a, b, p);
                continue;
            }
            if (!onSide(p, a, junction) || !onSide(p, b, junction))
                continue;
            VrPairTerms t{};
            t.pA = vrEndPlaced(a, junction);
            t.pB = vrEndPlaced(b, junction);
            t.iA = vrPointOnLink(p, a) != 0;
            t.iB = vrPointOnLink(p, b) != 0;
            t.nA10 = !(a->typeWord & VR_J_JOINED);
            t.nB10 = !(b->typeWord & VR_J_JOINED);
            t.xA = !(a->typeWord & VR_J_EXCLUDED);
            t.xB = !(b->typeWord & VR_J_EXCLUDED);
            t.LA = isLong(a);
            t.LB = isLong(b);
            t.hB = (b->typeWord & VR_J_LANDED) != 0;
            t.farB = vrEndDistance2(p, b) > vrEndDistance2(p, a);
            const VrPairDecision d = decide_crossing_pair(t);
            const uint16_t settled = VR_J_JOINED;
            switch (d.outcome) {
            case VrPairOutcome::Nothing: break;
            case VrPairOutcome::Join:
                // P is the crossing of the two links, so the ends slide along their own geometry
                // and need no refit.
                vrWriteEnd(a, junction, p, false);
                vrWriteEnd(b, junction, p, false);
                vrLanding(p, a, nullptr);
                vrLanding(p, b, nullptr);
                // A link that was held by another junction passes on from it before the junction
                // at P is made, so that the end is not counted as still belonging to the old one.
                if (d.aPasses)
                    pass_through_junction(a);
                if (d.bPasses)
                    pass_through_junction(b);
                (void)junction_of_two(p, a, b); // on the chain
                for (V_record* r : {a, b}) {
                    r->typeWord |= settled;
                    r->typeWord &= static_cast<uint16_t>(~VR_J_EXCLUDED);
                }
                break;
            case VrPairOutcome::BOntoA:
                vrWriteEnd(b, junction, p, false);
                vrLanding(p, b, a);
                if (d.bPasses)
                    pass_through_junction(b);
                b->typeWord |= settled;
                b->typeWord &= static_cast<uint16_t>(~VR_J_EXCLUDED);
                break;
            case VrPairOutcome::AOntoB:
                vrWriteEnd(a, junction, p, false);
                vrLanding(p, a, b);
                if (d.aPasses)
                    pass_through_junction(a);
                a->typeWord |= settled;
                a->typeWord &= static_cast<uint16_t>(~VR_J_EXCLUDED);
                break;
            }
        }
    }
    // Fallback for pairs still open.
    for (int i = 0; i < w.linkCount; ++i) {
        V_record* a = w.links[i];
        // Pairs open on both sides and free to move are tried with the constructed points, from
        // the most to the least strict. After a success A is placed, hence the break.
        if (vrEndPlaced(a, junction) || vrFixed(a))
            continue;
        for (int k = i + 1; k < w.linkCount; ++k) {
            V_record* b = w.links[k];
            if (vrEndPlaced(b, junction) || vrFixed(b))
                continue;
            VrPoint p{};
            if (meeting_point_fixed(junction, a, b, &p) ||
                meeting_point_near(a, b, vrJunctionCentre(junction), &p) ||
                meeting_point_near(a, b, meanPoint(vrEndAt(a, junction), vrEndAt(b, junction)),
                                   &p)) {
                joinAt(junction, a, b, p);
                break;
            }
        }
    }
    // Whatever is still open, fixed links included, is settled on its own geometry and gets a
    // junction of its own, so no end leaves this step without one.
    for (int i = 0; i < w.linkCount; ++i)
        if (!vrEndPlaced(w.links[i], junction))
            settleAndDetach(junction, w.links[i]);
    for (int i = 0; i < w.linkCount; ++i) {
        // The step's marks are dropped while the placed and moved flags stay. The refit then takes
        // up the ends that joinAt moved.
        w.links[i]->typeWord &= static_cast<uint16_t>(~(VR_J_JOINED | VR_J_LANDED | VR_J_EXCLUDED));
        vrRefitListed(w.links[i]);
    }
}

// --- Pass D -------------------------------------------------------------------

void settle_junction(V_record* junction)
{
    VrJunctionWork& w = work();
    w.landingCount = 0;
    w.newJunctions = nullptr;
    // When nothing could be collected the placement rules are not run. A node becomes a blob, and
    // references to crossovers are removed. The scan starts over after a removal because the
    // remaining references may have shifted.
    if (!collect_junction_links(junction)) {
        if (V_Get_type(junction) == V_NODE)
            V_Node_to_blob(junction);
        for (int i = 0; i < V_Topo_ref_count(junction);) {
            V_record* r = V_Get_topo_ref(junction, i);
            if (r && V_Get_type(r) == V_CROSSOVER) {
                V_Remove_topo_references(junction, r);
                i = 0;
            } else {
                ++i;
            }
        }
        return;
    }
    // With seven or more links no common meeting point is sought: all are detached, and what is
    // left is crossings among the other records and landings.
    if (w.linkCount >= 7) {
        for (int i = 0; i < w.linkCount; ++i)
            (void)detach_link_end(junction, w.links[i]); // on the chain
        make_crossing_junctions(junction);
        make_landing_junctions(junction);
        return;
    }
    if (w.otherCount >= 1) {
        make_crossing_junctions(junction);
        if (w.otherCount == 1 && w.linkCount == 1)
            meet_single_crossing(junction);
        make_landing_junctions(junction);
        return;
    }
    // A lone link keeps this junction, which is moved onto its end. A width of 10 corresponds to
    // one pixel.
    if (w.linkCount == 1) {
        const VrPoint end = vrEndAt(w.links[0], junction);
        junction->blob.centreX = end.x;
        junction->blob.centreY = end.y;
        junction->width = 10;
    } else if (w.linkCount == 2) {
        settle_two_ends(junction);
    } else if (w.linkCount >= 3) {
        resolve_open_ends(junction);
        make_landing_junctions(junction);
    }
}

void meet_single_crossing(V_record* junction)
{
    VrJunctionWork& w = work();
    V_record* a = w.links[0];
    V_record* x = w.others[0];
    VrPoint p{};
    V_record* target = crossingWithOther(junction, a, x, &p);
    double d2 = 0;
    // The end moves along the link, so no refit is needed. If the crossing is too far, and no
    // earlier pass placed the end, the link is settled and detached.
    if (target && extensionAllowed(p, a, x, junction, 20.0 * w10(a), &d2)) {
        vrWriteEnd(a, junction, p, false);
        vrLanding(p, a, target);
    }
    if (!vrEndPlaced(a, junction))
        settleAndDetach(junction, a);
}

void settle_two_ends(V_record* junction)
{
    VrJunctionWork& w = work();
    V_record* a = w.links[0];
    V_record* b = w.links[1];
    const VrPoint ea = vrEndAt(a, junction);
    // Exact equality is meant: rules that bring two links together write the same point to both.
    // The junction then simply moves there; otherwise the ends are separated and the junction is
    // replaced.
    if (ea == vrEndAt(b, junction)) {
        junction->blob.centreX = ea.x;
        junction->blob.centreY = ea.y;
        junction->width = 10;
        return;
    }
    (void)detach_link_end(junction, a); // on the chain
    (void)detach_link_end(junction, b);
    replace_junction(junction);
}

void resolve_open_ends(V_record* junction)
{
    VrJunctionWork& w = work();
    // Ends already placed are gathered in one new junction at the point of the last of them. The
    // count taken here sizes its references, and the loop that fills them uses the same test, so
    // no slot is left empty.
    int placed = 0;
    V_record* last = nullptr;
    for (int i = 0; i < w.linkCount; ++i) {
        if (vrEndPlaced(w.links[i], junction)) {
            ++placed;
            last = w.links[i];
        }
    }
    if (placed > 0) {
        V_record* n = new_junction(vrEndAt(last, junction), placed);
        int k = 0;
        for (int i = 0; i < w.linkCount; ++i)
            if (vrEndPlaced(w.links[i], junction))
                V_Set_topo_ref(n, k++, w.links[i]);
    }
    for (int i = 0; i < w.linkCount; ++i) {
        V_record* a = w.links[i];
        if (vrEndPlaced(a, junction))
            continue;
        V_record* chosen = nullptr;
        bool outside = false;
        double chosenD = 0;
        VrPoint chosenPoint{};
        bool turnedAway = false;
        for (int k = 0; k < w.linkCount; ++k) {
            V_record* b = w.links[k];
            VrPoint p{};
            if (b == a || vrIntersectLinks(junction, a, b, &p) == 0 || !vrInRange(p) ||
                !onSide(p, a, junction))
                continue;
            const double d = vrEndDistance2(p, a);
            // The crossing must be within four stroke widths of B from A's nearer end: a width of
            // 40 gives 32 pixels. The first partner must also have an end of its own within about
            // 1.4 times that, 45 pixels in this example.
            const double u = 4.0 * w5(b) * kUnit;
            if (d >= u * u)
                continue;
            const bool inside = vrPointOnLink(p, b) != 0;
            // Where either runs on to, past the other's end, through an
            // arc's stroke onto paper.
            if (leavesThroughArc(junction, a, p) ||
                (!inside && !vrPointOnLink(p, a) && leavesThroughArc(junction, b, p))) {
                turnedAway = true;
                continue;
            }
            // The first partner is normally treated as a join, even if P lies on it. A later
            // crossing that lies on its link replaces a join regardless of distance, and a landing
            // only when nearer. A crossing beyond its link can replace only a join, and only when
            // nearer.
            if (!chosen) {
                if (vrEndDistance2(p, b) >= 2 * u * u)
                    continue;
                chosen = b;
                // The first one found joins the two there; one on b's run
                // after a crossing turned away is a landing, as it would
                // be after that crossing.
                outside = !(inside && turnedAway);
            } else if (inside && (outside || d < chosenD)) {
                chosen = b;
                outside = false;
            } else if (outside && !inside && d < chosenD) {
                chosen = b;
            } else {
                continue;
            }
            chosenD = d;
            chosenPoint = p;
        }
        // Three results: no partner, so the end is settled and detached; a landing, where the
        // chosen link is split and keeps its own end; or a join, where both ends go to the point.
        if (!chosen) {
            settleAndDetach(junction, a);
        } else if (!outside) {
            vrWriteEnd(a, junction, chosenPoint, false);
            vrLanding(chosenPoint, a, chosen);
        } else {
            vrWriteEnd(a, junction, chosenPoint, false);
            vrLanding(chosenPoint, a, nullptr);
            // The chosen link is now placed too, so a later round of this loop does not treat it
            // as open. It leaves the junction that held its end before the new one for the two is
            // made.
            vrWriteEnd(chosen, junction, chosenPoint, false);
            vrLanding(chosenPoint, chosen, nullptr);
            pass_through_junction(chosen);
            (void)junction_of_two(chosenPoint, a, chosen); // on the chain
        }
    }
}
