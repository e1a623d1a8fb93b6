// Line (type 1): a segment with line type, width class and width in mm.
#pragma once

#include "entities/lined.h"

struct tagRVLINE {
    int32_t lineType = 0;   // 0 … 4
    int32_t widthClass = 0; // 0 … 15
    tagDVT2D start;
    tagDVT2D end;
    double width = 0.0;
};

class CKRVLine : public CKRsVtLined<tagRVLINE> {
public:
    int32_t GetType() const override { return kTypeLine; }
    int32_t GetFileSize() const override { return 64; }
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    int Draw(CKDrawContext& ctx) override;
    int SetFromVectorizer(CKRsVtGrp* group, const void* data,
                          const VectorizerScale& scale) override;
    int SetFromVectorizerReal(CKRsVtGrp* group, tagDVT2D start, tagDVT2D end, double width,
                              const VectorizerScale& scale) override;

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
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int GetKeyPoints(tagDVT2D* points) const override;
    [[nodiscard]] int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const override;
    std::optional<EndPoints> GetEndPoints() const override { return EndPoints{start, end}; }
    double ParamRange() const override { return 1.0; }
    int SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                        const tagDVT2D* points) const override;

protected:
    void MapDefiningPoints(const PointMap& map) override;
};
