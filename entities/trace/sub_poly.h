// The leader piece of a dimension (type 261): an open point list, three
// points when a dimension adds it.
//
//   CKMxSubPoly   box, moves, crossings, picking and drawing of the outline;
//                 NearestOutlinePoint, SegmentCrossings
#pragma once

#include <vector>

#include "entities/trace/sub_element.h"

class CKMxSubPoly : public CMxSubEnt {
public:
    std::vector<tagDVT2D> points;

    int32_t GetType() const override { return kTypeSubPoly; }
    int32_t GetFileSize() const override { return 16; }
    [[nodiscard]] int Write(ByteStream&, uint32_t) const override { return 1; }
    [[nodiscard]] int Read(ByteStream&, uint32_t) override { return 1; }
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double tolerance, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
    // The nearest point of the open outline; 0 for fewer than two points.
    int NearestOutlinePoint(tagDVT2D p, tagDVT2D& out) const;
    // Appends the segment's crossings with each edge; the array's new size.
    int64_t SegmentCrossings(const MxSegment& segment, CKTVt2Ds& points, int bounded) const;

protected:
    void MapDefiningPoints(const PointMap& map) override { map(points); }
};
