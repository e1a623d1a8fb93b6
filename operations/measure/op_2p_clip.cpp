/*
 * Copies a rectangle of the view to the clipboard from two corners held in device pixels. A point
 * at step 0 fixes the first corner and drags move the second; the next point reads the pixels,
 * converts them and returns to step 0. A typed point takes the same path as a click.
 * ClipboardImageFromDib uses none of the operation's state and checks the bitmap's sizes before it
 * reads colours or rows.
 */
#include "operations/measure/op_2p_clip.h"

#include <cstring>
#include <vector>

#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "geometry/angles.h"
#include "operations/angle_step.h"
#include "operations/xor_draw.h"
#include "platform/dib.h"

std::u16string VCKOp2PClip::GetKeyInPrompt() const
{
    return step_ == 1 ? u"2点目指定" : u"1点目指定";
}

std::u16string VCKOp2PClip::GetStatusPrompt() const
{
    return step_ == 1 ? u"ゾーン2点目を指定してください。" : u"ゾーン1点目を指定してください。";
}

int VCKOp2PClip::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 1 || !ctx.dc || ctx.IsPrinting() || !view_)
        return 1;
    DcPoint a, b;
    // The corners are kept in device pixels, while the rectangle is drawn in the context's logical
    // coordinates.
    view_->DeviceToLogical(first_, a);
    view_->DeviceToLogical(second_, b);
    DrawRectRop(*ctx.dc, a, b, Rop2::NotXorPen, RubberBandPen());
    return 1;
}

int VCKOp2PClip::OnPoint(uint32_t, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 0) {
        if (view_)
            view_->DrawingToDevice(snapped, first_);
        else
            first_ = point;
        second_ = first_;
        step_ = 1;
        return 1;
    }
    // The pressed pixel replaces whatever corner the last drag left; neither the snap nor the
    // angle step is applied here.
    second_ = point;
    copyRectangle();
    step_ = 0;
    return 1;
}

void VCKOp2PClip::copyRectangle()
{
    if (!view_)
        return;
    const WaitCursor wait;
    const DcRect rect = DcRect{first_.x, first_.y, second_.x, second_.y}.normalized();
    std::optional<std::vector<uint8_t>> dib;
    if (const std::unique_ptr<DeviceContext> dc = view_->Window().ClientDC())
        dib = CopyDCRectToDib(*dc, rect); // the context goes before the clipboard is written
    if (!dib)
        return;
    if (const std::optional<ClipboardImage> image = ClipboardImageFromDib(*dib))
        (void)ui().setClipboardImage(*image); // a clipboard held elsewhere takes nothing
}

int VCKOp2PClip::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1 || !view_)
        return 0;
    if (!CtrlHeld(flags)) {
        view_->DrawingToDevice(snapped, second_);
        return 1;
    }
    // The angle step works in drawing coordinates, so the first corner is brought back from its
    // pixel.
    tagDVT2D anchor{};
    view_->DeviceToDrawing(first_, anchor);
    tagDVT2D corner = snapped;
    // Equal points have no direction to turn.
    if (corner != anchor)
        SnapPointToAngleStep(anchor, corner);
    view_->DrawingToDevice(corner, second_);
    // With the cursor at (100, 100) a corner at (104, 97) leaves it there, while one at (106, 100)
    // moves it.
    if (FarFromCursor(second_, point))
        WarpCursor(view_->Window(), second_);
    return 1;
}

int VCKOp2PClip::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    step_ = 0;
    return 1;
}

int VCKOp2PClip::OnKeyIn()
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    DcPoint at{};
    if (view_)
        view_->DrawingToDevice(typed, at);
    // The pixel matters for the second corner, which OnPoint takes from the device point and not
    // from the drawing point.
    return OnPoint(0, at, typed, typed);
}

std::optional<ClipboardImage> ClipboardImageFromDib(std::span<const uint8_t> dib)
{
    BitmapInfoHeader header{};
    if (dib.size() < sizeof header)
        return std::nullopt;
    // Copied out because the bytes need not be aligned for the header type.
    std::memcpy(&header, dib.data(), sizeof header);
    const int bits = header.bitCount;
    if (header.size < sizeof header || header.compression != 0 || header.width <= 0 ||
        header.height == 0 || header.height == INT32_MIN ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return std::nullopt;
    const auto width = static_cast<uint64_t>(header.width);
    const bool bottomUp = header.height > 0;
    const uint64_t height = bottomUp ? uint64_t(header.height) : uint64_t(-int64_t(header.height));
    uint64_t entries = 0;
    // A count of 0 stands for the full table, so 8 bits give 256 entries.
    if (bits <= 8)
        entries = header.clrUsed != 0 ? header.clrUsed : (uint64_t{1} << bits);
    // Rows are padded to whole groups of 4 bytes: 10 pixels of 24 bits fill 30 bytes and take 32.
    const uint64_t stride = (width * uint64_t(bits) + 31) / 32 * 4;
    const uint64_t tableAt = header.size;
    const uint64_t rowsAt = tableAt + entries * sizeof(RgbQuad);
    // The rows are compared alone first, so that adding rowsAt cannot wrap round; their product
    // fits 64 bits, as both factors come from 32-bit fields.
    if (height > uint64_t(INT32_MAX) || stride * height > dib.size() ||
        rowsAt + stride * height > dib.size())
        return std::nullopt;

    const auto opaque = [](uint32_t red, uint32_t green, uint32_t blue) {
        return 0xFF000000u | red << 16 | green << 8 | blue;
    };
    // Allocated only after the size check, so a huge colour count in the header cannot ask for
    // memory the bitmap does not justify.
    std::vector<uint32_t> colours(entries);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* q = dib.data() + tableAt + i * sizeof(RgbQuad);
        colours[i] = opaque(q[2], q[1], q[0]);
    }
    ClipboardImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(width * height);
    for (uint64_t y = 0; y < height; ++y) {
        // A bottom-up bitmap of 3 rows gives its row 2 for y = 0.
        const uint8_t* row = dib.data() + rowsAt + (bottomUp ? height - 1 - y : y) * stride;
        uint32_t* out = image.pixels.data() + y * width;
        for (uint64_t x = 0; x < width; ++x) {
            if (bits >= 24) {
                const uint8_t* p = row + x * uint64_t(bits / 8);
                out[x] = opaque(p[2], p[1], p[0]);
                continue;
            }
            // Indices fill each byte from its high bits.
            const uint64_t bit = x * uint64_t(bits);
            // With 4 bits, x = 2 starts at bit 8 and is shifted by 4; x = 3 starts at bit 12 and
            // is shifted by 0.
            const unsigned shift = 8 - unsigned(bits) - unsigned(bit % 8);
            const unsigned index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
            // An index beyond a shortened table becomes opaque black.
            out[x] = index < entries ? colours[index] : 0xFF000000u;
        }
    }
    return image;
}
