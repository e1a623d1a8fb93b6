// The terminator piece of a dimension (type 260): the mark at the end of a
// dimension line.
//
//   CKMxTerm       kind, points and radius
//   CKMxSubTerm     box, rotation, crossings, picking and drawing
//   CreateSubTerm   open arrow, oblique tick, circle or filled dot at a tip
#pragma once

#include <memory>

#include "entities/trace/sub_element.h"

struct CKMxTerm {
    int32_t kind = 0; // 1 open arrow, 2 oblique tick, 3 circle, 4 filled dot
    // Kind 1: tip, wing 1, wing 2; kind 2: the stroke's ends; kinds 3, 4:
    // the centre.
    tagDVT2D points[3];
    double radius = 0.0; // kinds 3 and 4
};

class CKMxSubTerm : public CMxSubEnt, public CKMxTerm {
public:
    int32_t GetType() const override { return kTypeSubTerm; }
    int32_t GetFileSize() const override { return 16; }
    [[nodiscard]] int Write(ByteStream&, uint32_t) const override { return 1; }
    [[nodiscard]] int Read(ByteStream&, uint32_t) override { return 1; }
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double tolerance, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
};

// None for a direction shorter than 1e-6.
[[nodiscard]] std::unique_ptr<CKMxSubTerm> CreateSubTerm(int32_t kind, tagDVT2D tip,
                                                         tagDVT2D toward, double size);
