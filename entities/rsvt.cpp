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
#include "entities/rsvt.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "entities/draw/draw_context.h"
#include "entities/draw/draw_text.h"
#include "entities/draw/line_types.h"
#include "entities/entity_arena.h"
#include "entities/grips.h"
#include "entities/hit_test.h"
#include "entities/record_io.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/boxes.h"
#include "geometry/corners.h"
#include "geometry/ellipse_feet.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/pick_tolerance.h"
#include "geometry/point_search.h"
#include "geometry/segment_intersections.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

void* CKRsVt::operator new(std::size_t bytes)
{
    if (void* p = EntityArena::Allocate(bytes))
        return p;
    return ::operator new(bytes);
}

void* CKRsVt::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    if (void* p = EntityArena::Allocate(bytes))
        return p;
    return ::operator new(bytes, std::nothrow);
}

void CKRsVt::operator delete(void* p, std::size_t bytes) noexcept
{
    if (!EntityArena::Free(p, bytes))
        ::operator delete(p);
}

void CKRsVt::operator delete(void* p, const std::nothrow_t&) noexcept
{
    if (!EntityArena::Free(p, 0))
        ::operator delete(p);
}

int CKRsVt::Write(ByteStream& file, uint32_t) const
{
    return writeU32(file, status) ? 1 : 0;
}

int CKRsVt::Read(ByteStream& file, uint32_t)
{
    return readU32(file, status) ? 1 : 0;
}

void CKRsVt::MapDefiningPoints(const PointMap&) {}

void CKRsVt::Move(double dx, double dy)
{
    MapDefiningPointRuns([&](tagDVT2D* p, int n) { MovePoints(n, p, dx, dy); });
}

void CKRsVt::Scale(tagDVT2D b, double f)
{
    MapDefiningPointRuns([&](tagDVT2D* p, int n) { ScalePoints(n, p, b, f); });
}

void CKRsVt::Rotate(tagDVT2D b, double c, double s)
{
    // RotatePoints turns the other way for the same sine: it is given −s.
    MapDefiningPointRuns([&](tagDVT2D* p, int n) { RotatePoints(n, p, b, c, -s); });
}

void CKRsVt::Mirror(int mode, const int32_t* page, tagDVT2D m)
{
    if ((mode == 0 || mode == 1) && !page)
        return;
    MapDefiningPointRuns([&](tagDVT2D* p, int n) { FlipPoints(n, p, mode, page, m); });
}

void CKRsVt::MirrorY(double y)
{
    Mirror(3, nullptr, {0, y});
}

void CKRsVt::MirrorAboutLine(tagDVT2D b, double c, double s)
{
    // Turn the line onto the horizontal, mirror in y, turn back.
    Rotate(b, -s, c);
    MirrorY(b.y);
    Rotate(b, s, c);
}

int CKRsVt::GetLineAttr(int32_t&, int32_t&) const
{
    return 0;
}
int CKRsVt::SetLineAttr(int32_t, int32_t, int)
{
    return 0;
}
int CKRsVt::IsInSweep(tagDVT2D, double) const
{
    return 0;
}
int CKRsVt::GetKeyPoints(tagDVT2D*) const
{
    return 0;
}
const tagDVT2D* CKRsVt::GetVertices(int32_t&) const
{
    return nullptr;
}
int CKRsVt::ProjectPoint(tagDVT2D, tagDVT2D&) const
{
    return 0;
}
void CKRsVt::GetExtent(DBox*, CKRsVtGrp*) {}
const tagDVT2D* CKRsVt::GetControlPoints(int32_t&) const
{
    return nullptr;
}

std::optional<EndPoints> CKRsVt::GetEndPoints() const
{
    int32_t count = 0;
    const tagDVT2D* points = GetControlPoints(count);
    if (!points || count != 2)
        return std::nullopt;
    return EndPoints{points[0], points[1]};
}

int CKRsVt::WriteCommonPart(ByteStream& file, uint32_t v, int32_t position) const
{
    return WriteRecordHeader(file, v, position) ? Write(file, v) : 0;
}

int CKRsVt::WriteRecordHeader(ByteStream& file, uint32_t v, int32_t position) const
{
    if (v >= stamp::kDrawOrder && position == -1)
        return 0;
    RecordWriter w(file);
    w.I32(GetType());
    if (v >= stamp::kLayerAndPen) {
        // Older forms knew 64 layers and 31 pens.
        w.I32(v < stamp::kFullLayers && layer > 63 ? 63 : layer);
        w.I32(v < stamp::kAllPens && pen > 30 ? 0 : pen);
    }
    if (v >= stamp::kDrawOrder)
        w.I32(position);
    return w.Ok() ? 1 : 0;
}

void CKRsVt::CopyCommonTo(CKRsVt& other) const
{
    other.status = status;
    other.drawn = drawn;
    other.id = id;
    other.linkId = linkId;
    other.layer = layer;
    other.pen = pen;
    other.externalPen = externalPen;
    other.drawFlags = drawFlags;
    other.fontMade = fontMade;
    other.auxFlags = auxFlags;
}

int CKRsVt::TrimSideTest(tagDVT2D p, tagDVT2D q, int& reverse) const
{
    const std::optional<EndPoints> ends = GetEndPoints();
    if (!ends) {
        const double t = ParamOfPoint(p);
        reverse = ParamDistance(0, t, &q) > 0.5 * ParamRange();
        return 1;
    }
    const double t0 = ParamOfPoint(ends->start);
    const double dEnd = ParamDistance(0, t0, &ends->end);
    const double dP = ParamDistance(0, t0, &p);
    const double dQ = ParamDistance(0, t0, &q);
    reverse = dP > dQ;
    return 0 < dQ && dQ < dEnd;
}

int CKRsVt::Draw(CKDrawContext&)
{
    return 1;
}

int CKRsVt::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, BoxCentre(*this));
    int32_t count = 0;
    const tagDVT2D* v = GetGripVertices(count);
    for (int32_t i = 0; i < count; ++i)
        Add(grips, v[i], 1, i + 1);
    return static_cast<int>(grips.size());
}

int CKRsVt::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        tagDVT2D c = BoxCentre(*this);
        Move(p.x - c.x, p.y - c.y);
        return 1;
    }
    int32_t count = 0;
    (void)GetGripVertices(count);
    if (n < 0 || n > count)
        return 0;
    return SetGripVertex(n - 1, p);
}

// Every kind without a rule of its own answers nothing.
int CKRsVt::DistanceTo(tagDVT2D, double, int32_t&, double&) const
{
    return 0;
}

int CKRsVt::NearestPoint(tagDVT2D, const CKRsVt*&, tagDVT2D&, double&) const
{
    return 0;
}

int CKRsVt::NearestEndPoint(tagDVT2D, const CKRsVt*&, tagDVT2D&, double&) const
{
    return 0;
}

int CKRsVt::CrossesSegment(tagDVT2D, tagDVT2D) const
{
    return 0;
}

int CKRsVt::HitTest(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    return DistanceTo(p, tolerance, part, dist2) && dist2 <= tolerance * tolerance ? 1 : 0;
}
