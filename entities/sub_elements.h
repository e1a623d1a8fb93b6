// Dimension sub-elements: the simple pieces a dimension breaks itself into
// to be drawn, picked and exported (lines, arcs, circles, terminators and
// three-point leaders), and the plain line, circle and arc records that
// other code also uses as temporary geometry.
//
//   _CMxLine, _CMxCirc, _CMxArc         records with their box
//   GetArcAngles, IsPointNearArc        the arc's sweep
//   CMxSubLine 257, CMxSubArc 258, CMxSubCirc 259, CKMxSubTerm 260,
//   CKMxSubPoly 261                     the pieces (entities)
//   CreateSubTerm                       open arrow, oblique tick, circle, dot
//   CMxSubEntList                       the list a dimension owns
//
// Arc direction flag 1 runs from the start through increasing atan2 angles
// to the end, 0 through decreasing ones. The pieces rotate with the
// mappings written at each Rotate, which differ from the entity
// interface's own convention; dimensions rely on them.
#pragma once

#include <cstdint>
#include <vector>

#include "entities/rsvt.h"
#include "geometry/segment_intersections.h"
#include "platform/dc.h"

struct tagMxLINE {
    tagDVT2D start;
    tagDVT2D end;
};
struct tagMxCIRC {
    tagDVT2D centre;
    double radius = 0.0;
};
struct tagMxARC {
    tagDVT2D centre;
    tagDVT2D start;
    tagDVT2D end;
    double radius = 0.0;
    int32_t direction = 0;
};

class _CMxLine : public tagMxLINE {
public:
    virtual ~_CMxLine() = default;
    virtual int GetBox(DBox& box) const;
};
class _CMxCirc : public tagMxCIRC {
public:
    virtual ~_CMxCirc() = default;
    virtual int GetBox(DBox& box) const;
};
class _CMxArc : public tagMxARC {
public:
    virtual ~_CMxArc() = default;
    // The exact box: the ends and the extreme points the arc passes.
    virtual int GetBox(DBox& box) const;
    int ScanCrossings(double v, CKVt2DMNAr& list) const;
};

// s and e in [0, 2π) with e ≥ s along the arc's counter-clockwise run;
// 1 (and e = s + 2π) when the ends agree within 1e-6 in angle.
int GetArcAngles(const tagMxARC& arc, double& s, double& e);
int IsPointNearArc(const tagMxARC& arc, tagDVT2D p, double tolerance);

constexpr int32_t kTypeSubLine = 257;
constexpr int32_t kTypeSubArc = 258;
constexpr int32_t kTypeSubCirc = 259;
constexpr int32_t kTypeSubTerm = 260;
constexpr int32_t kTypeSubPoly = 261;

class CMxSubEnt : public CKRsVt {
public:
    uint8_t flag = 0;
    int32_t value = -1;
    int32_t partCode = 0;

    virtual int IsSubElement() const { return 1; }
    virtual int IsComposite() const { return 0; }
    // Crossings with the line y = v; the list is set only when there are any.
    virtual int ScanLineCrossings(double v, CKVt2DMNAr& list) const;
    virtual int IsPointInside(tagDVT2D p, double tolerance) const;
    // How many times the segment crosses the piece (bounded), at most
    // `maximum` where the piece is a point list.
    virtual int CountSegmentCrossings(const MxSegment& segment, int maximum) const;
    // The squared distance of p for picking; 1 when measured (near enough
    // for the kind's own test).
    virtual int DistanceTo(tagDVT2D p, double& dist2) const;
    void Mirror(int, const int32_t*, tagDVT2D) override {}
    void MirrorY(double) override {}

protected:
    void CopySubTo(CMxSubEnt& other) const;
};

class CMxSubLine : public CMxSubEnt, public _CMxLine {
public:
    int32_t GetType() const override { return kTypeSubLine; }
    int32_t GetFileSize() const override { return 48; }
    int GetBox(DBox& box) const override;
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Move(double dx, double dy) override;
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void MirrorAboutLine(tagDVT2D b, double s, double c) override;
    CKRsVt* Clone() const override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
    const tagDVT2D* GetEndPoints() const override { return &start; }
    // A dimension's line pieces always count as auxiliary lines.
    int TestAuxFlag() const override { return 1; }
    int ScanLineCrossings(double v, CKVt2DMNAr& list) const override;
    // 0 when p is one of the ends within 1e-6; i = 0 the start, 1 the end.
    int SetEndPoint(int i, tagDVT2D p);
    int GetMidPoint(tagDVT2D* out) const;
};

class CMxSubArc : public CMxSubEnt, public _CMxArc {
public:
    int32_t GetType() const override { return kTypeSubArc; }
    int32_t GetFileSize() const override { return 64; }
    int GetBox(DBox& box) const override;
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Move(double dx, double dy) override;
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    void MirrorAboutLine(tagDVT2D b, double s, double c) override;
    CKRsVt* Clone() const override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
    const tagDVT2D* GetEndPoints() const override { return &start; }
    int ScanLineCrossings(double v, CKVt2DMNAr& list) const override { return ScanCrossings(v, list); }
    // i = 0 the start, any other the end.
    int SetEndPoint(int i, tagDVT2D p);
    // The middle of the sweep; a full arc gives its four axis points (4,
    // also without a buffer).
    int GetMidPoint(tagDVT2D* out) const;
};

class CMxSubCirc : public CMxSubEnt, public _CMxCirc {
public:
    int32_t GetType() const override { return kTypeSubCirc; }
    int32_t GetFileSize() const override { return 16; }
    int GetBox(DBox& box) const override;
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Move(double dx, double dy) override;
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    CKRsVt* Clone() const override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
    int ScanLineCrossings(double v, CKVt2DMNAr& list) const override;
    int IsPointInside(tagDVT2D p, double tolerance) const override;
};

struct _CKMxTerm {
    int32_t kind = 0;  // 1 open arrow, 2 oblique tick, 3 circle, 4 filled dot
    // Kind 1: tip, wing 1, wing 2; kind 2: the stroke's ends; kinds 3, 4:
    // the centre.
    tagDVT2D points[3];
    double radius = 0.0;  // kinds 3 and 4
};

class CKMxSubTerm : public CMxSubEnt, public _CKMxTerm {
public:
    int32_t GetType() const override { return kTypeSubTerm; }
    int32_t GetFileSize() const override { return 16; }
    int Write(ByteStream&, uint32_t) const override { return 1; }
    int Read(ByteStream&, uint32_t) override { return 1; }
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
};

// None for a direction shorter than 1e-6.
CKMxSubTerm* CreateSubTerm(int32_t kind, tagDVT2D tip, tagDVT2D toward, double size);

class CKMxSubPoly : public CMxSubEnt {
public:
    std::vector<tagDVT2D> points;

    int32_t GetType() const override { return kTypeSubPoly; }
    int32_t GetFileSize() const override { return 16; }
    int Write(ByteStream&, uint32_t) const override { return 1; }
    int Read(ByteStream&, uint32_t) override { return 1; }
    int GetBoundingBox(DBox& box) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group = nullptr) override;
    void Move(double dx, double dy) override;
    void Scale(tagDVT2D base, double factor) override;
    void Rotate(tagDVT2D base, double c, double s) override;
    int CountSegmentCrossings(const MxSegment& segment, int maximum) const override;
    int DistanceTo(tagDVT2D p, double& dist2) const override;
    int Draw(CKDrawContext& ctx) override;
    // The nearest point of the open outline; 0 for fewer than two points.
    int NearestOutlinePoint(tagDVT2D p, tagDVT2D& out) const;
    // Appends the segment's crossings with each edge; the array's new size.
    int64_t SegmentCrossings(const MxSegment& segment, CKTVt2Ds& points, int bounded) const;
};

class CMxSubEntList {
public:
    CMxSubEntList() = default;
    CMxSubEntList(const CMxSubEntList&) = delete;
    CMxSubEntList& operator=(const CMxSubEntList&) = delete;
    ~CMxSubEntList() { SetSize(0); }

    uint16_t Count() const { return static_cast<uint16_t>(elements_.size()); }
    uint16_t tag = 0;
    // Null for a slot left empty by CopyTo.
    CMxSubEnt* At(int i) const { return elements_[static_cast<size_t>(i)]; }

    // Each stores its new element at index i (callers pass the count) and
    // returns 1, or 0 when nothing was added.
    int AddLine(int i, tagDVT2D start, tagDVT2D end, int32_t partCode);
    int AddArc(int i, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double radius);
    int AddArcEx(int i, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double radius, int32_t partCode);
    int AddTerm(int i, int32_t kind, tagDVT2D tip, tagDVT2D toward, double size);
    int AddPoly(int i, const tagDVT2D points[3]);
    // Into an empty list: clones (terminators and leaders have none and
    // leave their slots empty) and the tag.
    int CopyTo(CMxSubEntList& destination) const;
    int SetSize(int n);
    void GetExtent(DBox& box) const;
    // In order until an element without a box or wholly outside the
    // view's visible sheet; each with `pen` and the copy mix mode.
    int Draw(CKDrawContext& ctx, const Pen& pen) const;

private:
    int Store(int i, CMxSubEnt* e);
    std::vector<CMxSubEnt*> elements_;
};
