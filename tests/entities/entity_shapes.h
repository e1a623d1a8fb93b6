// The shapes the entity tests build their drawings from, each made whole in
// one call and owned by the caller; a test file keeps the shapes only it
// uses beside its tests.
#pragma once

#include <memory>

#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/line.h"

inline std::unique_ptr<CKRVLine> Line(tagDVT2D a, tagDVT2D b)
{
    auto l = std::make_unique<CKRVLine>();
    l->start = a;
    l->end = b;
    return l;
}
inline std::unique_ptr<CKRVLine> Line(double x0, double y0, double x1, double y1)
{
    return Line(tagDVT2D{x0, y0}, tagDVT2D{x1, y1});
}

inline std::unique_ptr<CKRVCline> Cline(tagDVT2D a, tagDVT2D b)
{
    auto c = std::make_unique<CKRVCline>();
    c->first = a;
    c->second = b;
    return c;
}
inline std::unique_ptr<CKRVCline> Cline(double x0, double y0, double x1, double y1)
{
    return Cline(tagDVT2D{x0, y0}, tagDVT2D{x1, y1});
}

inline std::unique_ptr<CKRVCircle> Circle(tagDVT2D c, double r)
{
    auto e = std::make_unique<CKRVCircle>();
    e->centre = c;
    e->radius = r;
    return e;
}
inline std::unique_ptr<CKRVCircle> Circle(double x, double y, double r)
{
    return Circle(tagDVT2D{x, y}, r);
}

// The quarter of the ellipse with semi-axes 10 along x and 5 along y about
// the origin, from (10, 0) to (0, 5).
inline std::unique_ptr<CKRVEarc> QuarterEllipse()
{
    auto e = std::make_unique<CKRVEarc>();
    e->a = 10;
    e->b = 5;
    e->start = {10, 0};
    e->end = {0, 5};
    e->direction = 1;
    return e;
}
