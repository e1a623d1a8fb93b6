#include "cr2vlib/vr_arrow.h"

#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_raster.h"
#include "platform/heap.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// The method, per blob (see vr_arrow.h for what goes in and out):
//   1. Find the axis: the owner of the line at the blob, the line itself,
//      or the combined fit of two lines that continue each other.
//   2. Decide which line is the shaft (behind the head) and which the tip
//      (in front of it), by width, by the fill outline's farthest vertex or
//      by the side the blob centre lies on.
//   3. Apex: where the tip ends, projected onto the axis, after walking on
//      through nodes while the tip stays straight and short; rear: the
//      shaft's end at the blob, or the blob centre pushed back by the reach.
//   4. Corners: the rays from the apex past the blob centre at the blob's
//      half width, cut at the rear normal to the axis.
//   5. Keep the triangle when it covers nearly the same pixels as the blob
//      and the tip lines paint: area, one-sided differences and a shape
//      error weighted by the head's slenderness.

namespace {

constexpr const char* kSource = "cr2vlib/source/vrarrow";
constexpr const char* kNoMemory = "vrFindArrowheads - Insufficient memory";

// Cross products of directions scaled by 32767: sin 80° and sin 10°.
constexpr int64_t kPerpendicularCross = 1057391089;
constexpr int64_t kAlongCross = 186444230;
constexpr double kArcAxisCosine = 0.766044443118978; // cos 40°
constexpr int32_t kMaxExtensionReaches = 3;
constexpr int32_t kMaxTipReaches = 8;

// Links that may serve as tip, shaft or axis: lines and arcs.
constexpr uint16_t kMaskTipLinks = (1u << V_LINE) | (1u << V_ARC);
constexpr uint16_t kMaskStraightAxis =
    (1u << V_LINE) | (1u << V_JOINED_LINE) | (1u << V_JOINED_STRAIGHT_RUN);
constexpr uint16_t kMaskCurvedAxis =
    (1u << V_ARC) | (1u << V_CIRCLE) | (1u << V_JOINED_ARC) | (1u << V_JOINED_CIRCLE);

[[noreturn]] void outOfMemory(long line)
{
    LogToolboxError(kSource, line, VR_LOG_FATAL, VR_CODE_NO_MEMORY, kNoMemory, nullptr, 0);
    // A hook that returns must not let the pass go on.
    throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
}

// Module state of one pass.
struct Collected {
    V_record** items = nullptr;
    int32_t count = 0;
    int32_t room = 0;
};
Collected gCollected;
V_record* gTemp = nullptr;

// With the arrowhead switch off the recognised heads are not made
// triangles but kept here, to be given as lines once the walk is over.
struct Outline {
    V_record* object;
    V_record* blob;
    V_record* shaft;
    V_record* tip;
    V_record* far;
    VrPoint apex, rear;
    VrPoint corners[2];
};
bool gOutline = false;
std::vector<Outline> gOutlines;

void releaseWork()
{
    if (gCollected.items)
        heapFree(ToolboxHeapHandle(), gCollected.items);
    gCollected = {};
    V_Free_record(gTemp); // with its regres block
    gTemp = nullptr;
}

void collect(V_record* r)
{
    if (gCollected.count == gCollected.room) {
        const int32_t room = gCollected.room ? 2 * gCollected.room : 16;
        const auto bytes = static_cast<size_t>(room) * sizeof(V_record*);
        void* grown = gCollected.items ? heapReAlloc(ToolboxHeapHandle(), gCollected.items, bytes)
                                       : ToolboxAlloc(bytes);
        if (!grown)
            outOfMemory(__LINE__);
        gCollected.items = static_cast<V_record**>(grown);
        gCollected.room = room;
    }
    gCollected.items[gCollected.count++] = r;
}

bool isCollected(const V_record* r)
{
    for (int32_t i = 0; i < gCollected.count; ++i)
        if (gCollected.items[i] == r)
            return true;
    return false;
}

// ---- Records ----

bool isJunction(const V_record* r)
{
    return r && (V_Get_type(r) == V_BLOB || V_Get_type(r) == V_NODE);
}

VrPoint junctionCentre(const V_record* j)
{
    return V_Get_type(j) == V_NODE ? VrPoint{j->node.centreX, j->node.centreY}
                                   : VrPoint{j->blob.centreX, j->blob.centreY};
}

int linkCount(const V_record* j)
{
    return V_Topo_ref_count(j);
}

VrPoint startPoint(const V_record* r)
{
    return {r->link.startX, r->link.startY};
}

VrPoint endPoint(const V_record* r)
{
    return {r->link.endX, r->link.endY};
}

VrPoint endAt(const V_record* link, const V_record* junction)
{
    return link->link.startJunction == junction ? startPoint(link) : endPoint(link);
}

V_record* farJunction(const V_record* link, const V_record* junction)
{
    return link->link.startJunction == junction ? link->link.endJunction : link->link.startJunction;
}

VrPoint farEnd(const V_record* link, const V_record* junction)
{
    return link->link.startJunction == junction ? endPoint(link) : startPoint(link);
}

bool closedOn(const V_record* link, const V_record* junction)
{
    return link->link.startJunction == junction && link->link.endJunction == junction;
}

bool endsAt(const V_record* r, const V_record* junction)
{
    return r->link.startJunction == junction || r->link.endJunction == junction;
}

// A line or arc with at most one owner; a line shared by two joined
// records belongs to neither arrow.
bool usable(const V_record* r)
{
    return r && V_Type_in_mask(r, kMaskTipLinks) && !V_Is_extended(r) && !r->link.owners[1];
}

V_record* axisOf(V_record* line)
{
    return line->link.owners[0] ? line->link.owners[0] : line;
}

int64_t length2(const V_record* r)
{
    const int64_t dx = int64_t(r->link.endX) - r->link.startX;
    const int64_t dy = int64_t(r->link.endY) - r->link.startY;
    return dx * dx + dy * dy;
}

int32_t lengthOf(const V_record* r)
{
    return static_cast<int32_t>(std::sqrt(static_cast<double>(length2(r))));
}

int32_t distance(VrPoint a, VrPoint b)
{
    return static_cast<int32_t>(std::sqrt(vrPointDistance2(a, b)));
}

VrPoint clamp16(VrPoint p)
{
    return {std::clamp(p.x, 0, 65535), std::clamp(p.y, 0, 65535)};
}

// ---- Axis geometry ----

bool curvedAxis(const V_record* axis)
{
    return V_Type_in_mask(axis, kMaskCurvedAxis);
}

bool validAxis(const V_record* axis)
{
    if (V_Type_in_mask(axis, kMaskStraightAxis))
        return axis->link.dirX != 0 || axis->link.dirY != 0;
    return curvedAxis(axis) && axis->link.radius > 0;
}

VrPoint centreOf(const V_record* axis)
{
    return {axis->link.centreX, axis->link.centreY};
}

// Projection onto the axis's line or circle.
bool project(VrPoint p, const V_record* axis, VrPoint* out)
{
    return validAxis(axis) && vrNearestPointOnRecord(p, axis, out) != 0;
}

double axisDistance2(VrPoint p, const V_record* axis)
{
    return validAxis(axis) ? vrPointRecordDistance2(p, axis) : 1e300;
}

// The axis direction at a point: a line's own direction, an arc's tangent.
VrDirection axisDirection(const V_record* axis, VrPoint at)
{
    if (!curvedAxis(axis))
        return {axis->link.dirX, axis->link.dirY};
    const VrDirection radial =
        vrUnitDirection(at.x - axis->link.centreX, at.y - axis->link.centreY);
    return {static_cast<int16_t>(-radial.y), radial.x};
}

int64_t cross(VrDirection a, VrDirection b)
{
    return int64_t(a.x) * b.y - int64_t(a.y) * b.x;
}

double dot(VrPoint a, VrPoint b)
{
    return double(a.x) * b.x + double(a.y) * b.y;
}

VrPoint minus(VrPoint a, VrPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

// p lies on the segment x-y, ends included, measured along it.
bool between(VrPoint p, VrPoint x, VrPoint y)
{
    return x != y && dot(minus(p, x), minus(y, x)) >= 0 && dot(minus(p, y), minus(x, y)) >= 0;
}

// The temporary record's whole state, so that a trial combination can be
// taken back.
struct TempCopy {
    uint16_t typeWord = 0;
    V_link_body body{};
    V_regres sums{};
};

TempCopy saveTemp()
{
    return {gTemp->typeWord, gTemp->link, *gTemp->link.regres};
}

void restoreTemp(const TempCopy& copy)
{
    V_regres* sums = gTemp->link.regres;
    gTemp->typeWord = copy.typeWord;
    gTemp->link = copy.body;
    gTemp->link.regres = sums;
    *sums = copy.sums;
}

// ---- Steps ----

void vrPushRearBack(VrArrowContext* c)
{
    const VrDirection d = axisDirection(c->axis, c->rear);
    const int32_t sign = dot(minus(c->rear, c->apex), {d.x, d.y}) < 0 ? -1 : 1;
    c->rear = clamp16(
        {c->rear.x + sign * c->reach * d.x / 32767, c->rear.y + sign * c->reach * d.y / 32767});
}

void vrArrowApexOnAxis(VrArrowContext* c)
{
    if (!c->far)
        return;
    const VrPoint at = junctionCentre(c->far);
    VrPoint foot;
    c->apex = clamp16(project(at, c->axis, &foot) ? foot : at);
}

// The polygon vertex nearest the axis that lies farthest from the blob
// centre: the tip of a head drawn as one outline. `score` is the largest
// squared distance of any vertex from the axis (the head's half width²).
bool vrFarthestFillVertex(const V_record* blob, const V_record* axis, VrPoint* vertex,
                          double* score)
{
    const V_fill* first = blob->blob.fillList;
    if (!first || V_Fill_is_disc(first) || !validAxis(axis))
        return false;
    double a = 0;
    for (const V_fill* f = first; f; f = f->next) {
        if (V_Fill_is_disc(f))
            continue;
        const uint16_t* v = V_Fill_values(f);
        for (int32_t i = 0; i < f->vertexCount; ++i)
            a = std::max(a, axisDistance2({v[2 * i], v[2 * i + 1]}, axis));
    }
    const VrPoint centre = junctionCentre(blob);
    double best = -1;
    for (const V_fill* f = first; f; f = f->next) {
        if (V_Fill_is_disc(f))
            continue;
        const uint16_t* v = V_Fill_values(f);
        for (int32_t i = 0; i < f->vertexCount; ++i) {
            const VrPoint p{v[2 * i], v[2 * i + 1]};
            if (axisDistance2(p, axis) >= a / 2)
                continue;
            const double d = vrPointDistance2(p, centre);
            if (d > best) {
                best = d;
                *vertex = p;
            }
        }
    }
    *score = a;
    return best > a;
}

bool vrArrowCorners(VrArrowContext* c)
{
    const VrPoint r = c->rear, a = c->apex;
    if (r == a || !validAxis(c->axis))
        return false;
    if (curvedAxis(c->axis)) {
        const VrPoint o = centreOf(c->axis);
        const VrPoint u = minus(r, o), v = minus(a, o);
        const double lu = std::sqrt(dot(u, u)), lv = std::sqrt(dot(v, v));
        if (lu == 0 || lv == 0 || dot(u, v) / (lu * lv) < kArcAxisCosine)
            return false;
    }
    VrPoint p;
    if (!project(junctionCentre(c->blob), c->axis, &p))
        return false;
    double nx, ny;
    if (curvedAxis(c->axis)) {
        const VrPoint radial = minus(p, centreOf(c->axis));
        const double l = std::sqrt(dot(radial, radial));
        if (l == 0)
            return false;
        nx = radial.x / l;
        ny = radial.y / l;
    } else {
        const double l = std::hypot(double(c->axis->link.dirX), double(c->axis->link.dirY));
        nx = -c->axis->link.dirY / l;
        ny = c->axis->link.dirX / l;
    }
    const double h = c->blob->width / 10 + 1;
    const double rx = double(r.x) - a.x, ry = double(r.y) - a.y;
    for (int side = 0; side < 2; ++side) {
        const double s = side == 0 ? h : -h;
        const double qx = p.x + s * nx - a.x, qy = p.y + s * ny - a.y;
        // A + t (Q - A) on the rear line R + k n: cross with n on both sides.
        const double denominator = qx * ny - qy * nx;
        if (denominator == 0)
            return false;
        const double t = (rx * ny - ry * nx) / denominator;
        const double x = std::round(a.x + t * qx), y = std::round(a.y + t * qy);
        if (!(x >= 0 && x <= 65535 && y >= 0 && y <= 65535))
            return false;
        c->corners[side] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
    const double ratio =
        std::sqrt(vrPointDistance2(c->corners[0], c->corners[1]) / vrPointDistance2(r, a));
    return ratio >= 0.2 && ratio <= 1.5;
}

// Runs an operation that paints into window w. Running out of runs frees
// the raster being painted before it unwinds, so the window must not free
// it a second time.
template <typename Operation>
void paintInto(VrWindow* w, Operation&& operation)
{
    try {
        operation();
    } catch (const VrFatalError&) {
        w->raster = nullptr;
        throw;
    }
}

// The four windows of one comparison, freed on every way out.
struct Windows {
    VrWindow* w[4] = {};
    ~Windows()
    {
        for (VrWindow* window : w)
            vrWindowFree(window);
    }
};

bool vrArrowMatchesRaster(const VrArrowContext* c)
{
    const uint16_t triangle[6] = {
        static_cast<uint16_t>(c->corners[0].x), static_cast<uint16_t>(c->corners[0].y),
        static_cast<uint16_t>(c->corners[1].x), static_cast<uint16_t>(c->corners[1].y),
        static_cast<uint16_t>(c->apex.x),       static_cast<uint16_t>(c->apex.y)};
    int32_t t0, t1;
    vrPointsRowRange(triangle, 3, &t0, &t1);
    int32_t b0 = 65535, b1 = 0;
    for (int32_t i = 0; i < gCollected.count; ++i) {
        int32_t first, last;
        vrRecordRowRange(gCollected.items[i], &first, &last);
        b0 = std::min(b0, first);
        b1 = std::max(b1, last);
    }
    if (t1 - t0 >= VR_ARROW_MAX_ROW_SPAN || b1 < b0 || b1 - b0 >= VR_ARROW_MAX_ROW_SPAN)
        return false;
    Windows windows;
    VrWindow*& w1 = windows.w[0];
    VrWindow*& w2 = windows.w[1];
    VrWindow*& w3 = windows.w[2];
    VrWindow*& w4 = windows.w[3];
    w1 = vrWindowCreate(t0, t1, 0, 0);
    w2 = vrWindowCreate(t0, t1, 0, 0);
    w3 = vrWindowCreate(b0, b1, 0, 0);
    w4 = vrWindowCreate(b0, b1, 0, 0);

    paintInto(w1, [&] { (void)vrWindowPolygon(triangle, 3, w1); }); // three vertices fit
    const int64_t t = vrWindowPixelCount(w1);
    if (t <= VR_ARROW_MIN_AREA || t >= VR_ARROW_MAX_AREA)
        return false;

    paintInto(w3, [&] {
        for (int32_t i = 0; i < gCollected.count; ++i)
            (void)vrWindowDrawRecord(gCollected.items[i], w3); // both exist
    });
    const int64_t b = vrWindowPixelCount(w3);
    const int64_t difference = std::llabs(b - t);
    if (b == 0 || difference >= VR_ARROW_MAX_AREA_DIFFERENCE ||
        difference * 100 / b >= VR_ARROW_MAX_RELATIVE_DIFFERENCE)
        return false;

    paintInto(w2, [&] { vrWindowAddTo(w1, w2); });
    paintInto(w4, [&] { vrWindowAddTo(w3, w4); });
    paintInto(w2, [&] { vrWindowSubtract(w2, w3); });
    const int64_t d1 = vrWindowPixelCount(w2); // triangle outside the painted records
    paintInto(w4, [&] { vrWindowSubtract(w4, w1); });
    const int64_t d2 = vrWindowPixelCount(w4); // painted outside the triangle
    if (d1 + d2 >= VR_ARROW_MAX_ONE_SIDED_DIFFERENCES)
        return false;

    paintInto(w1, [&] { vrWindowAdd(w1, w3); });
    const int64_t u = vrWindowPixelCount(w1);
    // A slender head may miss more of its outline at the same error.
    const double slenderness = std::sqrt(vrPointDistance2(c->corners[0], c->corners[1]) /
                                         vrPointDistance2(c->rear, c->apex));
    const auto weighted = static_cast<int64_t>(slenderness * static_cast<double>(d1 + d2));
    return weighted * 100 / u < VR_ARROW_MAX_SHAPE_ERROR;
}

// With the arrowhead switch off the head's sides are given as lines, so its
// apex must be where the pen's middle drew it: a tip line that the thinning
// ended inside the head's narrowing point (its free end still wide) stops
// short of it. Ahead of that end the ink's half width shrinks by sin α a
// pixel (α the head's half angle, from its rear width less the pen) down
// to the pen's half at the apex.
void reachNarrowPoint(VrArrowContext* c)
{
    const V_record* stroke = c->shaft ? c->shaft : c->tip;
    if (!c->tip || !c->far || V_Get_type(c->far) != V_BLOB || linkCount(c->far) != 1 ||
        curvedAxis(c->axis))
        return;
    const double half = stroke->width / 10.0;
    const double endHalf = c->far->width / 10.0;
    if (endHalf <= half + 1)
        return;
    const VrPoint start = c->apex;
    // The half angle depends on where the apex lies: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        if (!vrArrowCorners(c))
            break;
        const double spread = std::sqrt(vrPointDistance2(c->corners[0], c->corners[1])) / 2 - half;
        const double length = std::sqrt(vrPointDistance2(c->rear, start));
        const double along = std::sqrt(vrPointDistance2(c->rear, c->apex));
        if (spread <= 0 || length <= 0 || along <= 0)
            break;
        const double sine = spread / std::hypot(spread, along);
        const double beyond = std::min((endHalf - half) / sine, length);
        const double ux = (start.x - c->rear.x) / length, uy = (start.y - c->rear.y) / length;
        c->apex = clamp16({static_cast<int32_t>(std::lround(start.x + beyond * ux)),
                           static_cast<int32_t>(std::lround(start.y + beyond * uy))});
    }
}

// With the switch off: the apex is where the pen's middle drew it, and the
// head's ink, the triangle grown by the pen, ends half a stroke beyond; so
// the triangle compared with the painted records reaches that far, and the
// head kept is the one with the pen's apex.
bool outlineMatches(VrArrowContext* c)
{
    reachNarrowPoint(c);
    const V_record* stroke = c->shaft ? c->shaft : c->tip;
    if (!stroke)
        return false;
    const VrPoint apex = c->apex;
    const double length = std::sqrt(vrPointDistance2(c->rear, apex));
    if (length <= 0)
        return false;
    const double half = stroke->width / 10.0;
    c->apex =
        clamp16({static_cast<int32_t>(std::lround(apex.x + half * (apex.x - c->rear.x) / length)),
                 static_cast<int32_t>(std::lround(apex.y + half * (apex.y - c->rear.y) / length))});
    const bool inked = vrArrowCorners(c) && vrArrowMatchesRaster(c);
    c->apex = apex;
    if (!inked || !vrArrowCorners(c))
        return false;
    gOutlines.push_back({V_Get_iteration_object(),
                         c->blob,
                         c->shaft,
                         c->tip,
                         c->far,
                         c->apex,
                         c->rear,
                         {c->corners[0], c->corners[1]}});
    return true;
}

bool vrMakeArrowTriangle(VrArrowContext* c)
{
    if (gOutline)
        return outlineMatches(c);
    if (!vrArrowCorners(c) || !vrArrowMatchesRaster(c))
        return false;
    auto* fill = static_cast<V_fill*>(OGMMHeapCalloc(1, sizeof(V_fill) + 7 * sizeof(uint16_t)));
    if (!fill)
        outOfMemory(__LINE__);
    fill->kind = V_FILL_POLYGON;
    fill->vertexCount = 3;
    uint16_t* v = V_Fill_values(fill);
    const VrPoint points[3] = {c->corners[0], c->corners[1], c->apex};
    for (int i = 0; i < 3; ++i) {
        v[2 * i] = static_cast<uint16_t>(points[i].x);
        v[2 * i + 1] = static_cast<uint16_t>(points[i].y);
    }
    v[6] = 0xFFFF;
    for (V_fill* f = c->blob->blob.fillList; f;) {
        V_fill* next = f->next;
        (void)OGMMHeapFree(f); // always 1
        f = next;
    }
    c->blob->blob.fillList = fill;
    return true;
}

// A link of the junction other than `except` that crosses the axis there.
bool hasPerpendicularLink(const V_record* junction, const V_record* except, const V_record* axis)
{
    const VrPoint at = junctionCentre(junction);
    for (int i = 0; i < linkCount(junction); ++i) {
        const V_record* l = V_Get_topo_ref(junction, i);
        if (l && l != except && vrLinePerpendicularOrAlong(l, axis, at))
            return true;
    }
    return false;
}

// Walks from the far reference on through nodes and two-link blobs while
// the tip stays on the axis, narrow and short; one junction of more links
// may be passed along the axis's own pieces.
void vrExtendArrowTip(VrArrowContext* c)
{
    struct Position {
        V_record* tip;
        V_record* far;
        VrPoint apex;
        int32_t tipLength;
        int32_t collected;
    };
    bool junctionPassed = false;
    bool perpendicularAtJunction = false;
    int32_t widthTakenAtJunction = 0;
    Position atJunction{};
    while (c->far && c->tip && c->reach > 0) {
        V_record* j = c->far;
        const int n = linkCount(j);
        V_record* p = nullptr;
        bool junction = false;
        if (V_Get_type(j) == V_NODE || n == 2) {
            for (int i = 0; i < n && !p; ++i) {
                V_record* l = V_Get_topo_ref(j, i);
                if (l && l != c->tip)
                    p = l;
            }
        } else if (n > 2) {
            if (junctionPassed)
                break;
            for (int i = 0; i < n && !p; ++i) {
                V_record* l = V_Get_topo_ref(j, i);
                if (l && l != c->tip &&
                    (l->link.owners[0] == c->axis || l->link.owners[1] == c->axis))
                    p = l;
            }
            junction = true;
        }
        if (!usable(p) || closedOn(p, j) || isCollected(p))
            break;
        if (p->width > c->tip->width ||
            (c->tipLength + lengthOf(p)) / c->reach > kMaxExtensionReaches)
            break;
        const Position before{c->tip, c->far, c->apex, c->tipLength, gCollected.count};
        V_record* axisBefore = c->axis;
        const TempCopy tempBefore = saveTemp();
        if (p->link.owners[0] != c->axis) {
            int32_t residual;
            if (!vrCombineTwoLines(c->axis, p, gTemp, &residual)) {
                restoreTemp(tempBefore);
                break;
            }
            c->axis = gTemp;
        }
        c->far = farJunction(p, j);
        vrArrowApexOnAxis(c);
        if (!c->far || !vrArrowCorners(c)) {
            c->far = before.far;
            c->apex = before.apex;
            c->axis = axisBefore;
            restoreTemp(tempBefore);
            break;
        }
        if (junction) {
            junctionPassed = true;
            atJunction = before;
            widthTakenAtJunction = p->width;
            perpendicularAtJunction = hasPerpendicularLink(j, before.tip, c->axis);
        }
        c->tip = p;
        c->tipLength += lengthOf(p);
        collect(p);
    }
    if (!junctionPassed || !perpendicularAtJunction)
        return;
    // A tip is not walked across a crossing line, unless a crossing line
    // also meets where the walk ended, there is a shaft, and the link taken
    // at the crossing is clearly wider than that shaft.
    const bool keep = c->far && hasPerpendicularLink(c->far, c->tip, c->axis) && c->shaft &&
                      1.5 * c->shaft->width < widthTakenAtJunction;
    if (keep)
        return;
    c->tip = atJunction.tip;
    c->far = atJunction.far;
    c->apex = atJunction.apex;
    c->tipLength = atJunction.tipLength;
    gCollected.count = atJunction.collected;
}

// The tip goes on past its far reference only behind a shaft clearly
// narrower than the blob and while it is not already long.
void extendWhenShort(VrArrowContext* c)
{
    if (!c->tip || c->reach <= 0)
        return;
    if (1.5 * c->shaftReach < c->reach && c->tipLength / c->reach < kMaxTipReaches)
        vrExtendArrowTip(c);
}

void finish(VrArrowContext* c)
{
    (void)vrCollectFarNode(c);
    (void)vrMakeArrowTriangle(c);
}

// The two links' common owner, else their combined fit.
bool axisOfTwo(V_record* a, V_record* b, V_record** axis)
{
    if (a->link.owners[0] && a->link.owners[0] == b->link.owners[0]) {
        *axis = a->link.owners[0];
        return true;
    }
    int32_t residual;
    if (!vrCombineTwoLines(a, b, gTemp, &residual))
        return false;
    *axis = gTemp;
    return true;
}

void setShaft(VrArrowContext* c, V_record* shaft)
{
    c->shaft = shaft;
    c->shaftReach = shaft ? shaft->width / 5 : 0;
}

// The tip's far reference gives the apex, the shaft's end at the blob the
// rear.
void tipAndShaft(VrArrowContext* c, V_record* tip, V_record* shaft)
{
    c->tip = tip;
    setShaft(c, shaft);
    c->rear = endAt(shaft, c->blob);
    c->far = farJunction(tip, c->blob);
    vrArrowApexOnAxis(c);
    c->tipLength = distance(c->rear, c->apex);
    collect(tip);
}

// ---- Case handlers ----

void vrArrowDiscAtJunction(VrArrowContext* c)
{
    V_record* blob = c->blob;
    V_record* widest = nullptr;
    for (int i = 0; i < blob->blob.linkCount; ++i) {
        V_record* l = V_Get_topo_ref(blob, i);
        if (l && (!widest || l->width > widest->width))
            widest = l;
    }
    if (!usable(widest) || widest->width <= blob->width / 3)
        return;
    V_record* axis = axisOf(widest);
    V_record* other = nullptr;
    if (axis != widest && !endsAt(axis, blob)) {
        // The axis runs through the blob: its other piece here.
        for (int i = 0; i < blob->blob.linkCount && !other; ++i) {
            V_record* l = V_Get_topo_ref(blob, i);
            if (l != widest && usable(l) && V_Line_has_owner(l, axis))
                other = l;
        }
    } else {
        for (int i = 0; i < blob->blob.linkCount && !other; ++i) {
            V_record* l = V_Get_topo_ref(blob, i);
            int32_t residual;
            if (l != widest && usable(l) && !V_Line_has_owner(l, axis) &&
                vrCombineTwoLines(axis, l, gTemp, &residual)) {
                other = l;
                axis = gTemp;
            }
        }
    }
    if (!other)
        return;
    c->axis = axis;
    const double reach2 = double(c->reach) * c->reach;
    if (axisDistance2(junctionCentre(blob), axis) > reach2)
        return;
    V_record *tip, *shaft;
    const bool chosen = (!c->slim && vrChooseByWidth(widest, other, &tip, &shaft)) ||
                        vrChooseByClearWidth(widest, other, &tip, &shaft);
    if (!chosen)
        return;
    tipAndShaft(c, tip, shaft);
    finish(c);
}

void vrArrowAtDisc(VrArrowContext* c)
{
    V_record* blob = c->blob;
    const int n = blob->blob.linkCount;
    if (n >= 3) {
        vrArrowDiscAtJunction(c);
        return;
    }
    if (n == 1) {
        V_record* line = V_Get_topo_ref(blob, 0);
        if (!usable(line) || closedOn(line, blob) || line->width <= blob->width / 3)
            return;
        c->tip = line;
        c->axis = axisOf(line);
        c->far = farJunction(line, blob);
        c->apex = clamp16(farEnd(line, blob));
        c->rear = junctionCentre(blob);
        vrPushRearBack(c);
        c->tipLength = distance(c->rear, c->apex);
        collect(line);
        vrExtendArrowTip(c);
        finish(c);
        return;
    }
    if (n != 2)
        return;
    V_record* a = V_Get_topo_ref(blob, 0);
    V_record* b = V_Get_topo_ref(blob, 1);
    if (a == b || !usable(a) || !usable(b) || !axisOfTwo(a, b, &c->axis))
        return;
    V_record *tip, *shaft;
    if (!vrChooseByWidth(a, b, &tip, &shaft))
        return;
    tipAndShaft(c, tip, shaft);
    extendWhenShort(c);
    finish(c);
}

void vrArrowAtLineEnd(VrArrowContext* c)
{
    V_record* blob = c->blob;
    V_record* line = V_Get_topo_ref(blob, 0);
    if (!usable(line) || closedOn(line, blob))
        return;
    c->axis = axisOf(line);
    const VrPoint centre = junctionCentre(blob);
    if (axisDistance2(centre, c->axis) > double(c->reach) * c->reach)
        return;
    VrPoint projected;
    if (!project(centre, c->axis, &projected))
        return;
    VrPoint vertex, vertexFoot;
    double score;
    const VrPoint lineEnd = endAt(line, blob);
    if (vrFarthestFillVertex(blob, c->axis, &vertex, &score) &&
        project(vertex, c->axis, &vertexFoot) && between(projected, lineEnd, vertexFoot)) {
        // The line is the shaft and the head points away from it.
        setShaft(c, line);
        c->apex = clamp16(vertexFoot);
        c->rear = lineEnd;
        finish(c);
        return;
    }
    c->tip = line;
    c->far = farJunction(line, blob);
    vrArrowApexOnAxis(c);
    c->rear = clamp16(projected);
    vrPushRearBack(c);
    c->tipLength = distance(c->rear, c->apex);
    collect(line);
    vrExtendArrowTip(c);
    finish(c);
}

void vrArrowBetweenTwo(VrArrowContext* c)
{
    V_record* blob = c->blob;
    V_record* a = V_Get_topo_ref(blob, 0);
    V_record* b = V_Get_topo_ref(blob, 1);
    if (a == b || !usable(a) || !usable(b) || closedOn(a, blob) || closedOn(b, blob))
        return;
    const VrPoint centre = junctionCentre(blob);
    VrPoint vertex;
    double score;
    if (!axisOfTwo(a, b, &c->axis)) {
        // The head sits at the shaft's end; the other line only touches it.
        const double half2 = double(c->reach) * c->reach / 4;
        const bool aNear = axisDistance2(centre, axisOf(a)) <= half2;
        const bool bNear = axisDistance2(centre, axisOf(b)) <= half2;
        if (aNear == bNear)
            return;
        V_record* shaft = aNear ? a : b;
        c->axis = axisOf(shaft);
        VrPoint apex, projected;
        if (!vrFarthestFillVertex(blob, c->axis, &vertex, &score) ||
            !project(vertex, c->axis, &apex) || !project(centre, c->axis, &projected))
            return;
        setShaft(c, shaft);
        c->apex = clamp16(apex);
        c->rear = endAt(shaft, blob);
        if (!between(projected, c->rear, c->apex))
            return;
        finish(c);
        return;
    }
    V_record *tip, *shaft;
    const bool chosen = vrChooseByClearWidth(a, b, &tip, &shaft) ||
                        (vrFarthestFillVertex(blob, c->axis, &vertex, &score) &&
                         vrChooseByApexDistance(a, b, blob, vertex, &tip, &shaft)) ||
                        vrChooseByWidth(a, b, &tip, &shaft);
    if (!chosen)
        return;
    tipAndShaft(c, tip, shaft);
    extendWhenShort(c);
    finish(c);
}

// One candidate of a junction blob: the shaft s, perhaps a tip, its axis.
struct JunctionCandidate {
    V_record* shaft = nullptr;
    V_record* tip = nullptr;
    V_record* axis = nullptr;
    V_record* far = nullptr;
    VrPoint rear{}, apex{};
    double score = 0;
    TempCopy temp{}; // the combined axis, when the axis is the temporary record
};

void vrArrowAtJunction(VrArrowContext* c)
{
    V_record* blob = c->blob;
    const int n = blob->blob.linkCount;
    const VrPoint centre = junctionCentre(blob);
    const double half2 = double(c->reach) * c->reach / 4;
    JunctionCandidate best;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        V_record* s = V_Get_topo_ref(blob, i);
        if (!usable(s) || closedOn(s, blob))
            continue;
        V_record* axis = axisOf(s);
        const int64_t w = axis->width;
        if (w > 0 && length2(axis) * 25 / (w * w) <= 3)
            continue; // a stub, not a line with a direction
        if (axisDistance2(centre, axis) > half2)
            continue;
        V_record* tip = nullptr;
        if (endsAt(axis, blob)) {
            int32_t bestResidual = 0;
            for (int k = 0; k < n; ++k) {
                V_record* o = V_Get_topo_ref(blob, k);
                int32_t residual;
                if (o == s || !usable(o) || closedOn(o, blob) ||
                    !vrCombineTwoLines(axis, o, gTemp, &residual))
                    continue;
                if (!tip || residual < bestResidual) {
                    tip = o;
                    bestResidual = residual;
                }
            }
            if (tip) {
                int32_t residual;
                (void)vrCombineTwoLines(axis, tip, gTemp, &residual); // fitted just above
                axis = gTemp;
            }
        } else {
            for (int k = 0; k < n && !tip; ++k) {
                V_record* o = V_Get_topo_ref(blob, k);
                if (o != s && usable(o) && V_Line_has_owner(o, axis))
                    tip = o;
            }
        }
        VrPoint vertex;
        double score;
        if (!vrFarthestFillVertex(blob, axis, &vertex, &score) ||
            axisDistance2(vertex, axis) > half2)
            continue;
        if (found && score >= best.score)
            continue;
        JunctionCandidate candidate;
        candidate.score = score;
        bool withTip = false;
        if (tip) {
            VrArrowContext trial = *c;
            trial.axis = axis;
            trial.rear = endAt(s, blob);
            trial.far = farJunction(tip, blob);
            vrArrowApexOnAxis(&trial);
            V_record *chosenTip, *chosenShaft;
            const bool confirmed =
                (vrChooseByClearWidth(s, tip, &chosenTip, &chosenShaft) ||
                 vrChooseByApexDistance(s, tip, blob, vertex, &chosenTip, &chosenShaft)) &&
                chosenTip == tip && chosenShaft == s;
            if (confirmed && vrArrowCorners(&trial)) {
                withTip = true;
                candidate.tip = tip;
                candidate.axis = axis;
                candidate.far = trial.far;
                candidate.apex = trial.apex;
                if (axis == gTemp)
                    candidate.temp = saveTemp();
            }
        }
        if (!withTip) {
            VrPoint apex;
            candidate.axis = axisOf(s);
            if (!project(vertex, candidate.axis, &apex))
                continue;
            candidate.apex = clamp16(apex);
        }
        candidate.shaft = s;
        candidate.rear = endAt(s, blob);
        best = candidate;
        found = true;
    }
    if (!found)
        return;
    if (best.axis == gTemp)
        restoreTemp(best.temp);
    c->axis = best.axis;
    setShaft(c, best.shaft);
    c->tip = best.tip;
    c->far = best.far;
    c->rear = best.rear;
    c->apex = best.apex;
    c->tipLength = distance(c->rear, c->apex);
    if (c->tip)
        collect(c->tip);
    if (c->slim) {
        // A slim outline is an arrow only where its tip line is clearly
        // wider than the shaft.
        if (gCollected.count < 2 || 2 * c->shaft->width >= blob->width ||
            2 * c->shaft->width >= gCollected.items[1]->width)
            return;
    }
    extendWhenShort(c);
    finish(c);
}

void byLinkCount(VrArrowContext* c)
{
    const int n = c->blob->blob.linkCount;
    if (n == 1)
        vrArrowAtLineEnd(c);
    else if (n == 2)
        vrArrowBetweenTwo(c);
    else if (n >= 3)
        vrArrowAtJunction(c);
}

void vrArrowAtSlimPolygon(VrArrowContext* c)
{
    c->slim = 1;
    byLinkCount(c);
}

// A side of a head's outline: a line between new free ends at the apex and
// at the corner, its sums those of the pixels along it. Its ends are its
// own: at a junction with the shaft the sides' lines, each turned a little
// by the angle snapping, would meet several pixels off the apex.
void outlineSide(VrPoint apex, VrPoint corner, uint16_t width)
{
    // Everything is made before anything is linked: running out of memory
    // leaves the database as it was.
    V_record* atApex = V_Create_record(V_BLOB);
    V_record* end = atApex ? V_Create_record(V_BLOB) : nullptr;
    V_record* line = end ? V_Create_record(V_LINE) : nullptr;
    if (line)
        line->link.regres = V_Create_regres();
    if (!line || !line->link.regres) {
        for (V_record* r : {atApex, end, line})
            if (r)
                V_Free_record(r);
        outOfMemory(__LINE__);
    }
    atApex->width = width;
    atApex->blob.centreX = apex.x;
    atApex->blob.centreY = apex.y;
    const double dx = corner.x - apex.x, dy = corner.y - apex.y;
    const int steps = std::max(1, static_cast<int>(std::lround(std::hypot(dx, dy))));
    for (int i = 0; i <= steps; ++i)
        V_Add_point_regres(line->link.regres,
                           static_cast<uint16_t>(std::lround(apex.x + dx * i / steps)),
                           static_cast<uint16_t>(std::lround(apex.y + dy * i / steps)));
    line->width = width;
    line->weight = static_cast<uint16_t>(steps + 1);
    line->link.startJunction = atApex;
    line->link.endJunction = end;
    line->link.startX = static_cast<uint16_t>(apex.x);
    line->link.startY = static_cast<uint16_t>(apex.y);
    line->link.endX = static_cast<uint16_t>(corner.x);
    line->link.endY = static_cast<uint16_t>(corner.y);
    V_fit_result fit{};
    if (V_Line_fit_regres(line->link.regres, 0, &fit) != VR_FIT_FAILED) {
        line->link.centreX = fit.centreX;
        line->link.centreY = fit.centreY;
        line->link.dirX = fit.dirX;
        line->link.dirY = fit.dirY;
    } else {
        const VrDirection d = vrUnitDirection(corner.x - apex.x, corner.y - apex.y);
        line->link.centreX = (apex.x + corner.x) / 2;
        line->link.centreY = (apex.y + corner.y) / 2;
        line->link.dirX = d.x;
        line->link.dirY = d.y;
    }
    end->width = width;
    end->blob.centreX = corner.x;
    end->blob.centreY = corner.y;
    V_Link_record(atApex);
    V_Link_record(line);
    V_Link_record(end);
    (void)V_Add_topo_ref(atApex, line); // always 1
    (void)V_Add_topo_ref(end, line);
}

void moveEndAt(V_record* link, const V_record* junction, VrPoint p)
{
    if (link->link.startJunction == junction) {
        link->link.startX = static_cast<uint16_t>(p.x);
        link->link.startY = static_cast<uint16_t>(p.y);
    } else {
        link->link.endX = static_cast<uint16_t>(p.x);
        link->link.endY = static_cast<uint16_t>(p.y);
    }
}

// The link's end at the junction, and its joined owner's when that ends
// there too, moved to p.
void moveLinkEnd(V_record* link, const V_record* junction, VrPoint p)
{
    moveEndAt(link, junction, p);
    for (V_record* owner : link->link.owners)
        if (owner && endsAt(owner, junction))
            moveEndAt(owner, junction, p);
}

// The heads found with the arrowhead switch off, given as lines: the shaft
// runs on to the apex (through the tip line, which the later joining makes
// one with it, or itself through the head when no tip line was traced),
// and the two sides run from the apex to the rear corners, taken half the
// stroke in from the ink's edge, where the pen's middle drew them.
void outlineHeads()
{
    struct ObjectScope {
        V_record* object = V_Get_current_object();
        ~ObjectScope() { V_Set_current_object(object); }
    } scope;
    for (const Outline& o : gOutlines) {
        V_record* stroke = o.shaft ? o.shaft : o.tip;
        if (!stroke)
            continue;
        V_Set_current_object(o.object);
        bool reached = false; // the shaft or its tip line ends at the apex
        if (o.tip) {
            // The tip line's free end goes on to the apex where the thinning
            // left the head's narrow point.
            if (o.far && V_Get_type(o.far) == V_BLOB && linkCount(o.far) == 1 &&
                distance(junctionCentre(o.far), o.apex) <= o.blob->width / 5) {
                moveLinkEnd(V_Get_topo_ref(o.far, 0), o.far, o.apex);
                o.far->blob.centreX = o.apex.x;
                o.far->blob.centreY = o.apex.y;
            }
            reached = o.far && V_Get_type(o.far) == V_BLOB &&
                      distance(junctionCentre(o.far), o.apex) <= std::max(2, stroke->width / 10);
        } else if (endsAt(o.shaft, o.blob) && !closedOn(o.shaft, o.blob)) {
            moveLinkEnd(o.shaft, o.blob, o.apex);
            reached = true;
        }
        if (!reached)
            continue;
        const double half = stroke->width / 10.0;
        for (const VrPoint corner : o.corners) {
            const double out = std::sqrt(vrPointDistance2(corner, o.rear));
            if (out <= half + 1)
                continue;
            const double k = (out - half) / out;
            const VrPoint in{
                static_cast<int32_t>(std::lround(o.rear.x + (corner.x - o.rear.x) * k)),
                static_cast<int32_t>(std::lround(o.rear.y + (corner.y - o.rear.y) * k))};
            if (in != o.apex)
                outlineSide(o.apex, in, stroke->width);
        }
    }
}

// Releases the pass's work on every way out.
struct PassScope {
    ~PassScope()
    {
        V_Iterate_end();
        releaseWork();
    }
};

} // namespace

int vrCombineTwoLines(const V_record* a, const V_record* b, V_record* temp, int32_t* residual)
{
    *residual = 32767;
    if (!a->link.regres || !b->link.regres || !temp->link.regres)
        return 0;
    V_Add_regres(a->link.regres, b->link.regres, temp->link.regres);
    V_fit_result line{}, circle{};
    int32_t lineResidual = V_Line_fit_regres(temp->link.regres, VR_FIT_RESIDUAL, &line);
    if (lineResidual >= 32768)
        lineResidual = 32767;
    int32_t circleResidual = V_Circle_fit_regres(temp->link.regres, VR_FIT_RESIDUAL, &circle);
    if (circleResidual < 1)
        circleResidual = 32767; // a fit through every point is a degenerate one
    const uint16_t marks = temp->typeWord & static_cast<uint16_t>(~V_TYPE_MASK);
    if (lineResidual < VR_ARROW_COMBINE_RESIDUAL && lineResidual < circleResidual) {
        temp->typeWord = static_cast<uint16_t>((V_LINE << 12) | marks);
        temp->link.centreX = line.centreX;
        temp->link.centreY = line.centreY;
        temp->link.dirX = line.dirX;
        temp->link.dirY = line.dirY;
        *residual = lineResidual;
        return 1;
    }
    if (circleResidual < VR_ARROW_COMBINE_RESIDUAL) {
        temp->typeWord = static_cast<uint16_t>((V_ARC << 12) | marks);
        temp->link.centreX = circle.centreX;
        temp->link.centreY = circle.centreY;
        temp->link.radius = circle.radius;
        *residual = circleResidual;
        return 1;
    }
    return 0;
}

int vrChooseByClearWidth(V_record* a, V_record* b, V_record** tip, V_record** shaft)
{
    if (a->width == b->width)
        return 0;
    V_record* wider = a->width > b->width ? a : b;
    V_record* narrower = wider == a ? b : a;
    if (narrower->width > 0 &&
        int64_t(wider->width - narrower->width) * 32767 / narrower->width < 16384)
        return 0;
    *tip = wider;
    *shaft = narrower;
    return 1;
}

int vrChooseByWidth(V_record* a, V_record* b, V_record** tip, V_record** shaft)
{
    if (vrChooseByClearWidth(a, b, tip, shaft))
        return 1;
    if (a->width == b->width)
        return 0;
    V_record* wider = a->width > b->width ? a : b;
    V_record* narrower = wider == a ? b : a;
    const int32_t length = lengthOf(wider);
    if (length < lengthOf(narrower) && length * 5 / wider->width <= 4) {
        *tip = wider;
        *shaft = narrower;
        return 1;
    }
    return 0;
}

int vrChooseByApexDistance(V_record* a, V_record* b, const V_record* blob, VrPoint apex,
                           V_record** tip, V_record** shaft)
{
    const double da = vrPointDistance2(apex, endAt(a, blob));
    const double db = vrPointDistance2(apex, endAt(b, blob));
    if (da == db)
        return 0;
    const double smaller = std::min(da, db), larger = std::max(da, db);
    if (smaller != 0 && larger < 1.5 * smaller)
        return 0;
    *tip = da < db ? a : b;
    *shaft = da < db ? b : a;
    return 1;
}

int vrLinePerpendicularOrAlong(const V_record* link, const V_record* axis, VrPoint at)
{
    if (!validAxis(axis))
        return 0;
    const VrDirection d = axisDirection(axis, at);
    if (V_Get_type(link) == V_LINE || V_Get_type(link) == V_JOINED_LINE) {
        const VrDirection l{link->link.dirX, link->link.dirY};
        return std::llabs(cross(l, d)) > kPerpendicularCross ? 1 : 0;
    }
    if (V_Type_in_mask(link, kMaskCurvedAxis)) {
        const VrDirection radial =
            vrUnitDirection(link->link.centreX - at.x, link->link.centreY - at.y);
        if (radial.x == 0 && radial.y == 0)
            return 0;
        return std::llabs(cross(radial, d)) < kAlongCross ? 1 : 0;
    }
    return 0;
}

int vrCollectFarNode(VrArrowContext* c)
{
    const V_record* far = c->far;
    if (!isJunction(far) || isCollected(far))
        return 0;
    const int n = linkCount(far);
    bool admitted = V_Get_type(far) == V_BLOB && n <= 1;
    if (!admitted) {
        admitted = true;
        for (int i = 0; i < n && admitted; ++i)
            admitted = isCollected(V_Get_topo_ref(far, i));
    }
    if (!admitted)
        return 0;
    collect(c->far);
    return 1;
}

void vrFindArrowheads()
{
    PassScope scope;
    releaseWork();
    gTemp = V_Create_record(V_LINE);
    if (!gTemp)
        outOfMemory(__LINE__);
    gTemp->link.regres = V_Create_regres();
    if (!gTemp->link.regres)
        outOfMemory(__LINE__);

    V_Iterate_begin(1u << V_BLOB, 1);
    while (V_record* blob = V_Iterate_next()) {
        const V_fill* fill = blob->blob.fillList;
        if (blob->weight >= VR_ARROW_MAX_BLOB_WEIGHT || !fill)
            continue;
        // Outlined heads are those at a line's end or between two lines: a
        // filled dot where three or more wires meet is a junction.
        if (gOutline && linkCount(blob) > 2)
            continue;
        VrArrowContext c{};
        c.blob = blob;
        c.reach = blob->width / 5;
        gCollected.count = 0;
        collect(blob);
        switch (fill->kind) {
        case V_FILL_DISC: vrArrowAtDisc(&c); break;
        case V_FILL_SLIM_DISC:
            c.slim = 1;
            vrArrowAtDisc(&c);
            break;
        case V_FILL_POLYGON: byLinkCount(&c); break;
        case V_FILL_SLIM_POLYGON: vrArrowAtSlimPolygon(&c); break;
        default: break;
        }
    }
}

namespace {

// The caller's current database and object, given back when a pass that
// works on the page's objects ends.
struct CurrentScope {
    V_record* database = V_Get_current_database();
    V_record* object = V_Get_current_object();
    ~CurrentScope()
    {
        V_Set_current_database(database);
        V_Set_current_object(object);
    }
};

} // namespace

void vrCadFindArrowheads(VrDatabaseHandle* handle, const vrRecogParam* param)
{
    if (!handle || !param || !param->findArrowheads)
        return;
    handle->postProcessing[0] = 1;
    if (!handle->objects)
        return;
    const CurrentScope current;
    V_Set_current_database(handle->objects);
    V_Set_current_object(handle->objects);
    vrFindArrowheads();
}

void vrCadOutlineArrowheads(VrDatabaseHandle* handle, const vrRecogParam* param)
{
    if (!handle || !param || param->findArrowheads || !handle->objects)
        return;
    const CurrentScope current;
    struct OutliningScope {
        ~OutliningScope()
        {
            gOutline = false;
            gOutlines.clear();
        }
    } outlining;
    V_Set_current_database(handle->objects);
    V_Set_current_object(handle->objects);
    gOutline = true;
    gOutlines.clear();
    vrFindArrowheads();
    outlineHeads();
}
