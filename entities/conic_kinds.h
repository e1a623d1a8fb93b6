// What the four conic kinds share, stated once for each pair that shares
// it (conic_kinds.cpp):
//
//   CKRsVtCircular   circle and arc: one radius about a centre, measured
//                    in polar angles atan2(dy, dx)
//   CKRsVtElliptic   ellipse and elliptic arc: semi-axes a, b and a
//                    rotation, measured in eccentric angles
//   CKRsVtClosed     circle and ellipse: no ends, the parameter wraps
//   CKRsVtOpenArc    arc and elliptic arc: two ends and a direction flag
//
// A kind stacks one of each pair over its record, e.g. the arc is
// CKRsVtOpenArc<CKRsVtCircular<tagRVARC>>. Every conic's parameter runs
// over one turn. Each kind's header declares the instantiations it uses;
// conic_kinds.cpp makes them.
#pragma once

#include "entities/lined.h"
#include "geometry/ellipses.h"

template <class Record>
class CKRsVtCircular : public CKRsVtLined<Record> {
public:
    void Scale(tagDVT2D base, double factor) override;
    // Measured radially from anywhere inside the sweep (IsInSweep).
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    [[nodiscard]] int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const override;
    double ParamOfPoint(tagDVT2D q) const override;
    double ParamRange() const override;
};

template <class Record>
class CKRsVtElliptic : public CKRsVtLined<Record> {
public:
    MxEllipse Shape() const { return {this->centre, this->a, this->b, this->rot}; }

    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    // As Mirror(3, …), the rotation becoming 2π − θ (the ellipse's Mirror
    // gives 4π − θ; the elliptic arc's also exchanges its ends).
    void MirrorY(double y) override;
    [[nodiscard]] int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const override;
    double ParamOfPoint(tagDVT2D q) const override;
    double ParamRange() const override;
};

template <class Conic>
class CKRsVtClosed : public Conic {
public:
    int NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                        double& dist2) const override;
    // Any distance wraps into one turn; without a point, the whole turn.
    double ParamDistance(int sense, double from, const tagDVT2D* q) const override;
    int SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                        const tagDVT2D* points) const override;

protected:
    void MapDefiningPoints(const PointMap& map) override { map(this->centre); }
};

template <class Conic>
class CKRsVtOpenArc : public Conic {
public:
    int32_t direction = 0;

    // Neither end may be moved onto the other or onto itself.
    int SetEndPoint(int which, tagDVT2D p) override;
    int NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                        double& dist2) const override;
    // Measured in the arc's own sense (ArcDistance); 0 without a point.
    double ParamDistance(int sense, double from, const tagDVT2D* q) const override;
    int GetKeyPoints(tagDVT2D* points) const override;
    std::optional<EndPoints> GetEndPoints() const override
    {
        return EndPoints{this->start, this->end};
    }
    int SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                        const tagDVT2D* points) const override;

protected:
    void MapDefiningPoints(const PointMap& map) override;
};
