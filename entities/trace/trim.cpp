// Trimming a curve at a pick: the piece from a cut point to the projected
// pick, or to the entity end beyond it. Splines first look for their own
// crossings (nurbs_trim.cpp).
#include "entities/nurbs.h"
#include "entities/rsvt.h"
#include "entities/trace/trace_path.h"

namespace {

// Compared with squared distances, so points up to 0.001 apart count as one.
constexpr double kNearSq = 1e-6;

double DistSq(tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D d = a - b;
    return Dot(d, d);
}

} // namespace

int CKRsVt::TrimAt(tagDVT2D from, tagDVT2D toward, tagDVT2D pick, CMxPtrk& out, int invert) const
{
    tagDVT2D p;
    if (!ProjectPoint(pick, p))
        return 0;
    if (GetType() == kTypeNurbs)
        return static_cast<const CKRVNurbs*>(this)->TrimCurveAtPoints(from, toward, p, out, invert);
    return TrimPlainCurve(from, toward, p, out, invert);
}

int CKRsVt::TrimPlainCurve(tagDVT2D from, tagDVT2D toward, tagDVT2D p, CMxPtrk& out,
                           int invert) const
{
    const std::optional<EndPoints> ends = GetEndPoints();
    int reverse = 0;
    bool same = false;
    tagDVT2D far = p;
    // Without end points there is no end to stop at: `toward` picks the direction, and when it
    // lies on `from`, say 0.0005 away (2.5e-7 squared), the piece is the whole entity.
    if (!ends) {
        (void)TrimSideTest(from, toward, reverse);
        same = DistSq(toward, from) <= kNearSq;
        out.startFlags = out.endFlags = same ? 0 : 1;
    } else {
        const bool inside = TrimSideTest(from, p, reverse) != 0;
        // When the side test fails, p is dropped for the entity end that `reverse` puts ahead.
        if (!inside)
            far = reverse ? ends->start : ends->end;
        // A piece with no length is refused, except on an entity whose own ends meet, where one
        // point can be both ends of a full turn.
        if (DistSq(far, from) < kNearSq && DistSq(ends->start, ends->end) >= kNearSq)
            return 0;
        const tagDVT2D runsFrom = reverse ? ends->end : ends->start;
        const tagDVT2D runsTo = reverse ? ends->start : ends->end;
        out.startFlags = DistSq(from, runsFrom) >= kNearSq ? CMxPtrk::kCut : 0;
        out.endFlags = DistSq(far, runsTo) >= kNearSq ? CMxPtrk::kCut : 0;
    }
    // Flips the direction alone; points and cut flags keep what the uninverted direction gave.
    if (invert)
        reverse = !reverse;
    out.reversed = reverse ? 1 : 0;
    out.whole = 0;
    if (same) {
        out.whole = 1;
        out.startFlags = out.endFlags = 0;
        out.start = out.end = tagDVT2D{};
        return 1;
    }
    out.start = from;
    out.end = far;
    out.startFlags |= CMxPtrk::kHasPoint;
    out.endFlags |= CMxPtrk::kHasPoint;
    return 1;
}
