// The Qt faces of the radius and interval dialogs, offscreen, shown by the
// program's dialog host: the length and unit shown, what is typed reaching
// the model, and the interval's "終了(&X)" ending the series.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_input_length.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/option_values.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

struct Seen {
    QString caption, text, unit, second;
};

Seen look(QWidget& dialog, const char* field)
{
    Seen seen;
    seen.caption = dialog.windowTitle();
    if (auto* edit = dialog.findChild<JxLineEdit*>(QString::fromLatin1(field)))
        seen.text = edit->text();
    if (auto* unit = dialog.findChild<QLabel*>(QString::fromLatin1(field) + QStringLiteral("Unit")))
        seen.unit = unit->text();
    if (QAbstractButton* second = ButtonOf(dialog, QDialogButtonBox::RejectRole))
        seen.second = second->text();
    return seen;
}

class InputLengthFacesTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        previous = installDialogHost(&host);
    }
    void TearDown() override
    {
        (void)installDialogHost(previous);
        ResetOptionValues();
    }

    DialogHost* previous = nullptr;
};

} // namespace

// Inch without a drawing: 100 mm shows as 3.937008 inch; 1 typed is
// 25.399999 mm.
TEST_F(InputLengthFacesTest, RadiusFace)
{
    Options().DisplayUnit = 3;
    CDlgInputRad model;
    Seen seen;
    WhenShown([&](QWidget* dialog) {
        seen = look(*dialog, "radius");
        TypeInto(*dialog, "radius", QStringLiteral("1"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    ASSERT_EQ(model.DoModal(), kIdOk);
    EXPECT_EQ(seen.caption, QStringLiteral("円－半径"));
    EXPECT_EQ(seen.text, QStringLiteral("3.937008"));
    EXPECT_EQ(seen.unit, QStringLiteral("inch"));
    EXPECT_EQ(seen.second, QStringLiteral("キャンセル(&C)"));
    EXPECT_DOUBLE_EQ(model.RadiusMm(), 25.399999);
}

// A negative interval in cm comes back as mm; the next showing shows it
// again, and "終了(&X)" ends without a new result.
TEST_F(InputLengthFacesTest, IntervalFace)
{
    Options().DisplayUnit = 1;
    CDlgInputInterval model;
    Seen first, second;
    WhenShown([&](QWidget* dialog) {
        first = look(*dialog, "interval");
        TypeInto(*dialog, "interval", QStringLiteral("-2.5"));
        ButtonOf(*dialog, QDialogButtonBox::AcceptRole)->click();
    });
    ASSERT_EQ(model.DoModal(), kIdOk);
    EXPECT_EQ(first.caption, QStringLiteral("間隔入力"));
    EXPECT_EQ(first.text, QStringLiteral("1"));
    EXPECT_EQ(first.unit, QStringLiteral("cm"));
    EXPECT_EQ(first.second, QStringLiteral("終了(&X)"));
    EXPECT_DOUBLE_EQ(model.result, -25);

    WhenShown([&](QWidget* dialog) {
        second = look(*dialog, "interval");
        ButtonOf(*dialog, QDialogButtonBox::RejectRole)->click();
    });
    EXPECT_EQ(model.DoModal(), kIdCancel);
    EXPECT_EQ(second.text, QStringLiteral("-2.5"));
    EXPECT_DOUBLE_EQ(model.result, -25);
}
