// The document object: layer table, names, sheet size, modified flag and
// title, entity selection.
#include "document/fs_doc.h"

#include "document/doc_frame.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_selection.h"
#include "entities/line.h"
#include "tests/raster/edit/img_layer_support.h"

using FsDoc = ImgLayerTest;

namespace {

// A document as New leaves it: layer 0 of the given pixel size, the rest
// made by CreateMissingLayers.
void build(CFsDoc& doc, double width, double height)
{
    ASSERT_TRUE(doc.AllocLayerTable());
    ASSERT_EQ(doc.Layer(0).CreateBlankImage(width, height, doc.resolutionY, doc.resolutionX), 1);
    ASSERT_TRUE(doc.CreateMissingLayers());
}

} // namespace

TEST_F(FsDoc, MissingLayersGetImagesOfTheCurrentSizeAndNames)
{
    CFsDoc doc;
    build(doc, 120, 80);
    EXPECT_EQ(doc.layerCount, 255);
    for (int32_t i : {0, 1, 7, 254}) {
        SCOPED_TRACE(i);
        EXPECT_GE(doc.Layer(i).engineLayer, 0);
        // Layers below the count are the caller's: layer 0 keeps its name.
        EXPECT_EQ(doc.LayerName(i), i == 0 ? u"" : DefaultLayerName(i));
        doc.MakeEngineLayerCurrent(i);
        double w = 0, h = 0;
        EXPECT_EQ(GetCurrentLayerImageSize(&w, &h), REDIT_LAYER_IS_CURRENT);
        EXPECT_EQ(w, 120);
        EXPECT_EQ(h, 80);
    }
    EXPECT_EQ(DefaultLayerName(254), u"LAYER255");
}

// Two documents open, the second active: moving a dimension of the first
// takes the first one's selection and records the step there.
TEST_F(FsDoc, EntitiesOfADocumentThatIsNotActiveAnswerToTheirOwn)
{
    CFsDoc first, second;
    auto d = std::make_unique<CKRVDiml>();
    d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
    tagDVT2D s[12] = {};
    s[1] = {20, 0};
    s[3] = {1, 0};
    s[5] = s[11] = {10, 10};
    d->SetDefiningPoints(&first.Root(), s, 1);
    ASSERT_NE(first.Root().AppendEntity(std::move(d), 1), 0);
    ASSERT_EQ(first.SelectEntity(0), 1);
    SetActiveDocument(&second);
    const double before = static_cast<CKRVDiml&>(*first.Root().At(0)).m_ptLine1.y;

    DBox box = DBox::Zero();
    EXPECT_EQ(MoveSelectedDims(first.Root(), box, {10, 20}), 1);
    SetActiveDocument(nullptr);
    EXPECT_EQ(first.UndoManager().RecordCount(), 1);
    EXPECT_EQ(second.UndoManager().RecordCount(), 0);
    EXPECT_NE(static_cast<CKRVDiml&>(*first.Root().At(0)).m_ptLine1.y, before);
}

// Picking and selecting in a document that is not active read its own
// layers: a line on the first one's hidden layer is neither selected nor
// picked while the second, where that layer shows, is active.
TEST_F(FsDoc, GroupsPickAndSelectByTheirOwnDocumentsLayers)
{
    CFsDoc first, second;
    build(first, 200, 100);
    build(second, 200, 100);
    first.Layer(0).visible = 0;
    second.Layer(0).visible = 1;
    auto line = std::make_unique<CKRVLine>();
    line->start = {0, 5};
    line->end = {20, 5};
    line->layer = 0;
    ASSERT_NE(first.Root().AppendEntity(std::move(line), 1), 0);
    SetActiveDocument(&second);

    EXPECT_EQ(first.Root().SelectAll(0, nullptr), 1);
    EXPECT_FALSE(first.Root().At(0)->IsSelected());
    EXPECT_EQ(first.Root().SelectInRect({-1, 0}, {21, 10}, 0, nullptr), 0);
    EXPECT_FALSE(first.Root().At(0)->IsSelected());
    int32_t part = -1;
    double dist2 = 0;
    EXPECT_EQ(first.Root().DistanceTo({10, 5}, 1.0, part, dist2), 0);
    SetActiveDocument(nullptr);
}

// Marking and clearing the modified state, with and without a path.
TEST_F(FsDoc, ModifiedMarkInTheTitle)
{
    CFsDoc doc;
    doc.SetTitle(u"Untitled");
    doc.SetModifiedFlag(1);
    doc.SetModifiedFlag(1);
    EXPECT_EQ(doc.Title(), u"Untitled [更新]") << "marked once however often";
    doc.SetModifiedFlag(0);
    EXPECT_EQ(doc.Title(), u"Untitled");
    EXPECT_EQ(doc.IsModified(), 0);

    doc.SetPathName("/w/a.rvk");
    doc.SetTitle(u"");
    EXPECT_EQ(doc.Title(), u"a.rvk /w/");
    doc.SetModifiedFlag(2);
    EXPECT_EQ(doc.Title(), u"a.rvk [更新] /w/");
    EXPECT_EQ(doc.IsModified(), 2);
    doc.SetModifiedFlag(0);
    EXPECT_EQ(doc.Title(), u"a.rvk");
}

TEST_F(FsDoc, SelectEntityChecksTheIndexAndAddsOnce)
{
    CFsDoc doc;
    CKRsVtGrp& root = doc.Root();
    ASSERT_NE(root.AppendEntity(std::make_unique<CKRVLine>(), 1), 0);
    EXPECT_EQ(doc.SelectEntity(-1), 0);
    EXPECT_EQ(doc.SelectEntity(1), 0);
    EXPECT_EQ(doc.SelectEntity(0), 1);
    EXPECT_EQ(doc.SelectEntity(0), 1);
    EXPECT_EQ(doc.selection.indices.size(), 1u);
    EXPECT_TRUE(root.At(0)->IsSelected());
}

// A layer image smaller than a millimetre gives the sheet less margins.
TEST_F(FsDoc, SheetSizeFallsBackToThePaper)
{
    CFsDoc doc;
    doc.paperIndex = 1;
    doc.orientation = 1;
    doc.UpdateSheetSize();
    doc.margins[0] = 10;
    doc.margins[1] = 5;
    doc.margins[2] = 10;
    doc.margins[3] = 5;
    build(doc, 3, 3);
    int32_t w = 0, h = 0;
    doc.GetSheetSize(w, h);
    EXPECT_EQ(w, 277);
    EXPECT_EQ(h, 200);

    CFsDoc big;
    build(big, 400, 200); // at 200 dpi: 50.8 × 25.4 mm
    big.GetSheetSize(w, h);
    EXPECT_EQ(w, 51);
    EXPECT_EQ(h, 25);
}
