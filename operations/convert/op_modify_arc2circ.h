// Arc to circle (command 33772): a clicked arc becomes, after the user
// confirms, the full circle of the same centre and radius, in the arc's
// place in the drawing order and in its entity group.
//
//   VCKOpModifyArc2Circ   the operation
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/convert/op_replace_picked.h"

class VCKOpModifyArc2Circ : public VCKOpReplacePicked {
public:
    VCKOpModifyArc2Circ();

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // At step 1 the picked arc, copied in the rubber-band pen.
    int DrawFeedback(CKDrawContext& ctx) override;

private:
    void Replace(CFsDoc& doc, int32_t index) override;
};
