// Construction line (type 101): a guide through two points. It has no line
// type or width, takes its colour from the settings, is counted and drawn
// apart by the group and never mirrors.
#pragma once

#include "entities/rsvt.h"

struct tagRVCLINE {
    tagDVT2D first;
    tagDVT2D second;
};

class CKRVCline : public CKRsVt, public tagRVCLINE {
public:
    int32_t GetType() const override { return kTypeCline; }
    int32_t GetFileSize() const override { return 48; }
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    int Draw(CKDrawContext& ctx) override;
    int IsConstructionLine() const override { return 1; }

    int GetBoundingBox(DBox& box) const override;
    int GetGrips(CKVt2DMNAr& grips) const override;
    int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n) override;
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                     double& dist2) const override;
    int NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                        double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;
    void Mirror(int, const int32_t*, tagDVT2D) override {}
    void MirrorAboutLine(tagDVT2D, double, double) override {}
    int GetLineAttr(int32_t&, int32_t&) const override { return 1; }
    int SetLineAttr(int32_t, int32_t, int) override { return 1; }
    int GetKeyPoints(tagDVT2D* points) const override;
    [[nodiscard]] int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const override;

protected:
    void MapDefiningPoints(const PointMap& map) override
    {
        map(first);
        map(second);
    }
};
