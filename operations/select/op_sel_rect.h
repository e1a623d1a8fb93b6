// Window selection by two presses, in four variants by command:
//
//   33458  the pixels inside the window (raster)
//   33459  the raster objects crossing or inside the window
//   33462  the texts inside the window (text-sized objects in raster)
//   33463  the text-sized raster objects along the line of the two points
//
// Both corners snap by the point mode. A window of zero width or height
// does nothing. In raster mode Ctrl inverts the remove mode; in vector
// mode 33462 replaces (Shift adds, Ctrl toggles) the selected texts, and
// the others hand the remove flag to the window selection as its toggle.
#pragma once

#include <cstdint>
#include <memory>

#include "operations/operate.h"

class VCKOpSelRect : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The window, or the line for the text along a line.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    // A typed point is a corner; the second selects without keys (a window
    // of zero width or height still selects unless both corners agree).
    int OnEnterKey(CFsView* view) override;
    int32_t GetStepPickKind() override { return 0; }

private:
    bool AlongLine() const;
    // The snapped cursor point snapped once more by the step's snap flags.
    tagDVT2D PressPoint(uint32_t flags, DcPoint point, CFsView* view);
    // The second corner's selection with the keys `flags` (0 when typed).
    void Select(uint32_t flags, bool typed);

    tagDVT2D first_{};
    tagDVT2D current_{};
};
