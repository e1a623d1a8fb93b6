#include "entities/conic_kinds.h"

#include <cmath>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/curve_params.h"
#include "entities/earc.h"
#include "entities/grips.h"
#include "entities/oval.h"
#include "entities/pick_helpers.h"
#include "entities/sort_along.h"
#include "geometry/angles.h"
#include "geometry/lines.h"
#include "platform/math_constants.h"

template <class Record>
void CKRsVtCircular<Record>::Scale(tagDVT2D base, double factor)
{
    CKRsVt::Scale(base, factor);
    this->radius *= factor;
}

template <class Record>
int CKRsVtCircular<Record>::DistanceTo(tagDVT2D p, double tolerance, int32_t& part,
                                       double& dist2) const
{
    if (!this->IsInSweep(p, tolerance))
        return 0;
    const double d = std::hypot(p.x - this->centre.x, p.y - this->centre.y) - this->radius;
    part = 0;
    dist2 = d * d;
    return 1;
}

template <class Record>
int CKRsVtCircular<Record>::ProjectPoint(tagDVT2D p, tagDVT2D& foot) const
{
    return PointTowardAtDistance(p, this->centre, this->radius, foot);
}

template <class Record>
double CKRsVtCircular<Record>::ParamOfPoint(tagDVT2D q) const
{
    return PolarAngle(this->centre, q);
}

template <class Record>
double CKRsVtCircular<Record>::ParamRange() const
{
    return 2 * kPi;
}

template <class Record>
void CKRsVtElliptic<Record>::Scale(tagDVT2D base, double factor)
{
    CKRsVt::Scale(base, factor);
    this->a *= factor;
    this->b *= factor;
}

template <class Record>
void CKRsVtElliptic<Record>::Rotate(tagDVT2D base, double c, double s)
{
    CKRsVt::Rotate(base, c, s);
    this->rot -= std::atan2(s, c);
    if (this->rot < 0)
        this->rot = WrapToTurn(this->rot);
}

template <class Record>
void CKRsVtElliptic<Record>::MirrorY(double y)
{
    CKRsVt::Mirror(3, nullptr, {0, y});
    this->rot = 2 * kPi - this->rot;
}

template <class Record>
int CKRsVtElliptic<Record>::ProjectPoint(tagDVT2D p, tagDVT2D& foot) const
{
    return ProjectPointOnEllipse(p, Shape(), foot);
}

template <class Record>
double CKRsVtElliptic<Record>::ParamOfPoint(tagDVT2D q) const
{
    return Turn(EccentricAngle(Shape(), q));
}

template <class Record>
double CKRsVtElliptic<Record>::ParamRange() const
{
    return 2 * kPi;
}

template <class Conic>
int CKRsVtClosed<Conic>::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                                         double& dist2) const
{
    Nearest n;
    n.Offer(p, this->centre);
    return n.Give(this, entity, nearest, dist2);
}

template <class Conic>
double CKRsVtClosed<Conic>::ParamDistance(int sense, double from, const tagDVT2D* q) const
{
    return q ? Wrap(Difference(sense, from, this->ParamOfPoint(*q))) : 2 * kPi;
}

template <class Conic>
int CKRsVtClosed<Conic>::SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                                         const tagDVT2D* points) const
{
    return SortAlongClosed(path, group, index, n, points, this->centre);
}

template <class Conic>
int CKRsVtOpenArc<Conic>::SetEndPoint(int which, tagDVT2D p)
{
    if (Same(p, this->start) || Same(p, this->end))
        return 0;
    (which == 0 ? this->start : this->end) = p;
    return 1;
}

template <class Conic>
int CKRsVtOpenArc<Conic>::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                                          double& dist2) const
{
    Nearest n;
    n.Offer(p, this->centre);
    n.Offer(p, this->start);
    n.Offer(p, this->end);
    return n.Give(this, entity, nearest, dist2);
}

template <class Conic>
double CKRsVtOpenArc<Conic>::ParamDistance(int sense, double from, const tagDVT2D* q) const
{
    return q ? ArcDistance(direction, sense, from, this->ParamOfPoint(*q)) : 0.0;
}

template <class Conic>
int CKRsVtOpenArc<Conic>::GetKeyPoints(tagDVT2D* points) const
{
    if (points) {
        points[0] = this->centre;
        points[1] = this->start;
        points[2] = this->end;
    }
    return 3;
}

template <class Conic>
int CKRsVtOpenArc<Conic>::SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index,
                                          int n, const tagDVT2D* points) const
{
    return SortAlongOpenArc(path, group, index, n, points, this->centre, {this->start, this->end},
                            direction);
}

template <class Conic>
void CKRsVtOpenArc<Conic>::MapDefiningPoints(const PointMap& map)
{
    map(this->centre);
    map(this->start);
    map(this->end);
}

template class CKRsVtCircular<tagRVARC>;
template class CKRsVtCircular<tagRVCIRCLE>;
template class CKRsVtElliptic<tagRVOVAL>;
template class CKRsVtElliptic<tagRVEARC>;
template class CKRsVtClosed<CKRsVtCircular<tagRVCIRCLE>>;
template class CKRsVtClosed<CKRsVtElliptic<tagRVOVAL>>;
template class CKRsVtOpenArc<CKRsVtCircular<tagRVARC>>;
template class CKRsVtOpenArc<CKRsVtElliptic<tagRVEARC>>;
