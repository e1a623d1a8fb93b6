// The quality kit's measure by entity: whether the conversion gives back
// the drawing's entities as a CAD user edits them, not only whether its
// results lie on the ink (r2v_kit.h's coverage figures).
//
//   KitEntityTruth     the page's entities as the page can show them:
//                      touching collinear lines of one pen joined into one
//                      (a break no scan shows), touching arcs of one pen on
//                      one circle likewise (the circle when they close
//                      round it), entities lying wholly
//                      under the ink of others dropped, a filled dot the
//                      circle on its centre line
//   ScoreKitEntities   each result (a polyline's segment on its own)
//                      matched to at most one true entity
//   WriteKitTruthJson  the prepared truth for an outside scorer
//
// Matching, tolerance 0.25 mm, radius within max(1 % of the radius, one
// pixel):
//   strict   a line whose result line has both ends within the tolerance
//            of its ends (either order); an arc whose result arc has its
//            centre and radius within, and both ends within the tolerance
//            along the arc; a circle by a result circle's centre and
//            radius. Each true kind is paired cheapest first (the largest
//            of the errors over their limits).
//   chained  the true entities left over, longest first: a line covered
//            end to end by free result lines each lying within the
//            tolerance of it and reaching at most the tolerance past its
//            ends, gaps at most the tolerance; an arc or circle likewise
//            by free result arcs under the centre and radius rule. The
//            pieces that cover it are claimed greedily, the one adding the
//            most first; a further free piece lying mostly on the entity
//            and mostly outside the claimed ones is claimed too (a short
//            piece in a gap), a piece repeating claimed ones is not.
// Recall is true entities matched over all of them; precision result
// entities matched over all results. Nothing is left out but what touches
// the page's unscored boxes (the dithered areas).
#pragma once

#include "tests/support/r2v_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace r2v_kit_entities_detail {

using r2v_kit_detail::kPi;
constexpr double kTolerance = 0.25; // mm

// The arc length from angle a to angle b counter-clockwise, as a share of
// the turn: in [0, 2π).
inline double ccw(double from, double to)
{
    double d = std::fmod(to - from, 2 * kPi);
    return d < 0 ? d + 2 * kPi : d;
}

inline double angleApart(double a, double b)
{
    const double d = ccw(a, b);
    return std::min(d, 2 * kPi - d);
}

// Intervals on a line or round an arc (arc length, mm), merged.
struct Span {
    double from, to;
};

// Whether spans (each widened by `widen` at both ends) cover [from, to].
inline bool covers(std::vector<Span> spans, double from, double to, double widen)
{
    std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.from < b.from; });
    double reach = from;
    for (const Span& s : spans) {
        if (s.from - widen > reach)
            return false;
        reach = std::max(reach, s.to + widen);
        if (reach >= to)
            return true;
    }
    return reach >= to;
}

// Length of [from, to] covered by the spans (not widened).
inline double coveredLength(std::vector<Span> spans, double from, double to)
{
    std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.from < b.from; });
    double sum = 0, reach = from;
    for (const Span& s : spans) {
        const double a = std::max(s.from, reach), b = std::min(s.to, to);
        if (b > a) {
            sum += b - a;
            reach = b;
        }
    }
    return sum;
}

// Result line r as a span along true line t (from t's first end, mm) when
// both its ends lie within `tol` of t's line.
inline bool spanAlongLine(const KitShape& t, const KitShape& r, double tol, Span& span)
{
    const double length = t.Length();
    if (r.kind != KitShape::Line || length < 1e-9)
        return false;
    const double ux = (t.b.x - t.a.x) / length, uy = (t.b.y - t.a.y) / length;
    double ts[2];
    for (int e = 0; e < 2; ++e) {
        const KitPoint p = e ? r.b : r.a;
        const double dx = p.x - t.a.x, dy = p.y - t.a.y;
        if (std::fabs(-dx * uy + dy * ux) > tol)
            return false;
        ts[e] = dx * ux + dy * uy;
    }
    span = {std::min(ts[0], ts[1]), std::max(ts[0], ts[1])};
    return true;
}

// Whether result arc or circle r lies on true round t's circle: its
// centre within `tol`, its radius within `radiusLimit`.
inline bool onCircleOf(const KitShape& t, const KitShape& r, double tol, double radiusLimit)
{
    return r.kind != KitShape::Line && std::hypot(r.c.x - t.c.x, r.c.y - t.c.y) <= tol &&
           std::fabs(r.r - t.r) <= radiusLimit;
}

// Where arc r on true arc t's circle starts, as a turn from t's start
// (radians): past t's end by more than `ext`, it is taken as starting
// before t.
inline double turnFromStart(const KitShape& t, const KitShape& r, double ext)
{
    const double from = ccw(t.a0, r.a0);
    return from > t.Sweep() + ext ? from - 2 * std::numbers::pi : from;
}

// Touching arcs of one pen on one circle joined into one arc, or into the
// circle when they close round it (a symbol's circle drawn as two halves
// is one circle on the page). Other shapes pass unchanged.
inline std::vector<KitShape> joinArcs(const std::vector<KitShape>& shapes)
{
    constexpr double same = 1e-3; // mm: centre, radius, pen and the gap along
    const auto cell = [](double v) { return std::llround(v / same); };
    std::map<std::array<long long, 4>, std::vector<size_t>> circles;
    std::vector<KitShape> out;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const KitShape& s = shapes[i];
        if (s.kind == KitShape::Arc && s.r > same)
            circles[{cell(s.pen), cell(s.c.x), cell(s.c.y), cell(s.r)}].push_back(i);
        else
            out.push_back(s);
    }
    for (const auto& [key, arcs] : circles) {
        (void)key;
        const KitShape& first = shapes[arcs.front()];
        const double gap = same / first.r;
        std::vector<Span> spans; // angles from 0 to 2π, then on past the turn
        for (size_t i : arcs) {
            const double from = ccw(0, shapes[i].a0);
            spans.push_back({from, from + shapes[i].Sweep()});
        }
        std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.from < b.from; });
        std::vector<Span> runs{spans.front()};
        for (size_t k = 1; k < spans.size(); ++k) {
            if (spans[k].from <= runs.back().to + gap)
                runs.back().to = std::max(runs.back().to, spans[k].to);
            else
                runs.push_back(spans[k]);
        }
        // The last run reaching past the turn onto the first.
        if (runs.size() > 1 && runs.back().to - 2 * kPi >= runs.front().from - gap) {
            runs.front().from = runs.back().from - 2 * kPi;
            runs.front().to = std::max(runs.front().to, runs.back().to - 2 * kPi);
            runs.pop_back();
        }
        for (const Span& run : runs) {
            KitShape e = first;
            if (run.to - run.from >= 2 * kPi - gap) {
                e.kind = KitShape::Circle;
                e.a0 = e.a1 = 0;
            } else {
                e.a0 = ccw(0, run.from);
                e.a1 = ccw(0, run.to);
            }
            out.push_back(e);
        }
    }
    return out;
}

} // namespace r2v_kit_entities_detail

// The page's entities as the page can show them (see above). Dots: a
// filled dot of ink radius R drawn in pen p is the circle of radius
// R - p/2; a dot without a pen is the disc drawn as one stroke, the circle
// of radius R/2 in a pen of R. Entities touching an unscored box are left
// out. The tag "dot" marks the dots' circles.
inline std::vector<KitShape> KitEntityTruth(const KitPage& page)
{
    using namespace r2v_kit_detail;
    std::vector<KitShape> shapes;
    for (const KitShape& s : page.shapes) {
        if (std::any_of(page.ignore.begin(), page.ignore.end(),
                        [&](const KitBox& b) { return b.Touches(s.Box()); }))
            continue;
        KitShape e = s;
        if (s.kind == KitShape::Dot) {
            const double pen = s.pen > 0 ? s.pen : s.r;
            e.kind = KitShape::Circle;
            e.r = s.r - pen / 2;
            e.pen = pen;
            e.tag = "dot";
            if (e.r <= 0)
                continue;
        }
        shapes.push_back(e);
    }
    shapes = r2v_kit_entities_detail::joinArcs(shapes);

    // Lines joined: by pen, then by direction and offset, then along.
    struct Key {
        double pen, angle, offset;
        size_t index;
    };
    std::vector<Key> keys;
    std::vector<KitShape> out;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const KitShape& s = shapes[i];
        if (s.kind != KitShape::Line || s.Length() < 1e-9) {
            out.push_back(s);
            continue;
        }
        double ux = (s.b.x - s.a.x) / s.Length(), uy = (s.b.y - s.a.y) / s.Length();
        if (ux < 0 || (ux == 0 && uy < 0)) {
            ux = -ux;
            uy = -uy;
        }
        keys.push_back({s.pen, std::atan2(uy, ux), -uy * s.a.x + ux * s.a.y, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.pen != b.pen)
            return a.pen < b.pen;
        if (std::fabs(a.angle - b.angle) > 1e-9)
            return a.angle < b.angle;
        return a.offset < b.offset;
    });
    constexpr double angleSame = 1e-4, offsetSame = 1e-3, gapSame = 1e-3;
    for (size_t k = 0; k < keys.size();) {
        size_t end = k + 1;
        while (end < keys.size() && std::fabs(keys[end].pen - keys[k].pen) < 1e-9 &&
               std::fabs(keys[end].angle - keys[end - 1].angle) <= angleSame &&
               std::fabs(keys[end].offset - keys[end - 1].offset) <= offsetSame)
            ++end;
        // One straight of one pen: its lines along it, touching ones
        // joined.
        const KitShape& first = shapes[keys[k].index];
        const double ux = std::cos(keys[k].angle), uy = std::sin(keys[k].angle);
        struct Piece {
            double t0, t1;
            KitPoint p0, p1;
            size_t index;
        };
        std::vector<Piece> pieces;
        for (size_t m = k; m < end; ++m) {
            const KitShape& s = shapes[keys[m].index];
            double ta = (s.a.x - first.a.x) * ux + (s.a.y - first.a.y) * uy;
            double tb = (s.b.x - first.a.x) * ux + (s.b.y - first.a.y) * uy;
            KitPoint pa = s.a, pb = s.b;
            if (ta > tb) {
                std::swap(ta, tb);
                std::swap(pa, pb);
            }
            pieces.push_back({ta, tb, pa, pb, keys[m].index});
        }
        std::sort(pieces.begin(), pieces.end(),
                  [](const Piece& a, const Piece& b) { return a.t0 < b.t0; });
        Piece run = pieces[0];
        const auto flush = [&](const Piece& p) {
            KitShape s = shapes[p.index];
            s.a = p.p0;
            s.b = p.p1;
            out.push_back(s);
        };
        for (size_t m = 1; m < pieces.size(); ++m) {
            if (pieces[m].t0 <= run.t1 + gapSame) {
                if (pieces[m].t1 > run.t1) {
                    run.t1 = pieces[m].t1;
                    run.p1 = pieces[m].p1;
                }
            } else {
                flush(run);
                run = pieces[m];
            }
        }
        flush(run);
        k = end;
    }

    // Entities lying wholly under the ink of others: their centre line and
    // both edges everywhere within another's pen. Each is judged against
    // those kept so far and those still to come, so that of two alike one
    // stays.
    const double width = std::max(page.widthMm, 1.0), height = std::max(page.heightMm, 1.0);
    Grid grid(width, height, 1.0);
    for (size_t i = 0; i < out.size(); ++i)
        grid.Add(out[i], int(i));
    std::vector<bool> dropped(out.size(), false);
    const auto inkedByOther = [&](KitPoint q, size_t self) {
        for (int i : grid.Near(q)) {
            if (size_t(i) == self || dropped[size_t(i)])
                continue;
            const KitShape& e = out[size_t(i)];
            if (nearest(e, q).d <= e.pen / 2 + 1e-9)
                return true;
        }
        return false;
    };
    for (size_t i = 0; i < out.size(); ++i) {
        const KitShape& t = out[i];
        const int n = std::max(5, int(std::ceil(t.Length() / 0.05)) + 1);
        bool hidden = true;
        for (int k = 0; k < n && hidden; ++k) {
            const double u = double(k) / (n - 1);
            const KitPoint p = t.At(u), tt = tangentAt(t, u);
            const double off = 0.45 * t.pen;
            hidden = inkedByOther(p, i) && inkedByOther({p.x - tt.y * off, p.y + tt.x * off}, i) &&
                     inkedByOther({p.x + tt.y * off, p.y - tt.x * off}, i);
        }
        dropped[i] = hidden;
    }
    std::vector<KitShape> kept;
    for (size_t i = 0; i < out.size(); ++i)
        if (!dropped[i])
            kept.push_back(out[i]);
    return kept;
}

// Why a true entity was missed, judged from the results lying near it
// (the issue's own breakdown of the misses):
//   kind     its stretch is traced by results of another kind (an arc
//            given as lines, a line taken into an arc)
//   past     results along it (a line's collinear lines, an arc's arcs on
//            its circle) run more than the tolerance past an end
//   cut      results along it cover it but are cut where it is not (ends
//            short, gaps, or a line tilted across it and another)
//   circle   results of its kind trace it off its centre or radius
//   traced   under half of it lies within the tolerance of any result
enum KitMissCause { kMissKind, kMissPast, kMissCut, kMissCircle, kMissTraced, kKitMissCauses };

inline const char* KitMissCauseName(int cause)
{
    static const char* const names[kKitMissCauses] = {"kind swapped", "past an end",
                                                      "cut where it is not", "centre or radius",
                                                      "not or partly traced"};
    return names[cause];
}

namespace r2v_kit_entities_detail {

// `near`: the results whose boxes come within half a millimetre of t's.
inline KitMissCause missCause(const KitShape& t, const std::vector<const KitShape*>& near,
                              double tol, double radiusLimit)
{
    using namespace r2v_kit_detail;
    const double length = t.Length();
    const int steps = std::max(8, int(std::ceil(length / 0.1)));
    // The share of t's samples within the tolerance of results that `take` accepts.
    const auto share = [&](auto take) {
        int on = 0;
        for (int s = 0; s <= steps; ++s) {
            const KitPoint p = t.At(double(s) / steps);
            on += std::any_of(near.begin(), near.end(), [&](const KitShape* r) {
                return take(*r) && nearest(*r, p).d <= tol;
            });
        }
        return double(on) / (steps + 1);
    };
    const auto any = [](const KitShape&) { return true; };
    const auto lines = [](const KitShape& r) { return r.kind == KitShape::Line; };
    const auto rounds = [](const KitShape& r) { return r.kind != KitShape::Line; };
    if (share(any) < 0.5)
        return kMissTraced;
    std::vector<Span> along;
    bool past = false;
    if (t.kind == KitShape::Line) {
        if (length < 1e-9)
            return kMissCut;
        for (const KitShape* r : near) {
            Span s;
            if (!spanAlongLine(t, *r, tol, s) || s.to < 0 || s.from > length)
                continue;
            along.push_back(s);
            past = past || s.from < -tol || s.to > length + tol;
        }
        if (coveredLength(along, 0, length) < 0.6 * length)
            return share(rounds) >= 0.5 ? kMissKind : kMissCut;
        return past ? kMissPast : kMissCut;
    }
    const bool closed = t.kind == KitShape::Circle;
    const double sweep = closed ? 2 * kPi : t.Sweep(), ext = tol / t.r;
    bool concentric = false;
    for (const KitShape* r : near) {
        if (!onCircleOf(t, *r, tol, radiusLimit))
            continue;
        concentric = true;
        if (!closed && r->kind == KitShape::Arc) {
            const double from = turnFromStart(t, *r, ext);
            const bool overlaps = from < sweep && from + r->Sweep() > 0;
            past = past || (overlaps && (from < -ext || from + r->Sweep() > sweep + ext));
        } else if (!closed) {
            past = true; // a circle where an arc is
        }
    }
    if (concentric)
        return past ? kMissPast : kMissCut;
    if (share(rounds) >= 0.5)
        return kMissCircle;
    return share(lines) >= 0.5 ? kMissKind : kMissCut;
}

} // namespace r2v_kit_entities_detail

// The measure's figures of one conversion (or several added up), by kind:
// line, arc, circle.
struct KitEntityScore {
    std::array<int, 3> truth{}, strict{}, chained{}; // chained: matched by chain alone
    std::array<int, 3> results{}, resultsMatched{};
    int dots = 0, dotsMatched = 0;                 // filled dots (among the circles)
    int smallCircles = 0, smallCirclesMatched = 0; // other circles of radius under 0.6 mm
    std::array<int, kKitMissCauses> missedBy{};    // the true entities missed, by cause

    int Truth() const { return truth[0] + truth[1] + truth[2]; }
    int Matched(int k) const { return strict[size_t(k)] + chained[size_t(k)]; }
    int Matched() const { return Matched(0) + Matched(1) + Matched(2); }
    int Strict() const { return strict[0] + strict[1] + strict[2]; }
    int Results() const { return results[0] + results[1] + results[2]; }
    int ResultsMatched() const { return resultsMatched[0] + resultsMatched[1] + resultsMatched[2]; }
    double Recall() const { return Truth() ? 100.0 * Matched() / Truth() : 100; }
    double Precision() const { return Results() ? 100.0 * ResultsMatched() / Results() : 100; }
    double RecallOf(int k) const
    {
        return truth[size_t(k)] ? 100.0 * Matched(k) / truth[size_t(k)] : 100;
    }
    double PrecisionOf(int k) const
    {
        return results[size_t(k)] ? 100.0 * resultsMatched[size_t(k)] / results[size_t(k)] : 100;
    }

    KitEntityScore& operator+=(const KitEntityScore& o)
    {
        for (size_t k = 0; k < 3; ++k) {
            truth[k] += o.truth[k];
            strict[k] += o.strict[k];
            chained[k] += o.chained[k];
            results[k] += o.results[k];
            resultsMatched[k] += o.resultsMatched[k];
        }
        dots += o.dots;
        dotsMatched += o.dotsMatched;
        smallCircles += o.smallCircles;
        smallCirclesMatched += o.smallCirclesMatched;
        for (size_t c = 0; c < missedBy.size(); ++c)
            missedBy[c] += o.missedBy[c];
        return *this;
    }
};

// Which result each true entity took: -1 none; for a chain the pieces.
struct KitEntityMatch {
    std::vector<int> strictResult;           // by true entity: the result, or -1
    std::vector<std::vector<int>> chainedBy; // by true entity: the pieces of its chain
    std::vector<bool> resultMatched;         // by result
    std::vector<int> missCause;              // by true entity: KitMissCause, or -1 when matched
};

// Scores the results against the prepared truth (KitEntityTruth) at the
// scan's resolution; `match`, when given, says which matched which.
// Results touching the page's unscored boxes are left out.
inline KitEntityScore ScoreKitEntities(const KitPage& page, const std::vector<KitShape>& truth,
                                       const KitDxf& dxf, double dpi,
                                       KitEntityMatch* match = nullptr)
{
    using namespace r2v_kit_detail;
    using namespace r2v_kit_entities_detail;
    constexpr double tol = kTolerance;
    const double radiusFloor = 25.4 / dpi;
    const auto radiusLimit = [&](double r) { return std::max(0.01 * r, radiusFloor); };
    std::vector<const KitShape*> results;
    for (const KitShape& s : dxf.pieces)
        if (!std::any_of(page.ignore.begin(), page.ignore.end(),
                         [&](const KitBox& b) { return b.Touches(s.Box()); }))
            results.push_back(&s);
    const auto kindOf = [](const KitShape& s) {
        return s.kind == KitShape::Line ? 0 : s.kind == KitShape::Arc ? 1 : 2;
    };
    KitEntityScore score;
    for (const KitShape& t : truth)
        ++score.truth[size_t(kindOf(t))];
    for (const KitShape* r : results)
        ++score.results[size_t(kindOf(*r))];

    // The results by their ends (lines) and centres (arcs, circles). The
    // grid reaches past the page for centres off it.
    double width = page.widthMm, height = page.heightMm;
    for (const KitShape* r : results) {
        const KitBox b = r->Box();
        width = std::max({width, b.maxX + 1, r->c.x + 1});
        height = std::max({height, b.maxY + 1, r->c.y + 1});
    }
    const auto clampPoint = [](KitPoint p) {
        return KitPoint{std::max(p.x, 0.0), std::max(p.y, 0.0)};
    };
    Grid ends(width, height, 1.0), centres(width, height, 1.0);
    for (size_t j = 0; j < results.size(); ++j) {
        const KitShape& r = *results[j];
        KitShape point;
        point.kind = KitShape::Dot;
        if (r.kind == KitShape::Line) {
            point.c = clampPoint(r.a);
            ends.Add(point, int(j));
            point.c = clampPoint(r.b);
            ends.Add(point, int(j));
        } else {
            point.c = clampPoint(r.c);
            centres.Add(point, int(j));
        }
    }

    // Strict: candidate pairs by kind, cheapest first.
    struct Pair {
        double cost;
        int t, r;
    };
    std::array<std::vector<Pair>, 3> pairs;
    for (size_t i = 0; i < truth.size(); ++i) {
        const KitShape& t = truth[i];
        const int k = kindOf(t);
        if (k == 0) {
            std::vector<int> seen;
            for (const KitPoint e : {t.a, t.b})
                for (int j : ends.Near(clampPoint(e))) {
                    if (std::find(seen.begin(), seen.end(), j) != seen.end())
                        continue;
                    seen.push_back(j);
                    const KitShape& r = *results[size_t(j)];
                    const auto d = [](KitPoint p, KitPoint q) {
                        return std::hypot(p.x - q.x, p.y - q.y);
                    };
                    const double c = std::min(std::max(d(t.a, r.a), d(t.b, r.b)),
                                              std::max(d(t.a, r.b), d(t.b, r.a)));
                    if (c <= tol)
                        pairs[0].push_back({c / tol, int(i), j});
                }
            continue;
        }
        for (int j : centres.Near(clampPoint(t.c))) {
            const KitShape& r = *results[size_t(j)];
            if (kindOf(r) != k)
                continue;
            const double dc = std::hypot(r.c.x - t.c.x, r.c.y - t.c.y);
            const double dr = std::fabs(r.r - t.r), limit = radiusLimit(t.r);
            if (dc > tol || dr > limit)
                continue;
            double c = std::max(dc / tol, dr / limit);
            if (k == 1) {
                const double ds = angleApart(t.a0, r.a0) * t.r, de = angleApart(t.a1, r.a1) * t.r;
                if (ds > tol || de > tol)
                    continue;
                c = std::max({c, ds / tol, de / tol});
            }
            pairs[size_t(k)].push_back({c, int(i), j});
        }
    }
    std::vector<int> strictOf(truth.size(), -1);
    std::vector<bool> used(results.size(), false);
    for (std::vector<Pair>& list : pairs) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Pair& a, const Pair& b) { return a.cost < b.cost; });
        for (const Pair& p : list)
            if (strictOf[size_t(p.t)] < 0 && !used[size_t(p.r)]) {
                strictOf[size_t(p.t)] = p.r;
                used[size_t(p.r)] = true;
                ++score.strict[size_t(kindOf(truth[size_t(p.t)]))];
            }
    }

    // Chained: the entities left over, longest first.
    std::vector<size_t> todo;
    for (size_t i = 0; i < truth.size(); ++i)
        if (strictOf[i] < 0)
            todo.push_back(i);
    std::stable_sort(todo.begin(), todo.end(),
                     [&](size_t a, size_t b) { return truth[a].Length() > truth[b].Length(); });
    std::vector<std::vector<int>> chainOf(truth.size());
    for (size_t i : todo) {
        const KitShape& t = truth[i];
        const bool closed = t.kind == KitShape::Circle;
        const double length = t.Length();
        // Candidates: free pieces lying on the entity, as spans along it.
        struct Candidate {
            int r;
            Span span; // along the entity (mm); round ones may run past 2πr
        };
        std::vector<Candidate> candidates;
        std::vector<int> seen;
        const auto consider = [&](int j) {
            if (used[size_t(j)] || std::find(seen.begin(), seen.end(), j) != seen.end())
                return;
            seen.push_back(j);
            const KitShape& r = *results[size_t(j)];
            if (t.kind == KitShape::Line) {
                Span span;
                if (spanAlongLine(t, r, tol, span) && span.from >= -tol && span.to <= length + tol)
                    candidates.push_back({j, span});
                return;
            }
            if (r.kind != KitShape::Arc || !onCircleOf(t, r, tol, radiusLimit(t.r)))
                return;
            const double sweep = closed ? 2 * kPi : t.Sweep();
            const double ext = tol / t.r, pieceSweep = r.Sweep();
            double from = ccw(0, r.a0);
            if (!closed) {
                if (pieceSweep > sweep + 2 * ext)
                    return;
                from = turnFromStart(t, r, ext);
                if (from < -ext || from + pieceSweep > sweep + ext)
                    return;
            }
            candidates.push_back({j, {from * t.r, (from + pieceSweep) * t.r}});
        };
        if (t.kind == KitShape::Line) {
            const int steps = std::max(1, int(std::ceil(length / 0.5)));
            for (int s = 0; s <= steps; ++s)
                for (int j : ends.Near(clampPoint(t.At(double(s) / steps))))
                    consider(j);
        } else {
            for (int j : centres.Near(clampPoint(t.c)))
                consider(j);
        }
        if (candidates.empty())
            continue;
        // The stretch to cover: the ends may fall short by the tolerance.
        const double half = tol / 2;
        const double lo = closed ? 0 : std::min(half, length / 2);
        const double hi = closed ? length : std::max(length - half, length / 2);
        // A span widened by half the tolerance each way, on a closed
        // entity also turned once round.
        const auto widened = [&](const Span& s) {
            std::vector<Span> out{{s.from - half, s.to + half}};
            if (closed) {
                out.push_back({s.from - half - length, s.to + half - length});
                out.push_back({s.from - half + length, s.to + half + length});
            }
            return out;
        };
        std::vector<Span> claimedSpans;
        std::vector<int> chain;
        std::vector<bool> taken(candidates.size(), false);
        for (;;) {
            const double before = coveredLength(claimedSpans, lo, hi);
            if (before >= hi - lo - 1e-9)
                break;
            int best = -1;
            double gain = 1e-9;
            for (size_t c = 0; c < candidates.size(); ++c) {
                if (taken[c])
                    continue;
                std::vector<Span> with = claimedSpans;
                for (const Span& w : widened(candidates[c].span))
                    with.push_back(w);
                const double g = coveredLength(with, lo, hi) - before;
                if (g > gain) {
                    gain = g;
                    best = int(c);
                }
            }
            if (best < 0)
                break;
            taken[size_t(best)] = true;
            chain.push_back(candidates[size_t(best)].r);
            for (const Span& w : widened(candidates[size_t(best)].span))
                claimedSpans.push_back(w);
        }
        if (coveredLength(claimedSpans, lo, hi) < hi - lo - 1e-9)
            continue;
        // Further pieces on the entity and mostly outside the claimed ones
        // (not widened), longest first.
        std::vector<Span> bare;
        for (size_t c = 0; c < candidates.size(); ++c)
            if (taken[c]) {
                const Span& s = candidates[c].span;
                bare.push_back(s);
                if (closed) {
                    bare.push_back({s.from - length, s.to - length});
                    bare.push_back({s.from + length, s.to + length});
                }
            }
        std::vector<size_t> rest;
        for (size_t c = 0; c < candidates.size(); ++c)
            if (!taken[c])
                rest.push_back(c);
        std::stable_sort(rest.begin(), rest.end(), [&](size_t a, size_t b) {
            const Span &x = candidates[a].span, &y = candidates[b].span;
            return x.to - x.from > y.to - y.from;
        });
        for (size_t c : rest) {
            const Span s = candidates[c].span;
            const double own = s.to - s.from;
            if (own <= 1e-9)
                continue;
            if (!closed && (std::min(s.to, length) - std::max(s.from, 0.0)) / own < 0.5)
                continue;
            if (coveredLength(bare, s.from, s.to) / own < 0.5) {
                chain.push_back(candidates[c].r);
                bare.push_back(s);
                if (closed) {
                    bare.push_back({s.from - length, s.to - length});
                    bare.push_back({s.from + length, s.to + length});
                }
            }
        }
        for (int j : chain)
            used[size_t(j)] = true;
        chainOf[i] = chain;
        ++score.chained[size_t(kindOf(t))];
    }

    for (size_t j = 0; j < results.size(); ++j)
        if (used[j])
            ++score.resultsMatched[size_t(kindOf(*results[j]))];
    std::vector<int> causes(truth.size(), -1);
    for (size_t i = 0; i < truth.size(); ++i) {
        const bool matched = strictOf[i] >= 0 || !chainOf[i].empty();
        if (!matched) {
            KitBox box = truth[i].Box();
            box = {box.minX - 0.5, box.minY - 0.5, box.maxX + 0.5, box.maxY + 0.5};
            std::vector<const KitShape*> near;
            for (const KitShape* r : results)
                if (r->Box().Touches(box))
                    near.push_back(r);
            causes[i] = missCause(truth[i], near, tol, radiusLimit(truth[i].r));
            ++score.missedBy[size_t(causes[i])];
        }
        if (truth[i].tag == "dot") {
            ++score.dots;
            score.dotsMatched += matched ? 1 : 0;
        } else if (truth[i].kind == KitShape::Circle && truth[i].r < 0.6) {
            ++score.smallCircles;
            score.smallCirclesMatched += matched ? 1 : 0;
        }
    }
    if (match) {
        match->strictResult = strictOf;
        match->chainedBy = chainOf;
        match->missCause = causes;
        match->resultMatched.assign(dxf.pieces.size(), false);
        for (size_t j = 0; j < results.size(); ++j)
            if (used[j])
                match->resultMatched[size_t(results[j] - dxf.pieces.data())] = true;
    }
    return score;
}

// The prepared truth as JSON for an outside scorer: sheet millimetres, y
// up, arcs counter-clockwise in degrees, pens in millimetres.
inline bool WriteKitTruthJson(const std::string& path, const KitPage& page,
                              const std::vector<KitShape>& truth, double dpi, int widthPx,
                              int heightPx)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f,
                 "{\"page\": {\"dpi\": %g, \"sheet_mm\": [%.6f, %.6f], \"width_px\": %d, "
                 "\"height_px\": %d},\n \"entities\": [",
                 dpi, page.widthMm, page.heightMm, widthPx, heightPx);
    constexpr double degree = 180 / std::numbers::pi;
    for (size_t i = 0; i < truth.size(); ++i) {
        const KitShape& t = truth[i];
        std::fprintf(f, "%s\n  {\"id\": %zu, ", i ? "," : "", i);
        if (t.kind == KitShape::Line)
            std::fprintf(f, "\"kind\": \"line\", \"p0\": [%.6f, %.6f], \"p1\": [%.6f, %.6f]", t.a.x,
                         t.a.y, t.b.x, t.b.y);
        else if (t.kind == KitShape::Arc)
            std::fprintf(f,
                         "\"kind\": \"arc\", \"c\": [%.6f, %.6f], \"r\": %.6f, \"a0\": %.6f, "
                         "\"a1\": %.6f",
                         t.c.x, t.c.y, t.r, std::fmod(t.a0 * degree + 720, 360),
                         std::fmod(t.a1 * degree + 720, 360));
        else
            std::fprintf(f, "\"kind\": \"circle\", \"c\": [%.6f, %.6f], \"r\": %.6f", t.c.x, t.c.y,
                         t.r);
        std::fprintf(f, ", \"w\": %.4f}", t.pen);
    }
    std::fprintf(f, "]}\n");
    return std::fclose(f) == 0;
}
