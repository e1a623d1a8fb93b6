// The array copy against hand-computed positions (vector) and a naive bit
// model (raster), the command's unit conversion through its dialog, and
// undo and redo back to byte-identical saved documents.
#include "tests/document/undo_support.h"

#include <set>
#include <string>
#include <utility>

#include "dialogs/model/dlg_copy_array.h"
#include "environment/option_values.h"

namespace {

class FsDocArray : public UndoTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        UndoTest::SetUp();
        SetActiveDocument(doc.get());
        doc->screenFactor = 0.01;
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        UndoTest::TearDown();
        ResetOptionValues();
    }
    // A sheet of width × height mm at 10 dots a mm, in vector mode.
    void useSheet(uint32_t widthMm, uint32_t heightMm)
    {
        doc->vectorMode = 1;
        doc->userWidth = int32_t(widthMm);
        doc->userHeight = int32_t(heightMm);
        doc->UpdateSheetSize();
        doc->MakeEngineLayerCurrent(0);
        gPoint origin{0, 0};
        ASSERT_EQ(doc->Layer(0).ResizeCanvas(widthMm * 10.0, heightMm * 10.0, &origin), 1);
    }
    // The start points of the root group's lines, to a micrometre.
    std::set<std::pair<long, long>> starts()
    {
        std::set<std::pair<long, long>> s;
        for (int32_t i = 0; i < root().Count(); ++i) {
            const auto& line = static_cast<const CKRVLine&>(*root().At(i));
            s.emplace(std::lround(line.start.x * 1000), std::lround(line.start.y * 1000));
        }
        return s;
    }
    // Undo gives the document saved before back, redo the one after, byte
    // for byte, twice over.
    void expectUndoRedo(const std::vector<uint8_t>& before)
    {
        const std::vector<uint8_t> after = SavedBytes();
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(undo().Undo(), 1);
            EXPECT_TRUE(SavedBytes() == before) << "saved after undo, round " << round;
            ASSERT_EQ(undo().Redo(), 1);
            EXPECT_TRUE(SavedBytes() == after) << "saved after redo, round " << round;
        }
    }
    static ScriptedDialogHost::Answer arrayAnswer(int32_t columns, int32_t rows, double x, double y)
    {
        return {{{"columns", double(columns)},
                 {"rows", double(rows)},
                 {"spacingX", x},
                 {"spacingY", y}},
                kIdOk};
    }
};

std::set<std::pair<long, long>> pointsMm(std::initializer_list<std::pair<double, double>> points)
{
    std::set<std::pair<long, long>> s;
    for (const auto& [x, y] : points)
        s.emplace(std::lround(x * 1000), std::lround(y * 1000));
    return s;
}

// The black pixels as text, for a readable failure.
std::string blackPixels(const BitModel& m)
{
    std::string text;
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y))
                text += " " + std::to_string(x) + "," + std::to_string(y);
    return text;
}

} // namespace

// Columns go right, rows up (against the sheet's y); the grid stops at the
// sheet: a column whose copy would start right of the width, a row whose
// copy would lie wholly above the top, and every one after it.
TEST_F(FsDocArray, VectorGridStopsAtTheSheet)
{
    struct Case {
        const char* what;
        double x, y; // the line from (x, y) to (x + 10, y)
        int32_t columns, rows;
        double dx, dy;
        std::set<std::pair<long, long>> expected;
    };
    const Case cases[] = {
        {"3 by 2 inside", 100, 100, 3, 2, 20, 30,
         pointsMm({{100, 100}, {120, 100}, {140, 100}, {100, 70}, {120, 70}, {140, 70}})},
        {"the first copy would start at 350 on a 297 wide sheet", 250, 100, 3, 1, 100, 10,
         pointsMm({{250, 100}})},
        {"the third column would start at 300", 260, 100, 4, 1, 20, 10,
         pointsMm({{260, 100}, {280, 100}})},
        {"the third row would lie above the top", 10, 50, 1, 5, 10, 30,
         pointsMm({{10, 50}, {10, 20}})},
        {"a row on the top edge is made", 10, 50, 1, 5, 10, 25,
         pointsMm({{10, 50}, {10, 25}, {10, 0}})},
        {"both limits", 280, 20, 5, 5, 10, 15,
         pointsMm({{280, 20}, {290, 20}, {280, 5}, {290, 5}})},
    };
    useSheet(297, 210);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (root().Count() > 0)
            root().RemoveAt(0).reset();
        for (auto& list : root().drawOrder)
            list.clear();
        doc->selection.Empty();
        addLine(c.x, c.y, c.x + 10, c.y);
        select(0);
        ASSERT_EQ(doc->ArrayCopySelection(c.columns, c.rows, c.dx, c.dy), 1);
        EXPECT_EQ(starts(), c.expected);
        // The copies are the selection, the original is not.
        EXPECT_EQ(selectedCount(), root().Count() - 1);
        EXPECT_FALSE(root().At(0)->IsSelected());
    }
}

// The command reads the spacings in the display unit at the drawing's
// scale: 1 m at 1/100 is 10 mm on the sheet; 200 pixels at 200 dpi are
// 25.4 mm at any scale.
TEST_F(FsDocArray, CommandConvertsTheEnteredSpacings)
{
    struct Case {
        int32_t unit;
        double dpi;
        double typedX, typedY;
        double mmX, mmY; // on the sheet
    };
    const Case cases[] = {
        {0, 254, 700, 300, 7, 3},
        {2, 254, 1, 0.5, 10, 5},
        {4, 200, 200, 100, 25.4, 12.7},
    };
    useSheet(300, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Options().DisplayUnit = c.unit;
        doc->resolutionX = doc->resolutionY = c.dpi;
        doc->SetMeasureScale(1, 100);
        while (root().Count() > 0)
            root().RemoveAt(0).reset();
        for (auto& list : root().drawOrder)
            list.clear();
        doc->selection.Empty();
        addLine(100, 100, 101, 100);
        select(0);
        frame.commandBarLocks.clear();
        dialogs.Queue(DialogKind::CopyArray, arrayAnswer(2, 2, c.typedX, c.typedY));
        doc->OnEditCopyArray();
        EXPECT_EQ(
            starts(),
            pointsMm(
                {{100, 100}, {100 + c.mmX, 100}, {100, 100 - c.mmY}, {100 + c.mmX, 100 - c.mmY}}));
        ASSERT_EQ(frame.commandBarLocks.size(), 1u);
        EXPECT_EQ(frame.commandBarLocks[0], u"点数、間隔を入力してください。");
        EXPECT_FALSE(frame.commandBarLocked);
        EXPECT_EQ(frame.lastCommand, uint32_t(ID_EDIT_COPY_ARRAY));
        EXPECT_EQ(doc->IsModified(), 1);
    }
    // The dialog opened with one cell 1 mm apart, shown at the scale.
    const auto& shown = dialogs.Shown<CDlgCopyArray>(DialogKind::CopyArray, 0);
    EXPECT_EQ(shown.columns, 1);
    EXPECT_EQ(shown.shownX, 100);
}

TEST_F(FsDocArray, VectorCopyIsUndoneAndRedone)
{
    useSheet(297, 210);
    addLine(10, 100, 30, 100);
    addLine(50, 50, 50, 80); // not selected
    select(0);
    const std::vector<uint8_t> before = SavedBytes();
    select(0);
    ASSERT_EQ(doc->ArrayCopySelection(2, 3, 40, 20), 1);
    EXPECT_EQ(root().Count(), 2 + 5);
    EXPECT_EQ(undo().RecordCount(), 1);
    EXPECT_EQ(undo().Current()->GetType(), 45);
    expectUndoRedo(before);
}

// Cancel copies nothing and opens no record.
TEST_F(FsDocArray, CancelCopiesNothing)
{
    useSheet(297, 210);
    addLine(10, 100, 30, 100);
    select(0);
    doc->OnEditCopyArray();
    EXPECT_EQ(root().Count(), 1);
    EXPECT_EQ(undo().RecordCount(), 0);
    EXPECT_FALSE(frame.commandBarLocked);
}

// The raster copies against the bit model: every cell is pasted, the one
// that falls partly off the image too (no sheet limit), each copy's
// bottom-left on the selection's, columns right and rows up.
TEST_F(FsDocArray, RasterCopiesEveryCell)
{
    BitModel m(kHeight, kWidth);
    fillRect(m, 20, 30, 25, 33); // a bar
    m.at(20, 29) = 1;            // and a mark on its top-left
    paint(0, m);
    doc->Layer(0).blank = 0;
    const std::vector<uint8_t> before = SavedBytes();
    selectWindow(0, 18, 27, 27, 35);
    ASSERT_EQ(doc->ArrayCopySelection(3, 2, 1.8, 1.2), 1); // 18 and 12 dots
    BitModel expected(kHeight, kWidth);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            for (uint32_t y = 0; y < kHeight; ++y)
                for (uint32_t x = 0; x < kWidth; ++x) {
                    const int tx = int(x) + 18 * i, ty = int(y) - 12 * j;
                    if (m.at(x, y) && tx < int(kWidth) && ty >= 0)
                        expected.at(uint32_t(tx), uint32_t(ty)) = 1;
                }
    EXPECT_EQ(blackPixels(pixels(0)), blackPixels(expected));
    EXPECT_EQ(doc->Layer(0).hasSelection, 0) << "the copies are not left selected";
    EXPECT_EQ(undo().Current()->GetType(), 44);
    expectUndoRedo(before);
}
