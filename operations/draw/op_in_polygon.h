// Regular polygon input (33527): the shape values from the polygon dialog,
// then one polygon of lines at each clicked centre.
//
//   VCKOpInPolygon   steps 0 values wanted, 1 and 2 a radius typed, 3 the
//                    centres; each polygon is N separate lines under one
//                    undo record (type 30, data N)
//   PolygonVertices  the N + 1 corners of a polygon, the last on the first
//
// Corners: with N corners, radius r, rotation t (degrees) and mode m, the
// start angle is b = 90 − t for odd N and −t for even N; the corner radius
// R = r / cos(180° / N) in mode 1 (r reaches the edges) and r in mode 0
// (r reaches the corners); corner i = C − R (cos a_i, sin a_i) with
// a_i = b + 360 i / N, on the y-down sheet. So a triangle points up and a
// square starts at the left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/operate.h"

std::vector<tagDVT2D> PolygonVertices(tagDVT2D centre, double radius, int32_t count,
                                      double rotation, int32_t mode);

class VCKOpInPolygon : public VCKOperate {
public:
    static constexpr int32_t kCentreStep = 3;

    std::u16string GetTitle() const override { return u"多角形"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The base, then the dialog: Cancel answers 0 and stays at step 0.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // The polygon at the cursor and the circle of the radius about it.
    int DrawFeedback(CKDrawContext& ctx) override;
    // Before the centres the dialog; at step 3 one polygon.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Back to the values: the dialog again.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Step 0 a radius, step 3 a centre.
    int OnKeyIn() override;

    // The polygon dialog with the values as they stand; the count, rotation
    // and mode come back whatever the answer, the radius only on OK.
    int EditShapeValues();

    tagDVT2D Centre() const { return centre_; }
    double Radius() const { return radius_; }
    int32_t CornerCount() const { return count_; }
    double Rotation() const { return rotation_; }
    int32_t Mode() const { return mode_; }

private:
    tagDVT2D centre_{};
    double radius_ = 100; // mm
    int32_t count_ = 3;
    double rotation_ = 0; // degrees
    int32_t mode_ = 0;
};
