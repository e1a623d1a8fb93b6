// Arrow (type 4): drawn as the segments tip–first and tip–third.
#pragma once

#include "entities/lined.h"

struct tagRVARROW {
    int32_t lineType = 0;
    int32_t widthClass = 0;
    tagDVT2D first;
    tagDVT2D tip;
    tagDVT2D third;
};

class CKRVArrow : public CKRsVtLined<tagRVARROW> {
public:
    int32_t GetType() const override { return kTypeArrow; }
    int32_t GetFileSize() const override { return 72; }
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    int Draw(CKDrawContext& ctx) override;
    int SetFromVectorizer(CKRsVtGrp* group, const void* data,
                          const VectorizerScale& scale) override;

    int GetBoundingBox(DBox& box) const override;
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;

protected:
    void MapDefiningPoints(const PointMap& map) override;
};
