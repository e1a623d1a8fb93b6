// Every allocation of an explode failing in turn (the counting operator
// new of this executable): the lines go in and the polyline out, or the
// saved drawing, its draw order and its modified mark stay exactly as they
// were; the polyline's group keeps its other members either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "operations/polyline/op_edit_polycut.h"
#include "tests/operations/polyline/polyline_fixture.h"
#include "tests/support/counting_new.h"

TEST(PolyExplodeAllocation, TheDrawingIsWholeAfterAnyFailure)
{
    bool passedTheLast = false;
    int whole = 0, none = 0;
    for (long n = 1; n < 5000 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        PolylineScene s;
        s.BuildGroupDrawing({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 1);
        s.Start<VCKOpEditPolyCut>(ID_MODIFY_POLYCUT);
        const std::vector<uint8_t> before = s.SavedBytes();
        const std::vector<EntityId> orderBefore = s.Order();
        const std::vector<BenchRow> click = {PolylineScene::Click(30, 10)};

        const long seen = armed(n, [&] {
            try {
                s.Input(click);
            } catch (const std::bad_alloc&) {
                // The views' repaint or the prompts may fail after the change.
            }
        });
        passedTheLast = seen < n;

        const int32_t count = s.Root().Count();
        ASSERT_TRUE(count == 5 || count == 7) << count << " entities";
        s.ExpectOtherEntitiesKept();
        if (count == 5) {
            ++none;
            EXPECT_EQ(s.Order(), orderBefore);
            s.ExpectSameBytes(s.SavedBytes(), before);
            EXPECT_EQ(s.Doc().IsModified(), 0);
        } else {
            ++whole;
            const std::vector<EntityId> order = s.Order();
            ASSERT_EQ(order.size(), orderBefore.size() + 2);
            for (int32_t i = 4; i < 7; ++i)
                EXPECT_EQ(order[static_cast<size_t>(i - 2)], s.Root().At(i)->id);
            EXPECT_EQ(std::count(order.begin(), order.end(), orderBefore[2]), 0);
        }
    }
    EXPECT_TRUE(passedTheLast);
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}
