// The measuring operations: they take snapped points, show a rubber band
// and hand the value to a result dialog (dialogs/model/dlg_calc.h); the
// drawing is never changed. After each result the operation waits for
// its first point again.
//
//   VCKOpCalcLength   33700: the distance between two points
//   VCKOpCalcAngle    33701: the angle at a vertex, then one point on each
//                     arm
//   VCKOpCalcArea     33702: area, perimeter and open length of a polygon
//   VCKOpCalcMLength  33703: the length of a chain of points
//   ActiveCalcUnits   what the result dialogs convert with
//   Make…             the factory makers
//
// Angles: the counter-clockwise sweep (in sheet coordinates, SweepAngle)
// seen from the vertex, from the direction of the second arm point to that
// of the first, in (0, 2π]; equal directions give the whole turn. Area:
// with p0 … pn−1 the clicked points and pn = p0,
//   perimeter P = Σ |pi − pi−1|, i = 1 … n;  open length L = P − |pn − pn−1|;
//   area A = |Σ (yi−1 + yi)(xi − xi−1) / 2| (the shoelace in trapezoids).
// Lengths are 0 when both coordinate differences are below 1e-200.
//
// Ctrl held turns a new point about the previous one onto the nearest
// multiple of the angle step (SnapPointToAngleStep); while dragging, the
// mouse cursor then follows the point unless it is within 5 pixels of it.
// Every point taken becomes the document's last input point.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dlg_calc.h"
#include "entities/polyline.h"
#include "operations/operate.h"

// The display unit of the options; the active document's measuring scale
// (1/1 without one or with a term not positive) and resolution (else the
// default DPI of the options).
CalcUnits ActiveCalcUnits();

class VCKOpCalcLength : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"２点距離"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The line from the first to the second point.
    int DrawFeedback(CKDrawContext& ctx) override;
    // Step 0 the first point; step 1 the second, then the result.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Back to step 0.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // A typed point, as a click.
    int OnKeyIn() override;

    tagDVT2D First() const { return first_; }
    tagDVT2D Second() const { return second_; }

private:
    tagDVT2D first_{};
    tagDVT2D second_{};
};

class VCKOpCalcAngle : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"３点角度"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // Vertex to first arm point; from step 2 also vertex to second arm
    // point and an arc of a third of the shorter arm over the angle.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // One step back; the mouse cursor goes to the point of the new step.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    // The angle measured, in (0, 2π].
    static double Angle(tagDVT2D vertex, tagDVT2D first, tagDVT2D second);
    // 0 the vertex, 1 the first arm point, 2 the second.
    tagDVT2D Point(int index) const { return points_[static_cast<size_t>(index)]; }

private:
    std::array<tagDVT2D, 3> points_{};
};

class VCKOpCalcArea : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"面積・周長"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The coordinate-mode combo; from step 2 also the finish button 112.
    std::vector<int32_t> GetOptionControls() const override;
    // The polyline closed (area) or open (chain).
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // The polyline through the clicked points and the moving vertex.
    int DrawFeedback(CKDrawContext& ctx) override;
    // A click on the previous vertex is refused (0).
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // The last clicked vertex goes; at step 0 nothing. The moving vertex
    // and the mouse cursor go to the clicked vertex now last.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Enter finishes from step 2; a typed point is not taken.
    int OnKeyIn() override;
    // 112 finishes with at least two clicked points; others are ignored.
    int OnOptionCommand(int32_t control) override;

    // The clicked points and the moving vertex.
    const std::vector<tagDVT2D>& Vertices() const { return polyline_.vertices; }

    static constexpr int32_t kFinishButton = 112;

protected:
    // Whether the polyline closes: the area, not the chain.
    virtual bool Closed() const { return true; }
    // The result of the clicked points p0 … pn−1 (n ≥ 2).
    virtual void ShowResult(const std::vector<tagDVT2D>& points);

private:
    void finish();

    CKRVPolyLine polyline_;
};

class VCKOpCalcMLength : public VCKOpCalcArea {
public:
    std::u16string GetTitle() const override { return u"多点距離"; }

protected:
    bool Closed() const override { return false; }
    void ShowResult(const std::vector<tagDVT2D>& points) override;
};
