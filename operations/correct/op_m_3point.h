// The three-point correction (command 33757): three clicks span a
// parallelogram P0, P1, P2, P3 on the current image layer; its picture is
// warped onto the axis-parallel rectangle that keeps the first side's
// corner and length and the parallelogram's height, as one undo step.
#pragma once

#include <cstdint>
#include <memory>

#include "operations/operate.h"
#include "raster/picture/rast_geometry.h"

// The rectangle of three clicked points, in image pixels.
struct ThreePointFrame {
    double turn = 0;       // radians, counter-clockwise in pixel terms
    int32_t side = 0;      // the first side's length, whole pixels
    gPoint source[4] = {}; // the parallelogram, Q0 … Q3
    gPoint target[4] = {}; // the rectangle, corner for corner; target[0] is Q0
    gPoint low{}, high{};  // the window around both, 4 pixels wider each way
};

// p3 closes the parallelogram (p2 + p0 − p1); the factors are the
// document's pixels a millimetre.
ThreePointFrame ThreePointRectangle(tagDVT2D p0, tagDVT2D p1, tagDVT2D p2, double ppmX,
                                    double ppmY);

class VCKOpM3Point : public VCKOperate {
public:
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;

private:
    void correct();

    tagDVT2D p_[5] = {}; // P0, P1, P2, P3 and P0 again, the preview's outline
};

std::unique_ptr<VCKOperate> MakeM3Point(uint32_t command);
