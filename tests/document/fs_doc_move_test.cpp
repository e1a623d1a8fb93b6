// The selection transform: vector moves and copies against coordinates
// worked out by hand, raster moves and copies against a naive bit model
// (10 pixels a millimetre), each with its undo record's type, and undo and
// redo back to the states and the saved files before and after.
#include "tests/document/undo_support.h"

#include "platform/ui.h"

#include <numbers>
#include <string>

namespace {

class FsDocMove : public UndoTest {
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
    // Undo gives `before` back and redo `after`; the saved files after
    // each redo and each undo are byte for byte the first ones.
    void expectUndoRedo(const DocState& before, const DocState& after)
    {
        const std::vector<uint8_t> afterFile = SavedBytes();
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(), before), "");
        const std::vector<uint8_t> beforeFile = SavedBytes();
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_EQ(Describe(Capture(), after), "");
        EXPECT_TRUE(SavedBytes() == afterFile) << "saved after redo";
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_TRUE(SavedBytes() == beforeFile) << "saved after undo again";
        ASSERT_EQ(undo().Redo(), 1);
    }
    int32_t recordType() { return undo().Current() ? undo().Current()->GetType() : -1; }
    const CKRVLine& lineAt(int32_t i) { return static_cast<const CKRVLine&>(*root().At(i)); }
};

constexpr double kQuarter = std::numbers::pi / 2;

// Black pixels of `m` moved by (dx, dy); those that land outside fall off.
BitModel movedBy(const BitModel& m, int dx, int dy)
{
    BitModel t(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            const int tx = static_cast<int>(x) + dx, ty = static_cast<int>(y) + dy;
            if (m.at(x, y) && tx >= 0 && ty >= 0 && tx < static_cast<int>(m.columns) &&
                ty < static_cast<int>(m.rows))
                t.at(static_cast<uint32_t>(tx), static_cast<uint32_t>(ty)) = 1;
        }
    return t;
}

BitModel joined(const BitModel& a, const BitModel& b)
{
    BitModel t = a;
    for (size_t i = 0; i < t.px.size(); ++i)
        t.px[i] = a.px[i] || b.px[i] ? 1 : 0;
    return t;
}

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

// Line (1, 1)-(3, 1). Moved by target − base, scaled about the target,
// turned about the centre counter-clockwise as seen: on the y-down sheet
// P goes to C + (dy, −dx) for a quarter turn.
TEST_F(FsDocMove, VectorMovesAndCopiesLandWhereWorkedOut)
{
    doc->vectorMode = 1;
    struct Case {
        const char* name;
        tagDVT2D base, target, centre;
        double angle, f;
        int move;
        tagDVT2D start, end; // of the moved line or of the copy
    };
    const Case cases[] = {
        {"move", {1, 1}, {3, 2}, {3, 2}, 0, 1, 1, {3, 2}, {5, 2}},
        {"copy", {1, 1}, {3, 2}, {3, 2}, 0, 1, 0, {3, 2}, {5, 2}},
        // (2, 2)-(4, 2), doubled about (2, 2).
        {"move scaled", {1, 1}, {2, 2}, {2, 2}, 0, 2, 1, {2, 2}, {6, 2}},
        // (2, 2)-(4, 2) turned about (2, 2): (4, 2) → (2, 0).
        {"copy turned", {1, 1}, {2, 2}, {2, 2}, kQuarter, 1, 0, {2, 2}, {2, 0}},
        // Doubled to (2, 2)-(6, 2), turned about (1, 1): (2, 2) → (2, 0),
        // (6, 2) → (2, −4).
        {"move scaled and turned", {1, 1}, {2, 2}, {1, 1}, kQuarter, 2, 1, {2, 0}, {2, -4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        root().Clear();
        for (auto& list : root().drawOrder)
            list.clear();
        doc->selection.Empty();
        undo().Clear();
        addLine(1, 1, 3, 1);
        addLine(0.5, 3, 0.5, 3.5); // not selected: stays
        select(0);
        const DocState before = Capture();
        ASSERT_NE(doc->TransformSelection(k.base, k.target, k.centre, k.angle, k.f, 7, k.move), 0);
        EXPECT_EQ(recordType(), k.move ? 41 : 43);
        ASSERT_EQ(root().Count(), k.move ? 2 : 3);
        const CKRVLine& moved = lineAt(k.move ? 0 : 2);
        EXPECT_NEAR(moved.start.x, k.start.x, 1e-9);
        EXPECT_NEAR(moved.start.y, k.start.y, 1e-9);
        EXPECT_NEAR(moved.end.x, k.end.x, 1e-9);
        EXPECT_NEAR(moved.end.y, k.end.y, 1e-9);
        EXPECT_TRUE(moved.IsSelected());
        if (!k.move) {
            // The original stays where it was, no longer selected.
            EXPECT_FALSE(lineAt(0).IsSelected());
            EXPECT_EQ(lineAt(0).start.x, 1);
            EXPECT_EQ(lineAt(0).end.x, 3);
            EXPECT_EQ(selectedCount(), 1);
        }
        EXPECT_EQ(lineAt(1).start.x, 0.5);
        expectUndoRedo(before, Capture());
    }
}

// The selected L moved or copied by whole millimetres: each black pixel
// goes (dx, dy) pixels on; a copy keeps the source.
TEST_F(FsDocMove, RasterMovesAndCopiesFollowTheBitModel)
{
    BitModel m(kHeight, kWidth);
    for (uint32_t x = 8; x < 20; ++x)
        m.at(x, 10) = 1;
    for (uint32_t y = 10; y < 15; ++y)
        m.at(8, y) = 1;
    paint(0, m);
    doc->Layer(0).blank = 0;
    struct Case {
        const char* name;
        tagDVT2D base, target;
        int move;
        BitModel want;
    };
    const Case cases[] = {
        {"move apart", {1, 1}, {3, 2}, 1, movedBy(m, 20, 10)},
        {"copy apart", {1, 1}, {3, 2}, 0, joined(m, movedBy(m, 20, 10))},
        {"copy overlapping", {1, 1}, {1.5, 1.2}, 0, joined(m, movedBy(m, 5, 2))},
        {"move overlapping", {1, 1}, {1.5, 1.2}, 1, movedBy(m, 5, 2)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        undo().Clear();
        const DocState before = Capture();
        selectWindow(0, 2, 2, 30, 30);
        ASSERT_NE(doc->TransformSelection(k.base, k.target, k.target, 0, 1, 1, k.move), 0);
        EXPECT_EQ(recordType(), k.move ? 40 : 42);
        EXPECT_EQ(blackPixels(pixels(0)), blackPixels(k.want));
        expectUndoRedo(before, Capture());
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(blackPixels(pixels(0)), blackPixels(m));
    }
}

// Shrinking copies a floating piece scaled about the base point before it
// moves: every source pixel stays black and the piece lands apart.
TEST_F(FsDocMove, RasterShrinkAndCopyKeepsTheSource)
{
    BitModel m(kHeight, kWidth);
    for (uint32_t y = 4; y < 12; ++y)
        for (uint32_t x = 4; x < 12; ++x)
            m.at(x, y) = 1; // a solid square
    paint(0, m);
    doc->Layer(0).blank = 0;
    for (const int move : {0, 1}) {
        SCOPED_TRACE(move);
        undo().Clear();
        const DocState before = Capture();
        selectWindow(0, 2, 2, 14, 14);
        ASSERT_NE(doc->TransformSelection({0.4, 0.4}, {3.4, 2.4}, {3.4, 2.4}, 0, 0.5, 0.5, move),
                  0);
        EXPECT_EQ(recordType(), move ? 40 : 42);
        const BitModel got = pixels(0);
        int kept = 0, landed = 0;
        for (uint32_t y = 0; y < m.rows; ++y)
            for (uint32_t x = 0; x < m.columns; ++x) {
                kept += m.at(x, y) && got.at(x, y);
                landed += x >= 30 && got.at(x, y);
            }
        EXPECT_EQ(kept, move ? 0 : 64) << blackPixels(got);
        // Half the side: a square of about 4 × 4 at (34, 24).
        EXPECT_GE(landed, 9) << blackPixels(got);
        EXPECT_LE(landed, 25) << blackPixels(got);
        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(), before), "");
    }
}
