// The layered bench as the operation tests drive it, set up in one place:
// the operation manager with a folder's makers, snapping off so that the
// clicks land where they are given, the document in vector mode; and what
// the tests of every folder ask of it: a command started, the band the
// operation draws, entities made by hand, the saved file's bytes and the
// undo step a commit leaves.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); points on whole or half millimetres map exactly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/op_factory.h"
#include "platform/recording_dc.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_band.h"
#include "tests/support/scratch_folder.h"

// Public, so that a test's tables of cases may build scenes through it.
class OperationScene : public ::testing::Test {
protected:
    explicit OperationScene(std::span<const FactoryRow> makers)
        : scene(std::make_unique<VCKOperate>())
    {
        Options().PointMode.on = 0; // the clicks as they come
        Bench().Manager().UseFactoryTable(makers);
        Doc().vectorMode = 1;
    }

public:
    CFsDoc& Doc() { return scene.Doc(); }
    CKRsVtGrp& Root() { return scene.Root(); }
    CKUndoMgr& Undo() { return Doc().UndoManager(); }
    OperationBench& Bench() { return *scene.bench; }
    void Run(std::vector<BenchRow> rows) { Bench().Run(rows); }
    void RightClick() { Run(RightButton()); }

    // The command made by the manager's factory; the operation it installed.
    template <class Op>
    Op& Start(uint32_t command)
    {
        EXPECT_EQ(Bench().Manager().CreateOperation(command, 0), 1);
        auto* op = dynamic_cast<Op*>(Bench().Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }

    // What the operation's band draws into a fresh context.
    std::vector<DcRecord> Band(VCKOperate& op, int32_t technology = Technology::RasterDisplay)
    {
        return BandOf(Bench(), op, technology);
    }

    // Entities made by hand, appended; their root-group index.
    int32_t AddLine(tagDVT2D a, tagDVT2D b)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        return scene.Add(std::move(line));
    }
    int32_t AddCircle(tagDVT2D c, double r)
    {
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = c;
        circle->radius = r;
        return scene.Add(std::move(circle));
    }
    // Direction 1 runs from start to end through increasing angle, which
    // turns clockwise on the y-down sheet; 0 from end to start.
    int32_t AddArc(tagDVT2D c, double r, tagDVT2D start, tagDVT2D end, int32_t direction)
    {
        auto arc = std::make_unique<CKRVArc>();
        arc->centre = c;
        arc->radius = r;
        arc->start = start;
        arc->end = end;
        arc->direction = direction;
        return scene.Add(std::move(arc));
    }
    int32_t AddGuide(tagDVT2D a, tagDVT2D b, int32_t layer)
    {
        auto guide = std::make_unique<CKRVCline>();
        guide->first = a;
        guide->second = b;
        guide->layer = layer;
        return scene.Add(std::move(guide));
    }

    // For the tests that compare saved files across undo: the drawing in
    // the current file version, so that its drawing order goes to the
    // file, and every layer with an id of its own, by which undo finds an
    // entity's layer where the layer holds no image.
    void StampVersionAndLayerIds()
    {
        Root().header.version = stamp::kCurrent;
        for (int32_t i = 1; i < Doc().layerCount; ++i)
            Doc().Layer(i).guid.bytes[0] = static_cast<uint8_t>(i);
    }

    // Everything out: the selection, the entities, their draw order and
    // the undo records.
    void ClearDrawing()
    {
        (void)Doc().ClearSelection(0);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
    }

    // The entity at a root-group index as the kind expected; a blank one
    // (and a failure) when it is another kind.
    template <class E>
    const E& EntityAt(int32_t i)
    {
        const auto* e = dynamic_cast<const E*>(Root().At(i));
        EXPECT_NE(e, nullptr);
        static const E none;
        return e ? *e : none;
    }

    // The document as its file holds it.
    std::string SavedBytes()
    {
        const auto file = scratch / "state.rvk";
        EXPECT_EQ(Doc().WriteDocumentFile(file), 1);
        return fileBytes(file);
    }
    // The same with nothing selected: the selection comes back afterwards,
    // as a running operation keeps it.
    std::string SavedBytesUnselected()
    {
        std::vector<int32_t> selected;
        for (int32_t i = 0; i < Root().Count(); ++i)
            if (Root().At(i)->IsSelected()) {
                selected.push_back(i);
                Root().At(i)->AndStatus(~kStatusSelected);
            }
        Doc().selection.Empty();
        const std::string bytes = SavedBytes();
        for (int32_t i : selected)
            Root().At(i)->OrStatus(kStatusSelected);
        Root().CollectSelection(Doc().selection);
        return bytes;
    }

    // The last change is one undo step of `type`: undo takes it away,
    // leaving `countBefore` entities, and redo brings back a drawing
    // identical in its file bytes.
    void ExpectOneUndoStep(int32_t type, int32_t countBefore)
    {
        ASSERT_NE(Undo().Current(), nullptr);
        EXPECT_EQ(Undo().Current()->GetType(), type);
        const std::string after = SavedBytes();
        const int32_t count = Root().Count();
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_EQ(Root().Count(), countBefore);
        ASSERT_NE(Undo().Redo(), 0);
        EXPECT_EQ(Root().Count(), count);
        EXPECT_EQ(SavedBytes(), after);
    }
    // The same where the operation keeps a selection: `before` is the
    // drawing as SavedBytesUnselected gave it before the change, which one
    // undo gives back and one redo takes away again.
    void ExpectOneUndoStep(int32_t type, const std::string& before)
    {
        ASSERT_NE(Undo().Current(), nullptr);
        EXPECT_EQ(Undo().Current()->GetType(), type);
        const std::string after = SavedBytesUnselected();
        EXPECT_FALSE(after == before) << "the operation changed nothing";
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_TRUE(SavedBytesUnselected() == before) << "saved after undo";
        ASSERT_NE(Undo().Redo(), 0);
        EXPECT_TRUE(SavedBytesUnselected() == after) << "saved after redo";
    }

    ScratchFolder scratch;
    LayeredBench scene;
};
