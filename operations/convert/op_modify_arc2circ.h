// Arc to circle (command 33772): a clicked arc becomes, after the user
// confirms, the full circle of the same centre and radius, in the arc's
// place in the drawing order and in its entity group.
//
//   VCKOpModifyArc2Circ   the operation
//   MakeModifyArc2Circ    its factory maker
//
// The pick has no tolerance: the nearest entity on a shown layer is taken,
// and anything but an arc is passed over without a word.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/operate.h"

class VCKOpModifyArc2Circ : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // At step 1 the picked arc, copied in the rubber-band pen.
    int DrawFeedback(CKDrawContext& ctx) override;
    // The conversion at the snapped point: 1 when an arc was picked
    // (converted or not), else 0.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override { return step_ == 0 ? 2 : 0; }

    int32_t EntityIndex() const { return entityIndex_; }

private:
    int32_t entityIndex_ = 0;
};

std::unique_ptr<VCKOperate> MakeModifyArc2Circ(uint32_t command);
