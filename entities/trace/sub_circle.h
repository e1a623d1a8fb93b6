// The circle piece of a dimension (type 259).
//
//   CMxSubCirc   box, moves, crossings, inside test, picking and drawing
#pragma once

#include "entities/shape_records.h"
#include "entities/trace/sub_element.h"

// Joins the behaviour shared by the sub-elements with a circle record, so that a dimension can
// keep a whole circle among its pieces. MapDefiningPoints hands out the centre alone, so a move
// that works through it leaves the radius as it was; an operation that changes size must treat the
// radius itself, as Scale does.
class CMxSubCirc : public CMxSubEnt, public CMxCirc {
public:
    int32_t GetType() const override { return kTypeSubCirc; }
    int32_t GetFileSize() const override { return 16; }
    int GetBox(DBox& box) const override;
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    std::unique_ptr<CKRsVt> Clone() const override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double tolerance, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
    int ScanLineCrossings(double v, CKVt2DMNAr& list) const override;
    int IsPointInside(tagDVT2D p, double tolerance) const override;

protected:
    void MapDefiningPoints(const PointMap& map) override { map(centre); }
};
