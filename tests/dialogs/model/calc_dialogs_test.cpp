// The measuring result dialogs through the scripted host: the values shown
// in each display unit against hand-computed ones (the inch of 25.399999
// mm, the measuring ratio, the dots of the resolution), the six-decimal
// rounding kept in the value, and the clipboard button (the dialog's
// Cancel) putting the texts on the clipboard.
#include <string>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_calc.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"

namespace {

using CalcDialogsTest = ModelDialogTest;

CalcUnits units(int32_t unit, double ratio = 1, double dpi = 200)
{
    return {unit, ratio, dpi};
}

} // namespace

// Lengths by unit, each worked out by hand.
TEST_F(CalcDialogsTest, LengthShownByUnit)
{
    struct Case {
        double mm;
        CalcUnits units;
        const char16_t* text;
        const char16_t* unit;
    };
    const Case cases[] = {
        {25.4, units(kUnitInch), u"1.000000", u"inch"},
        {25399.999, units(kUnitInch), u"1000.000000", u"inch"},       // 25.4 would give 999.999961
        {10, units(kUnitMm, 0.5), u"20.000000", u"mm"},               // scale 1/2
        {25.4, units(kUnitPixel, 0.5, 200), u"200.000008", u"pixel"}, // the scale plays no part
        {25.4, units(kUnitPixel, 1, 400), u"400.000016", u"pixel"},
        {123.4567891, units(kUnitCm), u"12.345679", u"cm"},
        {1234.5, units(kUnitM, 2), u"0.617250", u"m"},
        {30, units(kUnitCm, 3), u"1.000000", u"cm"},
        {7, units(9), u"7.000000", u"mm"}, // an unknown unit counts as mm
        {0, units(kUnitInch), u"0.000000", u"inch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mm);
        const CDlgCalcLength dialog(u"2点間距離", c.mm, c.units);
        EXPECT_EQ(dialog.text, c.text);
        EXPECT_EQ(dialog.unitText, c.unit);
    }
}

// Outside mm the value kept is the one printed; in mm it is left as it is.
TEST_F(CalcDialogsTest, RoundingKeepsTheValueShown)
{
    EXPECT_EQ(CDlgCalcLength(u"", 123.4567891, units(kUnitCm)).value, 12.345679);
    EXPECT_EQ(CDlgCalcLength(u"", 25.4, units(kUnitPixel)).value, 200.000008);
    EXPECT_EQ(CDlgCalcLength(u"", 10.0 / 3, units(kUnitMm)).value, 10.0 / 3);
    EXPECT_EQ(CDlgCalcLength(u"", 10.0 / 3, units(kUnitMm, 0.5)).value, 20.0 / 3);
    EXPECT_EQ(CDlgCalcArea(10.0 / 3, 1, 1, units(kUnitCm)).area, 0.033333);
}

TEST_F(CalcDialogsTest, AngleInDegrees)
{
    struct Case {
        double radians;
        const char16_t* text;
        double degrees;
    };
    const Case cases[] = {
        {kPi / 2, u"90.000000", 90},        {3 * kPi / 2, u"270.000000", 270},
        {2 * kPi, u"360.000000", 360},      {1, u"57.295780", 57.29578},
        {kPi / 7, u"25.714286", 25.714286}, // 25.7142857…
        {-1, u"-57.295780", -57.29578},     // half away from zero on either side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radians);
        const CDlgCalcAngle dialog(c.radians);
        EXPECT_EQ(dialog.text, c.text);
        EXPECT_EQ(dialog.degrees, c.degrees);
    }
}

// Areas divide by the ratio squared and by the unit's factor twice.
TEST_F(CalcDialogsTest, AreaPerimeterAndDistanceByUnit)
{
    struct Case {
        CalcUnits units;
        double area, perimeter, distance; // mm², mm, mm
        const char16_t *areaText, *perimeterText, *distanceText, *areaUnit, *unit;
    };
    const Case cases[] = {
        {units(kUnitCm), 100, 40, 30, u"1.000000", u"4.000000", u"3.000000", u"c㎡", u"cm"},
        {units(kUnitMm, 0.5), 50, 10, 5, u"200.000000", u"20.000000", u"10.000000", u"m㎡", u"mm"},
        {units(kUnitM), 1e6, 1000, 500, u"1.000000", u"1.000000", u"0.500000", u"㎡", u"m"},
        {units(kUnitInch), 645.16, 25.4, 0, u"1.000000", u"1.000000", u"0.000000", u"inch2",
         u"inch"},
        // 645.16 mm² is a square inch: (200 / 25.399999)² of them, whatever the scale.
        {units(kUnitPixel, 2, 200), 645.16, 25.4, 25.4, u"40000.003150", u"200.000008",
         u"200.000008", u"pixel2", u"pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units.unit);
        const CDlgCalcArea dialog(c.area, c.perimeter, c.distance, c.units);
        EXPECT_EQ(dialog.areaText, c.areaText);
        EXPECT_EQ(dialog.perimeterText, c.perimeterText);
        EXPECT_EQ(dialog.distanceText, c.distanceText);
        EXPECT_EQ(dialog.areaUnitText, c.areaUnit);
        EXPECT_EQ(dialog.unitText, c.unit);
    }
}

// The host loads the texts; OK leaves the clipboard alone, Esc (Cancel)
// copies the text shown.
TEST_F(CalcDialogsTest, ClipboardButtonCopiesTheLength)
{
    CDlgCalcLength dialog(u"多点距離", 25.4, units(kUnitInch));
    EXPECT_EQ(dialog.Caption(), u"多点距離計測結果");
    host.Queue(DialogKind::CalcLength, {{}, kIdOk});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::CalcLength, "value"), u"1.000000");
    EXPECT_FALSE(messages.clipboardText().has_value());

    host.Queue(DialogKind::CalcLength, {{}, kIdCancel});
    ASSERT_EQ(host.Show(dialog), kIdCancel);
    ASSERT_TRUE(messages.clipboardText().has_value());
    EXPECT_EQ(*messages.clipboardText(), u"1.000000");
}

TEST_F(CalcDialogsTest, ClipboardButtonCopiesTheAngleAndTheAreaLines)
{
    CDlgCalcAngle angle(kPi / 2);
    host.Queue(DialogKind::CalcAngle, {{}, kIdCancel});
    ASSERT_EQ(host.Show(angle), kIdCancel);
    EXPECT_EQ(loadedText(DialogKind::CalcAngle, "value"), u"90.000000");
    EXPECT_EQ(messages.clipboardText().value_or(u"<none>"), u"90.000000");

    CDlgCalcArea area(100, 40, 30, units(kUnitCm));
    host.Queue(DialogKind::CalcArea, {{}, kIdCancel});
    ASSERT_EQ(host.Show(area), kIdCancel);
    EXPECT_EQ(loadedText(DialogKind::CalcArea, "area"), u"1.000000");
    EXPECT_EQ(loadedText(DialogKind::CalcArea, "perimeter"), u"4.000000");
    EXPECT_EQ(loadedText(DialogKind::CalcArea, "distance"), u"3.000000");
    EXPECT_EQ(messages.clipboardText().value_or(u"<none>"), u"1.000000\r\n4.000000\r\n3.000000");
}

// The fields show the program's values: what a save brings back is not
// taken.
TEST_F(CalcDialogsTest, TheShownValuesAreNotTakenBack)
{
    CDlgCalcLength dialog(u"2点間距離", 50, units(kUnitMm));
    host.Queue(DialogKind::CalcLength, {{{"value", std::u16string(u"7")}}, kIdCancel});
    ASSERT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(dialog.text, u"50.000000");
    EXPECT_EQ(messages.clipboardText().value_or(u"<none>"), u"50.000000");
}
