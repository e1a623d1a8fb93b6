/*
 * Works out the boxes, moves, crossings, pick distances and drawing of the dimension pieces, and
 * keeps those pieces in an owning list. Lines, arcs and circles pass a box request from
 * GetBoundingBox through GetExtent to their record's GetBox. The arc's scan, pick and midpoint
 * code shares GetArcAngles, which turns either direction into one counter-clockwise sweep. In the
 * list, Store takes ownership of a raw pointer, SetSize frees what it cuts off, and Draw visits
 * the pieces in index order, testing each box against the view first.
 */
#include "entities/sub_elements.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "entities/draw_context.h"
#include "entities/line_types.h"
#include "geometry/boxes.h"
#include "geometry/lines.h"
#include "geometry/pick_tolerance.h"
#include "geometry/point_search.h"
#include "geometry/vectors.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Brings atan2's (−π, π] to a range starting at 0, so −90° becomes 270°. A point on the centre
// gives 0.
double AngleOf(tagDVT2D c, tagDVT2D p)
{
    const double a = std::atan2(p.y - c.y, p.x - c.x);
    return a < 0 ? a + kTwoPi : a;
}

// Each axis is compared on its own, so two points may lie a little over 1e-6 apart on the diagonal
// and still match.
bool Near6(tagDVT2D a, tagDVT2D b) { return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6; }
bool Near5(tagDVT2D a, tagDVT2D b) { return std::fabs(a.x - b.x) < 1e-5 && std::fabs(a.y - b.y) < 1e-5; }

// Quadrant of an offset: 0 x > 0, y ≥ 0; 1 x ≤ 0, y > 0; 2 x < 0, y ≤ 0;
// 3 x ≥ 0, y < 0; −1 at the centre.
int Quadrant(tagDVT2D d)
{
    if (d.x > 0 && d.y >= 0) return 0;
    if (d.x <= 0 && d.y > 0) return 1;
    if (d.x < 0 && d.y <= 0) return 2;
    if (d.x >= 0 && d.y < 0) return 3;
    return -1;
}

// The pieces' own rotation mappings (see the header).
tagDVT2D RotateLineWise(tagDVT2D p, tagDVT2D b, double c, double s)
{
    const double dx = p.x - b.x, dy = p.y - b.y;
    return {b.x + dx * c - dy * s, b.y + dx * s + dy * c};
}
// Same as RotateLineWise with c and s exchanged: c = 1, s = 0 gives a quarter turn here and no
// turn there. Lines and terminators use RotateLineWise; arcs, circles and leaders use this one, so
// the mappings can't be merged without turning pieces against each other.
tagDVT2D RotateArcWise(tagDVT2D p, tagDVT2D b, double c, double s)
{
    const double dx = p.x - b.x, dy = p.y - b.y;
    return {b.x + dx * s - dy * c, b.y + dx * c + dy * s};
}

// The 1e-6 slack keeps a box that just touches the view's edge, including a flat box of zero width
// or height.
bool OutsideView(const DBox& box, const DBox& view)
{
    return box.minX - 1e-6 > view.maxX || view.minX > box.maxX + 1e-6 || box.minY - 1e-6 > view.maxY ||
           view.minY > box.maxY + 1e-6;
}

void SetCrossings(CKVt2DMNAr& list, std::initializer_list<tagDVT2DMN> records)
{
    list.assign(records.begin(), records.end());
}

}  // namespace

// ---------------------------------------------------------------- records

int _CMxLine::GetBox(DBox& box) const
{
    box = {std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x), std::max(start.y, end.y)};
    return 1;
}

int _CMxCirc::GetBox(DBox& box) const
{
    box = {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
    return 1;
}

// Starts from the box of the two ends and pushes a side out to the full radius wherever the walk
// passes that axis point. Ends that coincide stand for a whole circle, and a radius below 1e-200
// for a single point.
int _CMxArc::GetBox(DBox& box) const
{
    if (radius < 1e-200) {
        box = {centre.x, centre.y, centre.x, centre.y};
        return 1;
    }
    if (Near6(start, end)) {
        box = {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
        return 1;
    }
    box = {std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x), std::max(start.y, end.y)};
    // F begins the counter-clockwise walk, G ends it.
    const tagDVT2D f = direction ? start : end, g = direction ? end : start;
    // An end lying on the centre has no quadrant, so the box of the two ends is then the result.
    const int o = Quadrant(f - centre);
    int r = Quadrant(g - centre);
    if (o < 0 || r < 0)
        return 1;
    // Unwraps the last quadrant so that it never lies before the first. Within one quadrant the
    // counter-clockwise walk rises on the right side (0 and 3) and falls on the left; if g isn't
    // further along than f, the arc goes nearly all the way round and needs the extra 4.
    if (r < o) {
        r += 4;
    } else if (r == o) {
        const bool after = (o == 0 || o == 3) ? g.y > f.y : g.y < f.y;
        if (!after)
            r += 4;
    }
    // Steps past 1, 2, 3 and 4 cross the top, left, bottom and right points; 5 and 6 are top and
    // left again. From quadrant 3 to 1, o = 3 and r = 5, so just the top (r > 4) and the right (r
    // > 3) are pushed out.
    if ((o < 1 && r > 0) || r > 4) box.maxY = centre.y + radius;
    if ((o < 2 && r > 1) || r > 5) box.minX = centre.x - radius;
    if ((o < 3 && r > 2) || r > 6) box.minY = centre.y - radius;
    if (r > 3) box.maxX = centre.x + radius;
    return 1;
}

// Exchanging the angles for direction 0 makes both directions run counter-clockwise from s to e.
// Ends at 350° and 10° give 350° to 370° for direction 1 and 10° to 350° for direction 0. As e can
// pass 2π, callers must also try an angle one turn higher.
int GetArcAngles(const tagMxARC& arc, double& s, double& e)
{
    s = AngleOf(arc.centre, arc.start);
    e = AngleOf(arc.centre, arc.end);
    if (arc.direction == 0)
        std::swap(s, e);
    if (e < s)
        e += kTwoPi;
    if (e - s < 1e-6) {
        e = s + kTwoPi;
        return 1;
    }
    return 0;
}

// Accepts the sector from the centre out to radius + tolerance, not a band along the curve; a full
// arc accepts the whole disc. The tolerance widens the radius, while the sweep gets just 1e-6 rad
// at each side.
int IsPointNearArc(const tagMxARC& arc, tagDVT2D p, double tolerance)
{
    const double dx = p.x - arc.centre.x, dy = p.y - arc.centre.y;
    if (dx * dx + dy * dy > (tolerance + arc.radius) * (tolerance + arc.radius))
        return 0;
    double s, e;
    if (GetArcAngles(arc, s, e))
        return 1;
    const double a = AngleOf(arc.centre, p);
    // The second test handles a sweep that passes 0: with 350° to 370°, a point at 5° fails as 5
    // but passes as 365.
    return (s - 1e-6 <= a && a <= e + 1e-6) || (s - 1e-6 <= a + kTwoPi && a + kTwoPi <= e + 1e-6);
}

// Takes the crossings of the full circle and keeps those inside the sweep. The last field of a
// record is −1 where the arc, followed from start to end, rises through the line and 1 where it
// falls, as for lines.
int _CMxArc::ScanCrossings(double v, CKVt2DMNAr& list) const
{
    double d = v - centre.y;
    if (std::fabs(d) > radius) {
        // A line that misses the circle by less than 1e-6 is moved onto the top or bottom point,
        // so v in the records can differ slightly from the v passed in.
        if (std::fabs(std::fabs(d) - radius) >= 1e-6)
            return 0;
        d = d > 0 ? radius : -radius;
        v = centre.y + d;
    }
    const double h = std::sqrt(std::max(radius * radius - d * d, 0.0));
    tagDVT2DMN rec[2] = {{centre.x - h, v, 0, direction ? 1 : -1}, {centre.x + h, v, 0, direction ? -1 : 1}};
    double s, e;
    int count;
    if (GetArcAngles(*this, s, e)) {
        count = 2;
    } else {
        // atan2 can return negative angles, so each is raised by whole turns until it is no longer
        // before s; then one comparison with e decides.
        double a0 = std::atan2(d, -h), a1 = std::atan2(d, h);
        for (int i = 0; i < 4 && a0 < s - 1e-10; ++i)
            a0 += kTwoPi;
        for (int i = 0; i < 4 && a1 < s - 1e-10; ++i)
            a1 += kTwoPi;
        // Rounding can put a crossing at an arc's end just outside the sweep. Being within 1e-5 of
        // an end on both axes still admits it.
        auto atEnd = [&](const tagDVT2DMN& r) { return Near5({r.x, r.y}, start) || Near5({r.x, r.y}, end); };
        const bool take0 = a0 <= e + 1e-10 || atEnd(rec[0]);
        if (a1 <= e + 1e-10) {
            if (take0) {
                count = 2;
            } else {
                rec[0] = rec[1];
                count = 1;
            }
        } else if (atEnd(rec[1])) {
            // The kept records must fill rec from index 0, because the first count entries are
            // copied out. A right crossing admitted just for being near an end is reported when
            // the left one is not taken.
            if (!take0)
                rec[0] = rec[1];
            count = 1;
        } else {
            count = take0 ? 1 : 0;
        }
    }
    // Near the top or bottom the two crossings run together; closer than 1e-6 they count as one,
    // and the left record stays.
    if (count == 2 && std::hypot(rec[0].x - rec[1].x, rec[0].y - rec[1].y) < 1e-6)
        count = 1;
    if (count > 0)
        list.assign(rec, rec + count);
    return count;
}

// ---------------------------------------------------------------- pieces

int CMxSubEnt::ScanLineCrossings(double, CKVt2DMNAr&) const { return 0; }
int CMxSubEnt::IsPointInside(tagDVT2D, double) const { return 0; }

void CMxSubEnt::CopySubTo(CMxSubEnt& other) const
{
    CopyCommonTo(other);
    other.flag = flag;
    other.value = value;
    other.partCode = partCode;
}

// Line.

int CMxSubLine::GetBox(DBox& box) const
{
    const_cast<CMxSubLine*>(this)->GetExtent(&box);
    return 1;
}
void CMxSubLine::GetExtent(DBox* box, CKRsVtGrp*)
{
    // The qualified call matters: a plain GetBox would dispatch to CMxSubLine::GetBox, which calls
    // GetExtent again without end. The arc and circle versions depend on this too.
    if (box)
        _CMxLine::GetBox(*box);
}
int CMxSubLine::GetBoundingBox(DBox& box) const { return GetBox(box); }
void CMxSubLine::Move(double dx, double dy)
{
    start = start + tagDVT2D{dx, dy};
    end = end + tagDVT2D{dx, dy};
}
void CMxSubLine::Scale(tagDVT2D b, double f)
{
    start = ScaleAbout(start, b, f);
    end = ScaleAbout(end, b, f);
}
void CMxSubLine::Rotate(tagDVT2D b, double c, double s)
{
    start = RotateLineWise(start, b, c, s);
    end = RotateLineWise(end, b, c, s);
}
// Reflects in the horizontal line through b: with b.y = 10, y = 13 becomes 7. The angle arguments
// play no part.
void CMxSubLine::MirrorAboutLine(tagDVT2D b, double, double)
{
    start.y = 2 * b.y - start.y;
    end.y = 2 * b.y - end.y;
}
// CopySubTo brings the shared fields, and the cast limits the second assignment to the plain line
// record. The caller owns the new object.
CKRsVt* CMxSubLine::Clone() const
{
    auto* c = new CMxSubLine;
    CopySubTo(*c);
    static_cast<tagMxLINE&>(*c) = *this;
    return c;
}
// A horizontal line reports nothing, which also keeps the division below from a zero height. Both
// ends count as hits, so two lines joined at level v each report the joint. From (0, 0) to (10,
// 5), v = 2 gives x = 4 with −1 for rising.
int CMxSubLine::ScanLineCrossings(double v, CKVt2DMNAr& list) const
{
    const double y1 = start.y, y2 = end.y;
    if (y1 == y2)
        return 0;
    int dir;
    if (y1 < y2) {
        if (v < y1 || v > y2)
            return 0;
        dir = -1;
    } else {
        if (v < y2 || v > y1)
            return 0;
        dir = 1;
    }
    const double x = start.x + (end.x - start.x) / (y2 - y1) * (v - y1);
    SetCrossings(list, {{x, v, 0, dir}});
    return 1;
}
// Refusing a point already held by either end keeps the line from shrinking to zero length.
int CMxSubLine::SetEndPoint(int i, tagDVT2D p)
{
    if (Near6(p, start) || Near6(p, end))
        return 0;
    (i == 0 ? start : end) = p;
    return 1;
}
int CMxSubLine::GetMidPoint(tagDVT2D* out) const
{
    if (out)
        *out = 0.5 * (start + end);
    return 1;
}

// Arc.

int CMxSubArc::GetBox(DBox& box) const
{
    const_cast<CMxSubArc*>(this)->GetExtent(&box);
    return 1;
}
void CMxSubArc::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (box)
        _CMxArc::GetBox(*box);
}
int CMxSubArc::GetBoundingBox(DBox& box) const { return GetBox(box); }
void CMxSubArc::Move(double dx, double dy)
{
    const tagDVT2D d{dx, dy};
    centre = centre + d;
    start = start + d;
    end = end + d;
}
// Ends and radius take the same factor so that the ends stay on the circle; f is expected to be
// positive, as it multiplies the radius directly.
void CMxSubArc::Scale(tagDVT2D b, double f)
{
    centre = ScaleAbout(centre, b, f);
    start = ScaleAbout(start, b, f);
    end = ScaleAbout(end, b, f);
    radius *= f;
}
void CMxSubArc::Rotate(tagDVT2D b, double c, double s)
{
    centre = RotateArcWise(centre, b, c, s);
    start = RotateArcWise(start, b, c, s);
    end = RotateArcWise(end, b, c, s);
}
void CMxSubArc::MirrorAboutLine(tagDVT2D b, double, double)
{
    centre.y = 2 * b.y - centre.y;
    start.y = 2 * b.y - start.y;
    end.y = 2 * b.y - end.y;
    // A reflection reverses the sense of travel, so without this flip the arc would become the
    // other part of its circle.
    direction = direction ? 0 : 1;
}
CKRsVt* CMxSubArc::Clone() const
{
    auto* c = new CMxSubArc;
    CopySubTo(*c);
    static_cast<tagMxARC&>(*c) = *this;
    return c;
}
// Centre and radius stay as they are, so p has to lie on the circle for the record to stay
// consistent.
int CMxSubArc::SetEndPoint(int i, tagDVT2D p)
{
    if (Near6(p, start) || Near6(p, end))
        return 0;
    (i == 0 ? start : end) = p;
    return 1;
}
// The buffer needs room for four points unless the arc is known not to be full; a null pointer
// gives the count first. The plain mean works because e is unwrapped: 350° and 370° give 360°, the
// rightmost point.
int CMxSubArc::GetMidPoint(tagDVT2D* out) const
{
    if (radius < 1e-200) {
        if (out)
            *out = centre;
        return 1;
    }
    double s, e;
    if (GetArcAngles(*this, s, e)) {
        if (out) {
            out[0] = {centre.x + radius, centre.y};
            out[1] = {centre.x, centre.y + radius};
            out[2] = {centre.x - radius, centre.y};
            out[3] = {centre.x, centre.y - radius};
        }
        return 4;
    }
    if (out) {
        const double m = (s + e) / 2;
        *out = {centre.x + radius * std::cos(m), centre.y + radius * std::sin(m)};
    }
    return 1;
}

// Circle.

int CMxSubCirc::GetBox(DBox& box) const
{
    const_cast<CMxSubCirc*>(this)->GetExtent(&box);
    return 1;
}
void CMxSubCirc::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (box)
        _CMxCirc::GetBox(*box);
}
int CMxSubCirc::GetBoundingBox(DBox& box) const { return GetBox(box); }
void CMxSubCirc::Move(double dx, double dy) { centre = centre + tagDVT2D{dx, dy}; }
void CMxSubCirc::Scale(tagDVT2D b, double f)
{
    centre = ScaleAbout(centre, b, f);
    radius *= f;
}
void CMxSubCirc::Rotate(tagDVT2D b, double c, double s) { centre = RotateArcWise(centre, b, c, s); }
CKRsVt* CMxSubCirc::Clone() const
{
    auto* c = new CMxSubCirc;
    CopySubTo(*c);
    static_cast<tagMxCIRC&>(*c) = *this;
    return c;
}
int CMxSubCirc::ScanLineCrossings(double v, CKVt2DMNAr& list) const
{
    const double d = v - centre.y, r = radius;
    if (d > r + 1e-10 || d < -r - 1e-10)
        return 0;
    if (d == r) {
        SetCrossings(list, {{centre.x, v, 0, -2}});
        return 1;
    }
    if (d == -r) {
        SetCrossings(list, {{centre.x, v, 0, 2}});
        return 1;
    }
    double q = r * r - d * d, y = v;
    // Reached when the line is outside the circle by no more than 1e-10. Both records then fall on
    // the top or bottom point, and the count is still 2.
    if (q < 0) {
        q = 0;
        y = d < 0 ? centre.y - r : centre.y + r;
    }
    const double h = std::sqrt(q);
    SetCrossings(list, {{centre.x - h, y, 0, 1}, {centre.x + h, y, 0, -1}});
    return 2;
}
int CMxSubCirc::IsPointInside(tagDVT2D p, double tolerance) const
{
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return dx * dx + dy * dy <= (radius + tolerance) * (radius + tolerance);
}

// Terminator.

int CKMxSubTerm::GetBoundingBox(DBox& box) const
{
    const_cast<CKMxSubTerm*>(this)->GetExtent(&box);
    return 1;
}
void CKMxSubTerm::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (!box)
        return;
    if (kind == 1)
        CalcPointsBox(3, points, *box);
    else if (kind == 2)
        CalcPointsBox(2, points, *box);
    else
        *box = {points[0].x - radius, points[0].y - radius, points[0].x + radius, points[0].y + radius};
}
void CKMxSubTerm::Rotate(tagDVT2D b, double c, double s)
{
    // Turns just the points the kind uses; a circle or dot has its centre alone, and its radius
    // needs no change.
    const int n = kind == 1 ? 3 : kind == 2 ? 2 : 1;
    for (int i = 0; i < n; ++i)
        points[i] = RotateLineWise(points[i], b, c, s);
}

// The caller owns the result. The length check comes before the division that makes u, the unit
// vector pointing at the tip.
CKMxSubTerm* CreateSubTerm(int32_t kind, tagDVT2D tip, tagDVT2D toward, double size)
{
    const double d = std::hypot(tip.x - toward.x, tip.y - toward.y);
    if (d < 1e-6)
        return nullptr;
    const tagDVT2D u = (1.0 / d) * (tip - toward);
    auto* t = new CKMxSubTerm;
    t->kind = kind;
    if (kind == 1) {
        // The wings run back from the tip at 10° to either side. With tip (10, 0), toward (0, 0)
        // and size 3 they end near (7.05, −0.52) and (7.05, 0.52).
        const double c = Cos10Deg, s = Sin10Deg;
        t->points[0] = tip;
        t->points[1] = tip - size * tagDVT2D{u.x * c - u.y * s, u.x * s + u.y * c};
        t->points[2] = tip - size * tagDVT2D{u.x * c + u.y * s, -u.x * s + u.y * c};
    } else if (kind == 2) {
        // The tick ignores the sense of the direction.
        const tagDVT2D w = u.x < 0 ? tagDVT2D{-u.x, -u.y} : u;
        const double k = Sin45Deg;
        const tagDVT2D v{w.x * k + w.y * k, -w.x * k + w.y * k};  // w turned by −45°
        // The tip is the middle of the stroke, whose full length is twice size. For a horizontal
        // direction and size 2 the ends lie about 1.41 right and below, and 1.41 left and above.
        t->points[0] = tip + size * v;
        t->points[1] = tip - size * v;
    } else {
        t->points[0] = tip;
        // Size 3 gives a radius of 0.5. Kinds other than 1 to 4 also land here, but Draw and
        // DistanceTo ignore them.
        t->radius = size / 6;
    }
    return t;
}

// Leader.

int CKMxSubPoly::GetBoundingBox(DBox& box) const
{
    const_cast<CKMxSubPoly*>(this)->GetExtent(&box);
    return 1;
}
void CKMxSubPoly::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (!box)
        return;
    if (points.empty())
        *box = DBox::Empty();
    else
        CalcPointsBox(static_cast<int>(points.size()), points.data(), *box);
}
void CKMxSubPoly::Move(double dx, double dy)
{
    for (auto& p : points)
        p = p + tagDVT2D{dx, dy};
}
void CKMxSubPoly::Scale(tagDVT2D b, double f)
{
    for (auto& p : points)
        p = ScaleAbout(p, b, f);
}
void CKMxSubPoly::Rotate(tagDVT2D b, double c, double s)
{
    for (auto& p : points)
        p = RotateArcWise(p, b, c, s);
}
// Drops p onto the line of each edge, clamps the foot to the edge and keeps the closest; on a tie
// the earlier edge wins. For p = (12, 3) and the edge (0, 0) to (10, 0), t = 1.2, so the end (10,
// 0) is taken.
int CKMxSubPoly::NearestOutlinePoint(tagDVT2D p, tagDVT2D& out) const
{
    if (points.size() < 2)
        return 0;
    double best = 0;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const tagDVT2D a = points[k], b = points[k + 1];
        tagDVT2D foot;
        ProjectPointOnLine(p, a, b, foot);
        const double l2 = Dot(b - a, b - a);
        tagDVT2D q;
        double t = 0;
        // The zero-length test must come first, since it guards the division by l2.
        if (l2 == 0 || (t = Dot(foot - a, b - a) / l2) <= 0)
            q = a;
        else if (t >= 1)
            q = b;
        else
            q = foot;
        const double d = std::hypot(p.x - q.x, p.y - q.y);
        if (k == 0 || d < best) {
            best = d;
            out = q;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- segment crossings

int CMxSubEnt::CountSegmentCrossings(const MxSegment&, int) const { return 0; }

int CMxSubLine::CountSegmentCrossings(const MxSegment& segment, int) const
{
    tagDVT2D x;
    return IntersectLinesRec(x, segment, {start.x, start.y, end.x, end.y}, 1) ? 1 : 0;
}

int CMxSubCirc::CountSegmentCrossings(const MxSegment& segment, int) const
{
    tagDVT2D x[2];
    return IntersectSegmentCurve(x, segment, centre, radius, 1);
}

// Finds the crossings with the full circle, then counts those within the sweep. Unlike
// ScanCrossings, the sweep test has no slack at the ends.
int CMxSubArc::CountSegmentCrossings(const MxSegment& segment, int) const
{
    tagDVT2D x[2];
    const int n = IntersectSegmentCurve(x, segment, centre, radius, 1);
    if (n == 0)
        return 0;
    double s = AngleOf(centre, start), e = AngleOf(centre, end);
    if (direction == 0)
        std::swap(s, e);
    if (e < s)
        e += kTwoPi;
    if (e - s < 1e-6)
        return n;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const double a = AngleOf(centre, x[i]);
        count += (s <= a && a <= e) || (s <= a + kTwoPi && a + kTwoPi <= e);
    }
    return count;
}

// An open arrow answers 1 even when both wings are crossed; circles and dots always answer 0.
int CKMxSubTerm::CountSegmentCrossings(const MxSegment& segment, int) const
{
    tagDVT2D x;
    auto crosses = [&](tagDVT2D a, tagDVT2D b) { return IntersectLinesRec(x, segment, {a.x, a.y, b.x, b.y}, 1) != 0; };
    if (kind == 1)
        return crosses(points[0], points[1]) || crosses(points[0], points[2]) ? 1 : 0;
    if (kind == 2)
        return crosses(points[0], points[1]) ? 1 : 0;
    return 0;
}

int CKMxSubPoly::CountSegmentCrossings(const MxSegment& segment, int maximum) const
{
    tagDVT2D x[2];
    // The buffer holds two points, so maximum is cut to 2 whatever the caller asks for.
    return IntersectSegmentPolyline(x, segment, static_cast<int>(points.size()), points.data(), std::min(maximum, 2));
}

// Equal points from neighbouring edges are not merged, and the returned size includes what out
// already held.
int64_t CKMxSubPoly::SegmentCrossings(const MxSegment& segment, CKTVt2Ds& out, int bounded) const
{
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        tagDVT2D x;
        if (IntersectLinesRec(x, segment, {points[k].x, points[k].y, points[k + 1].x, points[k + 1].y}, bounded))
            out.Add(x);
    }
    return out.GetSize();
}

// ---------------------------------------------------------------- picking

int CMxSubEnt::DistanceTo(tagDVT2D, double&) const { return 0; }

int CMxSubLine::DistanceTo(tagDVT2D p, double& dist2) const
{
    DBox b;
    _CMxLine::GetBox(b);
    // A cheap box test, grown by the pick tolerance, turns away distant points before the exact
    // distance is worked out.
    if (p.x < b.minX - PickTolerance || p.x > b.maxX + PickTolerance || p.y < b.minY - PickTolerance ||
        p.y > b.maxY + PickTolerance)
        return 0;
    return PointSegmentDistance2(p, start, end, dist2);
}

int CMxSubCirc::DistanceTo(tagDVT2D p, double& dist2) const
{
    // A fixed margin of 2 mm, then within 1 mm of the circle.
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    if (dx * dx + dy * dy > (radius + 2) * (radius + 2))
        return 0;
    const double d = std::hypot(dx, dy) - radius;
    // dist2 is written even when the answer is 0. With radius 5, a point 5.8 from the centre gives
    // 0.64 and 1, one at 6.5 gives 2.25 and 0.
    dist2 = d * d;
    return dist2 <= 1 ? 1 : 0;
}

int CMxSubArc::DistanceTo(tagDVT2D p, double& dist2) const
{
    if (IsPointNearArc(*this, p, 2)) {
        const double d = std::hypot(p.x - centre.x, p.y - centre.y) - radius;
        dist2 = d * d;
        return 1;
    }
    // Points beyond the sweep can still pick the arc by an end, up to 2 away; the start is tried
    // first.
    for (const tagDVT2D& q : {start, end}) {
        const double d2 = Dot(p - q, p - q);
        if (d2 <= 4) {
            dist2 = d2;
            return 1;
        }
    }
    return 0;
}

int CKMxSubTerm::DistanceTo(tagDVT2D p, double& dist2) const
{
    if (kind == 3 || kind == 4) {
        const double dx = p.x - points[0].x, dy = p.y - points[0].y;
        if (dx * dx + dy * dy < (PickTolerance + radius) * (PickTolerance + radius)) {
            // Every hit on a circle or dot reports this same value, even one at its centre, not
            // the true distance.
            dist2 = PickToleranceSq;
            return 1;
        }
        return 0;
    }
    if (kind != 1 && kind != 2)
        return 0;
    bool measured = false;
    double best = 0;
    // Keeps the smallest distance over the strokes. The measured flag is needed because best
    // starts at 0, which no real distance could beat.
    auto measure = [&](tagDVT2D a, tagDVT2D b) {
        double d2;
        if (PointSegmentDistance2(p, a, b, d2) && (!measured || d2 < best)) {
            best = d2;
            measured = true;
        }
    };
    if (kind == 1) {
        measure(points[0], points[1]);
        measure(points[0], points[2]);
    } else {
        measure(points[0], points[1]);
    }
    if (!measured)
        return 0;
    dist2 = best;
    return best <= PickToleranceSq ? 1 : 0;
}

int CKMxSubPoly::DistanceTo(tagDVT2D p, double& dist2) const
{
    int index = -1;
    double d2 = 0;
    if (!FindNearestSegment(static_cast<int>(points.size()), points.data(), sizeof(tagDVT2D), p, index, d2))
        return 0;
    dist2 = d2;
    return d2 <= 1 ? 1 : 0;
}

// ---------------------------------------------------------------- drawing

int CMxSubLine::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    const DcPoint a = ctx.ToDevice(start), b = ctx.ToDevice(end);
    ctx.dc->moveTo(a.x, a.y);
    ctx.dc->lineTo(b.x, b.y);
    return 1;
}

int CMxSubCirc::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    const DcRect sq = ctx.CircleSquare(centre, radius);
    // Start and end are the same point at the right of the square, which stands for the whole
    // circle. The sum is taken in 64 bits because two large 32-bit coordinates could overflow.
    const DcPoint p{sq.right, static_cast<int32_t>((int64_t{sq.top} + sq.bottom) / 2)};
    DrawCurveWithLineType(ctx, 0, sq, p, p);
    return 1;
}

int CMxSubArc::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    const DcRect sq = ctx.CircleSquare(centre, radius);
    // The ends go to the curve routine in an order set by direction. Equal points are how
    // CMxSubCirc::Draw asks for a whole circle, so a short arc whose ends fall on one device point
    // must be skipped too.
    DcPoint p1 = ctx.ToDevice(start), p2 = ctx.ToDevice(end);
    if (direction)
        std::swap(p1, p2);
    // A full-circle arc has both ends on one point and draws nothing.
    if (!(p1 == p2))
        DrawCurveWithLineType(ctx, 0, sq, p1, p2);
    return 1;
}

int CKMxSubTerm::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    switch (kind) {
    case 1:
        ctx.DrawLine(points[0], points[1]);
        ctx.DrawLine(points[0], points[2]);
        break;
    case 2: ctx.DrawLine(points[0], points[1]); break;
    case 3: ctx.DrawCircleCtx(points[0], radius); break;
    case 4: {
        // The brush fills the dot and the earlier one is put back afterwards. Corners are rounded
        // from the unrounded centre, and scaleX serves both axes so the dot stays round.
        const Brush previous = ctx.dc->selectBrush(Brush::solid(PenState.color));
        const tagDVT2D c = ctx.ToDeviceDouble(points[0]);
        const double r = radius * ctx.scaleX;
        ctx.dc->ellipse(RoundHalfAway(c.x - r), RoundHalfAway(c.y - r), RoundHalfAway(c.x + r),
                        RoundHalfAway(c.y + r));
        ctx.dc->selectBrush(previous);
        break;
    }
    default: break;
    }
    return 1;
}

int CKMxSubPoly::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    ctx.DrawPolylineCtx(static_cast<int>(points.size()), points.data());
    return 1;
}

// ---------------------------------------------------------------- the list

int CMxSubEntList::Store(int i, CMxSubEnt* e)
{
    if (!e)
        return 0;
    if (i < 0 || i >= 65535) {
        delete e;
        return 0;
    }
    const size_t at = static_cast<size_t>(i);
    if (at < elements_.size()) {
        delete elements_[at];  // callers add at the count; an overwritten piece is released
    } else {
        elements_.resize(at + 1, nullptr);
    }
    elements_[at] = e;
    return 1;
}

int CMxSubEntList::AddLine(int i, tagDVT2D start, tagDVT2D end, int32_t partCode)
{
    auto* e = new CMxSubLine;
    e->start = start;
    e->end = end;
    e->partCode = partCode;
    return Store(i, e);
}

int CMxSubEntList::AddArc(int i, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double radius)
{
    const int added = AddArcEx(i, centre, start, end, radius, 0x12000000);
    // AddArcEx sets direction 0, so the flag is changed once the arc is stored. The cast holds
    // because slot i has just received that arc, and it must wait for success, since a refused arc
    // is already deleted.
    if (added)
        static_cast<CMxSubArc*>(elements_[static_cast<size_t>(i)])->direction = 1;
    return added;
}

int CMxSubEntList::AddArcEx(int i, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double radius, int32_t partCode)
{
    auto* e = new CMxSubArc;
    e->centre = centre;
    e->start = start;
    e->end = end;
    e->radius = radius;
    e->direction = 0;
    e->partCode = partCode;
    return Store(i, e);
}

int CMxSubEntList::AddTerm(int i, int32_t kind, tagDVT2D tip, tagDVT2D toward, double size)
{
    return Store(i, CreateSubTerm(kind, tip, toward, size));
}

// The parameter is really a pointer, so the caller must supply three readable points; they are
// copied.
int CMxSubEntList::AddPoly(int i, const tagDVT2D points[3])
{
    auto* e = new CKMxSubPoly;
    e->points.assign(points, points + 3);
    e->partCode = 0x4000000;
    return Store(i, e);
}

int CMxSubEntList::CopyTo(CMxSubEntList& destination) const
{
    if (destination.Count() != 0)
        return 0;
    // All slots are made first, so each clone keeps its original index and a missing one stays
    // null.
    destination.elements_.assign(elements_.size(), nullptr);
    for (size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i])
            destination.elements_[i] = static_cast<CMxSubEnt*>(elements_[i]->Clone());
    destination.tag = tag;
    return 1;
}

// Shrinking deletes the pieces past n, growing adds null slots. The destructor relies on
// SetSize(0) to free everything.
int CMxSubEntList::SetSize(int n)
{
    if (n < 0 || n > 65535)
        return 0;
    const size_t m = static_cast<size_t>(n);
    for (size_t i = m; i < elements_.size(); ++i)
        delete elements_[i];
    elements_.resize(m, nullptr);
    if (m == 0)
        elements_.shrink_to_fit();
    return 1;
}

// Null slots add nothing, so a list without pieces yields the empty box.
void CMxSubEntList::GetExtent(DBox& box) const
{
    box = DBox::Empty();
    for (CMxSubEnt* e : elements_) {
        if (!e)
            continue;
        DBox b;
        e->GetExtent(&b, nullptr);
        box.Add(b);
    }
}

int CMxSubEntList::Draw(CKDrawContext& ctx, const Pen& pen) const
{
    if (!ctx.dc)
        return 1;
    for (CMxSubEnt* e : elements_) {
        if (!e)
            continue;
        DBox box;
        if (!e->GetBoundingBox(box))
            break;
        if (ctx.view && OutsideView(box, ctx.view->visibleSheet))
            break;
        // Pen and mix mode are restored after each piece, so leaving the loop early at the next
        // one still hands back the device context as it was.
        const Pen previousPen = ctx.dc->selectPen(pen);
        const Rop2 previousRop = ctx.dc->setRop2(Rop2::CopyPen);
        e->Draw(ctx);
        ctx.dc->selectPen(previousPen);
        ctx.dc->setRop2(previousRop);
    }
    return 1;
}
