// Elliptic arc (type 8). Its direction flag has the arc's sense; judged
// with eccentric angles t = atan2(Y·a, X·b) of local coordinates, flag
// non-zero runs from start to end through increasing t. As for the arc,
// the flag is not stored: Write exchanges the ends of a flag-1 arc.
#pragma once

#include "entities/lined.h"
#include "geometry/ellipses.h"

struct tagRVEARC {
    int32_t lineType = 0;
    int32_t widthClass = 0;
    tagDVT2D centre;
    double width = 0.0;
    tagDVT2D start;
    tagDVT2D end;
    double a = 0.0;
    double b = 0.0;
    double rot = 0.0;
};

class CKRVEarc : public CKRsVtLined<tagRVEARC> {
public:
    int32_t direction = 0;
    DBox extent; // cached by GetExtent

    int32_t GetType() const override { return kTypeEarc; }
    int32_t GetFileSize() const override { return 104; }
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    int Draw(CKDrawContext& ctx) override;

    int GetBoundingBox(DBox& box) const override;
    int GetGrips(CKVt2DMNAr& grips) const override;
    int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n) override;
    int SetEndPoint(int which, tagDVT2D p) override;
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                     double& dist2) const override;
    int NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                        double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;
    double ParamOfPoint(tagDVT2D q) const override;
    double ParamDistance(int sense, double from, const tagDVT2D* q) const override;
    int IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const override;
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    // Both also exchange the ends, as the arc's Mirror does; MirrorY turns
    // the rotation without reducing it.
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;
    void MirrorY(double y) override;
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int IsInSweep(tagDVT2D p, double tolerance) const override;
    int GetKeyPoints(tagDVT2D* points) const override;
    [[nodiscard]] int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const override;
    std::optional<EndPoints> GetEndPoints() const override { return EndPoints{start, end}; }
    double ParamRange() const override;
    int SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                        const tagDVT2D* points) const override;

    MxEllipse Shape() const { return {centre, a, b, rot}; }
    // The point at eccentric angle t.
    tagDVT2D PointAt(double t) const;
    // The sweep in eccentric angles: t0 in [0, 2π) up to t1 ≥ t0.
    void Sweep(double& t0, double& t1) const;

protected:
    void MapDefiningPoints(const PointMap& map) override;
};
