/*
 * Works out y and then x separately, and gives no position once either leaves the desktop.
 */
#include "dialogs/model/jx_dialog_aw.h"

std::optional<ScreenPoint> PlaceNextToAnchor(const ScreenRect& anchor, int32_t width,
                                             int32_t height, int32_t desktopWidth,
                                             int32_t desktopHeight)
{
    // 64-bit sums: outside sizes must not wrap.
    int64_t y = int64_t(anchor.top) - height;
    if (y < 0) {
        if (int64_t(height) + anchor.bottom >= desktopHeight)
            return std::nullopt;
        y = anchor.bottom;
    }
    int64_t x = anchor.left;
    // An anchor from 900 to 980 and a width of 200 on a 1000 wide desktop give x = 780.
    if (x + width >= desktopWidth)
        x = int64_t(anchor.right) - width;
    if (x < 0 || y < 0)
        return std::nullopt;
    return ScreenPoint{int32_t(x), int32_t(y)};
}
