// Where a document's child frame opens: the creation size and cascade, the
// four placement slots, the hidden place of a background document, and
// the active view after a size change. Expected rectangles are worked out
// by hand.
#include <vector>

#include <gtest/gtest.h>

#include "document/child_frame_layout.h"
#include "document/doc_frame.h"
#include "tests/document/fs_view_support.h"

namespace {

TEST(ChildFrameLayout, CreationSizeAndCascade)
{
    // 1200 × 900, caption 23: 1100 × 825 inside, limit trunc(1.414 × 825)
    // − 39 = 1127 > 1100, so the height becomes trunc(1139 / 1.414) = 805.
    const int32_t offsets[12] = {0, 16, 32, 48, 64, 0, 16, 32, 48, 64, 0, 16};
    for (int32_t n = 1; n <= 12; ++n) {
        const int32_t o = offsets[n - 1];
        EXPECT_EQ(ChildFrameCreateRect({1200, 900}, n, 23), (DcRect{o, o, o + 1100, o + 805}))
            << n << " documents";
    }
    const struct {
        DcSize client;
        int32_t caption;
        int32_t width, height;
    } cases[] = {
        // 1466 × 641 inside: limit trunc(906.374) − 36 = 870, the width.
        {{1600, 700}, 20, 870, 641},
        // 733 × 550: limit 777 − 39 = 738; height trunc(772 / 1.414) = 545.
        {{800, 600}, 23, 733, 545},
        // 586 × 440: limit 622 − 16 = 606; height trunc(602 / 1.414) = 425.
        {{640, 480}, 0, 586, 425},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChildFrameCreateRect(c.client, 7, c.caption),
                  (DcRect{16, 16, 16 + c.width, 16 + c.height}))
            << c.client.cx << " × " << c.client.cy;
}

TEST(ChildFrameLayout, PlacementsCycleThroughFourSlots)
{
    int32_t counter = 0;
    std::vector<int32_t> slots;
    for (int i = 0; i < 9; ++i)
        slots.push_back(NextPlacementSlot(counter));
    EXPECT_EQ(slots, (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
    EXPECT_EQ(counter, 9);

    // Parent 1000 × 700, step 30: each slot steps in at the top left and
    // out at the bottom right.
    const DcRect expected[4] = {
        {0, 0, 909, 609}, {30, 30, 939, 639}, {60, 60, 969, 669}, {90, 90, 999, 699}};
    for (int32_t a = 1; a <= 4; ++a) {
        const ChildFramePlacement p = ChildFramePlacementOf(a, {1000, 700}, 30, false);
        EXPECT_EQ(p.restored, expected[a - 1]) << "slot " << a;
        EXPECT_TRUE(p.shown);
    }
}

TEST(ChildFrameLayout, BackgroundDocumentsStayHiddenOffScreen)
{
    for (int32_t a = 1; a <= 4; ++a) {
        const ChildFramePlacement p = ChildFramePlacementOf(a, {1000, 700}, 30, true);
        EXPECT_EQ(p.restored, (DcRect{-1000, -1000, 1, 1}));
        EXPECT_FALSE(p.shown);
    }
}

class ChildFrameSizeTest : public ViewTest {};

TEST_F(ChildFrameSizeTest, ZoomOneResetsTheScrollAreaOtherZoomsRebuildIt)
{
    ASSERT_GT(view->virtualWidth, 0);
    frame.viewUpdates.clear();
    OnChildFrameSize(view.get(), *owned);
    EXPECT_EQ(view->virtualWidth, 0) << "the next drawing sets it";
    EXPECT_TRUE(frame.viewUpdates.empty());

    view->zoom = 4;
    OnChildFrameSize(view.get(), *owned);
    EXPECT_GT(view->virtualWidth, 0);
    ASSERT_EQ(frame.viewUpdates.size(), 1u);
    EXPECT_EQ(frame.viewUpdates[0].hint, 0);
    EXPECT_FALSE(frame.viewUpdates[0].box);

    OnChildFrameSize(nullptr, *owned); // no active view: nothing
    EXPECT_EQ(frame.viewUpdates.size(), 1u);
}

} // namespace
