// Object selection: a click picks the entity under the cursor, a drag
// picks the entities wholly inside its window. A plain gesture replaces
// the selection, Shift adds to it and Ctrl toggles what it hits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "operations/operate.h"

class VCKOpSelObj : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The selection filter's check box and button join the coordinate mode
    // in vector mode under a titled operation.
    std::vector<int32_t> GetOptionControls() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    // A typed point is the first or second corner; the second always
    // replaces the selection. A line that does not read is not taken.
    int OnEnterKey(CFsView* view) override;
    // The free cursor point: a pick is never pulled onto a snap point.
    int32_t GetStepPickKind() override { return 1; }

    // A gesture from `first` to `second` (sheet mm) with the keys held,
    // against the document's root group; 1 when the selection changed.
    int SelectBetween(tagDVT2D first, tagDVT2D second, uint32_t keys);

private:
    tagDVT2D first_{};
    tagDVT2D current_{};
};

std::unique_ptr<VCKOperate> MakeSelObj(uint32_t command);
