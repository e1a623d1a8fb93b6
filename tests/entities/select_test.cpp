// Selection by point, rectangle, segment and filter, each checked against
// a plain loop over the drawing that applies the rule to every entity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/pen_sketch.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "geometry/pick_tolerance.h"
#include "support/layered_document.h"
#include "tests/entities/entity_shapes.h"

namespace {

std::unique_ptr<CKRVText> Text(double x, double y)
{
    auto t = std::make_unique<CKRVText>();
    t->text = u"T";
    t->insert = {x, y};
    t->textWidth = 4;
    t->height = 2;
    return t;
}

// What the model knows of each entity: its kind, its geometry and its layer.
struct ModelEntity {
    bool circle;
    tagDVT2D a, b; // line ends, or circle centre and (radius, 0)
    int32_t layer;
};

double Cross(tagDVT2D o, tagDVT2D a, tagDVT2D b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double SegmentDistance(tagDVT2D p, tagDVT2D a, tagDVT2D b)
{
    const double lx = b.x - a.x, ly = b.y - a.y;
    double t = ((p.x - a.x) * lx + (p.y - a.y) * ly) / (lx * lx + ly * ly);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * lx - p.x, a.y + t * ly - p.y);
}

class Selecting : public ActiveLayeredDocument {
protected:
    // A 6 × 6 grid of short lines and circles of several sizes on layers
    // 0 … 3 (layer 2 is hidden).
    void BuildDrawing()
    {
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                const double x = 10 * i + 0.5, y = 10 * j + 0.5;
                const double len = 2 + ((i + j) % 4) * 2;
                const int32_t layer = (i * 5 + j) % 4;
                if ((i + 2 * j) % 3 == 0) {
                    model.push_back({true, {x + 2, y + 2}, {len / 2, 0}, layer});
                    Add(Circle(x + 2, y + 2, len / 2), layer);
                } else {
                    model.push_back({false, {x, y}, {x + len, y + len / 2}, layer});
                    Add(Line(x, y, x + len, y + len / 2), layer);
                }
            }
    }
    bool Shown(const ModelEntity& m) const { return m.layer != 2; }
    DBox ModelBox(const ModelEntity& m) const
    {
        if (m.circle)
            return {m.a.x - m.b.x, m.a.y - m.b.x, m.a.x + m.b.x, m.a.y + m.b.x};
        return {std::min(m.a.x, m.b.x), std::min(m.a.y, m.b.y), std::max(m.a.x, m.b.x),
                std::max(m.a.y, m.b.y)};
    }
    bool ModelCrosses(const ModelEntity& m, tagDVT2D p, tagDVT2D q) const
    {
        if (m.circle) {
            const double r = m.b.x;
            return SegmentDistance(m.a, p, q) <= r &&
                   r <= std::max(std::hypot(p.x - m.a.x, p.y - m.a.y),
                                 std::hypot(q.x - m.a.x, q.y - m.a.y));
        }
        return Cross(p, q, m.a) * Cross(p, q, m.b) < 0 &&
               Cross(m.a, m.b, p) * Cross(m.a, m.b, q) < 0;
    }
    std::set<uint32_t> Selected() const
    {
        std::set<uint32_t> s;
        for (int32_t i = 0; i < doc.root.Count(); ++i)
            if (doc.root.At(i)->IsSelected())
                s.insert(static_cast<uint32_t>(i));
        return s;
    }
    std::set<uint32_t> Recorded() const
    {
        return {doc.selection.indices.begin(), doc.selection.indices.end()};
    }
    // Marks entities [first, last] as one group.
    void Group(int32_t first, int32_t last)
    {
        doc.root.At(first)->OrStatus(kStatusGroupHead);
        for (int32_t i = first + 1; i <= last; ++i)
            doc.root.At(i)->OrStatus(kStatusGroupMember);
    }
    void TearDown() override
    {
        SelectionFilterSwitch = 0;
        ResetOptionValues();
        ActiveLayeredDocument::TearDown();
    }
    std::vector<ModelEntity> model;
};

} // namespace

TEST_F(Selecting, RectangleAgainstTheModel)
{
    BuildDrawing();
    const struct {
        tagDVT2D p1, p2;
    } rects[] = {
        {{33, 41}, {5, 5}}, {{0, 0}, {60, 60}}, {{10.5, 0}, {20.5, 60}}, {{-5, 25}, {70, 36}}};
    for (const auto& r : rects) {
        doc.root.SelectAll(1, &doc.selection);
        std::set<uint32_t> expected;
        const double x0 = std::min(r.p1.x, r.p2.x), x1 = std::max(r.p1.x, r.p2.x);
        const double y0 = std::min(r.p1.y, r.p2.y), y1 = std::max(r.p1.y, r.p2.y);
        for (size_t i = 0; i < model.size(); ++i) {
            const DBox b = ModelBox(model[i]);
            if (Shown(model[i]) && b.minX >= x0 && b.maxX <= x1 && b.minY >= y0 && b.maxY <= y1)
                expected.insert(static_cast<uint32_t>(i));
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(doc.root.SelectInRect(r.p1, r.p2, 0, &doc.selection), 1);
        EXPECT_EQ(Selected(), expected);
        EXPECT_EQ(Recorded(), expected);
        EXPECT_EQ(doc.selection.indices.size(), expected.size());
        // Adding again changes nothing; toggling clears them all.
        EXPECT_EQ(doc.root.SelectInRect(r.p1, r.p2, 0, &doc.selection), 0);
        EXPECT_EQ(doc.root.SelectInRect(r.p1, r.p2, 1, &doc.selection), 1);
        EXPECT_TRUE(Selected().empty());
        EXPECT_TRUE(doc.selection.indices.empty());
    }
}

TEST_F(Selecting, SegmentAgainstTheModel)
{
    BuildDrawing();
    const struct {
        tagDVT2D p, q;
    } segments[] = {{{-1, 1.2}, {61, 3.1}},
                    {{2.7, -1}, {3.9, 61}},
                    {{-1, 11.7}, {61, 13.2}},
                    {{-1, -1}, {61, 61.3}}};
    for (const auto& s : segments) {
        doc.root.SelectAll(1, &doc.selection);
        std::set<uint32_t> expected;
        for (size_t i = 0; i < model.size(); ++i)
            if (Shown(model[i]) && ModelCrosses(model[i], s.p, s.q))
                expected.insert(static_cast<uint32_t>(i));
        ASSERT_FALSE(expected.empty());
        doc.root.SelectCrossingSegment(s.p, s.q, 0, &doc.selection, 0);
        EXPECT_EQ(Selected(), expected);
        EXPECT_EQ(Recorded(), expected);
    }
}

TEST_F(Selecting, EdgesOfTheRectangleCount)
{
    Add(Line(0, 0, 10, 5));
    EXPECT_EQ(doc.root.SelectInRect({10, 5}, {0, 0}, 0, &doc.selection), 1);
    EXPECT_TRUE(doc.root.At(0)->IsSelected());
    doc.root.SelectAll(1, &doc.selection);
    EXPECT_EQ(doc.root.SelectInRect({10, 5}, {0.001, 0}, 0, &doc.selection), 0);
}

TEST_F(Selecting, AGroupIsTakenWholeOrNotAtAll)
{
    Add(Line(100, 100, 101, 101));
    Add(Line(0, 0, 2, 2)); // 1 … 3: one group reaching to x = 50
    Add(Line(3, 3, 4, 4));
    Add(Line(45, 5, 50, 6));
    Add(Line(5, 0, 6, 1));
    Group(1, 3);
    EXPECT_EQ(doc.root.SelectInRect({-1, -1}, {10, 10}, 0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{4}));
    EXPECT_EQ(doc.root.SelectInRect({-1, -1}, {60, 10}, 0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Recorded(), (std::set<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(doc.selection.groupHeads, 1);
    EXPECT_EQ(doc.selection.groupMembers, 2);

    // Toggling at a member clears the whole group and its record entries.
    EXPECT_EQ(doc.root.SelectAtPoint({3.5, 3.5}, kDefaultPickTolerance, 1, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{4}));
    EXPECT_EQ(Recorded(), (std::set<uint32_t>{4}));
    EXPECT_EQ(doc.selection.groupHeads, 0);
    EXPECT_EQ(doc.selection.groupMembers, 0);
}

TEST_F(Selecting, PointPicksTheNearestWithoutATolerance)
{
    Add(Circle(0, 0, 50));
    Add(Line(100, 0, 110, 0));
    Add(Line(20, 20, 21, 21), 2); // nearer, but hidden
    EXPECT_EQ(doc.root.SelectAtPoint({20.5, 20.5}, kDefaultPickTolerance, 0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{0}));
    EXPECT_EQ(doc.root.SelectAtPoint({20.5, 20.5}, kDefaultPickTolerance, 0, &doc.selection), 0);
    EXPECT_EQ(doc.root.SelectAtPoint({200, 200}, kDefaultPickTolerance, 0, &doc.selection), 0);
    ActiveLayered() = nullptr;
    EXPECT_EQ(doc.root.SelectAtPoint({105, 0}, kDefaultPickTolerance, 0, &doc.selection), 0);
}

TEST_F(Selecting, FilterSwitchAndTexts)
{
    Add(Line(0, 0, 2, 2));
    Add(Circle(5, 5, 1));
    Add(Cline(0, 8, 2, 8));
    Add(Text(0, 12));
    doc.root.filter.kinds = {kTypeArc, kTypeText}; // circles count as arcs
    doc.root.filter.kindEnabled = 1;
    SelectionFilterSwitch = 1;
    EXPECT_EQ(doc.root.SelectInRect({-1, -1}, {20, 20}, 0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{1, 3}));

    // A construction line outside a group never passes.
    doc.root.filter.kindEnabled = 0;
    EXPECT_EQ(doc.root.SelectInRect({-1, -1}, {20, 20}, 0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{0, 1, 3}));

    // Texts only, whatever the filter.
    doc.root.SelectAll(1, &doc.selection);
    doc.root.filter.kinds = {kTypeLine};
    doc.root.filter.kindEnabled = 1;
    EXPECT_EQ(doc.root.SelectTextInRect({-1, -1}, {20, 20}, 0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{3}));
    EXPECT_EQ(doc.root.SelectTextInRect({-1, -1}, {20, 20}, 0, &doc.selection), 0);
}

TEST_F(Selecting, SelectAllKeepsWhatTheFilterRejects)
{
    Add(Line(0, 0, 2, 2));
    Add(Circle(5, 5, 1));
    Add(Circle(9, 9, 1));
    Add(Line(0, 0, 3, 3), 2); // hidden: untouched
    doc.root.At(1)->OrStatus(kStatusSelected);
    doc.root.At(3)->OrStatus(kStatusSelected);
    doc.root.filter.kinds = {kTypeLine};
    doc.root.filter.kindEnabled = 1;
    SelectionFilterSwitch = 1;

    EXPECT_EQ(doc.root.SelectAll(1, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{1, 3}));
    EXPECT_EQ(Recorded(), (std::set<uint32_t>{1}));

    EXPECT_EQ(doc.root.SelectAll(0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{0, 1, 3}));
    EXPECT_EQ(Recorded(), (std::set<uint32_t>{0, 1}));

    CKRsVtGrp empty;
    EXPECT_EQ(empty.SelectAll(0, &doc.selection), 0);
}

TEST_F(Selecting, SpecklesUpToTheSpeckleSize)
{
    Add(Line(0, 0, 5.1, 0));
    Add(Line(0, 1, 5.0, 1));
    Add(Line(0, 2, 3, 5));
    Add(Text(0, 10));
    Add(Line(1, 3, 2, 3)); // 4, 5: a small group, never a speckle
    Add(Line(1, 4, 2, 4));
    Group(4, 5);
    EXPECT_EQ(doc.root.SelectSpecklesInRect({-1, -1}, {20, 20}, 0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{1, 2}));
    // Outside the rectangle it is not taken.
    doc.root.SelectAll(1, &doc.selection);
    EXPECT_EQ(doc.root.SelectSpecklesInRect({-1, -1}, {4, 6}, 0, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{2}));

    doc.root.SelectAll(1, &doc.selection);
    Options().SpeckleX = 5.2;
    EXPECT_EQ(doc.root.SelectAllSpeckles(&doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Recorded(), (std::set<uint32_t>{0, 1, 2}));
}

TEST_F(Selecting, ConstructionLinesAndPenSketches)
{
    Add(Cline(0, 0, 10, 0));
    Add(Line(0, 1, 10, 1));
    auto sketch = std::make_unique<CKRVPenSketch>();
    sketch->strokes = {{{5, -5}, {5, 5}}};
    Add(std::move(sketch));
    Add(Cline(0, 2, 10, 2), 2); // hidden layer: construction lines ignore it

    doc.root.filter.kinds = {kTypeLine};
    doc.root.filter.kindEnabled = 1;
    EXPECT_EQ(doc.root.SelectPenSketchCrossing({0, 0.5}, {10, 0.5}, &doc.selection), 1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{2}));
    EXPECT_EQ(doc.root.filter.kinds, (std::vector<int32_t>{kTypeLine}));

    doc.root.SelectAll(0, &doc.selection);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{0, 1, 2, 3}));
    doc.root.DeselectConstructionLines(&doc.selection);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{1, 2}));
    EXPECT_EQ(Recorded(), (std::set<uint32_t>{1, 2}));
}

TEST_F(Selecting, FilterCriteria)
{
    auto line = Line(0, 0, 1, 1);
    line->pen = 7;
    line->lineType = 2;
    line->widthClass = 3;
    line->layer = 0; // "Walls"
    auto circle = Circle(0, 0, 1);
    circle->layer = 1; // "doors"
    auto grouped = Line(0, 0, 1, 1);
    grouped->OrStatus(kStatusGroupMember);
    auto cline = Cline(0, 0, 1, 1);
    const CKRsVtGrp& root = doc.root;
    SelectionFilter& f = doc.root.filter;

    struct Case {
        const char* what;
        void (*set)(SelectionFilter&);
        int line, circle, grouped;
    } cases[] = {
        {"nothing enabled", [](SelectionFilter&) {}, 1, 1, 1},
        {"kinds: arcs take circles", [](SelectionFilter& s) { s.kinds = {2}, s.kindEnabled = 1; },
         0, 1, 0},
        {"kinds: any group", [](SelectionFilter& s) { s.kinds = {999}, s.kindEnabled = 1; }, 0, 0,
         1},
        {"pens", [](SelectionFilter& s) { s.pens = {7}, s.penEnabled = 1; }, 1, 0, 0},
        {"line types", [](SelectionFilter& s) { s.lineTypes = {2}, s.lineTypeEnabled = 1; }, 1, 0,
         0},
        {"widths", [](SelectionFilter& s) { s.widths = {0}, s.widthEnabled = 1; }, 0, 1, 1},
        {"layer names, any case",
         [](SelectionFilter& s) { s.layerNames = {u"oor"}, s.layerEnabled = 1; }, 0, 1, 0},
        {"layer names, upper",
         [](SelectionFilter& s) {
             s.layerNames = {u"xx", u"WALL"}, s.layerEnabled = 1;
         },
         1, 0, 1},
        {"layer indices",
         [](SelectionFilter& s) { s.layerIndices = {1}, s.layerByIndex = 1, s.layerEnabled = 1; },
         0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f = SelectionFilter{};
        c.set(f);
        EXPECT_EQ(root.PassesSelectionFilter(*line), c.line);
        EXPECT_EQ(root.PassesSelectionFilter(*circle), c.circle);
        EXPECT_EQ(root.PassesSelectionFilter(*grouped), c.grouped);
        EXPECT_EQ(root.PassesSelectionFilter(*cline), 0);
    }
    EXPECT_EQ(GetEntityStyleIndex(*line), 3);
    EXPECT_EQ(GetEntityStyleIndex(*Text(0, 0)), -1);
    EXPECT_EQ(GetEntityStyleIndex(*cline), -1);
}

TEST_F(Selecting, LineAttributesOfTheSelection)
{
    Add(Line(0, 0, 1, 1));
    Add(Text(0, 5));
    Add(Circle(0, 0, 1));
    Add(Line(0, 0, 2, 2));
    for (int32_t i : {0, 1, 2})
        doc.root.At(i)->OrStatus(kStatusSelected);
    doc.root.SetSelectedLineAttr(3, 4, 0);
    int32_t types[4] = {}, widths[4] = {};
    int32_t n = 4;
    doc.root.GetSelectedLineAttrs(n, types, widths);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(types[1], 3);
    EXPECT_EQ(widths[1], 4);
    n = 1;
    doc.root.GetSelectedLineAttrs(n, types, widths);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(static_cast<CKRVLine*>(doc.root.At(3))->lineType, 0);
}
