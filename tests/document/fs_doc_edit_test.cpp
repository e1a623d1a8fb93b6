// The clipboard, delete, undo and redo commands of the Edit menu.
#include "tests/document/undo_support.h"

#include "entities/text.h"

#include <algorithm>
#include <set>

namespace {

class FsDocEdit : public UndoTest {
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        SetActiveDocument(doc.get());
        doc->screenFactor = 0.1;
        docApp().clipboardKind = 0;
        ResetVectorPasteGroup();
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        docApp().clipboardKind = 0;
        UndoTest::TearDown();
    }
    bool listed(int list, const EntityId& id) const
    {
        const auto& order = doc->Root().drawOrder[list];
        return std::find(order.begin(), order.end(), id) != order.end();
    }
};

} // namespace

// Cut takes the entities themselves into the paste group and their ids out
// of the drawing's draw-order lists; undo puts everything back.
TEST_F(FsDocEdit, CutInVectorModeLeavesTheDrawOrderClean)
{
    doc->vectorMode = 1;
    addLine(1, 1, 2, 2);
    auto text = std::make_unique<CKRVText>();
    text->text = u"A";
    text->height = 1;
    text->insert = {3, 3};
    ASSERT_NE(root().AppendEntity(std::move(text), 1), 0);
    const EntityId lineId = root().At(0)->id;
    const EntityId textId = root().At(1)->id;
    ASSERT_TRUE(listed(2, lineId));
    ASSERT_TRUE(listed(3, textId));
    select(0);
    select(1);
    const DocState before = Capture();
    doc->OnEditCut();
    EXPECT_EQ(root().Count(), 0);
    EXPECT_FALSE(listed(2, lineId));
    EXPECT_FALSE(listed(3, textId));
    EXPECT_EQ(VectorPasteGroup().Count(), 2);
    EXPECT_EQ(docApp().clipboardKind, 2);
    EXPECT_EQ(frame.lastCommand, 57635u);
    const DocState after = Capture();
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(Describe(Capture(), before), "");
    ASSERT_EQ(undo().Redo(), 1);
    EXPECT_EQ(Describe(Capture(), after), "");
}

// The kind follows the last cut or copy; paste takes that kind and
// switches the document's mode to it.
TEST_F(FsDocEdit, PasteFollowsTheLastClipboardKind)
{
    doc->vectorMode = 1;
    addLine(1, 1, 2, 1);
    select(0);
    doc->OnEditCopy();
    EXPECT_EQ(docApp().clipboardKind, 2);
    EXPECT_EQ(undo().RecordCount(), 0) << "copy records nothing";
    EXPECT_EQ(doc->IsModified(), 0);

    BitModel m(kHeight, kWidth);
    for (uint32_t x = 10; x < 30; ++x)
        m.at(x, 12) = 1;
    paint(0, m);
    doc->vectorMode = 0;
    selectWindow(0, 5, 5, 40, 20);
    doc->OnEditCut();
    EXPECT_EQ(docApp().clipboardKind, 1);
    EXPECT_EQ(blackCount(pixels(0)), 0) << "the cut pixels are gone";

    doc->vectorMode = 1;
    const int32_t entities = root().Count();
    doc->OnEditPaste();
    EXPECT_EQ(doc->vectorMode, 0) << "raster was cut last";
    EXPECT_EQ(root().Count(), entities);
    // The piece floats for the move that starts next: the same 20 pixels
    // in one row.
    const BitModel pasted = pixels(0);
    EXPECT_EQ(blackCount(pasted), blackCount(m)) << "the raster comes back";
    std::set<uint32_t> rows;
    for (uint32_t y = 0; y < pasted.rows; ++y)
        for (uint32_t x = 0; x < pasted.columns; ++x)
            if (pasted.at(x, y))
                rows.insert(y);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(operations().started.back(), 33389u);

    // Copying vectors again makes paste take the entities.
    doc->vectorMode = 1;
    select(0);
    doc->OnEditCopy();
    doc->vectorMode = 0;
    doc->OnEditPaste();
    EXPECT_EQ(doc->vectorMode, 1);
    EXPECT_EQ(root().Count(), entities + 1);
}

TEST_F(FsDocEdit, DeleteAndItsUndo)
{
    doc->vectorMode = 1;
    addLine(1, 1, 2, 2);
    addLine(3, 3, 4, 4);
    select(1);
    const DocState before = Capture();
    doc->OnEditDelete();
    EXPECT_EQ(root().Count(), 1);
    ASSERT_FALSE(frame.viewUpdates.empty());
    EXPECT_EQ(frame.viewUpdates.back().hint, 1) << "the selection's box is redrawn";
    EXPECT_EQ(frame.lastCommand, 33351u);
    doc->OnEditUndo();
    EXPECT_EQ(Describe(Capture(), before), "");
    doc->OnEditRedo();
    EXPECT_EQ(root().Count(), 1);
    EXPECT_EQ(frame.lastCommand, 57644u);
}

// A delete with nothing selected (the handler reached past its update
// rule) removes nothing, and its record is closed as a failed change.
TEST_F(FsDocEdit, DeleteOfNothingIsNoChange)
{
    doc->vectorMode = 1;
    addLine(1, 1, 2, 2);
    addLine(3, 3, 4, 4);
    const DocState before = Capture();
    doc->OnEditDelete();
    EXPECT_EQ(root().Count(), 2);
    CKUndoCmd* record = doc->UndoManager().Current();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->hasAfter);
    doc->OnEditUndo();
    doc->OnEditRedo();
    EXPECT_EQ(Describe(Capture(), before), "");

    select(0);
    doc->OnEditDelete();
    EXPECT_EQ(root().Count(), 1);
    ASSERT_NE(doc->UndoManager().Current(), nullptr);
    EXPECT_TRUE(doc->UndoManager().Current()->hasAfter);
}

// Undo ends the selection first unless the current operation keeps its
// own; the eraser disables both undo and redo.
TEST_F(FsDocEdit, UndoRulesAroundOperations)
{
    doc->vectorMode = 1;
    addLine(1, 1, 2, 2);
    select(0);
    doc->OnEditDelete();
    addLine(5, 5, 6, 6);
    const int32_t fresh = root().Count() - 1;
    select(fresh);

    operations().operation = 33457; // object selection keeps what is selected
    doc->OnEditUndo();
    EXPECT_EQ(root().Count(), 2) << "the deleted line is back";
    EXPECT_TRUE(std::find(operations().started.begin(), operations().started.end(),
                          uint32_t{CMD_SELECT}) == operations().started.end())
        << "no escape";

    ASSERT_EQ(undo().Redo(), 1);
    operations().operation = 33402; // some input operation: escape first
    doc->OnEditUndo();
    EXPECT_EQ(operations().started.back(), uint32_t{CMD_SELECT});

    operations().operation = ID_EDIT_RS_ERASE;
    EXPECT_FALSE(doc->OnUpdateEditCommand(57643).enabled);
    EXPECT_FALSE(doc->OnUpdateEditCommand(57644).enabled);
    operations().operation = 0;
    EXPECT_TRUE(doc->OnUpdateEditCommand(57644).enabled);
}

TEST_F(FsDocEdit, UpdateRules)
{
    EXPECT_FALSE(doc->OnUpdateEditCommand(57637).enabled) << "nothing to paste yet";
    doc->vectorMode = 1;
    addLine(1, 1, 2, 2);
    EXPECT_FALSE(doc->OnUpdateEditCommand(57635).enabled);
    select(0);
    EXPECT_TRUE(doc->OnUpdateEditCommand(57635).enabled);
    operations().operation = 33744; // point move
    EXPECT_FALSE(doc->OnUpdateEditCommand(57634).enabled);
    operations().operation = 0;
    doc->OnEditCopy();
    EXPECT_TRUE(doc->OnUpdateEditCommand(57637).enabled);
    EXPECT_FALSE(doc->OnUpdateEditCommand(57643).enabled) << "no record yet";
}

// A nested group read from a file is selected like any entity (select all
// takes it); every edit of the selection must give it back on undo, so the
// saved document after undo is the saved document before the edit.
TEST_F(FsDocEdit, UndoGivesBackASelectedNestedGroup)
{
    struct Case {
        const char* name;
        void (*edit)(CFsDoc&);
    };
    const Case cases[] = {
        {"delete", [](CFsDoc& d) { d.OnEditDelete(); }},
        {"cut", [](CFsDoc& d) { d.OnEditCut(); }},
        {"move",
         [](CFsDoc& d) {
             (void)d.TransformSelection({0, 0}, {5, 3}, {0, 0}, 0, 1, 1, 1);
         }},
        {"rotate",
         [](CFsDoc& d) {
             (void)d.TransformSelection({0, 0}, {0, 0}, {1, 1}, 30, 1, 1, 1);
         }},
        {"copy",
         [](CFsDoc& d) {
             (void)d.TransformSelection({0, 0}, {5, 3}, {0, 0}, 0, 1, 1, 0);
         }},
    };
    doc->vectorMode = 1;
    addLine(1, 1, 2, 2);
    auto nested = std::make_unique<CKRsVtGrp>();
    auto inner = std::make_unique<CKRVLine>();
    inner->start = {3, 3};
    inner->end = {4, 5};
    ASSERT_GT(nested->AppendEntity(std::move(inner), 1), 0);
    nested->UpdateExtent();
    ASSERT_GT(root().AppendEntity(std::move(nested), 1), 0);
    addLine(6, 1, 7, 2);
    const std::vector<uint8_t> before = SavedBytes();
    for (const Case& c : cases) {
        doc->OnSelectAll();
        ASSERT_EQ(selectedCount(), 3) << c.name;
        c.edit(*doc);
        doc->OnEditUndo();
        EXPECT_TRUE(SavedBytes() == before) << c.name;
        EXPECT_EQ(root().Count(), 3) << c.name;
    }
}
