// Elliptic arc (type 8). Its direction flag has the arc's sense; judged
// with eccentric angles t = atan2(Y·a, X·b) of local coordinates, flag
// non-zero runs from start to end through increasing t. As for the arc,
// the flag is not stored: Write exchanges the ends of a flag-1 arc.
#pragma once

#include "entities/conic_kinds.h"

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

extern template class CKRsVtElliptic<tagRVEARC>;
extern template class CKRsVtOpenArc<CKRsVtElliptic<tagRVEARC>>;

class CKRVEarc : public CKRsVtOpenArc<CKRsVtElliptic<tagRVEARC>> {
public:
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
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                     double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;
    int IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const override;
    // Both also exchange the ends, as the arc's Mirror does; MirrorY turns
    // the rotation without reducing it.
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;
    void MirrorY(double y) override;
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int IsInSweep(tagDVT2D p, double tolerance) const override;

    // The point at eccentric angle t.
    tagDVT2D PointAt(double t) const;
    // The sweep in eccentric angles: t0 in [0, 2π) up to t1 ≥ t0.
    void Sweep(double& t0, double& t1) const;
};
