// The layered bench with the hatch operation's makers, snapping off, and
// what the hatch tests share: entities by hand, clicks and typed lines
// through the view, the bar's option lists, the saved document's bytes and
// the shoelace area of a boundary.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/fill/fill_makers.h"
#include "operations/fill/op_in_fill.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"

// Half the cross product summed round the polygon: the enclosed area with
// a sign, whatever the last point repeats.
inline double ShoelaceArea(const std::vector<tagDVT2D>& v)
{
    double twice = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const tagDVT2D a = v[i], b = v[(i + 1) % v.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

class FillTest : public OperationScene {
public: // the tables of cases draw through it too
    FillTest() : OperationScene(FillFactoryTable()) {}

    // The operation with loop mode `mode` (combo 104: 0 closed loop, 1
    // free trace, 2 point list, 3 polyline and point list) and pattern
    // index `pattern` of combo 106.
    VCKOpInFill& StartFill(int32_t loopIndex = 0, int32_t pattern = 2)
    {
        Bench().Frame().optionLists.clear();
        Bench().Frame().optionLists[VCKOpSelLoop::kClosedLoopCombo] = loopIndex;
        Bench().Frame().optionLists[VCKOpInFill::kPatternCombo] = pattern;
        EXPECT_EQ(Bench().Manager().CreateOperation(ID_INPUT_FILL, 0), 1);
        auto* op = dynamic_cast<VCKOpInFill*>(Bench().Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Pattern(int32_t index) { Bench().Frame().optionLists[VCKOpInFill::kPatternCombo] = index; }
    void Option(int32_t control)
    {
        Bench().Frame().lastOption = control;
        EXPECT_TRUE(Doc().OnCmdMsg(CMD_COMMAND_BAR_OPTION));
    }
    void Place() { Option(VCKOpInFill::kPlaceButton); }

    // The sides of a polygon as lines.
    void AddPolygon(const std::vector<tagDVT2D>& corners)
    {
        for (size_t i = 0; i < corners.size(); ++i)
            (void)AddLine(corners[i], corners[(i + 1) % corners.size()]);
    }
    // The arc from start to end in direction 0.
    int32_t AddArc(tagDVT2D c, double r, tagDVT2D start, tagDVT2D end)
    {
        return OperationScene::AddArc(c, r, start, end, 0);
    }

    static BenchRow Click(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y), .keys = keys};
    }
    static BenchRow RightClick(double x, double y)
    {
        return {.input = BenchInput::RightDown, .at = Mm(x, y)};
    }

    // The fill at root index i; null for another kind.
    const CKRVFill* FillAt(int32_t i)
    {
        if (i < 0 || i >= Root().Count())
            return nullptr;
        return dynamic_cast<const CKRVFill*>(Root().At(i));
    }
};
