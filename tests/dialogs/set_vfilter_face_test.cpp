// The element filter dialog's face through the program's host, offscreen:
// a check among several selected rows marks them all, Enter in the layer
// field does not end the dialog, a refused layer text keeps it open, and
// OK hands the model the checked rows and the layers.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_set_vfilter.h"
#include "dialogs/qt_dialog_host.h"
#include "platform/ui.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer's runtime looks this function up by its C name and reads one suppression from
    // each line. A leak with libfontconfig.so in its stack is then not reported and does not fail
    // the run.
    return "leak:libfontconfig.so\n";
}

namespace {

// Like a plain lookup, but a missing widget is recorded as a failure with its name. The null is
// still returned to the caller.
template <class T>
T* named(QDialog& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace

TEST(SetVFilterFace, SelectedRowsFollowAndOkTakesTheLayers)
{
    (void)TestApplication();
    // A message record of this test's own, so the counts below start from zero. The services it
    // replaces are put back at the end.
    HeadlessUi messages;
    UiServices* previousUi = installUiServices(&messages);
    QWidget parent;
    QtDialogHost host(&parent);
    VectorFilterCandidates candidates;
    // The tree lists the kinds in this order, so row 3 is kind 6 and rows 1 to 4 are kinds 2, 5, 6
    // and 8.
    candidates.kinds = {1, 2, 5, 6, 8, 9, 10, 11};
    candidates.colours = {0, 2};
    candidates.lineTypes = {0, 3};
    candidates.widths = {0, 1};
    // The last two arguments are the lowest and highest layer number; they come back as the 1 and
    // 8 of the range message.
    CDlgSetVFilter model(candidates, SelectionFilter{}, 1, 8);

    bool stayedOnEnter = false, stayedOnFault = false;
    onDialog([&](QDialog& dialog) {
        auto* kinds = named<QTreeWidget>(dialog, "kinds");
        // Stops the callback on a wrong row count, because topLevelItem gives null for a row that
        // does not exist.
        ASSERT_EQ(kinds->topLevelItemCount(), 8);
        EXPECT_EQ(kinds->topLevelItem(3)->text(0), QString::fromUtf16(u"ポリライン"));
        EXPECT_EQ(named<QTreeWidget>(dialog, "widths")->topLevelItem(1)->text(0),
                  QStringLiteral("W02"));
        // Rows 2 to 5 selected; the user checks row 3.
        for (int row = 1; row <= 4; ++row)
            kinds->topLevelItem(row)->setSelected(true);
        // One of the four selected rows is checked, and the face has to carry the check to the
        // other three while rows 0, 5, 6 and 7 stay as they were.
        kinds->topLevelItem(2)->setCheckState(0, Qt::Checked);
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(kinds->topLevelItem(row)->checkState(0) == Qt::Checked, row >= 1 && row <= 4)
                << row;

        auto* layer = named<QCheckBox>(dialog, "layer");
        auto* text = named<QLineEdit>(dialog, "layerText");
        EXPECT_FALSE(text->isEnabled());
        // Clicked near the left edge, on the indicator, since the middle of a wide check box may
        // lie beyond the area that reacts.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(4, layer->height() / 2));
        EXPECT_TRUE(text->isEnabled());
        auto* byNumber = named<QRadioButton>(dialog, "byNumber");
        QTest::mouseClick(byNumber, Qt::LeftButton, {}, QPoint(4, byNumber->height() / 2));
        text->setFocus();
        // 9 is above the highest layer, 8. If Return acted as OK, the refusal would show up as a
        // message, so an empty record proves that it did not.
        QTest::keyClicks(text, QStringLiteral("9"));
        QTest::keyClick(text, Qt::Key_Return);
        stayedOnEnter = dialog.isVisible() && messages.messages().empty();
        QTest::mouseClick(named<QPushButton>(dialog, "ok"), Qt::LeftButton);
        // The same text is now refused by OK itself, with one message and the dialog still open.
        stayedOnFault = dialog.isVisible() && messages.messages().size() == 1;
        text->selectAll();
        // Layer 2, and everything from 5 up to the highest layer, 8.
        QTest::keyClicks(text, QStringLiteral("2,5-"));
        QTest::mouseClick(named<QPushButton>(dialog, "ok"), Qt::LeftButton);
    });
    EXPECT_EQ(host.Show(model), kIdOk);
    EXPECT_TRUE(stayedOnEnter);
    EXPECT_TRUE(stayedOnFault);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, u"レイヤ:\n数値の入力範囲は 1≦ｎ≦8 です。");
    EXPECT_EQ(model.Result().kinds, (std::vector<int32_t>{2, 5, 6, 8}));
    EXPECT_EQ(model.Result().kindEnabled, 1);
    // Layer numbers count from 1 and the indices from 0, so 2 and 5 to 8 become 1 and 4 to 7.
    EXPECT_EQ(model.Result().layerIndices, (std::vector<int32_t>{1, 4, 5, 6, 7}));
    EXPECT_EQ(model.Result().layerEnabled, 1);
    (void)installUiServices(previousUi);
}
