// The array, corner, grid-spacing and layer dialogs through the scripted
// host: the display conversion against hand-computed values, the range
// checks and refusals that keep a dialog open, and the answers the
// commands read.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/display_units.h"
#include "dialogs/model/dlg_ang_pros.h"
#include "dialogs/model/dlg_copy_array.h"
#include "dialogs/model/dlg_distance.h"
#include "dialogs/model/dlg_set_layer.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"

namespace {

using LengthDialogsTest = ModelDialogTest;

DisplayConversion conversionOf(int32_t unit, int32_t numerator, int32_t denominator, double dpi)
{
    DisplayConversion c;
    c.unit = unit;
    c.ratio = double(numerator) / denominator;
    c.dpiX = c.dpiY = dpi;
    return c;
}

} // namespace

// Each unit both ways, worked by hand: 10 mm at scale 1/2 and 200 dpi.
TEST_F(LengthDialogsTest, DisplayConversionByUnit)
{
    struct Case {
        int32_t unit;
        double shown; // 10 mm
        const char16_t* label;
    };
    const Case cases[] = {
        {0, 20, u"mm"},
        {1, 2, u"cm"},
        {2, 0.02, u"m"},
        {3, 10 / 25.4 * 2, u"inch"},
        {4, 10 * 200 / 25.4, u"pixel"}, // the scale leaves dots alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const DisplayConversion k = conversionOf(c.unit, 1, 2, 200);
        EXPECT_NEAR(k.ToDisplay(10), c.shown, 1e-12);
        EXPECT_NEAR(k.FromDisplay(c.shown), 10, 1e-12);
        EXPECT_EQ(UnitLabel(c.unit), c.label);
    }
    // Down the sheet the vertical resolution counts.
    DisplayConversion k = conversionOf(4, 1, 2, 200);
    k.dpiY = 400;
    EXPECT_NEAR(k.ToDisplay(25.4, true), 400, 1e-9);
    EXPECT_NEAR(k.FromDisplay(400, true), 25.4, 1e-12);
}

// At scale 1/2 a 10 mm spacing shows 20 in unit mm and comes back as 10;
// in unit pixel at 200 dpi 25.4 mm shows 200 and the scale plays no part.
TEST_F(LengthDialogsTest, CopyArrayShowsAndTakesBackTheSpacings)
{
    CDlgCopyArray mm(conversionOf(0, 1, 2, 200), 1, 1, 10, 12.5);
    host.Queue(DialogKind::CopyArray, {{{"columns", 3.0}, {"rows", 2.0}}, kIdOk});
    ASSERT_EQ(host.Show(mm), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::CopyArray, "spacingX"), u"20");
    EXPECT_EQ(loadedText(DialogKind::CopyArray, "spacingY"), u"25");
    EXPECT_EQ(mm.columns, 3);
    EXPECT_EQ(mm.rows, 2);
    EXPECT_DOUBLE_EQ(mm.spacingXMm, 10);
    EXPECT_DOUBLE_EQ(mm.spacingYMm, 12.5);

    CDlgCopyArray pixel(conversionOf(4, 1, 100, 200), 1, 1, 25.4, 1);
    host.Queue(DialogKind::CopyArray, {{{"spacingY", 100.0}}, kIdOk});
    ASSERT_EQ(host.Show(pixel), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::CopyArray, "spacingX", 1), u"200");
    EXPECT_EQ(loadedText(DialogKind::CopyArray, "spacingY", 1), u"7.874") << "to 3 decimals";
    EXPECT_DOUBLE_EQ(pixel.spacingXMm, 25.4);
    EXPECT_DOUBLE_EQ(pixel.spacingYMm, 12.7);
    EXPECT_EQ(pixel.UnitText(), u"pixel");
}

// Counts within 1 … 10000 and spacings within ± 10^6 dots in mm / R: an
// entry outside is refused with the range message as the field is left,
// and the field takes back what it held.
TEST_F(LengthDialogsTest, CopyArrayRefusesEntriesOutOfRange)
{
    struct Case {
        const char* field;
        double typed;
        bool refused;
    };
    // 10^6 dots at 254 dpi are 10^5 mm; at scale 1/2 the limit is 2·10^5.
    const Case cases[] = {
        {"columns", 0, true},           {"columns", 10000, false},  {"rows", 10001, true},
        {"spacingX", -199999.5, false}, {"spacingX", 200001, true}, {"spacingY", -200001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.typed));
        CDlgCopyArray dialog(conversionOf(0, 1, 2, 254), 2, 2, 1, 1);
        const size_t before = messages.messages().size();
        host.Queue(DialogKind::CopyArray, {{{c.field, c.typed}}, kIdOk});
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_EQ(messages.messages().size(), before + (c.refused ? 1 : 0));
        const std::string field = c.field;
        const double taken = field == "columns"    ? dialog.columns
                             : field == "rows"     ? dialog.rows
                             : field == "spacingX" ? dialog.shownX
                                                   : dialog.shownY;
        // Both counts were 2, and 1 mm shows 2 at 1/2.
        EXPECT_EQ(taken, c.refused ? 2 : c.typed);
    }
}

// The corner length converts at 25.399999 mm an inch and rounds through
// "%.6f": 5 mm shows 0.19685 in unit inch; the answer comes back in mm.
TEST_F(LengthDialogsTest, AngProsShowsTheRememberedLength)
{
    CDlgAngPros inch(0, 5.0, 3, 1, 0);
    host.Queue(DialogKind::AngPros, {{{"mode", 1.0}}, kIdOk});
    ASSERT_EQ(host.Show(inch), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::AngPros, "length"), u"0.19685");
    EXPECT_EQ(inch.mode, 1);
    EXPECT_DOUBLE_EQ(inch.lengthMm, 4.99999) << "0.19685 × 25.399999, to 6 decimals";

    // Scale 1/2: 5 mm shows 10, typed 3 comes back as 1.5 mm.
    CDlgAngPros scaled(0, 5.0, 0, 0.5, 400);
    host.Queue(DialogKind::AngPros, {{{"length", 3.0}}, kIdOk});
    ASSERT_EQ(host.Show(scaled), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::AngPros, "length", 1), u"10");
    EXPECT_DOUBLE_EQ(scaled.lengthMm, 1.5);

    // Pixel at the default 200 dpi: 5 mm is 39.370080 dots, the scale
    // ignored.
    CDlgAngPros pixel(0, 5.0, 4, 0.5, 0);
    host.Queue(DialogKind::AngPros, {{}, kIdOk});
    ASSERT_EQ(host.Show(pixel), kIdOk);
    EXPECT_EQ(loadedText(DialogKind::AngPros, "length", 2), u"39.37008");
}

// The length lies within one dot / R and 10^6 dots / R²; a text that is no
// number is refused like one below the limit, and the field takes back the
// length it showed.
TEST_F(LengthDialogsTest, AngProsRefusesLengthsOutOfRange)
{
    struct Case {
        FieldValue typed;
        double taken; // shown after OK
    };
    // 254 dpi, scale 1/2, unit mm: limits 0.2 and 4·10^5; 5 mm shows 10.
    const Case cases[] = {
        {0.2, 0.2}, {0.19, 10}, {399999.5, 399999.5}, {400001.0, 10}, {std::u16string(u"abc"), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        CDlgAngPros dialog(0, 5.0, 0, 0.5, 254);
        const size_t before = messages.messages().size();
        host.Queue(DialogKind::AngPros, {{{"length", c.typed}}, kIdOk});
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_EQ(dialog.shown, c.taken);
        EXPECT_EQ(messages.messages().size(), before + (c.taken == 10 ? 1 : 0));
    }
}

// Grid spacing 0 is refused with "正の整数を入力して下さい。" and the
// dialog stays open; 10 and 10 are taken.
TEST_F(LengthDialogsTest, DistanceWantsBothSpacingsPositive)
{
    CDlgDistance dialog(100, 100);
    host.Queue(DialogKind::Distance, {{{"gridX", 0.0}}, kIdOk});
    host.Queue(DialogKind::Distance, {{{"gridX", 10.0}, {"gridY", 10.0}}, kIdOk});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, u"正の整数を入力して下さい。");
    EXPECT_EQ(messages.messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialog.gridX, 10u);
    EXPECT_EQ(dialog.gridY, 10u);
    EXPECT_EQ(loadedText(DialogKind::Distance, "gridX"), u"100");

    CDlgDistance zeroY(5, 5);
    host.Queue(DialogKind::Distance, {{{"gridY", 0.0}}, kIdOk});
    EXPECT_EQ(host.Show(zeroY), kIdCancel);
    EXPECT_EQ(messages.messages().size(), 2u);
}

// The caption follows the copy flag, the box lists every layer with the
// caller's one chosen, and OK gives back the layer chosen, the active one
// too.
TEST_F(LengthDialogsTest, SetLayerChoosesOneListedLayer)
{
    const std::vector<LayerEntry> layers = {{u"LAYER1", 1}, {u"LAYER2", 3}, {u"図面", 5}};
    CDlgSetLayer copy(layers, 1, 1);
    EXPECT_EQ(copy.caption, u"レイヤコピー");
    EXPECT_EQ(CDlgSetLayer(layers, 0, 0).caption, u"レイヤ移動");

    CLayerComboBox box("layer");
    copy.FillCombo(box);
    ASSERT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.GetCurSel(), 1);
    EXPECT_EQ(box.GetItemData(2), 2u);

    host.Queue(DialogKind::SetLayer, {{{"layer", 2.0}}, kIdOk});
    ASSERT_EQ(host.Show(copy), kIdOk);
    EXPECT_EQ(copy.layer, 2);

    CDlgSetLayer same(layers, 1, 0);
    host.Queue(DialogKind::SetLayer, {{}, kIdOk});
    ASSERT_EQ(host.Show(same), kIdOk);
    EXPECT_EQ(same.layer, 1);

    CDlgSetLayer unlisted(layers, 1, 0);
    host.Queue(DialogKind::SetLayer, {{{"layer", 3.0}}, kIdOk});
    EXPECT_EQ(host.Show(unlisted), kIdCancel);
    EXPECT_EQ(unlisted.layer, 1);
}
