// Circle (type 3).
#pragma once

#include "entities/lined.h"

struct tagRVCIRCLE {
    int32_t lineType = 0;
    int32_t widthClass = 0;
    tagDVT2D centre;
    double radius = 0.0;
    double width = 0.0;
};

class CKRVCircle : public CKRsVtLined<tagRVCIRCLE> {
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
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int IsInSweep(tagDVT2D p, double tolerance) const override;
    int GetKeyPoints(tagDVT2D* points) const override;
    [[nodiscard]] int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const override;
    double ParamRange() const override;
    int SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                        const tagDVT2D* points) const override;

protected:
    void MapDefiningPoints(const PointMap& map) override { map(centre); }
};
