/*
 * Keeps a traced outline as one flat array of pieces, cut into consecutive loops by loopSizes,
 * with a box that grows as loops are added. A piece is a stretch of an entity or a connector that
 * has only its end points. ToggleLoop ties the parts together: FindLoop compares the given path
 * with the stored loops, and the match is removed or, failing that, the path is appended. The
 * comparison reads global tolerances, which a TraceTolerances object sets for its lifetime.
 * Separate helpers keep knots and crossings in sorted order.
 */
#include "entities/trace/trace_path.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "entities/group/group.h"
#include "entities/rsvt.h"
#include "entities/trace/piece_geometry.h"
#include "geometry/pick_tolerance.h"

double TraceToleranceSq = 1.0;
double TraceFineTolerance = 0.9;
double TraceSavedTolerance = 1.0;

namespace {

constexpr double kSamePoint = 0.001;

bool SamePoint(tagDVT2D a, tagDVT2D b)
{
    return SameWithin(a, b, kSamePoint);
}

// Both ends of a lie on the ends of b, in either order.
bool SameEnds(const CMxPtrk& a, const CMxPtrk& b)
{
    return (SamePoint(a.start, b.start) || SamePoint(a.start, b.end)) &&
           (SamePoint(a.end, b.start) || SamePoint(a.end, b.end));
}

void SetTolerances(double tol)
{
    TraceTolerance = tol;
    TraceToleranceSq = tol * tol;
    TraceFineTolerance = tol * tol / 10.0;
}

// Whether the list covers the piece: its ends and middle points all lie on
// stretches of the same entity in the list (within the trace tolerance,
// set to the tracing one by the callers). Connectors have no entity to sample:
// they are compared by their ends against connectors only, so polygon
// loops can be told apart.
bool PieceCoveredBy(const CMxPtrk& piece, const CMxPtrk* list, int64_t n)
{
    if (piece.IsWhole())
        return true;
    if (piece.IsConnector()) {
        for (int64_t i = 0; i < n; ++i)
            if (list[i].IsConnector() && SameEnds(piece, list[i]))
                return true;
        return false;
    }
    tagDVT2D samples[6] = {piece.start, piece.end};
    // An end without its point is the entity's own end.
    const CKRsVt* e = piece.Entity();
    if (const std::optional<EndPoints> own = e ? e->GetEndPoints() : std::nullopt) {
        const bool back = piece.reversed & 1;
        if (!(piece.startFlags & CMxPtrk::kHasPoint))
            samples[0] = back ? own->end : own->start;
        if (!(piece.endFlags & CMxPtrk::kHasPoint))
            samples[1] = back ? own->start : own->end;
    }
    const int count = 2 + piece.MidPoints(samples + 2, nullptr);
    // The marks outlast each list entry, so several stretches can cover a piece together: one from
    // 0 to 10 is covered by 0 to 5 and 5 to 10, each holding some of the samples.
    bool found[6] = {};
    for (int64_t i = 0; i < n; ++i) {
        const CMxPtrk& other = list[i];
        if (other.IsConnector() || other.entityIndex != piece.entityIndex ||
            other.group != piece.group)
            continue;
        bool all = true;
        for (int s = 0; s < count; ++s) {
            double d2 = 0.0;
            if (!found[s])
                found[s] = other.DistanceToPoint(samples[s], TraceTolerance, d2, nullptr) &&
                           d2 <= TraceToleranceSq;
            all = all && found[s];
        }
        if (all)
            return true;
    }
    return false;
}

} // namespace

// A direct entity pointer wins over the group lookup. A missing group or an index outside it gives
// null, which callers must handle.
CKRsVt* CMxPtrk::Entity() const
{
    if (entity)
        return entity;
    if (!group || entityIndex < 0 || entityIndex >= group->Count())
        return nullptr;
    return group->At(entityIndex);
}

DBox CMxPtrk::Box() const
{
    DBox b = DBox::Empty();
    if (IsConnector()) {
        b.Add(start);
        b.Add(end);
        return b;
    }
    if (const CKRsVt* e = Entity()) {
        PieceEnds ends;
        if (!IsWhole()) {
            ends.reversed = reversed & 1;
            ends.startGiven = startFlags;
            ends.start = start;
            ends.endGiven = endFlags;
            ends.end = end;
        }
        GetPieceBox(*e, ends, b);
    }
    return b;
}

int64_t CMxPtrkAr::Add(const CMxPtrk& piece)
{
    items_.push_back(piece);
    return GetSize() - 1;
}

void CMxPtrkAr::RemoveAt(int64_t first, int64_t count)
{
    // Comparing first with the size less count avoids overflow in first + count. With five items,
    // first 3 and count 2 pass (3 > 3 is false), while count 3 throws.
    if (first < 0 || count < 0 || first > GetSize() - count)
        throw std::invalid_argument("RemoveAt: run outside the array");
    items_.erase(items_.begin() + first, items_.begin() + first + count);
}

CMxPtrk CMxTrackPath::Resolved(const CMxPtrk& piece) const
{
    CMxPtrk p = piece;
    if (groupRef && !p.IsConnector())
        p.group = *groupRef;
    return p;
}

void CMxTrackPath::RecomputeBox(DBox* out)
{
    GetPiecesBox(0, PieceCount(), &box);
    if (out)
        *out = box;
}

void CMxTrackPath::GetPiecesBox(int64_t first, int64_t count, DBox* out) const
{
    DBox b = DBox::Empty();
    for (int64_t i = first; i < first + count; ++i)
        b.Add(Resolved(pieces[i]).Box());
    *out = b;
}

// Loops lie one after another in pieces, so the start is the sum of the sizes before k: sizes 4,
// 3, 5 and k = 2 give first 7 and count 5. k is not checked and must be a valid loop index.
int64_t CMxTrackPath::GetLoopRange(int64_t k, int64_t* count) const
{
    int64_t first = 0;
    for (int64_t i = 0; i < k; ++i)
        first += loopSizes[static_cast<size_t>(i)];
    *count = loopSizes[static_cast<size_t>(k)];
    return first;
}

int64_t CMxTrackPath::FindPiece(const CMxPtrk& given) const
{
    for (int64_t i = 0; i < PieceCount(); ++i) {
        const CMxPtrk& p = pieces[i];
        const bool candidate = (p.group == given.group && p.entityIndex == given.entityIndex) ||
                               (p.IsConnector() && given.IsConnector());
        if (!candidate)
            continue;
        if (p.IsWhole() || given.IsWhole() || SameEnds(p, given))
            return i;
    }
    return -1;
}

int CMxTrackPath::AddPolygonPieces(int64_t n, const tagDVT2D* points)
{
    if (n < 2)
        return 0;
    std::vector<tagDVT2D> corners(points, points + n);
    // Two points are opposite corners of a rectangle: (0, 0) and (4, 3) become (0, 0), (4, 0), (4,
    // 3), (0, 3).
    if (n == 2)
        corners = {points[0], {points[1].x, points[0].y}, points[1], {points[0].x, points[1].y}};
    CMxPtrk piece;
    piece.startFlags = CMxPtrk::kHasPoint;
    piece.endFlags = CMxPtrk::kHasPoint;
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        piece.start = corners[i];
        piece.end = corners[i + 1];
        pieces.Add(piece);
    }
    // Closes the outline, unless the last corner already repeats the first within 1e-6 and the
    // connector would have no real length.
    const tagDVT2D gap = corners.back() - corners.front();
    if (std::sqrt(Dot(gap, gap)) > 1e-6) {
        piece.start = corners.back();
        piece.end = corners.front();
        pieces.Add(piece);
    }
    return 1;
}

int CMxTrackPath::AddPolygonLoop(int64_t n, const tagDVT2D* points)
{
    const int64_t before = PieceCount();
    if (!AddPolygonPieces(n, points))
        return 0;
    loopSizes.push_back(static_cast<uint32_t>(PieceCount() - before));
    for (int64_t i = 0; i < n; ++i)
        box.Add(points[i]);
    return 1;
}

int CMxTrackPath::AppendPath(const CMxTrackPath& other)
{
    // The loop below reads other's count anew on each pass, so appending a path to itself would
    // never end.
    if (&other == this)
        throw std::invalid_argument("AppendPath: a path cannot take itself");
    for (int64_t i = 0; i < other.PieceCount(); ++i)
        pieces.Add(other.pieces[i]);
    loopSizes.push_back(static_cast<uint32_t>(other.PieceCount()));
    box.Add(other.box);
    return 1;
}

int CMxTrackPath::ToggleLoop(const CMxTrackPath& other)
{
    int64_t k = -1;
    {
        // The braces end the tracing tolerances before the path is changed.
        TraceTolerances tracing;
        k = FindLoop(other);
    }
    if (k < 0)
        return AppendPath(other);
    int64_t count = 0;
    // The range must be read while loopSizes still holds loop k; after the erase, k would name the
    // next loop or none.
    const int64_t first = GetLoopRange(k, &count);
    (void)RemovePieces(first, count, true);
    loopSizes.erase(loopSizes.begin() + k);
    return -1;
}

int64_t CMxTrackPath::FindLoop(const CMxTrackPath& other) const
{
    const int64_t m = other.PieceCount();
    std::vector<CMxPtrk> theirs;
    for (int64_t j = 0; j < m; ++j)
        theirs.push_back(other.Resolved(other.pieces[j]));
    int64_t first = 0;
    for (size_t k = 0; k < loopSizes.size(); first += loopSizes[k], ++k) {
        const int64_t n = loopSizes[k];
        std::vector<CMxPtrk> ours;
        for (int64_t i = first; i < first + n; ++i)
            ours.push_back(Resolved(pieces[i]));
        std::vector<bool> marked(static_cast<size_t>(m), false);
        bool ok = true;
        // Entity indices must match both ways before geometry is tested. PieceCoveredBy accepts a
        // whole piece without looking at the list, so only this pass ties such a piece to its
        // entity.
        for (const CMxPtrk& p : ours) {
            bool shared = false;
            for (int64_t j = 0; j < m; ++j) {
                if (theirs[static_cast<size_t>(j)].entityIndex == p.entityIndex) {
                    marked[static_cast<size_t>(j)] = true;
                    shared = true;
                }
            }
            ok = ok && shared;
        }
        for (int64_t j = 0; ok && j < m; ++j)
            ok = marked[static_cast<size_t>(j)];
        // Coverage is tested both ways, since a shorter stretch lies on a longer one but does not
        // cover it.
        for (size_t i = 0; ok && i < ours.size(); ++i)
            ok = PieceCoveredBy(ours[i], theirs.data(), m);
        for (size_t j = 0; ok && j < theirs.size(); ++j)
            ok = PieceCoveredBy(theirs[j], ours.data(), n);
        if (ok)
            return static_cast<int64_t>(k);
    }
    return -1;
}

int CMxTrackPath::RemovePieces(int64_t first, int64_t count, bool recompute)
{
    pieces.RemoveAt(first, count);
    if (recompute)
        RecomputeBox();
    return 1;
}

int CMxTrackPath::RemoveLastPiece()
{
    const int64_t n = PieceCount();
    if (n == 0)
        return 1;
    (void)RemovePieces(n - 1, 1, true);
    if (!loopSizes.empty()) {
        int64_t count = 0;
        const int64_t first = GetLoopRange(static_cast<int64_t>(loopSizes.size()) - 1, &count);
        if (first == n - 1)
            loopSizes.pop_back();
    }
    return 1;
}

// Leaves loopSizes alone and, without pieceBox, the box too; the caller must then run RecomputeBox
// if it needs a current box.
int CMxTrackPath::AddPiece(const CMxPtrk& piece, const DBox* pieceBox)
{
    pieces.Add(piece);
    if (pieceBox)
        box.Add(*pieceBox);
    return 1;
}

// Keeps knots with negative (or NaN) turn first, by rising distance, then the others by falling
// distance; distances within 1e-5 count as equal and go by rising turn. With left distances 1, 3
// and right distances 5, 2, a left knot at 2 goes between 1 and 3, and a right knot at 4 between 5
// and 2.
void CKTraceKnotAr::InsertKnotSorted(const CKTraceKnot& knot)
{
    constexpr double eps = 1e-5;
    const auto isLeft = [](const CKTraceKnot& k) { return !(k.turn >= 0.0); };
    size_t at = 0;
    const size_t size = items_.size();
    if (isLeft(knot)) {
        for (; at < size && isLeft(items_[at]); ++at) {
            const CKTraceKnot& k = items_[at];
            if (knot.distance < k.distance - eps ||
                (k.distance >= knot.distance - eps && knot.turn < k.turn))
                break;
        }
    } else {
        while (at < size && isLeft(items_[at]))
            ++at;
        for (; at < size; ++at) {
            const CKTraceKnot& k = items_[at];
            if (knot.distance > k.distance + eps ||
                (knot.distance >= k.distance - eps && knot.turn < k.turn))
                break;
        }
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), knot);
}

// Both the list and the records must already rise in x, and records must not point into list,
// since inserting moves its elements.
int64_t InsertCrossingsSorted(CKVt2DMNAr& list, int64_t m, const tagDVT2DMN* records)
{
    if (m <= 0)
        return m;
    if (list.empty() || records[0].x >= list.back().x) {
        list.insert(list.end(), records, records + m);
        return m;
    }
    size_t from = 0;
    for (int64_t i = 0; i < m; ++i) {
        const tagDVT2DMN& r = records[i];
        size_t at = from;
        // A record goes behind equal x, and the next search starts after it: list 1, 4, 9 with
        // records 4, 6 becomes 1, 4, 4, 6, 9.
        while (at < list.size() && !(list[at].x > r.x))
            ++at;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), r);
        from = at + 1;
    }
    return m;
}

// The old tolerance is saved in a single global, so these objects must not nest: an inner one
// would overwrite the value the outer has to restore.
TraceTolerances::TraceTolerances(bool widest)
{
    TraceSavedTolerance = TraceTolerance;
    const double tol = widest ? 3.4e38 : 0.001;
    SetTolerances(tol);
    if (!widest) {
        TraceToleranceSq = 1e-6;
        TraceFineTolerance = 1e-7;
    }
}

// Only TraceTolerance was saved; the other two are derived from it again, so a saved 1.0 gives a
// square of 1.0 and a fine tolerance of 0.1.
TraceTolerances::~TraceTolerances()
{
    SetTolerances(TraceSavedTolerance);
}
