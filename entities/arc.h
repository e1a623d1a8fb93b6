// Circular arc (type 2). Direction flag 0: from start to end counter-
// clockwise on the screen (decreasing atan2 on the y-down sheet); non-zero:
// the other way. The flag is not stored in files: Write normalises a
// flag-1 arc by exchanging its ends, so every stored arc reads back as a
// flag-0 arc over the same curve.
#pragma once

#include "entities/conic_kinds.h"

struct tagRVARC {
    int32_t lineType = 0;
    int32_t widthClass = 0;
    tagDVT2D centre;
    double radius = 0.0;
    tagDVT2D start;
    tagDVT2D end;
    double width = 0.0;
};

extern template class CKRsVtCircular<tagRVARC>;
extern template class CKRsVtOpenArc<CKRsVtCircular<tagRVARC>>;

class CKRVArc : public CKRsVtOpenArc<CKRsVtCircular<tagRVARC>> {
public:
    DBox extent; // cached by GetExtent

    int32_t GetType() const override { return kTypeArc; }
    int32_t GetFileSize() const override { return 88; }
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    int Draw(CKDrawContext& ctx) override;
    int SetFromVectorizer(CKRsVtGrp* group, const void* data,
                          const VectorizerScale& scale) override;

    int GetBoundingBox(DBox& box) const override;
    int GetGrips(CKVt2DMNAr& grips) const override;
    int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n) override;
    int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                     double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;
    int IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const override;
    // Every mode also exchanges the ends, which keeps the direction flag.
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int IsInSweep(tagDVT2D p, double tolerance) const override;

    // The sweep in screen-counter-clockwise angles a(P) = atan2(−dy, dx):
    // from s0 in [0, 2π) up to s1 ≥ s0.
    void Sweep(double& s0, double& s1) const;

    // Start and end angles about the centre by plain atan2, in [0, 2π),
    // taken in the arc's direction so that s ≤ e; 1 for a full circle
    // (start and end coinciding), then e = s + 2π.
    int GetAngles(double& s, double& e) const;
    // 1 when the direction of p about the centre lies in the sweep (margin 1e-6).
    int IsAngleInSweep(tagDVT2D p) const;
    // The same, and 0 when p lies farther than radius + t from the centre.
    int IsPointInSector(tagDVT2D p, double t) const;
};

// Angle of p about c, increasing counter-clockwise on the screen, in [0, 2π).
double ScreenAngle(tagDVT2D c, tagDVT2D p);
