// Ellipse (type 7): centre, semi-axis a along its own x axis, b along its
// y axis, rotation of that axis in radians (not reduced into [0, 2π)).
#pragma once

#include "entities/conic_kinds.h"

struct tagRVOVAL {
    int32_t lineType = 0;
    int32_t widthClass = 0;
    tagDVT2D centre;
    double width = 0.0;
    double a = 0.0;
    double b = 0.0;
    double rot = 0.0;
};

extern template class CKRsVtElliptic<tagRVOVAL>;
extern template class CKRsVtClosed<CKRsVtElliptic<tagRVOVAL>>;

class CKRVOval : public CKRsVtClosed<CKRsVtElliptic<tagRVOVAL>> {
public:
    DBox extent; // cached by GetExtent

    int32_t GetType() const override { return kTypeOval; }
    int32_t GetFileSize() const override { return 72; }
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
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int IsInSweep(tagDVT2D p, double tolerance) const override;
    int GetKeyPoints(tagDVT2D* points) const override;
};

// Axis-aligned half extents of an ellipse.
void EllipseHalfExtents(double a, double b, double rot, double& hx, double& hy);
