// Short links and 4-way junctions of the contour mode; see vr_map_links.h.
#include "cr2vlib/vr_map_links.h"

#include "cr2vlib/vr_dir.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_map_polyline.h"
#include "cr2vlib/vr_quad.h"

#include <cmath>
#include <iterator>

namespace {

// Prepares the junctions of the contour mode before polylines are composed. vrMergeShortLinks
// first joins the ends of the short links that pass vrShortLinkToMerge, then hands the 4-way blobs
// to Get_index_in_4_junc. That function collects the four links in a FourWay, rates their pairs by
// a common line fit and lets the number of straight pairs choose the rule; generalRule takes the
// cases left undecided. The outcome is kept in the partner slots of the records, where
// vrNextPolylineMember reads it before it searches.
constexpr uint16_t kMarks = 0x0C00;
constexpr uint16_t kDirected =
    (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_CURVE) | (1u << V_JOINED_LINE);

// Cosine limits of the three length classes of a short link.
constexpr int32_t kAwayLimits[3] = {static_cast<int32_t>(-0.15 * 32767),
                                    static_cast<int32_t>(-0.5 * 32767),
                                    static_cast<int32_t>(-0.65 * 32767)};

// The straighter two strokes must run the longer the link between them.
constexpr int32_t kStraightSteps[] = {6,   9,   12,  15,  18,  21,  24,  27,  30,
                                      35,  40,  45,  50,  55,  60,  70,  80,  90,
                                      100, 110, 120, 130, 150, 175, 200, 250, 500};
// Entry i applies while weight / 3 is below step i, and the last entry from 500 up, hence one
// cosine more than there are steps.
constexpr double kStraightCosines[] = {-1.0,  0.61,  0.72,  0.784, 0.853, 0.877, 0.906,
                                       0.908, 0.92,  0.931, 0.931, 0.948, 0.958, 0.958,
                                       0.962, 0.972, 0.976, 0.976, 0.984, 0.985, 0.987,
                                       0.989, 0.989, 0.989, 0.989, 0.994, 0.994, 0.997};
static_assert(std::size(kStraightCosines) == std::size(kStraightSteps) + 1);

constexpr int32_t kStraightResidual = 511;

// Looks up the least cosine the two strokes of a fork must reach. Weight 30 gives w = 10, passes
// steps 6 and 9, stops at 12 and returns 0.72 * 32767 = 23592. Below weight 18 the entry is -1.0,
// practically no limit.
int32_t straightCosine(uint16_t weight)
{
    const int32_t w = weight / 3;
    size_t i = 0;
    while (i < std::size(kStraightSteps) && kStraightSteps[i] <= w)
        ++i;
    return static_cast<int32_t>(kStraightCosines[i] * 32767);
}

// Weights up to 5 allow cosines up to -4915, 6 to 12 up to -16383, longer links only up to -21298:
// they need strokes that point away more squarely.
int32_t awayLimit(uint16_t weight)
{
    return kAwayLimits[weight <= 5 ? 0 : weight <= 12 ? 1 : 2];
}

bool isLinkLike(const V_record* r)
{
    return r && V_Type_in_mask(r, V_MASK_NODE_LINKS);
}

bool isLoop(const V_record* r)
{
    return r->link.startJunction == r->link.endJunction;
}

// The other links of a junction that run between two different junctions,
// with their inward points there.
int otherLinks(V_record* j, const V_record* line, V_record** out, VrPoint* inward, int room)
{
    int n = 0;
    const int refs = V_Topo_ref_count(j);
    for (int i = 0; i < refs && n < room; ++i) {
        V_record* r = V_Get_topo_ref(j, i);
        // Only records with a direction at their ends count (no arcs in
        // the contour mode, connectors come later).
        if (!r || r == line || !V_Type_in_mask(r, kDirected) || isLoop(r))
            continue;
        out[n] = r;
        inward[n] = Set_direction_vector(r->link.startJunction == j, r).inward;
        ++n;
    }
    return n;
}

int fillCount(const V_record* blob)
{
    int n = 0;
    for (const V_fill* f = blob->blob.fillList; f; f = f->next)
        ++n;
    return n;
}

bool fourWayBlob(const V_record* j)
{
    return j && V_Get_type(j) == V_BLOB && j->blob.linkCount == 4 && fillCount(j) <= 1;
}

// The state of one 4-way junction.
struct FourWay {
    V_record* blob;
    V_record* links[4];
    int atStart[4];
    V_record* sums[4]; // the line whose fitting sums stand for the link here
    bool straight[4][4];
    int32_t residual[4][4];
    int count[4];
};

// Writes both slots together, so that a walk arriving on either link continues on the other.
void pair(FourWay& w, int i, int k)
{
    vrPartnerAt(w.links[i], w.atStart[i]) = w.links[k];
    vrPartnerAt(w.links[k], w.atStart[k]) = w.links[i];
}

int indexOf(const FourWay& w, const V_record* r)
{
    for (int i = 0; i < 4; ++i)
        if (w.links[i] == r)
            return i;
    return -1;
}

// The link across the junction from link i, as an index; -1 when none.
int opposite(const FourWay& w, int i)
{
    V_record* o = nullptr;
    int oStart = 0;
    if (!vrOppositeLink(w.blob, w.links[i], w.atStart[i], &o, &oStart))
        return -1;
    const int k = indexOf(w, o);
    if (k < 0)
        Err_Rtn("Get_index_in_4_junc", VR_FOUR_WAY_ERROR);
    return k;
}

int32_t angleOf(const FourWay& w, int i, int k)
{
    return vrDirectionAngle(w.links[i], w.atStart[i], w.links[k], w.atStart[k]);
}

// The two links other than i and k.
void others(int i, int k, int* u, int* v)
{
    int n = 0;
    for (int x = 0; x < 4; ++x)
        if (x != i && x != k)
            (n++ == 0 ? *u : *v) = x;
}

// Lets a pair pass that does not lie across the junction, provided the two links left over open
// more than 100 degrees.
bool widePair(const FourWay& w, int i, int k)
{
    int u, v;
    others(i, k, &u, &v);
    return angleOf(w, u, v) > VR_ANGLE_100;
}

void generalRule(FourWay& w, int32_t turnLimit, int32_t margin)
{
    // Three starts are enough: each possible pair has a member among links 0 to 2, and the choice
    // of vrNextPolylineMember is mutual. The first accepted pair ends the search.
    for (int k = 0; k < 3; ++k) {
        VrPolylineChain chain{};
        chain.count = 1;
        chain.members[0] = w.links[k];
        chain.forward[0] = 1;
        const VrDirectionVector d = Set_direction_vector(w.atStart[k], w.links[k]);
        V_record* next = nullptr;
        int forward = 0;
        if (vrNextPolylineMember(w.blob, d.end, d.inward, 0, &chain, w.links[k], turnLimit, margin,
                                 &next, &forward) != 1)
            continue;
        const int c = indexOf(w, next);
        if (c < 0)
            Err_Rtn("Get_index_in_4_junc", VR_FOUR_WAY_ERROR);
        const int o = opposite(w, k);
        if (o >= 0 && (o == c || widePair(w, k, c))) {
            pair(w, k, c);
            return;
        }
    }
    // No searched pair was accepted, so position decides: link 0 with the one across, then the
    // remaining two.
    const int j = opposite(w, 0);
    if (j < 0)
        return;
    const int d = j == 1 ? 2 : 1;
    int c = 1;
    while (c == j || c == d || c == 0)
        ++c;
    if (opposite(w, d) != c)
        return;
    if (angleOf(w, 0, j) >= turnLimit)
        pair(w, 0, j);
    if (angleOf(w, d, c) >= turnLimit)
        pair(w, d, c);
}

} // namespace

// Exchanging the two line points exchanges the sides, so b is asked for the side a is not on. When
// a is on neither side the answer is 0.
int vrSeparates(VrPoint p, VrPoint q, VrPoint a, VrPoint b)
{
    if (vrSideOfLine(a, p, q))
        return vrSideOfLine(b, q, p);
    if (vrSideOfLine(a, q, p))
        return vrSideOfLine(b, p, q);
    return 0;
}

int vrCrossingSide(V_record* junction, V_record* line, VrPoint p, VrPoint q)
{
    V_record* links[3];
    VrPoint inward[3];
    if (otherLinks(junction, line, links, inward, 3) != 2)
        return 0;
    const VrPoint a = inward[0], b = inward[1];
    if (vrCosineAt(a, p, b) < -32268)
        return 0; // the two run straight through: a stub, not a bridge
    VrPoint x{};
    if (vrLine4PIntersect(p, q, a, b, &x) != 1)
        return 0;
    // x lies on the line of the link, so one distance exceeds the link's own length when x is
    // outside it. With p at 0, q at 4 and x at -1 the squares are 1 and 25 against 16, a crossing
    // side; at x = 2 both are 4, none.
    const double chord = vrPointDistance2(p, q);
    return vrPointDistance2(x, p) > chord || vrPointDistance2(x, q) > chord ? 1 : 0;
}

// Keeps the other links whose cosine at p against the direction to q is within the limit, and
// hands back the cosine between the two that point away most; a high value means a narrow fork.
// *cosine is written on success alone.
int vrOppositeLinks(V_record* junction, V_record* line, VrPoint p, VrPoint q, int32_t cosineLimit,
                    int32_t* cosine)
{
    if (V_Get_type(junction) != V_BLOB || junction->blob.linkCount != 3)
        return 0;
    V_record* links[3];
    VrPoint inward[3];
    const int n = otherLinks(junction, line, links, inward, 3);
    VrPoint kept[3];
    int32_t keptCosine[3];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t c = vrCosineAt(inward[i], p, q);
        if (c <= cosineLimit) {
            kept[k] = inward[i];
            keptCosine[k] = c;
            ++k;
        }
    }
    if (k < 2)
        return 0;
    // The two pointing farthest away; the first kept on ties.
    int a = keptCosine[1] < keptCosine[0] ? 1 : 0;
    int b = 1 - a;
    for (int i = 2; i < k; ++i) {
        if (keptCosine[i] < keptCosine[a]) {
            b = a;
            a = i;
        } else if (keptCosine[i] < keptCosine[b]) {
            b = i;
        }
    }
    *cosine = vrCosineAt(kept[a], p, kept[b]);
    return 1;
}

// Two ways to qualify: a very short link whose forks both cross outside it, or a link whose
// strokes at both ends point away in narrow forks. A link that fails the first test still gets the
// second.
int vrShortLinkToMerge(V_record* line)
{
    V_record* s = line->link.startJunction;
    V_record* e = line->link.endJunction;
    if (!s || !e || s == e)
        return 0;
    const VrPoint ps = vrStartOf(line), pe = vrEndOf(line);
    const auto threeWayBlob = [](const V_record* j) {
        return V_Get_type(j) == V_BLOB && j->blob.linkCount == 3;
    };
    if (threeWayBlob(s) && threeWayBlob(e)) {
        const int32_t n = line->link.regres ? line->link.regres->count : line->weight;
        // The ratio is n per stroke width, which is width / 5: width 40 and n = 11 give 1.375,
        // short; n = 12 gives 1.5, no longer short.
        const bool isShort = n < 5 || (line->width > 0 && 5.0 * n / line->width < 1.5);
        if (isShort && vrCrossingSide(s, line, ps, pe) && vrCrossingSide(e, line, pe, ps))
            return 1;
    }
    const int32_t limit = awayLimit(line->weight);
    const int32_t straight = straightCosine(line->weight);
    int32_t c = 0;
    if (!vrOppositeLinks(s, line, ps, pe, limit, &c) || c < straight)
        return 0;
    if (!vrOppositeLinks(e, line, pe, ps, limit, &c) || c < straight)
        return 0;
    return 1;
}

// Finds the link whose end, joined with the given link's end, has the other two ends on different
// sides. Both outputs stay untouched when the answer is 0.
int vrOppositeLink(V_record* blob, V_record* link, int atStart, V_record** other, int* otherAtStart)
{
    if (!fourWayBlob(blob))
        return 0;
    V_record* rest[3];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        V_record* r = V_Get_topo_ref(blob, i);
        if (!isLinkLike(r))
            return 0;
        // A marked piece stands for the record that owns it, so the owner is compared and
        // measured. With a second owner it would stand for two links at once, and the junction is
        // given up.
        if (r->typeWord & kMarks && V_Get_type(r) != V_CURVE) {
            if (r->link.owners[0] == link)
                continue;
            if (r->link.owners[1])
                return 0;
            if (r->link.owners[0])
                r = r->link.owners[0];
        }
        if (r == link)
            continue;
        if (isLoop(r))
            return 0;
        if (n == 3)
            return 0;
        rest[n++] = r;
    }
    if (n != 3)
        return 0;
    const VrPoint p = vrEndOfSide(link, atStart);
    VrPoint at[3];
    for (int i = 0; i < 3; ++i)
        at[i] = vrEndOfSide(rest[i], rest[i]->link.startJunction == blob);
    // Each row tries its first index as the opposite one. With p west and the others north, east
    // and south, west-north leaves east and south on one side; west-east parts north from south,
    // so row two wins.
    const int order[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
    for (const auto& o : order) {
        if (vrSeparates(p, at[o[0]], at[o[1]], at[o[2]])) {
            *other = rest[o[0]];
            *otherAtStart = rest[o[0]]->link.startJunction == blob ? 1 : 0;
            return 1;
        }
    }
    return 0;
}

// Fills the partner slots of links that continue one another, and leaves them alone when a
// reference is no usable link. The number of straight pairs picks the branch; generalRule decides
// for none, five or six, and when the position check fails for one or two.
void Get_index_in_4_junc(V_record* blob, int32_t turnLimit, int32_t margin)
{
    FourWay w{};
    w.blob = blob;
    for (int i = 0; i < 4; ++i) {
        V_record* r = V_Get_topo_ref(blob, i);
        if (!isLinkLike(r))
            return;
        if ((r->typeWord & kMarks) && V_Get_type(r) != V_CURVE && r->link.owners[0]) {
            r = r->link.owners[0];
            if (r->link.startJunction != blob && r->link.endJunction != blob)
                return;
        }
        const int type = V_Get_type(r);
        if ((type != V_LINE && type != V_JOINED_LINE && type != V_CURVE) || isLoop(r))
            return;
        w.links[i] = r;
        w.atStart[i] = r->link.startJunction == blob ? 1 : 0;
        w.sums[i] = type == V_CURVE ? (w.atStart[i] ? r->curve.tangent1 : r->curve.tangent2) : r;
    }
    int n = 0;
    for (int i = 0; i < 4; ++i)
        for (int k = i + 1; k < 4; ++k) {
            if (vrShortDirectionAngle(w.links[i], w.atStart[i], w.links[k], w.atStart[k]) <=
                VR_ANGLE_160)
                continue;
            const V_regres* a = w.sums[i] ? w.sums[i]->link.regres : nullptr;
            const V_regres* b = w.sums[k] ? w.sums[k]->link.regres : nullptr;
            if (!a || !b)
                continue;
            V_regres sum{};
            V_Add_regres(a, b, &sum);
            V_fit_result fit{};
            const int32_t residual = V_Line_fit_regres(&sum, VR_FIT_RESIDUAL, &fit);
            w.residual[i][k] = w.residual[k][i] = residual;
            if (residual <= kStraightResidual) {
                w.straight[i][k] = w.straight[k][i] = true;
                ++w.count[i];
                ++w.count[k];
                ++n;
            }
        }

    if (n == 1) {
        int i = 0, k = 0;
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                if (w.straight[a][b])
                    i = a, k = b;
        const int o = opposite(w, k);
        if (o >= 0 && (o == i || widePair(w, i, k))) {
            pair(w, i, k);
            return;
        }
    } else if (n == 2) {
        if (w.count[0] == 1 && w.count[1] == 1 && w.count[2] == 1 && w.count[3] == 1) {
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b)
                    if (w.straight[a][b])
                        pair(w, a, b);
            return;
        }
        // Both pairs share link d here, with p and q as rivals. The lower-numbered p is kept
        // unless q fits better by 100: residuals 300 and 200 choose q, 299 and 200 keep p.
        int d = -1, p = -1, q = -1;
        for (int a = 0; a < 4; ++a) {
            if (w.count[a] == 2 && d < 0)
                d = a;
            else if (w.count[a] == 1 && p < 0)
                p = a;
            else if (w.count[a] == 1 && q < 0)
                q = a;
        }
        const int chosen = w.residual[d][p] >= w.residual[d][q] + 100 ? q : p;
        const int o = opposite(w, d);
        if (o >= 0 && (o == chosen || widePair(w, d, chosen))) {
            pair(w, d, chosen);
            return;
        }
    } else if (n == 3) {
        // Three pairs form a star, a chain or a triangle. A star joins its hub to the link across.
        // In a chain only the outer two pairs hold a link of count 1, so the middle pair is
        // dropped. A triangle has no such link and stays unpaired.
        for (int k = 0; k < 4; ++k)
            if (w.count[k] == 3) {
                const int o = opposite(w, k);
                if (o >= 0)
                    pair(w, k, o);
                return;
            }
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                if (w.straight[a][b] && (w.count[a] == 1 || w.count[b] == 1))
                    pair(w, a, b);
        return;
    } else if (n == 4) {
        const int j = opposite(w, 0);
        if (j < 0)
            return;
        if (w.straight[0][1])
            pair(w, 0, j == 1 ? (w.straight[0][2] ? 2 : 3) : 1);
        else
            pair(w, 0, j == 2 ? 3 : 2);
        return;
    }
    generalRule(w, turnLimit, margin);
}

// The mask is set first, as the searches under generalRule read records by it. Merging comes
// before pairing: joining two 3-way junctions leaves 2 + 2 = 4 links, so the second scan also
// meets the junctions the first one made.
void vrMergeShortLinks(uint16_t searchMask, int32_t turnLimit, int32_t margin)
{
    vrSetReadTypeMask(searchMask);
    V_Iterate_begin(1u << V_LINE, 0);
    while (V_record* r = V_Iterate_next())
        if (vrShortLinkToMerge(r))
            V_Join_at_node(r);
    V_Iterate_end();
    V_Iterate_begin(1u << V_BLOB, 0);
    while (V_record* b = V_Iterate_next())
        if (fourWayBlob(b))
            Get_index_in_4_junc(b, turnLimit, margin);
    V_Iterate_end();
}
