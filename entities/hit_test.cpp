// The steps the kinds' hit tests, nearest points and segment crossings
// share, and the pick box tests. Distances are squared throughout; ties
// keep the earlier candidate so that the result does not depend on
// rounding between equal choices.
#include "entities/hit_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "entities/draw/draw_text.h"
#include "entities/pick_helpers.h"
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

double Dist2(tagDVT2D a, tagDVT2D b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

int InBox(const DBox& b, tagDVT2D p)
{
    return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY;
}

DBox BoxOf(tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D ends[2] = {a, b};
    DBox box;
    CalcPointsBox(2, ends, box);
    return box;
}

int SegmentsMeet(tagDVT2D p, tagDVT2D q, tagDVT2D a, tagDVT2D b)
{
    tagDVT2D x;
    return IntersectSegments(p, q, a, b, x);
}

// The nearest point of a chain of segments; closed adds last → first.
void OfferChain(Nearest& n, tagDVT2D p, const std::vector<tagDVT2D>& v, bool closed)
{
    const size_t count = v.size();
    if (count < 2)
        return;
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
        tagDVT2D q;
        DistanceToSegment(v[i], v[(i + 1) % count], p, q);
        n.Offer(p, q);
    }
}

int ChainCrosses(tagDVT2D p, tagDVT2D q, const tagDVT2D* v, size_t count, bool closed)
{
    if (count < 2)
        return 0;
    for (size_t i = 0; i + 1 < count; ++i)
        if (SegmentsMeet(p, q, v[i], v[i + 1]))
            return 1;
    return closed && SegmentsMeet(p, q, v[count - 1], v[0]);
}

MxEllipse EllipseOf(tagDVT2D c, double a, double b, double rot)
{
    return MxEllipse{c, a, b, rot};
}

// Outside the ellipse grown by the pick tolerance on both axes.
bool OutsideGrownEllipse(tagDVT2D local, double a, double b, double tolerance)
{
    const double u = local.x / (a + tolerance), w = local.y / (b + tolerance);
    return u * u + w * w > 1;
}

// Squared distance to the ellipse along the ray from its centre.
double RadialDist2(tagDVT2D local, double a, double b)
{
    const double r = std::hypot(local.x / a, local.y / b);
    if (r <= 1e-200)
        return std::min(a, b) * std::min(a, b);
    const double du = local.x / r - local.x, dw = local.y / r - local.y;
    return du * du + dw * dw;
}

// Lines and construction lines answer alike over their two defining points.
int NearestOnSegment(const CKRsVt* self, tagDVT2D a, tagDVT2D b, tagDVT2D p, const CKRsVt*& entity,
                     tagDVT2D& nearest, double& dist2)
{
    DistanceToSegment(a, b, p, nearest);
    entity = self;
    dist2 = Dist2(p, nearest);
    return 1;
}

int NearerEnd(const CKRsVt* self, tagDVT2D a, tagDVT2D b, tagDVT2D p, const CKRsVt*& entity,
              tagDVT2D& nearest, double& dist2)
{
    Nearest n;
    n.Offer(p, a);
    n.Offer(p, b);
    return n.Give(self, entity, nearest, dist2);
}

int IsInPickBox(const CKRsVt& entity, tagDVT2D p, double tolerance)
{
    DBox box;
    entity.GetBoundingBox(box);
    return p.x >= box.minX - tolerance && p.x <= box.maxX + tolerance &&
           p.y >= box.minY - tolerance && p.y <= box.maxY + tolerance;
}

int TextBoxDistance(const tagDVT2D c[4], tagDVT2D p, int32_t& part, double& dist2)
{
    int edge = -1;
    double best = 0;
    int index;
    double d;
    if (FindNearestSegment(4, c, sizeof(tagDVT2D), p, index, d)) {
        edge = index;
        best = d;
    }
    if (PointSegmentDistance2(p, c[3], c[0], d) && (edge < 0 || d < best)) {
        edge = 3;
        best = d;
    }
    if (edge >= 0 && best <= 0.9) {
        part = edge;
        dist2 = best;
        return 1;
    }
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const tagDVT2D a = c[i], b = c[(i + 1) % 4];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        positive += cross > 0;
        negative += cross < 0;
    }
    if (!(positive && negative)) {
        part = 4;
        dist2 = 0.25;
        return 1;
    }
    // Just outside, within 1 mm of an edge: still a hit, at its distance.
    if (edge >= 0 && best <= 1.0) {
        part = edge;
        dist2 = best;
        return 1;
    }
    return 0;
}
