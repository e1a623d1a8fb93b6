// An elliptic arc from three points: the ends of one axis, a point whose
// distance from that axis is the other semi-axis, then the arc's start and
// end, each a click or a typed angle.
//
//   VCKOpInEarc3P   33581
//
// The ellipse: centre the midpoint of P0 P1, semi-axis a half their
// distance along LineAngle(P0, P1) (y-down, in [0, 2π)), b the distance of
// P2 from their line. The start and end are where the ray from the centre
// toward the click (or the typed sheet angle, from +x toward the top of
// the sheet) meets the ellipse; a ray that meets nothing leaves that end
// on the a axis. The arc runs counter-clockwise on the sheet, flag 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "entities/earc.h"
#include "entities/oval.h"
#include "operations/operate.h"

class VCKOpInEarc3P : public VCKOperate {
public:
    VCKOpInEarc3P();

    std::u16string GetTitle() const override { return u"3点楕円弧"; }
    // The ghosts take the attributes of the document's current layer.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // One step back; the cursor goes to the point of the step now current.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Steps 0 to 2 a point, 3 and 4 an angle in degrees.
    int OnKeyIn() override;
    // The ellipse while the start and end are given.
    CKRsVt* GetEntityInProgress() override;

    const CKRVOval& Ellipse() const { return ellipse_; }
    const CKRVEarc& Arc() const { return arc_; }
    tagDVT2D Point(int index) const { return points_.at(static_cast<size_t>(index)); }

private:
    // The arc of the ellipse from the direction of P3 to that of P4.
    void buildArc();
    // The point where the ray from the centre toward `toward` meets the
    // ellipse; false when it meets nothing.
    bool onEllipse(tagDVT2D toward, tagDVT2D& out) const;

    CKRVOval ellipse_;
    CKRVEarc arc_;
    std::array<tagDVT2D, 5> points_{};
};
