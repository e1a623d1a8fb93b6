// Fill and hatch (type 9): closed boundaries, each with its own pattern.
//
// Pattern types 0 … 15 carry 0 … 5 parameters (angles, spacings) that no
// transform changes: 2 for types 1 and 8, 4 for 2, 3 for 3, 10 and 14, 5
// for 12 and 13, 1 for 15, none for the others.
#pragma once

#include <memory>
#include <vector>

#include "entities/lined.h"

int FillPatternParamCount(int32_t patternType);

struct tyRVFillSub {
    int32_t patternType = 0;
    std::vector<double> params;     // FillPatternParamCount(patternType) values
    std::vector<tagDVT2D> vertices; // the closed polygon
};

class CKRVFillSub : public tyRVFillSub {
public:
    virtual ~CKRVFillSub() = default;
    [[nodiscard]] virtual int Write(ByteStream& file, uint32_t stamp) const;
    [[nodiscard]] virtual int Read(ByteStream& file, uint32_t stamp);

    // The boundary alone: its outline in ghost mode, else FillBoundary.
    int Draw(CKDrawContext& ctx) const;
    // The pattern over the boundary's box, clipped to its polygon.
    void FillBoundary(CKDrawContext& ctx) const;
};

struct tagRVFILL {
    int32_t lineType = 0;
    int32_t widthClass = 0; // pen width of hatch lines
    double width = 0.0;
    std::vector<std::unique_ptr<CKRVFillSub>> boundaries;
};

class CKRVFill : public CKRsVtLined<tagRVFILL> {
public:
    int32_t BoundaryCount() const { return static_cast<int32_t>(boundaries.size()); }

    int32_t GetType() const override { return kTypeFill; }
    int32_t GetFileSize() const override;
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    int Draw(CKDrawContext& ctx) override;

    int GetBoundingBox(DBox& box) const override;
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                     double& dist2) const override;
    int NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                        double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;
    // Inside some boundary by the even-odd rule along a horizontal ray.
    int IsInSweep(tagDVT2D p, double tolerance) const override;

protected:
    // The boundaries' vertices; the pattern parameters never change.
    void MapDefiningPoints(const PointMap& map) override
    {
        for (auto& b : boundaries)
            map(b->vertices);
    }
};
