// Rotate, mirror, turn, invert and resize: the document after each command
// against values computed by hand or a naive bit model, and undo and redo
// back to the states before and after.
#include "tests/document/undo_support.h"

#include "platform/ui.h"

#include <cmath>
#include <numbers>

namespace {

class FsDocTransform : public UndoTest {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;

    void SetUp() override
    {
        UndoTest::SetUp();
        previousUi = installUiServices(&messages);
        SetActiveDocument(doc.get());
        doc->screenFactor = 0.1;
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        installUiServices(previousUi);
        UndoTest::TearDown();
    }
    // Undo gives `before` back and redo `after`, and the saved document
    // after a redo is byte for byte the one after the command, the one
    // after a second undo the one after the first.
    void expectUndoRedo(const DocState& before, const DocState& after, int32_t layers = 2)
    {
        const std::vector<uint8_t> afterFile = SavedBytes();
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(layers), before), "");
        const std::vector<uint8_t> beforeFile = SavedBytes();
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_EQ(Describe(Capture(layers), after), "");
        EXPECT_TRUE(SavedBytes() == afterFile) << "saved after redo";
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_TRUE(SavedBytes() == beforeFile) << "saved after undo again";
        ASSERT_EQ(undo().Redo(), 1);
    }
    const CKRVLine& lineAt(int32_t i) { return static_cast<const CKRVLine&>(*root().At(i)); }
};

BitModel turnHalf(const BitModel& m)
{
    BitModel t(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            t.at(m.columns - 1 - x, m.rows - 1 - y) = m.at(x, y);
    return t;
}

BitModel inverted(const BitModel& m)
{
    BitModel t = m;
    for (auto& p : t.px)
        p = p ? 0 : 1;
    return t;
}

} // namespace

// A quarter turn left about the selection's centre: (x, y) goes to
// (cx + (y − cy), cy − (x − cx)) on the sheet, whose y runs down.
TEST_F(FsDocTransform, RotateInVectorModeTurnsAboutTheSelectionCentre)
{
    doc->vectorMode = 1;
    addLine(1, 1, 3, 1);
    addLine(0.5, 3, 0.5, 3.5); // not selected: stays
    select(0);
    const DocState before = Capture();
    doc->OnEditRotate90L();
    // Centre (2, 1): the box of the line widened to 0.1 in y.
    const CKRVLine& turned = lineAt(root().Count() - 1);
    EXPECT_NEAR(turned.start.x, 2, 1e-9);
    EXPECT_NEAR(turned.start.y, 2, 1e-9);
    EXPECT_NEAR(turned.end.x, 2, 1e-9);
    EXPECT_NEAR(turned.end.y, 0, 1e-9);
    EXPECT_EQ(root().Count(), 2);
    EXPECT_EQ(frame.lastCommand, 33378u);
    // The clipboard now holds the original, its kind is unchanged.
    ASSERT_EQ(VectorPasteGroup().Count(), 1);
    EXPECT_NEAR(static_cast<const CKRVLine&>(*VectorPasteGroup().At(0)).end.x, 3, 1e-9);
    EXPECT_EQ(docApp().clipboardKind, 0);
    expectUndoRedo(before, Capture());
}

// Mirror kinds 0 and 1 flip about the sheet's centre lines, 2 and 3 about
// the selection's own.
TEST_F(FsDocTransform, MirrorKindsInVectorMode)
{
    doc->vectorMode = 1;
    struct Case {
        int kind;
        double x0, y0, x1, y1; // the mirrored line
    };
    // The sheet is 6 × 4 mm; the line runs from (1, 1) to (2, 1.5).
    const Case cases[] = {
        {0, 5, 1, 4, 1.5},
        {1, 1, 3, 2, 2.5},
        {2, 2, 1, 1, 1.5},
        {3, 1, 1.5, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        root().Clear();
        for (auto& list : root().drawOrder)
            list.clear();
        doc->selection.Empty();
        addLine(1, 1, 2, 1.5);
        select(0);
        const DocState before = Capture();
        doc->OnEditMirror(c.kind, 33380);
        const CKRVLine& m = lineAt(0);
        EXPECT_NEAR(m.start.x, c.x0, 1e-9);
        EXPECT_NEAR(m.start.y, c.y0, 1e-9);
        EXPECT_NEAR(m.end.x, c.x1, 1e-9);
        EXPECT_NEAR(m.end.y, c.y1, 1e-9);
        expectUndoRedo(before, Capture());
    }
}

TEST_F(FsDocTransform, NothingSelectedDoesNothing)
{
    doc->vectorMode = 1;
    addLine(1, 1, 2, 2);
    doc->OnEditRotate90R();
    doc->OnEditMirror(0, 33381);
    EXPECT_EQ(undo().RecordCount(), 0);
    EXPECT_TRUE(frame.viewUpdates.empty());
    EXPECT_EQ(frame.lastCommand, 0u);
}

// Inverting the active layer against the naive model, and back.
TEST_F(FsDocTransform, InvertTheActiveLayer)
{
    BitModel m(kHeight, kWidth);
    for (uint32_t x = 5; x < 40; ++x)
        m.at(x, 7) = 1;
    paint(0, m);
    const DocState before = Capture();
    doc->OnModifyInvert();
    EXPECT_EQ(pixels(0), inverted(m));
    EXPECT_EQ(frame.lastCommand, 33764u);
    expectUndoRedo(before, Capture());
}

// Half a turn of every layer turns each picture about its centre and
// keeps paper and orientation; the survey frame turns with the sheet.
TEST_F(FsDocTransform, HalfTurnOfEveryLayer)
{
    BitModel a(kHeight, kWidth), b(kHeight, kWidth);
    a.at(3, 4) = a.at(10, 30) = 1;
    b.at(50, 2) = 1;
    paint(0, a);
    paint(1, b);
    doc->Layer(0).blank = doc->Layer(1).blank = 0;
    const int32_t orientation = doc->orientation;
    frame.layerChoiceAnswer.emplace();
    frame.layerChoiceAnswer->fill(1);
    const DocState before = Capture();
    doc->OnRasterTurn(180);
    EXPECT_EQ(pixels(0), turnHalf(a));
    EXPECT_EQ(pixels(1), turnHalf(b));
    EXPECT_EQ(doc->orientation, orientation);
    EXPECT_NEAR(doc->survey.rotation, std::numbers::pi, 1e-9);
    expectUndoRedo(before, Capture());

    // Three more half turns... two give the frame's rotation 0 again.
    doc->OnRasterTurn(180);
    EXPECT_EQ(doc->survey.rotation, 0);
}

// A quarter turn of every layer flips the orientation; of some layers it
// gives every layer the common canvas.
TEST_F(FsDocTransform, QuarterTurns)
{
    BitModel a(kHeight, kWidth);
    a.at(1, 1) = 1;
    paint(0, a);
    doc->Layer(0).blank = 0;
    frame.layerChoiceAnswer.emplace();
    frame.layerChoiceAnswer->fill(1);
    const int32_t orientation = doc->orientation;
    doc->paperIndex = 1;
    doc->OnRasterTurn(90);
    EXPECT_EQ(doc->orientation, orientation == 1 ? 0 : 1);
    double w = 0, h = 0;
    doc->MakeEngineLayerCurrent(0);
    ASSERT_EQ(GetCurrentLayerImageSize(&w, &h), REDIT_LAYER_IS_CURRENT);
    EXPECT_EQ(w, kHeight);
    EXPECT_EQ(h, kWidth);

    // Only layer 0 turns back: every layer gets the same canvas.
    frame.layerChoiceAnswer->fill(0);
    (*frame.layerChoiceAnswer)[0] = 1;
    doc->OnRasterTurn(270);
    for (int32_t i : {0, 1, 254}) {
        doc->MakeEngineLayerCurrent(i);
        double wi = 0, hi = 0;
        ASSERT_EQ(GetCurrentLayerImageSize(&wi, &hi), REDIT_LAYER_IS_CURRENT);
        EXPECT_EQ(wi, w) << i;
        EXPECT_EQ(hi, h) << i;
    }
}

// A layer that cannot turn part-way: the layers already turned and the
// survey frame go back, no record stays, and the user is told.
TEST_F(FsDocTransform, TurnFailingPartWayRestoresEverything)
{
    BitModel a(kHeight, kWidth);
    a.at(2, 3) = 1;
    paint(0, a);
    doc->survey.offsetX = 1;
    doc->survey.offsetY = 2;
    const SurveyFrame survey = doc->survey;
    // Layer 3's engine layer loses its image: its turn fails.
    doc->MakeEngineLayerCurrent(3);
    (void)RasterEdit(REDIT_CLOSE, nullptr);
    frame.layerChoiceAnswer.emplace();
    frame.layerChoiceAnswer->fill(1);
    const DocState before = Capture();
    doc->OnRasterTurn(180);
    EXPECT_EQ(Describe(Capture(), before), "");
    EXPECT_EQ(doc->survey.offsetX, survey.offsetX);
    EXPECT_EQ(doc->survey.rotation, survey.rotation);
    EXPECT_EQ(undo().RecordCount(), 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].icon, MessageIcon::Error);
}

// A command whose undo record cannot open changes nothing and says so.
TEST_F(FsDocTransform, UnrecordableCommandsChangeNothing)
{
    BitModel m(kHeight, kWidth);
    for (uint32_t x = 5; x < 20; ++x)
        m.at(x, 9) = 1;
    paint(0, m);
    doc->Layer(0).blank = 0;
    // Record files cannot be written: every raster record refuses.
    Options().WorkFolder = "/proc/tessmarline-none";
    const DocState before = Capture();
    doc->OnInvertImage();
    EXPECT_EQ(Describe(Capture(), before), "");
    EXPECT_EQ(messages.messages().size(), 1u) << "the refusal is told";
    frame.layerChoiceAnswer.emplace();
    frame.layerChoiceAnswer->fill(1);
    doc->OnRasterTurn(180);
    EXPECT_EQ(Describe(Capture(), before), "");
    EXPECT_EQ(undo().RecordCount(), 0);
    Options().WorkFolder = dir;
}

// A new resolution keeps the sheet in millimetres: every image grows by
// the ratio; sizes the engine cannot hold are refused before anything
// changes.
TEST_F(FsDocTransform, ResizeAll)
{
    BitModel m(kHeight, kWidth);
    m.at(10, 10) = 1;
    paint(0, m);
    doc->Layer(0).blank = 0;
    frame.resizeAnswer = ResizeSettings{};
    frame.resizeAnswer->dpi = 2 * kDpi;
    frame.resizeAnswer->paperIndex = doc->paperIndex;
    frame.resizeAnswer->orientation = doc->orientation;
    frame.resizeAnswer->widthMm = 6;
    frame.resizeAnswer->heightMm = 4;
    const DocState before = Capture();
    doc->OnModifyResize();
    EXPECT_FALSE(frame.commandBarLocked);
    EXPECT_EQ(frame.lastCommand, 33740u);
    for (int32_t i : {0, 1, 200}) {
        doc->MakeEngineLayerCurrent(i);
        double w = 0, h = 0;
        ASSERT_EQ(GetCurrentLayerImageSize(&w, &h), REDIT_LAYER_IS_CURRENT);
        EXPECT_EQ(w, 2 * kWidth) << i;
        EXPECT_EQ(h, 2 * kHeight) << i;
    }
    EXPECT_EQ(doc->resolutionX, 2 * kDpi);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(), before), "");

    const int32_t records = undo().RecordCount();
    frame.resizeAnswer->dpi = kDpi;
    frame.resizeAnswer->paperIndex = kPaperUser;
    frame.resizeAnswer->widthMm = 1e12;
    const DocState kept = Capture();
    doc->OnModifyResize();
    EXPECT_EQ(Describe(Capture(), kept), "");
    EXPECT_EQ(undo().RecordCount(), records);
    EXPECT_FALSE(frame.commandBarLocked);
}

namespace {

// The black pixels of a model moved to start at (0, 0).
std::vector<std::pair<uint32_t, uint32_t>> shapeOf(const BitModel& m)
{
    std::vector<std::pair<uint32_t, uint32_t>> pixels;
    uint32_t minX = UINT32_MAX, minY = UINT32_MAX;
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y)) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
            }
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y))
                pixels.emplace_back(x - minX, y - minY);
    std::sort(pixels.begin(), pixels.end());
    return pixels;
}

} // namespace

// In raster mode the selected pixels turn a quarter left (as seen, y down:
// (x, y) goes to (y, −x) up to a shift) and mirror about the image's
// vertical centre line.
TEST_F(FsDocTransform, RotateAndMirrorInRasterMode)
{
    BitModel m(kHeight, kWidth);
    for (uint32_t x = 8; x < 20; ++x)
        m.at(x, 10) = 1; // an L: a bar and a foot
    for (uint32_t y = 10; y < 15; ++y)
        m.at(8, y) = 1;
    paint(0, m);
    doc->Layer(0).blank = 0;
    const DocState before = Capture(); // reading the pixels ends a selection
    selectWindow(0, 2, 2, 30, 30);
    doc->OnEditRotate90L();
    BitModel turned(kWidth, kHeight);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y))
                turned.at(y, m.columns - 1 - x) = 1;
    EXPECT_EQ(shapeOf(pixels(0)), shapeOf(turned));
    expectUndoRedo(before, Capture());

    ASSERT_EQ(undo().Undo(), 1);
    selectWindow(0, 2, 2, 30, 30);
    doc->OnEditMirror(0, 33381);
    // The engine mirrors in the line x = W / 2 of pixel coordinates, so
    // column x goes to W − x.
    BitModel mirrored(kHeight, kWidth);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 1; x < m.columns; ++x)
            mirrored.at(kWidth - x, y) = m.at(x, y);
    const BitModel got = pixels(0);
    EXPECT_EQ(got, mirrored);
}
