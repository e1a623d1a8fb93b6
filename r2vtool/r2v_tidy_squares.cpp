// The sides of small squares and polygons that the vectorizer rounded into
// arcs and circles made straight again; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

namespace r2v::tidy {

// squareCornerArcs: a small arc between two lines, each line end within
// the arc's half width and kArcEndReach of the arc's end (through a piece
// shorter than the stroke is wide, kShortPiece at least), that cross at
// kClearAngle or more, within kBehind behind and the chord, the pieces
// and the half width and kCornerAhead ahead; the ink's middle at the
// crossing lies halfway to the arc or nearer, kCornerMiddle at least.
constexpr double kCornerArcWidths = 2.5; // stroke widths: the largest arc a square corner rounds to
constexpr double kClearAngle = 0.819;    // sin 55 degrees: the sides of a corner, not a bend
constexpr double kArcEndReach = 1.5;
constexpr double kShortPiece = 3;
constexpr double kCornerAhead = 1;
constexpr double kCornerMiddle = 1;
// The ink's middle is looked for a width and this beyond the arc's circle
// either way.
constexpr double kLookBeyond = 2;
// splitCorneredArcs: an arc or circle of at most two stroke widths' radius
// whose ink turns by kCornerTurn or more at corners between straight sides.
constexpr double kSquareArcWidths = 2;
constexpr double kCornerTurn = 0.866; // sin 60 degrees: the least turn of a square's corner
// The sides run straight within kSideMost times the tolerance (kSideTolerance
// or a quarter of the pen) and half of it RMS; a closed ring's sides within
// kRingLoose times that, its corners kRingCorner (or kRingCornerShare of the
// radius) beyond the sides' middles either way, kRingOut (or kRingOutShare)
// on average. A vertex lies within a width and kVertexReach of its corner's ink.
constexpr double kSideTolerance = 1;
constexpr double kSideMost = 1.5;
constexpr double kRingLoose = 1.5; // four regular corners tell already
constexpr double kRingCorner = 0.5, kRingCornerShare = 0.1;
constexpr double kRingOut = 0.8, kRingOutShare = 0.2;
constexpr double kVertexReach = 2;
// splitPolygonArcs: an arc whose ink turns by kPolygonTurn at corners and
// follows the sides closer than its circle by kPolygonFollow.
constexpr double kPolygonTurn = 0.643; // sin 40 degrees: the least turn of a polygon's corner
constexpr double kPolygonRadius = 24;  // pixels: the largest arc a polygon's sides merge into
constexpr double kPolygonFollow = 0.6; // sides that follow the ink this much closer than a circle

// What corneredSides takes for a corner: the least turn of the sides
// there (the sine of it), the rays per turn that look for it, and how
// far out of the sides' middles about it the ink must lie (pixels).
struct Cornering {
    double leastTurn;
    int rays;
    double window; // degrees either way within which a corner lies out farthest
    double rise;
    bool trimEnds;  // a corner near an open sweep's end ends it
    bool mergeFlat; // a corner the sides turn less at goes (else no sides)
    double outward; // the farthest the rays look, in radii (and two widths)
};

// How closely the ink's middles follow the sides that corneredSides
// found and the least-squares circle through them (RMS, pixels).
struct Follow {
    double sides = 0;
    double circle = 0;
};

namespace {

constexpr Cornering kSquareCorners{.leastTurn = kCornerTurn,
                                   .rays = 64,
                                   .window = 34,
                                   .rise = 0.5,
                                   .trimEnds = false,
                                   .mergeFlat = false,
                                   .outward = 1.5};
constexpr Cornering kPolygonCorners{.leastTurn = kPolygonTurn,
                                    .rays = 128,
                                    .window = 20,
                                    .rise = 0.3,
                                    .trimEnds = true,
                                    .mergeFlat = true,
                                    .outward = 1};

// The RMS distance of points from their least-squares circle, or a large
// value when they are collinear.
double circleRms(const std::vector<Vec>& points)
{
    Vec centre;
    double radius = 0, rms = 0;
    return leastSquaresCircle(points, centre, radius, rms) ? rms : 1e9;
}

} // namespace

// A small arc between two lines that run at a clear angle into a point
// where the ink is solid is the corner of a ragged square, which the
// skeleton cut and the vectorizer rounded: the lines go on to that
// point along ink, and the arc goes. A fillet's circle is wider than
// its stroke, and leaves the point where its lines would cross white.
void Tidy::squareCornerArcs()
{
    for (size_t k = 0; k < arcs_.size(); ++k) {
        V_record* r = arcs_[k];
        if (!reported(r))
            continue;
        const double arcHalf = halfOf(r);
        const double reach = arcHalf + kArcEndReach;
        int32_t ma = nearestEnd(arcEnds_[2 * k], reach, -1, -1, int32_t(k));
        int32_t mb = nearestEnd(arcEnds_[2 * k + 1], reach, -1, -1, int32_t(k));
        // A piece too short to show its side's way, between the arc and
        // a line that alone goes on from it: that line is the side.
        int32_t cut[2] = {-1, -1};
        for (int side = 0; side < 2; ++side) {
            int32_t& m = side ? mb : ma;
            if (m < 0)
                continue;
            const Line& l = lines_[size_t(m / 2)];
            if (l.length() >= std::max(2 * l.half, kShortPiece))
                continue;
            const int32_t next = nearestEnd(l.end[1 - m % 2], kJoint, m / 2, m / 2, int32_t(k));
            if (next < 0)
                continue;
            cut[side] = m / 2;
            m = next;
        }
        if (ma < 0 || mb < 0 || ma / 2 == mb / 2 || cut[0] == mb / 2 || cut[1] == ma / 2)
            continue;
        const int32_t i = ma / 2, j = mb / 2;
        const int ei = ma % 2, ej = mb % 2;
        Line& a = lines_[size_t(i)];
        Line& b = lines_[size_t(j)];
        if (!a.alive || !b.alive || a.dashed || b.dashed)
            continue;
        const double half = std::max({a.half, b.half, arcHalf});
        if (r->ext.radius / kUnit > kCornerArcWidths * 2 * half ||
            std::min(a.length(), b.length()) < std::max(2 * half, kShortPiece))
            continue;
        double ta = 0, tb = 0;
        Vec at;
        if (!crossing(i, ei, j, ej, ta, tb, at))
            continue;
        const Vec u = a.end[ei] - a.end[1 - ei], v = b.end[ej] - b.end[1 - ej];
        if (std::fabs(u.x * v.y - u.y * v.x) < kClearAngle * a.length() * b.length())
            continue;
        double most = norm(arcEnds_[2 * k] - arcEnds_[2 * k + 1]) + half + kCornerAhead;
        for (const int32_t piece : cut)
            if (piece >= 0)
                most += lines_[size_t(piece)].length();
        if (ta < -kBehind || tb < -kBehind || ta > most || tb > most)
            continue;
        // The ink's middle on the way from that point to the arc's
        // centre: at the point for a corner, on the arc for a fillet.
        const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
        const double toCentre = norm(c - at);
        if (toCentre < kCoincide)
            continue;
        const Vec in{(c.x - at.x) / toCentre, (c.y - at.y) / toCentre};
        const double bulge = toCentre - r->ext.radius / kUnit;
        double middle = 0;
        if (!runMiddle(at, in, -(2 * half + kLookBeyond),
                       std::max(bulge, 0.0) + 2 * half + kLookBeyond, 0, middle) ||
            middle > std::max(bulge / 2, kCornerMiddle))
            continue;
        if (!inkAlong(a.end[ei], at, 1) || !inkAlong(b.end[ej], at, 1))
            continue;
        bool onLegs = true;
        for (const int32_t piece : cut)
            if (piece >= 0)
                for (const Vec p : lines_[size_t(piece)].end)
                    onLegs = onLegs && nearLegs(p, a.end[ei], at, b.end[ej], half + kOnLegs);
        if (!onLegs)
            continue;
        for (const int32_t piece : cut)
            if (piece >= 0)
                lines_[size_t(piece)].alive = false;
        hide(r);
        a.end[ei] = at;
        a.changed = true;
        b.end[ej] = at;
        b.changed = true;
        ends_.add(at, endId(i, ei));
        ends_.add(at, endId(j, ej));
    }
}

// The corners of the ink round c on the way from angle `from` through
// `sweep` (with y down; the whole turn when `closed`), and the
// crossings of the straight sides between them: false unless the ink's
// middle, seen from c, lies farther out at each corner by the rule's rise
// or more than anywhere within its window either way, runs straight
// between the corners (and the ends of an open sweep) within kSideMost
// times the tolerance (RMS half of it), and turns by the rule's least turn
// or more at each corner. A closed ring takes four corners a quarter turn
// apart instead, and sides kRingLoose times as loose.
bool Tidy::corneredSides(Vec c, double radius, double half, double from, double sweep, bool closed,
                         std::vector<Vec>& vertices, const Cornering& rule, Follow* follow) const
{
    const double kStep = 2 * M_PI / rule.rays;
    const int kWindow = int(rule.window * rule.rays / 360);
    const int clear = 2 * rule.rays / 64;
    const int count = closed ? rule.rays : int(sweep / kStep) + 1;
    if (count < 2 * kWindow)
        return false;
    const auto angleOf = [&](int i) {
        return from + (closed ? kStep * i : sweep * i / (count - 1));
    };
    const auto wrap = [&](int i) { return size_t((i % count + count) % count); };
    std::vector<double> raw(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vec u{std::cos(angleOf(i)), std::sin(angleOf(i))};
        if (!runMiddle(c, u, std::max(0.0, radius - 2 * half - kLookBeyond),
                       rule.outward * radius + 2 * half + kLookBeyond, radius, raw[size_t(i)]))
            return false;
    }
    // A notch or a pinhole moves one ray's middle by a pixel or two:
    // the middle of three neighbours stands for each ray.
    std::vector<double> rho = raw;
    std::vector<Vec> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (closed || (i > 0 && i + 1 < count)) {
            double three[3] = {raw[wrap(i - 1)], raw[wrap(i)], raw[wrap(i + 1)]};
            std::sort(three, three + 3);
            rho[size_t(i)] = three[1];
        }
        points[size_t(i)] = {c.x + rho[size_t(i)] * std::cos(angleOf(i)),
                             c.y + rho[size_t(i)] * std::sin(angleOf(i))};
    }
    std::vector<int> corners;
    if (closed) {
        // A ring has a hole: no disc, no stack of rings.
        for (const Vec q : {c, Vec{c.x - half, c.y}, Vec{c.x + half, c.y}, Vec{c.x, c.y - half},
                            Vec{c.x, c.y + half}})
            if (black(q.x, q.y))
                return false;
        // A closed ring is a square's when, at some turn, the ink lies
        // out at four corners a quarter turn apart beyond the sides'
        // middles between them as a square's corners do (by 0.4 of
        // the half side), not as a ragged circle's bumps do.
        int best = 0;
        double out = -1e9;
        for (int b = 0; b < count / 4; ++b) {
            double sum = 0;
            for (int q = 0; q < 4; ++q)
                sum += rho[wrap(b + q * count / 4)] - rho[wrap(b + q * count / 4 + count / 8)];
            if (sum > out) {
                out = sum;
                best = b;
            }
        }
        if (out / 4 < std::max(kRingOut, kRingOutShare * radius))
            return false;
        // Each corner on its own: a stroke that leaves a small circle
        // lies out on its ray too.
        for (int q = 0; q < 4; ++q)
            for (const int side : {-1, 1})
                if (rho[wrap(best + q * count / 4)] -
                        rho[wrap(best + q * count / 4 + side * count / 8)] <
                    std::max(kRingCorner, kRingCornerShare * radius))
                    return false;
        for (int q = 0; q < 4; ++q)
            corners.push_back(best + q * count / 4);
    } else {
        for (int i = 2; i < count - 2; ++i) {
            bool top = true;
            double low = rho[size_t(i)];
            for (int d = -kWindow; d <= kWindow && top; ++d) {
                if (i + d < 0 || i + d >= count)
                    continue;
                const double v = rho[size_t(i + d)];
                top = d == 0 || v < rho[size_t(i)] || (v == rho[size_t(i)] && d > 0);
                low = std::min(low, v);
            }
            if (top && rho[size_t(i)] - low >= rule.rise)
                corners.push_back(i);
        }
    }
    // A corner too near an open sweep's end to fit a side beyond it
    // ends the sweep there (the arc stopped a little past its corner).
    int firstRay = 0, lastRay = count - 1;
    if (!closed && rule.trimEnds) {
        while (!corners.empty() && corners.front() < 2 * clear + 2) {
            firstRay = corners.front() + clear;
            corners.erase(corners.begin());
        }
        while (!corners.empty() && corners.back() > count - 3 - 2 * clear) {
            lastRay = corners.back() - clear;
            corners.pop_back();
        }
    }
    if (corners.empty())
        return false;
    // Side s runs from corner s - 1 (or the sweep's start) to corner s
    // (or its end), its points two rays clear of each corner.
    const auto sideRun = [&](int side, int sides) {
        int lo = 0, hi = count - 1;
        if (closed) {
            lo = corners[size_t(side)] + clear;
            hi = corners[size_t((side + 1) % sides)] - clear;
            if (hi < lo - clear)
                hi += count;
        } else {
            lo = side == 0 ? firstRay : corners[size_t(side - 1)] + clear;
            hi = side == sides - 1 ? lastRay : corners[size_t(side)] - clear;
        }
        std::vector<Vec> run;
        for (int q = lo; q <= hi; ++q)
            run.push_back(points[wrap(q)]);
        return run;
    };
    // A ragged bump in the middle of a side passes for a corner where
    // the sides hardly turn: it goes, the flattest first.
    while (rule.mergeFlat && !closed && !corners.empty()) {
        const int sides = int(corners.size()) + 1;
        std::vector<Vec> ways;
        for (int side = 0; side < sides; ++side) {
            const std::vector<Vec> run = sideRun(side, sides);
            Vec a, u{1, 0}; // a side this short fails below
            if (run.size() >= 3)
                leastSquaresLine(run, a, u);
            ways.push_back(u);
        }
        size_t flattest = corners.size();
        double least = rule.leastTurn;
        for (size_t i = 0; i < corners.size(); ++i)
            if (std::fabs(cross(ways[i], ways[i + 1])) < least) {
                least = std::fabs(cross(ways[i], ways[i + 1]));
                flattest = i;
            }
        if (flattest == corners.size())
            break;
        corners.erase(corners.begin() + std::ptrdiff_t(flattest));
    }
    if (corners.empty())
        return false;
    const int n = int(corners.size()) + (closed ? 0 : 1);
    std::vector<Vec> at(static_cast<size_t>(n)), way(static_cast<size_t>(n));
    const double tolerance = std::max(kSideTolerance, half / 2);
    for (int side = 0; side < n; ++side) {
        const std::vector<Vec> run = sideRun(side, n);
        if (run.size() < 3)
            return false;
        leastSquaresLine(run, at[size_t(side)], way[size_t(side)]);
        double sq = 0, most = 0;
        for (const Vec p : run) {
            const double d = toLine(p, at[size_t(side)], at[size_t(side)] + way[size_t(side)]);
            sq += d * d;
            most = std::max(most, d);
        }
        const double loose = closed ? kRingLoose : 1;
        if (most > kSideMost * loose * tolerance ||
            std::sqrt(sq / double(run.size())) > loose * tolerance / 2)
            return false;
    }
    // The vertex at each corner, where its two sides cross.
    vertices.clear();
    const int first = closed ? 0 : 1;
    for (int i = first; i < n; ++i) {
        const size_t before = size_t((i + n - 1) % n), after = size_t(i);
        const Vec u = way[before], v = way[after];
        const double d = cross(u, v);
        if (std::fabs(d) < rule.leastTurn)
            return false;
        const double t = cross(at[after] - at[before], v) / d;
        const Vec vertex = at[before] + t * u;
        const int corner = corners[size_t(closed ? i : i - 1)];
        if (norm(vertex - points[size_t(corner)]) > 2 * half + kVertexReach)
            return false;
        vertices.push_back(vertex);
    }
    if (follow) {
        // The sides as a chain: an open sweep's first and last sides
        // run from the middles at its ends, projected on them.
        points = std::vector<Vec>(points.begin() + firstRay, points.begin() + lastRay + 1);
        std::vector<Vec> chain;
        const auto onSide = [&](Vec p, int side) {
            const Vec u = way[size_t(side)];
            return at[size_t(side)] + dot(p - at[size_t(side)], u) * u;
        };
        if (!closed)
            chain.push_back(onSide(points.front(), 0));
        chain.insert(chain.end(), vertices.begin(), vertices.end());
        if (closed)
            chain.push_back(vertices.front());
        else
            chain.push_back(onSide(points.back(), n - 1));
        double sq = 0;
        for (const Vec p : points) {
            double d = 1e9;
            for (size_t i = 1; i < chain.size(); ++i)
                d = std::min(d, toSegment(p, chain[i - 1], chain[i]));
            sq += d * d;
        }
        follow->sides = std::sqrt(sq / double(points.size()));
        follow->circle = circleRms(points);
    }
    return true;
}

// The turn of arc k about its centre c, from its end to its start: with
// y down the angles grow that way.
void Tidy::arcTurn(size_t k, Vec c, double& from, double& sweep) const
{
    const Vec start = arcEnds_[2 * k], end = arcEnds_[2 * k + 1];
    from = std::atan2(end.y - c.y, end.x - c.x);
    sweep = std::atan2(start.y - c.y, start.x - c.x) - from;
    while (sweep <= 0)
        sweep += 2 * M_PI;
}

namespace {

// A round record small enough to be a polygon's sides: reported, of its
// type, its radius above its half width and kLeastRadius and no more than
// most(half width).
struct SmallRound {
    double half, radius;
    Vec centre;
};

template <class Most>
bool smallRound(const V_record* r, int type, Most most, SmallRound& s)
{
    if (!reported(r) || V_Get_type(r) != type)
        return false;
    s.half = halfOf(r);
    s.radius = r->ext.radius / kUnit;
    if (s.radius > most(s.half) || s.radius < s.half + kLeastRadius)
        return false;
    s.centre = {r->ext.centreX / kUnit, r->ext.centreY / kUnit};
    return true;
}

double squareMost(double half)
{
    return kSquareArcWidths * 2 * half;
}

double polygonMost(double)
{
    return kPolygonRadius;
}

} // namespace

// The corners where arc k's ink turns when it is a small round (radius up
// to most(half width)) and its ink turns at corners by `rule`; its half
// width in `half`.
bool Tidy::corneredArc(size_t k, double (*most)(double half), const Cornering& rule,
                       std::vector<Vec>& corners, double& half, Follow* follow) const
{
    SmallRound a;
    if (!smallRound(arcs_[k], V_ARC, most, a))
        return false;
    half = a.half;
    double from, sweep;
    arcTurn(k, a.centre, from, sweep);
    return corneredSides(a.centre, a.radius, half, from, sweep, false, corners, rule, follow);
}

// An arc of no more than kSquareArcWidths stroke widths' radius whose ink
// turns at corners (corneredSides, kSquareCorners) is two or three sides of a small square that
// the vectorizer fitted with one circle (the skeleton of so small a
// ring cannot tell); a circle so small whose ink has four corners a
// quarter turn apart is a square whose ring closed. They become the
// lines through the sides' crossings.
void Tidy::splitCorneredArcs()
{
    for (size_t k = 0; k < arcs_.size(); ++k) {
        std::vector<Vec> corners;
        double half = 0;
        if (corneredArc(k, squareMost, kSquareCorners, corners, half))
            arcToSides(k, corners, half);
    }
    for (V_record* r : circles_) {
        SmallRound a;
        if (!smallRound(r, V_CIRCLE, squareMost, a))
            continue;
        const double half = a.half;
        std::vector<Vec> vertices;
        if (!corneredSides(a.centre, a.radius, half, 0, 2 * M_PI, true, vertices, kSquareCorners))
            continue;
        hide(r);
        for (size_t i = 0; i < vertices.size(); ++i)
            addLine(vertices[i], vertices[(i + 1) % vertices.size()], half);
    }
}

// Arc k hidden, and the sides through `corners` from its end to its
// start made in its place. A line that alone meets the arc's end and
// runs on the way of the side there goes on to the side's far corner
// instead.
void Tidy::arcToSides(size_t k, const std::vector<Vec>& corners, double half)
{
    std::vector<Vec> vertices{arcEnds_[2 * k + 1]};
    vertices.insert(vertices.end(), corners.begin(), corners.end());
    vertices.push_back(arcEnds_[2 * k]);
    hide(arcs_[k]);
    const size_t last = vertices.size() - 1;
    bool extended[2] = {false, false};
    for (int side = 0; side < 2; ++side) {
        const Vec p = side ? vertices[last] : vertices[0];
        const Vec q = side ? vertices[last - 1] : vertices[1];
        const int32_t m = nearestEnd(p, kCoincide, -1, -1, int32_t(k));
        if (m < 0)
            continue;
        Line& l = lines_[size_t(m / 2)];
        const Vec along = l.end[m % 2] - l.end[1 - m % 2];
        if (!l.alive || l.dashed || norm(q - p) < kCoincide ||
            dot(along, q - p) < kSameWay * norm(along) * norm(q - p))
            continue;
        l.end[m % 2] = q;
        l.changed = true;
        ends_.add(q, m);
        extended[side] = true;
    }
    for (size_t i = 1; i < vertices.size(); ++i)
        if (!(i == 1 && extended[0]) && !(i == last && extended[1]))
            addLine(vertices[i - 1], vertices[i], half);
}

// An arc whose ink turns at corners by kPolygonTurn or more between
// straight sides (kPolygonCorners), and follows those sides clearly
// better than any circle (kPolygonFollow), is a run of a polygon's sides (an open hexagon or octagon, a
// symbol's outline) that the vectorizer fitted with one circle: sides
// of a few stroke widths bend the skeleton no more than a ragged arc
// does. Arc joining accepts chords within half a pixel RMS, which a
// polygon turning that much at its corners stays within only up to
// kPolygonRadius. The arc becomes the sides. A true arc's ink
// follows its circle: a ragged edge's bumps may pass for corners, but
// sides through them follow the ink no better than the circle.
void Tidy::splitPolygonArcs()
{
    for (size_t k = 0; k < arcs_.size(); ++k) {
        std::vector<Vec> corners;
        double half = 0;
        Follow follow;
        if (corneredArc(k, polygonMost, kPolygonCorners, corners, half, &follow) &&
            follow.sides <= kPolygonFollow * follow.circle)
            arcToSides(k, corners, half);
    }
}

} // namespace r2v::tidy
