// The radius and diameter dimensions: a dimension line from the centre or
// from the circle, a terminator on the circle, an optional leader to the
// text, and an arc extension line that carries the measured arc on to the
// dimension point when that point lies beyond the arc's end.
//
//   tagDIMR, CKRVDimr (13)   radius, 132 bytes written
//   tagDIMD, CKRVDimd (12)   diameter, 148 bytes written; its second circle
//                            point is P1' = 2·P0 − P1
//
// dim_radial.cpp holds the transforms, key points, point lists, extent,
// style lengths, sub-elements and the arc extension; dim_radial_layout.cpp
// the re-layout, text placement, dragging and leader classification.
#pragma once

#include "entities/dimensions/dimension.h"

struct tagDIMR {
    tagDVT2D m_ptCentre;   // P0
    tagDVT2D m_ptOnCircle; // P1
    tagDVT2D m_ptAnchor;   // P2: end of the dimension line, text anchor
    tagDVT2D m_ptText;     // P3
    tagDVT2D m_vLeaderDir;
    tagDVT2D m_ptArcExtStart; // P5: end of the measured arc
    double m_dTermSize = 0.0;
    double m_dLineExt = 0.0;    // line run-on past an outside terminator; short leader
    double m_dGap = 0.0;        // measured arc's end to the arc extension
    double m_dOverrun = 0.0;    // arc extension past P1
    int32_t m_nArcExtCcw = 0;   // 1: the arc extension runs counter-clockwise from P5
    tagDVT2D m_ptArcExtEnds[2]; // cache, not written
};

struct tagDIMD {
    tagDVT2D m_ptCentre;
    tagDVT2D m_ptOnCircle;
    tagDVT2D m_ptAnchor;
    tagDVT2D m_ptText;
    tagDVT2D m_vLeaderDir;
    tagDVT2D m_ptArcExtStart;  // P5, side 1 (at P1)
    tagDVT2D m_ptArcExtStart2; // P6, side 2 (at P1')
    double m_dTermSize = 0.0;
    double m_dLineExt = 0.0;
    double m_dGap = 0.0;
    double m_dOverrun = 0.0;
    int32_t m_nArcExtCcw = 0;    // side 1; side 2 runs the other way
    tagDVT2D m_ptArcExtEnds[2];  // cache, not written
    tagDVT2D m_ptArcExtEnds2[2]; // cache, not written
};

class CKRVDimr : public CKRVDim, public tagDIMR {
public:
    CKRVDimr() = default;
    int32_t GetType() const override { return kTypeDimRadius; }
    std::unique_ptr<CKRsVt> Clone() const override;
    // P0, P1, P2, P5 in a buffer shared by every radius (valid until the
    // next call).
    const tagDVT2D* GetTextStyle(int32_t& count, const uint8_t** flags,
                                 int32_t* flag) const override;
    int HasTextFormat() const override { return 1; }
    int GetTextDirection(tagDVT2D& direction) const override;
    tagDVT2D* GetTextPoint() override { return &m_ptAnchor; }

    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;
    void MirrorY(double y) override;
    void MirrorAboutLine(tagDVT2D b, double c, double s) override;
    int GetKeyPoints(tagDVT2D* points) const override;
    void GetExtent(DBox* box, CKRsVtGrp* doc) override;
    // Grip 1 drags the point on the circle.
    int GetGrips(CKVt2DMNAr& grips) const override;
    int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n) override;

    void SetStyle(const DimStyleRecord& record) override;
    void GetStyle(DimStyleRecord& record) const override;
    void ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& record,
                          const DimStyleMask& mask) override;
    int MatchStyle(const DimStyleRecord& record, const DimStyleMask& mask) const override;

    std::unique_ptr<CMxSubEntList> BuildSubElements(CKRsVtGrp* doc) override;
    // The two ends of the dimension line for a text of width w; `scale`
    // multiplies the line extension, `endSwitch` is bit 2 of the text
    // option word.
    void DimLineEnds(double w, double scale, int endSwitch, tagDVT2D& e0, tagDVT2D& e1) const;
    // The ends of the arc extension into m_ptArcExtEnds and out; 1 when it
    // is to be drawn (counter-clockwise from the second end to the first).
    int ArcLengthPoints(tagDVT2D& a1, tagDVT2D& a2, double scale);
    void AttachToEntity(CKRsVtGrp* group, int32_t index) override;

    int SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int flags) override;
    void UpdateTextPlacement(CKRsVtGrp* doc) override;
    // Turns the dimension about its centre towards q, then re-derives the
    // arc extension from the entity at `index` of the group.
    int MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D q, int32_t index);
    int MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D q) override { return MoveDimLineTo(doc, q, -1); }
    // Leader styles 19 and 23: 1 the leader continues the radius outwards,
    // 2 it bends with the text nearer to P1 than the radius is long, 3 it
    // bends farther out; 0 for the other styles.
    int GetLeaderPoints() const;

protected:
    void MapDefiningPoints(const PointMap& map) override;
};

class CKRVDimd : public CKRVDim, public tagDIMD {
public:
    CKRVDimd() = default;
    int32_t GetType() const override { return kTypeDimDiameter; }
    std::unique_ptr<CKRsVt> Clone() const override;
    // Style 13: P0, P1, P2, P5, P6; others P0, P1, P2, P3, P5, P6. The flag
    // table marks the points the grips may not offer.
    const tagDVT2D* GetTextStyle(int32_t& count, const uint8_t** flags,
                                 int32_t* flag) const override;
    int HasTextFormat() const override { return 1; }
    int GetTextDirection(tagDVT2D& direction) const override;
    tagDVT2D* GetTextPoint() override { return &m_ptAnchor; }

    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;
    void MirrorY(double y) override;
    void MirrorAboutLine(tagDVT2D b, double c, double s) override;
    int GetKeyPoints(tagDVT2D* points) const override;
    void GetExtent(DBox* box, CKRsVtGrp* doc) override;
    int GetGrips(CKVt2DMNAr& grips) const override;
    int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n) override;

    void SetStyle(const DimStyleRecord& record) override;
    void GetStyle(DimStyleRecord& record) const override;
    void ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& record,
                          const DimStyleMask& mask) override;
    int MatchStyle(const DimStyleRecord& record, const DimStyleMask& mask) const override;

    std::unique_ptr<CMxSubEntList> BuildSubElements(CKRsVtGrp* doc) override;
    void DimLineEnds(double w, double scale, int endSwitch, tagDVT2D& e0, tagDVT2D& e1) const;
    // Side 0 the arc extension at P1 (into m_ptArcExtEnds), side 1 the one
    // at P1' (into m_ptArcExtEnds2); 1 when it is to be drawn.
    int ArcExtPoints(tagDVT2D& a1, tagDVT2D& a2, double scale, int side);
    void AttachToEntity(CKRsVtGrp* group, int32_t index) override;

    int SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int flags) override;
    void UpdateTextPlacement(CKRsVtGrp* doc) override;
    int MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D q, int32_t index);
    int MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D q) override { return MoveDimLineTo(doc, q, -1); }
    // As the radius's, for the leader styles 16 and 22.
    int GetLeaderPoints() const;

    tagDVT2D OppositePoint() const { return 2.0 * m_ptCentre - m_ptOnCircle; }

protected:
    void MapDefiningPoints(const PointMap& map) override;
};
