// The polygon and parallel-line dialogs through the scripted host: lengths
// shown in the display unit at the drawing's measuring scale and taken
// back, the limits that keep a dialog open, and what Cancel leaves.
#include <string>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_shape.h"
#include "environment/option_values.h"
#include "geometry/units.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"
#include "tests/support/fake_document.h"

namespace {

class ShapeDialogsTest : public ModelDialogTest {
protected:
    FakeDocument drawing;

    void SetUp() override
    {
        ResetOptionValues();
        previousUi = installUiServices(&messages);
        drawing.num = drawing.den = 1;
        drawing.dpi = 200;
        SetActiveFakeDocument(&drawing);
    }
    void TearDown() override
    {
        SetActiveFakeDocument(nullptr);
        (void)installUiServices(previousUi);
        ResetOptionValues();
    }

    // As the shared one, with a number shown as "#" and its digits.
    std::u16string loadedText(DialogKind kind, const std::string& field, size_t showing = 0) const
    {
        const auto loaded = host.Loaded(kind);
        if (showing >= loaded.size() || !loaded[showing].contains(field))
            return u"<none>";
        const FieldValue& value = loaded[showing].at(field);
        if (const double* number = std::get_if<double>(&value))
            return u"#" + std::u16string(FormatTrimmedNumber(*number));
        return std::get<std::u16string>(value);
    }
};

} // namespace

// Unit cm at 1/100: 5 mm is 0.5 cm, shown as 50; typing 20 gives 0.2 cm,
// which is 2 mm.
TEST_F(ShapeDialogsTest, ParallelWidthsInCentimetresAtOneHundredth)
{
    Options().DisplayUnit = 1;
    drawing.num = 1;
    drawing.den = 100;
    CDlgInputPaLine dialog;
    dialog.SetValues(10, 5);
    EXPECT_DOUBLE_EQ(dialog.totalWidth, 1);
    EXPECT_DOUBLE_EQ(dialog.lineWidth, 0.5);
    host.Queue(DialogKind::InputPaLine, {{{"lineWidth", 20.0}}});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::InputPaLine, "totalWidth"), u"100");
    EXPECT_EQ(loadedText(DialogKind::InputPaLine, "lineWidth"), u"50");
    EXPECT_DOUBLE_EQ(CurrentUnitToMm(dialog.lineWidth), 2);
    EXPECT_DOUBLE_EQ(CurrentUnitToMm(dialog.totalWidth), 10);
}

// Cancel puts both widths back as they were given, whatever was typed.
TEST_F(ShapeDialogsTest, ParallelCancelRestoresBothWidths)
{
    Options().DisplayUnit = 0;
    drawing.den = 2; // shown doubled
    CDlgInputPaLine dialog;
    dialog.SetValues(8, 3);
    host.Queue(DialogKind::InputPaLine, {{{"totalWidth", 40.0}, {"lineWidth", 1.0}}, kIdCancel});
    ASSERT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(loadedText(DialogKind::InputPaLine, "totalWidth"), u"16");
    EXPECT_DOUBLE_EQ(dialog.totalWidth, 8);
    EXPECT_DOUBLE_EQ(dialog.lineWidth, 3);
}

// The built-in values, and pixels: the scale is not applied to dots.
TEST_F(ShapeDialogsTest, PixelsTakeNoScale)
{
    Options().DisplayUnit = 4;
    drawing.den = 100;
    CDlgInputPaLine dialog;
    // 5 mm at 200 dpi: 5 × 200 / 25.399999, to 6 decimals.
    EXPECT_DOUBLE_EQ(dialog.lineWidth, 39.37008);
    host.Queue(DialogKind::InputPaLine, {{{"totalWidth", 200.0}}});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::InputPaLine, "lineWidth"), u"39.37008");
    EXPECT_DOUBLE_EQ(dialog.totalWidth, 200);
    EXPECT_DOUBLE_EQ(CurrentUnitToMm(dialog.totalWidth), 25.399999);
}

// The polygon's values out and back at scale 1/2 in mm; the radios say
// the mode.
TEST_F(ShapeDialogsTest, PolygonValuesOutAndBack)
{
    drawing.den = 2;
    CDlgInputPolygon dialog;
    EXPECT_DOUBLE_EQ(dialog.radius, 100);
    EXPECT_EQ(dialog.count, 4);
    EXPECT_EQ(dialog.mode, 0);
    dialog.SetValues(10, 5, 30, 1);
    host.Queue(DialogKind::InputPolygon,
               {{{"radius", 30.0}, {"count", 7.0}, {"rotation", 15.0}, {"mode", 0.0}}});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::InputPolygon, "radius"), u"20");
    EXPECT_EQ(loadedText(DialogKind::InputPolygon, "count"), u"5");
    EXPECT_EQ(loadedText(DialogKind::InputPolygon, "rotation"), u"30");
    EXPECT_EQ(loadedText(DialogKind::InputPolygon, "mode"), u"#1");
    EXPECT_DOUBLE_EQ(dialog.radius, 15);
    EXPECT_EQ(dialog.count, 7);
    EXPECT_DOUBLE_EQ(dialog.rotation, 15);
    EXPECT_EQ(dialog.mode, 0);
}

// Cancelling a dialog opened in the edges' mode leaves the corners' mode,
// with the radius and count it was given.
TEST_F(ShapeDialogsTest, PolygonCancelLeavesTheCornersMode)
{
    CDlgInputPolygon dialog;
    dialog.SetValues(25, 6, 0, 1);
    host.Queue(DialogKind::InputPolygon, {{{"radius", 7.0}, {"count", 9.0}}, kIdCancel});
    ASSERT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_DOUBLE_EQ(dialog.radius, 25);
    EXPECT_EQ(dialog.count, 6);
    EXPECT_EQ(dialog.mode, 0);
}

// Entries outside the limits are refused with the range message as the
// field is left, and the field takes back what it held.
TEST_F(ShapeDialogsTest, PolygonLimits)
{
    struct Case {
        const char* field;
        double typed;
        bool refused;
    };
    // One dot at 200 dpi is 0.127 mm (25.399999 / 200 to 6 decimals);
    // 10^6 dots are 126999.995 mm.
    const Case cases[] = {
        {"count", 2, true},       {"count", 3, false},          {"count", 360, false},
        {"count", 361, true},     {"rotation", -1, true},       {"rotation", 360, false},
        {"rotation", 361, true},  {"radius", 0, true},          {"radius", 0.12, true},
        {"radius", 0.127, false}, {"radius", 126999.99, false}, {"radius", 127000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.typed));
        CDlgInputPolygon dialog;
        dialog.SetValues(10, 4, 0, 0);
        const size_t before = messages.messages().size();
        host.Queue(DialogKind::InputPolygon, {{{c.field, c.typed}}});
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_EQ(messages.messages().size(), before + (c.refused ? 1 : 0));
        const std::string field = c.field;
        const double taken = field == "count"      ? dialog.count
                             : field == "rotation" ? dialog.rotation
                                                   : dialog.radius;
        const double held = field == "count" ? 4 : field == "rotation" ? 0 : 10;
        EXPECT_EQ(taken, c.refused ? held : c.typed);
    }
}
