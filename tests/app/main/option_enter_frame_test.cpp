// Enter in an option dialog opened from the real main frame's Options
// menu, offscreen through the Qt faces: Enter in a field takes every field
// (an expression in another field shows its value at once) and moves the
// focus to the next field without ending the dialog; what was taken
// reaches the running values only through OK, never through Cancel.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_in_dimn_text.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/qt_dialog_host.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/dialogs/model/dialog_answers.h"

namespace {

class OptionEnterFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ProgramFrameFixture::SetUp();
        ResetDimnTextSizes();
        Balloon() = 4;
    }
    void TearDown() override
    {
        ResetDimnTextSizes();
        Balloon() = 0;
        ProgramFrameFixture::TearDown();
    }
    static double& Leader() { return dimnTextSizes().sizeMm[DimnTextSizes::kLeader]; }
    static double& Balloon()
    {
        return CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kBalloonKind).sizeMm;
    }

    struct Seen {
        QString leader, balloon, focused;
        bool open = false;
    };

    // Opens the fixed text size dialog from the Options menu, types "2*4"
    // as the balloon size and "7" as the leader size, presses Enter in
    // the leader's field and ends the dialog with the button of `end`.
    Seen enterThenEnd(QDialogButtonBox::ButtonRole end)
    {
        QtDialogHost host(mainFrame.get());
        const DialogHostScope scope(host);
        QAction* item = ShownMenuItem(ID_OPTION_FIXEDTEXT);
        EXPECT_NE(item, nullptr);
        if (!item)
            return {};
        EXPECT_EQ(item->text(), QStringLiteral("文字サイズ設定(&F)..."));
        Seen seen;
        QTimer::singleShot(0, [&seen, end] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            TypeInto(*dialog, "balloon", QStringLiteral("2*4"));
            TypeInto(*dialog, "leader", QStringLiteral("7"));
            auto* leader = dialog->findChild<JxLineEdit*>(QStringLiteral("leader"));
            QTest::keyClick(leader, Qt::Key_Return);
            seen.leader = leader->text();
            seen.balloon = dialog->findChild<JxLineEdit*>(QStringLiteral("balloon"))->text();
            seen.focused =
                QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            seen.open = dialog->isVisible();
            ButtonOf(*dialog, end)->click();
        });
        item->trigger();
        QTest::qWait(0);
        return seen;
    }
};

TEST_F(OptionEnterFrameTest, EnterTakesTheFieldsAndMovesOn)
{
    const double leader = Leader();
    const Seen cancelled = enterThenEnd(QDialogButtonBox::RejectRole);
    EXPECT_EQ(cancelled.leader, QStringLiteral("7"));
    EXPECT_EQ(cancelled.balloon, QStringLiteral("8"));
    EXPECT_EQ(cancelled.focused, QStringLiteral("balloon"));
    EXPECT_TRUE(cancelled.open);
    EXPECT_EQ(Leader(), leader);
    EXPECT_EQ(Balloon(), 4);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_OPTION_FIXEDTEXT});

    const Seen taken = enterThenEnd(QDialogButtonBox::AcceptRole);
    EXPECT_TRUE(taken.open);
    EXPECT_EQ(Leader(), 7);
    EXPECT_EQ(Balloon(), 8);
}

} // namespace
