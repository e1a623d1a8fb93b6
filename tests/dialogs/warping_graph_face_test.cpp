// The Qt face of the grid correction's point dialog, offscreen, shown by
// the program's host: the list shows the model's rows, its buttons and the
// wheel reach the model, and a deleted row leaves the list.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_warping_graph.h"
#include "dialogs/qt_dialog_host.h"
#include "platform/ui.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/qt_application.h"

namespace {

// Three points numbered 1 to 3 at grid x 100, 200 and 300, all with y -50. Only the first is
// marked done and has survey values, so the list has both a filled and an empty middle column to
// show.
std::vector<GridPoint> threePoints()
{
    std::vector<GridPoint> points(3);
    for (int32_t i = 0; i < 3; ++i) {
        points[size_t(i)].number = i + 1;
        points[size_t(i)].grid[0] = 100 * (i + 1);
        points[size_t(i)].grid[1] = -50;
    }
    points[0].done = 1;
    points[0].surveyX = 98;
    points[0].surveyY = -49;
    return points;
}

// An empty column leaves two bars side by side, as in "2||200, -50", so a point without survey
// values stays distinguishable.
QStringList rowTexts(const QTreeWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    return rows;
}

} // namespace

TEST(WarpingGraphFace, ListButtonsAndWheelReachTheModel)
{
    // The application has to exist before the first QWidget is constructed, hence this call ahead
    // of the parent widget.
    QApplication& application = TestApplication();
    (void)application;
    headlessUi().reset();
    QWidget parent;
    QtDialogHost host{&parent};
    CDlgWarpingGraph model(threePoints());
    std::vector<std::pair<int32_t, int32_t>> scrolls;
    int zooms = 0, redraws = 0;
    // The three callbacks stand in for the view and record what the model asks of it. They hold
    // references to the locals above, which therefore have to be alive while the dialog runs.
    model.scrollView = [&](int32_t dx, int32_t dy) { scrolls.emplace_back(dx, dy); };
    model.zoomView = [&](int32_t step) { zooms += step; };
    model.redrawViews = [&] { ++redraws; };

    QString title;
    QStringList header, before, after, afterSecond;
    bool deleteAtFirst = true, deleteWithRow = false, deleteAfter = true, deleteLastTwo = true;
    onDialog([&](QDialog& dialog) {
        title = dialog.windowTitle();
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("list"));
        auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("delete"));
        auto* right = dialog.findChild<QPushButton*>(QStringLiteral("right"));
        auto* zoomIn = dialog.findChild<QPushButton*>(QStringLiteral("zoomIn"));
        if (!list || !remove || !right || !zoomIn) {
            dialog.reject();
            return;
        }
        // Title and width are joined into one string, so "ポイント80" means the title "ポイント" on a
        // column 80 pixels wide.
        for (int c = 0; c < 3; ++c)
            header << list->headerItem()->text(c) + QString::number(list->columnWidth(c));
        before = rowTexts(*list);
        deleteAtFirst = remove->isEnabled();

        right->click();
        zoomIn->click();
        // An angle delta of 120 is one notch of a wheel turned away from the user. sendEvent
        // delivers it synchronously and does not take ownership, so the event can live on the
        // stack.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&dialog, &wheel);

        list->topLevelItem(1)->setSelected(true);
        deleteWithRow = remove->isEnabled();
        remove->click();
        after = rowTexts(*list);
        // Read before another row is selected: after a deletion the button is disabled again until
        // the next selection.
        deleteAfter = remove->isEnabled();

        // Row 0 is still point 1 here, so this second deletion leaves point 3 alone in the list.
        list->topLevelItem(0)->setSelected(true);
        remove->click();
        afterSecond = rowTexts(*list);
        list->topLevelItem(0)->setSelected(true);
        // Even with its row selected, the last remaining point cannot be deleted.
        deleteLastTwo = remove->isEnabled(); // one row left

        for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
            if (b->text() == QStringLiteral("了解"))
                b->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);

    EXPECT_EQ(title, QStringLiteral("方眼補正"));
    EXPECT_EQ(header, (QStringList{QStringLiteral("ポイント80"), QStringLiteral("既存点210"),
                                   QStringLiteral("移動先点210")}));
    EXPECT_EQ(before, (QStringList{"1|98, -49|100, -50", "2||200, -50", "3||300, -50"}));
    EXPECT_FALSE(deleteAtFirst);
    EXPECT_TRUE(deleteWithRow);
    // Unlike a row position, the number belongs to the point: with point 2 gone, the last row
    // still reads 3.
    EXPECT_EQ(after, (QStringList{"1|98, -49|100, -50", "3||300, -50"}));
    EXPECT_FALSE(deleteAfter);
    EXPECT_EQ(afterSecond, (QStringList{"3||300, -50"}));
    EXPECT_FALSE(deleteLastTwo);
    // One redraw for each of the two deletions; scrolling and zooming add none.
    EXPECT_EQ(redraws, 2);

    // The first entry comes from the "right" button, the second from the wheel notch, which
    // scrolls vertically by -32 rather than zooming.
    const std::vector<std::pair<int32_t, int32_t>> expectedScrolls = {{32, 0}, {0, -32}};
    EXPECT_EQ(scrolls, expectedScrolls);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(model.RowCount(), 1);
    // Deleted points keep their entries in the vector, so point 3 is still found at index 2
    // although only one row is left.
    EXPECT_EQ(model.points[2].enabled, 1);
    headlessUi().reset();
}
