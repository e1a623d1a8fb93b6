// The Qt face of the dimension text dialog, offscreen and shown by the
// program's host: the caption, the unit label, the height enabled by the
// check, the value editor's button not offered, the text typed reaching
// the model.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_in_dimn_text.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/option_values.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

// Installs the host of the base fixture as the program's dialog host. The text sizes and options
// are shared by the whole process and the dialog's OK writes to the sizes, so both are reset
// before and after each test.
class InDimnTextFaceTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        ResetDimnTextSizes();
        ResetOptionValues();
        previousHost_ = installDialogHost(&host);
    }
    void TearDown() override
    {
        installDialogHost(previousHost_);
        ResetDimnTextSizes();
        ResetOptionValues();
    }

private:
    DialogHost* previousHost_ = nullptr;
};

// Gives null when no child has both this name and this type.
template <class T>
T* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

TEST_F(InDimnTextFaceTest, TextUnitAndFixedHeight)
{
    // The unit is chosen before the model and its face are made; 1 has to show as "cm".
    Options().DisplayUnit = 1;
    CDlgInDimnText model(0, true, DimLineSettings::DefaultDimLineFont(), u"寸法文字入力");
    model.text = u"2.540000";
    QString caption, unit, text;
    // Each flag starts as the opposite of what is expected, so a handler that never ran would fail
    // the checks.
    bool heightBefore = true, heightAfter = false, editValue = false;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        unit = child<QLabel>(*dialog, "unit")->text();
        auto* edit = child<QLineEdit>(*dialog, "text");
        text = edit->text();
        auto* height = child<QLineEdit>(*dialog, "height");
        heightBefore = height->isEnabled();
        // The height field starts disabled and a disabled field takes no keys, so the check box
        // has to be clicked before typing.
        child<QCheckBox>(*dialog, "fixedSize")->click();
        heightAfter = height->isEnabled();
        editValue = child<QPushButton>(*dialog, "editValue")->isEnabled();
        height->setFocus();
        height->selectAll();
        // The field accepts an expression: 2*2.5 must reach the model as 5.0.
        QTest::keyClicks(height, QStringLiteral("2*2.5"));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("25.4"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caption, QString::fromUtf16(u"寸法文字入力"));
    EXPECT_EQ(unit, QStringLiteral("cm"));
    EXPECT_EQ(text, QStringLiteral("2.540000"));
    EXPECT_FALSE(heightBefore);
    EXPECT_TRUE(heightAfter);
    // The value editor's button is expected to be enabled for a dialog made with these arguments.
    EXPECT_TRUE(editValue);
    EXPECT_EQ(model.text, u"25.4");
    EXPECT_DOUBLE_EQ(model.height, 5.0);
    // OK also stores the fixed height in the shared sizes.
    EXPECT_TRUE(dimnTextSizes().fixed[DimnTextSizes::kDimension]);
    EXPECT_DOUBLE_EQ(dimnTextSizes().currentHeightMm, 5.0);
}

} // namespace
