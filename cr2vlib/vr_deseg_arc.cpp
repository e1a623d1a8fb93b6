// Arc desegmentation; see vr_deseg_arc.h.
#include "cr2vlib/vr_deseg_arc.h"

#include "cr2vlib/vr_deseg.h"
#include "cr2vlib/vr_deseg_reset.h"
#include "cr2vlib/vr_dir.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_quad.h"
#include "platform/math_constants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxSeedLinks = 50;

VrCircle gCircle{};
float gSweep = 0;

VrPoint centre()
{
    return {gCircle.x, gCircle.y};
}

int64_t cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy)
{
    return ux * vy - uy * vx;
}

int64_t cross(VrPoint u1, VrPoint u0, VrPoint v1, VrPoint v0)
{
    return cross(static_cast<int64_t>(u1.x) - u0.x, static_cast<int64_t>(u1.y) - u0.y,
                 static_cast<int64_t>(v1.x) - v0.x, static_cast<int64_t>(v1.y) - v0.y);
}

int32_t isqrt(double d2)
{
    return static_cast<int32_t>(std::sqrt(std::max(d2, 0.0)));
}

bool seedJunction(const V_record* j)
{
    return j && (V_Get_type(j) == V_NODE ||
                 (V_Get_type(j) == V_BLOB && j->blob.linkCount < kMaxSeedLinks));
}

bool inChain(const VrArcChain* chain, const V_record* r)
{
    for (int32_t i = 0; i < chain->count; ++i)
        if (chain->pieces[i] == r)
            return true;
    return false;
}

int32_t pointsOf(const V_record* r)
{
    return r->link.regres ? r->link.regres->count : 0;
}

// The chain as an arc record, for the sector and window helpers.
V_record chainArc(const VrArcChain* chain)
{
    V_record a{};
    a.typeWord = static_cast<uint16_t>(V_ARC << 12);
    V_Set_start(&a, chain->start.x, chain->start.y);
    V_Set_end(&a, chain->end.x, chain->end.y);
    a.link.centreX = gCircle.x;
    a.link.centreY = gCircle.y;
    a.link.radius = gCircle.r;
    return a;
}

// E lies beyond the growing end G, away from the chain.
bool beyond(VrPoint e, VrPoint g, int atStart)
{
    const VrPoint c = centre();
    return atStart ? cross(g, e, c, g) <= 0 : cross(e, g, c, e) <= 0;
}

bool nearerTo(VrPoint p, VrPoint a, VrPoint b)
{
    return vrPointDistance2(p, a) < vrPointDistance2(p, b);
}

void addOwner(V_record* piece, V_record* owner)
{
    for (V_record*& slot : piece->link.owners) {
        if (!slot) {
            slot = owner;
            return;
        }
    }
}

// How far the direction from c turns back (decreasing angle) from a to
// b, in [0, 2pi).
double turnBack(VrPoint c, VrPoint a, VrPoint b)
{
    const double alpha = std::atan2(static_cast<double>(a.y) - c.y, static_cast<double>(a.x) - c.x);
    const double beta = std::atan2(static_cast<double>(b.y) - c.y, static_cast<double>(b.x) - c.x);
    double d = alpha - beta;
    if (d < 0)
        d += 2 * kPi;
    return d;
}

// p lies in the sector of the arc about c from s to e (a full turn when
// s and e coincide).
bool inSector(VrPoint p, VrPoint c, VrPoint s, VrPoint e)
{
    if (p == c)
        return false;
    double span = turnBack(c, s, e);
    if (span == 0)
        span = 2 * kPi;
    return turnBack(c, s, p) <= span;
}

bool inRecordSector(VrPoint p, const V_record* arc)
{
    return inSector(p, {arc->link.centreX, arc->link.centreY}, vrStartOf(arc), vrEndOf(arc));
}

// Points in which the line through the current centre and p meets the
// candidate's circle inside its sector.
int arc_intersect_points_line(VrPoint p, const V_record* candidate, VrPoint* first)
{
    const double cx = candidate->link.centreX, cy = candidate->link.centreY;
    const double r = candidate->link.radius;
    const double ox = gCircle.x, oy = gCircle.y;
    double dx = p.x - ox, dy = p.y - oy;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
        Err_Rtn("arc_intersect_points_line", VR_NEAR_FAR_ERROR);
    dx /= length;
    dy /= length;
    // |o + t d - c|^2 = r^2
    const double fx = ox - cx, fy = oy - cy;
    const double b = fx * dx + fy * dy;
    const double disc = b * b - (fx * fx + fy * fy - r * r);
    if (disc < 0)
        return 0;
    const double root = std::sqrt(disc);
    int n = 0;
    for (double t : {-b - root, -b + root}) {
        if (n == 1 && root == 0)
            break;
        const VrPoint q{static_cast<int32_t>(std::lround(ox + t * dx)),
                        static_cast<int32_t>(std::lround(oy + t * dy))};
        if (inRecordSector(q, candidate)) {
            if (n == 0)
                *first = q;
            ++n;
        }
    }
    return n;
}

int Case_of_one_point_in_sector(const V_record* candidate, VrPoint s, VrPoint t, VrPoint g,
                                VrPoint o, int atStart, VrPoint* n, VrPoint* f)
{
    const int d = (beyond(s, g, atStart) ? 1 : 0) + (beyond(t, g, atStart) ? 1 : 0);
    const bool sNearG = nearerTo(s, g, o);
    const auto take = [&](VrPoint a, VrPoint b) {
        *n = a;
        *f = b;
        return 1;
    };
    if (d == 0)
        return sNearG ? take(s, t) : 0;
    if (d == 2)
        return nearerTo(g, s, t) ? take(s, t) : take(t, s);
    VrPoint pg{}, po{};
    const int m = arc_intersect_points_line(g, candidate, &pg);
    const int h = arc_intersect_points_line(o, candidate, &po);
    const auto sFirst = [&] { return sNearG ? take(s, t) : take(t, s); };
    switch (m * 3 + h) {
    case 0: return sNearG ? take(s, t) : 0;
    case 1: {
        const VrPoint c = centre();
        const int64_t side = atStart ? cross(c, g, po, c) : cross(g, c, po, g);
        return side > 0 ? 0 : take(s, t);
    }
    case 2: return 0;
    case 3: {
        const VrPoint nn = sNearG ? s : t;
        const VrPoint ff = sNearG ? t : s;
        return vrPointDistance2(nn, g) < vrPointDistance2(ff, g) ? take(nn, ff) : 0;
    }
    case 4: return sFirst();
    case 5: return nearerTo(s, o, g) ? take(t, s) : 0;
    case 6: return 0;
    case 7: return sNearG ? take(s, t) : 0;
    case 8: return sFirst();
    default: Err_Rtn("Case_of_one_point_in_sector", VR_NEAR_FAR_ERROR);
    }
}

int vrCaseZeroPointsInSector(VrPoint s, VrPoint e, VrPoint g, int atStart, VrPoint* n, VrPoint* f)
{
    const bool sb = beyond(s, g, atStart), eb = beyond(e, g, atStart);
    if (!sb && !eb)
        return 0;
    if (sb != eb) {
        *n = sb ? s : e;
        *f = sb ? e : s;
        return 1;
    }
    const bool sNear = vrPointDistance2(s, g) <= vrPointDistance2(e, g);
    *n = sNear ? s : e;
    *f = sNear ? e : s;
    return 1;
}

struct Found {
    V_record* record = nullptr;
    V_fit_result fit{};
    int64_t score = 0;
    VrPoint nearPoint{}, farPoint{};
    bool radial = false;
};

} // namespace

// --- Module state and small tests --------------------------------------------

void vrSetCurrentCircle(int32_t x, int32_t y, int32_t r)
{
    gCircle.x = x;
    gCircle.y = y;
    gCircle.r = r;
    gCircle.r2 = static_cast<int64_t>(r) * r;
    gCircle.outer2 = static_cast<int64_t>(r + 100) * (r + 100);
    gCircle.inner2 = r > 100 ? static_cast<int64_t>(r - 100) * (r - 100) : 0;
    gCircle.shortLine2 = 64 * static_cast<int64_t>(r) - 256;
}

VrCircle vrCurrentCircle()
{
    return gCircle;
}

float vrCurrentSweep()
{
    return gSweep;
}

int vrArcResidualLimit(float sweep, int32_t radius)
{
    const float d = static_cast<float>(radius) * sweep;
    if (d >= 720)
        return 512;
    if (d <= 32)
        return 256;
    const int32_t f =
        sweep <= kPiFloat ? 256 : 256 + static_cast<int32_t>((sweep - kPiFloat) * 50.92958f);
    return static_cast<int>(f + (d - 32) / 688 * static_cast<float>(512 - f));
}

int vrRadiusChangeOk(int32_t r, int32_t newR, int32_t width, int32_t points, int32_t newPoints)
{
    const int32_t change = std::abs(r - newR);
    const int32_t stroke = width / 5;
    if (stroke != 0 && r / stroke <= 5 && change < stroke)
        return 1;
    if (change == 1)
        return 1;
    if (r != 0 && points != 0) {
        const int32_t q = change / r;
        return 0.4 * (newPoints - points) / points >= q ? 1 : 0;
    }
    return 0;
}

int vrRadialPiece(const V_record* piece)
{
    const int type = V_Get_type(piece);
    if (type != V_LINE && type != V_FLAT_ARC)
        return 0;
    const VrPoint s = vrStartOf(piece), e = vrEndOf(piece);
    const int32_t ds = isqrt(vrPointDistance2(s, centre()));
    const int32_t de = isqrt(vrPointDistance2(e, centre()));
    const int32_t difference = std::abs(ds - de);
    const double length = std::sqrt(vrPointDistance2(s, e));
    return difference != 1 && difference >= 0.8 * length ? 1 : 0;
}

int Get_near_and_far_points(const V_record* candidate, const VrArcChain* chain, int atStart,
                            VrPoint* nearPoint, VrPoint* farPoint)
{
    const VrPoint g = atStart ? chain->start : chain->end;
    const VrPoint o = atStart ? chain->end : chain->start;
    const VrPoint s = vrStartOf(candidate), e = vrEndOf(candidate);
    switch (V_Get_type(candidate)) {
    case V_LINE:
    case V_FLAT_ARC:
    case V_JOINED_LINE: {
        const bool sNear = vrPointDistance2(s, g) <= vrPointDistance2(e, g);
        *nearPoint = sNear ? s : e;
        *farPoint = sNear ? e : s;
        return beyond(*farPoint, g, atStart) ? 1 : 0;
    }
    case V_ARC:
    case V_JOINED_ARC: {
        const bool sIn = inSector(s, centre(), chain->start, chain->end);
        const bool eIn = inSector(e, centre(), chain->start, chain->end);
        if (sIn && eIn) {
            const bool sNear = vrPointDistance2(s, g) <= vrPointDistance2(e, g);
            *nearPoint = sNear ? s : e;
            *farPoint = sNear ? e : s;
            return 1;
        }
        if (sIn || eIn)
            return Case_of_one_point_in_sector(candidate, sIn ? s : e, sIn ? e : s, g, o, atStart,
                                               nearPoint, farPoint);
        return vrCaseZeroPointsInSector(s, e, g, atStart, nearPoint, farPoint);
    }
    default: Err_Rtn("Get_near_and_far_points()", VR_NEAR_FAR_ERROR);
    }
}

// --- Growing ---------------------------------------------------------------------

namespace {

bool refusedByOwners(const V_record* r, VrPoint contact)
{
    int owners = 0;
    for (const V_record* o : r->link.owners) {
        if (!o)
            continue;
        ++owners;
        const int type = V_Get_type(o);
        if (type != V_JOINED_ARC && type != V_JOINED_CIRCLE)
            continue;
        if (vrStartOf(o) != contact && vrEndOf(o) != contact)
            continue;
        const int32_t small = std::min(gCircle.r, o->link.radius);
        if (std::abs(gCircle.r - o->link.radius) < small / 4 &&
            small >= o->link.centreX - gCircle.x && small >= o->link.centreY - gCircle.y)
            return true;
    }
    return owners >= V_MAX_OWNERS;
}

// How well a record's or a chain's pixels lie on a circle, or on a line
// while they are one: the noise of their stroke. Pieces of one circle fit
// it together about as well as the noisier of them alone; a join whose
// residual grows by more than a quarter of that and a fifth of a pixel
// bends a shape that is no circle (a short straight between two fillets)
// into one.
int32_t chainResidual(const V_regres& sums)
{
    V_regres copy = sums;
    V_fit_result fit{};
    int32_t residual = V_Circle_fit_regres(&copy, VR_FIT_RESIDUAL, &fit);
    if (residual == VR_FIT_FAILED || (residual & 0x8000))
        residual = V_Line_fit_regres(&copy, VR_FIT_RESIDUAL, &fit);
    if (residual == VR_FIT_FAILED || (residual & 0x8000))
        return 256;
    return std::max<int32_t>(residual, 32);
}

// A straight piece leaving the chain's end along the circle's tangent (a
// lettered B's or P's bar running out of its bow) starts on the circle
// and ends outside it by about its length squared over the diameter,
// where a chord of a ragged arc ends on it. Taken in, the bow runs on
// along the bar, or a P's whole loop closes into a circle, and the bars
// are lost. A piece kTangentBarWidths stroke widths long or more is told
// for a bar when its pixels keep to their line within kTangentBarStraight
// (a ragged arc's chords wander further), its near end lies within half a
// width of the circle and its far end outside it by more than
// kTangentRunOnWidths widths and kTangentRunOnLeast; radial spurs are
// left to the trim after growing.
//
// A lettered bow under kSmallBowWidths widths in radius (an O's end, 3 to
// 15 pixels at 300 dpi) leaves a side of two or three widths by about one
// width at its far end. Such a piece, kSmallBowBarWidths long or more and
// ending outside the circle by more than kSmallBowRunOnWidths and
// kSmallBowRunOnLeast, is a bar too when taking it in loosens the chain's
// fit by more than kSmallBowLooser times: a ragged arc's chord that ends
// as far off a circle not yet settled fits the refitted circle about as
// well as the chain did.
constexpr double kTangentBarWidths = 3;
constexpr double kTangentRunOnWidths = 2;
constexpr double kTangentRunOnLeast = 1;     // pixels
constexpr int32_t kTangentBarStraight = 128; // half a pixel RMS
constexpr double kSmallBowWidths = 6;
constexpr double kSmallBowBarWidths = 2;
constexpr double kSmallBowRunOnWidths = 1;
constexpr double kSmallBowRunOnLeast = 1.5; // pixels
constexpr double kSmallBowLooser = 1.25;

// Whether taking c into the chain of `chainSums` fits the circle more
// than kSmallBowLooser times more loosely than the chain's own noise.
bool loosensSmallBow(const V_record* c, const V_regres& chainSums)
{
    V_regres combined;
    V_Add_regres(&chainSums, c->link.regres, &combined);
    V_fit_result fit{};
    const int32_t after = V_Circle_fit_regres(&combined, VR_FIT_RESIDUAL, &fit);
    // Codes from 0x8000 on stand for residuals of over 128 pixels.
    return after != VR_FIT_FAILED && !(after & 0x8000) &&
           after > kSmallBowLooser * chainResidual(chainSums);
}

bool runsOnAlongTangent(const V_record* c, VrPoint nearPoint, VrPoint farPoint,
                        const V_regres& chainSums)
{
    const int type = V_Get_type(c);
    if ((type != V_LINE && type != V_FLAT_ARC && type != V_JOINED_LINE) || vrRadialPiece(c))
        return false;
    const double width = c->width / 5.0; // widths in fifths of a pixel
    const double length = std::sqrt(vrPointDistance2(vrStartOf(c), vrEndOf(c)));
    const bool smallBow = gCircle.r < kSmallBowWidths * width;
    if (length < (smallBow ? kSmallBowBarWidths : kTangentBarWidths) * width)
        return false;
    const auto off = [](VrPoint p) { return std::sqrt(vrPointDistance2(p, centre())) - gCircle.r; };
    if (std::fabs(off(nearPoint)) > std::max(kTangentRunOnLeast, width / 2))
        return false;
    const double far = off(farPoint);
    const bool runsOn = length >= kTangentBarWidths * width &&
                        far > std::max(kTangentRunOnLeast, kTangentRunOnWidths * width);
    if (!runsOn &&
        !(smallBow && far > std::max(kSmallBowRunOnLeast, kSmallBowRunOnWidths * width) &&
          loosensSmallBow(c, chainSums)))
        return false;
    V_regres copy = *c->link.regres;
    V_fit_result line{};
    const int32_t onLine = V_Line_fit_regres(&copy, VR_FIT_RESIDUAL, &line);
    return onLine != VR_FIT_FAILED && onLine <= kTangentBarStraight;
}

// The direction an arc about the current circle runs at p.
VrDirection tangentAt(VrPoint p)
{
    const VrPoint c = centre();
    return vrUnitDirection(c.y - p.y, p.x - c.x);
}

// The junction at the end of r nearer p.
V_record* junctionNear(const V_record* r, VrPoint p)
{
    return vrPointDistance2(vrStartOf(r), p) <= vrPointDistance2(vrEndOf(r), p)
               ? r->link.startJunction
               : r->link.endJunction;
}

// Whether a gap from the chain's end g to a piece's end n may be crossed:
// a narrow one always, a wider one only from a free end to a free end, as
// the line joins cross theirs (a dashed or broken arc's pieces end free,
// a letter's bow ends on its stem).
bool gapCrossable(VrPoint g, bool gFree, const V_record* c, VrPoint n, uint32_t width)
{
    return vrGapCrossable(g, gFree, c, junctionNear(c, n), n, tangentAt(n), width);
}

struct ArcReadScope {
    ~ArcReadScope()
    {
        vrCloseLocationalRead();
        vrSetReadTypeMask(0xFFFF);
    }
};

Found vrFindArcContinuation(VrArcChain* chain, int atStart, uint16_t mask, int32_t distance,
                            int32_t lastWidth)
{
    const VrPoint g = atStart ? chain->start : chain->end;
    V_record* gRef = atStart ? chain->startRef : chain->endRef;
    Found best;
    ArcReadScope scope;
    vrSetReadTypeMask(mask);
    if (distance > 0) {
        const V_record arc = chainArc(chain);
        VrClipPoint window[VR_ARC_WINDOW_MAX_POINTS];
        int32_t n = 0;
        const int32_t length = gCircle.r < distance ? gCircle.r * 3 / 2 : distance;
        (void)vrArcEndWindow(&arc, atStart, window, &n, length);       // always the count
        (void)Open_locational_read(nullptr, window, n, 1, 0, nullptr); // unstamped
    } else {
        if (!gRef)
            return best;
        (void)Open_locational_read(gRef, nullptr, 0, 1, 0, nullptr); // unstamped
    }
    const bool closed = chain->startRef && chain->startRef == chain->endRef;
    const int32_t own = chainResidual(chain->sums);
    const bool gFree = distance > 0 && vrFreeForGap(gRef, tangentAt(g), [&](const V_record* r) {
                           return inChain(chain, r);
                       });
    bool have = false;
    while (V_record* c = vrNextLocationalRead()) {
        if (inChain(chain, c) || !c->link.regres)
            continue;
        VrPoint n{}, f{};
        if (!Get_near_and_far_points(c, chain, atStart, &n, &f))
            continue;
        const VrPoint cs = vrStartOf(c), ce = vrEndOf(c);
        if (V_Get_type(c) == V_LINE && vrPointDistance2(cs, ce) > gCircle.shortLine2)
            continue;
        if (runsOnAlongTangent(c, n, f, chain->sums))
            continue;
        bool inBand = true;
        for (VrPoint p : {cs, ce}) {
            const double d2 = vrPointDistance2(p, centre());
            inBand = inBand && d2 >= gCircle.inner2 && d2 <= gCircle.outer2;
        }
        if (!inBand)
            continue;
        if (distance == 0 && !vrAttachedAt(0, gRef, c, n.x, n.y))
            continue;
        if (distance > 0 && !(gRef && vrAttachedAt(0, gRef, c, n.x, n.y)) &&
            !gapCrossable(g, gFree, c, n, chain->width))
            continue;
        const bool candidateClosed =
            c->link.startJunction && c->link.startJunction == c->link.endJunction;
        if (closed && !candidateClosed)
            continue;
        V_regres combined;
        V_Add_regres(&chain->sums, c->link.regres, &combined);
        if (combined.count > 32767)
            return Found{};
        V_fit_result fit{};
        const int32_t residual = V_Circle_fit_regres(&combined, VR_FIT_RESIDUAL, &fit);
        if (residual == VR_FIT_FAILED || (residual & 0x8000))
            continue;
        const VrPoint newStart = atStart ? f : chain->start;
        const VrPoint newEnd = atStart ? chain->end : f;
        const float sweep = vrSweepAngle({fit.centreX, fit.centreY}, newStart, newEnd);
        if (residual >= vrArcResidualLimit(sweep, fit.radius) ||
            residual > std::max(own, chainResidual(*c->link.regres)) * 5 / 4 + 48)
            continue;
        const int32_t chainPoints = chain->sums.count;
        const double share = chainPoints ? static_cast<double>(pointsOf(c)) / chainPoints : 1.0;
        if (share < 0.5) {
            const int32_t q = std::abs(gCircle.r - isqrt(vrPointDistance2(f, centre())));
            if (q > (share < 0.1 ? lastWidth / 5 : lastWidth))
                continue;
        }
        const int64_t count = combined.count;
        const int64_t divisor = std::max<int32_t>(residual, 64);
        int64_t score = count >= 4194304 ? count / divisor * 512 : count * 512 / divisor;
        const bool radial = vrRadialPiece(c) != 0;
        if (radial)
            score /= 4;
        bool replace = !have;
        if (have) {
            if (distance > 0 || closed) {
                const VrPoint ce0 = centre();
                const bool a = cross(f, g, ce0, g) > 0;
                const bool b = cross(f, best.nearPoint, ce0, best.nearPoint) > 0;
                replace = atStart ? (!a && b) : (a && !b);
            } else {
                replace = score > best.score;
            }
        }
        if (replace) {
            best = Found{c, fit, score, n, f, radial};
            have = true;
        }
    }
    if (!have || refusedByOwners(best.record, best.nearPoint))
        return Found{};
    if (!vrRadiusChangeOk(gCircle.r, best.fit.radius, best.record->width, chain->sums.count,
                          chain->sums.count + pointsOf(best.record))) {
        if (gSweep <= 0.523f && chain->count < 3)
            chain->weak = 1;
        else
            return Found{};
    }
    return best;
}

// A chain of the seed alone.
void startArcChain(VrArcChain* chain, const V_record* seed)
{
    chain->count = 1;
    chain->firstSideCount = 1;
    chain->startRef = seed->link.startJunction;
    chain->endRef = seed->link.endJunction;
    chain->start = vrStartOf(seed);
    chain->end = vrEndOf(seed);
    chain->width = seed->width;
    chain->sums = *seed->link.regres;
    chain->centre = {seed->link.centreX, seed->link.centreY};
    chain->radius = seed->link.radius;
    chain->weak = 0;
}

bool vrWeakJoinOk(const VrArcChain* chain)
{
    if (chain->count <= 2)
        return false;
    const V_record* first = chain->pieces[0];
    V_regres rest;
    V_Subtract_regres(&chain->sums, first->link.regres, &rest);
    V_fit_result fit{};
    if (V_Circle_fit_regres(&rest, 0, &fit) == VR_FIT_FAILED)
        return false;
    return vrRadiusChangeOk(fit.radius, gCircle.r, first->width, rest.count, chain->sums.count) !=
           0;
}

// Removes a radial last piece taken on this side and refits.
void trimRadialPiece(VrArcChain* chain, int atStart, int32_t sideBegin)
{
    if (chain->count <= sideBegin || chain->count <= 1)
        return;
    V_record* last = chain->pieces[chain->count - 1];
    if (!vrRadialPiece(last))
        return;
    V_Subtract_regres(&chain->sums, last->link.regres, &chain->sums);
    --chain->count;
    // The previous piece's end away from the chain becomes the open end.
    const V_record* previous = chain->pieces[chain->count - 1];
    const int i = chain->count - 1;
    const bool prevStartOut = atStart ? chain->startsFirst[i] != 0 : chain->startsFirst[i] == 0;
    const VrPoint p = prevStartOut ? vrStartOf(previous) : vrEndOf(previous);
    V_record* j = prevStartOut ? previous->link.startJunction : previous->link.endJunction;
    if (chain->count == 1 || i < sideBegin) {
        // Back at the seed of a dashed or plain chain: its own end (its
        // other end when the chain took it against its direction).
        const V_record* seed = chain->pieces[0];
        const bool forward = chain->startsFirst[0] != 0;
        if (atStart) {
            chain->start = forward ? vrStartOf(seed) : vrEndOf(seed);
            chain->startRef = forward ? seed->link.startJunction : seed->link.endJunction;
        } else {
            chain->end = forward ? vrEndOf(seed) : vrStartOf(seed);
            chain->endRef = forward ? seed->link.endJunction : seed->link.startJunction;
        }
    } else if (atStart) {
        chain->start = p;
        chain->startRef = j;
    } else {
        chain->end = p;
        chain->endRef = j;
    }
    V_fit_result fit{};
    if (V_Circle_fit_regres(&chain->sums, 0, &fit) != VR_FIT_FAILED) {
        chain->centre = {fit.centreX, fit.centreY};
        chain->radius = fit.radius;
        vrSetCurrentCircle(fit.centreX, fit.centreY, fit.radius);
    }
    gSweep = vrSweepAngle(centre(), chain->start, chain->end);
}

void growSide(VrArcChain* chain, int atStart, uint16_t mask, int32_t distance)
{
    int32_t lastWidth = chain->pieces[0]->width;
    while (chain->count < VR_ARC_MAX_PIECES) {
        Found found = vrFindArcContinuation(chain, atStart, mask, distance, lastWidth);
        if (!found.record)
            return;
        const VrPoint newStart = atStart ? found.farPoint : chain->start;
        const VrPoint newEnd = atStart ? chain->end : found.farPoint;
        const float sweep = vrSweepAngle(centre(), newStart, newEnd);
        if (!(sweep > 0.8f * gSweep))
            return;
        V_record* c = found.record;
        V_Add_regres(&chain->sums, c->link.regres, &chain->sums);
        const bool farIsStart = vrStartOf(c) == found.farPoint;
        V_record* farRef = farIsStart ? c->link.startJunction : c->link.endJunction;
        if (atStart) {
            chain->start = found.farPoint;
            chain->startRef = farRef;
            chain->startsFirst[chain->count] = farIsStart ? 1 : 0;
        } else {
            chain->end = found.farPoint;
            chain->endRef = farRef;
            chain->startsFirst[chain->count] = farIsStart ? 0 : 1;
        }
        chain->pieces[chain->count++] = c;
        chain->width = vrMeanWidth(chain->pieces, chain->count);
        chain->centre = {found.fit.centreX, found.fit.centreY};
        chain->radius = found.fit.radius;
        vrSetCurrentCircle(found.fit.centreX, found.fit.centreY, found.fit.radius);
        gSweep = sweep;
        lastWidth = c->width;
    }
}

// The drift test after one side: a centre that moved by more than the
// saved radius, or a weak join the whole chain does not bear, undoes the
// growth back to the seed.
bool keepsShape(const VrArcChain* chain, const VrCircle& saved)
{
    const double drift = vrPointDistance2(centre(), {saved.x, saved.y});
    if (drift > static_cast<double>(saved.r2))
        return false;
    return !chain->weak || vrWeakJoinOk(chain);
}

void vrResetArcChain(VrArcChain* chain, const VrCircle& saved, const VrArcChain& seedState)
{
    *chain = seedState;
    gCircle = saved;
    gSweep = vrSweepAngle(centre(), chain->start, chain->end);
}

void vrTrimArcStart(VrArcChain* chain, const VrCircle& saved, const VrArcChain& seedState)
{
    trimRadialPiece(chain, 1, seedState.count);
    if (!keepsShape(chain, saved))
        vrResetArcChain(chain, saved, seedState);
}

// Nothing to check when no piece of the end side remains; a failure drops
// the pieces of both sides.
void vrTrimArcEnd(VrArcChain* chain, const VrCircle& saved, const VrArcChain& seedState,
                  int32_t endBegin)
{
    trimRadialPiece(chain, 0, endBegin);
    if (chain->count > endBegin && !keepsShape(chain, saved))
        vrResetArcChain(chain, saved, seedState);
}

} // namespace

void vrGrowArcChain(VrArcChain* chain, uint16_t mask, int32_t distance)
{
    gSweep = vrSweepAngle(centre(), chain->start, chain->end);
    const VrCircle saved = gCircle;
    const VrArcChain seedState = *chain;

    growSide(chain, 1, mask, distance);
    vrTrimArcStart(chain, saved, seedState);
    chain->firstSideCount = chain->count;

    const int32_t endBegin = chain->count;
    growSide(chain, 0, mask, distance);
    vrTrimArcEnd(chain, saved, seedState, endBegin);
}

// --- Chains to joined records ---------------------------------------------------

namespace {

// A ring of a few pixels' radius that four lines cut at their junctions
// falls into pieces too short to bend: they come out as lines, and no arc
// seeds a chain. The pixels of such a piece still lie on the ring and bend
// with it, so its fit with a piece that meets it gives the ring's circle;
// the straight sides of a small polygon do not bend.
constexpr int32_t kRingMaxRadius = 15;
constexpr int32_t kRingResidual = 128;

bool ringPiece(const V_record* r)
{
    const int t = V_Get_type(r);
    return (t == V_LINE || t == V_FLAT_ARC || t == V_ARC) && r->link.regres &&
           vrPointDistance2(vrStartOf(r), vrEndOf(r)) <= 4.0 * kRingMaxRadius * kRingMaxRadius;
}

// The piece's own pixels bend about as much as the ring does: straight
// lines, such as a cross's arms meeting at its middle, fit no such circle.
bool bendsWithRing(const V_record* r, int32_t radius)
{
    if (V_Get_type(r) != V_LINE)
        return r->link.radius > 0 && r->link.radius <= 2 * radius;
    V_fit_result own{};
    const int32_t residual = V_Circle_fit_regres(r->link.regres, 0, &own);
    return residual != VR_FIT_FAILED && own.radius > 0 && own.radius <= 2 * radius;
}

int liveReferences(const V_record* junction)
{
    int n = 0;
    for (int i = 0; i < V_Topo_ref_count(junction); ++i)
        n += V_Get_topo_ref(junction, i) != nullptr;
    return n;
}

// A line from the junction j to a free end, no longer than its stroke is
// wide: what a one-pixel bump of a ragged edge thins into.
bool stubFrom(const V_record* line, const V_record* j)
{
    const V_record* far =
        line->link.startJunction == j ? line->link.endJunction : line->link.startJunction;
    return far && far != j && liveReferences(far) == 1 &&
           vrPointDistance2(vrStartOf(line), vrEndOf(line)) * 25 <=
               double(line->width) * line->width;
}

// Every piece at the junction j that the chain has not taken is a stub.
bool onlyStubsAt(const VrArcChain* chain, const V_record* j)
{
    for (int k = 0; k < V_Topo_ref_count(j); ++k) {
        const V_record* other = V_Get_topo_ref(j, k);
        if (other && !inChain(chain, other) && !stubFrom(other, j))
            return false;
    }
    return true;
}

// The chain's piece i is too short to show a bend of its own (its sagitta
// on the circle, c²/8r, under half a pixel: its pixels are a straight run
// whatever the circle) and goes by its neighbours: it lies between two
// pieces of the chain, or it ends the stroke, its far end free or met by
// stubs alone and no other stroke leaving its near end (where two arcs of
// a coil meet, the stub of the cusp is no end of either).
bool shortPieceOfChain(const VrArcChain* chain, int32_t i, int32_t radius)
{
    const V_record* piece = chain->pieces[i];
    if (vrPointDistance2(vrStartOf(piece), vrEndOf(piece)) >= 4.0 * radius)
        return false;
    int sharedEnds = 0;
    bool freeEnd = false, nearClear = true;
    for (const V_record* j : {piece->link.startJunction, piece->link.endJunction}) {
        if (!j)
            return false;
        bool shared = false;
        for (int32_t q = 0; q < chain->count && !shared; ++q)
            shared = q != i && (chain->pieces[q]->link.startJunction == j ||
                                chain->pieces[q]->link.endJunction == j);
        if (shared) {
            ++sharedEnds;
            nearClear = nearClear && onlyStubsAt(chain, j);
        } else if (j == chain->startRef || j == chain->endRef) {
            freeEnd = onlyStubsAt(chain, j);
        }
    }
    if (sharedEnds == 2)
        return true;
    const bool atEnd =
        i == chain->firstSideCount - 1 || (i == chain->count - 1 && i >= chain->firstSideCount);
    return atEnd && freeEnd && nearClear;
}

// A small arc of a symbol, cut by the spurs of its ragged edge into pieces
// too short to bend on their own, never closes: it joins when it turns
// through a quarter of a circle or more on a radius of at least two and a
// half stroke widths (a stroke's rounded corner, or a letter's corner of
// two short lines, turns on less), its pieces together fit the circle
// within half a pixel or a quarter of the stroke's width, whichever is
// more (the skeleton of a ragged stroke three pixels wide wanders about
// its middle by more than half a pixel), and each of them bends with it (a
// square's straight sides do not) or is too short to tell.
bool bentSmallArc(const VrArcChain* chain)
{
    V_fit_result fit{};
    const int32_t residual = V_Circle_fit_regres(&chain->sums, VR_FIT_RESIDUAL, &fit);
    // Widths are in fifths of a pixel, residuals in 1/256 pixel.
    const int32_t limit =
        std::max<int32_t>(kRingResidual, static_cast<int32_t>(int64_t(chain->width) * 256 / 20));
    if (residual == VR_FIT_FAILED || (residual & 0x8000) || residual >= limit ||
        fit.radius * 10 < 5 * int64_t(chain->width) ||
        vrSweepAngle({fit.centreX, fit.centreY}, chain->start, chain->end) < kPiFloat / 2)
        return false;
    for (int32_t i = 0; i < chain->count; ++i) {
        const V_record* piece = chain->pieces[i];
        if (piece->link.regres && shortPieceOfChain(chain, i, fit.radius))
            continue;
        if (!piece->link.regres || !bendsWithRing(piece, fit.radius) ||
            vrStraightAgainstCircle(piece->link.regres,
                                    std::sqrt(vrPointDistance2(vrStartOf(piece), vrEndOf(piece))),
                                    fit.radius))
            return false;
    }
    return true;
}

// A small ring closed of lines and flat arcs, one of them a straight side
// of 8 pixels or more against its circle (vrStraightAgainstCircle): a
// small square or polygon whose ragged edge kept the vectorizer from
// making arcs of its corners, not a circle; its sides stay lines. Rings
// under 1.4 stroke widths' radius are not judged: their skeleton's sides
// are straight runs whatever the ring. A ring with an arc among its pieces
// still closes (a clean small square's ring, which the recentring
// measures on the ink and turns into its sides).
bool closesOnStraightSides(const VrArcChain* chain)
{
    V_fit_result fit{};
    if (V_Circle_fit_regres(&chain->sums, 0, &fit) == VR_FIT_FAILED ||
        fit.radius * 5 < 1.4 * chain->width)
        return false;
    for (int32_t i = 0; i < chain->count; ++i)
        if (V_Get_type(chain->pieces[i]) == V_ARC)
            return false;
    for (int32_t i = 0; i < chain->count; ++i) {
        const V_record* piece = chain->pieces[i];
        if (piece->link.regres &&
            vrStraightAgainstCircle(piece->link.regres,
                                    std::sqrt(vrPointDistance2(vrStartOf(piece), vrEndOf(piece))),
                                    fit.radius))
            return true;
    }
    return false;
}

// A chain closed round a lettered D, or a P's or B's bowl and the stem
// between its bars, fits its circle within the residual limits: the RMS
// spreads the corners over the whole loop. Its stem is a straight side
// against that circle (vrStraightAgainstCircle: its pixels keep to their
// own line, where a ring's chord bends with the ring) that leaves it
// somewhere between its ends by more than kOffCircleWidths of the stroke,
// off the ink a ring of that stroke would have. Such sides holding more
// than kOffCircleShare of the loop's pixels make it no circle, and its
// pieces stay lines and arcs, when each of its arcs keeps to its own
// circle within kSoundArcResidual: an arc that took in a bar running off
// its bow stands for both no better than the circle. A line that a circle
// touches gives the chain its stretch between their junctions, a smaller
// share.
constexpr double kOffCircleWidths = 0.5;
constexpr double kOffCircleShare = 0.25;
constexpr int32_t kSoundArcResidual = 112; // 1/256 pixel

bool closedLoopIsNoCircle(const VrArcChain* chain)
{
    V_fit_result fit{};
    if (V_Circle_fit_regres(&chain->sums, VR_FIT_FINE_UNITS, &fit) == VR_FIT_FAILED)
        return false;
    const double cx = fit.centreX / 1024.0, cy = fit.centreY / 1024.0, r = fit.radius / 1024.0;
    const double off = kOffCircleWidths * chain->width / 5; // widths in fifths of a pixel
    int64_t offPoints = 0;
    for (int32_t i = 0; i < chain->count; ++i) {
        const V_record* piece = chain->pieces[i];
        const int type = V_Get_type(piece);
        if ((type != V_LINE && type != V_FLAT_ARC) || !piece->link.regres)
            continue;
        const VrPoint a = vrStartOf(piece), b = vrEndOf(piece);
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double chord2 = dx * dx + dy * dy;
        if (!vrStraightAgainstCircle(piece->link.regres, std::sqrt(chord2), r))
            continue;
        // Along a segment the distance from the centre is largest at an
        // end and least at the foot of the perpendicular.
        const double t =
            chord2 > 0 ? std::clamp(((cx - a.x) * dx + (cy - a.y) * dy) / chord2, 0.0, 1.0) : 0;
        const double nearest = std::hypot(a.x + t * dx - cx, a.y + t * dy - cy);
        const double farthest =
            std::max(std::hypot(a.x - cx, a.y - cy), std::hypot(b.x - cx, b.y - cy));
        if (farthest - r > off || r - nearest > off)
            offPoints += piece->link.regres->count;
    }
    if (offPoints <= kOffCircleShare * chain->sums.count)
        return false;
    for (int32_t i = 0; i < chain->count; ++i) {
        const V_record* piece = chain->pieces[i];
        if (V_Get_type(piece) != V_ARC || !piece->link.regres)
            continue;
        V_fit_result own{};
        const int32_t residual = V_Circle_fit_regres(piece->link.regres, VR_FIT_RESIDUAL, &own);
        if (residual == VR_FIT_FAILED || (residual & 0x8000) || residual > kSoundArcResidual)
            return false;
    }
    return true;
}

// Junctions inside the open small arcs joined in the pass under way.
std::vector<V_record*> gSmallArcJunctions;

// The one-pixel bumps of a ragged edge thin into stubs: a line no longer
// than its stroke is wide from a junction inside a small arc to a free
// end. While the arc was lines, line joining took them in; beside the
// joined arc they would stand alone. They go once the pass is over (its
// iteration may be one over lines).
void dropSmallArcSpurs()
{
    std::sort(gSmallArcJunctions.begin(), gSmallArcJunctions.end());
    gSmallArcJunctions.erase(std::unique(gSmallArcJunctions.begin(), gSmallArcJunctions.end()),
                             gSmallArcJunctions.end());
    for (V_record* junction : gSmallArcJunctions) {
        // Counted again only when a spur went: a junction of a dithered
        // area holds thousands of references.
        int live = liveReferences(junction);
        for (int i = 0; i < V_Topo_ref_count(junction); ++i) {
            V_record* line = V_Get_topo_ref(junction, i);
            if (!line || V_Get_type(line) != V_LINE || line->link.owners[0] ||
                (line->typeWord & V_MARK_MASK) || live < 3)
                continue;
            V_record* free = line->link.startJunction == junction ? line->link.endJunction
                                                                  : line->link.startJunction;
            if (!free || free == junction || V_Get_type(free) != V_BLOB ||
                liveReferences(free) != 1 ||
                vrPointDistance2(vrStartOf(line), vrEndOf(line)) * 25 >
                    double(line->width) * line->width)
                continue;
            V_Remove_topo_references(junction, line);
            V_Delete_record(free);
            V_Delete_record(line);
            live = liveReferences(junction);
            i = -1; // the references may have moved
        }
    }
    gSmallArcJunctions.clear();
}

// A line from the junction j to a free end, no longer than one and a half
// times its stroke is wide: a bump of a ragged edge, thinned.
bool bumpFrom(const V_record* line, const V_record* j)
{
    const V_record* far =
        line->link.startJunction == j ? line->link.endJunction : line->link.startJunction;
    return far && far != j && liveReferences(far) == 1 &&
           vrPointDistance2(vrStartOf(line), vrEndOf(line)) * 25 <=
               2.25 * double(line->width) * line->width;
}

// r is a piece of a joined arc and bends with it (a square's side that a
// wrong corner arc took does not).
bool pieceOfJoinedArc(const V_record* r)
{
    for (const V_record* o : r->link.owners)
        if (o && V_Get_type(o) == V_JOINED_ARC)
            return r->link.regres &&
                   !vrStraightAgainstCircle(r->link.regres,
                                            std::sqrt(vrPointDistance2(vrStartOf(r), vrEndOf(r))),
                                            o->link.radius);
    return false;
}

// Line joining takes a piece of an arc together with the bump beside it
// into one joined line, before the arc joins or after: the line and the
// arc then share that piece, and sharing it out between them cuts the arc
// short of its end. A joined line made of pieces of joined arcs and bumps
// at their junctions alone goes; its bumps then go as the arcs' stubs do.
void dropBumpLinesOnArcs()
{
    constexpr uint16_t kSimple = (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC);
    std::vector<std::pair<V_record*, V_record*>> owned; // joined line, piece
    V_Iterate_begin(kSimple, 0);
    while (V_record* r = V_Iterate_next())
        for (V_record* o : r->link.owners)
            if (o && V_Get_type(o) == V_JOINED_LINE)
                owned.emplace_back(o, r);
    V_Iterate_end();
    std::sort(owned.begin(), owned.end());
    for (size_t a = 0, b = 0; a < owned.size(); a = b) {
        while (b < owned.size() && owned[b].first == owned[a].first)
            ++b;
        std::vector<V_record*> onArc, bumps, junctions;
        for (size_t i = a; i < b; ++i)
            (pieceOfJoinedArc(owned[i].second) ? onArc : bumps).push_back(owned[i].second);
        bool drop = !onArc.empty() && !bumps.empty();
        for (const V_record* bump : bumps) {
            V_record* at = nullptr;
            for (const V_record* piece : onArc)
                for (V_record* j : {piece->link.startJunction, piece->link.endJunction})
                    if (j && (j == bump->link.startJunction || j == bump->link.endJunction) &&
                        bumpFrom(bump, j))
                        at = j;
            drop = drop && at;
            junctions.push_back(at);
        }
        if (!drop)
            continue;
        for (size_t i = a; i < b; ++i)
            V_Remove_owner(owned[i].second, owned[a].first);
        V_Delete_record(owned[a].first);
        // A bump left to itself beside the arc goes, its free end with it.
        for (size_t i = 0; i < bumps.size(); ++i) {
            V_record* bump = bumps[i];
            V_record* j = junctions[i];
            V_record* free =
                bump->link.startJunction == j ? bump->link.endJunction : bump->link.startJunction;
            if (bump->link.owners[0] || (bump->typeWord & V_MARK_MASK) ||
                V_Get_type(free) != V_BLOB || liveReferences(j) < 3)
                continue;
            V_Remove_topo_references(j, bump);
            V_Delete_record(free);
            V_Delete_record(bump);
        }
    }
}

void vrDropShortJoinedLines(VrArcChain* chain)
{
    const int64_t limit = 2 * gCircle.shortLine2;
    for (int32_t i = 0; i < chain->count; ++i) {
        for (int k = 0; k < V_MAX_OWNERS; ++k) {
            V_record* o = chain->pieces[i]->link.owners[k];
            if (!o || V_Get_type(o) != V_JOINED_LINE)
                continue;
            if (vrPointDistance2(vrStartOf(o), vrEndOf(o)) > static_cast<double>(limit))
                continue;
            int64_t owned = 0;
            for (int32_t p = 0; p < chain->count; ++p)
                if (V_Line_has_owner(chain->pieces[p], o))
                    owned += pointsOf(chain->pieces[p]);
            if (owned != pointsOf(o))
                continue;
            for (int32_t p = 0; p < chain->count; ++p)
                V_Remove_owner(chain->pieces[p], o);
            V_Delete_record(o);
            k = -1; // the slots moved down
        }
    }
}

// 1 when the pieces folded into one closed piece, now a circle.
bool vrCombineArcPieces(VrArcChain* chain)
{
    int32_t kept = 0;
    for (int32_t i = 1; i < chain->count; ++i) {
        V_record* k = chain->pieces[kept];
        V_record* a = chain->pieces[i];
        V_record* kEnd = chain->startsFirst[kept] ? k->link.endJunction : k->link.startJunction;
        V_record* aStart = chain->startsFirst[i] ? a->link.startJunction : a->link.endJunction;
        if (kEnd && kEnd == aStart) {
            int swapped = chain->startsFirst[kept] ? 0 : 1;
            (void)Combine_recs(k, a, kEnd, 3, &swapped); // always 1
            chain->startsFirst[kept] = swapped ? 0 : 1;
            continue;
        }
        ++kept;
        chain->pieces[kept] = a;
        chain->startsFirst[kept] = chain->startsFirst[i];
    }
    chain->count = kept + 1;
    V_record* first = chain->pieces[0];
    if (chain->count == 1 && first->link.startJunction &&
        first->link.startJunction == first->link.endJunction) {
        V_Change_type(first, V_CIRCLE);
        return true;
    }
    return false;
}

void vrMakeArcJoin(const VrArcChain* chain, int startType)
{
    int type = V_JOINED_ARC;
    if (chain->startRef && chain->startRef == chain->endRef) {
        type = V_JOINED_CIRCLE;
    } else if (startType == V_FLAT_ARC) {
        V_fit_result line{};
        const int32_t residual = V_Line_fit_regres(&chain->sums, VR_FIT_RESIDUAL, &line);
        if (residual < 256)
            type = V_JOINED_STRAIGHT_RUN;
    }
    V_regres* sums = V_Create_regres();
    V_record* joined = V_Create_record(type);
    *sums = chain->sums;
    joined->width =
        static_cast<uint16_t>(std::min<uint32_t>(vrMeanWidth(chain->pieces, chain->count), 65535));
    joined->weight = static_cast<uint16_t>(std::min<int32_t>(chain->sums.count, 32767));
    joined->link.startJunction = chain->startRef;
    joined->link.endJunction = chain->endRef;
    V_Set_start(joined, chain->start.x, chain->start.y);
    V_Set_end(joined, chain->end.x, chain->end.y);
    joined->link.centreX = gCircle.x;
    joined->link.centreY = gCircle.y;
    joined->link.radius = gCircle.r;
    joined->link.regres = sums;
    V_Link_record(joined);
    for (int32_t i = 0; i < chain->count; ++i) {
        addOwner(chain->pieces[i], joined);
        vrMarkArcPiece(chain->pieces[i]);
    }
}

} // namespace

void vrJoinArcChain(VrArcChain* chain, int startType, uint16_t candidateMask, int32_t distance,
                    int32_t chainFactor)
{
    vrGrowArcChain(chain, candidateMask, distance);
    if (chain->count < 2)
        return;
    const bool closed = chain->startRef && chain->startRef == chain->endRef;
    const bool openSmall = chain->ringOnly && !closed;
    if (openSmall && !bentSmallArc(chain))
        return;
    if (chain->ringOnly && closed && closesOnStraightSides(chain))
        return;
    if (closed && closedLoopIsNoCircle(chain))
        return;
    if (startType == V_FLAT_ARC) {
        const V_record* first = chain->pieces[0];
        bool goOn = false;
        for (int k = 0; k < 3 && !goOn; ++k) {
            const V_record* o = first->link.owners[k];
            if (o && V_Get_type(o) == V_JOINED_LINE) {
                const VrPoint s = vrStartOf(o), e = vrEndOf(o);
                goOn = (s == chain->start && e == chain->end) ||
                       (s == chain->end && e == chain->start);
            }
        }
        for (int32_t i = 0; i < chain->count && !goOn; ++i)
            goOn = chain->pieces[i]->link.owners[0] == nullptr;
        if (!goOn)
            return;
    }
    const uint32_t m = vrMeanWidth(chain->pieces, chain->count);
    if (m == 0 || static_cast<int64_t>(chain->sums.count) * 5 / m < chainFactor)
        return;
    // Each piece names the records that own it, and the junction merges
    // find a joined record through its pieces: a piece with no slot left
    // could not name the arc, which would go on naming junctions freed
    // under it.
    for (int32_t i = 0; i < chain->count; ++i)
        if (chain->pieces[i]->link.owners[V_MAX_OWNERS - 1])
            return;
    vrDropShortJoinedLines(chain);
    vrReverseMembers(chain->pieces, chain->startsFirst, chain->firstSideCount);
    if (distance > 0 && vrCombineArcPieces(chain))
        return;
    if (chain->count < 2)
        return;
    vrMakeArcJoin(chain, startType);
    if (openSmall)
        for (int32_t i = 0; i + 1 < chain->count; ++i) {
            const V_record* p = chain->pieces[i];
            V_record* j = chain->startsFirst[i] ? p->link.endJunction : p->link.startJunction;
            if (j && V_Get_type(j) == V_BLOB)
                gSmallArcJunctions.push_back(j);
        }
}

void vrJoinArcPass(int startType, uint16_t candidateMask, int32_t distance, int32_t chainFactor,
                   int32_t pieceFactor)
{
    VrArcChain chain;
    V_Iterate_begin(static_cast<uint16_t>(1u << startType), 0);
    while (V_record* r = V_Iterate_next()) {
        if (!seedJunction(r->link.startJunction) || !seedJunction(r->link.endJunction))
            continue;
        if (r->typeWord & 0x0006)
            continue;
        if (r->width == 0 || !r->link.regres ||
            static_cast<int64_t>(pointsOf(r)) * 6 / r->width < pieceFactor)
            continue;
        if (r->link.radius <= 0)
            continue;
        vrSetCurrentCircle(r->link.centreX, r->link.centreY, r->link.radius);
        chain.type = V_ARC;
        chain.ringOnly = r->link.radius <= 15 ? 1 : 0;
        chain.pieces[0] = r;
        chain.startsFirst[0] = 1;
        startArcChain(&chain, r);
        vrJoinArcChain(&chain, startType, candidateMask, distance, chainFactor);
    }
    V_Iterate_end();
    dropSmallArcSpurs();
    if (distance > 0)
        vrRemoveCombinedRecords(candidateMask);
}

// --- Small rings of short lines --------------------------------------------------

namespace {

// The circle of the closest fit of the line with a short piece that meets
// it at either junction; false when none fits a small circle.
bool ringSeedCircle(const V_record* line, V_fit_result* circle)
{
    int32_t bestResidual = kRingResidual;
    for (const V_record* j : {line->link.startJunction, line->link.endJunction}) {
        const int32_t n = V_Topo_ref_count(j);
        for (int32_t i = 0; i < n; ++i) {
            const V_record* other = V_Get_topo_ref(j, i);
            if (!other || other == line || !ringPiece(other))
                continue;
            V_regres combined;
            V_Add_regres(line->link.regres, other->link.regres, &combined);
            V_fit_result fit{};
            const int32_t residual = V_Circle_fit_regres(&combined, VR_FIT_RESIDUAL, &fit);
            if (residual == VR_FIT_FAILED || (residual & 0x8000) || residual >= bestResidual ||
                fit.radius <= 0 || fit.radius > kRingMaxRadius ||
                !bendsWithRing(line, fit.radius) || !bendsWithRing(other, fit.radius))
                continue;
            bestResidual = residual;
            *circle = fit;
        }
    }
    return bestResidual < kRingResidual;
}

} // namespace

void vrJoinRingPass(uint16_t candidateMask, int32_t distance, int32_t chainFactor,
                    int32_t pieceFactor)
{
    VrArcChain chain;
    V_Iterate_begin(static_cast<uint16_t>(1u << V_LINE), 0);
    while (V_record* r = V_Iterate_next()) {
        if (!seedJunction(r->link.startJunction) || !seedJunction(r->link.endJunction) ||
            r->link.startJunction == r->link.endJunction)
            continue;
        if (r->typeWord & 0x0006)
            continue;
        if (r->width == 0 || !ringPiece(r) ||
            static_cast<int64_t>(pointsOf(r)) * 6 / r->width < pieceFactor)
            continue;
        V_fit_result fit{};
        if (!ringSeedCircle(r, &fit))
            continue;
        vrSetCurrentCircle(fit.centreX, fit.centreY, fit.radius);
        chain.type = V_ARC;
        chain.ringOnly = 1;
        chain.pieces[0] = r;
        chain.startsFirst[0] = 1;
        startArcChain(&chain, r);
        chain.centre = {fit.centreX, fit.centreY};
        chain.radius = fit.radius;
        // A line has no direction about the centre: the chain runs as arcs do.
        if (vrSweepAngle(chain.centre, chain.start, chain.end) > kPiFloat) {
            std::swap(chain.start, chain.end);
            std::swap(chain.startRef, chain.endRef);
            chain.startsFirst[0] = 0;
        }
        vrJoinArcChain(&chain, V_ARC, candidateMask, distance, chainFactor);
    }
    V_Iterate_end();
    dropBumpLinesOnArcs();
    dropSmallArcSpurs();
    if (distance > 0)
        vrRemoveCombinedRecords(candidateMask);
}

// --- Dashed arcs -------------------------------------------------------------------

namespace {

// The least bow of a dashed arc's three seed dashes off their chord, in
// stroke widths.
constexpr double kDashedArcLeastBowWidths = 1;

bool dashSized(const V_record* q)
{
    if (!q->link.regres)
        return false;
    const int32_t n = pointsOf(q);
    const int32_t stroke = std::max(q->width / 5, 1);
    const int32_t ratio = n / stroke;
    return ratio >= 7 && ratio <= 25;
}

// The nearest free dash of a like width ahead of q's start or end.
V_record* dashNeighbour(V_record* q, int atStart)
{
    const int32_t n = pointsOf(q);
    const VrPoint g = atStart ? vrStartOf(q) : vrEndOf(q);
    const VrPoint o = atStart ? vrEndOf(q) : vrStartOf(q);
    double dx = q->link.dirX / 32767.0, dy = q->link.dirY / 32767.0;
    if ((static_cast<double>(g.x) - o.x) * dx + (static_cast<double>(g.y) - o.y) * dy < 0) {
        dx = -dx;
        dy = -dy;
    }
    const double px = dy, py = -dx, s = 2.0 * n;
    const auto at = [&](double a, double b) {
        return VrClipPoint{g.x + static_cast<int32_t>(a * dx + b * px),
                           g.y + static_cast<int32_t>(a * dy + b * py)};
    };
    const VrClipPoint window[] = {at(-10, 10), at(-10, -10), at(0.8 * s, -0.2 * s),
                                  at(0.8 * s, 0.2 * s)};
    ArcReadScope scope;
    vrSetReadTypeMask(1u << V_LINE);
    (void)Open_locational_read(nullptr, window, 4, 1, 0, nullptr); // unstamped
    V_record* best = nullptr;
    double bestD2 = 0;
    const int32_t w = q->width;
    while (V_record* c = vrNextLocationalRead()) {
        if (c == q || (c->typeWord & 0x0C0F) || c->link.owners[0] || !dashSized(c))
            continue;
        if (std::abs(c->width - w) > std::max(20, w / 2))
            continue;
        const double d2 =
            std::min(vrPointDistance2(g, vrStartOf(c)), vrPointDistance2(g, vrEndOf(c)));
        if (!best || d2 < bestD2) {
            best = c;
            bestD2 = d2;
        }
    }
    return best;
}

VrPoint fartherEnd(const V_record* r, VrPoint from)
{
    const VrPoint s = vrStartOf(r), e = vrEndOf(r);
    return vrPointDistance2(s, from) >= vrPointDistance2(e, from) ? s : e;
}

} // namespace

void vrFindDashedArcs(int32_t distance, int32_t chainFactor, int32_t pieceFactor)
{
    constexpr uint16_t kDashCandidates = (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_ARC);
    (void)chainFactor; // the seed chains grow with their own factor
    (void)pieceFactor;
    VrArcChain chain;
    V_Iterate_begin(1u << V_LINE, 1);
    while (V_record* q = V_Iterate_next()) {
        if (!dashSized(q))
            continue;
        V_record* first = dashNeighbour(q, 1);
        V_record* third = first ? dashNeighbour(q, 0) : nullptr;
        if (!first || !third || first == third)
            continue;
        const VrPoint a = fartherEnd(first, vrStartOf(q));
        const VrPoint b = fartherEnd(third, vrEndOf(q));
        const VrPoint mid{q->link.centreX, q->link.centreY};
        VrPoint c{};
        int32_t r = 0;
        if (!vrCircleThrough3IntPoints(a, mid, b, &c, &r))
            continue;
        // Three dashes that bow less than a stroke off their chord are a
        // dashed line's, a little askew, not an arc's.
        const double half = std::sqrt(vrPointDistance2(a, b)) / 2;
        const double bow = r > half ? r - std::sqrt(static_cast<double>(r) * r - half * half) : r;
        if (bow * 5 < kDashedArcLeastBowWidths * first->width)
            continue;
        const int64_t t = static_cast<int64_t>((first->width + 5) / 10) * ((first->width + 5) / 10);
        bool onCircle = true;
        for (const V_record* dash : {first, q, third})
            for (VrPoint p :
                 {vrStartOf(dash), VrPoint{dash->link.centreX, dash->link.centreY}, vrEndOf(dash)})
                onCircle = onCircle && vrPointCircleDistance2(p, c, r) <= static_cast<double>(t);
        if (!onCircle)
            continue;
        vrSetCurrentCircle(c.x, c.y, r);
        bool short3 = true;
        for (const V_record* dash : {first, q, third})
            short3 = short3 && vrPointDistance2(vrStartOf(dash), vrEndOf(dash)) <=
                                   static_cast<double>(gCircle.shortLine2);
        if (!short3)
            continue;
        // The gaps between the dashes are crossed as the arc joins cross
        // theirs: a letter's bows end on its stems.
        const auto crossable = [&](const V_record* dash, VrPoint end, const V_record* next) {
            const V_record* j = junctionNear(dash, end);
            const bool free =
                vrFreeForGap(j, tangentAt(end), [dash](const V_record* r) { return r == dash; });
            const VrPoint near =
                vrPointDistance2(vrStartOf(next), end) <= vrPointDistance2(vrEndOf(next), end)
                    ? vrStartOf(next)
                    : vrEndOf(next);
            return gapCrossable(end, free, next, near, dash->width);
        };
        if (!crossable(q, vrStartOf(q), first) || !crossable(q, vrEndOf(q), third))
            continue;
        // Pieces in chain order as arcs run: the start side is where the
        // direction from the centre turns back.
        const bool aFirst = vrSweepAngle(c, a, b) <= vrSweepAngle(c, b, a);
        chain.type = V_ARC;
        chain.width = first->width;
        V_Add_regres(first->link.regres, q->link.regres, &chain.sums);
        V_Add_regres(&chain.sums, third->link.regres, &chain.sums);
        chain.centre = c;
        chain.radius = r;
        const VrPoint startPoint = aFirst ? a : b;
        const VrPoint endPoint = aFirst ? b : a;
        V_record* startDash = aFirst ? first : third;
        V_record* endDash = aFirst ? third : first;
        chain.start = startPoint;
        chain.end = endPoint;
        chain.startRef = vrStartOf(startDash) == startPoint ? startDash->link.startJunction
                                                            : startDash->link.endJunction;
        chain.endRef = vrStartOf(endDash) == endPoint ? endDash->link.startJunction
                                                      : endDash->link.endJunction;
        chain.pieces[0] = q;
        chain.pieces[1] = startDash;
        chain.pieces[2] = endDash;
        chain.startsFirst[0] = 1;
        chain.startsFirst[1] = vrStartOf(startDash) == startPoint ? 1 : 0;
        chain.startsFirst[2] = vrStartOf(endDash) == endPoint ? 0 : 1;
        chain.count = 3;
        chain.firstSideCount = 2;
        chain.weak = 0;
        chain.ringOnly = 0;
        vrJoinArcChain(&chain, V_ARC, kDashCandidates, distance, 10);
    }
    V_Iterate_end();
    // Spatial chains combine touching pieces: those combined away go, as
    // after the other spatial passes, before their work bits are cleared.
    vrRemoveCombinedRecords(kDashCandidates);
}
