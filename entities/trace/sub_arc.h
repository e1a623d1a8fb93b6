// The arc piece of a dimension (type 258): the dimension arc of angular
// and arc-length dimensions.
//
//   CMxSubArc   box, moves, crossings, picking and drawing of an arc;
//               SetEndPoint, GetMidPoint
//
// Arc direction as in shape_records.h.
#pragma once

#include "entities/shape_records.h"
#include "entities/trace/sub_element.h"

class CMxSubArc : public CMxSubEnt, public CMxArc {
public:
    int32_t GetType() const override { return kTypeSubArc; }
    int32_t GetFileSize() const override { return 64; }
    int GetBox(DBox& box) const override;
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void MirrorAboutLine(tagDVT2D b, double c, double s) override;
    std::unique_ptr<CKRsVt> Clone() const override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double tolerance, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
    std::optional<EndPoints> GetEndPoints() const override { return EndPoints{start, end}; }
    int ScanLineCrossings(double v, CKVt2DMNAr& list) const override
    {
        return ScanCrossings(v, list);
    }
    // i = 0 the start, any other the end.
    int SetEndPoint(int i, tagDVT2D p) override;
    // The middle of the sweep; a full arc gives its four axis points (4,
    // also without a buffer).
    int GetMidPoint(tagDVT2D* out) const;

protected:
    void MapDefiningPoints(const PointMap& map) override
    {
        map(centre);
        map(start);
        map(end);
    }
};
