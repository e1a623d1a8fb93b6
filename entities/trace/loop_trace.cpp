/*
 * Finds a closed chain of entity pieces around a point and adds it to a path, or takes it out
 * again. TraceLoopAtPoint gathers the visible entities, sends a ray to the right of the point and
 * hands each crossing to Trace as a starting place. Trace then searches depth first over knots,
 * the places where the walk can change from one entity to another, adding a piece to the loop on
 * the way down and removing pieces when it backs out. A chain that closes counts only if the point
 * lies inside it. The partial loop, the visited knots and the tracer's aborted flag are shared by
 * all steps of the search.
 */
#include "entities/trace/loop_trace.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/trace/entity_intersections.h"
#include "entities/trace/entity_scan_crossings.h"
#include "entities/trace/piece_geometry.h"
#include "entities/trace/trace_path.h"
#include "entities/vector_document.h"
#include "geometry/ellipses.h"
#include "geometry/pick_tolerance.h"
#include "platform/math_constants.h"

namespace {

constexpr double kEndTolerance = 0.001;

bool Near(tagDVT2D a, tagDVT2D b, double tolerance)
{
    return SameWithin(a, b, tolerance);
}

double Dist2(tagDVT2D a, tagDVT2D b)
{
    return Dot(a - b, a - b);
}

// Boxes that merely touch do not overlap here, and a horizontal line's box has no height. The walk
// widens its own box by 0.001 first, so a line at y = 5 spans 4.999 to 5.001 and still meets one
// that starts at y = 5.
bool BoxesOverlapStrictly(const DBox& a, const DBox& b)
{
    return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
}

void Widen(DBox& box, double by)
{
    box.minX -= by;
    box.minY -= by;
    box.maxX += by;
    box.maxY += by;
}

// A closed spline counts as endless, like a circle. Polylines do not get here as such, since their
// sides are walked as lines.
bool HasEnds(const CKRsVt& e)
{
    const int32_t t = e.GetType();
    if (t == kTypeNurbs)
        return !static_cast<const CKRVNurbs&>(e).IsClosed();
    return t == kTypeLine || t == kTypeArc || t == kTypeEarc;
}

std::optional<EndPoints> EndsOf(const CKRsVt& e)
{
    return HasEnds(e) ? e.GetEndPoints() : std::nullopt;
}

// Every kind answers through its own rule; a construction line as the
// line through its two points.
double ParamOf(const CKRsVt& e, tagDVT2D q)
{
    if (e.GetType() == kTypeCline) {
        const auto& c = static_cast<const CKRVCline&>(e);
        CKRVLine line;
        line.start = c.first;
        line.end = c.second;
        return line.ParamOfPoint(q);
    }
    return e.ParamOfPoint(q);
}

double ParamDistanceOf(const CKRsVt& e, int sense, double from, tagDVT2D q)
{
    return e.ParamDistance(sense, from, &q);
}

// One meeting of two entities can be reached from either of them: turning from 3 into 7 and from 7
// into 3 is the same place, so the swapped pair is compared too. The limit is a squared distance,
// so points up to 1e-5 apart match.
bool KnotsEqual(const CKTraceKnot& a, const CKTraceKnot& b)
{
    const bool same =
        a.link == b.link && a.entityIndex == b.entityIndex && a.reversed == b.reversed;
    const bool swapped =
        a.link == b.entityIndex && a.entityIndex == b.link && a.reversed == b.linkReversed;
    return (same || swapped) && Dist2(a.point, b.point) <= 1e-10;
}

bool IsVisited(const std::vector<CKTraceKnot>& visited, const CKTraceKnot& k)
{
    return std::any_of(visited.begin(), visited.end(),
                       [&k](const CKTraceKnot& v) { return KnotsEqual(v, k); });
}

// The index counts through the group's entities first and the polyline sides after them, and the
// box is that of the whole entity.
struct Candidate {
    int32_t index;
    DBox box;
};

class Trace {
public:
    // `sides` stand in for the polylines' sides, indexed after the group's
    // own entities.
    Trace(CKLoopTracer& tracer, tagDVT2D p, std::vector<Candidate> candidates,
          const std::vector<std::unique_ptr<CKRsVt>>& sides)
        : tracer_(tracer), group_(*tracer.group), p_(p), candidates_(std::move(candidates)),
          groupCount_(group_.Count()), sides_(sides)
    {}

    bool StartFromCrossing(const tagDVT2DMN& crossing, CMxTrackPath& loop);

private:
    int TraceKnots(const CKTraceKnot& start, std::unique_ptr<CKTraceKnotAr> list,
                   CMxTrackPath& loop);
    int TryCloseLoop(const CKTraceKnot& start, const CKTraceKnot& k, CMxTrackPath& loop);
    int64_t CollectKnots(const CKTraceKnot& k, CKTraceKnotAr& out);
    void CrossKnots(const CKTraceKnot& k, std::optional<tagDVT2D> far, const CKRsVt& e, int32_t j,
                    const CKRsVt& f, CKTraceKnotAr& out);
    std::vector<tagDVT2D> Survivors(const CKTraceKnot& k, std::optional<tagDVT2D> far,
                                    const CKRsVt& e, const std::vector<tagDVT2D>& points,
                                    std::vector<double>& distances) const;
    bool Cancelled();

    // With 10 entities in the group, index 12 is sides_[2]. The count is taken once in the
    // constructor, so the group must not grow or shrink while a Trace is in use.
    CKRsVt& At(int32_t i) const
    {
        return i < groupCount_ ? *group_.At(i) : *sides_[size_t(i - groupCount_)];
    }

    CKLoopTracer& tracer_;
    CKRsVtGrp& group_;
    tagDVT2D p_;
    std::vector<Candidate> candidates_;
    int32_t groupCount_;
    // Held by reference: the caller's vector has to outlive the Trace.
    const std::vector<std::unique_ptr<CKRsVt>>& sides_;
    std::vector<CKTraceKnot> visited_; // knots of every list tried in full
};

// Once set, aborted stays set and the callback is not asked again, so every level of the search
// sees the same answer.
bool Trace::Cancelled()
{
    if (!tracer_.aborted && tracer_.cancelPending && tracer_.cancelPending())
        tracer_.aborted = 1;
    return tracer_.aborted != 0;
}

// Tries for a loop from one ray crossing. The start itself adds no piece; the start entity enters
// the loop only when the walk comes back to it.
bool Trace::StartFromCrossing(const tagDVT2DMN& crossing, CMxTrackPath& loop)
{
    const CKRsVt& e = At(crossing.tag);
    CKTraceKnot start;
    start.link = -1;
    start.entityIndex = crossing.tag;
    start.linkReversed = 0;
    // The walk passes the ray upwards, to the right of p, and so sets out counter-clockwise around
    // it. For p = (0, 0), a line from (5, −5) to (5, 5) has direction −1 and is walked forwards,
    // while the same line stored from top to bottom has +1 and is walked reversed.
    start.reversed = crossing.direction == -1 ? 0 : 1;
    start.interior = 1;
    start.point = {crossing.x, crossing.y};
    start.param = ParamOf(e, start.point);

    auto list = std::make_unique<CKTraceKnotAr>();
    const int32_t type = e.GetType();
    const bool closedCurve = type == kTypeCircle || type == kTypeOval ||
                             (type == kTypeNurbs && static_cast<const CKRVNurbs&>(e).IsClosed());
    // A closed curve can be a loop by itself. This extra knot leads back to the start on the same
    // entity, which CollectKnots does not produce because it skips the entity being walked.
    if (closedCurve) {
        // Coming back to the start after a full turn.
        CKTraceKnot round = start;
        round.link = start.entityIndex;
        round.linkReversed = start.reversed;
        round.distance = start.param + e.ParamRange();
        round.turn = 0.0;
        list->InsertKnotSorted(round);
    }
    if (CollectKnots(start, *list) == 0)
        return false;
    visited_.clear();
    return TraceKnots(start, std::move(list), loop) == 1;
}

// Depth-first search over the knot lists. A frame is one list being tried;
// descending into a knot's continuations pushes a frame instead of
// recursing. Results: 1 loop closed, 0 nothing through this list, −1 give
// up the list's siblings too.
int Trace::TraceKnots(const CKTraceKnot& start, std::unique_ptr<CKTraceKnotAr> list,
                      CMxTrackPath& loop)
{
    struct Frame {
        std::unique_ptr<CKTraceKnotAr> list;
        int64_t next = 0;
        int64_t base = 0; // the loop's piece count when the list was entered
    };
    if (tracer_.aborted)
        return 0;
    std::vector<Frame> stack;
    stack.push_back({std::move(list), 0, loop.PieceCount()});
    std::optional<int> fromChild;
    for (;;) {
        Frame& f = stack.back();
        std::optional<int> result;
        if (fromChild) {
            const int r = *fromChild;
            fromChild.reset();
            if (r == 1)
                return 1;
            // A child's −1 ends this list as well, but is passed on as 0, so it reaches one level
            // up and no further. After a plain 0 the piece added for that child is removed and the
            // next knot is tried.
            if (r == -1)
                result = 0;
            else
                (void)loop.RemovePieces(f.base, loop.PieceCount() - f.base, false);
        }
        bool descended = false;
        while (!result && f.next < f.list->GetSize()) {
            // The knot is copied because pushing a frame below may move the stack's storage; for
            // the same reason f is not used after the push and is fetched anew in the next round.
            const CKTraceKnot k = (*f.list)[f.next++];
            // Returning here leaves the pieces found so far in the loop; TraceLoopAtPoint clears
            // them after a failed start.
            if (Cancelled())
                return 0;
            if (IsVisited(visited_, k))
                continue;
            const int closed = TryCloseLoop(start, k, loop);
            if (closed == 1)
                return 1;
            if (closed == -2) {
                result = 0;
                break;
            }
            if (closed == -1) {
                result = -1;
                break;
            }
            auto fresh = std::make_unique<CKTraceKnotAr>();
            if (CollectKnots(k, *fresh) == 0) {
                (void)loop.RemovePieces(f.base, loop.PieceCount() - f.base, false);
                continue;
            }
            // Only the start of the piece is known now. Its end is filled in by TryCloseLoop when
            // a later knot leaves this entity.
            CMxPtrk piece;
            piece.reversed = k.reversed;
            piece.startFlags = static_cast<uint8_t>(k.interior | CMxPtrk::kHasPoint);
            piece.start = k.point;
            piece.group = &group_;
            piece.entityIndex = k.entityIndex;
            (void)loop.AddPiece(piece);
            // The base is read after the piece was added, so the child's own clean-up keeps that
            // piece and leaves its removal to this frame.
            stack.push_back({std::move(fresh), 0, loop.PieceCount()});
            descended = true;
            break;
        }
        if (descended)
            continue;
        // The list ran out or its loop was ended.
        Frame& done = stack.back();
        // The finished list's knots are remembered, so other branches from the same start do not
        // walk into the same dead ends again.
        for (int64_t i = 0; i < done.list->GetSize(); ++i)
            visited_.push_back((*done.list)[i]);
        (void)loop.RemovePieces(done.base, loop.PieceCount() - done.base, false);
        const int r = result.value_or(0);
        stack.pop_back();
        if (stack.empty())
            return r;
        fromChild = r;
    }
}

// Checks whether moving on to k closes the loop, and sets the end of the last piece on the way.
// Returns 1 for a loop around p, 0 to go on, −1 when the chain is unusable and −2 when k does not
// continue the last piece.
int Trace::TryCloseLoop(const CKTraceKnot& start, const CKTraceKnot& k, CMxTrackPath& loop)
{
    const int64_t n = loop.PieceCount();
    if (n == 0) {
        // While no piece exists, a knot on the start entity can only be the full-turn knot of a
        // closed curve, and the curve itself must then contain p.
        if (k.entityIndex != start.entityIndex || Dist2(k.point, start.point) >= 1e-6)
            return 0;
        const CKRsVt& e = At(k.entityIndex);
        const int32_t type = e.GetType();
        bool inside = false;
        if (type == kTypeCircle || type == kTypeOval)
            inside = e.IsInSweep(p_, 0.0) != 0;
        else if (type == kTypeNurbs)
            inside = static_cast<const CKRVNurbs&>(e).ContainsPoint(p_) != 0;
        if (!inside)
            return -1;
        CMxPtrk whole;
        whole.whole = CMxPtrk::kWholeClosed;
        whole.group = &group_;
        whole.entityIndex = k.entityIndex;
        (void)loop.AddPiece(whole);
        return 1;
    }
    bool closing = false;
    // For a square started on its right side, the pieces are top, left, bottom and right; the next
    // knot, right to top, lies on the first piece's start and closes the loop. The last piece is
    // left out of the comparison because k lies on it. The limit 1e-6 is squared, that is 0.001.
    for (int64_t i = 0; n > 1 && i + 1 < n; ++i) {
        if (Dist2(k.point, loop.pieces[i].start) < 1e-6) {
            if (i > 0)
                return -1; // the chain would cross itself
            closing = true;
            break;
        }
    }
    CMxPtrk& last = loop.pieces[n - 1];
    if (last.entityIndex != k.link)
        return -2;
    last.end = k.point;
    last.endFlags = CMxPtrk::kCut | CMxPtrk::kHasPoint;
    // Leaving an entity at its own end cuts nothing off, so the cut mark is taken back within
    // 0.001 of either end.
    if (const std::optional<EndPoints> own = EndsOf(At(last.entityIndex)))
        if (Near(k.point, own->start, kEndTolerance) || Near(k.point, own->end, kEndTolerance))
            last.endFlags &= static_cast<uint8_t>(~CMxPtrk::kCut);
    if (!closing)
        return 0;
    CKRsVtGrp pieces;
    for (int64_t i = 0; i < n; ++i) {
        const CMxPtrk& piece = loop.pieces[i];
        std::unique_ptr<CKRsVt> e;
        // A side's index lies beyond the group, where CreatePieceEntity could not look it up. The
        // line is built from the piece's two points, which are both set by now: the earlier pieces
        // got their ends from previous calls.
        if (piece.entityIndex >= groupCount_) {
            auto side = std::make_unique<CKRVLine>(); // a polyline's side: start to end
            side->start = piece.start;
            side->end = piece.end;
            e = std::move(side);
        } else {
            e = CreatePieceEntity(piece, &group_);
        }
        if (e)
            (void)pieces.AppendEntity(std::move(e), 0); // a working set; nothing to fail
    }
    return pieces.IsPointInsideGroup(p_, pieces.Count()) ? 1 : -1;
}

// The box of the part of the entity still ahead of the knot, widened by the
// end tolerance.
DBox GetRemainingPieceBox(const CKTraceKnot& k, const CKRsVt& e)
{
    DBox box = DBox::Empty();
    const int32_t type = e.GetType();
    const std::optional<EndPoints> own = type == kTypeLine || type == kTypeArc || type == kTypeEarc
                                             ? e.GetEndPoints()
                                             : std::nullopt;
    const tagDVT2D ahead = own ? (k.reversed ? own->start : own->end) : tagDVT2D{};
    // If the knot already sits at the end ahead, no part remains to measure and the whole box is
    // used, as it is for splines and closed curves.
    if (own && !Near(ahead, k.point, kEndTolerance)) {
        PieceEnds ends;
        ends.reversed = k.reversed;
        ends.startGiven = 1;
        ends.start = k.point;
        GetPieceBox(e, ends, box);
    } else {
        (void)e.GetBoundingBox(box);
    }
    Widen(box, kEndTolerance);
    return box;
}

// Adds to out the knots at which the walk can leave k's entity, and returns the size of the whole
// list, including what it already held.
int64_t Trace::CollectKnots(const CKTraceKnot& k, CKTraceKnotAr& out)
{
    const CKRsVt& e = At(k.entityIndex);
    const DBox remaining = GetRemainingPieceBox(k, e);
    std::optional<tagDVT2D> far;
    if (const std::optional<EndPoints> own = EndsOf(e))
        far = k.reversed ? own->start : own->end;
    for (const Candidate& c : candidates_) {
        if (c.index == k.entityIndex || !BoxesOverlapStrictly(c.box, remaining))
            continue;
        CrossKnots(k, far, e, c.index, At(c.index), out);
    }
    return out.GetSize();
}

// Keeps the points that lie ahead of the knot on e and fills distances in step with them, so that
// distances[i] belongs to the i-th returned point.
std::vector<tagDVT2D> Trace::Survivors(const CKTraceKnot& k, std::optional<tagDVT2D> far,
                                       const CKRsVt& e, const std::vector<tagDVT2D>& points,
                                       std::vector<double>& distances) const
{
    std::vector<tagDVT2D> rest = points;
    for (size_t i = 0; i < rest.size(); ++i) {
        // The knot's own point comes up again as a crossing. Just one such point is dropped; any
        // other has to pass the distance test.
        if (Near(rest[i], k.point, kEndTolerance)) {
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    const int32_t type = e.GetType();
    const bool bounded = type == kTypeArc || type == kTypeEarc ||
                         (type == kTypeNurbs && !static_cast<const CKRVNurbs&>(e).IsClosed());
    const double farH = far ? ParamDistanceOf(e, k.reversed, k.param, *far) : 0.0;
    std::vector<tagDVT2D> kept;
    distances.clear();
    for (const tagDVT2D& q : rest) {
        const double h = ParamDistanceOf(e, k.reversed, k.param, q);
        if (!(h > 0))
            continue;
        // On an open curve, a point other than the far end must come at least 0.001 before that
        // end, measured by ParamDistance. Lines need only a positive distance.
        if (bounded && far && Dist2(q, *far) >= 1e-6 && h > farH - 0.001)
            continue;
        kept.push_back(q);
        distances.push_back(h);
    }
    return kept;
}

// Finds where e, walked on from k, meets f, and adds a knot for each way on along f. Three sources
// are tried in turn, the next only when nothing ahead was found: true crossings, e's far end
// touching f, and f's ends touching e. The last two join entities whose ends meet within the
// tolerance without crossing.
void Trace::CrossKnots(const CKTraceKnot& k, std::optional<tagDVT2D> far, const CKRsVt& e,
                       int32_t j, const CKRsVt& f, CKTraceKnotAr& out)
{
    std::vector<double> h;
    std::vector<tagDVT2D> points;
    {
        CKTVt2Ds found;
        (void)GetEntityIntersections(e, f, found, 1); // none found is a count of 0
        for (int64_t i = 0; i < found.GetSize(); ++i) {
            const bool seen = std::any_of(points.begin(), points.end(),
                                          [&](tagDVT2D q) { return Near(q, found[i], 1e-6); });
            if (!seen)
                points.push_back(found[i]);
        }
    }
    std::vector<tagDVT2D> kept = Survivors(k, far, e, points, h);
    if (kept.empty() && far) {
        int32_t part = 0;
        double d2 = 0.0;
        points.clear();
        if (f.HitTest(*far, TraceTolerance, part, d2))
            points.push_back(*far);
        kept = Survivors(k, far, e, points, h);
    }
    if (kept.empty()) {
        points.clear();
        if (const std::optional<EndPoints> own = EndsOf(f)) {
            int32_t part = 0;
            double d2 = 0.0;
            if (e.HitTest(own->start, TraceTolerance, part, d2))
                points.push_back(own->start);
            if (e.HitTest(own->end, TraceTolerance, part, d2))
                points.push_back(own->end);
        }
        kept = Survivors(k, far, e, points, h);
    }

    const std::optional<EndPoints> fEnds = EndsOf(f);
    const bool bothLines = e.GetType() == kTypeLine && f.GetType() == kTypeLine;
    bool lastTangent = false;
    for (size_t i = 0; i < kept.size(); ++i) {
        const tagDVT2D q = kept[i];
        if (i > 0 && lastTangent && Near(q, kept[i - 1], 1e-6))
            continue;
        tagDVT2D c, m;
        (void)EntityTangentAt(e, q, c); // no direction: a zero vector, no turn
        (void)EntityTangentAt(f, q, m);
        // The tangent follows the stored run of e, so it is flipped to point the way the walk is
        // going.
        if (k.reversed)
            c = -1.0 * c;
        // The limit 1e-6 on the cosine means directions within about 0.08° of parallel. Two lines
        // are left out because looking further along them would show no difference.
        const bool tangent = !bothLines && 1.0 - std::fabs(Dot(c, m)) < 1e-6;
        lastTangent = tangent;

        CKTraceKnot knot;
        knot.link = k.entityIndex;
        knot.entityIndex = j;
        knot.linkReversed = k.reversed;
        knot.point = q;
        knot.param = ParamOf(f, q);
        knot.distance = h[i];
        struct Way {
            uint8_t reversed;
            uint8_t interior;
        };
        std::vector<Way> ways;
        // At f's start the walk can only go forwards and at its end only backwards; in between, or
        // on a closed f, both ways are open and give a knot each.
        if (fEnds && Near(q, fEnds->start, kEndTolerance))
            ways.push_back({0, 0});
        else if (fEnds && Near(q, fEnds->end, kEndTolerance))
            ways.push_back({1, 0});
        else
            ways = {{0, 1}, {1, 1}};
        for (const Way& w : ways) {
            knot.reversed = w.reversed;
            knot.interior = w.interior;
            if (IsVisited(visited_, knot))
                continue;
            tagDVT2D n = w.reversed ? -1.0 * m : m;
            tagDVT2D cc = c;
            if (tangent) {
                // Which way the curves part shows only a little further on.
                const tagDVT2D s = q + 0.001 * n;
                // A line has the same tangent everywhere, so the bend has to be read from e
                // instead. Example: e runs right along y = 0 and f is a circle of radius 1 about
                // (0, 1). At s = (0.001, 0) the circle's tangent is about (1, 0.001), which gives
                // a turn of −0.001 instead of 0.
                if (f.GetType() == kTypeLine) {
                    (void)EntityTangentAt(e, s, cc);
                    if (k.reversed)
                        cc = -1.0 * cc;
                } else {
                    (void)EntityTangentAt(f, s, n);
                    if (w.reversed)
                        n = -1.0 * n;
                }
            }
            // The signed angle from the way out to the way in: coming in along (1, 0), leaving
            // along (0, 1) to the left gives −π/2, leaving along (0, −1) to the right +π/2, and
            // going straight on 0.
            knot.turn = std::atan2(n.x * cc.y - n.y * cc.x, Dot(n, cc));
            out.InsertKnotSorted(knot);
        }
    }
}

} // namespace

// Gives the unit tangent at q in the direction the entity is stored, so a caller walking it
// reversed must negate the result. Kinds without a rule here give a zero vector and 0.
int EntityTangentAt(const CKRsVt& e, tagDVT2D q, tagDVT2D& out)
{
    const auto unit = [&out](tagDVT2D d) {
        const double len = std::hypot(d.x, d.y);
        if (len < 1e-200) {
            out = {1, 0};
            return 0;
        }
        out = {d.x / len, d.y / len};
        return 1;
    };
    switch (e.GetType()) {
    case kTypeLine: {
        const auto& l = static_cast<const CKRVLine&>(e);
        return unit(l.end - l.start);
    }
    case kTypeCline: {
        const auto& l = static_cast<const CKRVCline&>(e);
        return unit(l.second - l.first);
    }
    case kTypeArc:
    case kTypeCircle: {
        const bool isArc = e.GetType() == kTypeArc;
        const tagDVT2D c = isArc ? static_cast<const CKRVArc&>(e).centre
                                 : static_cast<const CKRVCircle&>(e).centre;
        // The radius turned a quarter counter-clockwise: for centre (0, 0) and q = (5, 0) this is
        // (0, 1). An arc with flag 0 runs the other way and gets (0, −1).
        const int r = unit({-(q.y - c.y), q.x - c.x});
        if (isArc && !static_cast<const CKRVArc&>(e).direction)
            out = -1.0 * out;
        return r;
    }
    case kTypeOval:
    case kTypeEarc: {
        const bool isArc = e.GetType() == kTypeEarc;
        const MxEllipse shape = isArc ? static_cast<const CKRVEarc&>(e).Shape()
                                      : static_cast<const CKRVOval&>(e).Shape();
        const double t = EccentricAngle(shape, q);
        const double cr = std::cos(shape.rot), sr = std::sin(shape.rot);
        // The derivative of (a cos t, b sin t) in the ellipse's own axes, turned by rot in the
        // next step.
        const double dx = -shape.a * std::sin(t), dy = shape.b * std::cos(t);
        const int r = unit({dx * cr - dy * sr, dx * sr + dy * cr});
        if (isArc && !static_cast<const CKRVEarc&>(e).direction)
            out = -1.0 * out;
        return r;
    }
    case kTypeNurbs: {
        const auto& curve = static_cast<const CKRVNurbs&>(e);
        // Without knots the curve has no parameter to evaluate, so the direction of its first two
        // fit points serves for every q.
        if (curve.knots.empty()) {
            if (curve.fitCount < 2)
                return unit({});
            return unit(curve.fitPoints[1] - curve.fitPoints[0]);
        }
        const double t = curve.ParamOfPoint(q);
        const int32_t k = FindKnotSpan(curve, t);
        tagDVT2D d;
        EvaluateTangent(curve, t, k, d);
        // The derivative can vanish, for instance where control points coincide. It is then read a
        // thousandth of the span away, inside the same span so that k stays valid: at t = 1 in a
        // span from 0 to 1, u becomes 0.999.
        if (std::hypot(d.x, d.y) < 1e-200) {
            const double lo = curve.knots[static_cast<size_t>(k)];
            const double hi = curve.knots[static_cast<size_t>(k) + 1];
            const double step = (hi - lo) / 1000.0;
            double u = t + step;
            if (u > hi)
                u = t - step;
            if (u < lo)
                u = 0.5 * (lo + hi);
            EvaluateTangent(curve, u, k, d);
        }
        return unit(d);
    }
    default: out = {}; return 0;
    }
}

// Returns true when the path was changed: a new loop was added or, with toggle, the same loop was
// removed. Without toggle, a loop already in the path gives false and leaves the path as it is.
bool TraceLoopAtPoint(CKLoopTracer& tracer, tagDVT2D p, CMxTrackPath& path, DBox& box, bool toggle)
{
    if (!tracer.group)
        return false;
    CKRsVtGrp& group = *tracer.group;
    const VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return false;
    std::vector<Candidate> candidates;
    std::vector<int32_t> indices;
    std::vector<CKRsVt*> table;
    // A polyline bounds loops as the lines of its sides do: each side is
    // traced as a line of its own, and named as the polyline's again in
    // the loop found.
    std::vector<std::unique_ptr<CKRsVt>> sides;
    std::vector<int32_t> sideOwners;
    for (int32_t i = 0; i < group.Count(); ++i) {
        CKRsVt* e = group.At(i);
        // The entity goes in before any test below can skip it, so that table positions equal
        // group indices; the indices list decides which ones the ray sees.
        table.push_back(e);
        const int32_t type = e->GetType();
        if (type == kTypeCline || (type == kTypeNurbs && tracer.commandId == kOffsetCommandId))
            continue;
        if (doc->LayerVisible(e->layer) == 0)
            continue;
        if (type == kTypePolyLine) {
            const auto& poly = static_cast<const CKRVPolyLine&>(*e);
            const size_t n = poly.vertices.size();
            // Four vertices give three sides when open and four when closed, the last running from
            // vertex 3 back to vertex 0. Equal neighbours are passed over below, as such a side
            // has no direction.
            const size_t count = n < 2 ? 0 : poly.open ? n - 1 : n;
            for (size_t k = 0; k < count; ++k) {
                const tagDVT2D a = poly.vertices[k], b = poly.vertices[(k + 1) % n];
                if (a == b)
                    continue;
                auto side = std::make_unique<CKRVLine>();
                side->start = a;
                side->end = b;
                sides.push_back(std::move(side));
                sideOwners.push_back(i);
            }
            continue;
        }
        DBox b = DBox::Empty();
        (void)e->GetBoundingBox(b);
        candidates.push_back({i, b});
        indices.push_back(i);
    }
    for (size_t k = 0; k < sides.size(); ++k) {
        // This numbering has to agree with the table and with Trace::At: in a group of 10, the
        // side with k = 2 is number 12 in all three.
        const auto index = static_cast<int32_t>(group.Count() + int64_t(k));
        table.push_back(sides[k].get());
        DBox b = DBox::Empty();
        (void)sides[k]->GetBoundingBox(b);
        candidates.push_back({index, b});
        indices.push_back(index);
    }
    if (candidates.empty())
        return false;
    CKVt2DMNAr crossings;
    if (!RayCrossingsRightOf(p, table, indices, crossings))
        return false;

    tracer.aborted = 0;
    // The loop stores the address of this local pointer, so it is declared before the loop and
    // lives longer.
    CKRsVtGrp* current = &group;
    CMxTrackPath loop;
    loop.groupRef = &current;
    bool found = false;
    {
        TraceTolerances tracing;
        Trace trace(tracer, p, std::move(candidates), sides);
        // The crossings come in x order, so the curve nearest to p on the right is tried first.
        for (const tagDVT2DMN& crossing : crossings) {
            if (trace.StartFromCrossing(crossing, loop)) {
                found = true;
                break;
            }
            (void)loop.RemovePieces(0, loop.PieceCount(), false);
            loop.loopSizes.clear();
            loop.box = DBox::Empty();
            if (tracer.aborted)
                break;
        }
        if (!found)
            return false;
        // The sides' pieces name their polyline, with both points given.
        for (int64_t i = 0; i < loop.PieceCount(); ++i) {
            CMxPtrk& piece = loop.pieces[i];
            if (piece.entityIndex < group.Count())
                continue;
            // With 10 entities, index 12 becomes sideOwners[2]. Several pieces may then name one
            // polyline, and only their points tell which side is meant, so both are marked as
            // given. This comes before FindLoop so that the loop is looked up under group indices.
            piece.entityIndex = sideOwners[size_t(piece.entityIndex - group.Count())];
            piece.startFlags |= CMxPtrk::kHasPoint;
            piece.endFlags |= CMxPtrk::kHasPoint;
        }
        loop.RecomputeBox(&box);
        const int64_t k = path.FindLoop(loop);
        if (k >= 0) {
            if (!toggle)
                return false;
            int64_t count = 0;
            // The range and the box are read while the pieces are still there; the loop's entry in
            // loopSizes goes last, since GetLoopRange is asked for loop k first.
            const int64_t first = path.GetLoopRange(k, &count);
            path.GetPiecesBox(first, count, &box);
            (void)path.RemovePieces(first, count, true);
            path.loopSizes.erase(path.loopSizes.begin() + k);
            return true;
        }
    }
    return path.AppendPath(loop) == 1;
}
