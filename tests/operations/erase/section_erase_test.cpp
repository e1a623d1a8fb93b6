// Section erase through the view: one click erases the part of an element
// between the nearest crossings on either side. The pieces left are
// compared with hand-computed ends and arcs; every erase is undone and
// redone against the saved file's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "document/undo_cmd.h"
#include "entities/cline.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "operations/erase/op_clip_sect.h"
#include "resources/command_ids.h"
#include "tests/operations/erase/erase_fixture.h"

namespace {

class SectionEraseTest : public EraseTest {
public:
    VCKOpClipSect& Begin() { return Start<VCKOpClipSect>(ID_EDIT_CLIPENT_SECTDEL); }
    // The drawing cleared and the guide-line choice back to its default.
    void Reset()
    {
        ClearDrawing();
        Bench().Frame().optionLists.erase(kGuideLineList);
    }
    // A horizontal line from x 20 to 180 at y 50 between two verticals at
    // x 60 and 120: the verticals at 0 and 2, the line at 1.
    void CrossedLine()
    {
        AddLine({60, 20}, {60, 80});
        AddLine({20, 50}, {180, 50});
        AddLine({120, 20}, {120, 80});
    }
    // The pieces of the line at y 50 in draw order.
    std::vector<Segment> HorizontalPieces()
    {
        std::vector<Segment> left;
        for (const Segment& s : LinesInDrawOrder())
            if (s.first.y == 50 && s.second.y == 50)
                left.push_back(s);
        return left;
    }
};

TEST_F(SectionEraseTest, LineBetweenCrossingsOrToItsEnd)
{
    struct Case {
        const char* name;
        double click;
        std::vector<Segment> left;
    };
    const Case cases[] = {
        {"between the crossings", 90, {{{20, 50}, {60, 50}}, {{120, 50}, {180, 50}}}},
        {"left of both", 40, {{{60, 50}, {180, 50}}}},
        {"right of both", 150, {{{20, 50}, {120, 50}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        CrossedLine();
        const std::string before = SavedBytes();
        VCKOpClipSect& op = Begin();
        EXPECT_EQ(op.GetTitle(), u"区間消去");
        EXPECT_EQ(op.GetKeyInPrompt(), u"要素を指定");
        Run({Click(c.click, 50)});
        EXPECT_EQ(op.GetStep(), 0);
        // The pieces stand where the line stood, between the verticals.
        const std::vector<Segment> all = LinesInDrawOrder();
        ASSERT_EQ(all.size(), 2 + c.left.size());
        EXPECT_EQ(all.front().first.x, 60);
        EXPECT_EQ(all.back().first.x, 120);
        ExpectSegments(HorizontalPieces(), c.left);
        EXPECT_EQ(Undo().Current()->GetType(), 63);
        EXPECT_EQ(Doc().IsModified(), 1);
        ExpectUndoRedo(before);
    }
}

TEST_F(SectionEraseTest, UncrossedLineGoesWhole)
{
    AddLine({20, 50}, {180, 50});
    AddLine({20, 80}, {180, 80});
    const std::string before = SavedBytes();
    Doc().SetModifiedFlag(0);
    Begin();
    Run({Click(90, 50)});
    ExpectSegments(LinesInDrawOrder(), {{{20, 80}, {180, 80}}});
    EXPECT_EQ(Undo().Current()->GetType(), 17);
    EXPECT_EQ(Doc().IsModified(), 1);
    EXPECT_TRUE(Doc().selection.indices.empty());
    ExpectUndoRedo(before);
}

TEST_F(SectionEraseTest, NothingErasedLeavesTheDocumentUnmodified)
{
    // The only crossing is the line's own end; a click just past that end
    // names a section of no length.
    AddLine({20, 50}, {120, 50});
    AddLine({120, 50}, {120, 90});
    const std::string before = SavedBytes();
    Doc().SetModifiedFlag(0);
    const int32_t records = Undo().RecordCount();
    Begin();
    Run({Click(121.5, 47)});
    EXPECT_EQ(Root().Count(), 2);
    // No record either: undoing one would give the line a second time.
    EXPECT_EQ(Undo().RecordCount(), records);
    EXPECT_EQ(Doc().IsModified(), 0);
    EXPECT_TRUE(Doc().selection.indices.empty());
    EXPECT_EQ(FirstDifference(SavedBytes(), before), std::string::npos);
}

// Whether the direction-0 arc (through decreasing angle from its start)
// holds the angle, in degrees.
bool ArcHolds(const CKRVArc& arc, double degrees)
{
    return DecreasingSweepHolds(SheetAngle(arc.centre, arc.start), SheetAngle(arc.centre, arc.end),
                                degrees * kTau / 360);
}

TEST_F(SectionEraseTest, CircleBetweenTheNearestCrossings)
{
    // A circle about (100, 50), radius 20, crossed at 180° and 0° by a
    // horizontal line; a click at the top (270°) erases the upper half.
    AddCircle({100, 50}, 20);
    AddLine({60, 50}, {140, 50});
    const std::string before = SavedBytes();
    Begin();
    Run({Click(100, 30)});
    ASSERT_EQ(Root().Count(), 2);
    const auto* arc = dynamic_cast<const CKRVArc*>(Root().FindById(Root().drawOrder[2][0]));
    ASSERT_NE(arc, nullptr);
    ASSERT_EQ(arc->direction, 0);
    EXPECT_NEAR(arc->radius, 20, 1e-9);
    const double a = SheetAngle(arc->centre, arc->start), b = SheetAngle(arc->centre, arc->end);
    EXPECT_NEAR(std::min(a, b), 0, 1e-9);
    EXPECT_NEAR(std::max(a, b), kTau / 2, 1e-9);
    EXPECT_TRUE(ArcHolds(*arc, 90));
    EXPECT_FALSE(ArcHolds(*arc, 270));
    ExpectUndoRedo(before);
}

TEST_F(SectionEraseTest, CircleTouchedOnceGoesWhole)
{
    AddCircle({100, 50}, 20);
    AddLine({60, 30}, {140, 30}); // tangent at the top
    Begin();
    Run({Click(100, 70)});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(Root().At(0)->GetType(), kTypeLine);
}

TEST_F(SectionEraseTest, ArcCrossedOnceLosesTheSideClicked)
{
    // The upper half of the circle about (100, 50), radius 20, from 0°
    // down to 180° through 270°, crossed at 270° by a vertical line.
    struct Case {
        const char* name;
        tagDVT2D click;
        double kept, erased; // degrees
    };
    const Case cases[] = {
        {"on the side of its start", {114, 36}, 225, 315},
        {"on the side of its end", {86, 36}, 315, 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        auto arc = std::make_unique<CKRVArc>();
        arc->centre = {100, 50};
        arc->radius = 20;
        arc->start = {120, 50};
        arc->end = {80, 50};
        Add(std::move(arc));
        AddLine({100, 10}, {100, 45});
        const std::string before = SavedBytes();
        Begin();
        Run({Click(c.click.x, c.click.y)});
        ASSERT_EQ(Root().Count(), 2);
        const auto* left = dynamic_cast<const CKRVArc*>(Root().FindById(Root().drawOrder[2][0]));
        ASSERT_NE(left, nullptr);
        ASSERT_EQ(left->direction, 0);
        EXPECT_TRUE(ArcHolds(*left, c.kept));
        EXPECT_FALSE(ArcHolds(*left, c.erased));
        // One end at the crossing (270°), the other at the arc's end.
        const double a = SheetAngle(left->centre, left->start);
        const double b = SheetAngle(left->centre, left->end);
        EXPECT_TRUE(std::fabs(a - 0.75 * kTau) < 1e-9 || std::fabs(b - 0.75 * kTau) < 1e-9);
        ExpectUndoRedo(before);
    }
}

TEST_F(SectionEraseTest, EllipseBetweenTheNearestCrossings)
{
    // An ellipse about (100, 50), semi-axes 40 and 20, crossed at both
    // ends of its long axis; a click at the bottom erases the lower half.
    auto oval = std::make_unique<CKRVOval>();
    oval->centre = {100, 50};
    oval->a = 40;
    oval->b = 20;
    Add(std::move(oval));
    AddLine({50, 50}, {150, 50});
    const std::string before = SavedBytes();
    Begin();
    Run({Click(100, 70)});
    ASSERT_EQ(Root().Count(), 2);
    const auto* arc = dynamic_cast<const CKRVEarc*>(Root().FindById(Root().drawOrder[2][0]));
    ASSERT_NE(arc, nullptr);
    // What is left runs over the top, through (100, 30).
    const double lo = std::min(arc->start.x, arc->end.x), hi = std::max(arc->start.x, arc->end.x);
    EXPECT_NEAR(lo, 60, 1e-6);
    EXPECT_NEAR(hi, 140, 1e-6);
    DBox box;
    ASSERT_TRUE(arc->GetBoundingBox(box));
    EXPECT_NEAR(box.minY, 30, 1e-6);
    EXPECT_NEAR(box.maxY, 50, 1e-6);
    ExpectUndoRedo(before);
}

TEST_F(SectionEraseTest, GuideLinesCutOnlyWhenTheListSaysSo)
{
    struct Case {
        const char* name;
        std::optional<int32_t> list; // the guide-line list's selection
        std::vector<Segment> left;
    };
    const Case cases[] = {
        {"guide lines included", 0, {{{20, 50}, {120, 50}}}},
        {"guide lines left out", 1, {{{20, 50}, {60, 50}}}},
        {"no list on the bar", std::nullopt, {{{20, 50}, {60, 50}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        AddLine({60, 20}, {60, 80});
        AddLine({20, 50}, {180, 50});
        auto guide = std::make_unique<CKRVCline>();
        guide->first = {120, 0};
        guide->second = {120, 100};
        Add(std::move(guide));
        if (c.list)
            Bench().Frame().optionLists[kGuideLineList] = *c.list;
        VCKOpClipSect& op = Begin();
        const std::vector<int32_t> controls = op.GetOptionControls();
        EXPECT_NE(std::find(controls.begin(), controls.end(), kGuideLineList), controls.end());
        Run({Click(150, 50)});
        ExpectSegments(HorizontalPieces(), c.left);
        EXPECT_EQ(Root().Count(), static_cast<int32_t>(2 + c.left.size()));
    }
}

TEST_F(SectionEraseTest, CrossingsOnHiddenLayersDoNotCut)
{
    AddLine({60, 20}, {60, 80});
    AddLine({20, 50}, {180, 50});
    AddLine({120, 20}, {120, 80}, 3);
    Doc().Layer(3).visible = 0;
    Begin();
    Run({Click(150, 50)});
    ExpectSegments(HorizontalPieces(), {{{20, 50}, {60, 50}}});
    EXPECT_EQ(Root().Count(), 3);
}

TEST_F(SectionEraseTest, GroupMembersAreLeftAlone)
{
    CrossedLine();
    AddLine({20, 60}, {180, 60});
    Group({1, 3});
    const std::string before = SavedBytes();
    const int32_t records = Undo().RecordCount();
    Begin();
    Run({Click(90, 50), Click(90, 60)});
    EXPECT_EQ(Root().Count(), 4);
    EXPECT_EQ(Undo().RecordCount(), records);
    EXPECT_EQ(FirstDifference(SavedBytes(), before), std::string::npos);
    for (int32_t i = 0; i < Root().Count(); ++i)
        EXPECT_EQ(Root().At(i)->IsSelected(), 0);
}

TEST_F(SectionEraseTest, CrossingGroupMembersCutAndStay)
{
    CrossedLine();
    Group({0, 2}); // the verticals, now last in the group
    const std::string before = SavedBytes();
    Begin();
    Run({Click(90, 50)});
    ExpectSegments(HorizontalPieces(), {{{20, 50}, {60, 50}}, {{120, 50}, {180, 50}}});
    int32_t members = 0;
    for (int32_t i = 0; i < Root().Count(); ++i)
        members += (Root().At(i)->GetStatus() & (kStatusGroupHead | kStatusGroupMember)) != 0;
    EXPECT_EQ(members, 2);
    EXPECT_EQ(Root().Count(), 4);
    ExpectUndoRedo(before);
}

TEST_F(SectionEraseTest, TypedPointChoosesTheSection)
{
    CrossedLine();
    Begin();
    // The cursor rests left of both crossings; the point typed lies right
    // of them.
    Run({Move(40, 50), Typed(150, 50)});
    ExpectSegments(HorizontalPieces(), {{{20, 50}, {120, 50}}});
}

TEST_F(SectionEraseTest, StraightSplineCrossedOnceKeepsTheOtherSide)
{
    auto spline = std::make_unique<CKRVNurbs>();
    spline->fitPoints = {{20, 50}, {120, 50}};
    spline->fitCount = 2;
    Add(std::move(spline));
    AddLine({60, 20}, {60, 80});
    Begin();
    Run({Click(90, 50)});
    ASSERT_EQ(Root().Count(), 2);
    const CKRsVt* left = nullptr;
    for (int32_t i = 0; i < Root().Count(); ++i)
        if (Root().At(i)->GetType() != kTypeLine ||
            static_cast<const CKRVLine*>(Root().At(i))->start.x != 60)
            left = Root().At(i);
    ASSERT_NE(left, nullptr);
    const std::optional<EndPoints> ends = left->GetEndPoints();
    ASSERT_TRUE(ends.has_value());
    const double lo = std::min(ends->start.x, ends->end.x),
                 hi = std::max(ends->start.x, ends->end.x);
    EXPECT_NEAR(lo, 20, 1e-6);
    EXPECT_NEAR(hi, 60, 1e-6);
    EXPECT_NEAR(ends->start.y, 50, 1e-6);
    EXPECT_NEAR(ends->end.y, 50, 1e-6);
}

} // namespace
