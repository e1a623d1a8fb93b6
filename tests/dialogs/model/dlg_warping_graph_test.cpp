// The grid correction's point dialog shown by the scripted host: its rows,
// the delete rule, and the view moves of its buttons and the wheel.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_warping_graph.h"

namespace {

GridPoint point(int32_t number, double gridX, double gridY)
{
    GridPoint p;
    p.number = number;
    p.grid[0] = gridX;
    p.grid[1] = gridY;
    p.grid[2] = number;
    return p;
}

std::vector<GridPoint> fourPoints()
{
    return {point(1, 5000, 7000), point(2, 5100, 7000), point(3, 5200, 7000), point(4, 5000, 7100)};
}

// Every call the model makes to the view behind it.
struct ViewCalls {
    std::vector<std::pair<int32_t, int32_t>> scrolls;
    std::vector<int32_t> zooms;
    int fits = 0;
    int redraws = 0;

    void attach(CDlgWarpingGraph& dialog)
    {
        dialog.scrollView = [this](int32_t dx, int32_t dy) { scrolls.emplace_back(dx, dy); };
        dialog.zoomView = [this](int32_t step) { zooms.push_back(step); };
        dialog.fitView = [this] { ++fits; };
        dialog.redrawViews = [this] { ++redraws; };
    }
};

std::vector<int32_t> numbersInUse(const CDlgWarpingGraph& dialog)
{
    std::vector<int32_t> numbers;
    for (const GridPoint& p : dialog.points)
        if (p.enabled)
            numbers.push_back(p.number);
    return numbers;
}

} // namespace

// One row per point in use: its number, where it was entered (once it
// was) and where it belongs, in whole survey metres.
TEST(WarpingGraph, RowsShowThePointsInUse)
{
    std::vector<GridPoint> points = fourPoints();
    points[0].done = 1;
    points[0].surveyX = 5003;
    points[0].surveyY = 6998;
    points[2].enabled = 0;
    points[3].done = 1;
    points[3].surveyX = -12;
    points[3].surveyY = 7101;
    points[3].grid[0] = -10;
    const CDlgWarpingGraph dialog(points);

    const std::vector<CDlgWarpingGraph::Row> rows = dialog.Rows();
    ASSERT_EQ(dialog.RowCount(), 3);
    ASSERT_EQ(rows.size(), 3u);
    const std::u16string expected[3][3] = {
        {u"1", u"5003, 6998", u"5000, 7000"},
        {u"2", u"", u"5100, 7000"},
        {u"4", u"-12, 7101", u"-10, 7100"},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].number, expected[i][0]) << i;
        EXPECT_EQ(rows[i].existing, expected[i][1]) << i;
        EXPECT_EQ(rows[i].destination, expected[i][2]) << i;
    }
}

// Delete takes the selected row's point out, the n-th point in use; it is
// refused without exactly one row selected or with only one row left.
TEST(WarpingGraph, DeleteTakesTheSelectedRowsPoint)
{
    const struct {
        const char* what;
        std::vector<int32_t> disabledBefore; // point indexes
        int32_t selectedRow;
        std::vector<int32_t> inUseAfter; // numbers
    } cases[] = {
        {"row 2 of 4", {}, 1, {1, 3, 4}},
        {"row 2 once 2 is out: point 3", {1}, 1, {1, 4}},
        {"the last row", {}, 3, {1, 2, 3}},
        {"no row selected", {}, -1, {1, 2, 3, 4}},
        {"a row past the list", {}, 4, {1, 2, 3, 4}},
        {"one row left", {0, 1, 3}, 0, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDlgWarpingGraph dialog(fourPoints());
        for (const int32_t i : c.disabledBefore)
            dialog.points[size_t(i)].enabled = 0;
        ViewCalls view;
        view.attach(dialog);
        dialog.selectedRow = c.selectedRow;
        const bool refused = c.inUseAfter.size() + c.disabledBefore.size() == 4;
        EXPECT_EQ(dialog.FieldEnabled("delete"), !refused);

        EXPECT_EQ(dialog.OnButton("delete"), CjxDialog::kKeepOpen);
        EXPECT_EQ(numbersInUse(dialog), c.inUseAfter);
        EXPECT_EQ(view.redraws, refused ? 0 : 1);
        if (!refused) {
            EXPECT_EQ(dialog.selectedRow, -1);
            EXPECT_FALSE(dialog.FieldEnabled("delete"));
        }
    }
}

// Through the host: the row chosen in the list, delete, OK; the rows are
// renumbered by the points that stay.
TEST(WarpingGraph, HostDeletesRowTwoOfFourThenOk)
{
    ScriptedDialogHost host;
    host.Queue(DialogKind::WarpingGraph, {{{"selectedRow", 1.0}}, kIdOk, {"delete"}});
    CDlgWarpingGraph dialog(fourPoints());
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(numbersInUse(dialog), (std::vector<int32_t>{1, 3, 4}));
    const std::vector<CDlgWarpingGraph::Row> rows = dialog.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].number, u"3");
    EXPECT_EQ(rows[1].destination, u"5200, 7000");
}

// The arrows move the view 32 units, the zoom buttons zoom it, "Ｆ" fits
// the sheet; none of them ends the dialog, and Cancel after them still
// cancels with the points as they were.
TEST(WarpingGraph, ButtonsMoveTheViewBehindTheDialog)
{
    ScriptedDialogHost host;
    host.Queue(DialogKind::WarpingGraph,
               {{}, kIdCancel, {"left", "up", "down", "right", "zoomIn", "zoomOut", "fit"}});
    CDlgWarpingGraph dialog(fourPoints());
    ViewCalls view;
    view.attach(dialog);
    ASSERT_EQ(host.Show(dialog), kIdCancel);
    const std::vector<std::pair<int32_t, int32_t>> scrolls = {{-32, 0}, {0, -32}, {0, 32}, {32, 0}};
    EXPECT_EQ(view.scrolls, scrolls);
    EXPECT_EQ(view.zooms, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(view.fits, 1);
    EXPECT_EQ(view.redraws, 0);
    EXPECT_EQ(numbersInUse(dialog), (std::vector<int32_t>{1, 2, 3, 4}));
}

// A notch away from the user moves the view up like the arrow; finer
// wheels in proportion.
TEST(WarpingGraph, WheelScrollsTheView)
{
    CDlgWarpingGraph dialog(fourPoints());
    ViewCalls view;
    view.attach(dialog);
    EXPECT_EQ(dialog.OnWheel(0, 120, {}), 1);
    EXPECT_EQ(dialog.OnWheel(0, -240, {}), 1);
    EXPECT_EQ(dialog.OnWheel(0, 30, {}), 1);
    const std::vector<std::pair<int32_t, int32_t>> scrolls = {{0, -32}, {0, 64}, {0, -8}};
    EXPECT_EQ(view.scrolls, scrolls);
}

// OK and Cancel end the dialog with their codes; the model without a view
// behind it takes the buttons without calling anything.
TEST(WarpingGraph, OkAndCancel)
{
    for (const int end : {kIdOk, kIdCancel}) {
        ScriptedDialogHost host;
        host.Queue(DialogKind::WarpingGraph, {{}, end, {"right", "fit"}});
        CDlgWarpingGraph dialog(fourPoints());
        EXPECT_EQ(host.Show(dialog), end);
        EXPECT_EQ(dialog.RowCount(), 4);
    }
}
