// The plain line, circle and arc records: the dimension pieces are made of
// them, and other code uses them as temporary geometry.
//
//   tagMxLINE, tagMxCIRC, tagMxARC      the fields
//   CMxLine, CMxCirc, CMxArc         the records with their box; the arc
//                                       also its scan-line crossings
//   GetArcAngles, IsPointNearArc        the arc's sweep
//
// Arc direction flag 1 runs from the start through increasing atan2 angles
// to the end, 0 through decreasing ones.
#pragma once

#include <cstdint>

#include "geometry/dvt2d.h"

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

class CMxLine : public tagMxLINE {
public:
    virtual ~CMxLine() = default;
    virtual int GetBox(DBox& box) const;
};
class CMxCirc : public tagMxCIRC {
public:
    virtual ~CMxCirc() = default;
    virtual int GetBox(DBox& box) const;
};
class CMxArc : public tagMxARC {
public:
    virtual ~CMxArc() = default;
    // The exact box: the ends and the extreme points the arc passes.
    virtual int GetBox(DBox& box) const;
    int ScanCrossings(double v, CKVt2DMNAr& list) const;
};

// s and e in [0, 2π) with e ≥ s along the arc's counter-clockwise run;
// 1 (and e = s + 2π) when the ends agree within 1e-6 in angle.
int GetArcAngles(const tagMxARC& arc, double& s, double& e);
int IsPointNearArc(const tagMxARC& arc, tagDVT2D p, double tolerance);
