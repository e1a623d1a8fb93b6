// Enter in the face of an option dialog, offscreen and shown by the
// program's host: a passing field has every field taken while the dialog
// stays open and moves the focus on; a refused one says why and keeps the
// focus; Cancel afterwards still changes nothing for the caller.
#include <array>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_op_fixed_text.h"
#include "dialogs/qt_dialog_host.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

class EnterFace : public DialogFaceTest {
protected:
    void SetUp() override { headlessUi().reset(); }
    void TearDown() override { headlessUi().reset(); }
};

JxLineEdit* field(QWidget& dialog, const char* name)
{
    return dialog.findChild<JxLineEdit*>(QString::fromLatin1(name));
}

TEST_F(EnterFace, FixedTextSizesTakenOnEnter)
{
    TextSettings settings;
    settings.fixedSizeMm = 1;
    CDlgOpFixedText model(settings);
    model.sizes = {1, 2, 3, 4, 5};
    std::array<double, 5> afterEnter{}, afterRefused{};
    QString balloonShown, balloonRestored;
    bool movedToBalloon = false, stayedOnBalloon = false, open = false;
    std::u16string message;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        TypeInto(*dialog, "balloon", QStringLiteral("2*4"));
        TypeInto(*dialog, "leader", QStringLiteral("7"));
        QTest::keyClick(field(*dialog, "leader"), Qt::Key_Return);
        afterEnter = model.sizes;
        balloonShown = field(*dialog, "balloon")->text();
        movedToBalloon = QApplication::focusWidget() == field(*dialog, "balloon");

        TypeInto(*dialog, "balloon", QStringLiteral("20000"));
        QTest::keyClick(field(*dialog, "balloon"), Qt::Key_Return);
        afterRefused = model.sizes;
        balloonRestored = field(*dialog, "balloon")->text();
        stayedOnBalloon = QApplication::focusWidget() == field(*dialog, "balloon");
        open = dialog->isVisible();
        if (!headlessUi().messages().empty())
            message = headlessUi().messages().back().text;
        ButtonOf(*dialog, QDialogButtonBox::RejectRole)->click();
    });
    EXPECT_EQ(host.Show(model), kIdCancel);
    EXPECT_EQ(afterEnter, (std::array<double, 5>{1, 2, 7, 8, 5}));
    EXPECT_EQ(balloonShown, QStringLiteral("8"));
    EXPECT_TRUE(movedToBalloon);
    EXPECT_EQ(afterRefused, afterEnter);
    EXPECT_EQ(balloonRestored, QStringLiteral("4")) << "the value the field opened with";
    EXPECT_TRUE(stayedOnBalloon);
    EXPECT_TRUE(open);
    EXPECT_EQ(message, u"文字サイズ固定設定: \n\n数値の入力範囲は 0 から 10000 まで。");
    // The command takes the sizes only on OK.
    ApplyOpFixedText(model, kIdCancel, settings);
    EXPECT_EQ(settings.fixedSizeMm, 1);
}

} // namespace
