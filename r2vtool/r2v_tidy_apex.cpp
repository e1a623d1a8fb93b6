// The arms of a narrow V met at its apex; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

namespace r2v::tidy {

// Strokes that meet at under kMeetCosine merge towards an apex.
constexpr double kApexFan = 0.5;    // cos 60 degrees: an apex's lines as its branching bends them
constexpr double kApexStem = 0.978; // cos 12 degrees: a V's merged stem along its bisector
// The merged ink of two strokes at angle t runs (ha + hb + kMergedSlack) /
// sin t back from the apex (t kLeastSine at least), and kMergedWidths
// widths and kMergedReach at most.
constexpr double kMergedSlack = 2;
constexpr double kLeastSine = 0.087; // sin 5 degrees: lines nearer parallel have no apex
constexpr double kMergedWidths = 6;
constexpr double kMergedReach = 6;
constexpr double kShortOf = 0.5;     // an end this far or more before a point stops short of it
constexpr double kThroughNode = 1.5; // beyond the wider half width: a way that passes a point
constexpr double kTipBump = 2;       // beyond the half width: how far a bump at a tip draws an end
constexpr double kBeside = 1; // beyond a width: a far end this near another's line is on its stroke
constexpr double kStub = 6;   // beyond a width: a piece no longer is a stub (a hook, a stem's end)
constexpr double kStemFrom = 1.5; // beyond the half width: a stem starts where the others' ends lie
constexpr double kStemLonger = 1; // the most a stem runs beyond the arms' merged ink
// The ink ends within four widths and four pixels ahead of an apex.
constexpr double kApexInkWidths = 4;
constexpr double kApexInkMore = 4;

// An arm of a narrow apex: a line and its end towards the apex.
struct ApexArm {
    int32_t line;
    int end;
    Vec way; // unit, towards the apex
    bool stem = false;
    bool hook = false;     // a ragged tip's spur beside the arms
    bool crossing = false; // met where its line crosses the first arm's, ahead of both
    Vec meet{0, 0};
};

namespace {

// Line l's unit way from its end 1 - e to its end e; false when it is
// too short to tell one.
bool wayTo(const Line& l, int e, Vec& u)
{
    const double length = l.length();
    if (length < kCoincide)
        return false;
    u = {(l.end[e].x - l.end[1 - e].x) / length, (l.end[e].y - l.end[1 - e].y) / length};
    return true;
}

} // namespace

// The apex of a narrow V (an arrow's tip, a glyph's point, a fan of
// strokes meeting at a point): where strokes meet at under 35 degrees
// their ink merges and its middle is one stem, so the lines stop where
// it branches, short of the apex: together, a few pixels apart, one arm
// running through the stem with the other stopped on its stroke, or a
// short line of its own along the stem. The arms all meet at half a
// width before where the ink ends ahead of them, and a line along the
// merged stem is none of theirs.
void Tidy::reachApexes()
{
    if (!ink_)
        return;
    for (size_t i = 0; i < lines_.size(); ++i)
        for (int e = 0; e < 2; ++e)
            meetAtApex(int32_t(i), e);
    for (size_t i = 0; i < lines_.size(); ++i)
        for (int e = 0; e < 2; ++e) {
            reachJunctionApex(int32_t(i), e);
            dropStemToJunction(int32_t(i), e);
        }
}

// The lines that meet at a narrow apex with line i's end e: those that
// share the end and run its way within 60 degrees (an arrowhead's sides
// cut short leave its shaft's line at up to 30 degrees either way), a
// line that leaves it ahead (the merged stem), lines running its way
// within 35 degrees whose free end stopped short of it, within the
// reach of the merged ink, with ink between and their way passing
// through it, and, when the end is free too, lines whose free end
// stops short of where their line crosses line i's, ahead of both
// within the ink. Empty when another stroke or an arc ends there too: a
// junction, no apex.
std::vector<ApexArm> Tidy::armsAt(int32_t i, int e) const
{
    const Line& a = lines_[size_t(i)];
    Vec ua;
    if (!a.alive || a.dashed || !wayTo(a, e, ua))
        return {};
    const Vec node = a.end[e];
    std::vector<ApexArm> arms{{i, e, ua}};
    bool refused = false;
    ends_.near(node, kJoint, [&](int32_t id) {
        Vec q;
        if (refused || !endPoint(id, q) || beyond(q - node, kJoint) || (id >= 0 && id / 2 == i))
            return;
        if (id < 0) {
            refused = true;
            return;
        }
        const int32_t j = id / 2;
        const int f = id % 2;
        for (const ApexArm& m : arms)
            if (m.line == j)
                return;
        const Line& b = lines_[size_t(j)];
        Vec ub;
        if (b.dashed || !wayTo(b, f, ub)) {
            refused = true;
            return;
        }
        if (dot(ub, ua) >= kApexFan)
            arms.push_back({j, f, ub});
        else if (dot(ub, ua) <= -kMeetCosine)
            arms.push_back({j, 1 - f, {-ub.x, -ub.y}}); // leaves ahead: a stem
        else
            refused = true;
    });
    if (refused)
        return {};
    const bool freeNode = arms.size() == 1 && !endNear(node, kJoint, i, i);
    const double reach = 2 * kMergedWidths * a.half + kMergedReach;
    // Where the ink is, when a bump at the tip drew the end out.
    Vec inked = node;
    for (double back = 0.5; !black(inked.x, inked.y) && back <= a.half + kTipBump; back += 0.5)
        inked = inked - 0.5 * ua;
    ends_.near(node, reach + a.half + kOnInk, [&](int32_t id) {
        Vec p;
        if (id < 0 || !endPoint(id, p))
            return;
        const int32_t j = id / 2;
        const int g = id % 2;
        for (const ApexArm& m : arms)
            if (m.line == j)
                return;
        const Line& b = lines_[size_t(j)];
        Vec ub;
        if (b.dashed || !wayTo(b, g, ub) || dot(ub, ua) < kMeetCosine)
            return;
        if (endNear(p, kJoint, j, j))
            return;
        if (stoppedShort(a, ua, node, inked, b, g)) {
            arms.push_back({j, g, ub});
            return;
        }
        // Both ends free and short of where the lines cross, ahead of
        // both within the merged ink: the branches of a stem that the
        // thinning lost.
        const double sign = cross(ua, ub);
        if (!freeNode || std::fabs(sign) < kLeastSine)
            return;
        const double s = cross(p - node, ub) / sign, t = cross(p - node, ua) / sign;
        const double far = 2 * kMergedWidths * std::max(a.half, b.half) + kMergedReach;
        const Vec x = node + s * ua;
        if (s < -kBehind || t < kShortOf || s > far || t > far || !black(x.x, x.y) ||
            !inkAlong(p, x, kPinhole) || (s > kShortOf && !inkAlong(node, x, kPinhole)))
            return;
        arms.push_back({j, g, ub, false, false, true, x});
    });
    return arms;
}

// Whether line b's end g stopped short of line a's end `node` (way ua,
// `inked` the ink's end there) within the merged ink of their strokes:
// b runs a's way within 35 degrees, towards the node, within the reach
// of the merged ink, with ink between and its way passing through it.
bool Tidy::stoppedShort(const Line& a, Vec ua, Vec node, Vec inked, const Line& b, int g) const
{
    Vec ub;
    if (b.dashed || !wayTo(b, g, ub) || dot(ub, ua) < kMeetCosine)
        return false;
    const Vec p = b.end[g];
    const double sine = std::max(std::fabs(cross(ua, ub)), kLeastSine);
    const double most = std::min((a.half + b.half + kMergedSlack) / sine,
                                 2 * kMergedWidths * std::max(a.half, b.half) + kMergedReach);
    return dot(node - p, ub) >= kShortOf && norm(node - p) <= most &&
           toLine(node, p, p + ub) <= std::max(a.half, b.half) + kThroughNode &&
           inkAlong(p, inked, kPinhole);
}

// Whether p lies on the ink of a reported line other than i and j, or
// of an arc or circle: an end there meets that stroke.
bool Tidy::onThirdStroke(Vec p, int32_t i, int32_t j) const
{
    bool on = false;
    spans_.near(p, maxHalf_ + kOnInk, [&](int32_t k) {
        const Line& o = lines_[size_t(k)];
        on = on ||
             (k != i && k != j && o.alive && toSegment(p, o.end[0], o.end[1]) <= o.half + kOnInk);
    });
    for (const int32_t k : rounds_.nearCached(p, 0, roundCache_)) {
        const V_record* a = roundRecords_[size_t(k)];
        const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
        on = on || std::fabs(norm(p - c) - a->ext.radius / kUnit) <= halfOf(a) + kOnInk;
    }
    return on;
}

// A narrow V's arm stopped short on the merged ink of the other, whose
// end is a junction with other strokes (a V's tip touching a line), and
// which meets no third stroke itself: the arm goes on to that junction.
void Tidy::reachJunctionApex(int32_t i, int e)
{
    const Line& a = lines_[size_t(i)];
    Vec ua;
    if (!a.alive || a.dashed || !wayTo(a, e, ua) || !endNear(a.end[e], kJoint, i, i))
        return;
    const Vec node = a.end[e];
    if (!black(node.x, node.y))
        return;
    std::vector<int32_t> arms;
    ends_.near(node, 2 * kMergedWidths * a.half + (kMergedReach + kJoint), [&](int32_t id) {
        Vec p;
        if (id < 0 || id / 2 == i || !endPoint(id, p) || within(p - node, kJoint))
            return;
        const Line& b = lines_[size_t(id / 2)];
        if (!endNear(p, kJoint, id / 2, id / 2) && stoppedShort(a, ua, node, node, b, id % 2) &&
            toLine(b.end[1 - id % 2], a.end[0], a.end[1]) >
                2 * std::max(a.half, b.half) + kBeside &&
            !onThirdStroke(p, i, id / 2))
            arms.push_back(id);
    });
    for (const int32_t id : arms) {
        Line& b = lines_[size_t(id / 2)];
        b.end[id % 2] = node;
        b.changed = true;
        ends_.add(node, id);
        spans_.addSpan(b.end[0], b.end[1], 0, id / 2);
    }
}

// A short piece that carries line i on from its end e, within 35
// degrees, to a junction of other strokes, lying on another stroke's
// ink: the merged stem between where the arm's ink leaves that stroke
// and the tip (an arrowhead's side short of the tip where its shaft
// and a line meet). The arm goes on to the junction; the piece goes.
void Tidy::dropStemToJunction(int32_t i, int e)
{
    Line& a = lines_[size_t(i)];
    Vec ua;
    if (!a.alive || a.dashed || !wayTo(a, e, ua))
        return;
    const Vec p = a.end[e];
    int32_t only = -1;
    int count = 0;
    ends_.near(p, kJoint, [&](int32_t id) {
        Vec q;
        if (id >= 0 && id / 2 != i && id != only && endPoint(id, q) && within(q - p, kJoint)) {
            only = id;
            ++count;
        }
    });
    if (count != 1 || only < 0)
        return;
    const int32_t j = only / 2;
    Line& c = lines_[size_t(j)];
    Vec uc;
    if (c.dashed || c.length() > 2 * a.half + kStub || !wayTo(c, 1 - only % 2, uc) ||
        dot(uc, ua) < kMeetCosine)
        return;
    const Vec q = c.end[1 - only % 2];
    if (endsNear(q, kJoint, i, j, 2) < 2)
        return;
    bool covered = false;
    spans_.near(p, maxHalf_ + kOnInk, [&](int32_t k) {
        const Line& o = lines_[size_t(k)];
        covered = covered || (k != i && k != j && o.alive &&
                              toSegment(p, o.end[0], o.end[1]) <= o.half + kOnInk &&
                              toSegment(q, o.end[0], o.end[1]) <= o.half + kOnInk);
    });
    if (!covered)
        return;
    c.alive = false;
    a.end[e] = q;
    a.changed = true;
    ends_.add(q, endId(i, e));
    spans_.addSpan(a.end[0], a.end[1], 0, i);
}

// Line i's end e and the arms that meet it (see armsAt) end at the
// apex; a stem is dropped. True when anything moved.
bool Tidy::meetAtApex(int32_t i, int e)
{
    std::vector<ApexArm> arms = armsAt(i, e);
    if (arms.size() < 2)
        return false;
    // A stem: a line from where the others' ends lie, no longer than
    // their merged ink, to ahead of them.
    double half = 0;
    for (const ApexArm& m : arms)
        half = std::max(half, lines_[size_t(m.line)].half);
    bool mended = false;
    for (ApexArm& m : arms) {
        const Line& l = lines_[size_t(m.line)];
        const Vec tail = l.end[1 - m.end];
        for (const ApexArm& o : arms)
            if (&o != &m && norm(lines_[size_t(o.line)].end[o.end] - tail) <= half + kStemFrom &&
                l.length() <= 2 * kMergedWidths * half + kMergedReach)
                m.stem = true;
    }
    // A hook: a short line from the apex with a free end beside another
    // arm's line, what a ragged edge leaves at a narrow tip.
    for (ApexArm& m : arms) {
        const Line& l = lines_[size_t(m.line)];
        const Vec tail = l.end[1 - m.end];
        if (m.stem || l.length() > 2 * half + kStub || endNear(tail, kJoint, m.line, m.line))
            continue;
        for (const ApexArm& o : arms) {
            const Line& k = lines_[size_t(o.line)];
            if (&o != &m && !o.stem && k.length() > l.length() &&
                toLine(tail, k.end[0], k.end[1]) <= 2 * std::max(l.half, k.half) + kBeside)
                m.hook = true;
        }
    }
    // The arms' own width: a stem's is the merged ink's.
    Vec sum{0, 0};
    int count = 0;
    bool stem = false;
    half = 0;
    for (const ApexArm& m : arms) {
        stem = stem || m.stem;
        if (!m.stem && !m.hook) {
            sum = sum + m.way;
            half = std::max(half, lines_[size_t(m.line)].half);
            ++count;
        }
    }
    if (count < 2 || norm(sum) < 1e-9)
        return false;
    const Vec d = (1 / norm(sum)) * sum;
    // An arrow's shaft that runs on through where its sides end to the
    // tip is a stem too.
    const Vec node = lines_[size_t(i)].end[e];
    spans_.near(node, maxHalf_ + kOnInk, [&](int32_t j) {
        const Line& o = lines_[size_t(j)];
        const double length = o.length();
        if (stem || !o.alive || o.dashed || length < kCoincide ||
            std::any_of(arms.begin(), arms.end(), [&](const ApexArm& m) { return m.line == j; }))
            return;
        const Vec u = (1 / length) * (o.end[1] - o.end[0]);
        stem = toSegment(node, o.end[0], o.end[1]) <= o.half + kOnInk &&
               std::fabs(dot(u, d)) >= kMeetCosine &&
               std::max(dot(o.end[0] - node, d), dot(o.end[1] - node, d)) > o.half + kOnInk;
    });
    // Every arm runs the apex's way, each two within 35 degrees (60
    // when the stem ends them where it branches, which bends them), and
    // each two are two strokes: each far end off the other's line by
    // more than a width (pieces of one stroke overlap, they are no V).
    for (const ApexArm& m : arms) {
        if (m.stem || m.hook)
            continue;
        if (dot(m.way, d) < kMeetCosine)
            return false;
        const Line& l = lines_[size_t(m.line)];
        for (const ApexArm& o : arms) {
            if (o.stem || o.hook || &o == &m)
                continue;
            const Line& k = lines_[size_t(o.line)];
            if (dot(m.way, o.way) < (stem ? kApexFan : kMeetCosine) ||
                toLine(l.end[1 - m.end], k.end[0], k.end[1]) <= 2 * half + kBeside)
                return false;
        }
    }
    // A stem runs the apex's way, within the merged ink of two of the
    // arms: as long as it may be where they meet at their angle.
    double merged = 0;
    for (const ApexArm& m : arms)
        for (const ApexArm& o : arms)
            if (!m.stem && !o.stem && !m.hook && !o.hook && &o != &m)
                merged = std::max(merged, (lines_[size_t(m.line)].half +
                                           lines_[size_t(o.line)].half + kMergedSlack) /
                                              std::max(std::fabs(cross(m.way, o.way)), kLeastSine));
    // Between two arms it runs their bisector's way (a line that goes on
    // one arm's way past where the other ends is that arm's own), among
    // more within 35 degrees.
    for (const ApexArm& m : arms)
        if (m.stem && (dot(m.way, d) < (count == 2 ? kApexStem : kMeetCosine) ||
                       lines_[size_t(m.line)].length() > merged + kStemLonger))
            return false;
    // From the end furthest ahead, where the ink ends along the way.
    Vec from = lines_[size_t(i)].end[e];
    for (const ApexArm& m : arms) {
        const Vec p = m.crossing ? m.meet : lines_[size_t(m.line)].end[m.end];
        if (!m.hook && dot(p - from, d) > 0)
            from = p;
    }
    // Back onto the ink when a bump at the tip drew an end out.
    for (double back = 0.5; !black(from.x, from.y) && back <= half + kTipBump; back += 0.5)
        from = from - 0.5 * d;
    double last = 0;
    if (!black(from.x, from.y) || !inkEnds(from, d, 2 * kApexInkWidths * half + kApexInkMore, last))
        return false;
    const double ahead = last + kEdgeBeyond - half;
    const Vec apex = std::fabs(ahead) >= kLeastMove ? from + ahead * d : from;
    // A line of the apex's way that already ends there meets it too.
    ends_.near(apex, half + kOnInk, [&](int32_t id) {
        Vec q, u;
        if (id < 0 || !endPoint(id, q) || norm(q - apex) > half + kOnInk)
            return;
        for (const ApexArm& m : arms)
            if (m.line == id / 2)
                return;
        if (wayTo(lines_[size_t(id / 2)], id % 2, u) && dot(u, d) >= kMeetCosine)
            arms.push_back({id / 2, id % 2, u});
    });
    for (const ApexArm& m : arms)
        mended = mended || m.stem || m.hook ||
                 norm(lines_[size_t(m.line)].end[m.end] - apex) > kLeastMove;
    if (!mended)
        return false;
    for (const ApexArm& m : arms) {
        Line& l = lines_[size_t(m.line)];
        if (m.stem || m.hook) {
            l.alive = false;
            continue;
        }
        l.end[m.end] = apex;
        l.changed = true;
        ends_.add(apex, endId(m.line, m.end));
        spans_.addSpan(l.end[0], l.end[1], 0, m.line);
    }
    return true;
}

} // namespace r2v::tidy
