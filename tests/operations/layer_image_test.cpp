// The layer image command (33785) of the operation manager with the image
// layer dialog answered by script: OK without a change changes and records
// nothing, a layer code 19 left alone stays 19, a change is one undo step
// that undo and redo take to the saved documents before and after, byte
// for byte, with every layer name and entity pen as they were; Cancel
// leaves the interpreter on the active layer's image.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/model/dlg_img_layer.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/cline.h"
#include "entities/line.h"
#include "operations/op_cmd_manager.h"
#include "tests/document/fs_doc_object_support.h"

namespace {

using Fields = ScriptedDialogHost::Answer::Fields;

// Everything the dialog may touch, as stored: each layer's flag, code and
// whole name field, every entity's pen, and the active layer.
struct LayerState {
    std::vector<int32_t> visible, colours, pens;
    std::vector<std::array<char16_t, IMG_LAYER_NAME_SIZE>> names;
    int32_t active = -1;
    friend bool operator==(const LayerState&, const LayerState&) = default;
};

class LayerImageTest : public DocObjectTest {
protected:
    std::unique_ptr<CFsDoc> doc;
    COpCmdManager* manager = nullptr;
    CDlgImgLayer::View savedView = CDlgImgLayer::View::ImageList;

    void SetUp() override
    {
        DocObjectTest::SetUp();
        savedView = CDlgImgLayer::RememberedView();
        CDlgImgLayer::RememberedView() = CDlgImgLayer::View::ImageList;
        OperationFactory previous = installOperationFactory(MakeOperationManager);
        doc = std::make_unique<CFsDoc>();
        (void)installOperationFactory(std::move(previous));
        SetActiveDocument(doc.get());
        manager = &dynamic_cast<COpCmdManager&>(doc->Operations());
        build(*doc, 120, 80);
        // Layer 1 wears colour 19, layer 2 colour 6; layer 3 is hidden.
        doc->Layer(1).colorIndex = 19;
        doc->Layer(2).colorIndex = 6;
        doc->Layer(3).visible = 0;
        doc->vectorMode = 1;
        addLine(1, 1, 5, 1, 1, 19);
        addLine(1, 2, 5, 2, 2, 6);
        addLine(1, 3, 5, 3, 2, 12); // a pen of its own
        addLine(1, 4, 5, 4, 0, 8);  // a pen of its own
        auto guide = std::make_unique<CKRVCline>();
        guide->first = {0, 0};
        guide->second = {1, 1};
        guide->layer = 2;
        guide->pen = 3;
        ASSERT_GT(root().AppendEntity(std::move(guide), 1), 0);
        doc->SetModifiedFlag(0);
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        doc.reset();
        CDlgImgLayer::RememberedView() = savedView;
        DocObjectTest::TearDown();
    }

    CKRsVtGrp& root() { return *doc->RootGroup(); }
    void addLine(double x0, double y0, double x1, double y1, int32_t layer, int32_t pen)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = {x0, y0};
        line->end = {x1, y1};
        line->layer = layer;
        line->pen = pen;
        ASSERT_GT(root().AppendEntity(std::move(line), 1), 0);
    }
    LayerState state()
    {
        LayerState s;
        for (int32_t i = 0; i < doc->layerCount; ++i) {
            const CKImgLayer& layer = doc->Layer(i);
            s.visible.push_back(layer.visible);
            s.colours.push_back(layer.colorIndex);
            std::array<char16_t, IMG_LAYER_NAME_SIZE> name{};
            std::copy(std::begin(layer.name), std::end(layer.name), name.begin());
            s.names.push_back(name);
        }
        for (int32_t i = 0; i < root().Count(); ++i)
            s.pens.push_back(root().At(i)->pen);
        s.active = doc->activeLayer;
        return s;
    }
    std::vector<uint8_t> savedBytes()
    {
        doc->selection.Empty();
        const auto file = dir / "state.rvk";
        EXPECT_EQ(doc->WriteDocumentFile(file), 1);
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void answer(Fields fields, std::vector<std::string> presses = {}, int end = kIdOk)
    {
        dialogs.Queue(DialogKind::ImgLayer, {std::move(fields), end, std::move(presses)});
    }
};

} // namespace

// The item is enabled with layers; OK with nothing changed leaves every
// layer, pen and flag as it was (code 19 and the pens of their own
// included) and records nothing.
TEST_F(LayerImageTest, OkWithoutAChangeChangesAndRecordsNothing)
{
    ASSERT_TRUE(manager->OnManagerUpdate(ID_LAYER_IMAGE).has_value());
    EXPECT_TRUE(manager->OnManagerUpdate(ID_LAYER_IMAGE)->enabled);
    const LayerState before = state();
    const std::vector<uint8_t> bytes = savedBytes();
    answer({});
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_IMAGE));
    ASSERT_EQ(dialogs.ShownCount(DialogKind::ImgLayer), 1u);
    const auto& shown = dialogs.Shown<CDlgImgLayer>(DialogKind::ImgLayer);
    EXPECT_EQ(shown.LayerCount(), 255);
    EXPECT_EQ(shown.activeNumber, 1);
    EXPECT_EQ(shown.Items()[1].colour, 277);
    EXPECT_TRUE(state() == before);
    EXPECT_TRUE(savedBytes() == bytes);
    EXPECT_EQ(doc->UndoManager().RecordCount(), 0);
    EXPECT_EQ(doc->IsModified(), 0);
}

// A change of colour, visibility and name with another active layer: one
// record of type 59; the entities on the recoloured layer take its colour
// but for the guide line, other layers' entities keep their pens, and the
// untouched code 19 stays. Undo and redo give the documents back byte for
// byte and the whole state exactly.
TEST_F(LayerImageTest, AChangeIsOneStepUndoneByteForByte)
{
    const LayerState before = state();
    const std::vector<uint8_t> bytesBefore = savedBytes();
    answer({{"number", std::u16string(u"3")},
            {"colour", 279.0},
            {"name", std::u16string(u"roads")},
            {"view", 0.0},
            {"row.4.visible", 0.0},
            {"row.3.visible", 1.0}});
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_IMAGE));
    EXPECT_EQ(doc->activeLayer, 2);
    EXPECT_EQ(doc->Layer(2).colorIndex, 22);
    EXPECT_EQ(std::u16string(doc->Layer(2).name), u"roads");
    EXPECT_EQ(doc->Layer(1).colorIndex, 19) << "left alone";
    EXPECT_EQ(doc->Layer(3).visible, 1);
    EXPECT_EQ(doc->Layer(4).visible, 0);
    EXPECT_EQ(state().pens, (std::vector<int32_t>{19, 22, 22, 8, 3}));
    ASSERT_EQ(doc->UndoManager().RecordCount(), 1);
    EXPECT_EQ(doc->UndoManager().Current()->GetType(), 59);
    EXPECT_NE(doc->IsModified(), 0);
    EXPECT_EQ(frame.lastCommand, uint32_t(ID_LAYER_IMAGE));

    const LayerState after = state();
    const std::vector<uint8_t> bytesAfter = savedBytes();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(doc->UndoManager().Undo(), 1);
        EXPECT_TRUE(state() == before) << "after undo, round " << round;
        EXPECT_TRUE(savedBytes() == bytesBefore) << "after undo, round " << round;
        ASSERT_EQ(doc->UndoManager().Redo(), 1);
        EXPECT_TRUE(state() == after) << "after redo, round " << round;
        EXPECT_TRUE(savedBytes() == bytesAfter) << "after redo, round " << round;
    }
}

// A colour chosen again as it was shown (277 for 19) is no change either.
TEST_F(LayerImageTest, TheShownColourChosenAgainKeepsTheCode)
{
    answer({{"number", std::u16string(u"2")}, {"colour", 278.0}, {"colour", 277.0}});
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_IMAGE));
    EXPECT_EQ(doc->Layer(1).colorIndex, 19);
    EXPECT_EQ(doc->activeLayer, 1);
    EXPECT_EQ(doc->UndoManager().RecordCount(), 0);
}

// Cancel after the dialog made other layers active leaves the document
// as it was and the interpreter on the active layer's image.
TEST_F(LayerImageTest, CancelLeavesTheInterpreterOnTheActiveLayer)
{
    const LayerState before = state();
    doc->MakeEngineLayerCurrent(0);
    const int32_t engine = engineCurrentLayerNumber;
    answer({{"number", std::u16string(u"5")},
            {"name", std::u16string(u"lost")},
            {"number", std::u16string(u"7")}},
           {"top"}, kIdCancel);
    ASSERT_TRUE(manager->OnManagerCommand(ID_LAYER_IMAGE));
    EXPECT_NE(doc->Layer(6).engineLayer, engine);
    EXPECT_EQ(engineCurrentLayerNumber, engine);
    EXPECT_EQ(engineCurrentLayerNumber, doc->Layer(doc->activeLayer).engineLayer);
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(doc->UndoManager().RecordCount(), 0);
}
