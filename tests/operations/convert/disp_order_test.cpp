// Display order relative to a clicked element on the bench: the draw-order
// lists after each click against lists written by hand, clicks that change
// nothing leaving no undo step, the already-chosen message, the start with
// nothing selected, the right button and the menu rule, and undo and redo
// back to byte-identical saved files.
#include <gtest/gtest.h>

#include <algorithm>

#include "operations/convert/op_disp_order.h"
#include "resources/command_ids.h"
#include "tests/operations/convert/convert_fixture.h"

namespace {

constexpr uint32_t kFront = ID_DISP_ORDER_ENT_FRONT, kBack = ID_DISP_ORDER_ENT_END;
using Names = std::vector<std::string>;

class DisplayOrderTest : public ConvertTest {
protected:
    // Texts ("T…", "X", "Y") stand 20 mm apart on y = 20 and lines ("L…")
    // 20 mm apart on y = 60, in the order given, which is their drawing
    // order; the named ones are selected.
    void Build(const Names& order, const Names& selected)
    {
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        names.clear();
        where.clear();
        double textX = 10, lineX = 10;
        std::vector<int32_t> chosen;
        for (const std::string& name : order) {
            int32_t index;
            if (name[0] == 'L') {
                index = AddLine(name, {lineX, 60}, {lineX + 10, 60});
                where[name] = {lineX + 5, 60};
                lineX += 20;
            } else {
                index = AddText(name, {textX, 20});
                where[name] = {textX + 2, 19};
                textX += 20;
            }
            if (std::find(selected.begin(), selected.end(), name) != selected.end())
                chosen.push_back(index);
        }
        Select(chosen);
    }
    VCKOpDispOrder& Start(uint32_t command) { return ConvertTest::Start<VCKOpDispOrder>(command); }
    BenchRow ClickOn(const std::string& name) { return Click(where[name].x, where[name].y); }

    std::map<std::string, tagDVT2D> where;
};

TEST_F(DisplayOrderTest, TitlesPromptsAndPickKind)
{
    Build({"T1", "X"}, {"T1"});
    VCKOpDispOrder& front = Start(kFront);
    EXPECT_EQ(front.GetTitle(), u"表示順 指定要素の前面");
    EXPECT_EQ(front.GetKeyInPrompt(), u"要素を指定");
    EXPECT_EQ(front.GetStatusPrompt(), u"要素を選択してください。");
    EXPECT_EQ(front.GetStepPickKind(), 2);
    EXPECT_EQ(Start(kBack).GetTitle(), u"表示順 指定要素の背面");
}

// The selected ids of the clicked entity's list move as one block, in
// their order, right after (in front of) or right before (behind) it.
TEST_F(DisplayOrderTest, SelectionMovesNextToTheClickedEntity)
{
    struct Case {
        const char* name;
        Names order, selected;
        uint32_t command;
        std::string target;
        Names texts, lines; // lists 3 and 2 afterwards
    };
    const Case cases[] = {
        {"front of Y",
         {"T1", "X", "T2", "Y"},
         {"T1", "T2"},
         kFront,
         "Y",
         {"X", "Y", "T1", "T2"},
         {}},
        {"behind X", {"T1", "X", "T2", "Y"}, {"T1", "T2"}, kBack, "X", {"T1", "T2", "X", "Y"}, {}},
        {"front of X",
         {"T1", "X", "T2", "Y"},
         {"T1", "T2"},
         kFront,
         "X",
         {"X", "T1", "T2", "Y"},
         {}},
        {"behind Y", {"T1", "X", "T2", "Y"}, {"T1", "T2"}, kBack, "Y", {"X", "T1", "T2", "Y"}, {}},
        // A selected line and text with a line clicked: only the line moves.
        {"a line and a text, a line clicked",
         {"T1", "X", "L1", "L2", "L3"},
         {"T1", "L1"},
         kFront,
         "L3",
         {"T1", "X"},
         {"L2", "L3", "L1"}},
        {"texts between lines",
         {"L1", "T1", "L2", "T2", "L3", "X"},
         {"T2", "L1", "L3"},
         kBack,
         "L2",
         {"T1", "T2", "X"},
         {"L1", "L3", "L2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.order, c.selected);
        const std::vector<uint8_t> before = SavedBytes();
        Build(c.order, c.selected); // the save took the selection
        Start(c.command);
        Run({ClickOn(c.target)});
        EXPECT_EQ(Order(3), c.texts);
        EXPECT_EQ(Order(2), c.lines);
        EXPECT_EQ(Undo().RecordCount(), 1);
        EXPECT_EQ(Doc().IsModified(), 1);
        EXPECT_TRUE(Ui().messages().empty());
        ExpectUndoRedo(before);
    }
}

// Clicks that would leave the order as it is make no undo step: the
// clicked list holds none of the selected entities, or they stand there
// already.
TEST_F(DisplayOrderTest, ClickThatChangesNothingMakesNoRecord)
{
    struct Case {
        const char* name;
        Names order, selected;
        uint32_t command;
        std::string target;
    };
    const Case cases[] = {
        {"texts selected, a line clicked", {"T1", "X", "L1", "L2"}, {"T1"}, kFront, "L2"},
        {"already behind X", {"T1", "T2", "X", "Y"}, {"T1", "T2"}, kBack, "X"},
        {"already in front of X", {"Y", "X", "T1", "T2"}, {"T1", "T2"}, kFront, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.order, c.selected);
        const Names texts = Order(3), lines = Order(2);
        Start(c.command);
        Run({ClickOn(c.target)});
        EXPECT_EQ(Order(3), texts);
        EXPECT_EQ(Order(2), lines);
        EXPECT_EQ(Undo().RecordCount(), 0);
        EXPECT_EQ(Doc().IsModified(), 0);
    }
}

// The same set moves again on a second click, relative to the new target,
// and a typed point clicks like the mouse.
TEST_F(DisplayOrderTest, EveryClickMovesTheSameSetAgain)
{
    Build({"T1", "X", "T2", "Y"}, {"T1", "T2"});
    VCKOpDispOrder& op = Start(kFront);
    Run({ClickOn("Y")});
    EXPECT_EQ(Order(3), (Names{"X", "Y", "T1", "T2"}));
    // X's place (30, 20) is (32, 81) typed with y up.
    Run({Typed(u"32,81")});
    EXPECT_EQ(op.TargetIndex(), 1);
    EXPECT_EQ(Order(3), (Names{"X", "T1", "T2", "Y"}));
    EXPECT_EQ(Undo().RecordCount(), 2);
    EXPECT_EQ(Bench().Manager().MainOperation(), &op);
}

TEST_F(DisplayOrderTest, ClickOnAChosenEntitySaysSoAndChangesNothing)
{
    Build({"T1", "X", "T2", "Y"}, {"T1", "T2"});
    Start(kBack);
    Run({ClickOn("T2")});
    ASSERT_EQ(Ui().messages().size(), 1u);
    EXPECT_EQ(Ui().messages()[0].text, u"対象要素として選択済");
    EXPECT_EQ(Ui().messages()[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(Order(3), (Names{"T1", "X", "T2", "Y"}));
    EXPECT_EQ(Undo().RecordCount(), 0);
}

TEST_F(DisplayOrderTest, NothingSelectedDoesNotStart)
{
    Build({"T1", "X"}, {});
    VCKOpDispOrder op;
    EXPECT_EQ(op.Begin(&Doc(), kFront, 0), 0);
    Select({0});
    EXPECT_EQ(op.Begin(&Doc(), kFront, 0), 1);
}

// The right button hands the document the selection escape, which clears
// the selection and brings object selection back.
TEST_F(DisplayOrderTest, RightButtonPostsTheSelectionEscape)
{
    Build({"T1", "X"}, {"T1"});
    Start(kFront);
    Bench().Frame().posted.clear();
    Run({RightClick(50, 50)});
    EXPECT_EQ(Bench().Frame().posted, (std::vector<uint32_t>{ID_SELECT_ESCAPE}));
}

// The menu items: vector mode and a selection that can still move in that
// direction past another entity of its list.
TEST_F(DisplayOrderTest, MenuRule)
{
    struct Case {
        const char* name;
        Names order, selected;
        int32_t vectorMode;
        bool front, back;
    };
    const Case cases[] = {
        {"two of four texts", {"T1", "X", "T2", "Y"}, {"T1", "T2"}, 1, true, true},
        {"raster mode", {"T1", "X", "T2", "Y"}, {"T1", "T2"}, 0, false, false},
        {"nothing selected", {"T1", "X", "T2"}, {}, 1, false, false},
        {"the first of three", {"T1", "X", "Y"}, {"T1"}, 1, true, false},
        {"the last of three", {"X", "Y", "T1"}, {"T1"}, 1, false, true},
        {"one of two: no third entity", {"T1", "X"}, {"T1"}, 1, false, false},
        {"all selected", {"T1", "T2", "T3"}, {"T1", "T2", "T3"}, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.order, c.selected);
        Doc().vectorMode = c.vectorMode;
        const auto front = Bench().Manager().UpdateCommand(kFront);
        const auto back = Bench().Manager().UpdateCommand(kBack);
        ASSERT_TRUE(front && back);
        EXPECT_EQ(front->enabled, c.front);
        EXPECT_EQ(back->enabled, c.back);
    }
}

} // namespace
