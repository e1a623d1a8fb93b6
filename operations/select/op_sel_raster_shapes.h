// Raster selection along a drawn shape: the raster objects that a line
// (two presses), an arc (start, end and a point on it) or a circle (two
// points of a diameter) runs along. They work on the active layer only.
// Shift inverts the remove mode, and they always add while the select
// action mode is vectorize on select; typed points always add.
//
//   VCKOpSelLine   Ctrl while dragging turns the line to the angle step
//                  and keeps the pointer on its end
//   VCKOpSelArc    three collinear points select nothing; the right
//                  button steps back and puts the pointer on the end
//   VCKOpSelCirc   the circle over the two points as its diameter
#pragma once

#include <cstdint>

#include "operations/operate.h"

class VCKOpSelLine : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    // The end follows the cursor, turned to the angle step with Ctrl.
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnEnterKey(CFsView* view) override;
    int32_t GetStepPickKind() override { return 1; }

private:
    // One press at `at`; `flags` are the keys, none when typed.
    void Press(uint32_t flags, tagDVT2D at, bool typed);

    tagDVT2D first_{};
    tagDVT2D current_{};
};

class VCKOpSelCirc : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The circle over the two points.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnEnterKey(CFsView* view) override;
    int32_t GetStepPickKind() override { return 1; }

private:
    void Press(uint32_t flags, tagDVT2D at, bool typed);

    tagDVT2D first_{};
    tagDVT2D current_{};
};

class VCKOpSelArc : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The line from start to end, then the arc through the third point.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnEnterKey(CFsView* view) override;
    int32_t GetStepPickKind() override { return 1; }

private:
    void Press(uint32_t flags, tagDVT2D at, bool typed);
    // The circle through start, the point on the arc and end; 0 or the
    // collinear status.
    int Circle(int& clockwise);

    tagDVT2D centre_{};
    double radius_ = 0;
    tagDVT2D start_{};
    tagDVT2D end_{};
    tagDVT2D onArc_{};
};
