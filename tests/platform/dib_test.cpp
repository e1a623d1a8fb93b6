// Packed bitmaps where there are no pixels to pack: each refusal gives
// null and shows nothing. The pixel content is checked against an outside
// BMP reader in dib_qt_test.cpp.
#include "platform/dib.h"
#include "platform/recording_dc.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace {

DeviceCaps capsOf(int32_t width, int32_t height, int32_t bits, int32_t planes = 1)
{
    DeviceCaps c = DeviceCaps::forPixels(width, height);
    c.bitsPixel = bits;
    c.planes = planes;
    return c;
}

} // namespace

TEST(Dib, RefusalsGiveNullAndShowNothing)
{
    headlessUi().reset();
    EXPECT_FALSE(CopyBitmapToDib(nullptr, nullptr));

    struct Case {
        const char* what;
        DeviceCaps caps;
    };
    const Case cases[] = {
        // A surface that keeps no pixels: the read fails.
        {"no pixels", capsOf(8, 8, 24)},
        // 2 bits × 1 plane and 3 planes of 11 bits are no stored depth.
        {"two bits", capsOf(8, 8, 2)},
        {"thirty-three bits", capsOf(8, 8, 11, 3)},
        {"no area", capsOf(0, 8, 24)},
        // 40,000² pixels of 3 bytes: beyond 2^31 − 1 bytes.
        {"too large", capsOf(40000, 40000, 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingDC bitmap(c.caps);
        EXPECT_FALSE(CopyBitmapToDib(&bitmap, nullptr));
    }
    EXPECT_TRUE(headlessUi().messages().empty());
}

TEST(Dib, RectangleRefusalsGiveNull)
{
    headlessUi().reset();
    RecordingDC screen(capsOf(64, 48, 24));
    // Empty rectangles make no bitmap; a device without pixels reads none.
    for (const DcRect r : {DcRect{5, 5, 5, 9}, DcRect{5, 5, 9, 5}, DcRect{0, 0, 16, 16}})
        EXPECT_FALSE(CopyDCRectToDib(screen, r)) << r.left << "," << r.top;
    EXPECT_TRUE(headlessUi().messages().empty());
}
