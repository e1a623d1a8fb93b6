// The raster layer move against a naive bit array: the selected window of
// the active layer goes to the other layer at the same place, in one undo
// record; a layer without an image takes nothing, rather than the engine's
// current layer taking the paste. Pictures are read back by libtiff.
#include <gtest/gtest.h>

#include "document/undo_mgr.h"
#include "operations/op_cmd_manager.h"
#include "platform/heap.h"
#include "tests/document/fs_doc_object_support.h"

class LayerMoveTest : public DocObjectTest {
protected:
    // Layer 0 holds two rectangles, the first of them selected; layer 1
    // a blank image of the same size, or none.
    struct Drawing {
        std::unique_ptr<CFsDoc> doc;
        COpCmdManager* manager = nullptr;
        BitModel picture{80, 120};
        BitModel window, rest; // the selected pixels and the others
    };
    void makeDrawing(Drawing& d, bool targetHasImage)
    {
        OperationFactory previous = installOperationFactory(MakeOperationManager);
        d.doc = std::make_unique<CFsDoc>();
        (void)installOperationFactory(std::move(previous));
        SetActiveDocument(d.doc.get());
        d.manager = &dynamic_cast<COpCmdManager&>(d.doc->Operations());
        fillRect(d.picture, 10, 10, 40, 30);
        fillRect(d.picture, 60, 40, 90, 60);
        d.window = windowOf(d.picture, 5, 5, 45, 35);
        d.rest = andNotModels(d.picture, d.window);
        CFsDoc& doc = *d.doc;
        ASSERT_TRUE(doc.AllocLayerTable());
        loadModel(doc.Layer(0), d.picture);
        doc.Layer(0).blank = 0;
        if (targetHasImage) {
            ASSERT_EQ(doc.Layer(1).CreateBlankImage(120, 80, 200, 200), 1);
        }
        doc.layerCount = 2;
        doc.activeLayer = 0;
        doc.vectorMode = 0;
        const gPoint a{5, 5}, b{45, 35};
        ASSERT_EQ(doc.Layer(0).SelectWindow(&a, &b, 0), 1);
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        DocObjectTest::TearDown();
    }
};

TEST_F(LayerMoveTest, TheSelectionMovesToTheSamePlaceUnderOneRecord)
{
    Drawing d;
    makeDrawing(d, true);
    CFsDoc& doc = *d.doc;
    ASSERT_EQ(d.manager->MoveRasterToLayer(1), 1);
    EXPECT_EQ(saved(doc.Layer(0)).px, d.rest.px);
    EXPECT_EQ(saved(doc.Layer(1)).px, d.window.px);
    EXPECT_EQ(doc.activeLayer, 1);
    EXPECT_EQ(doc.UndoManager().RecordCount(), 1);
    ASSERT_EQ(doc.UndoManager().Undo(), 1);
    EXPECT_EQ(saved(doc.Layer(0)).px, d.picture.px);
    EXPECT_EQ(blackCount(saved(doc.Layer(1))), 0u);
}

TEST_F(LayerMoveTest, ALayerWithoutAnImageTakesNothing)
{
    Drawing d;
    makeDrawing(d, false);
    CFsDoc& doc = *d.doc;
    EXPECT_EQ(d.manager->MoveRasterToLayer(1), 0);
    EXPECT_EQ(saved(doc.Layer(0)).px, d.picture.px);
    EXPECT_EQ(doc.activeLayer, 0);
    EXPECT_EQ(doc.UndoManager().RecordCount(), 0);
}

// One allocation of the raster engine failing, each in turn: whatever
// step fails, the two layers together (each with its open selection) still
// hold the picture, or the move's record is there and its undo gives the
// source back.
TEST_F(LayerMoveTest, AFailedAllocationAnywhereLosesNoRasterWithoutUndo)
{
    int failures = 0, successesInARow = 0;
    for (long n = 1; n < 5000 && successesInARow < 50; ++n) {
        Drawing d;
        makeDrawing(d, true);
        CFsDoc& doc = *d.doc;
        heapFailNthAllocation(n);
        const int moved = d.manager->MoveRasterToLayer(1);
        heapFailNthAllocation(0);
        successesInARow = moved ? successesInARow + 1 : 0;
        failures += !moved;
        if (orModels(whole(doc.Layer(0)), whole(doc.Layer(1))).px == d.picture.px)
            continue;
        ASSERT_EQ(doc.UndoManager().RecordCount(), 1) << "raster lost without a record, n " << n;
        (void)doc.UndoManager().Undo(); // the target's half may fail; the source must come back
        ASSERT_EQ(whole(doc.Layer(0)).px, d.picture.px) << n;
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(successesInARow, 50);
}
