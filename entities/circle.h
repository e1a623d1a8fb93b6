// Circle (type 3).
#pragma once

#include "entities/conic_kinds.h"

struct tagRVCIRCLE {
    int32_t lineType = 0;
    int32_t widthClass = 0;
    tagDVT2D centre;
    double radius = 0.0;
    double width = 0.0;
};

extern template class CKRsVtCircular<tagRVCIRCLE>;
extern template class CKRsVtClosed<CKRsVtCircular<tagRVCIRCLE>>;

class CKRVCircle : public CKRsVtClosed<CKRsVtCircular<tagRVCIRCLE>> {
public:
    int32_t GetType() const override { return kTypeCircle; }
    int32_t GetFileSize() const override { return 56; }
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    int SetFromVectorizer(CKRsVtGrp* group, const void* data,
                          const VectorizerScale& scale) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    int Draw(CKDrawContext& ctx) override;

    int GetBoundingBox(DBox& box) const override;
    int GetGrips(CKVt2DMNAr& grips) const override;
    int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n) override;
    int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                     double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;
    int IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int IsInSweep(tagDVT2D p, double tolerance) const override;
    int GetKeyPoints(tagDVT2D* points) const override;
};
