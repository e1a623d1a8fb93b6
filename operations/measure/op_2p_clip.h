// The view rectangle to the clipboard (33360): two clicks give the corners
// in device pixels, a rubber rectangle follows the mouse, and the view's
// pixels inside the rectangle go to the clipboard as a picture, whatever
// the view shows there (raster, entities, grid). The operation then waits
// for a new first corner.
//
//   VCKOp2PClip            the operation
//   ClipboardImageFromDib  a packed device-independent bitmap
//                          (platform/dib.h) as a clipboard picture
//
// The rectangle is normalised before the copy, so it does not matter which
// corner comes first; its right and bottom edges lie outside it, as the
// device's rectangles have them. With Ctrl held the diagonal is turned
// about the first corner onto the nearest multiple of the angle step,
// keeping its length, and the mouse cursor follows unless it is within 5
// pixels of the corner.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "operations/operate.h"
#include "platform/ui.h"

class VCKOp2PClip : public VCKOperate {
public:
    std::u16string GetTitle() const override { return u"クリップボードへコピー"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The rectangle between the corners.
    int DrawFeedback(CKDrawContext& ctx) override;
    // Step 0 the first corner; step 1 the second at the pressed pixel, the
    // copy, and step 0 again.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Back to step 0.
    int StepBack(uint32_t flags, DcPoint point) override;
    // A typed point, as a click at its pixel.
    int OnKeyIn() override;

    DcPoint FirstCorner() const { return first_; }
    DcPoint SecondCorner() const { return second_; }

private:
    // The view's pixels of the normalised rectangle onto the clipboard.
    void copyRectangle();

    DcPoint first_{};
    DcPoint second_{};
};

// Pixels of 1, 4 and 8 bits through the colour table, 24 and 32 bits as
// blue, green, red; rows bottom-up for a positive height. Every pixel is
// opaque. None for a bitmap too short for its header, table or rows, a
// compressed one or a depth other than these.
std::optional<ClipboardImage> ClipboardImageFromDib(std::span<const uint8_t> dib);
