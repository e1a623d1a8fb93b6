/*
 * Orders the pieces of a traced path into a chain, finds on which side of it a point lies, and
 * builds the parallel chain at a given distance. ChainPieces yields an order array whose signs
 * carry the direction of travel; the side test and the offset builders read that array, so a side
 * keeps one meaning along the chain: 1 is right of travel. The offset is worked out in a private
 * group, where neighbours are joined at their crossings, and copies go to the target group last. A
 * piece that cannot be offset therefore ends the build before the target changes.
 */
#include "entities/trace/offset_path.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/trace/entity_intersections.h"
#include "entities/trace/loop_trace.h"
#include "entities/trace/piece_geometry.h"
#include "entities/trace/trace_path.h"
#include "geometry/pick_tolerance.h"
#include "geometry/point_search.h"

namespace {

constexpr double kMinRadius = 1e-6;

// The path's own group, when set, takes precedence over the one stored in the piece.
CKRsVtGrp* GroupOf(const CMxTrackPath& path, const CMxPtrk& piece)
{
    return path.groupRef && *path.groupRef ? *path.groupRef : piece.group;
}

// The piece's two points, the entity's own ends standing in for missing ones.
void PieceEndPoints(const CMxTrackPath& path, const CMxPtrk& piece, tagDVT2D& s, tagDVT2D& e)
{
    s = piece.start;
    e = piece.end;
    if (piece.IsConnector())
        return;
    CMxPtrk resolved = piece;
    resolved.group = GroupOf(path, piece);
    const CKRsVt* entity = resolved.Entity();
    if (!entity)
        return;
    if (const std::optional<EndPoints> own = entity->GetEndPoints()) {
        // A reversed piece starts at the entity's own end, so the two substitutes change places. A
        // point the piece carries itself is kept.
        const bool back = piece.reversed & 1;
        if (!(piece.startFlags & CMxPtrk::kHasPoint))
            s = back ? own->end : own->start;
        if (!(piece.endFlags & CMxPtrk::kHasPoint))
            e = back ? own->start : own->end;
    }
}

// End points that differ by rounding must still join; 0.001 equals the tolerance the loop is
// traced with.
bool Same(tagDVT2D a, tagDVT2D b)
{
    return SameWithin(a, b, 0.001);
}

// An order entry is a piece index when travelled forward and its complement when travelled
// backward. The complement, unlike a minus sign, can also mark piece 0: ~0 is -1 and ~2 is -3.
int32_t PieceOf(int32_t entry)
{
    return entry >= 0 ? entry : ~entry;
}

// Incoming and outgoing point of an order entry.
tagDVT2D Incoming(const std::vector<tagDVT2D>& s, const std::vector<tagDVT2D>& e, int32_t entry)
{
    return entry >= 0 ? s[static_cast<size_t>(entry)] : e[static_cast<size_t>(~entry)];
}

tagDVT2D Outgoing(const std::vector<tagDVT2D>& s, const std::vector<tagDVT2D>& e, int32_t entry)
{
    return entry >= 0 ? e[static_cast<size_t>(entry)] : s[static_cast<size_t>(~entry)];
}

// The point where the ray from the centre through p meets the ellipse;
// p itself when it is the centre.
tagDVT2D OnRay(const MxEllipse& shape, tagDVT2D p)
{
    const tagDVT2D d = p - shape.c;
    const double c = std::cos(shape.rot), s = std::sin(shape.rot);
    const double x = d.x * c + d.y * s, y = -d.x * s + d.y * c;
    // q is the squared ratio of the point's distance to the ellipse's along the same ray, taken in
    // the ellipse's axes. With a = 4, b = 2 and a point 2 out along the a axis, q is 4/16 = 0.25,
    // so the vector is scaled by 1/0.5 = 2 and ends 4 out, on the curve.
    const double q = x * x / (shape.a * shape.a) + y * y / (shape.b * shape.b);
    if (!(q > 0))
        return p;
    return shape.c + (1.0 / std::sqrt(q)) * d;
}

// Runs the entity the other way along the chain.
void ReverseEntity(CKRsVt& e)
{
    switch (e.GetType()) {
    case kTypeLine: {
        auto& l = static_cast<CKRVLine&>(e);
        std::swap(l.start, l.end);
        break;
    }
    case kTypeArc: {
        auto& a = static_cast<CKRVArc&>(e);
        // Swapping the ends alone would describe the complementary arc, so the direction flips
        // with them.
        std::swap(a.start, a.end);
        a.direction = !a.direction;
        break;
    }
    case kTypeEarc: {
        auto& a = static_cast<CKRVEarc&>(e);
        std::swap(a.start, a.end);
        a.direction = !a.direction;
        break;
    }
    default: break;
    }
}

// Moves the start (which 0) or end (which 1) point of a line, arc or
// elliptic arc.
void SetChainEnd(CKRsVt& e, int which, tagDVT2D p)
{
    switch (e.GetType()) {
    case kTypeLine: {
        auto& l = static_cast<CKRVLine&>(e);
        (which ? l.end : l.start) = p;
        break;
    }
    case kTypeArc: {
        auto& a = static_cast<CKRVArc&>(e);
        (which ? a.end : a.start) = p;
        break;
    }
    case kTypeEarc: {
        auto& a = static_cast<CKRVEarc&>(e);
        (which ? a.end : a.start) = p;
        break;
    }
    default: break;
    }
}

std::optional<tagDVT2D> ChainEnd(const CKRsVt& e)
{
    const std::optional<EndPoints> ends = e.GetEndPoints();
    return ends ? std::optional<tagDVT2D>(ends->end) : std::nullopt;
}

} // namespace

// Fills order, which must have room for n entries, by growing the chain greedily from piece 0,
// first forward and then backward. A whole piece can only stand alone. The order is usable only
// when the result is not kChainNone, since a failed search may leave it partly rearranged.
int ChainPieces(const CMxTrackPath& path, int32_t n, int32_t* order)
{
    if (n < 1)
        return kChainNone;
    for (int32_t i = 0; i < n; ++i)
        order[i] = i;
    if (n == 1)
        return path.pieces[0].IsWhole() ? kChainWholeClosed : kChainOpen;
    std::vector<tagDVT2D> s(static_cast<size_t>(n)), e(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (path.pieces[i].IsWhole())
            return kChainNone;
        PieceEndPoints(path, path.pieces[i], s[static_cast<size_t>(i)], e[static_cast<size_t>(i)]);
    }

    // Forward from the first piece.
    int32_t placed = 1;
    while (placed < n) {
        const tagDVT2D out = Outgoing(s, e, order[placed - 1]);
        int32_t found = -1;
        bool atEnd = false;
        // Entries from placed on are still plain indices. For segments (0,0)-(1,0), (2,0)-(3,0)
        // and (2,0)-(1,0), the chain leaves piece 0 at (1,0), where piece 2 matches by its end;
        // the order becomes 0, -3, 1. Travel then leaves piece 2 at its start (2,0), where piece 1
        // begins.
        for (int32_t j = placed; j < n && found < 0; ++j) {
            const int32_t piece = order[j];
            if (Same(s[static_cast<size_t>(piece)], out)) {
                found = j;
            } else if (Same(e[static_cast<size_t>(piece)], out)) {
                found = j;
                atEnd = true;
            }
        }
        if (found < 0)
            break;
        std::swap(order[placed], order[found]);
        if (atEnd)
            order[placed] = ~order[placed];
        ++placed;
    }

    // Backward with the pieces left, each put in front of the chain.
    std::vector<int32_t> rest(order + placed, order + n);
    std::vector<int32_t> chain(order, order + placed);
    const size_t left = rest.size();
    for (size_t round = 0; round < left; ++round) {
        // Each insertion moves the front of the chain, so the point to meet is read again every
        // round. One leftover that touches nothing fails the whole set.
        const tagDVT2D in = Incoming(s, e, chain.front());
        auto it = std::find_if(rest.begin(), rest.end(), [&](int32_t piece) {
            return Same(s[static_cast<size_t>(piece)], in) ||
                   Same(e[static_cast<size_t>(piece)], in);
        });
        if (it == rest.end())
            return kChainNone;
        const int32_t piece = *it;
        rest.erase(it);
        // Here the piece must leave at the chain's front, so a match by its start means it is
        // travelled backward, the opposite of the forward pass.
        chain.insert(chain.begin(), Same(s[static_cast<size_t>(piece)], in) ? ~piece : piece);
    }
    std::copy(chain.begin(), chain.end(), order);
    return Same(Outgoing(s, e, order[n - 1]), Incoming(s, e, order[0])) ? kChainClosed : kChainOpen;
}

int CMxTrackPath::GetPointSide(tagDVT2D p, int32_t n, const int32_t* order) const
{
    int32_t best = 0;
    bool found = false;
    {
        // No box pre-check may turn a piece away: every piece is measured.
        TraceTolerances widest(true);
        CKRsVtGrp* const* ref = groupRef;
        // Squared distances are compared; on a tie the earlier entry stays.
        double bestD = 3.4e38;
        for (int32_t i = 0; i < n && i < PieceCount(); ++i) {
            const int32_t entry = order ? order[i] : i;
            double d2 = 0.0;
            if (pieces[PieceOf(entry)].DistanceToPoint(p, TraceTolerance, d2, ref) && d2 < bestD) {
                bestD = d2;
                best = entry;
                found = true;
            }
        }
    }
    if (!found)
        return 0;
    CMxPtrk piece = pieces[PieceOf(best)];
    if (groupRef && *groupRef && !piece.IsConnector())
        piece.group = *groupRef;
    const CKRsVt* e = piece.Entity();
    if (!e)
        return 0;
    const CKRsVt* who = nullptr;
    tagDVT2D nearest;
    double d2 = 3.4e38;
    if (!e->NearestPoint(p, who, nearest, d2) || !who)
        return 0;
    tagDVT2D t;
    if (!EntityTangentAt(*e, nearest, t))
        return 0;
    const tagDVT2D d = p - nearest;
    // The cross product is positive to the right of the tangent: with t = (1,0) and p one unit
    // below, d = (0,-1) gives 1. A point exactly on the entity counts as side 1. The result 0 is
    // kept for failure.
    int side = d.x * t.y - d.y * t.x >= 0 ? 1 : -1;
    // The tangent follows the entity's own direction, so backward travel in the chain and a
    // reversed piece each turn the side round; both together cancel.
    if (best < 0)
        side = -side;
    if (piece.reversed & 1)
        side = -side;
    return side;
}

// Moves the entity in place by d to the given side of its direction; any side but 1 acts as the
// left. Returns 0, with the entity untouched, for an unsupported type or a radius that would fall
// below kMinRadius.
int OffsetEntity(CKRsVt& entity, int side, double d)
{
    switch (entity.GetType()) {
    case kTypeLine: {
        auto& l = static_cast<CKRVLine&>(entity);
        const tagDVT2D v = l.end - l.start;
        const double len = std::hypot(v.x, v.y);
        const tagDVT2D u = len < 1e-200 ? tagDVT2D{1, 0} : (1.0 / len) * v;
        const tagDVT2D shift = side == 1 ? d * tagDVT2D{u.y, -u.x} : d * tagDVT2D{-u.y, u.x};
        l.start = l.start + shift;
        l.end = l.end + shift;
        return 1;
    }
    case kTypeArc: {
        auto& a = static_cast<CKRVArc&>(entity);
        // A nonzero direction behaves like a full circle, whose right side is the outside;
        // direction 0 turns this round.
        const bool grow = (side == 1) == (a.direction != 0);
        const double r = grow ? a.radius + d : a.radius - d;
        if (r < kMinRadius)
            return 0;
        // Scaling about the centre keeps both end angles. Shrinking radius 10 by 2 gives r = 8 and
        // f = 0.8, so an end 10 from the centre lands 8 from it.
        const double f = r / a.radius;
        a.start = a.centre + f * (a.start - a.centre);
        a.end = a.centre + f * (a.end - a.centre);
        a.radius = r;
        return 1;
    }
    case kTypeCircle: {
        auto& c = static_cast<CKRVCircle&>(entity);
        const double r = side == 1 ? c.radius + d : c.radius - d;
        if (r < kMinRadius)
            return 0;
        c.radius = r;
        return 1;
    }
    case kTypeOval: {
        auto& o = static_cast<CKRVOval&>(entity);
        // Both half axes change by the same amount, so the result stays an ellipse. A true
        // parallel curve of an ellipse is not one, so the distance is exact only at the axis ends.
        const double g = side == 1 ? d : -d;
        if (o.a + g < kMinRadius || o.b + g < kMinRadius)
            return 0;
        o.a += g;
        o.b += g;
        return 1;
    }
    case kTypeEarc: {
        auto& a = static_cast<CKRVEarc&>(entity);
        const double g = (side == 1) == (a.direction != 0) ? d : -d;
        if (a.a + g < kMinRadius || a.b + g < kMinRadius)
            return 0;
        a.a += g;
        a.b += g;
        // The axes must be updated first, because Shape() has to describe the new ellipse onto
        // which the old ends are carried along their rays.
        a.start = OnRay(a.Shape(), a.start);
        a.end = OnRay(a.Shape(), a.end);
        return 1;
    }
    default: return 0;
    }
}

// Fills work with one offset entity per piece in chain order, so that neighbours in the chain are
// neighbours by index. It is all or nothing: any failure empties work and returns 0.
int32_t BuildOffsetEntities(const CMxTrackPath& path, CKRsVtGrp& work, int32_t n,
                            const int32_t* order, int side, double distance)
{
    work.Clear();
    if (n <= 0)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t entry = order ? order[i] : i;
        const CMxPtrk& piece = path.pieces[PieceOf(entry)];
        CKRsVtGrp* group = GroupOf(path, piece);
        std::unique_ptr<CKRsVt> e = CreatePieceEntity(piece, group);
        // Reversal comes before the offset, so that the same side value means the same side of the
        // chain for every piece.
        if (e && entry < 0)
            ReverseEntity(*e);
        if (!e || !OffsetEntity(*e, side, distance)) {
            work.Clear();
            return 0;
        }
        CopyEntityAttributes(*group->At(piece.entityIndex), *e);
        if (work.AppendEntity(std::move(e), 0) == 0) {
            work.Clear();
            return 0;
        }
    }
    return n;
}

int32_t BuildOffsetPath(const CMxTrackPath& path, CKRsVtGrp& target, int32_t n,
                        const int32_t* order, int kind, int side, double distance,
                        CMxTrackPath* outPath, DBox* outBox)
{
    CKRsVtGrp work;
    if (outBox)
        *outBox = DBox::Empty();
    const int32_t count = BuildOffsetEntities(path, work, n, order, side, distance);
    if (count == 0)
        return 0;

    if (count > 1 && work.Count() > 1) {
        const int32_t m = work.Count();
        // Offsetting opens or overlaps the corners: lines meeting at (10,0), one along x and one
        // up y, moved by 1 to side 1 now end at (10,-1) and start at (11,0). A closed chain also
        // needs its last entity joined to its first.
        std::vector<std::pair<int32_t, int32_t>> pairs;
        if (kind == kChainClosed)
            pairs.emplace_back(m - 1, 0);
        for (int32_t i = 0; i + 1 < m; ++i)
            pairs.emplace_back(i, i + 1);
        for (const auto& [ia, ib] : pairs) {
            CKRsVt& a = *work.At(ia);
            CKRsVt& b = *work.At(ib);
            MxPoints xs;
            (void)IntersectCurveEntities(a, b, xs, 0); // parallel neighbours keep their gap
            if (xs.empty())
                continue;
            tagDVT2D x = xs[0];
            // Curves may cross twice, and in a closed chain of two pieces both pairs can see the
            // same crossings. The one nearest the end of a picks the right corner; that end is
            // still unmoved, as each pair sets only the end of a and the start of b.
            if (xs.size() > 1) {
                const std::optional<tagDVT2D> end = ChainEnd(a);
                if (end) {
                    const int k = FindNearestPointIndex(*end, static_cast<int>(xs.size()),
                                                        xs.data(), nullptr);
                    if (k >= 0)
                        x = xs[static_cast<size_t>(k)];
                }
            }
            SetChainEnd(a, 1, x);
            SetChainEnd(b, 0, x);
        }
    }

    DBox box = DBox::Empty();
    for (int32_t i = 0; i < work.Count(); ++i) {
        std::unique_ptr<CKRsVt> e = work.At(i)->Clone();
        if (!e)
            continue;
        e->id = {};
        // Arcs are stored with direction 0; swapping the ends as well keeps the same curve. The
        // work entities stay as they are, as only the clone is changed.
        if (auto* arc = dynamic_cast<CKRVArc*>(e.get()); arc && arc->direction == 1) {
            std::swap(arc->start, arc->end);
            arc->direction = 0;
        }
        if (auto* arc = dynamic_cast<CKRVEarc*>(e.get()); arc && arc->direction == 1) {
            std::swap(arc->start, arc->end);
            arc->direction = 0;
        }
        DBox own = DBox::Empty();
        (void)e->GetBoundingBox(own);
        // Ends and box are read before the entity is moved into the target, and after the swap, so
        // the new piece's points agree with the stored entity rather than with the chain's travel.
        const std::optional<EndPoints> ends = e->GetEndPoints();
        const int32_t added = target.AppendEntity(std::move(e), 1);
        if (added == 0)
            continue;
        box.Add(own);
        if (outPath) {
            CMxPtrk piece;
            if (ends) {
                piece.startFlags = piece.endFlags = CMxPtrk::kHasPoint;
                piece.start = ends->start;
                piece.end = ends->end;
            } else {
                // An entity without end points is a closed curve and becomes a whole piece.
                piece.whole = CMxPtrk::kWholeClosed;
            }
            piece.group = &target;
            // AppendEntity returns a position counted from 1, with 0 for failure, while the piece
            // holds an index from 0.
            piece.entityIndex = added - 1;
            (void)outPath->AddPiece(piece);
        }
    }
    if (outBox)
        *outBox = box;
    if (outPath)
        outPath->box = box;
    return count;
}
