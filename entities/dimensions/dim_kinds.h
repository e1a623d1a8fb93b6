// The four dimension kinds and their records. Each record starts with the
// kind's defining points; the rest are lengths and caches of the layout.
//
//   CKRVDiml (11) linear, ordinate and slanted   tagDIML, 320 bytes
//   CKRVDimd (12) diameter                       tagDIMD (dim_radial.h)
//   CKRVDimr (13) radius                         tagDIMR (dim_radial.h)
//   CKRVDima (14) angular                        tagDIMA, 256 bytes (dim_angular.h)
//   RegisterDimensionKinds                       the factory's makers
//
// The layout of each kind (sub-elements, text placement, extent) and its
// transforms are built on these records in the kind's own files.
#pragma once

#include "entities/dimensions/dim_angular.h"
#include "entities/dimensions/dim_radial.h"
#include "entities/dimensions/dimension.h"

struct tagDIML {
    tagDVT2D m_ptDef1;      // P0
    tagDVT2D m_ptDef2;      // P1
    tagDVT2D m_ptFoot1;     // P2
    tagDVT2D m_ptFoot2;     // P3
    tagDVT2D m_ptLine1;     // P4
    tagDVT2D m_ptLine2;     // P5
    tagDVT2D m_ptExtStart1; // P6
    tagDVT2D m_ptExtStart2; // P7
    tagDVT2D m_ptExtEnd1;   // P8
    tagDVT2D m_ptExtEnd2;   // P9
    tagDVT2D m_ptLineMid;   // P10
    tagDVT2D m_ptOrigin;    // P11
    tagDVT2D m_ptText;      // P12
    tagDVT2D m_vLeaderDir;
    tagDVT2D m_vExtDir;
    double m_dGap = 0.0;
    double m_dSpan = 0.0;
    double m_dOverrun = 0.0;
    double m_dTermSize1 = 0.0;
    double m_dTermSize2 = 0.0;
    double m_dLeaderTermSize = 0.0;
    double m_dSlantAngle = 0.0;
    double m_dAuxLength = 0.0;
    double m_dLineExt = 0.0;
    double m_dLineExt2 = 0.0;
};
static_assert(sizeof(tagDIML) == 320, "the linear record is 320 bytes");

// The linear kind (dim_linear.cpp for its geometry, dim_linear_parts.cpp
// for its sub-elements, dim_linear_edit.cpp for transforms, style lengths
// and chains). Everything but P0, P1, the measuring direction, the
// placement point and the style lengths is derived: every change ends in
// SetDefiningPoints, or in GetExtent while DimRebuildDepth is raised.
class CKRVDiml : public CKRVDim, public tagDIML {
public:
    // The span before a style change, owned, until the next
    // SetDefiningPoints reads it to keep the line's side; null otherwise.
    std::unique_ptr<double> m_pPrevSpan;

    CKRVDiml() = default;
    int32_t GetType() const override { return kTypeDimLinear; }
    std::unique_ptr<CKRsVt> Clone() const override;
    const tagDVT2D* GetTextStyle(int32_t& count, const uint8_t** flags,
                                 int32_t* flag) const override;
    int GetAuxLength(double& length, int& on) const override;
    uint8_t SetAuxLength(double length, int on) override;
    double GetSpan() const override { return m_dSpan; }
    int GetTextDirection(tagDVT2D& direction) const override;
    int MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D point) override;
    int HasTextFormat() const override { return 1; }
    // Grips 1 and 2 drag the measured points P0 and P1.
    int GetGrips(CKVt2DMNAr& grips) const override;
    int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n) override;

    // Geometry. `points` is laid out like the record (P0 … P11); null
    // rebuilds from the record itself with the direction kept.
    int SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int keepDirection) override;
    void GetExtent(DBox* box, CKRsVtGrp* doc) override;
    int GetKeyPoints(tagDVT2D* points) const override;
    tagDVT2D* GetTextPoint() override;
    void UpdateTextPlacement(CKRsVtGrp* doc) override;
    // Text style of this dimension: the progressive style for codes 3 and
    // 4, the normal style otherwise.
    int TextStyle() const;
    // Puts the span on the side of the placement point `a`; kind 0 a
    // vertical, 1 a horizontal, 2 an oblique measuring line, whose sine and
    // cosine it gives for kind 2.
    void ResolveOffsetSide(int code, int kind, const tagDIML& record, tagDVT2D a, double& span,
                           double& sine, double& cosine, const double* prevSpan) const;
    // P5 … P12 from the dimension line, gap, overrun and text mode.
    void UpdateExtensionLines();

    // Sub-elements.
    std::unique_ptr<CMxSubEntList> BuildSubElements(CKRsVtGrp* doc) override;
    int BuildLineElements(CKRsVtGrp* doc, CMxSubEntList& list);
    // The two inner ends of the dimension line around a text of length L
    // and height H (flag 0x08 set), or its outer ends with the line
    // extension (clear). q2 is left for a progressive text of style 0.
    void PlaceText(int textStyle, tagDVT2D anchor, double charWidth, double length, double height,
                   double scale, int endSwitch, tagDVT2D& q1, tagDVT2D& q2) const;

    // Transforms, style lengths.
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void Mirror(int mode, const int32_t* page, tagDVT2D m) override;
    void MirrorY(double y) override;
    void MirrorAboutLine(tagDVT2D b, double c, double s) override;
    void SetStyle(const DimStyleRecord& record) override;
    void GetStyle(DimStyleRecord& record) const override;
    void ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& record,
                          const DimStyleMask& mask) override;
    int MatchStyle(const DimStyleRecord& record, const DimStyleMask& mask) const override;

    // Text placement (dim_text_place.cpp): offsets and anchor code of the
    // automatic modes, then the text point P12 and the text directions.
    int TextOffsetOnLine(double& dx, double& dy, tagDVT2D direction, double length) const;
    void TextOffsetDirection(double length, tagDVT2D& direction) const;
    int ProgressiveTextOffset(double& dx, double& dy, tagDVT2D direction, double charWidth,
                              double scale);

protected:
    void MapDefiningPoints(const PointMap& map) override;

private:
    // The reading direction a free text takes from its leader direction.
    void SetTextDirFromLeader();
    // Swaps the anchor rows and modes 2 and 3 after a mirror.
    void SwapTextSide();
};

// Measuring line: P2 and P3, the feet of P0 and P1 on the line through q
// with direction d (axis-parallel directions keep the other coordinate).
void ProjectDefPointsOnLine(tagDIML& record, tagDVT2D d, tagDVT2D q);
// Dimension line: P4 and P5 from the feet and the span, whose sign may
// change to follow the placement point.
void OffsetDimensionLine(const CKRVDiml& dim, int code, tagDIML& record, tagDVT2D a, double& span,
                         const double* prevSpan);
// Turns the extension-side points about P0 and P1 by `angle`.
void RotateExtensionPoints(tagDIML& record, double angle);
int PointLiesOnSegment(tagDVT2D s1, tagDVT2D s2, tagDVT2D x);

// Clips q1-q2 to the box and pulls each end back 2 short of its clip
// point. Always 1.
int ClipLineAtBox(tagDVT2D lo, tagDVT2D hi, tagDVT2D& q1, tagDVT2D& q2);
void PullBackFromPoint(tagDVT2D& q, tagDVT2D c);
// The far end of the line to an outside text: r past the text point t
// away from the anchor n (r + z when t lies on the end e).
void PointBeyondText(tagDVT2D& x, tagDVT2D t, tagDVT2D n, tagDVT2D e, double z, double r);

// The last linear dimension of the group's trailing run whose origin is
// `origin` and chain key `key`; with a pick point, the one whose extension
// lines pass nearest to it, back to the chain's start. -1 none.
int32_t FindLastLinearDim(const CKRsVtGrp& group, tagDVT2D origin, int key, const tagDVT2D* pick);
// Before a stretch moves a definition point: turns the old P2, P3 with it
// and makes the new list's offsets absolute. Lists of 12 points.
void RotateParamMark(int code, tagDVT2D* oldPoints, tagDVT2D* newPoints);

// Lets the entity factory build the four kinds by type code.
[[nodiscard]] bool RegisterDimensionKinds();
