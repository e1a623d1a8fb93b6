// The angular dimension (type 14): an angle between two arms meeting at a
// vertex (style codes 8 and 9) or the length of an arc (style code 15),
// shown by a dimension arc about the vertex with two extension lines,
// terminators at the arc ends, an optional leader and the value text.
//
//   tagDIMA        the 256-byte kind record, P0 … P10 then the lengths
//   DimArmRecord   the ends of the two measured entities under the arms
//   CKRVDima       transforms, key points, extent and style lengths
//                  (dim_angular.cpp), sub-elements and the cut of the arc
//                  around its text (dim_angular_parts.cpp), re-layout,
//                  arc dragging and the arms (dim_angular_layout.cpp)
//
// The dimension arc has centre P0 and radius |P3 − P0| and runs clockwise
// (decreasing atan2) from P3 to P4, so that for codes 8 and 9 it spans the
// counter-clockwise sweep from the direction of P2 to that of P1. Side 1
// is P1, P3, P5, P7 with terminator 1, side 2 the matching points of arm
// 2; every mirror reverses the arc and so exchanges the sides.
//
// Only P0 … P4 (and the text point of an outside text) are free: P5 … P9
// are derived by SetDefiningPoints, and GetExtent rebuilds the sub-element
// list and the text box from them.
#pragma once

#include "entities/dimensions/dimension.h"

struct tagDIMA {
    tagDVT2D m_ptVertex;    // P0
    tagDVT2D m_ptArm1;      // P1
    tagDVT2D m_ptArm2;      // P2
    tagDVT2D m_ptArcStart;  // P3
    tagDVT2D m_ptArcEnd;    // P4
    tagDVT2D m_ptExtStart1; // P5
    tagDVT2D m_ptExtStart2; // P6
    tagDVT2D m_ptExtEnd1;   // P7
    tagDVT2D m_ptExtEnd2;   // P8
    tagDVT2D m_ptArcMid;    // P9, the foot of a leader
    tagDVT2D m_ptText;      // P10
    // Modes 2 and 3: unit direction of the leader. Modes 4 and 5: x is the
    // arc length from the arc end to the text point.
    tagDVT2D m_vLeaderDir;
    double m_dGap = 0.0;
    double m_dSpan = 0.0; // kept for the style record only
    double m_dOverrun = 0.0;
    double m_dTermSize1 = 0.0;
    double m_dTermSize2 = 0.0;
    double m_dLeaderTermSize = 0.0;
    double m_dLineExt = 0.0;
    double m_dLineExt2 = 0.0;
};
static_assert(sizeof(tagDIMA) == 256, "the angular record is 256 bytes");

// The two ends of the entity under each arm point: arm 1's end nearer to
// P3 first, arm 2's end nearer to P4 first.
struct DimArmRecord {
    tagDVT2D arm1[2];
    tagDVT2D arm2[2];
};

class CKRVDima : public CKRVDim, public tagDIMA {
public:
    static constexpr int kRecordPoints = 11; // P0 … P10

    CKRVDima() = default;
    int32_t GetType() const override { return kTypeDimAngular; }
    std::unique_ptr<CKRsVt> Clone() const override;
    // P0 … P10 in modes 4 and 5, P0 … P8 otherwise.
    const tagDVT2D* GetTextStyle(int32_t& count, const uint8_t** flags,
                                 int32_t* flag) const override;

    // Transforms move P0 … P10; the text offset, leader direction, mode
    // and anchor follow the map. Mirrors exchange the sides afterwards.
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;
    void MirrorY(double y) override;
    void MirrorAboutLine(tagDVT2D b, double c, double s) override;
    // P0, P1, P2, P3, P4, P7, P8, P9, P10: always 9.
    int GetKeyPoints(tagDVT2D* points) const override;
    // Lays the dimension out again while DimRebuildDepth is raised, then
    // rebuilds the sub-elements, the text box and the extent.
    void GetExtent(DBox* box, CKRsVtGrp* doc) override;
    tagDVT2D* GetTextPoint() override { return &m_ptArcMid; }
    // The leader direction of a free text (modes 2 and 3); 0 otherwise.
    int GetTextDirection(tagDVT2D& direction) const override;

    // Style lengths: gap, span, overrun, terminator sizes (both sides),
    // leader terminator size and outer line length (both sides).
    void SetStyle(const DimStyleRecord& record) override;
    void GetStyle(DimStyleRecord& record) const override;
    void ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& record,
                          const DimStyleMask& mask) override;
    int MatchStyle(const DimStyleRecord& record, const DimStyleMask& mask) const override;

    // Sub-elements (dim_angular_parts.cpp): the arc or its pieces around
    // the text, the arc lengthened to an outside text, outer tangent
    // lines, leader, terminators, extension lines. Null when empty.
    std::unique_ptr<CMxSubEntList> BuildSubElements(CKRsVtGrp* doc) override;
    // Where the arc is cut around a text w wide and h high (g1 on the P3
    // side, g2 on the P4 side) under the dimension standard, and the points
    // the terminators at P3 and P4 point to.
    void PlaceText(int standard, double w, double h, double extra, tagDVT2D& g1, tagDVT2D& g2,
                   tagDVT2D& t1, tagDVT2D& t2) const;

    // Layout (dim_angular_layout.cpp). `points` laid out like the record;
    // other than the record's own, P0 … P4 (and P10 in modes 4 and 5) are
    // taken from them. A set flag (or no points) refreshes the text
    // directions. Always 1.
    int SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int flag) override;
    int SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int flag,
                          const DimArmRecord* arms);
    void UpdateTextPlacement(CKRsVtGrp* doc) override;
    // Moves the arc through the point, to the opposite rays when the point
    // lies on the far side (codes 8 and 9); 0 for a point on the vertex.
    int MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D point) override;
    // MoveDimLineTo the point `distance` beyond P3, away from the vertex.
    int OffsetDimLine(CKRsVtGrp* doc, double distance, int flag) override;
    // The entities of `doc` under P1 and P2 that run in the arms'
    // directions; 1 when both were found and accepted. `construction`,
    // when given, gets 1 per arm whose entity is a construction line.
    int FindArms(CKRsVtGrp* doc, DimArmRecord& arms, int32_t* construction) const;
    // The extension lines from the arms found in `doc`, or from the arm
    // points alone; nothing without a group.
    void UpdateFromArms(CKRsVtGrp* doc);
    // P5 … P8 of `points` from the arm points, the arc ends, the gap and
    // the overrun, measured from the arm entities' ends when `arms` is
    // given. With `update` the extension-line flags show a side unless its
    // arc end lies on an arm entity.
    void ClipArms(CKRsVtGrp* doc, tagDVT2D* points, const DimArmRecord* arms, int update,
                  const int32_t* construction);
    // The circle an outside text (modes 4 and 5) lies on: its centre, and
    // its radius when asked.
    tagDVT2D GetArcStart(double* radius) const;
    // The anchor code of the text in modes 0, 1, 4 and 5; the offset is
    // (0, 0).
    int TextAnchorCode(const tagDVT2D* points, double& x, double& y) const;

protected:
    void MapDefiningPoints(const PointMap& map) override;

private:
    // Exchanges side 1 and side 2 after a reflection.
    void SwapSides();
    // Leader direction of a free text from its reflected or turned end.
    void SetLeaderFromEnd(tagDVT2D end);
};

// The dimension standard 0 … 3 of the unit word.
int DimStandard();
