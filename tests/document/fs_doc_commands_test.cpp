// The active layer, selection clearing and modes, the selection commands'
// update rule, the small commands and the raster written beside a vector
// file.
#include <fstream>
#include <sstream>

#include "entities/dimensions/dim_kinds.h"
#include "entities/line.h"
#include "raster/edit/redit_trace.h"
#include "tests/document/fs_doc_object_support.h"

namespace {

constexpr char16_t kGridRefusal[] =
    u"方眼補正コマンド実行中はラスターデータの無いレイヤへアクティブレイヤを変更できません。";
constexpr char16_t kMultiPointRefusal[] =
    u"多点補正コマンド実行中はアクティブレイヤを変更できません。";

std::unique_ptr<CKRVLine> line(int32_t pen)
{
    auto l = std::make_unique<CKRVLine>();
    l->start = {1, 1};
    l->end = {9, 1};
    l->pen = pen;
    return l;
}

BitModel box(uint32_t columns, uint32_t rows, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    BitModel m(rows, columns);
    fillRect(m, x0, y0, x1, y1);
    return m;
}

} // namespace

class FsDocCommands : public DocObjectTest {};

// While a raster correction runs the active layer holds; the combo goes
// back to it each time.
TEST_F(FsDocCommands, CorrectionsRefuseLayerChanges)
{
    struct Case {
        const char* name;
        uint32_t operation;
        bool targetHasRaster;
        const char16_t* refusal; // none: allowed
    };
    const Case cases[] = {
        {"grid correction, layer without raster", ID_MODIFY_WARPING2, false, kGridRefusal},
        {"grid correction, layer with raster", ID_MODIFY_WARPING2, true, nullptr},
        {"multi-point correction, layer without raster", ID_MODIFY_WARPING, false,
         kMultiPointRefusal},
        {"multi-point correction, layer with raster", ID_MODIFY_WARPING, true, kMultiPointRefusal},
        {"no operation", 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessUi().reset();
        frame.layerComboRefreshes = 0;
        CFsDoc doc;
        build(doc, 40, 30);
        if (c.targetHasRaster)
            loadModel(doc.Layer(3), box(40, 30, 2, 2, 9, 9));
        operations(doc).operation = c.operation;
        doc.SetActiveLayer(3, 0);
        EXPECT_EQ(frame.layerComboRefreshes, 1);
        if (c.refusal) {
            EXPECT_EQ(doc.activeLayer, 0);
            ASSERT_EQ(headlessUi().messages().size(), 1u);
            EXPECT_EQ(headlessUi().messages()[0].text, c.refusal);
            EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Warning);
        } else {
            EXPECT_EQ(doc.activeLayer, 3);
            EXPECT_TRUE(headlessUi().messages().empty());
        }
    }
}

TEST_F(FsDocCommands, ActivatingDropsTheOldSelectionAndRestartsTheEraser)
{
    CFsDoc doc;
    build(doc, 40, 30);
    loadModel(doc.Layer(0), box(40, 30, 2, 2, 9, 9));
    ASSERT_EQ(doc.Layer(0).SelectWholeImage(0, 0), 1);
    ASSERT_EQ(doc.Layer(0).hasSelection, 1);
    doc.Layer(4).visible = 0;

    // The active layer again: its selection stays, it shows, the combo refreshes.
    doc.Layer(0).visible = 0;
    doc.SetActiveLayer(0, 0);
    EXPECT_EQ(doc.Layer(0).hasSelection, 1);
    EXPECT_EQ(doc.Layer(0).visible, 1);
    EXPECT_EQ(frame.layerComboRefreshes, 1);
    EXPECT_TRUE(frame.viewUpdates.empty());

    // Another layer: the old selection goes, which forces a redraw; the
    // running eraser starts again on the new layer.
    operations(doc).operation = ID_EDIT_RS_ERASE;
    doc.SetActiveLayer(4, 0);
    EXPECT_EQ(doc.activeLayer, 4);
    EXPECT_EQ(doc.Layer(0).hasSelection, 0);
    EXPECT_EQ(doc.Layer(4).visible, 1);
    EXPECT_EQ(engineCurrentLayerNumber, doc.Layer(4).engineLayer);
    EXPECT_EQ(frame.viewUpdates.size(), 1u);
    EXPECT_EQ(operations(doc).started, std::vector<uint32_t>{ID_EDIT_RS_ERASE});

    // Outside the layers in use nothing happens.
    doc.SetActiveLayer(255, 1);
    doc.SetActiveLayer(-1, 1);
    EXPECT_EQ(doc.activeLayer, 4);
    EXPECT_EQ(frame.viewUpdates.size(), 1u);
}

// The element filter would keep the pen-2 line selected; clearing the
// selection holds the filter off and puts it back afterwards.
TEST_F(FsDocCommands, ClearSelectionDeselectsWhatTheFilterHides)
{
    CFsDoc doc;
    build(doc, 40, 30);
    docApp().active = &doc;
    CKRsVtGrp& root = doc.Root();
    ASSERT_NE(root.AppendEntity(line(1), 1), 0);
    ASSERT_NE(root.AppendEntity(line(2), 1), 0);
    root.filter.penEnabled = 1;
    root.filter.pens = {1};
    doc.vectorMode = 1;
    SelectionFilterSwitch = 1;

    // The filter at work: a deselection through it leaves the pen-2 line.
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_EQ(doc.SelectEntity(1), 1);
    ASSERT_EQ(root.SelectAll(1, &doc.selection), 1);
    ASSERT_TRUE(root.At(1)->IsSelected());
    ASSERT_FALSE(root.At(0)->IsSelected());

    ASSERT_EQ(doc.SelectEntity(0), 1);
    EXPECT_EQ(doc.ClearSelection(1), 1);
    EXPECT_FALSE(root.At(0)->IsSelected());
    EXPECT_FALSE(root.At(1)->IsSelected());
    EXPECT_TRUE(doc.selection.indices.empty());
    EXPECT_EQ(SelectionFilterSwitch, 1);
    EXPECT_EQ(frame.viewUpdates.size(), 1u);

    // Nothing selected: 0 and no redraw.
    EXPECT_EQ(doc.ClearSelection(1), 0);
    EXPECT_EQ(frame.viewUpdates.size(), 1u);
    SelectionFilterSwitch = 0;

    // Raster mode drops the active layer's selection and always reports 1.
    doc.vectorMode = 0;
    loadModel(doc.Layer(0), box(40, 30, 2, 2, 9, 9));
    ASSERT_EQ(doc.Layer(0).SelectWholeImage(0, 0), 1);
    EXPECT_EQ(doc.ClearSelection(0), 1);
    EXPECT_EQ(doc.Layer(0).hasSelection, 0);
    EXPECT_EQ(doc.ClearSelection(0), 1);
    EXPECT_EQ(frame.viewUpdates.size(), 1u);
}

TEST_F(FsDocCommands, DimensionSelectionFollowsWhatIsSelected)
{
    CFsDoc doc;
    CKRsVtGrp& root = doc.Root();
    ASSERT_NE(root.AppendEntity(std::make_unique<CKRVDiml>(), 1), 0);
    ASSERT_NE(root.AppendEntity(line(1), 1), 0);

    ASSERT_EQ(doc.SelectEntity(0), 1);
    doc.SyncDimSelectMode();
    EXPECT_EQ(frame.posted, std::vector<uint32_t>{CMD_SELECT_DIMENSIONS});

    frame.posted.clear();
    operations(doc).operation = CMD_SELECT_DIMENSIONS;
    ASSERT_EQ(doc.SelectEntity(1), 1);
    doc.SyncDimSelectMode();
    EXPECT_EQ(frame.posted, std::vector<uint32_t>{ID_SELECT_OBJECT});

    // Mixed, but not in dimension selection: nothing to switch.
    frame.posted.clear();
    operations(doc).operation = ID_SELECT_OBJECT;
    doc.SyncDimSelectMode();
    EXPECT_TRUE(frame.posted.empty());

    doc.LeaveDimSelectMode();
    EXPECT_TRUE(frame.posted.empty());
    operations(doc).operation = CMD_SELECT_DIMENSIONS;
    doc.LeaveDimSelectMode();
    EXPECT_EQ(frame.posted, std::vector<uint32_t>{ID_SELECT_ESCAPE});
}

// Enabled with a selection of the mode; checked while the command's own
// operation runs; that operation without a selection gives way to select.
TEST_F(FsDocCommands, SelectionCommandsUpdateRule)
{
    struct Case {
        const char* name;
        int vector;
        bool selected;
        uint32_t operation;
        bool enabled, checked, backToSelect;
    };
    const uint32_t turn = ID_EDIT_ROTATE_90L;
    const Case cases[] = {
        {"vector, selected, idle", 1, true, 0, true, false, false},
        {"vector, selected, running", 1, true, turn, true, true, false},
        {"vector, nothing, idle", 1, false, 0, false, false, false},
        {"vector, nothing, running", 1, false, turn, false, false, true},
        {"raster, selected, running", 0, true, turn, true, true, false},
        {"raster, nothing, other operation", 0, false, ID_EDIT_COPY_ARRAY, false, false, false},
        {"raster, nothing, running", 0, false, turn, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFsDoc doc;
        build(doc, 40, 30);
        ASSERT_NE(doc.Root().AppendEntity(line(1), 1), 0);
        doc.vectorMode = c.vector;
        // In raster mode the layer's flag alone decides: a selected entity
        // must not count.
        if (c.selected || !c.vector) {
            ASSERT_EQ(doc.SelectEntity(0), 1);
        }
        doc.Layer(0).hasSelection = c.selected && !c.vector ? 1 : 0;
        doc.grips.resize(3);
        operations(doc).operation = c.operation;
        const CFsDoc::CommandState state = doc.OnUpdateSelectionCommand(turn);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.checked, c.checked);
        EXPECT_EQ(doc.grips.empty(), c.backToSelect);
        EXPECT_EQ(operations(doc).started.empty(), !c.backToSelect);
    }
}

TEST_F(FsDocCommands, ColorRToggleAndFilterSettings)
{
    CFsDoc doc;
    EXPECT_FALSE(doc.OnUpdateToggleColorR().checked);
    doc.OnToggleColorR();
    EXPECT_EQ(Options().RasterSystemColor, 1);
    EXPECT_TRUE(doc.OnUpdateToggleColorR().checked);
    EXPECT_TRUE(doc.OnUpdateToggleColorR().enabled);
    doc.OnToggleColorR();
    EXPECT_EQ(Options().RasterSystemColor, 0);
    EXPECT_EQ(frame.viewUpdates.size(), 2u);

    doc.OnFilterSettings();
    EXPECT_EQ(frame.lastCommand, ID_SELECT_FILTERSET);
    EXPECT_EQ(frame.sent, std::vector<uint32_t>{CMD_OPEN_FILTER});
}

// Every layer holding raster is pasted into layer 0 exactly once, a hidden
// one too, and the file beside the vector file holds their union, as
// libtiff reads it; the result says the file was written.
TEST_F(FsDocCommands, RasterBesideVectorHoldsEveryLayer)
{
    CFsDoc doc;
    build(doc, 48, 32);
    const BitModel a = box(48, 32, 1, 1, 10, 4);
    const BitModel b = box(48, 32, 20, 10, 30, 30);
    const BitModel c = box(48, 32, 40, 0, 47, 31);
    loadModel(doc.Layer(0), a, "a.tif");
    loadModel(doc.Layer(1), b, "b.tif");
    loadModel(doc.Layer(3), c, "c.tif");
    doc.Layer(3).visible = 0;
    // Layer 5 says it holds raster but has no black pixel left (as after
    // erasing everything): its round adds nothing.
    loadModel(doc.Layer(5), BitModel(32, 48), "white.tif");
    doc.Layer(5).blank = 0;
    doc.activeLayer = 1;
    doc.MakeEngineLayerCurrent(1);
    docApp().active = &doc;

    const std::string trace = path("trace.c");
    setenv("QOVTRACE", trace.c_str(), 1);
    reditTraceResetForTest();
    const int result = doc.WriteRasterBesideVector(dir / "out.dxf");
    unsetenv("QOVTRACE");
    reditTraceResetForTest();

    EXPECT_EQ(result, 1);
    const TiffRead written = readTiff(path("out.tif"));
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(written.model, orModels(orModels(a, b), c));
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    size_t pastes = 0;
    for (size_t at = 0; (at = text.str().find("RasterEdit(REDIT_PASTE,", at)) != std::string::npos;
         ++at)
        ++pastes;
    EXPECT_EQ(pastes, 3u) << "layers 1, 3 and 5, once each";
    EXPECT_EQ(doc.layerCount, 255);
    EXPECT_EQ(doc.Layer(3).visible, 0);
    EXPECT_EQ(doc.Layer(1).hasSelection, 0);
    EXPECT_EQ(doc.Layer(3).hasSelection, 0);
}

TEST_F(FsDocCommands, RasterBesideVectorRefusals)
{
    CFsDoc doc;
    build(doc, 48, 32);
    loadModel(doc.Layer(0), box(48, 32, 1, 1, 10, 4));
    EXPECT_EQ(doc.WriteRasterBesideVector(dir / "none.dxf"), 0) << "no active document";
    EXPECT_FALSE(std::filesystem::exists(dir / "none.tif"));

    docApp().active = &doc;
    const std::filesystem::path locked = dir / "locked.tif";
    std::ofstream(locked) << "keep";
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read);
    EXPECT_EQ(doc.WriteRasterBesideVector(dir / "locked.dwg"), 0);
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text, u"ファイルは上書き禁止ファイルです");
    EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(std::filesystem::file_size(locked), 4u);
    EXPECT_EQ(doc.layerCount, 255);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}
