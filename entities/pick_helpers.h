// Picking steps shared by the kinds' hit tests, nearest points and
// segment crossings (hit_test.cpp).
#pragma once

#include <cstddef>
#include <vector>

#include "entities/rsvt.h"
#include "geometry/boxes.h"
#include "geometry/ellipses.h"

double Dist2(tagDVT2D a, tagDVT2D b);

int InBox(const DBox& b, tagDVT2D p);

DBox BoxOf(tagDVT2D a, tagDVT2D b);

int SegmentsMeet(tagDVT2D p, tagDVT2D q, tagDVT2D a, tagDVT2D b);

// Candidates offered in order; a later one replaces only when strictly nearer.
struct Nearest {
    double best = 3.4e38;
    tagDVT2D point;
    bool found = false;
    void Offer(tagDVT2D p, tagDVT2D candidate)
    {
        const double d = Dist2(p, candidate);
        if (!found || d < best) {
            best = d;
            point = candidate;
            found = true;
        }
    }
    int Give(const CKRsVt* self, const CKRsVt*& entity, tagDVT2D& nearest, double& dist2) const
    {
        if (!found)
            return 0;
        entity = self;
        nearest = point;
        dist2 = best;
        return 1;
    }
};

// The nearest point of a chain of segments; closed adds last → first.
void OfferChain(Nearest& n, tagDVT2D p, const std::vector<tagDVT2D>& v, bool closed);

int ChainCrosses(tagDVT2D p, tagDVT2D q, const tagDVT2D* v, size_t count, bool closed);

MxEllipse EllipseOf(tagDVT2D c, double a, double b, double rot);

// Outside the ellipse grown by the pick tolerance on both axes.
bool OutsideGrownEllipse(tagDVT2D local, double a, double b, double tolerance);

// Squared distance to the ellipse along the ray from its centre.
double RadialDist2(tagDVT2D local, double a, double b);

// Lines and construction lines answer alike over their two defining points.
int NearestOnSegment(const CKRsVt* self, tagDVT2D a, tagDVT2D b, tagDVT2D p, const CKRsVt*& entity,
                     tagDVT2D& nearest, double& dist2);

int NearerEnd(const CKRsVt* self, tagDVT2D a, tagDVT2D b, tagDVT2D p, const CKRsVt*& entity,
              tagDVT2D& nearest, double& dist2);
