// Corner processing: two lines that share one end point get their corner
// rounded by an arc or cut by a straight line.
//
//   VCKOpAngProcess  picks line 1, then line 2, asks for the method and
//                    the length (CDlgAngPros) and makes the corner under
//                    one undo record (type 29)
//   CornerSettings   the method and length every document shares, kept
//                    across uses and seeding the dialog
//
// The round is the circle of the length as radius that touches both lines
// inside the corner; each line is cut back from the corner to its touch
// point and the arc of at most half a turn joins the two. The chamfer cuts
// each line back by the length measured from the corner and joins the new
// ends by a line. Picks are unsnapped element picks (GetStepPickKind 2).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/operate.h"

struct CornerSettings {
    int32_t method = 0;  // 0 round, 1 chamfer
    double length = 5.0; // mm: the radius, or the depth along each line
};
CornerSettings& cornerSettings();

class VCKOpAngProcess : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"角処理"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int32_t GetStepPickKind() override { return step_ <= 1 ? 2 : 0; }
    int OnEnterKey(CFsView* view) override;

    int32_t FirstIndex() const { return first_; }

private:
    // A click at the sheet point p; 1 when it was taken.
    int Click(tagDVT2D p);
    int PickFirst(tagDVT2D p);
    int PickSecond(tagDVT2D p);
    // Runs the dialog until the corner is made or the user cancels.
    void RunCornerDialog();
    // The corner by the current settings; false, with the message shown
    // and nothing changed, when it cannot be made.
    bool MakeCorner();
    void RedrawAll();

    int32_t first_ = -1;
    int32_t second_ = -1;
};
