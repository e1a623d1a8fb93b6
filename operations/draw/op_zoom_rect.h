// The zoom window: two corner clicks, and the view shows that rectangle.
//
//   VCKOpZoomRect   33854, run as the transient operation over the main
//                   one; after zooming it posts 33101, which ends it and
//                   gives the view back to the main operation
//
// The corners are taken where the cursor is, without snapping; a second
// corner level with or straight above the first makes no rectangle and is
// ignored. The document's last input point stays as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/draw/draw_input.h"
#include "operations/operate.h"

class VCKOpZoomRect : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"部分拡大"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override { return TakeTypedPoint(); }
    int32_t GetStepPickKind() override { return 5; }

    tagDVT2D FirstCorner() const { return first_; }
    tagDVT2D SecondCorner() const { return second_; }

    // Ends the transient operation.
    static constexpr uint32_t kEndTransient = 33101;

private:
    tagDVT2D first_{};
    tagDVT2D second_{};
};
