// Text recognition in a rotated rectangle (33756): two clicks give the
// base line of a line of raster text, a third its height. The text-sized
// raster objects inside the rectangle are selected on the active image
// layer, the view's picture of the area is handed to the confirm dialog,
// and the built-in recognizer turns the selection into text entities at
// the rectangle's angle, under one undo record.
//
//   VCKOpConvText         the operation
//   DrawingToImagePoints  sheet millimetres to image pixels
//   MakeConvText          its factory maker
//
// Angles are counter-clockwise on the screen, where the sheet's y grows
// downward: angle = atan2(-(y1 - y0), x1 - x0) in [0, 2π). A rotated
// rectangle selects its bounding box and then removes the corner
// triangles between the box and the rectangle.
//
// A recognition the user cancels, or one that made nothing while the
// recognised raster is erased ("CvTx_Del"), is rolled back through its
// undo record, so the raster comes back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "geometry/dvt2d.h"
#include "operations/operate.h"

class CFsDoc;
struct gPoint;

class VCKOpConvText : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"文字認識変換"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnKeyIn() override;

    const std::array<tagDVT2D, 5>& Corners() const { return p_; }
    double Angle() const { return angle_; }

private:
    // p2 onto the perpendicular of the base line through p1, never below it.
    tagDVT2D projectHeight(tagDVT2D s) const;
    void recognize();
    void removeCornerTriangles(CFsDoc& doc);
    // The view's pixels per mm (1 without a view).
    double ViewPixelsPerMm() const;

    std::array<tagDVT2D, 5> p_{};
    int32_t baseLength_ = 0, height_ = 0; // screen pixels
    double angle_ = 0;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    int32_t boxWidth_ = 0, boxHeight_ = 0; // screen pixels
};

int DrawingToImagePoints(const CFsDoc& document, int count, const tagDVT2D* sheet, gPoint* image);

std::unique_ptr<VCKOperate> MakeConvText(uint32_t command);
