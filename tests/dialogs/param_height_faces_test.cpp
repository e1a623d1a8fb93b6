// The Qt faces of the measured-parameter and heights dialogs, offscreen
// and shown by the program's host: their texts, the fields each mode and
// flag enables, and what typing and each button hand to the model.
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_param.h"
#include "dialogs/model/dlg_poly_height.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

// Gathers the captions of the push buttons at every depth below the dialog. They are sorted
// because the order of the children follows how the face was built, while a button box lays its
// buttons out by platform style. Expected lists must therefore be written in code unit order, as
// "OK" before "キャンセル".
QStringList buttonTexts(QWidget& dialog)
{
    QStringList texts;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        texts << button->text();
    texts.sort();
    return texts;
}

// Left unsorted, unlike the button texts, so a comparison also pins the order in which the face
// holds its labels. Captions that occur twice, such as the unit "ｍ", stay beside the field they
// belong to.
QStringList labelTexts(QWidget& dialog)
{
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// A missing widget records a failure and also returns false. Without that failure a misspelt name
// would pass wherever a test expects the field to be disabled.
bool enabled(QWidget& dialog, const char* name)
{
    auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget && widget->isEnabled();
}

class FaceTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        // The message record and the option values outlive a single test, so both are put back
        // first; a message left by an earlier test would upset the counts and the index 0 read
        // below.
        headlessUi().reset();
        ResetOptionValues();
    }
    void TearDown() override { headlessUi().reset(); }
};

using ParamFaceTest = FaceTest;
using PolyHeightFaceTest = FaceTest;

} // namespace

// The texts of the parameter face and the state of "実行" by the flag; the
// value field has the focus.
TEST_F(ParamFaceTest, ShowsItsTextsAndExecuteByTheFlag)
{
    for (const int32_t flag : {1, 0}) {
        SCOPED_TRACE(flag);
        // A new model for each flag, so the second pass does not start from what the first one
        // left.
        CDlgParam model(42.5, flag);
        QString title, value;
        QStringList buttons, labels;
        bool execute = false, focused = false;
        // Registered before Show, which returns after the dialog has ended. The locals are
        // captured by reference and filled while the dialog is up, so the checks on them come
        // after Show.
        WhenShown([&](QWidget* dialog) {
            title = dialog->windowTitle();
            buttons = buttonTexts(*dialog);
            labels = labelTexts(*dialog);
            auto* field = dialog->findChild<JxLineEdit*>(QStringLiteral("value"));
            // An ASSERT in here leaves the lambda, not the test, and it needs the lambda to return
            // void.
            ASSERT_NE(field, nullptr);
            value = field->text();
            // The dialog is asked for its own focus widget, which it knows even while its window
            // is not the active one.
            focused = dialog->focusWidget() == field;
            execute = ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->isEnabled();
            ButtonOf(*dialog, QDialogButtonBox::RejectRole)->click();
        });
        EXPECT_EQ(host.Show(model), kIdCancel);
        EXPECT_EQ(title, QStringLiteral("測定変更"));
        // These are in the sorted order of buttonTexts, not in the order seen on the face.
        EXPECT_EQ(buttons, QStringList({QStringLiteral("実行"), QStringLiteral("影響点指定"),
                                        QStringLiteral("影響点解除"), QStringLiteral("終了"),
                                        QStringLiteral("要素選択")}));
        EXPECT_EQ(labels, QStringList{QStringLiteral("測定値変更(&D):")});
        EXPECT_EQ(value, QStringLiteral("42.5"));
        EXPECT_TRUE(focused);
        // Flag 1 gives an enabled button, flag 0 a disabled one; the other checks hold for both.
        EXPECT_EQ(execute, flag != 0);
        EXPECT_EQ(model.value, 42.5);
    }
}

// Each button after a value typed: its code, and the model holds the value
// (but after "終了").
TEST_F(ParamFaceTest, EachButtonEndsWithItsCode)
{
    struct Case {
        const char* button; // "ok" and "cancel": the button box's
        int code;
        double value;
    };
    // The typed 73/4 is evaluated to 18.25, which a double holds exactly, so a plain equality
    // check is enough. For "cancel" the expected value is the 1 the model was built with.
    const Case cases[] = {
        {"influencePoints", CDlgParam::kInfluencePointsCode, 18.25},
        {"releaseInfluence", CDlgParam::kReleaseInfluenceCode, 18.25},
        {"selectElements", CDlgParam::kSelectElementsCode, 18.25},
        {"ok", kIdOk, 18.25},
        {"cancel", kIdCancel, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The flag must be 1 here: with 0 the accept button is disabled, and click() on a disabled
        // button does nothing, so the "ok" case would not end the dialog. The starting value 1
        // differs from 18.25, so a value that was not taken shows.
        CDlgParam model(1, 1);
        const std::string button = c.button;
        WhenShown([&](QWidget* dialog) {
            TypeInto(*dialog, "value", QStringLiteral("73/4"));
            // The two buttons of the button box are found by their role, the other three by their
            // object name, which is the text in the case table.
            QAbstractButton* pressed =
                button == "ok" ? ButtonOf(*dialog, QDialogButtonBox::AcceptRole)
                : button == "cancel"
                    ? ButtonOf(*dialog, QDialogButtonBox::RejectRole)
                    : dialog->findChild<QPushButton*>(QString::fromStdString(button));
            ASSERT_NE(pressed, nullptr);
            pressed->click();
        });
        EXPECT_EQ(host.Show(model), c.code);
        EXPECT_EQ(model.value, c.value);
    }
}

// Mode 0 with the contour flag: one height, the increment disabled; the
// contour interval typed as an expression comes back in its shortest form.
TEST_F(PolyHeightFaceTest, OneHeightAndTheContourInterval)
{
    CDlgPolyHeight model;
    model.height = 12;
    // The increment is not zero, so the check after OK can tell a kept value from one that was
    // cleared by way of the disabled field.
    model.increment = 1;
    model.contourEnabled = 1;
    QString title, height;
    QStringList labels, buttons;
    // Each flag starts at the opposite of what is expected, so a callback that did not run cannot
    // pass.
    bool increment = true, incrementLabel = true, contour = false;
    WhenShown([&](QWidget* dialog) {
        title = dialog->windowTitle();
        labels = labelTexts(*dialog);
        buttons = buttonTexts(*dialog);
        // Read before anything is typed: this is the model's 12 as the face first shows it,
        // without a decimal point.
        height = dialog->findChild<JxLineEdit*>(QStringLiteral("height"))->text();
        increment = enabled(*dialog, "increment");
        incrementLabel = enabled(*dialog, "incrementLabel");
        contour = enabled(*dialog, "contourInterval");
        TypeInto(*dialog, "height", QStringLiteral("37.5"));
        // 10/4 is evaluated to 2.5 on the way to the model, where the interval is kept as text.
        TypeInto(*dialog, "contourInterval", QStringLiteral("10/4"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    // The values below are handed over by OK, so with another answer there is nothing worth
    // comparing and the test stops.
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(title, QStringLiteral("高さ付け"));
    // In the order of the face: the height and its unit, the increment and its unit, then the
    // contour interval.
    EXPECT_EQ(labels,
              QStringList({QStringLiteral("高さ"), QStringLiteral("ｍ"), QStringLiteral("増分高さ"),
                           QStringLiteral("ｍ"), QStringLiteral("計曲線高さ")}));
    EXPECT_EQ(buttons, QStringList({QStringLiteral("OK"), QStringLiteral("キャンセル")}));
    EXPECT_EQ(height, QStringLiteral("12"));
    EXPECT_FALSE(increment);
    EXPECT_FALSE(incrementLabel);
    EXPECT_TRUE(contour);
    EXPECT_EQ(model.height, 37.5);
    EXPECT_EQ(model.increment, 1);
    EXPECT_EQ(model.contourInterval, u"2.5");
}

// Mode 1 without the contour flag: base height and increment typed, the
// contour interval disabled; Cancel leaves the model as it was.
TEST_F(PolyHeightFaceTest, BaseHeightAndIncrement)
{
    // The same typing ends once with OK and once with Cancel, so the two passes differ in nothing
    // but the button.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        CDlgPolyHeight model;
        model.mode = 1;
        // The contour flag is not set in this test; the interval "5" is there to show that a
        // disabled field leaves the model's text alone on both ways out.
        model.contourInterval = u"5";
        QString label;
        bool increment = false, contour = true;
        WhenShown([&](QWidget* dialog) {
            label = dialog->findChild<QLabel*>(QStringLiteral("heightLabel"))->text();
            // The field and its label have to be enabled together, so one flag stands for both.
            increment = enabled(*dialog, "increment") && enabled(*dialog, "incrementLabel");
            contour = enabled(*dialog, "contourInterval");
            TypeInto(*dialog, "height", QStringLiteral("-20"));
            TypeInto(*dialog, "increment", QStringLiteral("2.5"));
            ButtonOf(*dialog, ok ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole)
                ->click();
        });
        EXPECT_EQ(host.Show(model), ok ? kIdOk : kIdCancel);
        EXPECT_EQ(label, QStringLiteral("基準高さ"));
        EXPECT_TRUE(increment);
        EXPECT_FALSE(contour);
        // Nothing here sets the height or the increment, so the 0 expected after Cancel is the
        // value a new model has.
        EXPECT_EQ(model.height, ok ? -20 : 0);
        EXPECT_EQ(model.increment, ok ? 2.5 : 0);
        EXPECT_EQ(model.contourInterval, u"5");
    }
}

// A contour interval beyond the limits keeps the face open with the range
// message and the interval it held; OK then takes that one.
TEST_F(PolyHeightFaceTest, AContourIntervalBeyondTheLimitsKeepsItOpen)
{
    CDlgPolyHeight model;
    model.contourEnabled = 1;
    // The valid interval to which the field has to return after the refusal.
    model.contourInterval = u"7";
    QString shownAfter;
    size_t messages = 0;
    bool stillOpen = false;
    WhenShown([&](QWidget* dialog) {
        // 4e35 is a well-formed number but lies above the upper limit of 3.4e35, so it is the
        // range that refuses it, not the syntax.
        TypeInto(*dialog, "contourInterval", QStringLiteral("4e35"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
        // Counted between the two clicks on OK, so the message is known to come from the first
        // one.
        messages = headlessUi().messages().size();
        shownAfter = dialog->findChild<JxLineEdit*>(QStringLiteral("contourInterval"))->text();
        stillOpen = dialog->isVisible();
        // The field holds 7 again, which is within the range, so this second OK ends the dialog
        // and lets Show return.
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(messages, 1u);
    // The count above is an EXPECT and does not stop the test; this one does, because indexing an
    // empty list would be undefined.
    ASSERT_FALSE(headlessUi().messages().empty());
    // The text starts with the dialog's title, followed by the range.
    EXPECT_EQ(headlessUi().messages()[0].text,
              u"高さ付け: \n\n数値の入力範囲は -3.4e+35 から 3.4e+35 まで。");
    EXPECT_EQ(shownAfter, QStringLiteral("7"));
    EXPECT_EQ(model.contourInterval, u"7");
}
