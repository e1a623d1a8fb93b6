// Where a dialog opens next to its anchor, against hand-placed rectangles
// on a desktop of 1000 × 800.
#include <optional>

#include <gtest/gtest.h>

#include "dialogs/model/jx_dialog_aw.h"

namespace {

// Above is tried first, with the dialog's bottom on the anchor's top, then below from the anchor's
// bottom; 300 - 150 gives 150, while 40 - 150 is negative and leads to 60.
TEST(PlaceNextToAnchor, AboveBelowOrWhereItIs)
{
    struct Case {
        const char* name;
        ScreenRect anchor;
        int32_t width, height;
        // Empty when no position fits, so the dialog stays where it is.
        std::optional<ScreenPoint> place;
    };
    // Limits differ by side: a top of 0 is accepted, but the far edges must stay short of the
    // desktop size. 649 + 150 = 799 fits and 800 does not; 799 + 200 = 999 keeps the left edge,
    // while 1000 switches to right alignment, 900 - 200 = 700.
    const Case cases[] = {
        {"room above", {100, 300, 180, 320}, 200, 150, ScreenPoint{100, 150}},
        {"flush with the top", {100, 150, 180, 170}, 200, 150, ScreenPoint{100, 0}},
        {"near the top: below", {100, 40, 180, 60}, 200, 150, ScreenPoint{100, 60}},
        {"no room below either", {100, 40, 180, 700}, 200, 150, std::nullopt},
        {"below, just fits", {100, 40, 180, 649}, 200, 150, ScreenPoint{100, 649}},
        {"below, bottom edge reached", {100, 40, 180, 650}, 200, 150, std::nullopt},
        {"near the right edge: right edges lined up",
         {850, 300, 950, 320},
         200,
         150,
         ScreenPoint{750, 150}},
        {"touching the right edge", {800, 300, 900, 320}, 200, 150, ScreenPoint{700, 150}},
        {"just inside", {799, 300, 900, 320}, 200, 150, ScreenPoint{799, 150}},
        {"wider than its anchor reaches: stays", {10, 300, 100, 320}, 1200, 150, std::nullopt},
    };
    const int32_t desktopWidth = 1000, desktopHeight = 800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ScreenPoint> got =
            PlaceNextToAnchor(c.anchor, c.width, c.height, desktopWidth, desktopHeight);
        EXPECT_EQ(got, c.place);
    }
}

} // namespace
