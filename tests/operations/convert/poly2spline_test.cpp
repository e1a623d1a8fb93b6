// Polyline to free curve on the bench: the curve read through an
// independent spline evaluation passes through every vertex, its
// attributes, array slot, entity group and draw-order place against hand-
// written expectations, too few vertices and Cancel change nothing, and
// undo and redo give back byte-identical saved files.
#include <gtest/gtest.h>

#include "entities/nurbs.h"
#include "operations/convert/op_modify_poly2sp.h"
#include "resources/command_ids.h"
#include "tests/operations/convert/convert_fixture.h"
#include "tests/operations/convert/nurbs_model.h"

namespace {

constexpr char16_t kAsk[] = u"選択したポリラインを自由曲線に変更します。\nよろしいですか？";

class Poly2SplineTest : public ConvertTest {
protected:
    VCKOpModifyPoly2Sp& Start()
    {
        return ConvertTest::Start<VCKOpModifyPoly2Sp>(ID_MODIFY_POLY2SP);
    }
};

TEST_F(Poly2SplineTest, PromptsAndPickKind)
{
    VCKOpModifyPoly2Sp& op = Start();
    EXPECT_EQ(op.GetTitle(), u"ﾎﾟﾘﾗｲﾝ自由曲線化");
    EXPECT_EQ(op.GetKeyInPrompt(), u"ﾎﾟﾘﾗｲﾝを選択");
    EXPECT_EQ(op.GetStatusPrompt(), u"ポリラインを選択してください。");
    EXPECT_EQ(op.GetStepPickKind(), 2);
}

// Each polyline, the last member of an entity group, becomes a curve
// through its vertices in its array slot, last in the drawing order.
TEST_F(Poly2SplineTest, CurvePassesThroughEveryVertex)
{
    struct Case {
        const char* name;
        std::vector<tagDVT2D> vertices;
        int32_t open;
        BenchRow pick;
    };
    const Case cases[] = {
        {"open, four vertices", {{10, 10}, {30, 20}, {50, 10}, {70, 30}}, 1, Click(30, 20)},
        {"closed, three vertices", {{100, 20}, {140, 20}, {120, 50}}, 0, Click(120, 20)},
        {"open, five vertices doubling back",
         {{20, 60}, {60, 60}, {60, 80}, {30, 85}, {45, 70}},
         1,
         Typed(u"60,30")},
        {"closed, a square", {{100, 60}, {130, 60}, {130, 90}, {100, 90}}, 0, Click(115, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        AddLine("G", {180, 5}, {195, 5});
        const int32_t index = AddPolyline("P", c.vertices, c.open);
        AddLine("L", {180, 95}, {195, 95});
        MakeGroup(0, 1);
        auto& poly = static_cast<CKRVPolyLine&>(*Root().At(index));
        Doc().Layer(2).colorIndex = 9;
        poly.layer = 2;
        poly.pen = 9;
        poly.lineType = 3;
        poly.widthClass = 2;
        const std::vector<uint8_t> before = SavedBytes();

        VCKOpModifyPoly2Sp& op = Start();
        Ui().queueAnswer(MessageAnswer::Ok);
        Run({c.pick});

        ASSERT_FALSE(Ui().messages().empty());
        EXPECT_EQ(Ui().messages().back().text, kAsk);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(Structure(), "H1 M10 -1 ");
        const auto* curve = dynamic_cast<const CKRVNurbs*>(Root().At(index));
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->IsClosed() != 0, c.open == 0);
        EXPECT_EQ(curve->layer, 2);
        EXPECT_EQ(curve->pen, 9);
        EXPECT_EQ(curve->lineType, 3);
        EXPECT_EQ(curve->widthClass, 2);
        EXPECT_EQ(curve->IsSelected(), 0);
        ASSERT_GE(curve->knots.size(), 2u);
        for (const tagDVT2D& v : c.vertices)
            EXPECT_LT(nurbs_model::Distance(*curve, v), 1e-6) << v.x << ", " << v.y;
        names[curve->id] = "S";
        EXPECT_EQ(Order(2), (std::vector<std::string>{"G", "L", "S"}));
        EXPECT_EQ(Doc().selection.total, 0);
        ExpectUndoRedo(before);
    }
}

// A closed polyline needs three vertices and an open one two; with fewer
// the question is asked, and on OK the polyline stays, selected, with no
// record. A polyline of one vertex has no segment to pick. Cancel leaves
// any polyline alone.
TEST_F(Poly2SplineTest, TooFewVerticesOrCancelChangeNothing)
{
    struct Case {
        const char* name;
        std::vector<tagDVT2D> vertices;
        int32_t open;
        bool asked;
        MessageAnswer answer;
        bool staysSelected;
    };
    const Case cases[] = {
        {"open, one vertex", {{40, 40}}, 1, false, MessageAnswer::Ok, false},
        {"closed, two vertices", {{40, 40}, {60, 40}}, 0, true, MessageAnswer::Ok, true},
        {"Cancel", {{40, 40}, {60, 40}, {50, 60}}, 1, true, MessageAnswer::Cancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        const int32_t index = AddPolyline("P", c.vertices, c.open);
        const std::vector<uint8_t> before = SavedBytes();
        const size_t messages = Ui().messages().size();
        VCKOpModifyPoly2Sp& op = Start();
        if (c.asked)
            Ui().queueAnswer(c.answer);
        Run({Click(40, 39)});
        EXPECT_EQ(Ui().messages().size(), messages + (c.asked ? 1 : 0));
        EXPECT_EQ(op.GetStep(), 0);
        ASSERT_EQ(Root().Count(), 1);
        EXPECT_EQ(Root().At(index)->GetType(), kTypePolyLine);
        EXPECT_EQ(Root().At(index)->IsSelected() != 0, c.staysSelected);
        EXPECT_EQ(Doc().selection.total, c.staysSelected ? 1 : 0);
        EXPECT_EQ(Undo().RecordCount(), 0);
        EXPECT_TRUE(SavedBytes() == before);
    }
}

// The nearest entity decides: a line nearer than the polyline is passed
// over without a question.
TEST_F(Poly2SplineTest, NearestEntityThatIsNoPolylineIsPassedOver)
{
    AddPolyline("P", {{10, 10}, {60, 10}, {60, 40}}, 1);
    AddLine("L", {10, 50}, {60, 50});
    Start();
    Run({Click(30, 45)});
    EXPECT_TRUE(Ui().messages().empty());
    EXPECT_EQ(Root().At(0)->GetType(), kTypePolyLine);
    EXPECT_EQ(Undo().RecordCount(), 0);
}

} // namespace
