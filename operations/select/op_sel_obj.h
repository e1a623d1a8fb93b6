// Object selection: a click picks the entity under the cursor, a drag
// picks the entities wholly inside its window. A plain gesture replaces
// the selection, Shift adds to it and Ctrl toggles what it hits.
//
// With grips on ("DynamicDrag"), a press on a grip of the selection drags
// that grip (the entity is reshaped at the release), and a press on a
// selected entity away from its grips drags the whole selection (moved at
// the release, copied with Shift). A press counts as a drag once the
// cursor has travelled "DragJudgeLen" pixels; a release outside the view
// cancels the drag. The base's drag members hold the state:
//
//   buttonDown_       grip-armed: grips are on and the button is down
//   dragMoved_        the drag has started
//   gripDragState_    0 none, 1 a grip hit, 2 grips again with their
//                     copies in hand, 3 the whole selection dragged
//   dragKind_         the selection drag: 0 none, 1 armed, 2 dragging
//   gripDragStart_    the drag origin; dragPoint_ the drag position
//   dragStartBounds_  the selection box when the press came
//   pointBuffer_[0]   the last drag point, from which the ghosts move on
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "operations/operate.h"

class VCKOpSelObj : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    // The zone prompts, or "点を指定してください。" while dragging.
    std::u16string GetStatusPrompt() const override;
    // The selection filter's check box and button join the coordinate mode
    // in vector mode under a titled operation.
    std::vector<int32_t> GetOptionControls() const override;
    // Grips at rest; the window, the dragged grips or the selection's box
    // and ghosts where the drag puts them.
    int DrawFeedback(CKDrawContext& ctx) override;
    // The grips under the cursor, for the grip cursor.
    int OnHover(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    // A typed point is the first or second corner; the second always
    // replaces the selection. A line that does not read is shown by the
    // command bar's error tip and not taken.
    int OnEnterKey(CFsView* view) override;
    // The free cursor point: a pick is never pulled onto a snap point; a
    // drag snaps by the point mode.
    int32_t GetStepPickKind() override;
    // The grip cursor over a grip at rest.
    int32_t GetCursorId() override;

private:
    // A click at `second` or a window from `first` (rule of the keys aside);
    // 1 when the selection changed.
    int SelectGesture(tagDVT2D first, tagDVT2D second, int toggle);
    // The release in vector mode.
    void ReleaseVector(uint32_t flags, DcPoint point);
    // Grips show for a small enough selection, or when forced.
    bool GripsShown();

    tagDVT2D first_{};
    tagDVT2D current_{};
};

std::unique_ptr<VCKOperate> MakeSelObj(uint32_t command);
