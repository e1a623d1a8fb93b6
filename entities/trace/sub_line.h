// The line piece of a dimension (type 257): extension and dimension lines.
//
//   CMxSubLine   box, moves, crossings, picking and drawing of a segment;
//                SetEndPoint, GetMidPoint
#pragma once

#include "entities/shape_records.h"
#include "entities/trace/sub_element.h"

class CMxSubLine : public CMxSubEnt, public CMxLine {
public:
    int32_t GetType() const override { return kTypeSubLine; }
    int32_t GetFileSize() const override { return 48; }
    int GetBox(DBox& box) const override;
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void MirrorAboutLine(tagDVT2D b, double c, double s) override;
    std::unique_ptr<CKRsVt> Clone() const override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double tolerance, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
    std::optional<EndPoints> GetEndPoints() const override { return EndPoints{start, end}; }
    // A dimension's line pieces always count as auxiliary lines.
    int TestAuxFlag() const override { return 1; }
    int ScanLineCrossings(double v, CKVt2DMNAr& list) const override;
    // 0 when p is one of the ends within 1e-6; i = 0 the start, 1 the end.
    int SetEndPoint(int i, tagDVT2D p) override;
    int GetMidPoint(tagDVT2D* out) const;

protected:
    void MapDefiningPoints(const PointMap& map) override
    {
        map(start);
        map(end);
    }
};
