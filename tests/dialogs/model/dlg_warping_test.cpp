// The multi-point correction's pair dialog: the display conversion (unit,
// measuring ratio, y up, the moved origin), the rows, the typed correction
// of one pair, delete, the magnification, the origin and Cancel, through
// the scripted host where a user would act.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_warping.h"

namespace {

CDlgWarping fourPairs()
{
    CDlgWarping d;
    d.sheetHeight = 297;
    for (int i = 0; i < 4; ++i)
        d.pairs.push_back({{10.0 * (i + 1), 20}, {10.0 * (i + 1) + 1, 22}});
    d.Prepare();
    return d;
}

std::vector<std::u16string> numbers(const CDlgWarping& d)
{
    std::vector<std::u16string> n;
    for (const auto& row : d.Rows())
        n.push_back(row.number);
    return n;
}

} // namespace

// Hand-computed: y from the sheet's foot (or from the origin, turned up),
// then the unit, then the ratio but for pixels.
TEST(DlgWarping, DisplayConversion)
{
    struct Case {
        const char* name;
        int32_t unit;
        double ratio;
        int32_t originMoved;
        tagDVT2D internal, shown;
    };
    for (const Case& k : {
             Case{"inch at 1/1", kUnitInch, 1, 0, {25.4, 25.4}, {1, 271.6 / 25.4}},
             Case{"mm, origin moved", kUnitMm, 1, 1, {10, -5}, {10, 5}},
             Case{"cm at 1/100", kUnitCm, 0.01, 0, {50, 97}, {500, 2000}},
             Case{"m at 1/500", kUnitM, 0.002, 0, {4, 297}, {2, 0}},
             Case{"pixel, no ratio", kUnitPixel, 0.01, 0, {25.4, 271.6}, {200, 200}},
         }) {
        SCOPED_TRACE(k.name);
        CDlgWarping d;
        d.sheetHeight = 297;
        d.conversion.unit = k.unit;
        d.conversion.ratio = k.ratio;
        d.originMoved = k.originMoved;
        const WarpPair shown = d.ToDisplay({k.internal, k.internal});
        EXPECT_NEAR(shown.existing.x, k.shown.x, 1e-9);
        EXPECT_NEAR(shown.existing.y, k.shown.y, 1e-9);
        const WarpPair back = d.FromDisplay(shown);
        EXPECT_NEAR(back.destination.x, k.internal.x, 1e-9);
        EXPECT_NEAR(back.destination.y, k.internal.y, 1e-9);
    }
    CDlgWarping d;
    d.sheetHeight = 297;
    d.conversion.unit = kUnitInch;
    d.pairs = {{{25.4, 25.4}, {50.8, 25.4}}};
    d.Prepare();
    ASSERT_EQ(d.Rows().size(), 1u);
    EXPECT_EQ(d.Rows()[0].number, u"1");
    EXPECT_EQ(d.Rows()[0].existing, u"1.000000, 10.692913");
    EXPECT_EQ(d.Rows()[0].destination, u"2.000000, 10.692913");
}

// A click in the list fills the edits; "反映" makes them the pair, which
// OK keeps in sheet millimetres.
TEST(DlgWarping, TypedCorrectionOfOnePair)
{
    CDlgWarping d = fourPairs();
    int redraws = 0;
    d.redrawViews = [&redraws] { ++redraws; };
    EXPECT_FALSE(d.FieldEnabled("apply"));
    EXPECT_FALSE(d.FieldEnabled("existingX"));
    d.SelectRow(1);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(d.existingX, 20);
    EXPECT_EQ(d.existingY, 277);
    EXPECT_EQ(d.destinationX, 21);
    EXPECT_EQ(d.destinationY, 275);
    EXPECT_TRUE(d.FieldEnabled("apply"));

    ScriptedDialogHost host;
    host.Queue(DialogKind::Warping, {{{"selectedRow", 2.0},
                                      {"existingX", 31.0},
                                      {"existingY", 270.0},
                                      {"destinationX", 35.0},
                                      {"destinationY", 260.5}},
                                     kIdOk,
                                     {"apply"}});
    ASSERT_EQ(host.Show(d), kIdOk);
    EXPECT_EQ(d.pairs[2], (WarpPair{{31, 27}, {35, 36.5}}));
    EXPECT_EQ(d.Rows()[2].existing, u"31.000000, 270.000000");
    EXPECT_EQ(d.pairs[1], (WarpPair{{20, 20}, {21, 22}})) << "the others stay";
}

// Deleting pair 2 of 4 renumbers the rows and moves pairs 3 and 4 up; the
// last pair cannot be deleted.
TEST(DlgWarping, DeleteRenumbersAndKeepsTheLastPair)
{
    CDlgWarping d = fourPairs();
    ScriptedDialogHost host;
    host.Queue(DialogKind::Warping, {{{"selectedRow", 1.0}}, kIdOk, {"delete"}});
    ASSERT_EQ(host.Show(d), kIdOk);
    EXPECT_EQ(numbers(d), (std::vector<std::u16string>{u"1", u"2", u"3"}));
    ASSERT_EQ(d.pairs.size(), 3u);
    EXPECT_EQ(d.pairs[1].existing.x, 30);
    EXPECT_EQ(d.pairs[2].existing.x, 40);
    EXPECT_EQ(d.selectedPair, -1);
    EXPECT_FALSE(d.FieldEnabled("existingX")) << "the edits are disabled again";

    CDlgWarping one;
    one.sheetHeight = 297;
    one.pairs = {{{1, 2}, {3, 4}}};
    one.Prepare();
    one.SelectRow(0);
    EXPECT_FALSE(one.FieldEnabled("delete"));
    EXPECT_EQ(one.OnButton("delete"), CjxDialog::kKeepOpen);
    EXPECT_EQ(one.pairs.size(), 1u);
}

// The magnification is taken within its range, a value outside it is not
// (the field shows the one before); Cancel forgets the pairs.
TEST(DlgWarping, MagnificationAndCancel)
{
    struct Case {
        double typed;
        int end;
        double kept;
    };
    for (const Case& k :
         {Case{0.5, kIdOk, 0.5}, Case{1e6, kIdOk, 1e6}, Case{0, kIdOk, 1}, Case{2e6, kIdOk, 1}}) {
        SCOPED_TRACE(k.typed);
        CDlgWarping d = fourPairs();
        ScriptedDialogHost host;
        host.Queue(DialogKind::Warping, {{{"magnification", k.typed}}});
        EXPECT_EQ(host.Show(d), k.end);
        EXPECT_EQ(d.magnification, k.kept);
    }
    CDlgWarping d = fourPairs();
    ScriptedDialogHost host;
    host.Queue(DialogKind::Warping, {{}, kIdCancel});
    EXPECT_EQ(host.Show(d), kIdCancel);
    EXPECT_TRUE(d.pairs.empty());
    EXPECT_EQ(d.originMoved, 0);
}

// "原点移動" ends as OK and asks for an origin; pairs already relative to
// one go back first. OK with the origin moved gives absolute pairs back.
TEST(DlgWarping, OriginMoveAndBack)
{
    CDlgWarping d = fourPairs();
    ScriptedDialogHost host;
    host.Queue(DialogKind::Warping, {{}, kIdCancel, {"origin"}});
    EXPECT_EQ(host.Show(d), kIdOk);
    EXPECT_EQ(d.originRequest, 1);
    EXPECT_EQ(d.originMoved, 1);

    // The operation makes the pairs relative to the picked (10, 20).
    d.originOffset = {10, 20};
    for (WarpPair& p : d.pairs)
        p = {{p.existing.x - 10, p.existing.y - 20}, {p.destination.x - 10, p.destination.y - 20}};
    d.Prepare();
    EXPECT_EQ(d.Rows()[1].existing, u"10.000000, 0.000000") << "y up from the origin";
    EXPECT_EQ(d.Rows()[1].destination, u"11.000000, -2.000000");

    // Moved again: the old origin goes back into the pairs first.
    CDlgWarping again = d;
    host.Queue(DialogKind::Warping, {{}, kIdCancel, {"origin"}});
    EXPECT_EQ(host.Show(again), kIdOk);
    EXPECT_EQ(again.pairs[1], (WarpPair{{20, 20}, {21, 22}}));
    EXPECT_EQ(again.originOffset, (tagDVT2D{0, 0}));

    host.Queue(DialogKind::Warping, {{}});
    ASSERT_EQ(host.Show(d), kIdOk);
    EXPECT_EQ(d.originMoved, 0);
    EXPECT_EQ(d.originRequest, 0);
    EXPECT_EQ(d.pairs[1], (WarpPair{{20, 20}, {21, 22}}));
}
