// Where a document's child frame opens: the creation size and cascade, the
// four placement slots, the hidden place of a background document, and
// the active view after a size change, and what follows the activated
// child frame. Expected rectangles are worked out by hand.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "document/child_frame_layout.h"
#include "document/doc_frame.h"
#include "entities/line.h"
#include "raster/edit/redit_trace.h"
#include "resources/command_ids.h"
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

// Two documents with their views: the fixture's (`owned`, `view`) and
// another one of a different size.
class ChildFrameActivateTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        other = std::make_unique<CFsDoc>();
        build(*other, 400, 300);
        otherView = std::make_unique<CFsView>(*other, otherWindow);
        otherView->OnInitialUpdate();
    }
    void TearDown() override
    {
        otherView.reset();
        other.reset();
        ViewTest::TearDown();
    }

    // The layer switches the interpreter is asked for during `run`, read
    // from its call trace.
    template <typename Run>
    size_t layerSwitches(Run run)
    {
        const std::string trace = path("trace.c");
        std::filesystem::remove(trace); // the trace appends
        ::setenv("QOVTRACE", trace.c_str(), 1);
        reditTraceResetForTest();
        run();
        ::unsetenv("QOVTRACE");
        reditTraceResetForTest();
        std::ifstream in(trace);
        std::stringstream text;
        text << in.rdbuf();
        size_t n = 0;
        for (size_t at = 0; (at = text.str().find("RasterEdit(REDIT_SET_CUR_RAST_LAYER,", at)) !=
                            std::string::npos;
             ++at)
            ++n;
        return n;
    }
    // The size of the image the interpreter now works on, asked without
    // making any layer current.
    static std::pair<double, double> interpreterImage()
    {
        double w = 0, h = 0;
        (void)GetCurrentLayerImageSize(&w, &h); // zeros without an image
        return {w, h};
    }

    std::unique_ptr<CFsDoc> other;
    RecordingViewWindow otherWindow;
    std::unique_ptr<CFsView> otherView;
};

TEST_F(ChildFrameActivateTest, ActiveLayerBecomesTheInterpretersCurrentOne)
{
    const int32_t ownLayer = owned->Layer(0).engineLayer;
    const int32_t otherLayer = other->Layer(0).engineLayer;
    ASSERT_GE(ownLayer, 0);
    ASSERT_GE(otherLayer, 0);
    ASSERT_NE(ownLayer, otherLayer);

    other->MakeEngineLayerCurrent(0);
    EXPECT_EQ(layerSwitches([&] { OnChildFrameActivate(view.get(), nullptr); }), 1u);
    EXPECT_EQ(currentRasterLayerNumber, ownLayer);
    EXPECT_EQ(InterpreterCurrentLayer(), ownLayer);
    EXPECT_EQ(interpreterImage(), (std::pair<double, double>{1575, 787}));

    // Already current: no command.
    EXPECT_EQ(layerSwitches([&] { OnChildFrameActivate(view.get(), nullptr); }), 0u);
    EXPECT_EQ(InterpreterCurrentLayer(), ownLayer);

    // Another layer of the document is the active one.
    owned->activeLayer = 2;
    EXPECT_EQ(layerSwitches([&] { OnChildFrameActivate(view.get(), nullptr); }), 1u);
    EXPECT_EQ(InterpreterCurrentLayer(), owned->Layer(2).engineLayer);

    // From the other document's window: it is left, this one's layer is current.
    EXPECT_EQ(layerSwitches([&] { OnChildFrameActivate(otherView.get(), view.get()); }), 1u);
    EXPECT_EQ(currentRasterLayerNumber, otherLayer);
    EXPECT_EQ(InterpreterCurrentLayer(), otherLayer);
    EXPECT_EQ(interpreterImage(), (std::pair<double, double>{400, 300}));
}

TEST_F(ChildFrameActivateTest, TwoWindowsOfOneDocumentChangeNothing)
{
    RecordingViewWindow secondWindow;
    CFsView second(*owned, secondWindow);
    operations(*owned).operation = ID_EDIT_RS_ERASE;
    other->MakeEngineLayerCurrent(0);
    frame.viewUpdates.clear();
    EXPECT_EQ(layerSwitches([&] { OnChildFrameActivate(&second, view.get()); }), 0u);
    EXPECT_EQ(InterpreterCurrentLayer(), other->Layer(0).engineLayer);
    EXPECT_TRUE(operations(*owned).started.empty());
    EXPECT_TRUE(frame.viewUpdates.empty());
}

// The deactivated document drops its selection and speckle selection; the
// raster eraser running there moves to the activated document.
TEST_F(ChildFrameActivateTest, LeftDocumentDropsItsSelectionAndTheEraserFollows)
{
    const struct {
        const char* what;
        uint32_t leftOperation;
        bool activated;
        std::vector<uint32_t> leftStarts, activatedStarts;
        size_t redraws;
    } cases[] = {
        {"no eraser", CMD_SELECT, true, {}, {}, 0},
        {"eraser", ID_EDIT_RS_ERASE, true, {CMD_SELECT}, {ID_EDIT_RS_ERASE}, 2},
        {"eraser, nothing activated", ID_EDIT_RS_ERASE, false, {CMD_SELECT}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessDocumentOperations& left = operations(*other);
        HeadlessDocumentOperations& on = operations(*owned);
        left.started.clear();
        on.started.clear();
        on.operation = 0;
        on.viewActivations.clear();
        left.operation = c.leftOperation;
        frame.viewUpdates.clear();
        other->vectorMode = 1;
        other->Root().Clear();
        ASSERT_NE(other->Root().AppendEntity(std::make_unique<CKRVLine>(), 1), 0);
        ASSERT_EQ(other->SelectEntity(0), 1);
        other->drawableOnly = 1;

        OnChildFrameActivate(c.activated ? view.get() : nullptr, otherView.get());

        EXPECT_FALSE(other->Root().At(0)->IsSelected());
        EXPECT_TRUE(other->selection.indices.empty());
        EXPECT_EQ(other->drawableOnly, 0);
        EXPECT_EQ(left.started, c.leftStarts);
        EXPECT_EQ(on.started, c.activatedStarts);
        EXPECT_EQ(frame.viewUpdates.size(), c.redraws) << "escape's and the eraser's redraw";
        if (c.activatedStarts.empty()) {
            EXPECT_TRUE(on.viewActivations.empty());
        } else {
            ASSERT_EQ(on.viewActivations.size(), 1u);
            EXPECT_EQ(on.viewActivations[0].view, view.get());
            EXPECT_EQ(on.viewActivations[0].state, 5);
        }
    }
}

} // namespace
