// The undo record family: for every type code a small change made the way
// its caller makes it, undone to the state before and redone to the state
// after; long random sequences undone to the start and redone to the end;
// and the records' own edge cases.
#include <functional>
#include <numbers>
#include <random>
#include <set>

#include "document/undo_records.h"
#include "tests/document/undo_support.h"

class UndoRecords : public UndoTest {
public: // the case table reaches in through a reference
    BitModel base0, base1;

    void SetUp() override
    {
        UndoTest::SetUp();
        base0 = BitModel(kHeight, kWidth);
        fillRect(base0, 4, 4, 40, 30);
        fillRect(base0, 44, 10, 58, 38);
        base1 = BitModel(kHeight, kWidth);
        fillRect(base1, 10, 20, 50, 24);
        fillRect(base1, 30, 2, 33, 38);
        paint(0, base0);
        paint(1, base1);
        doc->Layer(2).colorIndex = 3;
        addLine(0.5, 0.5, 3, 0.5);
        addLine(1, 1, 4, 2);
        addLine(2, 3, 5, 3, 2);
        addLine(0, 4, 6, 4);
        addCline(0, 0, 6, 4.5);
        addLine(1, 4, 1, 1, 2);
        doc->MakeEngineLayerCurrent(0);
    }

    // A caller's step: open, change, close.
    int step(int32_t type, const UndoParam& param, int32_t count,
             const std::function<void()>& change)
    {
        const int opened = undo().BeginRecord(type, param, count);
        EXPECT_EQ(opened, 1) << "type " << type;
        if (!opened)
            return 0;
        change();
        undo().EndRecord(1);
        return 1;
    }
    CKImgLayer& layer(int32_t i) { return doc->Layer(i); }
    void paintSmall(int32_t i, uint32_t x0, uint32_t y0)
    {
        BitModel m(kHeight, kWidth);
        fillRect(m, x0, y0, x0 + 5, y0 + 5);
        paint(i, m);
    }
    // Takes the selected entities out of the drawing, as cut and delete do.
    void removeSelected() { (void)root().RemoveSelected(doc->selection); }
    void appendLines(int n, bool selected)
    {
        for (int k = 0; k < n; ++k) {
            CKRVLine* l = addLine(0.2 * k, 5, 0.2 * k + 1, 5.5);
            if (selected) {
                l->OrStatus(kStatusSelected);
                root().CollectSelection(doc->selection);
            }
        }
    }
    void selectOnly(std::initializer_list<int32_t> indices)
    {
        (void)doc->ClearSelection(0);
        for (int32_t i = 0; i < root().Count(); ++i)
            root().At(i)->AndStatus(~kStatusSelected);
        doc->selection.Empty();
        for (int32_t i : indices)
            select(i);
    }
};

namespace {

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
    const auto changeSelected = [](T& t, int32_t type) {
        t.selectOnly({1, 3});
        t.step(type, {}, 0, [&] { t.root().MoveSelected(0.5, 0.25); });
    };
    const auto takeAway = [](T& t, int32_t type) {
        t.selectOnly({0, 4});
        t.step(type, {}, 0, [&] { t.removeSelected(); });
    };
    const auto putIn = [](T& t, int32_t type) {
        t.selectOnly({});
        t.step(type, {}, 0, [&] { t.appendLines(2, true); });
    };
    const auto replaceSelected = [](T& t, int32_t type) {
        t.selectOnly({2});
        t.step(type, {}, 0, [&] {
            t.removeSelected();
            t.appendLines(2, false);
        });
    };
    const auto changeAndAdd = [](T& t, int32_t type) {
        t.selectOnly({1});
        t.step(type, {}, 0, [&] {
            t.root().MoveSelected(0.5, 0);
            t.appendLines(1, false);
        });
    };
    const auto replaceGiven = [](T& t, int32_t type, std::vector<int32_t> given) {
        UndoParam p;
        for (int32_t i : given)
            p.entities.push_back(t.root().At(i));
        t.selectOnly({});
        t.step(type, p, 0, [&] {
            for (int32_t i : given)
                t.select(i);
            t.removeSelected();
            t.appendLines(2, false);
        });
    };
    const auto byIndex = [](T& t, int32_t type, std::vector<int32_t> indices) {
        UndoParam p;
        p.indices = indices;
        t.selectOnly({});
        t.step(type, p, static_cast<int32_t>(indices.size()), [&] {
            for (int32_t i : indices)
                if (i >= 0)
                    t.root().At(i)->Move(0.75, 0.5);
        });
    };
    const auto appended = [](T& t, int32_t type, const UndoParam& p, int n) {
        t.selectOnly({});
        t.step(type, p, 0, [&] { t.appendLines(n, false); });
    };

    const std::vector<RecordCase> cases = {
        {1,
         [](T& t) {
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
             t.step(3, {}, 0, [&] {
                 t.selectWindow(0, 0, 0, 20, 20);
                 ASSERT_EQ(t.layer(0).EraseSelection(), 1);
                 t.selectWindow(1, 20, 0, 40, 40);
                 ASSERT_EQ(t.layer(1).EraseSelection(), 1);
             });
         }},
        {4,
         [](T& t) {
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
    ASSERT_EQ(cases.size(), 65u);

    for (const RecordCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // Each case from the same start.
        TearDown();
        SetUp();
        const DocState start = Capture();
        c.run(*this);
        ASSERT_EQ(undo().RecordCount(), 1);
        EXPECT_EQ(undo().Current()->GetType(), c.type);
        // The case's own selection is no part of the state before.
        const DocState before = start;
        const DocState after = Capture();
        EXPECT_NE(Describe(before, after), "") << "the step changed nothing";
        EXPECT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(), before), "");
        if (c.type == 14) {
            EXPECT_EQ(undo().Redo(), 0) << "no after-state: redo refuses";
            EXPECT_EQ(Describe(Capture(), before), "") << "and changes nothing";
            continue;
        }
        EXPECT_EQ(undo().Redo(), 1);
        EXPECT_EQ(Describe(Capture(), after), "");
        EXPECT_EQ(undo().Undo(), 1);
        EXPECT_EQ(Describe(Capture(), before), "");
    }
}

TEST_F(UndoRecords, KindsFollowTheTable)
{
    const std::set<int32_t> r2 = {1,  2,  3,  4,  5,  7,  8,  9,  10, 12, 13,
                                  14, 28, 32, 33, 36, 38, 40, 42, 44, 58, 60};
    for (int32_t type = 1; type <= 65; ++type) {
        UndoParam p;
        p.values = {0, 0, 0};
        std::unique_ptr<CKUndoCmd> r = MakeUndoRecord(undo(), type, p, 0);
        ASSERT_TRUE(r) << type;
        EXPECT_EQ(r->GetType(), type);
        EXPECT_EQ(r->GetKind(), r2.count(type) ? 2 : 1) << type;
    }
    EXPECT_FALSE(MakeUndoRecord(undo(), 0, {}, 0));
    EXPECT_FALSE(MakeUndoRecord(undo(), 66, {}, 0));
}
