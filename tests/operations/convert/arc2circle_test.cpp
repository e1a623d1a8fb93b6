// Arc to circle on the bench: the circle's fields against the arc's, its
// place in the array, its entity group and the drawing order against
// lists written by hand, the confirmation answered both ways, picks that
// find no arc, and undo and redo back to byte-identical saved files.
#include <gtest/gtest.h>

#include "entities/circle.h"
#include "operations/convert/op_modify_arc2circ.h"
#include "resources/command_ids.h"
#include "tests/operations/convert/convert_fixture.h"

namespace {

constexpr char16_t kAsk[] = u"選択した円弧を円に変更します。\nよろしいですか？";

class Arc2CircleTest : public ConvertTest {
protected:
    VCKOpModifyArc2Circ& Start()
    {
        return ConvertTest::Start<VCKOpModifyArc2Circ>(ID_MODIFY_ARC2CIRC);
    }
};

TEST_F(Arc2CircleTest, PromptsAndPickKind)
{
    VCKOpModifyArc2Circ& op = Start();
    EXPECT_EQ(op.GetTitle(), u"円弧を円に変換");
    EXPECT_EQ(op.GetKeyInPrompt(), u"円弧を選択");
    EXPECT_EQ(op.GetStatusPrompt(), u"円弧を選択してください。");
    EXPECT_EQ(op.GetStepPickKind(), 2);
    EXPECT_EQ(Ui().statusText(), u"円弧を選択してください。");
}

// Each arc between two lines, picked by a click or a typed point, becomes
// the circle of its centre and radius with its attributes, in its array
// slot and its place in the drawing order.
TEST_F(Arc2CircleTest, ArcBecomesTheCircleOfItsCentreAndRadius)
{
    struct Case {
        const char* name;
        tagDVT2D centre;
        double radius, from, to;
        BenchRow pick;
        int32_t layer, pen, lineType, widthClass;
        double width;
    };
    const Case cases[] = {
        {"radius 5 about (10, 10)", {10, 10}, 5, 0, 90, Click(13.5, 6.5), 1, 7, 2, 3, 0.35},
        // No pick tolerance: 55 mm above the arc still finds it.
        {"a click far above the arc", {50, 80}, 5, 0, 180, Click(50, 20), 2, 12, 0, 1, 0},
        // (100, 25) typed with y up is (100, 75), straight below the
        // centre, inside the sweep from 300° round to 280°.
        {"a typed point", {100, 50}, 20, 300, 280, Typed(u"100,25"), 3, 0, 4, 0, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        AddLine("L1", {150, 10}, {190, 10});
        const int32_t index = AddArc("A", c.centre, c.radius, c.from, c.to);
        AddLine("L2", {150, 95}, {190, 95});
        auto& arc = static_cast<CKRVArc&>(*Root().At(index));
        // An entity's pen is its layer's colour, which undo restores.
        Doc().Layer(c.layer).colorIndex = c.pen;
        arc.layer = c.layer;
        arc.pen = c.pen;
        arc.lineType = c.lineType;
        arc.widthClass = c.widthClass;
        arc.width = c.width;
        const EntityId arcId = arc.id;
        const std::vector<uint8_t> before = SavedBytes();
        const size_t messages = Ui().messages().size();

        VCKOpModifyArc2Circ& op = Start();
        Ui().queueAnswer(MessageAnswer::Ok);
        Run({c.pick});

        ASSERT_EQ(Ui().messages().size(), messages + 1);
        EXPECT_EQ(Ui().messages().back().text, kAsk);
        EXPECT_EQ(Ui().messages().back().buttons, MessageButtons::OkCancel);
        EXPECT_EQ(Ui().messages().back().icon, MessageIcon::Question);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(op.EntityIndex(), index);
        ASSERT_EQ(Root().Count(), 3);
        const auto* circle = dynamic_cast<const CKRVCircle*>(Root().At(index));
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(circle->centre, c.centre);
        EXPECT_EQ(circle->radius, c.radius);
        EXPECT_EQ(circle->layer, c.layer);
        EXPECT_EQ(circle->pen, c.pen);
        EXPECT_EQ(circle->lineType, c.lineType);
        EXPECT_EQ(circle->widthClass, c.widthClass);
        EXPECT_EQ(circle->width, c.width);
        EXPECT_EQ(circle->IsSelected(), 0);
        EXPECT_NE(circle->id, arcId);
        EXPECT_EQ(Doc().selection.total, 0);
        names[circle->id] = "C";
        EXPECT_EQ(Order(2), (std::vector<std::string>{"L1", "C", "L2"}));
        EXPECT_EQ(Doc().IsModified(), 1);
        ExpectUndoRedo(before);
    }
}

// The arc inside an entity group keeps the group whole: the circle takes
// the arc's slot and its member mark, and no member of this group or the
// next is lost.
TEST_F(Arc2CircleTest, GroupMembersStayInTheirGroup)
{
    struct Case {
        const char* name;
        int32_t arcSlot; // 0 the group's head, 1 a member, 2 its last member
    };
    for (const Case c : {Case{"head", 0}, Case{"member", 1}, Case{"last member", 2}}) {
        SCOPED_TRACE(c.name);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        for (int32_t slot = 0; slot < 3; ++slot) {
            const double y = 10.0 + slot * 10;
            if (slot == c.arcSlot)
                AddArc("A", {60, y}, 4, 0, 180);
            else
                AddLine("G" + std::to_string(slot), {10, y}, {20, y});
        }
        AddLine("H", {150, 80}, {160, 80});
        AddLine("M", {150, 90}, {160, 90});
        MakeGroup(0, 2);
        MakeGroup(3, 4);
        const std::string structure = Structure();
        std::string expected = structure;
        // "H2 " or "M2 " becomes "H3 " or "M3 ": the type alone changes.
        expected[expected.find('2', size_t(c.arcSlot) * 3)] = '3';
        const std::vector<uint8_t> before = SavedBytes();

        Start();
        Ui().queueAnswer(MessageAnswer::Ok);
        Run({Click(60, 10.0 + c.arcSlot * 10 - 4)});

        EXPECT_EQ(Structure(), expected);
        ASSERT_EQ(Root().At(c.arcSlot)->GetType(), kTypeCircle);
        ExpectUndoRedo(before);
    }
}

TEST_F(Arc2CircleTest, CancelLeavesTheDrawingWithoutARecord)
{
    AddLine("L", {150, 10}, {190, 10});
    const int32_t index = AddArc("A", {40, 40}, 10, 0, 90);
    const std::vector<uint8_t> before = SavedBytes();
    VCKOpModifyArc2Circ& op = Start();
    Ui().queueAnswer(MessageAnswer::Cancel);
    Run({Click(48, 33)});

    ASSERT_EQ(Ui().messages().size(), 1u);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Root().At(index)->GetType(), kTypeArc);
    EXPECT_EQ(Root().At(index)->IsSelected(), 0);
    EXPECT_EQ(Doc().selection.total, 0);
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Doc().IsModified(), 0);
    EXPECT_TRUE(SavedBytes() == before);
    // The operation stays for the next pick.
    EXPECT_EQ(Bench().Manager().MainOperation(), &op);
}

// A pick whose nearest entity is no arc, or that finds nothing on a shown
// layer, asks nothing and changes nothing.
TEST_F(Arc2CircleTest, PickWithoutAnArcDoesNothing)
{
    AddLine("L", {10, 10}, {60, 10});
    const int32_t arc = AddArc("A", {150, 60}, 10, 0, 90);
    const std::vector<uint8_t> before = SavedBytes();
    VCKOpModifyArc2Circ& op = Start();
    Run({Click(30, 12)}); // the line is nearer
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(Ui().messages().empty());

    Doc().Layer(Root().At(arc)->layer).visible = 0;
    Root().At(0)->layer = 1;
    Doc().Layer(1).visible = 0;
    Run({Click(158, 53)}); // both hidden
    EXPECT_TRUE(Ui().messages().empty());
    EXPECT_EQ(Undo().RecordCount(), 0);
    Doc().Layer(0).visible = Doc().Layer(1).visible = 1;
    Root().At(0)->layer = 0;
    EXPECT_TRUE(SavedBytes() == before);
}

} // namespace
