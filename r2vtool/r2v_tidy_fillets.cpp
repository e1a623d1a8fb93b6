// Fillets that came out as corners, chords or arcs off their tangents made
// arcs on their tangents; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

#include "cr2vlib/vr_error.h"

#include <array>

namespace r2v::tidy {

constexpr double kFilletRms = 0.6; // pixels: the most a fillet's ink may stray from its circle
// fitFillet: no fillet where the lines turn by under kFilletLeastSine (the
// sine of half the turn) or nearly back; the ink's middle is looked for
// kFilletFar along the bisector, and kFilletAcross either side of each
// circle, on rays over the middle of the fan (kFanFrom, kFanSpan of it),
// for radii from kRadiusFrom to kRadiusTo of the first guess, a
// hundredth of it (kRadiusStep at least) apart.
constexpr double kFilletLeastSine = 0.1;
constexpr double kFilletFar = 400;
constexpr double kFilletAcross = 3;
constexpr double kFanFrom = 0.1, kFanSpan = 0.8;
constexpr double kRadiusFrom = 0.7, kRadiusTo = 1.4;
constexpr double kRadiusStep = 0.1;
constexpr double kRadiusSteps = 100;
constexpr double kRadiusFinest = 0.01;
constexpr double kFreeLeast = 32; // pixels of radius
constexpr int kFreeLeastRays = 9;
constexpr double kFreeRays = 2; // per pixel of the free circle's arc
constexpr double kTangentSlack =
    0.75; // pixels: the free circle's distance from a line off its radius
// fitFillet: a corner whose sides' ways meet at a cosine under this is
// nearly right, its tangent points kept r tan(half the corner) from it.
constexpr double kNearlyRight = 0.1;
constexpr double kBisectorLeast = 9;   // pixels of radius
constexpr double kBisectorRms = 0.3;   // pixels
constexpr double kBisectorSlack = 0.4; // pixels: as kTangentSlack
constexpr int kBisectorRounds = 4;
// roundFillets: the other line's end (or a chord shorter than the line and
// kLongestChord) lies within a width and kFilletReach; the corner is white
// kWhiteRound round where the lines cross as found and as their ink has
// it, the two within kCornersAgree; the radius is kFilletLeastHalves half
// widths and kFilletLeast at least; each line goes on beyond its tangent
// point by kFilletGoesOn at least (a stroke font's D at 2.5 mm and 300
// dpi keeps 7.9 pixels of bar past its corner; a small polygon's side
// between two blunt corners fitted as fillets keeps less), its ends within
// kFilletStay of where they were, and one short of its tangent point by
// over kFilletShort goes on along ink; the ink follows the fillet
// kFilletBetter closer than the corner or chord found (than a chord, at
// most as far again as it strays from the fillet; than an arc, within
// kArcLooser as close).
constexpr double kFilletReach = 3;
constexpr double kLongestChord = 48;
// A lettering's corner of a few pixels' radius in a thick pen leaves its
// crossing under a pixel clear of the ink: white half a pixel round.
constexpr double kWhiteRound = 0.5;
constexpr double kCornersAgree = 1.5;
constexpr double kFilletLeastHalves = 3, kFilletLeast = 5;
constexpr double kFilletGoesOn = 7;
constexpr double kFilletStay = 1;
constexpr double kFilletShort = 0.5;
constexpr double kFilletBetter = 0.25;
constexpr double kArcLooser = 0.1;
// filletIntoArc: the fillet's circle keeps r from the line and R + r (or
// R - r inside) from the arc's centre, its radius sought from a half width
// and kLeastRadius to the line's length, a hundredth of it (kRadiusStep at
// least) apart (the arc's side nears its tangent only at the corner: no
// guess from the ink along the bisector held); the arc keeps kArcKept of
// its turn.
constexpr double kArcKept = 0.1;
// The arc's circle is measured again on the middle of its turn, from
// kArcBodyFrom of it for kArcBodySpan.
constexpr double kArcBodyFrom = 0.2, kArcBodySpan = 0.6;
constexpr double kArcBodyRms = 0.3; // pixels
// The fillet is fitted kFilletRefits times, each line's ink measured
// again from kFilletSideFrom of the way from its far end (and a width and
// kFilletClear from it where another line ends there, if that leaves
// kFilletLeastSpan) to a width and
// kFilletClear short of the tangent point found, a middle every
// kFilletMiddles'th of that (a pixel at least); the crossings agree
// within kCornersAgree and kCornersAgreeShare of their distance.
constexpr int kFilletRefits = 3;
constexpr double kFilletSideFrom = 0.1;
constexpr double kFilletLeastSpan = 4;
constexpr double kFilletClear = 2;
constexpr double kFilletMiddles = 80;
constexpr double kCornersAgreeShare = 0.01;
// splitBarredArcs: an arc of at most kBarredRadius whose ink's middle,
// read on a ray every kBarredRays'th of a pixel of its length, runs
// straight from one end (within kBarStraight of its line) for
// kBarLeast and kBarLeastWidths widths at least, and round after (within
// kBarRoundRms of a circle at most 1 / kBarOpened of the arc's radius),
// following the two kBarBetter as closely as its circle at most.
constexpr double kBarredRadius = 32;
constexpr double kBarredRays = 1;
constexpr double kBarStraight = 0.35;
constexpr double kBarLeast = 6, kBarLeastWidths = 1.5;
constexpr double kBarRoundRms = 0.4;
constexpr double kBarOpened = 1.25;
constexpr double kBarBetter = 0.5;
constexpr int kBarLeastRound = 5;     // rays on the round part
constexpr double kBarRoundTurn = 2.1; // radians: a corner, not a bow's half turn
// splitOvalEnds: an arc of at most kOvalRadius whose ink's middle, read
// as splitBarredArcs reads it, follows two circles, the one at an end
// (over kOvalLeastRays rays at least, the rest over twice as many) at
// most 1 / kOvalTighter of the other's radius, each within kOvalRms, the
// two within kBarBetter of the one circle's spread; where two such arcs
// meet, their ends' circles agree within kOvalAgree and follow one circle
// within kOvalRms.
constexpr double kOvalRadius = 64;
constexpr int kOvalLeastRays = 4;
constexpr double kOvalTighter = 2;
constexpr double kOvalRms = 0.4;
constexpr double kOvalAgree = 3;

// A fillet's circle, its tangent points on the two lines, and the ink's
// middle along it.
struct Fillet {
    Vec centre, tangentU, tangentV;
    double radius = 0, rms = 0;
    std::vector<Vec> points;
};

namespace {

// The start and end of an arc from p to q about c the short way round,
// as the records keep them: with y down, the angles grow from the end
// to the start.
void arcEnds(Vec c, Vec p, Vec q, Vec& start, Vec& end)
{
    double t = std::atan2(p.y - c.y, p.x - c.x) - std::atan2(q.y - c.y, q.x - c.x);
    while (t < 0)
        t += 2 * M_PI;
    while (t >= 2 * M_PI)
        t -= 2 * M_PI;
    start = t < M_PI ? p : q;
    end = t < M_PI ? q : p;
}

void setArc(V_record* r, const Fillet& f)
{
    Vec start, end;
    arcEnds(f.centre, f.tangentU, f.tangentV, start, end);
    r->ext.startX = int32_t(std::lround(start.x * kUnit));
    r->ext.startY = int32_t(std::lround(start.y * kUnit));
    r->ext.endX = int32_t(std::lround(end.x * kUnit));
    r->ext.endY = int32_t(std::lround(end.y * kUnit));
    r->ext.centreX = int32_t(std::lround(f.centre.x * kUnit));
    r->ext.centreY = int32_t(std::lround(f.centre.y * kUnit));
    r->ext.radius = int32_t(std::lround(f.radius * kUnit));
    r->weight = uint16_t(std::min(65535.0, f.radius));
}

// The turn about c from p to q the short way round, in -pi .. pi.
double shortTurn(Vec c, Vec p, Vec q)
{
    double t = std::atan2(q.y - c.y, q.x - c.x) - std::atan2(p.y - c.y, p.x - c.x);
    while (t > M_PI)
        t -= 2 * M_PI;
    while (t < -M_PI)
        t += 2 * M_PI;
    return t;
}

// Distance of p from the polyline through `points`.
double toPolyline(Vec p, const std::vector<Vec>& points)
{
    double d = 1e300;
    for (size_t k = 1; k < points.size(); ++k)
        d = std::min(d, toSegment(p, points[k - 1], points[k]));
    return d;
}

// The circle tangent to the line through p along u (towards the corner x)
// and to the circle about c of radius big, in the wedge between the line
// behind x and the arc's way w from x, whose ink's middle (read by
// `middle` on rays from its centre) follows it best. False when no radius
// keeps within kFilletRms. tangentU is where it touches the line,
// tangentV the arc.
template <class Middle>
bool fitLineArcFillet(Vec p, Vec u, Vec c, double big, Vec x, Vec w, double half, double most,
                      const Middle& middle, Fillet& f)
{
    const Vec nrm{-u.y, u.x};
    const double side = dot(w, nrm) >= 0 ? 1 : -1;
    const Vec sum{w.x - u.x, w.y - u.y};
    const double n = norm(sum);
    const double sinHalf = std::sqrt(std::max(0.0, (1 + dot(u, w)) / 2));
    if (n <= 0 || sinHalf < kFilletLeastSine || sinHalf > 1 - kFilletLeastSine)
        return false;
    const Vec b{sum.x / n, sum.y / n};
    // Outside the arc's circle the fillet keeps R + r from its centre.
    const double outside = dot(b, x - c) >= 0 ? 1 : -1;
    const auto place = [&](double r, Vec& o, Vec& t1, Vec& t2) {
        const Vec q = p + (side * r) * nrm;
        const double rr = big + outside * r;
        if (rr <= 0)
            return false;
        const Vec d = q - c;
        const double bq = dot(d, u), cq = dot(d, d) - rr * rr, disc = bq * bq - cq;
        if (disc < 0)
            return false;
        const double s0 = -bq - std::sqrt(disc), s1 = -bq + std::sqrt(disc);
        const Vec o0 = q + s0 * u, o1 = q + s1 * u;
        o = norm(o0 - x) < norm(o1 - x) ? o0 : o1;
        t1 = o - (side * r) * nrm;
        const double oc = norm(o - c);
        if (oc <= 0)
            return false;
        t2 = c + (big / oc) * (o - c);
        return dot(t1 - x, u) < 0 && dot(t2 - x, w) > 0;
    };
    const auto rays = [&](double r, double& sq, std::vector<Vec>& points) {
        Vec o, t1, t2;
        if (!place(r, o, t1, t2))
            return false;
        const double a0 = std::atan2(t1.y - o.y, t1.x - o.x);
        const double span = shortTurn(o, t1, t2);
        const int count = std::max(5, int(std::fabs(span) * r / 2));
        points.clear();
        sq = 0;
        for (int t = 0; t < count; ++t) {
            const double a = a0 + span * (kFanFrom + kFanSpan * t / (count - 1));
            const Vec d{std::cos(a), std::sin(a)};
            double mid = 0;
            if (!middle(o, d, std::max(0.0, r - half - kFilletAcross), r + half + kFilletAcross, r,
                        mid))
                return false;
            points.push_back(o + mid * d);
            sq += (mid - r) * (mid - r);
        }
        sq /= double(count);
        return true;
    };
    const double least = half + kLeastRadius;
    double best = -1;
    std::vector<Vec> points;
    for (double r = least; r <= most; r += std::max(kRadiusStep, r / kRadiusSteps)) {
        double sq = 0;
        if (rays(r, sq, points) && (best < 0 || sq < best)) {
            best = sq;
            f.radius = r;
            f.points = points;
        }
    }
    if (best < 0)
        return false;
    for (double d = std::max(kRadiusStep, f.radius / kRadiusSteps) / 2; d >= kRadiusFinest;
         d /= 2) {
        const double was = f.radius;
        for (const double r : {was - d, was + d}) {
            double sq = 0;
            if (r > least && rays(r, sq, points) && sq < best) {
                best = sq;
                f.radius = r;
                f.points = points;
            }
        }
    }
    f.rms = std::sqrt(best);
    return f.rms <= kFilletRms && place(f.radius, f.centre, f.tangentU, f.tangentV);
}

} // namespace

// A fillet's corner: two lines running at kMeetSine or more towards
// where they would cross, u and v their ways there, and the ink bending
// round that point on a circle tangent to both. Its radius is the one
// whose circle the middle of the ink follows best; false when ink is
// missing or strays from every circle by more than kFilletRms. `rms`
// is how far the ink's middle lies from that circle, `points` where it
// lies.
bool Tidy::fitFillet(Vec at, Vec u, Vec v, double half, Fillet& f) const
{
    const double sinHalf = std::sqrt(std::max(0.0, (1 - dot(u, v)) / 2));
    const double cosHalf = std::sqrt(std::max(0.0, (1 + dot(u, v)) / 2));
    const Vec sum{-u.x - v.x, -u.y - v.y};
    const double n = norm(sum);
    if (sinHalf < kFilletLeastSine || cosHalf < kFilletLeastSine || n <= 0)
        return false;
    const Vec b{sum.x / n, sum.y / n};
    // The ink's middle along the bisector, the first run from the
    // corner, is the fillet's middle: a first guess of the radius.
    double m = 0;
    if (!runMiddle(at, b, 0, kFilletFar, 0, m))
        return false;
    const double r0 = m * sinHalf / (1 - sinHalf);
    if (r0 < half + kLeastRadius)
        return false;
    // The fan of rays for radius r: the mean square of the ink's
    // middle off the circle, or false when a ray meets no ink or when
    // the squares so far already lose to `best`, or exceed what a
    // fillet may have (sums of squares only grow; the margin covers
    // the rounding of summing in another order). Most corners tried
    // are no fillet, and a ray that ruled out one radius mostly rules
    // out the next: it goes first.
    const double worst = 1.01 * kFilletRms * kFilletRms;
    double best = -1;
    size_t bestK = 0;
    double failedAt = -1; // where along the fan (0 to 1) the last radius was ruled out
    std::vector<double> offsets;
    const auto rays = [&](double r, double& sq, std::vector<Vec>& points) {
        const Vec c{at.x + b.x * r / sinHalf, at.y + b.y * r / sinHalf};
        // The fan spans the turn between the points r tan(half the corner)
        // from the corner, as the radii were tuned on.
        const Vec tu{at.x - u.x * r * sinHalf / cosHalf, at.y - u.y * r * sinHalf / cosHalf};
        const Vec tv{at.x - v.x * r * sinHalf / cosHalf, at.y - v.y * r * sinHalf / cosHalf};
        const double a0 = std::atan2(tu.y - c.y, tu.x - c.x);
        const double span = shortTurn(c, tu, tv);
        const int count = std::max(5, int(std::fabs(span) * r / 2));
        const int first =
            failedAt < 0 ? 0 : std::clamp(int(std::lround(failedAt * (count - 1))), 0, count - 1);
        offsets.assign(size_t(count), 0);
        points.assign(size_t(count), {});
        double some = 0;
        for (int t = 0; t < count; ++t) {
            const int q = t == 0 ? first : t <= first ? t - 1 : t;
            const double a = a0 + span * (kFanFrom + kFanSpan * q / (count - 1));
            const Vec d{std::cos(a), std::sin(a)};
            double mid = 0;
            if (!runMiddle(c, d, std::max(0.0, r - half - kFilletAcross), r + half + kFilletAcross,
                           r, mid)) {
                failedAt = double(q) / (count - 1);
                return false;
            }
            const double o = mid - r;
            offsets[size_t(q)] = o;
            points[size_t(q)] = {c.x + d.x * mid, c.y + d.y * mid};
            some += o * o;
            if (some / double(count) > (best >= 0 ? best : worst) * (1 + 1e-9)) {
                failedAt = double(q) / (count - 1);
                return false;
            }
        }
        sq = 0;
        for (const double o : offsets)
            sq += o * o;
        sq /= double(count);
        return true;
    };
    std::vector<double> radii;
    const double step = std::max(kRadiusStep, r0 / kRadiusSteps);
    for (double r = std::max(half + kLeastRadius, kRadiusFrom * r0); r <= kRadiusTo * r0; r += step)
        radii.push_back(r);
    if (radii.empty())
        return false;
    // From the first guess outwards, so that the best is met early and
    // most other radii are given up after a few rays.
    const auto guess =
        size_t(std::clamp(std::lround((r0 - radii[0]) / step), 0L, long(radii.size()) - 1));
    std::vector<Vec> points;
    for (size_t tried = 0; tried < 2 * radii.size(); ++tried) {
        const size_t k = tried % 2 ? guess + (tried + 1) / 2 : guess - tried / 2;
        if (k >= radii.size() || (tried % 2 == 0 && tried / 2 > guess))
            continue;
        double sq = 0;
        if (!rays(radii[k], sq, points))
            continue;
        if (best < 0 || sq < best || (sq == best && k < bestK)) {
            best = sq;
            bestK = k;
            f.radius = radii[k];
            f.points = points;
        }
    }
    if (best < 0)
        return false;
    // The step is a hundredth of the radius: a radius off by half of it
    // strays from the ink by more than the pixels do. Halved steps
    // either way from the best find it within a pixel's hundredth.
    for (double d = step / 2; d >= kRadiusFinest; d /= 2) {
        const double was = f.radius;
        for (const double r : {was - d, was + d}) {
            double sq = 0;
            if (r > half + kLeastRadius && rays(r, sq, points) && sq < best) {
                best = sq;
                f.radius = r;
                f.points = points;
            }
        }
    }
    const double r = f.radius;
    f.rms = std::sqrt(best);
    f.centre = {at.x + b.x * r / sinHalf, at.y + b.y * r / sinHalf};
    // The tangent points lie r cot(half the corner) from the corner, where
    // the circle held on the bisector touches the sides. Within
    // kNearlyRight of a right angle, where cot and tan of the half corner
    // are both about 1, they keep r tan(half the corner): the sides and
    // corners of ragged plates and of lettering were tuned on it.
    const double toTangent =
        r * (std::fabs(dot(u, v)) < kNearlyRight ? sinHalf / cosHalf : cosHalf / sinHalf);
    f.tangentU = {at.x - u.x * toTangent, at.y - u.y * toTangent};
    f.tangentV = {at.x - v.x * toTangent, at.y - v.y * toTangent};
    // A line's ink lies up to half a pixel off where it was drawn (its
    // pixels are whole), and the circle held tangent to both moves by
    // over twice that along the bisector: a fillet came out several
    // per cent large. The circle through the ink's middles along the
    // fillet itself, measured again from its own centre, stands when it
    // stays tangent to both lines within kTangentSlack and follows the
    // ink as closely. Along a fillet of under kFreeLeast the ink's
    // pixels leave too few middles to hold a free circle.
    // The tangent point on the line through `at` along w: the point of
    // the circle about c of radius q nearest it.
    const auto touchOf = [&](Vec c, double q, Vec w) {
        const Vec foot = at + dot(c - at, w) * w;
        const double d = norm(foot - c);
        return d > 0 ? c + (q / d) * (foot - c) : foot;
    };
    // The stroke's middle along rays from c fanned over the turn from t0
    // to t1, read across the ring of radius q: each ray's direction and
    // the middle's distance from c. False where a ray finds no ink.
    struct Ray {
        Vec d;
        double mid;
    };
    std::vector<Ray> fan;
    const auto fanMiddles = [&](Vec c, double q, Vec t0, Vec t1) {
        const double a0 = std::atan2(t0.y - c.y, t0.x - c.x);
        const double span = shortTurn(c, t0, t1);
        const int count = std::max(kFreeLeastRays, int(std::fabs(span) * q * kFreeRays));
        fan.clear();
        for (int t = 0; t < count; ++t) {
            const double a = a0 + span * (kFanFrom + kFanSpan * t / std::max(1, count - 1));
            const Vec d{std::cos(a), std::sin(a)};
            double mid = 0;
            if (!runMiddle(c, d, std::max(0.0, q - half - kFilletAcross), q + half + kFilletAcross,
                           q, mid))
                return false;
            fan.push_back({d, mid});
        }
        return true;
    };
    // The circle about c of radius q through the ink's middles `middles`
    // becomes the fillet, its rms `rms`.
    const auto take = [&](Vec c, double q, double rms, std::vector<Vec>& middles) {
        f.centre = c;
        f.radius = q;
        f.rms = rms;
        f.points = std::move(middles);
        f.tangentU = touchOf(c, q, u);
        f.tangentV = touchOf(c, q, v);
        return true;
    };
    // Under kFreeLeast the circle keeps its centre on the bisector, but
    // its distance there and its radius are fitted to the ink's middles
    // alone (kBisectorRounds steps of Gauss-Newton, rays cast again from
    // each centre), and stand when they follow the ink as closely and stay
    // tangent within kBisectorSlack: the half pixel a lettering's bar lies
    // off its stroke made its quarter corners a pixel or two large. Over a
    // quarter turn the two unknowns are loosely held apart (a plate's
    // fillet of 12 pixels came out 2 small at the wider slack); under
    // kBisectorLeast, or on ink straying more than kBisectorRms from the
    // held circle (a ragged scan's), more so.
    if (r < kFreeLeast) {
        if (r < kBisectorLeast || f.rms > kBisectorRms)
            return true;
        double along = r / sinHalf, q = r;
        std::vector<Vec> mids;
        double e2 = 0;
        for (int it = 0; it < kBisectorRounds; ++it) {
            const Vec c = at + along * b;
            if (!fanMiddles(c, q, touchOf(c, q, u), touchOf(c, q, v)))
                return true;
            mids.clear();
            double jss = 0, jsq = 0, jqq = 0, gs = 0, gq = 0;
            e2 = 0;
            for (const Ray& ray : fan) {
                mids.push_back(c + ray.mid * ray.d);
                // The ray's middle off the circle, and how it moves with the
                // centre's distance along the bisector and with the radius.
                const double res = ray.mid - q;
                const double js = -dot(ray.d, b), jq = -1;
                jss += js * js;
                jsq += js * jq;
                jqq += jq * jq;
                gs += js * res;
                gq += jq * res;
                e2 += res * res;
            }
            const double det = jss * jqq - jsq * jsq;
            if (std::fabs(det) < 1e-12)
                return true;
            along += -(jqq * gs - jsq * gq) / det;
            q += -(jss * gq - jsq * gs) / det;
            e2 /= double(fan.size());
        }
        const Vec c = at + along * b;
        const double rms = std::sqrt(e2);
        if (q <= half + kLeastRadius || rms > f.rms ||
            std::fabs(along * sinHalf - q) > kBisectorSlack)
            return true;
        return take(c, q, rms, mids);
    }
    Vec c = f.centre;
    double free = r, rms = 0;
    std::vector<Vec> middles;
    for (int round = 0; round < 2; ++round) {
        if (!leastSquaresCircle(round ? middles : f.points, c, free, rms))
            return true;
        if (!fanMiddles(c, free, f.tangentU, f.tangentV))
            return true;
        middles.clear();
        for (const Ray& ray : fan)
            middles.push_back({c.x + ray.d.x * ray.mid, c.y + ray.d.y * ray.mid});
    }
    if (!leastSquaresCircle(middles, c, free, rms) || rms > f.rms ||
        std::fabs(std::fabs(cross(c - at, u)) - free) > kTangentSlack ||
        std::fabs(std::fabs(cross(c - at, v)) - free) > kTangentSlack)
        return true;
    return take(c, free, rms, middles);
}

void Tidy::makeArcRecord(const Fillet& f, double half)
{
    V_record* r = newPageRecord(handle_, V_ARC);
    r->width = widthWordOfHalf(half);
    setArc(r, f);
    linkPageRecord(handle_, r);
}

// A lettering's bar that runs into a corner of a few pixels' radius fits
// one circle with it within half a pixel, a circle some 1.6 times the
// corner's, and the skeleton's partition took them as one arc over bar and
// corner (a D's top, an n's shoulder), often with a few pixels of the
// side beyond. Read along the arc, the ink's middle runs straight from
// an end (past the ink of a stroke it meets there) and bends after: a
// straight run becomes a line, or goes to the line that ends there
// running its way, and the rest is an arc of its own, so that the
// fillets below meet the bar at its tangent point. A true arc's ink
// keeps bending from its ends; one of large radius runs nearly straight
// over a few pixels, and is left alone.
void Tidy::splitBarredArcs()
{
    const size_t count = arcs_.size();
    for (size_t k = 0; k < count; ++k) {
        V_record* r = arcs_[k];
        double radius = 0, half = 0;
        if (!smallArc(k, kBarredRadius, radius, half))
            continue;
        const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
        double from = 0, sweep = 0;
        std::vector<Vec> middles;
        if (!arcMiddles(k, c, radius, half, from, sweep, middles))
            continue;
        const size_t total = middles.size();
        // How closely one circle follows the ink: the record's own is
        // whole pixels in radius, and a true arc's middles follow their
        // free circle within a few tenths.
        Vec cw{};
        double rw = 0, whole = 0;
        if (!leastSquaresCircle(middles, cw, rw, whole))
            continue;
        // The straight run at each end: the rays skipped at its end (the
        // ink of a stroke met there), how many run straight, their line.
        struct Run {
            size_t skip = 0, length = 0;
            Vec at{}, way{};
        } runs[2];
        const double step = sweep * radius / double(middles.size() - 1); // a step a ray
        const auto lead = size_t((2 * half + kFilletClear) / step);
        for (int side = 0; side < 2; ++side) {
            const auto nth = [&](size_t n) {
                return side == 0 ? middles[n] : middles[total - 1 - n];
            };
            for (size_t skip = 0; skip <= lead; ++skip) {
                std::vector<Vec> run;
                for (size_t n = skip;
                     n + kBarLeastRound + runs[1 - side].length + runs[1 - side].skip < total;
                     ++n) {
                    run.push_back(nth(n));
                    if (run.size() < 3)
                        continue;
                    Vec at{}, way{};
                    leastSquaresLine(run, at, way);
                    double worst = 0;
                    for (const Vec p : run)
                        worst = std::max(worst, std::fabs(cross(p - at, way)));
                    if (worst > kBarStraight)
                        break;
                    if (run.size() > runs[side].length)
                        runs[side] = {skip, run.size(), at, way};
                }
            }
        }
        // A bar ends where the arc does at a line it meets at a corner
        // (a D's stem); a shorter run at the other end goes to the line
        // that ends there running its way (the side), or stays in the arc.
        bool split = false;
        Vec turn[2];
        int32_t onto[2] = {-1, -1};
        for (int side = 0; side < 2; ++side) {
            Run& run = runs[side];
            if (run.length < 3) {
                run.length = 0;
                continue;
            }
            const Vec first = side == 0 ? middles[run.skip] : middles[total - 1 - run.skip];
            const size_t lastN = run.skip + run.length - 1;
            const Vec last = side == 0 ? middles[lastN] : middles[total - 1 - lastN];
            turn[side] = run.at + dot(last - run.at, run.way) * run.way;
            const double length =
                norm(turn[side] - (run.at + dot(first - run.at, run.way) * run.way));
            const Vec end = arcEnds_[side == 0 ? 2 * k + 1 : 2 * k];
            const Vec way = (1 / std::max(norm(turn[side] - end), 1e-9)) * (turn[side] - end);
            bool corner = false;
            ends_.near(end, kJoint, [&](int32_t m) {
                Vec q;
                if (m < 0 || !endPoint(m, q) || beyond(q - end, kJoint))
                    return;
                const Line& l = lines_[size_t(m / 2)];
                const Vec along = l.end[m % 2] - l.end[1 - m % 2];
                const double n = norm(along);
                if (l.dashed || n < kCoincide)
                    return;
                if (dot(along, way) >= kSameWay * n && onto[side] < 0)
                    onto[side] = m;
                corner = corner || std::fabs(cross(along, way)) >= kMeetSine * n;
            });
            if (corner && length >= std::max(kBarLeast, kBarLeastWidths * 2 * half))
                split = true;
            else if (onto[side] < 0 || length < kBarLeast / 2)
                run.length = 0;
        }
        if (!split)
            continue;
        const size_t lo = runs[0].length ? runs[0].skip + runs[0].length : 0;
        const size_t hi = total - (runs[1].length ? runs[1].skip + runs[1].length : 0);
        if (hi < lo + size_t(kBarLeastRound))
            continue;
        std::vector<Vec> rest(middles.begin() + long(lo), middles.begin() + long(hi));
        Vec c2{};
        double r2 = 0, rms2 = 0;
        if (!leastSquaresCircle(rest, c2, r2, rms2) || rms2 > kBarRoundRms ||
            r2 * kBarOpened > radius || r2 < half + kLeastRadius ||
            std::fabs(shortTurn(c2, rest.front(), rest.back())) > kBarRoundTurn)
            continue;
        double sq = rms2 * rms2 * double(rest.size());
        size_t counted = rest.size();
        for (int side = 0; side < 2; ++side)
            for (size_t n = 0; n < runs[side].length; ++n) {
                const size_t m = runs[side].skip + n;
                const Vec p = side == 0 ? middles[m] : middles[total - 1 - m];
                const double off = cross(p - runs[side].at, runs[side].way);
                sq += off * off;
                ++counted;
            }
        if (std::sqrt(sq / double(counted)) > kBarBetter * whole)
            continue;
        // Kept only where the fillets below find the corner between the
        // bar and what meets the arc's other end: a bow's half turn
        // between two bars, or a true arc, has no such corner.
        const V_record was = *r;
        const Vec wasEnds[2] = {arcEnds_[2 * k], arcEnds_[2 * k + 1]};
        const size_t linesWere = lines_.size();
        int32_t bar = -1;
        Vec ontoWas[2];
        for (int side = 0; side < 2; ++side) {
            if (!runs[side].length)
                continue;
            // The line from the arc's end, which others may share, to where
            // its ink stops running straight; the arc from there.
            const size_t end = side == 0 ? 2 * k + 1 : 2 * k;
            const Vec at = arcEnds_[end];
            const Vec t = turn[side];
            arcEnds_[end] = t;
            ends_.add(t, -1 - int32_t(end));
            (side == 0 ? r->ext.endX : r->ext.startX) = int32_t(std::lround(t.x * kUnit));
            (side == 0 ? r->ext.endY : r->ext.startY) = int32_t(std::lround(t.y * kUnit));
            if (onto[side] >= 0) {
                Line& l = lines_[size_t(onto[side] / 2)];
                ontoWas[side] = l.end[onto[side] % 2];
                l.end[onto[side] % 2] = t;
                l.changed = true;
                ends_.add(t, onto[side]);
                if (bar < 0)
                    bar = onto[side];
            } else {
                const Run& run = runs[side];
                addLine(run.at + dot(at - run.at, run.way) * run.way, t, half);
                bar = endId(int32_t(lines_.size() - 1), 1);
            }
        }
        r->ext.centreX = int32_t(std::lround(c2.x * kUnit));
        r->ext.centreY = int32_t(std::lround(c2.y * kUnit));
        r->ext.radius = int32_t(std::lround(r2 * kUnit));
        r->weight = uint16_t(std::min(65535.0, r2));
        if (bar >= 0 && filletAt(size_t(bar / 2), bar % 2))
            continue;
        *r = was;
        arcEnds_[2 * k] = wasEnds[0];
        arcEnds_[2 * k + 1] = wasEnds[1];
        for (int side = 0; side < 2; ++side)
            if (runs[side].length && onto[side] >= 0) {
                Line& l = lines_[size_t(onto[side] / 2)];
                l.end[onto[side] % 2] = ontoWas[side];
                ends_.add(ontoWas[side], onto[side]);
            }
        for (size_t n = linesWere; n < lines_.size(); ++n)
            lines_[n].alive = false;
    }
}

// The end of a stroke font's 0, a few pixels in radius over more than a
// right angle, fits the circle of its side (some seven times its radius)
// within half a pixel over half its turn, and the skeleton's partition
// cut it at its apex and took each half into the side beyond: two arcs of
// a compromise circle meeting at a point. Read along each arc, the ink's
// middle follows the side's circle and bends tighter near the apex: the
// two tight tails become one arc of their own circle, and each side keeps
// the rest. A true arc's ink follows one circle to its ends, and two arcs
// meeting at a corner bend no tighter near it.
void Tidy::splitOvalEnds()
{
    struct Tail {
        size_t rays = 0;         // on the tail, from the arc's end
        std::vector<Vec> points; // its middles
        Vec centre{}, joint{};   // its circle's centre, where the rest begins
        double radius = 0;
    };
    struct Split {
        bool found = false;
        Tail tails[2]; // at the arc's end (0) and start (1); rays 0 when none
        Vec centre{};  // the rest's circle
        double radius = 0;
    };
    const size_t count = arcs_.size();
    std::vector<Split> splits(count);
    const auto fit = [](const std::vector<Vec>& points, size_t from, size_t to, Vec& c, double& r,
                        double& rms) {
        const std::vector<Vec> part(points.begin() + long(from), points.begin() + long(to));
        return leastSquaresCircle(part, c, r, rms);
    };
    for (size_t k = 0; k < count; ++k) {
        V_record* r = arcs_[k];
        double radius = 0, half = 0;
        if (!smallArc(k, kOvalRadius, radius, half))
            continue;
        // Only where another arc ends at one of its ends.
        bool met = false;
        for (const size_t end : {2 * k, 2 * k + 1})
            ends_.near(arcEnds_[end], kJoint, [&](int32_t m) {
                Vec q;
                if (m < 0 && size_t(-1 - m) / 2 != k && endPoint(m, q) &&
                    !beyond(q - arcEnds_[end], kJoint))
                    met = true;
            });
        if (!met)
            continue;
        const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
        double from = 0, sweep = 0;
        std::vector<Vec> middles;
        const bool inked = arcMiddles(k, c, radius, half, from, sweep, middles);
        const size_t total = middles.size();
        Vec cw{};
        double rw = 0, whole = 0;
        if (!inked || !leastSquaresCircle(middles, cw, rw, whole))
            continue;
        // Each end's tail, the other's held as found so far; twice round.
        size_t tail[2] = {0, 0};
        double best = whole * whole * double(total);
        Vec restC{};
        double restR = 0;
        for (int round = 0; round < 2; ++round)
            for (int side = 0; side < 2; ++side) {
                const size_t other = tail[1 - side];
                size_t chosen = tail[side];
                for (size_t n = kOvalLeastRays; n + other + 2 * kOvalLeastRays <= total; ++n) {
                    const size_t lo = side == 0 ? n : other,
                                 hi = side == 0 ? total - other : total - n;
                    Vec ct{}, cr{};
                    double rt = 0, rr = 0, et = 0, er = 0;
                    if (!fit(middles, side == 0 ? 0 : total - n, side == 0 ? n : total, ct, rt,
                             et) ||
                        !fit(middles, lo, hi, cr, rr, er) || et > kOvalRms || er > kOvalRms ||
                        rt * kOvalTighter > rr || rt < half + kLeastRadius)
                        continue;
                    double sq = et * et * double(n) + er * er * double(hi - lo);
                    if (other) {
                        Vec co{};
                        double ro = 0, eo = 0;
                        if (!fit(middles, side == 0 ? total - other : 0, side == 0 ? total : other,
                                 co, ro, eo))
                            continue;
                        sq += eo * eo * double(other);
                    }
                    if (sq < best) {
                        best = sq;
                        chosen = n;
                        restC = cr;
                        restR = rr;
                    }
                }
                tail[side] = chosen;
            }
        if (!tail[0] && !tail[1])
            continue;
        if (std::sqrt(best / double(total)) > kBarBetter * whole)
            continue;
        Split& s = splits[k];
        s.centre = restC;
        s.radius = restR;
        for (int side = 0; side < 2; ++side) {
            if (!tail[side])
                continue;
            Tail& t = s.tails[side];
            t.rays = tail[side];
            const size_t lo = side == 0 ? 0 : total - t.rays, hi = side == 0 ? t.rays : total;
            t.points.assign(middles.begin() + long(lo), middles.begin() + long(hi));
            double rms = 0;
            (void)leastSquaresCircle(t.points, t.centre, t.radius, rms);
            const Vec m = middles[side == 0 ? t.rays : total - 1 - t.rays];
            t.joint = restC + (restR / std::max(norm(m - restC), 1e-9)) * (m - restC);
        }
        s.found = true;
    }
    // Pair the tails at the ends two arcs share; a tail at an arc's end
    // where no other arc's tail ends (a line's) stays where it was.
    struct Pair {
        size_t k, j;
        int sk, sj;
    };
    std::vector<Pair> pairs;
    for (size_t k = 0; k < count; ++k)
        for (int side = 0; side < 2; ++side) {
            const Tail& t = splits[k].tails[side];
            if (!splits[k].found || !t.rays)
                continue;
            const Vec at = arcEnds_[side == 0 ? 2 * k + 1 : 2 * k];
            ends_.near(at, kJoint, [&](int32_t m) {
                Vec q;
                if (m >= 0 || !endPoint(m, q) || beyond(q - at, kJoint))
                    return;
                const size_t end = size_t(-1 - m), j = end / 2;
                const int sj = end % 2 == 1 ? 0 : 1;
                if (j <= k || !splits[j].found || !splits[j].tails[sj].rays)
                    return;
                const Tail& u = splits[j].tails[sj];
                if (norm(u.centre - t.centre) > kOvalAgree ||
                    std::fabs(u.radius - t.radius) > kOvalAgree)
                    return;
                pairs.push_back({k, j, side, sj});
            });
        }
    std::vector<Fillet> made(pairs.size());
    std::vector<bool> fits(pairs.size(), false);
    for (size_t p = 0; p < pairs.size(); ++p) {
        const Pair& q = pairs[p];
        const Tail& a = splits[q.k].tails[q.sk];
        const Tail& b = splits[q.j].tails[q.sj];
        std::vector<Vec> both = a.points;
        both.insert(both.end(), b.points.begin(), b.points.end());
        Fillet& f = made[p];
        if (!leastSquaresCircle(both, f.centre, f.radius, f.rms) || f.rms > kOvalRms)
            continue;
        f.tangentU = a.joint;
        f.tangentV = b.joint;
        fits[p] = true;
    }
    // A tail ends one arc at most: where three arcs meet, the first pair.
    std::vector<std::array<bool, 2>> used(count, {false, false});
    for (size_t p = 0; p < pairs.size(); ++p) {
        const Pair& q = pairs[p];
        if (!fits[p] || used[q.k][size_t(q.sk)] || used[q.j][size_t(q.sj)])
            continue;
        used[q.k][size_t(q.sk)] = used[q.j][size_t(q.sj)] = true;
        for (const auto& [k, side] :
             {std::pair{pairs[p].k, pairs[p].sk}, std::pair{pairs[p].j, pairs[p].sj}}) {
            V_record* r = arcs_[k];
            const Split& s = splits[k];
            const size_t end = side == 0 ? 2 * k + 1 : 2 * k;
            const Vec t = s.tails[side].joint;
            arcEnds_[end] = t;
            ends_.add(t, -1 - int32_t(end));
            (side == 0 ? r->ext.endX : r->ext.startX) = int32_t(std::lround(t.x * kUnit));
            (side == 0 ? r->ext.endY : r->ext.startY) = int32_t(std::lround(t.y * kUnit));
            r->ext.centreX = int32_t(std::lround(s.centre.x * kUnit));
            r->ext.centreY = int32_t(std::lround(s.centre.y * kUnit));
            r->ext.radius = int32_t(std::lround(s.radius * kUnit));
            r->weight = uint16_t(std::min(65535.0, s.radius));
        }
        makeArcRecord(made[p], halfOf(arcs_[pairs[p].k]));
    }
}

// A fillet that came out as a corner, a chord or an arc off its
// tangents; see r2vRoundFillets.
bool Tidy::filletAt(size_t i, int e)
{
    Line& a = lines_[i];
    const Vec end = a.end[e];
    const double reach = 2 * a.half + kFilletReach;
    const int32_t met = nearestEnd(end, reach, int32_t(i), int32_t(i));
    if (met == kNoEnd || met == kSharedEnd)
        return false;
    int32_t j = -1, chord = -1, arc = -1;
    int ej = 0;
    if (met >= 0) {
        const Line& b = lines_[size_t(met / 2)];
        const int32_t beyond = b.length() < std::min(a.length(), kLongestChord)
                                   ? nearestEnd(b.end[1 - met % 2], reach, met / 2, int32_t(i))
                                   : kNoEnd;
        if (beyond >= 0) {
            chord = met / 2;
            j = beyond / 2;
            ej = beyond % 2;
        } else {
            j = met / 2;
            ej = met % 2;
        }
    } else {
        const size_t k = size_t(-1 - met);
        arc = int32_t(k / 2);
        const int32_t beyond = nearestEnd(arcEnds_[k ^ 1], reach, int32_t(i), int32_t(i), arc);
        if (beyond < 0)
            return false;
        j = beyond / 2;
        ej = beyond % 2;
    }
    Line& b = lines_[size_t(j)];
    if (b.dashed || !b.alive || (chord >= 0 && lines_[size_t(chord)].dashed))
        return false;
    // A fillet leaves the corner white a pixel round, and the
    // crossing of the lines as found too, which lies near: a
    // ragged stroke's fit must not make a square corner white.
    // The crossing as found is tested first: most corners are
    // square, and measuring the lines' ink costs far more.
    const auto whiteRound = [&](Vec p) {
        for (const Vec q : {p, Vec{p.x - kWhiteRound, p.y}, Vec{p.x + kWhiteRound, p.y},
                            Vec{p.x, p.y - kWhiteRound}, Vec{p.x, p.y + kWhiteRound}})
            if (black(q.x, q.y))
                return false;
        return true;
    };
    double ti = 0, tj = 0;
    Vec found;
    if (!crossing(int32_t(i), e, j, ej, ti, tj, found) || !whiteRound(found))
        return false;
    Vec pa, u, pb, v;
    if (!inkLine(a, e, pa, u) || !inkLine(b, ej, pb, v))
        return false;
    const double half = std::max(a.half, b.half);
    // The fillet on the lines' ink as measured: false when the
    // corner is no fillet's.
    const auto fit = [&](Vec qa, Vec qu, Vec qb, Vec qv, Fillet& g, Vec& at) {
        const double d = cross(qu, qv);
        if (std::fabs(d) < kMeetSine)
            return false;
        at = qa + (cross(qb - qa, qv) / d) * qu;
        const double ta = dot(at - a.end[e], qu), tb = dot(at - b.end[ej], qv);
        return ta >= -reach && tb >= -reach && ta <= kFilletFar && tb <= kFilletFar &&
               norm(found - at) <= kCornersAgree + kCornersAgreeShare * std::max(ta, tb) &&
               whiteRound(at) && fitFillet(at, qu, qv, half, g) &&
               g.radius >= std::max(kFilletLeastHalves * half, kFilletLeast);
    };
    Fillet first;
    Vec firstCorner;
    if (!fit(pa, u, pb, v, first, firstCorner))
        return false;
    const auto lineEndsAt = [&](Vec far) {
        const int32_t there = nearestEnd(far, 2 * half, int32_t(i), j);
        return there >= 0 || there == kSharedEnd;
    };
    // What was found, from far end to far end.
    std::vector<Vec> was{a.end[1 - e], a.end[e]};
    if (chord >= 0)
        for (const Vec p : lines_[size_t(chord)].end)
            if (norm(p - a.end[e]) > kCoincide && norm(p - b.end[ej]) > kCoincide)
                was.push_back(p);
    if (arc >= 0) {
        const V_record* r = arcs_[size_t(arc)];
        const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
        const Vec s0{r->ext.startX / kUnit, r->ext.startY / kUnit};
        const Vec s1{r->ext.endX / kUnit, r->ext.endY / kUnit};
        const Vec p0 = norm(s0 - a.end[e]) < norm(s1 - a.end[e]) ? s0 : s1;
        const Vec p1 = norm(s0 - a.end[e]) < norm(s1 - a.end[e]) ? s1 : s0;
        const double a0 = std::atan2(p0.y - c.y, p0.x - c.x);
        const double span = shortTurn(c, p0, p1);
        const double rad = r->ext.radius / kUnit;
        for (int k = 0; k <= 16; ++k)
            was.push_back({c.x + rad * std::cos(a0 + span * k / 16),
                           c.y + rad * std::sin(a0 + span * k / 16)});
    }
    was.push_back(b.end[ej]);
    was.push_back(b.end[1 - ej]);
    const Vec pa0 = pa, u0 = u, pb0 = pb, v0 = v;
    Fillet f;
    Vec corner;
    const auto holds = [&](bool clearFar) {
        pa = pa0;
        u = u0;
        pb = pb0;
        v = v0;
        f = first;
        corner = firstCorner;
        // The lines' ink is measured again short of the tangent points
        // found: a line found running on into the fillet bends its ink's
        // fit towards the fillet, and the circle comes out large. With
        // `clearFar`, clear of a far end where another line ends too: a
        // lettering's bar is a few widths long, and the stem it meets
        // there bends the middles of its first pixels; tilted a degree
        // or two, it moved the corner, and the circle held to it, by a
        // pixel or more. A measure that finds no fillet leaves the last.
        for (int round = 1; round < kFilletRefits; ++round) {
            const double margin = 2 * half + kFilletClear;
            const double la = norm(f.tangentU - a.end[1 - e]) - margin;
            const double lb = norm(f.tangentV - b.end[1 - ej]) - margin;
            const auto from = [&](double l, Vec far) {
                return clearFar && lineEndsAt(far)
                           ? std::max(kFilletSideFrom * l, std::min(margin, l - kFilletLeastSpan))
                           : kFilletSideFrom * l;
            };
            Vec qa, qu, qb, qv, at;
            Fillet g;
            if (!inkLineBetween(a, e, from(la, a.end[1 - e]), la,
                                std::max(1.0, la / kFilletMiddles), qa, qu) ||
                !inkLineBetween(b, ej, from(lb, b.end[1 - ej]), lb,
                                std::max(1.0, lb / kFilletMiddles), qb, qv) ||
                !fit(qa, qu, qb, qv, g, at))
                break;
            pa = qa;
            u = qu;
            pb = qb;
            v = qv;
            f = g;
            corner = at;
        }
        // Both lines go on beyond their tangent points (a plate's
        // side between two fillets goes on less than their radius),
        // and stay where they were within a pixel.
        if (norm(f.tangentU - corner) + kFilletGoesOn > norm(a.end[1 - e] - corner) ||
            norm(f.tangentV - corner) + kFilletGoesOn > norm(b.end[1 - ej] - corner) ||
            toLine(f.tangentU, a.end[0], a.end[1]) > kFilletStay ||
            toLine(f.tangentV, b.end[0], b.end[1]) > kFilletStay ||
            toLine(a.end[1 - e], pa, {pa.x + u.x, pa.y + u.y}) > kFilletStay ||
            toLine(b.end[1 - ej], pb, {pb.x + v.x, pb.y + v.y}) > kFilletStay)
            return false;
        // A line that stopped short goes on to its tangent point
        // only along ink.
        if ((dot(f.tangentU - a.end[e], u) > kFilletShort &&
             !inkAlong(a.end[e], f.tangentU, kPinhole)) ||
            (dot(f.tangentV - b.end[ej], v) > kFilletShort &&
             !inkAlong(b.end[ej], f.tangentV, kPinhole)))
            return false;
        double sq = 0;
        for (const Vec p : f.points) {
            const double d = toPolyline(p, was);
            sq += d * d;
        }
        const double foundRms = std::sqrt(sq / double(f.points.size()));
        // A chord cut across a fillet of a few pixels' radius follows its
        // ink within a few tenths of a pixel: the fillet need only halve
        // that. An arc off its tangents, free to fit the ink's middle
        // alone, follows it a little closer there than the circle held
        // to both lines: the fillet may stray kArcLooser more.
        const double better = arc >= 0     ? -kArcLooser
                              : chord >= 0 ? std::min(kFilletBetter, f.rms)
                                           : kFilletBetter;
        return f.rms <= kFilletRms && f.rms + better <= foundRms;
    };
    // A line measured clear of its far end that fails the tests above
    // is measured from there after all: a ragged groove's short side
    // runs on into its next round, and only its whole ink keeps its
    // far end on the line.
    const bool clears = lineEndsAt(a.end[1 - e]) || lineEndsAt(b.end[1 - ej]);
    if (!(clears && holds(true)) && !holds(false))
        return false;
    if (chord >= 0)
        lines_[size_t(chord)].alive = false;
    if (arc >= 0) {
        V_record* r = arcs_[size_t(arc)];
        setArc(r, f);
        for (int k = 0; k < 2; ++k) {
            Vec& p = arcEnds_[size_t(2 * arc + k)];
            p = k == 0 ? Vec{r->ext.startX / kUnit, r->ext.startY / kUnit}
                       : Vec{r->ext.endX / kUnit, r->ext.endY / kUnit};
            ends_.add(p, -1 - (2 * arc + k));
        }
    } else {
        makeArcRecord(f, half);
    }
    a.end[e] = f.tangentU;
    a.changed = true;
    b.end[ej] = f.tangentV;
    b.changed = true;
    ends_.add(a.end[e], endId(int32_t(i), e));
    ends_.add(b.end[ej], endId(j, ej));
    return true;
}

// A line whose end (or a chord from it) meets an arc's end where the
// arc's circle crosses the line: the corner rounded by a fillet tangent to
// both, the line and the arc trimmed to its tangent points, when its ink
// shows the round and follows it kFilletBetter closer than the corner.
bool Tidy::filletIntoArc(size_t i, int e)
{
    Line& a = lines_[i];
    const double reach = 2 * a.half + kFilletReach;
    int32_t met = nearestEnd(a.end[e], reach, int32_t(i), int32_t(i));
    if (met == kNoEnd || met == kSharedEnd)
        return false;
    int32_t chord = -1;
    if (met >= 0) {
        const Line& b = lines_[size_t(met / 2)];
        if (b.dashed || b.length() >= std::min(a.length(), kLongestChord))
            return false;
        chord = met / 2;
        met = nearestEnd(b.end[1 - met % 2], reach, chord, int32_t(i));
        if (met >= 0 || met == kNoEnd || met == kSharedEnd)
            return false;
    }
    const size_t k = size_t(-1 - met);
    const size_t arc = k / 2;
    V_record* r = arcs_[arc];
    if (!reported(r) || V_Get_type(r) != V_ARC)
        return false;
    Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
    double big = r->ext.radius / kUnit;
    const double half = std::max(a.half, halfOf(r));
    const Vec s0{r->ext.startX / kUnit, r->ext.startY / kUnit};
    const Vec s1{r->ext.endX / kUnit, r->ext.endY / kUnit};
    const auto angle = [&](Vec p) { return std::atan2(p.y - c.y, p.x - c.x); };
    double sweep = angle(s0) - angle(s1);
    while (sweep <= 0)
        sweep += 2 * M_PI;
    // The arc's circle as its ink has it away from its ends: fitted on
    // into the corner, it came out half a pixel large, and the fillet
    // held tangent to it a few per cent small. No fillet unless it follows
    // the ink within kArcBodyRms and moves by under a half width: an arc
    // found over two fillets and the short side between them is no side.
    {
        const double from = angle(s1);
        const int count = std::max(kFreeLeastRays, int(kArcBodySpan * sweep * big * kFreeRays));
        std::vector<Vec> middles;
        const bool inked =
            fanMiddles(c, big, half, from, sweep, kArcBodyFrom, kArcBodySpan, count, middles);
        Vec c2 = c;
        double r2 = big, rms = 0;
        if (!inked || !leastSquaresCircle(middles, c2, r2, rms) || rms > kArcBodyRms ||
            norm(c2 - c) + std::fabs(r2 - big) >= half)
            return false;
        c = c2;
        big = r2;
    }
    // With y down the arc's angles grow from its end to its start: from
    // its start its body lies the way of falling angles.
    const bool atStart = k % 2 == 0;
    const double chordLength = chord >= 0 ? lines_[size_t(chord)].length() : 0;
    const auto middle = [&](Vec p, Vec dir, double lo, double hi, double want, double& mid) {
        return runMiddle(p, dir, lo, hi, want, mid);
    };
    // The fillet on the line's ink through pa along u, and the corner x
    // where that crosses the circle nearest the line's end.
    Vec x, w;
    const auto fit = [&](Vec pa, Vec u, Fillet& g) {
        const Vec d = pa - c;
        const double bq = dot(d, u), disc = bq * bq - (dot(d, d) - big * big);
        if (disc < 0)
            return false;
        const Vec x0 = pa + (-bq - std::sqrt(disc)) * u, x1 = pa + (-bq + std::sqrt(disc)) * u;
        x = norm(x0 - a.end[e]) < norm(x1 - a.end[e]) ? x0 : x1;
        if (norm(x - a.end[e]) > reach + chordLength)
            return false;
        const double ax = std::atan2(x.y - c.y, x.x - c.x);
        w = atStart ? Vec{std::sin(ax), -std::cos(ax)} : Vec{-std::sin(ax), std::cos(ax)};
        return fitLineArcFillet(pa, u, c, big, x, w, half, a.length(), middle, g) &&
               g.radius >= std::max(kFilletLeastHalves * half, kFilletLeast);
    };
    Vec pa, u;
    Fillet f;
    if (big <= 0 || !inkLine(a, e, pa, u) || !fit(pa, u, f))
        return false;
    // The line's ink measured again short of the tangent point: its end
    // bends into the fillet and makes the circle large.
    for (int round = 1; round < kFilletRefits; ++round) {
        const double l = norm(f.tangentU - a.end[1 - e]) - (2 * half + kFilletClear);
        Vec qa, qu;
        Fillet g;
        if (!inkLineBetween(a, e, kFilletSideFrom * l, l, std::max(1.0, l / kFilletMiddles), qa,
                            qu) ||
            !fit(qa, qu, g))
            break;
        pa = qa;
        u = qu;
        f = g;
    }
    if (!fit(pa, u, f)) // the corner and the arc's way there, for the lines kept
        return false;
    // As between two lines, the circle held tangent to both comes out a
    // few per cent large; the circle through the ink's middles, read again
    // from its own centre, stands when it stays tangent to both within
    // kTangentSlack and follows the ink as closely.
    {
        const double outside = norm(f.centre - c) > big ? 1 : -1;
        const auto touches = [&](Vec o, double q, Vec& t1, Vec& t2) {
            const Vec foot = pa + dot(o - pa, u) * u;
            const double df = norm(foot - o), dc = norm(o - c);
            if (df <= 0 || dc <= 0)
                return false;
            t1 = o + (q / df) * (foot - o);
            t2 = c + (big / dc) * (o - c);
            return true;
        };
        Vec o = f.centre, t1, t2;
        double q = f.radius, rms = 0;
        std::vector<Vec> middles = f.points;
        bool holds = true;
        for (int round = 0; round < 2 && holds; ++round) {
            holds = leastSquaresCircle(middles, o, q, rms) && touches(o, q, t1, t2);
            if (!holds)
                break;
            const double a0 = std::atan2(t1.y - o.y, t1.x - o.x);
            const double span = shortTurn(o, t1, t2);
            const int count = std::max(kFreeLeastRays, int(std::fabs(span) * q * kFreeRays));
            middles.clear();
            holds = fanMiddles(o, q, half, a0, span, kFanFrom, kFanSpan, count, middles);
        }
        if (holds && leastSquaresCircle(middles, o, q, rms) && touches(o, q, t1, t2) &&
            rms <= f.rms && std::fabs(std::fabs(cross(o - pa, u)) - q) <= kTangentSlack &&
            std::fabs(norm(o - c) - (big + outside * q)) <= kTangentSlack) {
            f.centre = o;
            f.radius = q;
            f.rms = rms;
            f.points = std::move(middles);
            f.tangentU = t1;
            f.tangentV = t2;
        }
    }
    // A fillet leaves the corner white where it lies clear of the fillet's
    // stroke; a shallow corner (a lever's side running into a small boss)
    // lies in it, and the ink following the fillet closer than the corner
    // has to do.
    if (norm(x - f.centre) - f.radius > half + kWhiteRound)
        for (const Vec q : {x, Vec{x.x - kWhiteRound, x.y}, Vec{x.x + kWhiteRound, x.y},
                            Vec{x.x, x.y - kWhiteRound}, Vec{x.x, x.y + kWhiteRound}})
            if (black(q.x, q.y))
                return false;
    // The line goes on beyond its tangent point and stays where it was; one
    // that stopped short goes on only along ink.
    if (norm(f.tangentU - x) + kFilletGoesOn > norm(a.end[1 - e] - x) ||
        toLine(f.tangentU, a.end[0], a.end[1]) > kFilletStay ||
        (dot(f.tangentU - a.end[e], u) > kFilletShort && !inkAlong(a.end[e], f.tangentU, kPinhole)))
        return false;
    // The arc keeps kArcKept of its turn, and grows by kFilletReach at most.
    double shift = angle(f.tangentV) - angle(atStart ? s0 : s1);
    while (shift > M_PI)
        shift -= 2 * M_PI;
    while (shift < -M_PI)
        shift += 2 * M_PI;
    const double kept = atStart ? sweep + shift : sweep - shift;
    if (kept < kArcKept * sweep || kept > sweep + kFilletReach / big)
        return false;
    // What was found, from the line's far end round the arc.
    std::vector<Vec> was{a.end[1 - e], a.end[e]};
    if (chord >= 0)
        for (const Vec p : lines_[size_t(chord)].end)
            if (norm(p - a.end[e]) > kCoincide)
                was.push_back(p);
    const double from = angle(atStart ? s0 : s1);
    for (int t = 0; t <= 16; ++t)
        was.push_back(c + big * Vec{std::cos(from + (atStart ? -1 : 1) * sweep * t / 16),
                                    std::sin(from + (atStart ? -1 : 1) * sweep * t / 16)});
    double sq = 0;
    for (const Vec p : f.points) {
        const double dist = toPolyline(p, was);
        sq += dist * dist;
    }
    if (f.points.empty() || f.rms + kFilletBetter > std::sqrt(sq / double(f.points.size())))
        return false;
    if (chord >= 0)
        lines_[size_t(chord)].alive = false;
    // The arc on the circle measured, its other end moved onto it.
    Vec& other = arcEnds_[k ^ 1];
    other = c + (big / norm(other - c)) * (other - c);
    (atStart ? r->ext.endX : r->ext.startX) = int32_t(std::lround(other.x * kUnit));
    (atStart ? r->ext.endY : r->ext.startY) = int32_t(std::lround(other.y * kUnit));
    ends_.add(other, -1 - int32_t(k ^ 1));
    r->ext.centreX = int32_t(std::lround(c.x * kUnit));
    r->ext.centreY = int32_t(std::lround(c.y * kUnit));
    r->ext.radius = int32_t(std::lround(big * kUnit));
    Vec& end = arcEnds_[k];
    end = f.tangentV;
    (atStart ? r->ext.startX : r->ext.endX) = int32_t(std::lround(end.x * kUnit));
    (atStart ? r->ext.startY : r->ext.endY) = int32_t(std::lround(end.y * kUnit));
    ends_.add(end, -1 - int32_t(k));
    makeArcRecord(f, half);
    a.end[e] = f.tangentU;
    a.changed = true;
    ends_.add(a.end[e], endId(int32_t(i), e));
    return true;
}

void Tidy::roundFillets()
{
    forEachSolidEnd([&](size_t i, int e) { (void)(filletAt(i, e) || filletIntoArc(i, e)); });
}

bool Tidy::smallArc(size_t k, double most, double& radius, double& half) const
{
    const V_record* r = arcs_[k];
    if (!reported(r) || V_Get_type(r) != V_ARC)
        return false;
    radius = r->ext.radius / kUnit;
    half = halfOf(r);
    return radius <= most && radius >= half + kLeastRadius;
}

bool Tidy::fanMiddles(Vec c, double radius, double half, double from, double turn, double share0,
                      double shares, int count, std::vector<Vec>& middles) const
{
    for (int t = 0; t < count; ++t) {
        const double a = from + turn * (share0 + shares * t / std::max(1, count - 1));
        const Vec d{std::cos(a), std::sin(a)};
        double mid = 0;
        const bool inked = runMiddle(c, d, std::max(0.0, radius - half - kFilletAcross),
                                     radius + half + kFilletAcross, radius, mid);
        middles.push_back(c + mid * d);
        if (!inked)
            return false;
    }
    return true;
}

bool Tidy::arcMiddles(size_t k, Vec c, double radius, double half, double& from, double& sweep,
                      std::vector<Vec>& middles) const
{
    arcTurn(k, c, from, sweep);
    const int rays = std::max(4 * kBarLeastRound, int(sweep * radius * kBarredRays));
    return fanMiddles(c, radius, half, from, sweep, 0, 1, rays + 1, middles);
}

} // namespace r2v::tidy
