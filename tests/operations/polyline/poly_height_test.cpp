// Heights of contour polylines on the operation bench: a fence gives the
// polylines it crosses heights rising by the increment in the order it
// crosses them from its start; the index contours go to a layer of their
// own; a click offers the polyline's own height; one undo step gives the
// saved drawing back byte for byte.
#include "operations/polyline/op_edit_polyheight.h"

#include "tests/operations/polyline/polyline_fixture.h"

namespace {

using PolyHeightTest = PolylineTest;

// A horizontal contour from x 10 to 90.
std::vector<Pt> contour(double y)
{
    return {{10, y}, {50, y}, {90, y}};
}

} // namespace

TEST_F(PolyHeightTest, AFenceGivesHeightsInTheOrderItCrosses)
{
    // Drawn out of order; the U is crossed twice, at y 30 first.
    const int32_t at60 = AddPolyline(contour(60));
    const int32_t at20 = AddPolyline(contour(20));
    const int32_t u = AddPolyline({{10, 30}, {80, 30}, {80, 50}, {10, 50}});
    const int32_t at40 = AddPolyline(contour(40));
    const int32_t aside = AddPolyline({{100, 20}, {100, 60}}); // the fence misses it
    // The contour layers are made: the layer table stays as it is.
    Doc().mainContourLayer = 2;
    Doc().indexContourLayer = 3;
    Doc().Layer(2).colorIndex = 7;
    Doc().SetModifiedFlag(0);
    auto& op = Start<VCKOpEditPolyHeight>(ID_MODIFY_POLYHEIGHT);
    scriptedDialogHost().Queue(DialogKind::PolyHeight,
                               {{{"height", 100.0}, {"increment", 5.0}}, kIdOk});
    ExpectUndoRedo([&] { Input({DragFrom({50, 10}, {50, 70})}); });

    ASSERT_EQ(scriptedDialogHost().ShownCount(DialogKind::PolyHeight), 1u);
    const auto& shown = scriptedDialogHost().Shown<CDlgPolyHeight>(DialogKind::PolyHeight);
    EXPECT_EQ(shown.mode, 1);
    EXPECT_EQ(shown.height, 0);
    EXPECT_EQ(shown.increment, 1);
    EXPECT_EQ(shown.contourEnabled, 1);

    struct Expected {
        int32_t index;
        double height;
    };
    for (const Expected& e : {Expected{at20, 100000}, Expected{u, 105000}, Expected{at40, 110000},
                              Expected{at60, 115000}}) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(PolylineAt(e.index).heightValue, e.height);
        EXPECT_EQ(PolylineAt(e.index).heightFlag, 1);
        EXPECT_EQ(PolylineAt(e.index).layer, 2);
        EXPECT_EQ(PolylineAt(e.index).pen, 7);
    }
    EXPECT_EQ(PolylineAt(aside).heightFlag, 0);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.BaseHeight(), 100);
    EXPECT_EQ(op.HeightIncrement(), 5);
    EXPECT_TRUE(op.PickedList().empty());
    EXPECT_EQ(Doc().IsModified(), 1);
}

// Base 100, increment 10 and index contours every 50: 100 and 150 go to
// the index contour layer, the others to the main contour layer, which the
// first OK makes of the last two layers.
TEST_F(PolyHeightTest, IndexContoursGoToTheirOwnLayer)
{
    std::vector<int32_t> contours;
    for (double y = 10; y <= 60; y += 10)
        contours.push_back(AddPolyline(contour(y)));
    Doc().Layer(2).colorIndex = 7;
    Doc().Layer(3).colorIndex = 9;
    Doc().Layer(2).visible = Doc().Layer(3).visible = 0;
    Start<VCKOpEditPolyHeight>(ID_MODIFY_POLYHEIGHT);
    scriptedDialogHost().Queue(
        DialogKind::PolyHeight,
        {{{"height", 100.0}, {"increment", 10.0}, {"contourInterval", u"50"}}, kIdOk});
    Input({DragFrom({30, 5}, {30, 65})});

    EXPECT_EQ(Doc().mainContourLayer, 2);
    EXPECT_EQ(Doc().indexContourLayer, 3);
    EXPECT_EQ(std::u16string(Doc().Layer(2).name), u"主曲線レイヤ");
    EXPECT_EQ(std::u16string(Doc().Layer(3).name), u"計曲線レイヤ");
    EXPECT_EQ(Doc().Layer(2).visible, 1);
    EXPECT_EQ(Doc().Layer(3).visible, 1);
    const int32_t layers[] = {3, 2, 2, 2, 2, 3};
    for (size_t i = 0; i < contours.size(); ++i) {
        SCOPED_TRACE(i);
        const CKRVPolyLine& p = PolylineAt(contours[i]);
        EXPECT_EQ(p.heightValue, 100000 + 10000 * double(i));
        EXPECT_EQ(p.layer, layers[i]);
        EXPECT_EQ(p.pen, layers[i] == 3 ? 9 : 7);
    }

    // The next fence starts from the values typed; the layers stay.
    scriptedDialogHost().Queue(DialogKind::PolyHeight, {{}, kIdCancel});
    const std::vector<uint8_t> before = SavedBytes();
    const int32_t records = Undo().RecordCount();
    Input({DragFrom({60, 5}, {60, 65})});
    ASSERT_EQ(scriptedDialogHost().ShownCount(DialogKind::PolyHeight), 2u);
    const auto& second = scriptedDialogHost().Shown<CDlgPolyHeight>(DialogKind::PolyHeight, 1);
    EXPECT_EQ(second.height, 100);
    EXPECT_EQ(second.increment, 10);
    EXPECT_EQ(second.contourInterval, u"50");
    // Cancel changes nothing and records nothing.
    ExpectSameBytes(SavedBytes(), before);
    EXPECT_EQ(Undo().RecordCount(), records);
}

TEST_F(PolyHeightTest, AClickOffersThePolylinesOwnHeight)
{
    const int32_t index = AddPolyline(contour(40));
    CKRVPolyLine& p = const_cast<CKRVPolyLine&>(PolylineAt(index));
    p.heightValue = 25000;
    p.heightFlag = 1;
    Doc().mainContourLayer = 1; // already made: no layer is named again
    Doc().indexContourLayer = -1;
    Doc().Layer(1).colorIndex = 4;
    Start<VCKOpEditPolyHeight>(ID_MODIFY_POLYHEIGHT);
    scriptedDialogHost().Queue(DialogKind::PolyHeight, {{{"height", 30.5}}, kIdOk});
    ExpectUndoRedo([&] { Input({Click(30, 40)}); });
    const auto& shown = scriptedDialogHost().Shown<CDlgPolyHeight>(DialogKind::PolyHeight);
    EXPECT_EQ(shown.mode, 0);
    EXPECT_EQ(shown.height, 25);
    EXPECT_EQ(shown.contourInterval, u"");
    EXPECT_EQ(PolylineAt(index).heightValue, 30500);
    EXPECT_EQ(PolylineAt(index).layer, 1);
    EXPECT_EQ(PolylineAt(index).pen, 4);
    EXPECT_EQ(std::u16string(Doc().Layer(1).name), u"");
}

TEST_F(PolyHeightTest, PromptsFollowTheGesture)
{
    AddPolyline(contour(40));
    auto& op = Start<VCKOpEditPolyHeight>(ID_MODIFY_POLYHEIGHT);
    EXPECT_EQ(op.GetKeyInPrompt(), u"開始点を指定");
    Input({{.input = BenchInput::LeftDown, .at = Mm(30, 30)}});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetStatusPrompt(), u"終了点を指定してください。");
    // The right button cancels the fence.
    Input({RightClick(30, 50)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(scriptedDialogHost().ShownCount(DialogKind::PolyHeight), 0u);
    // Typed start and end make a fence as a drag does.
    scriptedDialogHost().Queue(DialogKind::PolyHeight, {{{"height", 3.0}}, kIdOk});
    Input({Typed(u"30,70"), Typed(u"30,50")});
    EXPECT_EQ(scriptedDialogHost().ShownCount(DialogKind::PolyHeight), 1u);
    EXPECT_EQ(PolylineAt(0).heightValue, 3000);
}

TEST(IndexContourHeight, MultiplesOfTheInterval)
{
    struct Case {
        double height, interval;
        bool multiple;
    };
    const Case cases[] = {
        {0, 0, true},           {5, 0, false},          {100000, 50000, true},
        {-150000, 50000, true}, {120000, 50000, false}, {150000, -50000, true},
        {25, 50, false},        {0, 50, true},          {7.5, 2.5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIndexContourHeight(c.height, c.interval), c.multiple)
            << c.height << " by " << c.interval;
}
