/*
 * Measures a stretch of a drawing entity and builds new entities from stretches. A piece names its
 * entity, two points, flag bytes and a reversed byte; FlaggedEnds turns these into PieceEnds, and
 * StretchPoints fills in a missing end from the entity itself. From there the box, middle point
 * and distance functions switch on the entity type, cut a temporary arc or elliptic arc where
 * needed and put the question to it, so the source stays unchanged. MakePiece follows the same
 * path but hands back a new entity that the caller owns. The pick functions at the end go the
 * other way and work out a piece's ends and cut flags from points.
 */
#include "entities/trace/piece_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/trace/trace_path.h"
#include "geometry/lines.h"
#include "geometry/point_search.h"
#include "platform/math_constants.h"

namespace {

// The angle of q seen from c, moved from atan2's range of −π to π into 0 to 2π so that ArcMidPoint
// can compare two angles directly. A q straight below c gives −π/2 from atan2 and comes back as
// 3π/2.
double Angle(tagDVT2D c, tagDVT2D q)
{
    const double a = std::atan2(q.y - c.y, q.x - c.x);
    return a < 0 ? a + 2 * kPi : a;
}

// The stretch's two points with the defaults of the piece rule applied.
void StretchPoints(EndPoints own, const PieceEnds& ends, tagDVT2D& s, tagDVT2D& e)
{
    // The entity's own ends change places before the defaults are taken; given points are not
    // swapped, as they already follow the piece's direction. For a line from (0,0) to (10,0),
    // reversed, with the start given as (4,0), the result runs from (4,0) to (0,0).
    if (ends.reversed)
        std::swap(own.start, own.end);
    s = ends.startGiven ? ends.start : own.start;
    e = ends.endGiven ? ends.end : own.end;
}

// For open kinds one given end is enough to make a stretch, since StretchPoints can supply the
// other from the entity.
bool AnyGiven(const PieceEnds& ends)
{
    return ends.startGiven || ends.endGiven;
}

// A circle or an ellipse is cut only between two given points.
bool BothGiven(const PieceEnds& ends)
{
    return ends.startGiven && ends.endGiven;
}

// A polyline piece is one side of it between the two points the loop
// tracer gives: straight, and only with both.
bool PolylineSide(const CKRsVt& entity, const PieceEnds& ends)
{
    return entity.GetType() == kTypePolyLine && BothGiven(ends);
}

// The ends a piece gives by its flags: any flag, or only bit 0 (the cut
// bit) for the kinds whose missing end is their own. A polyline side always
// gives both points, cut or at a vertex.
PieceEnds FlaggedEnds(const CMxPtrk& piece, const CKRsVt& entity, bool bit0)
{
    PieceEnds ends;
    const bool side = entity.GetType() == kTypePolyLine;
    const uint8_t mask = side ? CMxPtrk::kHasPoint : 0xFF;
    // A reversed byte of 2 counts as reversed when the byte is read whole, but not when bit 0 is
    // read.
    ends.reversed = bit0 ? (piece.reversed & 1) : (piece.reversed != 0);
    ends.startGiven = bit0 && !side ? (piece.startFlags & 1) : (piece.startFlags & mask) != 0;
    ends.endGiven = bit0 && !side ? (piece.endFlags & 1) : (piece.endFlags & mask) != 0;
    // Both points are copied whatever the flags say; StretchPoints ignores one whose given flag is
    // 0.
    ends.start = piece.start;
    ends.end = piece.end;
    return ends;
}

// Takes the two points as they stand, neither defaulted nor moved onto the circle. Direction 1
// means increasing angle from start to end, as ArcMidPoint reads it, so an unreversed stretch from
// 0° to 90° is that quarter and the reversed one is the other three quarters.
CKRVArc CircleStretch(const CKRVCircle& circle, const PieceEnds& ends)
{
    CKRVArc arc;
    arc.centre = circle.centre;
    arc.radius = circle.radius;
    arc.start = ends.start;
    arc.end = ends.end;
    arc.direction = ends.reversed ? 0 : 1;
    return arc;
}

CKRVEarc OvalStretch(const CKRVOval& oval, const PieceEnds& ends)
{
    CKRVEarc arc;
    arc.centre = oval.centre;
    arc.a = oval.a;
    arc.b = oval.b;
    arc.rot = oval.rot;
    arc.start = ends.start;
    arc.end = ends.end;
    arc.direction = ends.reversed ? 0 : 1;
    return arc;
}

// Geometry and the cached extent, then direction and ends by the piece rule.
void CopyEarcPiece(const CKRVEarc& source, const PieceEnds& ends, CKRVEarc& destination)
{
    // Assigning through the base record leaves the rest of the destination as it was. That is why
    // MakePiece calls CopyEntityAttributes afterwards for this kind but not for arcs, where
    // CopyArcPiece assigns the whole object.
    static_cast<tagRVEARC&>(destination) = source;
    destination.extent = source.extent;
    // The ends are stored in the piece's order, so a reversed piece must flip the flag as well;
    // with just one of the two changes the arc would cover the rest of the ellipse.
    destination.direction = ends.reversed ? !source.direction : source.direction;
    StretchPoints({source.start, source.end}, ends, destination.start, destination.end);
}

CKRVEarc EarcStretch(const CKRVEarc& source, const PieceEnds& ends)
{
    CKRVEarc arc;
    CopyEarcPiece(source, ends, arc);
    return arc;
}

CKRVArc ArcStretch(const CKRVArc& source, const PieceEnds& ends)
{
    CKRVArc arc;
    CopyArcPiece(source, ends, arc);
    return arc;
}

// Finds where an entity keeps its line type, width class and width, so that CopyEntityAttributes
// can read and write through one switch. The line type comes back as the result, the other two
// through the reference arguments. For a kind not listed the result is null and both arguments
// keep what they held.
int32_t* LineAttrs(CKRsVt& e, int32_t*& widthClass, double*& width)
{
    // The kinds use the same names for these two fields, so a generic lambda covers them; the
    // width is set case by case because splines call theirs lineWidth.
    const auto take = [&](auto& kind) {
        widthClass = &kind.widthClass;
        return &kind.lineType;
    };
    switch (e.GetType()) {
    case kTypeLine: {
        auto& k = static_cast<CKRVLine&>(e);
        width = &k.width;
        return take(k);
    }
    case kTypeArc: {
        auto& k = static_cast<CKRVArc&>(e);
        width = &k.width;
        return take(k);
    }
    case kTypeCircle: {
        auto& k = static_cast<CKRVCircle&>(e);
        width = &k.width;
        return take(k);
    }
    case kTypePolyLine: {
        auto& k = static_cast<CKRVPolyLine&>(e);
        width = &k.width;
        return take(k);
    }
    case kTypeNurbs: {
        auto& k = static_cast<CKRVNurbs&>(e);
        width = &k.lineWidth;
        return take(k);
    }
    case kTypeOval: {
        auto& k = static_cast<CKRVOval&>(e);
        width = &k.width;
        return take(k);
    }
    case kTypeEarc: {
        auto& k = static_cast<CKRVEarc&>(e);
        width = &k.width;
        return take(k);
    }
    default: return nullptr;
    }
}

std::unique_ptr<CKRsVt> NewLine(tagDVT2D s, tagDVT2D e)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = s;
    line->end = e;
    return line;
}

// The body both piece constructors share; `bit0` reads only bit 0 of the
// flag bytes and the reversed byte.
std::unique_ptr<CKRsVt> MakePiece(const CMxPtrk& piece, CKRsVtGrp* group, bool bit0)
{
    // This test comes before the group and index checks because a connector is made from its own
    // two points and needs no source entity.
    if (piece.IsConnector())
        return bit0 ? NewLine(piece.start, piece.end) : nullptr;
    // A missing group or an index outside it yields no entity; CreatePieceCurve relies on this
    // when it looks the source up again.
    if (!group || piece.entityIndex < 0 || piece.entityIndex >= group->Count())
        return nullptr;
    const CKRsVt& source = *group->At(piece.entityIndex);
    const PieceEnds ends = FlaggedEnds(piece, source, bit0);

    switch (source.GetType()) {
    case kTypeLine: {
        const auto& l = static_cast<const CKRVLine&>(source);
        tagDVT2D s, e;
        StretchPoints({l.start, l.end}, ends, s, e);
        return NewLine(s, e);
    }
    case kTypeCline: {
        const auto& l = static_cast<const CKRVCline&>(source);
        tagDVT2D s, e;
        StretchPoints({l.first, l.second}, ends, s, e);
        return NewLine(s, e);
    }
    case kTypeArc: {
        auto arc = std::make_unique<CKRVArc>();
        CopyArcPiece(static_cast<const CKRVArc&>(source), ends, *arc);
        return arc;
    }
    case kTypeCircle: {
        const auto& c = static_cast<const CKRVCircle&>(source);
        // A cut circle changes kind and comes out as an arc, while an uncut one is cloned as a
        // circle. The ellipse case below works the same way.
        if (!AnyGiven(ends))
            return c.Clone();
        return std::make_unique<CKRVArc>(CircleStretch(c, ends));
    }
    case kTypeOval: {
        const auto& o = static_cast<const CKRVOval&>(source);
        if (!AnyGiven(ends))
            return o.Clone();
        return std::make_unique<CKRVEarc>(OvalStretch(o, ends));
    }
    case kTypeEarc: {
        auto arc = std::make_unique<CKRVEarc>();
        CopyEarcPiece(static_cast<const CKRVEarc&>(source), ends, *arc);
        CopyEntityAttributes(source, *arc);
        return arc;
    }
    case kTypeNurbs: {
        const auto& whole = static_cast<const CKRVNurbs&>(source);
        auto curve = std::make_unique<CKRVNurbs>();
        constexpr uint8_t kKnown = CMxPtrk::kHasPoint | CMxPtrk::kHasParam;
        // The piece is const and the spline stores the parameters it finds, so it works on a copy,
        // and ExtractPiece then reads that same copy.
        CMxPtrk own = piece;
        double t0, t1;
        // The curve is cut when the piece is not whole, both ends carry a point or a parameter,
        // and the spline can resolve them. If one of these fails, the result is a copy of the
        // whole curve rather than none.
        if (!piece.IsWhole() && (piece.startFlags & kKnown) && (piece.endFlags & kKnown) &&
            whole.GetPieceParams(own, t0, t1))
            whole.ExtractPiece(*curve, own);
        else
            whole.CopyTo(*curve);
        CopyEntityAttributes(source, *curve);
        return curve;
    }
    case kTypePolyLine:
        if (piece.IsWhole() || !PolylineSide(source, ends))
            return nullptr;
        return NewLine(ends.start, ends.end);
    default: return nullptr;
    }
}

} // namespace

void CopyArcPiece(const CKRVArc& source, const PieceEnds& ends, CKRVArc& destination)
{
    // Ends and direction are read first because source and destination may be the same arc. The
    // lines below would otherwise overwrite values that are still needed, such as the own end that
    // replaces a missing one.
    const EndPoints own{source.start, source.end};
    const int32_t direction = source.direction;
    if (&source != &destination)
        destination = source;
    destination.direction = ends.reversed ? !direction : direction;
    StretchPoints(own, ends, destination.start, destination.end);
}

// Cases that break out of the switch end at the entity's own box; the others have dealt with the
// box themselves. Cutting a temporary arc lets its own box function allow for points between the
// ends: a half circle of radius 5 from 0° to 180° reaches 5 beyond the line through its ends,
// which a box of the two ends would miss.
void GetPieceBox(const CKRsVt& entity, const PieceEnds& ends, DBox& box)
{
    switch (entity.GetType()) {
    case kTypeLine: {
        if (!AnyGiven(ends))
            break;
        const auto& l = static_cast<const CKRVLine&>(entity);
        tagDVT2D s, e;
        StretchPoints({l.start, l.end}, ends, s, e);
        // Starting from the empty box drops whatever the caller had in it, so the result is the
        // stretch's box and not a union.
        box = DBox::Empty();
        box.Add(s);
        box.Add(e);
        return;
    }
    case kTypeArc:
        if (!AnyGiven(ends))
            break;
        ArcStretch(static_cast<const CKRVArc&>(entity), ends).GetBoundingBox(box);
        return;
    case kTypeCircle:
        if (!BothGiven(ends))
            break;
        CircleStretch(static_cast<const CKRVCircle&>(entity), ends).GetBoundingBox(box);
        return;
    case kTypeOval:
        if (!BothGiven(ends))
            break;
        OvalStretch(static_cast<const CKRVOval&>(entity), ends).GetBoundingBox(box);
        return;
    case kTypeEarc:
        if (!AnyGiven(ends))
            break;
        EarcStretch(static_cast<const CKRVEarc&>(entity), ends).GetBoundingBox(box);
        return;
    // A spline gets the box of the whole curve even when the piece is cut, so the box can be
    // larger than the stretch.
    case kTypeNurbs: break;
    case kTypePolyLine:
        if (AnyGiven(ends)) {
            box = DBox::Empty();
            if (PolylineSide(entity, ends)) {
                box.Add(ends.start);
                box.Add(ends.end);
            }
            return;
        }
        break;
    default: return;
    }
    entity.GetBoundingBox(box);
}

// Turns the arc into a sweep through increasing angle and takes the point at its mean angle, using
// the stored radius. With direction 1, ends at 350° and 10° become 350° and 370°, and the middle
// lies at 360°. With direction 0 the swap gives 10° and 350°, and the middle lies at 180°. The
// result is the number of points, which GetPieceMidPoints passes on.
int ArcMidPoint(const CKRVArc& arc, tagDVT2D& out)
{
    double s = Angle(arc.centre, arc.start), e = Angle(arc.centre, arc.end);
    if (!arc.direction)
        std::swap(s, e);
    if (e < s)
        e += 2 * kPi;
    const double m = 0.5 * (s + e);
    out = {arc.centre.x + arc.radius * std::cos(m), arc.centre.y + arc.radius * std::sin(m)};
    return 1;
}

// Does no wrapping or swapping of its own as ArcMidPoint does; it relies on Sweep to give limits
// whose mean lies inside the arc.
int EllipticArcMidPoint(const CKRVEarc& arc, tagDVT2D& out)
{
    double lo, hi;
    arc.Sweep(lo, hi);
    out = arc.PointAt(0.5 * (lo + hi));
    return 1;
}

// The result is the number of points written, so the array needs room for four even though a cut
// stretch fills just the first.
int GetPieceMidPoints(const CKRsVt& entity, const PieceEnds& ends, tagDVT2D out[4])
{
    switch (entity.GetType()) {
    case kTypeLine: {
        const auto& l = static_cast<const CKRVLine&>(entity);
        tagDVT2D s, e;
        StretchPoints({l.start, l.end}, ends, s, e);
        out[0] = 0.5 * (s + e);
        return 1;
    }
    case kTypeArc: {
        const auto& a = static_cast<const CKRVArc&>(entity);
        return AnyGiven(ends) ? ArcMidPoint(ArcStretch(a, ends), out[0]) : ArcMidPoint(a, out[0]);
    }
    case kTypeCircle: {
        const auto& c = static_cast<const CKRVCircle&>(entity);
        if (BothGiven(ends))
            return ArcMidPoint(CircleStretch(c, ends), out[0]);
        const double r = c.radius;
        // The points follow increasing angle from 0: centre (2,3) and radius 5 give (7,3), (2,8),
        // (−3,3) and (2,−2).
        out[0] = c.centre + tagDVT2D{r, 0};
        out[1] = c.centre + tagDVT2D{0, r};
        out[2] = c.centre + tagDVT2D{-r, 0};
        out[3] = c.centre + tagDVT2D{0, -r};
        return 4;
    }
    case kTypeOval: {
        const auto& o = static_cast<const CKRVOval&>(entity);
        if (BothGiven(ends))
            return EllipticArcMidPoint(OvalStretch(o, ends), out[0]);
        // The semi-axes as vectors on the sheet, b a quarter turn ahead of a. With a = 4, b = 2
        // and a rotation of 90° they are (0,4) and (−2,0).
        const tagDVT2D a{o.a * std::cos(o.rot), o.a * std::sin(o.rot)};
        const tagDVT2D b{-o.b * std::sin(o.rot), o.b * std::cos(o.rot)};
        out[0] = o.centre + a;
        out[1] = o.centre + b;
        out[2] = o.centre - a;
        out[3] = o.centre - b;
        return 4;
    }
    case kTypeEarc: {
        const auto& a = static_cast<const CKRVEarc&>(entity);
        return AnyGiven(ends) ? EllipticArcMidPoint(EarcStretch(a, ends), out[0])
                              : EllipticArcMidPoint(a, out[0]);
    }
    case kTypePolyLine:
        if (!PolylineSide(entity, ends))
            return 0;
        out[0] = 0.5 * (ends.start + ends.end);
        return 1;
    default: return 0;
    }
}

int PieceDistanceTo(const CKRsVt& entity, const PieceEnds& ends, tagDVT2D p, double tolerance,
                    double& dist2)
{
    const int32_t type = entity.GetType();
    const bool closed = type == kTypeCircle || type == kTypeOval;
    // An entity that is not cut answers with its own distance test. Closed kinds need both ends to
    // count as cut, because they have no end points from which a missing one could be filled in.
    if (closed ? !BothGiven(ends) : !AnyGiven(ends)) {
        int32_t part = 0;
        return entity.DistanceTo(p, tolerance, part, dist2);
    }
    switch (type) {
    case kTypeLine:
    case kTypePolyLine: {
        tagDVT2D s = ends.start, e = ends.end;
        if (type == kTypeLine) {
            const auto& l = static_cast<const CKRVLine&>(entity);
            StretchPoints({l.start, l.end}, ends, s, e);
        } else if (!PolylineSide(entity, ends)) {
            return 0;
        }
        const double t = tolerance;
        // A quick rejection by the segment's box, widened by the tolerance. Passing it does not
        // prove that p is near: for a segment from (0,0) to (10,10), the point (10,0) passes
        // although it is about 7.07 away.
        if (p.x < std::min(s.x, e.x) - t || p.x > std::max(s.x, e.x) + t ||
            p.y < std::min(s.y, e.y) - t || p.y > std::max(s.y, e.y) + t)
            return 0;
        return PointSegmentDistance2(p, s, e, dist2);
    }
    case kTypeArc:
    case kTypeCircle: {
        const CKRVArc arc = type == kTypeArc
                                ? ArcStretch(static_cast<const CKRVArc&>(entity), ends)
                                : CircleStretch(static_cast<const CKRVCircle&>(entity), ends);
        // Once p is accepted as lying within the sweep, its distance from the full circle serves
        // as the distance from the arc. d is negative inside the circle and squaring drops the
        // sign: p at 3 from the centre of an arc of radius 5 gives d = −2 and dist2 = 4.
        if (!arc.IsInSweep(p, tolerance))
            return 0;
        const double d = std::hypot(p.x - arc.centre.x, p.y - arc.centre.y) - arc.radius;
        dist2 = d * d;
        return 1;
    }
    case kTypeOval:
    case kTypeEarc: {
        const CKRVEarc arc = type == kTypeEarc
                                 ? EarcStretch(static_cast<const CKRVEarc&>(entity), ends)
                                 : OvalStretch(static_cast<const CKRVOval&>(entity), ends);
        int32_t part = 0;
        return arc.DistanceTo(p, tolerance, part, dist2);
    }
    default: return 0;
    }
}

namespace {

// The piece's distance with the ends as the flags say, whole or bit 0.
int PieceDistance(const CMxPtrk& piece, tagDVT2D p, double tolerance, double& dist2,
                  CKRsVtGrp* group, bool bit0)
{
    // Measured from the piece's own points before an entity is looked up, with the same widened
    // box test as a line stretch.
    if (piece.IsConnector()) {
        const double t = tolerance;
        const tagDVT2D s = piece.start, e = piece.end;
        if (p.x < std::min(s.x, e.x) - t || p.x > std::max(s.x, e.x) + t ||
            p.y < std::min(s.y, e.y) - t || p.y > std::max(s.y, e.y) + t)
            return 0;
        return PointSegmentDistance2(p, s, e, dist2);
    }
    // The group is replaced on a copy, so the caller's piece keeps its own; with a null group the
    // piece's own group stays in force.
    CMxPtrk resolved = piece;
    if (group)
        resolved.group = group;
    const CKRsVt* e = resolved.Entity();
    if (!e)
        return 0;
    if (e->GetType() == kTypeNurbs) {
        CMxPtrk own = piece; // the spline stores the parameters it finds
        int32_t part = 0;
        return static_cast<const CKRVNurbs&>(*e).PieceDistance(own, p, tolerance, part, dist2);
    }
    PieceEnds ends = FlaggedEnds(piece, *e, bit0);
    // A whole piece is measured as the entire entity whatever its flag bytes say: clearing both
    // ends sends PieceDistanceTo to the entity's own test.
    if (piece.IsWhole())
        ends.startGiven = ends.endGiven = 0;
    return PieceDistanceTo(*e, ends, p, tolerance, dist2);
}

} // namespace

// Reads the flag bytes whole where GetDistance reads bit 0, so the two can differ on a piece whose
// flag byte is set without the cut bit. A null groupRef means the piece's own group.
int CMxPtrk::DistanceToPoint(tagDVT2D p, double tolerance, double& dist2,
                             CKRsVtGrp* const* groupRef) const
{
    return PieceDistance(*this, p, tolerance, dist2, groupRef ? *groupRef : nullptr, false);
}

int CMxPtrk::GetDistance(tagDVT2D p, double tolerance, double& dist2,
                         CKRsVtGrp* const* groupRef) const
{
    return PieceDistance(*this, p, tolerance, dist2, groupRef ? *groupRef : nullptr, true);
}

int CMxPtrk::MidPoints(tagDVT2D out[4], CKRsVtGrp* owner) const
{
    CMxPtrk resolved = *this;
    if (owner && !IsConnector())
        resolved.group = owner;
    const CKRsVt* e = resolved.Entity();
    if (!e)
        return 0;
    if (e->GetType() == kTypeNurbs) {
        CMxPtrk own = *this; // the spline stores the parameters it finds
        return static_cast<const CKRVNurbs&>(*e).PieceMidPoint(own, out);
    }
    PieceEnds ends;
    // A whole piece leaves the ends at their defaults, nothing given and not reversed, so a circle
    // yields its four points. Otherwise the reversed byte is read by bit 0, while a flag byte
    // counts with any bit set.
    if (!IsWhole()) {
        ends.reversed = reversed & 1;
        ends.startGiven = startFlags;
        ends.endGiven = endFlags;
        ends.start = start;
        ends.end = end;
    }
    return GetPieceMidPoints(*e, ends, out);
}

std::unique_ptr<CKRsVt> CreatePieceEntity(const CMxPtrk& piece, CKRsVtGrp* group)
{
    return MakePiece(piece, group, false);
}

std::unique_ptr<CKRsVt> CreatePieceCurve(const CMxPtrk& piece, CKRsVtGrp* group)
{
    std::unique_ptr<CKRsVt> made = MakePiece(piece, group, true);
    // A result for a piece that is not a connector proves that MakePiece found the group and a
    // valid index, so the source can be fetched again without checks. Lines and cut circles get
    // their attributes here, since MakePiece builds them without.
    if (made && !piece.IsConnector())
        CopyEntityAttributes(*group->At(piece.entityIndex), *made);
    return made;
}

std::unique_ptr<CKRsVt> CloneEntityGeometry(const CKRsVt& entity)
{
    std::unique_ptr<CKRsVt> made;
    switch (entity.GetType()) {
    case kTypeLine:
        made = NewLine(static_cast<const CKRVLine&>(entity).start,
                       static_cast<const CKRVLine&>(entity).end);
        break;
    case kTypeArc: {
        const auto& a = static_cast<const CKRVArc&>(entity);
        auto arc = std::make_unique<CKRVArc>();
        arc->centre = a.centre;
        arc->radius = a.radius;
        // The copy has direction flag 0, so a source with flag 1 has its ends exchanged: start to
        // end through increasing angle is the same curve as end to start through decreasing angle.
        // Without the exchange the copy would cover the rest of the circle.
        arc->start = a.direction ? a.end : a.start;
        arc->end = a.direction ? a.start : a.end;
        made = std::move(arc);
        break;
    }
    case kTypeCircle: {
        const auto& c = static_cast<const CKRVCircle&>(entity);
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = c.centre;
        circle->radius = c.radius;
        made = std::move(circle);
        break;
    }
    case kTypeOval: {
        const auto& o = static_cast<const CKRVOval&>(entity);
        auto oval = std::make_unique<CKRVOval>();
        oval->centre = o.centre;
        oval->a = o.a;
        oval->b = o.b;
        oval->rot = o.rot;
        made = std::move(oval);
        break;
    }
    case kTypeEarc: {
        const auto& a = static_cast<const CKRVEarc&>(entity);
        auto arc = std::make_unique<CKRVEarc>();
        arc->centre = a.centre;
        arc->a = a.a;
        arc->b = a.b;
        arc->rot = a.rot;
        arc->start = a.direction ? a.end : a.start;
        arc->end = a.direction ? a.start : a.end;
        made = std::move(arc);
        break;
    }
    case kTypeNurbs: {
        auto curve = std::make_unique<CKRVNurbs>();
        static_cast<const CKRVNurbs&>(entity).CopyTo(*curve);
        made = std::move(curve);
        break;
    }
    default: return nullptr;
    }
    CopyEntityAttributes(entity, *made);
    return made;
}

void CopyEntityAttributes(const CKRsVt& source, CKRsVt& destination)
{
    destination.status = source.status;
    destination.drawn = source.drawn;
    destination.layer = source.layer;
    destination.pen = source.pen;
    int32_t lineType = 0, widthClass = 0;
    double width = 0.0;
    int32_t* sourceClass = nullptr;
    double* sourceWidth = nullptr;
    // The cast is there because LineAttrs hands out writable pointers; the source is just read
    // through them. When the source has no such fields, the zeros set above replace the
    // destination's values.
    if (const int32_t* t = LineAttrs(const_cast<CKRsVt&>(source), sourceClass, sourceWidth)) {
        lineType = *t;
        widthClass = *sourceClass;
        width = *sourceWidth;
    }
    int32_t* destClass = nullptr;
    double* destWidth = nullptr;
    if (int32_t* t = LineAttrs(destination, destClass, destWidth)) {
        *t = lineType;
        *destClass = widthClass;
        *destWidth = width;
    }
}

int PieceSideTest(const CKRsVt& entity, tagDVT2D p, tagDVT2D q, int& reverse)
{
    if (entity.GetType() == kTypeCline) {
        // A construction line borrows the test of a plain line, through a temporary one laid
        // between its two points.
        const auto& c = static_cast<const CKRVCline&>(entity);
        CKRVLine line;
        line.start = c.first;
        line.end = c.second;
        return line.TrimSideTest(p, q, reverse);
    }
    if (entity.GetType() != kTypeNurbs)
        return entity.TrimSideTest(p, q, reverse);
    const auto& curve = static_cast<const CKRVNurbs&>(entity);
    const double tp = curve.ParamOfPoint(p), tq = curve.ParamOfPoint(q);
    if (curve.IsClosed()) {
        // The way ahead is wrapped into one period before it is compared with half of it. With a
        // range of 10, going from 8 to 1 gives −7, wrapped to 3, so the way runs forward; going
        // from 1 to 8 gives 7, more than 5, so it runs backwards.
        double ahead = tq - tp;
        if (ahead < 0)
            ahead += curve.ParamRange();
        reverse = ahead > 0.5 * curve.ParamRange();
        return 1;
    }
    // On an open spline the order of the parameters gives the direction. A q at the first or last
    // parameter is not inside, and PickPieceSide then runs the piece to the entity's own end.
    reverse = tp > tq;
    return curve.FirstParam() < tq && tq < curve.LastParam();
}

int PickPieceSide(const CKRsVt& entity, tagDVT2D a, tagDVT2D c, tagDVT2D b, PickedPiece& out)
{
    tagDVT2D p;
    if (!entity.ProjectPoint(b, p))
        return 0;
    const int32_t type = entity.GetType();
    const std::optional<EndPoints> own =
        type == kTypeLine || type == kTypeArc || type == kTypeEarc || type == kTypeNurbs
            ? entity.GetEndPoints()
            : std::nullopt;
    const auto dist2 = [](tagDVT2D u, tagDVT2D v) { return Dot(u - v, u - v); };
    // Without end points of its own the entity is treated as closed, and c settles the direction.
    // The limit 1e-6 is a squared distance: a projection within 0.001 of a means the whole curve,
    // with neither end cut.
    if (!own) {
        (void)PieceSideTest(entity, a, c, out.side); // closed curves always answer 1
        out.start = a;
        out.end = p;
        out.whole = dist2(p, a) <= 1e-6;
        out.startCut = out.endCut = !out.whole;
        return 1;
    }
    out.whole = 0;
    const int inside = PieceSideTest(entity, a, p, out.side);
    // On a line from (0,0) to (10,0) with a at (4,0) and p at (7,0), the piece runs towards
    // (10,0), stops at (7,0) and is cut at both ends. With p at (12,0), outside the line, it would
    // run on to (10,0) and its end would not be cut.
    const tagDVT2D towards = out.side == 1 ? own->start : own->end;
    const tagDVT2D behind = out.side == 1 ? own->end : own->start;
    const tagDVT2D f = inside ? p : towards;
    out.start = a;
    out.end = f;
    out.startCut = dist2(a, behind) >= 1e-6;
    out.endCut = dist2(f, towards) >= 1e-6;
    // A piece that ends where it began is empty, for example when a already sits on the end it
    // runs towards. Where the entity's own ends coincide, the same two points can stand for the
    // full round, so that is accepted. The fields of out are already filled in when 0 is returned.
    if (dist2(f, a) < 1e-6)
        return dist2(own->start, own->end) < 1e-6 ? 1 : 0;
    return 1;
}
