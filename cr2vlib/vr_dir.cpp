// Direction vectors and desegmentation helpers; see vr_dir.h.
#include "cr2vlib/vr_dir.h"

#include "cr2vlib/vr_error.h"

#include <algorithm>
#include <cmath>

namespace {

VrPoint startOf(const V_record* r)
{
    return {r->link.startX, r->link.startY};
}

VrPoint endOf(const V_record* r)
{
    return {r->link.endX, r->link.endY};
}

VrPoint groupStart(const V_record* g)
{
    return {g->group.compact.startX, g->group.compact.startY};
}

VrPoint groupEnd(const V_record* g)
{
    return {g->group.compact.endX, g->group.compact.endY};
}

VrPoint chainPoint(const V_record* curve, int32_t i, int forward)
{
    // The entry goes through an unsigned type so that a y of 32768 or more comes down from the
    // high half without sign bits smeared into it.
    const auto packed = static_cast<uint32_t>(V_Get_chain_entry(curve, i, forward));
    return {static_cast<int32_t>(packed & 0xFFFF), static_cast<int32_t>(packed >> 16)};
}

VrPoint curveEnd(const V_record* curve, int atStart)
{
    return atStart ? VrPoint{curve->curve.compact.startX, curve->curve.compact.startY}
                   : VrPoint{curve->curve.compact.endX, curve->curve.compact.endY};
}

int64_t distance2(VrPoint p, VrPoint q)
{
    // Widening comes before the subtraction: two ends 65535 apart on both axes give about 8.6e9,
    // too much for 32 bits.
    const int64_t dx = static_cast<int64_t>(p.x) - q.x;
    const int64_t dy = static_cast<int64_t>(p.y) - q.y;
    return dx * dx + dy * dy;
}

// A group hands the question on to its first or last member, with the end
// of that member that lies at the group's end.
bool descend(const V_record*& r, int& atStart)
{
    const int type = V_Get_type(r);
    if (type == V_POLYLINE) {
        const V_record* member = V_Get_member(r, 0, atStart);
        const int flag = V_Get_member_flag(r, 0, atStart);
        // A set flag means that the member runs the group's way, so its start lies at the group's
        // start and its end at the group's end; a clear flag turns both round.
        atStart = atStart ? flag : !flag;
        r = member;
        return true;
    }
    if (type == V_LINESTYLE) {
        const V_record* member = V_Get_member(r, 0, atStart);
        // No flag is consulted here, so the member's way round is found by comparing coordinates.
        // A member matching at neither end counts as turned round.
        atStart = atStart ? startOf(member) == groupStart(r) : !(endOf(member) == groupEnd(r));
        r = member;
        return true;
    }
    return false;
}

VrDirectionVector direction(int atStart, const V_record* r, bool shortForm, const char* name)
{
    // Groups can nest, so each turn either answers or steps down one level with r and atStart
    // rewritten for the member. A null record or a type the form does not take ends in the error.
    for (;;) {
        if (!r)
            Err_Rtn(name, VR_DIRECTION_ERROR);
        const int type = V_Get_type(r);
        // A flat arc is answered by its chord, the far end serving as the inward point.
        if (type == V_LINE || type == V_JOINED_LINE || (!shortForm && type == V_FLAT_ARC))
            return atStart ? VrDirectionVector{startOf(r), endOf(r)}
                           : VrDirectionVector{endOf(r), startOf(r)};
        if (type == V_CURVE) {
            const VrPoint e = curveEnd(r, atStart);
            VrPoint i = chainPoint(r, 1, atStart);
            if (!shortForm) {
                // Closer than sqrt(6) stroke widths: the first entry is still
                // inside the junction's blot.
                int64_t w = r->width / 5;
                // Widths below 5 would give 0 and a division by zero below.
                if (w < 1)
                    w = 1;
                // The division truncates, so the test is the same as distance squared < 6 * w * w.
                // Width 15 gives w = 3: a squared distance of 53 moves on to the second entry, 54
                // keeps the first.
                if (distance2(e, i) / (w * w) < 6)
                    i = chainPoint(r, 2, atStart);
            }
            return {e, i};
        }
        if (type == V_POLYLINE || (!shortForm && type == V_LINESTYLE)) {
            (void)descend(r, atStart); // always true for a group
            continue;
        }
        Err_Rtn(name, VR_DIRECTION_ERROR);
    }
}

int32_t angleBetween(VrDirectionVector u, VrDirectionVector v)
{
    const int64_t alpha = vrBinaryAngle(u.end, u.inward);
    const int64_t beta = vrBinaryAngle(v.end, v.inward);
    const int64_t d = alpha > beta ? alpha - beta : beta - alpha;
    // The shorter way round, between 0 and half a turn: headings 100 and 2147483547 differ by
    // 2147483447, which folds to 200.
    return static_cast<int32_t>(d < (int64_t(1) << 30) ? d : 2147483647 - d);
}

} // namespace

VrDirectionVector Set_direction_vector(int atStart, const V_record* record)
{
    return direction(atStart, record, false, "Set_direction_vector()");
}

// Flat arcs and linestyles end in the error here, also when reached as a member of a polyline, and
// a curve uses its first chain entry however near it is.
VrDirectionVector Set_short_direction_vector(int atStart, const V_record* record)
{
    return direction(atStart, record, true, "Set_short_direction_vector()");
}

// Both vectors point away from their ends, so two records that continue each other straight
// through a junction give about half a turn (1073741823), and two that leave it side by side give
// about 0.
int32_t vrDirectionAngle(const V_record* a, int atStartA, const V_record* b, int atStartB)
{
    return angleBetween(Set_direction_vector(atStartA, a), Set_direction_vector(atStartB, b));
}

int32_t vrShortDirectionAngle(const V_record* a, int atStartA, const V_record* b, int atStartB)
{
    return angleBetween(Set_short_direction_vector(atStartA, a),
                        Set_short_direction_vector(atStartB, b));
}

int32_t vrCosineAt(VrPoint a, VrPoint vertex, VrPoint b)
{
    const double ux = static_cast<double>(a.x) - vertex.x;
    const double uy = static_cast<double>(a.y) - vertex.y;
    const double vx = static_cast<double>(b.x) - vertex.x;
    const double vy = static_cast<double>(b.y) - vertex.y;
    const double lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    // With a or b on the vertex there is no angle; the result is then the same as for a right
    // angle.
    if (lengths == 0)
        return 0;
    return static_cast<int32_t>(std::trunc((ux * vx + uy * vy) / lengths * 32767));
}

uint32_t vrMeanWidth(V_record* const* records, int count)
{
    uint64_t weighted = 0;
    uint64_t weights = 0;
    for (int i = 0; i < count; ++i) {
        weighted += static_cast<uint64_t>(records[i]->weight) * records[i]->width;
        weights += records[i]->weight;
    }
    // The mean is rounded down: width 10 with weight 1 and width 20 with weight 3 give 70 / 4 =
    // 17. No records, or weights that are all 0, give 0.
    return weights ? static_cast<uint32_t>(weighted / weights) : 0;
}

// Each flag moves with its record but keeps its value; a caller that also turns the direction of
// travel has to invert the flags itself.
void vrReverseMembers(V_record** records, int* flags, int count)
{
    for (int i = 0, j = count - 1; i < j; ++i, --j) {
        V_record* r = records[i];
        records[i] = records[j];
        records[j] = r;
        const int f = flags[i];
        flags[i] = flags[j];
        flags[j] = f;
    }
}

int vrInLens(VrPoint x, VrPoint p, VrPoint q)
{
    const int64_t chord = distance2(p, q);
    // x must be no farther from p, nor from q, than they are from each other. For p (0,0) and q
    // (10,0), (5,8) is inside with 89 against 100, and (5,9) is outside with 106.
    return chord >= distance2(x, p) && chord >= distance2(x, q) ? 1 : 0;
}

int vrNotBeyond(VrPoint x, VrPoint end, VrPoint inward)
{
    const int64_t xi = distance2(x, inward);
    // The answer is 0 when x to inward is strictly the longest side of the triangle, so that x
    // lies past the end. With inward (0,0) and end (10,0), (12,0) gives 0 and (8,0) gives 1.
    return distance2(end, inward) >= xi || distance2(x, end) >= xi ? 1 : 0;
}

VrPoint vrProjectOnLine(VrPoint x, VrPoint p, VrPoint q)
{
    if (p == q)
        return x;
    const double dx = static_cast<double>(q.x) - p.x;
    const double dy = static_cast<double>(q.y) - p.y;
    // t is not limited to 0..1, so the foot may lie on the line outside p..q.
    const double t =
        ((static_cast<double>(x.x) - p.x) * dx + (static_cast<double>(x.y) - p.y) * dy) /
        (dx * dx + dy * dy);
    // A foot beyond the 16-bit range stays at its edge, on its own side of
    // every point of the picture.
    const auto coordinate = [](double v) {
        return static_cast<int32_t>(std::clamp(std::trunc(v), 0.0, 65535.0));
    };
    return {coordinate(p.x + dx * t), coordinate(p.y + dy * t)};
}

int vrAttachedAt(int flag, const V_record* junction, const V_record* record, int32_t x, int32_t y)
{
    if (flag)
        return 1;
    // With both ends on the junction the point cannot change the answer.
    if (record->link.startJunction == junction && record->link.endJunction == junction)
        return 1;
    // A point that is not exactly the start is taken as the end, without a check against the end's
    // coordinates.
    if (VrPoint{x, y} == startOf(record))
        return record->link.startJunction == junction ? 1 : 0;
    return record->link.endJunction == junction ? 1 : 0;
}

// The two selectors have opposite senses: nonzero atEnd picks the end of r, nonzero sStart the
// start of s. Two null junctions compare equal.
int vrEndJunctionIs(const V_record* r, int atEnd, const V_record* s, int sStart)
{
    const V_record* j = atEnd ? r->link.endJunction : r->link.startJunction;
    return j == (sStart ? s->link.startJunction : s->link.endJunction) ? 1 : 0;
}

// A piece always takes the mark: one whose earlier owner went lost its mark
// with it but kept the work bits, and the reset of the joins deletes only
// marked pieces, so an unmarked one would keep naming junctions it frees.
void vrMarkLinePiece(V_record* record)
{
    // 0x0400 is set either way; the low ten bits tell a first claim from a later one. A fresh
    // piece becomes 0x0401, and a second call makes it 0x0403.
    record->typeWord |= (record->typeWord & 0x03FF) ? 0x0402 : 0x0401;
}

void vrMarkArcPiece(V_record* record)
{
    // The same scheme with the arc's own bits: 0x0404 on a fresh piece, while one already marked
    // 0x0401 as a line piece becomes 0x0409.
    record->typeWord |= (record->typeWord & 0x03FF) ? 0x0408 : 0x0404;
}
