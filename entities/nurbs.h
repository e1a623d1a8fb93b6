// Spline (type 10): a B-spline curve of any degree, optionally rational.
// Curves the program builds are cubic through the points the user placed
// (see RebuildFromPoints); curves read from files keep their own knots,
// weights and control points. A curve without knots and with two fit
// points stands for the straight segment between them.
//
// The record exists from stamp 20200720 on; older files carry no body and
// read back as an empty curve. A record whose counts disagree
// (c ≠ m − p − 1, knots without control points) or whose knots decrease is
// refused, never evaluated. One with fewer control points than degree + 1,
// as a curve built from one point has, reads as a curve without a span:
// its extent is its points and it draws and crosses nothing.
#pragma once

#include <memory>

#include "entities/lined.h"
#include "geometry/crossings.h"
#include "geometry/nurbs.h"

class CKRVPolyLine;

namespace stamp {
constexpr uint32_t kNurbsRecord = 20200720;
}

class CKRVNurbs : public CKRsVtLined<tagRVSPLINE> {
public:
    CKRVNurbs() = default;
    CKRVNurbs(const CKRVNurbs&) = delete;
    CKRVNurbs& operator=(const CKRVNurbs&) = delete;

    int32_t GetType() const override { return kTypeNurbs; }
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;

    int GetBoundingBox(DBox& box) const override;
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;
    void GetExtent(DBox* box, CKRsVtGrp* group) override;
    int GetKeyPoints(tagDVT2D* points) const override;
    const tagDVT2D* GetVertices(int32_t& count) const override;
    const tagDVT2D* GetControlPoints(int32_t& count) const override;
    // The fit points are the curve's grips; dragging one rebuilds the curve.
    const tagDVT2D* GetGripVertices(int32_t& count) const override
    {
        return GetControlPoints(count);
    }
    int SetGripVertex(int32_t i, tagDVT2D p) override { return SetControlPoint(i, p); }
    std::optional<EndPoints> GetEndPoints() const override;
    double ParamRange() const override { return LastParam() - FirstParam(); }
    // Parameters, pieces and trims: nurbs_trim.cpp.
    double ParamOfPoint(tagDVT2D p) const override;
    double ParamDistance(int sense, double from, const tagDVT2D* p) const override;
    int SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                        const tagDVT2D* points) const override;
    [[nodiscard]] int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const override;
    // The inside test of a closed curve; the tolerance is not used.
    int IsInSweep(tagDVT2D p, double tolerance) const override;
    int Draw(CKDrawContext& ctx) override;
    // Sheet points to the device as one polyline, or through the dash
    // walker for a dashed line type.
    void DrawPolyline(const CKDrawContext& ctx, int32_t count, const tagDVT2D* points) const;

    // Replaces the data by the cubic curve through the polyline's vertices
    // (closed when the polyline is); returns the span count.
    int32_t SetFromPolyLine(const CKRVPolyLine& polyline);
    // Moves fit point i and rebuilds the curve; 0 when it is already there.
    [[nodiscard]] int SetControlPoint(int32_t i, tagDVT2D point);
    void CopyTo(CKRVNurbs& target) const;
    void FreeData();
    void ClearCache() const { ClearNurbsCache(*this); }
    int IsClosed() const { return IsClosedNurbs(*this); }
    void Reverse() { ReverseNurbs(*this); }

    // Sample polyline thinned to the squared tolerance; see nurbs_samples.h.
    int32_t Tessellate(CKTVt2Ds& out, double tolerance) const;
    // Nearest point on the sample polyline (the caller's best is replaced).
    int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                     double& dist2) const override;
    [[nodiscard]] int FootPointFrom(tagDVT2D p, tagDVT2D hint, tagDVT2D& out) const;
    // 1 when p lies inside the closed curve's full sample polygon by the
    // even-odd rule; an open curve, or one of fewer than four samples,
    // contains nothing.
    int ContainsPoint(tagDVT2D p) const;

    // Trimmed pieces of this curve (nurbs_trim.cpp). A piece end knows its
    // point, its parameter or both (CMxPtrk flags); the parameter is
    // computed from the point and stored in the piece when first needed.
    //
    // The pieces between the points, sorted by their parameters t in
    // `order`; an open curve also gets the pieces out to its ends, a cut
    // within 1e-6 of an end merging with it. Returns how many.
    int MakePieces(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                   const tagDVT2D* points, const double* t, const int* order) const;
    // The piece's end parameters, t1 moved by one period so that it lies
    // ahead of t0 in the piece's direction; 0 when an end has neither.
    [[nodiscard]] int GetPieceParams(CMxPtrk& piece, double& t0, double& t1) const;
    // The curve point halfway along the piece's parameters (the curve's
    // middle for a piece without a cut end); with `out` null only whether
    // it can answer.
    [[nodiscard]] int PieceMidPoint(CMxPtrk& piece, tagDVT2D* out) const;
    // DistanceTo measured on the piece alone; 0 when p lies outside the
    // piece's box widened by the pick tolerance.
    int PieceDistance(CMxPtrk& piece, tagDVT2D p, double tolerance, int32_t& index,
                      double& dist2) const;
    // Makes `target` the curve of the piece by cutting the knot spans at
    // its two parameters; only the spline data of the target is written.
    void ExtractPiece(CKRVNurbs& target, const CMxPtrk& piece) const;
    // TrimAt for splines, the pick projected to p: cuts near one of the
    // curve's own crossings snap to it (see nurbs_trim.cpp).
    [[nodiscard]] int TrimCurveAtPoints(tagDVT2D from, tagDVT2D toward, tagDVT2D p, CMxPtrk& out,
                                        int invert) const;

protected:
    // Control and fit points; the caches go with the old geometry.
    void MapDefiningPoints(const PointMap& map) override;
};

// The curve's crossings with itself, found by subdividing every pair of
// distinct knot spans whose control-point boxes meet; each record holds
// the point and the two parameters at which the curve passes it (t1 <
// t2). Spans meeting at a common end do not cross there. Returns the
// number listed.
int64_t FindNurbsSelfCrossings(const tagRVSPLINE& curve, CMxCalCrsAr& list);
// Of the two parameters a and b of a crossing, the one nearer to h (a on
// a tie); on a closed curve distances go the shorter way round.
double NearerCrossingParam(double h, double a, double b, bool closed, double period);

// A new curve through the polyline's vertices with its layer, pen and line
// attributes, or null when the polyline has no vertex.
[[nodiscard]] std::unique_ptr<CKRVNurbs> CreateNurbsFromCurve(const CKRVPolyLine& polyline);
