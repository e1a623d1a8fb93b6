// Influence points: what a window adds and releases for each kind of
// entity, the element pick, the marks drawn on them, and how the recorded
// points move.
#include <cmath>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/fill.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "platform/recording_dc.h"
#include "tests/operations/param/param_fixture.h"

namespace {

struct Key {
    int32_t key;
    double x, y;
    bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Key& k)
{
    return out << "{" << k.key << ": " << k.x << ", " << k.y << "}";
}

class MParamPoints : public ParamTest {
protected:
    // Each makes the entity and returns its root-group index.
    int32_t AddArc(tagDVT2D c, double r, tagDVT2D start, tagDVT2D end)
    {
        auto arc = std::make_unique<CKRVArc>();
        arc->centre = c;
        arc->radius = r;
        arc->start = start;
        arc->end = end;
        arc->GetExtent(nullptr, nullptr);
        return scene.Add(std::move(arc));
    }
    int32_t AddCircle(tagDVT2D c, double r)
    {
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = c;
        circle->radius = r;
        circle->GetExtent(nullptr, nullptr);
        return scene.Add(std::move(circle));
    }
    int32_t AddPolyline(std::vector<tagDVT2D> points)
    {
        auto poly = std::make_unique<CKRVPolyLine>();
        poly->vertices = std::move(points);
        poly->open = 1;
        poly->GetExtent(nullptr, nullptr);
        return scene.Add(std::move(poly));
    }

    // The records as (key, x, y) lists, one per record in record order.
    static std::vector<std::vector<Key>> Keys(const VCKOpMParam& op)
    {
        std::vector<std::vector<Key>> out;
        for (const InfluenceRecord& r : op.Records()) {
            out.emplace_back();
            for (const InfluencePoint& p : r.points)
                out.back().push_back({p.key, p.x, p.y});
        }
        return out;
    }
    static void Add(VCKOpMParam& op, tagDVT2D a, tagDVT2D b)
    {
        op.SetWindow(a, b);
        op.AddPointsInWindow();
    }
    static void Release(VCKOpMParam& op, tagDVT2D a, tagDVT2D b)
    {
        op.SetWindow(a, b);
        op.RemovePointsInWindow();
    }
};

using Records = std::vector<std::vector<Key>>;

// An arc comes in whole only when its centre and both ends lie in the
// window; a line point by point; a second window adds nothing twice.
TEST_F(MParamPoints, WindowAddsByKind)
{
    (void)AddArc({50, 50}, 10, {60, 50}, {50, 40});
    (void)AddLine({10, 10}, {30, 10});
    VCKOpMParam& op = Start();

    Add(op, {45, 35}, {65, 49}); // both ends, not the centre
    EXPECT_EQ(Keys(op), Records{});
    Add(op, {5, 5}, {15, 15}); // the line's start
    EXPECT_EQ(Keys(op), (Records{{{0, 10, 10}}}));
    Add(op, {45, 35}, {65, 50}); // edges count
    Add(op, {5, 5}, {35, 15});
    Add(op, {5, 5}, {35, 15});
    EXPECT_EQ(Keys(op), (Records{{{0, 10, 10}, {1, 30, 10}}, {{0, 60, 50}, {1, 50, 40}}}));
    EXPECT_EQ(op.Records()[0].index, 1);
    EXPECT_EQ(op.Records()[1].index, 0);
}

// Circles come in with their four extreme points, all key 0; ellipses by
// their axes; polylines and fills by vertex number, fills counted through
// their loops; texts by their base point.
TEST_F(MParamPoints, WindowKeysOfShapes)
{
    (void)AddCircle({100, 50}, 5);
    auto oval = std::make_unique<CKRVOval>();
    oval->centre = {140, 50};
    oval->a = 6;
    oval->b = 3;
    oval->rot = std::acos(-1.0) / 2; // first axis along +y of the sheet
    oval->GetExtent(nullptr, nullptr);
    (void)scene.Add(std::move(oval));
    (void)AddPolyline({{10, 80}, {20, 80}, {30, 85}});
    auto fill = std::make_unique<CKRVFill>();
    for (const std::vector<tagDVT2D>& loop :
         {std::vector<tagDVT2D>{{60, 80}, {70, 80}, {70, 90}},
          std::vector<tagDVT2D>{{80, 80}, {90, 80}, {90, 90}, {80, 90}}}) {
        auto sub = std::make_unique<CKRVFillSub>();
        sub->vertices = loop;
        fill->boundaries.push_back(std::move(sub));
    }
    fill->GetExtent(nullptr, nullptr);
    (void)scene.Add(std::move(fill));
    auto text = std::make_unique<CKRVText>();
    text->insert = {170, 20};
    text->text = u"A";
    text->textWidth = 2;
    text->height = 2;
    (void)scene.Add(std::move(text));
    VCKOpMParam& op = Start();

    Add(op, {96, 46}, {104, 54}); // inside the circle only
    Add(op, {95, 45}, {105, 55});
    Add(op, {130, 40}, {150, 60});
    Add(op, {15, 75}, {35, 90});   // polyline vertices 1 and 2
    Add(op, {75, 75}, {85, 85});   // the second loop's first vertex
    Add(op, {165, 15}, {175, 25}); // the text
    EXPECT_EQ(Keys(op), (Records{
                            {{0, 105, 50}, {0, 100, 55}, {0, 95, 50}, {0, 100, 45}},
                            {{0, 140, 56}, {0, 137, 50}, {0, 140, 44}, {0, 143, 50}},
                            {{1, 20, 80}, {2, 30, 85}},
                            {{3, 80, 80}},
                            {{0, 170, 20}},
                        }))
        << "the ellipse's points, rounded: " << Keys(op)[1][0].x << "," << Keys(op)[1][0].y;
}

// Releasing: a line loses the points in the window and goes when none is
// left; a circle's record goes only when all four points are in it.
TEST_F(MParamPoints, ReleaseByWindow)
{
    (void)AddCircle({100, 50}, 5);
    (void)AddLine({10, 10}, {30, 10});
    VCKOpMParam& op = Start();
    Add(op, {0, 0}, {199, 99});
    ASSERT_EQ(op.Records().size(), 2u);

    Release(op, {99, 45}, {106, 56}); // +x and +y points only
    ASSERT_EQ(op.Records().size(), 2u);
    EXPECT_EQ(op.Records()[0].points.size(), 4u);
    Release(op, {5, 5}, {15, 15});
    EXPECT_EQ(Keys(op)[1], (std::vector<Key>{{1, 30, 10}}));
    Release(op, {94, 44}, {106, 56});
    EXPECT_EQ(Keys(op), (Records{{{1, 30, 10}}}));
    Release(op, {25, 5}, {35, 15});
    EXPECT_TRUE(op.Records().empty());
}

// Entities after the mark and on hidden layers are not taken by a window.
TEST_F(MParamPoints, WindowSkipsHiddenLayersAndWhatFollowsTheMark)
{
    (void)AddLine({10, 10}, {30, 10});
    const int32_t hidden = AddLine({10, 20}, {30, 20});
    Root().At(hidden)->layer = 2;
    Doc().Layer(2).visible = 0;
    VCKOpMParam& op = Start();
    Press("influencePoints");
    Press("influencePoints"); // the records stay for the look below
    Mark({100, 50}, {110, 50}, {105, 60});
    (void)AddLine({10, 30}, {30, 30}); // after the mark
    Window({5, 5}, {35, 35});
    EXPECT_EQ(Keys(op), (Records{{{0, 10, 10}, {1, 30, 10}}}));
}

// Element mode: each click adds the whole entity under it and stays at
// step 3; a click on nothing adds nothing; a right click shows the dialog
// again, whose "実行" is now enabled.
TEST_F(MParamPoints, ElementPickAddsWholeEntities)
{
    (void)AddLine({10, 10}, {30, 10});
    (void)AddPolyline({{10, 40}, {20, 40}, {20, 60}});
    VCKOpMParam& op = Start();
    Press("selectElements");
    Finish();
    Mark({100, 50}, {110, 50}, {105, 60});
    EXPECT_EQ(op.Mode(), VCKOpMParam::kAddElement);
    Run({Click(20, 10)});
    EXPECT_EQ(op.GetStep(), 3);
    Run({Click(150, 90)});
    Run({Click(20, 50)});
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(Keys(op),
              (Records{{{0, 10, 10}, {1, 30, 10}}, {{0, 10, 40}, {1, 20, 40}, {2, 20, 60}}}));
    EXPECT_EQ(Doc().selection.total, 0);
    Run({RightClick(50, 50)});
    ASSERT_EQ(ShownCount(), 2u);
    EXPECT_EQ(Shown(0).executeEnabled, 0);
    EXPECT_EQ(Shown(1).executeEnabled, 1);
    EXPECT_EQ(op.GetStep(), 0); // "終了"
    EXPECT_TRUE(op.Records().empty());
}

// Each recorded point moves to where it was recorded plus the shift; an
// arc moves whole, a circle by its centre; a polyline only at its
// recorded vertices.
TEST_F(MParamPoints, ExecutionMovesRecordedPoints)
{
    const int32_t arc = AddArc({50, 50}, 10, {60, 50}, {50, 40});
    const int32_t circle = AddCircle({100, 50}, 5);
    const int32_t poly = AddPolyline({{10, 80}, {20, 80}, {30, 85}});
    const std::vector<uint8_t> before = SavedBytes();
    Start(ID_MODIFY_PARAMV);
    Press("influencePoints");
    Execute(12); // measured 8: the shift is (0, 4)
    Mark({150, 10}, {160, 18}, {170, 14});
    Window({0, 30}, {199, 82});
    const auto& a = static_cast<const CKRVArc&>(*Root().At(arc));
    EXPECT_DOUBLE_EQ(a.centre.y, 54);
    EXPECT_DOUBLE_EQ(a.start.y, 54);
    EXPECT_DOUBLE_EQ(a.end.y, 44);
    EXPECT_DOUBLE_EQ(a.start.x, 60);
    EXPECT_DOUBLE_EQ(static_cast<const CKRVCircle&>(*Root().At(circle)).centre.y, 54);
    const auto& v = static_cast<const CKRVPolyLine&>(*Root().At(poly)).vertices;
    EXPECT_DOUBLE_EQ(v[0].y, 84);
    EXPECT_DOUBLE_EQ(v[1].y, 84);
    EXPECT_DOUBLE_EQ(v[2].y, 85);
    ExpectUndoRedo(before);
}

// While the operation runs, the document drawing shows an X of 5 pixels
// each way on every influence point, on the screen only.
TEST_F(MParamPoints, DocumentDrawingShowsTheInfluencePoints)
{
    (void)AddLine({40, 40}, {60, 50});
    Start();
    Press("influencePoints");
    Press("influencePoints");
    Mark({100, 50}, {110, 50}, {105, 60});
    Window({35, 35}, {45, 45});
    auto crosses = [this](int32_t technology) {
        DeviceCaps caps;
        caps.technology = technology;
        RecordingDC dc(caps);
        CKDrawContext ctx;
        (void)Bench().View().BuildDrawContext(dc, ctx);
        ctx.dc = &dc;
        Doc().Draw(ctx);
        // The bench shows 2 pixels a millimetre: 5 pixels are 2.5 mm.
        const DcPoint a = ctx.ToDevice({42.5, 42.5}), b = ctx.ToDevice({37.5, 37.5});
        const DcPoint c = ctx.ToDevice({42.5, 37.5}), d = ctx.ToDevice({37.5, 42.5});
        auto near = [](DcPoint p, DcPoint q) {
            return std::abs(p.x - q.x) <= 1 && std::abs(p.y - q.y) <= 1;
        };
        int found = 0;
        for (const DcRecord& r : dc.records())
            if (r.points.size() == 2 && ((near(r.points[0], a) && near(r.points[1], b)) ||
                                         (near(r.points[0], c) && near(r.points[1], d))))
                ++found;
        return found;
    };
    EXPECT_EQ(crosses(Technology::RasterDisplay), 2);
    EXPECT_EQ(crosses(Technology::RasterPrinter), 0);
}

} // namespace
