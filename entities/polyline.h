// Polyline (type 6): n vertices, open (n − 1 segments) or closed (n, the
// last back to the first), with an optional contour height.
#pragma once

#include <vector>

#include "entities/lined.h"

struct tagRVPOLY {
    int32_t lineType = 0;
    int32_t widthClass = 0;
    std::vector<tagDVT2D> vertices;
    double width = 0.0;
    int32_t open = 1;
    double heightValue = 0.0;
    int32_t heightFlag = 0;
};

class CKRVPolyLine : public CKRsVtLined<tagRVPOLY> {
public:
    DBox extent; // cached by GetExtent

    int32_t VertexCount() const { return static_cast<int32_t>(vertices.size()); }

    int32_t GetType() const override { return kTypePolyLine; }
    int32_t GetFileSize() const override { return 60 + 16 * VertexCount(); }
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
    int IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int GetKeyPoints(tagDVT2D* points) const override;
    const tagDVT2D* GetVertices(int32_t& count) const override;
    [[nodiscard]] int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const override;

    // Removes vertex i when 0 ≤ i < n and n > 2; returns the vertex count.
    int32_t DeleteVertex(int32_t i);

protected:
    void MapDefiningPoints(const PointMap& map) override { map(vertices); }
};
