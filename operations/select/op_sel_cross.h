// Crossing selection: a line dragged from the press to the release selects
// every entity it crosses (in raster mode every object it touches); a
// gesture within half the pick tolerance is a click on the entity or
// object under the cursor. A plain gesture replaces the selection, Shift
// adds to it and Ctrl toggles what it hits; in raster mode Ctrl inverts
// the remove mode instead. The selection's grips show while at rest.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "operations/operate.h"
#include "raster/picture/rast_geometry.h"

class VCKOpSelCross : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The selection filter's check box and button join the coordinate mode
    // in vector mode under a titled operation.
    std::vector<int32_t> GetOptionControls() const override;
    // The grips at rest, the line while it is drawn.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    // The first typed point starts the line, the second ends it as a
    // release without keys would.
    int OnEnterKey(CFsView* view) override;
    int32_t GetStepPickKind() override { return 1; }

private:
    // The release at `current` (sheet mm); `end` is the same point in image
    // pixels.
    void Release(uint32_t flags, tagDVT2D current, gPoint end);

    tagDVT2D first_{};
    tagDVT2D current_{};
};
