// The multi-point correction (command 33763): the user clicks up to 20
// pairs on the current image layer, each a point of the picture and where
// it must go; the right click shows them in "ワーピング", and its OK
// rubber-sheets the layer's selected picture so that every point moves to
// its place, as one undo step.
//
// Steps: 0 a point of the picture, 1 its destination (the pending pair
// follows the mouse), 2 the dialog. A double click on a pair's marker picks
// that pair up again; "原点移動" in the dialog lets the next click set an
// origin that the dialog's coordinates count from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dialogs/model/dlg_warping.h"
#include "operations/operate.h"

class VCKOpMWarping : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDblClk(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnEnterKey(CFsView* view) override;

    // The completed pairs (sheet mm), the pending one and its state.
    const std::vector<WarpPair>& Pairs() const { return dialog_.pairs; }
    const WarpPair& Pending() const { return pending_; }
    bool Swapped() const { return swapped_; }
    bool OriginMode() const { return originMode_; }
    double Magnification() const { return dialog_.magnification; }

private:
    void clickAt(tagDVT2D at);
    void completePending();
    // A completed pair whose marker lies within 3 pixels of the device
    // point becomes the pending pair again.
    bool repickPair(DcPoint device);
    void dialogStep();
    void applyWarp();
    void redrawAll();

    CDlgWarping dialog_; // holds the completed pairs and the magnification
    WarpPair pending_{};
    bool swapped_ = false; // the pending pair is a re-picked one, ends exchanged
    bool originMode_ = false;
};

std::unique_ptr<VCKOperate> MakeMWarping(uint32_t command);
