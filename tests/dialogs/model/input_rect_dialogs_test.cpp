// The rectangle and cloud dialogs through the scripted host: what the
// fields show in each unit against hand-computed values, the refusals
// that keep a dialog open, and what Cancel puts back.
#include <string>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_rect.h"
#include "environment/option_values.h"
#include "geometry/units.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"

namespace {

class InputRectDialogsTest : public ModelDialogTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        ModelDialogTest::SetUp();
        CloudReverseMode() = 0;
    }
    void TearDown() override
    {
        ModelDialogTest::TearDown();
        CloudReverseMode() = 0;
        ResetOptionValues();
    }

    double loaded(DialogKind kind, const std::string& field, size_t showing = 0) const
    {
        const auto all = host.Loaded(kind);
        if (showing >= all.size() || !all[showing].contains(field))
            return -12345;
        const FieldValue& v = all[showing].at(field);
        if (const double* number = std::get_if<double>(&v))
            return *number;
        return std::stod(
            std::string(std::get<std::u16string>(v).begin(), std::get<std::u16string>(v).end()));
    }
};

} // namespace

// 5 mm of pitch and 20 mm of arc length by unit and scale, worked by
// hand: cm and m divide, inch by 25.399999, pixel at 200 dpi times
// 200 / 25.399999, and the ratio 1/2 divides every unit but pixel.
TEST_F(InputRectDialogsTest, CloudLengthsShownByUnitAndScale)
{
    struct Case {
        int32_t unit;
        double ratio;
        double pitch;
        double most;
    };
    const Case cases[] = {
        {0, 1, 5, 20},
        {0, 0.5, 10, 40},
        {1, 0.5, 1, 4},
        {2, 1, 0.005, 0.02},
        {3, 1, 0.196850, 0.787402},
        {4, 1, 39.370080, 157.480321},
        {4, 0.5, 39.370080, 157.480321}, // dots of the sheet: no scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " ratio " << c.ratio);
        Options().DisplayUnit = c.unit;
        Options().DefaultDpi = 200;
        CDlgInputPitch dialog(c.ratio);
        dialog.SetPitch(5);
        dialog.SetMaxLength(20);
        host.Queue(DialogKind::InputPitch, {{}, kIdCancel});
        const size_t showing = host.ShownCount(DialogKind::InputPitch);
        EXPECT_EQ(host.Show(dialog), kIdCancel);
        EXPECT_NEAR(loaded(DialogKind::InputPitch, "pitch", showing), c.pitch, 1e-6);
        EXPECT_NEAR(loaded(DialogKind::InputPitch, "maxLength", showing), c.most, 1e-6);
    }
}

// Typed values come back unscaled in the display unit; the operation's
// CurrentUnitToMm then gives millimetres: 20 typed at cm and 1/100 is
// 0.2 cm, 2 mm.
TEST_F(InputRectDialogsTest, CloudTypedValuesComeBackAtTheScale)
{
    Options().DisplayUnit = 1;
    CDlgInputPitch dialog(0.01);
    dialog.SetPitch(5);
    dialog.SetMaxLength(20);
    host.Queue(DialogKind::InputPitch,
               {{{"pitch", 20.0}, {"maxLength", 300.0}, {"reverse", 1.0}}, kIdOk});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_NEAR(loaded(DialogKind::InputPitch, "pitch"), 50, 1e-9);
    EXPECT_NEAR(CurrentUnitToMm(dialog.pitch), 2, 1e-9);
    EXPECT_NEAR(CurrentUnitToMm(dialog.maxLength), 30, 1e-9);
    EXPECT_EQ(dialog.reverse, 1);
    EXPECT_EQ(CloudReverseMode(), 1) << "OK sets the shared reverse mode";

    // A pixel at 200 dpi typed as 39.37008 is 5 mm again.
    Options().DisplayUnit = 4;
    CDlgInputPitch dots(0.01);
    host.Queue(DialogKind::InputPitch, {{{"pitch", 39.37008}}, kIdOk});
    ASSERT_EQ(host.Show(dots), kIdOk);
    EXPECT_NEAR(CurrentUnitToMm(dots.pitch), 5, 1e-6);
    EXPECT_EQ(dots.reverse, 1) << "the shared reverse mode is where a new dialog starts";
}

// Cancel puts back what the dialog was opened with, the reverse check
// and the shared mode included.
TEST_F(InputRectDialogsTest, CloudCancelPutsTheValuesBack)
{
    CDlgInputPitch dialog;
    dialog.SetPitch(7);
    dialog.SetMaxLength(30);
    host.Queue(DialogKind::InputPitch,
               {{{"pitch", 1.0}, {"maxLength", 2.0}, {"reverse", 1.0}}, kIdCancel});
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_DOUBLE_EQ(dialog.pitch, 7);
    EXPECT_DOUBLE_EQ(dialog.maxLength, 30);
    EXPECT_EQ(dialog.reverse, 0);
    EXPECT_EQ(CloudReverseMode(), 0);
}

// A pitch below one dot of the sheet, or above 10^6 dots, is refused by
// its field, which shows the value it had again.
TEST_F(InputRectDialogsTest, CloudRefusesLengthsOutsideTheDots)
{
    const double refused[] = {0.0, -2.0, 0.1, 1e6 * 25.399999 / 200 * 1.01};
    for (const double value : refused) {
        SCOPED_TRACE(value);
        CDlgInputPitch dialog;
        dialog.SetMaxLength(40);
        host.Queue(DialogKind::InputPitch, {{{"pitch", value}, {"maxLength", value}}, kIdOk});
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_DOUBLE_EQ(dialog.pitch, 5);
        EXPECT_DOUBLE_EQ(dialog.maxLength, 40);
    }
    CDlgInputPitch dialog;
    host.Queue(DialogKind::InputPitch, {{{"pitch", 0.2}}, kIdOk}); // above 0.127
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_DOUBLE_EQ(dialog.pitch, 0.2);
}

// The rectangle dialog stays open while the width or the height is below
// 1e-6 and takes the next answer.
TEST_F(InputRectDialogsTest, RectangleRefusesAShapeWithoutArea)
{
    struct Case {
        const char* field;
        double value;
    };
    const Case refused[] = {{"width", 0.0}, {"width", 4e-7}, {"height", 0.0}, {"height", -5.0}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.field);
        CDlgInputRectWH dialog;
        dialog.width = 10;
        dialog.height = 20;
        host.Queue(DialogKind::InputRectWH, {{{c.field, c.value}}, kIdOk});
        host.Queue(DialogKind::InputRectWH,
                   {{{"width", 3.0}, {"height", 4.0}, {"angle", -30.0}, {"lowerLeft", 1.0}}});
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_DOUBLE_EQ(dialog.width, 3);
        EXPECT_DOUBLE_EQ(dialog.height, 4);
        EXPECT_DOUBLE_EQ(dialog.angle, -30);
        EXPECT_EQ(dialog.lowerLeft, 1);
    }
    // An angle beyond ±360 is refused by its field, which keeps the last.
    CDlgInputRectWH turned;
    turned.width = turned.height = 1;
    turned.angle = 15;
    host.Queue(DialogKind::InputRectWH, {{{"angle", 361.0}}, kIdOk});
    ASSERT_EQ(host.Show(turned), kIdOk);
    EXPECT_DOUBLE_EQ(turned.angle, 15);

    // 1e-6 itself is a side.
    CDlgInputRectWH dialog;
    host.Queue(DialogKind::InputRectWH, {{{"width", 1e-6}, {"height", 1e-6}}, kIdOk});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_DOUBLE_EQ(dialog.width, 1e-6);
}
