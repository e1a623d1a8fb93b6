// The layered bench with the pen-sketch maker, snapping off, a headless
// command bar and palette host of the test's own, and helpers: strokes
// pressed, moved and released in client pixels, entities made by hand and
// the saved document's bytes.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50): client (x, y) is the sheet point (x / 2, (y − 50) / 2).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/modeless_host.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "entities/pen_sketch.h"
#include "environment/option_values.h"
#include "operations/sketch/op_in_pen_sketch.h"
#include "operations/sketch/pen_sketch_bar.h"
#include "operations/sketch/sketch_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"
#include "tests/operations/saved_bytes.h"

class SketchTest : public OperationScene {
protected:
    SketchTest() : OperationScene(SketchFactoryTable())
    {
        previousBar = installPenSketchBar(&bar);
        previousHost = installModelessHost(&host);
        StampVersionAndLayerIds();
    }
    ~SketchTest() override
    {
        scene.bench.reset(); // the operation and its palette go first
        (void)installModelessHost(previousHost);
        (void)installPenSketchBar(previousBar);
    }

    VCKOpInPenSketch& Start()
    {
        return OperationScene::Start<VCKOpInPenSketch>(ID_INPUT_PENSKETCH);
    }

    static BenchRow Down(int32_t x, int32_t y)
    {
        return {.input = BenchInput::LeftDown, .at = Px(x, y)};
    }
    static BenchRow Held(int32_t x, int32_t y)
    {
        return {.input = BenchInput::Move, .at = Px(x, y), .keys = MK_LEFT};
    }
    static BenchRow Up(int32_t x, int32_t y)
    {
        return {.input = BenchInput::LeftUp, .at = Px(x, y)};
    }
    static tagDVT2D Sheet(int32_t x, int32_t y) { return {x / 2.0, (y - 50) / 2.0}; }

    // A stroke pressed at `from`, moved in 10-pixel steps to `to` and
    // released there.
    void Stroke(DcPoint from, DcPoint to)
    {
        std::vector<BenchRow> rows{Down(from.x, from.y)};
        const int steps = 4;
        for (int i = 1; i <= steps; ++i)
            rows.push_back(
                Held(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
        rows.push_back(Up(to.x, to.y));
        Run(rows);
    }

    int32_t AddSketch(std::vector<tagDVT2D> points)
    {
        auto sketch = std::make_unique<CKRVPenSketch>();
        sketch->strokes.push_back(std::move(points));
        return scene.Add(std::move(sketch));
    }
    std::vector<int32_t> Types()
    {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < Root().Count(); ++i)
            types.push_back(Root().At(i)->GetType());
        return types;
    }
    const CKRVPenSketch* SketchAt(int32_t i)
    {
        return dynamic_cast<const CKRVPenSketch*>(Root().At(i));
    }

    // The document as its file holds it, nothing selected.
    std::vector<uint8_t> SavedBytes() { return SavedDocumentBytes(Doc(), scratch / "state.rvk"); }
    // Undo, redo, undo and redo give the saved files before and after the
    // last step.
    void ExpectUndoRedo(const std::vector<uint8_t>& before)
    {
        ExpectUndoRedoBytes(Doc(), scratch / "state.rvk", before);
    }

    HeadlessPenSketchBar bar;
    HeadlessModelessHost host;
    PenSketchBar* previousBar = nullptr;
    ModelessHost* previousHost = nullptr;
};
