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
#include <span>
#include <vector>

#include "entities/group/group.h"
#include "entities/nurbs.h"
#include "operations/endpoint/endpoint_makers.h"
#include "tests/operations/operation_scene.h"

struct Ends {
    tagDVT2D start, end;
};

class EndpointTest : public OperationScene {
protected:
    EndpointTest() : OperationScene(EndpointMakers()) {}

    static std::span<const FactoryRow> EndpointMakers()
    {
        static const std::vector<FactoryRow> table = FactoryTableWith({EndpointOperationMakers()});
        return table;
    }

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

    // A line on layer 1 in that layer's colour, as an entity drawn there.
    int32_t AddLine(tagDVT2D a, tagDVT2D b)
    {
        const int32_t i = OperationScene::AddLine(a, b);
        At<CKRVLine>(i).layer = 1;
        At<CKRVLine>(i).pen = Doc().Layer(1).colorIndex;
        return i;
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

    // These operations act on the release: a click presses and releases
    // at one point.
    static BenchRow Click(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y), .keys = keys};
    }
    static std::vector<BenchRow> RightClick(double x, double y)
    {
        return {{.input = BenchInput::RightDown, .at = Mm(x, y)},
                {.input = BenchInput::RightUp, .at = Mm(x, y)}};
    }
};

// Points equal to a micrometre.
#define EXPECT_NEAR_POINT(p, x_, y_)                                                               \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), 1e-6);                                                            \
        EXPECT_NEAR((p).y, (y_), 1e-6);                                                            \
    } while (0)
