// The runs the display keeps between redraws: after every kind of change to
// the pictures (commands of each family, a writer past the commands that
// says so), a redraw shows what a redraw with nothing kept shows, run for
// run, at one pixel per canvas pixel and reduced.
#include "tests/raster/edit/redit_edit_support.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 80, H = 56;

struct ShownRun {
    int32_t first, last, row;
    bool operator==(const ShownRun&) const = default;
};
std::vector<ShownRun> gRuns;
void recordRun(int32_t first, int32_t last, int32_t row)
{
    gRuns.push_back({first, last, row});
}

BitModel scene()
{
    BitModel m(H, W);
    fillRect(m, 10, 10, 19, 17);
    fillRect(m, 40, 30, 45, 40);
    fillRect(m, 60, 5, 62, 50);
    return m;
}

class ReditDisplayRuns : public ReditEditTest {
protected:
    void SetUp() override
    {
        ReditEditTest::SetUp();
        start(W, H);
        paint(scene());
        reditLayerVisible visible{1, 0};
        ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible), REDIT_OK);
        reditFunction f{};
        f.address = recordRun;
        ASSERT_EQ(RasterEdit(REDIT_FUNCTION, &f), REDIT_OK);
    }
    // The whole image on a canvas of its size, or reduced by 4.
    static std::vector<ShownRun> show(bool reduced)
    {
        const int32_t k = reduced ? 4 : 1;
        reditLayerZoom zoom{{0, 0, W, H}, int32_t(H) / k, int32_t(W) / k, 0, 0, 0};
        EXPECT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &zoom), REDIT_OK);
        gRuns.clear();
        EXPECT_EQ(RasterEdit(REDIT_REDRAW, nullptr), REDIT_OK);
        return gRuns;
    }
    static std::vector<ShownRun> showAfresh(bool reduced)
    {
        reditForgetDisplayRuns();
        return show(reduced);
    }
};

reditWindow firstBlock{{8, 8, 20, 20}};
reditLine across{{3, 24, 70, 24}, {}, 0};
reditWindow secondBlock{{38, 28, 47, 42}};
reditMove moveBy{{3.7, 2.2}, {13.1, 7.9}, 0};

TEST_F(ReditDisplayRuns, RedrawsAfterEveryChangeShowWhatAFreshRedrawShows)
{
    const std::string saved = path("saved.tif");
    ASSERT_EQ(save(saved), REDIT_OK);
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"painted past the commands",
         [] {
             BitModel m(H, W);
             fillRect(m, 25, 45, 35, 52);
             paint(m);
         }},
        {"a rasterized line",
         [] {
             int32_t black = 1;
             ASSERT_EQ(run(REDIT_BEGIN_RASTERIZE, &black), REDIT_OK);
             ASSERT_EQ(run(REDIT_LINE, &across), REDIT_OK);
             ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
         }},
        {"undo", [] { ASSERT_EQ(run(REDIT_UNDO), REDIT_OK); }},
        {"erase",
         [] {
             openPicking();
             ASSERT_EQ(run(REDIT_WINDOW, &firstBlock), REDIT_OK);
             ASSERT_EQ(run(REDIT_ERASE), REDIT_OK);
         }},
        {"move",
         [] {
             openPicking();
             ASSERT_EQ(run(REDIT_WINDOW, &secondBlock), REDIT_OK);
             ASSERT_EQ(run(REDIT_MOVE, &moveBy), REDIT_OK);
         }},
        {"cut and paste",
         [] {
             pickWindow(58, 3, 64, 52, 1);
             reditCut cut{};
             std::strcpy(cut.fn, REDIT_PASTE_BUFFER_NAME);
             cut.window = {58, 3, 64, 52};
             ASSERT_EQ(run(REDIT_CUT, &cut), REDIT_OK);
             reditPaste paste{};
             std::strcpy(paste.fn, REDIT_PASTE_BUFFER_NAME);
             paste.insert = {5, 52};
             ASSERT_EQ(run(REDIT_PASTE, &paste), REDIT_OK);
         }},
        {"invert", [] { ASSERT_EQ(run(REDIT_INVERT), REDIT_OK); }},
        {"load", [saved] { ASSERT_EQ(load(saved), REDIT_OK); }},
        {"flip",
         [] {
             reditFlip flip{1};
             ASSERT_EQ(run(REDIT_FLIP, &flip), REDIT_OK);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        std::vector<ShownRun> before[2];
        for (const bool reduced : {false, true}) {
            before[reduced] = show(reduced);
            ASSERT_EQ(show(reduced), before[reduced]) << "shown twice, nothing changed";
        }
        const BitModel image = current();
        c.make();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(current(), image) << "the change changes the image";
        for (const bool reduced : {false, true}) {
            const std::vector<ShownRun> after = show(reduced);
            EXPECT_EQ(after, showAfresh(reduced)) << "reduced " << reduced;
            if (!reduced)
                EXPECT_NE(after, before[reduced]);
        }
    }
}

} // namespace
