// The layered bench with the end-point makers,
// snapping off, and helpers: entities made by hand, the selection, entity
// groups, the commands started through the operation manager's own
// handlers, and the saved document's bytes.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); points on whole or half millimetres map exactly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/endpoint/endpoint_makers.h"
#include "platform/recording_dc.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/scratch_folder.h"

struct Ends {
    tagDVT2D start, end;
};

class EndpointTest : public ::testing::Test {
protected:
    EndpointTest() : scene(std::make_unique<VCKOperate>())
    {
        Options().PointMode.on = 0;
        static const std::vector<FactoryRow> table = FactoryTableWith({EndpointOperationMakers()});
        Bench().Manager().UseFactoryTable(table);
        Doc().vectorMode = 1;
    }

    CFsDoc& Doc() { return scene.Doc(); }
    CKRsVtGrp& Root() { return scene.Root(); }
    CKUndoMgr& Undo() { return Doc().UndoManager(); }
    OperationBench& Bench() { return *scene.bench; }
    void Run(std::vector<BenchRow> rows) { Bench().Run(rows); }

    // The command through the manager's handler, as the menu sends it; the
    // operation it installed.
    template <class Op>
    Op& Start(uint32_t command)
    {
        EXPECT_TRUE(Bench().Manager().OnManagerCommand(command));
        auto* op = dynamic_cast<Op*>(Bench().Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }

    int32_t AddLine(tagDVT2D a, tagDVT2D b)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        line->layer = 1;
        line->pen = Doc().Layer(1).colorIndex; // an entity takes its layer's colour
        return scene.Add(std::move(line));
    }
    // Direction 1 runs from start to end through increasing angle, which
    // turns clockwise on the y-down sheet; 0 from end to start.
    int32_t AddArc(tagDVT2D centre, double radius, tagDVT2D start, tagDVT2D end, int32_t direction)
    {
        auto arc = std::make_unique<CKRVArc>();
        arc->centre = centre;
        arc->radius = radius;
        arc->start = start;
        arc->end = end;
        arc->direction = direction;
        return scene.Add(std::move(arc));
    }
    int32_t AddCircle(tagDVT2D centre, double radius)
    {
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = centre;
        circle->radius = radius;
        return scene.Add(std::move(circle));
    }
    int32_t AddPolyline(std::vector<tagDVT2D> vertices, bool open = true)
    {
        auto poly = std::make_unique<CKRVPolyLine>();
        poly->vertices = std::move(vertices);
        poly->open = open ? 1 : 0;
        return scene.Add(std::move(poly));
    }
    // The cubic curve through the points.
    int32_t AddCurve(std::vector<tagDVT2D> points)
    {
        CKRVPolyLine poly;
        poly.vertices = std::move(points);
        std::unique_ptr<CKRVNurbs> curve = CreateNurbsFromCurve(poly);
        EXPECT_NE(curve, nullptr);
        return scene.Add(std::move(curve));
    }
    void Select(std::vector<int32_t> indices)
    {
        (void)Doc().ClearSelection(0);
        for (int32_t i : indices)
            EXPECT_EQ(Doc().SelectEntity(i), 1);
    }
    // The entities become one entity group, nothing selected afterwards.
    void Group(std::vector<int32_t> indices)
    {
        Select(indices);
        ASSERT_EQ(Root().GroupSelected(Doc().selection), 1);
        (void)Doc().ClearSelection(0);
    }
    template <class E>
    E& At(int32_t i)
    {
        auto* e = dynamic_cast<E*>(Root().At(i));
        EXPECT_NE(e, nullptr);
        return *e;
    }
    int32_t SelectedCount() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < scene.bench->Document().RootGroup()->Count(); ++i)
            n += scene.bench->Document().RootGroup()->At(i)->IsSelected();
        return n;
    }
    // The document as its file holds it, nothing selected; the selection
    // is left as it was.
    std::vector<uint8_t> SavedBytes()
    {
        std::vector<uint32_t> selected;
        for (int32_t i = 0; i < Root().Count(); ++i) {
            selected.push_back(Root().At(i)->GetStatus() & kStatusSelected);
            Root().At(i)->AndStatus(~kStatusSelected);
        }
        const auto file = scratch / "state.rvk";
        EXPECT_EQ(Doc().WriteDocumentFile(file), 1);
        // Saving empties the selection record; the operation's selection
        // comes back.
        for (int32_t i = 0; i < Root().Count(); ++i)
            Root().At(i)->OrStatus(selected[static_cast<size_t>(i)]);
        Root().CollectSelection(Doc().selection);
        const std::string bytes = fileBytes(file);
        return {bytes.begin(), bytes.end()};
    }
    // The record just made is of `type`; one undo gives `before` back and
    // one redo the state after, both as saved files.
    void ExpectOneUndoStep(int32_t type, const std::vector<uint8_t>& before)
    {
        ASSERT_NE(Undo().Current(), nullptr);
        EXPECT_EQ(Undo().Current()->GetType(), type);
        const std::vector<uint8_t> after = SavedBytes();
        EXPECT_FALSE(after == before) << "the operation changed nothing";
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_TRUE(SavedBytes() == before) << "saved after undo";
        ASSERT_NE(Undo().Redo(), 0);
        EXPECT_TRUE(SavedBytes() == after) << "saved after redo";
    }

    // What the operation's band draws into a fresh context.
    std::vector<DcRecord> Band(VCKOperate& op, int32_t technology = Technology::RasterDisplay)
    {
        DeviceCaps caps;
        caps.technology = technology;
        RecordingDC dc(caps);
        CKDrawContext ctx;
        (void)Bench().View().BuildDrawContext(dc, ctx);
        ctx.dc = &dc;
        (void)op.DrawFeedback(ctx);
        return dc.records();
    }

    static BenchRow Click(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y), .keys = keys};
    }
    static BenchRow MoveTo(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::Move, .at = Mm(x, y), .keys = keys};
    }
    static std::vector<BenchRow> RightClick(double x, double y)
    {
        return {{.input = BenchInput::RightDown, .at = Mm(x, y)},
                {.input = BenchInput::RightUp, .at = Mm(x, y)}};
    }
    static BenchRow Typed(std::u16string text)
    {
        return {.input = BenchInput::Typed, .text = std::move(text)};
    }

    ScratchFolder scratch;
    LayeredBench scene;
};

// Points equal to a micrometre.
#define EXPECT_NEAR_POINT(p, x_, y_)                                                               \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), 1e-6);                                                            \
        EXPECT_NEAR((p).y, (y_), 1e-6);                                                            \
    } while (0)
