// The Qt face of the multi-point correction's pair dialog, offscreen,
// shown by the program's host: the rows as the model converts them, a row
// clicked fills the edits and enables "反映", "削除" removes it, and OK
// gives the remaining pairs back in sheet millimetres.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_warping.h"
#include "dialogs/qt_dialog_host.h"
#include "platform/ui.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/qt_application.h"

namespace {

// Each row becomes one string with "|" between its three columns, so a single list comparison
// checks the order, the count and the text of the rows together.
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

TEST(WarpingFace, RowsEditsApplyDeleteAndOK)
{
    (void)TestApplication();
    headlessUi().reset();
    QWidget parent;
    QtDialogHost host{&parent};
    CDlgWarping model;
    model.sheetHeight = 100;
    // The face shows y measured from the other edge of the sheet: with a height of 100 the first
    // pair's 20 and 25 appear as 80 and 75. The second pair has equal ends.
    model.pairs = {{{10, 20}, {12, 25}}, {{30, 40}, {30, 40}}, {{50, 60}, {55, 61}}};
    model.Prepare();

    QString title, edited;
    QStringList before, deleted;
    bool applyAtFirst = true, applyWithRow = false, deleteWithRow = false;
    // Registered before the host shows the model, because Show returns only once this callback has
    // ended the dialog. The results go into the locals captured by reference and are compared
    // afterwards.
    onDialog([&](QDialog& dialog) {
        title = dialog.windowTitle();
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("list"));
        auto* apply = dialog.findChild<QPushButton*>(QStringLiteral("apply"));
        auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("delete"));
        auto* existingX = dialog.findChild<QLineEdit*>(QStringLiteral("existingX"));
        auto* destinationY = dialog.findChild<QLineEdit*>(QStringLiteral("destinationY"));
        // A missing child ends the dialog by rejection, so Show returns and the check for kIdOk
        // fails instead of a null pointer being used.
        if (!list || !apply || !remove || !existingX || !destinationY) {
            dialog.reject();
            return;
        }
        before = rowTexts(*list);
        applyAtFirst = apply->isEnabled();
        list->topLevelItem(1)->setSelected(true);
        edited = existingX->text() + " " + destinationY->text();
        applyWithRow = apply->isEnabled();
        deleteWithRow = remove->isEnabled();
        // The click runs its handler before returning, so the list can be read on the next line.
        // The rows behind the removed one are renumbered: the third pair is then shown as 2.
        remove->click();
        deleted = rowTexts(*list);
        for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
            if (b->text() == QStringLiteral("OK"))
                b->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);

    EXPECT_EQ(title, QStringLiteral("ワーピング"));
    EXPECT_EQ(before, (QStringList{"1|10.000000, 80.000000|12.000000, 75.000000",
                                   "2|30.000000, 60.000000|30.000000, 60.000000",
                                   "3|50.000000, 40.000000|55.000000, 39.000000"}));
    EXPECT_FALSE(applyAtFirst);
    EXPECT_EQ(edited, QStringLiteral("30 60"));
    EXPECT_TRUE(applyWithRow);
    EXPECT_TRUE(deleteWithRow);
    EXPECT_EQ(deleted, (QStringList{"1|10.000000, 80.000000|12.000000, 75.000000",
                                    "2|50.000000, 40.000000|55.000000, 39.000000"}));
    ASSERT_EQ(model.pairs.size(), 2u);
    // The third pair has moved up to index 1, with its y values turned back: 100 - 40 = 60 and 100
    // - 39 = 61.
    EXPECT_EQ(model.pairs[1], (WarpPair{{50, 60}, {55, 61}}));
    headlessUi().reset();
}
