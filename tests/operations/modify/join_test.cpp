// Joins through the view against vertex lists worked out by hand: the
// result runs from the first element's far end through the join to the
// second element's far end, coinciding joined ends kept once, ends apart
// bridged by a segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "operations/modify/op_ent_link.h"
#include "resources/command_ids.h"
#include "tests/operations/modify/modify_fixture.h"

namespace {

using Points = std::vector<tagDVT2D>;

class JoinTest : public ModifyTest {
protected:
    VCKOpEntLink& StartJoin() { return Start<VCKOpEntLink>(ID_MODIFY_POLYLINK); }
    // The vertices of the entity at i: a line's two ends, a polyline's list.
    Points VerticesAt(int32_t i)
    {
        if (const auto* line = At<CKRVLine>(i))
            return {line->start, line->end};
        if (const auto* poly = At<CKRVPolyLine>(i))
            return poly->vertices;
        return {};
    }
};

void ExpectPoints(const Points& got, const Points& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR_POINT(got[i], want[i].x, want[i].y);
    }
}

TEST_F(JoinTest, JoinsTwoElementsAsWorkedOutByHand)
{
    struct Entity {
        Points points; // two points: a line; more: an open polyline
    };
    struct Case {
        const char* name;
        int32_t cnvMode;
        Entity first, second;
        tagDVT2D pick1, pick2;
        bool line; // the result is a line
        Points result;
    };
    const auto row = [](const char* name, int32_t cnvMode, Entity first, Entity second,
                        tagDVT2D pick1, tagDVT2D pick2, bool line, Points result) {
        return Case{name, cnvMode, first, second, pick1, pick2, line, result};
    };
    const Case cases[] = {
        row("two lines at an angle, CnvMode 0", 0, {{{20, 50}, {60, 50}}}, {{{60, 50}, {80, 70}}},
            {55, 50}, {65, 55}, true, {{20, 50}, {80, 70}}),
        row("the same lines, CnvMode 1", 1, {{{20, 50}, {60, 50}}}, {{{60, 50}, {80, 70}}},
            {55, 50}, {65, 55}, false, {{20, 50}, {60, 50}, {80, 70}}),
        row("lines stored against the join, CnvMode 1", 1, {{{60, 50}, {20, 50}}},
            {{{80, 70}, {60, 50}}}, {55, 50}, {65, 55}, false, {{20, 50}, {60, 50}, {80, 70}}),
        row("lines apart, CnvMode 0: the outer ends", 0, {{{20, 50}, {60, 50}}},
            {{{70, 50}, {90, 60}}}, {58, 50}, {72, 51}, true, {{20, 50}, {90, 60}}),
        row("lines apart, CnvMode 1: a bridging segment", 1, {{{20, 50}, {60, 50}}},
            {{{70, 50}, {90, 60}}}, {58, 50}, {72, 51}, false,
            {{20, 50}, {60, 50}, {70, 50}, {90, 60}}),
        row("polylines meeting: no doubled vertex", 0, {{{20, 20}, {40, 20}, {40, 40}}},
            {{{40, 40}, {60, 40}, {60, 60}}}, {40, 38}, {42, 40}, false,
            {{20, 20}, {40, 20}, {40, 40}, {60, 40}, {60, 60}}),
        row("first polyline picked at its first vertex: reversed", 0,
            {{{20, 20}, {40, 20}, {40, 40}}}, {{{40, 60}, {60, 60}, {60, 80}}}, {22, 20}, {60, 78},
            false, {{40, 40}, {40, 20}, {20, 20}, {60, 80}, {60, 60}, {40, 60}}),
        row("line then polyline", 0, {{{10, 80}, {30, 80}}}, {{{30, 80}, {50, 80}, {50, 95}}},
            {28, 80}, {32, 80}, false, {{10, 80}, {30, 80}, {50, 80}, {50, 95}}),
        row("polyline then line at its first vertex", 0, {{{30, 80}, {50, 80}, {50, 95}}},
            {{{10, 80}, {30, 80}}}, {32, 80}, {28, 80}, false,
            {{50, 95}, {50, 80}, {30, 80}, {10, 80}}),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        Options().Convert.mode = c.cnvMode;
        const auto add = [&](const Entity& e) {
            return e.points.size() == 2 ? AddLine(e.points[0], e.points[1]) : AddPolyline(e.points);
        };
        ASSERT_EQ(add(c.first), 0);
        ASSERT_EQ(AddCircle({150, 50}, 5), 1); // drawn between the two
        ASSERT_EQ(add(c.second), 2);
        const EntityId circle = Root().At(1)->id;
        const std::string before = SavedBytesUnselected();

        VCKOpEntLink& op = StartJoin();
        EXPECT_EQ(op.GetTitle(), u"連結");
        EXPECT_EQ(op.GetKeyInPrompt(), u"連結元点を指定");
        Run({Click(c.pick1.x, c.pick1.y)});
        ASSERT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetStatusPrompt(), u"連結先点を指定してください。");
        Run({Click(c.pick2.x, c.pick2.y)});
        EXPECT_EQ(op.GetStep(), 1);

        ASSERT_EQ(Root().Count(), 2);
        EXPECT_EQ(Root().At(0)->id, circle);
        EXPECT_EQ(Root().At(1)->GetType(), c.line ? kTypeLine : kTypePolyLine);
        ExpectPoints(VerticesAt(1), c.result);
        int32_t type = 0, width = 0;
        ASSERT_EQ(Root().At(1)->GetLineAttr(type, width), 1);
        EXPECT_EQ(type, c.first.points.size() == 2 ? 2 : 0); // the first element's
        if (const auto* poly = At<CKRVPolyLine>(1)) {
            EXPECT_EQ(poly->open, 1);
        }
        // The new entity is drawn where the first element was.
        const std::vector<EntityId>& order = Root().drawOrder[2];
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order[0], Root().At(1)->id);
        EXPECT_EQ(order[1], circle);
        // It is the element now continued, at its last end.
        EXPECT_EQ(op.FirstIndex(), 1);
        EXPECT_EQ(op.FirstEnd(), 1);

        ASSERT_EQ(Undo().Current()->GetType(), 31);
        const std::string after = SavedBytesUnselected();
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_TRUE(SavedBytesUnselected() == before) << "saved after undo";
        ASSERT_NE(Undo().Redo(), 0);
        EXPECT_TRUE(SavedBytesUnselected() == after) << "saved after redo";
    }
    Options().Convert.mode = 0;
}

// Four lines picked one after another become one polyline in three joins,
// each undone on its own.
TEST_F(JoinTest, ChainOfFourLinesUndoesOneJoinAtATime)
{
    Options().Convert.mode = 1;
    const Points corners{{20, 20}, {60, 20}, {60, 60}, {100, 60}, {100, 90}};
    for (size_t i = 0; i + 1 < corners.size(); ++i)
        ASSERT_EQ(AddLine(corners[i], corners[i + 1]), int32_t(i));
    std::vector<std::string> states{SavedBytesUnselected()};
    VCKOpEntLink& op = StartJoin();
    Run({Click(58, 20)});
    const tagDVT2D picks[] = {{60, 24}, {64, 60}, {100, 64}};
    for (const tagDVT2D& p : picks) {
        Run({Click(p.x, p.y)});
        states.push_back(SavedBytesUnselected());
    }
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_EQ(Root().Count(), 1);
    ExpectPoints(VerticesAt(0), corners);
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_TRUE(SavedBytesUnselected() == states[i - 1]) << "after undo to state " << i - 1;
    }
    EXPECT_EQ(Root().Count(), 4);
    Options().Convert.mode = 0;
}

// The height question: OK keeps the first element's height, Cancel joins
// nothing and ends the chain.
TEST_F(JoinTest, DifferentHeightsAskFirst)
{
    struct Case {
        const char* name;
        double h1, h2; // < 0: a line
        MessageAnswer answer;
        bool asked;
        double height; // of the result, after OK
    };
    const Case cases[] = {
        {"line to a raised polyline, OK", -1, 2.5, MessageAnswer::Ok, true, 0},
        {"raised polyline to a line, OK", 3, -1, MessageAnswer::Ok, true, 3},
        {"two polylines, OK", 3, 1, MessageAnswer::Ok, true, 3},
        {"two polylines, Cancel", 3, 1, MessageAnswer::Cancel, true, 0},
        {"equal heights are not asked about", 2, 2, MessageAnswer::Ok, false, 2},
        {"line to a level polyline", -1, 0, MessageAnswer::Ok, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        const size_t asked = Bench().Ui().messages().size();
        if (c.h1 < 0)
            ASSERT_EQ(AddLine({20, 50}, {60, 50}), 0);
        else
            ASSERT_EQ(AddPolyline({{10, 40}, {20, 50}, {60, 50}}, false, c.h1), 0);
        if (c.h2 < 0)
            ASSERT_EQ(AddLine({60, 50}, {80, 70}), 1);
        else
            ASSERT_EQ(AddPolyline({{60, 50}, {80, 70}, {90, 70}}, false, c.h2), 1);
        const std::string before = SavedBytesUnselected();
        if (c.asked)
            Bench().Ui().queueAnswer(c.answer);
        VCKOpEntLink& op = StartJoin();
        Run({Click(55, 50), Click(65, 55)});
        ASSERT_EQ(Bench().Ui().messages().size(), asked + (c.asked ? 1 : 0));
        if (c.asked) {
            const auto& message = Bench().Ui().messages().back();
            EXPECT_EQ(message.text, u"連結するポリラインの高さが異なります。\n"
                                    u"最初に選択したポリラインの高さを反映します。");
            EXPECT_EQ(message.buttons, MessageButtons::OkCancel);
        }
        if (c.answer == MessageAnswer::Cancel) {
            EXPECT_EQ(op.GetStep(), 0);
            EXPECT_TRUE(Doc().selection.indices.empty());
            EXPECT_TRUE(SavedBytesUnselected() == before);
            EXPECT_EQ(Undo().RecordCount(), 0);
            continue;
        }
        ASSERT_EQ(Root().Count(), 1);
        const auto* poly = At<CKRVPolyLine>(0);
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(poly->heightValue, c.height);
        EXPECT_EQ(poly->heightFlag, c.height != 0 ? 1 : 0);
    }
}

// A closed polyline can be neither the first element nor the one joined;
// nor can another kind, nor the first element itself.
TEST_F(JoinTest, RefusesWhatCannotBeJoined)
{
    ASSERT_EQ(AddPolyline({{20, 20}, {40, 20}, {40, 40}, {20, 40}}, true), 0);
    ASSERT_EQ(AddLine({60, 50}, {100, 50}), 1);
    ASSERT_EQ(AddCircle({150, 50}, 10), 2);
    const std::string before = SavedBytesUnselected();
    VCKOpEntLink& op = StartJoin();
    Run({Click(30, 20), Click(150, 40)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(Doc().selection.indices.empty());
    Run({Click(95, 50)});
    ASSERT_EQ(op.GetStep(), 1);
    Run({Click(30, 20), Click(150, 40), Click(70, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_EQ(Doc().selection.indices.size(), 1u);
    EXPECT_EQ(Doc().selection.indices[0], 1u);
    EXPECT_EQ(Undo().RecordCount(), 0);
    // The right click ends the chain.
    Run({RightClick(10, 10)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(Doc().selection.indices.empty());
    EXPECT_TRUE(SavedBytesUnselected() == before);
    // A typed point is a click there (y up from the sheet's bottom, 100).
    Run({Typed(u"95,50"), Typed(u"70,50")});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Typed(u"12")});
    ASSERT_FALSE(Bench().Frame().inputErrors.empty());
}

// Members of the joined entities' groups stay, unchanged and still
// grouped; the joined pair leaves its groups, and a group whose head was
// joined gets its next member as head. Undo and redo give both states
// back to the byte.
TEST_F(JoinTest, GroupMembersStay)
{
    Options().Convert.mode = 1;
    // Group A: the first line (head), a circle, a line far off.
    ASSERT_EQ(AddLine({20, 50}, {60, 50}), 0);
    ASSERT_EQ(AddCircle({150, 30}, 5), 1);
    ASSERT_EQ(AddLine({120, 80}, {180, 80}), 2);
    MakeGroup(0, 2);
    // Group B: a circle (head), then the second line as a member.
    ASSERT_EQ(AddCircle({150, 60}, 4), 3);
    ASSERT_EQ(AddLine({60, 50}, {80, 70}), 4);
    MakeGroup(3, 4);
    std::vector<std::unique_ptr<CKRsVt>> members;
    for (int32_t i : {1, 2, 3})
        members.push_back(Root().At(i)->Clone());
    const std::string before = SavedBytesUnselected();

    (void)StartJoin();
    Run({Click(55, 50), Click(65, 55)});
    ASSERT_EQ(Root().Count(), 4);
    // The three members in their order, then the joined polyline.
    const uint32_t grouped = kStatusGroupHead | kStatusGroupMember;
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CKRsVt& e = *Root().At(i);
        EXPECT_EQ(e.id, members[size_t(i)]->id);
        EXPECT_EQ(e.GetType(), members[size_t(i)]->GetType());
        DBox box, was;
        ASSERT_TRUE(e.GetBoundingBox(box));
        ASSERT_TRUE(members[size_t(i)]->GetBoundingBox(was));
        EXPECT_EQ(box.minX, was.minX);
        EXPECT_EQ(box.maxY, was.maxY);
    }
    EXPECT_EQ(Root().At(0)->GetStatus() & grouped, kStatusGroupHead);
    EXPECT_EQ(Root().At(1)->GetStatus() & grouped, kStatusGroupMember);
    EXPECT_EQ(Root().At(2)->GetStatus() & grouped, kStatusGroupHead);
    EXPECT_EQ(Root().At(3)->GetStatus() & grouped, 0u);
    ExpectPoints(VerticesAt(3), {{20, 50}, {60, 50}, {80, 70}});
    EXPECT_EQ(Doc().selection.indices.size(), 1u);

    // The circle of group A still takes its line with it, and group B's
    // circle stands alone.
    (void)Doc().ClearSelection(0);
    ASSERT_EQ(Root().SelectAtPoint({145, 30}, 1, 0, &Doc().selection), 1);
    EXPECT_TRUE(Root().At(0)->IsSelected());
    EXPECT_TRUE(Root().At(1)->IsSelected());
    EXPECT_FALSE(Root().At(2)->IsSelected());
    (void)Doc().ClearSelection(0);
    ASSERT_EQ(Root().SelectAtPoint({150, 56}, 1, 0, &Doc().selection), 1);
    EXPECT_FALSE(Root().At(0)->IsSelected());
    EXPECT_FALSE(Root().At(1)->IsSelected());
    EXPECT_TRUE(Root().At(2)->IsSelected());
    EXPECT_FALSE(Root().At(3)->IsSelected());

    const std::string after = SavedBytesUnselected();
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_TRUE(SavedBytesUnselected() == before) << "saved after undo";
    ASSERT_NE(Undo().Redo(), 0);
    EXPECT_TRUE(SavedBytesUnselected() == after) << "saved after redo";
    Options().Convert.mode = 0;
}

} // namespace
