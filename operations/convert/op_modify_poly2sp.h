// Polyline to free curve (command 34023): a clicked polyline becomes,
// after the user confirms, a cubic free curve through its vertices, open
// or closed as the polyline was.
//
//   VCKOpModifyPoly2Sp   the operation
//
// The curve keeps the polyline's array slot (and so its entity group) but
// goes to the end of its draw-order list, drawn over its neighbours. A
// polyline of too few vertices for a curve (two open, three closed) stays
// as it is, selected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/convert/op_replace_picked.h"

class VCKOpModifyPoly2Sp : public VCKOpReplacePicked {
public:
    VCKOpModifyPoly2Sp();

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // At step 1 an X at each vertex of the picked polyline.
    int DrawFeedback(CKDrawContext& ctx) override;

private:
    void Replace(CFsDoc& doc, int32_t index) override;
};
