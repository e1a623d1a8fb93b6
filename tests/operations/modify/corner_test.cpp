// Corner processing through the view against hand-computed corners: for
// two lines leaving the corner K in the unit directions u1 and u2 at the
// angle θ, the round of radius r touches each line t = r / tan(θ/2) from
// K, its centre lies r / sin(θ/2) from K along u1 + u2, and the arc's point
// nearest K lies r before the centre; the chamfer of depth d cuts each
// line d from K.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "document/undo_cmd.h"
#include "operations/modify/op_ang_process.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"
#include "tests/operations/modify/modify_fixture.h"

namespace {

tagDVT2D Along(tagDVT2D k, tagDVT2D u, double s)
{
    return {k.x + s * u.x, k.y + s * u.y};
}

// A loaded field as a number, whether the dialog showed it as text or not.
double Number(const FieldValue& v)
{
    if (const double* d = std::get_if<double>(&v))
        return *d;
    const std::u16string& text = std::get<std::u16string>(v);
    return std::stod(std::string(text.begin(), text.end()));
}

tagDVT2D Unit(double x, double y)
{
    const double n = std::hypot(x, y);
    return {x / n, y / n};
}

class CornerTest : public ModifyTest {
protected:
    VCKOpAngProcess& StartCorner() { return Start<VCKOpAngProcess>(ID_MODIFY_ANG_PROCESS); }
    void Answer(int32_t mode, double length, int end = kIdOk)
    {
        scriptedDialogHost().Queue(DialogKind::AngPros,
                                   {{{"mode", double(mode)}, {"length", length}}, end});
    }
    size_t DialogsShown() const { return scriptedDialogHost().ShownCount(DialogKind::AngPros); }
};

TEST_F(CornerTest, RoundsAndChamfersAgainstTheHandComputedCorner)
{
    struct Case {
        const char* name;
        tagDVT2D u1, u2;
        double theta;   // the angle between u1 and u2
        bool kFirst;    // line 1 is stored from K to its far end
        int32_t method; // 0 round, 1 chamfer
        double length;
    };
    const tagDVT2D k{60, 50};
    const double s45 = std::sqrt(0.5);
    const Case cases[] = {
        {"round, right angle", {-1, 0}, {0, 1}, kPi / 2, false, 0, 5},
        {"chamfer, right angle", {-1, 0}, {0, 1}, kPi / 2, false, 1, 5},
        {"round, 45 degrees", {-1, 0}, {-s45, -s45}, kPi / 4, false, 0, 5},
        {"round, 120 degrees, line 1 from K",
         {-1, 0},
         Unit(0.5, -std::sqrt(0.75)),
         2 * kPi / 3,
         true,
         0,
         8},
        {"chamfer, 45 degrees, line 1 from K", {-1, 0}, {-s45, -s45}, kPi / 4, true, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        scriptedDialogHost().shown.clear();
        const tagDVT2D far1 = Along(k, c.u1, 40), far2 = Along(k, c.u2, 40);
        ASSERT_EQ(c.kFirst ? AddLine(k, far1) : AddLine(far1, k), 0);
        // A member of line 1's group that must come through untouched.
        ASSERT_EQ(AddCircle({150, 80}, 5), 1);
        MakeGroup(0, 1);
        ASSERT_EQ(AddLine(k, far2), 2);
        ASSERT_EQ(AddLine({150, 10}, {190, 10}), 3); // drawn above both lines
        const EntityId above = Root().At(3)->id;
        const std::string before = SavedBytesUnselected();

        VCKOpAngProcess& op = StartCorner();
        EXPECT_EQ(op.GetTitle(), u"角処理");
        EXPECT_EQ(op.GetKeyInPrompt(), u"直線1を指定");
        Answer(c.method, c.length);
        const tagDVT2D pick1 = Along(k, c.u1, 20), pick2 = Along(k, c.u2, 20);
        Run({Click(pick1.x, pick1.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetStatusPrompt(), u"直線2を指定してください。");
        Run({Click(pick2.x, pick2.y)});
        EXPECT_EQ(op.GetStep(), 0);
        ASSERT_EQ(DialogsShown(), 1u);
        EXPECT_EQ(Doc().selection.indices.size(), 0u);

        ASSERT_EQ(Root().Count(), 5);
        const auto* line1 = At<CKRVLine>(0);
        const auto* circle = At<CKRVCircle>(1);
        const auto* line2 = At<CKRVLine>(2);
        ASSERT_TRUE(line1 && circle && line2);
        EXPECT_NEAR_POINT(circle->centre, 150, 80);
        EXPECT_EQ(circle->radius, 5);
        // The far ends stay; the corner ends move to the cut points.
        const tagDVT2D corner1 = c.kFirst ? line1->start : line1->end;
        const tagDVT2D stay1 = c.kFirst ? line1->end : line1->start;
        EXPECT_NEAR_POINT(stay1, far1.x, far1.y);
        EXPECT_NEAR_POINT(line2->end, far2.x, far2.y);
        const double cut = c.method == 0 ? c.length / std::tan(c.theta / 2) : c.length;
        const tagDVT2D t1 = Along(k, c.u1, cut), t2 = Along(k, c.u2, cut);
        EXPECT_NEAR_POINT(corner1, t1.x, t1.y);
        EXPECT_NEAR_POINT(line2->start, t2.x, t2.y);

        const CKRsVt& joint = *Root().At(4);
        int32_t type = 0, width = 0;
        ASSERT_EQ(joint.GetLineAttr(type, width), 1);
        EXPECT_EQ(type, 2); // line 1's
        EXPECT_EQ(width, 3);
        tagDVT2D a, b;
        if (c.method == 0) {
            const auto* arc = At<CKRVArc>(4);
            ASSERT_NE(arc, nullptr);
            const tagDVT2D bis = Unit(c.u1.x + c.u2.x, c.u1.y + c.u2.y);
            const double h = c.length / std::sin(c.theta / 2);
            EXPECT_NEAR(arc->radius, c.length, 1e-9);
            EXPECT_NEAR_POINT(arc->centre, k.x + h * bis.x, k.y + h * bis.y);
            // Tangent to both lines: the centre r from each, the touch
            // points its feet.
            EXPECT_NEAR(DistanceToLineThrough(far1, k, arc->centre), c.length, 1e-9);
            EXPECT_NEAR(DistanceToLineThrough(k, far2, arc->centre), c.length, 1e-9);
            // The short arc: it passes the point nearest the corner, not
            // the one opposite.
            const tagDVT2D nearK = Along(k, bis, h - c.length);
            const tagDVT2D opposite = Along(k, bis, h + c.length);
            int32_t part = 0;
            double d2 = 0;
            EXPECT_EQ(arc->DistanceTo(nearK, 1e-6, part, d2), 1);
            EXPECT_EQ(arc->DistanceTo(opposite, 1e-6, part, d2), 0);
            a = arc->start;
            b = arc->end;
        } else {
            const auto* line = At<CKRVLine>(4);
            ASSERT_NE(line, nullptr);
            a = line->start;
            b = line->end;
        }
        const bool straight = Distance(a, t1) < 1e-6;
        EXPECT_NEAR_POINT(straight ? a : b, t1.x, t1.y);
        EXPECT_NEAR_POINT(straight ? b : a, t2.x, t2.y);

        // Drawn just above the upper line, below the line drawn after both.
        const std::vector<EntityId>& order = Root().drawOrder[2];
        const auto place = [&](const EntityId& id) {
            return std::find(order.begin(), order.end(), id) - order.begin();
        };
        EXPECT_EQ(place(joint.id), place(line2->id) + 1);
        EXPECT_EQ(place(above), place(joint.id) + 1);

        ASSERT_EQ(Undo().Current()->GetType(), 29);
        const std::string after = SavedBytesUnselected();
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_TRUE(SavedBytesUnselected() == before) << "saved after undo";
        ASSERT_NE(Undo().Redo(), 0);
        EXPECT_TRUE(SavedBytesUnselected() == after) << "saved after redo";
    }
}

// Picks the corner cannot take are ignored without a dialog; the right
// click drops line 1.
TEST_F(CornerTest, RefusesLinesWithoutOneSharedEnd)
{
    ASSERT_EQ(AddLine({20, 50}, {80, 50}), 0);
    ASSERT_EQ(AddLine({50, 20}, {50, 80}), 1); // crosses line 0, no shared end
    ASSERT_EQ(AddCircle({120, 50}, 10), 2);
    Answer(0, 5);
    VCKOpAngProcess& op = StartCorner();
    Run({Click(120, 40)}); // not a line
    EXPECT_EQ(op.GetStep(), 0);
    Run({Click(30, 50)});
    ASSERT_EQ(op.GetStep(), 1);
    Run({Click(50, 30), Click(70, 50)}); // the crossing line, then line 1 again
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(DialogsShown(), 0u);
    Run({RightClick(10, 10)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(Doc().selection.indices.empty());
    EXPECT_EQ(Undo().RecordCount(), 0);
    // A typed point is a click there (y up from the sheet's bottom, 100);
    // a line that does not read is the command bar's error.
    Run({Typed(u"30,50")});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Typed(u"12")});
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_FALSE(Bench().Frame().inputErrors.empty());
    EXPECT_EQ(Bench().Frame().inputErrors.back(), 3);
}

// A corner that cannot be made brings the message and the dialog back
// with the values just given; Cancel then leaves the drawing and the undo
// stack as they were, another OK makes the corner.
TEST_F(CornerTest, AFailedCornerAsksAgain)
{
    struct Case {
        const char* name;
        tagDVT2D far2;
        int32_t method;
        double length;
        bool retry; // a radius of 5 at the second showing
    };
    const Case cases[] = {
        {"radius longer than the lines take", {60, 90}, 0, 50, true},
        {"depth longer than a line", {60, 90}, 1, 45, false},
        {"collinear lines", {90, 50}, 0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        const size_t messagesBefore = Bench().Ui().messages().size();
        scriptedDialogHost().shown.clear();
        const size_t loadedBefore = scriptedDialogHost().Loaded(DialogKind::AngPros).size();
        ASSERT_EQ(AddLine({20, 50}, {60, 50}), 0);
        ASSERT_EQ(AddLine({60, 50}, c.far2), 1);
        const std::string before = SavedBytesUnselected();
        Answer(c.method, c.length);
        if (c.retry)
            Answer(0, 5);
        else
            Answer(c.method, c.length, kIdCancel);
        VCKOpAngProcess& op = StartCorner();
        const tagDVT2D pick2{(60 + c.far2.x) / 2, (50 + c.far2.y) / 2};
        Run({Click(30, 50), Click(pick2.x, pick2.y)});
        EXPECT_EQ(op.GetStep(), 0);
        ASSERT_EQ(DialogsShown(), 2u);
        ASSERT_EQ(Bench().Ui().messages().size(), messagesBefore + 1);
        EXPECT_EQ(Bench().Ui().messages().back().text, u"角処理ができません");
        // The second showing starts from the values of the first.
        const auto loaded = scriptedDialogHost().Loaded(DialogKind::AngPros);
        ASSERT_EQ(loaded.size(), loadedBefore + 2);
        EXPECT_EQ(Number(loaded.back().at("mode")), c.method);
        EXPECT_EQ(Number(loaded.back().at("length")), c.length);
        EXPECT_EQ(cornerSettings().length, c.retry ? 5 : c.length);
        if (c.retry) {
            ASSERT_EQ(Root().Count(), 3);
            EXPECT_EQ(Undo().RecordCount(), 1);
        } else {
            EXPECT_TRUE(SavedBytesUnselected() == before);
            EXPECT_EQ(Undo().RecordCount(), 0);
        }
    }
}

// A length typed in pixels counts dots at the active document's
// resolution: 50 pixels at 127 dpi are 10 mm (25.399999 mm an inch).
TEST_F(CornerTest, PixelLengthUsesTheDocumentResolution)
{
    const size_t loadedBefore = scriptedDialogHost().Loaded(DialogKind::AngPros).size();
    Options().DisplayUnit = 4;
    Doc().resolutionX = Doc().resolutionY = 127;
    ASSERT_EQ(AddLine({20, 50}, {60, 50}), 0);
    ASSERT_EQ(AddLine({60, 50}, {60, 90}), 1);
    Answer(0, 50);
    (void)StartCorner();
    Run({Click(30, 50), Click(60, 80)});
    EXPECT_NEAR(cornerSettings().length, 10, 1e-6);
    const auto* arc = At<CKRVArc>(2);
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->radius, 10, 1e-6);
    // The next dialog shows the remembered 10 mm as 50 pixels again.
    Answer(0, 50, kIdCancel);
    ASSERT_EQ(AddLine({100, 20}, {140, 20}), 3);
    ASSERT_EQ(AddLine({140, 20}, {140, 60}), 4);
    Run({Click(110, 20), Click(140, 50)});
    const auto loaded = scriptedDialogHost().Loaded(DialogKind::AngPros);
    ASSERT_EQ(loaded.size(), loadedBefore + 2);
    EXPECT_NEAR(Number(loaded.back().at("length")), 50, 1e-4);
}

} // namespace
