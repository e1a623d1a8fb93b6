// Display order relative to an element (commands 34032 "in front of" and
// 34033 "behind"): the entities selected when the operation starts move in
// the drawing order to stand directly after (in front of) or directly
// before (behind) the entity the user clicks.
//
//   VCKOpDispOrder   the operation
//
// The drawing order is held per class (draw-order lists: 0 fills, 1
// construction lines, 2 other geometry, 3 texts and dimensions); a click
// rearranges only the clicked entity's list, moving the selected ids of
// that list as one block in their previous relative order. Selected
// construction lines never move. The ids are taken once, at Begin; every
// click is a complete move, one undo record when the order changes and
// none when it does not. The right button ends the operation through
// command 33482, which clears the selection and restarts object
// selection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entities/entity_id.h"
#include "operations/operate.h"

class VCKOpDispOrder : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // 0 (the operation does not start) when nothing is selected.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // The move at the snapped point: 1 when an entity was clicked, else 0.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override { return 2; }

    int32_t TargetIndex() const { return targetIndex_; }

private:
    int32_t targetIndex_ = 0;
    std::vector<EntityId> fills_;    // list 0, in list order
    std::vector<EntityId> texts_;    // list 3
    std::vector<EntityId> geometry_; // list 2
    DBox selectionBox_ = DBox::Empty();
};
