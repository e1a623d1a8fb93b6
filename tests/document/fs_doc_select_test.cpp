// Selection commands and the selection extents.
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"

#include "entities/circle.h"
#include "entities/text.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/entity_makers.h"

#include <fstream>

namespace {

class FsDocSelect : public ImgLayerTest {
protected:
    HeadlessDocumentFrame frame;
    CFsDoc doc;

    void SetUp() override
    {
        ImgLayerTest::SetUp();
        installDocumentFrame(&frame);
        SetActiveDocument(&doc);
        // The point mode belongs to docApp() and not to the document, so a new fixture object does
        // not reset it by itself.
        docApp().pointMode = 2;
        ASSERT_TRUE(doc.AllocLayerTable());
        // 200 pixels wide and 100 high at 200 pixels per inch, which makes a sheet of 25.4 × 12.7
        // mm.
        ASSERT_EQ(doc.Layer(0).CreateBlankImage(200, 100, 200, 200), 1);
        ASSERT_TRUE(doc.CreateMissingLayers());
    }
    void TearDown() override
    {
        // The frame and the document are members and are destroyed only after TearDown, so both
        // pointers are withdrawn here while their targets still exist.
        SetActiveDocument(nullptr);
        installDocumentFrame(nullptr);
        ImgLayerTest::TearDown();
    }
    HeadlessDocumentOperations& operations() { return HeadlessDocumentOperations::Of(doc); }
    void append(std::unique_ptr<CKRsVt> e)
    {
        // A fatal assertion returns from this helper only; the calling test carries on after a
        // failed append.
        ASSERT_NE(doc.Root().AppendEntity(std::move(e), 1), 0);
    }
    void appendLine(tagDVT2D a, tagDVT2D b)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        append(std::move(line));
    }
    // Layer 0 holds the black pixels and has them all selected.
    void selectRaster(const std::vector<std::pair<uint32_t, uint32_t>>& pixels)
    {
        // The model takes its height first, whereas at() takes x first.
        BitModel m(100, 200);
        for (auto [x, y] : pixels)
            m.at(x, y) = 1;
        loadModel(doc.Layer(0), m);
        // Cleared by hand even for an empty pixel list, so that case has a layer not marked blank
        // but without a black pixel.
        doc.Layer(0).blank = 0;
        doc.MakeEngineLayerCurrent(0);
        ASSERT_EQ(doc.Layer(0).SelectWholeImage(0, 0), 1);
    }
};

} // namespace

// A point-like selection gets a box of twice the screen factor; a larger
// one keeps its own size along the axis that is large enough.
TEST_F(FsDocSelect, VectorExtentsAreWidenedToTheScreenFactor)
{
    doc.vectorMode = 1;
    doc.screenFactor = 0.5;
    appendLine({10, 20}, {10, 20});
    appendLine({30, 40}, {33, 40});
    // Four different non-zero values, so that a write to the box would show even though the call
    // returns 0.
    DBox box{1, 2, 3, 4};
    EXPECT_EQ(doc.GetSelectionExtents(box), 0) << "nothing selected";
    EXPECT_EQ(box.minX, 1) << "the box is left alone";

    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_EQ(doc.GetSelectionExtents(box), 1);
    // The line has no length, so each axis becomes the point plus and minus 0.5: 10 gives 9.5 to
    // 10.5.
    EXPECT_DOUBLE_EQ(box.minX, 9.5);
    EXPECT_DOUBLE_EQ(box.maxX, 10.5);
    EXPECT_DOUBLE_EQ(box.minY, 19.5);
    EXPECT_DOUBLE_EQ(box.maxY, 20.5);

    // This call empties the selection: the box expected below starts at x = 30, so the point at x
    // = 10 no longer counts.
    ASSERT_EQ(doc.RootGroup()->SelectAll(1, &doc.selection), 1);
    ASSERT_EQ(doc.SelectEntity(1), 1);
    ASSERT_EQ(doc.GetSelectionExtents(box), 1);
    // The 3 units along x exceed the minimum of 1 and stay as they are; the zero height is widened
    // to 39.5 to 40.5.
    EXPECT_DOUBLE_EQ(box.minX, 30);
    EXPECT_DOUBLE_EQ(box.maxX, 33);
    EXPECT_DOUBLE_EQ(box.minY, 39.5);
    EXPECT_DOUBLE_EQ(box.maxY, 40.5);
}

// A selection of a line and a circle: the union of their boxes.
TEST_F(FsDocSelect, ExtentsOfAMixedSelection)
{
    doc.vectorMode = 1;
    doc.screenFactor = 0.5;
    appendLine({20, 5}, {25, 5});
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {10, 10};
    circle->radius = 2;
    append(std::move(circle));
    appendLine({40, 40}, {41, 41}); // not selected
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_EQ(doc.SelectEntity(1), 1);
    DBox box = DBox::Zero();
    ASSERT_EQ(doc.GetSelectionExtents(box), 1);
    EXPECT_DOUBLE_EQ(box.minX, 8);
    EXPECT_DOUBLE_EQ(box.minY, 5);
    EXPECT_DOUBLE_EQ(box.maxX, 25);
    EXPECT_DOUBLE_EQ(box.maxY, 12);
    tagDVT2D centre{};
    ASSERT_EQ(doc.GetSelectionCenter(centre), 1);
    // The middle of that box: (8 + 25) / 2 and (5 + 12) / 2.
    EXPECT_DOUBLE_EQ(centre.x, 16.5);
    EXPECT_DOUBLE_EQ(centre.y, 8.5);
}

// Raster extents: the engine's selection bounds (the selected pixels' own
// box, not their tiles') in millimetres; nothing selected has none.
TEST_F(FsDocSelect, RasterExtentsAreTheSelectionBoundsInMillimetres)
{
    DBox box = DBox::Zero();
    selectRaster({});
    EXPECT_EQ(doc.GetSelectionExtents(box), 0);

    selectRaster({{50, 10}, {70, 10}, {63, 41}});
    ASSERT_EQ(doc.GetSelectionExtents(box), 1);
    // About 7.874 pixels a millimetre, so column 50 lies at 6.35 mm. The upper bounds use the last
    // pixels' own indices, 70 and 41, not one past them.
    const double ppm = 200 / 25.4;
    EXPECT_NEAR(box.minX, 50 / ppm, 1e-9);
    EXPECT_NEAR(box.maxX, 70 / ppm, 1e-9);
    EXPECT_NEAR(box.minY, 10 / ppm, 1e-9);
    EXPECT_NEAR(box.maxY, 41 / ppm, 1e-9);
}

// Select-all in raster mode goes through the rectangle selection but keeps
// its own id as the last command, and takes the whole layer.
TEST_F(FsDocSelect, SelectAllInRasterMode)
{
    selectRaster({{5, 5}, {150, 80}});
    // selectRaster leaves everything selected, so the selection is dropped first; the extents
    // found later then come from the command.
    ASSERT_EQ(doc.ClearSelection(0), 1);
    doc.OnSelectAll();
    EXPECT_EQ(frame.sent, std::vector<uint32_t>{33458});
    EXPECT_EQ(frame.lastCommand, 33481u);
    DBox box = DBox::Zero();
    ASSERT_EQ(doc.GetSelectionExtents(box), 1);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(frame.viewUpdates.empty());
    EXPECT_EQ(frame.viewUpdates.back().hint, 1);
    ASSERT_TRUE(frame.viewUpdates.back().box.has_value());
    EXPECT_DOUBLE_EQ(frame.viewUpdates.back().box->minX, box.minX);
    EXPECT_DOUBLE_EQ(frame.viewUpdates.back().box->maxY, box.maxY);
}

// Select-all in vector mode takes every shown entity, or with the
// drawable-only flag no texts and nothing grouped; hidden layers stay out.
TEST_F(FsDocSelect, SelectAllInVectorMode)
{
    doc.vectorMode = 1;
    appendLine({0, 0}, {10, 0});
    append(std::make_unique<CKRVText>());
    appendLine({0, 5}, {10, 5});
    // Entities are addressed by the order of appending: 0 is a plain line, 1 the text, 2 the
    // grouped line and 3 the line on the hidden layer.
    doc.Root().At(2)->status |= kStatusGroupMember;
    appendLine({0, 9}, {10, 9});
    doc.Root().At(3)->layer = 4;
    doc.Layer(4).visible = 0;

    doc.OnSelectAll();
    std::vector<int> selected;
    for (int32_t i = 0; i < doc.Root().Count(); ++i)
        selected.push_back(doc.Root().At(i)->IsSelected());
    EXPECT_EQ(selected, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(doc.selection.indices.size(), 3u);
    EXPECT_EQ(operations().started, std::vector<uint32_t>{CMD_SELECT});
    EXPECT_EQ(operations().gripRebuilds, 1);

    // The first selection is still in place here, so the text and the grouped line have to be
    // deselected: the command replaces a selection instead of adding to it.
    doc.drawableOnly = 1;
    doc.OnSelectAll();
    selected.clear();
    for (int32_t i = 0; i < doc.Root().Count(); ++i)
        selected.push_back(doc.Root().At(i)->IsSelected());
    EXPECT_EQ(selected, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(doc.selection.indices, std::vector<uint32_t>{0});
}

TEST_F(FsDocSelect, PointModeCycleSkipsFreePoints)
{
    // Mode 1 leads into the cycle 2, 4, 8 and back to 2, but no step returns to 1.
    const std::pair<uint16_t, uint16_t> cases[] = {{1, 2}, {2, 4}, {4, 8}, {8, 2}};
    for (auto [from, to] : cases) {
        docApp().pointMode = from;
        doc.OnPointModeCycle();
        EXPECT_EQ(docApp().pointMode, to) << from;
        EXPECT_FALSE(doc.OnUpdateSelectCommand(33795).checked);
    }
    // The last step above left the mode at 2, so the 4 expected next comes from this call.
    doc.OnPointMode(33792);
    EXPECT_EQ(docApp().pointMode, 4);
    EXPECT_TRUE(doc.OnUpdateSelectCommand(33792).checked);
    EXPECT_FALSE(doc.OnUpdateSelectCommand(33791).checked);
}

// Escape drops the cut work file only when it deselected something, and
// ends a speckle selection.
TEST_F(FsDocSelect, EscapeEndsSpecklesAndTheCutFileOnlyWithASelection)
{
    const auto cut = CutWorkFilePath();
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the command looks for it.
    std::ofstream(cut) << "cut";
    doc.vectorMode = 1;
    doc.selectAndCut = 1;
    doc.OnSelectEscape();
    EXPECT_TRUE(std::filesystem::exists(cut)) << "nothing was selected";
    EXPECT_EQ(doc.selectAndCut, 0);
    EXPECT_EQ(operations().started.back(), uint32_t{CMD_SELECT});

    // The cut file left by the first half is used again; only the selected line differs in what
    // decides its fate.
    appendLine({0, 0}, {1, 1});
    ASSERT_EQ(doc.SelectEntity(0), 1);
    doc.drawableOnly = 1;
    doc.OnSelectEscape();
    EXPECT_FALSE(std::filesystem::exists(cut));
    EXPECT_FALSE(doc.Root().At(0)->IsSelected());
    EXPECT_EQ(doc.drawableOnly, 0);
}

TEST_F(FsDocSelect, CutModeAndRemoveModeToggles)
{
    doc.vectorMode = 1;
    appendLine({0, 0}, {1, 1});
    ASSERT_EQ(doc.SelectEntity(0), 1);
    doc.OnSelectCutMode();
    EXPECT_EQ(doc.selectAndCut, 1);
    EXPECT_FALSE(doc.Root().At(0)->IsSelected()) << "switching it on clears the selection";
    // Taken before the second toggle, so the single update belongs to switching the mode on.
    EXPECT_EQ(frame.viewUpdates.size(), 1u);
    doc.OnSelectCutMode();
    EXPECT_EQ(doc.selectAndCut, 0);

    doc.OnSelectRemoveMode();
    EXPECT_TRUE(doc.OnUpdateSelectCommand(33485).checked);
    doc.OnSelectAddMode();
    EXPECT_TRUE(doc.OnUpdateSelectCommand(33484).checked);
    // Checked and enabled are separate answers: add mode is the current one, yet the item is
    // disabled because layer 0 still holds the blank image from SetUp.
    EXPECT_FALSE(doc.OnUpdateSelectCommand(33484).enabled) << "the layer has no black pixel";
}
