// The entity interface: every vector object of a drawing derives from
// CKRsVt and carries its common part (status word, ids, layer, pen and a
// few drawing flags) before the kind's own record.
//
// Type codes: 1 line, 2 arc, 3 circle, 4 arrow, 5 text, 6 polyline,
// 7 ellipse, 8 elliptic arc, 9 fill, 10 spline, 11–14 dimensions, 15 pen
// sketch, 17 measured-parameter mark, 101 construction line, 199604 group.
//
// Coordinates are millimetres on the y-down sheet. Rotate(B, c, s) maps a
// point P to B + (dx·c + dy·s, dy·c − dx·s), (dx, dy) = P − B: passing
// cos φ and sin φ turns by φ counter-clockwise as seen on the screen.
//
// Transforms: Move, Scale, Rotate and Mirror map every point that defines
// a kind (MapDefiningPoints: ends, centres, vertices, insertion points),
// and MirrorY is Mirror in y about the given height. Kinds that keep more
// than points (radii, semi-axes, rotations, text directions, a direction
// flag that must survive a mirror) add their own step after the points.
//
// Ownership: an entity has one owner, a std::unique_ptr — the group's
// array, a sub-element list, an undo record or the operation building it —
// and its destructor releases everything it holds. Clone and the factory
// hand out new owners; raw pointers and references to entities never own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "entities/entity_id.h"
#include "geometry/dvt2d.h"

class ByteStream;
struct CKDrawContext;
struct CMxPtrk;
struct LogFont;
class CMxTrackPath;
class CKRsVtGrp;
struct Pen;
enum class Rop2 : int32_t;

// Version stamps of the document file that change entity records.
namespace stamp {
constexpr uint32_t kLayerAndPen = 19990901; // header carries layer and pen
constexpr uint32_t kFullLayers = 20170930;  // layers above 63 kept; UTF-16 texts
constexpr uint32_t kAllPens = 20191205;     // pens above 30 kept
constexpr uint32_t kDrawOrder = 20230721;   // header carries the draw-order position
constexpr uint32_t kCurrent = 20240717;
} // namespace stamp

enum EntityType : int32_t {
    kTypeLine = 1,
    kTypeArc = 2,
    kTypeCircle = 3,
    kTypeArrow = 4,
    kTypeText = 5,
    kTypePolyLine = 6,
    kTypeOval = 7,
    kTypeEarc = 8,
    kTypeFill = 9,
    kTypeNurbs = 10,
    kTypeDimLinear = 11,
    kTypeDimDiameter = 12,
    kTypeDimRadius = 13,
    kTypeDimAngular = 14,
    kTypePenSketch = 15,
    kTypeMparam = 17,
    kTypeCline = 101,
    kTypeGroup = 199604,
};

// Scales of the raster-to-vector conversion's results: 1/1024-pixel units
// per millimetre along x and y (resolution / 25.4 × 1024).
struct VectorizerScale {
    double x = 1;
    double y = 1;
};

// Status word bits.
constexpr uint32_t kStatusSelected = 0x10000;
constexpr uint32_t kStatusGroupHead = 0x8000;
constexpr uint32_t kStatusGroupMember = 0x4000;

class CKObject {
public:
    virtual ~CKObject() = default;
    virtual int32_t GetType() const = 0;
    virtual int32_t GetFileSize() const = 0;
};

// A map applied in place to runs of points.
class PointMap {
public:
    virtual void operator()(tagDVT2D* points, int count) const = 0;
    void operator()(tagDVT2D& point) const { (*this)(&point, 1); }
    void operator()(std::vector<tagDVT2D>& points) const
    {
        (*this)(points.data(), static_cast<int>(points.size()));
    }

protected:
    ~PointMap() = default;
};

// The two ends of an open curve, in its own order.
struct EndPoints {
    tagDVT2D start;
    tagDVT2D end;
};

class CKRsVt : public CKObject {
public:
    // Entities made while an EntityArena lives on the thread take their
    // room from it (entity_arena.h); delete finds where each came from.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p, std::size_t bytes) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    // Common part.
    uint32_t status = 0;
    int32_t drawn = 0; // 1 when the last group drawing drew the entity
    EntityId id{};
    EntityId linkId{};
    int32_t layer = 0;       // 0 … 254
    int32_t pen = 0;         // colour index, 0 … 284
    int32_t externalPen = 0; // 1 while DrawWithPen draws with a caller's pen
    int32_t drawFlags = 0;   // bit 0 set while DrawWithPen draws
    int32_t fontMade = 0;    // a Draw left a font of its own selected
    int32_t auxFlags = 0;

    int32_t GetFileSize() const override { return 16; }

    // Record body for a version stamp; the base writes the status word.
    // Write returns 0 when the stream refused a byte; Read returns 0 when
    // the body is cut short or holds an impossible count.
    [[nodiscard]] virtual int Write(ByteStream& file, uint32_t stamp) const;
    [[nodiscard]] virtual int Read(ByteStream& file, uint32_t stamp);

    virtual int GetBoundingBox(DBox& box) const = 0;
    virtual void Move(double dx, double dy);
    virtual void Scale(tagDVT2D base, double factor);
    virtual void Rotate(tagDVT2D base, double c, double s);
    // page: width and height in whole millimetres, used by modes 0 and 1.
    virtual void Mirror(int mode, const int32_t* page, tagDVT2D m);
    // Mirror(3, no page, (0, y)).
    virtual void MirrorY(double y);
    // (c, s) is the unit direction of the mirror line through b.
    virtual void MirrorAboutLine(tagDVT2D b, double c, double s);
    // A deep copy with the common part, the id included; none for the
    // kinds that do not copy (the group, measured-parameter marks, the
    // terminator and leader pieces of dimensions).
    [[nodiscard]] virtual std::unique_ptr<CKRsVt> Clone() const { return nullptr; }
    // Draws the entity into the context; 1, also when nothing is drawn.
    virtual int Draw(CKDrawContext& ctx);
    // The colour (0x00BBGGRR) the entity is drawn in: selection, vector
    // mode, pen, fading, printing passes and the print colour mode.
    uint32_t GetDrawColor(const CKDrawContext& ctx) const;

    void SetStatus(uint32_t word) { status = word; }
    void OrStatus(uint32_t bits) { status |= bits; }
    void AndStatus(uint32_t mask) { status &= mask; }
    uint32_t GetStatus() const { return status; }
    int IsSelected() const { return (status & kStatusSelected) ? 1 : 0; }

    virtual int GetLineAttr(int32_t& lineType, int32_t& widthClass) const;
    // which: 1 line type only, 2 width class only, otherwise both.
    virtual int SetLineAttr(int32_t lineType, int32_t widthClass, int which);
    virtual int IsInSweep(tagDVT2D p, double tolerance) const;

    // Picking and snapping. DistanceTo measures the squared distance from p
    // and the part hit (segment, loop, text edge); it returns 1 when the
    // entity was measured, 0 when p is too far for the kind to care. The
    // kinds test their box widened by the caller's pick tolerance (mm)
    // first: every entity is asked on every mouse move.
    virtual int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const;
    // DistanceTo within the pick tolerance.
    int HitTest(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const;
    // The point of the entity nearest to p (snapping to an element) and
    // the nearest defining point (snapping to ends); the entity output
    // names the one that answered (a group names its member).
    virtual int NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                             double& dist2) const;
    virtual int NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                                double& dist2) const;
    // Whether the entity crosses the segment p–q (selection by a line).
    virtual int CrossesSegment(tagDVT2D p, tagDVT2D q) const;
    // Key points for snapping; with a null array only the count.
    virtual int GetKeyPoints(tagDVT2D* points) const;
    virtual const tagDVT2D* GetVertices(int32_t& count) const;
    [[nodiscard]] virtual int ProjectPoint(tagDVT2D p, tagDVT2D& foot) const;
    virtual int IsConstructionLine() const { return 0; }
    virtual int TestAuxFlag() const { return auxFlags & 1; }
    // Exact extent, cached by the kinds that keep one; box may be null.
    // The group is the one the entity belongs to (dimensions rebuild their
    // parts with it); it may be null.
    virtual void GetExtent(DBox* box, CKRsVtGrp* group);
    int GetDrawExtent(DBox& box, CKRsVtGrp* group)
    {
        GetExtent(&box, group);
        return 1;
    }
    virtual const tagDVT2D* GetControlPoints(int32_t& count) const;
    virtual double ParamRange() const { return 0.0; }
    // Where a point lies along the curve: the projection ratio of lines,
    // the polar angle of arcs and circles, the eccentric angle of
    // ellipses; 0 for kinds without a parameter.
    virtual double ParamOfPoint(tagDVT2D /*q*/) const { return 0.0; }
    // Parameter distance from `from` to the point's parameter, forward
    // (sense 0, the kind's own direction) or backward (sense 1); closed
    // kinds wrap into one period.
    virtual double ParamDistance(int /*sense*/, double /*from*/, const tagDVT2D* /*q*/) const
    {
        return 0.0;
    }
    // Whether the way from p to q runs against the curve (reverse) and,
    // for open curves, whether q lies strictly inside it (the result;
    // closed curves always give 1).
    int TrimSideTest(tagDVT2D p, tagDVT2D q, int& reverse) const;
    // Orders the points along the curve and appends to the path's pieces
    // (not its loops or box) the pieces between them, each naming the
    // group and index given; returns how many. 0 for kinds that cannot.
    virtual int SortPointsAlong(CMxTrackPath& /*path*/, CKRsVtGrp* /*group*/, int32_t /*index*/,
                                int /*n*/, const tagDVT2D* /*points*/) const
    {
        return 0;
    }
    // Describes in `out` the piece from `from` to the projection of `pick`
    // (`toward` gives the way round a closed curve; `invert` flips it);
    // 0 when the pick does not project or nothing lies between the cuts.
    [[nodiscard]] int TrimAt(tagDVT2D from, tagDVT2D toward, tagDVT2D pick, CMxPtrk& out,
                             int invert) const;
    // TrimAt's rule for every kind but splines, with the pick already
    // projected to p; splines fall back on it when they have no crossing
    // to cut at.
    [[nodiscard]] int TrimPlainCurve(tagDVT2D from, tagDVT2D toward, tagDVT2D p, CMxPtrk& out,
                                     int invert) const;
    // Points where the entity meets the segment s0–s1; unbounded, the
    // segment's line against the full carrier. Returns their number.
    virtual int IntersectSegment(tagDVT2D /*s0*/, tagDVT2D /*s1*/, tagDVT2D* /*out*/,
                                 int /*bounded*/) const
    {
        return 0;
    }
    // Start and end point; none for kinds that are not open curves.
    virtual std::optional<EndPoints> GetEndPoints() const;
    virtual int IsDimension() const { return 0; }
    // A dimension's width class (it has no line attributes); −1 otherwise.
    virtual int32_t GetDimWidthClass() const { return -1; }

    // Fills a new entity from one result of the raster-to-vector
    // conversion (vectorizer_fill.cpp): data in 1/1024 pixel as the result
    // protocol lays it out for the kind. The entity goes on the active
    // document's active layer in that layer's colour; 0 without an active
    // document, and for kinds the conversion does not make.
    virtual int SetFromVectorizer(CKRsVtGrp* /*group*/, const void* /*data*/,
                                  const VectorizerScale& /*scale*/)
    {
        return 0;
    }
    // A line from two points and a width in the units of `scale`, taken
    // as they are; 0 for the other kinds.
    virtual int SetFromVectorizerReal(CKRsVtGrp* /*group*/, tagDVT2D /*start*/, tagDVT2D /*end*/,
                                      double /*width*/, const VectorizerScale& /*scale*/)
    {
        return 0;
    }
    // A text from a recognised string: the font record gives the direction
    // (its escapement) and the measuring height, `position` is in the pixel
    // units of `pixelsPerMm`. 0 for the other kinds and without an active
    // document.
    virtual int InitText(CKRsVtGrp* /*group*/, const LogFont& /*font*/,
                         std::u16string_view /*string*/, const double* /*position*/,
                         const VectorizerScale& /*pixelsPerMm*/)
    {
        return 0;
    }

    // Grips: grip 0 (flag 2, index 0) drags the whole entity, grips 1 … k
    // (flag 1, index n) reshape it. GetGrips empties the array, appends the
    // grips and returns their count. MoveGrip returns 1 when the entity
    // changed as asked, 0 when the move was refused or n is out of range.
    virtual int GetGrips(CKVt2DMNAr& grips) const;
    virtual int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n);
    // Vertex lists offered as grips; the plain kinds have none.
    virtual const tagDVT2D* GetGripVertices(int32_t& count) const
    {
        count = 0;
        return nullptr;
    }
    virtual int SetGripVertex(int32_t /*i*/, tagDVT2D /*p*/) { return 0; }
    // which 0 the start point, 1 the end point; kinds with end points of
    // their own (the arcs) override it.
    virtual int SetEndPoint(int /*which*/, tagDVT2D /*p*/) { return 0; }
    // Plain records a dimension writes in place of itself for old stamps;
    // the group is the one being written, whose context the records need.
    virtual int CountExtraRecords(uint32_t /*stamp*/, CKRsVtGrp& /*group*/) { return 0; }
    int IsDrawable() const { return 1; }
    int CheckType() const { return 1; }
    // Whether a part of the entity (a dimension's text) is to be drawn.
    int IsPartDrawable(const CKDrawContext& /*ctx*/, int32_t /*part*/) const
    {
        return IsDrawable();
    }
    // Rubber-band and selection feedback: the entity's outline drawn by its
    // own Draw with the caller's pen and mix mode, which it keeps, only in
    // draw pass 3; returns what Draw returned, 1 when nothing was drawn.
    // Pen and mix mode are restored; the stock fixed font is left selected.
    int DrawWithPen(CKDrawContext& ctx, Rop2 rop2, const Pen& pen, CKRsVtGrp* group);

    // The record header (type, layer, pen, draw-order position as the
    // stamp asks) followed by Write. 0 for a current stamp without a
    // position, or when the stream refused a byte.
    [[nodiscard]] int WriteCommonPart(ByteStream& file, uint32_t stamp, int32_t position) const;

protected:
    // Applies the map to every point that defines the kind; kinds without
    // points (the group, marks) have none.
    virtual void MapDefiningPoints(const PointMap& map);
    // MapDefiningPoints with f(points, count) for each run.
    template <class F>
    void MapDefiningPointRuns(F f)
    {
        class Runs final : public PointMap {
        public:
            explicit Runs(F g) : f_(g) {}
            void operator()(tagDVT2D* points, int count) const override { f_(points, count); }

        private:
            F f_;
        };
        MapDefiningPoints(Runs(f));
    }
    // The record header alone; 0 as WriteCommonPart says.
    [[nodiscard]] int WriteRecordHeader(ByteStream& file, uint32_t stamp, int32_t position) const;
    // Copies the common part, the id included.
    void CopyCommonTo(CKRsVt& other) const;
};

// Mirror modes: 0 x about the page's middle, 1 y about the page's middle,
// 2 x about m.x, 3 y about m.y; other modes, and 0 and 1 without a page,
// leave the points.
inline bool MirrorsX(int mode)
{
    return mode == 0 || mode == 2;
}
inline bool MirrorsY(int mode)
{
    return mode == 1 || mode == 3;
}
