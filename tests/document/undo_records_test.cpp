// The undo record family: for every type code a small change made the way
// its caller makes it, undone to the state before and redone to the state
// after; long random sequences undone to the start and redone to the end;
// and the records' own edge cases.
#include <functional>
#include <numbers>
#include <random>
#include <set>

#include "document/undo_records.h"
#include "platform/ui.h"
#include "tests/document/undo_support.h"

// The fixture for the record tests: it builds a small document with two painted layers and six
// entities, and gives helpers that act as the callers of the undo code do. A test selects, opens a
// record, changes the drawing and closes the record, then compares captured states around Undo and
// Redo. The numbers used in the cases, such as entity indices and window corners, refer to what
// SetUp builds, so a change there shifts what the cases act on.
class UndoRecords : public UndoTest {
public: // the case table reaches in through a reference
    BitModel base0, base1;

    void SetUp() override
    {
        UndoTest::SetUp();
        // Layer 0 holds two solid blocks. The window 8,8 to 30,26 used by many cases lies wholly
        // inside the first one, 4,4 to 40,30, so erasing it cuts a hole and moving it alters both
        // the hole and the outline.
        base0 = BitModel(kHeight, kWidth);
        fillRect(base0, 4, 4, 40, 30);
        fillRect(base0, 44, 10, 58, 38);
        base1 = BitModel(kHeight, kWidth);
        fillRect(base1, 10, 20, 50, 24);
        fillRect(base1, 30, 2, 33, 38);
        paint(0, base0);
        paint(1, base1);
        doc->Layer(2).colorIndex = 3;
        // Entities are addressed by position in the tests: 0 to 3 are lines, 4 is the one from
        // addCline and 5 is the last line. Entities 2 and 5 are given 2 as the last argument.
        // Inserting an entity here would renumber those after it.
        addLine(0.5, 0.5, 3, 0.5);
        addLine(1, 1, 4, 2);
        addLine(2, 3, 5, 3, 2);
        addLine(0, 4, 6, 4);
        addCline(0, 0, 6, 4.5);
        addLine(1, 4, 1, 1, 2);
        // Runs last so that a test starts with engine layer 0 current, whatever the painting and
        // adding above left current.
        doc->MakeEngineLayerCurrent(0);
    }

    // A caller's step: open, change, close.
    int step(int32_t type, const UndoParam& param, int32_t count,
             const std::function<void()>& change)
    {
        // BeginRecord comes before the change so that the record can keep the state the change is
        // about to destroy. If no record opens, the change is skipped and 0 returned, since there
        // would be nothing to undo it with.
        const int opened = undo().BeginRecord(type, param, count);
        EXPECT_EQ(opened, 1) << "type " << type;
        if (!opened)
            return 0;
        // An ASSERT failing inside the change leaves the lambda and not this function, so the
        // record is still closed as a success and the test goes on with the failure noted.
        change();
        undo().EndRecord(1);
        return 1;
    }
    CKImgLayer& layer(int32_t i) { return doc->Layer(i); }
    void paintSmall(int32_t i, uint32_t x0, uint32_t y0)
    {
        // The bitmap has the full sheet size with a single 5 by 5 square in it; x0 and y0 place
        // the square on the sheet.
        BitModel m(kHeight, kWidth);
        fillRect(m, x0, y0, x0 + 5, y0 + 5);
        paint(i, m);
    }
    // Takes the selected entities out of the drawing, as cut and delete do.
    void removeSelected() { (void)root().RemoveSelected(doc->selection); }
    void appendLines(int n, bool selected)
    {
        // The lines start 0.2 apart so that no two coincide: k = 0 runs from (0, 5) to (1, 5.5), k
        // = 1 from (0.2, 5) to (1.2, 5.5). Because they go in one after another, the last n
        // entities are the new ones.
        for (int k = 0; k < n; ++k) {
            CKRVLine* l = addLine(0.2 * k, 5, 0.2 * k + 1, 5.5);
            if (selected) {
                // The status bit goes on before CollectSelection, which works on the document's
                // selection list; setting the bit alone would leave that list without the new
                // line.
                l->OrStatus(kStatusSelected);
                root().CollectSelection(doc->selection);
            }
        }
    }
    void selectOnly(std::initializer_list<int32_t> indices)
    {
        (void)doc->ClearSelection(0);
        // Selection is held in two places, a status bit on the entity and the document's list.
        // Both are cleared before the wanted entities are selected, so nothing from an earlier
        // step slips into a record. An empty list therefore means that nothing is selected.
        for (int32_t i = 0; i < root().Count(); ++i)
            root().At(i)->AndStatus(~kStatusSelected);
        doc->selection.Empty();
        for (int32_t i : indices)
            select(i);
    }
};

namespace {

// One row of the case table. The run function has to leave exactly one closed record of the given
// type and must not undo it, because the test loop does the undoing and redoing itself.
struct RecordCase {
    int32_t type;
    // Sets up what the caller finds (selections) and makes the step.
    std::function<void(UndoRecords&)> run;
};

} // namespace

// Every type code: undo gives the state before, redo the state after, and
// undo again the state before.
TEST_F(UndoRecords, EveryTypeUndoesAndRedoes)
{
    using T = UndoRecords;
    // The move goes by (4, 6), which carries the window's edge from y = 26 to 32, past the block's
    // edge at 30. The centre is one pixel off the window's own middle, (19, 17): a solid block
    // mirrored about its middle would look unchanged, and the loop demands that a step changes
    // something.
    const gPoint from{10, 10}, to{14, 16}, centre{20, 18};
    const auto eraseIn = [](T& t, int32_t type) {
        t.selectWindow(0, 8, 8, 30, 26);
        t.step(type, {}, 0, [&] { ASSERT_EQ(t.layer(0).EraseSelection(), 1); });
    };
    const auto moveIn = [&](T& t, int32_t type, int mode) {
        t.selectWindow(0, 8, 8, 30, 26);
        t.step(type, {}, 0,
               [&] { ASSERT_EQ(t.layer(0).MoveOrCopySelection(&from, &to, 0, mode), 1); });
    };
    // Entities 1 and 3 are selected with an unselected one between them, so a record that took a
    // contiguous range instead of the selection would show up.
    const auto changeSelected = [](T& t, int32_t type) {
        t.selectOnly({1, 3});
        t.step(type, {}, 0, [&] { t.root().MoveSelected(0.5, 0.25); });
    };
    // Takes out entity 0 and entity 4, the one made by addCline. Undo has to put two kinds of
    // entity back at separate places in the list and in the draw order, not just append them.
    const auto takeAway = [](T& t, int32_t type) {
        t.selectOnly({0, 4});
        t.step(type, {}, 0, [&] { t.removeSelected(); });
    };
    // Nothing is selected when the record opens, but the new lines are selected when it closes, so
    // the record can find them through the selection.
    const auto putIn = [](T& t, int32_t type) {
        t.selectOnly({});
        t.step(type, {}, 0, [&] { t.appendLines(2, true); });
    };
    // The selected entity goes and two unselected lines arrive. Undo must both restore the one and
    // drop the two, although the selection at the close no longer points to either.
    const auto replaceSelected = [](T& t, int32_t type) {
        t.selectOnly({2});
        t.step(type, {}, 0, [&] {
            t.removeSelected();
            t.appendLines(2, false);
        });
    };
    // Combines a change in place with an addition: undo has to put entity 1 back to its old
    // position and also remove the line that was appended.
    const auto changeAndAdd = [](T& t, int32_t type) {
        t.selectOnly({1});
        t.step(type, {}, 0, [&] {
            t.root().MoveSelected(0.5, 0);
            t.appendLines(1, false);
        });
    };
    // The caller names its entities in the parameter instead of selecting them. The pointers are
    // collected before anything is removed, since a removal would shift the indices in the given
    // list.
    const auto replaceGiven = [](T& t, int32_t type, std::vector<int32_t> given) {
        UndoParam p;
        for (int32_t i : given)
            p.entities.push_back(t.root().At(i));
        t.selectOnly({});
        t.step(type, p, 0, [&] {
            // Selecting happens inside the step, after the record was opened with an empty
            // selection, and serves only removeSelected. A record that relied on the selection at
            // opening would find nothing here.
            for (int32_t i : given)
                t.select(i);
            t.removeSelected();
            t.appendLines(2, false);
        });
    };
    // The caller passes positions and their number. The count is the length of the whole list,
    // entries below zero included, so {0, 3, -1} is announced as 3.
    const auto byIndex = [](T& t, int32_t type, std::vector<int32_t> indices) {
        UndoParam p;
        p.indices = indices;
        t.selectOnly({});
        t.step(type, p, static_cast<int32_t>(indices.size()), [&] {
            // A negative index stands for no entity here and is skipped; passing it to At would
            // ask for a position that does not exist.
            for (int32_t i : indices)
                if (i >= 0)
                    t.root().At(i)->Move(0.75, 0.5);
        });
    };
    // For records of pure input: nothing is selected at opening or closing, so the new entities
    // can be told only by their place at the end of the list. For types whose parameter implies a
    // number, n has to agree with it, as 102 does with five lines.
    const auto appended = [](T& t, int32_t type, const UndoParam& p, int n) {
        t.selectOnly({});
        t.step(type, p, 0, [&] { t.appendLines(n, false); });
    };

    // The rows capture the helpers and points above by reference, so the table has to stay inside
    // this test body. A new type code needs a row here and a higher count in the size check below.
    const std::vector<RecordCase> cases = {
        {1,
         [](T& t) {
             // The sheet and the canvases have to change together: 8 by 6 units go with 80 by 60
             // pixels, ten to the unit, the same ratio as at the start.
             t.step(1, {}, 0, [&] {
                 t.doc->userWidth = 8;
                 t.doc->userHeight = 6;
                 t.doc->UpdateSheetSize();
                 for (int32_t i = 0; i < t.doc->layerCount; ++i) {
                     gPoint o{0, 0};
                     ASSERT_EQ(t.layer(i).ResizeCanvas(80, 60, &o), 1);
                 }
             });
         }},
        {2, [](T& t) { t.step(2, {}, 0, [&] { ASSERT_EQ(t.layer(0).InvertImage(), 1); }); }},
        {3,
         [](T& t) {
             // The windows are selected after the record opens, and on two layers, so the record
             // cannot go by a selection it finds at opening and has to cover more than the current
             // layer.
             t.step(3, {}, 0, [&] {
                 t.selectWindow(0, 0, 0, 20, 20);
                 ASSERT_EQ(t.layer(0).EraseSelection(), 1);
                 t.selectWindow(1, 20, 0, 40, 40);
                 ASSERT_EQ(t.layer(1).EraseSelection(), 1);
             });
         }},
        {4,
         [](T& t) {
             // The block lives only as long as this lambda, while the loop calls Undo after it has
             // returned. Whatever undo needs from the block must have been taken by the time the
             // step ends.
             UndoTurnBlock block;
             block.angle = std::numbers::pi / 2;
             block.turned[0] = block.turned[1] = 1;
             UndoParam p;
             p.turn = &block;
             t.step(4, p, 0, [&] {
                 ASSERT_EQ(t.layer(0).TurnImage(block.angle), 1);
                 ASSERT_EQ(t.layer(1).TurnImage(block.angle), 1);
             });
         }},
        {5,
         [](T& t) {
             t.selectOnly({});
             t.selectWindow(0, 8, 8, 30, 26);
             t.step(5, {}, 0, [&] {
                 ASSERT_EQ(t.layer(0).EraseSelection(), 1);
                 t.appendLines(2, false);
             });
         }},
        {6,
         [](T& t) {
             // Entities turn into pixels here: two leave the drawing and a square appears on layer
             // 0, so undo has to restore the vector and the raster side in one go.
             t.selectOnly({0, 1});
             t.step(6, {}, 0, [&] {
                 t.removeSelected();
                 t.paintSmall(0, 50, 2);
             });
         }},
        {7,
         [](T& t) {
             t.selectWindow(0, 8, 8, 30, 26);
             t.step(7, {}, 0, [&] {
                 ASSERT_EQ(t.layer(0).CutSelectionToCutFile(), 1);
                 ASSERT_EQ(t.layer(0).EraseSelection(), 1);
             });
         }},
        {8,
         [](T& t) {
             BitModel m(kHeight, kWidth);
             fillRect(m, 50, 2, 58, 8);
             writeTiff(t.path("clip.tif"), m, kDpi, kDpi);
             t.step(8, {}, 0,
                    [&] { ASSERT_EQ(t.layer(0).PasteFileFloating(t.u16("clip.tif")), 1); });
         }},
        {9, [&](T& t) { eraseIn(t, 9); }},
        {10,
         [](T& t) {
             t.step(10, {}, 0, [&] {
                 t.selectWindow(0, 2, 2, 12, 40);
                 ASSERT_EQ(t.layer(0).EraseSelection(), 1);
             });
         }},
        {11, [&](T& t) { moveIn(t, 11, 0); }},
        {12,
         [&](T& t) {
             t.selectWindow(0, 8, 8, 30, 26);
             t.step(12, {}, 0, [&] {
                 ASSERT_EQ(t.layer(0).RotateSelection(&centre, std::numbers::pi / 2), 1);
             });
         }},
        {13,
         [&](T& t) {
             t.selectWindow(0, 8, 8, 30, 26);
             t.step(13, {}, 0, [&] { ASSERT_EQ(t.layer(0).MirrorSelection(0, &centre), 1); });
         }},
        {14, [&](T& t) { eraseIn(t, 14); }},
        {15, [&](T& t) { takeAway(t, 15); }},
        {16, [&](T& t) { putIn(t, 16); }},
        {17, [&](T& t) { takeAway(t, 17); }},
        {18, [&](T& t) { changeSelected(t, 18); }},
        {19, [&](T& t) { changeSelected(t, 19); }},
        {20, [&](T& t) { changeSelected(t, 20); }},
        {21, [&](T& t) { appended(t, 21, {}, 1); }},
        {22, [&](T& t) { appended(t, 22, {}, 4); }},
        {23, [&](T& t) { appended(t, 23, UndoParam(102), 5); }},
        {24,
         [](T& t) {
             t.selectOnly({});
             t.step(24, {}, 0, [&] {
                 t.paintSmall(0, 50, 30);
                 t.appendLines(1, false);
             });
         }},
        {25, [&](T& t) { changeSelected(t, 25); }},
        {26,
         [&](T& t) {
             byIndex(t, 26, {1, 2});
         }},
        {27,
         [&](T& t) {
             byIndex(t, 27, {1, 3});
         }},
        {28, [&](T& t) { eraseIn(t, 28); }},
        {29, [&](T& t) { changeAndAdd(t, 29); }},
        {30, [&](T& t) { appended(t, 30, UndoParam(3), 3); }},
        {31, [&](T& t) { changeAndAdd(t, 31); }},
        {32, [&](T& t) { eraseIn(t, 32); }},
        {33, [&](T& t) { moveIn(t, 33, 0); }},
        {34, [&](T& t) { changeSelected(t, 34); }},
        {35,
         [&](T& t) {
             UndoParam p;
             p.values = {2, 5.0, 1.0};
             appended(t, 35, p, 2);
         }},
        {36,
         [](T& t) {
             // This case does not use step, because the caller itself tells the record when to
             // save each of the two layers: before-states ahead of the cut, after-states once both
             // layers are finished.
             ASSERT_EQ(t.undo().BeginRecord(36, UndoParam(1), 0), 1);
             CKUndoCmd& r = *t.undo().Current();
             // The target first: making another layer current ends the
             // engine's selection, so the source is selected last.
             ASSERT_EQ(r.SaveLayerBefore(1), 1);
             t.selectWindow(0, 8, 8, 30, 26);
             ASSERT_EQ(r.SaveLayerBefore(0), 1);
             ASSERT_EQ(t.layer(0).CutSelectionToCutFile(), 1);
             ASSERT_EQ(t.layer(0).EraseSelection(), 1);
             ASSERT_EQ(t.layer(1).PasteFileFloating(CutWorkFilePath().u16string()), 1);
             // The paste is still floating at this point. Its selection is ended before the
             // after-states are saved, so that they describe settled layers.
             ASSERT_EQ(t.layer(1).CancelSelection(), 1);
             ASSERT_EQ(r.SaveLayerAfter(0), 1);
             ASSERT_EQ(r.SaveLayerAfter(1), 1);
             t.undo().EndRecord(1);
         }},
        {37, [&](T& t) { changeSelected(t, 37); }},
        {38,
         [](T& t) {
             ASSERT_EQ(t.undo().BeginRecord(38, UndoParam(1), 0), 1);
             CKUndoCmd& r = *t.undo().Current();
             ASSERT_EQ(r.SaveLayerBefore(0), 1);
             t.paint(1, t.base0);
             ASSERT_EQ(r.SaveLayerAfter(0), 1);
             t.undo().EndRecord(1);
         }},
        {39,
         [](T& t) {
             // Entity 1 is selected when the record opens, and at the close the selected one is a
             // new line with the same end points. The original stays in the drawing, so undo has
             // to remove the new line without touching its twin.
             t.selectOnly({1});
             t.step(39, {}, 0, [&] {
                 t.selectOnly({});
                 CKRVLine* l = t.addLine(1, 1, 4, 2, 2);
                 l->OrStatus(kStatusSelected);
                 t.root().CollectSelection(t.doc->selection);
             });
         }},
        {40, [&](T& t) { moveIn(t, 40, 0); }},
        {41, [&](T& t) { changeSelected(t, 41); }},
        {42, [&](T& t) { moveIn(t, 42, 1); }},
        {43, [&](T& t) { putIn(t, 43); }},
        {44,
         [](T& t) {
             t.selectWindow(0, 8, 8, 30, 26);
             t.step(44, {}, 0, [&] { ASSERT_EQ(t.layer(0).EraseSelection(), 1); });
         }},
        {45, [&](T& t) { putIn(t, 45); }},
        {46, [&](T& t) { changeSelected(t, 46); }},
        {47, [&](T& t) { replaceGiven(t, 47, {2}); }},
        {48, [&](T& t) { replaceSelected(t, 48); }},
        {49, [&](T& t) { changeSelected(t, 49); }},
        {50, [&](T& t) { replaceGiven(t, 50, {3}); }},
        {51, [&](T& t) { replaceGiven(t, 51, {0}); }},
        {52,
         [&](T& t) {
             replaceGiven(t, 52, {1, 3});
         }},
        {53,
         [&](T& t) {
             byIndex(t, 53, {0, 3, -1});
         }},
        {54,
         [](T& t) {
             UndoParam p;
             // Two entities move by different amounts, so undo needs each one's own earlier
             // geometry and could not get by with one common shift backwards.
             p.entities = {t.root().At(1), t.root().At(5)};
             t.selectOnly({});
             t.step(54, p, 0, [&] {
                 t.root().At(1)->Move(1, 1);
                 t.root().At(5)->Move(-0.5, 0);
             });
         }},
        {55, [&](T& t) { replaceSelected(t, 55); }},
        {56, [&](T& t) { changeSelected(t, 56); }},
        {57,
         [](T& t) {
             t.selectOnly({0});
             t.step(57, {}, 0, [&] { (void)t.root().MoveSelectedInDrawOrder(1); });
         }},
        {58,
         [&](T& t) {
             t.selectWindow(0, 8, 8, 30, 26);
             t.step(58, {}, 0, [&] { ASSERT_EQ(t.layer(0).MirrorSelection(1, &centre), 1); });
         }},
        {59,
         [](T& t) {
             // The attributes are read before the step and handed over, as the record is opened
             // with the old values rather than reading them itself. Like the turn block, this
             // local is gone before the loop undoes.
             UndoLayerAttributes before;
             for (int32_t i = 0; i < t.doc->layerCount; ++i) {
                 before.ids.push_back(t.layer(i).guid);
                 before.visible.push_back(static_cast<uint8_t>(t.layer(i).visible));
                 before.colors.push_back(t.layer(i).colorIndex);
                 before.names.push_back(t.layer(i).name);
             }
             UndoParam p;
             p.layers = &before;
             t.step(59, p, 0, [&] {
                 t.layer(2).colorIndex = 7;
                 for (int32_t i = 0; i < t.root().Count(); ++i)
                     if (t.root().At(i)->layer == 2)
                         t.root().At(i)->pen = 7;
             });
         }},
        {60, [&](T& t) { eraseIn(t, 60); }},
        {61,
         [](T& t) {
             t.selectOnly({1, 2});
             t.step(61, {}, 0, [&] { t.appendLines(2, false); });
         }},
        {62, [&](T& t) { appended(t, 62, {}, 3); }},
        {63, [&](T& t) { replaceSelected(t, 63); }},
        {64, [&](T& t) { changeSelected(t, 64); }},
        {65,
         [](T& t) {
             t.selectOnly({});
             t.selectWindow(0, 8, 8, 30, 26);
             t.step(65, {}, 0, [&] {
                 ASSERT_EQ(t.layer(0).EraseSelection(), 1);
                 t.appendLines(1, false);
             });
         }},
    };
    // Catches a row that was dropped or added, but not one type listed twice in place of another;
    // the order 1 to 65 makes that visible to the eye.
    ASSERT_EQ(cases.size(), 65u);

    // TearDown and SetUp are called by hand for a new document per row. The pairs still match: the
    // first TearDown closes the SetUp the test framework ran, and the framework's own TearDown
    // closes the last one made here.
    for (const RecordCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // Each case from the same start.
        TearDown();
        SetUp();
        const DocState start = Capture();
        // The saved files as well: undo and redo give byte-identical documents.
        const std::vector<uint8_t> startFile = SavedBytes();
        c.run(*this);
        ASSERT_EQ(undo().RecordCount(), 1);
        EXPECT_EQ(undo().Current()->GetType(), c.type);
        // The case's own selection is no part of the state before.
        const DocState before = start;
        // Captured before SavedBytes, because saving ends a selection and the state is wanted as
        // the step left it.
        const DocState after = Capture();
        const std::vector<uint8_t> afterFile = SavedBytes();
        EXPECT_NE(Describe(before, after), "") << "the step changed nothing";
        EXPECT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(), before), "");
        EXPECT_TRUE(SavedBytes() == startFile) << "saved after undo";
        // Type 14 is the one row whose redo has nothing to go to. It is checked for refusing
        // without side effects, and the rest of the redo checks are skipped.
        if (c.type == 14) {
            EXPECT_EQ(undo().Redo(), 0) << "no after-state: redo refuses";
            EXPECT_EQ(Describe(Capture(), before), "") << "and changes nothing";
            continue;
        }
        EXPECT_EQ(undo().Redo(), 1);
        EXPECT_EQ(Describe(Capture(), after), "");
        EXPECT_TRUE(SavedBytes() == afterFile) << "saved after redo";
        EXPECT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(), before), "");
        EXPECT_TRUE(SavedBytes() == startFile) << "saved after undo again";
    }
}

TEST_F(UndoRecords, KindsFollowTheTable)
{
    // The 22 codes of kind 2; the other 43 are kind 1. The kind does not simply follow whether
    // pixels change: 5 and 65 both erase a window and append lines in the table above, yet 5 is
    // kind 2 and 65 is kind 1.
    const std::set<int32_t> r2 = {1,  2,  3,  4,  5,  7,  8,  9,  10, 12, 13,
                                  14, 28, 32, 33, 36, 38, 40, 42, 44, 58, 60};
    for (int32_t type = 1; type <= 65; ++type) {
        UndoParam p;
        // Type 35 is opened with three values elsewhere in these tests, so three are supplied
        // here. Types 4 and 59 get no turn or layer block, which means that making a record must
        // work without one.
        p.values = {0, 0, 0};
        std::unique_ptr<CKUndoCmd> r = MakeUndoRecord(undo(), type, p, 0);
        ASSERT_TRUE(r) << type;
        EXPECT_EQ(r->GetType(), type);
        EXPECT_EQ(r->GetKind(), r2.count(type) ? 2 : 1) << type;
    }
    // The valid codes are 1 to 65; the neighbours on both sides have to give a null pointer, not a
    // record of some default type.
    EXPECT_FALSE(MakeUndoRecord(undo(), 0, {}, 0));
    EXPECT_FALSE(MakeUndoRecord(undo(), 66, {}, 0));
}

// ---------------------------------------------------------------------------
// Restores that cannot happen leave the layer alone

class UndoRecordFiles : public UndoRecords {
public:
    // An erase of layer 0 in a record of the type.
    void erase(int32_t type, int ok = 1)
    {
        // The selection has to exist before the record opens, as for a real caller. A failed
        // ASSERT ends this helper only, so a test calling it would carry on.
        selectWindow(0, 8, 8, 30, 26);
        ASSERT_EQ(undo().BeginRecord(type, {}, 0), 1);
        ASSERT_EQ(layer(0).EraseSelection(), 1);
        undo().EndRecord(ok);
    }
    // Goes through Current(), so it names the files of the record just made or redone. After an
    // undo the tests ask Record(0) instead.
    std::filesystem::path file(int kind) { return undo().Current()->GetRasterFileName(kind, 0); }
};

// A state file that is gone or does not read never clears the layer: the
// file is checked before anything is erased.
TEST_F(UndoRecordFiles, MissingOrBrokenStateFileKeepsTheLayer)
{
    // Pass 0 deletes the state file and pass 1 overwrites it with text. The two fail at different
    // moments, one on finding the file and one on reading it, and neither may cost the layer its
    // pixels.
    for (int broken = 0; broken < 2; ++broken) {
        SCOPED_TRACE(broken);
        TearDown();
        SetUp();
        erase(9);
        const BitModel after = pixels(0);
        if (broken) {
            std::FILE* f = std::fopen(file(UNDO_WHOLE_BEFORE).c_str(), "wb");
            ASSERT_TRUE(f);
            std::fputs("not a raster file", f);
            std::fclose(f);
        } else {
            std::filesystem::remove(file(UNDO_WHOLE_BEFORE));
        }
        EXPECT_EQ(undo().Undo(), 0);
        EXPECT_EQ(pixels(0), after);
        // A second check that does not lean on the captured bitmap: the expected count is worked
        // out from the original image with the window's pixels taken away, so an emptied layer or
        // a restored one would both fail.
        EXPECT_EQ(blackCount(pixels(0)),
                  blackCount(andNotModels(base0, windowOf(base0, 8, 8, 30, 26))))
            << "still the erased image";
    }
}

TEST_F(UndoRecordFiles, RedoWithoutItsFileKeepsTheLayer)
{
    erase(9);
    ASSERT_EQ(undo().Undo(), 1);
    ASSERT_EQ(pixels(0), base0);
    // The before-state has been put back, so what redo needs now is the after-file alone. Removing
    // it leaves redo without a source while the layer holds a good image that must survive.
    std::filesystem::remove(undo().Record(0)->GetRasterFileName(UNDO_WHOLE_AFTER, 0));
    EXPECT_EQ(undo().Redo(), 0);
    EXPECT_EQ(pixels(0), base0);
}

// A change that failed keeps only its before-state: its redo changes no
// pixel and leaves the draw order as it is.
TEST_F(UndoRecordFiles, RedoOfARecordWithoutAfterStateDestroysNothing)
{
    const DocState start = Capture();
    erase(9, 0); // the change failed after erasing part of the layer
    EXPECT_FALSE(undo().Current()->hasAfter);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(), start), "");
    EXPECT_EQ(undo().Redo(), 0);
    EXPECT_EQ(Describe(Capture(), start), "") << "pixels and draw order stay";
    EXPECT_EQ(undo().CurrentIndex(), 0);
}

// The three-point correction keeps no after-state: redo refuses and the
// layer keeps the state undo gave it.
TEST_F(UndoRecordFiles, ThreePointRedoRefuses)
{
    erase(14);
    // Handing the record its parameter blocks must not be taken for an after-state: redo still has
    // to refuse below.
    const uint8_t pair[16] = {1, 2, 3};
    undo().Current()->SetParams(pair, pair);
    EXPECT_FALSE(std::filesystem::exists(file(UNDO_WHOLE_AFTER)));
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(pixels(0), base0);
    EXPECT_EQ(undo().Redo(), 0);
    EXPECT_EQ(pixels(0), base0);
}

// Invert (2) and the second warp (60) report what their restores did.
TEST_F(UndoRecordFiles, InvertAndWarpReportTheirRestores)
{
    // Both types are driven with the same erase, since what is tested is the result of restoring
    // the layer files, not the invert or the warp itself.
    for (int32_t type : {2, 60}) {
        SCOPED_TRACE(type);
        TearDown();
        SetUp();
        erase(type);
        ASSERT_EQ(undo().Undo(), 1);
        // One full round first shows that both restores succeed with their files present, so the
        // zeros further down come from the missing files.
        ASSERT_EQ(undo().Redo(), 1);
        std::filesystem::remove(file(UNDO_WHOLE_BEFORE));
        EXPECT_EQ(undo().Undo(), 0);
        std::filesystem::remove(undo().Record(0)->GetRasterFileName(UNDO_WHOLE_AFTER, 0));
        EXPECT_EQ(undo().Redo(), 0);
    }
}

// ---------------------------------------------------------------------------
// Long random sequences

// Seeded random raster and vector edits, each in the record its caller
// opens, and the document's own turn (of one layer or of every layer),
// resize and scale-by-two commands: undone one by one, every step gives
// back the state before it (pixels and canvas of every layer, the page),
// down to the first; redone, every step its state after, up to the last.
TEST_F(UndoRecords, RandomSequencesUndoToTheStartAndRedoToTheEnd)
{
    // The commands' messages and dialogs go to headless services, for
    // this test only, whichever way it ends.
    struct Services {
        // The members are initialised in the order they are declared, so messages has to stand
        // before previous, whose initialiser installs its address and keeps the services that were
        // active until then.
        HeadlessUi messages;
        UiServices* previous = installUiServices(&messages);
        ~Services()
        {
            // A failing ASSERT leaves the test before the reset at the end of the seed loop is
            // reached. Clearing the active document here as well keeps it from pointing to a
            // document that TearDown then destroys.
            SetActiveDocument(nullptr);
            installUiServices(previous);
        }
    } services;
    for (uint32_t seed : {7u, 1234u, 99991u}) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        SetActiveDocument(doc.get());
        // The generator's output for a seed is fixed by the C++ standard, and pick takes a plain
        // remainder from 0 to n - 1 instead of a library distribution. Adding or dropping a pick
        // call changes everything drawn after it, so a seed then stands for another sequence.
        std::mt19937 rng(seed);
        const auto pick = [&](uint32_t n) { return static_cast<int32_t>(rng() % n); };
        std::vector<DocState> before, after;
        // The saved files too: undo and redo give byte-identical documents.
        std::vector<std::vector<uint8_t>> beforeFile, afterFile;
        for (int k = 0; k < 30; ++k) {
            const int32_t l = pick(2);
            (void)layer(l).CancelSelection(); // a paste may have left one floating
            doc->activeLayer = l;
            beforeFile.push_back(SavedBytes()); // before anything is selected: saving ends it
            // Gives 0 to 10. Value 6 has no case of its own and falls to the default, the invert.
            const int op = pick(11);
            // Windows and points within the canvas, which turns and
            // resizes change.
            const reditLayerStatus canvas = statusOf(layer(l));
            // Keeps a coordinate on the last pixel at most: with a side of 40, a drawn 57 becomes
            // 39.
            const auto within = [](double v, double side) { return std::min(v, side - 1); };
            const double w = canvas.imageWidth, h = canvas.imageHeight;
            const double x = within(pick(30), w), y = within(pick(20), h);
            const auto selectIn = [&] {
                selectWindow(l, x, y, within(x + 4 + pick(25), w), within(y + 4 + pick(18), h));
            };
            // Moving and removing need selected entities. Roughly one in three is drawn, and the
            // draw may come out empty; the step still has to make a record then, one that changes
            // nothing.
            if (op == 3 || op == 4) {
                std::vector<int32_t> chosen;
                for (int32_t i = 0; i < root().Count(); ++i)
                    if (pick(3) == 0)
                        chosen.push_back(i);
                selectOnly({});
                for (int32_t i : chosen)
                    select(i);
            } else if (op == 0 || op == 2) {
                selectIn();
            }
            before.push_back(Capture(3)); // a blank layer's canvas too
            // Gives 90, 180 or 270. It is drawn for every operation, so it also uses up a number
            // where no turn follows.
            const int degrees = 90 * (1 + pick(3));
            switch (op) {
            case 0: step(9, {}, 0, [&] { ASSERT_EQ(layer(l).EraseSelection(), 1); }); break;
            case 1: {
                // The clip keeps the starting sheet's size even when the layer has since been
                // turned or resized, so a paste may meet a canvas of another shape. A drawn width
                // or height of 0 makes an empty clip.
                BitModel m(kHeight, kWidth);
                fillRect(m, x, y, x + pick(20), y + pick(15));
                const std::string name = "r" + std::to_string(k) + ".tif";
                writeTiff(path(name), m, kDpi, kDpi);
                step(8, {}, 0, [&] { ASSERT_EQ(layer(l).PasteFileFloating(u16(name)), 1); });
                break;
            }
            case 2: {
                // The target lies between 4 pixels before and 4 pixels after the start in both
                // directions; a shift of zero is possible and has to undo like the others.
                const gPoint from{x, y}, to{x + pick(9) - 4, y + pick(9) - 4};
                step(11, {}, 0,
                     [&] { ASSERT_EQ(layer(l).MoveOrCopySelection(&from, &to, 0, 0), 1); });
                break;
            }
            case 3:
                step(19, {}, 0, [&] { root().MoveSelected(0.1 * pick(10), 0.1 * pick(10)); });
                break;
            case 4: step(15, {}, 0, [&] { removeSelected(); }); break;
            case 5: step(21, {}, 0, [&] { addLine(0.1 * x, 0.1 * y, 0.2 * x, 0.3, l * 2); }); break;
            case 7: // the layer alone
            case 8: // every layer
                // The command asks which layers to turn, and this is the prepared answer. For
                // operation 7 it is filled with zeros and then only layer l is set; for 8 the fill
                // already sets them all. The command opens its own record, so step is not used.
                dialogs.layerChoiceAnswer.emplace();
                dialogs.layerChoiceAnswer->fill(op == 8 ? 1 : 0);
                (*dialogs.layerChoiceAnswer)[static_cast<size_t>(l)] = 1;
                doc->OnRasterTurn(degrees);
                break;
            case 9: {
                // A new resolution, or a new sheet at the same one.
                const bool newDpi = pick(2) == 0;
                dialogs.resizeAnswer = ResizeSettings{};
                // The resolution switches between kDpi and twice that, so repeated resizes cannot
                // make the canvases grow without limit over 30 steps. The sheet sides are drawn
                // from 4 to 8 mm.
                dialogs.resizeAnswer->dpi =
                    newDpi ? (doc->resolutionX == kDpi ? 2 * kDpi : kDpi) : doc->resolutionX;
                dialogs.resizeAnswer->paperIndex = doc->paperIndex;
                dialogs.resizeAnswer->orientation = doc->orientation;
                dialogs.resizeAnswer->widthMm = 4 + pick(5);
                dialogs.resizeAnswer->heightMm = 4 + pick(5);
                doc->OnModifyResize();
                break;
            }
            case 10:
                layer(l).rasterScaleFlag = 1;
                // The window starts in the corner and is at most 17 by 13 pixels, so its doubled
                // size stays within 34 by 26.
                selectWindow(l, 0, 0, within(8 + pick(10), w), within(6 + pick(8), h));
                doc->OnScaleSelectionBy2();
                break;
            default: step(2, {}, 0, [&] { ASSERT_EQ(layer(l).InvertImage(), 1); }); break;
            }
            // Each operation must leave exactly one record, including those where the document's
            // command opens it. Otherwise the index k would no longer match a record with its
            // saved states in the loops below.
            ASSERT_EQ(undo().RecordCount(), k + 1) << "op " << op;
            after.push_back(Capture(3));
            afterFile.push_back(SavedBytes());
        }
        // The test compares before it decrements, so the body sees the last index down to 0 and
        // the unsigned counter does not wrap inside it. ASSERT stops at the first wrong step,
        // because later ones would start from a wrong state.
        for (size_t k = after.size(); k-- > 0;) {
            ASSERT_EQ(undo().Undo(), 1) << k;
            ASSERT_EQ(Describe(Capture(3), before[k]), "") << "undo of step " << k;
            ASSERT_TRUE(SavedBytes() == beforeFile[k]) << "saved file after undo of step " << k;
        }
        EXPECT_EQ(undo().Undo(), 0);
        for (size_t k = 0; k < after.size(); ++k) {
            ASSERT_EQ(undo().Redo(), 1) << k;
            ASSERT_EQ(Describe(Capture(3), after[k]), "") << "redo of step " << k;
            ASSERT_TRUE(SavedBytes() == afterFile[k]) << "saved file after redo of step " << k;
        }
        EXPECT_EQ(undo().Redo(), 0);
        SetActiveDocument(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Edge cases of the records

// The rectangle input's undo removes its four entities only while the
// drawing still holds more than three.
TEST_F(UndoRecords, RectangleInputUndoNeedsFourEntities)
{
    // The entity list, the draw-order lists and the construction count are reset together, so that
    // they agree on an empty drawing. The four lines added next are then the whole drawing, the
    // smallest number this undo accepts.
    root().Clear();
    for (auto& list : root().drawOrder)
        list.clear();
    root().constructionCount = 0;
    ASSERT_EQ(undo().BeginRecord(22, {}, 0), 1);
    appendLines(4, false);
    undo().EndRecord(1);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(root().Count(), 0);
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(root().Count(), 4);

    // Only three left: undo changes nothing.
    selectOnly({0});
    removeSelected();
    const DocState three = Capture();
    // Undo still reports 1: finding fewer than four entities counts as a step taken that had
    // nothing to remove, not as a failure.
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(), three), "");
}

TEST_F(UndoRecords, DimensionInputKeepsTheEntitiesOfItsKind)
{
    // The record learns from the dimension's code how many entities at the end of the list belong
    // to it. A code without an entry, such as 5 or 812, gives 0.
    EXPECT_EQ(DimensionEntityCount(102), 5);
    EXPECT_EQ(DimensionEntityCount(13), 4);
    EXPECT_EQ(DimensionEntityCount(0), 8);
    EXPECT_EQ(DimensionEntityCount(10), 6);
    EXPECT_EQ(DimensionEntityCount(5), 0);
    EXPECT_EQ(DimensionEntityCount(812), 0);

    const int32_t count = root().Count();
    ASSERT_EQ(undo().BeginRecord(23, UndoParam(13), 0), 1);
    appendLines(4, false);
    undo().EndRecord(1);
    ASSERT_EQ(undo().Current()->EntityList().size(), 4u);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(root().Count(), count);
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(root().Count(), count + 4);
    // Undo reports one placed dimension fewer and redo one more, so the count held by the
    // operations stays in line with the drawing.
    EXPECT_EQ(operations().placedDimensionSteps, (std::vector<int>{-1, 1}));

    // A dimension made of one entity fewer: 102 keeps 5 where 2 keeps 6.
    ASSERT_EQ(undo().BeginRecord(23, UndoParam(2), 0), 1);
    undo().Current()->AddCount(1);
    // Six lines go in, but AddCount(1) took one off the six that code 2 would keep, so the record
    // ends up holding five.
    appendLines(6, false);
    undo().EndRecord(1);
    EXPECT_EQ(undo().Current()->EntityList().size(), 5u);
}

TEST_F(UndoRecords, OffsetInputPutsItsDistanceBack)
{
    UndoParam p;
    p.values = {1, 12.5, 2.5};
    // The distance is put back only while the offset input is the running operation. Undo then
    // gives 12.5 - 2.5 = 10.0 and redo 12.5. With the operation set to 0 the last undo adds no
    // entry, which is why the list ends with two.
    operations().operation = ID_INPUT_OFFSET;
    ASSERT_EQ(undo().BeginRecord(35, p, 0), 1);
    appendLines(1, false);
    undo().EndRecord(1);
    ASSERT_EQ(undo().Undo(), 1);
    ASSERT_EQ(undo().Redo(), 1);
    operations().operation = 0;
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(operations().offsetDistances, (std::vector<double>{10.0, 12.5}));
}

// Layer attributes come back by layer id after the layers were reordered,
// and every entity takes its layer's colour.
TEST_F(UndoRecords, LayerAttributesFollowTheirLayersAfterReorder)
{
    UndoLayerAttributes before;
    for (int32_t i = 0; i < doc->layerCount; ++i) {
        before.ids.push_back(layer(i).guid);
        before.visible.push_back(static_cast<uint8_t>(layer(i).visible));
        before.colors.push_back(layer(i).colorIndex);
        before.names.push_back(layer(i).name);
    }
    UndoParam p;
    p.layers = &before;
    ASSERT_EQ(undo().BeginRecord(59, p, 0), 1);
    layer(2).colorIndex = 9;
    layer(2).visible = 0;
    // Six characters are copied: the five letters and the terminating zero, without which the tail
    // of the old name would remain.
    std::copy_n(u"roads", 6, layer(2).name);
    undo().EndRecord(1);

    // The dialog moved layer 2 to position 4 (and 4 to 2).
    const auto swapRecords = [&](int32_t a, int32_t b) {
        // The whole identity of a layer moves, its id and engine layer included, so that
        // afterwards the id is the only reliable link between the saved attributes and a position.
        std::swap(layer(a).guid, layer(b).guid);
        std::swap(layer(a).colorIndex, layer(b).colorIndex);
        std::swap(layer(a).visible, layer(b).visible);
        std::swap(layer(a).name, layer(b).name);
        std::swap(layer(a).engineLayer, layer(b).engineLayer);
    };
    swapRecords(2, 4);
    // Entities refer to their layer by position, not by id, so they have to be renumbered along
    // with the swap.
    for (int32_t i = 0; i < root().Count(); ++i)
        if (root().At(i)->layer == 2)
            root().At(i)->layer = 4;
    ASSERT_EQ(undo().Undo(), 1);
    // The names show the matching by id: position 2 was LAYER3 and position 4 was LAYER5 before
    // the swap, so after undo position 4 carries LAYER3 with colour 3. Matching by position would
    // have put those values at 2.
    EXPECT_EQ(layer(4).colorIndex, 3);
    EXPECT_EQ(layer(4).visible, 1);
    EXPECT_EQ(std::u16string(layer(4).name), u"LAYER3");
    EXPECT_EQ(std::u16string(layer(2).name), u"LAYER5");
    for (int32_t i = 0; i < root().Count(); ++i)
        EXPECT_EQ(root().At(i)->pen, layer(root().At(i)->layer).colorIndex) << i;
    EXPECT_GT(frame.layerComboRefreshes, 0);

    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(layer(4).colorIndex, 9);
    EXPECT_EQ(layer(4).visible, 0);
    EXPECT_EQ(std::u16string(layer(4).name), u"roads");
    EXPECT_EQ(layer(2).colorIndex, 0);
    for (int32_t i = 0; i < root().Count(); ++i)
        EXPECT_EQ(root().At(i)->pen, layer(root().At(i)->layer).colorIndex) << i;
}

// A resize that changed the resolution gives every layer its resolution
// back before sizing it; one that kept it only sizes and restores.
TEST_F(UndoRecords, ResizeWithAndWithoutResolutionChange)
{
    for (int changeDpi = 0; changeDpi < 2; ++changeDpi) {
        SCOPED_TRACE(changeDpi);
        TearDown();
        SetUp();
        const DocState start = Capture();
        const double dpi = changeDpi ? kDpi / 2 : kDpi;
        ASSERT_EQ(undo().BeginRecord(1, {}, 0), 1);
        // Resolution, pixels per millimetre and sheet size describe the same page and have to
        // change together. At 254 dpi a sheet 8 mm wide is 8 * 254 / 25.4 = 80 pixels, at 127 dpi
        // it is 40.
        doc->resolutionX = doc->resolutionY = dpi;
        doc->pixelsPerMmX = doc->pixelsPerMmY = dpi / 25.4;
        doc->userWidth = 8;
        doc->userHeight = 5;
        doc->UpdateSheetSize();
        for (int32_t i = 0; i < doc->layerCount; ++i) {
            if (changeDpi) {
                // The reset works on the engine's current layer, so layer i has to be made current
                // first. It also precedes ResizeCanvas, whose pixel sizes are meant at the new
                // resolution.
                doc->MakeEngineLayerCurrent(i);
                reditResetDPI h{dpi, dpi};
                ASSERT_EQ(RasterEdit(REDIT_RESET_DPI, &h), REDIT_OK);
            }
            gPoint o{0, 0};
            ASSERT_EQ(layer(i).ResizeCanvas(8 * dpi / 25.4, 5 * dpi / 25.4, &o), 1);
        }
        undo().EndRecord(1);
        const DocState changed = Capture();
        EXPECT_EQ(statusOf(layer(7)).imageWidth, 8 * dpi / 25.4);

        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(), start), "");
        EXPECT_EQ(doc->resolutionX, kDpi);
        EXPECT_EQ(doc->sheetWidth, 6);
        // Two painted layers and a blank one far down the list: the restore has to reach layers
        // that hold no image too.
        for (int32_t i : {0, 1, 200}) {
            const reditLayerStatus s = statusOf(layer(i));
            EXPECT_EQ(s.imageColumnDpi, kDpi) << i;
            EXPECT_EQ(s.imageWidth, kWidth) << i;
            EXPECT_EQ(s.imageHeight, kHeight) << i;
        }
        ASSERT_EQ(undo().Redo(), 1);
        EXPECT_EQ(Describe(Capture(), changed), "");
        EXPECT_EQ(statusOf(layer(1)).imageColumnDpi, dpi);
        EXPECT_EQ(doc->sheetWidth, 8);
    }
}

// A quarter turn of every layer that holds an image is undone by turning
// back and flipping the orientation; a 30-degree turn by the paper size
// and the kept images.
TEST_F(UndoRecords, QuarterAndThirtyDegreeTurns)
{
    const double pi = std::numbers::pi;
    for (const double angle : {pi / 2, pi / 6}) {
        SCOPED_TRACE(angle);
        TearDown();
        SetUp();
        const DocState start = Capture();
        UndoTurnBlock block;
        block.angle = angle;
        block.turned[0] = block.turned[1] = 1;
        // The exact comparison of doubles is sound because both sides come from the same
        // expression.
        const bool quarter = angle == pi / 2;
        // The paper fields are filled only for the 30-degree turn, where the old sheet cannot be
        // worked out by turning back. For the quarter turn the block carries just the angle and
        // the turned layers.
        if (!quarter) {
            block.paperIndex = doc->paperIndex;
            block.userWidth = doc->userWidth;
            block.userHeight = doc->userHeight;
        }
        UndoParam p;
        p.turn = &block;
        ASSERT_EQ(undo().BeginRecord(4, p, 0), 1);
        ASSERT_EQ(layer(0).TurnImage(angle), 1);
        ASSERT_EQ(layer(1).TurnImage(angle), 1);
        if (quarter) {
            doc->orientation = 0;
        } else {
            // The turned sheet: a square of the longer side.
            doc->userWidth = doc->userHeight = std::max(block.userWidth, block.userHeight);
            for (int32_t i = 0; i < doc->layerCount; ++i) {
                gPoint o{0, 0};
                ASSERT_EQ(layer(i).ResizeCanvas(60, 60, &o), 1);
            }
        }
        doc->UpdateSheetSize();
        undo().EndRecord(1);
        const DocState turned = Capture();
        EXPECT_NE(Describe(turned, start), "");

        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(), start), "");
        EXPECT_EQ(doc->orientation, 1);
        EXPECT_EQ(doc->userWidth, kWidth / 10);
        EXPECT_EQ(doc->userHeight, kHeight / 10);
        EXPECT_EQ(statusOf(layer(0)).imageWidth, kWidth);
        ASSERT_EQ(undo().Redo(), 1);
        // Only the quarter turn swaps the orientation, from 1 to 0. The 30-degree turn keeps it
        // and changes the paper size instead.
        EXPECT_EQ(doc->orientation, quarter ? 0 : 1);
        EXPECT_EQ(Describe(Capture(), turned), "");
    }
}

// Redo of a quarter turn turns what the command turned, a blank layer's
// canvas included: every layer ends as right after the command.
TEST_F(UndoRecords, QuarterTurnRedoTurnsBlankLayersToo)
{
    const double pi = std::numbers::pi;
    // Two angles that give the same canvas size but opposite images: a redo that turned the wrong
    // way would pass the size checks and fail the comparison of the painted layers.
    for (const double angle : {pi / 2, 3 * pi / 2}) {
        SCOPED_TRACE(angle);
        TearDown();
        SetUp();
        ASSERT_EQ(pixels(2), BitModel(kHeight, kWidth)); // blank, of the sheet's size
        const DocState start = Capture(3);
        UndoTurnBlock block;
        block.angle = angle;
        // Layer 2 is blank but marked as turned. A redo that went by which layers hold pixels
        // would pass it over and leave its canvas in the old shape.
        block.turned[0] = block.turned[1] = block.turned[2] = 1;
        UndoParam p;
        p.turn = &block;
        ASSERT_EQ(undo().BeginRecord(4, p, 0), 1);
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_EQ(layer(i).TurnImage(angle), 1);
        doc->orientation = 0;
        doc->UpdateSheetSize();
        undo().EndRecord(1);
        const DocState turned = Capture(3);
        ASSERT_EQ(turned.layers[2].rows, kWidth);
        ASSERT_EQ(turned.layers[2].columns, kHeight);

        ASSERT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(3), start), "");
        ASSERT_EQ(undo().Redo(), 1);
        const DocState redone = Capture(3);
        EXPECT_EQ(Describe(redone, turned), "");
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(statusOf(layer(i)).imageWidth, double(kHeight)) << "layer " << i;
            EXPECT_EQ(statusOf(layer(i)).imageHeight, double(kWidth)) << "layer " << i;
        }
    }
}

// Opening a layer record keeps the raster selection as it was: the same
// pixels selected, the same left in the image.
TEST_F(UndoRecords, LayerRecordLeavesTheSelectionOpen)
{
    selectWindow(0, 8, 8, 30, 26);
    doc->MakeEngineLayerCurrent(0);
    const BitModel selected = selection();
    // The selected pixels are lifted out of the image while the selection is open, so rest is
    // already what the layer should look like after the erase. The last check relies on this.
    const BitModel rest = current();
    ASSERT_GT(blackCount(selected), 0u);
    ASSERT_EQ(undo().BeginRecord(9, {}, 0), 1);
    layer(0).Preamble();
    EXPECT_EQ(selection(), selected);
    EXPECT_EQ(current(), rest);
    ASSERT_EQ(layer(0).EraseSelection(), 1);
    undo().EndRecord(1);
    EXPECT_EQ(pixels(0), rest) << "the erase took the selection it found";
}

// The vectorize roll-back undoes the conversion; the smoothing roll-back
// is its redo.
TEST_F(UndoRecords, ReplayRollsBack)
{
    const DocState start = Capture();
    selectWindow(0, 8, 8, 30, 26);
    ASSERT_EQ(undo().BeginRecord(5, {}, 0), 1);
    ASSERT_EQ(layer(0).EraseSelection(), 1);
    appendLines(2, false);
    undo().EndRecord(1);
    // Called straight after the record is closed, with the conversion still in place, and it has
    // to bring back pixels and entities and also leave no raster selection behind.
    undo().Current()->Replay();
    EXPECT_EQ(Describe(Capture(), start), "");
    EXPECT_EQ(layer(0).hasSelection, 0);

    // The roll-back above already gave back the starting state. Clearing the list makes the next
    // record number 0, which the call further down relies on.
    undo().Clear();
    ASSERT_EQ(undo().BeginRecord(32, {}, 0), 1);
    ASSERT_EQ(layer(0).InvertImage(), 1);
    undo().EndRecord(1);
    const DocState smoothed = Capture();
    // For this type Replay goes forward, so the record has to be undone first; otherwise the layer
    // would already be in the state that is checked.
    ASSERT_EQ(undo().Undo(), 1);
    undo().Record(0)->Replay();
    EXPECT_EQ(Describe(Capture(), smoothed), "");
}
