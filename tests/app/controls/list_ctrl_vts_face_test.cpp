// The vertex list's Qt face, offscreen: a double click on X or Y opens the
// editor over the cell, typed text and Enter change the vertex and check
// its row, Escape drops the text, the number column opens nothing, and a
// cell out of view scrolls in first.
#include <vector>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/controls/qt_list_ctrl_vts.h"
#include "tests/support/qt_application.h"

namespace {

class ListCtrlVtsFaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.resize(300, 200);
        list.show();
        list.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    }
    void Fill(int n)
    {
        std::vector<tagDVT2D> points;
        for (int i = 0; i < n; ++i)
            points.push_back({i + 0.5, -2.0 * i});
        list.FillVertices(points);
    }
    void DoubleClick(int row, int column)
    {
        const QRect cell = list.visualRect(list.model()->index(row, column));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The cell as the table lays it out, from its row and column positions.
    QRect CellOf(int row, int column) const
    {
        return {list.columnViewportPosition(column), list.rowViewportPosition(row),
                list.columnWidth(column), list.rowHeight(row)};
    }
    std::vector<tagDVT2D> Points(std::vector<int32_t>& checks) const
    {
        std::vector<tagDVT2D> points(size_t(list.rowCount()));
        checks.assign(points.size(), -1);
        EXPECT_EQ(list.ReadVertices(points, checks), list.rowCount());
        return points;
    }

    QApplication& application = TestApplication(); // before any widget
    QtListCtrlVts list;
};

TEST_F(ListCtrlVtsFaceTest, ShowsTheRows)
{
    Fill(3);
    ASSERT_EQ(list.rowCount(), 3);
    ASSERT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.horizontalHeaderItem(0)->text(), QStringLiteral("No."));
    EXPECT_EQ(list.columnWidth(0), 40);
    EXPECT_EQ(list.columnWidth(1), (list.viewport()->width() - 60) / 2);
    EXPECT_EQ(list.item(2, 0)->text(), QStringLiteral("3"));
    EXPECT_EQ(list.item(2, 1)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(list.item(2, 2)->text(), QStringLiteral("-4"));
    EXPECT_EQ(list.item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(list.item(2, 1)->textAlignment() & Qt::AlignRight);
    EXPECT_TRUE(list.showGrid());
}

TEST_F(ListCtrlVtsFaceTest, DoubleClickEditsAndEnterChangesTheVertex)
{
    Fill(3);
    DoubleClick(1, 1);
    QtEditItem* editor = list.Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->selectedText(), QStringLiteral("1.5"));
    // Over the cell, three pixels lower at the bottom.
    EXPECT_EQ(editor->geometry(), CellOf(1, 1).adjusted(0, 0, 0, 3));

    QTest::keyClicks(editor, QStringLiteral("12.25"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(list.item(1, 1)->text(), QStringLiteral("12.25"));
    EXPECT_EQ(list.item(1, 0)->checkState(), Qt::Checked);
    std::vector<int32_t> checks;
    const std::vector<tagDVT2D> points = Points(checks);
    EXPECT_EQ(checks, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(points[1], (tagDVT2D{12.25, -2}));

    // Y of the last row; leaving the field stores too.
    DoubleClick(2, 2);
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClicks(editor, QStringLiteral("abc"));
    list.setFocus();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(Points(checks)[2], (tagDVT2D{2.5, 0})) << "not a number: 0";
    EXPECT_EQ(checks, (std::vector<int32_t>{0, 1, 1}));
}

TEST_F(ListCtrlVtsFaceTest, EscapeOrNoChangeLeavesTheRow)
{
    Fill(3);
    DoubleClick(0, 2);
    ASSERT_NE(list.Editor(), nullptr);
    QTest::keyClicks(list.Editor(), QStringLiteral("9"));
    QTest::keyClick(list.Editor(), Qt::Key_Escape);
    EXPECT_FALSE(list.Editor()->isVisible());
    EXPECT_EQ(list.item(0, 2)->text(), QStringLiteral("-0"));
    EXPECT_EQ(list.item(0, 0)->checkState(), Qt::Unchecked);

    DoubleClick(0, 1);
    ASSERT_TRUE(list.Editor()->isVisible());
    QTest::keyClick(list.Editor(), Qt::Key_Return);
    EXPECT_EQ(list.item(0, 0)->checkState(), Qt::Unchecked) << "Enter without a change";

    // A check the user sets himself reads back too.
    list.item(2, 0)->setCheckState(Qt::Checked);
    std::vector<int32_t> checks;
    (void)Points(checks);
    EXPECT_EQ(checks, (std::vector<int32_t>{0, 0, 1}));
}

TEST_F(ListCtrlVtsFaceTest, NumberColumnOpensNothing)
{
    Fill(3);
    DoubleClick(1, 0);
    EXPECT_TRUE(list.Editor() == nullptr || !list.Editor()->isVisible());
}

TEST_F(ListCtrlVtsFaceTest, CellOutOfViewScrollsInFirst)
{
    Fill(60);
    // Narrow enough that Y runs past the right edge.
    list.setColumnWidth(1, 200);
    list.setColumnWidth(2, 200);
    ASSERT_EQ(list.verticalScrollBar()->value(), 0);
    ASSERT_TRUE(list.EditCell(50, 2));
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
    EXPECT_GT(list.horizontalScrollBar()->value(), 0);
    const QRect cell = CellOf(50, 2);
    EXPECT_TRUE(list.viewport()->rect().contains(cell)) << "wholly in view";
    EXPECT_EQ(list.Editor()->geometry(), cell.adjusted(0, 0, 0, 3));
    EXPECT_EQ(list.Editor()->text(), QStringLiteral("-100"));
}

} // namespace
