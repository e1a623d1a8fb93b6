// Polyline explode ("ポリライン分解"): a click takes the polyline nearest
// to it, however far, and after the user's OK replaces it by one line per
// segment (the closing one too for a closed polyline), in the polyline's
// place in the drawing order, in one undo record.
//
//   VCKOpEditPolyCut   the operation
//
// The lines go in before the polyline comes out, all of them or none: when
// they cannot, the drawing stays as it was.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/dvt2d.h"
#include "operations/operate.h"

class VCKOpEditPolyCut : public VCKOperate {
public:
    static constexpr char16_t kConfirm[] =
        u"選択したポリラインを直線に分解します。\nよろしいですか？";

    std::u16string GetTitle() const override { return u"ポリライン分解"; }
    std::u16string GetKeyInPrompt() const override { return u"ポリラインを選択"; }
    std::u16string GetStatusPrompt() const override { return u"ポリラインを選択してください。"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int32_t GetStepPickKind() override { return step_ == 0 ? 2 : 0; }
    int OnEnterKey(CFsView* view) override;

    int32_t PolylineIndex() const { return polyline_; }

private:
    // The click's work at `p`: 0 when no polyline is nearest.
    int explodeAt(tagDVT2D p);
    // The lines in, the polyline out, under one undo record; false with
    // the drawing as it was.
    bool explode();

    int32_t polyline_ = 0;
};
