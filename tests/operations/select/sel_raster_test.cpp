// Object selection in raster mode through the view: a layer holding four
// separate black shapes, clicks and windows with Ctrl and the remove mode,
// against a naive bit-array model of which shapes end up selected (each
// shape's pixels found by a flood fill of the picture drawn in the test).
// Vectorize on select against the model and undo; the selection box
// against the shapes' hand-computed extents.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "operations/select/op_sel_obj.h"
#include "operations/select/sel_raster.h"
#include "operations/select/select_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/picture_bench.h"

namespace {

// 5 pixels a millimetre (127 dpi): the image covers the bench's 200 × 100
// mm sheet, and the bench shows 2 client pixels a millimetre, so a client
// pixel is 2.5 image pixels.
constexpr double kPpm = 5;
constexpr double kDpi = 127;
constexpr uint32_t kColumns = 1000, kRows = 500;

// Shapes in image pixels, each far from the others.
struct Shape {
    const char* name;
    uint32_t x0, y0, x1, y1; // its extent, both ends included
    tagDVT2D click;          // a sheet point on it, mm
};
constexpr uint32_t A = 1, B = 2, C = 4, D = 8;
constexpr std::array<Shape, 4> kShapes{{
    {"horizontal bar", 100, 100, 300, 105, {40, 20.5}},
    {"vertical bar", 400, 100, 405, 300, {80.5, 40}},
    {"diagonal", 550, 100, 755, 300, {130.5, 40}},
    {"square", 850, 400, 870, 420, {172, 82}},
}};

void drawShapes(BitModel& m)
{
    fillRect(m, 100, 100, 300, 105);
    fillRect(m, 400, 100, 405, 300);
    for (uint32_t i = 0; i <= 200; ++i)
        for (uint32_t k = 0; k < 6; ++k)
            m.at(550 + i + k, 100 + i) = 1;
    fillRect(m, 850, 400, 870, 420);
}

class SelRasterTest : public PictureBenchTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        PictureBenchTest::SetUp();
        drawShapes(picture);
        for (size_t i = 0; i < kShapes.size(); ++i)
            shapes[i] = objectAt(picture, kShapes[i].x0, kShapes[i].y0);
        ASSERT_NO_FATAL_FAILURE(OpenBench(picture, "shapes.tif", 2));
        bench->Manager().UseFactoryTable(SelectFactoryTable());
        ASSERT_EQ(bench->Manager().CreateOperation(ID_SELECT_OBJECT, 0), 1);
    }

    CKRsVtGrp& Root() { return *Doc().RootGroup(); }

    // The pixels of the shapes in `bits`.
    BitModel Shapes(uint32_t bits) const
    {
        BitModel m(kRows, kColumns);
        for (size_t i = 0; i < shapes.size(); ++i)
            if (bits & (1u << i))
                m = orModels(m, shapes[i]);
        return m;
    }
    // Selects the shapes by windows round their extents, a command the
    // operation does not use.
    void Preselect(uint32_t bits)
    {
        for (size_t i = 0; i < kShapes.size(); ++i)
            if (bits & (1u << i)) {
                const Shape& s = kShapes[i];
                const gPoint a{s.x0 - 5.0, s.y0 - 5.0}, b{s.x1 + 5.0, s.y1 + 5.0};
                ASSERT_EQ(Layer().SelectWindow(&a, &b, 0), 1);
            }
        ExpectSelected(bits);
    }
    // The layer's selection is exactly the shapes in `bits`, the rest of
    // the picture stays in the image and nothing is lost.
    void ExpectSelected(uint32_t bits)
    {
        Layer().Preamble();
        const BitModel selected = selection();
        uint32_t touched = 0; // the shapes with a selected pixel, for the message
        for (size_t i = 0; i < shapes.size(); ++i)
            for (size_t p = 0; p < selected.px.size(); ++p)
                if (selected.px[p] && shapes[i].px[p]) {
                    touched |= 1u << i;
                    break;
                }
        EXPECT_EQ(touched, bits);
        EXPECT_EQ(blackCount(selected), blackCount(Shapes(bits)));
        EXPECT_TRUE(selected == Shapes(bits));
        EXPECT_TRUE(current() == andNotModels(picture, Shapes(bits)));
        EXPECT_EQ(Layer().hasSelection, bits ? 1 : 0);
    }
    void Gesture(BenchPoint at, BenchPoint to, uint32_t keys)
    {
        bench->Run(
            std::vector<BenchRow>{{.input = BenchInput::Drag, .at = at, .to = to, .keys = keys}});
    }
    void Click(tagDVT2D at, uint32_t keys = 0) { Gesture(Mm(at.x, at.y), Mm(at.x, at.y), keys); }
    void Type(double x, double y)
    {
        const std::string text =
            std::to_string(x) + "," + std::to_string(Doc().SheetHeightMm() - y);
        bench->Run(std::vector<BenchRow>{
            {.input = BenchInput::Typed, .text = std::u16string(text.begin(), text.end())}});
    }

    BitModel picture{kRows, kColumns};
    std::array<BitModel, 4> shapes{};
};

struct RasterCase {
    const char* name;
    int removeMode;
    uint32_t before;
    BenchPoint at, to;
    uint32_t keys;
    uint32_t after;
};

TEST_F(SelRasterTest, ClicksAndWindowsFollowTheRemoveModeAndCtrl)
{
    const auto on = [](uint32_t i) { return Mm(kShapes[i].click.x, kShapes[i].click.y); };
    const RasterCase cases[] = {
        {"click adds the object", 0, 0, on(0), on(0), 0, A},
        {"click adds to what is selected", 0, B, on(0), on(0), 0, A | B},
        {"click on a selected object keeps it", 0, A, on(0), on(0), 0, A},
        {"ctrl click removes", 0, A | B, on(0), on(0), MK_CONTROL, B},
        {"remove mode: click removes", 1, A | B, on(1), on(1), 0, A},
        {"remove mode: ctrl click adds", 1, B, on(0), on(0), MK_CONTROL, A | B},
        {"short drag is a click", 0, 0, on(2), Mm(131.5, 40.5), 0, C},
        {"window crossing two objects", 0, 0, Mm(30, 15), Mm(90, 45), 0, A | B},
        {"window drawn backwards", 0, D, Mm(90, 45), Mm(30, 15), 0, A | B | D},
        {"window inside an object's extent", 0, 0, Mm(125, 30), Mm(135, 50), 0, C},
        {"window on white picks nothing", 0, A, Mm(100, 60), Mm(120, 90), 0, A},
        {"remove mode: window removes", 1, A | B | C, Mm(30, 15), Mm(90, 45), 0, C},
        {"ctrl window removes", 0, A | C, Mm(30, 15), Mm(135, 50), MK_CONTROL, 0},
        {"remove mode: ctrl window adds", 1, 0, Mm(30, 15), Mm(90, 45), MK_CONTROL, A | B},
    };
    for (const RasterCase& c : cases) {
        SCOPED_TRACE(c.name);
        (void)Layer().SelectWholeImage(1, 1); // nothing selected is fine
        Doc().rasterRemoveMode = 0;
        Preselect(c.before);
        Doc().rasterRemoveMode = c.removeMode;
        bench->Frame().viewUpdates.clear();
        Gesture(c.at, c.to, c.keys);
        ExpectSelected(c.after);
        EXPECT_EQ(bench->Frame().viewUpdates.size(), 1u);
        EXPECT_EQ(bench->Manager().MainOperation()->GetStep(), 0);
        EXPECT_EQ(Root().Count(), 0);
        EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    }
}

TEST_F(SelRasterTest, AClickOnWhiteSpaceChangesNothing)
{
    Preselect(B);
    for (const int removeMode : {0, 1})
        for (const uint32_t keys : {0u, uint32_t{MK_CONTROL}}) {
            Doc().rasterRemoveMode = removeMode;
            Click({100, 80}, keys);
            ExpectSelected(B);
        }
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    EXPECT_EQ(bench->Ui().waitCursorDepth(), 0);
}

// Without an image on the active layer, or with an empty picture, a
// gesture touches no layer and draws nothing.
TEST_F(SelRasterTest, NoActiveLayerOrAnEmptyPictureDoesNothing)
{
    Doc().activeLayer = 1; // in use, without an image
    bench->Frame().viewUpdates.clear();
    Click(kShapes[0].click);
    Gesture(Mm(30, 15), Mm(90, 45), 0);
    Type(40, 20.5);
    Type(40, 20.5);
    EXPECT_TRUE(bench->Frame().viewUpdates.empty());
    Doc().activeLayer = 0;
    ExpectSelected(0);

    ASSERT_EQ(Doc().Layer(1).CreateBlankImage(kColumns, kRows, kDpi, kDpi), 1);
    Doc().activeLayer = 1;
    Click(kShapes[0].click);
    Gesture(Mm(30, 15), Mm(90, 45), 0);
    EXPECT_TRUE(bench->Frame().viewUpdates.empty());
    EXPECT_EQ(Doc().Layer(1).hasSelection, 0);
    Doc().activeLayer = 0;
    ExpectSelected(0);
}

// From vector mode, the raster selection command switches the document
// to raster selection; the object selection stays and picks raster, and
// the remove mode command turns its clicks round.
TEST_F(SelRasterTest, TheModeCommandsLeadToRasterSelection)
{
    Doc().vectorMode = 1;
    ASSERT_EQ(bench->Manager().CreateOperation(CMD_SELECT, 0), 1);
    Click(kShapes[0].click);
    ExpectSelected(0);
    ASSERT_TRUE(Doc().OnCmdMsg(ID_SELECT_RSMODE));
    EXPECT_EQ(Doc().vectorMode, 0);
    EXPECT_EQ(bench->Manager().CurrentOperation(), uint32_t{ID_SELECT_OBJECT});
    Click(kShapes[0].click);
    Click(kShapes[1].click);
    ExpectSelected(A | B);
    Doc().OnSelectRemoveMode();
    Click(kShapes[0].click);
    ExpectSelected(B);
    Doc().OnSelectAddMode();
    Click(kShapes[2].click);
    ExpectSelected(B | C);
}

// Typed corners select as a click or a window, always adding, whatever
// the remove mode.
TEST_F(SelRasterTest, TypedPointsAlwaysAdd)
{
    Doc().rasterRemoveMode = 1;
    Preselect(A);
    Type(kShapes[0].click.x, kShapes[0].click.y);
    Type(kShapes[0].click.x, kShapes[0].click.y);
    ExpectSelected(A);
    Type(kShapes[1].click.x, kShapes[1].click.y);
    Type(kShapes[1].click.x, kShapes[1].click.y);
    ExpectSelected(A | B);
    Type(125, 30);
    Type(135, 50);
    ExpectSelected(A | B | C);
}

// The remove flag table of the shared rule: the object kind inverts by
// Ctrl, the line kinds by Shift and add while vectorize on select is on.
TEST_F(SelRasterTest, RemoveFlagRule)
{
    struct FlagCase {
        int removeMode, action;
        uint32_t keys;
        RemoveInvertKey key;
        int flag;
    };
    constexpr uint32_t ctrl = MK_CONTROL, shift = MK_SHIFT;
    const FlagCase cases[] = {
        {0, 0, 0, RemoveInvertKey::Ctrl, 0},      {0, 0, ctrl, RemoveInvertKey::Ctrl, 1},
        {1, 0, 0, RemoveInvertKey::Ctrl, 1},      {1, 0, ctrl, RemoveInvertKey::Ctrl, 0},
        {0, 0, shift, RemoveInvertKey::Ctrl, 0},  {1, 2, 0, RemoveInvertKey::Ctrl, 1},
        {0, 0, shift, RemoveInvertKey::Shift, 1}, {1, 0, shift, RemoveInvertKey::Shift, 0},
        {1, 0, ctrl, RemoveInvertKey::Shift, 1},  {1, 2, 0, RemoveInvertKey::Shift, 0},
        {0, 2, shift, RemoveInvertKey::Shift, 0}, {1, 1, 0, RemoveInvertKey::Shift, 1},
    };
    for (const FlagCase& c : cases) {
        Doc().rasterRemoveMode = c.removeMode;
        Doc().selectAndCut = c.action;
        EXPECT_EQ(RasterRemoveFlag(Doc(), c.keys, c.key), c.flag)
            << c.removeMode << " " << c.action << " " << c.keys;
    }
}

// With the select action mode 2 an adding click converts the selection at
// once under one record of type 5; undo gives the raster back pixel for
// pixel and takes the entities away. A removing click converts nothing.
TEST_F(SelRasterTest, VectorizeOnSelectUnderOneRecord)
{
    Doc().selectAndCut = kSelectActionVectorize;
    Options().Convert.deleteRaster = 1;
    Doc().rasterRemoveMode = 1;
    Preselect(B);
    Click(kShapes[1].click); // removes B: no conversion
    ExpectSelected(0);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    EXPECT_EQ(Root().Count(), 0);

    Click(kShapes[0].click, MK_CONTROL); // adds A
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 5);
    ASSERT_GE(Root().Count(), 1);
    for (int32_t i = 0; i < Root().Count(); ++i) {
        DBox box = DBox::Empty();
        ASSERT_NE(Root().At(i)->GetBoundingBox(box), 0);
        EXPECT_GE(box.minX, kShapes[0].x0 / kPpm - 0.5);
        EXPECT_LE(box.maxX, kShapes[0].x1 / kPpm + 0.5);
        EXPECT_GE(box.minY, kShapes[0].y0 / kPpm - 0.5);
        EXPECT_LE(box.maxY, kShapes[0].y1 / kPpm + 0.5);
    }
    EXPECT_EQ(Layer().hasSelection, 0);
    EXPECT_EQ(whole(Layer()), andNotModels(picture, Shapes(A))) << "the converted bar is erased";
    EXPECT_NE(Doc().IsModified(), 0);

    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    EXPECT_EQ(whole(Layer()), picture);
    EXPECT_EQ(Root().Count(), 0);
}

// A conversion that fails with "CnvDel" on: the record's replay puts the
// layer back as it was before the conversion, nothing selected.
TEST_F(SelRasterTest, AFailedConversionIsPutBack)
{
    Doc().selectAndCut = kSelectActionVectorize;
    Options().Convert.deleteRaster = 1;
    Click(kShapes[3].click);
    EXPECT_EQ(Root().Count(), 0) << "a square this small converts to nothing";
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 5);
    EXPECT_EQ(Layer().hasSelection, 0);
    EXPECT_EQ(saved(Layer()), picture) << "every pixel back in the image, none selected";
}

// When the undo record cannot be opened (its work folder cannot be made)
// the selection is not converted: it stays selected, nothing is recorded.
TEST_F(SelRasterTest, NoConversionWithoutItsRecord)
{
    Doc().selectAndCut = kSelectActionVectorize;
    {
        std::ofstream blocker(path("blocker"));
    }
    Options().WorkFolder = dir / "blocker" / "work";
    Click(kShapes[0].click);
    Options().WorkFolder = dir;
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
    EXPECT_EQ(Root().Count(), 0);
    ExpectSelected(A);
}

// The selection box of a layer: the selected shapes' extents in mm; none
// without a selection; the layer asked about is made current first.
TEST_F(SelRasterTest, SelectionBoxOfTheSelectedShapes)
{
    ASSERT_EQ(Doc().Layer(1).CreateBlankImage(kColumns, kRows, kDpi, kDpi), 1);
    DBox box{1, 2, 3, 4};
    EXPECT_EQ(GetRasterSelectionBox(Doc(), box, 0), 0);
    EXPECT_EQ(engineCurrentLayerNumber, Layer().engineLayer);
    EXPECT_EQ(box.minX, 1);
    EXPECT_EQ(box.maxY, 4);
    Preselect(A | C);
    ASSERT_EQ(GetRasterSelectionBox(Doc(), box, 0), 1);
    EXPECT_DOUBLE_EQ(box.minX, 100 / kPpm);
    EXPECT_DOUBLE_EQ(box.minY, 100 / kPpm);
    EXPECT_DOUBLE_EQ(box.maxX, 755 / kPpm);
    EXPECT_DOUBLE_EQ(box.maxY, 300 / kPpm);
    EXPECT_EQ(GetRasterSelectionBox(Doc(), box, 1), 0) << "nothing selected on layer 1";
    EXPECT_EQ(engineCurrentLayerNumber, Doc().Layer(1).engineLayer);
    EXPECT_EQ(GetRasterSelectionBox(Doc(), box, 2), 0) << "no image on layer 2";
    EXPECT_EQ(engineCurrentLayerNumber, Doc().Layer(1).engineLayer);
}

} // namespace
