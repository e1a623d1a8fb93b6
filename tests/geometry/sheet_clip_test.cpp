// The line through a point along a direction, cut to the sheet rectangle,
// against ends worked out by hand (y points down; a on the top edge or a
// side, b on the bottom edge or a side).
#include "geometry/sheet_clip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ClipCase {
    const char* what;
    int32_t w, h;
    tagDVT2D p, d;
    int result;
    tagDVT2D a, b; // when result is 1
};

} // namespace

TEST(ClipLineToSheet, EndsOnTheSheetEdges)
{
    const std::vector<ClipCase> cases = {
        {"horizontal on the top edge", 200, 100, {50, 0}, {1, 0}, 1, {0, 0}, {200, 0}},
        {"horizontal on the bottom edge, pointing left",
         200,
         100,
         {30, 100},
         {-1, 0},
         1,
         {0, 100},
         {200, 100}},
        {"horizontal just above the sheet", 200, 100, {50, -0.5}, {1, 0}, 0, {}, {}},
        {"horizontal just below the sheet", 200, 100, {50, 100.5}, {1, 0}, 0, {}, {}},
        {"nearly horizontal counts as horizontal",
         200,
         100,
         {10, 20},
         {1, 1e-7},
         1,
         {0, 20},
         {200, 20}},
        {"vertical on the left edge", 200, 100, {0, 40}, {0, 1}, 1, {0, 0}, {0, 100}},
        {"vertical on the right edge, pointing up",
         200,
         100,
         {200, 10},
         {0, -1},
         1,
         {200, 0},
         {200, 100}},
        {"vertical left of the sheet", 200, 100, {-1, 50}, {0, 1}, 0, {}, {}},
        {"vertical right of the sheet", 200, 100, {201, 50}, {0, 1}, 0, {}, {}},
        {"rising through top and bottom", 200, 100, {100, 50}, {1, 1}, 1, {50, 0}, {150, 100}},
        {"rising through both sides", 200, 100, {100, 50}, {4, 1}, 1, {0, 25}, {200, 75}},
        {"falling through top and bottom", 200, 100, {100, 50}, {1, -1}, 1, {150, 0}, {50, 100}},
        {"falling, direction reversed", 200, 100, {100, 50}, {-1, 1}, 1, {150, 0}, {50, 100}},
        {"falling through both sides", 200, 100, {100, 50}, {4, -1}, 1, {200, 25}, {0, 75}},
        {"top edge to the right side", 200, 100, {180, 10}, {1, 1}, 1, {170, 0}, {200, 30}},
        {"left side to the bottom edge", 200, 100, {10, 90}, {1, 1}, 1, {0, 80}, {20, 100}},
        {"45 degrees through the corner (0, 0) of a square",
         100,
         100,
         {0, 0},
         {1, 1},
         1,
         {0, 0},
         {100, 100}},
        {"the same from the opposite corner",
         100,
         100,
         {100, 100},
         {-1, -1},
         1,
         {0, 0},
         {100, 100}},
        {"touching only the corner (0, 0)", 100, 100, {0, 0}, {1, -1}, 0, {}, {}},
        {"touching only the corner (w, 0)", 100, 100, {100, 0}, {1, 1}, 0, {}, {}},
        {"passing right of the sheet", 200, 100, {300, 50}, {1, 1}, 0, {}, {}},
        {"passing above the top-left corner", 200, 100, {-50, 40}, {1, -1}, 0, {}, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        const tagDVT2D untouched{-7, -7};
        tagDVT2D a = untouched, b = untouched;
        ASSERT_EQ(ClipLineToSheet(c.w, c.h, c.p, c.d, a, b), c.result);
        if (c.result == 0) {
            EXPECT_EQ(a, untouched);
            EXPECT_EQ(b, untouched);
            continue;
        }
        EXPECT_NEAR(a.x, c.a.x, 1e-9);
        EXPECT_NEAR(a.y, c.a.y, 1e-9);
        EXPECT_NEAR(b.x, c.b.x, 1e-9);
        EXPECT_NEAR(b.y, c.b.y, 1e-9);
    }
}
