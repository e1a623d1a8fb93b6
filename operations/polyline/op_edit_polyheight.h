// Heights of contour polylines ("ポリライン高さ").
//
//   VCKOpEditPolyHeight   a click picks one polyline, a drag draws a fence
//                         across several; the heights dialog (CDlgPolyHeight)
//                         gives one height, or a base height and an
//                         increment that rise in the order in which the
//                         fence crosses the polylines from its start
//   IsIndexContourHeight  whether a height is a multiple of the
//                         index-contour interval
//
// Heights are metres; a polyline keeps its height in millimetres (metres
// × 1000) with its height flag set. The first OK names the last two layers
// of the layer table the main and the index contour layers; from then on
// every polyline given a height moves to the index contour layer when its
// height is a multiple of the interval typed as "計曲線高さ", else to the
// main contour layer, and takes that layer's colour as its pen.
//
// Steps: 0 waiting; 1 from the press to the release (the prompts show the
// heights while the dialog is open). The values typed stay for the next
// fence while the operation lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/dvt2d.h"
#include "operations/operate.h"

class VCKOpEditPolyHeight : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"ポリライン高さ"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    void End() override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t, DcPoint, CFsView* view) override { return CancelGesture(view); }
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnEnterKey(CFsView* view) override;

    struct Picked {
        int32_t index;   // in the root group
        double distance; // of the crossing from the fence's start
    };
    // The polylines the last click or fence picked, until the dialog ends.
    const std::vector<Picked>& PickedList() const { return picked_; }
    double BaseHeight() const { return baseHeight_; }
    double SingleHeight() const { return singleHeight_; }
    double HeightIncrement() const { return increment_; }
    const std::u16string& ContourText() const { return contourText_; }

private:
    void pickFence();
    void pickClick();
    // The pick, the dialog and the heights, with the fence ending at the
    // current point.
    void release();
    void applyHeights(double base, double increment, const std::u16string& contourText);

    tagDVT2D start_{};
    tagDVT2D current_{};
    double baseHeight_ = 0;
    double singleHeight_ = 0;
    double increment_ = 1;
    std::u16string contourText_;
    std::vector<Picked> picked_;
    int32_t pickMode_ = 0; // 1 fence, 0 click
    bool askingHeights_ = false;
};

// Both in millimetres. For a non-zero interval L, |height| less |L| as
// often as it stays positive ends at exactly 0; for L = 0 the height is 0.
bool IsIndexContourHeight(double height, double interval);
