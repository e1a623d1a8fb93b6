// Angle and grid snapping; see r2v_snap.h.
//
// Angle snapping compares the line's direction with each group's modulo a
// half turn; the deviation is the sideways drift over the line's length,
// floor(sin δ × length) pixels, and must stay within min(length / 3, the
// tolerance). δ itself must stay below 0.125 rad (about 7.2°) so that long
// lines cannot be swung through a large angle. Grid snapping then moves the
// line's centre across to the nearest grid line when its remainder (or the
// pitch less the remainder) is within the grid tolerance.
#include "r2vtool/r2v_snap.h"

#include "cr2vlib/vr_fit.h"
#include "platform/math_constants.h"
#include "r2vtool/r2v_plane.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_set>

namespace {

// Each type number is a bit position here, so one mask can serve both V_Iterate_begin and
// V_Type_in_mask.
constexpr uint16_t kLineTypes = (1u << V_LINE) | (1u << V_JOINED_LINE);
constexpr uint16_t kArcTypes =
    (1u << V_ARC) | (1u << V_CIRCLE) | (1u << V_JOINED_ARC) | (1u << V_JOINED_CIRCLE);
constexpr uint16_t kLinkTypes =
    (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC) | (1u << V_JOINED_LINE) | (1u << V_CIRCLE) |
    (1u << V_JOINED_STRAIGHT_RUN) | (1u << V_JOINED_ARC) | (1u << V_JOINED_CIRCLE);
constexpr int32_t kSnapListStep = 100;
constexpr double kMaxSnapAngle = 0.125;

// A value of 0 marks a free slot. Slots fill from the front, so the first free one ends the used
// part. The value stays the first distance entered; later ones near it raise the count alone.
struct PitchSlot {
    int32_t value;
    int32_t count;
};
// One table for the whole program: it has to be cleared with r2vPitchHistogramAdd(0, 0) before a
// new series of distances, and two series cannot be built at the same time.
PitchSlot gPitch[R2V_PITCH_SLOTS];

// The link fields in either layout.
V_record* ownerOf(const V_record* r)
{
    return V_Is_extended(r) ? r->ext.owner : r->link.owners[0];
}
V_regres* regresOf(const V_record* r)
{
    return V_Is_extended(r) ? r->ext.regres : r->link.regres;
}
constexpr uint16_t kComposedTypes = (1u << V_JOINED_LINE) | (1u << V_JOINED_STRAIGHT_RUN) |
                                    (1u << V_JOINED_ARC) | (1u << V_JOINED_CIRCLE);

// Visits every owner slot that is filled, whereas ownerOf looks at the first slot alone in the
// link layout. A segment shared by two composed records thus reports both.
template <class F>
void forEachOwner(const V_record* r, F f)
{
    if (V_Is_extended(r)) {
        if (r->ext.owner)
            f(r->ext.owner);
        return;
    }
    for (const V_record* owner : r->link.owners)
        if (owner)
            f(owner);
}
void clearOwner(V_record* r)
{
    if (V_Is_extended(r))
        r->ext.owner = nullptr;
    else
        std::fill(std::begin(r->link.owners), std::end(r->link.owners), nullptr);
}
// Returns a reference into whichever layout the record has, so an assignment through it changes
// the record itself.
int32_t& centreX(V_record* r)
{
    return V_Is_extended(r) ? r->ext.centreX : r->link.centreX;
}
int32_t& centreY(V_record* r)
{
    return V_Is_extended(r) ? r->ext.centreY : r->link.centreY;
}
int32_t& radiusOf(V_record* r)
{
    return V_Is_extended(r) ? r->ext.radius : r->link.radius;
}
VrPoint centreOf(V_record* r)
{
    return {centreX(r), centreY(r)};
}
VrDirection directionOf(const V_record* r)
{
    return V_Is_extended(r) ? VrDirection{r->ext.dirX, r->ext.dirY}
                            : VrDirection{r->link.dirX, r->link.dirY};
}
void setDirection(V_record* r, VrDirection d)
{
    if (V_Is_extended(r)) {
        r->ext.dirX = d.x;
        r->ext.dirY = d.y;
    } else {
        r->link.dirX = d.x;
        r->link.dirY = d.y;
    }
}
// The length in pixels is the number of points in the record's regression sums, and 0 for a record
// without sums.
int32_t lengthOf(const V_record* r)
{
    const V_regres* regres = regresOf(r);
    return regres ? regres->count : 0;
}

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, so offsets to either side of an origin round
// alike.
int32_t roundAway(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

// A group is four doubles, two vertices of the caller's array: origin x and y, then angle and
// pitch. The list is passed by value but its vertices are not copied, so writing through these
// references changes the caller's array.
double& originX(R2vAlignmentList list, int group)
{
    return list.vertices[group * 4];
}
double& originY(R2vAlignmentList list, int group)
{
    return list.vertices[group * 4 + 1];
}
double& angleOf(R2vAlignmentList list, int group)
{
    return list.vertices[group * 4 + 2];
}
double& pitchOf(R2vAlignmentList list, int group)
{
    return list.vertices[group * 4 + 3];
}

// Appends (line, group); a list that cannot grow leaves the line out.
void appendSnap(R2vSnapList& snaps, V_record* line, int32_t group)
{
    if (snaps.count == snaps.capacity) {
        const int32_t capacity = snaps.capacity + kSnapListStep;
        auto* grown =
            static_cast<R2vSnapEntry*>(ToolboxAlloc(sizeof(R2vSnapEntry) * uint64_t(capacity)));
        if (!grown)
            return;
        if (snaps.entries) {
            std::memcpy(grown, snaps.entries, sizeof(R2vSnapEntry) * size_t(snaps.count));
            ToolboxFree(snaps.entries);
        }
        snaps.entries = grown;
        snaps.capacity = capacity;
    }
    snaps.entries[snaps.count++] = {line, group};
}

// Measured from the centre of one line to the other line, in 1/1024 pixel with the fraction cut
// off.
int32_t distanceToLine(V_record* from, const V_record* to)
{
    return static_cast<int32_t>(std::sqrt(vrPointRecordDistance2(centreOf(from), to)));
}

// Finds the first line at the junction whose direction is exactly axial: a component of 1 is
// already refused. A null junction gives null, which recentre takes as a missing line.
V_record* straightAt(const V_record* junction, bool vertical)
{
    if (!junction)
        return nullptr;
    const int n = V_Topo_ref_count(junction);
    for (int i = 0; i < n; ++i) {
        V_record* r = V_Get_topo_ref(junction, i);
        if (!r || !V_Type_in_mask(r, kLineTypes))
            continue;
        const VrDirection d = directionOf(r);
        if ((vertical ? d.x : d.y) == 0)
            return r;
    }
    return nullptr;
}

// Where an end lies about the centre: 2 left, 1 right, 4 above, 8 below
// (y down), 0 elsewhere.
int positionCode(VrPoint centre, int32_t x, int32_t y, int32_t radius)
{
    // An end counts as left, right, above or below when it strays sideways by less than half the
    // radius. With radius 10240, an end 10240 to the left and 1024 up gives 2, while one at 45
    // degrees, 7241 off both ways, gives 0.
    const int64_t dx = int64_t(centre.x) - x;
    const int64_t dy = int64_t(centre.y) - y;
    const int64_t half = radius / 2;
    if (dx > 0 && std::llabs(dy) < half)
        return 2;
    if (dx < 0 && std::llabs(dy) < half)
        return 1;
    if (dy > 0 && std::llabs(dx) < half)
        return 4;
    if (dy < 0 && std::llabs(dx) < half)
        return 8;
    return 0;
}

// The sum comes in as 64 bits so that adding two 32-bit coordinates cannot overflow. An odd sum is
// cut towards zero.
int32_t half(int64_t sum)
{
    return static_cast<int32_t>(sum / 2);
}

int32_t absolute(int64_t v)
{
    return static_cast<int32_t>(v < 0 ? -v : v);
}

// Re-centres the arc on the lines at its junctions; false when its ends do
// not make a corner or a needed line is missing.
bool recentre(V_record* arc)
{
    int32_t sx, sy, ex, ey;
    V_Get_ends(arc, &sx, &sy, &ex, &ey);
    const VrPoint c = centreOf(arc);
    // A reference, so the half-circle cases below store the new radius in the arc by assigning to
    // r; the quarter cases leave it as it was.
    int32_t& r = radiusOf(arc);
    // The start's code fills the low four bits and the end's code the next four. Start left and
    // end right give 2 + 16 * 1 = 18; start below and end right give 8 + 16 * 1 = 24.
    const int key = positionCode(c, sx, sy, r) + 16 * positionCode(c, ex, ey, r);
    const V_record* ss = V_Start_junction(arc);
    const V_record* se = V_End_junction(arc);
    switch (key) {
    // Ends left and right of the centre: the arc runs into an upright line at both, so the centre
    // goes midway between them in x and keeps its y. Lines at x 10240 and 30720 give centre 20480
    // and radius 10240.
    case 18:
    case 33: {
        V_record* vs = straightAt(ss, true);
        V_record* ve = straightAt(se, true);
        if (!vs || !ve)
            return false;
        centreX(arc) = half(int64_t(centreX(vs)) + centreX(ve));
        // Both keys measure the radius to the left line, which is at the start for 18 and at the
        // end for 33.
        r = absolute(int64_t(centreX(arc)) - centreX(key == 18 ? vs : ve));
        return true;
    }
    // The same turned by a quarter: the ends lie above and below, the lines are level, and the
    // radius is measured to the upper one for either key.
    case 72:
    case 132: {
        V_record* hs = straightAt(ss, false);
        V_record* he = straightAt(se, false);
        if (!hs || !he)
            return false;
        centreY(arc) = half(int64_t(centreY(hs)) + centreY(he));
        r = absolute(int64_t(centreY(arc)) - centreY(key == 72 ? he : hs));
        return true;
    }
    // Quarter turns, one end beside the centre and one above or below it. In these four keys the
    // ends follow each other counterclockwise as seen on screen; the same pairs in reverse order,
    // such as 40, reach the default.
    case 24:
    case 36:
    case 65:
    case 130: {
        // The end beside the centre (code 1 or 2) meets the upright line. For 24 and 36 that is
        // the arc's end, for 65 and 130 its start.
        const bool verticalAtEnd = key == 24 || key == 36;
        V_record* v = straightAt(verticalAtEnd ? se : ss, true);
        V_record* h = straightAt(verticalAtEnd ? ss : se, false);
        if (!v || !h)
            return false;
        // The centre is set one radius from each line, on the side where the other line's centre
        // lies. An upright line centred at (10240, 20480), a level one at (30720, 40960) and
        // radius 5120 give the centre (15360, 35840).
        centreX(arc) = centreX(h) >= centreX(v) ? centreX(v) + r : centreX(v) - r;
        centreY(arc) = centreY(h) >= centreY(v) ? centreY(h) - r : centreY(h) + r;
        return true;
    }
    default: return false;
    }
}

} // namespace

int r2vAlignmentGroupCount(const R2vAlignmentList& list)
{
    if (!list.vertices || list.vertexCount <= 0)
        return 0;
    // A group needs both of its points; an unpaired last one is ignored.
    return std::min(list.vertexCount, R2V_MAX_ALIGNMENT_POINTS) / 2;
}

// A value joins the first slot within the tolerance, or else opens a new one; once the slots are
// full, a value that fits none is dropped. With tolerance 10240, the values 102400, 105000 and
// 150000 leave 102400 counted twice and 150000 once.
void r2vPitchHistogramAdd(int32_t value, double tolerance)
{
    if (value == 0) {
        std::fill(std::begin(gPitch), std::end(gPitch), PitchSlot{0, 0});
        return;
    }
    for (PitchSlot& slot : gPitch) {
        // Tested before the tolerance, since a small distance would otherwise match a free slot
        // and be counted there without its value being stored.
        if (slot.value == 0) {
            slot = {value, 1};
            return;
        }
        if (std::fabs(double(slot.value) - value) <= tolerance) {
            ++slot.count;
            return;
        }
    }
}

int32_t r2vPitchHistogramMode()
{
    const PitchSlot* best = nullptr;
    for (const PitchSlot& slot : gPitch) {
        if (slot.value == 0)
            break;
        // The strict comparison lets the earliest slot win a tie.
        if (!best || slot.count > best->count)
            best = &slot;
    }
    return best ? best->value : 0;
}

void snapAlignments(double orthoTolerance, int orthoUseWidth, double gridTolerance,
                    int gridUseWidth, R2vAlignmentList list, int estimateGrid)
{
    const int groups = r2vAlignmentGroupCount(list);
    if (groups == 0)
        return;
    VrDirection directions[R2V_MAX_ALIGNMENT_GROUPS];
    for (int k = 0; k < groups; ++k) {
        // The group's angle is taken with y upwards while the picture's y runs down, hence the
        // negated sine. Rounding turns the tiny cosine of a right angle into 0, the exact value
        // straightAt looks for.
        const double theta = angleOf(list, k);
        directions[k] = vrUnitDirection(roundAway(std::cos(theta) * 32767),
                                        roundAway(-std::sin(theta) * 32767));
    }

    R2vSnapList snaps{};
    V_Iterate_begin(kLineTypes, 0);
    while (V_record* line = V_Iterate_next()) {
        // Lines that belong to a composed record are passed over, as are those without regression
        // sums, which have no length to judge by.
        if (ownerOf(line) || !regresOf(line) || line->snapMark == 255)
            continue;
        const int32_t h = lengthOf(line);
        const int32_t d = orthoUseWidth ? int32_t(r2v::strokeWidthOf(line))
                                        : static_cast<int32_t>(orthoTolerance);
        const int32_t t = std::min(h / 3, d);
        const VrDirection ld = directionOf(line);
        const double alpha = std::atan2(double(ld.y), double(ld.x));
        int winner = -1;
        int64_t best = 0;
        for (int k = 0; k < groups; ++k) {
            // Folds the difference into 0 to a quarter turn, as a line has no sense of direction.
            // For a group at angle 0 and alpha 3.1, 3.1 becomes about -0.04 and then 0.04.
            double delta = std::fabs(-angleOf(list, k) - alpha);
            if (delta > kPi)
                delta -= kPi;
            if (delta > kPi / 2)
                delta -= kPi;
            delta = std::fabs(delta);
            const int64_t deviation = std::llabs(std::llround(std::floor(std::sin(delta) * h)));
            // Deviations are whole pixels, so groups of nearly equal angle can tie, and the one
            // listed first then keeps the line.
            if (deviation <= t && delta < kMaxSnapAngle && (winner < 0 || deviation < best)) {
                winner = k;
                best = deviation;
            }
        }
        if (winner < 0)
            continue;
        setDirection(line, directions[winner]);
        line->typeWord |= R2V_FIXED_GEOMETRY;
        // While estimating, a negative origin x marks a group whose grid is still to be found. Its
        // lines are gathered for estimateGridPitch, which compares them in pairs and so has to
        // wait until the loop has ended.
        if (estimateGrid && originX(list, winner) < 0) {
            appendSnap(snaps, line, winner);
        } else if (pitchOf(list, winner) > 0) {
            (void)snapToGrid(line, static_cast<int32_t>(pitchOf(list, winner) * 1024),
                             gridTolerance, gridUseWidth, roundAway(originX(list, winner) * 1024),
                             roundAway(originY(list, winner) * 1024), directions[winner]);
        }
    }
    V_Iterate_end();

    if (estimateGrid)
        estimateGridPitch(snaps, list, directions, gridUseWidth, gridTolerance);
    if (snaps.entries)
        ToolboxFree(snaps.entries);
}

// Puts the line on a grid line and returns 1, or returns 0 and leaves it unchanged. Pitch and
// origin are in 1/1024 pixel, the tolerance in pixels; the direction is a vector of length 32767.
int snapToGrid(V_record* line, int32_t pitch, double gridTolerance, int gridUseWidth,
               int32_t originX, int32_t originY, VrDirection direction)
{
    if (pitch <= 0)
        return 0;
    const VrPoint origin{originX, originY};
    const VrPoint centre = centreOf(line);
    const double h = std::sqrt(vrPointLineDistance2(centre, origin, direction));
    const double tolerance = gridUseWidth ? std::trunc(r2v::strokeWidthOf(line)) : gridTolerance;
    // Lines shorter than 3 pixels get a limit of 0 and stay put, because both comparisons below
    // are strict.
    const double l = std::min(double(lengthOf(line) / 3), tolerance) * 1024;
    int64_t m = static_cast<int64_t>(std::floor(h / pitch));
    const double r = std::fabs(h - double(m) * pitch);
    // The grid line nearer the origin is tried first and wins if both are within reach. With pitch
    // 10240, limit 2048 and distance 29696, m is 2 and the remainder 9216; the 1024 left to the
    // next line is within the limit, so m becomes 3.
    if (!(r < l)) {
        if (pitch - r < l)
            ++m;
        else
            return 0;
    }
    const VrPoint back{originX - direction.x, originY - direction.y};
    const VrPoint ahead{originX + direction.x, originY + direction.y};
    // The distance has no sign, so the side of the axis on which the centre lies decides which way
    // the pitches are counted.
    const double s = vrSideOfLine(centre, back, ahead) ? -1.0 : 1.0;
    const double step = double(pitch) * double(m) / 32767;
    // The new centre is the origin plus m pitches along the normal, so it lies straight across
    // from the origin. For direction (32767, 0), pitch 10240 and m 3, x becomes the origin's and y
    // lies 30720 from it.
    centreX(line) = originX - roundAway(s * direction.y * step);
    centreY(line) = originY + roundAway(s * direction.x * step);
    return 1;
}

void estimateGridPitch(const R2vSnapList& snaps, R2vAlignmentList list,
                       const VrDirection* directions, int gridUseWidth, double gridTolerance)
{
    (void)directions; // the lines already carry their group's direction
    for (int32_t i = 0; i < snaps.count; ++i) {
        V_record* s = snaps.entries[i].line;
        const int32_t g = snaps.entries[i].group;
        // A line needs at most two partners one pitch away, so it drops out of the search once it
        // has both.
        if (s->alignCount >= 2)
            continue;
        const double base =
            gridUseWidth ? std::trunc(r2v::strokeWidthOf(s)) : std::max(10.0, gridTolerance);
        const double l = std::min(double(lengthOf(s) / 3), base) * 1024;
        const auto candidate = [&](int32_t j) {
            return snaps.entries[j].group == g && snaps.entries[j].line->alignCount < 2;
        };
        // The first line of a group that yields a pitch stores it in the caller's list, and the
        // group's later lines use it. A result of 0 leaves the estimate to the next line.
        if (pitchOf(list, g) == 0) {
            r2vPitchHistogramAdd(0, 0);
            V_record* prev = s;
            for (int32_t j = i + 1; j < snaps.count; ++j) {
                V_record* q = snaps.entries[j].line;
                if (!candidate(j) || !vrLinesOverlap(prev, q))
                    continue;
                r2vPitchHistogramAdd(distanceToLine(prev, q), l);
                // Distances are taken from one overlapping line to the next in list order, not all
                // from s, so evenly spaced lines keep entering the same pitch instead of its
                // multiples.
                prev = q;
            }
            // An integer division: the pitch is kept in whole pixels, so a mode of 20900 gives 20.
            pitchOf(list, g) = r2vPitchHistogramMode() / 1024;
        }
        const double pitch = pitchOf(list, g) * 1024;
        for (int32_t j = i + 1; j < snaps.count && s->alignCount < 2; ++j) {
            V_record* q = snaps.entries[j].line;
            if (!candidate(j) || !vrLinesOverlap(s, q))
                continue;
            if (std::fabs(distanceToLine(s, q) - pitch) < l) {
                ++s->alignCount;
                ++q->alignCount;
            }
        }
    }
}

// Relies on the lines being snapped already, since recentre accepts exactly upright or level
// neighbours and nothing else.
void recentreCornerArcs()
{
    V_Iterate_begin(kArcTypes, 0);
    while (V_record* arc = V_Iterate_next()) {
        if (ownerOf(arc) || (!V_Start_junction(arc) && !V_End_junction(arc)))
            continue;
        if (!recentre(arc))
            continue;
        // The new sums stand for the circle itself, three points heavily
        // weighted; each coordinate is formed in 1/1024 pixel, then
        // truncated to pixels.
        const int64_t cx = centreX(arc);
        const int64_t cy = centreY(arc);
        const int64_t r = radiusOf(arc);
        const auto px = [](int64_t v) { return static_cast<uint16_t>(v / 1024); };
        const struct {
            uint16_t x, y;
            uint32_t weight;
        } points[] = {{px(cx - r), px(cy), 8191},
                      {px(cx + r), px(cy), 8191},
                      {px(cx), px(cy + r), 8191},
                      {px(cx), px(cy + r), 8194}};
        V_regres sums{};
        V_regres term{};
        V_Set_point_regres(points[0].x, points[0].y, points[0].weight, &sums);
        for (size_t i = 1; i < std::size(points); ++i) {
            V_Set_point_regres(points[i].x, points[i].y, points[i].weight, &term);
            V_Add_regres(&sums, &term, &sums);
        }
        // A reference to the record's own pointer, so a newly created block is attached to the
        // arc, while an existing one is overwritten in place.
        V_regres*& block = V_Is_extended(arc) ? arc->ext.regres : arc->link.regres;
        if (!block)
            block = V_Create_regres(); // out of memory ends the conversion
        *block = sums;
    }
    V_Iterate_end();
}

// Without composed segments the drawing keeps the segments: every composed
// record that still has its segments goes, and the segments lose their mark
// and owner so the read-out reports them. A composed record whose segments
// are gone stays, or its stroke would vanish from the result.
void finishComposedSegments(int composedSegments)
{
    // The owners are gathered in a pass of their own because the second pass clears owner links
    // and deletes records, and a composed record may come up after its segments. The pointers
    // serve for comparison and are not followed.
    std::unordered_set<const V_record*> segmentOwners;
    if (composedSegments == 0) {
        V_Iterate_begin(kLinkTypes, 0);
        while (V_record* r = V_Iterate_next())
            if ((r->typeWord & V_MARK_MASK) != 0)
                forEachOwner(r, [&](const V_record* owner) { segmentOwners.insert(owner); });
        V_Iterate_end();
    }
    V_Iterate_begin(kLinkTypes, 0);
    while (V_record* r = V_Iterate_next()) {
        const bool marked = (r->typeWord & V_MARK_MASK) != 0;
        // With composed segments wanted it is the other way round: the marked segments go and
        // their composed records stay.
        if (composedSegments != 0) {
            if (marked)
                V_Delete_record(r);
        } else if (V_Type_in_mask(r, kComposedTypes) && segmentOwners.contains(r)) {
            // This branch comes before the test of the mark, so a composed record that is itself
            // marked is still deleted if it has segments.
            V_Delete_record(r);
        } else if (marked) {
            // The segment stands for itself now: the result read-out skips
            // marked records, and its composed owner is gone.
            r->typeWord &= ~V_MARK_MASK;
            clearOwner(r);
        }
    }
    V_Iterate_end();
    // Follows both passes, which still have to tell composed records from plain ones by their
    // type.
    V_Move_type_lists(V_FLAT_ARC, V_LINE);
    V_Move_type_lists(V_JOINED_LINE, V_LINE);
    V_Move_type_lists(V_JOINED_STRAIGHT_RUN, V_LINE);
    V_Move_type_lists(V_JOINED_ARC, V_ARC);
    V_Move_type_lists(V_JOINED_CIRCLE, V_CIRCLE);
}
