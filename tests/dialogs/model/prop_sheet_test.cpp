// The object panel's pages through the scripted host, over a site whose
// display is worked out by hand: half scale (a displayed unit is 2 mm) and
// y up from a page 100 mm high. What each kind shows, what OK writes, what
// it refuses, and that OK without a change opens no undo record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/prop_page_attr.h"
#include "dialogs/model/prop_page_oval.h"
#include "dialogs/model/prop_sheet.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/model/prop_sheet_bench.h"

namespace {

std::unique_ptr<CKRVLine> Line(tagDVT2D a, tagDVT2D b, int32_t lineType = 0, int32_t width = 0)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = a;
    line->end = b;
    line->lineType = lineType;
    line->widthClass = width;
    return line;
}

std::unique_ptr<CKRVCircle> Circle(tagDVT2D c, double r)
{
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = c;
    circle->radius = r;
    return circle;
}

std::unique_ptr<CKRVCline> Guide(tagDVT2D a, tagDVT2D b)
{
    auto guide = std::make_unique<CKRVCline>();
    guide->first = a;
    guide->second = b;
    return guide;
}

class PropSheetTest : public PropSheetBench {};

} // namespace

// The entity kinds decide the pages; the entity listed first decides the
// kind.
TEST_F(PropSheetTest, TheKindsOfTheSelectionChooseThePages)
{
    struct Case {
        const char* name;
        std::vector<int> kinds; // 1 line, 3 circle, 7 ellipse, 101 guide, 2 grouped arc, 5 text
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"line and circle", {1, 3}, {"attr"}},
        {"one line", {1}, {"line", "attr"}},
        {"two circles", {3, 3}, {"circ", "attr"}},
        {"circle first", {3, 1}, {"attr"}},
        {"an ellipse", {7}, {"oval", "attr"}},
        {"guides", {101, 101}, {"cline"}},
        {"a guide and a line", {101, 1}, {"attr"}},
        {"a grouped arc", {2}, {"attr"}},
        {"text", {5}, {"text", "attr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owned.clear();
        for (int kind : c.kinds) {
            switch (kind) {
            case 1: Add(Line({1, 1}, {2, 2})); break;
            case 3: Add(Circle({5, 5}, 1)); break;
            case 7: Add(std::make_unique<CKRVOval>()); break;
            case 101: Add(Guide({0, 5}, {200, 5})); break;
            case 2: Add(std::make_unique<CKRVArc>()).status |= kStatusGroupMember; break;
            case 5: Add(std::make_unique<CKRVText>()); break;
            }
        }
        auto sheet = Sheet();
        sheet->BuildPages();
        EXPECT_EQ(Prefixes(*sheet), c.pages);
    }
}

TEST_F(PropSheetTest, NoEntitiesShowNothing)
{
    CDlgPropMain sheet(site);
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_EQ(host.ShownCount(DialogKind::PropSheet), 0u);
}

// Points at half scale with y up from 100 mm, lengths halved, the
// ellipse's rotation negated into [0, 360), a guide's angle as seen.
TEST_F(PropSheetTest, EachKindShowsItsValuesInDisplayedUnits)
{
    struct Case {
        const char* name;
        std::unique_ptr<CKRsVt> entity;
        std::vector<std::pair<std::string, std::u16string>> shown;
    };
    auto oval = std::make_unique<CKRVOval>();
    oval->centre = {40, 30};
    oval->a = 10;
    oval->b = 4;
    oval->rot = 0.5236; // 30.0001 degrees
    std::vector<Case> cases;
    cases.push_back({"line",
                     Line({10, 20}, {30, 40.5}),
                     {{"line.startX", u"5"},
                      {"line.startY", u"40"},
                      {"line.endX", u"15"},
                      {"line.endY", u"29.75"}}});
    cases.push_back({"circle",
                     Circle({20, 30}, 8),
                     {{"circ.centreX", u"10"}, {"circ.centreY", u"35"}, {"circ.radius", u"4"}}});
    cases.push_back({"ellipse",
                     std::move(oval),
                     {{"oval.centreX", u"20"},
                      {"oval.centreY", u"35"},
                      {"oval.major", u"5"},
                      {"oval.minor", u"2"},
                      {"oval.rotation", u"330"}}});
    cases.push_back({"level guide", Guide({0, 50}, {200, 50}), {{"cline.angle", u"0"}}});
    cases.push_back({"upright guide", Guide({80, 0}, {80, 100}), {{"cline.angle", u"90"}}});
    // Down and right on the sheet is up and left as seen: 180 − 45.
    cases.push_back({"slanted guide", Guide({0, 0}, {100, 100}), {{"cline.angle", u"135"}}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        owned.clear();
        host.shown.clear();
        host = ScriptedDialogHost{};
        owned.push_back(std::move(c.entity));
        EXPECT_EQ(Run({{}, kIdCancel}), kIdCancel);
        for (const auto& [field, text] : c.shown)
            EXPECT_EQ(Shown(field), text) << field;
        if (c.shown.front().first == "cline.angle")
            EXPECT_EQ(ShownChoice("cline.mode"), 2.0); // "任意", whatever the direction
    }
}

// Only the field typed into is written; the other coordinates keep their
// stored values exactly, with no rounding through the display.
TEST_F(PropSheetTest, OnlyTheTypedCoordinateIsWritten)
{
    CKRVLine& line = Add(Line({10.123456789, 20.987654321}, {30.000001, 40.3333333333}));
    EXPECT_EQ(Run({{{"line.startX", 50.0}}}), kIdOk);
    EXPECT_EQ(line.start.x, 100.0);
    EXPECT_EQ(line.start.y, 20.987654321);
    EXPECT_EQ(line.end.x, 30.000001);
    EXPECT_EQ(line.end.y, 40.3333333333);
    EXPECT_EQ(site.begun, 1);
    EXPECT_EQ(site.ends, std::vector<bool>{true});
}

// One answer for several circles: each takes the radius, none moves.
TEST_F(PropSheetTest, ANewRadiusGoesToEveryCircle)
{
    CKRVCircle& a = Add(Circle({20, 30}, 8));
    CKRVCircle& b = Add(Circle({70, 60}, 3));
    EXPECT_EQ(Run({{{"circ.radius", u"10/4"}}}), kIdOk);
    EXPECT_EQ(a.radius, 5.0);
    EXPECT_EQ(b.radius, 5.0);
    EXPECT_EQ(a.centre, (tagDVT2D{20, 30}));
    EXPECT_EQ(b.centre, (tagDVT2D{70, 60}));
    EXPECT_EQ(site.recorded, (std::vector<uint32_t>{0, 1}));
}

// A radius outside 1e-6 … 1e15, or no number at all, is refused with the
// range message; the circle keeps its radius.
TEST_F(PropSheetTest, ARadiusOutOfRangeIsRefused)
{
    for (const char16_t* typed : {u"-5", u"0", u"abc", u"2e15"}) {
        SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
        owned.clear();
        host = ScriptedDialogHost{};
        const size_t said = messages.messages().size();
        CKRVCircle& circle = Add(Circle({20, 30}, 8));
        (void)Run({{{"circ.radius", typed}}});
        EXPECT_EQ(circle.radius, 8.0);
        ASSERT_GT(messages.messages().size(), said);
        EXPECT_NE(messages.messages().back().text.find(u"数値の入力範囲は"), std::u16string::npos);
    }
}

// The rotation shown as 330 and applied unchanged points the same way:
// −330 degrees in radians.
TEST_F(PropSheetTest, AnEllipseRotationWrittenBackKeepsItsDirection)
{
    auto made = std::make_unique<CKRVOval>();
    made->rot = 0.5236;
    CKRVOval& oval = Add(std::move(made));
    EXPECT_EQ(Run({{{"oval.rotation.apply", 1.0}}}), kIdOk);
    EXPECT_DOUBLE_EQ(oval.rot, -330 * std::numbers::pi / 180);
    EXPECT_NEAR(std::cos(oval.rot), std::cos(0.5236), 1e-5);
    EXPECT_NEAR(std::sin(oval.rot), std::sin(0.5236), 1e-5);
}

// Choosing "垂直" turns a level guide upright through its midpoint, from
// the page's top to its bottom; a guide off the page keeps its points.
TEST_F(PropSheetTest, AGuideTurnsAboutItsMidpointAndSpansThePage)
{
    CKRVCline& onPage = Add(Guide({0, 50}, {200, 50}));
    CKRVCline& offPage = Add(Guide({250, 120}, {350, 220}));
    EXPECT_EQ(Run({{{"cline.mode", 1.0}}}), kIdOk);
    EXPECT_NEAR(onPage.first.x, 100, 1e-9);
    EXPECT_NEAR(onPage.second.x, 100, 1e-9);
    EXPECT_NEAR(std::fabs(onPage.second.y - onPage.first.y), 100, 1e-9);
    EXPECT_EQ(offPage.first, (tagDVT2D{250, 120}));
    EXPECT_EQ(offPage.second, (tagDVT2D{350, 220}));
}

// A typed angle of 45 as seen: up and right on the screen, so down the
// sheet's y as x grows less.
TEST_F(PropSheetTest, ATypedGuideAngleIsTheDirectionAsSeen)
{
    CKRVCline& guide = Add(Guide({0, 50}, {200, 50}));
    EXPECT_EQ(Run({{{"cline.angle", 45.0}}}), kIdOk);
    const double dx = guide.second.x - guide.first.x, dy = guide.second.y - guide.first.y;
    EXPECT_NEAR(dx, -dy, 1e-9); // slope −1 on the y-down sheet
    EXPECT_NEAR((guide.first.x + guide.second.x) / 2, 100, 1e-9);
    EXPECT_NEAR((guide.first.y + guide.second.y) / 2, 50, 1e-9);
}

// OK with nothing changed writes nothing and opens no record.
TEST_F(PropSheetTest, OkWithoutAChangeOpensNoRecord)
{
    CKRVLine& line = Add(Line({10, 20}, {30, 40}));
    Add(Line({15, 25}, {35, 45}));
    EXPECT_EQ(Run({{}}), kIdOk);
    EXPECT_EQ(site.begun, 0);
    EXPECT_TRUE(site.ends.empty());
    EXPECT_EQ(line.start, (tagDVT2D{10, 20}));
}

// The attributes page over mixed selections: which fields take input, what
// they show (-1: no item), and what OK writes.
TEST_F(PropSheetTest, AttributesFollowTheKindsSelected)
{
    struct Case {
        const char* name;
        int first, second; // 1 line (type 1, W03), 5 text, 9 fill (W06), 11 line (type 2, W05)
        bool typeEnabled, widthEnabled;
        double typeShown, widthShown;
    };
    const Case cases[] = {
        {"line and text", 1, 5, false, false, -1, -1},
        {"fill and line", 9, 1, false, true, -1, -1},
        {"two lines differing in width", 1, 11, true, true, -1, -1},
        {"a text alone", 5, 0, false, false, -1, -1},
        {"one line", 1, 0, true, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owned.clear();
        host = ScriptedDialogHost{};
        for (int kind : {c.first, c.second}) {
            if (kind == 1)
                Add(Line({1, 1}, {2, 2}, 1, 2));
            else if (kind == 11)
                Add(Line({1, 1}, {2, 2}, 2, 4));
            else if (kind == 5)
                Add(std::make_unique<CKRVText>());
            else if (kind == 9)
                Add(std::make_unique<CKRVFill>()).widthClass = 5;
        }
        auto sheet = Sheet();
        sheet->BuildPages();
        EXPECT_EQ(sheet->FieldEnabled("attr.lineType"), c.typeEnabled);
        EXPECT_EQ(sheet->FieldEnabled("attr.width"), c.widthEnabled);
        EXPECT_TRUE(sheet->FieldEnabled("attr.layer"));
        (void)Run({{}, kIdCancel});
        EXPECT_EQ(ShownChoice("attr.lineType"), c.typeShown);
        if (c.name != std::string("two lines differing in width"))
            EXPECT_EQ(ShownChoice("attr.width"), c.widthShown);
    }
}

// Two lines of one type and different widths: the width shows no item, and
// choosing a line type writes the type only; each keeps its width.
TEST_F(PropSheetTest, SeveralValuesShowNoItemAndOnlyTheChosenFieldIsWritten)
{
    CKRVLine& a = Add(Line({1, 1}, {2, 2}, 1, 2));
    CKRVLine& b = Add(Line({3, 3}, {4, 4}, 1, 5));
    a.layer = 1;
    b.layer = 1;
    a.pen = b.pen = 99;
    EXPECT_EQ(Run({{{"attr.lineType", 3.0}}}), kIdOk);
    EXPECT_EQ(ShownChoice("attr.lineType"), 1.0);
    EXPECT_EQ(ShownChoice("attr.width"), -1.0);
    EXPECT_EQ(ShownChoice("attr.layer"), 1.0);
    EXPECT_EQ(a.lineType, 3);
    EXPECT_EQ(b.lineType, 3);
    EXPECT_EQ(a.widthClass, 2);
    EXPECT_EQ(b.widthClass, 5);
    EXPECT_EQ(a.layer, 1);
    EXPECT_EQ(a.pen, 99);
    EXPECT_EQ(site.begun, 1);
}

// A layer chosen gives every entity the layer and its colour, texts too;
// the same layer again with its box on still rewrites the colour.
TEST_F(PropSheetTest, ALayerBringsItsColour)
{
    auto& text = Add(std::make_unique<CKRVText>());
    auto& line = Add(Line({1, 1}, {2, 2}));
    line.layer = 2;
    line.pen = 7;
    EXPECT_EQ(Run({{{"attr.layer", 2.0}}}), kIdOk);
    EXPECT_EQ(text.layer, 2);
    EXPECT_EQ(text.pen, 12);
    EXPECT_EQ(line.pen, 12);

    owned.clear();
    host = ScriptedDialogHost{};
    auto& again = Add(Line({1, 1}, {2, 2}));
    again.layer = 1;
    again.pen = 3;
    EXPECT_EQ(Run({{{"attr.layer.apply", 1.0}}}), kIdOk);
    EXPECT_EQ(again.layer, 1);
    EXPECT_EQ(again.pen, 11);
}

// A fill listed first takes the line type away; a width goes to the fill
// and the line alike.
TEST_F(PropSheetTest, AWidthGoesToAFillAndALine)
{
    auto& fill = Add(std::make_unique<CKRVFill>());
    auto& line = Add(Line({1, 1}, {2, 2}, 1, 2));
    EXPECT_THROW((void)Run({{{"attr.lineType", 2.0}}}), std::logic_error);
    host = ScriptedDialogHost{};
    EXPECT_EQ(Run({{{"attr.width", 7.0}}}), kIdOk);
    EXPECT_EQ(fill.widthClass, 7);
    EXPECT_EQ(line.widthClass, 7);
    EXPECT_EQ(line.lineType, 1);
}
