// Rotate, mirror, turn, invert and resize: the document after each command
// against values computed by hand or a naive bit model, and undo and redo
// back to the states before and after.
#include "tests/document/undo_support.h"

#include "platform/ui.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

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
    // The size dialog answers OK with this resolution and size, paper and
    // orientation as the document has them.
    void answerResize(double dpi, double widthMm, double heightMm)
    {
        dialogs.resizeAnswer = ResizeSettings{};
        dialogs.resizeAnswer->dpi = dpi;
        dialogs.resizeAnswer->paperIndex = doc->paperIndex;
        dialogs.resizeAnswer->orientation = doc->orientation;
        dialogs.resizeAnswer->widthMm = widthMm;
        dialogs.resizeAnswer->heightMm = heightMm;
    }
    // Undo gives `before` back and redo `after`, and the saved document
    // after a redo is byte for byte the one after the command, the one
    // after a second undo the one after the first; with `savedBefore`, the
    // one after the first undo is the one saved before the command.
    void expectUndoRedo(const DocState& before, const DocState& after, int32_t layers = 2,
                        const std::vector<uint8_t>* savedBefore = nullptr)
    {
        const std::vector<uint8_t> afterFile = SavedBytes();
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(layers), before), "");
        const std::vector<uint8_t> beforeFile = SavedBytes();
        if (savedBefore) {
            EXPECT_TRUE(beforeFile == *savedBefore) << "saved after undo";
        }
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

// A quarter turn left as seen (y down): the top-right corner goes to the
// top-left, (x, y) to (y, W − 1 − x) — the map the survey frame's offsets
// follow for a turn by +90 degrees.
BitModel turnLeft(const BitModel& m)
{
    BitModel t(m.columns, m.rows);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            t.at(y, m.columns - 1 - x) = m.at(x, y);
    return t;
}

BitModel turnedBy(const BitModel& m, int degrees)
{
    BitModel t = m;
    for (int d = 0; d < degrees; d += 90)
        t = turnLeft(t);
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
    dialogs.layerChoiceAnswer.emplace();
    dialogs.layerChoiceAnswer->fill(1);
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
    dialogs.layerChoiceAnswer.emplace();
    dialogs.layerChoiceAnswer->fill(1);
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
    dialogs.layerChoiceAnswer->fill(0);
    (*dialogs.layerChoiceAnswer)[0] = 1;
    doc->OnRasterTurn(270);
    for (int32_t i : {0, 1, 254}) {
        doc->MakeEngineLayerCurrent(i);
        double wi = 0, hi = 0;
        ASSERT_EQ(GetCurrentLayerImageSize(&wi, &hi), REDIT_LAYER_IS_CURRENT);
        EXPECT_EQ(wi, w) << i;
        EXPECT_EQ(hi, h) << i;
    }
}

// Every layer turned by 90, 180 and 270 degrees: pixels against the bit
// model, the survey frame by the hand-computed turn of its offsets
// (sheet width W = 6 mm), and the A4 sheet standing the other way after a
// quarter turn. Undo puts all of it back exactly, redo gives the turned
// document again, and the file saved after undo is the one before.
TEST_F(FsDocTransform, TurnsMoveTheSurveyFrameAndUndoPutsItBack)
{
    const double pi = std::numbers::pi;
    struct Case {
        int degrees;
        double offsetX, offsetY, rotation; // from (1.5, 2) and 0.25
        int32_t orientation, sheetWidth, sheetHeight;
    };
    const Case cases[] = {
        {90, 2, 4.5, 0.25 + 3 * pi / 2, 0, 210, 297}, // (oy, W − ox)
        {180, -1.5, -2, 0.25 + pi, 1, 297, 210},      // (−ox, −oy)
        {270, -2, -4.5, 0.25 + pi / 2, 0, 210, 297},  // (−oy, ox − W)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        TearDown();
        SetUp();
        BitModel a(kHeight, kWidth), b(kHeight, kWidth);
        for (uint32_t x = 3; x < 12; ++x)
            a.at(x, 4) = 1;
        a.at(3, 5) = a.at(50, 33) = 1;
        b.at(58, 1) = b.at(0, 39) = 1;
        paint(0, a);
        paint(1, b);
        doc->Layer(0).blank = doc->Layer(1).blank = 0;
        doc->paperIndex = 1; // A4 landscape
        doc->UpdateSheetSize();
        doc->survey.offsetX = 1.5;
        doc->survey.offsetY = 2;
        doc->survey.rotation = 0.25;
        dialogs.layerChoiceAnswer.emplace();
        dialogs.layerChoiceAnswer->fill(1);
        const std::vector<uint8_t> savedBefore = SavedBytes();
        const DocState before = Capture();

        doc->OnRasterTurn(c.degrees);
        EXPECT_EQ(pixels(0), turnedBy(a, c.degrees));
        EXPECT_EQ(pixels(1), turnedBy(b, c.degrees));
        EXPECT_NEAR(doc->survey.offsetX, c.offsetX, 1e-12);
        EXPECT_NEAR(doc->survey.offsetY, c.offsetY, 1e-12);
        EXPECT_NEAR(doc->survey.rotation, c.rotation, 1e-12);
        EXPECT_EQ(doc->orientation, c.orientation);
        EXPECT_EQ(doc->sheetWidth, c.sheetWidth);
        EXPECT_EQ(doc->sheetHeight, c.sheetHeight);
        const DocState after = Capture();
        expectUndoRedo(before, after, 2, &savedBefore);
        EXPECT_EQ(doc->orientation, c.orientation);
        EXPECT_EQ(doc->sheetWidth, c.sheetWidth);

        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(doc->survey.offsetX, 1.5);
        EXPECT_EQ(doc->survey.offsetY, 2);
        EXPECT_EQ(doc->survey.rotation, 0.25);
        EXPECT_EQ(doc->orientation, 1);
        EXPECT_EQ(doc->sheetWidth, 297);
        EXPECT_EQ(doc->sheetHeight, 210);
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
    dialogs.layerChoiceAnswer.emplace();
    dialogs.layerChoiceAnswer->fill(1);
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
    dialogs.layerChoiceAnswer.emplace();
    dialogs.layerChoiceAnswer->fill(1);
    answerResize(2 * kDpi, 6, 4);
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // Rotate and mirror act on a selection of the bar.
    const auto selected = [this](auto command) {
        return [this, command] {
            selectWindow(0, 2, 2, 30, 30);
            command();
        };
    };
    const Case cases[] = {
        {"invert", [this] { doc->OnInvertImage(); }},
        {"half turn", [this] { doc->OnRasterTurn(180); }},
        {"quarter turn", [this] { doc->OnRasterTurn(90); }},
        {"rotate left", selected([this] { doc->OnEditRotate90L(); })},
        {"rotate right", selected([this] { doc->OnEditRotate90R(); })},
        {"mirror up-down", selected([this] { doc->OnEditMirror(1, 33380); })},
        {"mirror about the selection", selected([this] { doc->OnEditMirror(2, 33383); })},
        {"resize all", [this] { doc->OnModifyResize(); }},
        {"scale by two", selected([this] {
             doc->Layer(0).rasterScaleFlag = 1;
             doc->OnScaleSelectionBy2();
         })},
    };
    // Record files cannot be written: every raster record refuses.
    Options().WorkFolder = "/proc/tessmarline-none";
    const DocState before = Capture();
    const double dpi = doc->resolutionX;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t told = messages.messages().size();
        c.run();
        EXPECT_EQ(Describe(Capture(), before), "");
        EXPECT_EQ(undo().RecordCount(), 0);
        EXPECT_EQ(doc->resolutionX, dpi);
        ASSERT_EQ(messages.messages().size(), told + 1) << "the refusal is told";
        EXPECT_EQ(messages.messages().back().text,
                  u"元に戻す情報を保存できないため、実行できませんでした。");
        EXPECT_EQ(messages.messages().back().icon, MessageIcon::Error);
        for (int32_t i : {0, 1}) {
            doc->MakeEngineLayerCurrent(i);
            double w = 0, h = 0;
            ASSERT_EQ(GetCurrentLayerImageSize(&w, &h), REDIT_LAYER_IS_CURRENT);
            EXPECT_EQ(w, kWidth) << i;
            EXPECT_EQ(h, kHeight) << i;
        }
    }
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
    answerResize(2 * kDpi, 6, 4);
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
    // The dialog's fields stop far below: the command's own check stands
    // behind them.
    HandOverHost unchecked([](CjxDialog& d) {
        auto& resize = static_cast<CDlgResizeNew&>(d);
        resize.dpi = kDpi;
        resize.paperIndex = kPaperUser;
        resize.customWidthMm = 1e12;
    });
    const DialogHostScope scope(unchecked);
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
    // The image's centre line lies between its middle columns: column x
    // goes to W − 1 − x.
    BitModel mirrored(kHeight, kWidth);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            mirrored.at(kWidth - 1 - x, y) = m.at(x, y);
    const BitModel got = pixels(0);
    EXPECT_EQ(got, mirrored);
}

namespace {

// Black pixels of `m` moved by `place`; those that land outside fall off.
template <class Place>
BitModel moved(const BitModel& m, Place place)
{
    BitModel t(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            if (!m.at(x, y))
                continue;
            const auto [tx, ty] = place(static_cast<int>(x), static_cast<int>(y));
            if (tx >= 0 && ty >= 0 && tx < static_cast<int>(m.columns) &&
                ty < static_cast<int>(m.rows))
                t.at(static_cast<uint32_t>(tx), static_cast<uint32_t>(ty)) = 1;
        }
    return t;
}

// The black pixels as text, for a readable failure.
std::string blackPixels(const BitModel& m)
{
    std::string text = std::to_string(m.columns) + "x" + std::to_string(m.rows) + ":";
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y))
                text += " " + std::to_string(x) + "," + std::to_string(y);
    return text;
}

} // namespace

// The raster commands against the bit model. The selection of the shape
// reports its pixels' bounds 8 … 19 and 10 … 14, so its centre is
// (13.5, 12). The engine takes pixel indices as points: column x mirrored
// about c goes to 2c − x (about the image's centre line, (W − 1) / 2), so a
// mirror in place leaves the selection where it was. A right turn about c
// takes (x, y) to (cx − (y − cy), cy + (x − cx)); with a centre between
// two columns the pixel (13, 12) just before it goes to (14, 12), the
// image of its offset (−1/2, 0) rounded half up. Each goes through undo and
// redo with the files saved before and after.
TEST_F(FsDocTransform, RotateRightAndMirrorKindsInRasterMode)
{
    struct Case {
        const char* name;
        std::function<void(CFsDoc&)> run;
        std::function<std::pair<int, int>(int, int)> place;
        uint32_t command;
    };
    const Case cases[] = {
        {"rotate right", [](CFsDoc& d) { d.OnEditRotate90R(); },
         [](int x, int y) {
             return std::pair{26 - y, x - 1};
         },
         33379},
        {"mirror left-right", [](CFsDoc& d) { d.OnEditMirror(0, 33381); },
         [](int x, int y) {
             return std::pair{59 - x, y};
         },
         33381},
        {"mirror up-down", [](CFsDoc& d) { d.OnEditMirror(1, 33380); },
         [](int x, int y) {
             return std::pair{x, 39 - y};
         },
         33380},
        {"mirror left-right in place", [](CFsDoc& d) { d.OnEditMirror(2, 33383); },
         [](int x, int y) {
             return std::pair{27 - x, y};
         },
         33383},
        {"mirror up-down in place", [](CFsDoc& d) { d.OnEditMirror(3, 33382); },
         [](int x, int y) {
             return std::pair{x, 24 - y};
         },
         33382},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BitModel m(kHeight, kWidth);
        for (uint32_t x = 8; x < 20; ++x)
            m.at(x, 10) = 1; // an L and a dot: no symmetry
        for (uint32_t y = 10; y < 15; ++y)
            m.at(8, y) = 1;
        m.at(15, 13) = 1;
        paint(0, m);
        doc->Layer(0).blank = 0;
        const std::vector<uint8_t> savedBefore = SavedBytes();
        const DocState before = Capture();
        selectWindow(0, 2, 2, 30, 30);
        c.run(*doc);
        EXPECT_EQ(blackPixels(pixels(0)), blackPixels(moved(m, c.place)));
        EXPECT_EQ(frame.lastCommand, c.command);
        expectUndoRedo(before, Capture(), 2, &savedBefore);
    }
}

// Resize-all by pixels: a doubled resolution scales every image by two
// about the origin (each pixel becomes a 2 × 2 block), a larger sheet at
// the same resolution widens the canvas and keeps the pixels where they
// were. Undo and redo give the files saved before and after.
TEST_F(FsDocTransform, ResizeAllByPixelsThroughUndoAndRedo)
{
    struct Case {
        const char* name;
        double dpi, widthMm, heightMm;
        uint32_t width, height; // pixels after
        int factor;
        int32_t sheetWidth, sheetHeight; // mm after
    };
    const Case cases[] = {
        {"doubled resolution", 2 * kDpi, 6, 4, 2 * kWidth, 2 * kHeight, 2, 6, 4},
        {"larger sheet", kDpi, 8, 5, 80, 50, 1, 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BitModel a(kHeight, kWidth), b(kHeight, kWidth);
        for (uint32_t x = 4; x < 9; ++x)
            a.at(x, 3) = 1;
        a.at(59, 39) = 1;
        b.at(0, 0) = b.at(20, 30) = 1;
        paint(0, a);
        paint(1, b);
        doc->Layer(0).blank = doc->Layer(1).blank = 0;
        answerResize(c.dpi, c.widthMm, c.heightMm);
        const std::vector<uint8_t> savedBefore = SavedBytes();
        const DocState before = Capture();
        doc->OnModifyResize();
        for (int32_t i : {0, 1}) {
            const BitModel& m = i == 0 ? a : b;
            BitModel want(c.height, c.width);
            for (uint32_t y = 0; y < m.rows; ++y)
                for (uint32_t x = 0; x < m.columns; ++x)
                    for (int k = 0; k < c.factor * c.factor; ++k)
                        if (m.at(x, y))
                            want.at(x * c.factor + k % c.factor, y * c.factor + k / c.factor) = 1;
            EXPECT_EQ(pixels(i), want) << i;
        }
        EXPECT_EQ(doc->resolutionX, c.dpi);
        EXPECT_EQ(doc->sheetWidth, c.sheetWidth);
        EXPECT_EQ(doc->sheetHeight, c.sheetHeight);
        expectUndoRedo(before, Capture(), 2, &savedBefore);
        EXPECT_EQ(doc->sheetWidth, c.sheetWidth);
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(doc->resolutionX, kDpi);
        EXPECT_EQ(doc->userWidth, kWidth / 10);
        EXPECT_EQ(doc->sheetWidth, kWidth / 10);
    }
}

// Scale-by-two doubles the selection about the first corner of its bounds
// (the selected pixels' corner (36, 3), not their tile's nor the image's):
// (x, y) becomes the block at (36 + 2 (x − 36), 3 + 2 (y − 3)). Without the
// layer's scale flag nothing is scaled.
TEST_F(FsDocTransform, ScaleSelectionByTwo)
{
    BitModel m(kHeight, kWidth);
    for (uint32_t x = 36; x < 45; ++x)
        m.at(x, 3) = 1;
    for (uint32_t y = 3; y < 9; ++y)
        m.at(36, y) = 1;
    paint(0, m);
    doc->Layer(0).blank = 0;
    const BitModel unscaled = pixels(0);

    selectWindow(0, 34, 1, 50, 12);
    doc->OnScaleSelectionBy2();
    EXPECT_EQ(pixels(0), unscaled) << "the scale flag is clear";

    doc->Layer(0).rasterScaleFlag = 1;
    selectWindow(0, 34, 1, 50, 12);
    doc->OnScaleSelectionBy2();
    BitModel want(kHeight, kWidth);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y))
                for (uint32_t k = 0; k < 4; ++k)
                    want.at(36 + 2 * (x - 36) + k % 2, 3 + 2 * (y - 3) + k / 2) = 1;
    EXPECT_EQ(blackPixels(pixels(0)), blackPixels(want));
    EXPECT_FALSE(frame.viewUpdates.empty());
}

// A selection whose bounds are the pixels 38 … 76 of an image 83 wide has
// the whole pixel 57 as its centre; the way through millimetres at 10
// pixels per mm must not turn it into 56.99…, which the engine would
// take for 56.5. Mirrored in place, column x goes to 114 − x.
TEST_F(FsDocTransform, MirrorInPlaceKeepsAWholePixelCentre)
{
    BitModel m(kHeight, 83);
    for (uint32_t x = 40; x < 70; ++x)
        m.at(x, 6) = 1;
    m.at(40, 7) = 1;
    m.at(38, 9) = 1; // the selection's first and last columns
    m.at(76, 9) = 1;
    loadModel(doc->Layer(0), m);
    doc->MakeEngineLayerCurrent(0);
    doc->Layer(0).blank = 0;
    selectWindow(0, 34, 2, 80, 20);
    tagDVT2D centre{};
    ASSERT_EQ(doc->GetSelectionCenter(centre), 1);
    ASSERT_LT(centre.x * doc->pixelsPerMmX, 57) << "the round trip this guards against";
    doc->OnEditMirror(2, 33383);
    EXPECT_EQ(blackPixels(pixels(0)), blackPixels(moved(m, [](int x, int y) {
                  return std::pair{114 - x, y};
              })));
}

// A turn of layer 0 alone and then a turn of every layer, undone step by
// step: each undo gives back the page and every layer (a blank one too)
// as the snapshot before that turn holds them; redo gives the snapshots
// after.
TEST_F(FsDocTransform, TurnOfOneLayerThenOfEveryLayerUndoesToEachPageBefore)
{
    struct Case {
        int first, second; // degrees: layer 0 alone, then every layer
    };
    const Case cases[] = {{90, 90}, {90, 270}, {270, 90}, {90, 180}, {180, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        TearDown();
        SetUp();
        BitModel a(kHeight, kWidth), b(kHeight, kWidth);
        fillRect(a, 4, 4, 40, 30);
        fillRect(a, 44, 10, 58, 38);
        fillRect(b, 10, 20, 50, 24);
        fillRect(b, 30, 2, 33, 38);
        paint(0, a);
        paint(1, b);
        dialogs.layerChoiceAnswer.emplace();
        dialogs.layerChoiceAnswer->fill(0);
        (*dialogs.layerChoiceAnswer)[0] = 1;
        const DocState start = Capture(3);
        doc->OnRasterTurn(c.first);
        const DocState oneTurned = Capture(3);
        dialogs.layerChoiceAnswer->fill(1);
        doc->OnRasterTurn(c.second);
        const DocState allTurned = Capture(3);
        ASSERT_EQ(undo().RecordCount(), 2);

        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(3), oneTurned), "");
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(3), start), "");
        EXPECT_EQ(blackCount(pixels(0)), blackCount(a));
        EXPECT_EQ(pixels(1), b);
        EXPECT_EQ(doc->sheetWidth, 6);
        EXPECT_EQ(doc->sheetHeight, 4);
        for (int32_t i : {0, 1, 200}) {
            const reditLayerStatus s = statusOf(doc->Layer(i));
            EXPECT_EQ(s.imageWidth, kWidth) << i;
            EXPECT_EQ(s.imageHeight, kHeight) << i;
        }
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_EQ(Describe(Capture(3), oneTurned), "");
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_EQ(Describe(Capture(3), allTurned), "");
    }
}

// A quarter turn of layer 0 alone gives every layer a common square canvas
// on a square user sheet; of every layer, canvases standing the other way
// on a user sheet that stays as it was. A resize after either, undone,
// gives back those canvases and every pixel, not the sheet from before the
// turn.
TEST_F(FsDocTransform, ResizeAfterATurnUndoesToTheTurnedPage)
{
    struct Resize {
        const char* name;
        double dpi, widthMm, heightMm;
    };
    const Resize resizes[] = {
        {"doubled resolution", 2 * kDpi, 6, 6},
        {"halved resolution", kDpi / 2, 6, 6},
        {"larger sheet", kDpi, 9, 7},
        {"smaller sheet", kDpi, 5, 3},
    };
    struct Turn {
        bool everyLayer;
        uint32_t width, height; // every layer's canvas after it, pixels
        int32_t sheetW, sheetH; // mm
    };
    const Turn turns[] = {{false, kWidth, kWidth, 6, 6}, {true, kHeight, kWidth, 6, 4}};
    for (const Turn& t : turns)
        for (const Resize& c : resizes) {
            SCOPED_TRACE(std::string(t.everyLayer ? "every layer, " : "layer 0, ") + c.name);
            TearDown();
            SetUp();
            BitModel a(kHeight, kWidth), b(kHeight, kWidth);
            fillRect(a, 4, 4, 40, 30);
            fillRect(a, 44, 10, 58, 38);
            fillRect(b, 10, 20, 50, 24);
            fillRect(b, 30, 2, 33, 38);
            paint(0, a);
            paint(1, b);
            dialogs.layerChoiceAnswer.emplace();
            dialogs.layerChoiceAnswer->fill(t.everyLayer ? 1 : 0);
            (*dialogs.layerChoiceAnswer)[0] = 1;
            const DocState start = Capture(3);
            doc->OnRasterTurn(90);
            const DocState turned = Capture(3);
            for (int32_t i : {1, 2}) {
                ASSERT_EQ(turned.layers[i].columns, t.width) << i;
                ASSERT_EQ(turned.layers[i].rows, t.height) << i;
            }
            EXPECT_EQ(doc->sheetWidth, t.sheetW);
            EXPECT_EQ(doc->sheetHeight, t.sheetH);
            answerResize(c.dpi, c.widthMm, c.heightMm);
            doc->OnModifyResize();
            ASSERT_EQ(undo().RecordCount(), 2);
            const DocState resized = Capture(3);

            ASSERT_EQ(undo().Undo(), 1);
            EXPECT_EQ(Describe(Capture(3), turned), "");
            EXPECT_EQ(blackCount(pixels(1)), blackCount(b));
            ASSERT_EQ(undo().Undo(), 1);
            EXPECT_EQ(Describe(Capture(3), start), "");
            ASSERT_EQ(undo().Redo(), 1);
            EXPECT_EQ(Describe(Capture(3), turned), "");
            ASSERT_EQ(undo().Redo(), 1);
            EXPECT_EQ(Describe(Capture(3), resized), "");
        }
}

// Scale-by-two is one step: undo gives back the pixels as they were, redo
// the scaled ones.
TEST_F(FsDocTransform, ScaleSelectionByTwoIsUndone)
{
    BitModel m(kHeight, kWidth);
    fillRect(m, 36, 3, 45, 4);
    fillRect(m, 36, 3, 37, 9);
    fillRect(m, 5, 20, 12, 30); // outside the selection: stays
    paint(0, m);
    doc->Layer(0).rasterScaleFlag = 1;
    const std::vector<uint8_t> savedBefore = SavedBytes();
    const DocState before = Capture();
    selectWindow(0, 34, 1, 50, 12); // after the capture, which ends it
    doc->OnScaleSelectionBy2();
    ASSERT_EQ(undo().RecordCount(), 1);
    const DocState after = Capture();
    ASSERT_NE(Describe(after, before), "");
    expectUndoRedo(before, after, 2, &savedBefore);
}
