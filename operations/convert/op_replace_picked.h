// The one-click conversions that ask before they change the drawing: the
// entity of one kind nearest the click is selected and shown, the user
// confirms, and the derived operation replaces it under undo.
//
//   VCKOpReplacePicked   the shared pick, question and clean-up
//
// The pick has no tolerance: the nearest entity on a shown layer is taken,
// and an entity of another kind is passed over without a word. Cancel
// clears the selection; either way the operation waits for the next click.
#pragma once

#include <cstdint>
#include <string_view>

#include "operations/operate.h"

class CFsDoc;

class VCKOpReplacePicked : public VCKOperate {
public:
    // 1 when an entity of the kind was picked (replaced or not), else 0.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) final;
    int OnKeyIn() final;
    int32_t GetStepPickKind() final { return step_ == 0 ? 2 : 0; }

    int32_t EntityIndex() const { return entityIndex_; }

protected:
    VCKOpReplacePicked(int32_t type, std::u16string_view question)
        : type_(type), question_(question)
    {}

    // Replaces the entity at `index` (of the kind) under one undo record;
    // the replacement is made whole or not at all.
    virtual void Replace(CFsDoc& doc, int32_t index) = 0;

    int32_t entityIndex_ = 0;

private:
    int32_t type_;
    std::u16string_view question_;
};
