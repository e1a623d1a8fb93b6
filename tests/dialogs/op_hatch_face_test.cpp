// The Qt face of the hatch parameter dialog, offscreen and shown by the
// program's host: the patterns each mode lists and the save button, the
// labels and edits a pattern shows, values that stay with their pattern
// across changes of the combo, and a refused value that keeps the pattern.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_op_hatch.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

class OpHatchFace : public DialogFaceTest {
protected:
    void SetUp() override
    {
        headlessUi().reset();
        ResetOptionValues();
    }
    void TearDown() override { headlessUi().reset(); }
};

QComboBox* patternsOf(QWidget& dialog)
{
    return dialog.findChild<QComboBox*>(QStringLiteral("pattern"));
}

QString textOf(QWidget& dialog, const char* field)
{
    auto* edit = dialog.findChild<JxLineEdit*>(QString::fromLatin1(field));
    return edit ? edit->text() : QStringLiteral("<none>");
}

// Which of the five label and edit pairs show, as "11000".
QString shownSlots(QWidget& dialog)
{
    QString s;
    for (int i = 1; i <= 5; ++i) {
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("label%1").arg(i));
        auto* edit = dialog.findChild<JxLineEdit*>(QStringLiteral("value%1").arg(i));
        const bool l = label && label->isVisibleTo(&dialog);
        const bool e = edit && edit->isVisibleTo(&dialog);
        s += l && e ? u'1' : !l && !e ? u'0' : u'?';
    }
    return s;
}

} // namespace

// Operation mode: fifteen patterns, no save button; "細い砂" hides every
// label and edit, "クロス" shows four with their labels.
TEST_F(OpHatchFace, OperationModeListsFifteenAndHidesForSand)
{
    CDlgOpHatch model(0);
    model.SetHatchParams(HatchValuesOf(Options().Hatch));
    model.SelectPatternCode(1);
    int items = 0;
    bool saveShown = true;
    QString title, single, sand, cross, crossLabel3;
    WhenShown([&](QWidget* dialog) {
        title = dialog->windowTitle();
        QComboBox* patterns = patternsOf(*dialog);
        ASSERT_NE(patterns, nullptr);
        items = patterns->count();
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("save"));
        saveShown = save && save->isVisibleTo(dialog);
        single = shownSlots(*dialog);
        patterns->setCurrentIndex(4);
        sand = shownSlots(*dialog);
        patterns->setCurrentIndex(2);
        cross = shownSlots(*dialog);
        crossLabel3 = dialog->findChild<QLabel*>(QStringLiteral("label3"))->text();
        ButtonOf(*dialog, QDialogButtonBox::RejectRole)->click();
    });
    EXPECT_EQ(host.Show(model), kIdCancel);
    EXPECT_EQ(title, QStringLiteral("ハッチング間隔"));
    EXPECT_EQ(items, 15);
    EXPECT_FALSE(saveShown);
    EXPECT_EQ(single, QStringLiteral("11000"));
    EXPECT_EQ(sand, QStringLiteral("00000"));
    EXPECT_EQ(cross, QStringLiteral("11110"));
    EXPECT_EQ(crossLabel3, QStringLiteral("角度２(&R)"));
}

// Options mode: nine patterns and the save button. A spacing typed for
// "シングル" gives way to the cross spacing when "クロス" is chosen and
// shows again when "シングル" comes back; "保存(&S)" ends the dialog with
// the save requested and the typed spacing in the record.
TEST_F(OpHatchFace, OptionsModeKeepsValuesPerPatternAndSaves)
{
    CDlgOpHatch model(1);
    HatchValues values = HatchValuesOf(Options().Hatch);
    values[4] = 12; // cross spacing
    model.SetHatchParams(values);
    model.SelectPatternCode(1);
    int items = 0;
    QString typed, asCross, back;
    WhenShown([&](QWidget* dialog) {
        QComboBox* patterns = patternsOf(*dialog);
        ASSERT_NE(patterns, nullptr);
        items = patterns->count();
        TypeInto(*dialog, "value2", QStringLiteral("7"));
        typed = textOf(*dialog, "value2");
        patterns->setCurrentIndex(2);
        asCross = textOf(*dialog, "value2");
        patterns->setCurrentIndex(1);
        back = textOf(*dialog, "value2");
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("save"));
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isVisibleTo(dialog));
        save->click();
    });
    EXPECT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(items, 9);
    EXPECT_EQ(typed, QStringLiteral("7"));
    EXPECT_EQ(asCross, QStringLiteral("12"));
    EXPECT_EQ(back, QStringLiteral("7"));
    EXPECT_TRUE(model.saveRequested);
    EXPECT_EQ(model.values[1], 7);
    EXPECT_EQ(model.values[4], 12);
}

// A spacing increase rate below 1 for "円柱" is refused with the range
// message when OK takes it; the dialog stays open and, cancelled, leaves
// the record's rate as it was.
TEST_F(OpHatchFace, CylinderRateBelowOneIsRefused)
{
    CDlgOpHatch model(0);
    model.SetHatchParams(HatchValuesOf(Options().Hatch));
    model.SelectPatternCode(10);
    bool stillOpen = false;
    size_t messages = 0;
    WhenShown([&](QWidget* dialog) {
        TypeInto(*dialog, "value3", QStringLiteral("0.5"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
        stillOpen = QApplication::activeModalWidget() == dialog && dialog->isVisible();
        messages = headlessUi().messages().size();
        ButtonOf(*dialog, QDialogButtonBox::RejectRole)->click();
    });
    EXPECT_EQ(host.Show(model), kIdCancel);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(messages, 1u);
    EXPECT_EQ(model.values[13], 1.6);
}
