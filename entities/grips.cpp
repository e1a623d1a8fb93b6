// The steps the plain kinds' grips share. Grip 0 is the whole entity,
// the kind's own grips follow with flag 1, one convention across all kinds.
//
// Points are compared per axis within 1e-6, distances within 1e-6. A
// refused move leaves the entity as it was.
#include "entities/grips.h"

#include <cmath>
#include <utility>

#include "entities/rsvt.h"
#include "geometry/angles.h"
#include "geometry/ellipses.h"
#include "platform/math_constants.h"

bool Same(tagDVT2D a, tagDVT2D b)
{
    return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol;
}

void Add(CKVt2DMNAr& grips, tagDVT2D p, int32_t flag, int32_t index)
{
    grips.push_back({p.x, p.y, flag, index});
}

// Empties the array, releasing its storage, and puts grip 0 first.
void Start(CKVt2DMNAr& grips, tagDVT2D whole)
{
    CKVt2DMNAr().swap(grips);
    Add(grips, whole, 2, 0);
}

tagDVT2D BoxCentre(const CKRsVt& e)
{
    DBox box;
    (void)e.GetBoundingBox(box);
    return {(box.minX + box.maxX) / 2.0, (box.minY + box.maxY) / 2.0};
}

// Line and construction line share their rule: grip 1 and 2 are the two
// points, and neither may be dragged onto the other.
int MoveSegmentGrip(CKRsVt& e, tagDVT2D& p0, tagDVT2D& p1, tagDVT2D p, int n)
{
    if (n == 0) {
        tagDVT2D mid = 0.5 * (p0 + p1);
        e.Move(p.x - mid.x, p.y - mid.y);
        return 1;
    }
    if (n == 1 || n == 2) {
        tagDVT2D& moved = n == 1 ? p0 : p1;
        if (Same(p, n == 1 ? p1 : p0))
            return 0;
        moved = p;
        return 1;
    }
    if (n < 0)
        return 0;
    return Same(p0, p1) ? 0 : 1;
}
