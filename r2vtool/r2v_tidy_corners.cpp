// Corners met: where a ragged edge broke them, and where the skeleton cut
// them; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

namespace r2v::tidy {

// A broken corner's ends stop within two widths (of a stroke a pixel wide
// in half at least) and three pixels of the meeting point and of each
// other; the point may lie kBehind an end.
constexpr double kCornerWidths = 2;
constexpr double kCornerLeastHalf = 1;
constexpr double kCornerGap = 3;
// A chamfer's ink is measured on kChamferRays rays over the middle
// kChamferSpan of the way between the walls' ends.
constexpr int kChamferRays = 7;
constexpr double kChamferSpan = 0.6;
// The walls are kChamferSides times as long as the chamfer at least: the
// pieces of a small ragged ring are no walls.
constexpr double kChamferSides = 4;
// A corner that the skeleton cut: the two ends lie within the half width
// and two pixels of each other and of where the middles cross, with no
// third end within two and a half pixels of either.
constexpr double kCutCorner = 2;
constexpr double kCutCornerThird = 2.5;
// Each line's middle is measured beyond a width and a pixel of its
// corners (where the other stroke's ink runs into its own), along eight
// widths at most, and only on a line that holds two pixels besides; it
// must run the line's way within 8 degrees.
constexpr double kCutCornerClear = 1;
constexpr double kCutCornerSpanWidths = 8;
constexpr double kCutCornerLeast = 2;
constexpr double kCutCornerAgree = 0.99; // cos 8 degrees

// The chamfer cut across the corner of lines i and j, whose ends ei, ej
// stop short of `at`, where they would cross, which is white: the middle
// of its ink on rays from `at` into the corner (parallel to the
// bisector, over the middle kChamferSpan of the way between the ends)
// fitted with a line, which meets each line within the ends' reach and
// at kMeetSine or more, and is longer than the stroke is wide, a
// kChamferSides'th of each line at most, and inked all along. ci and cj are where it meets lines i and j.
bool Tidy::chamferAcross(int32_t i, int ei, int32_t j, int ej, Vec at, double half, Vec& ci,
                         Vec& cj) const
{
    const Line& a = lines_[size_t(i)];
    const Line& b = lines_[size_t(j)];
    const Vec u = (1 / a.length()) * (a.end[ei] - a.end[1 - ei]);
    const Vec v = (1 / b.length()) * (b.end[ej] - b.end[1 - ej]);
    const Vec inward = -1.0 * (u + v);
    const double n = norm(inward);
    if (n <= 0)
        return false;
    const Vec in = (1 / n) * inward;
    const Vec across{-in.y, in.x};
    const double si = dot(a.end[ei] - at, across), sj = dot(b.end[ej] - at, across);
    const double reach = norm(a.end[ei] - b.end[ej]) + 2 * half;
    std::vector<Vec> middles;
    for (int k = 0; k < kChamferRays; ++k) {
        const double t = (1 - kChamferSpan) / 2 + kChamferSpan * k / (kChamferRays - 1);
        const Vec p = at + (si + t * (sj - si)) * across;
        double m = 0;
        if (runMiddle(p, in, 0, reach, 0, m))
            middles.push_back(p + m * in);
    }
    if (int(middles.size()) < kChamferRays - 1)
        return false;
    Vec c, w;
    leastSquaresLine(middles, c, w);
    const auto meet = [&](Vec p, Vec way, Vec& out) {
        const double d = cross(way, w);
        if (std::fabs(d) < kMeetSine)
            return false;
        out = p + (cross(c - p, w) / d) * way;
        return true;
    };
    const double most = 2 * kCornerWidths * std::max(half, kCornerLeastHalf) + kCornerGap;
    return meet(a.end[ei], u, ci) && meet(b.end[ej], v, cj) && norm(ci - a.end[ei]) <= most &&
           norm(cj - b.end[ej]) <= most && dot(ci - a.end[1 - ei], u) > 0 &&
           dot(cj - b.end[1 - ej], v) > 0 && norm(ci - cj) > 2 * half &&
           a.length() >= kChamferSides * norm(ci - cj) &&
           b.length() >= kChamferSides * norm(ci - cj) && inkAlong(ci, cj, kPinhole);
}

// A corner that a ragged edge broke: two lines whose ends both stop
// short of where they would meet (bare, within kCornerWidths and
// kCornerGap of the meeting point and of each other, at kMeetSine or
// more, ink all the way) meet there; so do two lines between whose
// ends a short piece cuts the corner, the piece dropped. A chamfer
// wider than the stroke leaves the meeting point white: where the
// ends stop at its ink, its own line joins them (chamferAcross).
void Tidy::closeCorners()
{
    forEachSolidEnd([&](size_t i, int e) {
        const Vec end = lines_[i].end[e];
        if (endNear(end, kJoint, int32_t(i), int32_t(i)))
            return;
        const double reach =
            2 * kCornerWidths * std::max(lines_[i].half, kCornerLeastHalf) + kCornerGap;
        bool done = false;
        std::pair<int32_t, int> moved{0, 0};
        struct {
            Vec a, b;
            double half = 0;
        } chamfer;
        ends_.near(end, reach, [&](int32_t id) {
            if (done || id < 0 || size_t(id / 2) == i)
                return;
            const int32_t j = id / 2;
            const int ej = id % 2;
            Line& b = lines_[size_t(j)];
            if (!b.alive || b.dashed || norm(b.end[ej] - end) > reach ||
                endNear(b.end[ej], kJoint, j, j))
                return;
            const double wide = 2 * kCornerWidths * std::max(lines_[i].half, b.half) + kCornerGap;
            // A short piece whose other end one line shares: the
            // corner is that line's and i's.
            int32_t k = -1;
            int ek = 0;
            if (b.length() <= wide) {
                const Vec other = b.end[1 - ej];
                ends_.near(other, kJoint, [&](int32_t kd) {
                    if (kd < 0 || kd / 2 == j || kd / 2 == int32_t(i))
                        return;
                    const Line& l = lines_[size_t(kd / 2)];
                    if (l.alive && !l.dashed && within(l.end[kd % 2] - other, kJoint) &&
                        !endNear(other, kJoint, j, kd / 2)) {
                        k = kd / 2;
                        ek = kd % 2;
                    }
                });
            }
            const int32_t partner = k >= 0 ? k : j;
            const int ep = k >= 0 ? ek : ej;
            double ti = 0, tp = 0;
            Vec at;
            if (!crossing(int32_t(i), e, partner, ep, ti, tp, at))
                return;
            if (ti < -kBehind || ti > wide || tp < -kBehind || tp > wide)
                return;
            Line& p = lines_[size_t(partner)];
            const double half = std::max(lines_[i].half, p.half);
            if (k >= 0 && (!nearLegs(b.end[0], end, at, p.end[ep], half + kOnLegs) ||
                           !nearLegs(b.end[1], end, at, p.end[ep], half + kOnLegs)))
                return;
            if (!ink_)
                return;
            if (!solidAt(at, half)) {
                // A chamfer: its own line, from wall end to wall end.
                Vec ci, cp;
                if (k >= 0 || !chamferAcross(int32_t(i), e, partner, ep, at, half, ci, cp))
                    return;
                lines_[i].end[e] = ci;
                lines_[i].changed = true;
                p.end[ep] = cp;
                p.changed = true;
                chamfer = {ci, cp, half};
                moved = {partner, ep};
                done = true;
                return;
            }
            if (!inkAlong(end, at, kPinhole) || !inkAlong(p.end[ep], at, kPinhole))
                return;
            if (k >= 0)
                b.alive = false;
            lines_[i].end[e] = at;
            lines_[i].changed = true;
            p.end[ep] = at;
            p.changed = true;
            moved = {partner, ep};
            done = true;
        });
        // The grid takes the new ends once its walk is over.
        if (done) {
            ends_.add(lines_[i].end[e], endId(int32_t(i), e));
            ends_.add(lines_[size_t(moved.first)].end[moved.second],
                      endId(moved.first, moved.second));
            if (chamfer.half > 0)
                addLine(chamfer.a, chamfer.b, chamfer.half);
        }
    });
}

// Two lines that alone share an end at a corner of 35 to 145 degrees
// (kMeetSine, kMeetCosine) meet where their strokes' middles cross: the
// skeleton of a corner cuts it, the more the sharper it is (a small
// triangle's sides stopped a pixel or two inside each corner). Each line's
// middle is measured on the ink away from both its corners, and must run
// the line's way; the crossing must lie in the corner's solid ink, within
// the half width and kCutCorner of both ends. A third end near the corner
// (a junction) leaves it. A thin pen's square corner the skeleton cut
// with a chord of up to kCutChordWidths stroke widths between the lines'
// ends (kept for the fillets' pass, which found no round there) goes, the
// crossing then within half the chord more of each end.
constexpr double kCutChordWidths = 3;

void Tidy::meetAtInkCorners()
{
    forEachSolidEnd([&](size_t i, int e) {
        Line& a = lines_[i];
        const Vec end = a.end[e];
        const int32_t m = nearestEnd(end, a.half + kCutCorner, int32_t(i), int32_t(i));
        if (m < 0)
            return;
        int32_t j = m / 2, chord = -1;
        int ej = m % 2;
        if (const Line& c = lines_[size_t(j)];
            c.alive && !c.dashed && c.length() <= kCutChordWidths * 2 * std::max(a.half, c.half)) {
            const int32_t far = nearestEnd(c.end[1 - ej], c.half + kCutCorner, j, j);
            if (far >= 0 && size_t(far / 2) != i) {
                chord = j;
                j = far / 2;
                ej = far % 2;
            }
        }
        if (size_t(j) < i)
            return; // each corner once
        Line& b = lines_[size_t(j)];
        // A third end near the corner (besides the chord's).
        const int32_t other = chord >= 0 ? chord : j;
        if (!b.alive || b.dashed || endNear(end, kCutCornerThird, int32_t(i), other) ||
            endNear(b.end[ej], kCutCornerThird, chord >= 0 ? j : int32_t(i), other))
            return;
        // 35 degrees each way, by the lines and by their ink.
        const auto clearAngle = [](Vec p, Vec q) {
            return std::fabs(cross(p, q)) >= kMeetSine && dot(p, q) <= kMeetCosine;
        };
        const double la = a.length(), lb = b.length();
        const Vec ua = (1 / la) * (a.end[e] - a.end[1 - e]);
        const Vec vb = (1 / lb) * (b.end[ej] - b.end[1 - ej]);
        const double half = std::max(a.half, b.half);
        const double clear = 2 * half + kCutCornerClear, span = 2 * kCutCornerSpanWidths * half;
        Vec pa, u, pb, v;
        if (la < 2 * clear + kCutCornerLeast || lb < 2 * clear + kCutCornerLeast ||
            !clearAngle(ua, vb) ||
            !inkLineBetween(a, e, std::max(clear, la - clear - span), la - clear, 1, pa, u) ||
            !inkLineBetween(b, ej, std::max(clear, lb - clear - span), lb - clear, 1, pb, v))
            return;
        const double d = cross(u, v);
        if (!clearAngle(u, v) || dot(u, ua) < kCutCornerAgree || dot(v, vb) < kCutCornerAgree)
            return;
        const Vec at = pa + (cross(pb - pa, v) / d) * u;
        const double reach =
            half + kCutCorner + (chord >= 0 ? lines_[size_t(chord)].length() / 2 : 0);
        if (norm(at - end) < kCoincide || norm(at - end) > reach || norm(at - b.end[ej]) > reach ||
            !solidAt(at, half) || !inkAlong(end, at, 0) || !inkAlong(b.end[ej], at, 0))
            return;
        if (chord >= 0)
            lines_[size_t(chord)].alive = false;
        a.end[e] = at;
        a.changed = true;
        b.end[ej] = at;
        b.changed = true;
        ends_.add(at, endId(int32_t(i), e));
        ends_.add(at, endId(j, ej));
    });
}

} // namespace r2v::tidy
