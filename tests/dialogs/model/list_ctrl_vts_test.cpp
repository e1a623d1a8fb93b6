// The vertex list without a window: the rows it shows, the in-place edit
// that checks the row it changes, what reads back, and the arithmetic that
// places the editor over its cell.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/list_ctrl_vts.h"

namespace {

// Exercises the vertex list as plain data. FillVertices turns points into text rows, EditCell
// opens the editor on one cell, the test writes the editor's text and modified flag by hand, and
// EndEdit or CancelEdit closes it. ReadVertices then parses the cell texts back into points and
// check marks, so what it returns is only as precise as the text shown. The last two tests feed
// row offsets and column widths to the free functions PlaceVtsCell and VtsColumnAt, which need no
// list at all.
const std::vector<tagDVT2D> kPoints = {
    {1, 2}, {0.5, -3.25}, {1234567, 1e-7}, {100000, 1e20}, {-0.0001, 123456}};

TEST(ListCtrlVts, RowsShowNumberedPointsAsPercentG)
{
    CListCtrlVts list;
    // The width is odd on purpose: 301 - 60 leaves 241, and halving it drops the remainder, so
    // both coordinate columns get 120.
    list.FillVertices(kPoints, 301);
    EXPECT_EQ(list.extendedStyle, 0x25u); // grid lines, check boxes, full-row select
    ASSERT_EQ(list.columns.size(), 3u);
    EXPECT_EQ(list.columns[0].title, u"No.");
    EXPECT_EQ(list.columns[0].width, 40);
    EXPECT_EQ(list.columns[1].title, u"X");
    EXPECT_EQ(list.columns[1].width, 120); // (301 - 60) / 2
    EXPECT_EQ(list.columns[2].title, u"Y");
    EXPECT_EQ(list.columns[2].width, 120);
    // printf's "%g": six significant digits, exponent form below 1e-4 and
    // from 1e6 on.
    const std::array<std::array<std::u16string, 3>, 5> expected = {{
        {u"1", u"1", u"2"},
        {u"2", u"0.5", u"-3.25"},
        {u"3", u"1.23457e+06", u"1e-07"},
        {u"4", u"100000", u"1e+20"},
        {u"5", u"-0.0001", u"123456"},
    }};
    // A fatal check, because the loop below indexes rows by the size of the expected table.
    ASSERT_EQ(list.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.rows[i].cells, expected[i]) << "row " << i;
        EXPECT_FALSE(list.rows[i].checked);
    }
}

TEST(ListCtrlVts, FillKeepsWhatWasThereAndNoPointsAddsOnlyColumns)
{
    CListCtrlVts list;
    list.FillVertices({}, 200);
    EXPECT_EQ(list.columns.size(), 3u);
    EXPECT_TRUE(list.rows.empty());
    list.FillVertices(std::span(kPoints).first(2), 200);
    // The check mark tags the old first row, so that its move to index 1 can be seen after the
    // next fill.
    list.rows[0].checked = true;
    list.FillVertices(std::span(kPoints).subspan(2, 1), 200);
    ASSERT_EQ(list.rows.size(), 3u);
    // Each fill adds its three columns again, the one without points included: 3 fills give 9.
    EXPECT_EQ(list.columns.size(), 9u);
    // The new rows go in at the top, numbered from 1 again.
    EXPECT_EQ(list.rows[0].cells[1], u"1.23457e+06");
    EXPECT_EQ(list.rows[1].cells[0], u"1");
    EXPECT_TRUE(list.rows[1].checked);
}

TEST(ListCtrlVts, EditCommitsChangedTextAndChecksTheRow)
{
    CListCtrlVts list;
    list.FillVertices(kPoints, 300);
    ASSERT_TRUE(list.EditCell(1, 2, {40, 18, 160, 36}));
    EXPECT_EQ(list.editor.text, u"-3.25");
    EXPECT_EQ(list.editor.rect, (DcRect{40, 18, 160, 39})) << "3 pixels below the cell";
    EXPECT_TRUE(list.editor.visible);
    list.editor.text = u"7.5e1";
    // Nobody types here, so the flag must be set by hand; EndEdit stores the text only when it is
    // set.
    list.editor.modified = true;
    list.EndEdit(true);
    EXPECT_FALSE(list.editor.visible);
    EXPECT_EQ(list.editor.row, -1);
    EXPECT_EQ(list.editor.column, -1);
    EXPECT_FALSE(list.editor.modified);

    std::vector<tagDVT2D> points(kPoints.size());
    // 7 is neither checked nor unchecked, so a slot that ReadVertices failed to write would show
    // up in the comparison.
    std::vector<int32_t> checks(kPoints.size(), 7);
    EXPECT_EQ(list.ReadVertices(points, checks), 5);
    EXPECT_EQ(checks, (std::vector<int32_t>{0, 1, 0, 0, 0}));
    // The typed "7.5e1" reads back as 75, while the X of the same row keeps its 0.5.
    EXPECT_EQ(points[1], (tagDVT2D{0.5, 75}));
    // The others as "%g" gave them: six digits.
    EXPECT_EQ(points[2], (tagDVT2D{1234570, 1e-7}));
    EXPECT_EQ(points[0], (tagDVT2D{1, 2}));
}

TEST(ListCtrlVts, UnchangedOrDroppedEditsLeaveTheRow)
{
    struct Case {
        bool modified;
        bool commit; // Enter or focus loss; else Escape
        bool checkedBefore;
    };
    // The first two cases commit an unmodified editor and the last two cancel a modified one. Each
    // pair runs with the row unchecked and checked, which shows that such an edit neither sets nor
    // clears the mark.
    for (const Case c : {Case{false, true, false}, Case{false, true, true},
                         Case{true, false, false}, Case{true, false, true}}) {
        CListCtrlVts list;
        list.FillVertices(kPoints, 300);
        list.rows[3].checked = c.checkedBefore;
        ASSERT_TRUE(list.EditCell(3, 1, {}));
        list.editor.text = u"5";
        list.editor.modified = c.modified;
        if (c.commit)
            list.EndEdit(true);
        else
            list.CancelEdit();
        EXPECT_EQ(list.rows[3].checked, c.checkedBefore);
        EXPECT_EQ(list.rows[3].cells[1], u"100000");
        EXPECT_FALSE(list.editor.visible);
        EXPECT_EQ(list.editor.row, -1);
    }
    // An idle editor stores nothing.
    CListCtrlVts list;
    // No EditCell call comes before EndEdit here, so the modified text has no cell to go to and
    // row 0 must stay as filled.
    list.FillVertices(kPoints, 300);
    list.editor.text = u"5";
    list.editor.modified = true;
    list.EndEdit(true);
    EXPECT_EQ(list.rows[0].cells[0], u"1");
    EXPECT_FALSE(list.rows[0].checked);
    // Valid rows are 0 to 4 and valid columns 0 to 2, so both calls use the first index past the
    // end.
    EXPECT_FALSE(list.EditCell(5, 1, {})) << "no such row";
    EXPECT_FALSE(list.EditCell(0, 3, {})) << "no such column";
}

TEST(ListCtrlVts, TextsReadAsTheirLeadingNumber)
{
    // Parsing skips leading blanks and stops at the first character that cannot continue the
    // number, so "3,5" gives 3. Text with no number at its start gives 0, and full-width digits do
    // not count as digits.
    const struct {
        std::u16string text;
        double value;
    } cases[] = {{u"abc", 0},    {u"12abc", 12},  {u"  -4.5", -4.5}, {u"", 0},
                 {u"1e3", 1000}, {u"+.25", 0.25}, {u"１２", 0},      {u"3,5", 3}};
    for (const auto& c : cases) {
        CListCtrlVts list;
        list.FillVertices(std::span(kPoints).first(1), 300);
        ASSERT_TRUE(list.EditCell(0, 1, {}));
        list.editor.text = c.text;
        list.editor.modified = true;
        list.EndEdit(true);
        tagDVT2D p;
        int32_t check = 0;
        ASSERT_EQ(list.ReadVertices({&p, 1}, {&check, 1}), 1);
        EXPECT_EQ(p.x, c.value) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(p.y, 2);
        // The row is checked even when the text reads as 0: the mark follows the modified flag,
        // not the value.
        EXPECT_EQ(check, 1);
    }
}

TEST(ListCtrlVts, ReadStopsAtTheShorterOfListAndCaller)
{
    CListCtrlVts list;
    list.FillVertices(kPoints, 300);
    std::vector<tagDVT2D> two(2);
    std::vector<int32_t> checks(2);
    EXPECT_EQ(list.ReadVertices(two, checks), 2);
    // The -1 values mark untouched slots: five rows fill indexes 0 to 4, and index 5 must still
    // hold them.
    std::vector<tagDVT2D> many(9, tagDVT2D{-1, -1});
    std::vector<int32_t> manyChecks(9, -1);
    EXPECT_EQ(list.ReadVertices(many, manyChecks), 5);
    EXPECT_EQ(many[5], (tagDVT2D{-1, -1})) << "rows past the list are not written";
    EXPECT_EQ(manyChecks[5], -1);
}

TEST(ListCtrlVts, CellScrollsIntoTheClientArea)
{
    const std::vector<int32_t> widths = {40, 120, 120};
    const DcRect client{0, 0, 200, 100};
    // The expected cell is the one after scrolling, that is, the raw cell minus dx and dy. In the
    // second case column 2 spans 160 to 280, which is 80 past the client's right edge of 200, so
    // dx is 80 and the cell lands on 80 to 200. A negative scroll moves the content right or down.
    const struct {
        DcRect row;
        int32_t column;
        DcRect cell;
        int32_t dx, dy;
    } cases[] = {
        {{0, 20, 280, 38}, 1, {40, 20, 160, 38}, 0, 0},     // inside
        {{0, 20, 280, 38}, 2, {80, 20, 200, 38}, 80, 0},    // right edge past the client
        {{-50, 20, 230, 38}, 0, {0, 20, 40, 38}, -50, 0},   // left edge before it
        {{-50, -10, 230, 8}, 1, {0, 0, 120, 18}, -10, -10}, // both, above
        {{0, 92, 280, 110}, 1, {40, 82, 160, 100}, 0, 10},  // below
    };
    for (const auto& c : cases) {
        const auto p = PlaceVtsCell(c.row, widths, c.column, client);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->cell, c.cell) << c.column << " " << c.row.left << " " << c.row.top;
        EXPECT_EQ(p->scrollX, c.dx);
        EXPECT_EQ(p->scrollY, c.dy);
    }
    // The zero width blocks column 1 itself and column 2 behind it, but column 0 lies before it
    // and can still be placed.
    const std::vector<int32_t> narrow = {40, 0, 120};
    EXPECT_FALSE(PlaceVtsCell({0, 0, 160, 18}, narrow, 2, client)) << "a width below 1";
    EXPECT_FALSE(PlaceVtsCell({0, 0, 160, 18}, narrow, 1, client));
    EXPECT_TRUE(PlaceVtsCell({0, 0, 160, 18}, narrow, 0, client));
    EXPECT_FALSE(PlaceVtsCell({0, 0, 160, 18}, widths, 3, client));
}

TEST(ListCtrlVts, ColumnUnderAPoint)
{
    const std::vector<int32_t> widths = {40, 120, 120};
    // A column owns its left edge but not its right one: x 39 is in column 0 and x 40 in column 1.
    // With the row scrolled to -30, column 1 starts at -30 + 40 = 10.
    const struct {
        int32_t rowLeft, x, column;
    } cases[] = {{0, 0, 0},    {0, 39, 0},  {0, 40, 1},   {0, 159, 1},   {0, 160, 2},   {0, 279, 2},
                 {0, 280, -1}, {-30, 9, 0}, {-30, 10, 1}, {-30, 249, 2}, {-30, 250, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(VtsColumnAt(c.rowLeft, widths, c.x), c.column) << c.rowLeft << " " << c.x;
    const std::vector<int32_t> narrow = {40, 0, 120};
    EXPECT_EQ(VtsColumnAt(0, narrow, 20), 0);
    EXPECT_EQ(VtsColumnAt(0, narrow, 50), -1) << "a width below 1 ends the search";
    // The walk stops after 100 columns.
    const std::vector<int32_t> many(150, 10);
    // A hundred columns of 10 cover x 0 to 999. At 1000 the list still has widths left, but the
    // limit is reached.
    EXPECT_EQ(VtsColumnAt(0, many, 999), 99);
    EXPECT_EQ(VtsColumnAt(0, many, 1000), -1);
}

} // namespace
