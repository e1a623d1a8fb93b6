// Dimension sub-elements: the simple pieces a dimension breaks itself into
// to be drawn, picked and exported. This is what the pieces share; each
// kind has a file of its own.
//
//   kTypeSubLine 257 … kTypeSubPoly 261   the pieces' type codes
//   CMxSubEnt                             the pieces' base: flag, value,
//                                         part code, scan-line crossings,
//                                         segment crossings, picking
//   sub_line.h, sub_arc.h, sub_circle.h, sub_term.h, sub_poly.h
//                                         the pieces; sub_element_list.h
//                                         the list a dimension owns
//
// The pieces turn by RotatePoints, not by the entity interface's rule: the
// line pieces and terminators take Rotate's c as the cosine and s as the
// sine, x' = Bx + dx·c − dy·s, y' = By + dx·s + dy·c; the arc, circle and
// leader pieces take them the other way round. Dimensions rely on both.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "entities/rsvt.h"
#include "geometry/segment_intersections.h"

constexpr int32_t kTypeSubLine = 257;
constexpr int32_t kTypeSubArc = 258;
constexpr int32_t kTypeSubCirc = 259;
constexpr int32_t kTypeSubTerm = 260;
constexpr int32_t kTypeSubPoly = 261;

class CMxSubEnt : public CKRsVt {
public:
    uint8_t flag = 0;
    int32_t value = -1;
    int32_t partCode = 0;

    virtual int IsSubElement() const { return 1; }
    virtual int IsComposite() const { return 0; }
    // Crossings with the line y = v; the list is set only when there are any.
    virtual int ScanLineCrossings(double v, CKVt2DMNAr& list) const;
    virtual int IsPointInside(tagDVT2D p, double tolerance) const;
    // How many times the segment crosses the piece (bounded), at most
    // `maximum` where the piece is a point list.
    virtual int CountSegmentCrossings(const MxSegment& segment, int maximum) const;
    // The squared distance of p for picking; 1 when measured (near enough
    // for the kind's own test).
    virtual int DistanceTo(tagDVT2D p, double tolerance, double& dist2) const;
    using CKRsVt::DistanceTo;
    void Mirror(int, const int32_t*, tagDVT2D) override {}
    void MirrorY(double) override {}

protected:
    void CopySubTo(CMxSubEnt& other) const;

    static void SetCrossings(CKVt2DMNAr& list, std::initializer_list<tagDVT2DMN> records);
};
