// The raster layer move against a naive bit array: the selected window of
// the active layer goes to the other layer at the same place, in one undo
// record; a layer without an image takes nothing, rather than the engine's
// current layer taking the paste. Pictures are read back by libtiff. The
// layer move and copy commands of both selection modes, each undone and
// redone to the saved documents before and after.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dialogs/model/dlg_set_layer.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/cline.h"
#include "entities/line.h"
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

namespace {

// The layer commands as the menu runs them, with the layer dialog answered
// by the script; every change is undone and redone to the document saved
// before and after it, byte for byte.
class LayerCommandsTest : public LayerMoveTest {
protected:
    static constexpr int32_t kTarget = 2;
    static constexpr int32_t kTargetColour = 9;

    std::unique_ptr<CFsDoc> doc;
    COpCmdManager* manager = nullptr;

    void SetUp() override
    {
        LayerMoveTest::SetUp();
        OperationFactory previous = installOperationFactory(MakeOperationManager);
        doc = std::make_unique<CFsDoc>();
        (void)installOperationFactory(std::move(previous));
        SetActiveDocument(doc.get());
        manager = &dynamic_cast<COpCmdManager&>(doc->Operations());
        build(*doc, 120, 80);
        doc->Layer(1).colorIndex = 5;
        doc->Layer(kTarget).colorIndex = kTargetColour;
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        doc.reset();
        LayerMoveTest::TearDown();
    }

    CKRsVtGrp& root() { return *doc->RootGroup(); }
    void addLine(double x0, double y0, double x1, double y1, bool selected)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = {x0, y0};
        line->end = {x1, y1};
        line->pen = doc->Layer(0).colorIndex;
        ASSERT_GT(root().AppendEntity(std::move(line), 1), 0);
        if (selected) {
            ASSERT_EQ(doc->SelectEntity(root().Count() - 1), 1);
        }
    }
    void answerLayer(int32_t layer)
    {
        dialogs.Queue(DialogKind::SetLayer, {{{"layer", double(layer)}}, kIdOk});
    }
    // The document file, written with nothing selected.
    std::vector<uint8_t> savedBytes()
    {
        for (int32_t i = 0; i < root().Count(); ++i)
            root().At(i)->AndStatus(~kStatusSelected);
        doc->selection.Empty();
        const auto file = dir / "state.rvk";
        EXPECT_EQ(doc->WriteDocumentFile(file), 1);
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void expectUndoRedo(const std::vector<uint8_t>& before)
    {
        const std::vector<uint8_t> after = savedBytes();
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(doc->UndoManager().Undo(), 1);
            EXPECT_TRUE(savedBytes() == before) << "after undo, round " << round;
            ASSERT_EQ(doc->UndoManager().Redo(), 1);
            EXPECT_TRUE(savedBytes() == after) << "after redo, round " << round;
        }
    }
};

} // namespace

// The selected lines take the chosen layer's index and colour, which
// becomes the active layer; a selected guide line and the unselected line
// stay as they were.
TEST_F(LayerCommandsTest, MoveGivesTheSelectedEntitiesTheLayer)
{
    doc->vectorMode = 1;
    addLine(1, 1, 5, 1, true);
    addLine(1, 2, 5, 2, false);
    addLine(1, 3, 5, 3, true);
    auto guide = std::make_unique<CKRVCline>();
    guide->first = {0, 0};
    guide->second = {1, 1};
    ASSERT_GT(root().AppendEntity(std::move(guide), 1), 0);
    ASSERT_EQ(doc->SelectEntity(3), 1);
    const std::vector<uint8_t> before = savedBytes();
    for (int32_t i : {0, 2, 3})
        ASSERT_EQ(doc->SelectEntity(i), 1);

    answerLayer(kTarget);
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_MOVE));
    const auto& shown = dialogs.Shown<CDlgSetLayer>(DialogKind::SetLayer);
    EXPECT_EQ(shown.caption, u"レイヤ移動");
    EXPECT_EQ(shown.layer, 0) << "opened on the active layer";
    for (int32_t i : {0, 2}) {
        EXPECT_EQ(root().At(i)->layer, kTarget) << i;
        EXPECT_EQ(root().At(i)->pen, kTargetColour) << i;
    }
    EXPECT_EQ(root().At(1)->layer, 0);
    EXPECT_EQ(root().At(1)->pen, doc->Layer(0).colorIndex);
    EXPECT_EQ(root().At(3)->layer, 0) << "guide lines stay";
    EXPECT_FALSE(root().At(3)->IsSelected());
    EXPECT_EQ(doc->activeLayer, kTarget);
    EXPECT_EQ(frame.lastCommand, uint32_t(ID_LAYER_MOVE));
    ASSERT_EQ(doc->UndoManager().RecordCount(), 1);
    EXPECT_EQ(doc->UndoManager().Current()->GetType(), 37);
    expectUndoRedo(before);
}

// Clones with the chosen layer's index and colour are added and selected;
// the originals stay on their layer, unselected.
TEST_F(LayerCommandsTest, CopyLeavesTheOriginals)
{
    doc->vectorMode = 1;
    addLine(1, 1, 5, 1, true);
    addLine(1, 2, 5, 2, false);
    addLine(1, 3, 5, 3, true);
    const std::vector<uint8_t> before = savedBytes();
    for (int32_t i : {0, 2})
        ASSERT_EQ(doc->SelectEntity(i), 1);

    answerLayer(kTarget);
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_COPY));
    EXPECT_EQ(dialogs.Shown<CDlgSetLayer>(DialogKind::SetLayer).caption, u"レイヤコピー");
    ASSERT_EQ(root().Count(), 5);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(root().At(i)->layer, 0) << i;
        EXPECT_FALSE(root().At(i)->IsSelected()) << i;
    }
    for (int32_t i : {3, 4}) {
        const auto& copy = static_cast<const CKRVLine&>(*root().At(i));
        EXPECT_EQ(copy.layer, kTarget);
        EXPECT_EQ(copy.pen, kTargetColour);
        EXPECT_TRUE(copy.IsSelected());
        EXPECT_EQ(copy.start.y, i == 3 ? 1 : 3);
    }
    EXPECT_EQ(doc->activeLayer, 0) << "the copy leaves the active layer";
    EXPECT_EQ(doc->UndoManager().Current()->GetType(), 39);
    expectUndoRedo(before);
}

// The selected window of the active layer is copied into the chosen layer
// at the same place, which becomes active; the source keeps every pixel.
TEST_F(LayerCommandsTest, RasterCopyPastesIntoTheChosenLayer)
{
    BitModel picture(80, 120);
    fillRect(picture, 10, 10, 40, 30);
    fillRect(picture, 60, 40, 90, 60);
    const BitModel window = windowOf(picture, 5, 5, 45, 35);
    writeTiff(path("picture.tif"), picture, 200, 200);
    ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("picture.tif")), 1);
    ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
    doc->Layer(0).blank = 0;
    doc->vectorMode = 0;
    const std::vector<uint8_t> before = savedBytes();
    const gPoint a{5, 5}, b{45, 35};
    ASSERT_EQ(doc->Layer(0).SelectWindow(&a, &b, 0), 1);
    doc->Layer(0).UpdateSelectionFlag();

    answerLayer(kTarget);
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_COPY));
    EXPECT_EQ(whole(doc->Layer(0)).px, picture.px);
    EXPECT_EQ(whole(doc->Layer(kTarget)).px, window.px);
    EXPECT_EQ(doc->activeLayer, kTarget);
    EXPECT_EQ(doc->Layer(kTarget).blank, 0);
    ASSERT_EQ(doc->UndoManager().RecordCount(), 1);
    EXPECT_EQ(doc->UndoManager().Current()->GetType(), 38);
    expectUndoRedo(before);
    ASSERT_EQ(doc->UndoManager().Undo(), 1);
    EXPECT_EQ(blackCount(whole(doc->Layer(kTarget))), 0u);
    EXPECT_EQ(whole(doc->Layer(0)).px, picture.px);
}

// The raster move of the command is the layer move above; to the active
// layer itself it moves nothing.
TEST_F(LayerCommandsTest, RasterMoveThroughTheCommand)
{
    BitModel picture(80, 120);
    fillRect(picture, 10, 10, 40, 30);
    fillRect(picture, 60, 40, 90, 60);
    writeTiff(path("picture.tif"), picture, 200, 200);
    ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("picture.tif")), 1);
    ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
    doc->Layer(0).blank = 0;
    doc->vectorMode = 0;
    const std::vector<uint8_t> before = savedBytes();
    const gPoint a{5, 5}, b{45, 35};
    ASSERT_EQ(doc->Layer(0).SelectWindow(&a, &b, 0), 1);

    answerLayer(0);
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_MOVE));
    EXPECT_EQ(doc->UndoManager().RecordCount(), 0);

    answerLayer(kTarget);
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_MOVE));
    const BitModel window = windowOf(picture, 5, 5, 45, 35);
    EXPECT_EQ(whole(doc->Layer(0)).px, andNotModels(picture, window).px);
    EXPECT_EQ(whole(doc->Layer(kTarget)).px, window.px);
    EXPECT_EQ(doc->activeLayer, kTarget);
    ASSERT_EQ(doc->UndoManager().RecordCount(), 1);
    EXPECT_EQ(doc->UndoManager().Current()->GetType(), 36);
    expectUndoRedo(before);
}

// Cancel changes nothing and keeps no record.
TEST_F(LayerCommandsTest, CancelChangesNothing)
{
    doc->vectorMode = 1;
    addLine(1, 1, 5, 1, true);
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_MOVE));
    EXPECT_EQ(root().At(0)->layer, 0);
    EXPECT_EQ(doc->activeLayer, 0);
    EXPECT_EQ(doc->UndoManager().RecordCount(), 0);
}

// Enabled with more than one layer when a selected entity is not a guide
// line (vector) or the active layer has a raster selection (raster).
TEST_F(LayerCommandsTest, UpdateRule)
{
    doc->vectorMode = 1;
    addLine(1, 1, 5, 1, false);
    auto guide = std::make_unique<CKRVCline>();
    guide->first = {0, 0};
    guide->second = {1, 1};
    ASSERT_GT(root().AppendEntity(std::move(guide), 1), 0);
    const auto enabled = [&] {
        const auto move = manager->OnManagerUpdate(ID_LAYER_MOVE);
        const auto copy = manager->OnManagerUpdate(ID_LAYER_COPY);
        EXPECT_TRUE(move && copy);
        EXPECT_EQ(move->enabled, copy->enabled);
        return move && move->enabled;
    };
    EXPECT_FALSE(enabled()) << "nothing selected";
    ASSERT_EQ(doc->SelectEntity(1), 1);
    ASSERT_EQ(doc->selection.constructionLines, 1);
    EXPECT_FALSE(enabled()) << "a guide line alone";
    ASSERT_EQ(doc->SelectEntity(0), 1);
    EXPECT_TRUE(enabled());
    doc->layerCount = 1;
    EXPECT_FALSE(enabled()) << "one layer";
    doc->layerCount = 255;

    doc->vectorMode = 0;
    doc->Layer(0).hasSelection = 0;
    EXPECT_FALSE(enabled());
    doc->Layer(0).hasSelection = 1;
    EXPECT_TRUE(enabled());
}
