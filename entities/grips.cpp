// Grips of the plain kinds and the arc's angle helpers they lean on.
//
// The kinds' grips live together here rather than in each kind's file: the
// order and the flags of the grips are one convention across all kinds,
// and reading them side by side is how a slip in one of them shows.
//
// Points are compared per axis within 1e-6, distances within 1e-6. A
// refused move leaves the entity as it was.
#include <cmath>
#include <utility>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/rsvt.h"
#include "geometry/angles.h"
#include "geometry/ellipses.h"
#include "platform/math_constants.h"

namespace {

constexpr double kTol = 1e-6;
constexpr double kTwoPi = 2.0 * kPi;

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

double AngleAbout(tagDVT2D c, tagDVT2D p)
{
    double a = std::atan2(p.y - c.y, p.x - c.x);
    return a < 0.0 ? a + kTwoPi : a;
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

} // namespace

int CKRsVt::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, BoxCentre(*this));
    int32_t count = 0;
    const tagDVT2D* v = GetGripVertices(count);
    for (int32_t i = 0; i < count; ++i)
        Add(grips, v[i], 1, i + 1);
    return static_cast<int>(grips.size());
}

int CKRsVt::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        tagDVT2D c = BoxCentre(*this);
        Move(p.x - c.x, p.y - c.y);
        return 1;
    }
    int32_t count = 0;
    (void)GetGripVertices(count);
    if (n < 0 || n > count)
        return 0;
    return SetGripVertex(n - 1, p);
}

int CKRVLine::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, 0.5 * (start + end));
    Add(grips, start, 1, 1);
    Add(grips, end, 1, 2);
    return 3;
}

int CKRVLine::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    return MoveSegmentGrip(*this, start, end, p, n);
}

int CKRVCline::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, 0.5 * (first + second));
    Add(grips, first, 1, 1);
    Add(grips, second, 1, 2);
    return 3;
}

int CKRVCline::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    return MoveSegmentGrip(*this, first, second, p, n);
}

int CKRVArc::GetAngles(double& s, double& e) const
{
    s = AngleAbout(centre, start);
    e = AngleAbout(centre, end);
    if (direction == 0)
        std::swap(s, e);
    if (e < s)
        e += kTwoPi;
    if (e - s < kTol) {
        e = s + kTwoPi;
        return 1;
    }
    return 0;
}

int CKRVArc::IsAngleInSweep(tagDVT2D p) const
{
    double s = 0.0, e = 0.0;
    if (GetAngles(s, e))
        return 1;
    double phi = AngleAbout(centre, p);
    auto within = [&](double a) { return s - kTol <= a && a <= e + kTol; };
    return within(phi) || within(phi + kTwoPi) ? 1 : 0;
}

int CKRVArc::IsPointInSector(tagDVT2D p, double t) const
{
    double dx = p.x - centre.x, dy = p.y - centre.y;
    if (dx * dx + dy * dy > (t + radius) * (t + radius))
        return 0;
    return IsAngleInSweep(p);
}

int CKRVArc::SetEndPoint(int which, tagDVT2D p)
{
    if (Same(p, start) || Same(p, end))
        return 0;
    (which == 0 ? start : end) = p;
    return 1;
}

int CKRVArc::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, centre);
    Add(grips, start, 1, 1);
    Add(grips, end, 1, 2);
    tagDVT2D m = 0.5 * (start + end);
    double d = std::hypot(m.x - centre.x, m.y - centre.y);
    tagDVT2D middle;
    if (d >= kTol) {
        tagDVT2D u = (radius / d) * (m - centre);
        middle = centre + u;
        if (!IsPointInSector(middle, kTol))
            middle = centre - u;
    } else {
        // A half circle: the chord passes through the centre.
        tagDVT2D r = start - centre;
        middle = centre + tagDVT2D{-r.y, r.x};
        if (!IsPointInSector(middle, kTol))
            middle = centre + tagDVT2D{r.y, -r.x};
    }
    Add(grips, middle, 1, 3);
    return 4;
}

int CKRVArc::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        Move(p.x - centre.x, p.y - centre.y);
        return 1;
    }
    double d = std::hypot(p.x - centre.x, p.y - centre.y);
    if (n == 1 || n == 2) {
        if (Same(p, centre) || d < kTol)
            return 0;
        return SetEndPoint(n - 1, centre + (radius / d) * (p - centre));
    }
    if (n == 3 || n == 4) {
        if (d < kTol)
            return 0;
        radius = d;
        // Both ends slide along their rays to the new radius; an end already
        // there is refused by SetEndPoint and simply stays.
        tagDVT2D ends[2] = {start, end};
        for (int which = 0; which < 2; ++which) {
            tagDVT2D r = ends[which] - centre;
            double l = std::hypot(r.x, r.y);
            if (l >= kTol)
                (void)SetEndPoint(which, centre + (radius / l) * r);
        }
        return 1;
    }
    return 0;
}

int CKRVCircle::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, centre);
    Add(grips, {centre.x + radius, centre.y}, 1, 1);
    Add(grips, {centre.x, centre.y + radius}, 1, 2);
    Add(grips, {centre.x - radius, centre.y}, 1, 3);
    Add(grips, {centre.x, centre.y - radius}, 1, 4);
    return 5;
}

int CKRVCircle::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        Move(p.x - centre.x, p.y - centre.y);
        return 1;
    }
    if (n < 1 || n > 4)
        return 0;
    double d = std::hypot(p.x - centre.x, p.y - centre.y);
    if (d < kTol)
        return 0;
    radius = d;
    return 1;
}

int CKRVPolyLine::GetGrips(CKVt2DMNAr& grips) const
{
    if (vertices.empty())
        return 0;
    Start(grips, BoxCentre(*this));
    for (size_t i = 0; i < vertices.size(); ++i)
        Add(grips, vertices[i], 1, static_cast<int32_t>(i) + 1);
    return static_cast<int>(grips.size());
}

int CKRVPolyLine::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    int count = static_cast<int>(vertices.size());
    if (count == 0 || n < 0 || n > count)
        return 0;
    if (n == 0) {
        tagDVT2D c = BoxCentre(*this);
        Move(p.x - c.x, p.y - c.y);
        return 1;
    }
    vertices[static_cast<size_t>(n - 1)] = p;
    return 1;
}

int CKRVOval::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, centre);
    tagDVT2D ends[4] = {{centre.x + a, centre.y},
                        {centre.x, centre.y + b},
                        {centre.x - a, centre.y},
                        {centre.x, centre.y - b}};
    RotatePoints(4, ends, centre, std::cos(rot), std::sin(rot));
    for (int i = 0; i < 4; ++i)
        Add(grips, ends[i], 1, i + 1);
    return 5;
}

int CKRVOval::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        // Only the centre moves: the axes and the rotation are relative to it.
        centre = p;
        return 1;
    }
    if (n < 1 || n > 4)
        return 0;
    double d = std::hypot(p.x - centre.x, p.y - centre.y);
    if (d < kTol)
        return 0;
    (n % 2 == 1 ? a : b) = d;
    return 1;
}

int CKRVEarc::SetEndPoint(int which, tagDVT2D p)
{
    if (Same(p, start) || Same(p, end))
        return 0;
    (which == 0 ? start : end) = p;
    return 1;
}

int CKRVEarc::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, centre);
    Add(grips, start, 1, 1);
    Add(grips, end, 1, 2);
    return 3;
}

int CKRVEarc::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        Move(p.x - centre.x, p.y - centre.y);
        return 1;
    }
    if (n == 1 || n == 2) {
        tagDVT2D on;
        if (Same(p, centre) || !ProjectPointOnEllipse(p, Shape(), on))
            return 0;
        return SetEndPoint(n - 1, on);
    }
    // Grips 3 and 4 are never offered, yet a drag naming them is harmless.
    return n == 3 || n == 4 ? 1 : 0;
}
